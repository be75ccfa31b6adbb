// Links: opening an address through the desktop's URL handler (http, https and mailto only; anything
// else is refused, and no shell is ever involved), and the hyperlink control of the about box.
#pragma once

#include <QLabel>
#include <QString>

#include <functional>

// True when the text is an http, https or mailto address with something after the scheme.
bool QnUIisOpenableLink(const QString& text);
// Opens an openable link; false (nothing opened) for any other text.
bool QnUIopenLink(const QString& text);
// Lets tests see the links opened instead of the desktop; null restores the desktop.
void QnUIsetLinkHook(std::function<bool(const QString&)> hook);

class CQnUIhyperLink : public QLabel {
 public:
  explicit CQnUIhyperLink(QWidget* parent = nullptr);
  // The text shown and the address opened (the text when the address is empty).
  void SetLink(const QString& text, const QString& url = {});
  QString url() const { return url_.isEmpty() ? text_ : url_; }
  bool visited() const { return visited_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void refresh();
  QString text_, url_;
  bool visited_ = false, hover_ = false;
};
