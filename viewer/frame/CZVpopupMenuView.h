// The context menu of an image view: the navigation tree of the open series, the window-level presets
// of the image, the pseudo-colour tables, copy and close; built on each right click from the view's
// state, shown, and its choice carried out.
#pragma once

#include "CZVpopupMenu.h"

class CZVviewMosaicInput;
class ZVwindowLevel;

class CZVpopupMenuView : public CZVpopupMenu {
 public:
  // Entries that carry an object: their type, value and object.
  class MenuItemView : public MenuItem {
   public:
    enum Type : int { Plain = 0, Navigation = 1, Preset = 3, PseudoColour = 7 };
    enum StateType : int { ApplyState = 4, DeleteState = 5 };  // object: a held presentation state or null
    MenuItemView(int type, int32_t value, void* object);
    ~MenuItemView() override;
    int type;
    bool marked = false;
    int32_t value;
    void* object;  // type 1: the series window's child frame (or null); type 3: a held window level
  };

  explicit CZVpopupMenuView(CZVviewMosaicInput* view);
  ~CZVpopupMenuView() override;

  // Builds, shows at the global point and carries out the choice; answers the chosen id or 0.
  virtual uint32_t Show(int x, int y);
  // The item tree of the view's state (owned by the menu until the next build).
  virtual bool Build();
  virtual uint32_t Dispatch(int x, int y);
  ListMenuItem* items() const { return items_.get(); }
  void SetDisplayItemsOption(bool on) { displayOption_ = on; }

 protected:
  bool IsMarked(const MenuItem* item) const override {
    auto* v = dynamic_cast<const MenuItemView*>(item);
    return v && v->marked;
  }

 private:
  ListMenuItem* navigationTree();
  ListMenuItem* presets();
  ListMenuItem* pseudoColours();
  // The presentation states of the active frame (ZVviewStateMenu.cpp).
  ListMenuItem* presentationStates();
  CZVviewMosaicInput* view_;
  std::unique_ptr<ListMenuItem> items_;
  ZVwindowLevel* current_ = nullptr;
  bool displayOption_ = true;
};
