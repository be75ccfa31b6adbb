// The in-place editor of a text annotation: a multi-line edit over the text's box. Enter (or losing the
// focus) hands the text back to the text object, Escape drops it, Ctrl+Enter starts a new line.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>

#include "GRui.h"

class CGRuiText;
class CGRframe;

class CGREdit : public QPlainTextEdit {
 public:
  CGREdit();
  ~CGREdit() override;
  // Opens the editor over `rect` (view client coordinates); false (and no window) without a text
  // object, a frame or a view.
  bool Create(CGRuiText* textUi, const QnRect& rect, const QString& text, QnWnd* view, CGRframe* frame,
              const QnFont& font);
  // Closes, handing the text back or not; the editor deletes itself afterwards.
  void Close(bool takeText);
  // The text object is going away: close without calling it.
  void Abandon();
  int Id() const { return id_; }
  // The editor's rectangle in the view's client coordinates.
  QnRect ViewRect() const;
  static int LiveCount();

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  CGRuiText* ui_ = nullptr;
  QPointer<QWidget> view_;
  int id_ = 0;
  bool closing_ = false;
  bool created_ = false;
};
