// Window levels, their presets and value texts; LUT corrections.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ModelTestSupport.h"
#include "QnOriginalImage.h"
#include "QnUIconfig.h"
#include "QnUIsettings.h"
#include "ZVimageItem.h"
#include "ZVmodelSettings.h"
#include "ZVwindowLevel.h"
#include "ZVlutTable.h"

namespace {

// Whole numbers lose their decimals, also when they are only nearly whole: 600.0005 gives 600.
// Otherwise two decimals are kept for 12.50, but 0.5 stays without the trailing zero.
TEST(WindowLevel, FormatValue) {
  struct Case {
    float v;
    const char* text;
  } cases[] = {{0.5f, "0.5"}, {-0.25f, "-0.25"}, {0.123f, "0.12"}, {1600.0f, "1600"}, {600.0005f, "600"},
               {12.5f, "12.50"}, {-40.25f, "-40.25"}, {2.0f, "2"}, {0.0f, "0"}};
  for (const Case& c : cases) EXPECT_EQ(ZVwindowLevelFormatValue(c.v), c.text) << c.v;
}

TEST(WindowLevel, CentreWidthRoundTripsAndIntegerWindows) {
  auto* w = new ZVwindowLevel();
  w->SetCenterWidth(600, 1600);
  // An integer window of 1600 levels: low = c - 0.5 - (w - 1) / 2.
  EXPECT_FLOAT_EQ(w->GetLow(), -200.0f);
  EXPECT_FLOAT_EQ(w->GetHigh(), 1399.0f);
  // Both end levels count, so the width is 1399 + 200 + 1 = 1600, and the centre comes back as 600
  // rather than the plain midpoint 599.5.
  EXPECT_FLOAT_EQ(w->GetWidth(), 1600.0f);
  EXPECT_FLOAT_EQ(w->GetCenter(), 600.0f);
  w->SetCenterWidth(0.5f, 0.2f);  // a narrow continuous window
  // Here the bounds are simply centre minus and plus half the width, 0.5 - 0.1 and 0.5 + 0.1,
  // without the one-level correction of integer windows.
  EXPECT_FLOAT_EQ(w->GetLow(), 0.4f);
  EXPECT_FLOAT_EQ(w->GetHigh(), 0.6f);
  EXPECT_NEAR(w->GetWidth(), 0.2f, 1e-6);
  w->Release();
}

TEST(WindowLevel, SettersKeepTheWidthAndOrder) {
  auto* w = new ZVwindowLevel();
  // SetLow and SetHigh clamp against this range, so it has to be set before them.
  w->SetDefaultRange(0, 1000);
  w->SetRange(100, 200);
  // A zero width is raised to the minimum. Low must stay below high, because building the signal
  // table divides by their difference.
  w->SetWidth(0);
  EXPECT_GE(w->GetWidth(), ZVwindowLevel::kMinWidth);
  EXPECT_LT(w->GetLow(), w->GetHigh());
  EXPECT_EQ(w->GetState(), ZVwindowLevel::Modified);

  w->SetRange(100, 200);
  w->SetLow(5000);  // clamped to the default high, high pushed above it
  EXPECT_FLOAT_EQ(w->GetLow(), 1000.0f);
  EXPECT_GT(w->GetHigh(), w->GetLow());
  w->SetRange(100, 200);
  w->SetHigh(-50);  // at least the default low, low pushed below it
  EXPECT_FLOAT_EQ(w->GetHigh(), 0.0f);
  EXPECT_LT(w->GetLow(), w->GetHigh());

  w->SetRange(100, 300);
  // Read back instead of assuming 200, since the centre of an integer window is not the plain
  // midpoint of its bounds.
  const float c = w->GetCenter();
  w->SetWidth(50);
  EXPECT_NEAR(w->GetCenter(), c, 1e-3);
  EXPECT_NEAR(w->GetWidth(), 50, 1e-3);
  const float wd = w->GetWidth();
  w->SetCenter(700);
  EXPECT_NEAR(w->GetWidth(), wd, 1e-3);
  EXPECT_NEAR(w->GetCenter(), 700, 1e-3);
  w->Release();
}

TEST(WindowLevel, UpdateState) {
  auto* w = new ZVwindowLevel();
  w->SetDefaultRange(-10, 10);
  // A range equal to the default turns states 2 and 6 into 1, and a different range turns 1 into
  // 2. States 3, 4 and 5 stay as they are whatever the range.
  struct Case {
    int before;
    float low, high;
    int after;
  } cases[] = {{2, -10, 10, 1}, {1, -5, 10, 2}, {3, -10, 10, 3}, {4, 0, 1, 4}, {5, 0, 1, 5}, {6, -10, 10, 1}};
  for (const Case& c : cases) {
    w->SetRange(c.low, c.high);
    // Set after the range, so that nothing the range setter does to the state can replace the
    // starting value of the case.
    w->SetState(c.before);
    w->UpdateState();
    EXPECT_EQ(w->GetState(), c.after) << c.before;
  }
  w->Release();
}

TEST(WindowLevel, CloneAndCopyModes) {
  auto* src = new ZVwindowLevel();
  src->SetDefaultRange(-100, 100);
  src->SetRange(-20, 30);
  src->SetName("lung");
  src->SetState(4);
  for (int mode = 0; mode < 3; ++mode) {
    auto* dst = new ZVwindowLevel();
    // A marker range unlike the source's, which shows whether a mode copied, reset or kept the
    // destination's own default range.
    dst->SetDefaultRange(1, 2);
    dst->CopyFrom(src, mode);
    EXPECT_FLOAT_EQ(dst->GetLow(), -20);
    EXPECT_FLOAT_EQ(dst->GetHigh(), 30);
    EXPECT_EQ(dst->GetName(), "lung");
    EXPECT_EQ(dst->GetState(), 4);
    float lo, hi;
    dst->GetDefaultRange(&lo, &hi);
    // Indexed by mode: 0 copies the source's default range, 1 leaves an empty one with low above
    // high, and 2 keeps the destination's 1 to 2. Window, name and state are copied in all three.
    const float elo[3] = {-100, FLT_MAX, 1}, ehi[3] = {100, -FLT_MAX, 2};
    EXPECT_EQ(lo, elo[mode]) << mode;
    EXPECT_EQ(hi, ehi[mode]) << mode;
    dst->Release();
  }
  // A clone is an object of its own and needs its own Release.
  ZVwindowLevel* c = src->Clone(0);
  ASSERT_TRUE(c);
  EXPECT_FLOAT_EQ(c->GetCenter(), src->GetCenter());
  c->Release();
  src->Release();
}

TEST(WindowLevel, SignalLutGrowsWithTheRange) {
  // The range, not the maximum, decides.
  EXPECT_EQ(ZVsignalLutLength(-3000, 3000, 4096), 6001);
  // 5000 to 6000 needs only 1001 entries, so the third argument acts as the lower limit. Both ends
  // count, which is why 0 to 4096 below takes 4097.
  EXPECT_EQ(ZVsignalLutLength(5000, 6000, 4096), 4096);
  EXPECT_EQ(ZVsignalLutLength(0, 4095, 4096), 4096);
  EXPECT_EQ(ZVsignalLutLength(0, 4096, 4096), 4097);
}

// The signal LUT of a linear window is built as a ramp between constant runs; every entry must equal
// the per-entry definition (modality value as a float, (m - low) * 255 / width, clamped, maybe
// inverted, rounded by adding 0.5), whatever the window's place relative to the table.
TEST(WindowLevel, Fill8EqualsThePerEntryDefinition) {
  struct Case {
    const char* what;
    float slope, intercept;  // modality rescale; slope 1 / intercept 0 is no modality LUT
    float low, high;
    int32_t offset, length;
    bool inverse;
  };
  // In the CT case entry 0 stands for stored value -2000, and the window from -160 to 240 covers
  // stored 864 to 1264, that is entries 2864 to 3264. The steep fractional window falls between
  // two entries, so its ramp can be empty. The huge slope overflows float to infinity, which the
  // clamp must turn into 0 or 255.
  const Case cases[] = {
      {"window inside", 1, 0, 0, 1999, 0, 65536, false},
      {"inverse", 1, 0, 0, 1999, 0, 65536, true},
      {"CT rescale, signed offset", 1, -1024, -160, 240, -2000, 65536, false},
      {"negative slope", -1, 4095, 100, 900, 0, 4096, false},
      {"negative slope, inverse", -1, 4095, 100, 900, 0, 4096, true},
      {"fractional slope, steep", 0.37f, 3.3f, 500.25f, 500.26f, 0, 4096, false},
      {"window below every entry", 1, 0, -5000, -4000, 0, 4096, false},
      {"window above every entry", 1, 0, 70000, 71000, 0, 65536, true},
      {"ramp over the whole table", 1, 0, -10, 70000, 0, 65536, false},
      {"short table, odd length", 2.5f, -7, 10, 900, -13, 1000, false},
      {"zero slope", 0, 50, 0, 100, 0, 4096, false},
      {"huge slope", 1e38f, 0, -1, 1, -8, 256, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* w = new ZVwindowLevel();
    w->SetRange(c.low, c.high);
    auto* m = new ZVmodalityLut();
    m->SetRescale(c.slope, c.intercept);
    // An identity rescale is passed as no LUT at all, so that both ways through Fill8 are covered.
    const bool useModality = !(c.slope == 1 && c.intercept == 0);
    auto* corr = new ZVlutCorrection();
    corr->inverse = c.inverse;
    // Filled with a marker so that an entry left unwritten is likely to show up as a mismatch.
    std::vector<uint8_t> got(static_cast<size_t>(c.length), 0xA5);
    int32_t begin = -1, end = -1;
    w->Fill8(got.data(), c.length, c.offset, useModality ? m : nullptr, corr, &begin, &end);
    // The bounds are read back from the window, because those are the ones Fill8 works with. The
    // scale is computed in double and narrowed once, as a different rounding could move an entry
    // by one level.
    const float lo = w->GetLow();
    const float scale = static_cast<float>(255.0 / (static_cast<double>(w->GetHigh()) - lo));
    int bad = 0;
    for (int32_t i = 0; i < c.length; ++i) {
      const float v = useModality ? c.slope * static_cast<float>(c.offset + i) + c.intercept : static_cast<float>(c.offset + i);
      // For the window 0 to 1999, entry 1000 gives 127.56 and so level 128. Inverted it is 127.44
      // and so 127. Clamping comes before the inversion.
      float t = (v - lo) * scale;
      t = t < 0.0f ? 0.0f : (t > 255.0f ? 255.0f : t);
      if (c.inverse) t = 255.0f - t;
      const auto want = static_cast<uint8_t>(static_cast<int32_t>(t + 0.5f));
      // The counter moves only on a mismatch, and just the first three of a case are printed.
      if (got[static_cast<size_t>(i)] != want && bad++ < 3) ADD_FAILURE() << "entry " << i << ": " << int{got[static_cast<size_t>(i)]} << " != " << int{want};
    }
    EXPECT_EQ(bad, 0);
    // The runs around the ramp are constant, as the local LUT's partial rebuild assumes.
    ASSERT_TRUE(0 <= begin && begin <= end && end <= c.length);
    // The check above must stop the test first, since begin and end are used here as indexes.
    // Either run may be empty.
    for (int32_t i = 0; i < begin; ++i) ASSERT_EQ(got[static_cast<size_t>(i)], got[0]) << i;
    for (int32_t i = end; i < c.length; ++i) ASSERT_EQ(got[static_cast<size_t>(i)], got.back()) << i;
    corr->Release();
    m->Release();
    w->Release();
  }
}

// Gives each test its own configuration directory with known presets. The preset lists are
// reloaded after every change of directory or content, so that neither this test nor the next one
// sees stale entries.
class Presets : public ::testing::Test {
 protected:
  void SetUp() override {
    mtest::ensureApp();
    // Copied into a string, because the pointer from getenv may become invalid once setenv changes
    // the variable.
    old_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    // Fetched only after the variable points to the temporary directory, so that the writes below
    // are meant for that place and not the user's settings.
    QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
    const std::string root = "Software\\TAVELIN\\QnZV\\ContrastPrescaleConfigs";
    // Centre and width are stored as text, which is what lets the "Bad" entry hold an unreadable
    // centre. The order value, not the order of writing, decides the place in the list: Bone is
    // written after Soft but comes first.
    auto put = [&](const std::string& list, const std::string& name, const char* c, const char* w, int order) {
      const std::string k = root + "\\" + list + "\\" + name;
      reg->WriteString(k, "Center", c);
      reg->WriteString(k, "Width", w);
      reg->WriteDword(k, "Order", order);
    };
    put("All", "Soft", "40", "400", 1);
    put("All", "Bone", "300", "1500", 0);
    put("CT", "Lung", "-600", "1200", 0);
    put("CT", "Bad", "x", "10", 1);
    CZVwindowLevelList::ReloadPresets();
  }
  void TearDown() override {
    // A variable that was unset comes back as an empty string, which the XDG rules treat like
    // unset.
    setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    CZVwindowLevelList::ReloadPresets();
  }
  qnzvtest::TempDir dir_;
  std::string old_;
};

TEST_F(Presets, ListsWithUserEntryDefaultsAndHundredPercent) {
  auto* l = new CZVwindowLevelList("CT");
  l->LoadPresets();
  ASSERT_EQ(l->GetCount(), 2);  // "Lung" and the user entry; the unreadable one is skipped
  EXPECT_EQ(l->GetAt(0)->GetName(), "Lung");
  EXPECT_EQ(l->GetAt(0)->GetState(), 4);
  EXPECT_NEAR(l->GetAt(0)->GetCenter(), -600, 1e-3);
  EXPECT_NEAR(l->GetAt(0)->GetWidth(), 1200, 1e-3);
  EXPECT_EQ(l->GetAt(1)->GetState(), 6);
  // The presets of "All" go in front of the list's own, sorted by their order value: 2 + 2 = 4
  // entries.
  l->AddDefaultPresetsIfNamed();
  ASSERT_EQ(l->GetCount(), 4);
  EXPECT_EQ(l->GetAt(0)->GetName(), "Bone");
  EXPECT_EQ(l->GetAt(1)->GetName(), "Soft");
  // With the setting at its default the full-range entry goes to the very front, before the
  // presets just added.
  l->AddPredef100(QnUIconfig::Settings<ZVmodelSettings>().Get());
  ASSERT_EQ(l->GetCount(), 5);
  EXPECT_EQ(l->GetAt(0)->GetName(), "100%");
  EXPECT_EQ(l->GetAt(0)->GetState(), 1);
  l->RemoveTailRelease();
  EXPECT_EQ(l->GetCount(), 4);
  l->Release();

  auto* all = new CZVwindowLevelList("All");
  all->LoadPresets();
  all->AddDefaultPresetsIfNamed();  // no second copy for the "All" list itself
  // Bone, Soft and the user entry.
  EXPECT_EQ(all->GetCount(), 3);
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  // Switches the full-range entry off. The settings are fetched again in the next line, after this
  // write, and the count stays at 3.
  reg->WriteDword("Software\\TAVELIN\\QnZV", "QnPredef100", 0);
  all->AddPredef100(QnUIconfig::Settings<ZVmodelSettings>().Get());
  EXPECT_EQ(all->GetCount(), 3);
  all->Release();
}

TEST(FrameWindowLevels, HeaderWindowsOfMrSmall) {
  mtest::ensureApp();
  ZVimageItem* item = ZVimageItem::Open(mtest::pydicom("MR_small.dcm"));
  ASSERT_TRUE(item);
  auto* image = new CQnOriginalImage({item});
  item->Release();
  auto* f = static_cast<CQnOriginalFrame*>(image->GetFrame(0));
  CZVwindowLevelList* l = f->GetWindowLevelList();
  ASSERT_TRUE(l);
  ASSERT_GE(l->GetCount(), 1);
  // Belongs to the list, so the test does not release it. State 3 marks a window taken from the
  // header.
  ZVwindowLevel* w = l->GetAt(0);
  EXPECT_EQ(w->GetState(), 3);
  EXPECT_FLOAT_EQ(w->GetCenter(), 600);
  EXPECT_FLOAT_EQ(w->GetWidth(), 1600);
  float lo, hi;
  w->GetDefaultRange(&lo, &hi);
  // The default range of a header window is the frame's own value range, not the window's bounds.
  EXPECT_EQ(lo, f->GetMinValue());
  EXPECT_EQ(hi, f->GetMaxValue());
  image->Release();

  // Flagged by the tag parameters, the first header window is state 5.
  item = ZVimageItem::Open(mtest::pydicom("MR_small.dcm"));
  image = new CQnOriginalImage({item});
  item->Release();
  // The width comes before the centre here. The parameters are set on a fresh image before its
  // list is first asked for, so that they are in place when the list is made.
  image->GetFrame(0)->GetTagParameters()->Set(1, 1600, 600);
  EXPECT_EQ(image->GetFrame(0)->GetWindowLevelList()->GetAt(0)->GetState(), 5);
  image->Release();
}

// Once the resource libraries are loaded the model names what it makes from their templates (here a
// header window without an explanation), not with its built-in names.
TEST(FrameWindowLevels, NamesComeFromTheLoadedResources) {
  mtest::ensureApp();
  QString error;
  // Loaded before the image is opened, since a window gets its name when it is made.
  ASSERT_TRUE(qnzvtest::addSourceResources("ZVres", &error)) << error.toStdString();
  ZVimageItem* item = ZVimageItem::Open(mtest::pydicom("MR_small.dcm"));
  ASSERT_TRUE(item);
  auto* image = new CQnOriginalImage({item});
  item->Release();
  CZVwindowLevelList* l = image->GetFrame(0)->GetWindowLevelList();
  ASSERT_TRUE(l);
  ASSERT_GE(l->GetCount(), 1);
  EXPECT_EQ(l->GetAt(0)->GetName(), "W 1600 / C 600");
  image->Release();
}

TEST(FrameWindowLevels, VoiLutSequenceGivesAStateFourEntry) {
  mtest::ensureApp();
  auto dir = qnzvtest::testdataDir();
  ASSERT_FALSE(dir.empty()) << "../shared/testdata missing";
  ZVimageItem* item = ZVimageItem::Open((dir / "grey/vlut_04_voi_lut_seq.dcm").string());
  ASSERT_TRUE(item);
  auto* image = new CQnOriginalImage({item});
  item->Release();
  CZVwindowLevelList* l = image->GetFrame(0)->GetWindowLevelList();
  ASSERT_TRUE(l);
  ASSERT_GE(l->GetCount(), 1);
  // Named presets have state 4 as well. What sets this entry apart is the table it carries,
  // checked next.
  EXPECT_EQ(l->GetAt(0)->GetState(), 4);
  ASSERT_TRUE(l->GetAt(0)->VoiTable());
  EXPECT_GT(l->GetAt(0)->VoiTable()->Size(), 0);
  image->Release();
}

// ---- LUT corrections against a reference written from the definition ----

double referenceLevel(double t, int clip, int coef, int center, bool inverse, int steps) {
  // Clip 1 wraps by keeping the fraction, so 1.25 becomes 0.25 and -0.25 becomes 0.75. Clip 2
  // makes everything outside black, and otherwise the nearer end is used. Exactly 0 and 1 count as
  // inside.
  if (t < 0 || t > 1) t = clip == 1 ? t - std::floor(t) : clip == 2 ? 0 : std::min(1.0, std::max(0.0, t));
  // The centre is a fixed point, and both halves bend the same way. Coefficient 40 gives f = 5 and
  // e = 0.2, so with centre 128 a level of 0.251 rises to about 0.437. A zero centre skips the
  // gamma and with it the division by c.
  if (center && coef) {
    const double c = center / 255.0, f = std::abs(coef) / 10.0 + 1, e = coef > 0 ? 1 / f : f;
    t = t <= c ? c * std::pow(t / c, e) : 1 - (1 - c) * std::pow((1 - t) / (1 - c), 1 / e);
  }
  if (inverse) t = 1 - t;
  // Five steps give the levels 0, 0.25, 0.5, 0.75 and 1. The cap is for t = 1, where the floor
  // would be 5 and the result 1.25. It runs after the inversion, so the steps are cut from the
  // inverted value.
  if (steps) t = std::min(std::floor(t * steps), steps - 1.0) / (steps - 1);
  return t;
}

TEST(LutCorrection, BuildTableMatchesTheDefinition) {
  struct Case {
    const char* what;
    bool inverse;
    int coef, center, steps, clip;
  } cases[] = {{"identity", false, 0, 0, 0, 0}, {"inverse", true, 0, 0, 0, 0},   {"gamma +40", false, 40, 128, 0, 0},
               {"gamma -40", false, -40, 128, 0, 0}, {"steps 5", false, 0, 0, 5, 0}, {"steps 10", false, 0, 0, 10, 0},
               {"steps 20", false, 0, 0, 20, 0},  {"wrap", false, 0, 0, 0, 1},     {"black outside", false, 0, 0, 0, 2}};
  const int count = 256, outMax = 255;
  // The table spans far more than the window: entries 64 to 127 fall inside it and the rest lie
  // outside, which is where the clip modes differ.
  const float defLow = -1000, defHigh = 3000, low = 0, high = 1000;
  for (const Case& c : cases) {
    ZVlutCorrection k;
    k.inverse = c.inverse;
    k.SetGammaCoef(c.coef);
    k.SetGammaCenter(c.center);
    k.SetSteps(c.steps);
    k.SetClipWrap(c.clip);
    std::vector<uint16_t> out(count);
    ASSERT_TRUE(k.BuildTable(count, outMax, defLow, defHigh, low, high, out.data()));
    for (int i = 0; i < count; ++i) {
      const double x = defLow + (defHigh - defLow) * i / (count - 1.0);
      const double want = std::floor(referenceLevel((x - low) / (high - low), c.clip, c.coef, c.center, c.inverse, c.steps) * outMax + 0.5);
      ASSERT_EQ(out[i], want) << c.what << " entry " << i;
    }
  }
  // Identity: the window's ends and middle.
  ZVlutCorrection id;
  std::vector<uint16_t> out(5);
  // The inputs are 0, 250, 500, 750 and 1000. 250 maps to 63.75 and rounds to 64, 500 to 127.5 and
  // so 128, 750 to 191.25 and so 191.
  id.BuildTable(5, 255, 0, 1000, 0, 1000, out.data());
  EXPECT_EQ(out, (std::vector<uint16_t>{0, 64, 128, 191, 255}));
  EXPECT_FALSE(id.BuildTable(5, 255, 0, 1, 0, 1, nullptr));
}

TEST(LutCorrection, KindParametersAndCopy) {
  ZVlutCorrection a;
  EXPECT_EQ(a.UpdateKind(), 0);
  a.SetSteps(7);  // not one of 5, 10, 20
  EXPECT_EQ(a.GetSteps(), 0);
  a.SetSteps(10);
  // A step count on its own already makes the correction kind 3.
  EXPECT_EQ(a.UpdateKind(), 3);
  a.SetGammaCoef(-40);
  // The factor uses the magnitude, 40 / 10 + 1 = 5. The sign of the coefficient does not turn it
  // into 1/5.
  EXPECT_FLOAT_EQ(a.GetGammaFactor(), 5.0f);
  a.SetName("x");
  ZVlutCorrection b;
  // Checked before the copy too, so that the match afterwards is known to come from CopyFrom.
  EXPECT_FALSE(b.HasSameParameters(&a));
  EXPECT_EQ(b.CopyFrom(&a), 1);
  EXPECT_TRUE(b.HasSameParameters(&a));
  EXPECT_EQ(b.GetName(), "x");
  // A null source is refused with 0, against 1 for a copy that was made.
  EXPECT_EQ(b.CopyFrom(nullptr), 0);
}

}  // namespace
