// Presentation states and display rules on a rendering context: the state found through the series'
// index, TRUE SIZE from the screen's pixel size, the state's modality LUT kept and given back, and
// what a display rule sets (interpolation, overlays, text information, preset, shared levels).
#include <gtest/gtest.h>

#include <cstdlib>

#include "DCODpresentationState.h"
#include "ModelTestSupport.h"
#include "QnOriginalImage.h"
#include "QnUIconfig.h"
#include "ZVimageItem.h"
#include "ZVirc.h"
#include "ZVlutTable.h"
#include "ZVwindowLevel.h"

namespace {

constexpr const char* kCtSeries = "1.3.6.1.4.1.5962.1.3.1.1.20040119072730.12322";
const std::string kGeneral = "Software\\TAVELIN\\QnZV\\General";

// A per-user store of its own, so that settings written here reach nothing else.
class StateDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    mtest::ensureApp();
    old_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ct_ = mtest::pydicom("CT_small.dcm");
  }
  void TearDown() override {
    setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    CZVwindowLevelList::ReloadPresets();
  }
  QnUIconfig::RegistryRef reg() { return QnUIconfig::RegistryRef(QnUIconfig::Factory::Instance().GetRegistry()); }
  // dcmpsmk's state of CT_small with the dcmodify edits.
  std::string makeState(const std::string& name, const std::string& edits) {
    const std::string ps = (dir_ / name).string();
    const std::string log = mtest::sh("dcmpsmk '" + ct_ + "' '" + ps + "' && dcmodify -nb " + edits + " '" + ps + "'");
    EXPECT_TRUE(std::filesystem::exists(ps)) << log;
    return ps;
  }
  CQnOriginalImage* openCt() {
    ZVimageItem* item = ZVimageItem::Open(ct_);
    EXPECT_TRUE(item);
    auto* image = new CQnOriginalImage({item});
    item->Release();
    return image;
  }
  static CIrc* context(CZVframe* f) {
    CIrc* c = CIrc::NewIrc(f);
    c->CreateSeriesBlock();
    c->CreateGeometryBlock();
    c->CreateDisplayBlock();
    c->InitWLBlock(nullptr);
    c->SetRect(QnRect(0, 0, 256, 256));
    return c;
  }

  qnzvtest::TempDir dir_;
  std::string old_, ct_;
};

TEST_F(StateDisplay, TrueSizeZoomsByPresentationSpacingOverScreenPixelSize) {
  struct Case {
    const char* what;
    const char* spacing;  // Presentation Pixel Spacing, or null to leave dcmpsmk's 0.661468
    const char* screen;   // "Screen Pixel Size Y", or null for none
    int zoomMode;
    double zoom;  // -1: left at 1
  } cases[] = {
      {"0.5 mm on 0.25 mm", "0.5\\0.5", "0.25", 3, 2.0},
      {"dcmpsmk's spacing on 0.33 mm", nullptr, "0.33", 3, 0.661468 / 0.33},
      {"the rows' spacing decides", "0.3\\0.6", "0.2", 3, 0.3 / 0.2},
      {"no setting", "0.5\\0.5", nullptr, 2, -1},
      {"zero setting", "0.5\\0.5", "0", 2, -1},
      {"negative setting", "0.5\\0.5", "-0.25", 2, -1},
      {"not a number", "0.5\\0.5", "small", 2, -1},
  };
  int k = 0;
  for (const Case& c : cases) {
    std::string edits = "-m '(0070,005a)[0].(0070,0100)=TRUE SIZE'";
    if (c.spacing) edits += std::string(" -m '(0070,005a)[0].(0070,0101)=") + c.spacing + "'";
    auto* state = new DCODpresentationState();
    ASSERT_EQ(state->readFile(makeState("t" + std::to_string(k++) + ".dcm", edits).c_str()), 1);
    if (c.screen) reg()->WriteString(kGeneral, "Screen Pixel Size Y", c.screen);
    else reg()->DeleteValue(kGeneral, "Screen Pixel Size Y");
    CQnOriginalImage* image = openCt();
    auto* frame = static_cast<CQnOriginalFrame*>(image->GetFrame(0));
    CIrc* irc = context(frame);
    irc->SetPresentationState(state);
    ASSERT_EQ(irc->ApplyPresentationState(nullptr, true), 1) << c.what;
    EXPECT_EQ(irc->GetZoomMode(), c.zoomMode) << c.what;
    EXPECT_NEAR(irc->GetZoom(), c.zoom > 0 ? c.zoom : 1.0, 1e-5) << c.what;
    // Centred on the displayed area (the whole image) either way.
    EXPECT_FLOAT_EQ(irc->GetDisplayBlock()->centerX, 0.5f) << c.what;
    // The frame measures with the state's spacing from now on.
    // (The first value is the spacing between rows, the second between columns.)
    if (c.spacing) {
      const std::string v(c.spacing);
      const double rows = std::atof(v.c_str()), columns = std::atof(v.substr(v.find('\\') + 1).c_str());
      EXPECT_NEAR(frame->GetPixelSpacingY(), rows, 1e-6) << c.what;
      EXPECT_NEAR(frame->GetPixelSpacingX(), columns, 1e-6) << c.what;
    }
    irc->Release();
    image->Release();
    state->release();
  }
  reg()->DeleteValue(kGeneral, "Screen Pixel Size Y");
}

TEST_F(StateDisplay, FrameFindsItsStateInTheSeriesIndexAndContextsShareTheHolder) {
  CQnOriginalImage* image = openCt();
  CZVframe* frame = image->GetFrame(0);
  CIrc* a = context(frame);
  CIrc* b = context(frame);
  // No index: nothing to load.
  EXPECT_EQ(frame->FindPresentationState(), nullptr);
  EXPECT_EQ(a->LoadPresentationState(nullptr), 0);
  auto index = std::make_unique<DCODpresentationStateListMap>();
  auto* state = new DCODpresentationState();
  ASSERT_EQ(state->readFile(makeState("i.dcm", "-i '(0070,0080)=INDEXED'").c_str(), index.get(), kCtSeries), 1);
  state->release();
  image->SetPresentationStateIndex(index.get());
  ASSERT_NE(frame->FindPresentationState(), nullptr);
  ASSERT_EQ(a->LoadPresentationState(nullptr), 1);
  ASSERT_NE(a->GetPresentationState(), nullptr);
  EXPECT_EQ(a->GetPresentationState()->label, "INDEXED");
  ASSERT_EQ(b->LoadPresentationState(a), 1);
  EXPECT_EQ(b->GetPresentationState(), a->GetPresentationState());
  // The contexts keep their state when the series rereads its index.
  image->SetPresentationStateIndex(nullptr);
  index.reset();
  EXPECT_EQ(a->GetPresentationState()->label, "INDEXED");
  EXPECT_EQ(b->GetPresentationState()->label, "INDEXED");
  a->Release();
  b->Release();
  image->Release();
}

TEST_F(StateDisplay, StateModalityLutStaysUntilTheStateIsTakenOff) {
  CQnOriginalImage* image = openCt();
  auto* frame = static_cast<CQnOriginalFrame*>(image->GetFrame(0));
  ASSERT_EQ(frame->LoadNow(), 0);
  ASSERT_TRUE(frame->GetModalityLut());
  EXPECT_FLOAT_EQ(frame->GetModalityLut()->Intercept(), -1024);
  auto* state = new DCODpresentationState();
  ASSERT_EQ(state->readFile(makeState("m.dcm", "-m '(0028,1052)=-1000' -m '(0028,1053)=2'").c_str()), 1);
  CIrc* irc = context(frame);
  irc->SetPresentationState(state);
  ASSERT_EQ(irc->ApplyPresentationState(nullptr, true), 1);
  EXPECT_FLOAT_EQ(frame->GetModalityLut()->Intercept(), -1000);
  EXPECT_FLOAT_EQ(frame->GetModalityLut()->Slope(), 2);
  // Frames that arrive again rebuild their LUT from the file, but not over the state's.
  image->SyncFrameStates();
  EXPECT_FLOAT_EQ(frame->GetModalityLut()->Intercept(), -1000);
  irc->ClearPresentationState();
  EXPECT_EQ(irc->GetPresentationState(), nullptr);
  EXPECT_FLOAT_EQ(frame->GetModalityLut()->Intercept(), -1024);
  EXPECT_FLOAT_EQ(frame->GetModalityLut()->Slope(), 1);
  EXPECT_EQ(irc->GetDisplayBlock()->displayedAreaFlag, 0);
  EXPECT_EQ(irc->GetZoomMode(), 2);
  irc->Release();
  image->Release();
  state->release();
}

TEST_F(StateDisplay, DisplayRuleSetsInterpolationOverlaysTextInfoPresetAndSharesEqualLevels) {
  // One stored preset of the "All" list.
  reg()->WriteString("Software\\TAVELIN\\QnZV\\ContrastPrescaleConfigs\\All\\Soft", "Center", "40");
  reg()->WriteString("Software\\TAVELIN\\QnZV\\ContrastPrescaleConfigs\\All\\Soft", "Width", "400");
  CZVwindowLevelList::ReloadPresets();
  CQnOriginalImage* image = openCt();
  CZVframe* frame = image->GetFrame(0);
  ZVircDisplayRule rule;
  rule.textInfoName = "Reading";
  rule.interpolation = 0x21;
  rule.ignoreOverlays = true;
  rule.prescale = "Soft";
  rule.defaultPreset = "Default";

  CIrc* a = context(frame);
  int flags = -1;
  ASSERT_EQ(a->ApplyDisplayConfig(&rule, nullptr, &flags), 1);
  EXPECT_EQ(flags, 0);  // no state
  EXPECT_EQ(a->GetInterpolation(), 0x21);
  EXPECT_TRUE(a->flags & CIrc::OverlaysOff);
  EXPECT_EQ(a->GetTextInfoName(), "Reading");
  ASSERT_TRUE(a->GetWindowLevel());
  EXPECT_NEAR(a->GetWindowLevel()->GetCenter(), 40, 1e-3);
  EXPECT_NEAR(a->GetWindowLevel()->GetWidth(), 400, 1e-3);

  // The state's own window wins over the preset; a second context with the same state shares it.
  auto* state = new DCODpresentationState();
  ASSERT_EQ(state->readFile(makeState("w.dcm", "-i '(0028,3110)[0].(0028,1050)=100' -i '(0028,3110)[0].(0028,1051)=200'").c_str()), 1);
  CIrc* b = context(frame);
  CIrc* c = context(frame);
  b->SetPresentationState(state);
  c->SetPresentationState(state);
  ASSERT_EQ(b->ApplyDisplayConfig(&rule, a, &flags), 1);
  EXPECT_EQ(flags, 1);
  EXPECT_NEAR(b->GetWindowLevel()->GetCenter(), 100, 1e-3);
  EXPECT_NEAR(b->GetWindowLevel()->GetWidth(), 200, 1e-3);
  EXPECT_NE(b->GetWindowLevel(), a->GetWindowLevel());
  ASSERT_EQ(c->ApplyDisplayConfig(&rule, b, &flags), 1);
  EXPECT_EQ(c->GetWindowLevel(), b->GetWindowLevel());

  // A preset that is not stored, or the default entry, gives the frame's default window.
  for (const char* name : {"Missing", "Default"}) {
    rule.prescale = name;
    CIrc* d = context(frame);
    ASSERT_EQ(d->ApplyDisplayConfig(&rule, nullptr, &flags), 1);
    EXPECT_EQ(d->GetWindowLevel()->GetState(), ZVwindowLevel::Default) << name;
    float lo = 0, hi = 0;
    d->GetWindowLevel()->GetDefaultRange(&lo, &hi);
    EXPECT_FLOAT_EQ(d->GetWindowLevel()->GetLow(), lo) << name;
    EXPECT_FLOAT_EQ(d->GetWindowLevel()->GetHigh(), hi) << name;
    d->Release();
  }
  a->Release();
  b->Release();
  c->Release();
  image->Release();
  state->release();
}

}  // namespace
