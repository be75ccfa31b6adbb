// DIB sections, the 256-entry palettes of grey and pseudo-colour images, and the process-wide palette
// array. This platform has no palette screens: IsPaletteDevice answers false, so the palette-device
// branches are kept only for the data they compute.
#pragma once

#include "QnImageBuffer.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QnDC;
class QWidget;
class QRect;

constexpr uint8_t PC_RESERVED = 0x01, PC_EXPLICIT = 0x02, PC_NOCOLLAPSE = 0x04;

// A colour table of a pseudo-colour LUT: `count` entries of four bytes (blue, green, red, unused).
struct QnUIcolorLut {
  int32_t count = 0;
  const uint8_t* entries = nullptr;
};

// The pseudo-colour LUT store the palette array draws from; installed by the application.
class QnUIpseudoColorSource {
 public:
  virtual ~QnUIpseudoColorSource() = default;
  virtual int GetCount() = 0;
  virtual int GetCurrent() = 0;
  virtual void SetCurrent(int index) = 0;          // ignored out of range
  virtual const QnUIcolorLut* GetLut(int index) = 0;  // null out of range
};

// The DWORD part of the user's configuration store the palette settings go through.
class QnUIdwordStore {
 public:
  virtual ~QnUIdwordStore() = default;
  virtual bool ReadDword(const std::string& key, const std::string& name, uint32_t& value) = 0;
  virtual bool WriteDword(const std::string& key, const std::string& name, uint32_t value) = 0;
};

// The process-wide palette ranges; `rebuild` 1 means the pseudo-colour palette is rebuilt on next use.
struct QnUIpaletteRanges {
  int32_t greyStart = 10;
  int32_t greyCount = 128;
  int32_t colorStart = 138;
  int32_t colorCount = 72;
  uint8_t rebuild = 0;
};
QnUIpaletteRanges& QnUIpaletteRangesGlobal();

class CQnUIdibPalette {
 public:
  struct Entry {
    uint8_t red = 0, green = 0, blue = 0, flags = 0;
    bool operator==(const Entry&) const = default;
  };

  CQnUIdibPalette() = default;
  virtual ~CQnUIdibPalette() = default;

  static bool IsPaletteDevice();

  bool CreateHalftone();
  bool CreateGrey();
  bool CreateFromLut(const QnUIcolorLut& lut);
  bool CreateExplicit();
  bool CreateMixed(const QnUIcolorLut* lut, const QnUIpaletteRanges& ranges, bool realize);
  // A new palette with the same entries and all flags cleared; null when this one is empty.
  std::unique_ptr<CQnUIdibPalette> CopyHandle() const;

  static void LoadSettings(QnUIpaletteRanges& ranges);
  static void SaveSettings(const QnUIpaletteRanges& ranges);
  // Where the settings live ("Software\TAVELIN\QnZV\palette"), and the multi-screen high-definition flag.
  static void SetSettingsStore(QnUIdwordStore* store);
  static void SetHighDefinitionScreen(bool on);
  static std::string SettingsKey();

  bool IsValid() const { return !entries_.empty(); }
  int GetEntryCount() const { return int(entries_.size()); }
  const Entry& GetEntry(int i) const { return entries_.at(size_t(i)); }
  const std::vector<Entry>& GetEntries() const { return entries_; }
  // The entries as a colour table (0xFFRRGGBB).
  std::vector<QRgb> ToColorTable() const;

  // The screen of a palette device: its reserved colour count and system palette.
  static int ReservedColorCount() { return 20; }

 private:
  std::vector<Entry> entries_;
};

class CPaletteArray {
 public:
  // Palettes are owned by the array; the pointers stay valid until FreeAll.
  static CQnUIdibPalette* GetPalette(int16_t index);
  static void SetCurrentPseudoColor(int16_t index);
  static void FreeAll();
  static void SetSource(QnUIpseudoColorSource* source);
  static int GetSize();
};

class CQnUIdibSection {
 public:
  CQnUIdibSection() = default;
  virtual ~CQnUIdibSection();
  CQnUIdibSection(const CQnUIdibSection&) = delete;
  CQnUIdibSection& operator=(const CQnUIdibSection&) = delete;

  // A negative height makes the rows top-down. 8, 24 or 32 bits per pixel; an 8-bit section takes its
  // colour table from the palette. False, and nothing kept, on failure.
  bool Create(int32_t width, int32_t height, int bitsPerPixel, const CQnUIdibPalette* palette = nullptr,
              QnDC* dc = nullptr);
  // A section from a header block as GetBitmapInfo gives it (the 40-byte header, then for 8 bits per
  // pixel the colour table of clrUsed entries, 256 when 0); false, and nothing kept, for a block that is
  // short, compressed, of another depth or of a size that cannot be held.
  bool CreateDibSection(const uint8_t* info, size_t size, QnDC* dc = nullptr);
  void Destroy();
  bool IsValid() const { return !bits_.empty(); }

  QSize GetSize() const;  // (width, |height|); 0 x 0 when empty
  int GetBitCount() const { return IsValid() ? header_.bitCount : 0; }
  uint8_t* GetBits() { return IsValid() ? bits_.data() : nullptr; }
  const uint8_t* GetBits() const { return IsValid() ? bits_.data() : nullptr; }
  int64_t GetStride() const { return stride_; }
  bool IsTopDown() const { return header_.height < 0; }
  const QnDibHeader& GetHeader() const { return header_; }
  // The header block as built for the section: 40 bytes followed by 256 colours (1064 bytes) for
  // 8 bits per pixel, or one empty colour (44 bytes) otherwise.
  const std::vector<uint8_t>& GetBitmapInfo() const { return info_; }
  // The colour table of an 8-bit section.
  void SetColorTable(const std::vector<QRgb>& colors);
  std::vector<QRgb> GetColorTable() const;

  // Exchanges the rows top to bottom and negates the header's height: the same picture in the other order.
  bool FlipVertical();
  // A 24-bit (or 32-bit) section becomes 8-bit grey, grey = (blue + green + red) / 3.
  bool ConvertToGrey8();
  // Draws (cx x cy from the source point) at (x, y); an 8-bit section takes the palette's colours first.
  bool Draw(QnDC* dc, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t sx, int32_t sy,
            const CQnUIdibPalette* palette = nullptr);
  // A 24-bit section from a packed 8-bit (through its colour table) or 24-bit DIB, keeping its row order.
  bool CreateFromPackedDib(const QByteArray& packedDib, QnDC* dc = nullptr);
  // The section as a packed DIB, rows in the section's order.
  QByteArray ToPackedDib() const;

  // The picture, rows top-down (shares the bits for a top-down section).
  QImage GetImage() const;
  // A view to paint into with a QnDC: the bits themselves, for a top-down section of 24 or 32 bits;
  // null otherwise. Valid until the section is recreated.
  QImage GetPaintTarget();

 private:
  void buildInfo();
  QnDibHeader header_;
  int64_t stride_ = 0;
  std::vector<uint8_t> info_;
  std::vector<uint8_t> bits_;
  std::vector<QRgb> colors_;
};

// The window's pixels (the whole screen when `window` is null), or the part within `rect` (window
// coordinates), as a packed 24-bit DIB; empty on failure.
QByteArray QnUIcaptureDib(QWidget* window, const QRect* rect);
