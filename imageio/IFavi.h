// A writer of cine loops as AVI movies (RIFF AVI 1.0, one video stream, an idx1 index).
//
// Frames are device-independent bitmaps of one size: a BITMAPINFOHEADER (40 bytes, little-endian,
// uncompressed, 8 bits with its colour table, 24 or 32 bits), then the rows padded to 4 bytes, bottom-up
// or, with a negative height, top-down. They are stored uncompressed ('00db' chunks: 8 bits with the
// table, or 24 bits) or as Motion JPEG ('00dc' chunks), at consecutive positions 0, 1, 2 ...
//
// The movie is written to a temporary file beside the target and renamed onto it when the writer is
// closed (or destroyed) after at least one frame; a writer that failed leaves no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "IFexportFile.h"

enum WAVIcompressor : int32_t {
  WAVI_UNCOMPRESSED = 0,  // DIB frames as given (32-bit rows stored as 24-bit)
  WAVI_MOTION_JPEG = 1,   // every frame a baseline JPEG of R, G, B
};

// The choice of the compression dialog.
struct WAVIoptions {
  int32_t compressor = WAVI_UNCOMPRESSED;
  int32_t quality = 90;  // Motion JPEG: 1..100
};

// lastError values.
enum WAVIerror : int32_t {
  WAVI_ERROR_NONE = 0,
  WAVI_ERROR_ARGUMENT = 1,  // bad file name, rate, options or frame header
  WAVI_ERROR_SIZE = 2,      // a frame of another size than the required one
  WAVI_ERROR_FORMAT = 3,    // a frame of another depth or colour table than the first one
  WAVI_ERROR_FILE = 4,      // the file could not be created, written or renamed
  WAVI_ERROR_LIMIT = 5,     // the frame would take the file past the RIFF size limit
  WAVI_ERROR_CODEC = 6,     // the JPEG encoder failed
  WAVI_ERROR_STATE = 7,     // not opened
};

class WAVIfile {
 public:
  // AVI 1.0 readers take the RIFF size as a signed 32-bit number.
  static constexpr int64_t kDefaultSizeLimit = 0x7FFFFFFF;

  WAVIfile();
  virtual ~WAVIfile();
  WAVIfile(const WAVIfile&) = delete;
  WAVIfile& operator=(const WAVIfile&) = delete;

  // 1 when the writer is ready: a file name, frames per second above 0, the required frame size
  // (negative: the first frame's) and the compressor. A movie still open is closed first.
  int32_t open(const char* fileName, int32_t frameRate, int32_t width, int32_t height,
               const WAVIoptions& options = WAVIoptions());

  // One frame: header (with the colour table; headerSize bytes) and bits (bitsSize bytes). 1 when it
  // was written, else 0 (lastError says why); a refused frame leaves the movie as it was.
  int32_t addFrame(const uint8_t* header, size_t headerSize, const uint8_t* bits, size_t bitsSize);
  // A packed DIB: the header, its table and the rows in one block.
  int32_t addPackedFrame(const uint8_t* dib, size_t size);

  // Completes the movie and puts it in place. 1 on success; 0 when no frame was written or it failed.
  int32_t close();

  int32_t lastError() const { return lastError_; }
  int32_t frameCount() const { return frameCount_; }
  // The largest file the writer makes; frames that would pass it are refused (tests lower it).
  void setSizeLimit(int64_t bytes) { sizeLimit_ = bytes; }

 private:
  struct IndexEntry {
    uint32_t offset;
    uint32_t size;
  };
  int32_t refuse(int32_t error);
  bool startFile(uint32_t suggestedBuffer);
  bool writeChunk(const uint8_t* data, size_t size);
  bool finish();
  void reset();

  std::string fileName_;
  int32_t frameRate_ = 0;
  int32_t width_ = -1;
  int32_t height_ = -1;
  WAVIoptions options_;
  int32_t lastError_ = WAVI_ERROR_NONE;
  bool opened_ = false;
  bool failed_ = false;

  // The stream format fixed by the first frame.
  int32_t bitCount_ = 0;         // of the stored frames: 8 or 24 (Motion JPEG: 24)
  std::vector<uint8_t> table_;   // 8-bit frames: their colour table
  std::vector<uint8_t> format_;  // the strf chunk's data

  IFexportFile file_;
  int64_t fileSize_ = 0;   // bytes written so far
  int64_t moviStart_ = 0;  // offset of the 'movi' list type
  uint32_t maxChunk_ = 0;
  std::vector<IndexEntry> index_;
  std::vector<uint8_t> frame_;  // one stored frame
  int32_t frameCount_ = 0;
  int64_t sizeLimit_ = kDefaultSizeLimit;
};
