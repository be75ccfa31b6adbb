/*
 * Puts message boxes, cursors, mouse capture and beeps on top of Qt. A message box is first
 * offered to the installed hook; without one, its numeric flags are translated into Qt buttons,
 * and the clicked button is translated back into an id. The capture functions share one pointer to
 * the current holder, so a new holder can only take the mouse after the previous one has let go.
 * The hook, the wait depth and the capture pointer have no lock, while the beep count is atomic.
 */
#include "QnUser.h"

#include "QnResources.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <atomic>

namespace {

int (*gBoxHook)(const QString&, const QString&, uint32_t) = nullptr;
int gWaitDepth = 0;
// A QPointer turns null by itself when its widget is deleted, so a holder that dies while it has
// the capture leaves no dangling pointer behind.
QPointer<QWidget> gCapture;
std::atomic<int> gBeeps{0};

}  // namespace

void QnSetMessageBoxHook(int (*hook)(const QString&, const QString&, uint32_t)) { gBoxHook = hook; }

int QnMessageBox(QWidget* owner, const QString& text, const QString& title, uint32_t type) {
  if (gBoxHook) return gBoxHook(text, title, type);
  if (!owner) owner = QApplication::activeWindow();
  QMessageBox box(owner);
  box.setText(text);
  box.setWindowTitle(title);
  // Each group of flags has its own bits. For 0x124, 0x20 gives the question icon, 0x4 the Yes and
  // No buttons, and the 1 in bits 8 to 11 makes No the default.
  switch (type & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  struct B {
    QMessageBox::StandardButton b;
    int id;
  };
  std::vector<B> buttons;
  switch (type & 0xF) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
  }
  QMessageBox::StandardButtons set;
  for (auto& b : buttons) set |= b.b;
  box.setStandardButtons(set);
  // The mask keeps MB_TASKMODAL (0x2000) out of the index. An index past the last button falls
  // back to the first one: MB_DEFBUTTON3 gives 2, which on an OK/Cancel box selects OK.
  const size_t def = (type >> 8) & 0xF;
  box.setDefaultButton(buttons[def < buttons.size() ? def : 0].b);
  if (type & MB_TASKMODAL) box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (auto& b : buttons)
    if (clicked == box.button(b.b)) return b.id;
  return buttons.size() == 1 ? IDOK : IDCANCEL;
}

QnWaitCursor::QnWaitCursor() {
  ++gWaitDepth;
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

QnWaitCursor::~QnWaitCursor() {
  --gWaitDepth;
  QApplication::restoreOverrideCursor();
}

int QnWaitCursor::depth() { return gWaitDepth; }

QCursor QnLoadCursor(QnStdCursor c) {
  switch (c) {
    case QnStdCursor::Cross: return QCursor(Qt::CrossCursor);
    case QnStdCursor::SizeAll: return QCursor(Qt::SizeAllCursor);
    case QnStdCursor::SizeWE: return QCursor(Qt::SizeHorCursor);
    case QnStdCursor::SizeNS: return QCursor(Qt::SizeVerCursor);
    case QnStdCursor::SizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case QnStdCursor::SizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case QnStdCursor::Wait: return QCursor(Qt::WaitCursor);
    case QnStdCursor::IBeam: return QCursor(Qt::IBeamCursor);
    case QnStdCursor::Hand: return QCursor(Qt::PointingHandCursor);
    case QnStdCursor::No: return QCursor(Qt::ForbiddenCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

QCursor QnLoadResourceCursor(int32_t id, bool* found) { return QnResources::instance().cursor(id, found); }

// Null releases the present holder and leaves nobody with the capture. Setting the same widget
// again skips the release and just grabs once more.
QWidget* QnSetCapture(QWidget* w) {
  QWidget* old = gCapture;
  if (old && old != w) old->releaseMouse();
  gCapture = w;
  if (w) w->grabMouse();
  return old;
}

QWidget* QnGetCapture() { return gCapture; }

void QnReleaseCapture() {
  if (gCapture) gCapture->releaseMouse();
  gCapture = nullptr;
}

void QnMessageBeep() {
  ++gBeeps;
  QApplication::beep();
}

void QnBeep(uint32_t, uint32_t) { QnMessageBeep(); }

int QnBeepCount() { return gBeeps; }
