// What start-up reads of the settings, in two groups the application reads once as it starts: the
// per-user one and the machine-wide one.
#pragma once

#include <cstdint>

#include "DCDoptions.h"

namespace QnUIconfig {
class Registry;
}

struct ZVstartSettings {
  // General "MultInst": not 0 lets a second instance run beside the first.
  uint32_t multipleInstances = 0;

  void Read(QnUIconfig::Registry& reg);
};

struct ZVmachineStartSettings {
  // The options every file set of this run is checked and written with.
  DCDoptions dicomDir;

  void Read(QnUIconfig::Registry& reg);
};
