// The context menus of the study desktop: one per record type, built from the resource menu 166 and
// a state table (entries checked, greyed or removed), tracked at the click and carried out at once on
// the selected items; and the column-header menu.
#pragma once

#include <QPoint>
#include <cstdint>
#include <functional>
#include <vector>

class CSLdesktop;
class QnMenu;
class QWidget;
class SLconnection;
class SLdesktopHost;
class SLitem;
struct OBheader;
struct _imageOB;
struct _keyImageNoteOB;
struct _patientOB;
struct _seriesOB;
struct _studyOB;
struct _textOB;

// One entry of a state table: {id, flags, value}; ended by an id below 1 with value 0.
struct SLmenuState {
  int32_t id;
  int32_t flags;   // 0x10 check, 2 grey, 8 remove
  intptr_t value;  // with check/grey/remove: non-zero addresses by position; otherwise a nested table
};
enum : int32_t { SLmenuCheck = 0x10, SLmenuGrey = 2, SLmenuRemove = 8 };

// Applies a table, then tidies the separators (none at the top, none doubled, none at the end).
void SLapplyMenuState(QnMenu& menu, const SLmenuState* table);

// The status entries of the study and report status submenus; by name, compared without case.
int SLstudyStatusCommand(const char* status);
int SLreportStatusCommand(const char* status);
const char* SLstudyStatusName(int command);
const char* SLreportStatusName(int command);

class SLdesktopPopup {
 public:
  enum Submenu : int {
    PatientSub = 0,
    StudySub = 1,
    SeriesSub = 2,
    ImageSub = 3,
    ReportSub = 4,
    ConnectionSub = 6,
    HeaderSub = 7,
    ObjectSub = 8
  };
  static constexpr int kMenuId = 166;

  SLdesktopPopup() = default;
  virtual ~SLdesktopPopup() = default;

  // By the record's type; 0 for types without a menu.
  virtual int OnContextMenu(SLdesktopHost* host, CSLdesktop* desktop, SLitem* item, OBheader* record,
                            QPoint global);
  virtual int PatientMenu(SLdesktopHost* host, CSLdesktop* desktop, SLitem* item, _patientOB* record,
                          QPoint global);
  virtual int StudyMenu(SLdesktopHost* host, CSLdesktop* desktop, SLitem* item, _studyOB* record, QPoint global);
  virtual int SeriesMenu(SLdesktopHost* host, CSLdesktop* desktop, SLitem* item, _seriesOB* record, QPoint global);
  virtual int ImageMenu(SLdesktopHost* host, CSLdesktop* desktop, SLitem* item, _imageOB* record, QPoint global);
  virtual int ReportMenu(SLdesktopHost* host, CSLdesktop* desktop, SLitem* item, _textOB* record, QPoint global);
  virtual int KeyImageNoteMenu(SLdesktopHost* host, CSLdesktop* desktop, SLitem* item, _keyImageNoteOB* record,
                               QPoint global);
  // An other object or a structured report.
  virtual int OtherObjectMenu(SLdesktopHost* host, CSLdesktop* desktop, SLitem* item, OBheader* record,
                              QPoint global);
  // The chosen command: ID_SL_SORT_ASCENDING, ID_SL_SORT_DESCENDING, ID_SL_HEADER_COLUMNS or 0. A state
  // of -1 greys the entry, 1 checks it.
  virtual int HeaderMenu(CSLdesktop* desktop, QPoint global, int ascending, int descending);
  virtual int ConnectionMenu(QWidget* window, SLconnection* connection, QPoint global);

  // The menu tracking of every popup (tests replace it to read the menu and choose): the chosen
  // command, 0 when nothing was chosen.
  using Tracker = std::function<uint32_t(QnMenu& menu, QPoint global, QWidget* owner)>;
  static void SetTracker(Tracker tracker);

  // The status change of a study or report record: nothing when the status is the same; a question
  // with the old and the new status; the record keeps its old text when the connection refuses.
  static bool ChangeStudyStatus(_studyOB* study, int command, QWidget* manager);
  static bool ChangeReportStatus(_textOB* text, int command, QWidget* manager);

 protected:
  // Loads submenu `sub` of menu 166, applies the table and the default entry, tracks it.
  uint32_t Run(int sub, const SLmenuState* table, int defaultId, QPoint global, QWidget* owner);
};
