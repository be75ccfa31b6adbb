/*
 * Forwards plain function calls to the selection window, its study desktop and its connections.
 * The functions that take a manager accept null and answer with a failure value or do nothing, and
 * those that reach the desktop also check that it exists. SLcreate and SLdestroy frame the rest: a
 * window that was created holds the code page until it is destroyed. Several functions give
 * constant answers and leave their arguments unused.
 */
#include "SLfacade.h"

#include "BAcodepage.h"
#include "OB.h"
#include "OBobjects.h"
#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLdesktop.h"
#include "SLerrors.h"
#include "SLmanager.h"

bool SLcreate(CSLmanager** manager, QWidget* mainFrame, bool centreOnScreen) {
  // The output is cleared before anything can fail, so a caller never reads an old pointer after a
  // false result.
  if (!manager) return false;
  *manager = nullptr;
  auto* m = new CSLmanager(mainFrame, centreOnScreen);
  if (!m->Create()) {
    delete m;
    return false;
  }
  *manager = m;
  // The code page is acquired only once the window exists. A failed creation therefore needs no
  // release, and SLdestroy must be called once for each success.
  BAcodepage::acquire();
  return true;
}

bool SLdestroy(CSLmanager* manager) {
  // Null counts as destroyed already and must not release the code page, since no acquire belongs
  // to it.
  if (!manager) return true;
  BAcodepage::release();
  delete manager;
  return true;
}

bool SLisVisible(CSLmanager* m) { return m && m->isVisible(); }
bool SLhide(CSLmanager* m) { return m ? m->Hide() : false; }
bool SLshowWindow(CSLmanager* m) { return m ? m->ShowWindow() : false; }
// Only the value 1 asks for the window to be shown; any other flag refreshes it as it is.
bool SLshow(CSLmanager* m, int showFlag) { return m ? m->Refresh(showFlag == 1) : false; }

void SLsetItemFactory(CSLmanager* m, SLitemFactory* factory) {
  if (m && m->Desktop()) m->Desktop()->SetItemFactory(factory);
}
void SLsetReportsWanted(CSLmanager* m, int flag) {
  if (m) m->SetReportsWanted(flag);
}
bool SLrevealItemByNumber(CSLmanager* m, int32_t number) { return m && m->Desktop() && m->Desktop()->RevealItemByNumber(number); }
SLitem* SLfindItem(CSLmanager* m, int32_t number) { return m && m->Desktop() ? m->Desktop()->FindItemByNumber(number) : nullptr; }
void SLrefreshItem(CSLmanager* m, SLitem* item, bool repaintAll) {
  if (m && m->Desktop()) m->Desktop()->RefreshItem(item, repaintAll);
}
bool SLremoveItem(CSLmanager* m, SLitem* item) { return m && m->Desktop() && m->Desktop()->RemoveItem(item); }
// The desktop reports success as 0, which is turned into true here; SLselectItem does the same.
bool SLopenItem(CSLmanager* m, SLitem* item) { return m && m->Desktop() && item && m->Desktop()->OpenByFacade(item, false) == 0; }
bool SLselectItem(CSLmanager* m, SLitem* item) { return m && m->Desktop() && item && m->Desktop()->SelectByFacade(item) == 0; }
bool SLselectItemOfType(CSLmanager* m, const OBheader* record) {
  if (!m || !m->Desktop() || !record) return false;
  // The record is first mapped to its tree item; a record that has no item in the tree gives false
  // and leaves the selection alone.
  SLitem* item = m->Desktop()->FindItemOfRecord(record);
  return item && m->Desktop()->SelectByFacade(item) == 0;
}
// The level is the one the desktop holds as its drag level, so the call has a meaning only after a
// drag has set it.
bool SLopenDraggedItems(CSLmanager* m, int sortIndex, int firstKey) {
  return m && m->Desktop() && m->Desktop()->OpenLevelItems(m->Desktop()->DragLevel(), sortIndex, firstKey);
}
bool SLdesktopLevelAction(CSLmanager* m, int sortIndex, int firstKey) { return SLopenDraggedItems(m, sortIndex, firstKey); }

bool SLgetCurrentStudy(CSLmanager* m, _studyOB** study) {
  if (!study) return false;
  *study = nullptr;
  if (!m) return false;
  auto* chosen = SLrecordAs<_studyOB>(m->ModalSelect(OB_TYPE_STUDY, 3119));
  if (!chosen) return false;
  // The caller owns both references and must give both back. The patient may be absent, in which
  // case only the study gained one.
  DBaddRef(chosen);
  if (auto* patient = chosen->patient) DBaddRef(patient);
  *study = chosen;
  return true;
}

void SLrefreshStudyOfRecord(CSLmanager* m, const _studyOB* study) {
  if (!m || !m->Desktop() || !study) return;
  // A study that is not in the tree is ignored; nothing is added for it.
  if (SLitem* item = m->Desktop()->FindItemOfRecord(SLheader(study))) m->Desktop()->RefreshStudy(item, false);
}

bool SLisStudyLevel(CSLmanager* m) { return m && m->IsStudyLevel(); }
void SLsetTreeOption(CSLmanager*, void*) {}
void SLsetDesktopOption(CSLmanager*, int) {}

int SLopenUri(CSLmanager* m, const char* uri, bool showErrors, bool taggedOnly) {
  // A null manager has its own failure code here, as 0 cannot be used for it without looking like
  // success.
  return m ? m->OpenUri(uri, showErrors, taggedOnly) : -74;
}

bool SLopenDicomDirPath(CSLmanager* m, const char* folder) {
  // A folder without a file set makes no connection.
  if (!m || !folder || !*folder || CSLmanager::DicomDirFile(folder).empty()) return false;
  SLconnectionList* list = SLconnectionList::GetInstance();
  // The order matters: the connection is created, then made the manager's current one, and only
  // then does the refresh with flag 1 show the window with it. The result is that of the refresh,
  // so false can also mean that the window did not refresh.
  SLconnection* c = list ? list->CreateTemporaryDicomDir(folder) : nullptr;
  if (!c) return false;
  m->SetCurrentDicomDir(c);
  return SLshow(m, 1);
}

int SLopenDicomDirFolder(CSLmanager* m, const char* folder, bool showErrors) {
  return m ? m->OpenDicomDirFolder(folder, showErrors) : SL_ERR_NO_CONNECTION;
}
std::string SLlastErrorText(CSLmanager* m) { return m ? m->LastErrorText().toStdString() : std::string(); }
bool SLhasFileConnection(CSLmanager* m) { return m && m->HasFileConnection(); }

bool SLautoConnect(CSLmanager* m) { return m && m->AutoConnect(false); }
int SLopenFile(CSLmanager* m, const char* path, int flag) { return m ? m->OpenFile(path, flag) : -1; }
void SLimportFiles(CSLmanager* m, QWidget* parent) {
  if (m) m->ImportFiles(parent);
}
void SLimportFromFileConnection(CSLmanager* m) {
  if (m) m->ImportFromFileConnection();
}
void SLonCommand35026(CSLmanager* m) { SLimportFromFileConnection(m); }

bool SLcanModify(SLconnection* c, int32_t type) { return c && c->CanModify(type); }
bool SLcanDelete(SLconnection* c, int32_t type) { return c && c->CanDelete(type); }
bool SLconnectionQuery78(SLconnection*, int32_t) { return true; }
void SLconnectionCall25(SLconnection*, int32_t) {}
// Kind 2 is the only source offered; every other number is refused.
bool SLisSourceKindAvailable(int32_t kind) { return kind == 2; }
void SLconnectionCall30(int32_t connectionId, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  // The reserved operation does nothing, whether or not a connection has the id.
  if (SLconnectionList* list = SLconnectionList::Peek()) (void)list->FindById(connectionId);
}

bool SLstubFalse(CSLmanager*) { return false; }
bool SLstubTrue(CSLmanager*, intptr_t) { return true; }
bool SLstubFalse2(CSLmanager*, intptr_t, intptr_t) { return false; }
void* SLstubNull(CSLmanager*) { return nullptr; }
// No question is put to the user: the flag passed in is the answer, and any nonzero value
// confirms.
bool SLaskConfirm3132(CSLmanager*, int flag) { return flag != 0; }
bool SLaskConfirm3729(CSLmanager*, int flag) { return flag != 0; }
void SLshowDicomConsole(CSLmanager*) {}
