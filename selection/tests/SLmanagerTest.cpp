// The selection window over real file sets: opening a folder and URIs through the facade, the modal
// choice of a study, its settings and commands, and the automatic connection of removable media.
#include <gtest/gtest.h>

#include <QDialogButtonBox>

#include <QLabel>

#include <QTabBar>
#include <QTimer>

#include <set>

#include "OBaccess.h"
#include "OBobjects.h"
#include "QnShell.h"
#include "QnUIconfig.h"
#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLdesktop.h"
#include "SLdisplayConfig.h"
#include "SLfacade.h"
#include "SLmanager.h"
#include "SLtestUtil.h"

namespace {

using namespace sltest;

std::string text(const void* record, int32_t id) {
  char b[256] = {0};
  OBrecordGetText(record, id, b, sizeof b);
  return b;
}

// The Patient IDs of the desktop's shown patient rows.
std::set<std::string> patientIds(CSLmanager* m) {
  std::set<std::string> out;
  for (auto* i = static_cast<SLitem*>(m->Desktop()->Tree().GetFirstItem()); i; i = i->Next())
    if (i->IsShown()) out.insert(text(i->GetObject(), 0xA000));
  return out;
}

std::vector<SLitem*> roots(CSLmanager* m) {
  std::vector<SLitem*> out;
  for (auto* i = static_cast<SLitem*>(m->Desktop()->Tree().GetFirstItem()); i; i = i->Next()) out.push_back(i);
  return out;
}

// What dcmdump lists of a file set.
struct Listing {
  std::set<std::string> patients;
  std::map<std::string, int> seriesOfStudy;  // study UID -> series records under it
  std::string firstStudy;
};
Listing listing(const fs::path& folder) {
  Listing l;
  std::string study;
  for (const DumpRecord& r : dumpRecords(folder / "DICOMDIR")) {
    if (r.type == "PATIENT") l.patients.insert(r.values.count("0010,0020") ? r.values.at("0010,0020") : "");
    if (r.type == "STUDY") {
      study = r.values.count("0020,000d") ? r.values.at("0020,000d") : "";
      l.seriesOfStudy[study] = 0;
      if (l.firstStudy.empty()) l.firstStudy = study;
    }
    if (r.type == "SERIES") ++l.seriesOfStudy[study];
  }
  return l;
}

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    QnUIconfig::Factory::Instance().SetWriteSuppressed(false);
  }
  void TearDown() override {
    if (m_) SLdestroy(m_);
    CSLmanager::SetDriveEnumerator(nullptr);
    unsetenv("XDG_CONFIG_HOME");
  }
  CSLmanager* make() {
    EXPECT_TRUE(SLcreate(&m_, nullptr, false));
    return m_;
  }
  int connectionCount() { return SLconnectionList::GetInstance()->Count(); }
  uint32_t setting(const char* name) {
    QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
    uint32_t v = 12345;
    if (reg) reg->ReadDword(kSLsettingsKey, name, v);
    return v;
  }
  qnzvtest::TempDir dir_;
  CSLmanager* m_ = nullptr;
  BoxCounter anyBox_;  // no box may wait for an answer
};

TEST_F(ManagerTest, AFolderShowsItsPatientsAndASecondCallMakesASecondConnection) {
  const fs::path set = pydicomDicomdirTests();
  const Listing expected = listing(set);
  ASSERT_FALSE(expected.patients.empty());
  CSLmanager* m = make();
  EXPECT_FALSE(m->isVisible());
  const int before = connectionCount();
  ASSERT_TRUE(SLopenDicomDirPath(m, set.c_str()));
  EXPECT_TRUE(SLisVisible(m));
  EXPECT_EQ(patientIds(m), expected.patients);
  EXPECT_EQ(connectionCount(), before + 1);
  SLconnection* first = m->CurrentDicomDir();
  ASSERT_TRUE(SLopenDicomDirPath(m, set.c_str()));
  EXPECT_EQ(connectionCount(), before + 2);
  EXPECT_NE(m->CurrentDicomDir(), first);
  // The refresh rebuilt the tree from the new connection: each patient once.
  EXPECT_EQ(roots(m).size(), expected.patients.size());
  for (SLitem* r : roots(m)) EXPECT_EQ(r->GetConnection(), m->CurrentDicomDir());
  EXPECT_FALSE(SLopenDicomDirPath(m, (dir_ / "nothing-here").c_str()));
}

TEST_F(ManagerTest, UrisOpenStudiesAndAnswerTheirCodesWithOrWithoutBoxes) {
  const fs::path set = pydicomDicomdirTests();
  const Listing expected = listing(set);
  CSLmanager* m = make();
  ASSERT_TRUE(SLopenDicomDirPath(m, set.c_str()));
  // A study named by UID: its item is there with every series dcmdump lists under it.
  for (const auto& [uid, seriesCount] : expected.seriesOfStudy) {
    BoxCounter::count() = 0;
    EXPECT_EQ(SLopenUri(m, ("dicomdir:" + set.string() + "/studyUID/" + uid).c_str(), false, false), 0) << uid;
    EXPECT_EQ(BoxCounter::count(), 0);
    SLitem* study = nullptr;
    for (SLitem* r : roots(m))
      if (!study) study = r->FindByUID(uid.c_str(), OB_TYPE_STUDY);
    ASSERT_NE(study, nullptr) << uid;
    int series = 0;
    for (SLitem* s = study->FirstChild(); s; s = s->Next()) series += s->GetObjectType() == OB_TYPE_SERIES;
    EXPECT_EQ(series, seriesCount) << uid;
  }
  // Each refusal is named in its message: the URI, or the folder that is not there or holds no file set.
  fs::create_directories(dir_ / "no-set");
  struct Case {
    std::string uri;
    int code;
    std::string named;
  } cases[] = {
      {"dicomdir:" + set.string() + "/studyUID/1.2.3.4.5.6.7.8.9", -30, "1.2.3.4.5.6.7.8.9"},
      {"dicomdir:" + set.string() + "/PID/NO-SUCH-ID", -29, "NO-SUCH-ID"},
      {"nonsense", -73, "nonsense"},
      {"dicomdir:" + set.string() + "/StudyUID/1.2", -73, "StudyUID/1.2"},
      {"dicomdir:" + (dir_ / "unknown").string() + "/studyUID/1.2", -90, (dir_ / "unknown").string()},
      {"dicomdir:" + (dir_ / "no-set").string() + "/studyUID/1.2", -91, (dir_ / "no-set").string()},
      {"dicomdir:" + (dir_ / "no-set").string(), -91, (dir_ / "no-set").string()},
      {"file:" + (set / "DICOMDIR").string(), -1, ""},
  };
  for (const Case& c : cases) {
    {
      BoxCounter::count() = 0;
      EXPECT_EQ(SLopenUri(m, c.uri.c_str(), false, false), c.code) << c.uri;
      EXPECT_EQ(BoxCounter::count(), 0) << c.uri;
      EXPECT_TRUE(m->LastErrorText().contains(QString::fromStdString(c.named))) << m->LastErrorText().toStdString();
    }
    if (c.code != -1) {
      BoxCounter::count() = 0;
      EXPECT_EQ(SLopenUri(m, c.uri.c_str(), true, false), c.code) << c.uri;
      EXPECT_EQ(BoxCounter::count(), 1) << c.uri;
      EXPECT_TRUE(BoxCounter::last().contains(QString::fromStdString(c.named))) << BoxCounter::last().toStdString();
    }
  }
}

TEST_F(ManagerTest, AUriOfAFileSetNotYetConnectedConnectsIt) {
  const fs::path set = pydicomDicomdirTests();
  const Listing expected = listing(set);
  CSLmanager* m = make();
  const int before = connectionCount();
  EXPECT_EQ(SLopenUri(m, ("dicomdir:" + set.string() + "/studyUID/" + expected.firstStudy).c_str(), false, false), 0);
  EXPECT_EQ(connectionCount(), before + 1);
  ASSERT_FALSE(roots(m).empty());
}

TEST_F(ManagerTest, ModalSelectAnswersTheChosenStudyWithReferencesOrNothing) {
  const fs::path set = pydicomDicomdirTests();
  const Listing expected = listing(set);
  CSLmanager* m = make();
  ASSERT_TRUE(SLopenDicomDirPath(m, set.c_str()));
  // Closing the window answers nothing.
  QTimer::singleShot(0, m, [m] { m->close(); });
  _studyOB* study = reinterpret_cast<_studyOB*>(1);
  EXPECT_FALSE(SLgetCurrentStudy(m, &study));
  EXPECT_EQ(study, nullptr);
  EXPECT_FALSE(m->InModal());

  // Choosing a study (a double click on it) answers it with one more reference on it and its patient.
  SLitem* item = nullptr;
  for (SLitem* r : roots(m))
    if (!item) item = r->FindByUID(expected.firstStudy.c_str(), OB_TYPE_STUDY);
  ASSERT_NE(item, nullptr);
  auto* record = SLrecordAs<_studyOB>(item->GetObject());
  const int studyRefs = record->header.refCount, patientRefs = record->patient->header.refCount;
  QTimer::singleShot(0, m, [m, item] {
    EXPECT_TRUE(m->InModal());
    EXPECT_EQ(m->ModalWantedType(), OB_TYPE_STUDY);
    auto* prompt = m->findChild<QLabel*>("choicePrompt");
    auto* buttons = m->findChild<QDialogButtonBox*>("choiceButtons");
    ASSERT_TRUE(prompt && buttons);
    // Laid out while the window is hidden, as the choice does before it shows the window again: the
    // prompt above the tree and the buttons below it take the window's size, none over the other.
    m->hide();
    m->resize(m->width() + 160, m->height() + 120);
    m->Layout(false);
    EXPECT_EQ(prompt->width(), m->width() - 20);
    EXPECT_NEAR(buttons->geometry().bottom(), m->height() - 7, 2);
    m->show();
    EXPECT_GE(prompt->height(), prompt->heightForWidth(prompt->width()));
    EXPECT_FALSE(prompt->geometry().intersects(buttons->geometry()));
    EXPECT_GT(buttons->geometry().top(), m->height() / 2);
    EXPECT_LE(buttons->geometry().bottom(), m->height());
    // The patient's row fills the lower pane with its studies.
    m->Desktop()->Tree().SelectOnly(item->Parent());
    m->Desktop()->Tree().SelectOnly(item);
    EXPECT_TRUE(item->IsSelected());
    m->Desktop()->OnDoubleClick(item);
  });
  ASSERT_TRUE(SLgetCurrentStudy(m, &study));
  EXPECT_EQ(study, record);
  EXPECT_EQ(record->header.refCount, studyRefs + 1);
  EXPECT_EQ(record->patient->header.refCount, patientRefs + 1);
  EXPECT_EQ(m->windowTitle(), QnResString(3117));
  OBobjectFree(record->patient);
  OBobjectFree(record);
}

TEST_F(ManagerTest, SettingsCommandsAndTabs) {
  {
    QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
    ASSERT_TRUE(reg);
    reg->WriteDword(kSLsettingsKey, "Image Level", 0);
    reg->WriteString(kSLsettingsKey, "Dialog Size", "300^500");
  }
  CSLmanager* m = make();
  EXPECT_EQ(m->GetImageLevel(), 1);  // a stored 0 gives 1
  EXPECT_EQ(m->size(), QSize(500, 300));
  bool enabled = false, checked = false;
  m->UpdateCommand(35064, &enabled, &checked);
  EXPECT_TRUE(checked);
  ASSERT_TRUE(m->OnCommand(35065));
  EXPECT_TRUE(SLisStudyLevel(m));
  EXPECT_EQ(setting("Image Level"), 4u);
  m->UpdateCommand(35065, &enabled, &checked);
  EXPECT_TRUE(checked);
  m->UpdateCommand(35064, &enabled, &checked);
  EXPECT_FALSE(checked);
  // Keep Opened: written 1, then 0; a new window starts with it off.
  EXPECT_FALSE(m->GetKeepOpened());
  m->OnCommand(35137);
  EXPECT_EQ(setting("Keep Opened"), 1u);
  m->OnCommand(35137);
  EXPECT_EQ(setting("Keep Opened"), 0u);
  m->OnCommand(35137);
  m->UpdateCommand(35016, &enabled, &checked);
  EXPECT_FALSE(enabled);
  SLdestroy(m_);
  m_ = nullptr;
  m = make();
  EXPECT_FALSE(m->GetKeepOpened());
  EXPECT_EQ(m->GetImageLevel(), 4);

  // The optional tab of kind 0 goes before the desktop once; selecting any tab selects the first.
  ASSERT_EQ(m->TabCount(), 1);
  SLdisplayConfig* cfg = SLdisplayConfig::Instance();
  cfg->NotifyChanged(3 | (1 << 8));
  cfg->NotifyChanged(3 | (1 << 8));
  EXPECT_EQ(m->TabCount(), 2);
  EXPECT_EQ(m->TabKindAt(0), CSLmanager::TabOptional0);
  EXPECT_EQ(m->TabKindAt(1), CSLmanager::TabDesktop);
  m->Tabs()->setCurrentIndex(1);
  EXPECT_EQ(m->Tabs()->currentIndex(), 0);
  EXPECT_TRUE(m->Desktop()->isVisibleTo(m));
  cfg->NotifyChanged(3);
  EXPECT_EQ(m->TabCount(), 1);
  EXPECT_EQ(m->TabKindAt(5), CSLmanager::TabDesktop);
  cfg->Release();

  // Hiding through the command and showing again.
  SLshowWindow(m);
  EXPECT_TRUE(SLisVisible(m));
  m->OnCommand(35022);
  EXPECT_FALSE(SLisVisible(m));
  // Entries without a file connection change nothing.
  EXPECT_EQ(SLopenFile(m, "/tmp/x.dcm", 0), -1);
  SLimportFiles(m, nullptr);
  EXPECT_TRUE(roots(m).empty());
}

TEST_F(ManagerTest, WithoutADialogSizeTheWindowIsThreeQuartersOfScreenZero) {
  CSLmanager* m = make();
  const QnRect r = QnScreenRect(0);
  EXPECT_EQ(m->width(), r.width() * 3 / 4);
  EXPECT_EQ(m->height(), r.height() * 3 / 4);
  SLdestroy(m_);
  {
    QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
    reg->WriteString(kSLsettingsKey, "Dialog Size", "300x500");
  }
  m = make();
  EXPECT_EQ(m->size(), QSize(450, 350));
}

// ---------------------------------------------------------------- removable media

class AutoConnectTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    drive_ = dir_ / "media" / "cdrom";
    fs::create_directories(drive_);
    CSLmanager::SetDriveEnumerator([this] {
      std::vector<SLmediaDrive> drives;
      SLmediaDrive fixed;
      fixed.root = (dir_ / "fixed").string() + "/";
      drives.push_back(fixed);  // neither removable nor optical: never scanned
      SLmediaDrive cd;
      cd.root = drive_.string() + "/";
      cd.optical = true;
      drives.push_back(cd);
      return drives;
    });
  }
  // Puts a medium (a copy of a file set) into the drive.
  void insert(const fs::path& set) {
    fs::remove_all(drive_);
    fs::create_directories(drive_);
    fs::copy(set, drive_, fs::copy_options::recursive);
  }
  fs::path drive_;
};

TEST_F(AutoConnectTest, AMediumLoadsOnceAndASwappedOneResetsTheConnection) {
  const fs::path first = pydicomDicomdirTests();
  const fs::path second = testdata("dicomdir/mixed_pr_ko_sr");
  const Listing a = listing(first), b = listing(second);
  ASSERT_NE(a.patients, b.patients);
  // A fixed disk holding a file set is not a medium.
  fs::create_directories(dir_ / "fixed");
  fs::copy(first, dir_ / "fixed", fs::copy_options::recursive);
  CSLmanager* m = make();
  {
    BoxCounter::count() = 0;
    EXPECT_FALSE(SLautoConnect(m));
    EXPECT_EQ(BoxCounter::count(), 1);  // no medium with a file set
  }
  insert(first);
  ASSERT_TRUE(SLautoConnect(m));
  EXPECT_TRUE(SLisVisible(m));
  EXPECT_EQ(patientIds(m), a.patients);
  ASSERT_EQ(m->AutoConnections().size(), 1u);
  const CSLmanager::AutoConnection& entry = *m->AutoConnections()[0];
  EXPECT_EQ(entry.digest, qnzvtest::runCommand("md5sum '" + (drive_ / "DICOMDIR").string() + "' | cut -c1-32 | tr a-f A-F | tr -d '\\n'"));
  const size_t rows = roots(m).size();
  // Again without a change: loaded once.
  ASSERT_TRUE(SLautoConnect(m));
  EXPECT_EQ(roots(m).size(), rows);
  EXPECT_EQ(m->AutoConnections().size(), 1u);

  // The medium is swapped: the old patients go, the connection reads the new file set.
  insert(second);
  ASSERT_TRUE(SLautoConnect(m));
  std::set<std::string> shown;
  for (SLitem* r : roots(m))
    if (r->IsShown()) shown.insert(text(r->GetObject(), 0xA000));
  EXPECT_EQ(shown, b.patients);
  EXPECT_EQ(m->AutoConnections().size(), 1u);

  // After a refresh the same medium loads again, without a reset; a medium swapped while refreshed
  // still counts as a change.
  SLshow(m, 0);
  EXPECT_TRUE(roots(m).empty());
  insert(first);
  ASSERT_TRUE(SLautoConnect(m));
  EXPECT_EQ(patientIds(m), a.patients);
}

TEST_F(AutoConnectTest, AMountTableChangeConnectsAMediumQuietly) {
  CSLmanager* m = make();
  {
    BoxCounter::count() = 0;
    m->OnMountTableChanged();
    EXPECT_EQ(BoxCounter::count(), 0);
    EXPECT_TRUE(m->AutoConnections().empty());
  }
  insert(pydicomDicomdirTests());
  m->OnMountTableChanged();
  EXPECT_EQ(m->AutoConnections().size(), 1u);
  EXPECT_FALSE(roots(m).empty());
}

}  // namespace

namespace {

// ISO images loop-mounted where the machine can, presented as an optical drive.
TEST_F(ManagerTest, OpticalImagesLoadAndASwappedImageResetsTheConnection) {
  const fs::path first = pydicomDicomdirTests(), second = testdata("dicomdir/mixed_pr_ko_sr");
  const Listing a = listing(first), b = listing(second);
  const fs::path mnt = dir_ / "mnt";
  fs::create_directories(mnt);
  int status = 0;
  for (const auto& [set, iso] : {std::pair{first, dir_ / "a.iso"}, std::pair{second, dir_ / "b.iso"}}) {
    qnzvtest::runCommand("genisoimage -quiet -R -J -o '" + iso.string() + "' '" + set.string() + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << "genisoimage failed for " << set;
  }
  auto mount = [&](const fs::path& iso) {
    const std::string out = qnzvtest::runCommand("mount -o loop,ro '" + iso.string() + "' '" + mnt.string() + "' 2>&1", &status);
    return status == 0 ? std::string() : out;
  };
  const std::string refused = mount(dir_ / "a.iso");
  if (!refused.empty()) GTEST_SKIP() << "this machine cannot loop-mount an ISO image: " << refused;
  struct Unmount {
    fs::path at;
    ~Unmount() { qnzvtest::runCommand("umount '" + at.string() + "' 2>/dev/null"); }
  } unmount{mnt};
  CSLmanager::SetDriveEnumerator([&] {
    SLmediaDrive cd;
    cd.root = mnt.string() + "/";
    cd.optical = true;
    return std::vector<SLmediaDrive>{cd};
  });
  CSLmanager* m = make();
  ASSERT_TRUE(SLautoConnect(m));
  EXPECT_EQ(patientIds(m), a.patients);
  ASSERT_TRUE(SLautoConnect(m));
  EXPECT_EQ(roots(m).size(), a.patients.size());
  qnzvtest::runCommand("umount '" + mnt.string() + "'");
  ASSERT_EQ(mount(dir_ / "b.iso"), "");
  ASSERT_TRUE(SLautoConnect(m));
  EXPECT_EQ(patientIds(m), b.patients);
  EXPECT_EQ(m->AutoConnections().size(), 1u);
}

}  // namespace
