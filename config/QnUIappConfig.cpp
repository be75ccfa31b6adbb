/*
 * Maps numeric setting indexes to ini sections and keys through a constant table, and reads their
 * values from one shared configuration object. The getters go through raw(), which finds the table
 * row, takes the lock, loads AppConfig.ini on first use and returns the text if the key is there.
 * Conversion and defaults come after that, outside the lock. The default comes either from the
 * caller or from the table, depending on the overload.
 */
#include "QnUIappConfig.h"

#include "BApath.h"

namespace {

// index, section, key, integer?, integer default, text default, what reads it
const std::vector<QnUIappSettingInfo> kTable = {
    {APP_GRAPHIC_WIDTH0, "GRAPHIC", "GraphicWidth0", true, 1, nullptr, "annotation line width 0 (pixels)"},
    {APP_GRAPHIC_WIDTH1, "GRAPHIC", "GraphicWidth1", true, 3, nullptr, "annotation line width 1 (pixels)"},
    {APP_GRAPHIC_WIDTH2, "GRAPHIC", "GraphicWidth2", true, 6, nullptr, "annotation line width 2 (pixels)"},
    {APP_GRAPHIC_SIZE0, "GRAPHIC", "GraphicSize0", true, 12, nullptr, "annotation text size 0 (points)"},
    {APP_GRAPHIC_SIZE1, "GRAPHIC", "GraphicSize1", true, 24, nullptr, "annotation text size 1 (points)"},
    {APP_GRAPHIC_SIZE2, "GRAPHIC", "GraphicSize2", true, 36, nullptr, "annotation text size 2 (points)"},
    {APP_REPORT_FORMAT_COUNT, "REPORTING", "NbDocumentFormats", true, 0, nullptr, "number of user document formats"},
    {APP_REPORT_FORMAT_NAME, "REPORTING", "DocumentFormat", false, 0, "", "user format name (per instance)"},
    {APP_REPORT_FORMAT_EXTENSIONS, "REPORTING", "DocumentExtensions", false, 0, "", "user format extensions (per instance)"},
    {APP_REPORT_FORMAT_VIEWER, "REPORTING", "DocumentViewer", false, 0, "", "user format viewer (per instance)"},
    {APP_REPORT_COM_PROGID, "REPORTING", "COMProgID", false, 0, "qnzv-report-server", "report server command line"},
    {APP_REPORT_COM_FORMAT, "REPORTING", "COMDocumentFormat", false, 0, "ASCII", "report server document format"},
    {APP_PRINT_WINDOWS_MAX_WIDTH, "PRINTING", "WindowsMaxWidth", true, 4096, nullptr, "printer image width limit"},
    {APP_PRINT_WINDOWS_MAX_HEIGHT, "PRINTING", "WindowsMaxHeight", true, 4096, nullptr, "printer image height limit"},
    {APP_PRINT_FILE_MAX_WIDTH, "PRINTING", "FileMaxWidth", true, 2048, nullptr, "file printer image width limit"},
    {APP_PRINT_FILE_MAX_HEIGHT, "PRINTING", "FileMaxHeight", true, 2048, nullptr, "file printer image height limit"},
    {APP_SPLIT_SERIES, "DISPLAY", "SplitSeries", true, 0, nullptr, "1: split series by image kind"},
    {APP_CAPTURE_MAX_WIDTH, "PRINTING", "CaptureMaxWidth", true, 1024, nullptr, "captured tile width limit"},
    {APP_CAPTURE_MAX_HEIGHT, "PRINTING", "CaptureMaxHeight", true, 1024, nullptr, "captured tile height limit"},
    {APP_MODALITY_UNITS, "DISPLAY", "ModalityUnits", true, 1, nullptr, "units of CT, NM and PET images"},
    {APP_FILE_OPEN_PATIENT_KEY, "QUERY", "FileOpenPatientPK", true, 0, nullptr, "1: patient keys of opened files"},
    {APP_STACK_SPACING_TOLERANCE, "DISPLAY", "StackSpacingTolerance", true, 1, nullptr, "stack spacing tolerance (%)"},
    {APP_ORIENTATION_ANGLE, "DISPLAY", "OrientationAngle", true, 5, nullptr, "frame orientation angle (degrees)"},
    {APP_SUV_BAR_MAX, "DISPLAY", "SuvBarMaxValue", true, 20, nullptr, "largest SUV of the colour bar"},
    {APP_HELP_FILE, "MISC", "HelpFile", false, 0, "Help.pdf", "help file name, in the root folder"},
    {APP_FULL_TILE_MODE, "DISPLAY", "FullTileMode", true, 0, nullptr, "full tile mode of a screen"},
    {APP_TILE_MODE_ROWS, "DISPLAY", "TileModeRows", true, 1, nullptr, "tile rows of a screen"},
    {APP_TILE_MODE_COLUMNS, "DISPLAY", "TileModeColumns", true, 1, nullptr, "tile columns of a screen"},
    {APP_SORTABLE_STUDY_TREE, "SELECTION", "SortableHeader", true, 0, nullptr, "sortable header of the study tree"},
    {APP_ANONYMIZE_PID, "MISC", "AnonymizePID", true, 0, nullptr, "Patient ID pseudonym option"},
    {APP_CLOSE_CONFIRM_TEXT, "MISC", "CloseConfirmText", false, 0, "", "close confirmation text"},
    {APP_CLOSE_ASK_YES_NO, "MISC", "CloseAskYesNo", true, 1, nullptr, "closing asks yes or no"},
    {APP_CLOSE_AUTOMATION_DIALOG, "MISC", "CloseAutomationDialog", true, 0, nullptr, "1: automation close dialog"},
    {APP_DICOMDIR_PATIENT_PK, "QUERY", "DicomDirPatientPK", true, 2, nullptr, "DICOMDIR patient key mode 1..3"},
    {APP_RATIO_DECIMALS, "DISPLAY", "RatioDecimals", true, 0, nullptr, "decimals of the rate measurement"},
    {APP_FONT_CHARACTER_SET, "DISPLAY", "FontCharacterSet", true, 1, nullptr, "font character set"},
    {APP_DISPLAYED_GROUP_NAME, "DISPLAY", "DisplayedGroupName", true, 0, nullptr, "person-name group shown"},
    {APP_DISPLAYED_GROUP_NAME2, "DISPLAY", "DisplayedGroupName2", true, 1, nullptr, "person-name group when empty"},
    {APP_MEASURE_MIN, "MEASURE", "Min", true, -1, nullptr, "line of the ROI minimum"},
    {APP_MEASURE_MAX, "MEASURE", "Max", true, -1, nullptr, "line of the ROI maximum"},
    {APP_MEASURE_AVERAGE, "MEASURE", "Average", true, -1, nullptr, "line of the ROI mean"},
    {APP_MEASURE_STDDEV, "MEASURE", "StandardDeviation", true, -1, nullptr, "line of the ROI deviation"},
    {APP_MEASURE_AREA, "MEASURE", "Area", true, -1, nullptr, "line of the ROI area"},
};

}  // namespace

const std::vector<QnUIappSettingInfo>& QnUIappSettingTable() { return kTable; }

// An index without a row gives null, which callers have to test. The row belongs to kTable, so the
// pointer stays good while the program runs.
const QnUIappSettingInfo* QnUIappSettingFind(int index) {
  for (const auto& s : kTable)
    if (s.index == index) return &s;
  return nullptr;
}

QnUIappConfig& QnUIappConfig::Instance() {
  static QnUIappConfig c;
  return c;
}

// The caller must hold mutex_, since no lock is taken here. loaded_ is set first, so a missing or
// unreadable AppConfig.ini is looked for once and then treated as an empty file.
void QnUIappConfig::ensureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  path_ = BAfindDataFilePath("AppConfig.ini");
  if (path_.empty() || !ini_.load(path_)) ini_ = sys::IniFile();
}

bool QnUIappConfig::Load(const std::string& path) {
  std::lock_guard<std::mutex> g(mutex_);
  // Marks the first-use load as done, so that ensureLoaded does not replace this file with the one
  // it would look up.
  loaded_ = true;
  path_ = path;
  ini_ = sys::IniFile();
  if (ini_.load(path)) return true;
  // Drops whatever a failed load may have left behind, so the getters fall back to their defaults.
  // path_ still names the failed file.
  ini_ = sys::IniFile();
  return false;
}

std::string QnUIappConfig::GetPath() {
  std::lock_guard<std::mutex> g(mutex_);
  ensureLoaded();
  return path_;
}

// Gives nothing both for an index without a row and for an absent key, so callers cannot tell the
// two apart. The row is found before locking because the table is constant; the lock covers the
// load and the lookup in ini_.
std::optional<std::string> QnUIappConfig::raw(int index, const char* keySuffix) {
  const QnUIappSettingInfo* s = QnUIappSettingFind(index);
  if (!s) return std::nullopt;
  std::lock_guard<std::mutex> g(mutex_);
  ensureLoaded();
  if (!keySuffix) return ini_.get(s->section, s->key);
  return ini_.get(s->section, std::string(s->key) + keySuffix);
}

namespace {
// A number outside the int32_t range counts as no value instead of being cut down: 3000000000
// leads to the default, just like text that is not a number.
std::optional<int32_t> toInt(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto v = sys::iniParseInt(*text);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(*v);
}
}  // namespace

// The table default is not consulted here: without the key in the file, GetInt(APP_GRAPHIC_WIDTH1,
// 7) gives 7, while GetInt(APP_GRAPHIC_WIDTH1) gives 3.
int32_t QnUIappConfig::GetInt(int index, int32_t def) { return toInt(raw(index, nullptr)).value_or(def); }

int32_t QnUIappConfig::GetInt(int index) {
  const QnUIappSettingInfo* s = QnUIappSettingFind(index);
  return GetInt(index, s ? s->intDefault : 0);
}

std::string QnUIappConfig::GetString(int index, std::string_view def) {
  auto v = raw(index, nullptr);
  return v ? *v : std::string(def);
}

// Works for integer settings too, with the table's number written as text:
// APP_PRINT_FILE_MAX_WIDTH gives "2048" when unset. Text found in the file is returned without a
// check that it is a number. The null test on textDefault matters because a string_view must not
// be built from a null pointer.
std::string QnUIappConfig::GetString(int index) {
  const QnUIappSettingInfo* s = QnUIappSettingFind(index);
  if (s && !s->isInteger) return GetString(index, s->textDefault ? s->textDefault : "");
  return GetString(index, s ? std::to_string(s->intDefault) : std::string());
}

// Instance 2 of APP_REPORT_FORMAT_NAME reads the key "DocumentFormat.2" in section REPORTING. If
// that key is absent the result is def; neither the key without a suffix nor the table default is
// tried.
std::string QnUIappConfig::GetStringN(int index, int instance, std::string_view def) {
  auto v = raw(index, ("." + std::to_string(instance)).c_str());
  return v ? *v : std::string(def);
}

int32_t QnUIappConfig::GetIntN(int index, int instance, int32_t def) {
  return toInt(raw(index, ("." + std::to_string(instance)).c_str())).value_or(def);
}

// Tests for presence, not validity: a key with unusable text counts as set although GetInt returns
// the default for it.
bool QnUIappConfig::IsSet(int index) { return raw(index, nullptr).has_value(); }

int getDicomDirPatientPK() {
  int v = QnUIappConfig::Instance().GetInt(APP_DICOMDIR_PATIENT_PK, 2);
  // Values outside 1 to 3 are replaced, not clamped: 7 gives 2, not 3.
  return v >= 1 && v <= 3 ? v : 2;
}

int UIfontCharacterSet(int def) {
  // Passes -1 instead of using the table default of 1, so that an absent key fails the range test
  // below and the caller's def is returned. A value such as 300 ends the same way.
  int v = QnUIappConfig::Instance().GetInt(APP_FONT_CHARACTER_SET, -1);
  return v >= 0 && v <= 255 ? v : def;
}
