// Column sets of tree rows. Every item points to a header (the columns of its kind: patients, studies,
// series ...); each pane keeps a list of headers whose widths stay aligned, so that rows of different
// kinds line up, while the pane's column header shows the current one.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QnUItreeImageList;

class QnUIscrolledTreeHeaderColumn {
 public:
  enum Type : int32_t { Text = 0, Image = 1, Filler = 2 };
  // An image column.
  QnUIscrolledTreeHeaderColumn(QnUItreeImageList* imageList, int32_t width);
  // A text column.
  QnUIscrolledTreeHeaderColumn(const QString& title, int32_t width);
  virtual ~QnUIscrolledTreeHeaderColumn() = default;
  // Type, format, width, title and sort state (not the image list).
  virtual void CopyFrom(const QnUIscrolledTreeHeaderColumn& other);

  int32_t type = Text;
  int32_t format = 0;  // 0 left, 1 right, 2 centre
  int32_t width = 0;
  QString title;
  int32_t sortState = 0;  // 0 none, 1 and 2 the pane's first and second sort icon
  QnUItreeImageList* imageList = nullptr;

  // The smallest width alignment leaves a column of this type.
  int32_t minimumWidth() const { return type == Image ? 4 : 16; }
};

class QnUIscrolledTreeHeader {
 public:
  explicit QnUIscrolledTreeHeader(int32_t pane) : pane_(pane) {}
  virtual ~QnUIscrolledTreeHeader() = default;
  // Replaces the columns by copies of other's.
  virtual void CopyColumnsFrom(const QnUIscrolledTreeHeader& other);

  int32_t GetPane() const { return pane_; }

  // A new image column at the head.
  QnUIscrolledTreeHeaderColumn* AddColumnFirst(QnUItreeImageList* imageList, int32_t width);
  // A new image column right after the leading run of image columns (at the head without one).
  QnUIscrolledTreeHeaderColumn* InsertColumn(QnUItreeImageList* imageList, int32_t width);
  // A new text column right after the first run of text columns (appended without one).
  QnUIscrolledTreeHeaderColumn* AddColumn(const QString& title, int32_t width);
  // Setters the owners use on a column by index; false past the end.
  bool SetColumnFormat(int index, int32_t format);
  bool SetColumnSort(int index, int32_t sortState);

  QnUIscrolledTreeHeaderColumn* GetFirstColumn();
  QnUIscrolledTreeHeaderColumn* GetNextColumn();
  QnUIscrolledTreeHeaderColumn* GetColumn(int index) const;  // null past the end
  int GetColumnCount() const { return int(columns_.size()); }
  int32_t GetTotalWidth() const;
  // The leading run of image columns, which the tree column follows.
  int GetImageColumnCount() const;
  int32_t GetImageColumnsWidth() const;
  // Index of the first text column (the tree column); -1 without one.
  int GetTreeColumn() const;
  // Index of the last column of the first run of text columns; -1 without one.
  int GetLastLeadingTextColumn() const;

 private:
  int32_t pane_;
  std::vector<std::unique_ptr<QnUIscrolledTreeHeaderColumn>> columns_;
  size_t cursor_ = 0;
};

// Largest figures over a set of headers, the targets of alignment.
struct QnUIheaderLayout {
  static constexpr int kImagePlaces = 16;
  int32_t totalWidth = 0;
  int32_t columnCount = 0;
  int32_t imageColumns = 0;
  std::array<int32_t, kImagePlaces> imageWidths{};
};

class QnUIscrolledTreeHeaderList {
 public:
  QnUIscrolledTreeHeader* Add(int32_t pane);
  int GetCount() const { return int(headers_.size()); }
  QnUIscrolledTreeHeader* Get(int index) const;
  QnUIscrolledTreeHeader* GetFirst() const { return headers_.empty() ? nullptr : headers_.front().get(); }
  bool Contains(const QnUIscrolledTreeHeader* h) const;

  QnUIscrolledTreeHeader* current = nullptr;
  bool busy = false;
  QnUIheaderLayout layout;

  // Layout figures over all headers, or over one.
  void ComputeLayout();
  void ComputeLayout(const QnUIscrolledTreeHeader& only);
  // Pads every header with empty image columns to the largest image-column count, then aligns.
  void Normalise();
  // Aligns every header (but `skip`) to the layout figures.
  void AlignAll(const QnUIscrolledTreeHeader* skip = nullptr);
  static void Align(QnUIscrolledTreeHeader& header, const QnUIheaderLayout& target);

 private:
  std::vector<std::unique_ptr<QnUIscrolledTreeHeader>> headers_;
};
