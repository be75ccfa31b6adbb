/*
 * Builds 256-colour palettes and uncompressed DIB sections, and moves pixels between them, packed
 * DIB byte arrays, QImage views and the screen. A section keeps its header, colour table and pixel
 * rows in separate members and rebuilds one header block from them after a change; that block and
 * the rows together form its packed DIB. Palettes for drawing come from a process-wide array that
 * fills its slots on demand, grey in slot 0 and the LUTs of an installed source after it. Store,
 * source and palettes are shared between threads behind two separate mutexes, one for the settings
 * and one for the array. A source has to be installed before a pseudo-colour index can be asked
 * for.
 */
#include "QnUIdibSection.h"

#include "QnGdi.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

// ---------------------------------------------------------------- palettes

namespace {

// Guards the store pointer and the high-definition flag below. It is held while the store is being
// called, and it is not recursive, so a store must not call back into the settings functions.
std::mutex& settingsMutex() {
  static std::mutex m;
  return m;
}
QnUIdwordStore* gStore = nullptr;
bool gHighDefinition = false;

// Turns the blue, green, red byte order of a LUT into the red-first order of an entry. There is no
// range check: callers keep `i` within 0 to count - 1.
CQnUIdibPalette::Entry lutEntry(const QnUIcolorLut& lut, int i) {
  const uint8_t* e = lut.entries + 4 * size_t(i);
  return {e[2], e[1], e[0], 0};
}

}  // namespace

QnUIpaletteRanges& QnUIpaletteRangesGlobal() {
  static QnUIpaletteRanges r;
  return r;
}

bool CQnUIdibPalette::IsPaletteDevice() {
  // Asked once for the process: every screen here is true-colour.
  static const bool palette = false;
  return palette;
}

// The cube fills entries 0 to 215 in steps of 51, so red 5, green 0, blue 0 is entry 180 with red
// 255. The remaining 40 entries are greys from 8 to 242 (8 + 39 * 6).
bool CQnUIdibPalette::CreateHalftone() {
  // A 6 x 6 x 6 colour cube followed by a grey ramp.
  entries_.assign(256, Entry{});
  int i = 0;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) entries_[i++] = {uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0};
  for (int k = 0; i < 256; ++i, ++k) {
    uint8_t v = uint8_t(8 + k * 6);
    entries_[i] = {v, v, v, 0};
  }
  return true;
}

bool CQnUIdibPalette::CreateGrey() {
  entries_.resize(256);
  for (int i = 0; i < 256; ++i) entries_[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  return true;
}

// Stretches or shrinks a LUT of whatever length to 256 entries by linear interpolation. With two
// entries, index 51 falls at position 0.2 and mixes 80 % of the first with 20 % of the second;
// with 256 entries the positions are whole numbers and the LUT is copied unchanged.
bool CQnUIdibPalette::CreateFromLut(const QnUIcolorLut& lut) {
  if (lut.count <= 0 || !lut.entries) return false;
  entries_.resize(256);
  const int n = lut.count;
  for (int i = 0; i < 256; ++i) {
    const double b = double(n - 1) * i / 255.0;
    const int lo = int(std::floor(b));
    const double f = b - lo;
    const Entry a = lutEntry(lut, lo);
    // At index 255 the position is the last LUT entry itself, so the upper neighbour is clamped to
    // stay inside the table. A LUT of one entry gives 256 equal colours for the same reason.
    const Entry c = lutEntry(lut, std::min(lo + 1, n - 1));
    auto mix = [f](uint8_t x, uint8_t y) { return uint8_t(int((1.0 - f) * x + f * y + 0.5)); };
    entries_[i] = {mix(a.red, c.red), mix(a.green, c.green), mix(a.blue, c.blue), 0};
  }
  return true;
}

bool CQnUIdibPalette::CreateExplicit() {
  entries_.resize(256);
  // With PC_EXPLICIT the entry holds an index into the hardware palette instead of a colour, so
  // the number sits in the red byte, the lowest one.
  for (int i = 0; i < 256; ++i) entries_[i] = {uint8_t(i), 0, 0, PC_EXPLICIT};
  return true;
}

// Lays out one palette for grey and pseudo-colour images together. With the default ranges,
// entries 10 to 137 are the grey ramp, 138 to 209 the LUT colours, 210 to 245 a filler ramp, and
// the ten at each end stay black. A missing or empty LUT leaves the colour range black but does
// not make the call fail.
bool CQnUIdibPalette::CreateMixed(const QnUIcolorLut* lut, const QnUIpaletteRanges& rg, bool realize) {
  // There is no system palette to start from; its static colours stay black.
  entries_.assign(256, Entry{});
  int reserved = ReservedColorCount();
  if (reserved > 256) reserved = 20;
  auto inRange = [](int i) { return i >= 0 && i < 256; };
  auto greyRamp = [&](int start, int count, int base, int span) {
    // One entry would divide by zero below, and the filler count can be zero or negative when the
    // ranges already reach the reserved end.
    if (count < 2) return;
    for (int i = start; i < start + count; ++i) {
      if (!inRange(i)) continue;
      // The ramp stays one step inside its span: base 0 and span 256 over 128 entries runs from 1
      // to 255. The product is taken in 64 bits because the counts come from the caller.
      const int v = std::clamp(base + int(int64_t(span - 2) * (i - start) / (count - 1)) + 1, 0, 255);
      entries_[i] = {uint8_t(v), uint8_t(v), uint8_t(v), PC_RESERVED | PC_NOCOLLAPSE};
    }
  };
  greyRamp(rg.greyStart, rg.greyCount, 0, 256);
  const bool colours = rg.colorCount > 0 && lut && lut->count > 0 && lut->entries;
  if (colours && rg.colorCount >= 2) {
    for (int i = rg.colorStart; i < rg.colorStart + rg.colorCount; ++i) {
      if (!inRange(i)) continue;
      // Spreads the whole LUT over the range, so its first and last colours are both used. For 256
      // LUT entries and 72 colours, the second entry takes LUT index 3 (255 * 1 / 71) and the last
      // one 255.
      const int k = int(int64_t(lut->count - 1) * (i - rg.colorStart) / (rg.colorCount - 1));
      Entry e = lutEntry(*lut, k);
      e.flags = PC_RESERVED | PC_NOCOLLAPSE;
      entries_[i] = e;
    }
  }
  const bool colourAbove = rg.colorCount > 0 && rg.colorStart >= rg.greyStart + rg.greyCount;
  // The filler starts after whichever range ends higher, so that it does not overwrite the colours
  // or the greys. With the defaults that is 138 + 72 = 210, leaving 256 - 10 - 210 = 36 entries.
  const int g = (rg.colorCount > 0 && (colourAbove || rg.greyCount == 0)) ? rg.colorStart + rg.colorCount
                                                                          : rg.greyStart + rg.greyCount;
  const int rest = 256 - reserved / 2 - g;
  greyRamp(g, rest, g, rest);
  (void)realize;  // nothing to realise without a palette screen
  return true;
}

std::unique_ptr<CQnUIdibPalette> CQnUIdibPalette::CopyHandle() const {
  if (!IsValid()) return nullptr;
  auto p = std::make_unique<CQnUIdibPalette>();
  p->entries_ = entries_;
  for (auto& e : p->entries_) e.flags = 0;
  return p;
}

std::vector<QRgb> CQnUIdibPalette::ToColorTable() const {
  std::vector<QRgb> t;
  t.reserve(entries_.size());
  for (auto& e : entries_) t.push_back(qRgb(e.red, e.green, e.blue));
  return t;
}

std::string CQnUIdibPalette::SettingsKey() { return "Software\\TAVELIN\\QnZV\\palette"; }

void CQnUIdibPalette::SetSettingsStore(QnUIdwordStore* store) {
  std::lock_guard lock(settingsMutex());
  gStore = store;
}

// While set, LoadSettings ignores the store and SaveSettings writes nothing, so the user's stored
// counts survive.
void CQnUIdibPalette::SetHighDefinitionScreen(bool on) {
  std::lock_guard lock(settingsMutex());
  gHighDefinition = on;
}

// Sets the four range fields but not `rebuild`. A value absent from the store keeps its default,
// and the two counts are judged together.
void CQnUIdibPalette::LoadSettings(QnUIpaletteRanges& rg) {
  std::lock_guard lock(settingsMutex());
  uint32_t grey = 128, colours = 72;
  if (gHighDefinition) {
    grey = 236;
    colours = 0;
  } else if (gStore) {
    uint32_t v;
    if (gStore->ReadDword(SettingsKey(), "bwcount", v)) grey = v;
    if (gStore->ReadDword(SettingsKey(), "colorscount", v)) colours = v;
    // Counted in 64 bits: two large values must not wrap into the accepted range.
    const uint64_t sum = uint64_t(grey) + colours;
    // The greys start at 10, so a sum of 236 ends exactly at 246 and leaves the top ten entries
    // free. If the sum is out of bounds both counts go back to their defaults: 200 greys with 50
    // colours become 128 and 72.
    if (sum > 236 || sum < 5) {
      grey = 128;
      colours = 72;
    }
  }
  rg.greyStart = 10;
  rg.greyCount = int32_t(grey);
  rg.colorStart = 10 + int32_t(grey);
  rg.colorCount = int32_t(colours);
}

void CQnUIdibPalette::SaveSettings(const QnUIpaletteRanges& rg) {
  std::lock_guard lock(settingsMutex());
  if (gHighDefinition || !gStore) return;
  gStore->WriteDword(SettingsKey(), "bwcount", uint32_t(rg.greyCount));
  gStore->WriteDword(SettingsKey(), "colorscount", uint32_t(rg.colorCount));
}

// ---------------------------------------------------------------- palette array

namespace {

struct PaletteArrayState {
  std::mutex mutex;
  // Held by pointer, so growing the vector does not move a palette that a caller already uses.
  std::vector<std::unique_ptr<CQnUIdibPalette>> palettes;
  QnUIpseudoColorSource* source = nullptr;
};
PaletteArrayState& paletteArray() {
  static PaletteArrayState s;
  return s;
}

}  // namespace

void CPaletteArray::SetSource(QnUIpseudoColorSource* source) {
  std::lock_guard lock(paletteArray().mutex);
  paletteArray().source = source;
}

// Index 0 is the grey palette and 1 to count are the LUTs, shifted by one against the source's own
// numbering. The source is called with the mutex held, so it must not call back into
// CPaletteArray.
CQnUIdibPalette* CPaletteArray::GetPalette(int16_t index) {
  auto& st = paletteArray();
  std::lock_guard lock(st.mutex);
  const int count = st.source ? st.source->GetCount() : 0;
  if (CQnUIdibPalette::IsPaletteDevice()) {
    if (index < -1 || index > count) return nullptr;
    if (st.palettes.size() < 2) st.palettes.resize(2);
    auto& ranges = QnUIpaletteRangesGlobal();
    if (index == -1) {
      if (!st.palettes[0]) {
        st.palettes[0] = std::make_unique<CQnUIdibPalette>();
        st.palettes[0]->CreateHalftone();
      }
      return st.palettes[0].get();
    }
    if (!st.palettes[1] || ranges.rebuild == 1) {
      if (index != 0 && st.source) st.source->SetCurrent(index - 1);
      const QnUIcolorLut* lut = st.source ? st.source->GetLut(st.source->GetCurrent()) : nullptr;
      st.palettes[1] = std::make_unique<CQnUIdibPalette>();
      st.palettes[1]->CreateMixed(lut, ranges, true);
      ranges.rebuild = 0;
    }
    return st.palettes[1].get();
  }
  if (index < 0 || index > count) return nullptr;
  // The array only grows here; slots beyond the present count stay until FreeAll.
  if (st.palettes.size() < size_t(count) + 1) st.palettes.resize(size_t(count) + 1);
  auto& slot = st.palettes[size_t(index)];
  // A filled slot is returned as it is, so a LUT is read once and later changes to it show only
  // after FreeAll.
  if (!slot) {
    auto p = std::make_unique<CQnUIdibPalette>();
    bool ok;
    if (index == 0) {
      ok = p->CreateGrey();
    } else {
      // The source cannot be null here: without one the count is 0 and an index above 0 was
      // refused earlier.
      const QnUIcolorLut* lut = st.source->GetLut(index - 1);
      ok = lut && p->CreateFromLut(*lut);
    }
    // The slot stays empty on failure, so the next call tries again.
    if (!ok) return nullptr;
    slot = std::move(p);
  }
  return slot.get();
}

// Takes the same numbering as GetPalette, so index 0 passes -1 to the source, which ignores values
// out of range. The flag matters only to the palette-device branch.
void CPaletteArray::SetCurrentPseudoColor(int16_t index) {
  auto& st = paletteArray();
  std::lock_guard lock(st.mutex);
  if (st.source) st.source->SetCurrent(index - 1);
  QnUIpaletteRangesGlobal().rebuild = 1;
}

// Pointers handed out by GetPalette dangle after this. The source stays installed, and palettes
// are built anew on the next request.
void CPaletteArray::FreeAll() {
  auto& st = paletteArray();
  std::lock_guard lock(st.mutex);
  st.palettes.clear();
}

// Counts slots, not built palettes: with five LUTs the first accepted request makes it 6, even
// though one slot is filled.
int CPaletteArray::GetSize() {
  auto& st = paletteArray();
  std::lock_guard lock(st.mutex);
  return int(st.palettes.size());
}

// ---------------------------------------------------------------- DIB section

CQnUIdibSection::~CQnUIdibSection() = default;

void CQnUIdibSection::Destroy() {
  header_ = QnDibHeader();
  stride_ = 0;
  info_.clear();
  bits_.clear();
  colors_.clear();
}

// Must run after a change to the header or the colours, because GetBitmapInfo and ToPackedDib hand
// out this block and not the members. Colours go in as blue, green, red and a zero byte, starting
// at offset 40.
void CQnUIdibSection::buildInfo() {
  const bool indexed = header_.bitCount == 8;
  info_.assign(indexed ? 40 + 1024 : 44, 0);
  header_.write(info_.data());
  if (indexed) {
    for (int i = 0; i < 256; ++i) {
      QRgb c = i < int(colors_.size()) ? colors_[size_t(i)] : 0;
      info_[40 + 4 * i] = uint8_t(qBlue(c));
      info_[41 + 4 * i] = uint8_t(qGreen(c));
      info_[42 + 4 * i] = uint8_t(qRed(c));
    }
  }
}

bool CQnUIdibSection::Create(int32_t width, int32_t height, int bpp, const CQnUIdibPalette* palette, QnDC*) {
  // The old picture goes first, even if the new arguments are then refused, so a failed call
  // leaves an empty section.
  Destroy();
  // INT32_MIN has no positive counterpart, and other methods here negate the height or take its
  // absolute value as a 32-bit number.
  if (width <= 0 || height == 0 || height == INT32_MIN) return false;
  if (bpp != 8 && bpp != 24 && bpp != 32) return false;
  const int64_t stride = QnDibStride(width, bpp);
  const int64_t rows = std::abs(int64_t(height));
  if (stride < 0 || stride * rows > (int64_t(1) << 31)) return false;
  header_.width = width;
  header_.height = height;
  header_.bitCount = uint16_t(bpp);
  // The image size counts the padded rows.
  header_.sizeImage = uint32_t(stride * rows);
  header_.clrUsed = bpp == 8 ? 256 : 0;
  stride_ = stride;
  if (bpp == 8) {
    colors_.assign(256, qRgb(0, 0, 0));
    if (palette) {
      auto t = palette->ToColorTable();
      std::copy_n(t.begin(), std::min<size_t>(256, t.size()), colors_.begin());
    }
  }
  // Validity is judged by this vector alone, so it is filled only after the checks have passed.
  // The zeroed bytes also give the row padding a defined value.
  bits_.assign(size_t(stride * rows), 0);
  buildInfo();
  return true;
}

// Only the header and colour table are read; the pixels start at zero. `info` must not point into
// this section's own header block, since Destroy clears it first.
bool CQnUIdibSection::CreateDibSection(const uint8_t* info, size_t size, QnDC* dc) {
  Destroy();
  QnDibHeader h;
  if (!info || !QnDibHeader::read(info, size, h) || h.size < QN_DIB_HEADER_SIZE || h.size > size) return false;
  if (h.compression != 0 || h.planes != 1) return false;
  std::vector<QRgb> table;
  if (h.bitCount == 8) {
    const uint32_t n = h.clrUsed ? h.clrUsed : 256;
    // The subtraction cannot wrap, because a header size above `size` was refused before.
    if (n > 256 || size - h.size < size_t(n) * 4) return false;
    const uint8_t* c = info + h.size;
    for (uint32_t i = 0; i < n; ++i) table.push_back(qRgb(c[4 * i + 2], c[4 * i + 1], c[4 * i]));
  }
  if (!Create(h.width, h.height, h.bitCount, nullptr, dc)) return false;
  // Has to follow Create, since SetColorTable does nothing on an empty section. A table shorter
  // than 256 entries is filled up with black.
  if (h.bitCount == 8) SetColorTable(table);
  return true;
}

QSize CQnUIdibSection::GetSize() const {
  if (!IsValid()) return QSize(0, 0);
  return QSize(header_.width, std::abs(header_.height));
}

void CQnUIdibSection::SetColorTable(const std::vector<QRgb>& colors) {
  if (GetBitCount() != 8) return;
  colors_.assign(256, qRgb(0, 0, 0));
  // Forces the alpha byte to opaque, so colours passed as plain 0x00RRGGBB still draw.
  for (size_t i = 0; i < colors.size() && i < 256; ++i) colors_[i] = colors[i] | 0xFF000000u;
  buildInfo();
}

std::vector<QRgb> CQnUIdibSection::GetColorTable() const { return colors_; }

bool CQnUIdibSection::FlipVertical() {
  if (!IsValid()) return false;
  const int32_t rows = std::abs(header_.height);
  std::vector<uint8_t> tmp(static_cast<size_t>(stride_));
  // With an odd row count the middle row stays in place: of five rows, 0 and 4 are exchanged, then
  // 1 and 3.
  for (int32_t y = 0; y < rows / 2; ++y) {
    uint8_t* a = bits_.data() + stride_ * y;
    uint8_t* b = bits_.data() + stride_ * (rows - 1 - y);
    std::memcpy(tmp.data(), a, size_t(stride_));
    std::memcpy(a, b, size_t(stride_));
    std::memcpy(b, tmp.data(), size_t(stride_));
  }
  header_.height = -header_.height;
  buildInfo();
  return true;
}

bool CQnUIdibSection::ConvertToGrey8() {
  const int bc = GetBitCount();
  if (bc != 24 && bc != 32) return false;
  const int32_t w = header_.width, rows = std::abs(header_.height), h = header_.height;
  const int step = bc / 8;
  // The pixels, stride and size are taken out before Create, which wipes them. The signed height
  // is passed on, so the rows keep their order.
  std::vector<uint8_t> old = std::move(bits_);
  const int64_t oldStride = stride_;
  CQnUIdibPalette grey;
  grey.CreateGrey();
  if (!Create(w, h, 8, &grey)) return false;
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* src = old.data() + oldStride * y;
    uint8_t* dst = bits_.data() + stride_ * y;
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = src + step * x;
      // The sum reaches up to 765, so it is taken as int; 10, 20 and 31 give 20, the remainder
      // being dropped. The fourth byte of a 32-bit pixel is not counted.
      dst[x] = uint8_t((int(p[0]) + p[1] + p[2]) / 3);
    }
  }
  return true;
}

QImage CQnUIdibSection::GetImage() const {
  if (!IsValid()) return QImage();
  const int bc = GetBitCount();
  const QImage::Format f = bc == 8 ? QImage::Format_Indexed8 : bc == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32;
  // Wraps the section's memory without copying, so the image returned for a top-down section must
  // not outlive these bits or a Create or Destroy.
  QImage view(bits_.data(), header_.width, std::abs(header_.height), qsizetype(stride_), f);
  if (bc == 8) view.setColorTable(QList<QRgb>(colors_.begin(), colors_.end()));
  if (IsTopDown()) return view;
  // Mirroring makes a new image with its own memory, so a bottom-up section hands out a copy.
  return view.mirrored(false, true);
}

QImage CQnUIdibSection::GetPaintTarget() {
  const int bc = GetBitCount();
  if (!IsTopDown() || (bc != 24 && bc != 32)) return QImage();
  return QImage(bits_.data(), header_.width, -header_.height, qsizetype(stride_),
                bc == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
}

bool CQnUIdibSection::Draw(QnDC* dc, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t sx, int32_t sy,
                           const CQnUIdibPalette* palette) {
  if (!IsValid() || !dc || !dc->isValid()) return false;
  // The new colours stay in the section after the call, so later images and packed DIBs carry them
  // too.
  if (palette && GetBitCount() == 8) SetColorTable(palette->ToColorTable());
  dc->drawQImage(x, y, GetImage(), sx, sy, cx, cy);
  return true;
}

bool CQnUIdibSection::CreateFromPackedDib(const QByteArray& packed, QnDC*) {
  Destroy();
  QnDibHeader h;
  const auto* data = reinterpret_cast<const uint8_t*>(packed.constData());
  if (!QnDibHeader::read(data, size_t(packed.size()), h)) return false;
  if (h.bitCount != 8 && h.bitCount != 24) return false;
  QnImageBuffer src;
  if (!QnImageBuffer::fromPackedDib(data, size_t(packed.size()), src)) return false;
  // The decoded buffer no longer shows the row order, so the sign comes from the header read
  // above.
  if (!Create(src.width(), h.height < 0 ? -src.height() : src.height(), 24)) return false;
  const int32_t rows = src.height();
  for (int32_t vy = 0; vy < rows; ++vy) {
    // `src` is top-down; our rows follow the packed DIB's order.
    uint8_t* dst = bits_.data() + stride_ * (IsTopDown() ? vy : rows - 1 - vy);
    const uint8_t* s = src.scanLine(vy);
    if (src.bitsPerPixel() == 24) {
      std::memcpy(dst, s, size_t(src.width()) * 3);
    } else {
      const auto& table = src.colorTable();
      for (int32_t x = 0; x < src.width(); ++x) {
        QRgb c = table[s[x]];
        dst[3 * x] = uint8_t(qBlue(c));
        dst[3 * x + 1] = uint8_t(qGreen(c));
        dst[3 * x + 2] = uint8_t(qRed(c));
      }
    }
  }
  return true;
}

QByteArray CQnUIdibSection::ToPackedDib() const {
  if (!IsValid()) return {};
  const size_t table = GetBitCount() == 8 ? 1024 : 0;
  QByteArray out(qsizetype(40 + table + bits_.size()), '\0');
  // Below 8 bits per pixel's table case, only the 40 header bytes are copied; the spare colour at
  // the end of the 44-byte block is left out so the pixels follow the header directly.
  std::memcpy(out.data(), info_.data(), 40 + table);
  std::memcpy(out.data() + 40 + table, bits_.data(), bits_.size());
  return out;
}

QByteArray QnUIcaptureDib(QWidget* window, const QRect* rect) {
  QPixmap shot;
  if (window) {
    shot = rect ? window->grab(*rect) : window->grab();
  } else {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    shot = screen->grabWindow(0);
    if (rect && !shot.isNull()) shot = shot.copy(*rect);
  }
  if (shot.isNull() || shot.width() <= 0 || shot.height() <= 0) return {};
  // Gives each pixel the 32-bit layout that the QRgb cast below relies on, whatever format the
  // screen delivered.
  QImage img = shot.toImage().convertToFormat(QImage::Format_RGB32);
  QnImageBuffer buf;
  if (!buf.create(img.width(), img.height(), 24)) return {};
  for (int y = 0; y < img.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    uint8_t* dst = buf.scanLine(y);
    for (int x = 0; x < img.width(); ++x) {
      dst[3 * x] = uint8_t(qBlue(src[x]));
      dst[3 * x + 1] = uint8_t(qGreen(src[x]));
      dst[3 * x + 2] = uint8_t(qRed(src[x]));
    }
  }
  return buf.toPackedDib();
}
