// The settings groups the main frame owns for the viewer windows, each read once for all of them and
// again when the store changes; every view takes them from the main frame it opens in.
#pragma once

#include <memory>

#include "QnUIsettings.h"

struct ZVmodelSettings;
struct ZVpageSettings;
struct ZVviewerSettings;

struct ZVsettingsGroups {
  std::shared_ptr<QnUIconfig::Settings<ZVviewerSettings>> viewer;
  std::shared_ptr<QnUIconfig::Settings<ZVmodelSettings>> model;
  std::shared_ptr<QnUIconfig::Settings<ZVpageSettings>> page;

  // One new group of each.
  static ZVsettingsGroups Make();
};
