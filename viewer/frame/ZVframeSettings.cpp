/*
 * Copies the frame settings between the struct and the registry. Load and Save repeat the same
 * sections and value names, so a change to one needs the same change in the other. Names such as
 * "flags" occur in several sections, and only the section tells them apart.
 */
#include "ZVframeSettings.h"

#include "QnUIconfig.h"

#include <string>

namespace {
std::string section(const char* name) { return std::string(ZVframeSettings::kProgramKey) + "\\" + name; }
}  // namespace

void ZVframeSettings::Load(QnUIconfig::Registry* reg) {
  // Without a registry the members keep what they hold, which is the defaults only on a fresh
  // object.
  if (!reg) return;
  reg->ReadBool(kProgramKey, "ShowOverlay", showOverlay);
  // Read through a 32-bit temporary because wlFlags is one byte; only the low byte is kept, so a
  // stored 0x11E becomes 0x1E, that is 30.
  uint32_t v = wlFlags;
  if (reg->ReadDword(section("WL"), "flags", v)) wlFlags = uint8_t(v);
  reg->ReadDwordInRange(section("WL"), "size value", 256, 1024, wlSizeValue);
  reg->ReadDwordInRange(section("WL"), "mouse acceleration", 1, 7, wlMouseAcceleration);
  reg->ReadBool(section("Roaming"), "flags", roamingFlags);
  reg->ReadBool(section("Zoom"), "flags", zoomFlags);
  reg->ReadDwordInRange(section("Zoom"), "mouse acceleration", 1, 7, zoomMouseAcceleration);
  reg->ReadBool(section("Stack Navigation"), "flags", stackFlags);
  reg->ReadDwordInRange(section("Stack Navigation"), "mouse acceleration", 1, 7, stackMouseAcceleration);
  reg->ReadDword(section("Copy Settings"), "All frames", copyAllFrames);
  reg->ReadDword(section("Copy Settings"), "Frame info", copyFrameInfo);
  reg->ReadDword(section("Copy Settings"), "Window info", copyWindowInfo);
}

bool ZVframeSettings::Save(QnUIconfig::Registry* reg) const {
  if (!reg) return false;
  bool ok = reg->WriteBool(kProgramKey, "ShowOverlay", showOverlay);
  // The write stands before "&& ok" so that it still runs after an earlier failure; one failed
  // value makes the result false but does not stop the rest.
  ok = reg->WriteDword(section("WL"), "flags", wlFlags) && ok;
  ok = reg->WriteDword(section("WL"), "size value", wlSizeValue) && ok;
  ok = reg->WriteDword(section("WL"), "mouse acceleration", wlMouseAcceleration) && ok;
  ok = reg->WriteBool(section("Roaming"), "flags", roamingFlags) && ok;
  ok = reg->WriteBool(section("Zoom"), "flags", zoomFlags) && ok;
  ok = reg->WriteDword(section("Zoom"), "mouse acceleration", zoomMouseAcceleration) && ok;
  ok = reg->WriteBool(section("Stack Navigation"), "flags", stackFlags) && ok;
  ok = reg->WriteDword(section("Stack Navigation"), "mouse acceleration", stackMouseAcceleration) && ok;
  ok = reg->WriteDword(section("Copy Settings"), "All frames", copyAllFrames) && ok;
  ok = reg->WriteDword(section("Copy Settings"), "Frame info", copyFrameInfo) && ok;
  ok = reg->WriteDword(section("Copy Settings"), "Window info", copyWindowInfo) && ok;
  return ok;
}
