/*
 * Turns Qt input, paint and focus events into handler calls with virtual keys and mouse flags, and
 * runs the lives of documents, views and templates. A template builds a document and a frame with
 * a view, and lists the document until its destructor takes it out again. Document and view point
 * at each other, so AddView, RemoveView and both destructors keep the two links in step. When the
 * last view leaves, an auto-delete document deletes itself, so loops that may close documents or
 * views walk a copy of the list.
 */
#include "QnDocView.h"

#include "QnApp.h"
#include "QnFrame.h"
#include "QnResources.h"
#include "QnUser.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

// ---- keys

uint32_t QnVirtualKey(int k, Qt::KeyboardModifiers mods) {
  // Qt numbers letters, digits and function keys in unbroken runs, so the offset from the first
  // key of a run gives the code: Key_F10 is nine past Key_F1, and 0x70 + 9 is 0x79, VK_F10.
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return uint32_t('A' + (k - Qt::Key_A));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) {
    if (mods & Qt::KeypadModifier) return VK_NUMPAD0 + uint32_t(k - Qt::Key_0);
    return uint32_t('0' + (k - Qt::Key_0));
  }
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return VK_F1 + uint32_t(k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return (mods & Qt::KeypadModifier) ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return (mods & Qt::KeypadModifier) ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period: return (mods & Qt::KeypadModifier) ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash: return (mods & Qt::KeypadModifier) ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Semicolon: return VK_OEM_1;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_QuoteLeft: return VK_OEM_3;
    case Qt::Key_BracketLeft: return VK_OEM_4;
    case Qt::Key_Backslash: return VK_OEM_5;
    case Qt::Key_BracketRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: return VK_OEM_7;
    // A key with no entry answers 0; keyPressEvent then skips the key-down handlers but still
    // delivers the key's text unless Alt is held.
    default: return 0;
  }
}

int16_t QnGetKeyState(uint32_t vk) {
  const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  const Qt::MouseButtons b = QGuiApplication::mouseButtons();
  bool down = false;
  switch (vk) {
    case VK_SHIFT: down = m & Qt::ShiftModifier; break;
    case VK_CONTROL: down = m & Qt::ControlModifier; break;
    case VK_MENU: down = m & Qt::AltModifier; break;
    case VK_LBUTTON: down = b & Qt::LeftButton; break;
    case VK_RBUTTON: down = b & Qt::RightButton; break;
    case VK_MBUTTON: down = b & Qt::MiddleButton; break;
    case VK_XBUTTON1: down = b & Qt::BackButton; break;
    case VK_XBUTTON2: down = b & Qt::ForwardButton; break;
    default: break;
  }
  // As a signed value 0x8001 is -32767, so a caller may test for a negative result as well as mask
  // with 0x8000.
  return down ? int16_t(0x8000 | 1) : 0;
}

uint32_t QnMouseFlags(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
  uint32_t f = 0;
  if (b & Qt::LeftButton) f |= MK_LBUTTON;
  if (b & Qt::RightButton) f |= MK_RBUTTON;
  if (b & Qt::MiddleButton) f |= MK_MBUTTON;
  if (b & Qt::BackButton) f |= MK_XBUTTON1;
  if (b & Qt::ForwardButton) f |= MK_XBUTTON2;
  if (m & Qt::ShiftModifier) f |= MK_SHIFT;
  if (m & Qt::ControlModifier) f |= MK_CONTROL;
  return f;
}

// ---- document

QnDocument::QnDocument() = default;

QnDocument::~QnDocument() {
  // The views outlive the document here; clearing their pointer keeps ~QnView from calling
  // RemoveView on a deleted object.
  for (QnView* v : views_) v->doc_ = nullptr;
  if (template_) template_->removeDocument(this);
}

void QnDocument::AddView(QnView* view) {
  if (!view || std::find(views_.begin(), views_.end(), view) != views_.end()) return;
  // A view belongs to one document at a time. Leaving the old one deletes that document if this
  // was its last view and it is auto-delete.
  if (view->doc_) view->doc_->RemoveView(view);
  views_.push_back(view);
  view->doc_ = this;
}

void QnDocument::RemoveView(QnView* view) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) return;
  views_.erase(it);
  view->doc_ = nullptr;
  // Must stay the last statement, since the object is gone after it. While closing_ is set,
  // OnCloseDocument is still using the document and does the deleting itself.
  if (views_.empty() && autoDelete_ && !closing_) delete this;
}

void QnDocument::UpdateAllViews(QnView* sender, LPARAM hint, void* hintObject) {
  const std::vector<QnView*> views = views_;  // a view may close while it updates
  for (QnView* v : views)
    if (v != sender && std::find(views_.begin(), views_.end(), v) != views_.end()) v->OnUpdate(sender, hint, hintObject);
}

void QnDocument::SetTitle(const QString& title) {
  title_ = title;
  for (QnView* v : views_)
    if (QnMDIChildFrame* f = v->GetParentFrame()) f->OnUpdateFrameTitle();
}

void QnDocument::SetPathName(const QString& path) {
  path_ = path;
  SetTitle(QFileInfo(path).fileName());
}

bool QnDocument::OnNewDocument() {
  DeleteContents();
  SetModifiedFlag(false);
  return true;
}

// The base version reads nothing from the path. A derived document loads the file here and answers
// false on failure, which makes OpenDocumentFile discard both frame and document.
bool QnDocument::OnOpenDocument(const QString&) {
  DeleteContents();
  SetModifiedFlag(false);
  return true;
}

bool QnDocument::CanCloseFrame(QnMDIChildFrame* frame) {
  for (QnView* v : views_)
    if (v->GetParentFrame() != frame) return true;  // another frame keeps the document
  // Reached when no view sits outside this frame, which includes a document without views; closing
  // the frame would then leave the document without a window.
  return SaveModified();
}

void QnDocument::OnCloseDocument() {
  closing_ = true;
  // Frames are gathered before the first one closes, each once even if it holds several views of
  // the document.
  std::vector<QnMDIChildFrame*> frames;
  for (QnView* v : views_)
    if (QnMDIChildFrame* f = v->GetParentFrame())
      if (std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
  for (QnMDIChildFrame* f : frames) f->MDIDestroy();
  DeleteContents();
  closing_ = false;
  // Closing a WA_DeleteOnClose widget only queues its deletion, so views can still be linked at
  // this point; ~QnDocument detaches them before they are destroyed.
  if (autoDelete_) delete this;
}

// ---- view

QnView::QnView(QWidget* parent) : QWidget(parent), QnWnd(this) {
  // Clicks and Tab can both give the view focus, mouse moves arrive with no button held, and Qt
  // fills no background before paintEvent, which leaves the whole area to OnDraw.
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QnView::~QnView() {
  if (QnGetCapture() == this) QnReleaseCapture();
  if (doc_) doc_->RemoveView(this);
}

QnMDIChildFrame* QnView::GetParentFrame() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* f = dynamic_cast<QnMDIChildFrame*>(w)) return f;
  return nullptr;
}

bool QnView::OnCmdMsg(uint32_t id, QnCmdCode code, QnCmdUI* ui) {
  if (dispatchOwn(id, code, ui)) return true;
  return doc_ && doc_->OnCmdMsg(id, code, ui);
}

LRESULT QnView::windowProc(uint32_t msg, WPARAM w, LPARAM l) {
  if (msg == WM_COMMAND) return SendCommand(QnLoWord(w)) ? 1 : 0;
  return QnWnd::windowProc(msg, w, l);
}

void QnView::Invalidate(bool erase) {
  // The flags add up until the next paint: one request with erase makes that paint an erasing one,
  // whatever the other requests asked for.
  pendingErase_ = pendingErase_ || erase;
  pendingAny_ = true;
  update();
}

void QnView::InvalidateRect(const QnRect& r, bool erase) {
  pendingErase_ = pendingErase_ || erase;
  pendingAny_ = true;
  update(r.toQRect());
}

QnPoint QnView::ClientToScreen(QnPoint p) const {
  QPoint g = mapToGlobal(QPoint(p.x, p.y));
  return {g.x(), g.y()};
}

QnPoint QnView::ScreenToClient(QnPoint p) const {
  QPoint c = mapFromGlobal(QPoint(p.x, p.y));
  return {c.x(), c.y()};
}

void QnView::paintEvent(QPaintEvent*) {
  // With nothing pending the paint has another cause, such as the window being uncovered, and
  // counts as erasing. After InvalidateRect(r, false) alone erase_ becomes false; an added
  // Invalidate(true) makes it true.
  erase_ = pendingAny_ ? pendingErase_ : true;
  // Cleared before OnDraw, so an invalidation made while drawing counts for the next paint.
  pendingAny_ = pendingErase_ = false;
  QPainter p(this);
  QnDC dc(&p);
  OnDraw(&dc);
}

namespace {
QnPoint pt(const QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  return {p.x(), p.y()};
}
}  // namespace

// kind 0 down, 1 up, 2 double click
void QnView::button(QMouseEvent* e, int kind) {
  // On a release, buttons() no longer holds the button that went up, while button() names it:
  // letting go of the left button alone calls OnLButtonUp without MK_LBUTTON.
  const uint32_t f = QnMouseFlags(e->buttons(), e->modifiers());
  const QnPoint p = pt(e);
  switch (e->button()) {
    case Qt::LeftButton:
      kind == 0 ? OnLButtonDown(f, p) : kind == 1 ? OnLButtonUp(f, p) : OnLButtonDblClk(f, p);
      break;
    case Qt::RightButton:
      kind == 0 ? OnRButtonDown(f, p) : kind == 1 ? OnRButtonUp(f, p) : OnRButtonDblClk(f, p);
      break;
    case Qt::MiddleButton:
      kind == 0 ? OnMButtonDown(f, p) : kind == 1 ? OnMButtonUp(f, p) : OnMButtonDblClk(f, p);
      break;
    case Qt::BackButton:
    case Qt::ForwardButton: {
      const uint32_t b = e->button() == Qt::BackButton ? XBUTTON1 : XBUTTON2;
      kind == 0 ? OnXButtonDown(f, b, p) : kind == 1 ? OnXButtonUp(f, b, p) : OnXButtonDblClk(f, b, p);
      break;
    }
    default:
      return;
  }
  e->accept();
}

void QnView::mousePressEvent(QMouseEvent* e) {
  if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
  button(e, 0);
}
void QnView::mouseReleaseEvent(QMouseEvent* e) { button(e, 1); }
// Qt sends the double click in place of the second press, so the handlers see down, up, double
// click, up.
void QnView::mouseDoubleClickEvent(QMouseEvent* e) { button(e, 2); }
void QnView::mouseMoveEvent(QMouseEvent* e) { OnMouseMove(QnMouseFlags(e->buttons(), e->modifiers()), pt(e)); }

void QnView::wheelEvent(QWheelEvent* e) {
  const int d = e->angleDelta().y();
  // Fine-grained wheels report fractions of a notch; whole notches reach the handler, the rest waits.
  wheelRest_ += d;
  // Division truncates toward zero, so both directions keep their remainder: three deltas of 50
  // make 150, one step with 30 left over, and -150 makes one step back with -30 left over.
  const int steps = wheelRest_ / WHEEL_DELTA;
  if (steps == 0) {
    e->accept();
    return;
  }
  wheelRest_ -= steps * WHEEL_DELTA;
  // 32760 is 273 whole notches, the largest multiple of 120 that fits int16_t, so a clamped value
  // is still a multiple of WHEEL_DELTA.
  const int z = std::clamp(steps * WHEEL_DELTA, -32760, 32760);
  const QPoint g = e->globalPosition().toPoint();
  if (!OnMouseWheel(QnMouseFlags(e->buttons(), e->modifiers()), int16_t(z), {g.x(), g.y()})) e->ignore();
  else e->accept();
}

namespace {
uint32_t keyFlags(const QKeyEvent* e, uint32_t vk) {
  uint32_t f = 0;
  if (e->isAutoRepeat()) f |= QN_KF_REPEAT;
  if (e->modifiers() & Qt::AltModifier) f |= QN_KF_ALTDOWN;
  if ((vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE || vk == VK_DIVIDE) f |= QN_KF_EXTENDED;
  return f;
}
bool isSysKey(const QKeyEvent* e, uint32_t vk) {
  return (e->modifiers() & Qt::AltModifier) || vk == VK_F10 || vk == VK_MENU;
}
}  // namespace

void QnView::keyPressEvent(QKeyEvent* e) {
  const uint32_t vk = QnVirtualKey(e->key(), e->modifiers());
  const uint32_t rep = uint32_t(std::max(1, e->count()));
  const uint32_t f = keyFlags(e, vk);
  if (vk) {
    if (isSysKey(e, vk))
      OnSysKeyDown(vk, rep, f);
    else
      OnKeyDown(vk, rep, f);
  }
  const QString t = e->text();
  // Text follows the key-down call, one OnChar per UTF-16 unit, so a character stored as a
  // surrogate pair takes two calls.
  if (!t.isEmpty() && !(e->modifiers() & Qt::AltModifier))
    for (QChar c : t) OnChar(c.unicode(), rep, f);
  e->accept();
}

void QnView::keyReleaseEvent(QKeyEvent* e) {
  if (e->isAutoRepeat()) return;  // the classic release comes once, at the end
  const uint32_t vk = QnVirtualKey(e->key(), e->modifiers());
  if (!vk) return;
  // A release reports the key as previously down, hence QN_KF_REPEAT although nothing repeats.
  // keyFlags does not set 0x8000, so that bit tells a release from a press.
  const uint32_t f = keyFlags(e, vk) | 0x8000 | QN_KF_REPEAT;
  if (isSysKey(e, vk))
    OnSysKeyUp(vk, 1, f);
  else
    OnKeyUp(vk, 1, f);
  e->accept();
}

void QnView::contextMenuEvent(QContextMenuEvent* e) {
  OnContextMenu(this, e->globalPos());
  e->accept();
}

void QnView::resizeEvent(QResizeEvent*) {
  uint32_t type = SIZE_RESTORED;
  if (QnMDIChildFrame* f = GetParentFrame()) type = f->isMaximized() ? SIZE_MAXIMIZED : f->isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED;
  OnSize(type, width(), height());
}

void QnView::focusInEvent(QFocusEvent*) {
  OnSetFocus();
  update();
}
void QnView::focusOutEvent(QFocusEvent*) { OnKillFocus(); }

// ---- template

QnDocTemplate::QnDocTemplate(int32_t resourceId, DocFactory doc, FrameFactory frame, ViewFactory view)
    : resourceId_(resourceId), doc_(std::move(doc)), frame_(std::move(frame)), view_(std::move(view)) {}

QnDocTemplate::~QnDocTemplate() {
  const std::vector<QnDocument*> docs = docs_;
  // Documents are not deleted with the template and may outlive it; a null template_ keeps
  // ~QnDocument from calling removeDocument on a dead object.
  for (QnDocument* d : docs) d->template_ = nullptr;
}

void QnDocTemplate::removeDocument(QnDocument* d) { docs_.erase(std::remove(docs_.begin(), docs_.end(), d), docs_.end()); }

QString QnDocTemplate::GetDocString(DocStringIndex index) const {
  // Empty parts are kept so that each index holds its place: in "Main\n\nNew" docName is empty and
  // fileNewName is "New".
  const QStringList parts = QnResources::instance().string(resourceId_).split('\n');
  return int(index) < parts.size() ? parts[int(index)] : QString();
}

QnDocTemplate::Confidence QnDocTemplate::MatchDocType(const QString& path, QnDocument** match) {
  if (match) *match = nullptr;
  // Both sides are made absolute, so a relative and a full spelling of one path compare equal;
  // symbolic links are not resolved.
  const QString canon = QFileInfo(path).absoluteFilePath();
  for (QnDocument* d : docs_)
    if (!d->GetPathName().isEmpty() && QFileInfo(d->GetPathName()).absoluteFilePath() == canon) {
      if (match) *match = d;
      return yesAlreadyOpen;
    }
  const QString ext = GetDocString(filterExt);
  if (!ext.isEmpty()) {
    for (const QString& e : ext.split(';', Qt::SkipEmptyParts)) {
      QString suffix = e.trimmed();
      // The filter may list several patterns: "*.txt; *.log" is split and trimmed, the star is
      // dropped, and "NOTES.LOG" matches ".log" because case is ignored.
      if (suffix.startsWith('*')) suffix.remove(0, 1);
      if (!suffix.isEmpty() && path.endsWith(suffix, Qt::CaseInsensitive)) return yesAttemptNative;
    }
  }
  return yesAttemptForeign;
}

QnDocument* QnDocTemplate::CreateNewDocument() {
  QnDocument* d = doc_ ? doc_() : nullptr;
  if (!d) return nullptr;
  d->template_ = this;
  docs_.push_back(d);
  return d;
}

QnMDIChildFrame* QnDocTemplate::CreateNewFrame(QnDocument* doc) {
  QnMDIFrame* main = app_ ? app_->GetMainWnd() : nullptr;
  if (!main || !frame_) return nullptr;
  QnMDIChildFrame* f = frame_();
  if (!f) return nullptr;
  // The order matters: the frame joins the MDI area and gets its main frame before OnCreateClient
  // builds the view. On failure only the frame is discarded; the document stays with the caller.
  main->GetMDIClient()->addSubWindow(f);
  main->childAdded(f);
  if (!f->OnCreateClient(doc, this)) {
    f->MDIDestroy();
    return nullptr;
  }
  return f;
}

void QnDocTemplate::InitialUpdateFrame(QnMDIChildFrame* frame, QnDocument* doc, bool makeVisible) {
  frame->InitialUpdateFrame(doc, makeVisible);
}

QnDocument* QnDocTemplate::OpenDocumentFile(const QString& path, bool makeVisible) {
  QnDocument* doc = CreateNewDocument();
  if (!doc) return nullptr;
  // With auto-delete off, a view destroyed along the way cannot delete the document that the error
  // paths below delete themselves.
  doc->setAutoDelete(false);  // not while the frame is being built
  QnMDIChildFrame* frame = CreateNewFrame(doc);
  if (!frame) {
    delete doc;
    return nullptr;
  }
  bool ok;
  if (path.isEmpty()) {
    QString name = GetDocString(docName);
    if (name.isEmpty()) name = QStringLiteral("Untitled");
    // The counter goes up first, so names start at 1, as in "Untitled1", and a failed attempt
    // still uses up its number.
    doc->SetTitle(name + QString::number(++untitled_));
    ok = doc->OnNewDocument();
  } else {
    ok = doc->OnOpenDocument(path);
    if (ok) doc->SetPathName(path);
  }
  if (!ok) {
    frame->MDIDestroy();
    delete doc;
    return nullptr;
  }
  doc->setAutoDelete(true);
  InitialUpdateFrame(frame, doc, makeVisible);
  return doc;
}

void QnDocTemplate::CloseAllDocuments(bool) {
  const std::vector<QnDocument*> docs = docs_;
  // Closing one document may delete others in the copied list, so each pointer is looked up in
  // docs_ before it is used.
  for (QnDocument* d : docs)
    if (std::find(docs_.begin(), docs_.end(), d) != docs_.end()) d->OnCloseDocument();
}

bool QnDocTemplate::SaveAllModified() {
  const std::vector<QnDocument*> docs = docs_;
  // The first refusal ends the round; documents saved before it stay saved.
  for (QnDocument* d : docs)
    if (d->IsModified() && !d->SaveModified()) return false;
  return true;
}
