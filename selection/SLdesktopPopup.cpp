#include "SLdesktopPopup.h"

#include <strings.h>

#include <QCursor>
#include <cstring>

#include "OB.h"
#include "QnMenu.h"
#include "QnResources.h"
#include "QnUser.h"
#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLdesktop.h"
#include "SLitem.h"

namespace {

SLdesktopPopup::Tracker g_tracker;

const char* const kStudyStatus[] = {"CREATED",  "SCHEDULED", "ARRIVED", "CANCELLED", "STARTED", "COMPLETED",
                                    "VERIFIED", "REJECTED",  "READ",    "REPORTED",  "CLOSED"};
const char* const kReportStatus[] = {"CREATED", "RECORDED", "TRANSCRIBED", "APPROVED"};

SLconnection* connectionOf(const void* record) {
  SLconnectionList* list = SLconnectionList::Peek();
  if (!record) return nullptr;
  return nullptr != list ? list->FindById(static_cast<const OBheader*>(record)->connectionId) : nullptr;
}

int count(const std::vector<SLitem*>& v) { return int(v.size()); }

// A state table built entry by entry; end() closes it.
struct Table {
  std::vector<SLmenuState> entries;
  void remove(std::initializer_list<int32_t> ids) {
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
  for (const SLmenuState* e = table; e && !(e->id < 1 && e->value == 0); ++e) {
    const bool byPosition = e->value != 0;
    const uint32_t how = byPosition ? MF_BYPOSITION : MF_BYCOMMAND;
    if (e->flags & SLmenuRemove) {
      menu.RemoveMenu(uint32_t(e->id), how);
    } else if (e->flags & (SLmenuCheck | SLmenuGrey)) {
      if (e->flags & SLmenuCheck) menu.CheckMenuItem(uint32_t(e->id), how | MF_CHECKED);
      if (e->flags & SLmenuGrey) menu.EnableMenuItem(uint32_t(e->id), how | MF_GRAYED);
    } else if (e->value) {
      if (QnMenu* sub = menu.GetSubMenu(e->id))
        SLapplyMenuState(*sub, reinterpret_cast<const SLmenuState*>(e->value));
    }
  }
  menu.TidySeparators();
}

int SLstudyStatusCommand(const char* status) {
  for (int i = 0; i < 11; ++i)
    if (status && strcasecmp(status, kStudyStatus[i]) == 0) return 35084 + i;
  return 35084;
}
int SLreportStatusCommand(const char* status) {
  for (int i = 0; i < 4; ++i)
    if (status && strcasecmp(status, kReportStatus[i]) == 0) return 35095 + i;
  return 35097;
}
const char* SLstudyStatusName(int command) {
  return command >= 35084 && command <= 35094 ? kStudyStatus[command - 35084] : nullptr;
}
const char* SLreportStatusName(int command) {
  return command >= 35095 && command <= 35098 ? kReportStatus[command - 35095] : nullptr;
}

// ---------------------------------------------------------------- tracking
void SLdesktopPopup::SetTracker(Tracker tracker) { g_tracker = std::move(tracker); }

uint32_t SLdesktopPopup::Run(int sub, const SLmenuState* table, int defaultId, QPoint global,
                             QWidget* owner) {
  std::unique_ptr<QnMenu> menu = QnMenu::load(kMenuId);
  if (!menu) return 0;
  QnMenu* m = menu->GetSubMenu(sub);
  if (!m) return 0;
  SLapplyMenuState(*m, table);
  if (defaultId > 0) m->SetDefaultItem(uint32_t(defaultId), false);
  if (g_tracker) return g_tracker(*m, global, owner);
  return m->TrackPopupMenu(global, owner);
}

// ---------------------------------------------------------------- type menus
int SLdesktopPopup::OnContextMenu(SLdesktopHost* host, CSLdesktop* desktop, SLitem* item, void* record,
                                  QPoint global) {
  auto* h = static_cast<OBheader*>(record);
  if (!h) return 0;
  if (OBisImageType(h->type)) return ImageMenu(host, desktop, item, record, global);
  switch (h->type) {
    case OB_TYPE_SERIES:
      return SeriesMenu(host, desktop, item, record, global);
    case OB_TYPE_TEXT:
      return OBtextIsSR(record) ? OtherObjectMenu(host, desktop, item, record, global)
                                : ReportMenu(host, desktop, item, record, global);
    case OB_TYPE_OTHER_OBJECT:
      return OtherObjectMenu(host, desktop, item, record, global);
    case OB_TYPE_PATIENT:
      return PatientMenu(host, desktop, item, record, global);
    case OB_TYPE_STUDY:
      return StudyMenu(host, desktop, item, record, global);
    case OB_TYPE_KEY_IMAGE_NOTE:
      return KeyImageNoteMenu(host, desktop, item, record, global);
    default:
      return 0;
  }
}

int SLdesktopPopup::PatientMenu(SLdesktopHost* host, CSLdesktop* desktop, SLitem* item, void*,
                                QPoint global) {
  const bool noTarget = !desktop || !item;
  Table table;
  table.remove({35009, 35010, 35067, 35030, 35122});
  if (noTarget) table.remove({35048});
  const uint32_t cmd = Run(PatientSub, table.end(), 0, global, desktop);
  switch (cmd) {
    case 35008:
      return host && host->ShowInformation(item, desktop) ? 1 : 0;
    case 35048:
      if (desktop && item) {
        desktop->RefreshPatient(item);
        desktop->Tree().InvalidateAll();
      }
      return 1;
    case 35009:
    case 35010:
      return 1;
    default:
      return cmd == 0 ? 1 : 0;
  }
}

int SLdesktopPopup::StudyMenu(SLdesktopHost* host, CSLdesktop* desktop, SLitem* item, void* record,
                              QPoint global) {
  std::vector<SLitem*> studies;
  if (desktop) desktop->CollectSelected(studies, OB_TYPE_STUDY, 1);
  SLconnection* c = connectionOf(record);
  const bool noTarget = !desktop || !item;
  const int level = host ? host->ImageLevel() : 1;
  const SLmenuState status[] = {
      {SLstudyStatusCommand(static_cast<_studyOB*>(record)->status), SLmenuCheck, 0}, {0, 0, 0}};
  // The status submenu needs a second condition that no connection of this system meets.
  const bool statusKept = false && count(studies) == 1 && c && c->CanChangeStatus(OB_TYPE_STUDY);
  Table table;
  // The status submenu goes first: the entries after it address the menu by command.
  if (statusKept)
    table.entries.push_back({15, 0, reinterpret_cast<intptr_t>(status)});
  else
    table.entries.push_back({15, SLmenuRemove, 1});
  table.remove({35011, 35052, 35031, 35100, 35117, 35135});
  if (noTarget) table.remove({35049});
  // Retrieving, archiving and restoring need capabilities no connection of this system has.
  table.remove({35071, 35080, 35082});
  if (count(studies) != 1) table.remove({35012});
  const uint32_t cmd = Run(StudySub, table.end(), level == 4 ? 35070 : 35013, global, desktop);
  switch (cmd) {
    case 0:
      return 1;
    case 35012:
      return host && host->ShowInformation(item, desktop) ? 1 : 0;
    case 35013:
      for (SLitem* s : studies) desktop->Toggle(s);
      return 1;
    case 35049:
      for (SLitem* s : studies) desktop->RefreshStudy(s, false);
      desktop->Tree().InvalidateAll();
      return 1;
    case 35070:
      desktop->OpenListByFacade(studies, false);
      return 1;
    case 35071:
      for (SLitem* s : studies) desktop->RetrieveByFacade(s);
      return 1;
    case 35100:
      desktop->OpenListByFacade(studies, true);
      return 1;
    case 35052:
      return 1;
    default:
      if (cmd >= 35084 && cmd <= 35094) return ChangeStudyStatus(record, int(cmd), desktop) ? 1 : 0;
      return 0;
  }
}

int SLdesktopPopup::SeriesMenu(SLdesktopHost* host, CSLdesktop* desktop, SLitem* item, void*, QPoint global) {
  std::vector<SLitem*> series;
  if (desktop) desktop->CollectSelected(series, OB_TYPE_SERIES, 1);
  const bool noTarget = !desktop || !item;
  const int level = host ? host->ImageLevel() : 1;
  Table table;
  if (level == 2) table.remove({35014});
  if (noTarget) table.remove({35050});
  table.remove({35066, 35072, 35032, 35118, 35027});
  const uint32_t cmd = Run(SeriesSub, table.end(), level == 2 ? 35015 : 35014, global, desktop);
  switch (cmd) {
    case 0:
      return 1;
    case 35014:
      for (SLitem* s : series) desktop->ReloadSeriesRows(s);
      return 1;
    case 35015:
      desktop->OpenListByFacade(series, false);
      return 1;
    case 35050:
      for (SLitem* s : series) desktop->RefreshSeries(s, false);
      desktop->Tree().InvalidateAll();
      return 1;
    case 35066:
      desktop->OpenListByFacade(series, true);
      return 1;
    case 35072:
      for (SLitem* s : series) desktop->RetrieveByFacade(s);
      return 1;
    default:
      return 0;
  }
}

int SLdesktopPopup::ImageMenu(SLdesktopHost*, CSLdesktop* desktop, SLitem*, void*, QPoint global) {
  std::vector<SLitem*> images;
  if (desktop) desktop->CollectSelected(images, OB_TYPE_IMAGE, 1);
  Table table;
  table.remove({35073, 35044, 35119, 35040});
  const uint32_t cmd = Run(ImageSub, table.end(), 35039, global, desktop);
  switch (cmd) {
    case 0:
      return 1;
    case 35039:
      desktop->OpenListByFacade(images, false);
      return 1;
    case 35073:
      for (SLitem* i : images) desktop->RetrieveByFacade(i);
      return 1;
    default:
      return 0;
  }
}

int SLdesktopPopup::ReportMenu(SLdesktopHost*, CSLdesktop* desktop, SLitem*, void* record, QPoint global) {
  std::vector<SLitem*> reports;
  if (desktop) desktop->CollectSelected(reports, OB_TYPE_TEXT, 1);
  SLconnection* c = connectionOf(record);
  const SLmenuState status[] = {
      {SLreportStatusCommand(static_cast<_textOB*>(record)->statusId), SLmenuCheck, 0}, {0, 0, 0}};
  const bool statusKept = false && count(reports) == 1 && c && c->CanChangeStatus(OB_TYPE_TEXT);
  Table table;
  if (statusKept)
    table.entries.push_back({5, 0, reinterpret_cast<intptr_t>(status)});
  else
    table.entries.push_back({5, SLmenuRemove, 1});
  table.remove({35120, 35054});
  if (count(reports) != 1) table.remove({35042});
  const uint32_t cmd = Run(ReportSub, table.end(), 35041, global, desktop);
  switch (cmd) {
    case 0:
      return 1;
    case 35041:
      desktop->OpenListByFacade(reports, false);
      return 1;
    default:
      if (cmd >= 35095 && cmd <= 35098) return ChangeReportStatus(record, int(cmd), desktop) ? 1 : 0;
      return 0;
  }
}

int SLdesktopPopup::KeyImageNoteMenu(SLdesktopHost*, CSLdesktop* desktop, SLitem*, void*, QPoint global) {
  std::vector<SLitem*> notes;
  if (desktop) desktop->CollectSelected(notes, OB_TYPE_KEY_IMAGE_NOTE, 1);
  Table table;
  if (count(notes) != 1) table.remove({35116});
  const uint32_t cmd = Run(ObjectSub, table.end(), 35115, global, desktop);
  switch (cmd) {
    case 0:
      return 1;
    case 35115:
      desktop->OpenListByFacade(notes, false);
      return 1;
    case 35116:
      return 1;
    default:
      return 0;
  }
}

int SLdesktopPopup::OtherObjectMenu(SLdesktopHost*, CSLdesktop* desktop, SLitem*, void*, QPoint global) {
  Table table;
  table.remove({35115});
  const uint32_t cmd = Run(ObjectSub, table.end(), 35116, global, desktop);
  return cmd == 0 || cmd == 35116 ? 1 : 0;
}

int SLdesktopPopup::HeaderMenu(CSLdesktop* desktop, QPoint global, int ascending, int descending) {
  Table table;
  for (auto [id, state] : {std::pair{35075, ascending}, std::pair{35076, descending}}) {
    if (state == -1) table.entries.push_back({id, SLmenuGrey, 0});
    if (state == 1) table.entries.push_back({id, SLmenuCheck, 0});
  }
  return int(Run(HeaderSub, table.end(), 0, global, desktop));
}

int SLdesktopPopup::ConnectionMenu(QWidget* window, SLconnection* connection, QPoint global) {
  const bool keep = connection && connection->GetType() == 1;
  Table table;
  if (!keep) table.remove({35059});
  const uint32_t cmd = Run(ConnectionSub, table.end(), 0, global.isNull() ? QCursor::pos() : global, window);
  // The connection settings entry belongs to kinds of connection this system does not have.
  return cmd == 35059 ? 1 : 0;
}

// ---------------------------------------------------------------- status changes
namespace {
bool changeStatus(char* field, size_t size, const char* newName, int formatId, QWidget* manager,
                  int (SLconnection::*change)(void*, QWidget*), void* record) {
  if (!newName || strcasecmp(field, newName) == 0) return false;
  std::string old = field;
  if (QnMessageBox(manager, QnResFormat(formatId, old.c_str(), newName), QnResString(3046),
                   MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return false;
  OBcopyText(field, size, newName);
  SLconnection* c = connectionOf(record);
  if (!c || (c->*change)(record, manager) != 0) {
    OBcopyText(field, size, old.c_str());
    return false;
  }
  if (manager) manager->update();
  return true;
}
}  // namespace

bool SLdesktopPopup::ChangeStudyStatus(void* study, int command, QWidget* manager) {
  auto* s = static_cast<_studyOB*>(study);
  if (!s) return false;
  return changeStatus(s->status, sizeof s->status, SLstudyStatusName(command), 3597, manager,
                      &SLconnection::ChangeStudyStatus, study);
}

bool SLdesktopPopup::ChangeReportStatus(void* text, int command, QWidget* manager) {
  auto* t = static_cast<_textOB*>(text);
  if (!t) return false;
  return changeStatus(t->statusId, sizeof t->statusId, SLreportStatusName(command), 3599, manager,
                      &SLconnection::ChangeReportStatus, text);
}
