// A captured picture for the capture and export commands: a BMP (file or packed DIB) decoded into an
// image-import codec buffer, then turned into 8-bit RGB rows, top row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "IFcodecBuffer.h"

class ZVcapturedImage {
 public:
  ZVcapturedImage();
  ~ZVcapturedImage();
  ZVcapturedImage(const ZVcapturedImage&) = delete;
  ZVcapturedImage& operator=(const ZVcapturedImage&) = delete;

  // Resets the buffer and the state.
  void Init();
  // Decodes the BMP (a "BM" file, else a packed DIB), dropping a previous one; a null source does
  // nothing. 0, or the decoder's status (the image stays unloaded).
  int32_t LoadBmp(const uint8_t* source, size_t size);
  // Turns the decoded plane into RGB: grey and 16-bit grey (its high byte of the stored bits) as equal
  // components, palette indices through the table. 0, 1 without a loaded image, 7 out of memory.
  int32_t ConvertPlane1();
  // The RGB bytes (width x height x 3) after ConvertPlane1; null before.
  const uint8_t* GetRgbData(int64_t* size) const;
  void Free();

  bool IsLoaded() const { return loaded_; }
  int32_t Width() const { return buffer_.destination.width; }
  int32_t Height() const { return buffer_.destination.height; }

 private:
  IFcodecBuffer buffer_;
  bool loaded_ = false;
  std::vector<uint8_t> rgb_;
};
