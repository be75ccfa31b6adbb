// The options a file set is checked and written with. The file-set code reads no setting itself:
// its caller reads these once (DCDreadOptions) and hands them to each DCDdicomdir it makes.
#pragma once

#include <array>
#include <cstdint>

namespace QnUIconfig {
class Registry;
}

using DCDmarkConstant = std::array<uint8_t, 8>;

// The 8-byte constant mixed into the integrity mark when the settings give no other.
inline constexpr DCDmarkConstant DCD_BUILTIN_MARK_CONSTANT = {0x51, 0x6E, 0x44, 0x44, 0x49, 0x52, 0x07, 0x29};

struct DCDoptions {
  // The constant mixed into the integrity mark.
  DCDmarkConstant markConstant = DCD_BUILTIN_MARK_CONSTANT;
};

// The options the machine-wide settings give: Software\TAVELIN\QnZV\DICOMDIR "MarkConstant"
// (binary, 8 bytes) when present, else the built-in value; the defaults for a null registry.
DCDoptions DCDreadOptions(QnUIconfig::Registry* machine);
