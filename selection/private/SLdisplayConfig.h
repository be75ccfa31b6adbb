// The display settings of the selection window: read once from the settings store when the first user
// takes the object, with the font, the date format of the date columns and the image lists of the
// study tree.
#pragma once

#include <QFont>
#include <QString>
#include <cstdint>
#include <string>

#include "QnUItreeImageList.h"

namespace QnUIconfig {
class Registry;
}
struct OBheader;

// The settings key of the selection window.
inline constexpr const char* kSLsettingsKey = "Software\\TAVELIN\\Selection Window";

// The registry the selection window reads (the per-user one unless a test set another; null restores
// the per-user one). The caller keeps its reference; one is taken while it is in force.
void SLsetSettingsRegistry(QnUIconfig::Registry* registry);
// One reference the caller releases, or null.
QnUIconfig::Registry* SLsettingsRegistry();

// "Font1": face and point size split at "^"; exactly two parts give both, anything else the defaults;
// an empty face gives "MS Sans Serif", a size of 0 gives 8.
void SLparseFontSetting(const std::string& text, std::string& face, int& points);

// The date format in force for the date columns: "DefaultDate" or one of nine strftime-style formats.
const std::string& SLdateFormat();
// False (format unchanged) for a text that is not one of the ten.
bool SLsetDateFormat(const std::string& format);
// Shows DefaultDate in the user's locale instead of the C locale.
void SLsetUserLocaleDates(bool on);
// A record date (DD-MON-YYYY) in the format in force; empty for "NULL" and dates that do not parse.
std::string SLformatRecordDate(const char* recordDate);

class SLdisplayConfig {
 public:
  // The process-wide object, built on first use; each call adds one reference.
  static SLdisplayConfig* Instance();
  // Removes one reference; at zero the object goes and the next Instance reads the settings again.
  void Release();
  // The object while one exists, without a reference.
  static SLdisplayConfig* Peek();

  using Listener = void (*)(void* userData, SLdisplayConfig* config, intptr_t argument);
  void AddListener(Listener fn, void* userData);
  void RemoveListener(Listener fn, void* userData);
  virtual void NotifyChanged(intptr_t argument);

  bool Ready() const { return ready_; }
  bool NewSelectA() const { return newSelectA_; }
  bool NewSelectB() const { return newSelectB_; }
  QnUItreeImageList* TreeIcons() { return &treeIcons_; }
  QnUItreeImageList* BigIcons() { return &bigIcons_; }
  QnUItreeImageList* SmallIcons() { return &smallIcons_; }
  QnUItreeImageList* NarrowIconsA() { return &narrowIconsA_; }
  QnUItreeImageList* NarrowIconsB() { return &narrowIconsB_; }
  const QFont& Font() const { return font_; }
  const std::string& FontFace() const { return fontFace_; }
  int FontPoints() const { return fontPoints_; }
  int ConnectionsVertical() const { return connectionsVertical_; }
  const std::string& DateFormat() const { return dateFormat_; }
  int GetSearchType();
  bool ShowPatientHeader() const { return showPatientHeader_; }
  bool ShowStudyHeader() const { return showStudyHeader_; }
  bool ShowWorkHeader() const { return showWorkHeader_; }
  bool ShowDesktopHeader() const { return showDesktopHeader_; }
  int StudyOrder() const { return studyOrder_; }
  int SeriesOrder() const { return seriesOrder_; }

  // Icon and status-image choices of the tree items (see SLitem).
  static int ItemIcon(const OBheader* record);
  static int PatientIcon(int connectionKind, bool open);
  static int StatusImage(uint32_t statusBits);
  static int LoadingIcon(int32_t type, const OBheader* record);
  static int LoadedIcon(int32_t type, const OBheader* record);

  static constexpr int kTreeIconCount = 38;

 protected:
  SLdisplayConfig();
  virtual ~SLdisplayConfig();

 private:
  struct ListenerEntry {
    ListenerEntry* next;
    Listener fn;
    void* userData;
  };
  void Read();
  ListenerEntry* listeners_ = nullptr;
  bool ready_ = false;
  bool newSelectA_ = true, newSelectB_ = false;
  int32_t refCount_ = 0;
  QnUItreeImageList treeIcons_, bigIcons_, smallIcons_, narrowIconsA_, narrowIconsB_;
  QFont font_;
  std::string fontFace_ = "MS Sans Serif";
  int fontPoints_ = 8;
  int connectionsVertical_ = 1;
  std::string dateFormat_ = "DefaultDate";
  int searchType_ = -1;
  bool showPatientHeader_ = true, showStudyHeader_ = true, showWorkHeader_ = true, showDesktopHeader_ = true;
  int studyOrder_ = 1;
  int seriesOrder_ = 0;
};
