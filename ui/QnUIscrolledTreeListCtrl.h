// One pane of a scrolled tree: an owner-drawn report list whose rows are tree items, with its column
// header, its header list and its title tip. It hands the mouse and the keys to its tree.
#pragma once

#include <QAbstractScrollArea>
#include <QPixmap>
#include <vector>

#include "QnUIscrolledTreeHeader.h"
#include "QnUIscrolledTreeRows.h"

class CQnUIscrolledTree;
class CQnUIscrolledTreeItem;
class CTitleTip;
class QHeaderView;
class QStandardItemModel;

class CQnUIscrolledTreeListCtrl : public QAbstractScrollArea {
 public:
  CQnUIscrolledTreeListCtrl(CQnUIscrolledTree* tree, int pane, QWidget* parent);
  ~CQnUIscrolledTreeListCtrl() override;

  CQnUIscrolledTree* tree() const { return tree_; }
  int paneIndex() const { return pane_; }
  QnUIrowSequence& rows() { return rows_; }
  const QnUIrowSequence& rows() const { return rows_; }
  QnUIscrolledTreeHeaderList& headers() { return headers_; }
  QHeaderView* headerView() const { return header_; }
  CTitleTip* titleTip() const { return tip_; }

  void setShowButtons(bool on);
  bool showButtons() const { return showButtons_; }
  void setRowMargin(int m);
  int rowHeight() const;
  void setHeadersShown(bool shown);

  // Columns of the list from the current header; `normalise` first aligns the header list.
  void refreshColumns(bool normalise);
  // Makes `h` the current header when it differs (the list's columns follow).
  void applyHeader(QnUIscrolledTreeHeader* h);

  // Rows were inserted or removed.
  void rowsChanged();
  void itemRemoved(CQnUIscrolledTreeItem* item);
  CQnUIscrolledTreeItem* focusItem() const { return focus_; }
  int focusRow() const;
  void setFocusItem(CQnUIscrolledTreeItem* item);
  void ensureVisible(int row);
  int topRow() const;
  void beginUpdate();
  void endUpdate();
  bool redrawOn() const { return redrawOff_ == 0; }
  void repaintRows();

  // Hit tests in viewport coordinates.
  int rowAt(QPoint p) const;  // -1 below the rows
  QRect rowRect(int row) const;
  bool hitLabel(int row, QPoint p) const;
  bool hitButton(int row, QPoint p) const;
  // The text cell under a point: its rectangle after the tree column's indentation, the text and the
  // column's text number; false when there is none.
  bool cellAt(QPoint p, QRect* cell, QString* text, CQnUIscrolledTreeItem** item) const;

  int sortIconCount() const { return int(sortIcons_.size()); }
  // The process-wide +/- images: 0 for an item that is not open, 1 for an open one.
  static const std::vector<QPixmap>& buttonImages();
  // The shortened form of a text for a width: whole when it fits, else cut with "... ".
  static QString ShortenText(const QFontMetrics& fm, const QString& text, int width);
  static const QString& Ellipsis();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  struct CellGeometry {
    QRect cell;      // the column's cell
    QRect fill;      // the part filled with the row's background (after indentation, button, icon)
    int column = 0;  // header column index
    int textNumber = -1;
    int imageNumber = -1;
    int buttonX = 0, iconX = -1;
    bool tree = false;
  };
  std::vector<CellGeometry> layoutRow(const CQnUIscrolledTreeItem* item, const QRect& row) const;
  void drawRow(QPainter& p, CQnUIscrolledTreeItem* item, const QRect& row);
  void updateScrollBars();
  void flushLayout();
  void updateTitleTip(QPoint p);
  void mouseLeft();
  int headerHeight() const;
  void layoutHeader();
  void insertListColumns(QnUIscrolledTreeHeader* h);
  void userResizedColumn();
  int keyFlags(Qt::KeyboardModifiers m) const;
  int visibleRows() const;
  int indentOf(const CQnUIscrolledTreeItem* item) const;
  QnUIscrolledTreeHeader* widestHeader() const;

  CQnUIscrolledTree* tree_;
  int pane_;
  bool showButtons_ = false;
  int rowMargin_ = 1;
  std::vector<QPixmap> sortIcons_;
  int redrawOff_ = 0;
  QnUIscrolledTreeHeaderList headers_;
  CTitleTip* tip_ = nullptr;
  QnUIrowSequence rows_;
  QHeaderView* header_ = nullptr;
  QStandardItemModel* headerModel_ = nullptr;
  bool headersShown_ = true;
  CQnUIscrolledTreeItem* focus_ = nullptr;
  mutable int rowHeight_ = -1;
  bool pressedOnRow_ = false;
  QPoint lastMouse_{-1, -1};
  bool layoutPending_ = false;
};
