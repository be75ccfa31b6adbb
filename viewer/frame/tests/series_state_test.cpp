// A series window applies the presentation state filed for its image: CT_small with a state made by
// dcmpsmk (soft-copy window, a quarter turn, a rectangular shutter) shows in its tile what dcmp2pgm
// renders of the same state, with the shutter's presentation value outside the shutter (dcmp2pgm
// draws no shutters); the view menu lists the state, and wParam 8 takes it off and puts it back.
#include <gtest/gtest.h>

#include <QImage>

#include "CDIBlayout.h"
#include "CZVpopupMenuView.h"
#include "DCODpresentationState.h"
#include "ZVdisplaySession.h"
#include "GRmanager.h"
#include "GRshapes.h"
#include "QnResources.h"
#include "SeriesFixture.h"
#include "ZVirc.h"

using namespace seriestest;

namespace {

constexpr const char* kCtSeries = "1.3.6.1.4.1.5962.1.3.1.1.20040119072730.12322";

class SeriesStateTest : public SeriesFixture {
 protected:
  // The file set folder with CT_small and its state; `expected` the 128 x 128 picture the tile must
  // show: dcmp2pgm's rendering inside the shutter (turned with the image), grey 128 outside it.
  void makeFixture() {
    const std::string ct = qnzvtest::pydicomFile("CT_small.dcm").string();
    ASSERT_FALSE(ct.empty());
    std::filesystem::create_directories(dir_ / "set");
    std::filesystem::copy_file(ct, dir_ / "set" / "ct.dcm");
    const std::string ps = (dir_ / "set" / "ps.dcm").string();
    const std::string log = sh(
        "dcmpsmk '" + ct + "' '" + ps + "' && dcmodify -nb -i '(0028,3110)[0].(0028,1050)=40' "
        "-i '(0028,3110)[0].(0028,1051)=400' -i '(0070,0042)=90' -i '(0070,0041)=N' "
        "-m '(0070,005a)[0].(0070,0100)=MAGNIFY' -i '(0070,005a)[0].(0070,0103)=1' -i '(0070,0080)=TURNED' "
        "-i '(0018,1600)=RECTANGULAR' -i '(0018,1602)=20' -i '(0018,1604)=100' -i '(0018,1606)=30' "
        "-i '(0018,1608)=90' -i '(0018,1622)=32768' '" + ps + "' && dcmp2pgm -p '" + ps + "' '" + ct + "' '" +
        (dir_ / "ref.pgm").string() + "'");
    ASSERT_TRUE(std::filesystem::exists(dir_ / "ref.pgm")) << log;
    int status = 0;
    const std::string out = python("import numpy as np\n"
                                   "d = open('" + (dir_ / "ref.pgm").string() + "', 'rb').read()\n"
                                   "assert d.startswith(b'P5\\n128 128')\n"
                                   "ref = np.frombuffer(d[-128 * 128:], np.uint8).reshape(128, 128)\n"
                                   "y, x = np.mgrid[0:128, 0:128]\n"
                                   "inside = (x >= 19) & (x <= 99) & (y >= 29) & (y <= 89)\n"
                                   "inside = np.rot90(inside, -1)\n"  // a quarter turn clockwise
                                   "np.where(inside, ref, 128).astype(np.uint8).tofile('" +
                                       (dir_ / "expected.bin").string() + "')\n",
                                   &status);
    ASSERT_EQ(status, 0) << out;
    expected_ = qnzvtest::readFile(dir_ / "expected.bin");
    ASSERT_EQ(expected_.size(), 128u * 128u);
  }
  SeriesItem* openSeries() {
    root_ = new ZVitem(0);
    auto* series = root_->Add(new PatientItem())->Add(new StudyItem())->Add(new SeriesItem());
    series->uid = kCtSeries;
    series->fileSetFolder = (dir_ / "set").string();
    series->pstateFiles = {(dir_ / "set" / "ps.dcm").string()};
    auto* image = series->Add(new ImageItem());
    image->path = (dir_ / "set" / "ct.dcm").string();
    image->sopClass = "1.2.840.10008.5.1.4.1.1.2";
    EXPECT_TRUE(series->Open());
    return static_cast<SeriesItem*>(series);
  }
  // Levels of the tile's picture that differ from the expected one by more than one; -1 when the
  // image does not lie at one to one in the tile.
  int wrongPixels(CQnWinView* view) {
    view->Refresh(true);
    CDIBlayout* l = view->GetDIBlayout();
    CIrc* c = l->GetTileIrc(1);
    if (!c || c->EffectiveZoom() != 1.0) return -1;
    const QImage dib = l->GetImage();
    const QnRect tile = l->GetTileRect(1);
    const QnPoint off = c->GetScrollOffset();
    int wrong = 0;
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        const int got = qRed(dib.pixel(tile.left + off.x + x, tile.top + off.y + y));
        if (std::abs(got - int(uint8_t(expected_[size_t(y * 128 + x)]))) > 1) ++wrong;
      }
    return wrong;
  }

  qnzvtest::TempDir dir_;
  std::string expected_;
};

TEST_F(SeriesStateTest, TileShowsTheStateAsTheReferenceToolAndTheMenuSwitchesIt) {
  ASSERT_NO_FATAL_FAILURE(makeFixture());
  SeriesItem* series = openSeries();
  CQnWinView* view = viewOf(series);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(waitLoaded(series));
  pump(50);
  ASSERT_EQ(view->SetTileLayout(1, 1, false), 1);
  CIrc* c = view->GetDIBlayout()->GetTileIrc(1);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->GetPresentationState(), nullptr);
  DCODpresentationState* state = c->GetPresentationState();
  EXPECT_EQ(state->label, "TURNED");
  EXPECT_EQ(c->BuildOrientationTransform().get(), state->orientation.get());
  EXPECT_EQ(c->GetZoomMode(), 0);  // MAGNIFY by exactly 1
  EXPECT_EQ(wrongPixels(view), 0);

  // The menu offers the state, marked, and "none".
  CZVpopupMenuView menu(view);
  ASSERT_TRUE(menu.Build());
  CQnUInewMenu::MenuItem* states = nullptr;
  for (CQnUInewMenu::MenuItem* e : menu.items()->items)
    if (e->IsPopup() && e->text == QnResString(6514)) states = e;
  ASSERT_NE(states, nullptr);
  ASSERT_EQ(states->sub->GetCount(), 1);  // a file set takes no changes: no save or delete entries
  CQnUInewMenu::ListMenuItem* apply = states->sub->GetAt(0)->sub;
  ASSERT_NE(apply, nullptr);
  ASSERT_EQ(apply->GetCount(), 3);
  auto* first = dynamic_cast<CZVpopupMenuView::MenuItemView*>(apply->GetAt(0));
  auto* none = dynamic_cast<CZVpopupMenuView::MenuItemView*>(apply->GetAt(2));
  ASSERT_TRUE(first && none);
  EXPECT_EQ(first->type, CZVpopupMenuView::MenuItemView::ApplyState);
  EXPECT_EQ(first->object, state);
  EXPECT_EQ(first->text, QStringLiteral("TURNED"));
  EXPECT_TRUE(first->marked);
  EXPECT_EQ(none->object, nullptr);
  EXPECT_FALSE(none->marked);

  // "None": the image upright, fitted, with the file's own display; the shutter's grey is gone.
  state->retain();
  QnSendMessage(view->hwnd(), g_WM_ZVVIEWSETINFO, 8, 0);
  EXPECT_EQ(c->GetPresentationState(), nullptr);
  EXPECT_EQ(c->BuildOrientationTransform().get(), 0u);
  EXPECT_EQ(c->GetZoomMode(), 2);
  view->SetZoomMode(0, false);
  EXPECT_GT(wrongPixels(view), 1000);
  // The state again, from the message the menu sends.
  QnSendMessage(view->hwnd(), g_WM_ZVVIEWSETINFO, 8, reinterpret_cast<LPARAM>(state));
  EXPECT_EQ(c->GetPresentationState(), state);
  EXPECT_EQ(wrongPixels(view), 0);
  state->release();
}

// The state's graphic layer (a polyline and a text for every image) becomes annotations of the tile's
// frame, drawn and never hit; they go with the state and come back with it.
TEST_F(SeriesStateTest, GraphicLayerShowsAsAnnotationsOfTheFrame) {
  ASSERT_NO_FATAL_FAILURE(makeFixture());
  int status = 0;
  const std::string ps = (dir_ / "set" / "ps.dcm").string();
  const std::string out = python("import pydicom\n"
                                 "from pydicom.dataset import Dataset\n"
                                 "from pydicom.sequence import Sequence\n"
                                 "d = pydicom.dcmread('" + ps + "')\n"
                                 "layer = Dataset(); layer.GraphicLayer = 'L1'; layer.GraphicLayerOrder = 1\n"
                                 "d.GraphicLayerSequence = Sequence([layer])\n"
                                 "g = Dataset(); g.GraphicAnnotationUnits = 'PIXEL'; g.GraphicDimensions = 2\n"
                                 "g.NumberOfGraphicPoints = 2; g.GraphicData = [10.0, 10.0, 50.0, 60.0]\n"
                                 "g.GraphicType = 'POLYLINE'; g.GraphicFilled = 'N'\n"
                                 "t = Dataset(); t.AnchorPointAnnotationUnits = 'PIXEL'; t.UnformattedTextValue = 'NOTE'\n"
                                 "t.AnchorPoint = [20.0, 20.0]; t.AnchorPointVisibility = 'N'\n"
                                 "a = Dataset(); a.GraphicLayer = 'L1'; a.GraphicObjectSequence = Sequence([g])\n"
                                 "a.TextObjectSequence = Sequence([t])\n"
                                 "d.GraphicAnnotationSequence = Sequence([a])\n"
                                 "d.save_as('" + ps + "')\n",
                                 &status);
  ASSERT_EQ(status, 0) << out;
  SeriesItem* series = openSeries();
  CQnWinView* view = viewOf(series);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(waitLoaded(series));
  pump(50);
  CIrc* c = view->GetDIBlayout()->GetTileIrc(1);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->GetPresentationState(), nullptr);
  auto fromState = [&] {
    std::vector<CGRcore*> v;
    for (CGRcore* o : view->annotations()->Objects())
      if (o->IsFromPresentationState() && o->BelongsTo(ZVframeIndexOf(c))) v.push_back(o);
    return v;
  };
  std::vector<CGRcore*> made = fromState();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0]->GetType(), GR_LINE);
  GRpt p{};
  int32_t size[2] = {0, 0};
  made[0]->GetPoint(1, &p, size);
  EXPECT_EQ(p, (GRpt{50, 60}));
  EXPECT_EQ(made[1]->GetType(), GR_TEXT);
  DCODpresentationState* state = c->GetPresentationState();
  state->retain();
  QnSendMessage(view->hwnd(), g_WM_ZVVIEWSETINFO, 8, 0);
  EXPECT_TRUE(fromState().empty());
  QnSendMessage(view->hwnd(), g_WM_ZVVIEWSETINFO, 8, reinterpret_cast<LPARAM>(state));
  EXPECT_EQ(fromState().size(), 2u);
  state->release();
}

// The display session's rule for the series goes first: its interpolation and overlay switch reach
// every context, and with "IgnorePState" the series shows without its state.
TEST_F(SeriesStateTest, DisplayRuleOfTheSessionAppliesAndCanIgnoreTheState) {
  ASSERT_NO_FATAL_FAILURE(makeFixture());
  for (bool ignore : {false, true}) {
    auto* rule = new DisplayConfig();
    rule->Modality = "CT";
    rule->Interpolation = 1;
    rule->IgnoreOverlays = true;
    rule->IgnorePState = ignore;
    frame_->displaySession().Clear();
    frame_->displaySession().Append(rule);
    SeriesItem* series = openSeries();
    CQnWinView* view = viewOf(series);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitLoaded(series));
    CIrc* c = view->GetDisplayOrder()->At(0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetInterpolation(), 1) << ignore;
    EXPECT_TRUE(c->flags & CIrc::OverlaysOff) << ignore;
    EXPECT_EQ(c->GetPresentationState() == nullptr, ignore);
    // Upright without the state, turned as the state says with it.
    if (ignore) EXPECT_EQ(c->BuildOrientationTransform().get(), 0u);
    else EXPECT_EQ(c->BuildOrientationTransform().get(), c->GetPresentationState()->orientation.get());
    EXPECT_EQ(c->BuildOrientationTransform().swapsAxes(), !ignore);
    series->CloseDocument();
    pump(50);
    delete root_;
    root_ = nullptr;
    pump(50);
  }
  frame_->displaySession().Clear();
}

}  // namespace
