/*
 * Builds and runs the context menus of the study desktop's rows, column headers and connections,
 * and carries out the chosen command. OnContextMenu picks a menu by the record's type; that menu's
 * method gathers the selected items, fills a state table with the entries to drop, check or grey,
 * and hands it to Run. Run loads the menu, applies the table and returns the chosen command id, 0
 * for none, which the method turns into calls on the desktop. The row menus return 1 for a handled
 * command or a popup closed without a choice, and 0 otherwise. Status changes go through one
 * template that writes the record, asks its connection and restores the old text on failure.
 */
#include "SLdesktopPopup.h"

#include <strings.h>

#include <QCursor>
#include <cstring>

#include "OB.h"
#include "QnMenu.h"
#include "QnResources.h"
#include "QnUIcommandIds.h"
#include "QnUser.h"
#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLdesktop.h"
#include "SLitem.h"

namespace {

// Empty unless SetTracker was called. When set, Run calls it in place of the real popup and takes
// its result as the chosen command.
SLdesktopPopup::Tracker g_tracker;

// The index is the offset from ID_SL_STUDY_CREATED in both directions, so the order here must stay
// that of the command ids: ARRIVED is index 2 and belongs to ID_SL_STUDY_CREATED + 2. The loop in
// SLstudyStatusCommand counts these eleven names.
const char* const kStudyStatus[] = {"CREATED",  "SCHEDULED", "ARRIVED", "CANCELLED", "STARTED", "COMPLETED",
                                    "VERIFIED", "REJECTED",  "READ",    "REPORTED",  "CLOSED"};
// Indexed by the offset from ID_SL_REPORT_CREATED, under the same rule as the study names.
const char* const kReportStatus[] = {"CREATED", "RECORDED", "TRANSCRIBED", "APPROVED"};

// Finds the connection by the id stored in the record. Null comes back for a null record or when
// no connection list exists, so callers must test the result.
SLconnection* connectionOf(const OBheader* record) {
  SLconnectionList* list = SLconnectionList::Peek();
  if (!record) return nullptr;
  return nullptr != list ? list->FindById(record->connectionId) : nullptr;
}

int count(const std::vector<SLitem*>& v) { return int(v.size()); }

// A state table built entry by entry; end() closes it.
struct Table {
  // Owns the entries that end() hands out as a bare pointer, so the table must outlive Run, and
  // nothing may be added after end(): a push could move the storage, and would land behind the
  // closing entry.
  std::vector<SLmenuState> entries;
  void remove(std::initializer_list<int32_t> ids) {
    // Value 0 makes SLapplyMenuState read the id as a command, not as a position.
    for (int32_t id : ids) entries.push_back({id, SLmenuRemove, 0});
  }
  const SLmenuState* end() {
    entries.push_back({0, 0, 0});
    return entries.data();
  }
};

}  // namespace

// ---------------------------------------------------------------- state tables
void SLapplyMenuState(QnMenu& menu, const SLmenuState* table) {
  // The table closes at an entry with an id below 1 and value 0. Position 0 can still be
  // addressed, because an entry by position carries a non-zero value: {0, SLmenuRemove, 1} does
  // not end the loop.
  for (const SLmenuState* e = table; e && !(e->id < 1 && e->value == 0); ++e) {
    // The value has two uses. With a flag set, non-zero means that the id is a position: {5,
    // SLmenuRemove, 1} removes the entry at position 5. Without flags, it is the address of a
    // nested table for the submenu at that position.
    const bool byPosition = e->value != 0;
    const uint32_t how = byPosition ? MF_BYPOSITION : MF_BYCOMMAND;
    if (e->flags & SLmenuRemove) {
      menu.RemoveMenu(uint32_t(e->id), how);
    } else if (e->flags & (SLmenuCheck | SLmenuGrey)) {
      // Check and grey are tested separately, so one entry may ask for both. Removal was tested
      // first and wins over either.
      if (e->flags & SLmenuCheck) menu.CheckMenuItem(uint32_t(e->id), how | MF_CHECKED);
      if (e->flags & SLmenuGrey) menu.EnableMenuItem(uint32_t(e->id), how | MF_GRAYED);
    } else if (e->value) {
      if (QnMenu* sub = menu.GetSubMenu(e->id))
        SLapplyMenuState(*sub, reinterpret_cast<const SLmenuState*>(e->value));
    }
  }
  // Runs after the whole table, since dropping separators earlier would shift the positions that
  // later entries use. The recursion tidies each nested submenu in the same way.
  menu.TidySeparators();
}

// Compares without regard to case, so "arrived" gives ID_SL_STUDY_CREATED + 2. A null or unknown
// status falls back to the first command.
int SLstudyStatusCommand(const char* status) {
  for (int i = 0; i < 11; ++i)
    if (status && strcasecmp(status, kStudyStatus[i]) == 0) return ID_SL_STUDY_CREATED + i;
  return ID_SL_STUDY_CREATED;
}
// Unlike the study version, a null or unknown status falls back to ID_SL_REPORT_TRANSCRIBED, the
// third name, not the first.
int SLreportStatusCommand(const char* status) {
  for (int i = 0; i < 4; ++i)
    if (status && strcasecmp(status, kReportStatus[i]) == 0) return ID_SL_REPORT_CREATED + i;
  return ID_SL_REPORT_TRANSCRIBED;
}
// The inverse of SLstudyStatusCommand. A command outside the status range gives null, which
// changeStatus takes as nothing to do. The unsigned cast turns a negative command into a large
// number that fails the upper bound.
const char* SLstudyStatusName(int command) {
  const uint32_t c = uint32_t(command);
  return c >= ID_SL_STUDY_CREATED && c <= ID_SL_STUDY_CLOSED ? kStudyStatus[c - ID_SL_STUDY_CREATED] : nullptr;
}
const char* SLreportStatusName(int command) {
  const uint32_t c = uint32_t(command);
  return c >= ID_SL_REPORT_CREATED && c <= ID_SL_REPORT_APPROVED ? kReportStatus[c - ID_SL_REPORT_CREATED] : nullptr;
}

// ---------------------------------------------------------------- tracking
void SLdesktopPopup::SetTracker(Tracker tracker) { g_tracker = std::move(tracker); }

// Loads the menu anew for each popup, so entries removed for one item do not stay missing for the
// next. A menu or submenu that can't be found gives 0, which callers can't tell from a popup
// closed without a choice.
uint32_t SLdesktopPopup::Run(int sub, const SLmenuState* table, int defaultId, QPoint global,
                             QWidget* owner) {
  std::unique_ptr<QnMenu> menu = QnMenu::load(kMenuId);
  if (!menu) return 0;
  QnMenu* m = menu->GetSubMenu(sub);
  if (!m) return 0;
  // States go in before the default entry and the tracker, so a tracker sees the menu just as the
  // user would.
  SLapplyMenuState(*m, table);
  if (defaultId > 0) m->SetDefaultItem(uint32_t(defaultId), false);
  if (g_tracker) return g_tracker(*m, global, owner);
  return m->TrackPopupMenu(global, owner);
}

// ---------------------------------------------------------------- type menus
int SLdesktopPopup::OnContextMenu(SLdesktopHost* host, CSLdesktop* desktop, SLitem* item, OBheader* record,
                                  QPoint global) {
  auto* h = record;
  if (!h) return 0;
  // Tested ahead of the switch because image records are recognised by a predicate and not by one
  // type constant.
  if (OBisImageType(h->type)) return ImageMenu(host, desktop, item, SLrecordAs<_imageOB>(h), global);
  switch (h->type) {
    case OB_TYPE_SERIES:
      return SeriesMenu(host, desktop, item, SLrecordAs<_seriesOB>(h), global);
    case OB_TYPE_TEXT:
      // Structured reports share the text type with ordinary reports, but get the menu of other
      // objects, which offers no opening.
      return OBtextIsSR(record) ? OtherObjectMenu(host, desktop, item, h, global)
                                : ReportMenu(host, desktop, item, SLrecordAs<_textOB>(h), global);
    case OB_TYPE_OTHER_OBJECT:
      return OtherObjectMenu(host, desktop, item, h, global);
    case OB_TYPE_PATIENT:
      return PatientMenu(host, desktop, item, SLrecordAs<_patientOB>(h), global);
    case OB_TYPE_STUDY:
      return StudyMenu(host, desktop, item, SLrecordAs<_studyOB>(h), global);
    case OB_TYPE_KEY_IMAGE_NOTE:
      return KeyImageNoteMenu(host, desktop, item, SLrecordAs<_keyImageNoteOB>(h), global);
    default:
      return 0;
  }
}

int SLdesktopPopup::PatientMenu(SLdesktopHost* host, CSLdesktop* desktop, SLitem* item, _patientOB*,
                                QPoint global) {
  const bool noTarget = !desktop || !item;
  Table table;
  table.remove(
      {ID_SL_PATIENT_EDIT, ID_SL_PATIENT_MERGE, ID_SL_PATIENT_EXPORT, ID_SL_PATIENT_DELETE, ID_SL_PATIENT_SEND});
  // Refreshing needs both a desktop and an item, so the entry goes when either is missing.
  if (noTarget) table.remove({ID_SL_PATIENT_REFRESH});
  const uint32_t cmd = Run(PatientSub, table.end(), 0, global, desktop);
  switch (cmd) {
    case ID_SL_PATIENT_INFO:
      return host && host->ShowInformation(item, desktop) ? 1 : 0;
    case ID_SL_PATIENT_REFRESH:
      if (desktop && item) {
        desktop->RefreshPatient(item);
        desktop->Tree().InvalidateAll();
      }
      return 1;
    case ID_SL_PATIENT_EDIT:
    case ID_SL_PATIENT_MERGE:
      return 1;
    default:
      return cmd == 0 ? 1 : 0;
  }
}

int SLdesktopPopup::StudyMenu(SLdesktopHost* host, CSLdesktop* desktop, SLitem* item, _studyOB* record,
                              QPoint global) {
  std::vector<SLitem*> studies;
  // Commands such as expand, refresh and open act on all the studies collected here, not just on
  // the row that was clicked. The information sheet is the exception and gets the clicked item.
  if (desktop) desktop->CollectSelected(studies, OB_TYPE_STUDY, 1);
  SLconnection* c = connectionOf(SLheader(record));
  const bool noTarget = !desktop || !item;
  const int level = host ? host->ImageLevel() : 1;
  const SLmenuState status[] = {
      {SLstudyStatusCommand(record->status), SLmenuCheck, 0}, {0, 0, 0}};
  // The status submenu needs a second condition that no connection of this system meets.
  const bool statusKept = false && count(studies) == 1 && c && c->CanChangeStatus(OB_TYPE_STUDY);
  Table table;
  // The status submenu goes first: the entries after it address the menu by command.
  if (statusKept)
    table.entries.push_back({15, 0, reinterpret_cast<intptr_t>(status)});
  else
    table.entries.push_back({15, SLmenuRemove, 1});
  table.remove({ID_SL_STUDY_EDIT, ID_SL_STUDY_NEW_REPORT, ID_SL_STUDY_DELETE, ID_SL_STUDY_OPEN_TAGGED,
                ID_SL_STUDY_EXPORT, ID_SL_STUDY_SEND});
  if (noTarget) table.remove({ID_SL_STUDY_REFRESH});
  // Retrieving, archiving and restoring need capabilities no connection of this system has.
  table.remove({ID_SL_STUDY_RETRIEVE, ID_SL_STUDY_ARCHIVE, ID_SL_STUDY_RESTORE});
  // The sheet describes a single study, so the entry goes when none or several are selected.
  if (count(studies) != 1) table.remove({ID_SL_STUDY_INFO});
  // The default entry follows the image level: at level 4 it opens the studies, at other levels it
  // expands them. Without a host the level counts as 1.
  const uint32_t cmd =
      Run(StudySub, table.end(), level == 4 ? ID_SL_STUDY_OPEN_ALL : ID_SL_STUDY_EXPAND, global, desktop);
  switch (cmd) {
    case 0:
      return 1;
    case ID_SL_STUDY_INFO:
      return host && host->ShowInformation(item, desktop) ? 1 : 0;
    case ID_SL_STUDY_EXPAND:
      for (SLitem* s : studies) desktop->Toggle(s);
      return 1;
    case ID_SL_STUDY_REFRESH:
      for (SLitem* s : studies) desktop->RefreshStudy(s, false);
      // One repaint after the loop serves all the refreshed studies.
      desktop->Tree().InvalidateAll();
      return 1;
    case ID_SL_STUDY_OPEN_ALL:
      desktop->OpenListByFacade(studies, false);
      return 1;
    case ID_SL_STUDY_RETRIEVE:
      for (SLitem* s : studies) desktop->RetrieveByFacade(s);
      return 1;
    case ID_SL_STUDY_OPEN_TAGGED:
      desktop->OpenListByFacade(studies, true);
      return 1;
    case ID_SL_STUDY_NEW_REPORT:
      return 1;
    default:
      if (cmd >= ID_SL_STUDY_CREATED && cmd <= ID_SL_STUDY_CLOSED)
        return ChangeStudyStatus(record, int(cmd), desktop) ? 1 : 0;
      return 0;
  }
}

int SLdesktopPopup::SeriesMenu(SLdesktopHost* host, CSLdesktop* desktop, SLitem* item, _seriesOB*, QPoint global) {
  std::vector<SLitem*> series;
  if (desktop) desktop->CollectSelected(series, OB_TYPE_SERIES, 1);
  const bool noTarget = !desktop || !item;
  const int level = host ? host->ImageLevel() : 1;
  Table table;
  // At level 2 the entry for showing images is dropped and the default moves to opening the
  // series. The two tests on the level must agree, or the default would name a removed entry.
  if (level == 2) table.remove({ID_SL_SERIES_SHOW_IMAGES});
  if (noTarget) table.remove({ID_SL_SERIES_REFRESH});
  table.remove({ID_SL_SERIES_OPEN_TAGGED, ID_SL_SERIES_RETRIEVE, ID_SL_SERIES_DELETE, ID_SL_SERIES_EXPORT,
                ID_SL_SERIES_INFO});
  const uint32_t cmd =
      Run(SeriesSub, table.end(), level == 2 ? ID_SL_SERIES_OPEN : ID_SL_SERIES_SHOW_IMAGES, global, desktop);
  switch (cmd) {
    case 0:
      return 1;
    case ID_SL_SERIES_SHOW_IMAGES:
      // Reloads the image rows of each selected series in turn.
      for (SLitem* s : series) desktop->ReloadSeriesRows(s);
      return 1;
    case ID_SL_SERIES_OPEN:
      desktop->OpenListByFacade(series, false);
      return 1;
    case ID_SL_SERIES_REFRESH:
      for (SLitem* s : series) desktop->RefreshSeries(s, false);
      desktop->Tree().InvalidateAll();
      return 1;
    case ID_SL_SERIES_OPEN_TAGGED:
      desktop->OpenListByFacade(series, true);
      return 1;
    case ID_SL_SERIES_RETRIEVE:
      for (SLitem* s : series) desktop->RetrieveByFacade(s);
      return 1;
    default:
      return 0;
  }
}

int SLdesktopPopup::ImageMenu(SLdesktopHost*, CSLdesktop* desktop, SLitem*, _imageOB*, QPoint global) {
  std::vector<SLitem*> images;
  if (desktop) desktop->CollectSelected(images, OB_TYPE_IMAGE, 1);
  Table table;
  table.remove({ID_SL_IMAGE_RETRIEVE, ID_SL_IMAGE_DELETE, ID_SL_IMAGE_EXPORT, ID_SL_IMAGE_INFO});
  const uint32_t cmd = Run(ImageSub, table.end(), ID_SL_IMAGE_OPEN, global, desktop);
  switch (cmd) {
    case 0:
      return 1;
    case ID_SL_IMAGE_OPEN:
      desktop->OpenListByFacade(images, false);
      return 1;
    case ID_SL_IMAGE_RETRIEVE:
      for (SLitem* i : images) desktop->RetrieveByFacade(i);
      return 1;
    default:
      return 0;
  }
}

int SLdesktopPopup::ReportMenu(SLdesktopHost*, CSLdesktop* desktop, SLitem*, _textOB* record, QPoint global) {
  std::vector<SLitem*> reports;
  if (desktop) desktop->CollectSelected(reports, OB_TYPE_TEXT, 1);
  SLconnection* c = connectionOf(SLheader(record));
  const SLmenuState status[] = {
      {SLreportStatusCommand(record->statusId), SLmenuCheck, 0}, {0, 0, 0}};
  const bool statusKept = false && count(reports) == 1 && c && c->CanChangeStatus(OB_TYPE_TEXT);
  Table table;
  // Position 5 is dealt with before any removal by command, because removing entries above it
  // first would make 5 point at a different one.
  if (statusKept)
    table.entries.push_back({5, 0, reinterpret_cast<intptr_t>(status)});
  else
    table.entries.push_back({5, SLmenuRemove, 1});
  table.remove({ID_SL_REPORT_EXPORT, ID_SL_REPORT_DELETE});
  if (count(reports) != 1) table.remove({ID_SL_REPORT_INFO});
  const uint32_t cmd = Run(ReportSub, table.end(), ID_SL_REPORT_OPEN, global, desktop);
  switch (cmd) {
    case 0:
      return 1;
    case ID_SL_REPORT_OPEN:
      desktop->OpenListByFacade(reports, false);
      return 1;
    default:
      if (cmd >= ID_SL_REPORT_CREATED && cmd <= ID_SL_REPORT_APPROVED)
        return ChangeReportStatus(record, int(cmd), desktop) ? 1 : 0;
      return 0;
  }
}

int SLdesktopPopup::KeyImageNoteMenu(SLdesktopHost*, CSLdesktop* desktop, SLitem*, _keyImageNoteOB*, QPoint global) {
  std::vector<SLitem*> notes;
  if (desktop) desktop->CollectSelected(notes, OB_TYPE_KEY_IMAGE_NOTE, 1);
  Table table;
  // ObjectSub is shared with OtherObjectMenu. Here opening is the default, and showing is offered
  // for exactly one selected note.
  if (count(notes) != 1) table.remove({ID_SL_OBJECT_SHOW});
  const uint32_t cmd = Run(ObjectSub, table.end(), ID_SL_OBJECT_OPEN, global, desktop);
  switch (cmd) {
    case 0:
      return 1;
    case ID_SL_OBJECT_OPEN:
      desktop->OpenListByFacade(notes, false);
      return 1;
    case ID_SL_OBJECT_SHOW:
      return 1;
    default:
      return 0;
  }
}

// Uses the same submenu as key image notes, but removes opening and makes showing the default.
// Nothing is called on the desktop here; the result just tells whether the choice was a known one.
int SLdesktopPopup::OtherObjectMenu(SLdesktopHost*, CSLdesktop* desktop, SLitem*, OBheader*, QPoint global) {
  Table table;
  table.remove({ID_SL_OBJECT_OPEN});
  const uint32_t cmd = Run(ObjectSub, table.end(), ID_SL_OBJECT_SHOW, global, desktop);
  return cmd == 0 || cmd == ID_SL_OBJECT_SHOW ? 1 : 0;
}

// Returns the chosen command itself, 0 for none, and leaves the sorting to the caller.
int SLdesktopPopup::HeaderMenu(CSLdesktop* desktop, QPoint global, int ascending, int descending) {
  Table table;
  for (auto [id, state] : {std::pair<int32_t, int>{ID_SL_SORT_ASCENDING, ascending}, {ID_SL_SORT_DESCENDING, descending}}) {
    // State -1 greys the entry, 1 checks it, and other values leave it as loaded. With ascending 1
    // and descending -1, the table holds a check for the first, a grey for the second and the
    // closing entry.
    if (state == -1) table.entries.push_back({id, SLmenuGrey, 0});
    if (state == 1) table.entries.push_back({id, SLmenuCheck, 0});
  }
  return int(Run(HeaderSub, table.end(), 0, global, desktop));
}

int SLdesktopPopup::ConnectionMenu(QWidget* window, SLconnection* connection, QPoint global) {
  const bool keep = connection && connection->GetType() == 1;
  Table table;
  if (!keep) table.remove({ID_SL_CONNECTION_SETTINGS});
  // A null point stands for the mouse position. QPoint counts (0,0) as null, so a caller passing
  // exactly that point also gets the cursor's place.
  const uint32_t cmd = Run(ConnectionSub, table.end(), 0, global.isNull() ? QCursor::pos() : global, window);
  // The connection settings entry belongs to kinds of connection this system does not have.
  return cmd == ID_SL_CONNECTION_SETTINGS ? 1 : 0;
}

// ---------------------------------------------------------------- status changes
namespace {
// Shared by studies and reports; the member pointer selects the connection's call for the record
// type. Returns true only when the connection accepted the change. The field must be a real array
// in the record, as the callers pass its sizeof as the bound for copying.
template <class R>
bool changeStatus(char* field, size_t size, const char* newName, int formatId, QWidget* manager,
                  int (SLconnection::*change)(R*, QWidget*), R* record) {
  // The comparison ignores case, so going from "read" to READ counts as no change and asks
  // nothing.
  if (!newName || strcasecmp(field, newName) == 0) return false;
  // Copied because the field is overwritten before the connection is asked, and this copy is what
  // a failure puts back.
  std::string old = field;
  if (QnMessageBox(manager, QnResFormat(formatId, old.c_str(), newName), QnResString(3046),
                   MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return false;
  // The connection's call receives the record but not the new name, so the name must already be in
  // the field when the call is made.
  OBcopyText(field, size, newName);
  SLconnection* c = connectionOf(SLheader(record));
  // A missing connection or a non-zero result counts as failure. The old text then returns to the
  // field, so the record does not show a status that was not accepted.
  if (!c || (c->*change)(record, manager) != 0) {
    OBcopyText(field, size, old.c_str());
    return false;
  }
  if (manager) manager->update();
  return true;
}
}  // namespace

bool SLdesktopPopup::ChangeStudyStatus(_studyOB* study, int command, QWidget* manager) {
  auto* s = study;
  if (!s) return false;
  return changeStatus(s->status, sizeof s->status, SLstudyStatusName(command), 3597, manager,
                      &SLconnection::ChangeStudyStatus, study);
}

bool SLdesktopPopup::ChangeReportStatus(_textOB* text, int command, QWidget* manager) {
  auto* t = text;
  if (!t) return false;
  return changeStatus(t->statusId, sizeof t->statusId, SLreportStatusName(command), 3599, manager,
                      &SLconnection::ChangeReportStatus, text);
}
