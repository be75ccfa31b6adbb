// The colour picker of the annotation colour button: a popup of colour swatches under a point, with a
// "More colours..." entry that opens the full colour dialog. Answers the chosen colour, none when
// the popup is dismissed.
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QnUIcolorSelect : public QWidget {
 public:
  static constexpr int kColumns = 8, kSwatch = 18;
  explicit QnUIcolorSelect(QColor current, QWidget* parent = nullptr);
  // The swatches in order, eight to a row.
  static const std::vector<QColor>& Colors();
  // Runs the popup at a screen point.
  static std::optional<QColor> Pick(QPoint globalPos, QColor current, QWidget* parent = nullptr);
  // Lets tests answer the full colour dialog; null restores the dialog.
  static void SetDialogHook(std::function<std::optional<QColor>(QColor)> hook);

  std::optional<QColor> choice() const { return choice_; }
  QColor current() const { return current_; }
  // The swatch under a point (-1 none, -2 the "More colours..." line).
  int HitTest(QPoint p) const;
  QRect SwatchRect(int i) const;
  QRect MoreRect() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void choose(int index);
  QColor current_;
  std::optional<QColor> choice_;
  int hover_ = -1;
};
