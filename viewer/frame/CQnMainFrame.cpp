/*
 * Runs the viewer's main window: it builds the bars and menus, tiles the series windows, drives
 * the cine and slideshow timers, and routes commands and registered messages to the active view,
 * the selection window and the reports. OnCreate loads the settings before it builds the bars and
 * starts the background reader near its end; CreateManagers and ApplyStartupBarSettings are
 * separate steps that build on its result. Tile modes are kept per screen in DisplaySession, and
 * bar visibility in a record where -1 means unknown. Shutdown stops the work, saves and releases
 * once, whether the close event or the destructor reaches it first.
 */
#include "CQnMainFrame.h"
#include "ZVshellCommand.h"
#include "CZVpopupMenuView.h"

#include "CContrastDialog.h"
#include "CLutCorrectionDialog.h"
#include "ZVpseudoColorSource.h"
#include "CZVorderNav.h"
#include "CZVviewMosaicInput.h"
#include "ZVdropDownSelectors.h"
#include "ZVirc.h"
#include "ZVdispModeFactory.h"
#include "ZVsynchro.h"

#include "BAmemoryStatus.h"
#include "CCustomToolBar.h"
#include "CQnUItableCtrl.h"
#include "QnUIcolorSelect.h"
#include "QnUItoolbarConfigFile.h"
#include "BApath.h"
#include "QnApp.h"
#include "QnDocView.h"
#include "QnResources.h"
#include "QnShell.h"
#include "QnSingleInstance.h"
#include "QnUIappConfig.h"
#include "QnUIconfig.h"
#include "QnUItoolbarFunctions.h"
#include "QnUser.h"
#include "SYprocess.h"
#include "ZVfacades.h"
#include "ZVmesFloatingBox.h"
#include "ZVregisteredMessages.h"
#include "ZVslideshow.h"
#include "ZVtoolbarTable.h"
#include "ZVfileSetChooser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstring>

namespace {
// Set by the constructor and cleared by the destructor, so instance() gives null before and after
// the frame's life and its callers have to check.
CQnMainFrame* g_frame = nullptr;
bool g_bigToolbars = false;
// Owns the installed reader. As a local static the slot is built on first use, so a reader can be
// installed before a frame exists. It stays empty if none is installed, which is why each use of
// reader() tests for null.
std::unique_ptr<ZVframeReader>& readerSlot() {
  static std::unique_ptr<ZVframeReader> r;
  return r;
}

constexpr int32_t kNoTemplateMessage = 61697;  // the framework's "cannot open" text
constexpr uint32_t WM_SYSCOMMAND_ID = 0x0112;

std::string section(const char* name) { return std::string(ZVframeSettings::kProgramKey) + "\\" + name; }

QnUIconfig::Registry* userRegistry() { return QnUIconfig::Factory::Instance().GetRegistry(); }
}  // namespace

// Messages are keyed by name, and the table is built once, on the first call. The entries for
// onNothing and for handlers that just return 0 still mark their message as handled.
const QnMsgMap<CQnMainFrame>& CQnMainFrame::messageMap() {
  static const QnMsgMap<CQnMainFrame> map = {
      {"WM_QNZV_OPENURI2", &CQnMainFrame::onOpenUri},
      {"WM_QNZV_SHOWAPP", &CQnMainFrame::onShowApp},
      {"WM_QNZV_NEWWINDOW", &CQnMainFrame::onNewWindow},
      {"WM_QNZV_CLOSEALLSERIES", &CQnMainFrame::onCloseAllSeries},
      {"WM_QNZV_CLOSEAPP", &CQnMainFrame::onCloseApp},
      {"WM_QNZV_CLOSEOTHERPATIENTS", &CQnMainFrame::onCloseOtherPatients},
      {"WM_QNZV_SHOWACTIVESERIES", &CQnMainFrame::onShowActiveSeries},
      {"WM_QNZV_TILEMODECUSTOM_SET", &CQnMainFrame::onTileModeCustom},
      {CQnUItableCtrl::kMessage, &CQnMainFrame::onTablePicked},
      {"WM_QNZV_PSEUDOCOLORCHANGED", &CQnMainFrame::onPseudoColorChanged},
      {"WM_QNZV_NEWSELECT", &CQnMainFrame::onNewSelect},
      {"WM_BGNDpixelRead_MSG", &CQnMainFrame::onBackgroundRead},
      {"WM_BGNDpixelRead_MSG_STATE", &CQnMainFrame::onBackgroundState},
      {"WM_QN_CSLmanager", &CQnMainFrame::onNothing},
      {"RUV2_UI_WM_USER", &CQnMainFrame::onNothing},
      {"WM_DDE_EXECUTE", &CQnMainFrame::onDdeExecute},
      {WM_TIMER, &CQnMainFrame::onTimer},
  };
  return map;
}

// Pairs commands with handlers and, separately, with the methods that enable or check their menu
// entries. A range entry passes the command id on to its handler, so a single command whose
// handler needs the id is written as a range from the id to itself.
const QnCmdMap<CQnMainFrame>& CQnMainFrame::commandMap() {
  using F = CQnMainFrame;
  static const QnCmdMap<CQnMainFrame> map = {
      QnCmd<F>(ID_OPENSELECTION, &F::onSelectionToggle),
      QnCmd<F>(ID_CLOSESELECTION, &F::onSelectionClose),
      QnCmd<F>(ID_FILE_IMPORT, &F::onImportFileConnection),
      QnCmd<F>(ID_SYNCHRO, &F::onSynchro),
      QnCmdUpdate<F>(ID_SYNCHRO, &F::onSynchroUI),
      QnCmdUpdate<F>(ID_SYNC_SLICES_AUTO, &F::onSynchroUI),
      QnCmdUpdate<F>(ID_SYNC_CLONE_SLICES, &F::onSynchroUI),
      QnCmdRange<F>(ID_VIEW_CONTRAST_BAR, ID_VIEW_LUT_BAR, &F::onBarToggle),
      QnCmdUpdateRange<F>(ID_VIEW_CONTRAST_BAR, ID_VIEW_LUT_BAR, &F::onBarToggleUI),
      QnCmdRange<F>(ID_VIEW_ORDER_BAR, ID_VIEW_ORDER_BAR, &F::onBarToggle),
      QnCmdUpdateRange<F>(ID_VIEW_ORDER_BAR, ID_VIEW_ORDER_BAR, &F::onBarToggleUI),
      // A toolbar's command is its bar id, as the View menu and the toolbars' context menu give it.
      QnCmdRange<F>(ID_VIEW_TOOLBAR_GRAPHIC, ID_VIEW_TOOLBAR_MOUSE, &F::onBarToggle),
      QnCmdUpdateRange<F>(ID_VIEW_TOOLBAR_GRAPHIC, ID_VIEW_TOOLBAR_MOUSE, &F::onBarToggleUI),
      QnCmd<F>(ID_ORDER_NAV_FOCUS, &F::onOrderNavFocus),
      QnCmd<F>(ID_CLOSE_ALL, &F::onCloseAll),
      QnCmd<F>(ID_WORKLIST, &F::onWorklist),
      QnCmd<F>(ID_FRAME_MINIMIZE, &F::onMinimize),
      QnCmdRange<F>(ID_REFERENCELINES_ALLRANGE, ID_REFERENCELINES_ALLRANGE, &F::onReferenceLines),
      QnCmdRange<F>(ID_REFERENCELINES_BOUNDS, ID_REFERENCELINES_BOUNDS, &F::onReferenceLines),
      QnCmdRange<F>(ID_REFERENCELINES_SHOW, ID_REFERENCELINES_SHOW, &F::onReferenceLines),
      QnCmdUpdateRange<F>(ID_REFERENCELINES_ALLRANGE, ID_REFERENCELINES_ALLRANGE, &F::onReferenceLinesUI),
      QnCmdUpdateRange<F>(ID_REFERENCELINES_BOUNDS, ID_REFERENCELINES_BOUNDS, &F::onReferenceLinesUI),
      QnCmdUpdateRange<F>(ID_REFERENCELINES_SHOW, ID_REFERENCELINES_SHOW, &F::onReferenceLinesUI),
      QnCmd<F>(ID_QNSCANNER, &F::onScanner),
      QnCmdUpdate<F>(ID_QNSCANNER, &F::onScannerUI),
      QnCmd<F>(ID_ZV_SHOW_DICOM_CONSOLE, &F::onCommand38179),
      QnCmdUpdate<F>(ID_ZV_MEMORY_PANE, &F::onMemoryPaneUI),
      QnCmdUpdate<F>(ID_ZV_STATUS_PANE, &F::onStatusPaneUI),
      QnCmd<F>(ID_ZV_TILE, &F::onTile),
      QnCmd<F>(ID_ZV_OPEN_CD_DICOMDIR, &F::onAutoConnect),
      QnCmd<F>(ID_DISPLAYPREVIOUS, &F::onSlideshowPrevious),
      QnCmd<F>(ID_DISPLAYNEXT, &F::onSlideshowNext),
      QnCmd<F>(ID_FILE_OPEN, &F::onFileOpen),
      QnCmd<F>(ID_WINDOW_NEW, &F::onWindowNew),
      QnCmdRange<F>(ID_HELP_FINDER, ID_HELP_FINDER, &F::onHelp),
      QnCmdRange<F>(ID_CONTEXT_HELP, ID_DEFAULT_HELP, &F::onHelp),
      QnCmd<F>(ID_QN_REPORT_NEW, &F::onReportNew),
      QnCmdRange<F>(ID_DEBUG_TRACE, ID_DEBUG_LAST, &F::onEmpty),
  };
  return map;
}

CQnMainFrame::CQnMainFrame() : groups_(ZVsettingsGroups::Make()) {
  g_frame = this;
  setObjectName(QStringLiteral("JRV_ZV_MAINFRM"));
  useMessageMap(this, messageMap());
  useCommandMap(this, commandMap());
  installViewCommands();
  // -1 means that nothing is recorded for a bar; such a bar is left as it was created and is not
  // saved.
  barVisibility_.fill(-1);
}

CQnMainFrame::~CQnMainFrame() {
  // Does nothing if the close event has already gone through Shutdown, which keeps its own done
  // flag.
  Shutdown();
  if (g_frame == this) g_frame = nullptr;
}

CQnMainFrame* CQnMainFrame::instance() { return g_frame; }
void CQnMainFrame::SetBigToolbars(bool on) { g_bigToolbars = on; }
bool CQnMainFrame::BigToolbars() { return g_bigToolbars; }

void CQnMainFrame::InstallReader(std::unique_ptr<ZVframeReader> reader) { readerSlot() = std::move(reader); }
ZVframeReader* CQnMainFrame::reader() { return readerSlot().get(); }

// Never less than 1, so that loops over the screens and the test for several screens also work
// when no screen is reported.
int CQnMainFrame::ScreenCount() const { return std::max(1, QnScreenCount()); }

bool CQnMainFrame::LoadFrame(const QString& title) {
  if (ScreenCount() > 1) {
    // Several screens: one frameless window over all of them.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    // Taken from the virtual screen, whose left or top can be negative when a screen lies left of
    // or above the primary one.
    const QnRect r = QnVirtualScreenRect();
    setGeometry(r.left, r.top, r.width(), r.height());
  }
  // The window list follows the Window popup, the fifth once the debug popup is pruned.
  if (!QnMDIFrame::LoadFrame(128, title, 4)) return false;
  setWindowTitle(title);
  pruneMenus();
  // The toolbars' context menu comes from the frame's menu.
  const bool several = ScreenCount() > 1;
  // No maximised child ever puts an entry in front of the menu bar here, so the bar's count as it stands
  // is its normal one (the fixed count would pick the popup after View).
  CCustomToolBar::SetContextMenuSource(this, several ? 0 : 1, 4, 999, uint32_t(GetMenu() ? GetMenu()->GetMenuItemCount() : 0));
  return true;
}

void CQnMainFrame::pruneMenus() {
  QnMenu* menu = GetMenu();
  if (!menu) return;
  // The third popup goes first. The two handled below stand before it, so their positions 0 and 1
  // do not shift.
  if (menu->GetMenuItemCount() > 2) menu->RemoveMenu(2, MF_BYPOSITION);
  if (QnMenu* first = menu->GetSubMenu(0)) {
    for (uint32_t id : {38033u, 38175u, 38069u, 38157u, 38179u}) first->RemoveMenu(id, MF_BYCOMMAND);
    first->TidySeparators();
  }
  if (QnMenu* second = menu->GetSubMenu(1)) {
    for (uint32_t id : {38088u, 38181u, 38161u, 38151u}) second->RemoveMenu(id, MF_BYCOMMAND);
    second->TidySeparators();
  }
  DrawMenuBar();
}

// Follows the MFC convention: 0 lets the window live, -1 makes its creation fail. Only the status
// bar and the toolbars can cause that; a dialog bar that cannot be built is left out.
int CQnMainFrame::OnCreate() {
  LoadSettings();
  LoadBarVisibility();
  // The cine tick: the processor-level test of older systems has no meaning here.
  cineTickMs_ = 20;
  GetMDIClient()->setBackground(QBrush(Qt::black));
  ZVinstallMdiAreaMenu(this);
  // The measurements' floating boxes open over this window and report on its status bar.
  ZVmesSetMainWindow(this);

  if (!CreateStatusBar({ID_SEPARATOR, ID_SEPARATOR, ID_ZV_STATUS_PANE, ID_ZV_MEMORY_PANE, ID_INDICATOR_CAPS,
                        ID_INDICATOR_NUM, ID_INDICATOR_SCRL}))
    return -1;
  // The pane's id and style are read and written back unchanged, so only the width becomes 16.
  // That pane shows the single turning character while the background reader is busy.
  uint32_t id = 0, style = 0;
  int width = 0;
  GetStatusBar()->GetPaneInfo(1, id, style, width);
  GetStatusBar()->SetPaneInfo(1, id, style, 16);
  sizeMemoryPane();

  EnableDocking(CBRS_ALIGN_ANY);
  if (!createToolbars()) return -1;
  createDialogBars();

  // Full tile mode is passed on as 0 by 0, the pair for which TileIconFor has an icon of its own.
  int32_t rows = 1, columns = 1;
  DisplaySession::GetTileMode(0, rows, columns);
  if (DisplaySession::IsFullTileMode(0)) rows = columns = 0;
  setTileImage(rows, columns);

  // The reader gets this window's handle for its messages. It starts after the status bar has been
  // built, since its state message writes into pane 1.
  if (ZVframeReader* r = reader()) r->Start(hwnd());
  if (QnStatusBar* sb = GetStatusBar()) {
    const int pane = sb->CommandToIndex(ID_ZV_STATUS_PANE);
    if (pane >= 0) sb->SetPaneText(pane, QString());
  }
  return 0;
}

// Builds a bar for each table row that the layout file also describes. A missing file is no error,
// but one bar that cannot be created makes the whole step fail, and with it OnCreate.
bool CQnMainFrame::createToolbars() {
  QnUItoolbarConfigFile layout;
  // Without a layout file the frame has no toolbars.
  if (!layout.Load()) return true;
  const std::string barStateKey = "Software\\TAVELIN\\QnZV";
  std::map<std::string, CCustomToolBar*> byName;
  const ZVtoolbarRow* rows = ZVtoolbarTable();
  for (int i = 0; i < ZV_TOOLBAR_COUNT; ++i) {
    const ZVtoolbarRow& r = rows[i];
    const QnUItoolbarConfigFile::ToolbarDesc_t* desc = layout.FindToolbar(r.name);
    // The slot in toolbars_ stays null for a row the layout does not name, so every later use of a
    // slot has to test it.
    if (!desc) continue;
    auto* bar = new CCustomToolBar(this);
    bar->SetLayoutVersion(2);
    if (!bar->Create(this, r.barId, uint32_t(g_bigToolbars ? r.bigBitmap : r.smallBitmap),
                     QString::fromStdString(barStateKey), QString::fromLatin1(r.registryKey), desc, r.commands)) {
      delete bar;
      return false;
    }
    bar->setWindowTitle(QnResString(r.titleId));
    bar->onDropDown([this](uint32_t id, const QRect& rect) { onToolbarDropDown(id, rect); });
    toolbars_[i] = bar;
    byName[r.name] = bar;
  }
  if (CCustomToolBar* std = toolbars_[ZV_TB_STANDARD]) {
    std->SetDropDownButton(ID_ZV_TILE);
    std->SetDropDownButton(ID_ZV_FIT);
  }
  if (CCustomToolBar* gr = toolbars_[ZV_TB_GRAPHIC]) {
    for (uint32_t id : {38149u, 38146u, 38138u}) gr->SetDropDownButton(id);
    gr->SetDropDownButton(ID_GRCHGCOLOR);
  }
  for (int row : {ZV_TB_GRAPHIC, ZV_TB_PROCESSING})
    if (CCustomToolBar* b = toolbars_[row]) {
      // The index is negative when the bar has no such button, which depends on the layout file.
      const int at = b->CommandToIndex(ID_MESTAC);
      if (at >= 0) b->DeleteButton(at);
    }
  // Docking waits until all bars exist, because the layout arranges them together by name. The
  // menu images come after that, as they are taken from the buttons just loaded.
  layout.DockToolbars(this, byName);
  WrapToolBars();
  giveMenuImages(GetMenu());
  DrawMenuBar();
  return true;
}

void CQnMainFrame::giveMenuImages(QnMenu* menu) {
  // The menu bar's entries show the images of the toolbar buttons with the same command; the commands
  // that only the menus carry take theirs from the image list of menu commands.
  if (!menu) return;
  // Popups are followed recursively. Entries without an id, such as separators, are passed over,
  // and a command without an image keeps its entry as it is.
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    const QnMenuItem& it = menu->items()[size_t(i)];
    if (it.sub) {
      giveMenuImages(it.sub.get());
    } else if (it.id) {
      const QIcon image = QnCommandImage(it.id);
      if (!image.isNull()) menu->SetItemIcon(uint32_t(i), MF_BYPOSITION, image);
    }
  }
}

// Opens the panel for a button's arrow, just below the button. Each branch keeps its state in the
// frame or in DisplaySession, so the next panel starts from the last choice even when there is no
// active view.
void CQnMainFrame::onToolbarDropDown(uint32_t id, const QRect& screenRect) {
  if (id == ID_GRCHGCOLOR) {
    // color_ holds red in the low byte, then green, then blue, as a Win32 COLORREF does: red 255,
    // green 128, blue 0 is 0x0080FF. Unpacking here and packing below have to keep the same order.
    const QColor current(int(color_ & 0xFF), int((color_ >> 8) & 0xFF), int((color_ >> 16) & 0xFF));
    if (auto c = QnUIcolorSelect::Pick(screenRect.bottomLeft(), current, this)) {
      color_ = uint32_t(c->red()) | (uint32_t(c->green()) << 8) | (uint32_t(c->blue()) << 16);
      PostMessage(WM_COMMAND, ID_GRCHGCOLOR, 0);
    }
    return;
  }
  const QPoint anchor = screenRect.bottomLeft();
  if (id == ID_GRCHGTEXTSIZE || id == ID_GRCHGORIENTATION || id == ID_GRCHGWIDTH) {
    // Annotation attributes: the panel shows the current value, the choice goes to the active view.
    std::unique_ptr<ZVvalueSelectDlg> d;
    if (id == ID_GRCHGTEXTSIZE) d = std::make_unique<CZVtextSizeSelectDlg>(anchor, g_bigToolbars, this);
    else if (id == ID_GRCHGORIENTATION) d = std::make_unique<CZVarrOrientSelectDlg>(anchor, g_bigToolbars, this);
    else d = std::make_unique<CZVlineWidthSelectDlg>(anchor, g_bigToolbars, this);
    d->SetValue(id == ID_GRCHGTEXTSIZE      ? textSizeIndex_
                : id == ID_GRCHGORIENTATION ? int(arrowOrientation_)
                                            : widthIndex_);
    // DoModal gives 1 for a choice; with any other result the stored attribute stays and the view
    // hears nothing.
    if (d->DoModal() != 1) return;
    if (id == ID_GRCHGTEXTSIZE) textSizeIndex_ = d->GetValue();
    else if (id == ID_GRCHGORIENTATION) arrowOrientation_ = d->GetValue() != 0;
    else widthIndex_ = d->GetValue();
    if (QnView* v = GetActiveSeriesView()) v->SendCommand(id);
    return;
  }
  if (id == ID_ZV_FIT) {
    // Without a mosaic view the panel still opens, but the choice goes nowhere. The current mode
    // is preset only if the view has an active context.
    auto* v = dynamic_cast<CZVviewMosaicInput*>(GetActiveSeriesView());
    CZVfitModeSelectDlg d(anchor, g_bigToolbars, true, this);
    if (CIrc* a = v ? v->GetActiveIrc() : nullptr) d.SetMode(a->GetZoomMode());
    if (d.DoModal() == 1 && v) v->SetZoomMode(d.GetValue());
    return;
  }
  if (id == ID_ZV_TILE) {
    CZVtileModeSelectDlg d(anchor, g_bigToolbars, this);
    int32_t rows = 0, columns = 0;
    if (!DisplaySession::IsFullTileMode(0)) DisplaySession::GetTileMode(0, rows, columns);
    d.SetMode(rows, columns);
    if (d.DoModal() != 1) return;
    d.GetMode(&rows, &columns);
    ApplyTileModeChoice(rows, columns);
  }
}

// Gives the chosen grid to all screens if they have the same one now, otherwise only to the screen
// of the active window. Two screens at 1 by 1 both become 2 by 2; with 1 by 1 and 2 by 1, only the
// active one changes. Returns false if the choice is already in force, and then no window is
// moved.
bool CQnMainFrame::ApplyTileModeChoice(int32_t rows, int32_t columns) {
  const int count = std::min(ScreenCount(), int(DisplaySession::kScreens));
  if (count <= 0) return false;
  auto modeOf = [](int s) {
    // Full tile mode reads as 0 by 0, so it can be compared with the panel's answer like any other
    // grid.
    int32_t r = 0, c = 0;
    if (!DisplaySession::IsFullTileMode(s)) DisplaySession::GetTileMode(s, r, c);
    return std::make_pair(r, c);
  };
  bool uniform = true, same = true;
  for (int s = 0; s < count; ++s) {
    uniform = uniform && modeOf(s) == modeOf(0);
    same = same && modeOf(s) == std::make_pair(rows, columns);
  }
  int active = 0;
  if (QnMDIChildFrame* c = MDIGetActive())
    if (auto* v = dynamic_cast<ZVframeView*>(c->GetActiveView())) active = std::clamp(v->ScreenIndex(), 0, count - 1);
  if (uniform ? same : modeOf(active) == std::make_pair(rows, columns)) return false;
  // ScreenCount() is passed and not count, because SetTileMode takes exactly that number to mean
  // all screens, and count is smaller when there are more screens than DisplaySession can hold.
  SetTileMode(rows, columns, uniform ? ScreenCount() : active);
  int32_t r0 = 0, c0 = 0;
  if (!DisplaySession::IsFullTileMode(0)) DisplaySession::GetTileMode(0, r0, c0);
  setTileImage(r0, c0);
  for (int s = 0; s < count; ++s) TileWindows(s, -1);
  return true;
}

// Creates the contrast, LUT-correction and order-navigation bars. A bar whose template is missing
// or whose creation fails is skipped and its slot stays null; barForCommand then finds nothing and
// its menu entry is disabled.
void CQnMainFrame::createDialogBars() {
  // The views' pseudo-colour palettes come from the tables of lut.ini.
  ZVpseudoColorSource::Install();
  struct Bar {
    int32_t tmpl;
    uint32_t id;
    int32_t title;
    QPointer<QnDialogBar>* slot;
  };
  const Bar bars[] = {{6015, 59398, 6073, &contrastBar_}, {6016, 59399, 6074, &lutBar_}, {6024, 59400, 6076, &orderBar_}};
  for (const Bar& b : bars) {
    if (!QnResources::instance().dialog(b.tmpl)) continue;
    QnDialogBar* bar = nullptr;
    if (b.tmpl == CZVorderNavDlg::kTemplate) bar = new CZVorderNavDlg();
    else if (b.tmpl == CContrastDialog::kTemplate) {
      auto* contrast = new CContrastDialog();
      contrast->UseModelSettings(groups_.model);
      bar = contrast;
    }
    else if (b.tmpl == CLutCorrectionDialog::kTemplate) bar = new CLutCorrectionDialog();
    else bar = new QnDialogBar(b.tmpl);
    if (!bar->Create(this, CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT | CBRS_TOOLTIPS | CBRS_FLYBY, b.id)) {
      delete bar;
      continue;
    }
    bar->SetTitle(QnResString(b.title));
    bar->EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    // Each bar starts hidden. ApplyStartupBarSettings shows it later if the record says so.
    ShowControlBar(bar, false);
    *b.slot = bar;
  }
}

// Creates the selection window first, because the reports are initialised with it. Returns 0 on
// success and -1 on failure; managersCreated_ is set only at the end, and Shutdown releases the
// two only when it is set.
int CQnMainFrame::CreateManagers() {
  ZVselectionFacade& sel = ZVselection();
  if (!sel.Create(this, ScreenCount() > 1)) return -1;
  sel.SetTreeAnimation(nullptr);
  if (!sel.StartHidden() && !startWithoutSelection_) SendCommand(ID_OPENSELECTION);
  // Without a worklist the menu entry is removed altogether, not just disabled.
  if (!sel.HasWorklist()) {
    if (QnMenu* m = GetMenu()) {
      m->RemoveMenu(ID_WORKLIST, MF_BYCOMMAND);
      DrawMenuBar();
    }
  }
  const int rc = ZVreports().Init(&sel, this);
  if (rc != 1) return -1;
  sel.SetReportsWanted(true);
  managersCreated_ = true;
  return 0;
}

// Reads all settings through one registry reference. OnCreate calls this before building any bar,
// as the tile button's image, for example, depends on the tile modes read here.
void CQnMainFrame::LoadSettings() {
  QnUIconfig::RegistryRef reg(userRegistry());
  mouse_.Load(reg.get());
  ZVdispModeSettings::current().Load(reg.get());
  ZVslideshowLoadSettingsFrom(reg.get());
  session_.Load(reg.get());
  DisplaySession::LoadTileModes(reg.get());
  settings_.Load(reg.get());
  // "ShowOverlay" decides whether the images' overlay planes are drawn.
  ZVsetShowOverlays(settings_.showOverlay);
}

void CQnMainFrame::SaveSettings() {
  QnUIconfig::RegistryRef reg(userRegistry());
  settings_.Save(reg.get());
}

namespace {
// The bar id recorded at each place of the visibility record: the six toolbars, then (after an unused
// place) the contrast, LUT-correction and order-navigation bars and the status bar.
uint32_t recordedBarId(int i) {
  if (i >= 0 && i < ZV_TOOLBAR_COUNT) return ZVtoolbarTable()[i].barId;
  switch (i) {
    case 7: return 59398;
    case 8: return 59399;
    case 9: return 59400;
    case 10: return AFX_IDW_STATUS_BAR;
    // 0 marks a place that belongs to no bar, such as place 6; SaveBarVisibility leaves it out.
    default: return 0;
  }
}
}  // namespace

// Applies the record that LoadBarVisibility filled, so it has to run after the bars have been
// created. A value of 0 hides, 1 shows, and -1 leaves the bar as it is. The indexes are the places
// recordedBarId defines.
void CQnMainFrame::ApplyStartupBarSettings() {
  for (int i = 0; i < 6; ++i)
    if (toolbars_[i] && barVisibility_[i] >= 0) ShowControlBar(toolbars_[i], barVisibility_[i] != 0);
  const std::pair<int, QnControlBar*> dialogBars[] = {{7, contrastBar_.data()}, {8, lutBar_.data()}, {9, orderBar_.data()}};
  for (const auto& [i, bar] : dialogBars)
    if (bar && barVisibility_[size_t(i)] >= 0) ShowControlBar(bar, barVisibility_[size_t(i)] != 0);
  if (GetStatusBar() && barVisibility_[10] >= 0) GetStatusBar()->setVisible(barVisibility_[10] != 0);
}

void CQnMainFrame::SaveBarVisibility() const {
  // Written where the bar state lives, then carried into the configured store when that is another one.
  // The bar state is the one thing a run keeps for the next: the other settings' writes are suppressed.
  QnUIconfig::Factory& factory = QnUIconfig::Factory::Instance();
  // The former state is put back on both ways out, the early return included, so that the other
  // settings stay suppressed if they were.
  const bool suppressed = factory.IsWriteSuppressed();
  factory.SetWriteSuppressed(false);
  {
    QnUIconfig::RegistryRef reg(factory.GetCurrentUserRegistry());
    if (!reg) {
      factory.SetWriteSuppressed(suppressed);
      return;
    }
    QnUIdeleteToolbarState(QnUIconfig::kProgramKey, reg.get());
    // n counts the bars written, not the places, so the keys have no gaps: if only places 0 and 7
    // are known, they become bars 0 and 1 and the summary says 2. The loader relies on this when
    // it counts from 0 up to the summary's number.
    uint32_t n = 0;
    for (int i = 0; i < kBarRecord; ++i) {
      if (!recordedBarId(i) || barVisibility_[size_t(i)] < 0) continue;
      const std::string key = QnUItoolbarStateBarKey(QnUIconfig::kProgramKey, int(n++));
      reg->WriteDword(key, "BarID", recordedBarId(i));
      reg->WriteDword(key, "Visible", barVisibility_[size_t(i)] ? 1 : 0);
    }
    reg->WriteDword(QnUItoolbarStateSummaryKey(QnUIconfig::kProgramKey), "Bars", n);
  }
  // Runs after the block above has closed, so the reference used for writing has been given back
  // before the state is copied.
  QnUIcopyDefaultToolbarState(QnUIconfig::kProgramKey);
  factory.SetWriteSuppressed(suppressed);
}

// Reads the configured store first and the current user's store only if the first has no usable
// summary. The two are not merged: the first with a bar count from 1 to 998 decides alone.
void CQnMainFrame::LoadBarVisibility() {
  const std::string summary = QnUItoolbarStateSummaryKey(QnUIconfig::kProgramKey);
  QnUIconfig::RegistryRef configured(QnUIconfig::Factory::Instance().GetRegistry());
  QnUIconfig::RegistryRef currentUser(QnUIconfig::Factory::Instance().GetCurrentUserRegistry());
  for (QnUIconfig::RegistryRef* reg : {&configured, &currentUser}) {
    uint32_t bars = 0;
    if (!*reg || !(*reg)->ReadDwordInRange(summary, "Bars", 1, 998, bars)) continue;
    for (uint32_t n = 0; n < bars; ++n) {
      const std::string key = QnUItoolbarStateBarKey(QnUIconfig::kProgramKey, int(n));
      uint32_t id = 0, visible = 0;
      if (!(*reg)->ReadDword(key, "BarID", id) || !(*reg)->ReadDwordInRange(key, "Visible", 0, 1, visible)) continue;
      // Bars are matched by id and not by their position in the store, because the saved numbering
      // leaves out unknown places. An id that fits no place is ignored.
      for (int i = 0; i < kBarRecord; ++i)
        if (recordedBarId(i) == id) barVisibility_[size_t(i)] = int32_t(visible);
    }
    return;
  }
}

// Kind 1 deletes the full-screen toolbars, kind 2 the contrast shortcuts, display sessions and
// print templates; other values delete nothing. Only the stored keys go, and settings already
// loaded remain in force.
void CQnMainFrame::ResetConfigurationSections(int kind) {
  QnUIconfig::RegistryRef reg(userRegistry());
  if (!reg) return;
  if (kind == 1) reg->DeleteKey(section("Full screen Toolbars"));
  if (kind == 2) {
    reg->DeleteKey(section("ContrastShortcutConfigs"));
    reg->DeleteKey(section("DisplaySessionConfigs"));
    reg->DeleteKey(section("PrintTemplates"));
  }
}

// Visits only windows whose active view is a ZVframeView; a child with another view, or with none,
// is passed over.
void CQnMainFrame::forEachFrameView(const std::function<void(ZVframeView*)>& fn) const {
  for (QnMDIChildFrame* c : children())
    if (auto* v = dynamic_cast<ZVframeView*>(c->GetActiveView())) fn(v);
}

// Ends the frame's work in a fixed order: record the bars while they still exist, stop the views,
// stop the reader, close the documents and windows, then save the settings and release the
// managers. A second call returns at once.
void CQnMainFrame::Shutdown() {
  if (shutdownDone_) return;
  // A run started without the selection window does not write its bars, so the record of the last
  // normal run stays.
  if (!startWithoutSelection_) {
    for (int i = 0; i < 6; ++i) barVisibility_[i] = toolbars_[i] ? (toolbars_[i]->IsVisible() ? 1 : 0) : -1;
    barVisibility_[7] = contrastBar_ ? contrastBar_->IsVisible() : -1;
    barVisibility_[8] = lutBar_ ? lutBar_->IsVisible() : -1;
    barVisibility_[9] = orderBar_ ? orderBar_->IsVisible() : -1;
    barVisibility_[10] = GetStatusBar() ? GetStatusBar()->isVisible() : -1;
    SaveBarVisibility();
  }
  forEachFrameView([](ZVframeView* v) { v->StopWork(); });
  // The reader takes its own lock to stop; holding it here would wait for ourselves.
  if (ZVframeReader* r = reader()) {
    if (readerPaused_) r->Unlock();  // ended while minimised
    readerPaused_ = false;
    r->Stop();
  }
  if (QnWinApp* app = QnWinApp::instance()) app->CloseAllDocuments(true);
  // Destroys the windows still there after the documents have been closed.
  for (QnMDIChildFrame* c : children()) c->MDIDestroy();
  KillTimer(kCineTimer);
  KillTimer(kStatusTimer);
  KillTimer(kRestoreTimer);
  KillTimer(kSlideshowTimer);
  SaveSettings();
  if (managersCreated_) {
    // The reports were given a pointer to the selection window in CreateManagers, so they are
    // released before it is destroyed.
    ZVreports().ReleaseGenerators();
    ZVreports().Release();
    ZVselection().Destroy();
    managersCreated_ = false;
  }
  shutdownDone_ = true;
}

// Returns true when the window may close. If another close arrives while Shutdown is still
// running, it is refused, and closeEvent then ignores the event instead of tearing the window down
// halfway.
bool CQnMainFrame::OnClose() {
  if (closing_) return false;
  closing_ = true;
  Shutdown();
  closing_ = false;
  return true;
}

void CQnMainFrame::closeEvent(QCloseEvent* e) {
  if (!OnClose()) {
    e->ignore();
    return;
  }
  QnMDIFrame::closeEvent(e);
}

void CQnMainFrame::changeEvent(QEvent* e) {
  if (e->type() == QEvent::WindowStateChange && isMinimized()) {
    // While minimised the background reader pauses; timer 11 releases it once the frame is back.
    // Once per minimising: a second state change while minimised would lock the reader again from
    // this thread and never return.
    if (ZVframeReader* r = reader(); r && !readerPaused_) {
      r->Lock();
      readerPaused_ = true;
      // The return is noticed by polling, so the reader may stay locked for up to about two
      // seconds after the window is back.
      SetTimer(kRestoreTimer, 2000);
    }
  }
  QnMDIFrame::changeEvent(e);
}

// ---- series windows ------------------------------------------------------------------------------

QnMDIChildFrame* CQnMainFrame::OpenSeriesWindow() {
  QnWinApp* app = QnWinApp::instance();
  QnDocTemplate* t = app ? app->FindTemplate(ZV_SERIES_TEMPLATE_ID) : nullptr;
  if (!t) {
    QMessageBox::warning(this, windowTitle(), QnResString(kNoTemplateMessage));
    return nullptr;
  }
  // The template returns the document and not its window, so the new window is found as the one
  // child that was not there before. If opening added no child, the result is null although a
  // document exists.
  const auto before = children();
  QnDocument* doc = t->OpenDocumentFile(QString(), true);
  if (!doc) return nullptr;
  for (QnMDIChildFrame* c : children())
    if (std::find(before.begin(), before.end(), c) == before.end()) {
      if (MDIGetActive() != c) MDIActivate(c);
      return c;
    }
  return nullptr;
}

// The selection window opens the file, so there is no document to return. Null is the normal
// result here and says nothing about success.
QnDocument* CQnMainFrame::OpenDocumentFile(const QString& path) {
  ZVselection().OpenFile(path.toStdString(), 0);
  return nullptr;
}

// 0 by 0 is full tile mode and -1 by -1 the cascade. The exact grids are tested before the general
// one, and a single row or column of more than three, such as 1 by 4, falls through to the 1 by 1
// icon.
int32_t CQnMainFrame::TileIconFor(int32_t rows, int32_t columns) {
  if (rows == 0 && columns == 0) return 6408;
  if (rows == 1 && columns == 1) return 6437;
  if (rows == 1 && columns == 2) return 6410;
  if (rows == 1 && columns == 3) return 6411;
  if (rows == 2 && columns == 1) return 6409;
  if (rows == 3 && columns == 1) return 6438;
  if (rows == -1 && columns == -1) return 6412;
  if (rows >= 2 && columns >= 2) return 6435;
  return 6437;
}

int32_t CQnMainFrame::FitIconFor(int mode) {
  switch (mode) {
    case 1: return 6501;
    case 2: return 6513;
    case 3: return 6720;
    default: return 6499;
  }
}

int32_t CQnMainFrame::IndexIcon(int index, int32_t first, int32_t second, int32_t other) {
  return index == 0 ? first : index == 1 ? second : other;
}

// The last icon is remembered so that the frequent calls from TileWindows touch the button only on
// a change.
void CQnMainFrame::setTileImage(int32_t rows, int32_t columns) {
  const int32_t icon = TileIconFor(rows, columns);
  if (icon == lastTileIcon_) return;
  lastTileIcon_ = icon;
  if (CCustomToolBar* tb = toolbars_[ZV_TB_STANDARD]) {
    const QIcon i = QnResources::instance().icon(icon);
    if (!i.isNull()) tb->SetButtonImage(ID_ZV_TILE, i);
  }
}

// Stores a grid without moving any window; TileWindows does that. A valid screen number sets that
// screen, exactly ScreenCount() sets all of them, and any other number does nothing. -1 asks for
// the cascade and 0 by 0 for full tile mode.
void CQnMainFrame::SetTileMode(int32_t rows, int32_t columns, int screen) {
  const int count = ScreenCount();
  // Layouts arriving from messages or settings are capped.
  rows = std::clamp(rows, -1, 16);
  columns = std::clamp(columns, -1, 16);
  if (screen >= 0 && screen < count) {
    DisplaySession::SetFullTileMode(screen, rows == 0 && columns == 0);
    DisplaySession::SetTileMode(screen, rows, columns);
    return;
  }
  if (screen != count) return;
  for (int s = 0; s < count && s < DisplaySession::kScreens; ++s) {
    if (rows != 0 || columns != 0) {
      DisplaySession::SetFullTileMode(s, false);
      DisplaySession::SetTileMode(s, rows, columns);
    } else if (s == 0) {
      // When full tile mode is asked for all screens, only the first gets it; the others are set
      // to 1 by 1.
      DisplaySession::SetFullTileMode(0, true);
      DisplaySession::SetTileMode(0, 0, 0);
    } else {
      DisplaySession::SetFullTileMode(s, false);
      DisplaySession::SetTileMode(s, 1, 1);
    }
  }
}

// Arranges the visible windows that are not minimised by the stored mode of a screen. A negative
// screen means that of the active window. A grid with -1 in it becomes a cascade.
void CQnMainFrame::TileWindows(int screen, int cell) {
  if (screen < 0) {
    screen = 0;
    if (QnMDIChildFrame* c = MDIGetActive())
      if (auto* v = dynamic_cast<ZVframeView*>(c->GetActiveView())) screen = v->ScreenIndex();
  }
  int32_t rows = 0, columns = 0;
  if (!DisplaySession::IsFullTileMode(screen)) DisplaySession::GetTileMode(screen, rows, columns);
  std::vector<QnMDIChildFrame*> wins;
  for (QnMDIChildFrame* c : children())
    if (c->isVisible() && !c->isMinimized()) wins.push_back(c);
  if ((rows == 0 || columns == 0) && rows != -1 && columns != -1 && !wins.empty()) {
    // Full tile mode: a grid that holds every window, side by side up to three.
    const int n = int(wins.size());
    // The rows are the rounded-down square root and the columns are rounded up to fit: 3 windows
    // give 1 by 3, 4 give 2 by 2 and 5 give 2 by 3, with one cell left empty.
    rows = std::max(1, int(std::floor(std::sqrt(double(n)))));
    columns = (n + rows - 1) / rows;
  }
  if (rows == -1 || columns == -1 || rows == 0 || columns == 0) {
    CascadeWindows();
  } else if (!wins.empty()) {
    // The active window goes to the given cell, the others fill the grid in creation order.
    QnMDIChildFrame* active = MDIGetActive();
    if (cell >= 0 && active) {
      wins.erase(std::find(wins.begin(), wins.end(), active));
      wins.insert(wins.begin() + std::min<size_t>(size_t(cell), wins.size()), active);
    }
    const QRect area = GetMDIClient()->viewport()->rect();
    const int cells = rows * columns;
    const int w = std::max(1, area.width() / columns), h = std::max(1, area.height() / rows);
    for (size_t i = 0; i < wins.size(); ++i) {
      // Windows beyond the last cell start again at the first: in a 2 by 2 grid the fifth window
      // lies over cell 0. The divisions below then give row and column, so k = 3 is row 1, column
      // 1.
      const int k = int(i) % cells;
      const int r = k / columns, c = k % columns;
      // A maximised window would keep filling the area, so it is restored before it gets its cell.
      if (wins[i]->isMaximized()) wins[i]->showNormal();
      wins[i]->setGeometry(area.left() + c * w, area.top() + r * h, w, h);
    }
  }
  // In full tile mode rows and columns now hold the computed grid, so 0 by 0 is passed instead to
  // show that mode's own icon.
  setTileImage(DisplaySession::IsFullTileMode(screen) ? 0 : rows, DisplaySession::IsFullTileMode(screen) ? 0 : columns);
  GetMDIClient()->viewport()->update();
}

QnMDIChildFrame* CQnMainFrame::GetActiveSeriesFrame() const { return MDIGetActive(); }

QnView* CQnMainFrame::GetActiveSeriesView() const {
  QnMDIChildFrame* c = MDIGetActive();
  return c ? c->GetActiveView() : nullptr;
}

// ---- cine ----------------------------------------------------------------------------------------

void CQnMainFrame::CineAdd(QnWnd* view, int32_t speed) {
  if (!view) return;
  // One timer serves all playing views. The result of Add and Remove, not a count kept here,
  // decides when it starts and when it stops.
  if (cine_.Add(view->hwnd(), speed)) SetTimer(kCineTimer, cineTickMs_);
}

void CQnMainFrame::CineRemove(QnWnd* view) {
  if (!view) return;
  if (cine_.Remove(view->hwnd())) KillTimer(kCineTimer);
}

bool CQnMainFrame::CineChangeSpeed(QnWnd* view, int32_t delta) { return view && cine_.ChangeSpeed(view->hwnd(), delta); }

// The due views come as window handles, so each is looked up again just before it advances. A
// handle that yields no frame view, or a view that has stopped playing, is passed over.
void CQnMainFrame::OnCineTick() {
  const std::vector<QnHwnd> due = cine_.Tick();
  for (QnHwnd h : due) {
    auto* v = dynamic_cast<ZVframeView*>(QnWnd::fromHwnd(h));
    if (v && v->IsCinePlaying()) v->CineNextFrame();
  }
}

// ---- status --------------------------------------------------------------------------------------

void CQnMainFrame::SetStatusText(const QString& text, bool beep) {
  if (beep) QApplication::beep();
  SetMessageText(text);
}

void CQnMainFrame::SetStatusTextId(int32_t id, bool beep) { SetStatusText(QnResString(id), beep); }

// Amounts up to 10240 KB are shown in kilobytes without a unit, larger ones in megabytes with one
// decimal: 10240 KB gives 10240, 10241 KB gives 10.0M and 512 MB gives 512.0M.
QString CQnMainFrame::FormatMemoryPane(uint64_t bytesInUse, int32_t percent) {
  const uint64_t kb = bytesInUse / 1024;
  QString amount;
  if (kb < 10241)
    amount = QString::number(kb);
  else
    amount = QString::number(double(kb) / 1024.0, 'f', 1) + QStringLiteral("M");
  return QnResFormat(ID_ZV_MEMORY_PANE, amount, percent);
}

void CQnMainFrame::sizeMemoryPane() {
  // The pane's resource text is the template: the widest text it can show is the whole memory in use at 100%.
  QnStatusBar* sb = GetStatusBar();
  const int pane = sb ? sb->CommandToIndex(ID_ZV_MEMORY_PANE) : -1;
  uint64_t total = 0, avail = 0;
  int32_t percent = 0;
  if (pane < 0 || !BAmemoryStatus::GetMemory(&percent, &total, &avail)) return;
  uint32_t id = 0, style = 0;
  int width = 0;
  sb->GetPaneInfo(pane, id, style, width);
  // Measured with the status bar's own font plus 8 pixels of room. The pane is only ever widened
  // here, so a larger width it already has is kept.
  const int need = sb->fontMetrics().horizontalAdvance(FormatMemoryPane(total, 100).trimmed()) + 8;
  if (need > width) sb->SetPaneInfo(pane, id, style, need);
}

void CQnMainFrame::onMemoryPaneUI(QnCmdUI* ui) {
  uint64_t total = 0, avail = 0;
  int32_t availPercent = 0;
  if (!BAmemoryStatus::GetMemory(&availPercent, &total, &avail)) {
    ui->SetText(QString());
    return;
  }
  ui->Enable(true);
  // The used amount is the total less what is available. The percentage comes from GetLoadPercent,
  // because the one GetMemory filled in above is the available share.
  ui->SetText(FormatMemoryPane(total - avail, BAmemoryStatus::GetLoadPercent()));
}

void CQnMainFrame::onStatusPaneUI(QnCmdUI* ui) { ui->Enable(true); }

// ---- registered messages -------------------------------------------------------------------------

LRESULT CQnMainFrame::onOpenUri(WPARAM flag, LPARAM) {
  // The hand-over keeps the URI for the message; without one nothing was sent.
  if (!handover_ || handover_->pendingCount(QStringLiteral("WM_QNZV_OPENURI2")) == 0) return -1;
  handoverTagged_ = flag != 0;
  // The opening is left to the event loop, so the sender has its 0 before the URI has even been
  // tried. That answer means accepted, not opened; a failure is reported on the status bar and in
  // the error box.
  scheduleHandedOver(0);
  return 0;
}

int CQnMainFrame::HandedOverWaiting() const {
  return handover_ ? handover_->pendingCount(QStringLiteral("WM_QNZV_OPENURI2")) : 0;
}

// Keeps at most one timer pending, however many requests arrive; a request made meanwhile is
// covered by it. The flag is cleared before openHandedOver runs, so that openHandedOver can
// schedule the next turn itself.
void CQnMainFrame::scheduleHandedOver(int delayMs) {
  if (handoverScheduled_) return;
  handoverScheduled_ = true;
  QTimer::singleShot(delayMs, this, [this] {
    handoverScheduled_ = false;
    openHandedOver();
  });
}

// One URI per turn of the event loop, never from inside another one: a request that arrives while a
// URI opens, or while a dialog runs its own loop, waits until the outer loop is back.
void CQnMainFrame::openHandedOver() {
  // A call that finds another one running may simply return, because the running one looks for
  // waiting requests at its end.
  if (!handover_ || shutdownDone_ || handoverRunning_) return;
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
    scheduleHandedOver(250);
    return;
  }
  // Takes the request out of the queue before it is tried, so one that fails is not tried again.
  // An empty payload is dropped without a message.
  QByteArray uri = handover_->takePayload(QStringLiteral("WM_QNZV_OPENURI2"));
  if (!uri.isEmpty()) {
    uri.truncate(QN_HANDOVER_MAX_URI);
    handoverRunning_ = true;
    int rc = 0;
    {
      QnWaitCursor wait;
      // Errors are not shown by the selection window: a modal box per request would let a flood of
      // requests stack nested loops.
      rc = ZVselection().OpenUri(uri.toStdString(), false, handoverTagged_);
    }
    handoverRunning_ = false;
    if (rc != 0) {
      QString text = QString::fromStdString(ZVselection().LastErrorText());
      if (text.isEmpty()) text = QStringLiteral("%1 could not be opened (%2).").arg(QString::fromUtf8(uri)).arg(rc);
      reportHandedOverError(text);
    }
  }
  // The next request gets a new turn of the event loop instead of a loop here, so the window can
  // repaint and take input between two openings.
  if (HandedOverWaiting() > 0) scheduleHandedOver(0);
}

// Shows each failure on the status bar and collects them in a single box. The counter covers all
// failures while the text keeps the latest 20: after 25 the box says 25 and lists numbers 6 to 25.
void CQnMainFrame::reportHandedOverError(const QString& text) {
  constexpr int kListed = 20;
  ++handoverFailures_;
  handoverErrors_.append(text);
  while (handoverErrors_.size() > kListed) handoverErrors_.removeFirst();
  if (QnStatusBar* sb = GetStatusBar()) sb->SetPaneText(0, text);
  QString body = handoverFailures_ == 1
                     ? text
                     : QStringLiteral("%1 requests from other programs failed; the last ones:\n\n%2")
                           .arg(handoverFailures_)
                           .arg(handoverErrors_.join(QLatin1Char('\n')));
  if (!handoverBox_) {
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), body, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("QnHandOverErrors"));
    // Not modal: it runs no loop of its own and later failures are added to it.
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the box resets the count and the list, so the next failure opens a new box with its
    // text alone.
    connect(box, &QMessageBox::finished, this, [this] {
      handoverFailures_ = 0;
      handoverErrors_.clear();
    });
    handoverBox_ = box;
    box->show();
  } else {
    handoverBox_->setText(body);
  }
}

LRESULT CQnMainFrame::onShowApp(WPARAM cmd, LPARAM) {
  int showCmd = int(cmd);
  // With several screens the frame already spans all of them, and maximising could shrink it to
  // one, so it is shown at its normal size instead.
  if (showCmd == SW_SHOWMAXIMIZED && ScreenCount() > 1) showCmd = SW_SHOWNORMAL;
  // Only the Win32 show commands 0 to 9 are accepted; another number in the message is ignored.
  if (showCmd < 0 || showCmd > 9) return 0;
  if (showCmd == SW_RESTORE) {
    // A second start: the window comes back as it was before it was minimised, on top.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    // Its own windows (the selection window, a box) stay above it, with or without a window manager.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != this && w->isVisible() && w->parentWidget() == this) w->raise();
    return 0;
  }
  QnShowWindow(this, showCmd);
  // In Win32 these four show commands also activate the window. The others, such as hiding or
  // showing without activation, must not pull it to the front.
  if (showCmd == 1 || showCmd == 2 || showCmd == 3 || showCmd == 5) {
    raise();
    activateWindow();
  }
  return 0;
}

LRESULT CQnMainFrame::onNewWindow(WPARAM, LPARAM) {
  QnWaitCursor wait;
  onWindowNew();
  return 0;
}

LRESULT CQnMainFrame::onCloseAllSeries(WPARAM, LPARAM) {
  if (QnWinApp* app = QnWinApp::instance()) app->CloseAllDocuments(false);
  for (QnMDIChildFrame* c : children()) c->MDIDestroy();
  return 0;
}

LRESULT CQnMainFrame::onCloseApp(WPARAM, LPARAM) {
  close();
  return 0;
}

LRESULT CQnMainFrame::onCloseOtherPatients(WPARAM, LPARAM) {
  forEachFrameView([](ZVframeView* v) { v->StopWork(); });
  return 0;
}

LRESULT CQnMainFrame::onShowActiveSeries(WPARAM, LPARAM) { return 0; }

LRESULT CQnMainFrame::onTileModeCustom(WPARAM w, LPARAM l) {
  const int32_t rows = int32_t(QnLoWord(w)), columns = int32_t(QnHiWord(w));
  // The words are taken as signed 16-bit numbers, because a point on a screen left of or above the
  // primary one is negative: 0xFFF6 must be read as -10 and not as 65526.
  const int x = int(int16_t(QnLoWord(uintptr_t(l)))), y = int(int16_t(QnHiWord(uintptr_t(l))));
  int screen = QnScreenFromPoint(QnPoint{x, y});
  if (screen < 0) screen = 0;
  SetTileMode(rows, columns, screen);
  TileWindows(screen, -1);
  return 0;
}

// Offers a grid to pick, for a view's mosaic if a view is given and otherwise for the windows of a
// screen. The picker is created on first use and kept, so its message and selection are set anew
// each time.
void CQnMainFrame::ShowTablePicker(QPoint globalPos, QnWnd* view) {
  if (!picker_) {
    picker_ = std::make_unique<CQnUItableCtrl>();
    picker_->SetOwner(this);
    picker_->SetMaximum(CQnUItableCtrl::kCells, CQnUItableCtrl::kCells);
  }
  // Kept as a handle and not as a pointer, because the answer arrives later as a message, when the
  // view may be gone.
  pickerView_ = view ? view->hwnd() : 0;
  // A view's pick comes back here first: the picker answers rows first, the view takes columns first.
  picker_->SetMessage(view ? registerWindowMessage(CQnUItableCtrl::kMessage) : g_WM_QNZV_TILEMODECUSTOM_SET);
  picker_->SetSelection(4, 4);
  picker_->Popup(globalPos);
}

// Swaps the two halves on the way to the view: 2 rows by 3 columns arrive as 0x00030002 and leave
// as 0x00020003. An empty pick is dropped.
LRESULT CQnMainFrame::onTablePicked(WPARAM w, LPARAM) {
  const uint32_t rows = QnLoWord(w), columns = QnHiWord(w);
  if (pickerView_ && rows > 0 && columns > 0)
    QnPostMessage(pickerView_, g_WM_QNZV_VIEWMOSAICCUSTOM_SET, WPARAM((rows << 16) | columns), 0);
  return 0;
}

LRESULT CQnMainFrame::onPseudoColorChanged(WPARAM, LPARAM) { return 0; }  // only palette screens need it

// Closes the series windows before the reader is reset, so that no open series is left to wait for
// pixels the reader has forgotten.
LRESULT CQnMainFrame::onNewSelect(WPARAM, LPARAM) {
  QnWaitCursor wait;
  onCloseAllSeries(0, 0);
  if (ZVframeReader* r = reader()) r->Reset();
  ZVselection().ShowWindow();
  ZVselection().Refresh();
  return 0;
}

LRESULT CQnMainFrame::onBackgroundRead(WPARAM w, LPARAM l) {
  if (ZVframeReader* r = reader()) r->OnRead(w, l);
  return 0;
}

// A WPARAM of 1 means that the reader is working; any other value ends the animation, starts it
// over for next time and empties the pane.
LRESULT CQnMainFrame::onBackgroundState(WPARAM w, LPARAM) {
  if (w == 1) {
    busy_ = true;
    SetTimer(kStatusTimer, 350);
  } else {
    busy_ = false;
    KillTimer(kStatusTimer);
    statusPhase_ = 0;
    if (QnStatusBar* sb = GetStatusBar()) sb->SetPaneText(1, QString());
  }
  return 0;
}

LRESULT CQnMainFrame::onDdeExecute(WPARAM, LPARAM) {
  const QByteArray cmd = handover_ ? handover_->takePayload(QStringLiteral("WM_DDE_EXECUTE")) : QByteArray();
  // Refuses a command of 520 bytes or more, and any command while the frame is disabled, as it is
  // under a modal dialog. The result is 1 only for a command that could be parsed; a parsed one
  // without a path opens nothing but still counts as handled.
  if (cmd.isEmpty() || cmd.size() >= 520 || !isEnabled()) return 0;
  QString path;
  if (!ZVparseShellOpen(cmd, &path)) return 0;
  if (!path.isEmpty()) OpenDocumentFile(path);
  return 1;
}

LRESULT CQnMainFrame::onTimer(WPARAM id, LPARAM) {
  switch (id) {
    case kCineTimer: OnCineTick(); break;
    case kStatusTimer:
      // A tick queued before the reader went idle must not bring the animation back.
      if (!busy_) break;
      if (QnStatusBar* sb = GetStatusBar()) {
        static const char* phases[] = {"|", "/", "-", "\\"};
        sb->SetPaneText(1, QString::fromLatin1(phases[statusPhase_++ & 3]));
      }
      break;
    case kRestoreTimer:
      if (!isMinimized()) {
        KillTimer(kRestoreTimer);
        // Gives back the lock taken in changeEvent. The flag keeps Lock and Unlock in pairs, also
        // when Shutdown has already released the reader.
        if (ZVframeReader* r = reader(); r && readerPaused_) r->Unlock();
        readerPaused_ = false;
      }
      break;
    // Sends the same command as the Next button, so the timer and the user share one way forward
    // and the end of the list stops the timer in one place.
    case kSlideshowTimer: SendCommand(ID_DISPLAYNEXT); break;
    default: break;
  }
  return 0;
}

// ---- commands ------------------------------------------------------------------------------------

void CQnMainFrame::onSelectionToggle() {
  ZVselectionFacade& s = ZVselection();
  if (s.IsVisible())
    s.Hide();
  else
    s.ShowWindow();
}

void CQnMainFrame::onSelectionClose() { ZVselection().Close(); }
void CQnMainFrame::onImportFileConnection() { ZVselection().ImportFromFileConnection(); }
void CQnMainFrame::onSynchro() {
  synchro_ = !synchro_;
  ZVsynchroHub::instance().SetEnabled(synchro_);
}
void CQnMainFrame::onSynchroUI(QnCmdUI* ui) {
  ui->Enable(true);
  if (ui->id() == ID_SYNCHRO) ui->SetCheck(synchro_ ? 1 : 0);
}

// The dialog bars have command ids of their own, while a toolbar's command is its bar id. Null
// means an unknown id or a bar that was not created, and both toggling and the menu state accept
// that.
QnControlBar* CQnMainFrame::barForCommand(uint32_t id) const {
  switch (id) {
    case ID_VIEW_CONTRAST_BAR: return contrastBar_.data();
    case ID_VIEW_LUT_BAR: return lutBar_.data();
    case ID_VIEW_ORDER_BAR: return orderBar_.data();
    default: break;
  }
  const ZVtoolbarRow* rows = ZVtoolbarTable();
  for (int i = 0; i < ZV_TOOLBAR_COUNT; ++i)
    if (rows[i].barId == id) return toolbars_[size_t(i)];
  return nullptr;
}

bool CQnMainFrame::toggleBar(QnControlBar* bar) {
  if (!bar) return false;
  ShowControlBar(bar, !bar->IsVisible());
  return true;
}

void CQnMainFrame::onBarToggle(uint32_t id) { toggleBar(barForCommand(id)); }
void CQnMainFrame::onBarToggleUI(QnCmdUI* ui) {
  QnControlBar* bar = barForCommand(ui->id());
  ui->Enable(bar != nullptr);
  ui->SetCheck(bar && bar->IsVisible() ? 1 : 0);
}

void CQnMainFrame::onOrderNavFocus() {
  if (!orderBar_) return;
  ShowControlBar(orderBar_, true);
  orderBar_->setFocus();
}

void CQnMainFrame::onCloseAll() {
  if (QnWinApp* app = QnWinApp::instance()) app->CloseAllDocuments(false);
}

void CQnMainFrame::onWorklist() { ZVselection().Worklist(); }
void CQnMainFrame::onMinimize() { showMinimized(); }

void CQnMainFrame::onReferenceLines(uint32_t id) {
  // The command map sends only three ids here, so the third needs no test. onReferenceLinesUI must
  // use the same order, or a check mark would belong to another flag.
  const int i = id == ID_REFERENCELINES_ALLRANGE ? 0 : id == ID_REFERENCELINES_BOUNDS ? 1 : 2;
  refLines_[i] = !refLines_[i];
  if (QnView* v = GetActiveSeriesView()) v->Invalidate();
}

void CQnMainFrame::onReferenceLinesUI(QnCmdUI* ui) {
  const uint32_t id = ui->id();
  const int i = id == ID_REFERENCELINES_ALLRANGE ? 0 : id == ID_REFERENCELINES_BOUNDS ? 1 : 2;
  ui->Enable(true);
  ui->SetCheck(refLines_[i] ? 1 : 0);
}

namespace {
// The folder comes as a C string that the caller has to free. Without a folder the path is empty,
// which both the command and its menu state take as no scanner.
std::string scannerPath() {
  char* bin = BAgetBinFolder();
  if (!bin) return {};
  std::string p = BAjoinPathString(bin, "QnScanner.exe");
  free(bin);
  return p;
}
}  // namespace

void CQnMainFrame::onScanner() {
  // Checked again here, because a command can arrive without its menu entry having been updated
  // first.
  const std::string p = scannerPath();
  if (!p.empty() && QFileInfo(QString::fromStdString(p)).isExecutable()) sys::spawnDetached(p, {});
}

void CQnMainFrame::onScannerUI(QnCmdUI* ui) {
  const std::string p = scannerPath();
  ui->Enable(!p.empty() && QFileInfo(QString::fromStdString(p)).isExecutable());
}

void CQnMainFrame::onCommand38179() { ZVselection().ShowDicomConsole(); }

// With an active window only its screen's mode is applied; without one, each screen's mode in
// turn.
void CQnMainFrame::onTile() {
  if (MDIGetActive()) {
    TileWindows(-1, -1);
    return;
  }
  for (int s = 0; s < ScreenCount(); ++s) TileWindows(s, -1);
}

void CQnMainFrame::onAutoConnect() { ZVselection().AutoConnect(); }

// Shows the next study, and the first successful step also starts the timer, which sends this
// command again. When no further study can be shown, the slideshow ends.
void CQnMainFrame::onSlideshowNext() {
  if (!ZVslideshowIsEnabled()) return;
  if (!ZVselection().ShowNextStudy(true)) {
    slideshow_ = false;
    KillTimer(kSlideshowTimer);
    return;
  }
  if (!slideshow_) {
    slideshow_ = true;
    // The delay is capped at 86400 seconds, one day, before it is turned into milliseconds;
    // 86,400,000 still fits an int.
    SetTimer(kSlideshowTimer, int(std::min<uint32_t>(ZVslideshowGetDelay(), 86400) * 1000));
  }
}

// While the slideshow runs, this only stops it and the study stays. Only a second use goes back by
// one.
void CQnMainFrame::onSlideshowPrevious() {
  if (slideshow_) {
    slideshow_ = false;
    KillTimer(kSlideshowTimer);
    return;
  }
  ZVselection().ShowNextStudy(false);
}

void CQnMainFrame::onFileOpen() {
  ZVselectionFacade& selection = ZVselection();
  if (selection.HasFileConnection()) {
    selection.ImportFiles(this);
    TileWindows(-1, -1);
    return;
  }
  // With file-set connections only, File Open connects a further file set.
  const QString chosen = ZVchooseFileSet(this);
  // An empty choice means the user cancelled. encodeName turns the path into the file system's own
  // encoding.
  if (!chosen.isEmpty()) selection.OpenDicomDirFolder(QFile::encodeName(chosen).toStdString(), true);
}

void CQnMainFrame::onWindowNew() {
  // A further window of the active series comes from the series document once it exists.
  if (QnMDIChildFrame* c = MDIGetActive()) {
    // Each step can come back empty, and then no window is opened and the arrangement stays as it
    // is.
    if (QnDocument* doc = c->GetActiveDocument())
      if (QnDocTemplate* t = doc->GetDocTemplate())
        if (QnMDIChildFrame* f = t->CreateNewFrame(doc)) {
          t->InitialUpdateFrame(f, doc, true);
          TileWindows(-1, -1);
        }
  }
}

void CQnMainFrame::onReportNew() { ZVreports().NewReport(); }

// Builds the help file's path without checking that the file exists; onHelp does that. The result
// is empty when the configured name is not accepted or the root folder is unknown, and why is
// filled only in the first case.
QString CQnMainFrame::HelpFilePath(QString* why) {
  const std::string name = QnUIappConfig::Instance().GetString(APP_HELP_FILE, "Help.pdf");
  // Only a plain file name: the help file lives in the root folder and is opened, never run.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name == "." || name == "..") {
    if (why) *why = QStringLiteral("not a plain file name");
    return {};
  }
  char* root = BAgetRootFolder();
  if (!root) return {};
  const std::string path = BAjoinPathString(root, name);
  free(root);
  return QString::fromStdString(path);
}

void CQnMainFrame::onHelp(uint32_t) {
  QString why;
  const QString path = HelpFilePath(&why);
  // 0 means that the file was opened. 2 stands for no usable path or no such file, 31 for a file
  // the desktop could not open; the number appears in the message next to the path.
  int code = 0;
  if (path.isEmpty())
    code = 2;
  else if (!QFileInfo(path).isFile())
    code = 2;
  else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    code = 31;
  if (code) QMessageBox::warning(this, windowTitle(), QnResFormat(6613, path, code));
}
