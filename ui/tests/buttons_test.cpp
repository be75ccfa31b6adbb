/*
 * Drives the flat button, the drop-down dialog and the drop-down toolbar, and judges them by
 * rendered pixels, widget state and recorded messages. The Buttons fixture reloads the resource
 * libraries before each test, since strings, icons and menus are looked up by id. A popup menu or
 * DoModal blocks the test body, so the actions meant to happen inside are queued with a
 * single-shot timer before the call that blocks. Owner stores what the controls send it and
 * decides the reply, and tests pump events where a result comes later.
 */
#include "CButtonST.h"
#include "CQnUIDropDownToolBar.h"
#include "CQnUIThemeHelper.h"
#include "CQnUIdropDownDialog.h"
#include "CQnUIhyperLink.h"
#include "UiTestRes.h"

#include "QnShell.h"
#include "QnUser.h"

#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace uitest;

namespace {
// Forces the alpha byte to 255, the value QColor::rgb() and qRgb() give, so pixels compare on
// colour alone whatever the image format.
QRgb at(const QImage& img, int x, int y) { return img.pixel(x, y) | 0xFF000000u; }

// An owner window that records the messages it is sent.
class Owner : public QWidget, public QnWnd {
 public:
  Owner() : QnWnd(this) {
    // The toolbar test expects this title as the text of the bar's edit field.
    setWindowTitle("CT 3/12 Thorax");
    // Reads `answer` when the message arrives, so a test can change the reply between two events.
    onMessage(kMsg, [this](WPARAM w, LPARAM l) {
      got.emplace_back(w, l);
      return answer;
    });
    onMessage(WM_COMMAND, [this](WPARAM w, LPARAM) {
      commands.push_back(uint32_t(w));
      return LRESULT(0);
    });
  }
  static constexpr uint32_t kMsg = WM_USER + 77;
  std::vector<std::pair<WPARAM, LPARAM>> got;
  std::vector<uint32_t> commands;
  LRESULT answer = 0;
};
}  // namespace

class Buttons : public ::testing::Test {
 protected:
  // loadResources uses ASSERT checks; when one fails during SetUp, GoogleTest skips the test body.
  void SetUp() override { loadResources(); }
};

TEST_F(Buttons, EveryStyleAndStateIsDrawn) {
  QWidget host;
  CButtonST b(&host);
  b.resize(60, 24);
  const QColor face = QnUIsysColor(COLOR_BTNFACE), light = QnUIsysColor(COLOR_BTNHIGHLIGHT),
               shadow = QnUIsysColor(COLOR_BTNSHADOW), dark = QnUIsysColor(COLOR_3DDKSHADOW),
               midlight = QnUIsysColor(COLOR_3DLIGHT);
  // Three different backgrounds, so a sampled pixel tells which of them was used.
  const QColor in(250, 220, 120), out(200, 230, 250), focus(220, 250, 200);
  b.SetColor(CButtonST::BTNST_COLOR_BK_IN, in);
  b.SetColor(CButtonST::BTNST_COLOR_BK_OUT, out);
  b.SetColor(CButtonST::BTNST_COLOR_BK_FOCUS, focus);
  EXPECT_EQ(b.SetColor(6, Qt::red), CButtonST::BTNST_INVALIDINDEX);

  // On the 60 x 24 button `corner` is pixel (0, 0), `inner` (1, 1), `farCorner` (59, 23) and
  // `fill` (30, 12). A focused or default raised button has a black outer frame, which moves the
  // highlight from `corner` to `inner`. A pressed button takes the `in` background even though
  // `over` is false.
  struct Case {
    const char* name;
    bool flat, over, pressed, focused, isDefault;
    QColor corner, inner, farCorner, fill;
  } cases[] = {
      {"raised", false, false, false, false, false, light, midlight, dark, out},
      {"raised focused", false, false, false, true, false, Qt::black, light, Qt::black, focus},
      {"raised default", false, false, false, false, true, Qt::black, light, Qt::black, out},
      {"raised pressed", false, false, true, false, false, shadow, in, shadow, in},
      {"flat", true, false, false, false, false, out, out, out, out},
      {"flat over", true, true, false, false, false, light, in, shadow, in},
      {"flat pressed", true, false, true, false, false, shadow, in, light, in},
      {"flat focused", true, false, false, true, false, focus, focus, focus, focus},
  };
  // Eight columns of 64 pixels hold buttons 60 wide. The rows start at y = 2, 30 and 76; the last
  // is 44 high and ends at 120, inside the 124.
  QImage sheet(8 * 64, 124, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter sp(&sheet);
  int col = 0;
  for (const Case& c : cases) {
    // One button serves all cases, so each property is set in every round; otherwise the previous
    // case would leak into the next.
    b.SetFlat(c.flat);
    b.SetButtonType(c.isDefault ? CButtonST::BS_DEFPUSHBUTTON : CButtonST::BS_PUSHBUTTON);
    b.SetMouseOver(c.over);
    CButtonST::State s;
    s.pressed = c.pressed;
    s.focused = c.focused;
    const QImage img = b.Render(s);
    EXPECT_EQ(at(img, 0, 0), c.corner.rgb()) << c.name;
    EXPECT_EQ(at(img, 1, 1), c.inner.rgb()) << c.name;
    EXPECT_EQ(at(img, 59, 23), c.farCorner.rgb()) << c.name;
    EXPECT_EQ(at(img, 30, 12), c.fill.rgb()) << c.name;
    sp.drawImage(col * 64 + 2, 2, img);
    ++col;
  }
  // With captions, icons and the disabled state.
  b.SetMouseOver(false);
  b.SetButtonType(CButtonST::BS_PUSHBUTTON);
  b.setText("&Apply");
  QPixmap icon(16, 16);
  icon.fill(QColor(200, 40, 40));
  const int aligns[] = {CButtonST::ST_ALIGN_HORIZ, CButtonST::ST_ALIGN_VERT, CButtonST::ST_ALIGN_HORIZ_RIGHT,
                        CButtonST::ST_ALIGN_OVERLAP};
  b.resize(60, 44);
  col = 0;
  // Two styles times four alignments fill the same eight columns of the sheet.
  for (bool flat : {false, true})
    for (int align : aligns) {
      b.SetFlat(flat);
      EXPECT_EQ(b.SetAlign(align), CButtonST::BTNST_OK);
      b.SetIcon(icon, 0);
      CButtonST::State s;
      const QImage img = b.Render(s);
      sp.drawImage(col * 64 + 2, 30, img);
      CButtonST::State off;
      off.disabled = true;
      const QImage dis = b.Render(off);
      sp.drawImage(col * 64 + 2, 76, dis);
      // The icon sits where the alignment puts it; the disabled copy is not the red original.
      const QPoint centre = align == CButtonST::ST_ALIGN_HORIZ        ? QPoint(3 + 8, 22)
                            : align == CButtonST::ST_ALIGN_VERT       ? QPoint(30, 3 + 8)
                            : align == CButtonST::ST_ALIGN_HORIZ_RIGHT ? QPoint(59 - 3 - 8, 22)
                                                                       : QPoint(30, 22);
      // A 16-pixel icon placed 3 pixels from an edge has its middle at 3 + 8 = 11. Placed 3 from
      // the right of a 60-pixel button it covers x = 41 to 56, so x = 48 hits it. The value 22 is
      // half the height of 44.
      EXPECT_EQ(at(img, centre.x(), centre.y()), qRgb(200, 40, 40)) << align;
      EXPECT_NE(at(dis, centre.x(), centre.y()), qRgb(200, 40, 40)) << align;
      // Disabled captions are embossed in the highlight and shadow colours.
      int lightInk = 0;
      for (int y = 0; y < dis.height(); ++y)
        for (int x = 0; x < dis.width(); ++x)
          if (at(dis, x, y) == light.rgb()) ++lightInk;
      // How many pixels a caption covers depends on the font, so only a lower bound can be asked
      // for.
      EXPECT_GT(lightInk, 5) << align;
      ++col;
    }
  EXPECT_EQ(b.SetAlign(9), CButtonST::BTNST_INVALIDALIGN);
  // Ends painting on the sheet before it is written; the painter would otherwise stay active until
  // the test returns.
  sp.end();
  sheet.save(QString::fromStdString(screenshotPath("buttonst_states.png").string()));
}

TEST_F(Buttons, SecondIconsAreGreyOrDarkerCopiesKeepingBlack) {
  // One pixel for each case: black, a colour, white, and a fully transparent one.
  QImage src(4, 1, QImage::Format_ARGB32);
  src.setPixel(0, 0, qRgba(0, 0, 0, 255));
  src.setPixel(1, 0, qRgba(200, 100, 50, 255));
  src.setPixel(2, 0, qRgba(255, 255, 255, 255));
  src.setPixel(3, 0, qRgba(10, 20, 30, 0));
  CButtonST b;
  b.SetIcon(QPixmap::fromImage(src), CButtonST::BTNST_AUTO_GRAY);
  QImage grey = b.icon(1).toImage().convertToFormat(QImage::Format_ARGB32);
  // 0.299 x 200 + 0.587 x 100 + 0.114 x 50 = 124.2
  const QRgb expect[] = {qRgba(0, 0, 0, 255), qRgba(124, 124, 124, 255), qRgba(255, 255, 255, 255)};
  // Stops before pixel 3: that one is transparent, so only its alpha is checked.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(grey.pixel(i, 0), expect[i]) << i;
  EXPECT_EQ(qAlpha(grey.pixel(3, 0)), 0);
  b.SetIcon(QPixmap::fromImage(src), CButtonST::BTNST_AUTO_DARKER);
  QImage dark = b.icon(1).toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(dark.pixel(0, 0), qRgba(0, 0, 0, 255));
  // Each channel falls to three quarters, rounded: 200 to 150, 100 to 75, and 50 to 37.5, which
  // becomes 38.
  EXPECT_EQ(dark.pixel(1, 0), qRgba(150, 75, 38, 255));
  // From the resource libraries: the drop-down toolbar's icons are black on transparent.
  EXPECT_EQ(b.SetIcon(10092, CButtonST::BTNST_AUTO_GRAY), CButtonST::BTNST_OK);
  QImage res = b.icon(0).toImage(), resGrey = b.icon(1).toImage();
  ASSERT_EQ(res.size(), resGrey.size());
  int black = 0;
  for (int y = 0; y < res.height(); ++y)
    for (int x = 0; x < res.width(); ++x)
      if (qAlpha(res.pixel(x, y)) == 255 && (res.pixel(x, y) & 0xFFFFFF) == 0) {
        ++black;
        EXPECT_EQ(resGrey.pixel(x, y), res.pixel(x, y));
      }
  // Proves that the loop above really compared black pixels; an icon without any would have passed
  // it unnoticed.
  EXPECT_GT(black, 10);
  EXPECT_EQ(b.SetIcon(4242, 0), CButtonST::BTNST_INVALIDRESOURCE);
  // A failed lookup also drops the icon that the successful call before it had set.
  EXPECT_TRUE(b.icon(0).isNull());
}

TEST_F(Buttons, PressStylesChecksLinksAndMenus) {
  CButtonST b;
  struct P {
    int style, answer;
    QPoint offset;
  } presses[] = {{1, 0, {0, 2}}, {0, 0, {1, 1}}, {2, 6, {1, 1}}, {-1, 6, {1, 1}}};
  // The order matters. Style 1 gives (0, 2) and style 0 then gives (1, 1); the rejected 2 and -1
  // answer 6 and must leave that (1, 1) in place.
  for (const P& p : presses) {
    EXPECT_EQ(b.SetPressedStyle(p.style), p.answer) << p.style;
    EXPECT_EQ(b.pressOffset(), p.offset) << p.style;
  }

  QWidget host;
  host.resize(200, 100);
  auto* check = new CButtonST(&host);
  check->SetButtonType(CButtonST::BS_AUTOCHECKBOX);
  check->setGeometry(5, 5, 60, 24);
  host.show();
  check->SetCheck(2);
  EXPECT_EQ(check->GetCheck(), 1);
  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_EQ(check->GetCheck(), 0);
  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_EQ(check->GetCheck(), 1);
  // Not every non-zero value means checked: 2 read back as 1 above, while 7 reads back as 0. The
  // box is checked at this point, so the 0 shows that the call cleared it rather than being
  // ignored.
  check->SetCheck(7);
  EXPECT_EQ(check->GetCheck(), 0);
  CButtonST plain;
  plain.SetCheck(1);
  EXPECT_EQ(plain.GetCheck(), 0);  // only the check style has a check state

  std::vector<QString> opened;
  // Returning true reports the link as opened without starting anything. The lambda refers to the
  // local `opened`, so the hook has to be removed before this test returns.
  QnUIsetLinkHook([&](const QString& u) {
    opened.push_back(u);
    return true;
  });
  auto* link = new CButtonST(&host);
  link->setGeometry(70, 5, 60, 24);
  link->show();
  // The refused entries cover other schemes, a bare path with arguments, a scheme with nothing
  // behind it and a space inside the host.
  struct L {
    const char* url;
    bool opens;
  } links[] = {{"https://example.org/a?b=1", true}, {"http://example.org", true}, {"mailto:desk@example.org", true},
               {"file:///etc/passwd", false},        {"javascript:alert(1)", false}, {"/bin/sh -c reboot", false},
               {"https://", false},                  {"ftp://example.org", false},   {"http://exa mple.org", false}};
  for (const L& l : links) {
    // Emptied in each round so that the count belongs to this click alone.
    opened.clear();
    link->SetURL(l.url);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(opened.size(), l.opens ? 1u : 0u) << l.url;
    EXPECT_EQ(QnUIisOpenableLink(l.url), l.opens) << l.url;
  }
  // A longer address is cut to 260 characters, not refused.
  link->SetURL(QString(300, 'x'));
  EXPECT_EQ(link->GetURL().size(), 260);
  QnUIsetLinkHook(nullptr);

  // An attached menu: its choice is posted to the owner, and the button is pressed meanwhile.
  Owner owner;
  auto* menuButton = new CButtonST(&host);
  menuButton->setGeometry(5, 40, 60, 24);
  menuButton->show();
  menuButton->SetMenu(QnMenu::load(400), &owner);
  bool trackedWhileShown = false;
  // The click below does not return until the menu closes, so this must be queued first; it then
  // runs inside the menu's own event loop. Down and Return choose Open, whose id is ID_OPEN.
  // `trackedWhileShown` carries the state out, because tracking is over again once the click
  // returns.
  QTimer::singleShot(50, [&] {
    trackedWhileShown = menuButton->IsMenuTracking();
    if (QWidget* w = QApplication::activePopupWidget()) {
      QTest::keyClick(w, Qt::Key_Down);
      QTest::keyClick(w, Qt::Key_Return);
    }
  });
  QTest::mouseClick(menuButton, Qt::LeftButton);
  EXPECT_TRUE(trackedWhileShown);
  EXPECT_FALSE(menuButton->IsMenuTracking());
  // The command can still be queued when the click returns, hence the pumping instead of a direct
  // comparison.
  EXPECT_TRUE(pumpUntil([&] { return owner.commands == std::vector<uint32_t>{ID_OPEN}; }));

  // Tooltips: by string id (an empty string changes nothing) or text.
  menuButton->SetTooltipText(38030);
  EXPECT_EQ(menuButton->toolTip(), "Send");
  menuButton->SetTooltipText(999999);
  EXPECT_EQ(menuButton->toolTip(), "Send");
  // With false as second argument the new text does not appear, and the earlier "Send" is gone
  // too.
  menuButton->SetTooltipText("Later", false);
  EXPECT_EQ(menuButton->toolTip(), "");
}

TEST_F(Buttons, FlatButtonsLightUpUnderTheMouse) {
  QWidget host;
  host.resize(200, 60);
  auto* b = new CButtonST(&host);
  b->setGeometry(10, 10, 60, 24);
  auto* solid = new CButtonST(&host);
  solid->SetFlat(false);
  solid->setGeometry(100, 10, 60, 24);
  host.show();
  // The event is sent straight to the button, so the test does not depend on where the real
  // pointer is. sendEvent returns after delivery, which lets the state be checked on the next
  // line.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(b, &enter);
  EXPECT_TRUE(b->IsMouseOver());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(b, &leave);
  EXPECT_FALSE(b->IsMouseOver());
  // A plain move also lights the button, without a new enter event. Disabling it then puts the
  // light out at once, with no leave event needed.
  QTest::mouseMove(b, QPoint(5, 5));
  EXPECT_TRUE(b->IsMouseOver());
  b->setEnabled(false);
  EXPECT_FALSE(b->IsMouseOver());
  QEnterEvent enter2(QPointF(5, 5), QPointF(5, 5), solid->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(solid, &enter2);
  EXPECT_FALSE(solid->IsMouseOver());  // only flat buttons track the mouse
}

TEST_F(Buttons, DropDownDialogCapsFollowsAndEnds) {
  // The buttons exist as soon as the dialog is constructed, so the cap of 20 and the icon sizes
  // can be read without running it.
  CQnUIdropDownDialog many(0, QPoint(100, 100), 21, false);
  EXPECT_EQ(many.buttonCount(), 20);
  CQnUIdropDownDialog large(0, QPoint(10, 10), 3, true);
  EXPECT_EQ(large.button(0)->iconSize(), QSize(44, 48));
  EXPECT_EQ(many.button(0)->iconSize(), QSize(32, 32));

  // DoModal blocks, so `act` is queued first and fires about 30 ms into the modal loop. The action
  // has to end the dialog, or the call would not return.
  auto run = [](CQnUIdropDownDialog& d, const std::function<void()>& act) {
    QTimer::singleShot(30, act);
    return d.DoModal();
  };
  {
    CQnUIdropDownDialog d(0, QPoint(100, 100), 3, false);
    for (int i = 0; i < 3; ++i) d.button(i)->SetIcon(10088 + uint32_t(i));
    int result = run(d, [&] {
      // Laid out in one column of 36 x 34 cells, at the anchor.
      EXPECT_EQ(d.button(1)->geometry(), QRect(2, 36, 32, 32));
      EXPECT_EQ(d.size(), QSize(36, 3 * 34 + 2));
      EXPECT_EQ(d.pos(), QPoint(100, 100));
      // y = 40 falls on button 1, which covers 36 to 67, although the event goes to the dialog
      // itself.
      QMouseEvent move(QEvent::MouseMove, QPointF(10, 40), d.mapToGlobal(QPointF(10, 40)), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(&d, &move);
      EXPECT_EQ(d.hoveredIndex(), 1);
      // y = 200 lies below the 104-pixel dialog. The first release there is only noted, and the
      // second one ends the dialog with result 2.
      QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(10, 200));  // the opening click's release
      EXPECT_TRUE(d.firstReleaseSeen());
      EXPECT_TRUE(d.isVisible());
      QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(10, 200));
    });
    EXPECT_EQ(result, 2);
  }
  {
    CQnUIdropDownDialog d(0, QPoint(100, 100), 3, false);
    // A release on a button ends the dialog with 1 even when no earlier release has been seen.
    int result = run(d, [&] { QTest::mouseRelease(d.button(2), Qt::LeftButton, {}, QPoint(5, 5)); });
    EXPECT_EQ(result, 1);
  }
  {
    // Near the bottom right of the work area the dialog moves inside it.
    const QnRect wa = QnScreenWorkArea(0);
    // Anchored 5 and 10 pixels from the corner, where five large buttons cannot fit without being
    // moved.
    CQnUIdropDownDialog d(0, QPoint(wa.right - 5, wa.bottom - 10), 5, true);
    QRect placed;
    run(d, [&] {
      // Taken while the dialog is still open; EndOk then lets DoModal return.
      placed = d.frameGeometry();
      d.EndOk();
    });
    // QRect::bottom() and right() name the last pixel inside, while the work area's edges count as
    // one past it, hence the - 1.
    EXPECT_LE(placed.bottom(), wa.bottom - 1);
    EXPECT_LE(placed.right(), wa.right - 1);
    EXPECT_GE(placed.top(), wa.top);
  }
}

TEST_F(Buttons, DropDownToolbarShowsHidesAndSendsClicks) {
  Owner owner;
  owner.resize(400, 300);
  owner.show();
  CQnUIDropDownToolBar bar;
  CQnUIDropDownToolBar notOwned;
  QWidget plain;
  // A plain QWidget is refused as owner; the bar needs one that is also a QnWnd, as Owner is.
  EXPECT_FALSE(notOwned.Create(&plain, Owner::kMsg));
  ASSERT_TRUE(bar.Create(&owner, Owner::kMsg, true, false));
  EXPECT_EQ(bar.edit()->text(), "CT 3/12 Thorax");
  EXPECT_TRUE(bar.edit()->isReadOnly());
  EXPECT_FALSE(bar.button(2)->isEnabled());
  EXPECT_EQ(bar.button(1)->toolTip(), QnResString(10041));

  // Leaving within 150 ms: hidden at once, and the pending show is dropped with its timer, so nothing
  // is left that could show the bar later.
  bar.BeginTracking();
  EXPECT_TRUE(bar.isShowPending());
  EXPECT_TRUE(bar.HasTimer(1));
  // y = 40 is below the 24-pixel bar, so this move counts as leaving although it is delivered to
  // the bar.
  QTest::mouseMove(&bar, QPoint(5, 40));
  EXPECT_FALSE(bar.isShowPending());
  EXPECT_FALSE(bar.HasTimer(1));
  EXPECT_FALSE(bar.HasTimer(2));
  EXPECT_FALSE(bar.isShown());
  EXPECT_FALSE(bar.isVisible());

  // Staying: shown after the delay, laid out over the owner's top edge.
  bar.BeginTracking();
  EXPECT_FALSE(bar.isVisible());
  ASSERT_TRUE(pumpUntil([&] { return bar.isVisible(); }));
  EXPECT_EQ(bar.height(), 24);
  EXPECT_EQ(bar.width(), 396);
  // The bar is 396 wide (the owner's 400 less 4), so g is 350 and button 5 sits at 373. Buttons 3
  // and 4 share the place at g: the one not in use is parked at x = -24, outside the bar, and
  // SetState(1) swaps them.
  const int g = bar.width() - 46;
  EXPECT_EQ(bar.button(1)->pos(), QPoint(2, 2));
  EXPECT_EQ(bar.button(2)->pos(), QPoint(24, 2));
  EXPECT_EQ(bar.button(4)->pos(), QPoint(g, 2));
  EXPECT_EQ(bar.button(3)->pos().x(), -24);
  EXPECT_EQ(bar.button(5)->pos(), QPoint(g + 23, 2));
  bar.SetState(1);
  EXPECT_EQ(bar.button(3)->pos(), QPoint(g, 2));
  EXPECT_EQ(bar.button(4)->pos().x(), -24);

  // A release on a button sends (n, 0) with the point; a disabled one sends nothing.
  QTest::mouseRelease(bar.button(5), Qt::LeftButton, {}, QPoint(4, 6));
  ASSERT_EQ(owner.got.size(), 1u);
  EXPECT_EQ(owner.got[0].first, WPARAM(5));
  // The point is in the bar's coordinates, y in the high 16 bits and x in the low: button 5 at
  // (373, 2) plus (4, 6) gives (377, 8).
  EXPECT_EQ(owner.got[0].second, LPARAM((8 << 16) | (g + 23 + 4)));
  QTest::mouseRelease(bar.button(2), Qt::LeftButton, {}, QPoint(4, 6));
  EXPECT_EQ(owner.got.size(), 1u);
  EXPECT_TRUE(bar.isVisible());  // answered 0: the bar stays
  // A press on the bar itself sends (0, 1); a non-zero answer hides the bar.
  owner.answer = 1;
  // x = 346 is just left of the buttons at g, so the press reaches the bar itself. The pair (0, 1)
  // arrives as low and high word of WPARAM, which makes 1 << 16.
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(g - 4, 12));
  ASSERT_EQ(owner.got.size(), 2u);
  EXPECT_EQ(owner.got[1].first, WPARAM(1u << 16));
  EXPECT_FALSE(bar.isVisible());

  // Leaving a shown bar hides it after a short delay, not at once; hiding is refused while inside.
  owner.answer = 0;
  bar.BeginTracking();
  ASSERT_TRUE(pumpUntil([&] { return bar.isVisible(); }));
  // BeginTracking counts the pointer as inside, and the bar stays up until a move outside it has
  // been seen.
  EXPECT_FALSE(bar.Hide());
  QTest::mouseMove(&bar, QPoint(5, 40));
  EXPECT_TRUE(bar.isVisible());
  EXPECT_TRUE(bar.HasTimer(2));
  EXPECT_TRUE(pumpUntil([&] { return !bar.isVisible(); }, 20000));
  EXPECT_FALSE(bar.HasTimer(2));
}
