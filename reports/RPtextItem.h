// The node of a report in the study tree: opening it hands its report to the report manager.
#pragma once

#include "SLitem.h"

class RPtextItem : public SLitem {
 public:
  ~RPtextItem() override = default;
  bool OpenContent(bool* done) override;
  // Reports have no information sheet.
  bool ShowInformation(void*) override { return true; }
};
