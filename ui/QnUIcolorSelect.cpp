/*
 * Shows a popup grid of swatches and runs it as a blocking call. Pick opens the popup in a local
 * event loop; the mouse handlers turn a point into an index through HitTest, and choose turns the
 * index into choice_ and closes the popup. Closing or hiding it ends the loop, and Pick reads
 * choice_ before deleting the widget. A choice_ still empty by then means the popup was dismissed
 * or the dialog cancelled.
 */
#include "QnUIcolorSelect.h"

#include "CQnUIThemeHelper.h"
#include "QnResources.h"

#include <QColorDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {
std::function<std::optional<QColor>(QColor)>& dialogHook() {
  static std::function<std::optional<QColor>(QColor)> h;
  return h;
}
QString moreText() {
  const QString s = QnResString(10069);
  return s.isEmpty() ? QStringLiteral("More colours...") : s;
}
}  // namespace

const std::vector<QColor>& QnUIcolorSelect::Colors() {
  static const std::vector<QColor> c = {
      QColor(0, 0, 0),       QColor(153, 51, 0),    QColor(51, 51, 0),     QColor(0, 51, 0),
      QColor(0, 51, 102),    QColor(0, 0, 128),     QColor(51, 51, 153),   QColor(51, 51, 51),
      QColor(128, 0, 0),     QColor(255, 102, 0),   QColor(128, 128, 0),   QColor(0, 128, 0),
      QColor(0, 128, 128),   QColor(0, 0, 255),     QColor(102, 102, 153), QColor(128, 128, 128),
      QColor(255, 0, 0),     QColor(255, 153, 0),   QColor(153, 204, 0),   QColor(51, 153, 102),
      QColor(51, 204, 204),  QColor(51, 102, 255),  QColor(128, 0, 128),   QColor(153, 153, 153),
      QColor(255, 0, 255),   QColor(255, 204, 0),   QColor(255, 255, 0),   QColor(0, 255, 0),
      QColor(0, 255, 255),   QColor(0, 204, 255),   QColor(153, 51, 102),  QColor(192, 192, 192),
      QColor(255, 153, 204), QColor(255, 204, 153), QColor(255, 255, 153), QColor(204, 255, 204),
      QColor(204, 255, 255), QColor(153, 204, 255), QColor(204, 153, 255), QColor(255, 255, 255)};
  return c;
}

QnUIcolorSelect::QnUIcolorSelect(QColor current, QWidget* parent) : QWidget(parent, Qt::Popup), current_(current) {
  setMouseTracking(true);
  // Rounded up: 40 swatches in 8 columns give 5 rows, so the popup is 152 x 120 pixels, 22 of the
  // height being added for the last line.
  const int rows = int((Colors().size() + kColumns - 1) / kColumns);
  setFixedSize(kColumns * kSwatch + 8, rows * kSwatch + 8 + 22);
}

void QnUIcolorSelect::SetDialogHook(std::function<std::optional<QColor>(QColor)> hook) {
  dialogHook() = std::move(hook);
}

QRect QnUIcolorSelect::SwatchRect(int i) const {
  // Swatch 10 is column 2 of row 1 and starts at (40, 22).
  return QRect(4 + (i % kColumns) * kSwatch, 4 + (i / kColumns) * kSwatch, kSwatch, kSwatch);
}

QRect QnUIcolorSelect::MoreRect() const { return QRect(4, height() - 24, width() - 8, 20); }

int QnUIcolorSelect::HitTest(QPoint p) const {
  for (int i = 0; i < int(Colors().size()); ++i)
    if (SwatchRect(i).contains(p)) return i;
  return MoreRect().contains(p) ? -2 : -1;
}

void QnUIcolorSelect::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QnUIsysColor(COLOR_MENU));
  p.setPen(QnUIsysColor(COLOR_BTNSHADOW));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  for (int i = 0; i < int(Colors().size()); ++i) {
    const QRect r = SwatchRect(i);
    // rgb() leaves the alpha out, so a translucent current colour still marks its swatch. The fill
    // shows as a 3 pixel frame around the colour, and the hover colour wins when both apply.
    if (i == hover_ || Colors()[size_t(i)].rgb() == current_.rgb())
      p.fillRect(r, i == hover_ ? QnUIsysColor(COLOR_HIGHLIGHT) : QnUIsysColor(COLOR_BTNSHADOW));
    p.fillRect(r.adjusted(3, 3, -3, -3), Colors()[size_t(i)]);
    p.setPen(QnUIsysColor(COLOR_BTNSHADOW));
    p.drawRect(r.adjusted(3, 3, -4, -4));
  }
  const QRect more = MoreRect();
  if (hover_ == -2) p.fillRect(more, QnUIblendColor(QnUIsysColor(COLOR_HIGHLIGHT), 0.7));
  p.setPen(QnUIsysColor(COLOR_MENUTEXT));
  p.drawText(more, Qt::AlignCenter | Qt::TextShowMnemonic, moreText());
}

void QnUIcolorSelect::mouseMoveEvent(QMouseEvent* e) {
  const int h = HitTest(e->position().toPoint());
  if (h != hover_) {
    hover_ = h;
    update();
  }
}

void QnUIcolorSelect::choose(int index) {
  if (index >= 0) {
    choice_ = Colors()[size_t(index)];
  } else if (index == -2) {
    // The popup is hidden first so that it does not hold the mouse while the dialog is open.
    // Hiding queues the end of the loop in Pick, but that loop cannot return before this handler
    // does, so choice_ is set in time.
    hide();
    std::optional<QColor> c;
    if (dialogHook()) {
      c = dialogHook()(current_);
    } else {
      const QColor got = QColorDialog::getColor(current_, parentWidget());
      if (got.isValid()) c = got;
    }
    choice_ = c;
  }
  close();
}

void QnUIcolorSelect::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (!rect().contains(e->position().toPoint())) {
    close();
    return;
  }
  const int h = HitTest(e->position().toPoint());
  // A click on the margin hits nothing and leaves the popup open.
  if (h != -1) choose(h);
}

void QnUIcolorSelect::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

std::optional<QColor> QnUIcolorSelect::Pick(QPoint globalPos, QColor current, QWidget* parent) {
  // The parent may destroy the popup while the loop runs; the QPointer is then null and no colour
  // is answered.
  QPointer<QnUIcolorSelect> w(new QnUIcolorSelect(current, parent));
  // choice() is read after the popup has closed, so closing must not delete it.
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  w->move(globalPos);
  QEventLoop loop;
  QObject::connect(w.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
  struct CloseWatch : QObject {
    QEventLoop* loop;
    explicit CloseWatch(QEventLoop* l) : loop(l) {}
    bool eventFilter(QObject*, QEvent* e) override {
      // Queued, so the handler that closed the popup finishes before the loop ends.
      if (e->type() == QEvent::Close || e->type() == QEvent::Hide) QMetaObject::invokeMethod(loop, "quit", Qt::QueuedConnection);
      return false;
    }
  } watch(&loop);
  w->installEventFilter(&watch);
  w->show();
  loop.exec();
  std::optional<QColor> c;
  if (w) {
    c = w->choice();
    w->removeEventFilter(&watch);
    delete w.data();
  }
  return c;
}
