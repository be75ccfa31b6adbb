/*
 * Checks the classes that hold pixels and palettes: QnImageBuffer with its top-down rows,
 * CQnUIdibSection with rows in either order, and the palettes that colour 8-bit pixels. Known
 * bytes are written into a buffer or section, sent through drawing, flipping or the packed DIB
 * form, and compared with what comes back, once with ImageMagick as an independent reader. Two
 * small helper classes stand in for the colour table source and the settings store. These are
 * installed through static setters, so a test that sets one has to clear it again before its local
 * object goes away.
 */
#include "GuiTestApp.h"
#include "QnGdi.h"
#include "QnImageBuffer.h"
#include "QnUIdibSection.h"

#include <QWidget>

#include <cstring>
#include <map>

using qnzvtest::TempDir;

namespace {

// Gives each byte a value that depends on its row and position and wraps at 256: byte 2 of row 1
// is 31 + 14 + 3 = 48. Neighbouring bytes always differ, so shifted columns or swapped channels
// show. The padding at the end of a row is not written.
void fillPattern(QnImageBuffer& b) {
  for (int y = 0; y < b.height(); ++y) {
    uint8_t* row = b.scanLine(y);
    for (int64_t i = 0; i < int64_t(b.width()) * (b.bitsPerPixel() / 8); ++i) row[i] = uint8_t(y * 31 + i * 7 + 3);
    // pixelRgb values are compared as 0x00RRGGBB, so the unused fourth byte is cleared.
    if (b.bitsPerPixel() == 32)
      for (int x = 0; x < b.width(); ++x) row[4 * x + 3] = 0;  // 0x00RRGGBB
  }
}

// Copies the bytes because an offset into a byte array need not be aligned for a 32-bit read. The
// value comes out in the machine's byte order, which matches the DIB header on a little-endian
// machine.
uint32_t get32(const QByteArray& a, int off) {
  uint32_t v;
  std::memcpy(&v, a.constData() + off, 4);
  return v;
}

// A source of two colour tables, with entries of four bytes in the order blue, green, red and an
// unused one. An index out of range gives a null table, and setting one as current changes
// nothing.
class Luts : public QnUIpseudoColorSource {
 public:
  Luts() {
    // LUT 0: black to white in 2 entries; LUT 1: red, green, blue.
    const uint8_t a[] = {0, 0, 0, 0, 255, 255, 255, 0};
    const uint8_t b[] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    data_[0].assign(a, a + sizeof a);
    data_[1].assign(b, b + sizeof b);
    // The tables point into data_, so these vectors must not be resized once the pointers are
    // taken, and a copy of the object would still point into the original.
    luts_[0] = {2, data_[0].data()};
    luts_[1] = {3, data_[1].data()};
  }
  int GetCount() override { return 2; }
  int GetCurrent() override { return current; }
  void SetCurrent(int i) override {
    if (i >= 0 && i < 2) current = i;
  }
  const QnUIcolorLut* GetLut(int i) override { return i >= 0 && i < 2 ? &luts_[i] : nullptr; }
  int current = 0;

 private:
  std::vector<uint8_t> data_[2];
  QnUIcolorLut luts_[2];
};

// Keeps settings in a map under the key, a bar and the name. Tests use the same form to plant
// values and to look at what was saved.
class MemoryStore : public QnUIdwordStore {
 public:
  bool ReadDword(const std::string& key, const std::string& name, uint32_t& v) override {
    auto it = values.find(key + "|" + name);
    // A missing value reports false and leaves the caller's variable as it was.
    if (it == values.end()) return false;
    v = it->second;
    return true;
  }
  bool WriteDword(const std::string& key, const std::string& name, uint32_t v) override {
    values[key + "|" + name] = v;
    return true;
  }
  std::map<std::string, uint32_t> values;
};

}  // namespace

TEST(ImageBuffer, CreatesPaddedTopDownRows) {
  QnImageBuffer b;
  EXPECT_FALSE(b.create(0, 5, 8));
  EXPECT_FALSE(b.create(5, 5, 16));
  // This would take 2^62 bytes; the request has to fail by its return value, and the buffer must
  // still be null afterwards.
  EXPECT_FALSE(b.create(1 << 30, 1 << 30, 32));
  EXPECT_TRUE(b.isNull());
  ASSERT_TRUE(b.create(5, 3, 24));
  // Rows are padded to a multiple of four bytes: 5 * 3 = 15 becomes 16, and three rows make 48.
  // The 8-bit case below pads 3 to 4.
  EXPECT_EQ(16, b.stride());
  EXPECT_EQ(48u, b.sizeBytes());
  EXPECT_EQ(b.bits(), b.image().constBits());  // the view shares the bits
  ASSERT_TRUE(b.create(3, 2, 8));
  EXPECT_EQ(4, b.stride());
  EXPECT_EQ(256u, b.colorTable().size());
}

TEST(ImageBuffer, Draws8BitAnd32BitPixelExact) {
  guiApp();
  // A width of 7 gives padded rows at 8 and 24 bits, 8 and 24 bytes for 7 and 21 used, so code
  // that mistakes the width for the row distance is caught.
  QnImageBuffer ind;
  ASSERT_TRUE(ind.create(7, 5, 8));
  std::vector<QRgb> table(256);
  // Each index gets a colour of its own, so a wrong index cannot pass for the right one.
  for (int i = 0; i < 256; ++i) table[i] = qRgb(i, 255 - i, (i * 37) & 255);
  ind.setColorTable(table);
  fillPattern(ind);
  QnImageBuffer rgb;
  ASSERT_TRUE(rgb.create(7, 5, 32));
  fillPattern(rgb);
  QnImageBuffer bgr;
  ASSERT_TRUE(bgr.create(7, 5, 24));
  fillPattern(bgr);

  for (QImage::Format target : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
    for (const QnImageBuffer* src : {&ind, &rgb, &bgr}) {
      QImage out(20, 20, target);
      out.fill(Qt::black);
      {
        QnDC dc(&out);
        // The offsets differ, so swapping x and y would be noticed.
        dc.drawImage(3, 4, *src);
      }
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
          ASSERT_EQ(src->pixelRgb(x, y), out.pixel(x + 3, y + 4) & 0xFFFFFF)
              << "bpp " << src->bitsPerPixel() << " at " << x << "," << y;
    }
  }
  // Into another buffer, stretched 2x by pixel replication.
  QnImageBuffer dest;
  ASSERT_TRUE(dest.create(14, 10, 32));
  {
    QnDC dc(&dest.image());
    // Each source pixel becomes a 2 by 2 block, so target (13, 9) has to equal source (6, 4).
    // Smoothing between pixels would fail the exact comparison.
    dc.stretchImage({0, 0, 14, 10}, rgb, {0, 0, 7, 5});
  }
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 14; ++x) ASSERT_EQ(rgb.pixelRgb(x / 2, y / 2), dest.pixelRgb(x, y));
}

TEST(ImageBuffer, PackedDibRoundTripIsByteExact) {
  for (int bpp : {8, 24, 32}) {
    // Widths 1 to 9 go through each possible amount of padding more than once. At 24 bits, widths
    // 1, 2, 3 and 4 need 1, 2, 3 and 0 extra bytes.
    for (int w = 1; w <= 9; ++w) {
      QnImageBuffer b;
      ASSERT_TRUE(b.create(w, 3, bpp));
      fillPattern(b);
      QByteArray dib = b.toPackedDib();
      const int64_t stride = QnDibStride(w, bpp);
      // The colour table of an 8-bit DIB has 256 entries of four bytes; the other depths have
      // none.
      const int table = bpp == 8 ? 1024 : 0;
      // Header, table and padded rows follow each other without gaps. Width 5 at 24 bits has rows
      // of 16 bytes, so 40 + 0 + 48 = 88.
      ASSERT_EQ(40 + table + stride * 3, dib.size());
      EXPECT_EQ(40u, get32(dib, 0));
      EXPECT_EQ(uint32_t(w), get32(dib, 4));
      EXPECT_EQ(3u, get32(dib, 8));  // bottom-up
      EXPECT_EQ(uint32_t(stride * 3), get32(dib, 20));
      // The first stored row is the bottom one.
      EXPECT_EQ(0, std::memcmp(dib.constData() + 40 + table, b.scanLine(2), size_t(stride)));
      QnImageBuffer back;
      ASSERT_TRUE(QnImageBuffer::fromPackedDib(reinterpret_cast<const uint8_t*>(dib.constData()), size_t(dib.size()),
                                               back));
      ASSERT_EQ(b.sizeBytes(), back.sizeBytes());
      // The comparison runs over whole rows, so the padding has to survive the round trip as well.
      EXPECT_EQ(0, std::memcmp(b.bits(), back.bits(), b.sizeBytes())) << bpp << " bits, width " << w;
      EXPECT_EQ(b.colorTable(), back.colorTable());
      EXPECT_EQ(dib, back.toPackedDib());
    }
  }
}

TEST(ImageBuffer, BadPackedDibsAreRefused) {
  QnImageBuffer b;
  ASSERT_TRUE(b.create(4, 4, 24));
  QByteArray dib = b.toPackedDib();
  // Answers an empty string for success and the error text otherwise. Comparing with QString()
  // thus demands a message along with the refusal.
  auto parse = [](const QByteArray& d) {
    QnImageBuffer out;
    QString err;
    bool ok = QnImageBuffer::fromPackedDib(reinterpret_cast<const uint8_t*>(d.constData()), size_t(d.size()), out, &err);
    return ok ? QString() : err;
  };
  // The untouched DIB has to read, so that each refusal below can be put down to the one change
  // made to it.
  EXPECT_EQ(QString(), parse(dib));
  EXPECT_NE(QString(), parse(dib.left(dib.size() - 1)));  // truncated rows
  EXPECT_NE(QString(), parse(dib.left(20)));
  QByteArray d = dib;
  // Offset 14 of the header holds the bits per pixel, offset 16 the compression, offset 4 the
  // width and offset 8 the height, each with its lowest byte first.
  d[14] = 16;  // 16 bits per pixel
  EXPECT_NE(QString(), parse(d));
  d = dib;
  d[16] = 1;  // run-length compressed
  EXPECT_NE(QString(), parse(d));
  d = dib;
  std::memset(d.data() + 4, 0xFF, 4);  // width -1
  EXPECT_NE(QString(), parse(d));
  d = dib;
  std::memset(d.data() + 8, 0, 4);  // height 0
  EXPECT_NE(QString(), parse(d));
  d = dib;
  // The width becomes 0x7F7F7F7F, a positive number. Three bytes for each pixel go past 32 bits,
  // so the size has to be worked out in a wider type to be recognised as too large.
  std::memset(d.data() + 4, 0x7F, 4);  // huge width
  EXPECT_NE(QString(), parse(d));
  // A top-down DIB reads as well.
  d = dib;
  // A negative height means that the top row is stored first. The number of rows is still 4, so
  // the DIB keeps its length.
  int32_t neg = -4;
  std::memcpy(d.data() + 8, &neg, 4);
  EXPECT_EQ(QString(), parse(d));
  // 32 bits with standard bit fields after the header reads; other masks do not.
  QnImageBuffer b32;
  ASSERT_TRUE(b32.create(2, 2, 32));
  // Byte 0 is the blue part of pixel (0, 0), which therefore reads as 0x000009.
  b32.scanLine(0)[0] = 9;
  QByteArray bf = b32.toPackedDib();
  // Compression 3 announces three colour masks between the header and the pixels. They are
  // inserted at offset 40, and a reader that did not skip these 12 bytes would take them for
  // pixels.
  bf[16] = 3;
  const uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
  bf.insert(40, reinterpret_cast<const char*>(masks), 12);
  QnImageBuffer out32;
  ASSERT_TRUE(QnImageBuffer::fromPackedDib(reinterpret_cast<const uint8_t*>(bf.constData()), size_t(bf.size()), out32));
  EXPECT_EQ(9u, out32.pixelRgb(0, 0));
  // Changes the lowest byte of the red mask, making it 0xFF0001, which is no longer the standard
  // layout.
  bf[40] = 1;
  EXPECT_NE(QString(), parse(bf));
  // A 1-bit DIB with its two colours.
  QByteArray one(40 + 8 + 4 * 2, '\0');
  uint32_t hdr[10] = {40, 3, 2, 0x00010001u, 0, 0, 0, 0, 2, 0};
  // This header word holds two 16-bit fields: the number of planes in the lower half and the bits
  // per pixel in the upper, both 1 here.
  hdr[3] = 1 | (1u << 16);
  std::memcpy(one.data(), hdr, 40);
  const uint8_t colours[8] = {0, 0, 0, 0, 255, 255, 255, 0};
  std::memcpy(one.data() + 40, colours, 8);
  // The highest bit is the leftmost pixel, and each row of three pixels takes four bytes. The
  // pixels start at 40 + 8 = 48 with the bottom row, so the top row is at 52.
  one[48] = char(0xA0);  // bottom row: 1 0 1
  one[52] = char(0x40);  // top row: 0 1 0
  QnImageBuffer out;
  ASSERT_TRUE(QnImageBuffer::fromPackedDib(reinterpret_cast<const uint8_t*>(one.constData()), size_t(one.size()), out));
  EXPECT_EQ(0xFFFFFFu, out.pixelRgb(1, 0));
  EXPECT_EQ(0u, out.pixelRgb(0, 0));
  EXPECT_EQ(0xFFFFFFu, out.pixelRgb(0, 1));
}

TEST(DibSection, CreateSizeFlipAndGrey) {
  CQnUIdibSection s;
  EXPECT_EQ(QSize(0, 0), s.GetSize());
  EXPECT_EQ(0, s.GetBitCount());
  EXPECT_FALSE(s.Create(0, 10, 24));
  EXPECT_FALSE(s.Create(10, 10, 12));
  EXPECT_FALSE(s.IsValid());

  CQnUIdibPalette grey;
  grey.CreateGrey();
  // The negative height makes a top-down section. GetSize reports the plain 3, while the header
  // keeps -3.
  ASSERT_TRUE(s.Create(5, -3, 8, &grey));
  EXPECT_EQ(QSize(5, 3), s.GetSize());
  // A 40-byte header and 256 entries of four bytes. Without a palette, as in the 24-bit case
  // below, one entry's room remains: 40 + 4 = 44.
  EXPECT_EQ(1064u, s.GetBitmapInfo().size());
  EXPECT_EQ(uint32_t(-3), get32(QByteArray(reinterpret_cast<const char*>(s.GetBitmapInfo().data()), 40), 8));
  EXPECT_EQ(256u, s.GetHeader().clrUsed);
  EXPECT_EQ(24u, s.GetHeader().sizeImage);  // padded rows of 8 bytes
  ASSERT_TRUE(s.Create(7, 4, 24));
  EXPECT_EQ(44u, s.GetBitmapInfo().size());
  EXPECT_EQ(0u, s.GetHeader().clrUsed);

  // Flip: rows swap, height changes sign, the picture stays the same.
  for (int y = 0; y < 4; ++y) std::memset(s.GetBits() + s.GetStride() * y, 10 * (y + 1), 21);
  // A deep copy is needed here, since the flip rearranges the section's own bits and an image
  // sharing them would change too.
  QImage before = s.GetImage().copy();
  ASSERT_TRUE(s.FlipVertical());
  EXPECT_EQ(-4, s.GetHeader().height);
  // Rows were filled with 10, 20, 30 and 40, bottom row first. After the flip the top row comes
  // first in memory, so the first byte is 40.
  EXPECT_EQ(40, s.GetBits()[0]);
  EXPECT_EQ(before, s.GetImage());

  // Grey: (b + g + r) / 3, with a grey colour table.
  uint8_t* p = s.GetBits();
  // The first pixel sums to 10 + 20 + 31 = 61, and 61 / 3 drops the remainder to give 20. Its
  // neighbour still holds three times 40 and stays 40.
  p[0] = 10;
  p[1] = 20;
  p[2] = 31;
  ASSERT_TRUE(s.ConvertToGrey8());
  EXPECT_EQ(8, s.GetBitCount());
  EXPECT_EQ(-4, s.GetHeader().height);
  EXPECT_EQ(20, s.GetBits()[0]);
  EXPECT_EQ(40, s.GetBits()[1]);
  EXPECT_EQ(qRgb(77, 77, 77), s.GetColorTable()[77]);
  EXPECT_FALSE(s.ConvertToGrey8());  // already 8-bit
}

TEST(DibSection, PaintingGoesIntoItsBits) {
  guiApp();
  for (int bpp : {24, 32}) {
    CQnUIdibSection s;
    ASSERT_TRUE(s.Create(16, -8, bpp));
    // The image uses the section's own memory, which is why the checks below can read the line
    // from GetBits.
    QImage target = s.GetPaintTarget();
    ASSERT_FALSE(target.isNull());
    {
      QnDC dc(&target);
      dc.selectPen(QnPen(PS_SOLID, 1, Qt::white));
      dc.moveTo(0, 0);
      dc.lineTo(8, 8);  // the diagonal of an erased tile
    }
    // Row 3, column 3 lies on the diagonal, which ends before (8, 8). Bytes 0 and 2 are blue and
    // red, and the pixel to its right has to stay 0.
    const uint8_t* px = s.GetBits() + s.GetStride() * 3 + 3 * (bpp / 8);
    EXPECT_EQ(255, px[0]) << bpp;
    EXPECT_EQ(255, px[2]) << bpp;
    EXPECT_EQ(0, s.GetBits()[s.GetStride() * 3 + 4 * (bpp / 8)]) << bpp;
  }
  CQnUIdibSection up;
  ASSERT_TRUE(up.Create(4, 4, 24));
  EXPECT_TRUE(up.GetPaintTarget().isNull());  // bottom-up rows cannot be painted in place
}

TEST(DibSection, DrawTakesThePaletteAndSourcePoint) {
  guiApp();
  CQnUIdibSection s;
  CQnUIdibPalette grey;
  grey.CreateGrey();
  ASSERT_TRUE(s.Create(4, -4, 8, &grey));
  // Each index is y * 4 + x, so the value itself tells which pixel was drawn: (1, 1) holds 5.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) s.GetBits()[s.GetStride() * y + x] = uint8_t(y * 4 + x);
  Luts luts;
  CQnUIdibPalette colour;
  // The section has a grey palette of its own; colours in the output show that the one passed to
  // Draw takes its place.
  ASSERT_TRUE(colour.CreateFromLut(*luts.GetLut(1)));
  QImage out(10, 10, QImage::Format_RGB32);
  out.fill(Qt::black);
  {
    QnDC dc(&out);
    ASSERT_TRUE(s.Draw(&dc, 2, 3, 2, 2, 1, 1, &colour));
  }
  // Pixel (1, 1) of the section, index 5, lands at (2, 3) in the palette's colour.
  const auto& e = colour.GetEntry(5);
  EXPECT_EQ(qRgb(e.red, e.green, e.blue), out.pixel(2, 3));
  // Only two columns are drawn, x 2 and 3, so x 4 keeps the black background.
  EXPECT_EQ(qRgb(0, 0, 0), out.pixel(4, 3));
  // A bottom-up section draws the same picture.
  CQnUIdibSection up;
  ASSERT_TRUE(up.Create(3, 2, 24));
  // The first row in memory is the bottom one in a section of positive height, so this byte shows
  // up at (0, 1) of the target.
  up.GetBits()[0] = 200;  // blue of the bottom-left pixel
  QImage o2(3, 2, QImage::Format_RGB32);
  o2.fill(Qt::black);
  {
    QnDC dc(&o2);
    up.Draw(&dc, 0, 0, 3, 2, 0, 0);
  }
  EXPECT_EQ(qRgb(0, 0, 200), o2.pixel(0, 1));
}

TEST(DibSection, PackedDibOf101PixelsOpensInImageMagick) {
  // Both row orders are tried; the picture that comes out has to match the section's own view in
  // either case.
  for (int32_t height : {7, -7}) {
    CQnUIdibSection s;
    ASSERT_TRUE(s.Create(101, height, 24));
    // 101 * 3 = 303 bytes, padded to 304: one byte in each row that must not end up in the
    // picture.
    EXPECT_EQ(304, s.GetStride());
    EXPECT_EQ(304u * 7, s.GetHeader().sizeImage);
    for (int y = 0; y < 7; ++y)
      for (int i = 0; i < 303; ++i) s.GetBits()[s.GetStride() * y + i] = uint8_t(i * 3 + y * 50);
    const QByteArray dib = s.ToPackedDib();
    ASSERT_EQ(40 + 304 * 7, dib.size());

    // Back through the packed form into a new section.
    CQnUIdibSection copy;
    ASSERT_TRUE(copy.CreateFromPackedDib(dib));
    EXPECT_EQ(dib, copy.ToPackedDib());

    TempDir tmp;
    const auto bmp = tmp / "section.bmp";
    {
      // The stream is closed at the end of this block, so the file is complete before another
      // program opens it.
      std::ofstream f(bmp, std::ios::binary);
      QByteArray file = QnPackedDibToBmpFile(dib);
      f.write(file.constData(), file.size());
    }
    EXPECT_EQ("101 x 7", qnzvtest::runCommand("identify -format '%w x %h' '" + bmp.string() + "'"));
    const auto raw = tmp / "section.rgb";
    // Starts as a failure, so a command whose status is never filled in does not count as a
    // success.
    int status = -1;
    qnzvtest::runCommand("convert '" + bmp.string() + "' -depth 8 'rgb:" + raw.string() + "'", &status);
    ASSERT_EQ(0, status);
    // Raw RGB has no header and no padding: three bytes for each pixel, red first, from the top
    // row down. That gives 101 * 7 * 3 = 2121 bytes and the offset (y * 101 + x) * 3 used below.
    const std::string rgb = qnzvtest::readFile(raw);
    ASSERT_EQ(size_t(101 * 7 * 3), rgb.size());
    const QImage pic = s.GetImage();
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 101; ++x) {
        const QRgb c = pic.pixel(x, y);
        const size_t o = size_t(y * 101 + x) * 3;
        ASSERT_EQ(qRed(c), uint8_t(rgb[o])) << x << "," << y << " height " << height;
        ASSERT_EQ(qGreen(c), uint8_t(rgb[o + 1]));
        ASSERT_EQ(qBlue(c), uint8_t(rgb[o + 2]));
      }
  }
}

TEST(DibSection, FromPacked8BitGoesThroughItsColourTable) {
  QnImageBuffer b;
  ASSERT_TRUE(b.create(3, 2, 8));
  std::vector<QRgb> t(256, 0);
  t[1] = qRgb(10, 20, 30);
  b.setColorTable(t);
  b.scanLine(0)[2] = 1;
  CQnUIdibSection s;
  ASSERT_TRUE(s.CreateFromPackedDib(b.toPackedDib()));
  // The section turns indexed pixels into 24-bit ones, so index 1 arrives as its table colour and
  // not as a number.
  EXPECT_EQ(24, s.GetBitCount());
  EXPECT_EQ(qRgb(10, 20, 30), s.GetImage().pixel(2, 0));
  // A failed read also drops the picture held before: the section was valid and no longer is.
  EXPECT_FALSE(s.CreateFromPackedDib(QByteArray("short")));
  EXPECT_FALSE(s.IsValid());
}

TEST(DibPalette, BuildsItsTables) {
  EXPECT_FALSE(CQnUIdibPalette::IsPaletteDevice());
  Luts luts;
  CQnUIdibPalette p;
  ASSERT_TRUE(p.CreateFromLut(*luts.GetLut(0)));
  // The table's two entries are spread over 256 places: the first colour lands at 0, the last at
  // 255, and 128 falls on the matching grey between them.
  EXPECT_EQ((CQnUIdibPalette::Entry{128, 128, 128, 0}), p.GetEntry(128));
  EXPECT_EQ((CQnUIdibPalette::Entry{255, 255, 255, 0}), p.GetEntry(255));
  ASSERT_TRUE(p.CreateFromLut(*luts.GetLut(1)));
  EXPECT_EQ((CQnUIdibPalette::Entry{255, 0, 0, 0}), p.GetEntry(0));
  EXPECT_EQ((CQnUIdibPalette::Entry{0, 0, 255, 0}), p.GetEntry(255));
  EXPECT_FALSE(p.CreateFromLut(QnUIcolorLut{}));

  ASSERT_TRUE(p.CreateExplicit());
  // An explicit entry carries its own index in place of a colour. The copy below keeps the number
  // but loses the flag.
  EXPECT_EQ((CQnUIdibPalette::Entry{77, 0, 0, PC_EXPLICIT}), p.GetEntry(77));
  auto copy = p.CopyHandle();
  ASSERT_TRUE(copy);
  EXPECT_EQ((CQnUIdibPalette::Entry{77, 0, 0, 0}), copy->GetEntry(77));
  EXPECT_FALSE(CQnUIdibPalette().CopyHandle());

  // The mixed palette: grey ramp, LUT range, grey up to 256 - reserved / 2.
  QnUIpaletteRanges r;  // grey 10..137, colours 138..209
  // The 128 greys climb from 1 at entry 10 to 255 at entry 137, and the 72 colours run from red at
  // 138 to blue at 209. Grey goes on from 210 to 245. Ten entries at each end stay empty, checked
  // at 0 and 246.
  ASSERT_TRUE(p.CreateMixed(luts.GetLut(1), r, false));
  EXPECT_EQ((CQnUIdibPalette::Entry{1, 1, 1, 5}), p.GetEntry(10));
  EXPECT_EQ((CQnUIdibPalette::Entry{255, 255, 255, 5}), p.GetEntry(137));
  EXPECT_EQ((CQnUIdibPalette::Entry{255, 0, 0, 5}), p.GetEntry(138));
  EXPECT_EQ((CQnUIdibPalette::Entry{0, 0, 255, 5}), p.GetEntry(209));
  EXPECT_EQ((CQnUIdibPalette::Entry{211, 211, 211, 5}), p.GetEntry(210));  // 210 + 0 + 1
  EXPECT_EQ(5, p.GetEntry(245).flags);
  EXPECT_EQ((CQnUIdibPalette::Entry{}), p.GetEntry(246));
  EXPECT_EQ((CQnUIdibPalette::Entry{}), p.GetEntry(0));
}

TEST(DibPalette, SettingsFallBackOutsideTheirRange) {
  MemoryStore store;
  CQnUIdibPalette::SetSettingsStore(&store);
  struct Case {
    uint32_t grey, colours;
    int32_t expectGrey, expectColours;
  };
  // Both counts are accepted together or replaced together by 128 and 72. 200 + 100 is too many
  // for the palette and 2 + 2 too few, while 236 + 0 and 100 + 50 fit. In the last case the sum
  // would wrap to 9 in 32 bits, so the large count itself has to be caught.
  const Case cases[] = {{200, 100, 128, 72}, {2, 2, 128, 72}, {236, 0, 236, 0}, {100, 50, 100, 50},
                        {0xFFFFFFFFu, 10, 128, 72}};
  for (const auto& c : cases) {
    store.values[CQnUIdibPalette::SettingsKey() + "|bwcount"] = c.grey;
    store.values[CQnUIdibPalette::SettingsKey() + "|colorscount"] = c.colours;
    QnUIpaletteRanges r;
    CQnUIdibPalette::LoadSettings(r);
    EXPECT_EQ(c.expectGrey, r.greyCount) << c.grey << "+" << c.colours;
    EXPECT_EQ(c.expectColours, r.colorCount);
    EXPECT_EQ(10, r.greyStart);
    // The colours begin right after the greys, so their start moves with the grey count.
    EXPECT_EQ(10 + c.expectGrey, r.colorStart);
  }
  QnUIpaletteRanges r;
  r.greyCount = 90;
  r.colorCount = 60;
  CQnUIdibPalette::SaveSettings(r);
  EXPECT_EQ(90u, store.values[CQnUIdibPalette::SettingsKey() + "|bwcount"]);
  // With this flag set the stored 90 and 60 are passed over and the greys take all 236 places.
  CQnUIdibPalette::SetHighDefinitionScreen(true);
  CQnUIdibPalette::LoadSettings(r);
  EXPECT_EQ(236, r.greyCount);
  EXPECT_EQ(0, r.colorCount);
  r.greyCount = 1;
  CQnUIdibPalette::SaveSettings(r);  // not with the high-definition flag
  EXPECT_EQ(90u, store.values[CQnUIdibPalette::SettingsKey() + "|bwcount"]);
  // The flag and the store are static and would reach later tests; the store is also a local
  // object that ends with this function.
  CQnUIdibPalette::SetHighDefinitionScreen(false);
  CQnUIdibPalette::SetSettingsStore(nullptr);
}

TEST(PaletteArray, SlotsPerPseudoColourIndex) {
  Luts luts;
  CPaletteArray::SetSource(&luts);
  // Index 0 is the grey palette and index n is colour table n - 1. With two tables, 0 to 2 are
  // valid, while -1 and 3 give no palette.
  EXPECT_EQ(nullptr, CPaletteArray::GetPalette(-1));  // true-colour screen
  EXPECT_EQ(nullptr, CPaletteArray::GetPalette(3));
  CQnUIdibPalette* g = CPaletteArray::GetPalette(0);
  ASSERT_NE(nullptr, g);
  EXPECT_EQ((CQnUIdibPalette::Entry{200, 200, 200, 0}), g->GetEntry(200));
  EXPECT_EQ(g, CPaletteArray::GetPalette(0));  // created once
  CQnUIdibPalette* c = CPaletteArray::GetPalette(2);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ((CQnUIdibPalette::Entry{255, 0, 0, 0}), c->GetEntry(0));
  EXPECT_EQ(3, CPaletteArray::GetSize());
  CPaletteArray::SetCurrentPseudoColor(2);
  // Pseudo-colour 2 selects table 1 in the source, by the same shift of one.
  EXPECT_EQ(1, luts.current);
  CPaletteArray::FreeAll();
  EXPECT_EQ(0, CPaletteArray::GetSize());
  CPaletteArray::SetSource(nullptr);
  // Resets a field shared by the whole process, so that a value left here cannot affect tests that
  // run later.
  QnUIpaletteRangesGlobal().rebuild = 0;
}

TEST(DibSection, CaptureOfAWindow) {
  guiApp();
  QWidget w;
  w.resize(30, 20);
  // Makes the widget paint its background in the palette's Window colour, which is the colour the
  // capture has to contain. The widget is never shown, so capturing must not depend on it being on
  // screen.
  w.setAutoFillBackground(true);
  QPalette pal = w.palette();
  pal.setColor(QPalette::Window, QColor(12, 34, 56));
  w.setPalette(pal);
  QRect part(5, 5, 10, 8);
  QByteArray dib = QnUIcaptureDib(&w, &part);
  ASSERT_FALSE(dib.isEmpty());
  QnImageBuffer b;
  ASSERT_TRUE(QnImageBuffer::fromPackedDib(reinterpret_cast<const uint8_t*>(dib.constData()), size_t(dib.size()), b));
  EXPECT_EQ(10, b.width());
  EXPECT_EQ(8, b.height());
  // Pixel (3, 3) of the capture is (8, 8) of the widget. The colour 12, 34, 56 is 0x0C, 0x22, 0x38
  // in hexadecimal.
  EXPECT_EQ(0x0C2238u, b.pixelRgb(3, 3));
}
