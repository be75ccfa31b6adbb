// Shared helpers of the record tests: memory checking for the whole run, and the accessors by kind.
#pragma once

#include <gtest/gtest.h>

#include "OB.h"

// The two variadic accessors of one record kind. A set call passes tag and value pairs ended by a
// 0 tag, as in OBimageVaSet(image, 0xE000, i, 0).
struct OBaccessorPair {
  int32_t type;
  int (*get)(const void*, ...);
  int (*set)(void*, ...);
};

// Searches the table in order and returns a pointer into it. The table is static, so the pointer
// stays valid for the whole run. A type without a row gives null, which the caller has to check.
inline const OBaccessorPair* accessorsOf(int32_t type) {
  static const OBaccessorPair all[] = {
      {OB_TYPE_PATIENT, OBpatientVaGet, OBpatientVaSet},
      {OB_TYPE_STUDY, OBstudyVaGet, OBstudyVaSet},
      {OB_TYPE_SERIES, OBseriesVaGet, OBseriesVaSet},
      {OB_TYPE_IMAGE, OBimageVaGet, OBimageVaSet},
      {OB_TYPE_IMAGE_CR, OBimageCRVaGet, OBimageCRVaSet},
      {OB_TYPE_IMAGE_CT, OBimageCTVaGet, OBimageCTVaSet},
      {OB_TYPE_IMAGE_MR, OBimageMRVaGet, OBimageMRVaSet},
      {OB_TYPE_IMAGE_NM, OBimageNMVaGet, OBimageNMVaSet},
      {OB_TYPE_EQUIPMENT, OBequipmentVaGet, OBequipmentVaSet},
      {OB_TYPE_FRAME_OF_REF, OBframeOfRefVaGet, OBframeOfRefVaSet},
      {OB_TYPE_ACQ_PROTOCOL, OBacqProtocolVaGet, OBacqProtocolVaSet},
      {OB_TYPE_IMPORT_INFO, OBimportInfoVaGet, OBimportInfoVaSet},
      {OB_TYPE_TEXT, OBtextVaGet, OBtextVaSet},
      {OB_TYPE_RESULTS, OBresultsVaGet, OBresultsVaSet},
      {OB_TYPE_INTERPRETATION, OBinterpretationVaGet, OBinterpretationVaSet},
      {OB_TYPE_DATALIST, OBdatalistVaGet, OBdatalistVaSet},
      {OB_TYPE_MODALITY_LUT, OBmodalityLutVaGet, OBmodalityLutVaSet},
      {OB_TYPE_VOI_LUT, OBvoiLutVaGet, OBvoiLutVaSet},
      {OB_TYPE_KEY_IMAGE_NOTE, OBkeyImageNoteVaGet, OBkeyImageNoteVaSet},
      {OB_TYPE_OTHER_OBJECT, OBotherObjectVaGet, OBotherObjectVaSet},
  };
  for (const auto& a : all)
    if (a.type == type) return &a;
  return nullptr;
}

// Records made by a test must all be gone when it ends.
class RecordTest : public ::testing::Test {
 protected:
  // The counts are taken as a baseline, so a test answers for its own records and not for those
  // alive before it. The current connection is cleared because new records take their connection
  // id from it.
  void SetUp() override {
    live_ = OBmemoryLiveCount();
    faults_ = OBmemoryFaultCount();
    DBsetCurrentConnection(0);
  }
  // Runs after a failed ASSERT too, so a test that returned early may also report the records it
  // had no chance to free.
  void TearDown() override {
    EXPECT_EQ(OBmemoryLiveCount(), live_) << "records left alive";
    EXPECT_EQ(OBmemoryFaultCount(), faults_) << "bad frees";
  }
  long live_ = 0;
  long faults_ = 0;
};
