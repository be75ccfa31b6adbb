#include "LGlog.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

bool LGlog(int facility, int level) {
  if (facility < 0 || facility >= LG_FACILITY_COUNT || level < 0 || level > LG_LEVEL_MAX) {
    char stamp[32];
    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    strftime(stamp, sizeof stamp, "%Y/%m/%d-%H:%M:%S", &tmv);
    fprintf(stderr, "% 8d %s: %s.\n", static_cast<int>(getpid()), stamp, "LGlog invalid facility or level");
    return false;
  }
  return false;  // the filter's control block is never set
}

void LGaudit::actorConfiguration(const char* source, const char* message) {
  if (!isEnabled(LGauditEvent::ActorConfiguration)) return;
  (void)source;
  (void)message;
}

LGaudit& currentAudit() {
  static LGaudit audit;
  return audit;
}

void BAtrace(const char* format, ...) { (void)format; }
