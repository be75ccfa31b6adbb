// Memory checking on for the whole test run, before any record is made.
#include "OBobjects.h"

namespace {
struct CheckOn {
  CheckOn() { OBmemorySetLevels(1, 0, 1, 1); }
} checkOn;
}  // namespace
