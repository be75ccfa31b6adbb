// The function-key window levels as the viewer's settings hold them.
#include "FrameTestApp.h"
#include "QnUIconfig.h"
#include "QnUIsettings.h"
#include "ZVviewerSettings.h"
#include "ZVwindowLevelShortcuts.h"

#include <string>

using frametest::StoreFixture;

namespace {

class ViewerSettingsTest : public StoreFixture {
 protected:
  void write(const std::string& set, int key, const char* centre, const char* width) {
    const std::string k = QnUIconfig::SectionKey(QnUIconfig::kProgramKey, kZVshortcutSection) + "\\" + set + "\\F" +
                          std::to_string(key);
    ASSERT_TRUE(reg()->WriteString(k, "Center", centre));
    ASSERT_TRUE(reg()->WriteString(k, "Width", width));
  }
  QnUIconfig::Settings<ZVviewerSettings> settings_;
};

}  // namespace

// Set names compare without regard to case, as the store's keys do; an invalid entry falls through to
// the default set; the set named is the one asked for.
TEST_F(ViewerSettingsTest, ShortcutsByModalityElseTheDefaultSet) {
  write("ct", 2, "40", "400");
  write("CT", 4, " 35.5", "80");
  write("All", 2, "1000", "50");
  write("All", 5, "10", "20");
  write("MR", 5, "10", "0");      // no width: not a shortcut
  write("MR", 6, "x", "100");     // not a number
  write("MR", 7, "nan", "100");   // not finite
  write("All", 12, "1", "2");
  struct Case {
    const char* modality;
    int key;
    bool found;
    float center, width;
    const char* set;
  } cases[] = {
      {"CT", 2, true, 40, 400, "CT"},   {"Ct", 4, true, 35.5f, 80, "Ct"},  {"CT", 5, true, 10, 20, "All"},
      {"MR", 5, true, 10, 20, "All"},   {"MR", 6, false, 0, 0, ""},        {"MR", 7, false, 0, 0, ""},
      {"US", 2, true, 1000, 50, "All"}, {"", 2, true, 1000, 50, "All"},    {"CT\\F2", 3, false, 0, 0, ""},
      {"US", 12, true, 1, 2, "All"},    {"US", 13, false, 0, 0, ""},       {"All", 1, false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    ZVwindowLevelShortcut s;
    const bool found = ZVfindWindowLevelShortcut(settings_.Get(), c.modality, c.key, &s);
    EXPECT_EQ(found, c.found) << c.modality << " F" << c.key;
    if (!found || !c.found) continue;
    EXPECT_FLOAT_EQ(s.center, c.center) << c.modality << " F" << c.key;
    EXPECT_FLOAT_EQ(s.width, c.width) << c.modality << " F" << c.key;
    EXPECT_EQ(s.set, c.set) << c.modality << " F" << c.key;
  }
  // A change takes effect at the next look-up.
  write("US", 2, "7", "8");
  ZVwindowLevelShortcut s;
  ASSERT_TRUE(ZVfindWindowLevelShortcut(settings_.Get(), "US", 2, &s));
  EXPECT_EQ(s.set, "US");
  EXPECT_FLOAT_EQ(s.center, 7);
}
