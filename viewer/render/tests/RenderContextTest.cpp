// The rendering context: pixel shape, zoom, copies and sharing, LUT sizes and caching, result codes,
// overlays.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "BGNDpixelReader.h"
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

// A 12-bit frame (stored and real values 0..4095) whose pixel shape and range the test sets.
struct Aspect : mtest::FakeFrame {
  Aspect() { SetRange(0, 4095); }
};

// Tests that rebuild a LUT or call Render declare one of these as their first local, so the
// application object and the kernels exist before any rendering work starts.
struct Registered {
  Registered() {
    mtest::ensureApp();
    GPstartKernels();
  }
};

// The factors only ever stretch: an aspect of 0.5 doubles y (1 / 0.5) and leaves x at 1, while 2
// doubles x. Zero and negative aspects fall back to square pixels, so a frame without a usable
// shape still draws undistorted.
TEST(RenderContext, PixelShapeFactors) {
  struct Case {
    float aspect, fx, fy;
  } cases[] = {{0.5f, 1, 2}, {2, 2, 1}, {0, 1, 1}, {-1, 1, 1}, {1, 1, 1}};
  for (const Case& c : cases) {
    Aspect f;
    f.aspect = c.aspect;
    CIrc* irc = CIrc::NewIrc(&f);
    irc->CreateGeometryBlock();
    EXPECT_FLOAT_EQ(irc->GetGeometryBlock()->zoomX, c.fx) << c.aspect;
    EXPECT_FLOAT_EQ(irc->GetGeometryBlock()->zoomY, c.fy) << c.aspect;
    irc->Release();
  }
}

TEST(RenderContext, ZoomInterpolationAndPlacement) {
  Aspect f;
  CIrc* irc = CIrc::NewIrc(&f);
  // The zoom is kept in the display block, so without one SetZoom reports 0 and the getters answer
  // with the defaults, zoom 1 and mode 2.
  EXPECT_EQ(irc->SetZoom(2), 0);  // no display block yet
  EXPECT_DOUBLE_EQ(irc->GetZoom(), 1.0);
  EXPECT_EQ(irc->GetZoomMode(), 2);
  irc->CreateDisplayBlock();
  irc->CreateGeometryBlock();
  // Zero and negative zooms are refused with 0 even though the block now exists.
  EXPECT_EQ(irc->SetZoom(0), 0);
  EXPECT_EQ(irc->SetZoom(-1), 0);
  EXPECT_EQ(irc->SetZoom(3), 1);
  EXPECT_DOUBLE_EQ(irc->GetZoom(), 3.0);
  // Mode 8 is refused. Mode 3 with the second argument true reads back as 0x23, which is 3 with
  // 0x20 added.
  EXPECT_FALSE(irc->SetInterpolation(8, false));
  EXPECT_TRUE(irc->SetInterpolation(3, true));
  EXPECT_EQ(irc->GetInterpolation(), 0x23);
  // A 4 x 4 frame fitted into 100 x 50: zoom 12.5, centred.
  irc->SetRect(QnRect(0, 0, 100, 50));
  irc->SetZoomMode(2);
  // The smaller ratio decides: 100 / 4 is 25 and 50 / 4 is 12.5, so the whole frame fits. A window
  // without width gives 0 instead of a zoom.
  EXPECT_DOUBLE_EQ(irc->GetFitZoom(100, 50), 12.5);
  EXPECT_DOUBLE_EQ(irc->GetFitZoom(0, 50), 0);
  QnPoint z = irc->GetZoomedSize();
  EXPECT_EQ(z.x, 50);
  EXPECT_EQ(z.y, 50);
  // The 50 pixel wide result leaves 100 - 50 columns free, and half of them, 25, go to the left.
  // The height is filled, so y stays 0.
  QnPoint o = irc->GetScrollOffset();
  EXPECT_EQ(o.x, 25);
  EXPECT_EQ(o.y, 0);
  // The margin comes off first: (51 - 25) / 12.5 is 2.08 and 13 / 12.5 is 1.04, both cut down to
  // whole pixels.
  QnPoint p{25 + 26, 13};  // image pixel (2, 1)
  EXPECT_TRUE(irc->TileToImage(p));
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, 1);
  // The way back gives the pixel's top left corner: 2 * 12.5 + 25 is 50, and 1 * 12.5 is 12.5,
  // which comes out as 13.
  QnPoint q{2, 1};
  EXPECT_TRUE(irc->ImageToTile(q));
  EXPECT_EQ(q.x, 25 + 25);
  EXPECT_EQ(q.y, 13);
  // Column 10 lies in the 25 pixel margin left of the image, so there is no image pixel to return.
  QnPoint outside{10, 10};
  EXPECT_FALSE(irc->TileToImage(outside));
  // An empty rectangle is refused; a real one zooms onto it.
  EXPECT_EQ(irc->ZoomToRect(1, 1, 1, 3, 100, 50, false), 0);
  // Two image pixels across 100 would allow 50, two down 50 allow 25, and the smaller wins. The
  // mode changes from 2 to 1, so the explicit zoom is not replaced by the fitted one.
  EXPECT_EQ(irc->ZoomToRect(0, 0, 2, 2, 100, 50, false), 1);
  EXPECT_DOUBLE_EQ(irc->GetZoom(), 25.0);
  EXPECT_EQ(irc->GetZoomMode(), 1);
  irc->Release();
}

TEST(RenderContext, CopiesShareOrDiverge) {
  Aspect f;
  CIrc* a = CIrc::NewIrc(&f);
  a->CreateDisplayBlock();
  a->CreateGeometryBlock();
  a->CreateSeriesBlock();
  a->InitWLBlock(nullptr);
  a->SetZoom(2);
  // Default options give the copy its own blocks, so zooming b to 5 leaves a at 2.
  ZVircCopyOptions none;
  CIrc* b = a->Duplicate(nullptr, none);
  ASSERT_TRUE(b);
  b->SetZoom(5);
  EXPECT_DOUBLE_EQ(a->GetZoom(), 2.0);
  EXPECT_NE(a->GetDisplayBlock(), b->GetDisplayBlock());
  ZVircCopyOptions share;
  // With every share flag set, the copy points at the same blocks. Zooming c therefore zooms a as
  // well, and a window change through either would show in both. Each context is still released
  // separately.
  share.shareDisplay = share.shareGeometry = share.shareSeries = share.shareWLBlock = share.shareWindowLevel = 1;
  CIrc* c = a->Duplicate(nullptr, share);
  c->SetZoom(7);
  EXPECT_DOUBLE_EQ(a->GetZoom(), 7.0);
  EXPECT_EQ(a->GetGeometryBlock(), c->GetGeometryBlock());
  EXPECT_EQ(a->GetWindowLevel(), c->GetWindowLevel());
  EXPECT_NE(a->GetWindowLevel(), b->GetWindowLevel());
  a->Release();
  b->Release();
  c->Release();
}

// The length follows the number of stored values, hi - lo + 1, raised to 256, 4096 or 65536.
// 0..4096 has 4097 values and so needs the largest table, while 5000..6000 has 1001 and gets 4096
// wherever it starts.
TEST(RenderContext, SignalLutFollowsTheStoredRange) {
  struct Case {
    int32_t lo, hi, length;
  } cases[] = {{0, 255, 256}, {0, 4095, 4096}, {0, 4096, 65536}, {-2000, 2000, 4096}, {5000, 6000, 4096},
               {-3000, 3000, 65536}};
  for (const Case& c : cases) {
    Aspect f;
    f.SetRange(c.lo, c.hi);
    CIrc* irc = CIrc::NewIrc(&f);
    ASSERT_EQ(irc->InitWLBlock(nullptr), 1);
    EXPECT_EQ(irc->GetWLBlock()->signal->GetLength(), c.length) << c.lo << ".." << c.hi;
    ASSERT_TRUE(irc->GetWindowLevel());
    EXPECT_FLOAT_EQ(irc->GetWindowLevel()->GetLow(), static_cast<float>(c.lo));
    irc->Release();
  }
  // A block passed in asks for 4097 entries.
  Aspect f;
  CIrc* irc = CIrc::NewIrc(&f);
  // The frame's own 4096 values would fit a table of 4096, so the expected 65536 can only come
  // from the block's request. The test gives up its own reference after the last look at the
  // block.
  auto* block = new ZVircExtraParamWL();
  irc->SetWLBlock(block);
  irc->InitWLBlock(block);
  EXPECT_EQ(irc->GetWLBlock()->signal->GetLength(), 65536);
  block->Release();
  irc->Release();
}

TEST(RenderContext, SignalLutIsRebuiltOnlyWhenItsInputsChange) {
  Registered r;
  Aspect f;
  CIrc* irc = CIrc::NewIrc(&f);
  irc->InitWLBlock(nullptr);
  ASSERT_EQ(irc->UpdateSignalLut(), 1);
  ZVircLutSignalToWL* sig = irc->GetWLBlock()->signal;
  // The count after the first build is the baseline: repeated calls must not move it, and each
  // single change below must add exactly one.
  const int n = sig->Rebuilds();
  irc->UpdateSignalLut();
  irc->UpdateSignalLut();
  EXPECT_EQ(sig->Rebuilds(), n);
  irc->GetWindowLevel()->SetCenterWidth(2000, 100);
  irc->UpdateSignalLut();
  EXPECT_EQ(sig->Rebuilds(), n + 1);
  irc->SetInverseVideo(true);
  irc->UpdateSignalLut();
  EXPECT_EQ(sig->Rebuilds(), n + 2);
  // The level maps: below the window black, above white, inverted now.
  const auto* lut = static_cast<const uint8_t*>(GPgetData(sig->Lut()));
  // The window spans roughly 1950..2050, so value 0 would be black and 4095 white. Inversion swaps
  // them to 255 and 0.
  EXPECT_EQ(lut[0], 255);
  EXPECT_EQ(lut[4095], 0);
  irc->Release();
}

// "localLut" is remade only over the entries that can differ from the last one: after any sequence of
// window, inversion and palette changes it must still be LUT_DISP, opaque, through the whole signal LUT.
TEST(RenderContext, LocalLutFollowsEveryChangeOfItsInputs) {
  Registered r;
  Aspect f;
  f.SetRange(-1000, 3095);
  CIrc* irc = CIrc::NewIrc(&f);
  irc->InitWLBlock(nullptr);
  // An ASSERT in this lambda leaves only the lambda, so later steps still run after a failure, and
  // the trace names the step. The table pointers are fetched anew each time because an update may
  // have replaced the tables.
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(irc->UpdateSignalLut(), 1);
    ASSERT_TRUE(irc->UpdateLocalLut());
    ZVircExtraParamWL* wl = irc->GetWLBlock();
    const int32_t n = wl->signal->GetLength();
    ASSERT_EQ(GPgetSizeX(wl->localLut), n);
    const auto* sig = static_cast<const uint8_t*>(GPgetData(wl->signal->Lut()));
    const auto* pal = static_cast<const uint32_t*>(GPgetData(wl->displayLut));
    const auto* local = static_cast<const uint32_t*>(GPgetData(wl->localLut));
    // Every wrong entry is counted, but only the first three are reported, since a bad update
    // could spoil thousands.
    int bad = 0;
    for (int32_t i = 0; i < n; ++i)
      if (local[i] != (pal[sig[i]] | 0xFF000000u) && bad++ < 3) ADD_FAILURE() << "entry " << i;
    EXPECT_EQ(bad, 0);
  };
  check("first");
  struct Step {
    const char* what;
    float centre, width;
    int inverse;  // -1 leaves it
    int palette;  // -1 leaves it
  };
  // The order matters, because each step updates the table the previous one left. Moving the
  // centre from 500 to 501 should touch few entries, while inversion or a new palette can change
  // all of them. Windows outside -1000..3095 leave no ramp inside the table at all.
  const Step steps[] = {
      {"narrow window", 500, 40, -1, -1},      {"moved by one", 501, 40, -1, -1},
      {"far right", 2900, 300, -1, -1},        {"back left, wide", 0, 3000, -1, -1},
      {"inverted", 0, 3000, 1, -1},            {"moved while inverted", 1200, 10, -1, -1},
      {"window below the range", -5000, 10, -1, -1}, {"upright again", -5000, 10, 0, -1},
      {"window above the range", 9000, 10, -1, -1},  {"whole range", 1047, 4096, -1, -1},
      {"another palette", 1047, 100, -1, 3},   {"moved on that palette", 1100, 100, -1, -1},
      {"grey again", 1100, 100, -1, 0},
  };
  for (const Step& st : steps) {
    irc->GetWindowLevel()->SetCenterWidth(st.centre, st.width);
    if (st.inverse >= 0) irc->SetInverseVideo(st.inverse != 0);
    if (st.palette >= 0) irc->SetPaletteIndex(st.palette);
    check(st.what);
  }
  irc->Release();
}

// A real frame drawn into a DIB image.
struct Drawn {
  ZVimageItem* item = nullptr;
  CQnOriginalImage* image = nullptr;
  CIrc* irc = nullptr;
  GPobject* dib = nullptr;
  // With the rectangle as large as the frame and zoom mode 0, DIB pixel i is image pixel i, which
  // the overlay test relies on. Loading is checked with EXPECT because ASSERT cannot be used in a
  // constructor.
  explicit Drawn(const std::string& file, bool load = true) {
    item = ZVimageItem::Open(file);
    image = new CQnOriginalImage({item});
    auto* f = static_cast<CQnOriginalFrame*>(image->GetFrame(0));
    if (load) EXPECT_EQ(f->LoadNow(), 0);
    irc = CIrc::NewIrc(f);
    irc->CreateDisplayBlock();
    irc->CreateGeometryBlock();
    irc->InitWLBlock(nullptr);
    irc->SetRect(QnRect(0, 0, f->GetColumns(), f->GetRows()));
    irc->SetZoomMode(0);
    dib = GPtempObject(GP_KIND_IMAGE, "DibImage");
    GPallocate(dib, f->GetColumns(), f->GetRows(), 0, 1, 'L');
    std::memset(GPgetData(dib), 0, static_cast<size_t>(f->GetColumns()) * f->GetRows() * 4);
  }
  // Released in the reverse order of creation: the context uses the image's frame, and the image
  // was built from the item.
  ~Drawn() {
    GPfreeObject(dib);
    irc->Release();
    image->Release();
    item->Release();
  }
  const uint32_t* pixels() const { return static_cast<const uint32_t*>(GPgetData(dib)); }
};

TEST(RenderContext, ResultCodes) {
  Registered r;
  {
    Drawn d(mtest::pydicom("MR_small.dcm"), false);
    QnRect area(0, 0, 64, 64);
    EXPECT_EQ(d.irc->Render(d.dib, area, 0, 0, false, 0), CIrc::NotRequested);
    // Queued with the process's reader (not started): pending.
    BGNDpixelReader& reader = BGNDpixelReader::Instance();
    ASSERT_EQ(d.image->RequestPixels(reader), 1);
    EXPECT_EQ(d.irc->Render(d.dib, area, 0, 0, false, 0), CIrc::Pending);
    // The reader is shared by the whole process and outlives d, so the request is withdrawn before
    // the image goes.
    d.image->CancelReads(reader);
  }
  Drawn d(mtest::pydicom("MR_small.dcm"));
  // x and y name the image pixel shown at the clip's top left corner: from column 62 of 64 only
  // two columns remain, so the area shrinks to 0..2. The area is narrowed even when the result is
  // Failed. Three rows are enough to draw, two columns are not.
  struct Case {
    QnRect clip;
    int32_t x, y;
    int result;
    QnRect drawn;
  } cases[] = {
      {{0, 0, 64, 64}, 0, 0, CIrc::Drawn, {0, 0, 64, 64}},
      {{10, 20, 30, 40}, 10, 20, CIrc::Drawn, {10, 20, 30, 40}},
      {{0, 0, 2, 64}, 0, 0, CIrc::Failed, {0, 0, 2, 64}},    // 2 pixels wide: nothing drawn
      {{0, 0, 64, 3}, 0, 0, CIrc::Drawn, {0, 0, 64, 3}},
      {{0, 0, 64, 64}, 62, 0, CIrc::Failed, {0, 0, 2, 64}},  // the clip leaves 2 columns of the image
  };
  for (const Case& c : cases) {
    // Render writes the drawn part back into its area argument, so each case passes a copy.
    QnRect area = c.clip;
    EXPECT_EQ(d.irc->Render(d.dib, area, c.x, c.y, false, 0), c.result);
    EXPECT_EQ(area, c.drawn);
  }
}

TEST(RenderContext, OverlayBitsAreYellowExactly) {
  Registered r;
  const auto dir = qnzvtest::testdataDir();
  ASSERT_FALSE(dir.empty()) << "../shared/testdata missing";
  const std::string file = (dir / "grey/MR_siemens_overlay.dcm").string();
  // The overlay's bits by an independent reader.
  qnzvtest::TempDir t;
  const std::string mask = (t / "mask.bin").string();
  int st = 0;
  mtest::python("import pydicom, numpy as np\nd = pydicom.dcmread('" + file +
                    "')\nnp.ascontiguousarray(d.overlay_array(0x6000), dtype=np.uint8).tofile('" + mask + "')\n",
                &st);
  ASSERT_EQ(st, 0);
  const std::string bits = qnzvtest::readFile(mask);
  Drawn d(file);
  const int w = d.irc->GetFrame()->GetColumns(), h = d.irc->GetFrame()->GetRows();
  ASSERT_EQ(bits.size(), static_cast<size_t>(w) * h);
  QnRect area(0, 0, w, h);
  ASSERT_EQ(d.irc->Render(d.dib, area, 0, 0, false, 0), CIrc::Drawn);
  int set = 0;
  for (int i = 0; i < w * h; ++i) {
    const bool on = bits[static_cast<size_t>(i)] != 0;
    set += on;
    // Grey pixels have three equal colour bytes and cannot match yellow by chance, so both
    // directions can be checked exactly.
    if (on) ASSERT_EQ(d.pixels()[i], 0xFFFFFF00u) << i;
    else ASSERT_NE(d.pixels()[i], 0xFFFFFF00u) << i;
  }
  // Without this an empty overlay would pass the loop above.
  EXPECT_GT(set, 100);
  // Switched off: none.
  d.irc->flags |= CIrc::OverlaysOff;
  area = QnRect(0, 0, w, h);
  // The DIB still holds the yellow pixels of the last draw, so this also shows that they are
  // painted over.
  d.irc->Render(d.dib, area, 0, 0, false, 0);
  for (int i = 0; i < w * h; ++i) ASSERT_NE(d.pixels()[i], 0xFFFFFF00u);
  // The application's overlay setting off: none either, and on again they are back.
  d.irc->flags &= ~CIrc::OverlaysOff;
  ZVsetShowOverlays(false);
  area = QnRect(0, 0, w, h);
  d.irc->Render(d.dib, area, 0, 0, false, 0);
  // Restored before the checks, because a failing ASSERT leaves the test and the setting would
  // stay off for later tests.
  ZVsetShowOverlays(true);
  for (int i = 0; i < w * h; ++i) ASSERT_NE(d.pixels()[i], 0xFFFFFF00u);
  area = QnRect(0, 0, w, h);
  d.irc->Render(d.dib, area, 0, 0, false, 0);
  int back = 0;
  for (int i = 0; i < w * h; ++i) back += d.pixels()[i] == 0xFFFFFF00u;
  EXPECT_EQ(back, set);
}

TEST(RenderContext, InsertOrderedNeverDuplicatesHeadOrTail) {
  mtest::FakeFrame f1, f2, f3;
  f1.keyB = 1;
  f2.keyB = 2;
  f3.keyB = 3;
  CIrc* a = CIrc::NewIrc(&f1);
  CIrc* b = CIrc::NewIrc(&f2);
  CIrc* c = CIrc::NewIrc(&f3);
  CIrc* a2 = CIrc::NewIrc(&f1);
  CIrc* c2 = CIrc::NewIrc(&f3);
  auto* list = new CZVlistIrc();
  int index = -1;
  EXPECT_EQ(list->InsertOrdered(c, 0, &index), c);
  EXPECT_EQ(list->InsertOrdered(a, 0, &index), a);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(list->InsertOrdered(b, 0, &index), b);
  EXPECT_EQ(index, 1);
  // a2 and c2 are new contexts on the frames of a and c. They match the head and the tail of the
  // list, so both are refused with null and the count stays 3.
  EXPECT_EQ(list->InsertOrdered(a2, 0, &index), nullptr);
  EXPECT_EQ(list->InsertOrdered(c2, 0, &index), nullptr);
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->GetAt(0), a);
  EXPECT_EQ(list->GetAt(2), c);
  EXPECT_EQ(list->IndexOf(b), 1);
  EXPECT_EQ(list->IndexOf(nullptr), -1);
  list->Release();
  // The test's own references outlast the list, and the refused contexts need releasing too.
  for (CIrc* x : {a, b, c, a2, c2}) x->Release();
}

}  // namespace
