/*
 * Fills the two start-up settings structs, each from the registry its caller passes in.
 */
#include "ZVstartSettings.h"

#include "QnUIconfig.h"

void ZVstartSettings::Read(QnUIconfig::Registry& reg) {
  reg.ReadDword(QnUIconfig::SectionKey(QnUIconfig::kProgramKey, "General"), "MultInst", multipleInstances);
}

void ZVmachineStartSettings::Read(QnUIconfig::Registry& reg) { dicomDir = DCDreadOptions(&reg); }
