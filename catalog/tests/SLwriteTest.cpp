// Changes through the DICOMDIR connection: added files (anonymised or not), modified and deleted
// records, update brackets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "SLconnection.h"
#include "SLconnectionDCD.h"
#include "SLconnectionList.h"
#include "SLdecoder.h"
#include "SLquery.h"
#include "SLrecords.h"
#include "SLtestUtil.h"

namespace fs = std::filesystem;
using sltest::ImageSpec;

namespace {

using Fresh = sltest::FreshList;

// The UIDs are built from the id without its first letter: "P1" with image 2 gives study
// 1.2.826.0.1.3.1, series 1.2.826.0.1.3.1.1 and instance 1.2.826.0.1.3.1.1.2. Specs with the same
// id thus share study and series and differ by image. The id must not be empty, as substr(1) would
// throw.
ImageSpec patientSpec(const std::string& id, const std::string& name, int image) {
  ImageSpec s;
  s.patientId = id;
  s.patientName = name;
  s.studyUid = "1.2.826.0.1.3." + id.substr(1);
  s.seriesUid = s.studyUid + ".1";
  s.sopUid = s.seriesUid + "." + std::to_string(image);
  s.instance = image;
  return s;
}

// Finds what has a name starting with "ano", at any depth, which is how the tests recognise a
// masked copy left behind.
std::vector<std::string> anoFiles(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().rfind("ano", 0) == 0) out.push_back(e.path().string());
  return out;
}

// Reads the DICOMDIR on disk and not the connection's records, so it shows what was really saved.
std::vector<sltest::DumpRecord> patientsOf(const fs::path& set) {
  std::vector<sltest::DumpRecord> out;
  for (auto& r : sltest::dumpRecords(set / "DICOMDIR"))
    if (r.type == "PATIENT") out.push_back(r);
  return out;
}

}  // namespace

TEST(DicomDirWrites, AnonymisedAdditionLeavesNoCopyBehind) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(sltest::makeImage(src / "a", patientSpec("P1", "DOE^JOHN", 1)));
  ASSERT_TRUE(sltest::buildSet(set.path(), {src / "a"}));
  ASSERT_TRUE(sltest::makeImage(src / "b", patientSpec("P2", "SMITH^ANNA", 1)));
  std::string before = qnzvtest::readFile(src / "b");
  Fresh f;
  auto* c = static_cast<SLconnectionDCD*>(f.list->CreateTemporaryDicomDir(set.path().c_str()));
  // Anonymising is a setting of the connection, so it has to be on before the file is added.
  c->Parameters().SetAnonymize(true);
  ASSERT_EQ(c->AddDicomFile((src / "b").c_str(), false, nullptr), 0) << c->GetLastErrorText().toStdString();
  EXPECT_TRUE(anoFiles(set.path()).empty());
  EXPECT_EQ(qnzvtest::readFile(src / "b"), before);  // the source is left as it was
  auto patients = patientsOf(set.path());
  ASSERT_EQ(patients.size(), 2u);
  // The mask keeps the length of each name part here: five letters and four letters become five
  // and four stars. The patient id is not masked.
  EXPECT_EQ(patients[1].values["0010,0010"], "*****^****");
  EXPECT_EQ(patients[1].values["0010,0020"], "P2");
  std::string fileId;
  for (auto& r : sltest::dumpRecords(set / "DICOMDIR"))
    if (r.type == "IMAGE" && r.values["0004,1511"] == "1.2.826.0.1.3.2.1.1") fileId = r.values["0004,1500"];
  ASSERT_FALSE(fileId.empty());
  // File IDs in a DICOMDIR separate their parts with backslashes, which have to become slashes to
  // form a path.
  std::replace(fileId.begin(), fileId.end(), '\\', '/');
  // The name is checked in the stored file as well, since masking the DICOMDIR record alone would
  // leave it readable there.
  std::string dump = qnzvtest::runCommand("dcmdump +P 0010,0010 '" + (set / fileId).string() + "' 2>/dev/null");
  EXPECT_NE(dump.find("[*****^****]"), std::string::npos) << dump;

  // A copy that fails is removed too.
  _imageOB* image = nullptr;
  SLdecoderDCM decoder;
  ASSERT_TRUE(sltest::makeImage(src / "c", patientSpec("P3", "X^Y", 1)));
  {
    // The switch covers the decoding alone, so that the records are made under this connection.
    // The block ends it before the image is added.
    SLconnectionSwitch sw(c->GetId());
    ASSERT_EQ(decoder.DecodeFile((src / "c").c_str(), &image, nullptr), 0);
  }
  EXPECT_EQ(c->AddImage(image, (src / "missing").c_str(), false, nullptr), -33);
  EXPECT_TRUE(anoFiles(set.path()).empty());
  // The decoded records still belong to the test after the failed addition.
  SLfreeDecodedFamily(SLheader(image));
  EXPECT_EQ(patientsOf(set.path()).size(), 2u);
}

TEST(DicomDirWrites, ModifiedPatientIsMaskedOnAnAnonymisingConnection) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(sltest::makeImage(src / "a", patientSpec("P1", "DOE^JOHN", 1)));
  ASSERT_TRUE(sltest::buildSet(set.path(), {src / "a"}));
  Fresh f;
  auto* c = static_cast<SLconnectionDCD*>(f.list->CreateTemporaryDicomDir(set.path().c_str()));
  OBheader* chain = nullptr;
  int n = 0;
  ASSERT_EQ(c->QueryPatients(nullptr, &chain, &n, nullptr), 0);
  auto* p = SLrecordAs<_patientOB>(chain);
  // Keys hold the family name (mode 2): the stored patient is found by the name before masking.
  c->Parameters().SetAnonymize(true);
  ASSERT_EQ(c->ModifyPatient(p, nullptr), 0) << c->GetLastErrorText().toStdString();
  // The caller's own record is changed by the call. Unlike the masks of an added file these have a
  // fixed length: parts of three and four letters both become five stars.
  EXPECT_STREQ(p->familyName, "*****");
  EXPECT_STREQ(p->firstName, "*****");
  // The name is written with all five components, the empty ones included, hence the trailing
  // carets.
  EXPECT_EQ(patientsOf(set.path())[0].values["0010,0010"], "*****^*****^^^");
  DBfreeList(chain);
}

TEST(DicomDirWrites, ModifiedStudyIsWrittenBack) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(sltest::makeImage(src / "a", patientSpec("P1", "DOE^JOHN", 1)));
  ASSERT_TRUE(sltest::buildSet(set.path(), {src / "a"}));
  Fresh f;
  SLconnection* c = f.list->CreateTemporaryDicomDir(set.path().c_str());
  _patientOB* patient = nullptr;
  ASSERT_EQ(c->FindByStudyUid("1.2.826.0.1.3.1", &patient, nullptr), 0);
  _studyOB* study = static_cast<_patientOB*>(patient)->studies;
  OBcopyText(study->procedureDesc, sizeof study->procedureDesc, "HEAD");
  // The record holds the date as day, month and two-digit year. It must reach the file as
  // 19991231.
  OBcopyText(study->studyDate, sizeof study->studyDate, "31-DEC-99");
  ASSERT_EQ(c->ModifyStudy(study, nullptr), 0) << c->GetLastErrorText().toStdString();
  // Without this flag the test would pass if the file had no study record at all.
  bool seen = false;
  for (auto& r : sltest::dumpRecords(set / "DICOMDIR"))
    if (r.type == "STUDY") {
      EXPECT_EQ(r.values["0008,1030"], "HEAD");
      EXPECT_EQ(r.values["0008,0020"], "19991231");
      seen = true;
    }
  EXPECT_TRUE(seen);
  OBobjectFree(patient);
}

// Each change is written into the file set and read back with dcmdump, field by field.
TEST(DicomDirWrites, ModifiedRecordsTakeTheirWrittenForms) {
  struct Case {
    const char* what;
    const char* type;  // the record changed and written: PATIENT, STUDY or SERIES
    std::vector<std::pair<int32_t, const char*>> set;  // field id, text of the record
    std::map<std::string, std::string> written;        // tag, value dcmdump reads back
  };
  // The "two groups" row changes the middle name of a name stored as DOE=DOH^JANE: the first group
  // becomes DOE^^Q^^ and the second is kept, filled up to five components. In the series rows the
  // text of field 0xB001 is written as the description, and the text of 0xB027 takes its place
  // when the first is empty.
  const Case cases[] = {
      {"family and first name", "PATIENT", {{0xA002, "JANE"}}, {{"0010,0010", "DOE^JANE^^^"}, {"0010,0020", "P1"}}},
      {"a family name alone", "PATIENT", {{0xA002, ""}}, {{"0010,0010", "DOE^^^^"}}},
      {"all five components", "PATIENT", {{0xA002, "JANE"}, {0xA003, "Q"}, {0xA004, "DR"}, {0xA005, "III"}},
       {{"0010,0010", "DOE^JANE^Q^DR^III"}}},
      // The second patient's name has two groups.
      {"two groups", "PATIENT", {{0xA003, "Q"}}, {{"0010,0010", "DOE^^Q^^=DOH^JANE^^^"}, {"0010,0020", "P2"}}},
      {"birth date and sex", "PATIENT", {{0xA007, "31-DEC-99"}, {0xA009, "F"}}, {{"0010,0030", "19991231"}, {"0010,0040", "F"}}},
      {"study", "STUDY",
       {{0xA801, "01-JAN-2051"}, {0xA802, "10:15:30"}, {0xA827, "HEAD"}, {0xA803, "S9"}, {0xA830, "ACC9"}},
       {{"0008,0020", "20510101"}, {"0008,0030", "101530"}, {"0008,1030", "HEAD"}, {"0020,0010", "S9"}, {"0008,0050", "ACC9"}}},
      {"series with a scanning sequence", "SERIES", {{0xB001, "SE"}, {0xB027, "AXIAL"}},
       {{"0008,103e", "SE"}, {"0008,0060", "MR"}}},
      {"series without one", "SERIES", {{0xB001, ""}, {0xB027, "AXIAL"}}, {{"0008,103e", "AXIAL"}}},
  };
  qnzvtest::TempDir src, set;
  ImageSpec fixture = patientSpec("P1", "DOE^JOHN", 1);
  fixture.modality = "MR";
  ASSERT_TRUE(sltest::makeImage(src / "a", fixture));
  ImageSpec second = patientSpec("P2", "DOE=DOH^JANE", 1);
  ASSERT_TRUE(sltest::makeImage(src / "b", second));
  // One file set serves the whole table, so a row starts from what the rows before it have
  // written. A new row has to set each field it depends on.
  ASSERT_TRUE(sltest::buildSet(set.path(), {src / "a", src / "b"}));
  Fresh f;
  SLconnection* c = f.list->CreateTemporaryDicomDir(set.path().c_str());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The "two groups" row is recognised by its text and is the one that works on the second
    // patient. Renaming it would send it to the first.
    const std::string& seriesUid = std::string(k.what) == "two groups" ? second.seriesUid : fixture.seriesUid;
    _patientOB* found = nullptr;
    ASSERT_EQ(c->FindBySeriesUid(seriesUid.c_str(), &found, nullptr), 0);
    auto* patient = static_cast<_patientOB*>(found);
    _studyOB* study = patient->studies;
    ASSERT_NE(study, nullptr);
    _seriesOB* series = study->series;
    ASSERT_NE(series, nullptr);
    const std::string type = k.type;
    // The fields are set through an untyped pointer, while the modify call below gets the typed
    // one. Both choices follow the same type text and must stay in step.
    void* record = type == "PATIENT" ? static_cast<void*>(patient) : type == "STUDY" ? static_cast<void*>(study) : series;
    for (const auto& [id, value] : k.set) OBrecordSetText(record, id, value);
    const int st = type == "PATIENT" ? c->ModifyPatient(patient, nullptr)
                   : type == "STUDY" ? c->ModifyStudy(study, nullptr)
                                     : c->ModifySeries(series, nullptr);
    ASSERT_EQ(st, 0) << c->GetLastErrorText().toStdString();
    // Freed before the file is read back, so the checks below depend on nothing held in memory.
    OBobjectFree(found);
    // The record of that patient, study or series.
    const char* keyTag = type == "PATIENT" ? "0010,0020" : type == "STUDY" ? "0020,000d" : "0020,000e";
    // The patient is matched by id, which none of the rows changes. Study and series rows work on
    // the first patient alone.
    const std::string key = type == "PATIENT" ? (seriesUid == fixture.seriesUid ? "P1" : "P2")
                            : type == "STUDY" ? fixture.studyUid
                                              : fixture.seriesUid;
    bool seen = false;
    for (auto& r : sltest::dumpRecords(set / "DICOMDIR")) {
      if (r.type != type || r.values[keyTag] != key) continue;
      seen = true;
      for (const auto& [tag, value] : k.written) EXPECT_EQ(r.values[tag], value) << tag;
    }
    EXPECT_TRUE(seen);
  }
}

TEST(DicomDirWrites, DeletingAPatientRemovesOnlyItsFiles) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(sltest::makeImage(src / "a", patientSpec("P1", "DOE^JOHN", 1)));
  ASSERT_TRUE(sltest::makeImage(src / "b", patientSpec("P1", "DOE^JOHN", 2)));
  ASSERT_TRUE(sltest::makeImage(src / "c", patientSpec("P2", "ROE^JANE", 1)));
  ASSERT_TRUE(sltest::buildSet(set.path(), {src / "a", src / "b", src / "c"}));
  // Counts the stored images: the DICOMDIR and its lock file are left out, as they remain whatever
  // is deleted.
  auto filesOf = [&] {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(set.path()))
      if (e.is_regular_file() && e.path().filename() != "DICOMDIR" && e.path().filename() != "DICOMDIR.lock")
        out.insert(e.path().string());
    return out;
  };
  ASSERT_EQ(filesOf().size(), 3u);
  Fresh f;
  SLconnection* c = f.list->CreateTemporaryDicomDir(set.path().c_str());
  OBheader* chain = nullptr;
  int n = 0;
  ASSERT_EQ(c->QueryPatients(nullptr, &chain, &n, nullptr), 0);
  ASSERT_EQ(n, 2);
  auto* p1 = SLrecordAs<_patientOB>(chain);
  // The deletion below acts on the first patient of the list, so the test stops here if that is
  // another one.
  ASSERT_STREQ(p1->patientId, "P1");
  ASSERT_EQ(c->DeletePatient(p1, nullptr), 0) << c->GetLastErrorText().toStdString();
  // Two of the three files belonged to the deleted patient. The source they were copied from must
  // still exist.
  EXPECT_EQ(filesOf().size(), 1u);
  EXPECT_TRUE(fs::exists(src / "a"));
  auto patients = patientsOf(set.path());
  ASSERT_EQ(patients.size(), 1u);
  EXPECT_EQ(patients[0].values["0010,0020"], "P2");
  // Nothing left to delete.
  EXPECT_EQ(c->DeletePatient(p1, nullptr), -17);
  DBfreeList(chain);
}

TEST(DicomDirWrites, UpdateBracketSavesOnce) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(sltest::makeImage(src / "a", patientSpec("P1", "DOE^JOHN", 1)));
  ASSERT_TRUE(sltest::buildSet(set.path(), {src / "a"}));
  for (int i = 2; i <= 4; ++i) ASSERT_TRUE(sltest::makeImage(src / std::to_string(i), patientSpec("P1", "DOE^JOHN", i)));
  Fresh f;
  SLconnection* c = f.list->CreateTemporaryDicomDir(set.path().c_str());
  // Ending an update that was never begun succeeds.
  EXPECT_EQ(c->EndUpdate(nullptr), 0);
  std::string before = qnzvtest::readFile(set / "DICOMDIR");
  ASSERT_EQ(c->BeginUpdate(nullptr), 0);
  for (int i = 2; i <= 4; ++i) ASSERT_EQ(c->AddDicomFile((src / std::to_string(i)).c_str(), false, nullptr), 0);
  // After three additions the DICOMDIR is still the same byte for byte, because the bracket puts
  // off the save until EndUpdate.
  EXPECT_EQ(qnzvtest::readFile(set / "DICOMDIR"), before);
  ASSERT_EQ(c->EndUpdate(nullptr), 0);
  int images = 0;
  for (auto& r : sltest::dumpRecords(set / "DICOMDIR")) images += r.type == "IMAGE";
  // One image from the start and three added in the bracket.
  EXPECT_EQ(images, 4);
}

// The files of a set by relative path: its images (no DICOMDIR, lock or temporary), its temporaries.
std::set<std::string> setFiles(const fs::path& set, bool temporaries) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(set)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name == "DICOMDIR" || name == "DICOMDIR.lock") continue;
    // A leading dot marks a temporary. The comparison keeps dot files when temporaries are asked
    // for and the others when they are not.
    if ((name[0] == '.') == temporaries) out.insert(fs::relative(e.path(), set).string());
  }
  return out;
}

// The files the saved DICOMDIR references, as read back by dcmdump.
std::set<std::string> referencedFiles(const fs::path& set) {
  std::set<std::string> out;
  for (auto& r : sltest::dumpRecords(set / "DICOMDIR")) {
    if (r.type != "IMAGE") continue;
    std::string id = r.values["0004,1500"];
    // With slashes the file IDs can be compared directly with the relative paths from setFiles.
    std::replace(id.begin(), id.end(), '\\', '/');
    out.insert(id);
  }
  return out;
}

// Three brackets run on one file set: killed before its save, failing at its save, and completed.
// After each one the files under final names must be exactly those the DICOMDIR names.
TEST(DicomDirWrites, AnUpdateBracketNamesItsCopiesOnlyOnceSaved) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(sltest::makeImage(src / "a", patientSpec("P1", "DOE^JOHN", 1)));
  ASSERT_TRUE(sltest::buildSet(set.path(), {src / "a"}));
  for (int i = 2; i <= 5; ++i)
    ASSERT_TRUE(sltest::makeImage(src / std::to_string(i), patientSpec("P1", "DOE^JOHN", i)));
  Fresh f;
  SLconnection* c = f.list->CreateTemporaryDicomDir(set.path().c_str());
  const std::set<std::string> before = referencedFiles(set.path());
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(setFiles(set.path(), false), before);
  // Adds files first and first + 1, so addTwo(2) takes 2 and 3. It returns a bool because it also
  // runs in the forked child, where a failure has to lead to _exit and not back into the test
  // runner.
  auto addTwo = [&](int first) {
    for (int i = first; i < first + 2; ++i)
      if (c->AddDicomFile((src / std::to_string(i)).c_str(), false, nullptr) != 0) return false;
    return true;
  };

  // Killed between its copies and its save: no image the DICOMDIR does not name.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGKILL cannot be caught, so no destructor or exit handler gets to tidy up: the set is left
    // as it was in the middle of the bracket.
    if (c->BeginUpdate(nullptr) == 0 && addTwo(2)) kill(getpid(), SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child that fails earlier exits with 1 and is not signalled. This keeps such a failure from
  // passing as a clean kill.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the bracket failed before the kill";
  EXPECT_EQ(referencedFiles(set.path()), before);
  // Looks at final names alone, as a killed process may leave temporaries that it had no chance to
  // remove.
  EXPECT_EQ(setFiles(set.path(), false), before);

  // Failing at its save (the DICOMDIR cannot be replaced): its copies go, temporaries included.
  ASSERT_EQ(c->BeginUpdate(nullptr), 0);
  ASSERT_TRUE(addTwo(2));
  fs::rename(set / "DICOMDIR", src / "DICOMDIR");
  // A file cannot be renamed over a directory, so the save fails whatever rights the test runs
  // with.
  fs::create_directory(set / "DICOMDIR");
  EXPECT_NE(c->EndUpdate(nullptr), 0);
  // The real DICOMDIR must be back in place before it can be read and before the next bracket
  // starts.
  fs::remove(set / "DICOMDIR");
  fs::rename(src / "DICOMDIR", set / "DICOMDIR");
  EXPECT_EQ(referencedFiles(set.path()), before);
  EXPECT_EQ(setFiles(set.path(), false), before);
  EXPECT_EQ(setFiles(set.path(), true), std::set<std::string>{}) << "temporaries left";

  // Completed: exactly the files the DICOMDIR names, each a whole copy.
  ASSERT_EQ(c->BeginUpdate(nullptr), 0);
  ASSERT_TRUE(addTwo(4));
  ASSERT_EQ(c->EndUpdate(nullptr), 0);
  const std::set<std::string> after = referencedFiles(set.path());
  // The first image and the two just added. Files 2 and 3 of the two abandoned brackets must not
  // show up.
  EXPECT_EQ(after.size(), 3u);
  EXPECT_EQ(setFiles(set.path(), false), after);
  EXPECT_EQ(setFiles(set.path(), true), std::set<std::string>{}) << "temporaries left";
  std::set<std::string> copies;
  // The stored names are not known to the test, so copies are matched to their sources by content.
  for (const auto& file : after) copies.insert(qnzvtest::readFile(set / file));
  for (int i = 4; i <= 5; ++i) EXPECT_TRUE(copies.count(qnzvtest::readFile(src / std::to_string(i)))) << i;
}

TEST(DicomDirWrites, RefusedAndFailedChanges) {
  qnzvtest::TempDir empty, src, set;
  Fresh f;
  // A folder without a file set allows no change.
  SLconnection* none = f.list->CreateTemporaryDicomDir(empty.path().c_str());
  // The patient is allocated while this connection is the current one, and the previous one is put
  // back straight after.
  int16_t saved = DBsetCurrentConnection(none->GetId());
  auto* patient = DBallocPatient();
  DBsetCurrentConnection(saved);
  sltest::BoxCounter boxes;
  QWidget window;
  EXPECT_EQ(none->ModifyPatient(patient, &window), -35);
  EXPECT_EQ(none->DeletePatient(patient, nullptr), -43);
  // Two calls fail but one message box appears: the first call was given a window, the second was
  // given null.
  EXPECT_EQ(boxes.count(), 1);
  // The last error is that of the second call, which has replaced the -35 of the first.
  EXPECT_EQ(none->GetLastError(), -43);
  OBobjectFree(patient);

  // A report whose records the file set lacks: -68, and the file stays.
  ASSERT_TRUE(sltest::makeImage(src / "a", patientSpec("P1", "DOE^JOHN", 1)));
  ASSERT_TRUE(sltest::buildSet(set.path(), {src / "a"}));
  SLconnection* c = f.list->CreateTemporaryDicomDir(set.path().c_str());
  _patientOB* found = nullptr;
  ASSERT_EQ(c->FindByStudyUid("1.2.826.0.1.3.1", &found, nullptr), 0);
  saved = DBsetCurrentConnection(c->GetId());
  auto* study = static_cast<_patientOB*>(found)->studies;
  auto* results = DBallocResults();
  auto* interp = DBallocInterpretation();
  auto* text = DBallocText();
  // This UID does not occur in the file set. The records exist in memory only, linked like a real
  // report.
  OBcopyText(results->instanceUid, sizeof results->instanceUid, "9.9");
  OBcreateLink(30, study, results);
  OBcreateLink(31, results, interp);
  OBcreateLink(32, interp, text);
  DBsetCurrentConnection(saved);
  qnzvtest::writeFile(src / "new.rtf", "new report");
  std::string before = qnzvtest::readFile(set / "DICOMDIR");
  EXPECT_EQ(c->ModifyReport(text, (src / "new.rtf").c_str(), nullptr), -68);
  EXPECT_EQ(qnzvtest::readFile(set / "DICOMDIR"), before);
  // Texts can be modified on this connection in general, so the -68 above comes from the missing
  // records and not from a ban on the kind.
  EXPECT_TRUE(c->CanModify(OB_TYPE_TEXT));
  OBobjectFree(text);
  OBobjectFree(found);
}

// The child of the kill test below (it does nothing when run on its own): adds the file to the set,
// anonymised, until it is killed, having said on descriptor 3 when it starts.
TEST(DicomDirWrites, AnonymisedAdditionUntilKilled) {
  const char* set = std::getenv("QNZV_KILLED_ADD_SET");
  const char* file = std::getenv("QNZV_KILLED_ADD_FILE");
  // In a normal run the variables are not set, and the test ends here and passes.
  if (!set || !file) return;
  Fresh f;
  auto* c = static_cast<SLconnectionDCD*>(f.list->CreateTemporaryDicomDir(set));
  c->Parameters().SetAnonymize(true);
  // The seven bytes tell the parent that set-up is over and the additions begin. If descriptor 3
  // is not open, the write fails and the test returns without entering the endless loop.
  if (::write(3, "adding\n", 7) != 7) return;
  // The same file is added again and again, so whenever the kill comes it is likely to hit an
  // addition under way.
  for (;;) c->AddDicomFile(file, false, nullptr);
}

// A hundred anonymised additions killed at random moments: afterwards no file in the set or the
// temporary folder holds the patient's name, and a copy an earlier run left behind is gone.
TEST(DicomDirWrites, AKilledAnonymisedAdditionLeavesNoUnmaskedData) {
  qnzvtest::TempDir src, set, tmp;
  ASSERT_TRUE(sltest::makeImage(src / "a", patientSpec("P1", "DOE^JOHN", 1)));
  ASSERT_TRUE(sltest::buildSet(set.path(), {src / "a"}));
  ImageSpec fixture = patientSpec("P7", "UNMASKED^SECRETNAME", 1);
  fixture.rows = fixture.columns = 1024;  // 2 MB: the copy takes a while
  ASSERT_TRUE(sltest::makeImage(src / "b", fixture));
  // Stands for the copy an earlier run left behind: a file with the "ano" prefix and the name
  // still readable.
  qnzvtest::writeFile(set / "anoQz81Kp", qnzvtest::readFile(src / "b"));
  // Searches the raw bytes of every regular file in the set and the temporary folder. The source
  // folder is not searched, as its file holds the name by design.
  auto leaks = [&] {
    std::vector<std::string> out;
    for (const fs::path& root : {set.path(), tmp.path()})
      for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && qnzvtest::readFile(e.path()).find("SECRETNAME") != std::string::npos)
          out.push_back(e.path().string());
    return out;
  };
  // Finding the planted file shows that the search works. Without this an empty result at the end
  // would prove nothing.
  ASSERT_EQ(leaks().size(), 1u);
  // The child is this same test program, found through its Linux /proc entry and started with a
  // filter for one test.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<std::string> env{"QNZV_KILLED_ADD_SET=" + set.path().string(),
                               "QNZV_KILLED_ADD_FILE=" + (src / "b").string(), "TMPDIR=" + tmp.path().string()};
  // An inherited TMPDIR is dropped so that the environment holds a single one, and the child's
  // temporary files land in the folder that is searched.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.push_back(*e);
  std::vector<char*> envp;
  // The pointers lead into the strings of env, so env must not change from here on. execve needs
  // the null at the end of the list.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=DicomDirWrites.AnonymisedAdditionUntilKilled";
  char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
  // The fixed seed gives the same series of delays in each run, though where a kill hits still
  // depends on timing.
  std::mt19937 random(5454);
  int started = 0;
  for (int round = 0; round < 100; ++round) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The write end moves to descriptor 3, where the child test expects it. If the pipe already
      // used 3 for one of its ends, closing that number afterwards would close the copy just made,
      // hence the two checks.
      dup2(out[1], 3);
      if (out[0] != 3) close(out[0]);
      if (out[1] != 3) close(out[1]);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      execve(argv[0], argv, envp.data());
      // Reached only if execve fails, as a successful call does not return.
      _exit(127);
    }
    // The parent has to close its own write end. Otherwise the read below would wait for ever when
    // a child dies without writing, instead of seeing the end of the pipe.
    close(out[1]);
    char line[8] = {0};
    // Blocks until the child reports or ends, so the delay that follows starts when the additions
    // do and not at process start.
    if (read(out[0], line, sizeof line) > 0) ++started;
    // A delay of 0 to 59999 microseconds, so the kills are spread over the first 60 milliseconds.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
    kill(pid, SIGKILL);
    int status = 0;
    // Waiting makes sure the child is gone before the next round starts on the same set, and
    // leaves no zombie process.
    waitpid(pid, &status, 0);
    close(out[0]);
  }
  // Every round must have reached its additions, or a search that finds nothing would say little.
  EXPECT_EQ(started, 100);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(leaks().empty()) << leaks().front();
  EXPECT_FALSE(fs::exists(set / "anoQz81Kp"));
}
