// Message boxes, cursors, mouse capture and beeps.
#pragma once

#include <QCursor>
#include <QString>

#include <cstdint>

class QWidget;

// Buttons, icons and default button of a message box, and the answers, in the callers' numbering.
constexpr uint32_t MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
                   MB_RETRYCANCEL = 0x5, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
                   MB_ICONINFORMATION = 0x40, MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
                   MB_APPLMODAL = 0x0, MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// A modal message box over `owner` (the active window when null); answers the button pressed, or
// IDCANCEL (IDOK for a box with only OK) when it is closed otherwise.
int QnMessageBox(QWidget* owner, const QString& text, const QString& title, uint32_t type = MB_OK);

// Called with the box before it runs, so that tests can answer it; null restores the normal run.
void QnSetMessageBoxHook(int (*hook)(const QString& text, const QString& title, uint32_t type));

// The wait cursor for the life of the object; nested ones stack.
class QnWaitCursor {
 public:
  QnWaitCursor();
  ~QnWaitCursor();
  QnWaitCursor(const QnWaitCursor&) = delete;
  QnWaitCursor& operator=(const QnWaitCursor&) = delete;
  static int depth();
};

enum class QnStdCursor { Arrow, Cross, SizeAll, SizeWE, SizeNS, SizeNWSE, SizeNESW, Wait, IBeam, Hand, No };
QCursor QnLoadCursor(QnStdCursor c);
// A cursor of the resource libraries; the arrow when there is none.
QCursor QnLoadResourceCursor(int32_t id, bool* found = nullptr);

// Mouse capture: one widget at a time receives the mouse; answers the previous holder.
QWidget* QnSetCapture(QWidget* w);
QWidget* QnGetCapture();
void QnReleaseCapture();

// The system beep; the frequency and duration of a tone are not available here.
void QnMessageBeep();
void QnBeep(uint32_t frequency, uint32_t durationMs);
int QnBeepCount();  // beeps so far in the process (for tests)
