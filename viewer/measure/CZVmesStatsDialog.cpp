/*
 * Collects statistics of regions and whole frames in a table, keeps the rows current and writes
 * them out as text. AddSelected and AddFrames ask the installed view provider for the active view,
 * have compute() measure each frame and pass the result to AddRow, which hangs a heap ZVstatsRow
 * on the list item. ZVstatsBoxNotify reports a changed annotation to RefreshRows, which can mark
 * its rows stale, and RecomputeRows measures only stale rows. One box at a time is registered
 * through instance(). Until a provider is set, both add commands are refused.
 */
#include "CZVmesStatsDialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>

#include <cmath>

#include "GRframe.h"
#include "GRmanager.h"
#include "GRui.h"
#include "QnFrame.h"
#include "QnShell.h"
#include "QnUIconfig.h"
#include "QnUser.h"
#include "QnOriginalImage.h"
#include "SYfile.h"
#include "ZVframe.h"
#include "ZVirc.h"
#include "ZVlutTable.h"
#include "ZVmesRoi.h"
#include "ZVsuv.h"

namespace {

constexpr const char* kKey = "Software\\Tavelin\\Mes\\StatsBox";
constexpr int kColumns = 11;
// The column order is shared by these header string ids, kWidthNames below and the column numbers
// used in fillStats and drawRow. Inserting or moving a column means changing all of them together.
constexpr int kHeaders[kColumns] = {6560, 6562, 6564, 6566, 6568, 6570, 6572, 6574, 6576, 6578, 6636};
// These are the stored value names of the column widths, so renaming one loses the width saved
// under the old name.
constexpr const char* kWidthNames[kColumns] = {"SeriesName", "RoiName", "Range",      "Min",        "Max",      "Avg",
                                               "StdDev",     "Sum",     "SurfacePix", "SurfaceMM", "PixelUnit"};

// A function-local static, like the three accessors after it: each is constructed at first use and
// does not depend on the order in which other files' statics are initialised. The returned
// reference is also how callers assign the value.
CZVmesStatsDialog*& instance() {
  static CZVmesStatsDialog* box = nullptr;
  return box;
}
std::function<bool(ZVstatsView*)>& provider() {
  static std::function<bool(ZVstatsView*)> p;
  return p;
}
QString& exportFolder() {
  static QString f;
  return f;
}
std::function<int(CZVmesTextSepDialog&)>& sepHook() {
  static std::function<int(CZVmesTextSepDialog&)> h;
  return h;
}

// A modality LUT the values can be converted with (none and a table are not).
bool usableLut(CZVframe* f) {
  const ZVmodalityLut* lut = f ? f->GetModalityLut() : nullptr;
  return lut && lut->GetKind() != 1;
}

QString unitName(int mode) {
  int noUnit = 0;
  return QnResString(ZVgetUnitNameId(mode, &noUnit));
}

// Four significant digits: 12.3456 becomes 12.35 and 123456 becomes 1.235e+05.
QString g4(double v) { return QnFormat("%.4g", v); }

}  // namespace

// --- list -------------------------------------------------------------------------------------------

void CMesStatsListCtrl::drawRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int row = index.row();
  QColor text, background;
  GetItemProperties(row, &text, &background);
  const QPalette& pal = palette();
  // An invalid colour means that the row has none of its own, and the palette supplies it.
  if (!text.isValid()) text = pal.color(QPalette::Text);
  if (!background.isValid()) background = pal.color(QPalette::Base);
  QRect r = option.rect;
  // Stretches the row beyond the last column to the viewport edge, so that the cleared background
  // and the focus frame cover the full width.
  if (GetDrawFlags() & kFullWidth) r.setRight(std::max(r.right(), viewport()->width()));
  p->fillRect(r, pal.color(QPalette::Base));
  const QFontMetrics fm(font());
  const int margin = 2 * fm.horizontalAdvance(QLatin1Char(' '));
  for (int col = 0; col < columnCount(); ++col) {
    const QRect cell(header()->sectionViewportPosition(col), r.top(), header()->sectionSize(col), r.height());
    QColor fg = pal.color(QPalette::Text);
    // Only the name cell takes the row's colours, so the swapped colours of a stale row show up
    // here and nowhere else in the row.
    if (col == 1) {
      p->fillRect(cell, background);
      fg = text;
    }
    const QRect tr = cell.adjusted(margin, 0, -margin, 0);
    const int align = (col == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter | Qt::TextSingleLine;
    p->setPen(fg);
    // A column narrower than its two margins gives a negative text width, which is raised to 0
    // before the text is elided.
    p->drawText(tr, align, fm.elidedText(GetItemText(row, col), Qt::ElideRight, std::max(tr.width(), 0)));
  }
  if (hasFocus() && currentIndex().row() == row) {
    QStyleOptionFocusRect fo;
    fo.rect = r;
    fo.state = QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fo, p, this);
  }
}

// --- separator dialog --------------------------------------------------------------------------------

CZVmesTextSepDialog::CZVmesTextSepDialog(bool allowSpace, QWidget* parent)
    : QnDialog(ZV_IDD_TEXT_SEP, parent), allowSpace_(allowSpace) {}

char& CZVmesTextSepDialog::Separator() {
  static char c = '\t';
  return c;
}
int& CZVmesTextSepDialog::Layout() {
  static int l = 0;
  return l;
}
void CZVmesTextSepDialog::SetHook(std::function<int(CZVmesTextSepDialog&)> hook) { sepHook() = std::move(hook); }

// Shows the remembered separator. A remembered space while spaces are not allowed falls through to
// the free choice, with the space in the edit. For tab and an allowed space the edit holds ";" as
// a ready suggestion and stays disabled until the free choice is clicked.
bool CZVmesTextSepDialog::OnInitDialog() {
  EnableDlgItem(ZV_IDC_SEP_SPACE, allowSpace_);
  SetDlgItemText(ZV_IDC_SEP_EDIT, ";");
  const char s = Separator();
  int choice = ZV_IDC_SEP_OTHER;
  if (s == '\t') choice = ZV_IDC_SEP_TAB;
  else if (s == ' ' && allowSpace_) choice = ZV_IDC_SEP_SPACE;
  else SetDlgItemText(ZV_IDC_SEP_EDIT, QString(QChar::fromLatin1(s)));
  CheckRadioButton(ZV_IDC_SEP_TAB, ZV_IDC_SEP_OTHER, choice);
  CheckRadioButton(ZV_IDC_SEP_LAYOUT, ZV_IDC_SEP_LAYOUT1, Layout() ? ZV_IDC_SEP_LAYOUT1 : ZV_IDC_SEP_LAYOUT);
  EnableDlgItem(ZV_IDC_SEP_EDIT, choice == ZV_IDC_SEP_OTHER);
  LimitText(ZV_IDC_SEP_EDIT, 1);
  OnCommand(ZV_IDC_SEP_OTHER, BN_CLICKED, [this] { EnableDlgItem(ZV_IDC_SEP_EDIT, true); });
  OnCommand(ZV_IDC_SEP_TAB, BN_CLICKED, [this] { EnableDlgItem(ZV_IDC_SEP_EDIT, false); });
  OnCommand(ZV_IDC_SEP_SPACE, BN_CLICKED, [this] { EnableDlgItem(ZV_IDC_SEP_EDIT, false); });
  return true;
}

// Only codes 1 to 127 are taken from the edit, so the separator fits a char and is a single byte
// in the UTF-8 export. A character such as code 233 leaves the previous separator in force.
void CZVmesTextSepDialog::OnOK() {
  const int choice = GetCheckedRadioButton(ZV_IDC_SEP_TAB, ZV_IDC_SEP_OTHER);
  if (choice == ZV_IDC_SEP_TAB) {
    Separator() = '\t';
  } else if (choice == ZV_IDC_SEP_SPACE) {
    Separator() = ' ';
  } else {
    const QString t = GetDlgItemText(ZV_IDC_SEP_EDIT);
    // A separator is one character of the file's own text; an empty edit keeps the previous one.
    if (!t.isEmpty() && t[0].unicode() > 0 && t[0].unicode() < 128) Separator() = static_cast<char>(t[0].unicode());
  }
  Layout() = GetCheckedRadioButton(ZV_IDC_SEP_LAYOUT, ZV_IDC_SEP_LAYOUT1) == ZV_IDC_SEP_LAYOUT1 ? 1 : 0;
  QnDialog::OnOK();
}

int CZVmesTextSepDialog::Run() { return sepHook() ? sepHook()(*this) : DoModal(); }

// --- the box -----------------------------------------------------------------------------------------

CZVmesStatsDialog::CZVmesStatsDialog() : ZVmesFloatingBox(ZV_IDD_STATS) {}

CZVmesStatsDialog::~CZVmesStatsDialog() {
  // The rows own references and memory that only the list items point to, so they are released
  // while list_ still exists.
  ClearRows();
  if (instance() == this) instance() = nullptr;
}

CZVmesStatsDialog* CZVmesStatsDialog::Instance() { return instance(); }

// The qualified call reaches the base class test for the one object; this static function hides it
// under the same name.
bool CZVmesStatsDialog::IsShown() { return instance() && instance()->ZVmesFloatingBox::IsShown(); }

void CZVmesStatsDialog::SetViewProvider(std::function<bool(ZVstatsView*)> p) { provider() = std::move(p); }

QString CZVmesStatsDialog::ExportFolder() { return exportFolder(); }

bool CZVmesStatsDialog::OnInitDialog() {
  list_ = new CMesStatsListCtrl(this);
  // The template's placeholder only lends its rectangle to the list and is then hidden. Without a
  // placeholder the list gets a fixed rectangle.
  if (QWidget* ph = GetDlgItem(ZV_IDC_STATS_LIST)) {
    list_->setGeometry(ph->geometry());
    ph->hide();
  } else {
    list_->setGeometry(4, 4, 480, 160);
  }
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  const QFontMetrics fm(list_->font());
  for (int c = 0; c < kColumns; ++c) {
    const QString h = QnResString(kHeaders[c]);
    // The starting width is the header text plus 20 pixels; a stored width is read over it.
    int32_t width = fm.horizontalAdvance(h) + 20;
    if (reg) reg->ReadInt(kKey, kWidthNames[c], width);
    list_->InsertColumn(c, h, c == 0 ? CListCtrlEx::LVCFMT_LEFT : CListCtrlEx::LVCFMT_CENTER, width);
  }
  list_->SetDrawFlags(7);
  uint32_t autoUpdate = 0;
  if (reg) reg->ReadDword(kKey, "AutoUpdate", autoUpdate);
  autoUpdate_ = autoUpdate ? 1 : 0;
  CheckDlgButton(ZV_IDC_STATS_AUTO, autoUpdate_);
  CheckRadioButton(ZV_IDC_STATS_SCOPE, ZV_IDC_STATS_SCOPE2, ZV_IDC_STATS_SCOPE);
  OnCommand(ZV_IDC_STATS_SELECTED, BN_CLICKED, [this] { AddSelected(); });
  OnCommand(ZV_IDC_STATS_FRAMES, BN_CLICKED, [this] { AddFrames(); });
  OnCommand(ZV_IDC_STATS_CLEAR, BN_CLICKED, [this] { ClearRows(); });
  OnCommand(ZV_IDC_STATS_RECOMPUTE, BN_CLICKED, [this] { RecomputeRows(true); });
  OnCommand(ZV_IDC_STATS_EXPORT, BN_CLICKED, [this] { OnExport(); });
  OnCommand(ZV_IDC_STATS_AUTO, BN_CLICKED, [this] { autoUpdate_ = IsDlgButtonChecked(ZV_IDC_STATS_AUTO) ? 1 : 0; });
  // OK and Cancel both just hide the box, so the rows are still there when ToggleShow brings it
  // back.
  OnCommand(IDOK, BN_CLICKED, [this] { CloseBox(false); });
  OnCommand(IDCANCEL, BN_CLICKED, [this] { CloseBox(false); });
  return true;
}

// Writes the values that OnInitDialog and ToggleShow read back. The position is taken from the
// frame, so this has to run before the frame is destroyed.
void CZVmesStatsDialog::saveSettings() {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (!reg) return;
  if (list_)
    for (int c = 0; c < kColumns && c < list_->GetColumnCount(); ++c)
      reg->WriteInt(kKey, kWidthNames[c], list_->columnWidth(c));
  if (GetFrame()) {
    reg->WriteInt(kKey, "Xpos", GetFrame()->x());
    reg->WriteInt(kKey, "Ypos", GetFrame()->y());
  }
  reg->WriteDword(kKey, "AutoUpdate", autoUpdate_ ? 1 : 0);
}

// With false the box is hidden, its rows are kept and its settings saved; the result false tells
// that it was not closed. With true the base class does the closing.
bool CZVmesStatsDialog::CloseBox(bool close) {
  if (close) return ZVmesFloatingBox::CloseBox(true);
  HideBox();
  saveSettings();
  return false;
}

void CZVmesStatsDialog::ToggleShow() {
  if (CZVmesStatsDialog* b = instance()) {
    if (b->ZVmesFloatingBox::IsShown()) {
      b->CloseBox(false);
    } else {
      b->ShowNoActivate();
      // ZVstatsBoxNotify does not recompute for a hidden box, so rows that went stale meanwhile
      // are caught up here when automatic update is on.
      if (b->autoUpdate_) b->RecomputeRows(true);
    }
    return;
  }
  QPoint pos;
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  int32_t x = 0, y = 0;
  const bool have = reg && reg->ReadInt(kKey, "Xpos", x) && reg->ReadInt(kKey, "Ypos", y);
  QScreen* screen = QGuiApplication::primaryScreen();
  // The saved position counts only if both coordinates were read and the point lies in the
  // available area of the primary screen. Otherwise CreateAt gets a default point.
  if (have && screen && screen->availableGeometry().contains(QPoint(x, y))) pos = QPoint(x, y);
  auto* b = new CZVmesStatsDialog();
  // Registered before CreateAt, so that Instance() already finds the box while its window is being
  // built. If creation fails, the pointer is cleared again before the box is deleted.
  instance() = b;
  if (!b->CreateAt(pos, ZV_IDS_STATS_TITLE)) {
    instance() = nullptr;
    delete b;
  }
}

void CZVmesStatsDialog::Destroy() {
  CZVmesStatsDialog* b = instance();
  if (!b) return;
  // Saved first because DestroyFrame takes away the frame whose position is stored.
  b->saveSettings();
  instance() = nullptr;
  b->DestroyFrame();
  delete b;
}

void CZVmesStatsDialog::SetScope(int s) {
  scope_ = std::clamp(s, 0, 2);
  // The ids of the scope buttons are two apart: scope 1 gives 6579 + 2 = 6581. readControls
  // reverses this, so 6583 gives (6583 - 6579) / 2 = 2.
  CheckRadioButton(ZV_IDC_STATS_SCOPE, ZV_IDC_STATS_SCOPE2, ZV_IDC_STATS_SCOPE + 2 * scope_);
}

void CZVmesStatsDialog::SetAutoUpdate(bool on) {
  autoUpdate_ = on ? 1 : 0;
  CheckDlgButton(ZV_IDC_STATS_AUTO, autoUpdate_);
}

void CZVmesStatsDialog::readControls() {
  const int checked = GetCheckedRadioButton(ZV_IDC_STATS_SCOPE, ZV_IDC_STATS_SCOPE2);
  // With no button checked the result is 0 and the previous scope stays.
  if (checked) scope_ = (checked - ZV_IDC_STATS_SCOPE) / 2;
  autoUpdate_ = IsDlgButtonChecked(ZV_IDC_STATS_AUTO) ? 1 : 0;
}

// An id of 0 empties the status text. The text is kept in status_ even when the main window is not
// a QnMDIFrame and cannot show it.
void CZVmesStatsDialog::setStatus(int id, bool beep) {
  status_ = id ? QnResString(id) : QString();
  if (beep) QnBeep(500, 100);
  if (auto* main = dynamic_cast<QnMDIFrame*>(ZVmesMainWindow())) main->SetMessageText(status_);
}

// Gives null for an index outside the list. The row still belongs to its list item, so the pointer
// is valid only until ClearRows or RemoveMeasurement frees that row.
const ZVstatsRow* CZVmesStatsDialog::Row(int i) const {
  return list_ && i >= 0 && i < list_->GetItemCount() ? reinterpret_cast<const ZVstatsRow*>(list_->GetItemData(i))
                                                       : nullptr;
}

void CZVmesStatsDialog::colours(const ZVstatsRow& r, QColor* text, QColor* background) const {
  colours(r, !IsShown(), text, background);
}

void CZVmesStatsDialog::colours(const ZVstatsRow& r, bool hidden, QColor* text, QColor* background) const {
  const QPalette pal = list_ ? list_->palette() : QApplication::palette();
  *text = r.measurement ? GRtoQColor(r.measurement->GetAnnotationColour()) : pal.color(QPalette::Text);
  *background = pal.color(QPalette::Base);
  // No swap is needed for a visible box with automatic update, because ZVstatsBoxNotify has such a
  // row recomputed right after marking it.
  if (r.stale && (!autoUpdate_ || hidden)) std::swap(*text, *background);
}

// Fills columns 2 to 10; the title and the name come from the callers. The range reads "vol" for a
// whole-image row, "7" for frame number 7 with frame index 0, and "7:2" when the frame index is 2.
void CZVmesStatsDialog::fillStats(int row, const ZVroiStatistics& s, const ZVstatsRow& r) {
  QString range = "vol";
  if (!r.wholeImage && r.irc)
    range = r.irc->frameIndex ? QnFormat("%d:%d", int(r.irc->frameNumber), int(r.irc->frameIndex))
                              : QnFormat("%d", int(r.irc->frameNumber));
  list_->SetItemText(row, 2, range);
  list_->SetItemText(row, 3, g4(s.min));
  list_->SetItemText(row, 4, g4(s.max));
  list_->SetItemText(row, 5, g4(s.mean));
  list_->SetItemText(row, 6, s.stdDevAvailable ? g4(s.stdDev) : QnResString(ZV_IDS_NOT_AVAILABLE));
  list_->SetItemText(row, 7, g4(s.sum));
  list_->SetItemText(row, 8, QnFormat("%u", s.pixelCount));
  // Example for the area: a spacing of 0.5 by 0.5 and 200 pixels give 0.25 * 200 = 50.
  CZVframe* f = r.irc ? r.irc->GetFrame() : nullptr;
  // Square millimetres only with a known spacing; otherwise the pixels with their unit.
  if (f && f->IsPixelSpacingKnown())
    list_->SetItemText(row, 9, g4(static_cast<float>(f->GetPixelSpacingY() * f->GetPixelSpacingX()) * double(s.pixelCount)));
  else
    list_->SetItemText(row, 9, QnFormat("%u %s", s.pixelCount, ZVmesPixelUnit().c_str()));
  list_->SetItemText(row, 10, unitName(r.irc ? r.irc->GetWLMode() : 0));
}

// Creates the row and gives it to the list as item data. The row holds a reference to the context
// and one to the image, and each place that deletes a row must first release both. The measurement
// is a plain pointer without a reference, which is why RemoveMeasurement exists.
void CZVmesStatsDialog::AddRow(const ZVroiStatistics& s, CIrc* irc, const QString& name, ZVmesObj* m, bool wholeImage) {
  if (!list_) return;
  auto* r = new ZVstatsRow();
  r->measurement = m;
  r->wholeImage = wholeImage ? 1 : 0;
  ZVassign(r->irc, irc);
  CZVframe* f = irc ? irc->GetFrame() : nullptr;
  r->image = f ? f->GetImage() : nullptr;
  if (r->image) r->image->AddRef();
  ZVstatsView v;
  QString title;
  if (provider() && provider()(&v) && v.seriesTitle) title = v.seriesTitle(irc);
  const int row = list_->InsertItem(rowCount_, title);
  // No list item took the row over, so its references and memory are given back here.
  if (row < 0) {
    ZVassign(r->irc, static_cast<CIrc*>(nullptr));
    if (r->image) r->image->Release();
    delete r;
    return;
  }
  list_->SetItemData(row, reinterpret_cast<uintptr_t>(r));
  QColor text, background;
  colours(*r, &text, &background);
  list_->SetItemProperties(row, text, background);
  list_->SetItemText(row, 1, name);
  fillStats(row, s, *r);
  ++rowCount_;
}

// A null s leaves the statistics columns as they are; RefreshRows uses this to rename and recolour
// only.
void CZVmesStatsDialog::UpdateRow(int row, const ZVroiStatistics* s, const QString& name, QColor text, QColor background) {
  const ZVstatsRow* r = Row(row);
  list_->SetItemProperties(row, text, background);
  list_->SetItemText(row, 1, name);
  if (s && r) fillStats(row, *s, *r);
  list_->viewport()->update();
}

// The item data are the only pointers to the rows, so each row is freed before DeleteAllItems
// drops them.
void CZVmesStatsDialog::ClearRows() {
  if (!list_) return;
  for (int i = 0; i < list_->GetItemCount(); ++i) {
    auto* r = reinterpret_cast<ZVstatsRow*>(list_->GetItemData(i));
    if (!r) continue;
    ZVassign(r->irc, static_cast<CIrc*>(nullptr));
    if (r->image) r->image->Release();
    delete r;
  }
  list_->DeleteAllItems();
  rowCount_ = 0;
}

// Has to run before m is deleted, because its rows still point to it and would use it for their
// name and colour.
void CZVmesStatsDialog::RemoveMeasurement(ZVmesObj* m) {
  CZVmesStatsDialog* b = instance();
  if (!b || !b->list_ || !m) return;
  // Runs from the last row to the first, so that deleting row i only moves rows that were already
  // checked.
  for (int i = b->list_->GetItemCount() - 1; i >= 0; --i) {
    auto* r = reinterpret_cast<ZVstatsRow*>(b->list_->GetItemData(i));
    if (!r || r->measurement != m) continue;
    ZVassign(r->irc, static_cast<CIrc*>(nullptr));
    if (r->image) r->image->Release();
    delete r;
    b->list_->DeleteItem(i);
    --b->rowCount_;
  }
}

// A null m selects the whole-frame rows, whose measurement is null too. mark only sets the stale
// flag; clearing it is left to RecomputeRows.
void CZVmesStatsDialog::RefreshRows(ZVmesObj* m, bool mark, bool hidden) {
  if (!list_) return;
  for (int i = 0; i < list_->GetItemCount(); ++i) {
    auto* r = reinterpret_cast<ZVstatsRow*>(list_->GetItemData(i));
    if (!r || r->measurement != m) continue;
    if (mark) r->stale = 1;
    QColor text, background;
    colours(*r, hidden, &text, &background);
    const QString name = m ? QString::fromStdString(m->GetLabelText()) : QnResString(ZV_IDS_WHOLE_FRAME);
    UpdateRow(i, nullptr, name, text, background);
  }
}

// Measures one row in the units of its context's window level mode: ZVdisplayTransform supplies
// the scale and intercept for the pixel values, and without them there is no result. A null
// annotation stands for the whole frame rather than a region.
bool CZVmesStatsDialog::compute(const ZVstatsRow& r, const CGRcore* annotation, ZVroiStatistics* out) const {
  CZVframe* f = r.irc ? r.irc->GetFrame() : nullptr;
  double scale = 1, intercept = 0;
  if (!f || !ZVdisplayTransform(f, r.irc->GetWLMode(), &scale, &intercept)) return false;
  if (r.wholeImage) {
    auto* oi = dynamic_cast<CQnOriginalImage*>(f->GetImage());
    // The combined image is handed back through FreeMultiFrameImage after measuring, whether or
    // not that succeeded, so all must not be used past that call.
    GPobject* all = oi ? oi->GetMultiFrameImage() : nullptr;
    if (!all) return false;
    const int ok = ZVcomputeRoiStatistics(annotation, all, scale, intercept, out);
    oi->FreeMultiFrameImage();
    return ok != 0;
  }
  GPobject* pixels = f->GetGPImage();
  return pixels && ZVcomputeRoiStatistics(annotation, pixels, scale, intercept, out);
}

// force only overrides a switched-off automatic update. Rows that are not stale are skipped in
// either case.
void CZVmesStatsDialog::RecomputeRows(bool force) {
  if (!list_ || (!force && !autoUpdate_)) return;
  QnWaitCursor wait;
  setStatus(ZV_IDS_RECOMPUTING, false);
  for (int i = 0; i < list_->GetItemCount(); ++i) {
    auto* r = reinterpret_cast<ZVstatsRow*>(list_->GetItemData(i));
    if (!r || !r->stale) continue;
    // Cleared before colours() is asked, or the fresh values would still be shown in swapped
    // colours.
    r->stale = 0;
    if (!r->irc || !r->irc->GetWLBlock()) continue;
    ZVroiStatistics s;
    const CGRcore* annotation = r->measurement ? r->measurement->GetAnnotation() : nullptr;
    // A null annotation would make compute() measure the whole frame and put its values into a
    // region's row.
    if (r->measurement && !annotation) continue;
    if (!compute(*r, annotation, &s)) continue;
    QColor text, background;
    colours(*r, &text, &background);
    const QString name = r->measurement ? QString::fromStdString(r->measurement->GetLabelText()) : QnResString(ZV_IDS_WHOLE_FRAME);
    UpdateRow(i, &s, name, text, background);
  }
  setStatus(0, false);
}

// Extends the annotation to the frames known to the manager and selects it again. Nothing happens
// when it already has as many frame keys as the image has frames: with 1 key, an image of 20
// frames is spread and a single-frame image is not.
bool CZVmesStatsDialog::spreadOverFrames(ZVstatsView& v, CGRcore* c, ZVmesObj* m, int frames) {
  GRframeIndexList keys;
  c->GetFrameKeys(&keys);
  if (static_cast<int>(keys.size()) >= frames) return false;
  GRframeIndexList all;
  v.manager->GetFrameKeyList(&all);
  if (all.empty()) return false;
  c->SyncFrames(all, true);
  c->DeleteAllUis(false);
  v.manager->AddToAllFrames(c, nullptr);
  c->SetAllFrames(true);
  if (m) m->UpdateLabel();
  v.manager->SelectObject(c);
  return true;
}

// Scope 0 measures the region on the active frame, 1 on the frame of each context in the view, 2
// on the combined frames as one row. The checks come first, so a refused command neither spreads
// the annotation nor attaches a measurement to it.
bool CZVmesStatsDialog::AddSelected() {
  QnWaitCursor wait;
  readControls();
  ZVstatsView v;
  if (!provider() || !provider()(&v) || !v.active || !v.manager || !v.active->GetFrame()) {
    setStatus(ZV_IDS_NO_REGION, true);
    return false;
  }
  CZVframe* frame = v.active->GetFrame();
  std::vector<CGRcore*> sel;
  v.manager->GetSelectedObjects(&sel);
  // Exactly one object must be selected; none or several leave c null and end in the refusal
  // below.
  CGRcore* c = sel.size() == 1 ? sel.front() : nullptr;
  // The whole image is measured through the combination of its frames.
  if (auto* oi = dynamic_cast<CQnOriginalImage*>(frame->GetImage()); oi && scope_ == 2 && !oi->GetFrameCombinationFlag()) {
    QnMessageBox(this, QnResString(ZV_IDS_CANNOT_COMBINE), QnResString(ZV_IDS_STATS_TITLE), MB_OK | MB_ICONWARNING);
    return false;
  }
  if (frame->IsPixelRequestPending()) {
    setStatus(ZV_IDS_LOADING, true);
    return false;
  }
  GRregion region;
  int flag = 0;
  if (!c || !c->GetRegion(&region, &flag) || region.IsEmpty()) {
    setStatus(ZV_IDS_NO_REGION, true);
    return false;
  }
  if (!frame->SupportsWindowLevel()) {
    setStatus(ZV_IDS_NO_WINDOW_LEVEL, true);
    return false;
  }
  if (!v.allowAllFrames && scope_ >= 1) {
    setStatus(ZV_IDS_NOT_ALL_FRAMES, true);
    return false;
  }
  auto* m = dynamic_cast<ZVmesObj*>(c->GetListener());
  if (c->GetListener() && !m) {  // a caption: its annotation carries no measurement
    setStatus(ZV_IDS_NO_REGION, true);
    return false;
  }
  if (!m) {
    // A region without a listener gets a measurement now, since the row takes its name and colour
    // from it.
    m = new ZVmesStat(v.active, v.manager);
    m->OnCreate(c);
    c->SetListener(m);
    c->RefreshOtherUis(nullptr);
  }
  const QString name = QString::fromStdString(m->GetLabelText());
  int added = 0;
  ZVroiStatistics s;
  if (scope_ == 0) {
    // This row on the stack only carries the input for compute(). It borrows the context without a
    // reference, so nothing is released for it; AddRow builds the lasting row.
    ZVstatsRow r;
    r.irc = v.active;
    if (compute(r, c, &s)) AddRow(s, v.active, name, m, false), ++added;
  } else if (scope_ == 1) {
    CZVimage* image = frame->GetImage();
    spreadOverFrames(v, c, m, image ? image->GetFrameCount() : 1);
    // A context without a frame or pixels is passed over, while a frame without a usable LUT ends
    // the loop. Rows added up to then stay in the table.
    for (CIrc* irc : v.contexts) {
      CZVframe* f = irc ? irc->GetFrame() : nullptr;
      if (!f || !f->GetGPImage()) continue;
      if (!usableLut(f)) break;
      ZVstatsRow r;
      r.irc = irc;
      if (compute(r, c, &s)) AddRow(s, irc, name, m, false), ++added;
    }
  } else {
    CZVimage* image = frame->GetImage();
    spreadOverFrames(v, c, m, image ? image->GetFrameCount() : 1);
    ZVstatsRow r;
    r.irc = v.active;
    r.wholeImage = 1;
    if (compute(r, c, &s)) AddRow(s, v.active, name, m, true), ++added;
  }
  if (!added) setStatus(ZV_IDS_NO_USABLE_LUT, true);
  return added > 0;
}

// Like AddSelected, but without an annotation: the rows have a null measurement and the fixed
// whole-frame name.
bool CZVmesStatsDialog::AddFrames() {
  QnWaitCursor wait;
  readControls();
  ZVstatsView v;
  if (!provider() || !provider()(&v) || !v.active || !v.active->GetFrame()) {
    setStatus(ZV_IDS_NO_REGION, true);
    return false;
  }
  CZVframe* frame = v.active->GetFrame();
  if (frame->IsPixelRequestPending()) {
    setStatus(ZV_IDS_LOADING, true);
    return false;
  }
  if (!frame->SupportsWindowLevel()) {
    setStatus(ZV_IDS_NO_WINDOW_LEVEL, true);
    return false;
  }
  // Scope 1 is not refused here, unlike in AddSelected, because no annotation has to be spread
  // over the frames.
  if (!v.allowAllFrames && scope_ == 2) {
    setStatus(ZV_IDS_NOT_ALL_FRAMES, true);
    return false;
  }
  const QString name = QnResString(ZV_IDS_WHOLE_FRAME);
  int added = 0;
  ZVroiStatistics s;
  if (scope_ == 1) {
    for (CIrc* irc : v.contexts) {
      CZVframe* f = irc ? irc->GetFrame() : nullptr;
      if (!f || !f->GetGPImage()) continue;
      if (!usableLut(f)) break;
      ZVstatsRow r;
      r.irc = irc;
      if (compute(r, nullptr, &s)) AddRow(s, irc, name, nullptr, false), ++added;
    }
  } else {
    ZVstatsRow r;
    r.irc = v.active;
    r.wholeImage = scope_ == 2;
    if (compute(r, nullptr, &s)) AddRow(s, v.active, name, nullptr, scope_ == 2), ++added;
  }
  if (!added) setStatus(ZV_IDS_NO_USABLE_LUT, true);
  return added > 0;
}

bool CZVmesStatsDialog::WriteExport(const QString& path, char separator, int layout, QString* error) {
  const int rows = list_ ? list_->GetItemCount() : 0;
  // Row -1 stands for the header, so both layouts can treat the headings as one more row.
  auto cell = [&](int row, int col) {
    return row < 0 ? QnResString(kHeaders[col]) : list_->GetItemText(row, col);
  };
  QString out;
  const QChar sep = QChar::fromLatin1(separator);
  if (layout == 0) {
    for (int row = -1; row < rows; ++row)
      for (int col = 0; col < kColumns; ++col) out += cell(row, col) + (col + 1 < kColumns ? sep : QChar('\n'));
  } else {
    // Each line holds one column, its heading first. With 2 rows, row runs from -1 to 1: a
    // separator follows -1 and 0, and the line ends after 1.
    for (int col = 0; col < kColumns; ++col)
      for (int row = -1; row < rows; ++row) out += cell(row, col) + (row + 1 < rows ? sep : QChar('\n'));
  }
  const QByteArray bytes = out.toUtf8();
  std::string why;
  if (!sys::writeFileAtomic(path.toStdString(), std::string_view(bytes.constData(), size_t(bytes.size())), 0644, &why)) {
    if (error) *error = QString::fromStdString(why);
    return false;
  }
  return true;
}

// Asks for the separator first and the file second; cancelling either one ends the export with
// nothing written.
void CZVmesStatsDialog::OnExport() {
  if (!list_ || list_->GetItemCount() == 0) {
    setStatus(ZV_IDS_STATS_NO_ROWS, true);
    return;
  }
  CZVmesTextSepDialog sep(false, this);
  if (sep.Run() != IDOK) return;
  QnFileDialog fd(false, "txt", {}, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_LONGNAMES,
                  QnResString(ZV_IDS_STATS_FILTER), this);
  fd.filterIndex = 1;
  if (!exportFolder().isEmpty()) fd.initialDir = exportFolder();
  if (fd.DoModal() != IDOK) return;
  QString path = fd.GetPathName();
  const int slash = path.lastIndexOf('/');
  if (slash >= 0) exportFolder() = path.left(slash + 1);
  // Only the part after the last slash is searched for a dot, so a dot in a folder name does not
  // count: "/data.v/stats" becomes "/data.v/stats.txt".
  if (!path.mid(slash + 1).contains('.')) path += ".txt";
  QnWaitCursor wait;
  QString error;
  if (!WriteExport(path, CZVmesTextSepDialog::Separator(), CZVmesTextSepDialog::Layout(), &error)) {
    // The message is formatted with the path and the reason, so it is set here directly; setStatus
    // only takes a string id.
    status_ = QnResFormat(ZV_IDS_EXPORT_FAILED, path, error);
    QnBeep(500, 100);
    if (auto* main = dynamic_cast<QnMDIFrame*>(ZVmesMainWindow())) main->SetMessageText(status_);
  }
}

// The rows must be marked before RecomputeRows runs, as it skips those that are not stale. Passing
// false leaves the decision to the automatic update setting.
void ZVstatsBoxNotify(ZVmesObj* m, bool mark, bool hidden) {
  CZVmesStatsDialog* b = CZVmesStatsDialog::Instance();
  if (!b || !m) return;
  b->RefreshRows(m, mark, hidden);
  if (mark && !hidden) b->RecomputeRows(false);
}
