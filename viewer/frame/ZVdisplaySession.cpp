/*
 * Holds the rules that choose how a new series is shown, and the tile layout of the screens. A
 * session loads its rules from numbered registry keys, and FindConfig returns the first whose
 * criteria match. The tile modes belong to no session: they sit in one static table, and the
 * static methods lock a mutex around their access to it. A screen has one row and one column until
 * LoadTileModes or a setter changes that.
 */
#include "ZVdisplaySession.h"

#include "QnUIappConfig.h"
#include "QnUIconfig.h"
#include "QnResources.h"

#include <mutex>
#include <regex>

namespace {
struct TileMode {
  int32_t rows = 1, columns = 1;
  bool full = false;
};
std::mutex g_tileLock;
TileMode g_tiles[DisplaySession::kScreens];

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string screenValue(const char* base, int screen) { return std::string(base) + "_" + std::to_string(screen); }
}  // namespace

DisplayConfig::DisplayConfig() : LutCorrection(QnResString(6063).toStdString()) {}

// The destructor is private, so rules are destroyed through this method. The count starts at 1 for
// the creator and is a plain int, with no locking of its own.
int DisplayConfig::Release() {
  const int n = --refs_;
  if (n == 0) delete this;
  return n;
}

// The reference count is left out because it belongs to the object, not to the rule's content. A
// new setting has to be added here and in Load.
void DisplayConfig::CopyFrom(const DisplayConfig& o) {
  Modality = o.Modality;
  BodyPart = o.BodyPart;
  AcqType = o.AcqType;
  CallingAE = o.CallingAE;
  SeriesDescription = o.SeriesDescription;
  Prescale = o.Prescale;
  LutCorrection = o.LutCorrection;
  ImInformation = o.ImInformation;
  LUT = o.LUT;
  InverseVideo = o.InverseVideo;
  IgnoreOverlays = o.IgnoreOverlays;
  IgnorePState = o.IgnorePState;
  Clone = o.Clone;
  CloneSynchro = o.CloneSynchro;
  Rows = o.Rows;
  Columns = o.Columns;
  WLmode = o.WLmode;
  Interpolation = o.Interpolation;
  TransaxialOrientation = o.TransaxialOrientation;
  SagittalOrientation = o.SagittalOrientation;
  CoronalOrientation = o.CoronalOrientation;
}

void DisplayConfig::Load(QnUIconfig::Registry* reg, const std::string& key) {
  if (!reg) return;
  reg->ReadString(key, "Modality", Modality);
  reg->ReadString(key, "BodyPart", BodyPart);
  reg->ReadString(key, "AcqType", AcqType);
  reg->ReadString(key, "CallingAE", CallingAE);
  reg->ReadString(key, "SeriesDescription", SeriesDescription);
  reg->ReadInt(key, "Rows", Rows);
  reg->ReadInt(key, "Columns", Columns);
  reg->ReadString(key, "Prescale", Prescale);
  reg->ReadInt(key, "WLmode", WLmode);
  reg->ReadString(key, "LUT", LUT);
  reg->ReadString(key, "LutCorrection", LutCorrection);
  reg->ReadBool(key, "InverseVideo", InverseVideo);
  reg->ReadBool(key, "IgnoreOverlays", IgnoreOverlays);
  reg->ReadBool(key, "IgnorePState", IgnorePState);
  reg->ReadBool(key, "Clone", Clone);
  reg->ReadBool(key, "CloneSynchro", CloneSynchro);
  reg->ReadInt(key, "Interpolation", Interpolation);
  reg->ReadString(key, "ImInformation", ImInformation);
  reg->ReadDword(key, "TransaxialOrientation", TransaxialOrientation);
  reg->ReadDword(key, "SagittalOrientation", SagittalOrientation);
  reg->ReadDword(key, "CoronalOrientation", CoronalOrientation);
}

const std::string& DisplayConfig::GetImInformation(const std::vector<std::string>& available) {
  // The choice is stored in the rule, so later calls return it even when they pass a different
  // list.
  if (ImInformation.empty() && !available.empty()) ImInformation = available.front();
  return ImInformation;
}

bool DisplayConfig::Matches(const std::string& modality, const std::string& bodyPart, const std::string& acqType,
                            const std::string& callingAE, const std::string& seriesDescription) const {
  // An empty criterion accepts any value; otherwise the whole string has to match, so "CT" accepts
  // "ct" but not "CTA".
  auto same = [](const std::string& rule, const std::string& value) {
    return rule.empty() || lower(rule) == lower(value);
  };
  if (!same(Modality, modality) || !same(BodyPart, bodyPart) || !same(AcqType, acqType) ||
      !same(CallingAE, callingAE))
    return false;
  if (SeriesDescription.empty()) return true;
  // The pattern may match anywhere, so "T1" finds "ax t1 se". "T2 (" does not compile because its
  // group is left open, and is then searched for as those characters.
  try {
    const std::regex re(SeriesDescription, std::regex::ECMAScript | std::regex::icase);
    return std::regex_search(seriesDescription, re);
  } catch (const std::regex_error&) {
    // A pattern that does not compile is taken as plain text.
    return lower(seriesDescription).find(lower(SeriesDescription)) != std::string::npos;
  }
}

// The lowest four bits come first: 0x321 gives 1, 2 and 3. Bits above the low twelve are ignored.
void DisplayConfig::DecodeOrientation(uint32_t word, int fields[3]) {
  fields[0] = int(word & 0xF);
  fields[1] = int((word >> 4) & 0xF);
  fields[2] = int((word >> 8) & 0xF);
}

DisplaySession::~DisplaySession() { Clear(); }

void DisplaySession::Clear() {
  for (DisplayConfig* r : rules_) r->Release();
  rules_.clear();
}

void DisplaySession::Load(QnUIconfig::Registry* reg) {
  // Runs before the checks, so a null registry or a missing count leaves no rules instead of the
  // old ones.
  Clear();
  if (!reg) return;
  int32_t number = 0;
  if (!reg->ReadInt(kSection, "Number", number) || number <= 0) return;
  // A corrupt count must not make thousands of empty rules.
  number = std::min<int32_t>(number, 1000);
  for (int32_t i = 0; i < number; ++i) {
    const std::string key = std::string(kSection) + "\\Config" + std::to_string(i);
    // Gaps in the numbering are skipped: with only Config0 and Config2 stored, the latter gets
    // index 1.
    if (!reg->KeyExists(key)) continue;
    auto* rule = new DisplayConfig();
    rule->Load(reg, key);
    rules_.push_back(rule);
  }
}

DisplayConfig* DisplaySession::FindConfig(const std::string& modality, const std::string& bodyPart,
                                          const std::string& acqType, const std::string& callingAE,
                                          const std::string& seriesDescription) const {
  // Order decides: a rule without criteria matches everything and hides those after it. The
  // returned pointer carries no reference of its own, and Clear or Load may delete the rule.
  for (DisplayConfig* r : rules_)
    if (r->Matches(modality, bodyPart, acqType, callingAE, seriesDescription)) return r;
  return nullptr;
}

void DisplaySession::LoadTileModes(QnUIconfig::Registry* reg) {
  auto& app = QnUIappConfig::Instance();
  std::lock_guard lock(g_tileLock);
  for (int s = 0; s < kScreens; ++s) {
    TileMode& t = g_tiles[s];
    // Rows, columns and the full flag fall back separately: first the screen's registry value,
    // then the application setting, which is given the present table value as its default.
    int32_t rows = t.rows, columns = t.columns, full = t.full ? 1 : 0;
    if (!reg || !reg->ReadInt(kSection, screenValue("TileModeRows", s), rows)) rows = app.GetInt(APP_TILE_MODE_ROWS, rows);
    if (!reg || !reg->ReadInt(kSection, screenValue("TileModeColumns", s), columns))
      columns = app.GetInt(APP_TILE_MODE_COLUMNS, columns);
    if (!reg || !reg->ReadInt(kSection, screenValue("FullTileMode", s), full)) full = app.GetInt(APP_FULL_TILE_MODE, full);
    t.rows = rows;
    t.columns = columns;
    t.full = full != 0;
  }
}

bool DisplaySession::SaveTileModes(QnUIconfig::Registry* reg) {
  if (!reg) return false;
  std::lock_guard lock(g_tileLock);
  bool ok = true;
  for (int s = 0; s < kScreens; ++s) {
    // The write stands to the left of &&, so it runs even after an earlier one has failed.
    ok = reg->WriteInt(kSection, screenValue("TileModeRows", s), g_tiles[s].rows) && ok;
    ok = reg->WriteInt(kSection, screenValue("TileModeColumns", s), g_tiles[s].columns) && ok;
    ok = reg->WriteInt(kSection, screenValue("FullTileMode", s), g_tiles[s].full ? 1 : 0) && ok;
  }
  return ok;
}

void DisplaySession::GetTileMode(int screen, int32_t& rows, int32_t& columns) {
  // A bad index reads screen 0 here, whereas the setters ignore it.
  if (screen < 0 || screen >= kScreens) screen = 0;
  // One lock covers both values, so rows and columns come from the same SetTileMode call.
  std::lock_guard lock(g_tileLock);
  rows = g_tiles[screen].rows;
  columns = g_tiles[screen].columns;
}

void DisplaySession::SetTileMode(int screen, int32_t rows, int32_t columns) {
  if (screen < 0 || screen >= kScreens) return;
  std::lock_guard lock(g_tileLock);
  g_tiles[screen].rows = rows;
  g_tiles[screen].columns = columns;
}

bool DisplaySession::IsFullTileMode(int screen) {
  if (screen < 0 || screen >= kScreens) screen = 0;
  std::lock_guard lock(g_tileLock);
  return g_tiles[screen].full;
}

void DisplaySession::SetFullTileMode(int screen, bool full) {
  if (screen < 0 || screen >= kScreens) return;
  std::lock_guard lock(g_tileLock);
  g_tiles[screen].full = full;
}
