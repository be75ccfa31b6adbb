// The six toolbars of the main frame and the command names the toolbar layout file uses for their
// buttons.
#pragma once

#include "CCustomToolBar.h"

#include <cstdint>

// One (command name, command id) pair; a null name ends a table.
using ZVtoolbarCommand = QnUIcommandName;

struct ZVtoolbarRow {
  uint32_t barId;
  int32_t bigBitmap, smallBitmap;
  const char* name;         // the toolbar's name in the layout file
  const char* registryKey;  // the toolbar's key under the bar-state key
  int32_t titleId;          // string id
  const ZVtoolbarCommand* commands;
  int commandCount;
};

constexpr int ZV_TOOLBAR_COUNT = 6;
enum ZVtoolbarIndex { ZV_TB_STANDARD = 0, ZV_TB_GRAPHIC, ZV_TB_PROCESSING, ZV_TB_MOSAIC, ZV_TB_MOUSE, ZV_TB_ADVANCED };

const ZVtoolbarRow* ZVtoolbarTable();  // ZV_TOOLBAR_COUNT rows
