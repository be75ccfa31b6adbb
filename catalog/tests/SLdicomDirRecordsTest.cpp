// Directory records to object records and back, and the record context over a header load.
#include <gtest/gtest.h>

#include "DCDdicomdir.h"
#include "DCtags.h"
#include "OB.h"
#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLdecoder.h"
#include "SLdicomDirRecords.h"
#include "SLquery.h"
#include "SLrecords.h"
#include "SLtestUtil.h"

namespace fs = std::filesystem;

namespace {

// Owns one reference to a fresh directory record of the given type. The destructor releases it, so
// a test that stops early at a failed ASSERT still drops it. The raw pointer r is what the
// converters are given, and the reference stays with Rec afterwards.
struct Rec {
  DCDcore* r;
  explicit Rec(const char* type) : r(DCDnewRecord(type)) {}
  ~Rec() { r->release(); }
  DCDcore* operator->() const { return r; }
};

}  // namespace

// Takes each name from a directory record to a patient record and on into a second, new directory
// record. The second one starts without values, so what is read back can only have come from the
// patient record.
TEST(DicomDirRecords, PatientNamesSplitAndComposeBack) {
  struct Case {
    const char* dicom;
    const char* family;
    const char* first;
    const char* back;
  };
  // In a name, = parts the groups and ^ the components within a group. familyName gathers the
  // first component of each group and firstName the second, again joined by =, so the two-group
  // name fills both fields with two parts. In the second row W, DR and III also come back, so the
  // patient record has to carry them besides the two fields compared here.
  const Case cases[] = {
      // Written back with all five components of each group.
      {"DOE^JOHN", "DOE", "JOHN", "DOE^JOHN^^^"},
      {"DOE^JOHN^W^DR^III", "DOE", "JOHN", "DOE^JOHN^W^DR^III"},
      {"DOE", "DOE", "", "DOE^^^^"},
      {"Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B", "Yamada=\x1b$B;3ED\x1b(B", "Tarou=\x1b$BB@O:\x1b(B",
       "Yamada^Tarou^^^=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B^^^"},
  };
  for (const Case& c : cases) {
    Rec pr("PATIENT");
    pr->setText(DCtags::PatientName, c.dicom);
    pr->setText(DCtags::PatientID, "ID7");
    pr->setText(DCtags::PatientBirthDate, "19991231");
    auto* p = static_cast<_patientOB*>(SLdicomDirPatientToRecord(pr.r));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->familyName, c.family);
    EXPECT_STREQ(p->firstName, c.first);
    EXPECT_STREQ(p->patientId, "ID7");
    // The record date has the day first, the month as an English abbreviation and, for 1999, a
    // year of two digits. Written back it must be 19991231 again, so the century must not get
    // lost.
    EXPECT_STREQ(p->birthDate, "31-DEC-99");
    Rec back("PATIENT");
    EXPECT_EQ(SLrecordPatientToDicomDir(p, back.r), 0);
    EXPECT_EQ(back->getText(DCtags::PatientName), c.back);
    EXPECT_EQ(back->getText(DCtags::PatientBirthDate), "19991231");
    OBobjectFree(p);
  }
  // A family name of two groups and a first name of one.
  auto* p = DBallocPatient();
  // The composer pairs the groups by position: A goes with C into the first group, and B stands
  // alone in the second because firstName has no second part. That gives A^C^^^ and B^^^^, joined
  // by =.
  OBcopyText(p->familyName, sizeof p->familyName, "A=B");
  OBcopyText(p->firstName, sizeof p->firstName, "C");
  EXPECT_EQ(SLcomposePatientName(p), "A^C^^^=B^^^^");
  OBobjectFree(p);
  EXPECT_EQ(SLrecordPatientToDicomDir(nullptr, nullptr), -1);
}

// Two-digit years stand for 1950 to 2049, so 50 reads as 1950 and 49 as 2049. Dates outside that
// window keep four digits, as 1949 and 2051 do. The rows sit on both edges, and each is checked in
// both directions so that no date changes its century on the way.
TEST(DicomDirRecords, DatesAndTimes) {
  struct Case {
    const char* dicom;
    const char* record;
  };
  for (const Case& c : {Case{"19991231", "31-DEC-99"}, Case{"20510101", "01-JAN-2051"}, Case{"19500101", "01-JAN-50"},
                        Case{"19491231", "31-DEC-1949"}, Case{"20491231", "31-DEC-49"}}) {
    EXPECT_EQ(SLdicomDateToRecord(c.dicom), c.record);
    EXPECT_EQ(SLrecordDateToDicom(c.record), c.dicom);
  }
  // The two directions treat bad input differently. A DICOM date or time that does not parse, such
  // as one with month 13, gives an empty text, while a record value that does not parse goes back
  // unchanged.
  EXPECT_EQ(SLdicomDateToRecord("2024"), "");
  EXPECT_EQ(SLdicomDateToRecord("20241301"), "");
  EXPECT_EQ(SLrecordDateToDicom("garbage"), "garbage");
  EXPECT_EQ(SLdicomTimeToRecord("101530"), "10:15:30");
  // A fraction of a second is dropped, and seconds may be missing, but hours alone are not enough:
  // 1015 gives 10:15 and 10 gives an empty text. A value that already has colons is refused as
  // well.
  EXPECT_EQ(SLdicomTimeToRecord("101530.123"), "10:15:30");
  EXPECT_EQ(SLdicomTimeToRecord("1015"), "10:15");
  EXPECT_EQ(SLdicomTimeToRecord("10"), "");
  EXPECT_EQ(SLdicomTimeToRecord("10:15"), "");
  EXPECT_EQ(SLrecordTimeToDicom("10:15:30"), "101530");
  EXPECT_EQ(SLrecordTimeToDicom("10:15"), "1015");
  EXPECT_EQ(SLrecordTimeToDicom("late"), "late");
}

TEST(DicomDirRecords, StudiesSeriesImagesAndReports) {
  Rec st("STUDY");
  st->setText(DCtags::StudyInstanceUID, "1.2.3");
  st->setText(DCtags::StudyDate, "20510101");
  st->setText(DCtags::StudyTime, "235959");
  st->setText(DCtags::AccessionNumber, "ACC1");
  auto* s = static_cast<_studyOB*>(SLdicomDirStudyToRecord(st.r));
  EXPECT_STREQ(s->studyInstanceUid, "1.2.3");
  // The study UID fills two fields of the record, its own and the general instanceUid.
  EXPECT_STREQ(s->instanceUid, "1.2.3");
  EXPECT_STREQ(s->studyDate, "01-JAN-2051");
  EXPECT_STREQ(s->studyTime, "23:59:59");
  Rec stBack("STUDY");
  SLrecordStudyToDicomDir(s, stBack.r);
  EXPECT_EQ(stBack->getText(DCtags::StudyDate), "20510101");
  EXPECT_EQ(stBack->getText(DCtags::StudyTime), "235959");
  EXPECT_EQ(stBack->getText(DCtags::AccessionNumber), "ACC1");
  OBobjectFree(s);

  Rec se("SERIES");
  se->setText(DCtags::SeriesInstanceUID, "1.2.3.4");
  se->setText(DCtags::SeriesDescription, "AXIAL");
  se->setText(DCtags::Modality, "CT");
  se->setInt(DCtags::SeriesNumber, 7);
  auto* series = static_cast<_seriesOB*>(SLdicomDirSeriesToRecord(se.r));
  EXPECT_EQ(series->seriesNumber, 7);
  // The directory record has no performing physician yet, so the count must be 0. Further down the
  // tag is set on the same directory record and the conversion then gives one entry.
  EXPECT_EQ(series->performingPhysicianCount, 0);
  OBcopyText(series->scanningSequence, sizeof series->scanningSequence, "SE");
  Rec seBack("SERIES");
  SLrecordSeriesToDicomDir(series, seBack.r);
  // The scanning sequence goes first; without one the description goes back.
  EXPECT_EQ(seBack->getText(DCtags::SeriesDescription), "SE");
  // seBack still holds SE from the first write, so this second write also shows that an earlier
  // description is replaced. Emptying the scanning sequence is what makes the writer fall back to
  // AXIAL.
  OBcopyText(series->scanningSequence, sizeof series->scanningSequence, "");
  SLrecordSeriesToDicomDir(series, seBack.r);
  EXPECT_EQ(seBack->getText(DCtags::SeriesDescription), "AXIAL");
  EXPECT_EQ(seBack->getInt(DCtags::SeriesNumber), 7);
  OBobjectFree(series);
  se->setText(DCtags::PerformingPhysicianName, "HOUSE^G");
  series = static_cast<_seriesOB*>(SLdicomDirSeriesToRecord(se.r));
  EXPECT_EQ(series->performingPhysicianCount, 1);
  EXPECT_STREQ(series->performingPhysicians[0], "HOUSE^G");
  OBobjectFree(series);

  Rec im("IMAGE");
  // A File ID separates its parts with backslashes. The converter joins it to the folder with
  // slashes, so DIR\IM1 under /cd becomes /cd/DIR/IM1.
  im->setText(DCD_TAG_FILE_ID, "DIR\\IM1");
  im->setText(DCD_TAG_FILE_SOP_INSTANCE, "1.2.3.4.5");
  im->setText(DCD_TAG_FILE_SOP_CLASS, "1.2.840.10008.5.1.4.1.1.2");
  im->setInt(DCtags::InstanceNumber, 12);
  auto* image = static_cast<_imageOB*>(SLdicomDirImageToRecord("/cd", im.r));
  EXPECT_EQ(image->imageNumber, 12);
  // The directory record was given no image size, so rows stays 0 at this point.
  EXPECT_EQ(image->rows, 0);
  EXPECT_STREQ(image->archiveMedia, "EXTERN");
  ASSERT_NE(image->importInfo, nullptr);
  EXPECT_STREQ(image->importInfo->sopClassUid, "1.2.840.10008.5.1.4.1.1.2");
  EXPECT_STREQ(image->importInfo->fileName, "/cd/DIR/IM1");
  OBobjectFree(image);
  // A File ID that leads out of the folder gives no file.
  im->setText(DCD_TAG_FILE_ID, "..\\ETC");
  image = static_cast<_imageOB*>(SLdicomDirImageToRecord("/cd", im.r));
  // The record itself is still made and importInfo is still there; the missing file shows only as
  // a null fileName. Code that opens the file has to check for that.
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->importInfo->fileName, nullptr);
  OBobjectFree(image);

  Rec in("INTERPRETATION");
  // The status chooses which date the text record takes. With "recorded", written here in lower
  // case, it is the recorded date 19991231 and not the transcription date 20000101, which is set
  // to another day so that a mix-up would show.
  in->setText(DCtags::InterpretationStatusID, "recorded");
  in->setText(DCtags::InterpretationRecordedDate, "19991231");
  in->setText(DCtags::InterpretationRecordedTime, "120000");
  in->setText(DCtags::InterpretationTranscriptionDate, "20000101");
  in->setText(DCtags::PrivateInterpretationFormat, "RTF");
  in->setText(DCtags::PrivateInterpretationTextInstanceUID, "1.2.9");
  in->setText(DCD_TAG_FILE_ID, "R\\REP1");
  auto* text = static_cast<_textOB*>(SLdicomDirTextToRecord("/cd", in.r));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->date, "31-DEC-99");
  EXPECT_STREQ(text->time, "12:00:00");
  EXPECT_STREQ(text->formatName, "RTF");
  EXPECT_STREQ(text->instanceUid, "1.2.9");
  char path[64];
  EXPECT_STREQ(SLtextFilePath(SLheader(text), path, sizeof path), "/cd/R/REP1");
  OBobjectFree(text);
  // Both dates are still in the directory record, but this status selects neither, so the date
  // stays empty.
  in->setText(DCtags::InterpretationStatusID, "PENDING");
  text = static_cast<_textOB*>(SLdicomDirTextToRecord("/cd", in.r));
  EXPECT_STREQ(text->date, "");
  OBobjectFree(text);
  EXPECT_EQ(SLdicomDirPatientToRecord(nullptr), nullptr);
}

// Takes a copy of the values around an image, changes the records and puts the copy back. The
// three fields cover the cases: set on both sides (modality), unset in the copy (seriesNumber 0)
// and unset in the record (instanceUid).
TEST(DicomDirRecords, RestoreKeepsOnlySetValues) {
  auto* image = DBallocImage();
  auto* series = DBallocSeries();
  // The context is given the image alone and reaches the series through this link. Without it the
  // modality would be neither compared nor restored.
  OBcreateLink(5, series, image);
  OBcopyText(series->modality, sizeof series->modality, "MR");
  series->seriesNumber = 0;
  OBcopyText(image->instanceUid, sizeof image->instanceUid, "1.1");
  SLcontextOB ctx;
  ctx.Take(image);
  OBcopyText(series->modality, sizeof series->modality, "CT");
  series->seriesNumber = 5;
  image->instanceUid[0] = 0;
  QString diff;
  // Both sides must be set to count as a difference.
  EXPECT_FALSE(ctx.ListDifferences(image, diff));
  // One line for one difference, MR against CT. The series number is 0 in the copy and the
  // instance UID is empty in the record, so neither pair counts. A false result means that
  // differences were found.
  EXPECT_EQ(diff.count('\n'), 1);
  ctx.Restore(image);
  EXPECT_STREQ(series->modality, "MR");
  EXPECT_EQ(series->seriesNumber, 5);   // a kept 0 does not overwrite
  EXPECT_STREQ(image->instanceUid, "1.1");
  SLcontextReport report;
  report.Take(image);
  // After the restore nothing differs, so the result is true. diff still held the line from the
  // earlier call, so the call also has to empty it.
  EXPECT_TRUE(report.ListDifferences(image, diff));
  EXPECT_TRUE(diff.isEmpty());
  OBobjectFree(series);
}

TEST(DicomDirRecords, TheFileSetsNameWinsOverTheFile) {
  sltest::app();
  qnzvtest::TempDir src, set;
  sltest::ImageSpec desc;
  desc.patientName = "FILE^NAME";
  ASSERT_TRUE(sltest::makeImage(src / "a", desc));
  ASSERT_TRUE(sltest::buildSet(set.path(), {src / "a"}));
  {
    // The file set's record says otherwise than the file.
    DCDdicomdir* dd = new DCDdicomdir();
    dd->setFolder(set.path().c_str());
    ASSERT_EQ(dd->load(), DCD_OK);
    // Renames the patient in the directory record alone. The image file keeps FILE^NAME, so from
    // here on the two sources disagree and a test can tell which one was used.
    dd->firstChildOfType(DCD_PATIENT)->setText(DCtags::PatientName, "SET^NAME");
    ASSERT_EQ(dd->lock(), DCD_OK);
    ASSERT_EQ(dd->save(), DCD_OK);
    dd->close();
    dd->release();
  }
  SLconnectionList* list = SLconnectionList::GetInstance();
  // This reference is paired with the Release at the end of the test, which comes after the
  // records and the query entry have been let go.
  list->AddRef();
  SLconnection* c = list->CreateTemporaryDicomDir(set.path().c_str());
  _patientOB* patient = nullptr;
  ASSERT_EQ(c->FindByImageUid(desc.sopUid.c_str(), &patient, nullptr), 0);
  auto* p = static_cast<_patientOB*>(patient);
  // The set was built from one file, so the first study, series and image down the chain are the
  // ones wanted.
  _imageOB* image = p->studies->series->images;
  EXPECT_STREQ(p->familyName, "SET");

  // Decoding the file over the records, the context sees one change.
  SLcontextOB ctx;
  // The copy has to be taken before decoding, because the decoder writes into these same records
  // and the file set's name would be gone afterwards.
  ctx.Take(image);
  SLdecoderDCM decoder;
  _imageOB* record = image;
  char path[260];
  // record goes in pointing at the existing image, so the decoder fills that family instead of
  // making a new one. The change reaches up to the patient, whose name becomes FILE.
  ASSERT_EQ(decoder.DecodeFile(c->GetImageFilePath(SLheader(image), path, sizeof path), &record, nullptr), 0);
  EXPECT_STREQ(p->familyName, "FILE");
  QString diff;
  EXPECT_FALSE(ctx.ListDifferences(image, diff));
  EXPECT_EQ(diff.count('\n'), 1) << diff.toStdString();
  EXPECT_TRUE(diff.contains("SET") && diff.contains("FILE"));
  ctx.Restore(image);
  EXPECT_STREQ(p->familyName, "SET");

  // A header load through the connection: the file's header, the file set's name.
  SLqueryComplete* entry = new SLqueryComplete(SLheader(image));
  // The load goes back to the file, whose name is FILE^NAME, yet the patient must still read SET
  // afterwards. The connection therefore has to put the file set's values back itself; this test
  // does not do it here.
  ASSERT_EQ(c->LoadItem(nullptr, entry, nullptr, true), 0);
  EXPECT_TRUE(entry->IsHandled());
  EXPECT_NE(entry->GetHeader(), nullptr);
  EXPECT_EQ(entry->GetResult(), 0);
  EXPECT_STREQ(p->familyName, "SET");
  EXPECT_EQ(image->rows, 4);
  EXPECT_EQ(entry->GetPatientID(), "P1");
  EXPECT_EQ(entry->GetInstanceUID(), desc.sopUid);
  entry->Release();
  OBobjectFree(patient);
  list->Release();
}
