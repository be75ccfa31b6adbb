/*
 * Ties a modeless dialog to the floating frame around it. Create makes the frame, puts the dialog
 * into its layout and fits the frame to it, and from then on each points at the other. Both ways
 * of ending, the frame's destructor and DestroyFrame, take the dialog out of the frame first,
 * because Qt deletes a widget's children with it. A close by the user reaches the frame, which
 * asks the box through CloseBox(false).
 */
#include "CQnUIFloatingDialogBox.h"

#include "QnDocView.h"
#include "QnFrame.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {
// A function-local static, so the maker exists at its first use whatever the order of static
// initialisation.
std::function<CQnUIFloatingDialogFrame*()>& frameClass() {
  static std::function<CQnUIFloatingDialogFrame*()> make;
  return make;
}
}  // namespace

CQnUIFloatingDialogFrame::CQnUIFloatingDialogFrame() : QnWnd(this) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  // Without a constraint the layout accepts a frame smaller than the dialog, such as the 1 x 1 it
  // starts with.
  lay->setSizeConstraint(QLayout::SetNoConstraint);
}

CQnUIFloatingDialogFrame::~CQnUIFloatingDialogFrame() {
  if (CQnUIFloatingDialogBox* b = box_) {
    box_ = nullptr;
    // The box outlives its frame: it leaves before the frame deletes its children.
    if (b->GetFrame() == this) {
      // Its owner may be going too (the frame's parent being destroyed): the box stands alone.
      b->hide();
      b->setParent(nullptr, Qt::Widget);
      b->hide();
    }
    b->CloseBox(true);
  }
}

void CQnUIFloatingDialogFrame::SetFrameClass(std::function<CQnUIFloatingDialogFrame*()> make) {
  frameClass() = std::move(make);
}

CQnUIFloatingDialogFrame* CQnUIFloatingDialogFrame::CreateFrame(int x, int y, uint32_t, uint32_t, QWidget* parent) {
  CQnUIFloatingDialogFrame* f = frameClass() ? frameClass()() : new CQnUIFloatingDialogFrame;
  if (!f) return nullptr;
  f->setParent(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  f->setAttribute(Qt::WA_ShowWithoutActivating);
  f->setGeometry(x, y, 1, 1);
  return f;
}

void CQnUIFloatingDialogFrame::closeEvent(QCloseEvent* e) {
  if (box_ && !box_->CloseBox(false)) {
    e->ignore();
    return;
  }
  e->accept();
  // Deletion waits for the event loop; the destructor then tells the box with CloseBox(true).
  deleteLater();
}

void CQnUIFloatingDialogFrame::resizeEvent(QResizeEvent* e) {
  if (box_) box_->OnFrameSize(SIZE_RESTORED, e->size().width(), e->size().height());
  QWidget::resizeEvent(e);
}

CQnUIFloatingDialogBox::CQnUIFloatingDialogBox(int32_t templateId, QWidget* parent) : QnDialog(templateId, parent) {}

// A virtual call in a destructor stops at this class, so a derived DestroyFrame does not run here.
CQnUIFloatingDialogBox::~CQnUIFloatingDialogBox() { DestroyFrame(); }

// A frame left from an earlier call is used again, so x and y count only when one is made. A
// dialogId of 0 accepts the box's own template; another value must match it.
bool CQnUIFloatingDialogBox::Create(int32_t dialogId, QWidget* parent, int x, int y, uint32_t style, uint32_t ex) {
  if (!frame_) {
    frame_ = CQnUIFloatingDialogFrame::CreateFrame(x, y, style, ex, parent);
    if (frame_) frame_->SetBox(this);
  }
  if (!frame_) return false;
  if (!isBuilt() || (dialogId && dialogId != templateId())) return false;
  setParent(frame_, Qt::Widget);
  frame_->layout()->addWidget(this);
  if (!CreateModeless()) return false;
  created_ = true;
  destroyed_ = false;
  setWindowTitle(windowTitle());
  frame_->setWindowTitle(windowTitle());
  FitFrameToDialog();
  return true;
}

bool CQnUIFloatingDialogBox::FitFrameToDialog() {
  if (!frame_) return false;
  adjustSize();
  // Takes the larger value in each direction: 200 x 90 and a hint of 180 x 120 give 200 x 120.
  const QSize s = size().expandedTo(sizeHint());
  frame_->resize(s);
  return true;
}

bool CQnUIFloatingDialogBox::ShowWindow(int cmd) {
  const bool was = isVisible();
  if (frame_) QnShowWindow(frame_, cmd);
  if (cmd == SW_HIDE)
    hide();
  else
    show();
  return was;
}

void CQnUIFloatingDialogBox::SetTitle(const QString& title) {
  if (frame_) frame_->setWindowTitle(title);
}

bool CQnUIFloatingDialogBox::CloseBox(bool close) {
  if (close) {
    frame_ = nullptr;
    if (IsWindow()) DestroyWindow();
  }
  return true;
}

void CQnUIFloatingDialogBox::DestroyFrame() {
  CQnUIFloatingDialogFrame* f = frame_;
  if (!f) return;
  // Both links are cut before the delete, so the frame's destructor finds no box and does not call
  // CloseBox.
  frame_ = nullptr;
  f->box_ = nullptr;
  hide();
  setParent(f->parentWidget(), Qt::Widget);
  hide();
  delete f;
}

// Only marks the dialog as gone and hides it. The object stays, and a later Create can bring it
// back.
void CQnUIFloatingDialogBox::DestroyWindow() {
  destroyed_ = true;
  hide();
}

void CQnUIFloatingDialogBox::OnOK() {
  DestroyFrame();
  if (!UpdateData(true)) return;
  DestroyWindow();
}

void CQnUIFloatingDialogBox::OnCancel() {
  DestroyFrame();
  DestroyWindow();
}
