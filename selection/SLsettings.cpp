/*
 * Overlays registry values on the current settings; a failed read leaves its field unchanged.
 */
#include "SLsettings.h"

#include "QnUIsettings.h"
#include "SLdisplayConfig.h"
#include "SLobjectInfo.h"

void SLsettings::Read(QnUIconfig::Registry& reg) {
  std::string v;
  if (reg.ReadString(kSLsettingsKey, kSLdiagnosticWordValue, v) && !v.empty()) diagnosticWord = v;
  // Unlike the word, an empty stored code is accepted.
  if (reg.ReadString(kSLsettingsKey, kSLdiagnosticCodeValue, v)) diagnosticCode = v;
  uint32_t level = 0;
  // A stored 0 keeps the current level.
  if (reg.ReadDword(kSLsettingsKey, "Image Level", level) && level != 0) imageLevel = int32_t(level);
}
