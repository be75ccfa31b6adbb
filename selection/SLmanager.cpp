/*
 * Runs the selection window: a non-modal dialog around one desktop tree that loads patients from
 * connections, opens DICOMDIR folders and URIs, and can also serve as a modal picker of one
 * record. Create has to succeed before the window is used, since it builds the tree and registers
 * the listeners that the destructor removes. Connections deliver patients as linked chains; each
 * record is detached, interned, shown by the desktop and then given to OBobjectFree. Image, series
 * and patient requests look in the tree first and ask the connection on a miss. Failures travel as
 * return codes, with their text in lastErrorText_.
 */
#include "SLmanager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QTabBar>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "BAcodepage.h"
#include "BAmd5.h"
#include "OB.h"
#include "OBobjects.h"
#include "QnShell.h"
#include "QnUIappConfig.h"
#include "QnUIcommandIds.h"
#include "QnUIconfig.h"
#include "QnUser.h"
#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLdisplayConfig.h"
#include "SLerrors.h"
#include "SLobjectInfo.h"
#include "SLparam.h"
#include "SLquery.h"
#include "SLrecords.h"
#include "SLsettings.h"
#include "SLuri.h"
#include "SYvolume.h"

namespace fs = std::filesystem;

namespace {

// Empty until SetDriveEnumerator fills it; AutoConnect and OnMountTableChanged fall back to
// SystemDrives while it is empty.
CSLmanager::DriveEnumerator& driveEnumerator() {
  static CSLmanager::DriveEnumerator e;
  return e;
}

// Without a registry the value is dropped silently: the setting then holds for the running window
// and is not stored.
void writeDword(const char* name, uint32_t v) {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (reg) reg->WriteDword(kSLsettingsKey, name, v);
}

// The file set's index in a folder: "DICOMDIR", else a name that differs only in case (discs are
// often mounted with lower-case names).
std::string dicomDirIn(std::string root) {
  // An empty root has to stop here, because the next step would turn it into "/" and search the
  // file system's root.
  if (root.empty()) return {};
  if (root.back() != '/') root += '/';
  std::string exact = root + "DICOMDIR";
  if (::access(exact.c_str(), R_OK) == 0) return exact;
  // With an error code the iterator does not throw when the folder cannot be opened; the loop
  // simply finds nothing.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root, ec)) {
    std::string n = e.path().filename().string();
    // "dicomdir" and "Dicomdir;1" (the version suffix of ISO 9660 discs) match, "DICOMDIR.bak"
    // does not. The length test comes first so that substr(8) is never asked of a shorter name.
    if (n.size() >= 8 && strncasecmp(n.c_str(), "DICOMDIR", 8) == 0 && (n.size() == 8 || n.substr(8) == ";1") &&
        ::access(e.path().c_str(), R_OK) == 0)
      return e.path().string();
  }
  // The empty string means "no readable index here"; callers use it as their test for a DICOMDIR
  // folder.
  return {};
}

// A null item gives -1, so a lookup that failed can be compared with a wanted type without a test
// of its own.
int32_t typeOf(const SLitem* item) { return item ? item->GetObjectType() : -1; }

}  // namespace

std::string CSLmanager::DicomDirFile(const std::string& folder) { return dicomDirIn(folder); }

// ---------------------------------------------------------------- life

CSLmanager::CSLmanager(QWidget* mainFrame, bool centreOnScreen)
    : QDialog(mainFrame),
      centreOnScreen_(centreOnScreen),
      settings_(std::make_shared<QnUIconfig::Settings<SLsettings>>()) {
  setObjectName(QStringLiteral("SelectionWindow"));
  setModal(false);
  setProperty("qnDialogId", IDD);
}

// Stops with false at the first part that is not available. The two observer flags record how far
// it came, so that the destructor takes back just the registrations that were made.
bool CSLmanager::Create() {
  setWindowTitle(QnResString(3117));
  // The display settings.
  displayConfig_ = SLdisplayConfig::Instance();
  if (!displayConfig_) return false;
  displayConfig_->AddListener(&CSLmanager::ConfigListener, this);
  configObserver_ = true;
  // The connection list.
  connections_ = SLconnectionList::GetInstance();
  if (!connections_) return false;
  connections_->AddRef();
  // The observer is registered before Init, so an event raised while the list initialises already
  // reaches ConnectionListener.
  connections_->AddObserver(this, &CSLmanager::ConnectionListener);
  connectionObserver_ = true;
  connections_->Init(true, this);
  // Image Level: missing or 0 means 1; any other value is kept as it is.
  imageLevel_ = settings_->Get().imageLevel;
  SetLevelChecks();

  separator_ = new QFrame(this);
  separator_->setFrameShape(QFrame::HLine);
  separator_->setProperty("qnCtrlId", IDC_SEPARATOR);
  tabs_ = new QTabBar(this);
  tabs_->setProperty("qnCtrlId", IDC_TABS);
  desktop_ = new CSLdesktop(this);
  if (!desktop_->InitTree(this)) return false;
  tabs_->insertTab(0, QnResString(3001));
  // tabKinds_ runs parallel to the tab bar: slot i names the kind of the tab at position i.
  // InsertTab and RemoveTab must change both together.
  tabKinds_[0] = TabDesktop;
  // The page stays hidden until Layout has given it its place; SelectDesktopTab then shows it.
  desktop_->HidePage();
  Layout(true);
  SelectDesktopTab();
  // Connected after the first tab is in, so that building the bar does not trigger it. destroyed_
  // keeps a signal that arrives during destruction away from the desktop.
  QObject::connect(tabs_, &QTabBar::currentChanged, this, [this](int pos) {
    if (!destroyed_) SelectDesktopTab(TabKindAt(pos));
  });
  // Exactly 1 in the configuration selects mode 1; a missing entry or another number gives mode 0.
  DBsetFileOpenPatientKeyMode(QnUIappConfig::Instance().GetInt(APP_FILE_OPEN_PATIENT_KEY, 0) == 1 ? 1 : 0);

  mountWatch_ = std::make_unique<sys::MountWatch>();
  // An invalid watch is no failure of Create: the window works, and media are then looked for on
  // command instead of by notification.
  if (mountWatch_->valid()) {
    mountNotifier_ = new QSocketNotifier(mountWatch_->fd(), QSocketNotifier::Exception, this);
    QObject::connect(mountNotifier_, &QSocketNotifier::activated, this, [this] {
      // A wake-up of the notifier is not yet taken for a change; changed() has to confirm it
      // before the drives are scanned.
      if (mountWatch_->changed(0)) OnMountTableChanged();
    });
  }
  return true;
}

CSLmanager::~CSLmanager() {
  destroyed_ = true;
  if (modalLoop_) modalLoop_->exit(0);
  autoConnections_.clear();
  // Deleted by hand rather than left to Qt, which deletes child widgets after this body has run.
  // The tree would then outlive the references to the connection list and the display settings
  // released below.
  delete desktop_;
  desktop_ = nullptr;
  // Listeners go before the references are released: they were registered with this window's
  // pointer and would otherwise be called for a window that no longer exists.
  if (configObserver_ && displayConfig_) displayConfig_->RemoveListener(&CSLmanager::ConfigListener, this);
  if (connectionObserver_ && connections_) connections_->RemoveObserver(this, &CSLmanager::ConnectionListener);
  if (displayConfig_) displayConfig_->Release();
  if (connections_) connections_->Release();
}

// ---------------------------------------------------------------- tabs

int CSLmanager::TabCount() const { return tabs_ ? tabs_->count() : 0; }

int CSLmanager::TabKindAt(int position) const {
  // The tab bar answers -1 as its current index when it has no tabs; that, a position past the
  // table and an empty slot are all taken as the desktop tab.
  if (position < 0 || position >= 3 || tabKinds_[position] == TabNone) return TabDesktop;
  return tabKinds_[position];
}

// Adds an optional tab once; a kind already in the table is left alone, so repeated notices from
// the display settings do no harm.
void CSLmanager::InsertTab(int kind) {
  for (int k : tabKinds_)
    if (k == kind) return;
  // Tabs stand in the order of their kinds.
  int pos = 0;
  // The position is one past the last slot holding a smaller kind. For kinds a < b < c and slots
  // {a, c, none}, inserting b gives position 1; c then moves to slot 2.
  for (int i = 0; i < 3; ++i)
    if (tabKinds_[i] != TabNone && tabKinds_[i] < kind) pos = i + 1;
  // Tested before the shift below, which would otherwise push the kind in the last slot out of the
  // table while its tab stayed in the bar.
  if (TabCount() >= 3) return;
  for (int i = 2; i > pos; --i) tabKinds_[i] = tabKinds_[i - 1];
  tabKinds_[pos] = kind;
  // Inserting and selecting can emit currentChanged, which would run SelectDesktopTab in the
  // middle of this change.
  const QSignalBlocker block(tabs_);
  tabs_->insertTab(pos, QnResString(kind == TabOptional0 ? 3000 : 3204));
  // The first tab stays the selected one.
  tabs_->setCurrentIndex(0);
}

void CSLmanager::RemoveTab(int kind) {
  for (int i = 0; i < 3; ++i) {
    if (tabKinds_[i] != kind) continue;
    {
      // The inner block ends the signal blocking as soon as the bar is done. Removing a tab may
      // change the current index, which would otherwise call back into the window.
      const QSignalBlocker block(tabs_);
      tabs_->removeTab(i);
      tabs_->setCurrentIndex(0);
    }
    // Closes the gap: {a, b, c} without b becomes {a, c, none}. The last slot is emptied
    // afterwards because the shift leaves a second copy of it.
    for (int j = i; j < 2; ++j) tabKinds_[j] = tabKinds_[j + 1];
    tabKinds_[2] = TabNone;
    return;
  }
}

void CSLmanager::SelectDesktopTab(int) {
  // Whatever kind is named, the first tab is the one selected.
  if (tabs_) {
    // This runs from the tab bar's own currentChanged as well; without the blocker, setting the
    // index back to 0 would emit the signal again and re-enter here.
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(0);
  }
  if (desktop_) desktop_->ShowPage();
  desktopShown_ = true;
  update();
}

void CSLmanager::ConfigListener(void* self, SLdisplayConfig*, intptr_t code) {
  // The notices carry their value in the upper bits: code & 0xFF, value >> 8.
  auto* m = static_cast<CSLmanager*>(self);
  // For example 0x103 is notice 3 with value 1 and inserts the first optional tab, while 0x003
  // carries value 0 and removes it. Other notices are ignored.
  const int notice = int(code & 0xFF);
  const intptr_t value = code >> 8;
  if (notice == 3) value ? m->InsertTab(TabOptional0) : m->RemoveTab(TabOptional0);
  else if (notice == 4) value ? m->InsertTab(TabOptional1) : m->RemoveTab(TabOptional1);
}

// Keeps the state of the import entries, which IsMenuEntryEnabled and UpdateCommand read. With
// several file connections the one that reported last decides.
void CSLmanager::ConnectionListener(void* self, SLconnectionList*, const SLconnectionEvent& e) {
  auto* m = static_cast<CSLmanager*>(self);
  if (e.kind == 3 && e.connection && e.connection->GetType() == SLconnection::TypeFile)
    m->fileEntriesEnabled_ = e.connection->IsActive();
}

bool CSLmanager::IsMenuEntryEnabled(int id) const {
  if (id == ID_SL_IMPORT_FILES || id == ID_SL_IMPORT_FILE_CONNECTION) return fileEntriesEnabled_;
  return true;
}

// ---------------------------------------------------------------- layout and showing

void CSLmanager::Layout(bool restoreSize) {
  // Create asks for the stored size; the other callers pass false and arrange the children within
  // the present size.
  if (restoreSize) {
    int h = 0, w = 0;
    QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
    std::string text;
    if (reg && reg->ReadString(kSLsettingsKey, "Dialog Size", text)) {
      // The stored text is height, caret, width: "600^800" is 600 high and 800 wide.
      const size_t caret = text.find('^');
      bool ok1 = false, ok2 = false;
      if (caret != std::string::npos) {
        h = QString::fromStdString(text.substr(0, caret)).toInt(&ok1);
        w = QString::fromStdString(text.substr(caret + 1)).toInt(&ok2);
      }
      // Both flags start as false, so a text without a caret and one with a part that is not a
      // number end alike in 350 by 450.
      if (!ok1 || !ok2) h = 350, w = 450;
    } else {
      // Nothing stored yet: three quarters of the first screen, for instance 1440 by 810 on a
      // screen of 1920 by 1080.
      const QnRect r = QnScreenRect(0);
      h = r.height() * 3 / 4;
      w = r.width() * 3 / 4;
    }
    // A stored zero or negative number still gives a window of at least one pixel each way.
    setGeometry(0, 0, std::max(w, 1), std::max(h, 1));
    resize(std::max(w, 1), std::max(h, 1));
    if (centreOnScreen_ && QnScreenCount() > 1) QnCenterWindowOnScreen(this, 0);
    else CentreUnlessOnScreen();
  }
  // What is left for the tree. The prompt takes its share from the top and the buttons from the
  // bottom before the tabs are placed.
  QRect client = rect();
  // Laid out also while the window is hidden (the choice shows it afterwards): isHidden, not isVisible.
  if (choicePrompt_ && !choicePrompt_->isHidden()) {
    const int w = client.width() - 20;
    // The prompt wraps its words, so its height depends on the width. A prompt 40 high starts at 6
    // and moves the top of the rest to 50, leaving a gap of 4.
    const int h = std::max(choicePrompt_->sizeHint().height(), choicePrompt_->heightForWidth(w));
    choicePrompt_->setGeometry(10, 6, w, h);
    client.setTop(h + 10);
  }
  if (choiceButtons_ && !choiceButtons_->isHidden()) {
    const int h = choiceButtons_->sizeHint().height();
    choiceButtons_->setGeometry(10, client.bottom() - h - 6, client.width() - 20, h);
    // The 12 are 6 pixels below the buttons and 6 between them and the tree.
    client.setBottom(client.bottom() - h - 12);
  }
  if (separator_) separator_->setGeometry(0, client.top(), client.width(), 2);
  QRect usable = client.adjusted(0, 3, 0, 0);
  QRect tabArea = usable.adjusted(5, 5, -5, -5);
  if (tabs_) tabs_->setGeometry(tabArea.left(), tabArea.top(), tabArea.width(), tabs_->sizeHint().height());
  // The page begins under the tab row; a bar without tabs takes no height away from it.
  const int tabRow = tabs_ && tabs_->count() > 0 ? tabs_->tabRect(0).height() : 0;
  if (desktop_) desktop_->Layout(QRect(tabArea.left(), tabArea.top() + tabRow, tabArea.width(), tabArea.height() - tabRow).adjusted(5, 5, -5, -5));
}

// Centres over the visible owner, or else on the free area of the screen. An owner centred at
// (960, 540) puts a window of 800 by 600 at (560, 240). Without a valid area the window stays
// where it is.
void CSLmanager::CentreUnlessOnScreen() {
  if (centreOnScreen_) return;
  QWidget* owner = parentWidget();
  const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
  if (over.isValid()) move(over.center() - QPoint(width() / 2, height() / 2));
}

void CSLmanager::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // False matters here: restoring the stored size would undo the very resize being handled.
  if (!destroyed_) Layout(false);
}

// Hides without ending a modal choice; ID_SL_HIDE does both. Already hidden counts as success.
bool CSLmanager::Hide() {
  if (isVisible()) hide();
  update();
  return true;
}

// Places the window just when it comes up from hidden, so one that is already on screen stays
// where the user moved it.
bool CSLmanager::ShowWindow() {
  if (!isVisible()) {
    Layout(false);
    CentreUnlessOnScreen();
    showNormal();
  }
  return true;
}

// Empties the tree and reads the current DICOMDIR and the opened folders again. Removable media
// are only marked as not loaded; the next AutoConnect reads them.
bool CSLmanager::Refresh(bool show) {
  CSLdesktop::WaitCursor wait;
  if (show && displayConfig_ && displayConfig_->NewSelectA() && !isVisible()) {
    Layout(false);
    CentreUnlessOnScreen();
    showNormal();
  }
  // loadedDigest is kept on purpose: AutoConnect compares it with the medium then present, and a
  // different one makes it reset the connection before reading.
  for (auto& e : autoConnections_) {
    e->digest.clear();
    e->loaded = false;
  }
  if (desktop_) desktop_->Clear();
  if (currentDicomDir_) LoadPatients(currentDicomDir_);
  // The current DICOMDIR has been loaded just above; skipping it avoids a second query for the
  // same patients.
  for (SLconnection* c : openedFolders_)
    if (c != currentDicomDir_) LoadPatients(c);
  if (displayConfig_) displayConfig_->GetSearchType();
  SelectDesktopTab();
  return true;
}

void CSLmanager::closeEvent(QCloseEvent* e) {
  // Closing hides; a running modal choice ends without a result.
  e->ignore();
  OnCommand(ID_SL_HIDE);
}
// Escape arrives here through QDialog. The base version would hide the dialog and leave the event
// loop of ModalSelect running.
void CSLmanager::reject() { OnCommand(ID_SL_HIDE); }

void CSLmanager::keyPressEvent(QKeyEvent* e) {
  // Enter opens the selection wherever the focus is in the window (the tab bar, the window itself):
  // the dialog has no default button that would take it.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
    OnOK();
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}
// The base version is not called, so opening the selection does not close the window.
void CSLmanager::accept() { OnOK(); }

void CSLmanager::OnOK() {
  if (desktop_ && TabKindAt(tabs_ ? tabs_->currentIndex() : 0) == TabDesktop) desktop_->OpenSelected();
}

// ---------------------------------------------------------------- modal choice

void CSLmanager::ShowChoiceControls(bool show, int promptStringId) {
  // The prompt and buttons are made at the first modal choice and afterwards just shown and
  // hidden.
  if (show && !choicePrompt_) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("choicePrompt"));
    label->setWordWrap(true);
    choicePrompt_ = label;
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->setObjectName(QStringLiteral("choiceButtons"));
    connect(box, &QDialogButtonBox::accepted, this, [this] { ConfirmChoice(); });
    connect(box, &QDialogButtonBox::rejected, this, [this] { EndModal(0); });
    choiceButtons_ = box;
  }
  // A request to hide controls that were never made ends here; past this point both exist.
  if (!choicePrompt_) return;
  if (show) static_cast<QLabel*>(choicePrompt_)->setText(QnResString(promptStringId));
  choicePrompt_->setVisible(show);
  choiceButtons_->setVisible(show);
  // The tree's area shrinks or grows with these controls, and Layout counts them by their hidden
  // state, so it has to run after the visibility is set.
  Layout(false);
}

// Takes the OK of a modal choice. Both panes are asked for items of wantedType_, and an item
// selected in both counts once, which is why duplicates are dropped before the count.
void CSLmanager::ConfirmChoice() {
  std::vector<SLitem*> chosen;
  for (int pane = 0; pane < 2 && desktop_; ++pane) {
    std::vector<SLitem*> shown;
    desktop_->CollectSelected(shown, wantedType_, pane);
    for (SLitem* i : shown)
      if (std::find(chosen.begin(), chosen.end(), i) == chosen.end()) chosen.push_back(i);
  }
  // Exactly one item is needed: none, two or more, or one the desktop turns down leads to the
  // beep, and the loop in ModalSelect keeps running.
  if (chosen.size() == 1 && desktop_->TakeModalChoice(chosen[0])) return;
  // Nothing of the wanted kind is selected: the choice goes on, and the prompt says what it waits for.
  QApplication::beep();
}

// Lets the user pick one record of the given type and returns when EndModal stops the nested event
// loop. Null means the choice was cancelled or gave nothing of that type. The pointer is the tree
// item's record; no copy is made here.
OBheader* CSLmanager::ModalSelect(int32_t type, int titleStringId) {
  setWindowTitle(QnResString(titleStringId));
  // The prompt that goes with the title says what the choice is for and how to make it.
  ShowChoiceControls(true, titleStringId == 3119 ? 3782 : 3783);
  // ConfirmChoice filters by this while the loop runs; it goes back to -1 at the end.
  wantedType_ = type;
  if (desktop_) desktop_->CollapseToLevel(type);
  QWidget* owner = parentWidget();
  // The dialog itself is non-modal, so the owner is blocked by hand. Its former state is
  // remembered so that an owner that was already disabled is not enabled afterwards.
  const bool ownerWasEnabled = owner && owner->isEnabled();
  if (ownerWasEnabled) owner->setEnabled(false);
  // Has to follow the disabling of the owner, which passes on to child widgets and so to this
  // dialog.
  setEnabled(true);
  if (!isVisible()) {
    Layout(false);
    CentreUnlessOnScreen();
    showNormal();
  }
  // Cleared before the loop starts, so the result of an earlier choice cannot be taken for this
  // one.
  modalResult_ = 0;
  QEventLoop loop;
  // Points to a loop on the stack. It is cleared right after exec, and EndModal tests it, so a
  // late call does not reach a loop that is gone.
  modalLoop_ = &loop;
  inModal_ = true;
  loop.exec(QEventLoop::DialogExec);
  inModal_ = false;
  modalLoop_ = nullptr;
  if (destroyed_) return nullptr;
  ShowChoiceControls(false, 0);
  if (ownerWasEnabled) {
    owner->setEnabled(true);
    owner->activateWindow();
  }
  OBheader* answer = nullptr;
  SLitem* choice = desktop_ ? desktop_->ModalChoice() : nullptr;
  // The desktop's choice counts only together with a non-zero result and the right type; after a
  // cancel an item it still names is ignored.
  if (modalResult_ != 0 && choice && choice->GetObjectType() == type) answer = choice->GetObject();
  setWindowTitle(QnResString(3117));
  wantedType_ = -1;
  return answer;
}

// The result is stored before the loop is told to stop, since ModalSelect reads it next. A
// successful choice hides the window; with 0 the window stays as it is, and ID_SL_HIDE has hidden
// it already. Without a running loop just the result and the hiding remain.
void CSLmanager::EndModal(int result) {
  modalResult_ = result;
  if (result != 0) Hide();
  if (modalLoop_) modalLoop_->exit(result);
}

// ---------------------------------------------------------------- commands

void CSLmanager::SetLevelChecks() {
  // The three checks stand for levels 1, 2 and 4 in this order. Another stored value, such as 3,
  // leaves all of them unchecked.
  levelChecks_[0] = imageLevel_ == 1;
  levelChecks_[1] = imageLevel_ == 2;
  levelChecks_[2] = imageLevel_ == 4;
}

void CSLmanager::SetImageLevel(int level) {
  // Choosing the present level again writes nothing to the registry.
  if (imageLevel_ == level) return;
  imageLevel_ = level;
  SetLevelChecks();
  writeDword("Image Level", uint32_t(level));
}

void CSLmanager::SetReportsWanted(int flag) {
  reportsWanted_ = flag;
  if (desktop_) desktop_->SetReportsWanted(flag != 0);
}

// True means the id is known here, not that the action succeeded; the results of loading,
// connecting and importing are not passed on.
bool CSLmanager::OnCommand(int id) {
  switch (id) {
    case ID_SL_COLLECT_IMAGES: {
      std::vector<OBheader*> images;
      if (desktop_) desktop_->CollectSelectedRecords(images, OB_TYPE_IMAGE, -1);
      return true;
    }
    case ID_SL_COLLECT_REPORTS: {
      std::vector<OBheader*> reports;
      if (desktop_) desktop_->CollectSelectedRecords(reports, OB_TYPE_TEXT, -1);
      return true;
    }
    case ID_SL_HIDE:
      Hide();
      // EndModal(0) does not hide the window, so both calls are needed for a hide during a modal
      // choice.
      if (inModal_) EndModal(0);
      return true;
    case ID_SL_IMPORT_FILES: ImportFiles(this); return true;
    case ID_SL_IMPORT_FILE_CONNECTION: ImportFromFileConnection(); return true;
    case ID_SL_IMAGE_LEVEL_2: SetImageLevel(2); return true;
    case ID_SL_IMAGE_LEVEL_1: SetImageLevel(1); return true;
    case ID_SL_IMAGE_LEVEL_4: SetImageLevel(4); return true;
    case ID_SL_AUTO_CONNECT: AutoConnect(true); return true;
    case ID_SL_REFRESH: Refresh(true); return true;
    case ID_SL_KEEP_OPENED:
      keepOpened_ = !keepOpened_;
      writeDword("Keep Opened", keepOpened_ ? 1 : 0);
      return true;
    // The menu's entries that do nothing here.
    case ID_SL_INERT_35016: case ID_SL_STUDY_MODIFY: case ID_SL_INERT_35018: case ID_SL_INERT_35019:
    case ID_SL_INERT_35020: case ID_SL_INERT_35113: case ID_SL_INERT_3048: case ID_SL_INERT_35023:
    case ID_SL_INERT_35024: case ID_SL_INERT_35029: case ID_SL_INERT_35037: case ID_SL_INERT_35038:
    case ID_SL_INERT_35046: case ID_SL_INERT_35047: case ID_SL_INERT_35051: case ID_SL_INERT_35055:
    case ID_SL_INERT_35063: case ID_SL_INERT_35099: case ID_SL_INERT_35130: case ID_SL_INERT_35033:
    case ID_SL_INERT_35034: case ID_SL_INERT_35035: case ID_SL_INERT_35045: case ID_SL_INERT_35053:
    case ID_SL_NONE: case ID_SL_INERT_35125: case ID_SL_INERT_35126: case ID_SL_INERT_35127:
    case ID_SL_INERT_35128: case ID_SL_INERT_35129:
      return true;
    default: return false;
  }
}

// Answers the state of a menu entry; either pointer may be null. An id without a case of its own
// is enabled and unchecked.
void CSLmanager::UpdateCommand(int id, bool* enabled, bool* checked) {
  bool e = true, c = false;
  switch (id) {
    case ID_SL_INERT_35016: case ID_SL_INERT_35018: case ID_SL_INERT_35019: case ID_SL_INERT_35020:
    case ID_SL_INERT_35113: case ID_SL_COLLECT_IMAGES: case ID_SL_COLLECT_REPORTS:
      e = false;
      break;
    case ID_SL_STUDY_MODIFY: {
      // Disabled unless proven otherwise: it takes the desktop tab, a selected study and a
      // connection that allows changes. With several studies selected the first one decides.
      e = false;
      if (desktop_ && TabKindAt(tabs_->currentIndex()) == TabDesktop) {
        std::vector<SLitem*> studies;
        desktop_->CollectSelected(studies, OB_TYPE_STUDY, -1);
        if (!studies.empty())
          if (SLconnection* conn = studies.front()->GetConnection()) e = conn->CanModify(OB_TYPE_STUDY);
      }
      break;
    }
    case ID_SL_KEEP_OPENED: c = keepOpened_; break;
    case ID_SL_IMAGE_LEVEL_1: c = levelChecks_[0]; break;
    case ID_SL_IMAGE_LEVEL_2: c = levelChecks_[1]; break;
    case ID_SL_IMAGE_LEVEL_4: c = levelChecks_[2]; break;
    case ID_SL_IMPORT_FILES: case ID_SL_IMPORT_FILE_CONNECTION: e = fileEntriesEnabled_; break;
    default: break;
  }
  if (enabled) *enabled = e;
  if (checked) *checked = c;
}

// ---------------------------------------------------------------- removable media

void CSLmanager::SetDriveEnumerator(DriveEnumerator enumerator) { driveEnumerator() = std::move(enumerator); }

std::vector<SLmediaDrive> CSLmanager::SystemDrives() {
  std::vector<SLmediaDrive> out;
  for (const sys::RemovableVolume& v : sys::removableVolumes()) {
    SLmediaDrive d;
    d.root = v.mountPoint;
    // AutoConnect recognises a known medium by comparing roots as text, so "/media/disc" is always
    // written "/media/disc/".
    if (d.root.empty() || d.root.back() != '/') d.root += '/';
    d.optical = v.optical;
    d.removable = !v.optical;
    out.push_back(d);
  }
  return out;
}

// Stands for the medium in a drive: the MD5 of its index file, so another disc at the same mount
// point can be told apart. Empty when the entry is no DICOMDIR connection or no index can be read.
std::string CSLmanager::DicomDirDigest(const AutoConnection& entry) {
  if (!entry.connection || entry.connection->GetType() != SLconnection::TypeDicomDir) return {};
  const std::string file = dicomDirIn(entry.root);
  if (file.empty()) return {};
  return BAmd5::hexOfFile(file.c_str());
}

// Connects and loads every removable or optical drive that holds a DICOMDIR. The quiet flag
// suppresses the message about finding none; a failed query still shows its own. Returning false
// in the loop leaves the remaining drives untouched.
bool CSLmanager::AutoConnect(bool waitCursor, bool quiet) {
  std::unique_ptr<CSLdesktop::WaitCursor> wait;
  if (waitCursor) wait = std::make_unique<CSLdesktop::WaitCursor>();
  const std::vector<SLmediaDrive> drives = driveEnumerator() ? driveEnumerator()() : SystemDrives();
  std::vector<std::string> roots;
  for (const SLmediaDrive& d : drives) {
    // An enumerator may list fixed drives too; those are passed over.
    if (!(d.removable || d.optical) || d.root.empty()) continue;
    if (!dicomDirIn(d.root).empty()) roots.push_back(d.root);
  }
  if (roots.empty()) {
    if (!quiet) QnMessageBox(this, QnResString(3717), QnResString(3039), MB_OK | MB_ICONWARNING);
    return false;
  }
  for (const std::string& root : roots) {
    AutoConnection* entry = nullptr;
    for (auto& e : autoConnections_)
      if (e->root == root) entry = e.get();
    if (entry) {
      // With digest A loaded and A still in the drive, nothing is read again. With B found
      // instead, the old rows go, the connection is reset, and the load below stores B as
      // loadedDigest. An empty loadedDigest means nothing was loaded from this root so far.
      const std::string digest = DicomDirDigest(*entry);
      // Another medium than the one last loaded: its patients go and the connection reads it afresh.
      if (!entry->loadedDigest.empty() && digest != entry->loadedDigest) {
        // After a Refresh the entry is not marked as loaded and the tree has been cleared already,
        // so there are no rows to hide.
        if (entry->loaded && desktop_) desktop_->HideConnectionItems(entry->connection);
        entry->loaded = false;
        entry->loadedDigest.clear();
        entry->connection->Reset(this);
      }
      entry->digest = digest;
    } else {
      SLconnection* c = connections_ ? connections_->CreateTemporaryDicomDir(root.c_str()) : nullptr;
      if (!c) return false;
      auto made = std::make_unique<AutoConnection>();
      made->connection = c;
      made->root = root;
      made->digest = DicomDirDigest(*made);
      // The plain pointer is taken before the move and stays valid, because the vector holds
      // pointers and the entry itself does not move.
      entry = made.get();
      autoConnections_.push_back(std::move(made));
    }
    showNormal();
    SelectDesktopTab();
    if (!entry->loaded) {
      // A refused query also counts as loaded, since LoadPatients answers true for it. The entry
      // is read again after a Refresh or when another medium is found.
      entry->loaded = true;
      entry->loadedDigest = entry->digest;
      if (!LoadPatients(entry->connection)) return false;
    }
  }
  return true;
}

// Unmounting a disc changes the table as well. Looking for an index first keeps AutoConnect from
// being started for nothing; one hit is enough, as AutoConnect goes through all drives itself.
void CSLmanager::OnMountTableChanged() {
  const std::vector<SLmediaDrive> drives = driveEnumerator() ? driveEnumerator()() : SystemDrives();
  for (const SLmediaDrive& d : drives)
    if ((d.removable || d.optical) && !dicomDirIn(d.root).empty()) {
      AutoConnect(false, true);
      return;
    }
}

// False stands for a missing connection alone. The code of a failed query is not handed on;
// callers that need it use LoadPatientsOf.
bool CSLmanager::LoadPatients(SLconnection* connection) {
  if (!connection) return false;
  // A refused query has shown its message; the tree still opens at its first row.
  if (LoadPatientsOf(connection, true) != 0) ShowFirstRow(nullptr);
  return true;
}

// Selects the given row alone and scrolls to it; null means the first row of the tree, and an
// empty tree is left as it is.
void CSLmanager::ShowFirstRow(SLitem* item) {
  if (!desktop_) return;
  // Loading expands each patient in turn, which scrolls to the last one: the list starts at the top.
  if (!item) item = static_cast<SLitem*>(desktop_->Tree().GetFirstItem());
  if (!item) return;
  desktop_->Tree().SelectOnly(item);
  desktop_->Tree().EnsureVisible(item);
}

// ---------------------------------------------------------------- outside objects

int CSLmanager::Report(bool showErrors, int code, const char* text) {
  // The text is stored in lastErrorText_ whether or not a box is wanted, so a quiet caller can
  // still read the reason. Callers return the answer directly as their own result.
  QWidget* over = showErrors ? this : nullptr;
  if (text) SLformatErrorMessage(lastErrorText_, code, {qnArg(text)});
  else SLformatErrorMessage(lastErrorText_, code, {});
  return SLshowErrorMessage(over, code, lastErrorText_);
}

// Takes the address of the pointer because interning may put another record in its place, or null
// on failure. The caller must go on with the new value and free that one.
bool CSLmanager::ShowPatientRecord(_patientOB** patient, bool intern, bool fetchNewSeries) {
  if (!patient) return false;
  if (intern) {
    if (!*patient) return false;
    *patient = SLinternPatient(*patient);
    if (!*patient) return false;
  }
  return ShowPatient(*patient, fetchNewSeries);
}

bool CSLmanager::ShowPatient(_patientOB* patient, bool fetchNewSeries) {
  if (!desktop_) return false;
  const bool ok = desktop_->ShowPatient(patient, fetchNewSeries);
  if (ok) SelectDesktopTab();
  return ok;
}

bool CSLmanager::ShowStudy(_studyOB* study, bool fetchNewSeries, bool open, bool taggedOnly, int sortIndex, int firstKey) {
  return desktop_ && desktop_->ShowStudy(study, fetchNewSeries, open, taggedOnly, sortIndex, firstKey);
}

// Takes over the whole chain; the caller must not use it afterwards. A patient whose first image
// is already in the tree is not added again: its record is freed and the existing image is opened.
void CSLmanager::AddPatients(OBheader* chain) {
  for (OBheader* p = chain; p;) {
    // The successor is read first and the links are cut on both sides, so that interning or
    // freeing this patient does not touch the rest of the chain.
    OBheader* next = p->next;
    p->next = p->prev = nullptr;
    if (next) next->prev = nullptr;
    auto* patient = reinterpret_cast<_patientOB*>(p);
    SLitem* found = nullptr;
    // The first image of the first series of the first study speaks for the whole patient. Without
    // one, the patient goes straight to interning.
    if (patient->studies && patient->studies->series && patient->studies->series->images) {
      char path[4096];
      SLimageFilePath(SLheader(patient->studies->series->images), path, sizeof path);
      if (path[0] && desktop_) found = desktop_->FindImageByPath(path, 30000);
    }
    if (found) {
      OBobjectFree(p);
      if (typeOf(found) == OB_TYPE_IMAGE) desktop_->OpenImage(found, false);
    } else if (_patientOB* kept = SLinternPatient(patient)) {
      ShowPatient(kept, false);
      // The desktop has the record by now; this gives back what SLinternPatient returned, as
      // LoadPatientsOf does.
      OBobjectFree(kept);
    }
    p = next;
  }
}

SLconnection* CSLmanager::FirstFileConnection() const {
  if (!connections_) return nullptr;
  SLconnectionIteration it;
  connections_->Begin(it, SLconnection::TypeFile, -1);
  return it.current;
}

// Returns -1 for a missing path or file connection without storing a text; OpenUri then supplies
// one for the code.
int CSLmanager::OpenFile(const char* path, int) {
  // The file connections of this system offer no file operation of their own.
  if (!path || !FirstFileConnection()) return -1;
  return SL_ERR_NOT_SUPPORTED;
}

void CSLmanager::ImportFiles(QWidget* parent) {
  SLconnection* c = FirstFileConnection();
  if (!c) return;
  OBheader* chain = nullptr;
  int count = 0;
  // A failed query and one without patients both end quietly here; a chain that is delivered
  // passes to AddPatients, which frees it.
  if (c->QueryPatients(nullptr, &chain, &count, parent ? parent : this) == 0 && chain) AddPatients(chain);
}

void CSLmanager::ImportFromFileConnection() {
  // Without a file connection (the only kind that imports) there is nothing to do.
  (void)FirstFileConnection();
}

// Finds the item of a UID by type and, unless the connection is null, by connection. The last hit
// is handed back to FindByUID to carry the search on, since the same UID may stand under another
// connection.
SLitem* CSLmanager::FindUidItem(const char* uid, int32_t type, SLconnection* connection) {
  if (!desktop_) return nullptr;
  SLitem* hit = nullptr;
  while ((hit = desktop_->FindByUID(uid, -1, hit, true))) {
    // FindByUID answers any item of the UID: walk the patient's items of the wanted type.
    if (typeOf(hit) == type && (!connection || hit->GetConnection() == connection)) return hit;
    // The hit has the UID but not the wanted type or connection, so the search climbs to the
    // patient and looks down from there for the type.
    SLitem* root = hit;
    while (root->Parent()) root = root->Parent();
    if (SLitem* typed = root->FindByUID(uid, type))
      if (!connection || typed->GetConnection() == connection) return typed;
  }
  return nullptr;
}

// Finds the connection of a folder by building a URI and letting each DICOMDIR connection judge it
// with AcceptsUri, instead of comparing paths here. Null when the folder is not connected or the
// URI does not parse.
SLconnection* CSLmanager::ConnectedFolder(const std::string& folder) const {
  if (!connections_) return nullptr;
  SLuriParser probe;
  if (!probe.Parse(("dicomdir:" + folder).c_str())) return nullptr;
  for (int i = 0; i < connections_->Count(); ++i) {
    SLconnection* c = connections_->At(i);
    if (c && c->GetType() == SLconnection::TypeDicomDir && c->GetParameters() && c->GetParameters()->AcceptsUri(probe))
      return c;
  }
  return nullptr;
}

// Looks at the top rows alone. It tells a connection that has been read from one that merely
// exists, which is how OpenDicomDirFolder decides whether to query.
bool CSLmanager::HasItemsOf(SLconnection* c) const {
  if (!desktop_) return false;
  for (auto* r = static_cast<SLitem*>(desktop_->Tree().GetFirstItem()); r; r = r->Next())
    if (r->GetConnection() == c) return true;
  return false;
}

// Queries all patients of a connection and shows them. Returns 0 or the query's code, with the
// connection's message kept in lastErrorText_; a patient that cannot be interned is skipped and
// the others follow.
int CSLmanager::LoadPatientsOf(SLconnection* c, bool showErrors) {
  OBheader* chain = nullptr;
  int count = 0;
  const int rc = c->QueryPatients(nullptr, &chain, &count, showErrors ? this : nullptr);
  if (rc != 0) {
    lastErrorText_ = c->GetLastErrorText();
    return rc;
  }
  SLwaitBox box(this, 3006);
  for (OBheader* p = chain; p;) {
    OBheader* next = p->next;
    // Each patient is taken out of the chain before it is interned and freed, which is why the
    // successor was saved first.
    p->next = p->prev = nullptr;
    if (next) next->prev = nullptr;
    if (_patientOB* kept = SLinternPatient(SLrecordAs<_patientOB>(p))) {
      ShowPatient(kept, true);
      OBobjectFree(kept);
    }
    p = next;
  }
  ShowFirstRow(nullptr);
  return 0;
}

// Connects a folder if needed, reads it if it has no rows yet and brings its patients to the
// front. A folder already read is not queried again. Returns 0 or an error code.
int CSLmanager::OpenDicomDirFolder(const char* path, bool showErrors) {
  lastErrorText_.clear();
  if (!path || !*path) return Report(showErrors, SL_ERR_NO_FOLDER, "");
  std::error_code ec;
  // Makes the path absolute and resolves dots as text, so "/media/x/../cd/" becomes "/media/cd/";
  // the trailing slash goes below, except for the root itself.
  fs::path folder = fs::absolute(fs::path(path), ec).lexically_normal();
  if (ec) folder = path;
  std::string shown = folder.string();
  while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  // A DICOMDIR file stands for its folder.
  if (fs::is_regular_file(folder, ec)) {
    const std::string name = folder.filename().string();
    // Compares the first eight letters without regard to case, so "dicomdir;1" is accepted too.
    if (strncasecmp(name.c_str(), "DICOMDIR", 8) != 0) return Report(showErrors, SL_ERR_NO_DICOMDIR, shown.c_str());
    folder = folder.parent_path();
    shown = folder.string();
  }
  // Two different messages: a path that does not exist, and one that exists but is no folder with
  // a readable index.
  if (!fs::exists(folder, ec)) return Report(showErrors, SL_ERR_NO_FOLDER, shown.c_str());
  if (!fs::is_directory(folder, ec) || dicomDirIn(shown).empty()) return Report(showErrors, SL_ERR_NO_DICOMDIR, shown.c_str());
  SLconnection* c = ConnectedFolder(shown);
  if (!c) {
    c = connections_ ? connections_->CreateTemporaryDicomDir(shown.c_str()) : nullptr;
    if (!c) return Report(showErrors, SL_ERR_NO_MEMORY);
  }
  if (!HasItemsOf(c)) {
    // Connected before but never (or not successfully) read: its patients are read now.
    if (const int rc = LoadPatientsOf(c, showErrors); rc != 0) {
      // The connection's own message is kept when it has one; the general text for the code fills
      // in otherwise.
      if (lastErrorText_.isEmpty()) SLformatErrorMessage(lastErrorText_, rc, {qnArg(shown.c_str())});
      return rc;
    }
    // Remembered so that Refresh reads the folder again. The current DICOMDIR is left out because
    // Refresh loads it separately, and the search prevents a second entry.
    if (c != currentDicomDir_ && std::find(openedFolders_.begin(), openedFolders_.end(), c) == openedFolders_.end())
      openedFolders_.push_back(c);
  }
  // Its patients to the front: the window shown and raised with the first of them selected.
  SelectDesktopTab();
  ShowWindow();
  raise();
  activateWindow();
  if (desktop_)
    for (auto* r = static_cast<SLitem*>(desktop_->Tree().GetFirstItem()); r; r = r->Next())
      if (r->GetConnection() == c) {
        // LoadPatientsOf has selected the first row of the whole tree; this moves the selection to
        // the first patient of this folder.
        ShowFirstRow(r);
        break;
      }
  return 0;
}

void CSLmanager::ReportUnreadableFiles(const std::vector<std::string>& files) {
  // Each entry is a path and a reason joined by the character 0x1F. An entry without it is all
  // path, with an empty reason.
  if (files.empty()) return;
  auto split = [](const std::string& line, std::string& path, std::string& reason) {
    const size_t cut = line.find('\x1f');
    path = line.substr(0, cut);
    reason = cut == std::string::npos ? std::string() : line.substr(cut + 1);
  };
  std::string path, reason;
  split(files.front(), path, reason);
  SLformatErrorMessage(lastErrorText_, SL_ERR_MISSING_FILE, {qnArg(path.c_str()), qnArg(reason.c_str())});
  // The first file is part of the message itself and up to nine follow on lines of their own. With
  // 12 files, ten are named and the last line gives the total; with exactly ten there is no such
  // line.
  constexpr size_t kListed = 10;
  for (size_t i = 1; i < files.size() && i < kListed; ++i) {
    split(files[i], path, reason);
    lastErrorText_ += QStringLiteral("\n%1: %2").arg(QString::fromStdString(path), QString::fromStdString(reason));
  }
  if (files.size() > kListed) lastErrorText_ += QStringLiteral("\n(%1 files in all)").arg(files.size());
  // OpenUri reads this after the opening is done and turns an otherwise successful result into
  // SL_ERR_MISSING_FILE.
  unreadableReported_ = true;
  if (showErrorsNow_) SLshowErrorMessage(this, SL_ERR_MISSING_FILE, lastErrorText_);
}

int CSLmanager::OpenUri(const char* uri, bool showErrors, bool taggedOnly) {
  lastErrorText_.clear();
  // ReportUnreadableFiles has no parameter for showing errors and reads this member. The former
  // value is put back so that a nested call does not change the outer one.
  const bool showBefore = showErrorsNow_;
  showErrorsNow_ = showErrors;
  unreadableReported_ = false;
  int rc = OpenUriChecked(uri, showErrors, taggedOnly);
  showErrorsNow_ = showBefore;
  if (unreadableReported_) {
    // What could be read is open; the files that could not are named.
    unreadableReported_ = false;
    // A real error keeps its own code; unreadable files replace just the 0 of success.
    return rc == 0 ? SL_ERR_MISSING_FILE : rc;
  }
  if (rc == 0) {
    // Steps that were recovered from may have left a text behind; success must not carry one. A
    // failure without a text gets one from its code and the URI.
    lastErrorText_.clear();
  } else if (lastErrorText_.isEmpty()) {
    SLformatErrorMessage(lastErrorText_, rc, {qnArg(uri ? uri : "")});
  }
  return rc;
}

// Picks the path for a URI: files and whole DICOMDIR folders need no query, while the rest is
// given to the connection that accepts the URI and split by level.
int CSLmanager::OpenUriChecked(const char* uri, bool showErrors, bool taggedOnly) {
  SLuriParser parser;
  if (!uri || !parser.Parse(uri)) return Report(showErrors, SL_ERR_BAD_URI, uri ? uri : "");
  if (parser.GetScheme() == SLuriParser::File) return OpenFile(parser.GetPath(), 1);
  if (parser.GetScheme() == SLuriParser::DicomDir && parser.GetLevel() == SLuriParser::NoLevel)
    return OpenDicomDirFolder(parser.GetPath(), showErrors);
  SLquery query;
  parser.FillQuery(query);
  SLconnection* c = connections_ ? connections_->FindByUri(parser) : nullptr;
  if (!c && parser.GetScheme() == SLuriParser::DicomDir && parser.GetPath() && connections_) {
    // A file set not connected yet (handed over by another process) is connected for the URI; a
    // folder that does not exist or holds no DICOMDIR is named in the message.
    if (const int rc = OpenDicomDirFolder(parser.GetPath(), showErrors); rc != 0) return rc;
    // Asked again because OpenDicomDirFolder answers a code, not the connection it made.
    c = connections_->FindByUri(parser);
  }
  if (!c) return Report(showErrors, SL_ERR_NO_CONNECTION, uri);
  const char* value = parser.GetValue() ? parser.GetValue() : "";
  switch (parser.GetLevel()) {
    case SLuriParser::ImageUid: return OpenImageByUid(value, c, showErrors, taggedOnly);
    case SLuriParser::SeriesUid: return OpenSeriesByUid(value, c, showErrors, taggedOnly);
    case SLuriParser::StudyUid:
    case SLuriParser::StudyId:
    case SLuriParser::AccNumber: return OpenByQuery(query, c, showErrors, taggedOnly);
    case SLuriParser::Pid: return OpenPatientByQuery(query, c, showErrors);
    default: return Report(showErrors, SL_ERR_BAD_URI, uri);
  }
}

// Opens the image from the tree if it is there; otherwise the connection fetches its patient, the
// desktop shows it, and the image is looked up a second time.
int CSLmanager::OpenImageByUid(const char* uid, SLconnection* c, bool showErrors, bool taggedOnly) {
  SLitem* item = FindUidItem(uid, OB_TYPE_IMAGE, c);
  if (!item) {
    _patientOB* patient = nullptr;
    const int rc = c->FindByImageUid(uid, &patient, showErrors ? this : nullptr);
    if (rc != 0) return rc;
    if (!patient) return Report(showErrors, -32, uid);
    // From here on p is the pointer to use: interning may replace the record or leave null, and p
    // is what gets freed.
    _patientOB* p = patient;
    ShowPatientRecord(&p, true, true);
    if (p) OBobjectFree(p);
    item = FindUidItem(uid, OB_TYPE_IMAGE, c);
    if (!item) return 0;
  }
  // Just -1 is reported as a failure here, whereas OpenSeriesByUid hands the desktop's answer on
  // unchanged.
  if (desktop_->OpenByFacade(item, taggedOnly) == -1) return Report(showErrors, -75);
  return 0;
}

int CSLmanager::OpenSeriesByUid(const char* uid, SLconnection* c, bool showErrors, bool taggedOnly) {
  // A series already in the tree is marked before it is opened. A row without a record is marked
  // and answers 0.
  if (SLitem* item = FindUidItem(uid, OB_TYPE_SERIES, c)) {
    item->OnMarkChanged(true, true);
    return item->GetObject() ? desktop_->OpenByFacade(item, taggedOnly) : 0;
  }
  _patientOB* patient = nullptr;
  const int rc = c->FindBySeriesUid(uid, &patient, showErrors ? this : nullptr);
  if (rc != 0) return rc;
  if (!patient) return Report(showErrors, -31, uid);
  // The desktop fetches the series itself: the ones that came with the patient go.
  for (auto* st = patient->studies; st; st = reinterpret_cast<_studyOB*>(st->header.next))
    for (OBheader* s : SLcutChildren(&st->header, 3)) OBobjectFree(s);
  _patientOB* p = patient;
  // Interned and shown with fetchNewSeries set, which makes up for the series removed above.
  ShowPatientRecord(&p, true, true);
  SLitem* series = FindUidItem(uid, OB_TYPE_SERIES, c);
  if (!series) {
    if (p) OBobjectFree(p);
    return Report(showErrors, -31, uid);
  }
  // The answer is kept so that the mark can be set and the patient freed before returning.
  const int opened = desktop_->OpenByFacade(series, taggedOnly);
  series->OnMarkChanged(true, true);
  if (p) OBobjectFree(p);
  return opened;
}

// A patient already found in the tree ends the work at once. Otherwise the window comes to the
// front whether or not the query succeeded, and the query's code is returned.
int CSLmanager::OpenPatientByQuery(SLquery& q, SLconnection* c, bool showErrors) {
  if (desktop_->FindByQueryInConnection(q, c, true)) return 0;
  _patientOB* patient = nullptr;
  int rc = c->FindPatientByQuery(&q, &patient, showErrors ? this : nullptr);
  if (rc == 0) {
    if (!patient) {
      rc = Report(showErrors, -29, q.GetValue());
    } else if (_patientOB* kept = SLinternPatient(patient)) {
      ShowPatient(kept, false);
      OBobjectFree(kept);
    }
  }
  SelectDesktopTab();
  ShowWindow();
  return rc;
}

// Shows the studies that answer a query. A single study is opened child by child; with several,
// the patient is expanded and the user chooses.
int CSLmanager::OpenByQuery(SLquery& q, SLconnection* c, bool showErrors, bool taggedOnly) {
  constexpr int kSeriesLimit = 9999;
  _patientOB* patient = nullptr;
  int rc = c->FindByQuery(&q, &patient, showErrors ? this : nullptr);
  if (rc != 0) return rc;
  if (!patient) return Report(showErrors, -30, q.GetValue());
  if (!patient->studies) {
    OBobjectFree(patient);
    return Report(showErrors, -31, q.GetValue());
  }
  int studyCount = 0;
  for (auto* s = patient->studies; s; s = reinterpret_cast<_studyOB*>(s->header.next)) ++studyCount;
  _studyOB* chain = SLinternStudyChain(patient->studies);
  if (!chain) return Report(showErrors, -30, q.GetValue());
  // The interned chain names its own patient, and this is the record used and freed from here on.
  _patientOB* kept = chain->patient;
  // Shown without opening, because how many studies there are decides below what is opened.
  for (auto* s = chain; s; s = reinterpret_cast<_studyOB*>(s->header.next)) ShowStudy(s, true, false, false, -1, -1);
  int result = 0;
  if (studyCount == 1) {
    SLitem* study = desktop_->FindByQueryInConnection(q, c, true);
    if (!study) {
      result = Report(showErrors, -30, q.GetValue());
    } else {
      if (SLitem* first = study->FirstChild()) first->OnMarkChanged(true, true);
      std::vector<SLitem*> children;
      // The children are listed before the first is opened, so a change of the rows during opening
      // cannot disturb the walk.
      for (SLitem* ch = study->FirstChild(); ch; ch = ch->Next()) children.push_back(ch);
      int opened = 0;
      for (SLitem* ch : children) {
        // Lets 9999 children through and stops at the next one; reaching the limit is not an
        // error, and the result stays 0.
        if (opened++ >= kSeriesLimit) break;
        if (desktop_->OpenByFacade(ch, taggedOnly) != 0) {
          // The first child that fails ends the opening; those opened before it stay open.
          result = -1;
          break;
        }
      }
    }
  } else if (SLitem* p = desktop_->FindItemOfRecord(SLheader(kept))) {
    p->OnMarkChanged(true, true);
    p->SetFocus(true);
    desktop_->ExpandItem(p, false);
    SelectDesktopTab();
    ShowWindow();
  }
  if (kept) OBobjectFree(kept);
  return result;
}

// Shows the details of a patient or study and returns true unless the dialog answers a negative
// value. Series, images, and items without a record give false with nothing shown.
bool CSLmanager::ShowInformation(SLitem* item, QWidget* parent) {
  if (!item || !item->GetObject()) return false;
  const int32_t type = item->GetObjectType();
  if (type == OB_TYPE_PATIENT)
    return SLshowPatientInformation(SLrecordAs<_patientOB>(item->GetObject()), parent ? parent : this, settings_) >= 0;
  if (type == OB_TYPE_STUDY)
    return SLshowStudyInformation(SLrecordAs<_studyOB>(item->GetObject()), parent ? parent : this, settings_) >= 0;
  return false;
}
