/*
 * Lays a plain text box over a view so that the text of a CGRuiText can be edited in place. Create
 * positions and focuses it; Enter or loss of focus closes it and hands the text back, Escape
 * closes it without. Close ends in deleteLater, so an editor must live on the heap.
 */
#include "GREdit.h"

#include <QKeyEvent>

#include "GRframe.h"
#include "GRuiShapes.h"
#include "QnUser.h"
#include "QnWnd.h"

namespace {
// Child ids only grow, so that no two editors ever share one.
int gLastId = 0;
// Rises in Create and falls in the destructor, so a closed editor still counts until Qt deletes
// it.
int gLive = 0;
}  // namespace

CGREdit::CGREdit() = default;

CGREdit::~CGREdit() {
  if (created_) --gLive;
  if (QnGetCapture() == this) QnReleaseCapture();
  // Reached with ui_ set only when the editor is destroyed without Close. The text is then
  // dropped, but the owner still learns that the editor is gone.
  if (ui_ && !closing_) {
    CGRuiText* ui = ui_;
    ui_ = nullptr;
    ui->EditorClosed();
  }
}

int CGREdit::LiveCount() { return gLive; }

bool CGREdit::Create(CGRuiText* textUi, const QnRect& rect, const QString& text, QnWnd* view, CGRframe* frame,
                     const QnFont& font) {
  if (!textUi || !frame || !view) return false;
  QWidget* vw = qobject_cast<QWidget*>(view->windowObject());
  if (!vw) return false;
  QnRect r = rect.normalized();
  // An empty rectangle becomes a 24 x 16 box centred on its top left corner.
  if (r.isEmpty()) r = {r.left - 12, r.top - 8, r.left + 12, r.top + 8};
  // Fully inside the view: vertically, then horizontally.
  if (r.top < 0)
    r.offset(0, -r.top);
  else if (r.bottom > vw->height())
    r.offset(0, vw->height() - r.bottom);
  if (r.left < 0)
    r.offset(-r.left, 0);
  else if (r.right > vw->width())
    r.offset(vw->width() - r.right, 0);
  QWidget* parent = vw->parentWidget() ? vw->parentWidget() : vw;
  // The editor is normally a sibling of the view, so view coordinates are mapped to the shared
  // parent. ViewRect maps them back.
  const QPoint topLeft = parent == vw ? QPoint(r.left, r.top) : vw->mapTo(parent, QPoint(r.left, r.top));
  setParent(parent);
  setGeometry(QRect(topLeft, QSize(r.width(), r.height())));
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  ui_ = textUi;
  view_ = vw;
  id_ = ++gLastId;
  ++gLive;
  created_ = true;
  setProperty("qnzvChildId", id_);
  setPlainText(text);
  setFont(font.toQFont());
  show();
  raise();
  activateWindow();
  setFocus(Qt::OtherFocusReason);
  return true;
}

QnRect CGREdit::ViewRect() const {
  const QRect g = geometry();
  QPoint tl = g.topLeft();
  if (view_ && parentWidget() && parentWidget() != view_) tl = view_->mapFrom(parentWidget(), tl);
  return {tl.x(), tl.y(), tl.x() + g.width(), tl.y() + g.height()};
}

void CGREdit::Close(bool takeText) {
  if (closing_) return;
  // Set before anything else, because hiding the widget can take its focus and lead back here
  // through focusOutEvent.
  closing_ = true;
  CGRuiText* ui = ui_;
  ui_ = nullptr;
  if (ui) {
    if (takeText) ui->TakeText(toPlainText(), ViewRect());
    ui->EditorClosed();
  }
  hide();
  deleteLater();
}

void CGREdit::Abandon() {
  // Cleared first so that Close calls nothing on the text object.
  ui_ = nullptr;
  Close(false);
}

bool CGREdit::event(QEvent* e) {
  // Keys belong to the editor: the frame's shortcuts do not take them.
  if (e->type() == QEvent::ShortcutOverride) {
    // Accepting makes Qt deliver the key as a normal key press.
    e->accept();
    return true;
  }
  return QPlainTextEdit::event(e);
}

void CGREdit::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter && (e->modifiers() & Qt::ControlModifier)) {
    // Plain Enter closes the editor, so Ctrl+Enter is the way to add a line.
    insertPlainText("\n");
    return;
  }
  if (enter) {
    Close(true);
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    Close(false);
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

void CGREdit::focusOutEvent(QFocusEvent* e) {
  QPlainTextEdit::focusOutEvent(e);
  if (!closing_ && created_) Close(true);
}
