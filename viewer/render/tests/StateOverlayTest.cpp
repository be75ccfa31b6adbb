// Overlays a presentation state activates: only its planes, in its layers' colours.
#include <gtest/gtest.h>

#include <cstring>

#include "DCODpresentationState.h"
#include "GPobject.h"
#include "GPobjectApi.h"
#include "GPresizeKernels.h"
#include "GPresizeLutOffset.h"
#include "ModelTestSupport.h"
#include "QnOriginalImage.h"
#include "ZVimageItem.h"
#include "ZVirc.h"
#include "ZVwindowLevel.h"

namespace {

TEST(StateOverlays, LayerColoursOnTheStatesOwnPlane) {
  mtest::ensureApp();
  GPstartKernels();
  qnzvtest::TempDir d;
  const std::string mr = mtest::pydicom("MR_small.dcm");
  const std::string ps = (d / "ps.dcm").string();
  // A state with one 64 x 64 overlay plane (a filled square 10..19 x 20..29) on a red layer.
  int st = 0;
  // numpy indexes rows first, so m[20:30, 10:20] is x 10..19 and y 20..29. The bits are packed
  // lowest first, 64 * 64 / 8 = 512 bytes, and the origin [1, 1] is the top left pixel. The plane
  // finds its colour through the layer name, so 'RED' must be the same in both places.
  const std::string out = mtest::python(
      "import numpy as np, pydicom\n"
      "from pydicom.dataset import Dataset\n"
      "import subprocess\n"
      "subprocess.run(['dcmpsmk', '" + mr + "', '" + ps + "'], check=True)\n"
      "ds = pydicom.dcmread('" + ps + "')\n"
      "m = np.zeros((64, 64), np.uint8); m[20:30, 10:20] = 1\n"
      "bits = np.packbits(m.reshape(-1), bitorder='little')\n"
      "ds.add_new(0x60000010, 'US', 64); ds.add_new(0x60000011, 'US', 64)\n"
      "ds.add_new(0x60000040, 'CS', 'G'); ds.add_new(0x60000050, 'SS', [1, 1])\n"
      "ds.add_new(0x60000100, 'US', 1); ds.add_new(0x60000102, 'US', 0)\n"
      "ds.add_new(0x60003000, 'OW', bits.tobytes())\n"
      "ds.add_new(0x60001001, 'CS', 'RED')\n"
      "layer = Dataset(); layer.GraphicLayer = 'RED'; layer.GraphicLayerOrder = 1\n"
      "layer.GraphicLayerRecommendedDisplayRGBValue = [65535, 0, 0]\n"
      "ds.GraphicLayerSequence = [layer]\n"
      "ds.save_as('" + ps + "')\n",
      &st);
  ASSERT_EQ(st, 0) << out;
  auto* state = new DCODpresentationState();
  ASSERT_EQ(state->readFile(ps.c_str()), 1);
  ASSERT_FALSE(state->overlays().empty());
  ZVimageItem* item = ZVimageItem::Open(mr);
  auto* image = new CQnOriginalImage({item});
  // The image keeps the item in use, so the opener's reference can go at once.
  item->Release();
  auto* f = static_cast<CQnOriginalFrame*>(image->GetFrame(0));
  ASSERT_EQ(f->LoadNow(), 0);
  CIrc* irc = CIrc::NewIrc(f);
  irc->CreateDisplayBlock();
  irc->CreateGeometryBlock();
  irc->InitWLBlock(nullptr);
  irc->SetPresentationState(state);
  // Fitting 64 pixels into 128 gives zoom 2, and each image pixel covers a 2 x 2 block.
  irc->SetRect(QnRect(0, 0, 128, 128));
  irc->SetZoomMode(2);  // magnified twice: the plane stays solid
  GPobject* dib = GPtempObject(GP_KIND_IMAGE, "DibImage");
  ASSERT_EQ(GPallocate(dib, 128, 128, 0, 1, 'L'), 0);
  std::memset(GPgetData(dib), 0, 128 * 128 * 4);
  QnRect area(0, 0, 128, 128);
  ASSERT_EQ(irc->Render(dib, area, 0, 0, false, 0), CIrc::Drawn);
  const auto* px = static_cast<const uint32_t*>(GPgetData(dib));
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      // Halving goes back to image pixels, so the square covers x 20..39 and y 40..59 in the DIB.
      // The layer's 65535, 0, 0 becomes opaque 0xFFFF0000, and no pixel outside the square may
      // have that colour.
      const bool in = x / 2 >= 10 && x / 2 < 20 && y / 2 >= 20 && y / 2 < 30;
      if (in) ASSERT_EQ(px[y * 128 + x], 0xFFFF0000u) << x << "," << y;
      else ASSERT_NE(px[y * 128 + x], 0xFFFF0000u) << x << "," << y;
    }
  GPfreeObject(dib);
  irc->Release();
  image->Release();
  state->release();
}

}  // namespace

namespace {

// Each size mode in the state must set the context's zoom mode. A magnification of 2.5 gives mode
// 1 with that zoom, while a magnification of exactly 1 gives mode 0. A zoom of -1 in the table
// means the zoom itself is not compared.
TEST(StateGeometry, SizeModesGiveZoomModes) {
  mtest::ensureApp();
  qnzvtest::TempDir d;
  const std::string ct = mtest::pydicom("CT_small.dcm");
  struct Case {
    const char* mode;
    const char* extra;
    int zoomMode;
    double zoom;
  // Without a screen pixel size (no setting here) TRUE SIZE only centres: StateDisplayTest has the zooms.
  } cases[] = {{"SCALE TO FIT", "", 2, -1}, {"TRUE SIZE", "", 2, -1}, {"MAGNIFY", "-i '(0070,005a)[0].(0070,0103)=2.5'", 1, 2.5},
               {"MAGNIFY", "-i '(0070,005a)[0].(0070,0103)=1'", 0, -1}};
  int k = 0;
  for (const Case& c : cases) {
    // Every case gets a new state file, so the edits of one case cannot carry over into the next.
    const std::string ps = (d / ("ps" + std::to_string(k++) + ".dcm")).string();
    const std::string log = mtest::sh("dcmpsmk '" + ct + "' '" + ps + "' && dcmodify -nb -m '(0070,005a)[0].(0070,0100)=" +
                                      c.mode + "' " + c.extra + " '" + ps + "'");
    auto* state = new DCODpresentationState();
    // The tools' output is shown here, because a failed dcmpsmk or dcmodify first shows up as an
    // unreadable or unchanged state.
    ASSERT_EQ(state->readFile(ps.c_str()), 1) << log;
    ZVimageItem* item = ZVimageItem::Open(ct);
    auto* image = new CQnOriginalImage({item});
    item->Release();
    CIrc* irc = CIrc::NewIrc(image->GetFrame(0));
    irc->CreateDisplayBlock();
    irc->SetPresentationState(state);
    ZVwindowLevel* level = nullptr;
    // The level comes back through the pointer and belongs to the caller, who releases it below.
    // No window block was set up on this context, so the level is examined directly.
    ASSERT_EQ(irc->ApplyPresentationState(&level, true), 1);
    EXPECT_EQ(irc->GetZoomMode(), c.zoomMode) << c.mode;
    if (c.zoom > 0) EXPECT_DOUBLE_EQ(irc->GetZoom(), c.zoom) << c.mode;
    // The flag is set for all size modes, including those that leave the zoom mode at 2.
    EXPECT_EQ(irc->GetDisplayBlock()->displayedAreaFlag, 1);
    // The displayed area is the whole 128 x 128 image.
    EXPECT_EQ(irc->DisplayedAreaRect(), QnRect(0, 0, 128, 128));
    ASSERT_TRUE(level);
    EXPECT_EQ(level->GetState(), 1);  // no soft-copy window in the state: the frame's range
    level->Release();
    irc->Release();
    image->Release();
    state->release();
  }
}

}  // namespace
