// The modeless waiting box: a small window with a text over its owner while an operation runs, shown
// only when the owner is visible. It never runs an event loop of its own; the holder deletes it when
// the operation is over.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

class CQnUIwaitingBox : public QWidget {
 public:
  // `text` is shown as given; `flag` set also shows the wait cursor while the box lives.
  CQnUIwaitingBox(QWidget* owner, const QString& text, bool flag = false);
  // A box with the text of a string resource.
  CQnUIwaitingBox(QWidget* owner, int32_t stringId, bool flag = false);
  ~CQnUIwaitingBox() override;
  void SetText(const QString& text);
  QString text() const;

 private:
  void build(const QString& text);
  void setFrameStyle();
  QPointer<QWidget> owner_;
  QLabel* label_ = nullptr;
  bool cursor_ = false;
};
