/*
 * Forwards the viewer's selection calls to a CSLmanager, handing it to each SL function as the
 * first argument. Create obtains the manager and Destroy gives it up; manager_ is the only state
 * the methods share. Apart from Create, Destroy and the drop overload of OpenDraggedItems, the
 * methods pass manager_ on without testing it, so before Create and after Destroy the SL functions
 * receive null.
 */
#include "ZVselectionWindow.h"

#include "SLfacade.h"
#include "SLitem.h"
#include "SLmanager.h"

// After an earlier Destroy, this call finds manager_ null and does nothing.
ZVselectionWindow::~ZVselectionWindow() { Destroy(); }

bool ZVselectionWindow::Create(QWidget* mainFrame, bool centreOnScreen) {
  // A repeated Create keeps the existing manager and ignores both arguments. If Qt has deleted the
  // manager meanwhile, the guarded pointer reads null and a new one is made.
  if (manager_) return true;
  // SLcreate needs a plain pointer to fill, which a QPointer can't offer. Storing it only on
  // success leaves manager_ null after a failure, so Create can be tried again.
  CSLmanager* m = nullptr;
  if (!SLcreate(&m, mainFrame, centreOnScreen)) return false;
  manager_ = m;
  return true;
}
void ZVselectionWindow::Destroy() {
  if (!manager_) return;
  CSLmanager* m = manager_;
  // Cleared before SLdestroy, so a call that comes back here during the teardown sees no manager
  // and a nested Destroy returns at once.
  manager_ = nullptr;
  SLdestroy(m);
}
bool ZVselectionWindow::IsVisible() { return SLisVisible(manager_); }
void ZVselectionWindow::ShowWindow() { SLshowWindow(manager_); }
void ZVselectionWindow::Hide() { SLhide(manager_); }
void ZVselectionWindow::Show(int showFlag) { SLshow(manager_, showFlag); }
bool ZVselectionWindow::StartHidden() { return SLstubTrue(manager_, 0); }
bool ZVselectionWindow::HasWorklist() { return SLstubFalse(manager_); }
void ZVselectionWindow::SetReportsWanted(bool on) { SLsetReportsWanted(manager_, on ? 1 : 0); }
void ZVselectionWindow::SetTreeAnimation(void* animation) { SLsetTreeOption(manager_, animation); }
int ZVselectionWindow::OpenUri(const std::string& uri, bool showErrors, bool taggedOnly) {
  return SLopenUri(manager_, uri.c_str(), showErrors, taggedOnly);
}
bool ZVselectionWindow::OpenDicomDirPath(const std::string& folder) { return SLopenDicomDirPath(manager_, folder.c_str()); }
int ZVselectionWindow::OpenDicomDirFolder(const std::string& folder, bool showErrors) {
  return SLopenDicomDirFolder(manager_, folder.c_str(), showErrors);
}
std::string ZVselectionWindow::LastErrorText() { return SLlastErrorText(manager_); }
bool ZVselectionWindow::HasFileConnection() { return SLhasFileConnection(manager_); }
void ZVselectionWindow::AutoConnect() { SLautoConnect(manager_); }
int ZVselectionWindow::OpenFile(const std::string& path, int flag) { return SLopenFile(manager_, path.c_str(), flag); }
void ZVselectionWindow::ImportFiles(QWidget* parent) { SLimportFiles(manager_, parent); }
void ZVselectionWindow::ImportFromFileConnection() { SLimportFromFileConnection(manager_); }
void ZVselectionWindow::ShowDicomConsole() { SLshowDicomConsole(manager_); }
bool ZVselectionWindow::ShowNextStudy(bool) { return SLstubNull(manager_) != nullptr; }
// Same call as Show(0).
void ZVselectionWindow::Refresh() { SLshow(manager_, 0); }
void ZVselectionWindow::SetItemFactory(SLitemFactory* factory) { SLsetItemFactory(manager_, factory); }
bool ZVselectionWindow::RevealItemByNumber(int number) { return SLrevealItemByNumber(manager_, number); }
SLitem* ZVselectionWindow::FindItem(int number) { return SLfindItem(manager_, number); }
void ZVselectionWindow::RefreshItem(SLitem* item, bool repaintAll) { SLrefreshItem(manager_, item, repaintAll); }
bool ZVselectionWindow::RemoveItem(SLitem* item) { return SLremoveItem(manager_, item); }
bool ZVselectionWindow::OpenItem(SLitem* item) { return SLopenItem(manager_, item); }
bool ZVselectionWindow::SelectItem(SLitem* item) { return SLselectItem(manager_, item); }
bool ZVselectionWindow::SelectItemOfType(const OBheader* record) { return SLselectItemOfType(manager_, record); }
bool ZVselectionWindow::OpenDraggedItems(int sortIndex, int firstKey) { return SLopenDraggedItems(manager_, sortIndex, firstKey); }
bool ZVselectionWindow::OpenDraggedItems(const SLdesktopHost* desktop, int screen, int cell) {
  // The drag names the desktop's host; a drag of another selection window (or a stale one) opens nothing.
  if (!manager_ || desktop != static_cast<const SLdesktopHost*>(manager_.data())) return false;
  // The cell goes before the screen, matching sortIndex and firstKey in the other overload: a drop
  // on screen 0, cell 1 passes 1, 0.
  return SLopenDraggedItems(manager_, cell, screen);
}
void ZVselectionWindow::SetDesktopOption(int value) { SLsetDesktopOption(manager_, value); }
bool ZVselectionWindow::GetCurrentStudy(_studyOB** study) {
  // Starts as null so that the caller's pointer is always overwritten with a defined value. A null
  // study asks for the result alone.
  _studyOB* chosen = nullptr;
  const bool ok = SLgetCurrentStudy(manager_, &chosen);
  if (study) *study = chosen;
  return ok;
}
void ZVselectionWindow::RefreshStudyOf(_studyOB* study) { SLrefreshStudyOfRecord(manager_, study); }
bool ZVselectionWindow::IsStudyLevel() { return SLisStudyLevel(manager_); }
