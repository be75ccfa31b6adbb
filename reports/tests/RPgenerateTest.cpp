// New reports through the report server: the merge fields of a study of real files, the server's
// events, the saved document stored into the study and opened again, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "QnUIappConfig.h"
#include "RPtestUtil.h"
#include "SLconnection.h"
#include "SLconnectionDCD.h"
#include "SLconnectionList.h"
#include "SLdecoder.h"
#include "SLrecords.h"

namespace fs = std::filesystem;

namespace {

// The series and instance UIDs of the test files are built on this value: the third file gets the
// series UID ending in 41.3 and the instance UID ending in 41.3.1.
constexpr const char* kStudyUid = "1.2.826.0.1.3680043.9.7777.41";

// Two CT series and one MR series of one study, made from real files with pydicom; the patient and
// study values the merge fields must carry.
bool makeStudyFiles(const fs::path& out, std::vector<fs::path>& files) {
  // An empty path means that the sample file was not found; the false result then ends SetUp
  // through its assertion, before any set is built.
  const fs::path ct = sltest::testdata("wg04/CT1_UNC"), mr = sltest::testdata("wg04/MR1_UNC");
  if (ct.empty() || mr.empty()) return false;
  // The same CT file serves as source twice, so each copy needs its own series and instance UID to
  // count as a separate series. The file meta header repeats the instance UID and has to agree
  // with the data set. The identity values are fixed here because the expected documents below
  // spell them out.
  const std::string script =
      "import sys, pydicom\n"
      "out, ct, mr, uid = sys.argv[1:5]\n"
      "for i, src in enumerate([ct, ct, mr]):\n"
      "    ds = pydicom.dcmread(src)\n"
      "    ds.StudyInstanceUID = uid\n"
      "    ds.SeriesInstanceUID = uid + '.%d' % (i + 1)\n"
      "    ds.SOPInstanceUID = uid + '.%d.1' % (i + 1)\n"
      "    ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID\n"
      "    ds.SeriesNumber = i + 1\n"
      "    ds.PatientID = 'RP-41'\n"
      "    ds.PatientName = 'ROE^JANE'\n"
      "    ds.PatientBirthDate = '19610704'\n"
      "    ds.StudyDate = '20240301'\n"
      "    ds.StudyID = 'S41'\n"
      "    ds.AccessionNumber = 'A41'\n"
      "    ds.save_as(out + '/f%d.dcm' % i)\n";
  qnzvtest::writeFile(out / "make.py", script);
  const std::string cmd = "/usr/bin/python3 '" + (out / "make.py").string() + "' '" + out.string() + "' '" + ct.string() +
                          "' '" + mr.string() + "' " + kStudyUid;
  if (std::system(cmd.c_str()) != 0) return false;
  // The names must match those the script saves, f0.dcm to f2.dcm, in the order CT, CT, MR.
  for (int i = 0; i < 3; ++i) files.push_back(out / ("f" + std::to_string(i) + ".dcm"));
  return true;
}

// Fixture for tests that run the real report server against a small file set made on the spot. The
// patient tree is owned here through patient_; study_ merely points into it, so it is stale as
// soon as the patient is freed and has to be set again by loadStudy().
class Generation : public rptest::ManagerTest {
 protected:
  void SetUp() override {
    rptest::ManagerTest::SetUp();
    ASSERT_TRUE(makeStudyFiles(src_.path(), files_));
    ASSERT_TRUE(sltest::buildSet(set_.path(), files_));
    // The set has to exist on disk before a connection to it is made, and the study is then read
    // through that connection, so these steps cannot change places.
    list_ = SLconnectionList::GetInstance();
    conn_ = list_->CreateTemporaryDicomDir(set_.path().c_str());
    ASSERT_NE(conn_, nullptr);
    loadStudy();
    // The template leaves the server to replace each name in double braces by the merge field of
    // that name. It ends in a line feed, which the stored document must keep as well.
    qnzvtest::writeFile(work_ / "template.txt",
                        "Name={{JrvPatientName}}|Id={{JrvPatientId}}|Born={{JrvPatientBirthdate}}|Date={{JrvStudyDate}}|"
                        "Study={{JrvStudyId}}|Acc={{JrvStudyAccessionNumber}}|Mod={{JrvStudyModalities}}|"
                        "Home={{JrvPatientHomeTelephone}}|Work={{JrvPatientWorkTelephone}}|Visit={{JrvVisitAdmissionId}}\n");
    manager_->GetConfig()->SetTemplatePath((work_ / "template.txt").string());
    // The manager asks this provider for the study of a new report. It is handed one reference to
    // the study and one to its patient, so the fixture's own references stay its own to free in
    // TearDown or loadStudy().
    RPmanager::SetCurrentStudyProvider([this]() -> _studyOB* {
      if (!study_) return nullptr;
      DBaddRef(study_);
      DBaddRef(study_->patient);
      return study_;
    });
  }
  // The base class winds down the manager first, while the patient tree and the connection still
  // exist; then the tree is freed and the list released. Loading a path that does not exist drops
  // the settings of the test, so that the next one does not inherit them.
  void TearDown() override {
    rptest::ManagerTest::TearDown();
    manager_ = nullptr;
    if (patient_) OBobjectFree(patient_);
    list_->Release();
    QnUIappConfig::Instance().Load("/nonexistent/AppConfig.ini");
  }
  // Reads the study afresh, so that a test sees what the set holds after a report was stored.
  // Pointers taken from the earlier tree, such as those returned by reports(), must not be used
  // after this call.
  void loadStudy() {
    if (patient_) OBobjectFree(patient_);
    _patientOB* p = nullptr;
    ASSERT_EQ(conn_->FindByStudyUid(kStudyUid, &p, nullptr), 0);
    patient_ = static_cast<_patientOB*>(p);
    study_ = patient_->studies;
    ASSERT_NE(study_, nullptr);
    OBheader* chain = nullptr;
    int n = 0;
    // The search by UID may return the study without its series. They are listed here because the
    // modality field is made from them, one entry a series.
    if (!study_->series) ASSERT_EQ(conn_->ListSeries(study_, &chain, &n, nullptr), 0);
    ASSERT_NE(study_->series, nullptr);
    // One telephone number, as the patient's record carries it.
    const char* phones[] = {"555-0100"};
    // The count goes with the array set on the next line: entry one is merged as the home number,
    // entry two as the work number. With a count of 1 the work number has no value and is sent as
    // a blank.
    OBrecordSetInt(patient_, 0xA01B, 1);
    OBrecordSetPointer(patient_, 0xA01C, phones);
  }
  // Writes the whole settings file anew, so anything a test adds to it, such as another section,
  // has to be appended after this call and loaded again. The program setting may carry arguments
  // after the path, which is how the tests script the server's events.
  void configure(const std::string& progId, const std::string& format) {
    qnzvtest::writeFile(work_ / "AppConfig.ini", "[REPORTING]\nCOMProgID=" + progId + "\nCOMDocumentFormat=" + format + "\n");
    ASSERT_TRUE(QnUIappConfig::Instance().Load((work_ / "AppConfig.ini").string()));
  }
  // Lists the study's reports through the connection and checks the reported count against the
  // length of the chain. The checks are EXPECT because gtest's ASSERT macros cannot be used in a
  // function that returns a value.
  std::vector<_textOB*> reports() {
    OBheader* texts = nullptr;
    int n = 0;
    EXPECT_EQ(conn_->ListReports(study_, &texts, &n, nullptr), 0);
    std::vector<_textOB*> out;
    for (auto* t = SLrecordAs<_textOB>(texts); t; t = reinterpret_cast<_textOB*>(t->header.next)) out.push_back(t);
    EXPECT_EQ(static_cast<int>(out.size()), n);
    return out;
  }
  std::string server() const { return QNZV_REPORT_SERVER; }

  qnzvtest::TempDir src_, set_, work_;
  std::vector<fs::path> files_;
  SLconnectionList* list_ = nullptr;
  SLconnection* conn_ = nullptr;
  _patientOB* patient_ = nullptr;
  _studyOB* study_ = nullptr;
};

// The document expected from the template: the name field holds just the family part of ROE^JANE,
// the modalities follow the three series in order, and a field without a value is one blank, as
// for Work and Visit.
const std::string kMerged =
    "Name=ROE|Id=RP-41|Born=19610704|Date=20240301|Study=S41|Acc=A41|Mod=CT CT MR|Home=555-0100|Work= |Visit= \n";

}  // namespace

// Runs the full round trip for three ways of choosing the stored format: new report, server event,
// storing, then reading back through the connection and through the viewer's temporary file. The
// template's text is the same in each case, so the bytes must be too, whatever format name the
// record carries.
TEST_F(Generation, SavedDocumentIsStoredInTheStudyAndReopensByteIdentical) {
  struct Case {
    const char* events;
    const char* configured;
    const char* stored;
  } cases[] = {
      {"--event \"Save3 1 final 18\"", "RTF", "RTF"},   // 18 keeps the configured format
      {"--event \"Save3 0 draft text 2\"", "RTF", "PDF"},
      {"--format POSTSCRIPT --event Save", "ASCII", "POSTSCRIPT"},  // the server's answer to the format
  };
  size_t expected = reports().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    configure(server() + " " + c.events, c.configured);
    manager_->NewReport();
    // The start can fail without a message box, so the failure text checks for an empty list
    // first. The check after the wait needs no such care: its text is evaluated on failure alone,
    // and it fails just when there is an entry to show.
    ASSERT_EQ(manager_->Generators().size(), 1u) << (rptest::Boxes::texts().empty() ? "" : rptest::Boxes::texts()[0].toStdString());
    ASSERT_TRUE(waitForGenerators());
    EXPECT_TRUE(rptest::Boxes::texts().empty()) << rptest::Boxes::texts()[0].toStdString();
    loadStudy();
    std::vector<_textOB*> stored = reports();
    // The reports of earlier cases stay in the set, so the count grows by one a case: with n at
    // the start, the cases expect n+1, n+2 and n+3.
    ASSERT_EQ(stored.size(), ++expected);
    // Each case stores a format of its own, so it finds its own report.
    _textOB* mine = nullptr;
    for (_textOB* t : stored)
      if (std::string(t->formatName) == c.stored && !mine) mine = t;
    ASSERT_NE(mine, nullptr);
    std::string file;
    ASSERT_EQ(conn_->LoadReport(mine, file, nullptr), 0);
    // Loading yields the stored file; the codec step then extracts the document from it into a
    // plain file that can be compared byte by byte.
    ASSERT_EQ(SLreportCodec(mine, file.c_str(), (work_ / "back").c_str(), nullptr), 0);
    EXPECT_EQ(qnzvtest::readFile(work_ / "back"), kMerged);
    // Opened from the tree, the temporary file holds the same bytes.
    for (auto& f : tempFiles()) fs::remove(f);
    // A viewer that exits at once stands in for a real one, so opening the report succeeds without
    // a window. The setting is emptied again straight after, before the next case starts a new
    // report.
    manager_->GetConfig()->SetViewer(manager_->FormatIndexOfName(c.stored), "/bin/true");
    ASSERT_EQ(manager_->OpenReport(mine, file.c_str()), 0);
    manager_->GetConfig()->SetViewer(manager_->FormatIndexOfName(c.stored), "");
    std::vector<fs::path> opened = tempFiles();
    // Exactly one file may be there, which is why the leftovers of the new report were removed
    // before opening.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(qnzvtest::readFile(opened[0]), kMerged);
    manager_->DeleteTempFiles();
  }
}

// Message boxes are not cleared between the steps of this test, so the list grows from none to
// three and each failure is checked at its own index: 0 for the start, 1 for the format, 2 for the
// server's own error.
TEST_F(Generation, QuitStoresNothingAndAServerThatCannotStartIsReported) {
  const size_t before = reports().size();
  configure(server() + " --event Quit", "ASCII");
  manager_->NewReport();
  ASSERT_TRUE(waitForGenerators());
  loadStudy();
  EXPECT_EQ(reports().size(), before);
  EXPECT_TRUE(rptest::Boxes::texts().empty());

  // The server's exit without an event ends the generator too.
  configure("/bin/true", "ASCII");
  manager_->NewReport();
  ASSERT_TRUE(waitForGenerators());
  EXPECT_EQ(reports().size(), before);

  configure("/nonexistent/report-server --x", "ASCII");
  // The folder's content is noted before the attempt, so that the comparison below shows whether
  // the failed start left files behind.
  const std::vector<fs::path> files = tempFiles();
  manager_->NewReport();
  // No wait is needed: a program that cannot be executed is reported before NewReport() returns,
  // and no generator stays listed. The message names the program without its argument.
  EXPECT_TRUE(manager_->Generators().empty());
  ASSERT_EQ(rptest::Boxes::texts().size(), 1u);
  EXPECT_EQ(rptest::Boxes::texts()[0],
            rptest::message(RP_ERR_GENERATE, "/nonexistent/report-server: execvp: No such file or directory"));
  EXPECT_EQ(tempFiles(), files);  // neither request nor document left behind

  // A format that names none of the formats 0 to 17 fails before any server starts.
  configure(server(), "DEFAULT");
  manager_->NewReport();
  EXPECT_TRUE(manager_->Generators().empty());
  ASSERT_EQ(rptest::Boxes::texts().size(), 2u);
  EXPECT_EQ(rptest::Boxes::texts()[1],
            rptest::message(RP_ERR_GENERATE, "the document format \"DEFAULT\" of the setting REPORTING/COMDocumentFormat is not known"));

  // A server that fails says why.
  configure(server(), "ASCII");
  // The template is read by the server and not by the manager, so this failure arrives after a
  // successful start. The box carries the code 2 and the line the server wrote about it.
  manager_->GetConfig()->SetTemplatePath("/nonexistent/template.txt");
  manager_->NewReport();
  ASSERT_TRUE(waitForGenerators());
  ASSERT_EQ(rptest::Boxes::texts().size(), 3u);
  EXPECT_EQ(rptest::Boxes::texts()[2],
            rptest::message(RP_ERR_SERVER_FAILED, 2, "qnzv-report-server: cannot read the template /nonexistent/template.txt: No such file or directory"));
  EXPECT_EQ(reports().size(), before);
}

TEST_F(Generation, TheShippedServerIsTheDefaultConfiguration) {
  // No settings file: the program's own server of the bin folder, writing an ASCII report.
  ASSERT_TRUE(QnUIappConfig::Instance().Load((work_ / "missing.ini").string()));
  setenv("TAVELIN_ZV_ROOT_FOLDER", qnzvtest::installTree().c_str(), 1);
  // Without a template the server writes the fields as lines of name, colon and value, which the
  // two searches at the end rely on.
  manager_->GetConfig()->SetTemplatePath("");
  const size_t before = reports().size();
  manager_->NewReport();
  ASSERT_EQ(manager_->Generators().size(), 1u);
  ASSERT_TRUE(waitForGenerators());
  unsetenv("TAVELIN_ZV_ROOT_FOLDER");
  EXPECT_TRUE(rptest::Boxes::texts().empty()) << rptest::Boxes::texts()[0].toStdString();
  loadStudy();
  std::vector<_textOB*> stored = reports();
  ASSERT_EQ(stored.size(), before + 1);
  _textOB* ascii = nullptr;
  for (_textOB* t : stored)
    if (std::string(t->formatName) == "ASCII") ascii = t;
  ASSERT_NE(ascii, nullptr);
  std::string file;
  ASSERT_EQ(conn_->LoadReport(ascii, file, nullptr), 0);
  ASSERT_EQ(SLreportCodec(ascii, file.c_str(), (work_ / "back").c_str(), nullptr), 0);
  const std::string doc = qnzvtest::readFile(work_ / "back");
  EXPECT_NE(doc.find("JrvPatientId: RP-41\n"), std::string::npos) << doc;
  EXPECT_NE(doc.find("JrvStudyModalities: CT CT MR\n"), std::string::npos) << doc;
}

// The list and the map made from it must have the same size: a field sent twice would leave 43 or
// more entries in the list but collapse to one key in the map.
TEST_F(Generation, AllMergeFieldsAreSentOnce) {
  RPconfig cfg;
  RPreportGen gen(&cfg);
  EXPECT_EQ(gen.FillPatient(patient_), 1);
  // A missing visit is accepted and its fields are still sent, as blanks, so that a template
  // naming them shows no leftover placeholder.
  EXPECT_EQ(gen.FillVisit(nullptr), 1);
  EXPECT_EQ(gen.FillStudy(study_), 1);
  std::map<std::string, std::string> fields(gen.Fields().begin(), gen.Fields().end());
  EXPECT_EQ(gen.Fields().size(), 43u);
  EXPECT_EQ(fields.size(), 43u);
  EXPECT_EQ(fields["JrvStudyModalities"], "CT CT MR");
  EXPECT_EQ(fields["JrvPatientHomeTelephone"], "555-0100");
  EXPECT_EQ(fields["JrvPatientWorkTelephone"], " ");
  EXPECT_EQ(fields["JrvStudyUID"], kStudyUid);
  EXPECT_EQ(fields["JrvPatientBirthdate"], "19610704");
  EXPECT_EQ(fields["JrvStudyReadDate"], " ");
  EXPECT_EQ(fields["JrvVisitReferringPhysician"], " ");
  // Two numbers: home and work.
  const char* phones[] = {"555-0100", "555-0199"};
  OBrecordSetInt(patient_, 0xA01B, 2);
  OBrecordSetPointer(patient_, 0xA01C, phones);
  // A second generator starts with an empty field list, so the work number found in it can come
  // from the changed record alone.
  RPreportGen two(&cfg);
  two.FillPatient(patient_);
  std::map<std::string, std::string> f2(two.Fields().begin(), two.Fields().end());
  EXPECT_EQ(f2["JrvPatientWorkTelephone"], "555-0199");
}

// On a connection that anonymises the files it takes, a new report's text carries the values the
// anonymisation writes into its stored file (the tag list of the site, the pseudonym when asked), never
// the patient's own; on any other connection, the patient's own.
TEST_F(Generation, TheMergeOfAnAnonymisingConnectionCarriesTheMaskedValues) {
  auto* set = dynamic_cast<SLconnectionDCD*>(conn_);
  ASSERT_NE(set, nullptr);
  qnzvtest::writeFile(work_ / "identity.txt",
                      "{{JrvPatientName}}^{{JrvPatientFirstName}}|{{JrvPatientId}}|{{JrvPatientBirthdate}}|"
                      "{{JrvPatientHomeTelephone}}|{{JrvStudyAccessionNumber}}|{{JrvStudyModalities}}");
  manager_->GetConfig()->SetTemplatePath((work_ / "identity.txt").string());
  // The pseudonym computed on its own: SHA-1 digest bytes mapped to 0-9, A-Z, a-z.
  const std::string pseudonym = qnzvtest::runPython(
      "import hashlib, string\n"
      "a = string.digits + string.ascii_uppercase + string.ascii_lowercase\n"
      "d = hashlib.sha1(b'RP-41').digest()\n"
      "print(''.join(a[d[i % 20] % 62] for i in range(5)), end='')\n");
  ASSERT_EQ(pseudonym.size(), 5u);
  auto dumped = [](const std::string& file, const char* tag) {
    const std::string out =
        qnzvtest::runCommand("dcmdump +P " + std::string(tag) + " '" + file + "' 2>/dev/null");
    // The dump shows a text value between square brackets. If there is none, the whole output is
    // returned, so a failing comparison shows what the dump said.
    const size_t open = out.find('['), close = out.find(']', open);
    return open == std::string::npos || close == std::string::npos ? out
                                                                   : out.substr(open + 1, close - open - 1);
  };
  const fs::path root = work_ / "root";
  fs::create_directories(root / "etc");
  // The site's tag list is looked up as etc/tagsAnonym.cfg below this folder, so each case can put
  // its own list there without touching the installed one.
  setenv("TAVELIN_ZV_ROOT_FOLDER", root.c_str(), 1);
  const std::string shipped = qnzvtest::readFile(qnzvtest::sourceDir() / "data/tagsAnonym.cfg");
  struct Case {
    bool anonymise;
    int pseudonymise;
    std::string tags;  // the site's tagsAnonym.cfg
    // Masking turns each character into a star but keeps the caret between name parts: ROE^JANE
    // becomes ***^****, and A41 becomes ***. The cases also show that the pseudonym setting has no
    // effect without anonymisation, and that the name is masked even when the site's list does not
    // mention it.
    std::string document, name, id;
  } cases[] = {
      {false, 1, shipped, "ROE^JANE|RP-41|19610704|555-0100|A41|CT CT MR", "ROE^JANE", "RP-41"},
      {true, 0, shipped, "***^****|RP-41|19610704|********|A41|CT CT MR", "***^****", "RP-41"},
      {true, 1, shipped, "***^****|" + pseudonym + "|19610704|********|A41|CT CT MR", "***^****", pseudonym},
      // The birth date and the accession number listed, the telephone not.
      {true, 1, "0010 0030\n0008 0050\n", "***^****|" + pseudonym + "|********|555-0100|***|CT CT MR",
       "***^****", pseudonym},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    qnzvtest::writeFile(root / "etc/tagsAnonym.cfg", c.tags);
    configure(server(), "ASCII");
    // The settings written by configure() hold the reporting section alone, so the pseudonym
    // setting is appended and the file loaded a second time.
    qnzvtest::writeFile(work_ / "AppConfig.ini",
                        qnzvtest::readFile(work_ / "AppConfig.ini") +
                            "[MISC]\nAnonymizePID=" + std::to_string(c.pseudonymise) + "\n");
    ASSERT_TRUE(QnUIappConfig::Instance().Load((work_ / "AppConfig.ini").string()));
    set->Parameters().SetAnonymize(c.anonymise);
    // The stored file is found by its record: once anonymised it is filed under the masked patient.
    auto interpretations = [&] {
      std::set<std::string> out;
      for (const sltest::DumpRecord& r : sltest::dumpRecords(set_ / "DICOMDIR"))
        if (r.type == "INTERPRETATION") out.insert(r.values.at("0004,1500"));
      return out;
    };
    // The new report is the one record whose file is in the list afterwards but not before;
    // reports of earlier cases are still in the set.
    const std::set<std::string> before = interpretations();
    manager_->NewReport();
    ASSERT_TRUE(waitForGenerators());
    EXPECT_TRUE(rptest::Boxes::texts().empty()) << rptest::Boxes::texts()[0].toStdString();
    std::string stored;
    for (const std::string& id : interpretations())
      if (!before.count(id)) stored = id;
    ASSERT_FALSE(stored.empty());
    // File IDs in a DICOMDIR separate their parts with backslashes, which have to become slashes
    // to form a path here.
    std::replace(stored.begin(), stored.end(), '\\', '/');
    // The document as the stored file holds it, and as its viewer was shown it.
    const std::string held = qnzvtest::runPython(
        "import sys, pydicom\n"
        "ds = pydicom.dcmread('" + (set_ / stored).string() + "')\n"
        "sys.stdout.write(ds[0x40091050].value[:ds[0x4009104F].value].decode('latin-1'))\n");
    EXPECT_EQ(held, c.document);
    EXPECT_EQ(qnzvtest::readFile(manager_->LastOpenedPath()), c.document);
    manager_->DeleteTempFiles();
    // The same values as the stored file's own.
    EXPECT_EQ(dumped((set_ / stored).string(), "0010,0010"), c.name);
    EXPECT_EQ(dumped((set_ / stored).string(), "0010,0020"), c.id);
  }
  // The environment belongs to the whole process, so the folder is unset again before other tests
  // run.
  unsetenv("TAVELIN_ZV_ROOT_FOLDER");
  set->Parameters().SetAnonymize(false);
}

// A merge value travels on one line of the request: its carriage returns and line feeds become blanks,
// so a value can neither break its line nor add a line of its own to what the server reads.
TEST_F(Generation, LineBreaksInMergeValuesBecomeBlanks) {
  const char* phones[] = {"555-0100\r\nTemplatePath=/etc/passwd", "one\rtwo\nthree\r\n"};
  OBrecordSetInt(patient_, 0xA01B, 2);
  OBrecordSetPointer(patient_, 0xA01C, phones);
  RPconfig cfg;
  RPreportGen gen(&cfg);
  EXPECT_EQ(gen.FillPatient(patient_), 1);
  std::map<std::string, std::string> fields(gen.Fields().begin(), gen.Fields().end());
  // Carriage return and line feed are replaced one by one, so the pair leaves two blanks before
  // TemplatePath.
  EXPECT_EQ(fields["JrvPatientHomeTelephone"], "555-0100  TemplatePath=/etc/passwd");
  EXPECT_EQ(fields["JrvPatientWorkTelephone"], "one two three  ");

  // The request the server gets: its own lines and one line a field, nothing more.
  const fs::path copy = work_ / "request.copy", script = work_ / "keep-request.sh";
  // This script takes the server's place: it gets the request's path as its first argument, keeps
  // a copy for the checks below and answers Quit, so that no report is stored.
  qnzvtest::writeFile(script, "#!/bin/sh\ncp \"$1\" '" + copy.string() + "'\necho Quit\n");
  fs::permissions(script, fs::perms::owner_all);
  configure(script.string(), "ASCII");
  manager_->NewReport();
  ASSERT_TRUE(waitForGenerators());
  const std::string req = qnzvtest::readFile(copy);
  ASSERT_FALSE(req.empty());
  EXPECT_EQ(req.find('\r'), std::string::npos);
  std::vector<std::string> lines;
  // Splits at line feeds and counts terminated lines, so text after the last line feed would not
  // appear in the list.
  for (size_t at = 0, nl; (nl = req.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(req.substr(at, nl - at));
  // 47 lines in all: 43 fields and four lines of the request's own, among them the template path
  // at the start and the document format at the end. A line break let through from a telephone
  // number would raise the count.
  ASSERT_EQ(lines.size(), 3u + 43u + 1u);
  EXPECT_EQ(lines[0], "TemplatePath=" + (work_ / "template.txt").string());
  int templates = 0;
  // A line counts if it begins with the key. The same text inside the home number does not, since
  // that line begins with Field.
  for (const std::string& l : lines) templates += l.rfind("TemplatePath=", 0) == 0;
  EXPECT_EQ(templates, 1);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Field JrvPatientHomeTelephone=555-0100  TemplatePath=/etc/passwd"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Field JrvPatientWorkTelephone=one two three  "), lines.end());
  EXPECT_EQ(lines.back(), "DocumentFormat");
}

TEST_F(Generation, AnUnavailableStoreIsReportedAndTheDocumentKept) {
  // A study that no connection holds.
  auto* patient = DBallocPatient();
  auto* study = DBallocStudy();
  OBcopyText(patient->patientId, sizeof patient->patientId, "NOWHERE");
  OBcopyText(study->studyInstanceUid, sizeof study->studyInstanceUid, "1.2.826.0.1.99");
  OBcreateLink(2, patient, study);
  study->header.connectionId = 12345;
  // The provider refers to this test's local variables, so it has to be taken back before they go
  // out of scope and before the patient is freed.
  RPmanager::SetCurrentStudyProvider([&]() -> _studyOB* {
    DBaddRef(study);
    DBaddRef(patient);
    return study;
  });
  configure(server(), "ASCII");
  manager_->NewReport();
  ASSERT_TRUE(waitForGenerators());
  ASSERT_EQ(rptest::Boxes::texts().size(), 1u);
  const std::string kept = manager_->LastKeptPath();
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(rptest::Boxes::texts()[0], rptest::message(RP_ERR_STORE, "the study's connection takes no reports", kept.c_str()));
  EXPECT_EQ(fs::path(kept).parent_path(), fs::path(RPmanager::KeptFolder()));
  // The study has no series, and the modality placeholder stays in the text as it was, while the
  // other fields without a value become one blank.
  EXPECT_EQ(qnzvtest::readFile(kept), "Name= |Id=NOWHERE|Born= |Date= |Study= |Acc= |Mod={{JrvStudyModalities}}|Home= |Work= |Visit= \n");
  // The kept document lies outside the temporary files, which are gone by now, so the test has to
  // remove it by itself.
  EXPECT_TRUE(tempFiles().empty());
  fs::remove(kept);
  RPmanager::SetCurrentStudyProvider(nullptr);
  OBobjectFree(patient);
}
