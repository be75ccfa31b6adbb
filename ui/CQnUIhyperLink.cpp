/*
 * Opens a web or mail address when its label is clicked. QnUIopenLink first puts the text through
 * QnUIisOpenableLink, then hands it to the hook if one is set, otherwise to the desktop. The
 * widget marks itself visited only when that succeeds. Hover and visited state both feed refresh,
 * which picks the colour.
 */
#include "CQnUIhyperLink.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace {
// A function-local static is built on first use, so a hook can be set even during static
// initialisation.
std::function<bool(const QString&)>& linkHook() {
  static std::function<bool(const QString&)> h;
  return h;
}
}  // namespace

bool QnUIisOpenableLink(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t.size() > 2048) return false;
  for (QChar c : t)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  const QUrl u(t, QUrl::StrictMode);
  if (!u.isValid()) return false;
  const QString scheme = u.scheme().toLower();
  if (scheme == "http" || scheme == "https") return !u.host().isEmpty();
  if (scheme == "mailto") return !u.path().isEmpty();
  return false;
}

bool QnUIopenLink(const QString& text) {
  if (!QnUIisOpenableLink(text)) return false;
  const QString t = text.trimmed();
  if (linkHook()) return linkHook()(t);
  return QDesktopServices::openUrl(QUrl(t, QUrl::StrictMode));
}

// An empty function brings back opening through the desktop.
void QnUIsetLinkHook(std::function<bool(const QString&)> hook) { linkHook() = std::move(hook); }

CQnUIhyperLink::CQnUIhyperLink(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  setTextFormat(Qt::PlainText);
}

void CQnUIhyperLink::SetLink(const QString& text, const QString& url) {
  text_ = text;
  url_ = url;
  setText(text);
  setToolTip(this->url());
  refresh();
}

void CQnUIhyperLink::refresh() {
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  QPalette p = palette();
  // Hover wins over visited.
  p.setColor(QPalette::WindowText, hover_ ? QColor(0xCC, 0x33, 0x33) : visited_ ? QColor(0x80, 0x00, 0x80)
                                                                                : QColor(0x00, 0x00, 0xEE));
  setPalette(p);
}

void CQnUIhyperLink::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
    if (QnUIopenLink(url())) visited_ = true;
    refresh();
  }
  QLabel::mouseReleaseEvent(e);
}

void CQnUIhyperLink::enterEvent(QEnterEvent* e) {
  hover_ = true;
  refresh();
  QLabel::enterEvent(e);
}

void CQnUIhyperLink::leaveEvent(QEvent* e) {
  hover_ = false;
  refresh();
  QLabel::leaveEvent(e);
}
