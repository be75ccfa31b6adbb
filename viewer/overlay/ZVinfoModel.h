// The text-info model: lists of placed blocks of text (and of the tag box, calliper, localizer and
// owner-drawn kinds), their fonts, and their stored form in the configuration store.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZVinfoLine.h"
#include "ZVirc.h"  // ZVlocalizerInfo, the settings of a localizer block

namespace QnUIconfig {
class Registry;
}
class ZVinfoSource;
class QnDC;
class ZVinfoContext;

// A counted reference to an object with AddRef/Release.
template <class T>
class ZVref {
 public:
  ZVref() = default;
  // Adopts the reference the caller holds.
  static ZVref adopt(T* p) {
    ZVref r;
    r.p_ = p;
    return r;
  }
  // Takes a new reference.
  static ZVref share(T* p) {
    if (p) p->AddRef();
    return adopt(p);
  }
  ZVref(const ZVref& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  ZVref(ZVref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ZVref& operator=(ZVref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ZVref() {
    if (p_) p_->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { *this = ZVref(); }

 private:
  T* p_ = nullptr;
};

// The font description of the store (the classic LOGFONT members).
struct ZVlogFont {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  char lfFaceName[32] = {};
  bool operator==(const ZVlogFont& o) const;
};

// Whether the screen is a high-definition one (the multi-screen configuration's "HighDef"); the main
// frame sets it at start-up. New fonts are larger on such a screen.
void ZVinfoSetHighDefScreen(bool on);
bool ZVinfoIsHighDefScreen();

class ZVinfoFont {
 public:
  ZVinfoFont();
  ZVinfoFont(const ZVinfoFont&) = delete;
  ZVinfoFont& operator=(const ZVinfoFont&) = delete;
  int AddRef() { return ++refs_; }
  int Release();

  // Resets every member to the defaults of a new font.
  void SetDefaults();
  // Copies every member; the character set comes from the application setting when that is not 0.
  void Set(const ZVlogFont& font, uint32_t colour);
  const ZVlogFont& GetLogFont() const { return log_; }
  uint32_t GetColour() const { return colour_; }  // 0x00BBGGRR
  virtual void CopyFrom(const ZVinfoFont& other);

  // The values under a key; false when a required one is missing (the members read so far stay).
  bool Load(QnUIconfig::Registry& reg, const std::string& key);
  bool Save(QnUIconfig::Registry& reg, const std::string& key, std::vector<std::string>* written = nullptr) const;
  // Deletes the font values of a key.
  static void DeleteValues(QnUIconfig::Registry& reg, const std::string& key);

 protected:
  virtual ~ZVinfoFont() = default;

 private:
  std::atomic<int> refs_{1};
  ZVlogFont log_;
  uint32_t colour_ = 0xFFFFFF;
};

enum ZVinfoBlockType : int32_t {
  ZV_BLOCK_TEXT = 0,
  ZV_BLOCK_TAG = 1,
  ZV_BLOCK_CALLIPER = 2,
  ZV_BLOCK_LOCALIZER = 3,
  ZV_BLOCK_OWNERDRAWN = 4,
};

enum ZVhotspot : int32_t { ZV_NW = 0, ZV_NE, ZV_SW, ZV_SE, ZV_N, ZV_W, ZV_C, ZV_E, ZV_S };

// Drawing routine of an owner-drawn block at a point of the tile.
using ZVownerDrawFn = void (*)(QnDC& dc, int32_t x, int32_t y);

class ZVinfoBlock {
 public:
  ZVinfoBlock() = default;
  // A text block in percent units.
  ZVinfoBlock(const std::string& name, int32_t hotspot, float x, float y, int32_t justification,
              const std::vector<std::string>& lines);
  // A text block, or a tag box when isTag is set.
  ZVinfoBlock(const std::string& name, bool isTag, int32_t hotspot, float x, float y, int32_t justification,
              const std::vector<std::string>& lines);
  ZVinfoBlock(const ZVinfoBlock& other);
  ZVinfoBlock& operator=(const ZVinfoBlock& other);
  virtual ~ZVinfoBlock();
  ZVinfoBlock* Clone() const { return new ZVinfoBlock(*this); }

  // Parses and inserts a line before index (-1: at the end); 0 for an index below -1.
  int AddLine(const std::string& text, int index = -1);
  void SetFont(const ZVlogFont& font, uint32_t colour);
  void SetFontRef(ZVinfoFont* font);  // shares the font (null: none)
  void SetLocalizerInfo(ZVlocalizerInfo* info);  // shares the settings (null: none)
  ZVinfoFont* GetFont() const { return font_.get(); }
  ZVlocalizerInfo* GetLocalizerInfo() const { return localizer_.get(); }
  const std::vector<ZVinfoLine>& Lines() const { return lines_; }

  // The evaluated lines of a text block joined with "\r\n"; empty for the other kinds.
  std::string Evaluate(const ZVinfoSource& source) const;
  // The phase-encoding arrow of an owner-drawn block whose first token is VarMRphaseEncodingRow or
  // VarMRphaseEncodingCol, when the tile's image has that phase-encoding direction; else null.
  ZVownerDrawFn GetOwnerDrawItem(const ZVinfoSource& source) const;

  bool Load(QnUIconfig::Registry& reg, const std::string& key);
  // Writes the block's values; `written` collects the value names written.
  bool Save(QnUIconfig::Registry& reg, const std::string& key, std::vector<std::string>* written = nullptr) const;

  int32_t type = ZV_BLOCK_TEXT;
  std::string name;
  int32_t hotspot = ZV_NW;
  float x = 0, y = 0;
  int32_t xUnit = 0, yUnit = 0;  // 0 percent, 1 pixels
  int32_t justification = 0;     // 0 left, 1 centre, 2 right

 private:
  ZVref<ZVinfoFont> font_;
  ZVref<ZVlocalizerInfo> localizer_;
  std::vector<ZVinfoLine> lines_;
};

class ZVinfoList {
 public:
  ZVinfoList();
  ZVinfoList(const ZVinfoList&) = delete;
  ZVinfoList& operator=(const ZVinfoList&) = delete;
  int AddRef() { return ++refs_; }
  int Release();

  int GetBlockCount() const { return static_cast<int>(blocks_.size()); }
  ZVinfoBlock* GetBlock(int index) const;
  // Takes the block; index -1 or past the end appends.
  void InsertBlock(ZVinfoBlock* block, int index = -1);
  void RemoveAll() { blocks_.clear(); }
  // Copies of the array's blocks up to the first one with an empty name.
  void SetBlocks(const ZVinfoBlock* blocks);
  void CopyFrom(const ZVinfoList& other);

  ZVinfoFont& GetFont() { return *font_; }
  const ZVinfoFont& GetFont() const { return *font_; }

  bool Load(const std::string& key);
  bool Save(const std::string& key) const;
  bool Load(QnUIconfig::Registry& reg, const std::string& key);
  // Writes the new values first and removes what the old form held beyond them afterwards, so a
  // failed write leaves the previous configuration readable.
  bool Save(QnUIconfig::Registry& reg, const std::string& key) const;

  int32_t enabled = 1;
  uint8_t showOrientations = 1;
  uint8_t marginPercentage = 0;

 protected:
  virtual ~ZVinfoList();

 private:
  std::atomic<int> refs_{1};
  std::vector<std::unique_ptr<ZVinfoBlock>> blocks_;
  ZVinfoFont* font_;
};

// The built-in layouts a view uses for a configuration it creates; each array ends with a block whose
// name is empty.
const ZVinfoBlock* ZVinfoDefaultWindowBlocks();
const ZVinfoBlock* ZVinfoDefaultImageBlocks();
const ZVinfoBlock* ZVinfoDefaultHeaderBlocks();
const ZVinfoBlock* ZVinfoDefaultFooterBlocks();
