// Image buffers over our own pixels: 8-bit indexed with a colour table, 24-bit (bytes blue, green, red)
// and 32-bit (0x00RRGGBB words), rows padded to 4 bytes. A QImage view shares the bits, so drawing a
// 32-bit buffer needs no conversion. Packed DIBs (the 40-byte header, the colour table, the rows) convert
// both ways byte for byte.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t QN_DIB_HEADER_SIZE = 40;

// The 40-byte header of a packed DIB, read from or written as little-endian fields.
struct QnDibHeader {
  uint32_t size = QN_DIB_HEADER_SIZE;
  int32_t width = 0;
  int32_t height = 0;  // negative: rows top-down
  uint16_t planes = 1;
  uint16_t bitCount = 0;
  uint32_t compression = 0;  // 0 uncompressed, 3 bit fields
  uint32_t sizeImage = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t clrUsed = 0;
  uint32_t clrImportant = 0;

  void write(uint8_t* out) const;                                // 40 bytes
  static bool read(const uint8_t* in, size_t size, QnDibHeader& h);  // false when shorter than 40 bytes
};

// Bytes per row of a DIB: padded to 4 bytes; -1 when the width or depth cannot be a row.
int64_t QnDibStride(int64_t width, int bitCount);

class QnImageBuffer {
 public:
  QnImageBuffer() = default;
  QnImageBuffer(const QnImageBuffer& o);
  QnImageBuffer& operator=(const QnImageBuffer& o);
  QnImageBuffer(QnImageBuffer&& o) noexcept;
  QnImageBuffer& operator=(QnImageBuffer&& o) noexcept;

  // 8, 24 or 32 bits per pixel; width and height at least 1. The pixels start at 0; an 8-bit buffer
  // gets a grey colour table. False (and an empty buffer) for a bad size or depth.
  bool create(int32_t width, int32_t height, int bitsPerPixel);
  void clear();

  bool isNull() const { return width_ == 0; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int bitsPerPixel() const { return bpp_; }
  int64_t stride() const { return stride_; }
  uint8_t* bits() { return data_.data(); }
  const uint8_t* bits() const { return data_.data(); }
  size_t sizeBytes() const { return data_.size(); }
  uint8_t* scanLine(int32_t y) { return data_.data() + stride_ * y; }
  const uint8_t* scanLine(int32_t y) const { return data_.data() + stride_ * y; }

  // The colour table of an 8-bit buffer (256 entries, 0xAARRGGBB with alpha 0xFF).
  const std::vector<QRgb>& colorTable() const { return colors_; }
  void setColorTable(const std::vector<QRgb>& colors);

  // The pixel as 0x00RRGGBB (through the colour table for 8 bits); 0 outside the buffer.
  uint32_t pixelRgb(int32_t x, int32_t y) const;

  // A view over the bits (no copy); paint into it with a QnDC or QPainter (24 and 32 bits).
  QImage& image() { return image_; }
  const QImage& image() const { return image_; }

  // The packed DIB: header (height positive, rows bottom-up), colour table for 8 bits, padded rows.
  QByteArray toPackedDib() const;
  // Reads a packed DIB of 1, 4, 8, 24 or 32 bits (uncompressed; 32 bits also with standard bit fields),
  // bottom-up or top-down. 1, 4 and 8 bits give an 8-bit buffer with the file's colour table.
  static bool fromPackedDib(const uint8_t* data, size_t size, QnImageBuffer& out, QString* error = nullptr);
  // A BMP file: the 14-byte file header followed by the packed DIB.
  QByteArray toBmpFile() const;

 private:
  void rebuildView();
  int32_t width_ = 0, height_ = 0;
  int bpp_ = 0;
  int64_t stride_ = 0;
  std::vector<uint8_t> data_;
  std::vector<QRgb> colors_;
  QImage image_;
};

// A packed DIB wrapped in a BMP file header.
QByteArray QnPackedDibToBmpFile(const QByteArray& packedDib);
