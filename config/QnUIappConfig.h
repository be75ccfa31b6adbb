// The numbered settings of "AppConfig.ini". Every setting the program reads has one row in the table
// below (index, section, key, default); the file is read once and kept for the process.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SYini.h"

// Indices of the settings. Those from 100 up have no number of their own in the file's tradition and
// are read by section and key; they sit in the same table so that every key is in one place.
enum QnUIappSetting : int {
  APP_GRAPHIC_WIDTH0 = 0,  // GRAPHIC, line widths (pixels) and text sizes (points) of the annotations
  APP_GRAPHIC_WIDTH1 = 1,
  APP_GRAPHIC_WIDTH2 = 2,
  APP_GRAPHIC_SIZE0 = 3,
  APP_GRAPHIC_SIZE1 = 4,
  APP_GRAPHIC_SIZE2 = 5,
  APP_REPORT_FORMAT_COUNT = 8,  // REPORTING, user document formats 1..n (keys 9 to 11 with ".<n>")
  APP_REPORT_FORMAT_NAME = 9,
  APP_REPORT_FORMAT_EXTENSIONS = 10,
  APP_REPORT_FORMAT_VIEWER = 11,
  APP_REPORT_COM_PROGID = 12,
  APP_REPORT_COM_FORMAT = 13,
  APP_PRINT_WINDOWS_MAX_WIDTH = 14,  // PRINTING
  APP_PRINT_WINDOWS_MAX_HEIGHT = 15,
  APP_PRINT_FILE_MAX_WIDTH = 16,
  APP_PRINT_FILE_MAX_HEIGHT = 17,
  APP_SPLIT_SERIES = 21,  // DISPLAY
  APP_CAPTURE_MAX_WIDTH = 25,
  APP_CAPTURE_MAX_HEIGHT = 26,
  APP_MODALITY_UNITS = 27,
  APP_FILE_OPEN_PATIENT_KEY = 31,
  APP_STACK_SPACING_TOLERANCE = 32,
  APP_ORIENTATION_ANGLE = 33,
  APP_SUV_BAR_MAX = 34,
  APP_HELP_FILE = 42,
  APP_FULL_TILE_MODE = 43,
  APP_TILE_MODE_ROWS = 44,
  APP_TILE_MODE_COLUMNS = 45,
  APP_SORTABLE_STUDY_TREE = 46,
  APP_ANONYMIZE_PID = 47,
  APP_CLOSE_CONFIRM_TEXT = 55,
  APP_CLOSE_ASK_YES_NO = 56,
  APP_CLOSE_AUTOMATION_DIALOG = 57,
  APP_DICOMDIR_PATIENT_PK = 100,
  APP_RATIO_DECIMALS = 101,
  APP_FONT_CHARACTER_SET = 102,
  APP_DISPLAYED_GROUP_NAME = 103,
  APP_DISPLAYED_GROUP_NAME2 = 104,
  APP_MEASURE_MIN = 105,
  APP_MEASURE_MAX = 106,
  APP_MEASURE_AVERAGE = 107,
  APP_MEASURE_STDDEV = 108,
  APP_MEASURE_AREA = 109,
};

struct QnUIappSettingInfo {
  int index;
  const char* section;
  const char* key;
  bool isInteger;
  int32_t intDefault;       // for an integer setting
  const char* textDefault;  // for a text setting
  const char* meaning;
};

// The whole table, in index order, and one row by index (null for an index that is not a setting).
const std::vector<QnUIappSettingInfo>& QnUIappSettingTable();
const QnUIappSettingInfo* QnUIappSettingFind(int index);

class QnUIappConfig {
 public:
  static QnUIappConfig& Instance();

  // The integer of a setting: the value's leading decimal number when it fits in 32 bits, else `def`
  // (also for a missing value or an index that is not in the table).
  int32_t GetInt(int index, int32_t def);
  int32_t GetInt(int index);  // the table's default
  std::string GetString(int index, std::string_view def);
  std::string GetString(int index);
  // The key followed by "." and the instance ("DocumentFormat.2").
  std::string GetStringN(int index, int instance, std::string_view def);
  int32_t GetIntN(int index, int instance, int32_t def);
  bool IsSet(int index);

  // Reads the settings from a given file instead of the one found through the data-file lookup
  // (a missing file gives no settings). False when the file exists but cannot be read.
  bool Load(const std::string& path);
  // The file the settings came from (empty when none was found).
  std::string GetPath();

 private:
  QnUIappConfig() = default;
  void ensureLoaded();
  std::optional<std::string> raw(int index, const char* keySuffix);

  std::mutex mutex_;
  bool loaded_ = false;
  sys::IniFile ini_;
  std::string path_;
};

// The DICOMDIR patient key mode, 1 to 3 (QUERY "DicomDirPatientPK"); 2 when unset or out of range.
int getDicomDirPatientPK();
// The font character set of DISPLAY "FontCharacterSet" (0 to 255), or `def` when unset or out of range.
int UIfontCharacterSet(int def);
