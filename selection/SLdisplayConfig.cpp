/*
 * Reads the selection window's display settings and turns record dates, types and states into text
 * and icon indices. One shared object is built by the first Instance call, which runs Read once,
 * and goes away with the last Release. Read takes its values from the settings registry and passes
 * the date format and sort orders on to process-wide settings, so the free date functions work
 * without the object. The icon functions return indices into the tree icon list, with negative
 * values for no icon or for a fallback.
 */
#include "SLdisplayConfig.h"

#include <QDate>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "OB.h"
#include "QnGdi.h"
#include "QnResources.h"
#include "QnUIappConfig.h"
#include "QnUIconfig.h"
#include "SLrecords.h"

namespace {

QnUIconfig::Registry* g_registry = nullptr;
SLdisplayConfig* g_instance = nullptr;
std::string g_dateFormat = "DefaultDate";
bool g_userLocale = false;

const char* const kDateFormats[] = {"%d/%m/%Y", "%m/%d/%Y", "%Y/%m/%d", "%d.%m.%Y", "%m.%d.%Y",
                                    "%Y.%m.%d", "%d-%m-%Y", "%m-%d-%Y", "%Y-%m-%d"};

// Tree icon resources, in icon-index order.
const int kTreeIconIds[SLdisplayConfig::kTreeIconCount] = {
    3025, 3024, 3018, 3019, 3027, 3026, 3023, 3015, 3719, 3720, 3022, 3014, 3020,
    3021, 3016, 3017, 3032, 3183, 3185, 3194, 3196, 3198, 3203, 3204, 3214, 3216,
    3296, 3297, 3299, 3303, 3304, 3375, 3380, 3378, 3539, 3539, 3722, 3723};

// A missing bitmap leaves the list empty, so a later index into it finds no picture.
void fillList(QnUItreeImageList& list, int bitmapId, int width) {
  QImage strip = QnResources::instance().bitmap(bitmapId);
  if (strip.isNull()) return;
  for (const QPixmap& p : QnCutImageList(strip, width, QColor(255, 255, 255))) list.Add(p);
}

}  // namespace

// The new registry gets its reference before the old one is released, so setting the same registry
// again cannot drop its last reference. Null goes back to the factory's registry.
void SLsetSettingsRegistry(QnUIconfig::Registry* registry) {
  if (registry) registry->AddRef();
  if (g_registry) g_registry->Release();
  g_registry = registry;
}

// The caller owns one reference on the result and releases it, as Read and GetSearchType do; that
// is why the stored registry is given another one here.
QnUIconfig::Registry* SLsettingsRegistry() {
  if (g_registry) {
    g_registry->AddRef();
    return g_registry;
  }
  return QnUIconfig::Factory::Instance().GetRegistry();
}

// Splits "face^points" at its single caret. "Arial^10" gives Arial at 10, "^12" keeps the default
// face at 12, and "Arial^" keeps 8 points because atoi yields 0. Text with no caret or with two
// leaves both defaults.
void SLparseFontSetting(const std::string& text, std::string& face, int& points) {
  face = "MS Sans Serif";
  points = 8;
  size_t caret = text.find('^');
  if (caret == std::string::npos || text.find('^', caret + 1) != std::string::npos) return;
  std::string f = text.substr(0, caret);
  int size = std::atoi(text.c_str() + caret + 1);
  if (!f.empty()) face = f;
  if (size != 0) points = size;
}

const std::string& SLdateFormat() { return g_dateFormat; }

// Takes "DefaultDate" or one of the nine listed formats; anything else returns false and leaves
// the current format. This check also keeps the strftime output short enough for the buffer in
// SLformatRecordDate.
bool SLsetDateFormat(const std::string& format) {
  bool known = format == "DefaultDate";
  for (const char* f : kDateFormats) known = known || format == f;
  if (known) g_dateFormat = format;
  return known;
}

void SLsetUserLocaleDates(bool on) { g_userLocale = on; }

std::string SLformatRecordDate(const char* recordDate) {
  // An absent date, the literal text "NULL" or a date that does not parse gives an empty string,
  // so the column stays blank.
  if (!recordDate || !recordDate[0] || std::strcmp(recordDate, "NULL") == 0) return {};
  int day = 0, month = 0, year = 0;
  if (OBdateParse(recordDate, &day, &month, &year) != 0) return {};
  if (g_dateFormat == "DefaultDate") {
    QDate d(year, month, day);
    if (!d.isValid()) return {};
    QLocale locale = g_userLocale ? QLocale::system() : QLocale::c();
    return locale.toString(d, QLocale::ShortFormat).toStdString();
  }
  std::tm tm{};
  tm.tm_mday = day;
  // A tm counts months from 0 and years from 1900: March 2004 is stored as 2 and 104.
  tm.tm_mon = month - 1;
  tm.tm_year = year - 1900;
  char out[32];
  // The nine formats hold only numbers, which strftime writes alike in every locale.
  size_t n = std::strftime(out, sizeof out, g_dateFormat.c_str(), &tm);
  return std::string(out, n);
}

// ---------------------------------------------------------------- object
SLdisplayConfig* SLdisplayConfig::Instance() {
  // Each call adds a reference that must be paired with one Release. The global is set before Read
  // runs, so Peek already finds the object while the settings are being read.
  if (!g_instance) {
    g_instance = new SLdisplayConfig();
    g_instance->Read();
  }
  ++g_instance->refCount_;
  return g_instance;
}

SLdisplayConfig* SLdisplayConfig::Peek() { return g_instance; }

void SLdisplayConfig::Release() {
  if (--refCount_ > 0) return;
  // The global is cleared before the delete, so the next Instance call builds a new object and
  // reads the settings again.
  if (g_instance == this) g_instance = nullptr;
  delete this;
}

SLdisplayConfig::SLdisplayConfig() = default;

SLdisplayConfig::~SLdisplayConfig() {
  while (listeners_) {
    ListenerEntry* next = listeners_->next;
    delete listeners_;
    listeners_ = next;
  }
}

// Entries go in at the front: the newest listener is called first, and a pair added twice is
// called twice.
void SLdisplayConfig::AddListener(Listener fn, void* userData) {
  listeners_ = new ListenerEntry{listeners_, fn, userData};
}

void SLdisplayConfig::RemoveListener(Listener fn, void* userData) {
  // Walking the links rather than the entries lets the head be removed like any other entry. One
  // call takes out one match, the newest.
  for (ListenerEntry** p = &listeners_; *p; p = &(*p)->next)
    if ((*p)->fn == fn && (*p)->userData == userData) {
      ListenerEntry* gone = *p;
      *p = gone->next;
      delete gone;
      return;
    }
}

void SLdisplayConfig::NotifyChanged(intptr_t argument) {
  for (ListenerEntry* e = listeners_; e;) {
    // The next entry is fetched before the call, so a listener may remove itself while it is being
    // notified.
    ListenerEntry* next = e->next;
    e->fn(e->userData, this, argument);
    e = next;
  }
}

void SLdisplayConfig::Read() {
  // Image lists.
  treeIcons_ = QnUItreeImageList(QSize(28, 16));
  {
    // The icons are authored as one strip in icon-index order (the first id names it).
    QImage strip = QnResources::instance().bitmap(kTreeIconIds[0]);
    if (!strip.isNull())
      for (const QPixmap& p : QnCutImageList(strip, 28, QColor(255, 255, 255))) {
        // Pictures beyond the known icon count are dropped, which keeps the list within the
        // indices the icon functions use.
        if (treeIcons_.GetImageCount() >= kTreeIconCount) break;
        treeIcons_.Add(p);
      }
  }
  fillList(bigIcons_, 3175, 32);
  fillList(smallIcons_, 3036, 16);
  fillList(narrowIconsA_, 3043, 14);
  fillList(narrowIconsB_, 3036, 14);

  QnUIconfig::Registry* reg = SLsettingsRegistry();
  auto readString = [&](const char* name, std::string& out) {
    return reg && reg->ReadString(kSLsettingsKey, name, out);
  };
  auto readDword = [&](const char* name, uint32_t& out) {
    return reg && reg->ReadDword(kSLsettingsKey, name, out);
  };

  std::string text;
  if (readString("Font1", text)) SLparseFontSetting(text, fontFace_, fontPoints_);
  {
    // 96 dots per inch stands in when there is no primary screen. Points become pixels by integer
    // division: 8 points at 96 give 768 / 72 = 10, handed over as -10.
    int dpi = 96;
    if (auto* screen = QGuiApplication::primaryScreen()) dpi = int(screen->logicalDotsPerInch() + 0.5);
    QnFont f(QString::fromStdString(fontFace_), -(fontPoints_ * dpi / 72));
    font_ = f.toQFont();
    // Monochrome glyphs placed at unhinted advances leave uneven gaps between letters: the
    // browser's text is hinted in full, so that its advances are whole pixels.
    font_.setHintingPreference(QFont::PreferFullHinting);
  }
  // A setting that is absent leaves the member at its default; one that is present with an
  // unexpected text counts as vertical.
  if (readString("Connection Selection", text)) connectionsVertical_ = text == "HORIZONTAL" ? 0 : 1;
  // An unknown stored format is ignored, and the format already in dateFormat_ is what goes to
  // SLsetDateFormat.
  if (readString("Date Format", text)) {
    bool known = text == "DefaultDate";
    for (const char* f : kDateFormats) known = known || text == f;
    if (known) dateFormat_ = text;
  }
  SLsetDateFormat(dateFormat_);
  uint32_t v = 0;
  if (readDword("ColHeadPatient", v)) showPatientHeader_ = v != 0;
  if (readDword("ColHeadStudy", v)) showStudyHeader_ = v != 0;
  if (readDword("ColHeadWork", v)) showWorkHeader_ = v != 0;
  if (readDword("ColHeadDesktop", v)) showDesktopHeader_ = v != 0;
  if (readString("DeskStOrder", text)) studyOrder_ = text == "CHRONO" ? 0 : 1;
  if (readString("DeskSeOrder", text))
    seriesOrder_ = text == "INVERSE CHRONO" ? 1 : text == "NUMBER" ? 2 : text == "INVERSE NUMBER" ? 3 : 0;
  SLsetStudyOrderChrono(studyOrder_ == 0);
  SLsetSeriesOrder(seriesOrder_);
  ready_ = true;
  // Two flags share one number: a stored 2 clears the first and sets the second, and 3 sets both.
  if (readDword("NewSelect", v)) {
    newSelectA_ = v & 1;
    newSelectB_ = v & 2;
  }
  if (reg) reg->Release();
}

int SLdisplayConfig::GetSearchType() {
  // A negative value means not read yet. It becomes 0 before the lookup, so a missing setting
  // answers 0 and is not looked up again.
  if (searchType_ < 0) {
    searchType_ = 0;
    QnUIconfig::Registry* reg = SLsettingsRegistry();
    uint32_t v = 0;
    if (reg && reg->ReadDword(kSLsettingsKey, "Search Type", v)) searchType_ = int(v);
    if (reg) reg->Release();
  }
  return searchType_;
}

// ---------------------------------------------------------------- icons
int SLdisplayConfig::PatientIcon(int kind, bool open) {
  int base = 0;
  switch (kind) {
    case 1:
    case 6:
      base = 2;
      break;
    case 2:
      base = 4;
      break;
    case 3:
      base = 6;
      break;
    case 7:
      base = 8;
      break;
    case 4:
      base = 17;
      break;
    case 5:
      base = 24;
      break;
    default:
      base = 0;
      break;
  }
  return base + (open ? 1 : 0);
}

int SLdisplayConfig::ItemIcon(const OBheader* record) {
  auto* h = record;
  if (!h) return -1;
  switch (h->type) {
    case OB_TYPE_SERIES:
      return 12;
    case OB_TYPE_TEXT:
      if (OBtextIsSR(record)) return 36;
      return OBtextIsSound(record) ? 31 : 22;
    case OB_TYPE_PATIENT:
      return PatientIcon(DBconnectionKind(h->connectionId), false);
    case OB_TYPE_STUDY:
      return 10;
    case OB_TYPE_IMAGE:
      return OBimageIsTagged(record) ? 30 : 14;
    case OB_TYPE_OTHER_OBJECT:
      return 37;
    case OB_TYPE_KEY_IMAGE_NOTE:
      return 34;
    default:
      return 0;
  }
}

int SLdisplayConfig::LoadingIcon(int32_t type, const OBheader* record) {
  switch (type) {
    case OB_TYPE_SERIES:
      return 26;
    case OB_TYPE_TEXT:
      return OBtextIsSound(record) ? 33 : 28;
    case OB_TYPE_IMAGE:
      return 27;
    default:
      // GetImageIndex in the tree item tests for -2 and then picks the icon of the item's normal
      // state.
      return -2;  // the plain icon
  }
}

int SLdisplayConfig::LoadedIcon(int32_t type, const OBheader* record) {
  auto* h = record;
  switch (type) {
    case OB_TYPE_SERIES: {
      int kind = h ? DBconnectionKind(h->connectionId) : 0;
      // Only these two kinds search the series' images for a tagged one, which changes the icon
      // from 12 to 29. The images are chained through their common header, hence the cast on each
      // step.
      if (kind == 0 || kind == 7) {
        auto* s = SLrecordAs<_seriesOB>(record);
        for (const _imageOB* i = s->images; i; i = reinterpret_cast<const _imageOB*>(i->header.next))
          if (OBimageIsTagged(i)) return 29;
      }
      return 12;
    }
    case OB_TYPE_TEXT:
      return OBtextIsSound(record) ? 31 : 22;
    case OB_TYPE_PATIENT:
      return PatientIcon(h ? DBconnectionKind(h->connectionId) : 0, false);
    case OB_TYPE_STUDY:
      return 10;
    case OB_TYPE_IMAGE:
      return 16;
    default:
      return -2;
  }
}

// The rules are tried in table order, not by bit value, and the first match wins. Bits 0x280 give
// 0, since 0x200 stands before 0x80; bits 0x30 give -1, since 0x20 hides the later 0x10. Moving a
// row changes which state is shown.
int SLdisplayConfig::StatusImage(uint32_t bits) {
  static const struct {
    uint32_t bit;
    int image;
  } kRules[] = {{0x1000, 1}, {0x800, 2}, {0x400, 3}, {0x200, 0}, {0x80, 5},
                {0x2000, 1}, {0x100, 5}, {0x20, -1}, {0x10, 4},  {0x40, 5}};
  for (const auto& r : kRules)
    if (bits & r.bit) return r.image;
  return -1;
}
