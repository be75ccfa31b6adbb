/*
 * Keeps the report settings in memory and moves them to and from the registry. Load fills the
 * slots in layers: built-in formats in 0 to 7, user formats in 8 to 17, DEFAULT in 18 and UNKNOWN
 * in 19, then stored viewers and extensions over them, looked up by format name. Setters change
 * memory alone, except SetTemplatePath, which also writes. Access by slot goes through GetFormat,
 * whose null for an empty or out-of-range slot becomes an empty string, zero or null in the
 * callers.
 */
#include "RPconfig.h"

#include <cstdlib>
#include <strings.h>

#include "QnUIappConfig.h"
#include "QnUIconfig.h"
#include "RPmanager.h"

namespace {

constexpr const char* kGeneral = "Software\\TAVELIN\\Report\\General";
constexpr const char* kViewers = "Software\\TAVELIN\\Report\\Text Viewer";
constexpr const char* kExtensions = "Software\\TAVELIN\\Report\\Text Extension";

QnUIconfig::RegistryRef registry() { return QnUIconfig::RegistryRef(QnUIconfig::Factory::Instance().GetRegistry()); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// For a string of blanks, b runs up to e, the second loop stops at once and the result is empty.
std::string RPtrim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Cuts at spaces alone; tabs and line ends are trimmed from the edges of a piece but don't
// separate two pieces. In "ps  eps" the second space yields an empty piece, which is skipped and
// doesn't count towards the limit. With 17 pieces the first 16 are returned and `more` becomes
// true.
std::vector<std::string> RPsplitExtensions(const std::string& text, bool* more) {
  std::vector<std::string> out;
  if (more) *more = false;
  const std::string t = RPtrim(text);
  size_t i = 0;
  while (i < t.size()) {
    size_t j = t.find(' ', i);
    if (j == std::string::npos) j = t.size();
    std::string piece = RPtrim(t.substr(i, j - i));
    if (!piece.empty()) {
      if (static_cast<int>(out.size()) < RPdocumentFormat::kMaxExtensions)
        out.push_back(piece);
      else if (more)
        *more = true;
    }
    i = j + 1;
  }
  return out;
}

RPdocumentFormat::RPdocumentFormat(std::string name, const std::string& extensions, std::string viewer)
    : name_(std::move(name)), viewer_(std::move(viewer)) {
  SetExtensionsText(extensions);
}

// The text is kept whole even when the split drops pieces, so GetExtensionsText can hold more than
// GetExtension can reach.
void RPdocumentFormat::SetExtensionsText(const std::string& text) {
  extensionsText_ = text;
  extensions_ = RPsplitExtensions(text);
}

const std::string* RPdocumentFormat::GetExtension(int i) const {
  return i >= 0 && i < GetExtensionCount() ? &extensions_[static_cast<size_t>(i)] : nullptr;
}

std::string RPconfig::DefaultTmpFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  std::string base;
  // A relative XDG_CACHE_HOME is ignored, as the XDG rules ask. With HOME unset or empty too, the
  // result is /tmp/.cache/TAVELIN/QnReport.
  if (cache && *cache == '/') {
    base = cache;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.cache";
  }
  return base + "/TAVELIN/QnReport";
}

void RPconfig::setFormat(int slot, const char* name, const char* ext) {
  formats_[static_cast<size_t>(slot)] = std::make_unique<RPdocumentFormat>(name, ext, "");
}

void RPconfig::FreeFormats() {
  for (auto& f : formats_) f.reset();
}

// Replaces the format objects, so pointers obtained earlier from GetFormat or GetExtension are
// dead afterwards. The manager obtained here is released at the end; a return added in between has
// to release it as well.
void RPconfig::Load() {
  RPmanager* manager = RPmanager::GetInstance();
  if (!manager) return;
  FreeFormats();
  static const char* const kBuiltIn[][2] = {{"ASCII", "txt"}, {"POSTSCRIPT", "ps eps"}, {"PDF", "pdf"},
                                           {"APPLIX", "aw"},  {"RTF", "rtf"},           {"MSWORD", "doc"},
                                           {"MSPOWERPOINT", "ppt"}, {"WAVE", "wav"}};
  for (int i = 0; i < 8; ++i) setFormat(i, kBuiltIn[i][0], kBuiltIn[i][1]);
  setFormat(kDefaultSlot, "DEFAULT", "txt");
  setFormat(kUnknownSlot, "UNKNOWN", "txt");

  QnUIappConfig& app = QnUIappConfig::Instance();
  const int n = app.GetInt(APP_REPORT_FORMAT_COUNT, 0);
  int slot = kFirstUserSlot;
  // Entries count from 1. One without a name or extensions is passed over without using up a slot,
  // so user formats stay contiguous from 8; after ten accepted ones the loop ends whatever the
  // count says.
  for (int j = 1; j <= n && slot <= kLastUserSlot; ++j) {
    std::string name = app.GetStringN(APP_REPORT_FORMAT_NAME, j, "");
    std::string ext = app.GetStringN(APP_REPORT_FORMAT_EXTENSIONS, j, "");
    std::string viewer = app.GetStringN(APP_REPORT_FORMAT_VIEWER, j, "");
    if (name.empty() || ext.empty()) continue;
    formats_[static_cast<size_t>(slot++)] = std::make_unique<RPdocumentFormat>(name, ext, viewer);
  }

  tmpFolder_ = DefaultTmpFolder();
  impFolder_.clear();
  impFilter_.clear();
  templatePath_.clear();
  // The defaults are set before this point, so they stand when there is no registry.
  if (QnUIconfig::RegistryRef reg = registry()) {
    reg->ReadString(kGeneral, "Tmp Folder", tmpFolder_);
    std::string v;
    if (reg->ReadString(kGeneral, "Imp Folder", v)) impFolder_ = RPtrim(v);
    // Emptied between reads so that no earlier value carries over into the next one.
    v.clear();
    if (reg->ReadString(kGeneral, "Imp Filter Fmt", v)) impFilter_ = RPtrim(v);
    v.clear();
    if (reg->ReadString(kGeneral, "TemplatePath", v)) templatePath_ = RPtrim(v);
    for (auto& f : formats_) {
      if (!f) continue;
      std::string text;
      if (reg->ReadString(kViewers, f->GetName(), text)) f->SetViewer(text);
      text.clear();
      if (reg->ReadString(kExtensions, f->GetName(), text)) f->SetExtensionsText(text);
    }
  }
  manager->Release();
}

// Writes neither the import settings nor the template path: the first belong to SaveImport, the
// second is written by SetTemplatePath.
void RPconfig::Save() {
  QnUIconfig::RegistryRef reg = registry();
  if (!reg) return;
  reg->WriteString(kGeneral, "Tmp Folder", tmpFolder_);
  for (auto& f : formats_) {
    if (!f) continue;
    reg->WriteString(kViewers, f->GetName(), f->GetViewer());
    reg->WriteString(kExtensions, f->GetName(), f->GetExtensionsText());
  }
}

void RPconfig::SaveImport() {
  QnUIconfig::RegistryRef reg = registry();
  if (!reg) return;
  reg->WriteString(kGeneral, "Imp Folder", impFolder_);
  reg->WriteString(kGeneral, "Imp Filter Fmt", impFilter_);
}

void RPconfig::SetTemplatePath(const std::string& path) {
  std::string t = RPtrim(path);
  if (t == templatePath_) return;
  templatePath_ = t;
  if (QnUIconfig::RegistryRef reg = registry()) reg->WriteString(kGeneral, "TemplatePath", templatePath_);
}

RPdocumentFormat* RPconfig::GetFormat(int slot) const {
  return slot >= 0 && slot < kSlots ? formats_[static_cast<size_t>(slot)].get() : nullptr;
}

std::string RPconfig::GetViewer(int slot) const {
  RPdocumentFormat* f = GetFormat(slot);
  return f ? f->GetViewer() : std::string();
}

void RPconfig::SetViewer(int slot, const std::string& viewer) {
  if (RPdocumentFormat* f = GetFormat(slot)) f->SetViewer(viewer);
}

int RPconfig::GetExtensionCount(int slot) const {
  RPdocumentFormat* f = GetFormat(slot);
  return f ? f->GetExtensionCount() : 0;
}

const std::string* RPconfig::GetExtension(int slot, int i) const {
  RPdocumentFormat* f = GetFormat(slot);
  return f ? f->GetExtension(i) : nullptr;
}

std::string RPconfig::GetExtensionsText(int slot) const {
  RPdocumentFormat* f = GetFormat(slot);
  return f ? f->GetExtensionsText() : std::string();
}

// The trial split runs just to learn whether pieces would be lost. An empty or out-of-range slot
// also gives false.
bool RPconfig::SetExtensionsText(int slot, const std::string& text) {
  RPdocumentFormat* f = GetFormat(slot);
  bool more = false;
  RPsplitExtensions(text, &more);
  if (!f || more) return false;
  f->SetExtensionsText(text);
  return true;
}

// The lowest slot wins: "txt" belongs to both ASCII and DEFAULT and gives 0, unless the stored
// extensions changed that. UNKNOWN is left out of the search, being the answer when nothing
// matches.
int RPconfig::FormatIndexOfExtension(const std::string& ext) const {
  for (int s = 0; s <= kDefaultSlot; ++s) {
    RPdocumentFormat* f = GetFormat(s);
    if (!f) continue;
    for (int i = 0; i < f->GetExtensionCount(); ++i)
      if (strcasecmp(f->GetExtension(i)->c_str(), ext.c_str()) == 0) return s;
  }
  return kUnknownSlot;
}

int RPconfig::CountFormats() const {
  int n = 0;
  for (int s = 0; s <= kDefaultSlot; ++s) n += GetFormat(s) != nullptr;
  return n;
}

// Counts the filled slots before this one. With no user formats, slot 18 is at position 8, and
// SlotAtPosition(8) leads back to 18. The slot itself may be empty; its position is then that of
// the next filled one.
int RPconfig::ListPosition(int slot) const {
  if (slot < 0 || slot >= kSlots) return -1;
  int n = 0;
  for (int s = 0; s < slot; ++s) n += GetFormat(s) != nullptr;
  return n;
}

// A negative position, or one past the last filled slot, gives the UNKNOWN slot.
int RPconfig::SlotAtPosition(int n) const {
  int k = 0;
  for (int s = 0; s < kSlots; ++s) {
    if (!GetFormat(s)) continue;
    if (k++ == n) return s;
  }
  return kUnknownSlot;
}
