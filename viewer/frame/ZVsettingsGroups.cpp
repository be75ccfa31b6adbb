/*
 * Gives the caller three freshly created settings groups to share between its windows.
 */
#include "ZVsettingsGroups.h"

#include "ZVmodelSettings.h"
#include "ZVprintCommand.h"
#include "ZVviewerSettings.h"

// Copies of the result share the same three groups through their shared_ptr members.
ZVsettingsGroups ZVsettingsGroups::Make() {
  ZVsettingsGroups g;
  g.viewer = std::make_shared<QnUIconfig::Settings<ZVviewerSettings>>();
  g.model = std::make_shared<QnUIconfig::Settings<ZVmodelSettings>>();
  g.page = std::make_shared<QnUIconfig::Settings<ZVpageSettings>>();
  return g;
}
