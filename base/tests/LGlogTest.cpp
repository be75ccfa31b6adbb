#include "LGlog.h"
#include "SYdiagnostic.h"

#include <gtest/gtest.h>

TEST(LGlog, FilterIsAlwaysOffAndInvalidPairsAreReported) {
  struct Case { int facility, level; bool reported; };
  const Case cases[] = {{0, 0, false}, {31, 8, false}, {32, 0, true}, {-1, 0, true}, {0, 9, true}};
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LGlog(c.facility, c.level));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("LGlog invalid facility or level.\n") != std::string::npos, c.reported)
        << c.facility << "/" << c.level << ": " << err;
  }
}

TEST(LGlog, AuditAnswersEveryEventKindDisabled) {
  for (auto e : {LGauditEvent::ActorConfiguration, LGauditEvent::ApplicationActivity,
                 LGauditEvent::UserAuthentication, LGauditEvent::Other})
    EXPECT_FALSE(currentAudit().isEnabled(e));
}

// With no log configured the procedural layers' diagnostics still reach the standard error stream, as
// written; an invalid pair is reported by the filter and the line is not lost.
TEST(LGlog, DiagnosticsWithoutALogGoToStandardError) {
  struct Case { int facility, level; bool reported; };
  const Case cases[] = {{LG_DICOM, LG_LEVEL_ERROR, false}, {LG_OBJECTS, LG_LEVEL_WARNING, false},
                        {LG_FACILITY_COUNT, LG_LEVEL_ERROR, true}};
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    LGdiagnostic(c.facility, c.level, "%s: (%04X,%04X) is cut short: %lld of %lld bytes\n", "DCparseDataset",
                 0x0010, 0x0010, 3LL, 8LL);
    std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "DCparseDataset: (0010,0010) is cut short: 3 of 8 bytes\n";
    if (c.reported) {
      EXPECT_NE(err.find("LGlog invalid facility or level.\n"), std::string::npos) << err;
      ASSERT_GE(err.size(), line.size());
      EXPECT_EQ(err.substr(err.size() - line.size()), line);
    } else {
      EXPECT_EQ(err, line);
    }
  }
}

// The platform layer's diagnostics go through the filter from the start of the program: the filter's
// hook is in place before any test runs, and a line keeps its text on the standard error stream.
TEST(LGlog, PlatformDiagnosticsGoThroughTheFilter) {
  sys::SYdiagnosticHook hook = sys::SYdiagnosticHookInstalled();
  ASSERT_NE(hook, nullptr);
  testing::internal::CaptureStderr();
  sys::SYdiagnostic(sys::SY_DIAGNOSTIC_ERROR, "RegHive: %s: %s\n", "/cfg/HKEY_CURRENT_USER.reg", "line 1: not a registry file");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "RegHive: /cfg/HKEY_CURRENT_USER.reg: line 1: not a registry file\n");
}
