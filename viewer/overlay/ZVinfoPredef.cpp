/*
 * Reads predefined text layouts from an XML file into Config objects and builds a display entry
 * from each one. The parser callbacks work as a state machine that fills one Config at a time and
 * moves it to configs_ at its end tag. After parsing, stored user choices are laid over the file's
 * values and Build turns the result into lists of blocks. Replace takes an edited Config, rebuilds
 * the matching predefined entries and stores the choices again. A display list must be set before
 * loading, since without one nothing is read.
 */
#include "ZVinfoPredef.h"

#include <algorithm>
#include <cstring>

#include "BAcodepage.h"
#include "BApath.h"
#include "BAtext.h"
#include "QnUIconfig.h"
#include "ZVdisplayTextInfos.h"

namespace {

const char* attr(const char** attributes, const char* name) { return BAfindAttributeNoCase(name, attributes); }

std::string overridesKey(const std::string& name) {
  return std::string(QnUIconfig::kProgramKey) + "\\TextInfoPreDefCfg\\" + name;
}

// The order of names must match the ZVhotspot values, because the index is returned as the
// hotspot: "SE" is at index 3 and gives ZV_SE. An unknown word keeps the current value.
int hotspotOf(const char* v, int current) {
  static const char* const names[] = {"NW", "NE", "SW", "SE", "N", "W", "C", "E", "S"};
  for (int i = 0; i < 9; ++i)
    if (BAequalsNoCase(v, names[i])) return i;
  return current;
}

// Reads the font attributes over the font's current values.
void applyFont(ZVinfoFont& font, const char** a) {
  ZVlogFont lf = font.GetLogFont();
  uint32_t colour = font.GetColour();
  // An absent attribute leaves its member alone, so several font elements can add to one another.
  // The cast cuts a number to the member's width: 300 for a byte member becomes 44.
  auto num = [&](const char* name, auto& member) {
    if (const char* v = attr(a, name)) member = static_cast<std::remove_reference_t<decltype(member)>>(BAleadingInt(v));
  };
  num("charset", lf.lfCharSet);
  num("clipprecision", lf.lfClipPrecision);
  num("escapement", lf.lfEscapement);
  num("height", lf.lfHeight);
  num("italic", lf.lfItalic);
  num("orientation", lf.lfOrientation);
  num("outprecision", lf.lfOutPrecision);
  num("pitchandfamily", lf.lfPitchAndFamily);
  num("quality", lf.lfQuality);
  num("strikeout", lf.lfStrikeOut);
  num("underline", lf.lfUnderline);
  num("weight", lf.lfWeight);
  num("width", lf.lfWidth);
  if (const char* v = attr(a, "facename")) {
    std::string face = v;
    // The attribute text is UTF-8, while code page 932 needs the face name in its own encoding. If
    // the conversion yields null, the unconverted name is used.
    if (BAlocaleCodePage() == 932) {
      if (char* converted = Utf8ToAnsi(v, 932)) {
        face = converted;
        delete[] converted;
      }
    }
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    // Copies at most 31 bytes, so the last byte of the cleared 32-byte array stays zero and ends a
    // longer name.
    std::strncpy(lf.lfFaceName, face.c_str(), 31);
  }
  auto channel = [&](const char* name, int shift) {
    if (const char* v = attr(a, name)) {
      // Only the low eight bits count. With colour 0xFFFFFF, green="128" clears the bits 0xFF00
      // and sets 0x8000, giving 0xFF80FF.
      const uint32_t c = static_cast<uint32_t>(BAleadingInt(v)) & 0xFF;
      colour = (colour & ~(0xFFu << shift)) | (c << shift);
    }
  };
  channel("red", 0);
  channel("green", 8);
  channel("blue", 16);
  font.Set(lf, colour);
}

}  // namespace

// Text without an id, or with an id that no element declares, counts as selected, so only a
// declared element can hide it. With duplicate ids the first element decides.
bool ZVinfoPredef::Config::IsSelected(const std::string& elementId) const {
  if (elementId.empty()) return true;
  for (const Element& e : elements)
    if (e.id == elementId) return e.selected != 0;
  return true;
}

// Looks at the image area only; blocks of the window area don't count.
bool ZVinfoPredef::Config::HasBlockOfType(int32_t type) const {
  if (!image) return false;
  return std::any_of(image->blocks.begin(), image->blocks.end(), [&](const Block& b) { return b.type == type; });
}

ZVinfoPredef& ZVinfoPredef::Instance() {
  static ZVinfoPredef instance;
  return instance;
}

void ZVinfoPredef::SetDisplayList(CZVdisplayTextInfosList* list) {
  // The new list is referenced before the old one is released, so setting the same list again
  // can't destroy it in between.
  if (list) list->AddRef();
  if (displayList_) displayList_->Release();
  displayList_ = list;
}

// Returns 1 also when no file is found, leaving configs_ empty; 0 means that there is no display
// list or that parsing failed.
int ZVinfoPredef::Load() {
  configs_.clear();
  if (!displayList_) return 0;
  const std::string path = BAfindDataFilePath("image_infos.xml");
  if (path.empty()) return 1;
  return LoadFile(path);
}

// Clearing configs_ destroys the previous configurations, so pointers from an earlier Find become
// invalid here. The parse state lives in members, so two loads must not overlap.
int ZVinfoPredef::LoadFile(const std::string& path) {
  configs_.clear();
  if (!displayList_) return 0;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 1;
  state_ = 0;
  config_.reset();
  text_.clear();
  bool ok = create() && parseFile(f);
  std::fclose(f);
  freeParser();
  // Drops a configuration whose end tag was never reached; the finished ones have already moved to
  // configs_.
  config_.reset();
  area_ = nullptr;
  block_ = nullptr;
  line_ = nullptr;
  token_ = nullptr;
  element_ = nullptr;
  if (!ok) return 0;
  for (auto& c : configs_) {
    // Runs before the name check, so the Config carries the stored choices even when the display
    // list already has an entry of that name, which is then kept as it is.
    ApplyOverrides(*c);
    if (displayList_->Find(c->name)) continue;
    ZVdisplayTextInfos* d = new ZVdisplayTextInfos();
    if (Build(*c, *d)) displayList_->Append(d);
    d->Release();
  }
  return 1;
}

ZVinfoPredef::Config* ZVinfoPredef::Find(const std::string& name) const {
  for (const auto& c : configs_)
    if (c->name == name) return c.get();
  return nullptr;
}

void ZVinfoPredef::Replace(const Config& config) {
  if (Config* own = Find(config.name)) {
    // The caller may pass the very object that Find returned, and then there is nothing to copy.
    if (own != &config) *own = config;
  }
  if (displayList_) {
    for (int i = 0; i < displayList_->GetCount(); ++i) {
      ZVdisplayTextInfos* d = displayList_->GetAt(i);
      // An entry that has the same name but is not predefined is left untouched.
      if (d->GetName() == config.name && d->IsPredefined()) Build(config, *d);
    }
  }
  SaveOverrides(config);
}

bool ZVinfoPredef::Build(const Config& config, ZVdisplayTextInfos& target) {
  target.SetName(config.name);
  target.SetPredefined(true);
  // Both lists are reset first, so rebuilding an existing entry doesn't append to its old blocks.
  target.SetList(ZVdisplayTextInfos::Window, nullptr);
  target.SetList(ZVdisplayTextInfos::Image, nullptr);
  const ConfigArea* areas[2] = {config.window.get(), config.image.get()};
  for (int which = 0; which < 2; ++which) {
    const ConfigArea* area = areas[which];
    if (!area) continue;
    ZVinfoList* list = target.GetList(which);
    list->showOrientations = static_cast<uint8_t>(config.showOrientations ? 1 : 0);
    list->GetFont().CopyFrom(*area->font);
    for (const Block& pb : area->blocks) {
      if (pb.type == ZV_BLOCK_CALLIPER && !config.showCalliper) continue;
      if (pb.type == ZV_BLOCK_LOCALIZER && !config.showLocalizer) continue;
      auto* b = new ZVinfoBlock();
      // The number is the count of blocks inserted so far, so skipped blocks use none up: an
      // unnamed block after a hidden calliper at the start becomes "Block#0".
      b->name = pb.name.empty() ? "Block#" + std::to_string(list->GetBlockCount()) : pb.name;
      if (pb.font) b->SetFont(pb.font->GetLogFont(), pb.font->GetColour());
      b->type = pb.type;
      b->hotspot = pb.hotspot;
      b->x = pb.x;
      b->y = pb.y;
      b->xUnit = pb.xUnit;
      b->yUnit = pb.yUnit;
      b->justification = pb.justification;
      // The settings object is shared with the Config's block, unlike the font above, whose values
      // are copied.
      b->SetLocalizerInfo(pb.localizer.get());
      // The list owns the block from here on, so the early return below leaks nothing; b stays
      // valid for adding lines.
      list->InsertBlock(b);
      for (const Line& l : pb.lines) {
        std::string text;
        // A line that is blank, or whose tokens are all deselected, is still added as empty text
        // and keeps its place in the block.
        if (!l.blank)
          for (const Token& t : l.tokens)
            if (config.IsSelected(t.elementId)) text += t.text;
        if (!b->AddLine(text)) return false;
      }
    }
  }
  return true;
}

void ZVinfoPredef::ApplyOverrides(Config& config) {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (!reg) return;
  const std::string key = overridesKey(config.name);
  if (!reg->KeyHasContent(key)) return;
  uint32_t v = 0;
  // A value that can't be read leaves the setting from the file in force; the same holds for each
  // element below.
  if (reg->ReadDword(key, "ShowOrientations", v)) config.showOrientations = v != 0;
  if (reg->ReadDword(key, "ShowCalliper", v)) config.showCalliper = v != 0;
  if (reg->ReadDword(key, "ShowLocalizer", v)) config.showLocalizer = v != 0;
  const std::string elements = key + "\\Element";
  for (Element& e : config.elements)
    if (!e.id.empty() && reg->ReadDword(elements, e.id, v)) e.selected = v != 0;
}

bool ZVinfoPredef::SaveOverrides(const Config& config) {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (!reg) return false;
  const std::string key = overridesKey(config.name);
  if (!reg->WriteDword(key, "ShowOrientations", config.showOrientations ? 1 : 0) ||
      !reg->WriteDword(key, "ShowCalliper", config.showCalliper ? 1 : 0) ||
      !reg->WriteDword(key, "ShowLocalizer", config.showLocalizer ? 1 : 0))
    return false;
  // The new choices go in first; values of elements the file no longer has go after.
  const std::string elements = key + "\\Element";
  // Names are collected in lower case, so a stored value that differs from an element id only in
  // case is not deleted as outdated.
  std::vector<std::string> written;
  for (const Element& e : config.elements) {
    if (e.id.empty()) continue;
    if (!reg->WriteDword(elements, e.id, e.selected ? 1 : 0)) return false;
    written.push_back(BAtoLower(e.id));
  }
  for (const auto& [name, value] : reg->EnumValues(elements))
    if (std::find(written.begin(), written.end(), BAtoLower(name)) == written.end()) reg->DeleteValue(elements, name);
  return true;
}

std::string ZVinfoPredef::convertedText() const {
  // Returns a new array that must be freed with delete[]; a null result becomes an empty string.
  char* converted = Utf8ToAnsi(text_.c_str());
  if (!converted) return std::string();
  std::string s = converted;
  delete[] converted;
  return s;
}

// States: 0 outside a configuration, 1 in config, 2 in window or image, 3 in block, 4 in line, 5
// in token, 6 in elt. An element that doesn't fit the current state changes nothing but still
// clears the collected text. Element names match by exact case, attribute names without regard to
// case.
void ZVinfoPredef::startElement(const char* name, const char** a) {
  text_.clear();
  if (std::strcmp(name, "config") == 0 && state_ == 0) {
    config_ = std::make_unique<Config>();
    for (auto [attrName, flag] : {std::pair<const char*, int*>{"showorientation", &config_->showOrientations},
                                  {"showcalliper", &config_->showCalliper},
                                  {"showlocalizer", &config_->showLocalizer}}) {
      // Only the exact text "0" turns a switch off; other values keep the Config's default.
      const char* v = attr(a, attrName);
      if (v && std::strcmp(v, "0") == 0) *flag = 0;
    }
    state_ = 1;
  } else if (state_ == 1 && (std::strcmp(name, "window") == 0 || std::strcmp(name, "image") == 0)) {
    auto area = std::make_shared<ConfigArea>();
    (name[0] == 'w' ? config_->window : config_->image) = area;
    area_ = area.get();
    state_ = 2;
  } else if (state_ == 1 && std::strcmp(name, "elt") == 0) {
    config_->elements.emplace_back();
    // This points into a vector that may move when it grows, so it is taken anew after each
    // append. The same goes for block_, line_ and token_.
    element_ = &config_->elements.back();
    if (const char* v = attr(a, "id")) element_->id = v;
    const char* sel = attr(a, "select");
    if (sel && std::strcmp(sel, "0") == 0) element_->selected = 0;
    state_ = 6;
  } else if (std::strcmp(name, "font") == 0 && (state_ == 2 || state_ == 3)) {
    if (state_ == 2) {
      applyFont(*area_->font, a);
    } else {
      // A block gets its own font at its first font element, starting from the defaults of a new
      // font and not from the area's font.
      if (!block_->font) block_->font = ZVref<ZVinfoFont>::adopt(new ZVinfoFont());
      applyFont(*block_->font, a);
    }
  } else if (state_ == 2 && std::strcmp(name, "block") == 0) {
    area_->blocks.emplace_back();
    block_ = &area_->blocks.back();
    // Attributes act in their order: localizer switches before "type" find no settings yet.
    for (const char** p = a; p && p[0]; p += 2) {
      const char* n = p[0];
      const char* v = p[1];
      if (BAequalsNoCase(n, "type")) {
        if (BAequalsNoCase(v, "tag")) block_->type = ZV_BLOCK_TAG;
        else if (BAequalsNoCase(v, "calliper")) block_->type = ZV_BLOCK_CALLIPER;
        else if (BAequalsNoCase(v, "localizer")) {
          block_->type = ZV_BLOCK_LOCALIZER;
          block_->localizer = ZVref<ZVlocalizerInfo>::adopt(new ZVlocalizerInfo());
        } else if (BAequalsNoCase(v, "ownerdrawn")) block_->type = ZV_BLOCK_OWNERDRAWN;
      } else if (BAequalsNoCase(n, "hotspot")) {
        block_->hotspot = hotspotOf(v, block_->hotspot);
      } else if (BAequalsNoCase(n, "xpos")) {
        block_->x = static_cast<float>(BAleadingDouble(v));
      } else if (BAequalsNoCase(n, "ypos")) {
        block_->y = static_cast<float>(BAleadingDouble(v));
      } else if (BAequalsNoCase(n, "xunit")) {
        if (BAequalsNoCase(v, "PIXEL")) block_->xUnit = 1;
      } else if (BAequalsNoCase(n, "yunit")) {
        if (BAequalsNoCase(v, "PIXEL")) block_->yUnit = 1;
      } else if (BAequalsNoCase(n, "justification")) {
        if (BAequalsNoCase(v, "L")) block_->justification = 0;
        else if (BAequalsNoCase(v, "C")) block_->justification = 1;
        else if (BAequalsNoCase(v, "R")) block_->justification = 2;
      } else if (block_->localizer) {
        ZVlocalizerInfo& l = *block_->localizer;
        if (BAequalsNoCase(n, "showLocalizer")) l.visible = BAleadingInt(v);
        else if (BAequalsNoCase(n, "showLocalizerBounds")) l.showBounds = BAleadingInt(v);
        else if (BAequalsNoCase(n, "showLocalizerFrameNumber")) l.showFrameNumber = BAleadingInt(v);
        else if (BAequalsNoCase(n, "showLocalizerOrientation")) l.showOrientation = BAleadingInt(v);
        else if (BAequalsNoCase(n, "showLocalizerPercentView")) l.percentView = static_cast<float>(BAleadingInt(v) / 100.0);
      }
    }
    state_ = 3;
  } else if (state_ == 3 && std::strcmp(name, "line") == 0) {
    block_->lines.emplace_back();
    line_ = &block_->lines.back();
    const char* blank = attr(a, "blank");
    if (blank && std::strcmp(blank, "1") != 0) line_->blank = 1;
    state_ = 4;
  } else if (state_ == 4 && std::strcmp(name, "token") == 0) {
    line_->tokens.emplace_back();
    token_ = &line_->tokens.back();
    if (const char* v = attr(a, "id")) token_->elementId = v;
    state_ = 5;
  }
}

void ZVinfoPredef::endElement(const char* name) {
  // Text is converted only at the end tag, once all its pieces are joined, so a UTF-8 character
  // split between two characterData calls still converts as a whole.
  const std::string text = convertedText();
  text_.clear();
  // The name element has no state of its own: its text goes to the configuration in state 1 and to
  // the block in state 3.
  if (std::strcmp(name, "name") == 0) {
    if (state_ == 1) config_->name = text;
    else if (state_ == 3) block_->name = text;
  } else if (state_ == 5 && std::strcmp(name, "token") == 0) {
    token_->text = text;
    state_ = 4;
  } else if (state_ == 4 && std::strcmp(name, "line") == 0) {
    state_ = 3;
  } else if (state_ == 3 && std::strcmp(name, "block") == 0) {
    state_ = 2;
  } else if (state_ == 2 && (std::strcmp(name, "window") == 0 || std::strcmp(name, "image") == 0)) {
    state_ = 1;
  } else if (state_ == 6 && std::strcmp(name, "elt") == 0) {
    element_->label = text;
    state_ = 1;
  } else if (state_ == 1 && std::strcmp(name, "config") == 0) {
    // The move leaves config_ empty; state 0 then lets only a new config element create the next
    // one.
    configs_.push_back(std::move(config_));
    state_ = 0;
  }
}

// The text comes with a length and need not end in a zero, and one run may arrive in several
// calls, so it is appended.
void ZVinfoPredef::characterData(const char* text, int length) {
  if (text && length > 0) text_.append(text, static_cast<size_t>(length));
}
