/*
 * Checks CQnUInewMenu from its item model up to drawn pixels and a tracked popup. A QnMenu comes
 * in through LoadMenu or Attach, ConvertToOwnerDraw then puts a MenuItem behind the entries' data
 * pointer, and AddToolBarImages gives those items their images by command id. Drawing, measuring,
 * mnemonics and tracking are tested on converted menus, so the conversion comes first in those
 * tests. The item model, MenuItem and ListMenuItem, is also tested alone, without a menu. Drawing
 * is judged by painting one entry into a QImage and probing or counting its pixels.
 */
#include "CQnUInewMenu.h"
#include "CQnUIThemeHelper.h"
#include "UiTestRes.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>

using namespace uitest;
using MenuItem = CQnUInewMenu::MenuItem;
using ListMenuItem = CQnUInewMenu::ListMenuItem;

class NewMenu : public ::testing::Test {
 protected:
  void SetUp() override { loadResources(); }
};

TEST_F(NewMenu, ItemSettersKeepBoldAndItalicExceptSeparator) {
  struct Case {
    const char* name;
    std::function<void(MenuItem&)> set;
    // The expected flags show which bits survive: 0x300 is bold plus italic, and the low bits hold
    // the kind. A check gives 0x300 + 0x8 = 0x308; a separator drops the styles and leaves 0x001.
    uint32_t flags;
    uint32_t command;
    QString text;
  };
  auto* sub = new ListMenuItem;
  const std::vector<Case> cases = {
      {"command", [](MenuItem& m) { m.SetCommand(ID_OPEN, 38030); }, 0x300, ID_OPEN, "Send"},
      {"command no string", [](MenuItem& m) { m.SetCommand(ID_OPEN, 0); }, 0x300, ID_OPEN, ""},
      {"text", [](MenuItem& m) { m.SetCommandText(ID_PAN, "&Pan"); }, 0x300, ID_PAN, "&Pan"},
      {"check", [](MenuItem& m) { m.SetCheckCommand(ID_LUT, 38030); }, 0x308, ID_LUT, "Send"},
      {"title", [](MenuItem& m) { m.SetTitle("Head"); }, 0x304, 0, "Head"},
      {"title id", [](MenuItem& m) { m.SetTitleId(38030); }, 0x304, 0, "Send"},
      {"popup", [sub](MenuItem& m) { m.SetPopup("&More", sub); }, 0x302, 0, "&More"},
      {"separator", [](MenuItem& m) { m.SetSeparator(); }, 0x001, 0, "old"},
  };
  for (const Case& c : cases) {
    MenuItem m;
    // Stale values show what a setter overwrites. Titles and popups reset the command from 77 to
    // 0, and a string id of 0 empties the text, while a separator resets the command but leaves
    // "old" in place.
    m.command = 77;
    m.text = "old";
    m.SetBold(true);
    m.SetItalic(true);
    m.flags |= 0x8;  // a former check kind is cleared by every setter
    c.set(m);
    EXPECT_EQ(m.flags, c.flags) << c.name;
    EXPECT_EQ(m.command, c.command) << c.name;
    EXPECT_EQ(m.text, c.text) << c.name;
    if (std::string(c.name) == "popup") {
      EXPECT_TRUE(m.IsPopup());
      EXPECT_EQ(sub->parent, &m);
    }
  }
  MenuItem popupWithoutList;
  popupWithoutList.SetPopup("x", nullptr);
  EXPECT_FALSE(popupWithoutList.IsPopup());  // a popup needs its sub-list
}

TEST_F(NewMenu, RemoveExtraSeparatorsTidiesDoubledAndEnds) {
  // S separator, C command, P popup with its own list.
  struct Case {
    // An opening bracket gives the preceding item its own list. SCSSCS loses its first and last S
    // and one of the middle pair, leaving CSC; SC(S) becomes C(), since a popup stays even when
    // tidying empties its list.
    std::string in, out;
  } cases[] = {{"SCSSCS", "CSC"}, {"SSS", ""}, {"CSC", "CSC"}, {"", ""}, {"C(SCSSC)S", "C(CSC)"},
               {"SC(S)", "C()"}};
  for (const Case& c : cases) {
    ListMenuItem root;
    std::vector<ListMenuItem*> stack{&root};
    for (char ch : c.in) {
      if (ch == '(') {
        auto* l = new ListMenuItem;
        // Turns the item added last into the popup, so a bracket in a case string must follow an
        // item; back() on an empty list is undefined.
        stack.back()->items.back()->SetPopup("p", l);
        stack.push_back(l);
        continue;
      }
      if (ch == ')') {
        stack.pop_back();
        continue;
      }
      auto* m = new MenuItem;
      if (ch == 'S')
        m->SetSeparator();
      else
        m->SetCommandText(1, "c");
      stack.back()->Add(m);
      EXPECT_EQ(m->list, stack.back());
    }
    root.RemoveExtraSeparators();
    std::function<std::string(const ListMenuItem&)> show = [&](const ListMenuItem& l) {
      std::string s;
      for (MenuItem* m : l.items) {
        s += m->IsSeparator() ? 'S' : 'C';
        if (m->sub) s += "(" + show(*m->sub) + ")";
      }
      return s;
    };
    EXPECT_EQ(show(root), c.out) << c.in;
  }
}

TEST_F(NewMenu, ConvertAttachesItemsAndToolbarImagesByCommand) {
  CQnUInewMenu menu;
  ASSERT_TRUE(menu.LoadMenu(400));
  menu.SetOwnerDrawTopLevel(0);
  ASSERT_TRUE(menu.ConvertToOwnerDraw());
  QnMenu* bar = menu.GetMenu();
  // The top-level titles of a menu bar keep the system's drawing; every popup entry is owner-drawn.
  EXPECT_FALSE(bar->GetMenuState(0, MF_BYPOSITION) & MF_OWNERDRAW);
  QnMenu* file = bar->GetSubMenu(0);
  for (int i = 0; i < file->GetMenuItemCount(); ++i)
    EXPECT_TRUE(file->GetMenuState(uint32_t(i), MF_BYPOSITION) & MF_OWNERDRAW) << i;
  EXPECT_EQ(menu.childCount(), 2);

  ASSERT_TRUE(menu.AddToolBarImages(204));
  ASSERT_TRUE(menu.AddToolBarImages(205));
  // -2 stands for a missing entry and -1 for an entry without an image, so a wrong command id
  // cannot pass as an imageless one.
  auto imageOf = [&](uint32_t id) {
    QnMenuItem* e = bar->FindItem(id, MF_BYCOMMAND);
    return e ? reinterpret_cast<MenuItem*>(e->data)->image : -2;
  };
  // Toolbar 204: Open, separator, Close, Exit. Toolbar 205 carries Open again: the first image stays.
  struct Case {
    uint32_t id;
    QColor colour;
  } cases[] = {{ID_OPEN, stripColor(0)}, {ID_CLOSE, stripColor(1)}, {ID_EXIT, stripColor(2)},
               {ID_ZOOM, stripColor(3)}, {ID_PAN, stripColor(4)},  {ID_LUT, stripColor(5)},
               {ID_TILE, stripColor(6)}};
  for (const Case& c : cases) {
    const int i = imageOf(c.id);
    ASSERT_GE(i, 0) << c.id;
    const QImage img = menu.image(i).toImage();
    EXPECT_EQ(img.size(), QSize(16, 15));
    EXPECT_EQ(QColor(img.pixel(8, 7)), c.colour) << c.id;
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << "light grey becomes transparent";
    EXPECT_EQ(QColor(img.pixel(2, 2)), QColor(Qt::black));
  }
  EXPECT_EQ(imageOf(ID_FIRST), -1);
  EXPECT_EQ(menu.imageCount(), 7);

  QString text;
  EXPECT_TRUE(menu.GetItemText(ID_OPEN, text, false));
  EXPECT_EQ(text, "&Open...\tCtrl+O");
  EXPECT_FALSE(menu.GetItemText(99999, text, false));
  EXPECT_TRUE(menu.SetItemBold(ID_PAN, false));
  EXPECT_TRUE(menu.GetMenuItem(ID_PAN, false)->IsBold());
  EXPECT_FALSE(menu.SetItemBold(99999, false));
}

TEST_F(NewMenu, EmptyMenuConvertsAndStillCreatesImages) {
  CQnUInewMenu menu;
  menu.Attach(new QnMenu, true);
  EXPECT_TRUE(menu.ConvertToOwnerDraw());
  EXPECT_FALSE(menu.hasImageList());
  // Toolbar 204 exists, so the call succeeds and creates the list, but images are taken only for
  // commands found in the menu, and this one has no entries. An unknown toolbar number fails
  // instead.
  EXPECT_TRUE(menu.AddToolBarImages(204));
  EXPECT_TRUE(menu.hasImageList());
  EXPECT_EQ(menu.imageCount(), 0);
  EXPECT_FALSE(menu.AddToolBarImages(9999));
}

TEST_F(NewMenu, MnemonicsSelectByPosition) {
  CQnUInewMenu menu;
  ASSERT_TRUE(menu.LoadMenu(400));
  ASSERT_TRUE(menu.ConvertToOwnerDraw());
  QnMenu* file = menu.GetMenu()->GetSubMenu(0);
  struct Case {
    uint32_t ch;
    uint32_t flags;
    QnMenu* m;
    // The action sits in the high word and the entry's position in the low one, so Open at
    // position 0 still differs from 0, the answer for no match, a missing MF_POPUP or a null menu.
    // Separators count as positions, which puts Exit at 5, and the case of the letter does not
    // matter.
    intptr_t answer;
  } cases[] = {{'o', MF_POPUP, file, (MNC_EXECUTE << 16) | 0}, {'X', MF_POPUP, file, (MNC_EXECUTE << 16) | 5},
               {'r', MF_POPUP, file, (MNC_EXECUTE << 16) | 3}, {'q', MF_POPUP, file, 0},
               {'o', 0, file, 0},                               {'o', MF_POPUP, nullptr, 0}};
  for (const Case& c : cases) EXPECT_EQ(menu.OnMenuChar(c.ch, c.flags, c.m), c.answer) << char(c.ch);
}

namespace {
// The magenta ground makes a pixel that DrawItem left unpainted fail the colour checks. The
// default height of 21 is the measured height of a text entry.
QImage drawEntry(CQnUInewMenu& menu, QnMenuItem& e, bool selected, QSize size = QSize(200, 21)) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::magenta);
  QPainter p(&img);
  menu.DrawItem(p, QRect(QPoint(0, 0), size), e, selected);
  return img;
}
// Counts exact matches only, so the blended edge pixels of smoothed text are left out; callers
// compare with zero rather than with a fixed count. QRect's right() and bottom() are the last
// pixels inside, hence <=.
int inkIn(const QImage& img, const QRect& r, QColor ink) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (QColor(img.pixel(x, y)) == ink) ++n;
  return n;
}
// Unlike inkIn this counts smoothed edge pixels too, which suits comparing the weight of two
// fonts.
int nonBackground(const QImage& img, const QRect& r, QColor bg) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (QColor(img.pixel(x, y)) != bg) ++n;
  return n;
}
}  // namespace

TEST_F(NewMenu, FlatDrawingOfSelectionImagesTextsAndGrayedEntries) {
  // The colours and positions below hold for the flat style, so the test ends here under any
  // other.
  ASSERT_TRUE(QnUIuseFlatStyle());
  CQnUInewMenu menu;
  ASSERT_TRUE(menu.LoadMenu(400));
  ASSERT_TRUE(menu.ConvertToOwnerDraw());
  ASSERT_TRUE(menu.AddToolBarImages(204));
  QnMenu* file = menu.GetMenu()->GetSubMenu(0);
  const QColor window = QnUIsysColor(COLOR_WINDOW), highlight = QnUIsysColor(COLOR_HIGHLIGHT);
  const QColor selFill = QnUIblendColor(highlight, 0.7);

  QnMenuItem& open = *file->FindItem(ID_OPEN, MF_BYCOMMAND);
  QImage plain = drawEntry(menu, open, false);
  EXPECT_EQ(QColor(plain.pixel(100, 1)), window);
  // The image at (3, (21 - 15 + 1) / 2 = 3): its border pixel is transparent, its fill red.
  EXPECT_EQ(QColor(plain.pixel(3 + 8, 3 + 7)), stripColor(0));
  EXPECT_EQ(QColor(plain.pixel(3, 3)), window);
  // Label left from x = 26, accelerator right-aligned ending 16 pixels short of the right edge.
  const QColor text = QnUIsysColor(COLOR_MENUTEXT);
  EXPECT_GT(inkIn(plain, QRect(26, 0, 40, 21), text), 0);
  // The image covers x = 3 to 18 and the label starts at 26, so columns 19 to 25 must stay free of
  // text.
  EXPECT_EQ(inkIn(plain, QRect(19, 0, 7, 21), text), 0);  // between the image and the label
  EXPECT_GT(inkIn(plain, QRect(140, 0, 43, 21), text), 0);
  EXPECT_EQ(inkIn(plain, QRect(184, 0, 16, 21), text), 0);

  QImage sel = drawEntry(menu, open, true);
  EXPECT_EQ(QColor(sel.pixel(100, 10)), selFill);
  EXPECT_EQ(QColor(sel.pixel(0, 0)), highlight);  // framed in the highlight colour
  EXPECT_EQ(QColor(sel.pixel(199, 20)), highlight);

  // A grayed entry under the cursor is drawn as not selected, its text in the grey text colour.
  QnMenuItem& close = *file->FindItem(ID_CLOSE, MF_BYCOMMAND);
  QImage grayed = drawEntry(menu, close, true);
  EXPECT_EQ(QColor(grayed.pixel(100, 1)), window);
  EXPECT_GT(inkIn(grayed, QRect(26, 0, 60, 21), QnUIsysColor(COLOR_GRAYTEXT)), 0);
  EXPECT_EQ(inkIn(grayed, QRect(26, 0, 60, 21), text), 0);

  // A checked entry without an image: a box in the highlight blended 0.85 with a tick.
  QnMenu* view = menu.GetMenu()->GetSubMenu(1);
  QnMenuItem& zoom = *view->FindItem(ID_ZOOM, MF_BYCOMMAND);
  QImage checked = drawEntry(menu, zoom, false);
  EXPECT_EQ(QColor(checked.pixel(1, 3)), highlight);
  EXPECT_EQ(QColor(checked.pixel(3, 5)), QnUIblendColor(highlight, 0.85));
  // The tick: columns from (1 + 8 - 3, 3 + 7 - 3) = (6, 7), the third column lowest (rows 11 to 13).
  EXPECT_EQ(QColor(checked.pixel(8, 11)), text);
  EXPECT_EQ(QColor(checked.pixel(8, 13)), text);
  EXPECT_EQ(QColor(checked.pixel(8, 10)), QnUIblendColor(highlight, 0.85));
  // From its lowest column the tick climbs one row per column: four columns right of x = 8 it
  // starts at 11 - 4 = 7.
  EXPECT_EQ(QColor(checked.pixel(12, 7)), text);

  // The default entry is bold: more ink than the same text drawn regular.
  QnMenuItem& exit = *file->FindItem(ID_EXIT, MF_BYCOMMAND);
  // Shares the data pointer with Exit, so both drawings use the same MenuItem and differ only in
  // MF_DEFAULT.
  QnMenuItem regular = {};
  regular.flags = exit.flags & ~MF_DEFAULT;
  regular.data = exit.data;
  const int boldInk = nonBackground(drawEntry(menu, exit, false), QRect(26, 0, 170, 21), window);
  const int regularInk = nonBackground(drawEntry(menu, regular, false), QRect(26, 0, 170, 21), window);
  EXPECT_GT(boldInk, regularInk);
}

TEST_F(NewMenu, MeasureFollowsTheTextWidth) {
  CQnUInewMenu menu;
  ASSERT_TRUE(menu.LoadMenu(400));
  ASSERT_TRUE(menu.ConvertToOwnerDraw());
  QnMenu* file = menu.GetMenu()->GetSubMenu(0);
  QnMenuItem& open = *file->FindItem(ID_OPEN, MF_BYCOMMAND);
  const QSize s = menu.MeasureItem(open);
  EXPECT_EQ(s.height(), 21);
  const QFontMetrics fm(QApplication::font("QMenu"));
  const int text = fm.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, "&Open...\tCtrl+O").width();
  const int w = text + 3;
  // Integer division matters here: a text 97 wide gives w = 100, 100 / 14 = 7, and 26 + 100 + 3 *
  // 7 = 147.
  EXPECT_EQ(s.width(), 26 + w + 3 * (w / 14));
  QnMenuItem& sep = *file->FindItem(2, MF_BYPOSITION);
  EXPECT_EQ(menu.MeasureItem(sep), QSize(0, 3));
}

TEST_F(NewMenu, TrackingAnswersTheChoiceWithoutSendingIt) {
  CQnUInewMenu menu;
  ASSERT_TRUE(menu.LoadMenu(400));
  ASSERT_TRUE(menu.ConvertToOwnerDraw());
  CQnUInewMenu popup;
  popup.Attach(menu.GetMenu()->GetSubMenu(0));
  // A fresh conversion of the popup alone, as a context menu would be made.
  ASSERT_TRUE(popup.ConvertToOwnerDraw());
  QWidget owner;
  owner.resize(300, 300);
  owner.show();
  int updates = 0;
  auto update = [&](QnCmdUI& ui) { ++updates; ui.Enable(true); };

  // A typed mnemonic chooses its entry.
  QTimer::singleShot(50, [] {
    // TrackPopupMenu blocks until the popup closes, so the key press is queued beforehand and
    // delivered by the timer while the popup is open.
    if (QWidget* w = QApplication::activePopupWidget()) QTest::keyClick(w, Qt::Key_X);
  });
  EXPECT_EQ(popup.TrackPopupMenu(owner.mapToGlobal(QPoint(10, 10)), &owner, update), ID_EXIT);
  EXPECT_GT(updates, 0);

  // A click on an owner-drawn entry; its widget has the measured size.
  QSize measured;
  QTimer::singleShot(50, [&] {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!m) return;
    auto* wa = qobject_cast<QWidgetAction*>(m->actions().at(0));
    if (!wa) return;
    // Copied while the popup is open, as the comparison runs after it has closed. If the timer
    // finds no entry widget, measured keeps its invalid default size and cannot match.
    measured = wa->defaultWidget()->minimumSize();
    QTest::mouseClick(wa->defaultWidget(), Qt::LeftButton, {}, QPoint(30, 8));
  });
  EXPECT_EQ(popup.TrackPopupMenu(owner.mapToGlobal(QPoint(10, 10)), &owner, update), ID_OPEN);
  EXPECT_EQ(measured, popup.MeasureItem(*popup.GetMenu()->FindItem(ID_OPEN, MF_BYCOMMAND)));

  // Escape chooses nothing.
  QTimer::singleShot(50, [] {
    if (QWidget* w = QApplication::activePopupWidget()) QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_EQ(popup.TrackPopupMenu(owner.mapToGlobal(QPoint(10, 10)), &owner, update), 0u);
}
