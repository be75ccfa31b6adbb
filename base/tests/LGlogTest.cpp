#include "LGlog.h"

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
