// Object records of one patient, study and series for the encoder tests, linked as the decoder links
// them; releasing the patient releases everything below it.
#pragma once

#include <gtest/gtest.h>

#include "OB.h"

namespace srtest {

struct RecordChain {
  _patientOB* patient = DBcreatePatient();
  _studyOB* study = DBcreateStudy();
  _seriesOB* series = DBcreateSeries();

  RecordChain() {
    EXPECT_EQ(OBcreateLink(2, patient, study), 0);
    EXPECT_EQ(OBcreateLink(3, study, series), 0);
  }
  ~RecordChain() { OBobjectFree(patient); }
  RecordChain(const RecordChain&) = delete;
  RecordChain& operator=(const RecordChain&) = delete;

  // A new image of the series, with its import information.
  _imageOB* addImage(const char* sopClass) {
    _imageOB* image = DBcreateImage();
    _importInfoOB* info = DBcreateImportInfo();
    EXPECT_EQ(OBcreateLink(5, series, image), 0);
    EXPECT_EQ(OBcreateLink(14, info, image), 0);
    EXPECT_EQ(OBrecordSetText(info, 0x13002, sopClass), 0);
    return image;
  }

  _keyImageNoteOB* addNote() {
    _keyImageNoteOB* note = DBcreateKeyImageNote();
    EXPECT_EQ(OBcreateLink(36, series, note), 0);
    return note;
  }

  static _referencedSopOB* addReference(_keyImageNoteOB* note, const char* study, const char* series,
                                        const char* sopClass, const char* sopInstance) {
    _referencedSopOB* ref = DBcreateReferencedSop();
    EXPECT_EQ(OBcreateLink(37, note, ref), 0);
    OBcopyText(ref->studyInstanceUid, sizeof ref->studyInstanceUid, study);
    OBcopyText(ref->seriesInstanceUid, sizeof ref->seriesInstanceUid, series);
    OBcopyText(ref->referencedSopClassUid, sizeof ref->referencedSopClassUid, sopClass);
    OBcopyText(ref->referencedSopInstanceUid, sizeof ref->referencedSopInstanceUid, sopInstance);
    return ref;
  }
};

}  // namespace srtest
