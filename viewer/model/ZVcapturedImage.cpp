/*
 * Decodes a bitmap held in memory and turns it into packed RGB, three bytes a pixel. LoadBmp comes
 * first, ConvertPlane1 then fills the RGB bytes from the decoded buffer, and GetRgbData hands them
 * out. A load with a source first drops the earlier pixels, so the RGB stays empty until the next
 * conversion.
 */
#include "ZVcapturedImage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "IFbmp.h"

ZVcapturedImage::ZVcapturedImage() { IFinitCodecBuffer(&buffer_); }

ZVcapturedImage::~ZVcapturedImage() { Free(); }

void ZVcapturedImage::Init() {
  Free();
  IFinitCodecBuffer(&buffer_);
}

void ZVcapturedImage::Free() {
  IFfreeCodecBuffer(&buffer_);
  loaded_ = false;
  rgb_.clear();
  rgb_.shrink_to_fit();
}

int32_t ZVcapturedImage::LoadBmp(const uint8_t* source, size_t size) {
  if (!source) return 0;
  Init();
  // The two letters tell a whole bitmap file from a bare bitmap, which has its own decoder.
  const bool file = size >= 2 && source[0] == 'B' && source[1] == 'M';
  const int32_t r = file ? IFdecodeBmpFile(source, size, &buffer_) : IFdecodeBmp(source, size, &buffer_);
  loaded_ = r == 0;
  return r;
}

int32_t ZVcapturedImage::ConvertPlane1() {
  const IFcodecImage& d = buffer_.destination;
  if (!loaded_ || !d.data || d.width <= 0 || d.height <= 0) return 1;
  // Counted in 64 bits: 50,000 by 50,000 is 2.5 billion pixels, above the 32-bit range.
  const int64_t pixels = int64_t{d.width} * d.height;
  const int bytes = d.bitsAllocated > 8 ? 2 : 1;
  if (d.size < pixels * bytes * (d.samplesPerPixel == 3 ? 3 : 1)) return 1;
  try {
    rgb_.assign(static_cast<size_t>(pixels) * 3, 0);
  } catch (const std::bad_alloc&) {
    return IF_CODEC_MEMORY;
  }
  uint8_t* out = rgb_.data();
  if (d.samplesPerPixel == 3) {
    std::memcpy(out, d.data, static_cast<size_t>(pixels) * 3);
  } else if (d.photometric == IF_PHOTO_PALETTE && buffer_.redLut && buffer_.lutEntries >= 256) {
    for (int64_t i = 0; i < pixels; ++i) {
      const uint8_t v = d.data[i];
      out[3 * i] = static_cast<uint8_t>(buffer_.redLut[v]);
      out[3 * i + 1] = static_cast<uint8_t>(buffer_.greenLut[v]);
      out[3 * i + 2] = static_cast<uint8_t>(buffer_.blueLut[v]);
    }
  } else if (bytes == 2) {
    // Brings the stored bits down to 8: with 12 bits the shift is 4, so 4095 gives 255 and 2048
    // gives 128. Values above the stored range are capped at 255.
    const int shift = d.bitsStored > 8 ? d.bitsStored - 8 : 0;
    for (int64_t i = 0; i < pixels; ++i) {
      const uint32_t v = d.data[2 * i] | (uint32_t{d.data[2 * i + 1]} << 8);
      const uint8_t g = static_cast<uint8_t>(std::min<uint32_t>(v >> shift, 255));
      out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = g;
    }
  } else {
    for (int64_t i = 0; i < pixels; ++i) out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = d.data[i];
  }
  return 0;
}

const uint8_t* ZVcapturedImage::GetRgbData(int64_t* size) const {
  if (size) *size = static_cast<int64_t>(rgb_.size());
  return rgb_.empty() ? nullptr : rgb_.data();
}
