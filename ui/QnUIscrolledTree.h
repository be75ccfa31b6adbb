// A tree of items shown as rows of one or two list panes, with indentation, a +/- button, an icon and
// any number of text and image columns: the patient/study/series/image browser and the report tree.
//
// The tree owns the items, decides which items have rows, keeps the selection and tells its owner
// through fifteen callbacks (QnUIscrolledTreeEvent). The panes (CQnUIscrolledTreeListCtrl) draw the rows
// and take the mouse and the keyboard. The tree never opens an item on a request of the user: the owner
// answers the expand and collapse requests by inserting children and calling OpenItem, or CloseItem.
//
// Two-pane mode: with the split level n, the children of items of pane n - 1 are shown in pane n, and
// only while their parent is selected (split level 1 in the selection window; no split by default).
//
//   CQnUIscrolledTree tree;
//   tree.Create(IDC_LIST0, dialog, IDC_LIST1, dialog);
//   auto* h = tree.AddHeader(0); h->AddColumn("Name", 200); tree.RefreshColumns();
//   tree.SetCallback(QnUIscrolledTreeEvent::ExpandRequest, onExpand, this);
//   auto* patient = tree.CreateItem(nullptr, -1, 0, h, value, true);
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "QnUIscrolledTreeHeader.h"
#include "QnUIscrolledTreeRows.h"
#include "BAtree.h"

class CQnUIscrolledTree;
class CQnUIscrolledTreeListCtrl;
class QnUItreeImageList;
class QFont;
class QWidget;

class CQnUIscrolledTreeItem : public BAtree {
 public:
  // Display state bits.
  enum : uint32_t {
    HasRow = 0x01,   // the item has a row in its pane
    OpenBit = 0x02,  // the rows of its children are (to be) shown
    SelectedBit = 0x04,
    Selectable = 0x08,
    ShownBit = 0x10,   // not filtered out
    ButtonBit = 0x20,  // draws a +/- button
  };
  // Bits of the general state word that the owners keep.
  enum : uint32_t { Expanded = 0x4, Expandable = 0x8 };
  static constexpr int kMaxDepth = 31;

  CQnUIscrolledTreeItem();
  ~CQnUIscrolledTreeItem() override;

  // Fills the text of text column `textColumn` (numbered over the text columns only); non-zero when
  // the cell has a text.
  virtual int GetColumnText(int textColumn, QString& text);
  // The icon to draw in image column `imageColumn`, or -1.
  virtual int GetColumnImage(int imageColumn);

  // Links the item to its tree and takes its depth from parent; false when that depth would pass 31.
  bool Init(CQnUIscrolledTree* tree, CQnUIscrolledTreeItem* parent, int image, QnUIscrolledTreeHeader* header,
            uintptr_t value);

  // True when the open bit is set or the first child has a row (which then sets the bit).
  bool IsOpen();
  // Focuses the item's pane and sets or clears the focused state of its row.
  void SetFocus(bool on);

  CQnUIscrolledTree* GetTree() const { return tree_; }
  CQnUIscrolledTreeItem* GetParentItem() const { return static_cast<CQnUIscrolledTreeItem*>(getParent()); }
  CQnUIscrolledTreeItem* GetFirstChildItem() const {
    return static_cast<CQnUIscrolledTreeItem*>(getFirstChild());
  }
  CQnUIscrolledTreeItem* GetNextItem() const { return static_cast<CQnUIscrolledTreeItem*>(getNext()); }
  CQnUIscrolledTreeItem* GetPreviousItem() const {
    return static_cast<CQnUIscrolledTreeItem*>(getPrevious());
  }
  int GetImage() const { return image_; }
  QnUIscrolledTreeHeader* GetHeader() const { return header_; }
  void SetHeader(QnUIscrolledTreeHeader* h) { header_ = h; }
  uintptr_t GetValue() const { return value_; }
  void SetValue(uintptr_t v) { value_ = v; }
  int GetDepth() const { return depth_; }
  uint32_t GetState() const { return state_; }
  bool HasRowBit() const { return state_ & HasRow; }
  bool IsSelected() const { return state_ & SelectedBit; }
  bool IsSelectable() const { return state_ & Selectable; }
  bool IsShown() const { return state_ & ShownBit; }
  bool HasButton() const { return state_ & ButtonBit; }
  void SetSelectable(bool on) { state_ = on ? state_ | Selectable : state_ & ~Selectable; }
  uint32_t GetGeneralState() const { return generalState_; }
  void SetGeneralState(uint32_t s) { generalState_ = s; }
  // The pane of the item's row, -1 without a row.
  int GetRowPane() const { return row_ ? rowPane_ : -1; }

  // Shortened text of a cell, kept until the text or the width changes.
  struct CellCache {
    QString text;
    int width = -1;
    QString shown;
  };
  CellCache& cellCache(int textColumn);

 private:
  friend class CQnUIscrolledTree;
  friend class CQnUIscrolledTreeListCtrl;
  CQnUIscrolledTree* tree_ = nullptr;
  int16_t image_ = 0;
  QnUIscrolledTreeHeader* header_ = nullptr;
  uintptr_t value_ = 0;
  int16_t depth_ = 0;
  uint32_t state_ = Selectable | ShownBit | ButtonBit;
  uint32_t generalState_ = 0;
  QnUIrowNode* row_ = nullptr;
  int8_t rowPane_ = 0;
  std::vector<CellCache> cells_;
};

class QnUIscrolledTreeItemFactory {
 public:
  virtual ~QnUIscrolledTreeItemFactory() = default;
  // A new default-constructed item, or null.
  virtual CQnUIscrolledTreeItem* CreateItem() { return new CQnUIscrolledTreeItem; }
};

enum class QnUIscrolledTreeEvent : int32_t {
  Selection = 0,  // item selected or deselected through Select; `state` 1 or 0; the click point or -1, -1
  AfterSelection = 1,
  DoubleClick = 2,
  Deleting = 3,     // before the item is unlinked
  ContextMenu = 4,  // x, y in pane client coordinates
  Unused = 5,
  ExpandRequest = 6,    // +/- button or the + keys on an item that is not open
  CollapseRequest = 7,  // +/- button or the - keys on an open item
  DeleteKey = 8,
  F5Key = 9,
  AltEnter = 10,
  HeaderChanged = 11,     // the user changed a column width; the pane's current header
  HeaderRightClick = 12,  // column under the cursor
  HeaderDividerDoubleClick = 13,
  HeaderClick = 14,
};
constexpr int kQnUIscrolledTreeEventCount = 15;

struct QnUIscrolledTreeNotify {
  int32_t event = 0;
  CQnUIscrolledTree* tree = nullptr;
  CQnUIscrolledTreeItem* item = nullptr;
  intptr_t state = 0;  // event 0: the new selected state
  int32_t x = -1, y = -1;
  QnUIscrolledTreeHeader* header = nullptr;
  int32_t column = -1;  // header events
};

using QnUIscrolledTreeCallback = void (*)(CQnUIscrolledTree* tree, void* context,
                                          const QnUIscrolledTreeNotify& n);
// Compares an existing child with a new item: negative, 0 or positive.
using QnUIscrolledTreeCompare = int (*)(CQnUIscrolledTreeItem* existing, CQnUIscrolledTreeItem* added,
                                        void* data);
// The list-control sort of a pane's rows: negative when a comes first.
using QnUIscrolledTreeRowCompare = int (*)(CQnUIscrolledTreeItem* a, CQnUIscrolledTreeItem* b, void* data);

class CQnUIscrolledTree {
 public:
  static constexpr int kNoSplit = 100000;
  static constexpr int kPanes = 2;

  CQnUIscrolledTree();
  virtual ~CQnUIscrolledTree();
  CQnUIscrolledTree(const CQnUIscrolledTree&) = delete;
  CQnUIscrolledTree& operator=(const CQnUIscrolledTree&) = delete;

  // ---- Set-up ----
  // Puts pane 0 in the place of control id0 of parent0 and pane 1 in that of id1 of parent1 (the
  // controls, found by their dialog id, are hidden). 0 when a pane could not be placed (pane 1 is not
  // tried when pane 0 failed), 1 otherwise. `style` is kept for the owner.
  int Create(int id0, QWidget* parent0, int id1, QWidget* parent1, uint32_t style = 0);
  void SetItemFactory(QnUIscrolledTreeItemFactory* factory);  // null: the built-in one
  void SetFont(const QFont* font);
  void SetImageList(QnUItreeImageList* list) { imageList_ = list; }
  QnUItreeImageList* GetImageList() const { return imageList_; }
  void ShowHeaders(bool show, bool noBorderSelect);
  QnUIscrolledTreeHeader* AddHeader(int pane);
  void RefreshColumns();
  void SetSplitPane(int level) { splitLevel_ = level; }
  int GetSplitPane() const { return splitLevel_; }
  void SetMultiSelect(int depth, bool allowed);
  bool GetMultiSelect(int depth) const;
  void SetCompareFunction(QnUIscrolledTreeCompare fn, void* data);
  void ShowButtons(bool on, int pane);
  void SetCallback(int event, QnUIscrolledTreeCallback fn, void* context);
  void SetDeselectOnEmptyClick(bool on) { deselectOnEmpty_ = on; }

  int ownerValue = 0;  // the owner's, not read by the tree
  void* ownerWord[2] = {nullptr, nullptr};
  uint32_t GetStyle() const { return style_; }

  // ---- Items ----
  CQnUIscrolledTreeItem* CreateItem(CQnUIscrolledTreeItem* parent, int position, int image,
                                    QnUIscrolledTreeHeader* header, uintptr_t value, bool insertRow);
  void DeleteItem(CQnUIscrolledTreeItem* item, bool removeRows);
  void DeleteAllItems();
  // False when newParent is the item or lies below it, or when the subtree would pass depth 31.
  bool MoveItem(CQnUIscrolledTreeItem* item, CQnUIscrolledTreeItem* newParent, int position, bool insertRow);
  int OpenItem(CQnUIscrolledTreeItem* item);
  int CloseItem(CQnUIscrolledTreeItem* item);
  // 0 expand (open), 1 collapse (close), 2 toggle.
  int Expand(CQnUIscrolledTreeItem* item, int code);
  // Opens the item and closes its open siblings.
  int ExpandOnly(CQnUIscrolledTreeItem* item);
  // Closes every open item with a row in the pane and clears the pane's focused row.
  void CollapseAllRows(int pane);
  void ShowItem(CQnUIscrolledTreeItem* item, int code, bool repaint);
  void SetItemButton(CQnUIscrolledTreeItem* item, int code, bool repaint);
  void SetItemImage(CQnUIscrolledTreeItem* item, int image, bool repaint);
  void EnsureVisible(CQnUIscrolledTreeItem* item);
  // The first visible row of the item's pane, -1 without an item.
  int GetTopIndex(CQnUIscrolledTreeItem* item) const;
  void InvalidateAll();
  int GetItemCount(int pane) const;
  CQnUIscrolledTreeItem* GetItemData(int row, int pane) const;
  CQnUIscrolledTreeListCtrl* GetPane(int index) const;
  QnUIscrolledTreeHeader* GetPaneHeader(int pane) const;
  QnUIscrolledTreeHeader* GetCurrentHeader(int pane) const;
  bool GetPaneWindowRect(QRect* rect, int pane) const;
  void SetFocusPane(int pane);
  int GetFocusPane() const { return focusPane_; }
  void MovePanes(const QRect& rect0, const QRect& rect1);
  void SortItems(QnUIscrolledTreeRowCompare fn, void* data, int pane);
  void BeginPaneUpdate(int pane);
  void EndPaneUpdate(int pane);
  CQnUIscrolledTreeItem* GetSelectedItem() const;
  void AutoSizeColumn(int column, int pane);
  CQnUIscrolledTreeItem* GetFirstItem() const;  // the first top-level item

  // ---- Selection ----
  // 0 selects, 1 deselects, 2 toggles; events 0 and 1 follow a change.
  void Select(CQnUIscrolledTreeItem* item, int code, intptr_t reserved = 0, QPoint point = QPoint(-1, -1));
  void SelectOnly(CQnUIscrolledTreeItem* item, QPoint point = QPoint(-1, -1));
  void SelectOnlyAndAnchor(CQnUIscrolledTreeItem* item, int row, QPoint point = QPoint(-1, -1));
  void SelectRange(CQnUIscrolledTreeItem* item, int row, int pane);
  void SelectAllRows(bool select, int pane);
  void SelectChildren(CQnUIscrolledTreeItem* item, bool select);
  void DeselectAll();
  CQnUIscrolledTreeItem* GetAnchor(int pane) const;

  // A click the pane received (key flags: 1 Alt, 2 Ctrl, 4 Shift). The panes call it themselves.
  void OnPaneMouse(int pane, int keyFlags, int x, int y);

  // ---- Used by the panes ----
  void Notify(QnUIscrolledTreeEvent event, CQnUIscrolledTreeItem* item, QPoint point = QPoint(-1, -1),
              QnUIscrolledTreeHeader* header = nullptr, int column = -1, intptr_t state = 0);
  int PaneOf(const CQnUIscrolledTreeItem* item) const;
  int RowOf(const CQnUIscrolledTreeItem* item) const;  // the item's row, -1 without one
  // True when Shift and Ctrl selection apply in the pane: the last pane, or any pane without a split.
  bool RangeSelectionPane(int pane) const;
  void PaneFocused(int pane) { focusPane_ = pane; }
  void PaneDestroyed(CQnUIscrolledTreeListCtrl* pane);
  void ItemDestroyed(CQnUIscrolledTreeItem* item);
  // The item that fills the split pane, null when none.
  CQnUIscrolledTreeItem* GetSplitOwner() const { return splitOwner_; }

 private:
  bool IsSplitItem(const CQnUIscrolledTreeItem* item) const;
  int NextPane(const CQnUIscrolledTreeItem* item) const;
  bool LinkItem(CQnUIscrolledTreeItem* item, CQnUIscrolledTreeItem* parent, int position);
  bool InsertRowAt(int pane, int row, CQnUIscrolledTreeItem* item);
  void InsertItemRow(CQnUIscrolledTreeItem* item);
  int InsertChildRows(CQnUIscrolledTreeItem* item, int pane, int row);
  void RemoveRow(CQnUIscrolledTreeItem* item);
  void RemoveRowsBelow(CQnUIscrolledTreeItem* item);
  int BlockEnd(CQnUIscrolledTreeItem* item) const;
  void EmptyPane(int pane);
  void FillSplitPane(CQnUIscrolledTreeItem* item);
  void SelectInternal(CQnUIscrolledTreeItem* item);
  void DeselectInternal(CQnUIscrolledTreeItem* item);
  void Forget(CQnUIscrolledTreeItem* item);
  void RedrawItem(CQnUIscrolledTreeItem* item);
  void RepaintAll();
  void UpdateDepths(CQnUIscrolledTreeItem* item, int depth);
  static int SubtreeHeight(const CQnUIscrolledTreeItem* item);
  void DeleteItemRec(CQnUIscrolledTreeItem* item, bool removeRows);

  int splitLevel_ = kNoSplit;
  int paneCount_ = 0;
  int rowMargin_ = 1;
  bool deselectOnEmpty_ = false;
  int focusPane_ = 0;
  uint32_t style_ = 0;
  QnUItreeImageList* imageList_ = nullptr;
  BAtree root_;
  QnUIscrolledTreeCompare compare_ = nullptr;
  void* compareData_ = nullptr;
  struct Callback {
    QnUIscrolledTreeCallback fn = nullptr;
    void* context = nullptr;
  };
  std::array<Callback, kQnUIscrolledTreeEventCount> callbacks_{};
  std::array<bool, 32> multiSelect_;
  std::array<CQnUIscrolledTreeItem*, 32> lastSelected_{};
  std::array<CQnUIscrolledTreeItem*, kPanes> anchor_{};
  std::array<int, kPanes> anchorRow_{};
  CQnUIscrolledTreeItem* splitOwner_ = nullptr;
  QnUIscrolledTreeItemFactory builtinFactory_;
  QnUIscrolledTreeItemFactory* factory_ = &builtinFactory_;
  std::array<CQnUIscrolledTreeListCtrl*, kPanes> panes_{};
  bool deletingAll_ = false;
};
