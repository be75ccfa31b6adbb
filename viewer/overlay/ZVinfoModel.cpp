#include "ZVinfoModel.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>

#include "BAtext.h"
#include "QnUIappConfig.h"
#include "QnUIconfig.h"
#include "ZVinfoSource.h"

namespace {

std::atomic<bool> gHighDef{false};

std::string sub(const std::string& key, const std::string& name) { return key + "\\" + name; }

void note(std::vector<std::string>* written, const char* name) {
  if (written) written->push_back(name);
}

bool writeDword(QnUIconfig::Registry& reg, const std::string& key, const char* name, uint32_t v,
                std::vector<std::string>* written) {
  note(written, name);
  return reg.WriteDword(key, name, v);
}

bool writeString(QnUIconfig::Registry& reg, const std::string& key, const char* name, const std::string& v,
                 std::vector<std::string>* written) {
  note(written, name);
  return reg.WriteString(key, name, v);
}

// Deletes what a key holds beyond the values and subkeys just written.
void prune(QnUIconfig::Registry& reg, const std::string& key, const std::vector<std::string>& values,
           const std::vector<std::string>& subkeys) {
  std::set<std::string> v, s;
  for (const auto& n : values) v.insert(BAtoLower(n));
  for (const auto& n : subkeys) s.insert(BAtoLower(n));
  for (const auto& [name, value] : reg.EnumValues(key))
    if (!v.count(BAtoLower(name))) reg.DeleteValue(key, name);
  for (const auto& name : reg.EnumSubKeys(key))
    if (!s.count(BAtoLower(name))) reg.DeleteKey(sub(key, name));
}

const char* const kFontValues[] = {"lfCharSet",       "lfClipPrecision", "lfEscapement", "lfFaceName",
                                   "lfHeight",        "lfItalic",        "lfOrientation", "lfOutPrecision",
                                   "lfPitchAndFamily", "lfQuality",      "lfStrikeOut",  "lfUnderline",
                                   "lfWeight",        "lfWidth",         "fontColor"};

}  // namespace

bool ZVlogFont::operator==(const ZVlogFont& o) const {
  return lfHeight == o.lfHeight && lfWidth == o.lfWidth && lfEscapement == o.lfEscapement &&
         lfOrientation == o.lfOrientation && lfWeight == o.lfWeight && lfItalic == o.lfItalic &&
         lfUnderline == o.lfUnderline && lfStrikeOut == o.lfStrikeOut && lfCharSet == o.lfCharSet &&
         lfOutPrecision == o.lfOutPrecision && lfClipPrecision == o.lfClipPrecision && lfQuality == o.lfQuality &&
         lfPitchAndFamily == o.lfPitchAndFamily && std::strncmp(lfFaceName, o.lfFaceName, 32) == 0;
}

void ZVinfoSetHighDefScreen(bool on) { gHighDef = on; }
bool ZVinfoIsHighDefScreen() { return gHighDef; }

// -------------------------------------------------------------------------------------------- font

ZVinfoFont::ZVinfoFont() { SetDefaults(); }

int ZVinfoFont::Release() {
  const int n = --refs_;
  if (n == 0) delete this;
  return n;
}

void ZVinfoFont::SetDefaults() {
  log_ = ZVlogFont();
  log_.lfCharSet = static_cast<uint8_t>(UIfontCharacterSet(0));
  log_.lfClipPrecision = 2;
  std::strcpy(log_.lfFaceName, "Tahoma");
  log_.lfOutPrecision = 1;
  log_.lfPitchAndFamily = 34;
  log_.lfQuality = 1;
  const bool hd = ZVinfoIsHighDefScreen();
  log_.lfHeight = hd ? -16 : -12;
  log_.lfWeight = hd ? 700 : 400;
  colour_ = 0xFFFFFF;
}

void ZVinfoFont::Set(const ZVlogFont& font, uint32_t colour) {
  log_ = font;
  log_.lfFaceName[31] = 0;
  const int cs = UIfontCharacterSet(0);
  if (cs != 0) log_.lfCharSet = static_cast<uint8_t>(cs);
  colour_ = colour;
}

void ZVinfoFont::CopyFrom(const ZVinfoFont& other) {
  log_ = other.log_;
  colour_ = other.colour_;
}

bool ZVinfoFont::Load(QnUIconfig::Registry& reg, const std::string& key) {
  uint32_t v = 0;
  auto byte = [&](const char* name, uint8_t& out) {
    if (!reg.ReadDword(key, name, v)) return false;
    out = static_cast<uint8_t>(v & 0xFF);
    return true;
  };
  auto word = [&](const char* name, int32_t& out) {
    if (!reg.ReadDword(key, name, v)) return false;
    out = static_cast<int32_t>(v);
    return true;
  };
  if (!byte("lfCharSet", log_.lfCharSet)) return false;
  const int cs = UIfontCharacterSet(0);
  if (cs != 0) log_.lfCharSet = static_cast<uint8_t>(cs);
  if (!byte("lfClipPrecision", log_.lfClipPrecision)) return false;
  if (!word("lfEscapement", log_.lfEscapement)) return false;
  std::string face;
  if (!reg.ReadString(key, "lfFaceName", face)) return false;
  std::memset(log_.lfFaceName, 0, sizeof log_.lfFaceName);
  std::strncpy(log_.lfFaceName, face.c_str(), 31);
  if (!word("lfHeight", log_.lfHeight)) return false;
  if (!byte("lfItalic", log_.lfItalic)) return false;
  if (!word("lfOrientation", log_.lfOrientation)) return false;
  if (!byte("lfOutPrecision", log_.lfOutPrecision)) return false;
  if (!byte("lfPitchAndFamily", log_.lfPitchAndFamily)) return false;
  if (!byte("lfQuality", log_.lfQuality)) return false;
  if (!byte("lfStrikeOut", log_.lfStrikeOut)) return false;
  if (!byte("lfUnderline", log_.lfUnderline)) return false;
  word("lfWeight", log_.lfWeight);  // optional: a missing weight keeps the current one
  if (!word("lfWidth", log_.lfWidth)) return false;
  if (!reg.ReadDword(key, "fontColor", v)) return false;
  colour_ = v;
  return true;
}

bool ZVinfoFont::Save(QnUIconfig::Registry& reg, const std::string& key, std::vector<std::string>* w) const {
  return writeDword(reg, key, "lfCharSet", 1, w) && writeDword(reg, key, "lfClipPrecision", log_.lfClipPrecision, w) &&
         writeDword(reg, key, "lfEscapement", static_cast<uint32_t>(log_.lfEscapement), w) &&
         writeString(reg, key, "lfFaceName", std::string(log_.lfFaceName, strnlen(log_.lfFaceName, 32)), w) &&
         writeDword(reg, key, "lfHeight", static_cast<uint32_t>(log_.lfHeight), w) &&
         writeDword(reg, key, "lfItalic", log_.lfItalic, w) &&
         writeDword(reg, key, "lfOrientation", static_cast<uint32_t>(log_.lfOrientation), w) &&
         writeDword(reg, key, "lfOutPrecision", log_.lfOutPrecision, w) &&
         writeDword(reg, key, "lfPitchAndFamily", log_.lfPitchAndFamily, w) &&
         writeDword(reg, key, "lfQuality", log_.lfQuality, w) && writeDword(reg, key, "lfStrikeOut", log_.lfStrikeOut, w) &&
         writeDword(reg, key, "lfUnderline", log_.lfUnderline, w) &&
         writeDword(reg, key, "lfWeight", static_cast<uint32_t>(log_.lfWeight), w) &&
         writeDword(reg, key, "lfWidth", static_cast<uint32_t>(log_.lfWidth), w) &&
         writeDword(reg, key, "fontColor", colour_, w);
}

void ZVinfoFont::DeleteValues(QnUIconfig::Registry& reg, const std::string& key) {
  for (const char* name : kFontValues) reg.DeleteValue(key, name);
}

// ------------------------------------------------------------------------------------------- block

ZVinfoBlock::ZVinfoBlock(const std::string& n, int32_t hs, float px, float py, int32_t just,
                         const std::vector<std::string>& lines)
    : name(n), hotspot(hs), x(px), y(py), justification(just) {
  for (const auto& l : lines) AddLine(l);
}

ZVinfoBlock::ZVinfoBlock(const std::string& n, bool isTag, int32_t hs, float px, float py, int32_t just,
                         const std::vector<std::string>& lines)
    : ZVinfoBlock(n, hs, px, py, just, lines) {
  if (isTag) type = ZV_BLOCK_TAG;
}

ZVinfoBlock::ZVinfoBlock(const ZVinfoBlock& o) = default;
ZVinfoBlock& ZVinfoBlock::operator=(const ZVinfoBlock& o) = default;
ZVinfoBlock::~ZVinfoBlock() = default;

int ZVinfoBlock::AddLine(const std::string& text, int index) {
  if (index < -1) return 0;
  ZVinfoLine line;
  if (!line.Parse(text)) return 0;
  if (index == -1 || index >= static_cast<int>(lines_.size()))
    lines_.push_back(std::move(line));
  else
    lines_.insert(lines_.begin() + index, std::move(line));
  return 1;
}

void ZVinfoBlock::SetFont(const ZVlogFont& font, uint32_t colour) {
  ZVinfoFont* f = new ZVinfoFont();
  f->Set(font, colour);
  font_ = ZVref<ZVinfoFont>::adopt(f);
}

void ZVinfoBlock::SetFontRef(ZVinfoFont* font) { font_ = ZVref<ZVinfoFont>::share(font); }
void ZVinfoBlock::SetLocalizerInfo(ZVlocalizerInfo* info) { localizer_ = ZVref<ZVlocalizerInfo>::share(info); }

std::string ZVinfoBlock::Evaluate(const ZVinfoSource& source) const {
  if (type != ZV_BLOCK_TEXT) return std::string();
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) out += "\r\n";
    out += lines_[i].Evaluate(source);
  }
  return out;
}

bool ZVinfoBlock::Load(QnUIconfig::Registry& reg, const std::string& key) {
  uint32_t v = 0;
  if (!reg.ReadString(key, "Name", name)) return false;
  if (reg.ReadDword(key, "Type", v) && v < 5) type = static_cast<int32_t>(v);
  if (reg.ReadDword(key, "IsTag", v) && v != 0) type = ZV_BLOCK_TAG;
  if (!reg.ReadDword(key, "Hotspot", v)) return false;
  if (v < 9) hotspot = static_cast<int32_t>(v);
  // The positions' meaning depends on the units, which are stored after them.
  uint32_t rawX = 0, rawY = 0;
  if (!reg.ReadDword(key, "PosX", rawX)) return false;
  if (reg.ReadDword(key, "UnitX", v) && v < 2) xUnit = static_cast<int32_t>(v);
  if (!reg.ReadDword(key, "PosY", rawY)) return false;
  if (reg.ReadDword(key, "UnitY", v) && v < 2) yUnit = static_cast<int32_t>(v);
  auto position = [](uint32_t raw, int32_t unit) {
    if (unit == 1) return static_cast<float>(static_cast<int32_t>(raw));
    return std::clamp(static_cast<float>(raw / 1000.0), 0.0f, 100.0f);
  };
  x = position(rawX, xUnit);
  y = position(rawY, yUnit);
  if (!reg.ReadDword(key, "Justification", v)) return false;
  if (v < 3) justification = static_cast<int32_t>(v);
  if (reg.ReadDword(key, "LocalizerVisible", v)) {
    ZVlocalizerInfo* info = new ZVlocalizerInfo();
    localizer_ = ZVref<ZVlocalizerInfo>::adopt(info);
    info->visible = static_cast<int32_t>(v);
    if (!reg.ReadDword(key, "ShowLocalizerBounds", v)) return false;
    info->showBounds = static_cast<int32_t>(v);
    if (!reg.ReadDword(key, "ShowLocalizerFrameNumber", v)) return false;
    info->showFrameNumber = static_cast<int32_t>(v);
    if (!reg.ReadDword(key, "ShowLocalizerOrientation", v)) return false;
    info->showOrientation = static_cast<int32_t>(v);
    if (!reg.ReadDword(key, "LocalizerPercentView", v)) return false;
    info->percentView = static_cast<float>(v / 100.0);
  }
  {
    ZVinfoFont* f = new ZVinfoFont();
    if (f->Load(reg, key))
      font_ = ZVref<ZVinfoFont>::adopt(f);
    else
      f->Release();
  }
  uint32_t count = 0;
  if (!reg.ReadDword(key, "NbLines", count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::string text;
    if (!reg.ReadString(key, "Line" + std::to_string(i), text)) return false;
    if (!AddLine(text)) return false;
  }
  return true;
}

bool ZVinfoBlock::Save(QnUIconfig::Registry& reg, const std::string& key, std::vector<std::string>* w) const {
  auto pos = [](float p, int32_t unit) {
    return unit == 1 ? static_cast<uint32_t>(static_cast<int32_t>(p)) : static_cast<uint32_t>(static_cast<int64_t>(p * 1000.0));
  };
  if (!writeString(reg, key, "Name", name, w) || !writeDword(reg, key, "Type", static_cast<uint32_t>(type), w) ||
      !writeDword(reg, key, "IsTag", type == ZV_BLOCK_TAG ? 1 : 0, w) ||
      !writeDword(reg, key, "Hotspot", static_cast<uint32_t>(hotspot), w) ||
      !writeDword(reg, key, "PosX", pos(x, xUnit), w) || !writeDword(reg, key, "UnitX", static_cast<uint32_t>(xUnit), w) ||
      !writeDword(reg, key, "PosY", pos(y, yUnit), w) || !writeDword(reg, key, "UnitY", static_cast<uint32_t>(yUnit), w) ||
      !writeDword(reg, key, "Justification", static_cast<uint32_t>(justification), w))
    return false;
  if (localizer_) {
    const ZVlocalizerInfo& l = *localizer_;
    if (!writeDword(reg, key, "LocalizerVisible", static_cast<uint32_t>(l.visible), w) ||
        !writeDword(reg, key, "ShowLocalizerBounds", static_cast<uint32_t>(l.showBounds), w) ||
        !writeDword(reg, key, "ShowLocalizerFrameNumber", static_cast<uint32_t>(l.showFrameNumber), w) ||
        !writeDword(reg, key, "ShowLocalizerOrientation", static_cast<uint32_t>(l.showOrientation), w) ||
        !writeDword(reg, key, "LocalizerPercentView", static_cast<uint32_t>(static_cast<int64_t>(l.percentView * 100.0)), w))
      return false;
  } else if (!writeDword(reg, key, "ShowLocalizer", 0, w)) {
    return false;
  }
  if (font_) {
    if (!font_->Save(reg, key, w)) return false;
  } else {
    ZVinfoFont::DeleteValues(reg, key);
  }
  if (!writeDword(reg, key, "NbLines", static_cast<uint32_t>(lines_.size()), w)) return false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string n = "Line" + std::to_string(i);
    if (w) w->push_back(n);
    if (!reg.WriteString(key, n, lines_[i].Text())) return false;
  }
  return true;
}

ZVownerDrawFn ZVinfoBlockPhaseArrow(bool row);

ZVownerDrawFn ZVinfoBlock::GetOwnerDrawItem(const ZVinfoSource& source) const {
  if (type != ZV_BLOCK_OWNERDRAWN || lines_.empty() || lines_[0].Tokens().empty()) return nullptr;
  const ZVinfoToken& t = lines_[0].Tokens()[0];
  if (t.kind != ZV_TOKEN_VAR || (t.id != VarMRphaseEncodingRow && t.id != VarMRphaseEncodingCol)) return nullptr;
  ZVinfoToken dir;
  if (!dir.Parse("$IoNphaseEncodingDirection$") || !source.GetImageRecord()) return nullptr;
  const std::string value = dir.Evaluate(source);
  const bool row = t.id == VarMRphaseEncodingRow;
  if (value.compare(0, 4, row ? "ROW" : "COL") != 0 || value.size() < 3) return nullptr;
  return ZVinfoBlockPhaseArrow(row);
}

// -------------------------------------------------------------------------------------------- list

ZVinfoList::ZVinfoList() : font_(new ZVinfoFont()) {}
ZVinfoList::~ZVinfoList() { font_->Release(); }

int ZVinfoList::Release() {
  const int n = --refs_;
  if (n == 0) delete this;
  return n;
}

ZVinfoBlock* ZVinfoList::GetBlock(int index) const {
  return index >= 0 && index < GetBlockCount() ? blocks_[static_cast<size_t>(index)].get() : nullptr;
}

void ZVinfoList::InsertBlock(ZVinfoBlock* block, int index) {
  if (!block) return;
  if (index < 0 || index >= GetBlockCount())
    blocks_.emplace_back(block);
  else
    blocks_.emplace(blocks_.begin() + index, block);
}

void ZVinfoList::SetBlocks(const ZVinfoBlock* blocks) {
  blocks_.clear();
  for (const ZVinfoBlock* b = blocks; b && !b->name.empty(); ++b) blocks_.emplace_back(b->Clone());
}

void ZVinfoList::CopyFrom(const ZVinfoList& o) {
  if (&o == this) return;
  blocks_.clear();
  for (const auto& b : o.blocks_) blocks_.emplace_back(b->Clone());
  showOrientations = o.showOrientations;
  font_->CopyFrom(*o.font_);
  marginPercentage = o.marginPercentage;
  enabled = o.blocks_.empty() ? 0 : o.enabled;
}

bool ZVinfoList::Load(const std::string& key) {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  return reg && Load(*reg, key);
}

bool ZVinfoList::Save(const std::string& key) const {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  return reg && Save(*reg, key);
}

bool ZVinfoList::Load(QnUIconfig::Registry& reg, const std::string& key) {
  blocks_.clear();
  if (!reg.KeyHasContent(key)) return false;
  uint32_t v = 0, count = 0;
  if (!reg.ReadDword(key, "NbBlocks", count)) return false;
  enabled = reg.ReadDword(key, "Enabled", v) ? static_cast<int32_t>(v) : 1;
  showOrientations = reg.ReadDword(key, "ShowOrientations", v) ? static_cast<uint8_t>(v) : 1;
  marginPercentage = reg.ReadDword(key, "MarginPercentage", v) ? static_cast<uint8_t>(v) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    auto block = std::make_unique<ZVinfoBlock>();
    if (block->Load(reg, sub(key, "Block" + std::to_string(i))) && !block->name.empty())
      blocks_.push_back(std::move(block));
  }
  if (!font_->Load(reg, key)) font_->SetDefaults();
  return true;
}

bool ZVinfoList::Save(QnUIconfig::Registry& reg, const std::string& key) const {
  std::vector<std::string> values, subkeys;
  if (!writeDword(reg, key, "NbBlocks", static_cast<uint32_t>(blocks_.size()), &values) ||
      !writeDword(reg, key, "Enabled", enabled ? 1 : 0, &values) ||
      !writeDword(reg, key, "ShowOrientations", showOrientations, &values) ||
      !writeDword(reg, key, "MarginPercentage", marginPercentage, &values))
    return false;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    const std::string name = "Block" + std::to_string(i);
    subkeys.push_back(name);
    std::vector<std::string> blockValues;
    const std::string bk = sub(key, name);
    // A block's own failure does not stop the list; its old values stay where the write failed.
    if (blocks_[i]->Save(reg, bk, &blockValues)) prune(reg, bk, blockValues, {});
  }
  if (!font_->Save(reg, key, &values)) return false;
  prune(reg, key, values, subkeys);
  return true;
}

// -------------------------------------------------------------------------------- built-in layouts

namespace {

const ZVinfoBlock* makeArray(std::vector<ZVinfoBlock> blocks) {
  blocks.emplace_back();  // the end of the array
  auto* out = new ZVinfoBlock[blocks.size()];
  std::copy(blocks.begin(), blocks.end(), out);
  return out;
}

}  // namespace

const ZVinfoBlock* ZVinfoDefaultWindowBlocks() {
  static const ZVinfoBlock* a =
      makeArray({ZVinfoBlock("Study Information", ZV_NW, 0, 0, 0, {"$VarImageTitle$", "$IoNstudyDate$"})});
  return a;
}

const ZVinfoBlock* ZVinfoDefaultImageBlocks() {
  static const ZVinfoBlock* a = makeArray(
      {ZVinfoBlock("Image Information", ZV_SW, 0, 100, 0,
                   {"$VarWindowLevels$", "Im $VarImageNumber$/$VarNumberOfImages$"}),
       ZVinfoBlock("Image Tag", true, ZV_SE, 100, 100, 0, {})});
  return a;
}

const ZVinfoBlock* ZVinfoDefaultHeaderBlocks() {
  static const ZVinfoBlock* a = makeArray({});
  return a;
}

const ZVinfoBlock* ZVinfoDefaultFooterBlocks() {
  static const ZVinfoBlock* a = makeArray({});
  return a;
}
