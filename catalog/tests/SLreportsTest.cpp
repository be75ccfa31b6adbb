// Reports in a file set: stored with the report codec, listed, loaded and deleted through the
// DICOMDIR connection.
#include <gtest/gtest.h>

#include <algorithm>

#include "OB.h"
#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLdecoder.h"
#include "SLrecords.h"
#include "SLtestUtil.h"

namespace fs = std::filesystem;

namespace {

// A report of the family: text, interpretation, results, study and patient.
_textOB* reportFamily(const std::string& n) {
  // The number n ends the UIDs of results, interpretation and text, while patient and study are
  // fixed. Calls with "1" and "2" therefore give two reports of one study, with text UIDs ending
  // in .9.1 and .9.2.
  auto* patient = DBallocPatient();
  auto* study = DBallocStudy();
  auto* results = DBallocResults();
  auto* interp = DBallocInterpretation();
  auto* text = DBallocText();
  OBcopyText(patient->patientId, sizeof patient->patientId, "P1");
  OBcopyText(patient->familyName, sizeof patient->familyName, "DOE");
  OBcopyText(patient->firstName, sizeof patient->firstName, "JOHN");
  OBcopyText(study->studyInstanceUid, sizeof study->studyInstanceUid, "1.2.826.0.1.1");
  OBcopyText(results->instanceUid, sizeof results->instanceUid, ("1.2.826.0.1.1.7." + n).c_str());
  OBcopyText(interp->instanceUid, sizeof interp->instanceUid, ("1.2.826.0.1.1.8." + n).c_str());
  OBcopyText(interp->statusId, sizeof interp->statusId, "RECORDED");
  OBcopyText(interp->recordedDate, sizeof interp->recordedDate, "31-DEC-99");
  OBcopyText(text->instanceUid, sizeof text->instanceUid, ("1.2.826.0.1.1.9." + n).c_str());
  OBcopyText(text->formatName, sizeof text->formatName, "RTF");
  OBcreateLink(2, patient, study);
  OBcreateLink(30, study, results);
  OBcreateLink(31, results, interp);
  OBcreateLink(32, interp, text);
  // The text is linked twice, under its interpretation and directly under the study, so it can be
  // reached from either.
  OBcreateLink(24, study, text);
  return text;
}

}  // namespace

// The reports go through a full round: encoded from RTF to DICOM, built into a file set, then
// read, fetched and deleted through a connection. The later steps depend on the state the earlier
// ones leave.
TEST(Reports, StoredListedLoadedAndDeleted) {
  sltest::app();
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(sltest::makeImage(src / "img", sltest::ImageSpec()));
  std::vector<fs::path> files = {src / "img"};
  for (const char* n : {"1", "2"}) {
    qnzvtest::writeFile(src / (std::string("r") + n + ".rtf"), std::string("{\\rtf1 report ") + n + "}");
    _textOB* text = reportFamily(n);
    SLcodecReport codec;
    ASSERT_EQ(codec.EncodeFiles(text, (src / (std::string("r") + n + ".rtf")).c_str(), (src / (std::string("r") + n + ".dcm")).c_str(), nullptr), 0);
    // The family is freed as soon as its file is written, so what is listed later can come from
    // the file set alone.
    SLfreeDecodedFamily(SLheader(text));
    files.push_back(src / (std::string("r") + n + ".dcm"));
  }
  ASSERT_TRUE(sltest::buildSet(set.path(), files));
  int results = 0, interpretations = 0;
  // Each comparison adds 0 or 1, which counts both record types in one pass. The results count is
  // kept to be compared after the deletion.
  for (auto& r : sltest::dumpRecords(set / "DICOMDIR")) results += r.type == "RESULTS", interpretations += r.type == "INTERPRETATION";
  ASSERT_EQ(interpretations, 2);

  SLconnectionList* list = SLconnectionList::GetInstance();
  list->AddRef();
  SLconnection* c = list->CreateTemporaryDicomDir(set.path().c_str());
  _patientOB* patient = nullptr;
  ASSERT_EQ(c->FindByStudyUid("1.2.826.0.1.1", &patient, nullptr), 0);
  // The search hands back the patient, and the study is reached below it. Freeing that patient at
  // the end covers the study too.
  _studyOB* study = static_cast<_patientOB*>(patient)->studies;
  OBheader* texts = nullptr;
  int n = 0;
  ASSERT_EQ(c->ListReports(study, &texts, &n, nullptr), 0);
  ASSERT_EQ(n, 2);
  auto* first = SLrecordAs<_textOB>(texts);
  EXPECT_EQ(first->study, study);
  ASSERT_NE(first->interpretation, nullptr);
  ASSERT_NE(first->interpretation->results, nullptr);
  EXPECT_STREQ(first->formatName, "RTF");
  EXPECT_STREQ(first->typeId, "REPORT");  // an empty type is a report
  // The text was stored without a date of its own. This is the recorded date of its
  // interpretation.
  EXPECT_STREQ(first->date, "31-DEC-99");
  std::string file;
  ASSERT_EQ(c->LoadReport(first, file, nullptr), 0) << c->GetLastErrorText().toStdString();
  EXPECT_TRUE(fs::exists(file)) << file;
  // Decoding the loaded file has to give back the RTF exactly as it was written.
  ASSERT_EQ(SLreportCodec(first, file.c_str(), (src / "out.rtf").c_str(), nullptr), 0);
  std::string got = qnzvtest::readFile(src / "out.rtf");
  // Either text is accepted, as the test does not fix which report is listed first.
  EXPECT_TRUE(got == "{\\rtf1 report 1}" || got == "{\\rtf1 report 2}") << got;

  // The report key of the fetch: results key, "/", interpretation key.
  char* rk = c->GetObjectKey(SLheader(first->interpretation->results));
  char* ik = c->GetObjectKey(SLheader(first->interpretation));
  ASSERT_TRUE(rk && ik);
  _textOB* fetched = nullptr;
  ASSERT_EQ(c->FetchReport(study, (std::string(rk) + "/" + ik).c_str(), &fetched, nullptr), 0)
      << c->GetLastErrorText().toStdString();
  EXPECT_STREQ(static_cast<_textOB*>(fetched)->instanceUid, first->instanceUid);
  // Both keys are C strings that belong to the caller and are released with free.
  std::free(rk);
  std::free(ik);

  // Deleting a report takes its file and, with its last interpretation, its results record.
  ASSERT_EQ(c->DeleteText(first, nullptr), 0) << c->GetLastErrorText().toStdString();
  EXPECT_FALSE(fs::exists(file));
  int after = 0, resultsAfter = 0;
  for (auto& r : sltest::dumpRecords(set / "DICOMDIR")) after += r.type == "INTERPRETATION", resultsAfter += r.type == "RESULTS";
  // Of two interpretations one is left, and the results count drops by one, so the other report
  // keeps its records.
  EXPECT_EQ(after, 1);
  EXPECT_EQ(resultsAfter, results - 1);
  OBobjectFree(patient);
  list->Release();
}
