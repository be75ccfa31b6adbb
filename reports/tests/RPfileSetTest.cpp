// New reports written into a copy of a real file set through the selection window: the study chooser,
// the stored records as other DICOM software reads them, the lock, anonymisation and refusals.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <regex>
#include <set>
#include <sstream>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "QnUIappConfig.h"
#include "QnUIconfig.h"
#include "RPtestUtil.h"
#include "SLcolumns.h"
#include "SLconnectionDCD.h"
#include "SLconnectionList.h"
#include "SLdesktop.h"
#include "SLerrors.h"
#include "SLfacade.h"
#include "SLmanager.h"
#include "SYlock.h"

namespace fs = std::filesystem;

namespace {

std::string firstStudyUid(const fs::path& set) {
  for (const sltest::DumpRecord& r : sltest::dumpRecords(set / "DICOMDIR"))
    if (r.type == "STUDY" && r.values.count("0020,000d")) return r.values.at("0020,000d");
  return {};
}

class FileSetReports : public rptest::ManagerTest {
 protected:
  void SetUp() override {
    rptest::ManagerTest::SetUp();
    setenv("XDG_CONFIG_HOME", (work_ / "config").c_str(), 1);
    QnUIconfig::Factory::Instance().SetWriteSuppressed(false);
    fs::copy(sltest::pydicomDicomdirTests(), set_.path(), fs::copy_options::recursive);
    for (const char* other : {"DICOMDIR-bigEnd", "DICOMDIR-empty.dcm", "DICOMDIR-implicit", "DICOMDIR-nooffset",
                              "DICOMDIR-nopatient", "DICOMDIR-reordered"})
      fs::remove(set_ / other);
    studyUid_ = firstStudyUid(set_.path());
    ASSERT_FALSE(studyUid_.empty());
    configure("");
    manager_->GetConfig()->SetTemplatePath("");
    ASSERT_TRUE(SLcreate(&m_, nullptr, false));
    SLsetReportsWanted(m_, 1);  // as the main frame does once the report manager is there
    ASSERT_TRUE(SLopenDicomDirPath(m_, set_.path().c_str()));
    RPmanager::SetCurrentStudyProvider([this]() -> _studyOB* {
      _studyOB* s = nullptr;
      return SLgetCurrentStudy(m_, &s) ? static_cast<_studyOB*>(s) : nullptr;
    });
    RPmanager::SetStudyChangedHandler([this](_studyOB* s) { SLrefreshStudyOfRecord(m_, s); });
  }
  void TearDown() override {
    RPmanager::SetStudyChangedHandler(nullptr);
    rptest::ManagerTest::TearDown();
    if (m_) SLdestroy(m_);
    QnUIappConfig::Instance().Load("/nonexistent/AppConfig.ini");
    unsetenv("XDG_CONFIG_HOME");
  }
  void configure(const std::string& extra) {
    qnzvtest::writeFile(work_ / "AppConfig.ini", "[REPORTING]\nCOMProgID=" + std::string(QNZV_REPORT_SERVER) +
                                                     "\nCOMDocumentFormat=ASCII\n" + extra);
    ASSERT_TRUE(QnUIappConfig::Instance().Load((work_ / "AppConfig.ini").string()));
  }
  SLitem* studyItem() {
    for (auto* r = static_cast<SLitem*>(m_->Desktop()->Tree().GetFirstItem()); r; r = r->Next())
      if (SLitem* s = r->FindByUID(studyUid_.c_str(), OB_TYPE_STUDY)) return s;
    return nullptr;
  }
  // File > New report with the study chosen in the chooser and confirmed with its OK button.
  void newReportForTheStudy() {
    SLitem* study = studyItem();
    ASSERT_NE(study, nullptr);
    bool prompted = false;
    QTimer::singleShot(0, m_, [&] {
      auto* prompt = m_->findChild<QLabel*>("choicePrompt");
      auto* buttons = m_->findChild<QDialogButtonBox*>("choiceButtons");
      prompted = m_->InModal() && prompt && prompt->isVisible() && prompt->text() == QnResString(3782) && buttons &&
                 buttons->isVisible() && buttons->button(QDialogButtonBox::Cancel);
      if (!buttons) return m_->EndModal(0);
      // OK without a study goes on waiting.
      m_->Desktop()->Tree().SelectOnly(study->Parent());
      buttons->button(QDialogButtonBox::Ok)->click();
      prompted = prompted && m_->InModal();
      m_->Desktop()->Tree().SelectOnly(study);
      buttons->button(QDialogButtonBox::Ok)->click();
    });
    manager_->NewReport();
    EXPECT_TRUE(prompted);
    EXPECT_FALSE(m_->findChild<QLabel*>("choicePrompt")->isVisible());
    ASSERT_TRUE(waitForGenerators());
  }
  std::vector<SLitem*> reportItems() {
    std::vector<SLitem*> out;
    if (SLitem* s = studyItem())
      for (SLitem* c = s->FirstChild(); c; c = c->Next())
        if (c->GetObjectType() == OB_TYPE_TEXT) out.push_back(c);
    return out;
  }
  SLconnectionDCD* connection() { return static_cast<SLconnectionDCD*>(m_->CurrentDicomDir()); }

  qnzvtest::TempDir work_, set_;
  std::string studyUid_;
  CSLmanager* m_ = nullptr;
};

// The tags every directory record of a dcmdump listing holds, empty ones and sequences included.
std::vector<std::pair<std::string, std::set<std::string>>> recordTags(const fs::path& dicomdir) {
  std::vector<std::pair<std::string, std::set<std::string>>> out;
  std::istringstream in(qnzvtest::runCommand("dcmdump +L '" + dicomdir.string() + "' 2>/dev/null"));
  const std::regex type(R"re(\(0004,1430\) CS \[([A-Z ]+?)\s*\])re"), tag(R"re(^\s*\(([0-9a-f]{4},[0-9a-f]{4})\))re");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, type)) out.push_back({m[1].str(), {}});
    if (!out.empty() && std::regex_search(line, m, tag)) out.back().second.insert(m[1].str());
  }
  return out;
}

// What pydicom's FileSet makes of the DICOMDIR: one line per instance, its record type and those of
// its ancestors, then its SOP Instance UID. pydicom checks every record's required keys as it reads
// them; this pydicom's table of File ID prefixes lacks the retired RESULTS and INTERPRETATION types
// (a KeyError after the records were read), so they are added to it when it does.
std::string pydicomInstances(const fs::path& dicomdir) {
  return qnzvtest::runPython(
      "from pydicom import dcmread\n"
      "import pydicom.fileset as pf\n"
      "path = '" + dicomdir.string() + "'\n"
      "try:\n"
      "    fs = pf.FileSet(dcmread(path))\n"
      "except KeyError as e:\n"
      "    if e.args[0] not in ('RESULTS', 'INTERPRETATION'):\n"
      "        raise\n"
      "    pf._PREFIXES.update({'RESULTS': 'RE', 'INTERPRETATION': 'IN'})\n"
      "    fs = pf.FileSet(dcmread(path))\n"
      "for i in fs:\n"
      "    n = i.node\n"
      "    print('/'.join(a.record_type for a in reversed(n.ancestors)) + '/' + n.record_type, i.SOPInstanceUID)\n");
}

TEST_F(FileSetReports, ANewReportIsListedUnderItsStudyAndTheSetStaysReadableByOtherSoftware) {
  const size_t before = reportItems().size();
  newReportForTheStudy();
  EXPECT_TRUE(rptest::Boxes::texts().empty()) << rptest::Boxes::texts()[0].toStdString();

  // Under its study, with its title and the day it was written rather than its format's name.
  std::vector<SLitem*> reports = reportItems();
  ASSERT_EQ(reports.size(), before + 1);
  std::string title, format, when;
  SLcolumnText(reports.back()->GetObject(), 0, title);
  SLcolumnText(reports.back()->GetObject(), 1, format);
  SLcolumnText(reports.back()->GetObject(), 2, when);
  EXPECT_EQ(title, QnResString(11015).toStdString());
  EXPECT_EQ(format, "ASCII");
  EXPECT_FALSE(when.empty());
  // And it was opened in its viewer, from a read-only copy holding the server's document.
  ASSERT_FALSE(manager_->LastOpenedPath().empty());
  EXPECT_NE(qnzvtest::readFile(manager_->LastOpenedPath()).find("JrvStudyUID: " + studyUid_), std::string::npos);
  EXPECT_EQ(::access(manager_->LastOpenedPath().c_str(), W_OK) == 0, ::geteuid() == 0);

  EXPECT_FALSE(fs::exists(set_ / "DICOMDIR.lock"));
  const auto* text = SLrecordAs<_textOB>(reports.back()->GetObject());
  const std::string listed = pydicomInstances(set_ / "DICOMDIR");
  EXPECT_NE(listed.find("PATIENT/STUDY/RESULTS/INTERPRETATION " + std::string(text->instanceUid)), std::string::npos)
      << listed;
  EXPECT_EQ(listed.find("Error"), std::string::npos) << listed;

  // Every key the standard asks of the two records, empty where the report gives no value.
  sltest::DumpRecord results, interpretation;
  for (const sltest::DumpRecord& r : sltest::dumpRecords(set_ / "DICOMDIR")) {
    if (r.type == "RESULTS") results = r;
    if (r.type == "INTERPRETATION") interpretation = r;
  }
  std::set<std::string> resultsTags, interpretationTags;
  for (const auto& [type, tags] : recordTags(set_ / "DICOMDIR")) {
    if (type == "RESULTS") resultsTags = tags;
    if (type == "INTERPRETATION") interpretationTags = tags;
  }
  for (const char* tag : {"0004,1511", "0008,0012", "4008,0040", "4009,0010"})
    EXPECT_EQ(resultsTags.count(tag), 1u) << "RESULTS " << tag;
  EXPECT_FALSE(results.values["4008,0040"].empty());
  EXPECT_FALSE(results.values["0008,0012"].empty());
  for (const char* tag : {"4008,0108", "4008,010c", "4008,0115", "4008,0117", "4008,0118", "4009,0010"})
    EXPECT_EQ(interpretationTags.count(tag), 1u) << "INTERPRETATION " << tag;
  EXPECT_FALSE(interpretation.values["4008,0108"].empty());
  EXPECT_EQ(interpretation.values["4008,0115"], QnResString(11015).toStdString());
  EXPECT_EQ(interpretation.values["4009,0010"], "TAVELIN QNZV");
  EXPECT_EQ(results.values["4009,1005"], results.values["0004,1511"]);

  // Another program adds to the set afterwards.
  const std::string made = qnzvtest::runPython(
      "import pydicom\n"
      "ds = pydicom.dcmread('" + (set_ / "77654033/CR1/6154").string() + "')\n"
      "ds.SOPInstanceUID = ds.SOPInstanceUID + '.99'\n"
      "ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID\n"
      "ds.save_as('" + (set_ / "NEWIMG").string() + "')\n"
      "print(ds.SOPInstanceUID, end='')\n");
  int status = -1;
  const std::string out =
      qnzvtest::runCommand("cd '" + set_.path().string() + "' && dcmmkdir --append +D DICOMDIR NEWIMG 2>&1", &status);
  EXPECT_EQ(status, 0) << made << out;
  const std::string after = pydicomInstances(set_ / "DICOMDIR");
  EXPECT_NE(after.find("PATIENT/STUDY/SERIES/IMAGE " + made + "\n"), std::string::npos) << made << "\n" << out << after;
  EXPECT_NE(after.find("PATIENT/STUDY/RESULTS/INTERPRETATION " + std::string(text->instanceUid)), std::string::npos);
}

TEST_F(FileSetReports, AStaleLockIsTakenOverAndALiveOneReportedWithItsHolder) {
  const fs::path lock = set_ / "DICOMDIR.lock";
  // A lock file of a process that no longer runs.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  qnzvtest::writeFile(lock, std::to_string(gone) + "\n");
  newReportForTheStudy();
  EXPECT_TRUE(rptest::Boxes::texts().empty()) << rptest::Boxes::texts()[0].toStdString();
  EXPECT_FALSE(fs::exists(lock));
  const size_t stored = reportItems().size();

  // A process that holds it: the store waits, then says who holds the set, and keeps the document.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    sys::FileLock held(lock.string(), true);
    char c = held.acquire(1000) ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  connection()->GetModel(nullptr, true)->setLockTimeoutMs(200);
  newReportForTheStudy();
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  ASSERT_EQ(rptest::Boxes::texts().size(), 1u);
  QString busy;
  SLformatErrorMessage(busy, SL_ERR_SET_BUSY, {qnArg(set_.path().c_str()), qnArg(("process " + std::to_string(holder)).c_str())});
  EXPECT_EQ(rptest::Boxes::texts()[0],
            rptest::message(RP_ERR_STORE, busy.toStdString().c_str(), manager_->LastKeptPath().c_str()));
  EXPECT_EQ(reportItems().size(), stored);
  fs::remove(manager_->LastKeptPath());
  // The holder's death freed it; its file stays until the next writer takes it over.
  rptest::Boxes::texts().clear();
  newReportForTheStudy();
  EXPECT_TRUE(rptest::Boxes::texts().empty());
  EXPECT_EQ(reportItems().size(), stored + 1);
  EXPECT_FALSE(fs::exists(lock));
}

TEST_F(FileSetReports, AReportOnAnAnonymisingConnectionCarriesTheMaskedIdentityOfAnAddedFile) {
  configure("[MISC]\nAnonymizePID=1\n");
  connection()->Parameters().SetAnonymize(true);
  newReportForTheStudy();
  EXPECT_TRUE(rptest::Boxes::texts().empty()) << rptest::Boxes::texts()[0].toStdString();
  std::string reportFile, original;
  for (const sltest::DumpRecord& r : sltest::dumpRecords(set_ / "DICOMDIR")) {
    if (r.type == "INTERPRETATION") reportFile = r.values.at("0004,1500");
    if (r.type == "IMAGE" && original.empty()) original = r.values.at("0004,1500");
  }
  ASSERT_FALSE(reportFile.empty());
  std::replace(reportFile.begin(), reportFile.end(), '\\', '/');
  std::replace(original.begin(), original.end(), '\\', '/');
  auto identity = [](const fs::path& file) {
    return qnzvtest::runCommand("dcmdump +P 0010,0010 +P 0010,0020 '" + file.string() + "' 2>/dev/null");
  };
  // The known answer: an image of the same patient added through the same connection.
  ASSERT_EQ(connection()->AddDicomFile((set_ / original).c_str(), false, nullptr), 0);
  std::string added;
  for (const sltest::DumpRecord& r : sltest::dumpRecords(set_ / "DICOMDIR"))
    if (r.type == "IMAGE") added = r.values.at("0004,1500");
  std::replace(added.begin(), added.end(), '\\', '/');
  const std::string masked = identity(set_ / added), stored = identity(set_ / reportFile);
  EXPECT_NE(masked, identity(set_ / original));
  const size_t nl = masked.find('\n');
  ASSERT_NE(nl, std::string::npos);
  // Same masked name and ID lines (the dump's value columns).
  EXPECT_EQ(stored, masked) << stored << "\n---\n" << masked;
  // And so does the report's text, which shows neither the patient's own name nor ID.
  auto values = [](const std::string& dump) {
    std::vector<std::string> out;
    for (size_t at = 0; (at = dump.find('[', at)) != std::string::npos; ++at)
      out.push_back(dump.substr(at + 1, dump.find(']', at) - at - 1));
    return out;
  };
  const std::vector<std::string> own = values(identity(set_ / original)), shown = values(masked);
  ASSERT_EQ(own.size(), 2u);
  ASSERT_EQ(shown.size(), 2u);
  const std::string doc = qnzvtest::readFile(manager_->LastOpenedPath());
  EXPECT_NE(doc.find("JrvPatientName: " + shown[0].substr(0, shown[0].find('^')) + "\n"), std::string::npos)
      << doc;
  EXPECT_NE(doc.find("JrvPatientFirstName: " + shown[0].substr(shown[0].find('^') + 1) + "\n"),
            std::string::npos)
      << doc;
  EXPECT_NE(doc.find("JrvPatientId: " + shown[1] + "\n"), std::string::npos) << doc;
  EXPECT_EQ(doc.find(own[0].substr(0, own[0].find('^'))), std::string::npos) << doc;
  EXPECT_EQ(doc.find(own[1]), std::string::npos) << doc;
}

TEST_F(FileSetReports, NothingIsWrittenIntoASetOnAReadOnlyFolder) {
  const std::string before = qnzvtest::readFile(set_ / "DICOMDIR");
  const fs::path ro = work_ / "ro";
  fs::create_directory(ro);
  bool mounted = false;
  if (::geteuid() == 0) {
    mounted = ::mount(set_.path().c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
              ::mount(nullptr, ro.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    if (!mounted) GTEST_SKIP() << "no read-only bind mount can be made here";
  } else {
    fs::copy(set_.path(), ro, fs::copy_options::recursive);
    fs::permissions(ro, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  }
  ASSERT_TRUE(SLopenDicomDirPath(m_, ro.c_str()));
  for (auto* r = static_cast<SLitem*>(m_->Desktop()->Tree().GetFirstItem()); r; r = r->Next()) ASSERT_EQ(r->GetConnection(), m_->CurrentDicomDir());
  newReportForTheStudy();
  ASSERT_EQ(rptest::Boxes::texts().size(), 1u);
  QString refused;
  SLformatErrorMessage(refused, SL_ERR_READ_ONLY_SET, {qnArg(ro.c_str())});
  EXPECT_EQ(rptest::Boxes::texts()[0],
            rptest::message(RP_ERR_STORE, refused.toStdString().c_str(), manager_->LastKeptPath().c_str()));
  EXPECT_FALSE(fs::exists(ro / "DICOMDIR.lock"));
  EXPECT_EQ(qnzvtest::readFile(ro / "DICOMDIR"), before);
  fs::remove(manager_->LastKeptPath());
  if (mounted) {
    SLdestroy(m_);
    m_ = nullptr;
    ::umount2(ro.c_str(), MNT_DETACH);
  } else {
    fs::permissions(ro, fs::perms::owner_write, fs::perm_options::add);
  }
}

}  // namespace
