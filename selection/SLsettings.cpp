#include "SLsettings.h"

#include "QnUIsettings.h"
#include "SLdisplayConfig.h"
#include "SLobjectInfo.h"

void SLsettings::Read(QnUIconfig::Registry& reg) {
  std::string v;
  if (reg.ReadString(kSLsettingsKey, kSLdiagnosticWordValue, v) && !v.empty()) diagnosticWord = v;
  if (reg.ReadString(kSLsettingsKey, kSLdiagnosticCodeValue, v)) diagnosticCode = v;
}

SLsettings SLsettings::Current() {
  static QnUIconfig::Settings<SLsettings> settings;
  return settings.Get();
}
