/*
 * Keeps an image as one vector of padded rows plus a QImage that points into that vector, and
 * converts it to and from packed DIBs and BMP files. create sizes the bytes, and rebuildView must
 * follow when data_ gets a new allocation, or the QImage would point at freed memory. Reading
 * checks the header's sizes against the input length before create allocates, then unpacks the
 * rows into top-down order. Writing stores them bottom-up again behind the header and colour
 * table.
 */
#include "QnImageBuffer.h"

#include <cstring>
#include <limits>

namespace {

void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
// Bytes are picked by shifting, so the result is little-endian on any host and p needs no
// alignment: 0x00FF8040 becomes 40 80 FF 00.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool fail(QString* error, const char* text) {
  if (error) *error = QString::fromLatin1(text);
  return false;
}

// Sizes above this are refused before allocating.
constexpr int64_t kMaxImageBytes = int64_t(1) << 31;

}  // namespace

void QnDibHeader::write(uint8_t* out) const {
  put32(out, size);
  put32(out + 4, uint32_t(width));
  put32(out + 8, uint32_t(height));
  put16(out + 12, planes);
  put16(out + 14, bitCount);
  put32(out + 16, compression);
  put32(out + 20, sizeImage);
  put32(out + 24, uint32_t(xPelsPerMeter));
  put32(out + 28, uint32_t(yPelsPerMeter));
  put32(out + 32, clrUsed);
  put32(out + 36, clrImportant);
}

bool QnDibHeader::read(const uint8_t* in, size_t n, QnDibHeader& h) {
  if (!in || n < QN_DIB_HEADER_SIZE) return false;
  h.size = get32(in);
  h.width = int32_t(get32(in + 4));
  h.height = int32_t(get32(in + 8));
  h.planes = get16(in + 12);
  h.bitCount = get16(in + 14);
  h.compression = get32(in + 16);
  h.sizeImage = get32(in + 20);
  h.xPelsPerMeter = int32_t(get32(in + 24));
  h.yPelsPerMeter = int32_t(get32(in + 28));
  h.clrUsed = get32(in + 32);
  h.clrImportant = get32(in + 36);
  return true;
}

int64_t QnDibStride(int64_t width, int bitCount) {
  if (width <= 0 || width > std::numeric_limits<int32_t>::max()) return -1;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return -1;
  // Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) /
  // 32 = 4 words, 16 bytes.
  return ((width * bitCount + 31) / 32) * 4;
}

QnImageBuffer::QnImageBuffer(const QnImageBuffer& o)
    : width_(o.width_), height_(o.height_), bpp_(o.bpp_), stride_(o.stride_), data_(o.data_), colors_(o.colors_) {
  // A copied QImage would still point at the other buffer's bytes, so the copy makes a view over
  // its own data_.
  rebuildView();
}

QnImageBuffer& QnImageBuffer::operator=(const QnImageBuffer& o) {
  if (this != &o) {
    width_ = o.width_;
    height_ = o.height_;
    bpp_ = o.bpp_;
    stride_ = o.stride_;
    data_ = o.data_;
    colors_ = o.colors_;
    rebuildView();
  }
  return *this;
}

QnImageBuffer::QnImageBuffer(QnImageBuffer&& o) noexcept { *this = std::move(o); }

QnImageBuffer& QnImageBuffer::operator=(QnImageBuffer&& o) noexcept {
  if (this != &o) {
    width_ = o.width_;
    height_ = o.height_;
    bpp_ = o.bpp_;
    stride_ = o.stride_;
    data_ = std::move(o.data_);  // the bits keep their address, so the view stays valid
    colors_ = std::move(o.colors_);
    image_ = std::move(o.image_);
    // The source ends as a null buffer: a width_ of 0 is what isNull and rebuildView test.
    o.width_ = o.height_ = o.bpp_ = 0;
    o.stride_ = 0;
    o.data_.clear();
    o.image_ = QImage();
  }
  return *this;
}

bool QnImageBuffer::create(int32_t width, int32_t height, int bitsPerPixel) {
  // Clearing first means every refusal below leaves the buffer empty.
  clear();
  if (width <= 0 || height <= 0) return false;
  if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;
  int64_t stride = QnDibStride(width, bitsPerPixel);
  if (stride < 0 || stride * height > kMaxImageBytes) return false;
  width_ = width;
  height_ = height;
  bpp_ = bitsPerPixel;
  stride_ = stride;
  data_.assign(size_t(stride * height), 0);
  if (bpp_ == 8) {
    colors_.resize(256);
    for (int i = 0; i < 256; ++i) colors_[i] = qRgb(i, i, i);
  }
  rebuildView();
  return true;
}

void QnImageBuffer::clear() {
  image_ = QImage();
  data_.clear();
  colors_.clear();
  width_ = height_ = bpp_ = 0;
  stride_ = 0;
}

void QnImageBuffer::setColorTable(const std::vector<QRgb>& colors) {
  if (bpp_ != 8) return;
  // A shorter table is filled up with black, so that every byte value has a colour; entries past
  // 256 are ignored.
  colors_.assign(256, qRgb(0, 0, 0));
  for (size_t i = 0; i < colors.size() && i < 256; ++i) colors_[i] = colors[i] | 0xFF000000u;
  image_.setColorTable(QList<QRgb>(colors_.begin(), colors_.end()));
}

// Points image_ at data_ without copying, so painting through the view writes into the buffer. The
// formats match the stored layouts: table indexes, blue-green-red bytes, 32-bit words.
void QnImageBuffer::rebuildView() {
  if (width_ == 0) {
    image_ = QImage();
    return;
  }
  QImage::Format f = bpp_ == 8 ? QImage::Format_Indexed8 : bpp_ == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32;
  image_ = QImage(data_.data(), width_, height_, qsizetype(stride_), f);
  if (bpp_ == 8) image_.setColorTable(QList<QRgb>(colors_.begin(), colors_.end()));
}

uint32_t QnImageBuffer::pixelRgb(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const uint8_t* row = scanLine(y);
  if (bpp_ == 8) return colors_[row[x]] & 0xFFFFFFu;
  if (bpp_ == 24) return uint32_t(row[3 * x]) | (uint32_t(row[3 * x + 1]) << 8) | (uint32_t(row[3 * x + 2]) << 16);
  // Qt's RGB32 format keeps 0xFF in the top byte; the mask drops it so that all depths answer in
  // the same form.
  return get32(row + 4 * x) & 0xFFFFFFu;
}

QByteArray QnImageBuffer::toPackedDib() const {
  if (isNull()) return {};
  const uint32_t colors = bpp_ == 8 ? 256 : 0;
  const int64_t total = QN_DIB_HEADER_SIZE + 4 * colors + stride_ * height_;
  QByteArray out(qsizetype(total), '\0');
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  QnDibHeader h;
  h.width = width_;
  h.height = height_;
  h.bitCount = uint16_t(bpp_);
  h.sizeImage = uint32_t(stride_ * height_);
  h.clrUsed = colors;
  h.write(p);
  p += QN_DIB_HEADER_SIZE;
  for (uint32_t i = 0; i < colors; ++i, p += 4) {
    QRgb c = colors_[i];
    p[0] = uint8_t(qBlue(c));
    p[1] = uint8_t(qGreen(c));
    p[2] = uint8_t(qRed(c));
    p[3] = 0;
  }
  // Row 0 is the top one and is stored last: with 3 rows, y = 0 goes to stored row 2.
  for (int32_t y = 0; y < height_; ++y) {
    // The padding bytes of our rows are always zero, so rows copy whole.
    std::memcpy(p + stride_ * (height_ - 1 - y), scanLine(y), size_t(stride_));
  }
  return out;
}

QByteArray QnImageBuffer::toBmpFile() const { return QnPackedDibToBmpFile(toPackedDib()); }

QByteArray QnPackedDibToBmpFile(const QByteArray& dib) {
  QnDibHeader h;
  if (!QnDibHeader::read(reinterpret_cast<const uint8_t*>(dib.constData()), size_t(dib.size()), h)) return {};
  uint32_t colors = h.clrUsed ? h.clrUsed : (h.bitCount <= 8 ? (1u << h.bitCount) : 0);
  if (h.compression == 3) colors = 3;
  QByteArray out(14, '\0');
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  p[0] = 'B';
  p[1] = 'M';
  put32(p + 2, uint32_t(14 + dib.size()));
  // Where the pixels start, counted from the beginning of the file: 14 + 40 + 4 * 256 = 1078 for
  // an 8-bit image with a 40-byte header.
  put32(p + 10, 14 + h.size + 4 * colors);
  out.append(dib);
  return out;
}

bool QnImageBuffer::fromPackedDib(const uint8_t* data, size_t size, QnImageBuffer& out, QString* error) {
  // Emptied before the first check, so a refused DIB leaves no old pixels in out.
  out.clear();
  QnDibHeader h;
  if (!QnDibHeader::read(data, size, h)) return fail(error, "packed DIB shorter than its header");
  if (h.size < QN_DIB_HEADER_SIZE || h.size > size) return fail(error, "bad DIB header size");
  if (h.planes != 1) return fail(error, "DIB with more than one plane");
  const int bc = h.bitCount;
  if (bc != 1 && bc != 4 && bc != 8 && bc != 24 && bc != 32) return fail(error, "unsupported DIB bit count");
  if (!(h.compression == 0 || (h.compression == 3 && bc == 32))) return fail(error, "compressed DIB");
  // The smallest int32_t is refused because its negation, needed for top-down rows, does not fit
  // the type.
  if (h.width <= 0 || h.height == 0 || h.height == std::numeric_limits<int32_t>::min())
    return fail(error, "bad DIB size");
  const bool topDown = h.height < 0;
  const int32_t height = topDown ? -h.height : h.height;
  uint64_t colors = 0;
  if (bc <= 8) colors = h.clrUsed ? h.clrUsed : (1u << bc);
  if (colors > 256) return fail(error, "DIB colour table too long");
  uint64_t offset = h.size + 4 * colors;
  if (h.compression == 3) {
    // The masks follow a 40-byte header, or sit inside a longer one; only 0x00RRGGBB is accepted.
    const uint64_t masks = h.size == QN_DIB_HEADER_SIZE ? offset : QN_DIB_HEADER_SIZE;
    // A longer header must reach byte 52 to hold the three masks that start at byte 40.
    if (h.size != QN_DIB_HEADER_SIZE && h.size < QN_DIB_HEADER_SIZE + 12) return fail(error, "DIB bit fields missing");
    if (masks + 12 > size) return fail(error, "DIB bit fields missing");
    if (get32(data + masks) != 0xFF0000 || get32(data + masks + 4) != 0xFF00 || get32(data + masks + 8) != 0xFF)
      return fail(error, "unsupported DIB bit fields");
    if (h.size == QN_DIB_HEADER_SIZE) offset += 12;
  }
  const int64_t srcStride = QnDibStride(h.width, bc);
  if (srcStride < 0) return fail(error, "bad DIB width");
  if (uint64_t(srcStride) * uint64_t(height) > uint64_t(kMaxImageBytes)) return fail(error, "DIB too large");
  // offset is compared first so that size - offset cannot wrap below zero. As offset already
  // counts the colour table, this also covers the table reads below.
  if (offset > size || uint64_t(srcStride) * uint64_t(height) > size - offset) return fail(error, "DIB truncated");

  const int outBpp = bc <= 8 ? 8 : bc;
  // create can still refuse here: 1-bit pixels grow to a byte each, so the result may pass the
  // limit although the source did not.
  if (!out.create(h.width, height, outBpp)) return fail(error, "DIB too large");
  if (bc <= 8) {
    // Entries the file does not supply stay black, so a pixel index beyond its table still has a
    // colour.
    std::vector<QRgb> table(256, qRgb(0, 0, 0));
    const uint8_t* c = data + h.size;
    for (uint64_t i = 0; i < colors; ++i) table[i] = qRgb(c[4 * i + 2], c[4 * i + 1], c[4 * i]);
    out.setColorTable(table);
  }
  const uint8_t* pixels = data + offset;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src = pixels + srcStride * (topDown ? y : height - 1 - y);
    uint8_t* dst = out.scanLine(y);
    if (bc == 8 || bc == 24) {
      // Copies the pixels without the padding, which keeps its zeros from create: 5 pixels of 24
      // bits copy 15 of the row's 16 bytes.
      std::memcpy(dst, src, size_t(h.width) * size_t(bc / 8));
    } else if (bc == 32) {
      for (int32_t x = 0; x < h.width; ++x) put32(dst + 4 * x, get32(src + 4 * x) & 0xFFFFFFu);
    } else {
      const int perByte = 8 / bc;
      const int mask = (1 << bc) - 1;
      for (int32_t x = 0; x < h.width; ++x) {
        // The leftmost pixel sits in the highest bits: with 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0; with 1 bit, x = 10 reads byte 1 shifted by 5.
        int shift = 8 - bc * (x % perByte + 1);
        dst[x] = uint8_t((src[x / perByte] >> shift) & mask);
      }
    }
  }
  return true;
}
