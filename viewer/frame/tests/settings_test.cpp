// The frame's settings, the mouse bindings, the slideshow settings and the display rules as the store
// gives them.
#include "FrameTestApp.h"
#include "QnDocView.h"
#include "QnUIappConfig.h"
#include "ZVdisplaySession.h"
#include "ZVframeSettings.h"
#include "ZVmouseActions.h"
#include "ZVslideshow.h"

#include <string>

using frametest::StoreFixture;

namespace {
// The tests below write under this key by hand, so it has to be the key the loaders read. If the
// two parted, a stored value would go unseen and each case expecting something other than the
// default would fail.
const std::string kRoot = "Software\\TAVELIN\\QnZV";
}

class FrameSettingsTest : public StoreFixture {};

TEST_F(FrameSettingsTest, ValuesOutsideTheirRangeKeepTheDefault) {
  struct Case {
    const char* section;
    const char* value;
    uint32_t stored;
    // A pointer to member lets one loop check whichever setting the row is about, through
    // s.*(c.field).
    uint32_t ZVframeSettings::*field;
    uint32_t expected;
  };
  // The rows sit on both sides of the limits: 256 to 1024 for the size, 1 to 7 for the
  // accelerations. A value outside gives the default and is not clamped: 1025 yields 256, not
  // 1024, and 8 yields 4, not 7. 300 is taken as it stands, so the size need not be a power of
  // two.
  const Case cases[] = {
      {"WL", "size value", 255, &ZVframeSettings::wlSizeValue, 256},
      {"WL", "size value", 1025, &ZVframeSettings::wlSizeValue, 256},
      {"WL", "size value", 1024, &ZVframeSettings::wlSizeValue, 1024},
      {"WL", "size value", 300, &ZVframeSettings::wlSizeValue, 300},
      {"WL", "mouse acceleration", 0, &ZVframeSettings::wlMouseAcceleration, 4},
      {"WL", "mouse acceleration", 8, &ZVframeSettings::wlMouseAcceleration, 4},
      {"WL", "mouse acceleration", 7, &ZVframeSettings::wlMouseAcceleration, 7},
      {"Zoom", "mouse acceleration", 0, &ZVframeSettings::zoomMouseAcceleration, 4},
      {"Stack Navigation", "mouse acceleration", 8, &ZVframeSettings::stackMouseAcceleration, 4},
      {"Stack Navigation", "mouse acceleration", 1, &ZVframeSettings::stackMouseAcceleration, 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(reg()->WriteDword(kRoot + "\\" + c.section, c.value, c.stored));
    ZVframeSettings s;
    s.Load(reg());
    EXPECT_EQ(s.*(c.field), c.expected) << c.section << "/" << c.value << " = " << c.stored;
    // The store lives through the whole loop, so the value is removed to let the next row start
    // with nothing but its own.
    reg()->DeleteValue(kRoot + "\\" + c.section, c.value);
  }
}

TEST_F(FrameSettingsTest, DefaultsComeFromTheFrameTable) {
  ZVframeSettings s;
  s.Load(reg());
  EXPECT_EQ(s.wlFlags, 30);
  EXPECT_EQ(s.wlSizeValue, 256u);
  EXPECT_TRUE(s.roamingFlags);
  EXPECT_TRUE(s.zoomFlags);
  EXPECT_TRUE(s.stackFlags);
  EXPECT_TRUE(s.showOverlay);  // overlay planes shown unless the user turns them off
}

// Save reports true even when suppression kept it from writing, so its result does not tell
// whether anything was stored. Reading back does: 256 is the default, 512 the value that was held
// back.
TEST_F(FrameSettingsTest, SaveWritesNothingWhileWritesAreSuppressed) {
  ZVframeSettings s;
  s.wlSizeValue = 512;
  // The switch belongs to a shared instance, so it is turned off again straight after the call.
  // The check in between is an EXPECT because a failing ASSERT would leave the test with writes
  // still suppressed.
  QnUIconfig::Factory::Instance().SetWriteSuppressed(true);
  EXPECT_TRUE(s.Save(reg()));
  QnUIconfig::Factory::Instance().SetWriteSuppressed(false);
  ZVframeSettings back;
  back.Load(reg());
  EXPECT_EQ(back.wlSizeValue, 256u);
  ASSERT_TRUE(s.Save(reg()));
  back.Load(reg());
  EXPECT_EQ(back.wlSizeValue, 512u);
}

class MouseActionsTest : public StoreFixture {};

// The expected codes are sums: left 0, middle 16, right 32 or wheel 56, plus 1 for a double click,
// 2 for Shift and 4 for Ctrl. Middle with Ctrl is 16 + 4 = 20, and the wheel with Ctrl 56 + 4 =
// 60. Two buttons held together have no code and give 255, whatever the modifiers.
TEST_F(MouseActionsTest, MakeCodeFromKeyState) {
  struct Case {
    uint32_t keys;
    bool dbl, wheel;
    uint8_t code;
  } cases[] = {
      {MK_LBUTTON, false, false, 0},
      {MK_LBUTTON, true, false, 1},
      {MK_LBUTTON | MK_SHIFT, false, false, 2},
      {MK_LBUTTON | MK_CONTROL, false, false, 4},
      {MK_LBUTTON | MK_SHIFT | MK_CONTROL, false, false, 6},
      {MK_MBUTTON | MK_CONTROL, false, false, 20},
      {MK_RBUTTON, false, false, 32},
      {MK_RBUTTON | MK_CONTROL, false, false, 36},
      {0, false, true, 56},
      {MK_CONTROL, false, true, 60},
      {MK_LBUTTON | MK_RBUTTON, false, false, 255},
      {MK_LBUTTON | MK_MBUTTON | MK_SHIFT, false, false, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MouseActions::MakeCode(c.keys, c.dbl, c.wheel), c.code) << "keys " << c.keys;
}

TEST_F(MouseActionsTest, MiddleButtonOnATwoButtonMouseRestoresEveryDefault) {
  // 20 is Ctrl with the middle button, which a two-button mouse lacks. 34 is Shift with the right
  // button and would work there, yet it is dropped as well: one unusable code resets the whole
  // set.
  ASSERT_TRUE(reg()->WriteDword(MouseActions::kSection, "Roaming", 20));
  ASSERT_TRUE(reg()->WriteDword(MouseActions::kSection, "Stack Navigation", 34));
  MouseActions two;
  two.Load(reg(), 2);
  for (int i = 0; i < MouseActions::kCount; ++i) EXPECT_EQ(two.Code(i), MouseActions::DefaultCode(i)) << i;
  MouseActions three;
  three.Load(reg(), 3);
  EXPECT_EQ(three.Code(ZV_MA_ROAMING), 20);
  EXPECT_EQ(three.Code(ZV_MA_STACK), 34);
}

TEST_F(MouseActionsTest, CodesRoundTripThroughTheStore) {
  MouseActions a;
  a.SetCode(ZV_MA_ZOOM, 38);
  a.SetCode(ZV_MA_DRAG_DROP, 3);
  ASSERT_TRUE(a.Save(reg()));
  uint32_t raw = 0;
  // Reading the raw value pins the stored name and number, which a round trip alone would not:
  // Save and Load could agree on a wrong name.
  ASSERT_TRUE(reg()->ReadDword(MouseActions::kSection, "Interactive Zoom", raw));
  EXPECT_EQ(raw, 38u);
  MouseActions b;
  b.Load(reg(), 3);
  for (int i = 0; i < MouseActions::kCount; ++i) EXPECT_EQ(b.Code(i), a.Code(i)) << MouseActions::Name(i);
}

TEST_F(MouseActionsTest, EqualCodesAreSettledByTheForcedAction) {
  MouseActions a;
  // Dynamic window/level and frame selection share the left button by default.
  EXPECT_TRUE(a.Matches(ZV_MA_DYNAMIC_WL, 0, false));
  EXPECT_TRUE(a.Matches(ZV_MA_SELECT_FRAME, 0, false));
  // The last argument of Matches asks for an exact match. With an action forced, a non-exact query
  // answers true for that action alone, even for the differing code 32, while an exact query goes
  // by the code and ignores the forcing.
  a.SetForcedAction(ZV_MA_SELECT_FRAME);
  EXPECT_FALSE(a.Matches(ZV_MA_DYNAMIC_WL, 0, false));
  EXPECT_TRUE(a.Matches(ZV_MA_DYNAMIC_WL, 0, true));
  EXPECT_TRUE(a.Matches(ZV_MA_SELECT_FRAME, 0, false));
  // A code that differs matches only the forced action, and never when exact.
  EXPECT_TRUE(a.Matches(ZV_MA_SELECT_FRAME, 32, false));
  EXPECT_FALSE(a.Matches(ZV_MA_SELECT_FRAME, 32, true));
  EXPECT_FALSE(a.Matches(ZV_MA_STACK, 0, false));
  EXPECT_FALSE(a.Matches(12, 0, true));
  // -1 lifts the forcing, so the actions that share code 0 match again.
  a.SetForcedAction(-1);
  EXPECT_TRUE(a.Matches(ZV_MA_DYNAMIC_WL, 0, false));
}

TEST_F(MouseActionsTest, DisplayModesWaitOnlyWhenADoubleClickSharesTheirButtons) {
  MouseActions a;
  // A null store leaves the default codes in place, which the three checks below rely on.
  a.Load(nullptr, 3);
  EXPECT_TRUE(a.IsEnabled(ZV_MA_DYNAMIC_WL));  // left, like frame selection and the mosaic toggle
  EXPECT_TRUE(a.IsEnabled(ZV_MA_STACK));       // right button
  EXPECT_FALSE(a.IsEnabled(ZV_MA_ROAMING));    // Ctrl+left: no other action uses it
  // 5 is roaming's own code, 4 for Ctrl with the left button, plus 1 for the double click. The two
  // now share a button and modifier, so roaming has to wait.
  a.SetCode(ZV_MA_TOGGLE_MOSAIC, 5);  // Ctrl+left double click now toggles the mosaic
  // The flags follow from the whole set of codes, so they are worked out again after a code
  // changes and before IsEnabled is asked.
  a.RecomputeEnabled();
  EXPECT_TRUE(a.IsEnabled(ZV_MA_ROAMING));
}

class SlideshowTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // The slideshow settings sit behind free functions and outlive a test, so without this reset a
    // delay or enabled state from an earlier test would show up in the next.
    ZVslideshowReset();
  }
};

TEST_F(SlideshowTest, WithoutStoredValuesDisabledAndFiveSeconds) {
  // The load returns 1 even when the store holds no slideshow values.
  EXPECT_EQ(ZVslideshowLoadSettingsFrom(reg()), 1);
  EXPECT_EQ(ZVslideshowIsEnabled(), 0);
  EXPECT_EQ(ZVslideshowGetDelay(), 5u);
}

TEST_F(SlideshowTest, StoredZeroDelayIsTakenAndZeroDoesNotDisable) {
  const std::string key = kRoot + "\\Study Slideshow";
  ASSERT_TRUE(reg()->WriteDword(key, "Enabled", 3));
  ASSERT_TRUE(reg()->WriteDword(key, "Delay", 0));
  ZVslideshowLoadSettingsFrom(reg());
  EXPECT_EQ(ZVslideshowIsEnabled(), 1);
  EXPECT_EQ(ZVslideshowGetDelay(), 0u);
  // There is no reset between the two loads, so the second starts from the enabled state the first
  // left. A stored 3 had turned it on, and a stored 0 does not turn it off.
  ASSERT_TRUE(reg()->WriteDword(key, "Enabled", 0));
  ZVslideshowLoadSettingsFrom(reg());
  EXPECT_EQ(ZVslideshowIsEnabled(), 1);
}

class DisplaySessionTest : public StoreFixture {
 protected:
  // Writes the texts of rule i only. The caller also has to write Number, since that value decides
  // how many ConfigN sections are read.
  void addRule(int i, std::initializer_list<std::pair<const char*, const char*>> texts) {
    const std::string key = std::string(DisplaySession::kSection) + "\\Config" + std::to_string(i);
    for (auto& [n, v] : texts) ASSERT_TRUE(reg()->WriteString(key, n, v));
  }
};

TEST_F(DisplaySessionTest, NumberZeroGivesNoRules) {
  ASSERT_TRUE(reg()->WriteDword(DisplaySession::kSection, "Number", 0));
  addRule(0, {{"Modality", "CT"}});
  DisplaySession s;
  s.Load(reg());
  EXPECT_EQ(s.Count(), 0u);
  EXPECT_EQ(s.FindConfig("CT", "", "", "", ""), nullptr);
}

TEST_F(DisplaySessionTest, RuleValuesAndDefaults) {
  ASSERT_TRUE(reg()->WriteDword(DisplaySession::kSection, "Number", 1));
  const std::string key = std::string(DisplaySession::kSection) + "\\Config0";
  ASSERT_TRUE(reg()->WriteString(key, "Modality", "MR"));
  ASSERT_TRUE(reg()->WriteDword(key, "Rows", 2));
  ASSERT_TRUE(reg()->WriteDword(key, "InverseVideo", 1));
  ASSERT_TRUE(reg()->WriteDword(key, "TransaxialOrientation", 0x321));
  DisplaySession s;
  s.Load(reg());
  ASSERT_EQ(s.Count(), 1u);
  const DisplayConfig* r = s.At(0);
  EXPECT_EQ(r->Rows, 2);
  EXPECT_EQ(r->Columns, 1);
  EXPECT_EQ(r->Interpolation, 3);
  EXPECT_TRUE(r->InverseVideo);
  EXPECT_FALSE(r->Clone);
  int f[3];
  // The orientation packs three numbers into hex digits, lowest digit first: 0x321 gives 1, 2, 3.
  // The array must have room for three.
  DisplayConfig::DecodeOrientation(r->TransaxialOrientation, f);
  EXPECT_EQ(f[0], 1);
  EXPECT_EQ(f[1], 2);
  EXPECT_EQ(f[2], 3);
  DisplayConfig* copy = new DisplayConfig();
  copy->CopyFrom(*r);
  EXPECT_EQ(copy->Modality, "MR");
  EXPECT_EQ(copy->TransaxialOrientation, 0x321u);
  // A new rule starts with one reference, so a single Release reaches 0. CopyFrom must therefore
  // leave the count alone when it copies the other fields.
  EXPECT_EQ(copy->Release(), 0);
}

namespace {
// Takes the text between the first pair of square brackets in the dump, so a line holding [CT]
// gives CT. An absent tag gives an empty string, which the caller passes on as an unknown
// attribute.
std::string attribute(const std::filesystem::path& file, const char* tag) {
  std::string out = qnzvtest::runCommand("dcmdump -q +P " + std::string(tag) + " '" + file.string() + "'");
  const auto a = out.find('['), b = out.find(']');
  return a == std::string::npos || b == std::string::npos ? std::string() : out.substr(a + 1, b - a - 1);
}
}  // namespace

TEST_F(DisplaySessionTest, FindConfigPicksTheFirstMatchingRuleForRealImages) {
  const auto data = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(data);
  ASSERT_TRUE(reg()->WriteDword(DisplaySession::kSection, "Number", 4));
  addRule(0, {{"Modality", "MR"}, {"SeriesDescription", "^T2"}});  // no such MR description here
  addRule(1, {{"Modality", "ct"}, {"BodyPart", "KNEE"}});
  addRule(2, {{"Modality", "CT"}});
  addRule(3, {{"Modality", "MR"}});
  DisplaySession s;
  s.Load(reg());
  ASSERT_EQ(s.Count(), 4u);
  // Each row names the index of the rule that must win. For the CT image rule 1 has to fail on its
  // body part before rule 2 is reached; for the MR image rule 0 has to fail on its description.
  struct Case {
    const char* file;
    size_t rule;
  } cases[] = {{"wg04/CT1_UNC", 2}, {"wg04/MR1_UNC", 3}};
  for (const Case& c : cases) {
    const auto f = data / c.file;
    const std::string modality = attribute(f, "0008,0060");
    ASSERT_FALSE(modality.empty()) << c.file;
    const DisplayConfig* hit =
        s.FindConfig(modality, attribute(f, "0018,0015"), "", "", attribute(f, "0008,103e"));
    // Comparing pointers shows that the result is the session's own rule, not a copy.
    EXPECT_EQ(hit, s.At(c.rule)) << c.file << " (" << modality << ")";
  }
}

TEST_F(DisplaySessionTest, SeriesDescriptionIsARegularExpression) {
  DisplaySession s;
  auto* r = new DisplayConfig();
  r->SeriesDescription = "t[12]\\s*ax";
  // The session keeps this very object, so the pattern changed through r further down is what the
  // next search uses.
  s.Append(r);
  // The pattern may match anywhere in the description and ignores case. The empty modality of the
  // rule accepts MR.
  EXPECT_EQ(s.FindConfig("MR", "", "", "", "Brain T1 AX"), r);
  EXPECT_EQ(s.FindConfig("MR", "", "", "", "Brain T2ax post"), r);
  EXPECT_EQ(s.FindConfig("MR", "", "", "", "Brain FLAIR"), nullptr);
  r->SeriesDescription = "([";  // does not compile: plain text
  EXPECT_EQ(s.FindConfig("MR", "", "", "", "x ([ y"), r);
}

TEST_F(DisplaySessionTest, MissingTileValuesFallBackToTheNumberedSettings) {
  // Settings 44 and 45 of a private settings file, so that a fallback cannot pass for a default.
  const auto ini = dir_ / "AppConfig.ini";
  qnzvtest::writeFile(ini, "[DISPLAY]\nFullTileMode=0\nTileModeRows=2\nTileModeColumns=5\n");
  auto& app = QnUIappConfig::Instance();
  const std::string previous = app.GetPath();
  ASSERT_TRUE(app.Load(ini.string()));
  // Screen 3 has a stored column count but no row count.
  ASSERT_TRUE(reg()->WriteDword(DisplaySession::kSection, "TileModeColumns_3", 4));
  ASSERT_TRUE(reg()->WriteDword(DisplaySession::kSection, "TileModeRows_2", 3));
  // Loaded only after the file and the store values are in place, because GetTileMode is given no
  // store and answers from what was loaded.
  DisplaySession::LoadTileModes(reg());
  // -5 appears in neither source, so an output left untouched would show.
  int32_t rows = -5, columns = -5;
  DisplaySession::GetTileMode(3, rows, columns);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(columns, 4);
  DisplaySession::GetTileMode(2, rows, columns);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(columns, 5);
  EXPECT_FALSE(DisplaySession::IsFullTileMode(3));
  if (!previous.empty()) app.Load(previous);
}
