// The context menu of an image view: the text-info configurations, the navigation tree of the open
// series, the window-level presets of the image, the pseudo-colour tables, copy, screens and close;
// built on each right click from the view's state, shown, and its choice carried out. Also the menu of
// the main frame's MDI area: the tile layouts of a screen and the same navigation tree.
#pragma once

#include <memory>
#include <vector>

#include "CZVpopupMenu.h"

class CZVviewMosaicInput;
class QnMDIChildFrame;
class ZVitem;
class ZVwindowLevel;

class CZVpopupMenuView : public CZVpopupMenu {
 public:
  // Entries that carry an object: their type, value and object.
  class MenuItemView : public MenuItem {
   public:
    enum Type : int {
      Plain = 0,
      Navigation = 1,
      Preset = 3,
      OpenStudy = 6,
      PseudoColour = 7,
      MoveToScreen = 8,
      StudyScreen = 9,
      CloseStudySeries = 10,
      ClosePatientWindows = 11,
      CloseOtherSeries = 12,
      CloseSiblingStudies = 13,
      CloseOtherPatients = 14,
      TextInfo = 15
    };
    enum StateType : int { ApplyState = 4, DeleteState = 5 };  // object: a held presentation state or null
    MenuItemView(int type, int32_t value, void* object);
    ~MenuItemView() override;
    int type;
    bool marked = false;
    bool greyed = false;
    int32_t value;
    // Type 1: the series window's child frame (or null); type 3: a held window level; type 15: the
    // text-info configuration (or null).
    void* object;
    ZVitem* treeItem = nullptr;  // types 1 and 6: the patient, study or series
  };

  // A node of the navigation tree: an open window's frame (or null), its number among the windows of
  // its series (0 when it is the only one), the tree item and whether it is the menu's own view.
  struct ObNode {
    QnMDIChildFrame* frame = nullptr;
    int number = 0;
    ZVitem* item = nullptr;
    bool current = false;
    std::vector<std::unique_ptr<ObNode>> children;
  };
  using ObList = std::vector<std::unique_ptr<ObNode>>;

  explicit CZVpopupMenuView(CZVviewMosaicInput* view);
  ~CZVpopupMenuView() override;

  // Builds, shows at the global point and carries out the choice; answers the chosen id or 0.
  virtual uint32_t Show(int x, int y);
  // The item tree of the view's state (owned by the menu until the next build).
  virtual bool Build();
  virtual uint32_t Dispatch(int x, int y);
  ListMenuItem* items() const { return items_.get(); }
  void SetDisplayItemsOption(bool on) { displayOption_ = on; }
  void SetScreens(int current, int count) {
    currentScreen_ = current;
    screenCount_ = count;
  }
  void SetOption(bool screens) { screenOption_ = screens; }
  QPoint clickPoint() const { return click_; }

  // The patients, studies and series of the open windows and their neighbours, grouped and ordered as
  // the tree holds them.
  static ObList NavigationNodes(QnMDIChildFrame* own);
  // The navigation popup's entries; null when there is nothing open.
  static ListMenuItem* NavigationEntries(const ObList& nodes);
  // The entries of a study's series (its sub-menu): one per series, a separator and "open all".
  static ListMenuItem* StudyEntries(ZVitem* study, const ObList& series);

 protected:
  CZVpopupMenuView(QnCmdTarget* owner, QWidget* widget, CZVviewMosaicInput* view);
  bool IsMarked(const MenuItem* item) const override {
    auto* v = dynamic_cast<const MenuItemView*>(item);
    return v && v->marked;
  }
  bool IsGreyed(const MenuItem* item) const override {
    auto* v = dynamic_cast<const MenuItemView*>(item);
    return v && v->greyed;
  }
  // The type-1 action; `screen` and `cell` place a series opened without a window (-1: the menu
  // view's). Answers the id of a choice made after a collapsed study was expanded, else 0.
  uint32_t Navigate(MenuItemView* item, int x, int y);
  // Opens a series from the tree at its placement keys.
  static bool OpenSeries(ZVitem* series);
  int placeScreen_ = -1, placeCell_ = -1;
  bool seriesView_ = true;
  std::unique_ptr<ListMenuItem> items_;

 private:
  ListMenuItem* textInfos();
  ListMenuItem* presets();
  ListMenuItem* pseudoColours();
  // The presentation states of the active frame (ZVviewStateMenu.cpp).
  ListMenuItem* presentationStates();
  ListMenuItem* screens(QString* title);
  ListMenuItem* closeEntries();
  void closeAction(int type);
  CZVviewMosaicInput* view_;
  ZVwindowLevel* current_ = nullptr;
  bool displayOption_ = true;
  int currentScreen_ = 0, screenCount_ = 1;
  bool screenOption_ = false;
  QPoint click_;
};

// The context menu of the main frame's MDI area: tile layouts and, with a view, the navigation tree.
class CZVpopupMenuMainFrm : public CZVpopupMenuView {
 public:
  // Type 2 entries: rows, columns and the picker flag.
  class MenuItemMainFrm : public MenuItem {
   public:
    MenuItemMainFrm(int rows, int columns, bool picker) : rows(rows), columns(columns), picker(picker) {}
    int type = 2;
    int rows, columns;
    bool picker;
  };
  // `owner` takes the commands, `view` (or null) is the active view, `screen` the area's screen.
  CZVpopupMenuMainFrm(QnCmdTarget* owner, QWidget* widget, CZVviewMosaicInput* view, int screen);
  bool Build() override;
  // `x`, `y` are global; the tile cell under them places a series opened from the tree.
  uint32_t Dispatch(int x, int y) override;

 private:
  CZVviewMosaicInput* activeView_;
  int screen_;
};

// Opens the main frame's menu on a right click in the empty MDI area.
void ZVinstallMdiAreaMenu(class CQnMainFrame* frame);
