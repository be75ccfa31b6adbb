// Owner-drawn menus: the entries of a menu (and of its popups) are drawn by the menu itself, with the
// images of the toolbar buttons that carry the same commands, a highlighted selection, check marks,
// bold or italic texts and right-aligned accelerator texts. Each entry's item data is its MenuItem.
#pragma once

#include "QnMenu.h"

#include <QColor>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class QWidget;

// The answer of OnMenuChar: MNC_EXECUTE in the high word, the position in the low word.
constexpr intptr_t MNC_IGNORE = 0, MNC_CLOSE = 1, MNC_EXECUTE = 2, MNC_SELECT = 3;

class CQnUInewMenu {
 public:
  class ListMenuItem;

  class MenuItem {
   public:
    enum Kind : uint32_t { Command = 0, Separator = 1, Popup = 2, Title = 4, Check = 8 };
    static constexpr uint32_t kBold = 0x100, kItalic = 0x200;

    MenuItem() = default;
    virtual ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    void SetSeparator();
    void SetCommand(uint32_t id, int32_t stringId);
    void SetCommandText(uint32_t id, const QString& text);
    void SetCheckCommand(uint32_t id, int32_t stringId);
    void SetTitleId(int32_t stringId);
    void SetTitle(const QString& text);
    // Takes ownership of the sub-list (may be null) and becomes its parent.
    void SetPopup(const QString& text, ListMenuItem* sub);
    void SetPopupId(int32_t stringId, ListMenuItem* sub);
    void SetBold(bool on);
    void SetItalic(bool on);

    bool IsSeparator() const { return flags & Separator; }
    bool IsPopup() const { return (flags & Popup) && sub; }
    bool IsTitle() const { return flags & Title; }
    bool IsCheck() const { return flags & Check; }
    bool IsBold() const { return flags & kBold; }
    bool IsItalic() const { return flags & kItalic; }

    ListMenuItem* list = nullptr;  // the list that holds the item
    QnMenu* menu = nullptr;        // the menu whose entry it draws
    uint32_t flags = 0;            // low byte: kind; kBold, kItalic
    uint32_t command = 0;
    QString text;                  // a TAB splits the label from the accelerator text
    ListMenuItem* sub = nullptr;   // owned; popups only
    int image = -1;                // index into the menu's images, -1 for none

   private:
    void setKind(uint32_t kind) { flags = (flags & ~0xFFu) | kind; }
  };

  class ListMenuItem {
   public:
    ListMenuItem() = default;
    ~ListMenuItem() { DeleteAll(); }
    ListMenuItem(const ListMenuItem&) = delete;
    ListMenuItem& operator=(const ListMenuItem&) = delete;

    void Add(MenuItem* item);
    void DeleteAll();
    // Removes separators that stand first, after another separator or last, here and in sub-lists.
    void RemoveExtraSeparators();
    int GetCount() const { return int(items.size()); }
    MenuItem* GetAt(int i) const { return i >= 0 && i < GetCount() ? items[size_t(i)] : nullptr; }

    std::vector<MenuItem*> items;
    MenuItem* parent = nullptr;
  };

  static constexpr int kMargin = 6, kImageWidth = 16, kImageHeight = 15;

  explicit CQnUInewMenu(CQnUInewMenu* owner = nullptr);
  virtual ~CQnUInewMenu();
  CQnUInewMenu(const CQnUInewMenu&) = delete;
  CQnUInewMenu& operator=(const CQnUInewMenu&) = delete;

  // The menu the object stands for; `own` makes DestroyAll delete it.
  void Attach(QnMenu* menu, bool own = false);
  // Attaches the resource menu `id` (owned); false when there is none.
  bool LoadMenu(int32_t id);
  QnMenu* GetMenu() const { return menu_; }
  CQnUInewMenu* owner() const { return owner_; }

  void SetOwnerDrawTopLevel(int flag) { ownerDrawTop_ = flag; }
  // Converts `menu` (usually the attached one) and its popups; false when a child cannot be made.
  bool ConvertToOwnerDraw(QnMenu* menu);
  bool ConvertToOwnerDraw() { return ConvertToOwnerDraw(menu_); }
  // Gives each entry without an image whose command is a button of the toolbar resource that
  // button's image.
  bool AddToolBarImages(uint32_t toolbarId);
  // Makes the bitmap resource `bitmapId`, cut into images `width` pixels wide with the `mask` colour
  // transparent, the menu's images (indexed by MenuItem::image); false when there is no such bitmap.
  bool LoadImageList(int32_t bitmapId, int width, QColor mask);

  bool SetItemBold(uint32_t item, bool byPosition);
  bool GetItemText(uint32_t item, QString& text, bool byPosition) const;
  // The MenuItem of an entry (its item data), null when there is none.
  MenuItem* GetMenuItem(uint32_t item, bool byPosition) const;

  // The answer to a typed character while `menu` shows: MNC_EXECUTE and the position of the first
  // entry whose text holds "&" and the character (case ignored), else 0.
  intptr_t OnMenuChar(uint32_t character, uint32_t flags, QnMenu* menu) const;

  virtual void DrawItem(QPainter& p, const QRect& rect, const QnMenuItem& entry, bool selected);
  virtual QSize MeasureItem(const QnMenuItem& entry);
  // Destroys the child menus and the attached menu; answers true.
  virtual bool DestroyAll();

  // Hooks that draw and size the entries through this menu (for a frame's menu bar).
  QnMenuDrawHook drawHook();
  QnMenuMeasureHook measureHook();
  // Shows the attached menu at a global point and answers the chosen command id (0 for none) without
  // sending it; typed characters go through OnMenuChar.
  uint32_t TrackPopupMenu(const QPoint& globalPos, QWidget* owner, QnCmdUIHandler update = {});

  int imageCount() const { return int(images_.size()); }
  const QPixmap& image(int i) const { return images_.at(size_t(i)); }
  bool hasImageList() const { return imagesCreated_ == 0; }
  ListMenuItem& rootItems() { return root_; }
  int childCount() const { return int(children_.size()); }

 private:
  CQnUInewMenu* root() { return owner_ ? owner_->root() : this; }
  bool convert(QnMenu* menu, CQnUInewMenu* into);
  void forEachItem(const std::function<void(MenuItem*)>& fn);
  void drawFlat(QPainter& p, const QRect& r, const QnMenuItem& e, const MenuItem* mi, bool selected, bool grayed);
  void drawClassic(QPainter& p, const QRect& r, const QnMenuItem& e, const MenuItem* mi, bool selected, bool grayed);
  void drawText(QPainter& p, const QRect& r, const MenuItem* mi, QColor color);

  CQnUInewMenu* owner_ = nullptr;
  QnMenu* menu_ = nullptr;
  bool ownsMenu_ = false;
  std::vector<QPixmap> images_;
  int imagesCreated_ = -1;
  std::vector<std::unique_ptr<CQnUInewMenu>> children_;
  ListMenuItem root_;
  int ownerDrawTop_ = 1;
};

// Draws the check mark: seven one-pixel columns from (x, y), 3 pixels tall (2 for the thin mark).
void QnUIdrawCheckMark(QPainter& p, int x, int y, QColor color, bool thin);
