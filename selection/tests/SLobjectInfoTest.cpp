// Information sheets: ages, the read-only view of a file-set patient, edits of weights and units, the
// patient page's values, and the access to the diagnostic page.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "OBaccess.h"
#include "OBobjects.h"
#include "QnUIconfig.h"
#include "QnUIunits.h"
#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLdisplayConfig.h"
#include "SLobjectInfo.h"
#include "SLsettings.h"
#include "SLrecords.h"
#include "SLtestUtil.h"

namespace {

using namespace sltest;

std::string text(const void* record, int32_t id) {
  char b[512] = {0};
  OBrecordGetText(record, id, b, sizeof b);
  return b;
}

void type(QWidget* w, const QString& s) {
  w->setFocus();
  for (QChar c : s) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
}

void clearAndType(QLineEdit* e, const QString& s) {
  e->selectAll();
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(e, &del);
  type(e, s);
}

TEST(AgeText, UnitsAndDetails) {
  app();
  struct Case {
    QDate birth, reference;
    int number, singular, plural;
    int detail;  // -1: no detail part
  } cases[] = {
      {{2000, 1, 1}, {2000, 1, 20}, 19, 3543, 3539, -1},
      {{2000, 1, 1}, {2000, 1, 2}, 1, 3543, 3539, -1},
      {{2000, 1, 1}, {2000, 1, 1}, 0, 3543, 3539, -1},
      {{2000, 1, 1}, {2000, 1, 29}, 28, 3543, 3539, -1},
      {{2000, 1, 1}, {2000, 1, 30}, 4, 3544, 3540, 1},
      {{2000, 1, 31}, {2000, 3, 1}, 4, 3544, 3540, 2},
      {{2000, 1, 1}, {2000, 7, 15}, 6, 3545, 3541, 14},
      {{2000, 3, 15}, {2002, 3, 10}, 23, 3545, 3541, 23},
      {{2000, 3, 15}, {2002, 3, 15}, 2, 3546, 3542, -1},
      {{2000, 5, 10}, {2001, 4, 9}, 10, 3545, 3541, 30},
      {{1950, 6, 1}, {2026, 5, 31}, 75, 3546, 3542, -1},
  };
  for (const Case& c : cases) {
    const QString unit = QString::number(c.number) + QLatin1Char(' ') + QnResString(c.number < 2 ? c.singular : c.plural);
    EXPECT_EQ(SLageText(c.reference, c.birth, false), unit) << c.birth.toString().toStdString() << " " << c.reference.toString().toStdString();
    const QString detailed = c.detail < 0 ? unit
                                          : unit + QStringLiteral(" %1 ").arg(c.detail) + QnResString(c.detail < 2 ? 3543 : 3539);
    EXPECT_EQ(SLageText(c.reference, c.birth, true), detailed) << c.birth.toString().toStdString();
  }
  EXPECT_TRUE(SLageText({2000, 1, 1}, {2000, 1, 2}, false).isEmpty());  // born after the reference
  EXPECT_TRUE(SLageText({2000, 1, 1}, QDate(), false).isEmpty());
  EXPECT_FALSE(SLparseDate("32-JAN-2000").isValid());
  EXPECT_EQ(SLparseDate("15-MAR-2000"), QDate(2000, 3, 15));
  EXPECT_TRUE(SLisDateFormatName("%Y-%m-%d"));
  EXPECT_FALSE(SLisDateFormatName("%Y-%m-%d "));
}

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    unsetenv("ZV_DISPLAY_INFO_LEVEL");
    QnUIconfig::Factory::Instance().SetWriteSuppressed(false);
    reloadUnits();
    list_ = SLconnectionList::GetInstance();
    list_->AddRef();
  }
  void TearDown() override {
    for (void* r : records_) OBobjectFree(r);
    list_->Release();
    unsetenv("ZV_DISPLAY_INFO_LEVEL");
    unsetenv("XDG_CONFIG_HOME");
    reloadUnits();
  }
  // The first patient of pydicom's file set, with its studies.
  _patientOB* filesetPatient() {
    SLconnection* c = list_->CreateTemporaryDicomDir(pydicomDicomdirTests().c_str());
    EXPECT_NE(c, nullptr);
    if (!c) return nullptr;
    OBheader* chain = nullptr;
    int n = 0;
    EXPECT_EQ(c->QueryPatients(nullptr, &chain, &n, nullptr), 0);
    auto* p = SLrecordAs<_patientOB>(chain);
    if (!p) return nullptr;
    if (auto* rest = p->header.next) {
      p->header.next = nullptr;
      rest->prev = nullptr;
      DBfreeList(rest);
    }
    OBheader* studies = nullptr;
    EXPECT_EQ(c->ListStudies(p, &studies, &n, nullptr), 0);
    records_.push_back(p);
    return p;
  }
  // A study and its patient of a database connection (whose fields are all editable).
  _studyOB* madeStudy(int32_t grams) {
    auto* p = DBcreatePatient();
    auto* s = DBcreateStudy();
    uint16_t id = 0;
    EXPECT_EQ(DBallocConnectionId(0, &id), 0);
    p->header.connectionId = s->header.connectionId = int16_t(id);
    OBrecordSetText(p, 0xA001, "DOE");
    OBrecordSetText(p, 0xA000, "ID7");
    SLlinkRecords(SLheader(p), SLheader(s));
    OBrecordSetInt(s, 0xA834, grams);
    OBrecordSetText(s, 0xA823, "read");
    records_.push_back(p);
    return s;
  }
  qnzvtest::TempDir dir_;
  SLconnectionList* list_ = nullptr;
  std::vector<void*> records_;
};

TEST_F(SheetTest, AFileSetPatientShowsReadOnlyWithoutMedicalPageOrOk) {
  _patientOB* p = filesetPatient();
  ASSERT_NE(p, nullptr);
  CSLpatientInfo sheet(p, false, 0, 0, nullptr);
  ASSERT_TRUE(sheet.Prepare());
  EXPECT_FALSE(sheet.HasMedicalPage());
  EXPECT_EQ(sheet.Pages()->count(), 1);
  EXPECT_FALSE(sheet.OkButton()->isVisibleTo(&sheet));
  EXPECT_EQ(sheet.DiagnosticPage(), nullptr);
  CSLpatientIdentification* page = sheet.Identification();
  int fields = 0;
  for (QLineEdit* e : page->findChildren<QLineEdit*>())
    if (e->objectName().startsWith(QLatin1Char('c'))) {
      ++fields;
      EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
    }
  EXPECT_EQ(fields, 13);
  for (int id : {3100, 3102, 3103}) EXPECT_FALSE(page->Control(id)->isEnabled()) << id;
  EXPECT_EQ(static_cast<QLineEdit*>(page->Control(3096))->text().toStdString(), std::string(p->patientId));
  // The title names the record's connection.
  SLconnection* c = list_->FindById(p->header.connectionId);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(sheet.windowTitle(), QnResFormat(3131, c->GetDisplayName().c_str()));
  // OK does nothing in view mode; the record is unchanged.
  const std::string family = p->familyName;
  sheet.PressOK();
  EXPECT_EQ(sheet.Result(), 0);
  EXPECT_EQ(std::string(p->familyName), family);
}

TEST_F(SheetTest, StudyWeightIsStoredInWholeGramsAndUnitsRewriteOnlyTheText) {
  ASSERT_TRUE(setWeightUnit(WEIGHT_KG));
  _studyOB* s = madeStudy(0);
  {
    CSLstudyInfo sheet(s, false, 0, 0, nullptr);
    sheet.SetMode(CSLobjectInfo::ModeModify);
    sheet.SetSaveToConnection(0);
    ASSERT_TRUE(sheet.Prepare());
    CSLstudyIdentification* page = sheet.Identification();
    auto* weight = static_cast<QLineEdit*>(page->Control(3124));
    ASSERT_FALSE(weight->isReadOnly());
    clearAndType(weight, QStringLiteral("70.5"));
    EXPECT_TRUE(page->modified);
    // The status "read" in lower case is none of the words: the box shows the first.
    EXPECT_EQ(static_cast<QComboBox*>(page->Control(3294))->currentIndex(), 0);
    EXPECT_FALSE(page->Control(3294)->isEnabled());
    sheet.OkButton()->click();
    EXPECT_EQ(sheet.Result(), IDOK);
  }
  int32_t grams = 0;
  OBrecordGet(s, 0xA834, &grams);
  EXPECT_EQ(grams, 70500);
  EXPECT_EQ(text(s, 0xA823), "CREATED");  // OK keeps what the sheet showed

  CSLstudyInfo sheet(s, false, 0, 0, nullptr);
  sheet.SetMode(CSLobjectInfo::ModeModify);
  sheet.SetSaveToConnection(0);
  ASSERT_TRUE(sheet.Prepare());
  CSLstudyIdentification* page = sheet.Identification();
  auto* weight = static_cast<QLineEdit*>(page->Control(3124));
  EXPECT_EQ(weight->text().toStdString(), formatWeight(WEIGHT_KG, 70.5));
  static_cast<QComboBox*>(page->Control(3503))->setCurrentIndex(WEIGHT_LB);
  EXPECT_EQ(weight->text().toStdString(), formatWeight(WEIGHT_LB, convertWeight(WEIGHT_KG, WEIGHT_LB, 70.5)));
  EXPECT_EQ(getWeightUnit(), WEIGHT_LB);
  OBrecordGet(s, 0xA834, &grams);
  EXPECT_EQ(grams, 70500);
  sheet.PressCancel();
  OBrecordGet(s, 0xA834, &grams);
  EXPECT_EQ(grams, 70500);
}

TEST_F(SheetTest, PatientPageSexAndTelephones) {
  _studyOB* s = madeStudy(1000);
  _patientOB* p = s->patient;
  OBrecordSetText(p, 0xA009, "O");
  const char* phones[] = {"111", "222", "333"};
  OBpatientVaSet(p, 0xA01B, 3, 0xA01C, phones, 0);
  OBrecordSetText(p, 0xA007, "15-MAR-2000");
  CSLpatientInfo sheet(p, false, 0, 0, nullptr);
  sheet.SetMode(CSLobjectInfo::ModeModify);
  sheet.SetSaveToConnection(0);
  ASSERT_TRUE(sheet.Prepare());
  CSLpatientIdentification* page = sheet.Identification();
  EXPECT_FALSE(static_cast<QRadioButton*>(page->Control(3102))->isChecked());
  EXPECT_FALSE(static_cast<QRadioButton*>(page->Control(3103))->isChecked());
  EXPECT_EQ(static_cast<QLineEdit*>(page->Control(3109))->text(), QStringLiteral("111"));
  EXPECT_EQ(static_cast<QLineEdit*>(page->Control(3111))->text(), QStringLiteral("222"));
  EXPECT_EQ(page->AgeLabelText(), QnResString(303718) + SLageFromNow(QDate(2000, 3, 15)));
  EXPECT_TRUE(sheet.HasMedicalPage());
  EXPECT_FALSE(static_cast<QLineEdit*>(page->Control(3105))->isReadOnly());
  EXPECT_FALSE(static_cast<QLineEdit*>(page->Control(3082))->isReadOnly());
  clearAndType(static_cast<QLineEdit*>(page->Control(3082)), QStringLiteral("ROE"));
  sheet.OkButton()->click();
  EXPECT_EQ(sheet.Result(), IDOK);
  EXPECT_EQ(text(p, 0xA001), "ROE");
  EXPECT_EQ(text(p, 0xA009), "O");
  EXPECT_EQ(p->telephoneCount, 2);
  EXPECT_EQ(std::string(p->telephones[1]), "222");
  EXPECT_EQ(text(p, 0xA007), "15-MAR-00");
}

TEST_F(SheetTest, DiagnosticPageNeedsTheCodeOrAFreshMarkerFile) {
  _studyOB* s = madeStudy(0);
  auto shown = [&] {
    CSLpatientInfo sheet(s->patient, false, 0, 0, nullptr);
    EXPECT_TRUE(sheet.Prepare());
    return sheet.DiagnosticPage() != nullptr;
  };
  EXPECT_FALSE(shown());
  setenv("ZV_DISPLAY_INFO_LEVEL", "VelkaMist", 1);
  EXPECT_TRUE(shown());
  setenv("ZV_DISPLAY_INFO_LEVEL", "VelkaMist ", 1);
  EXPECT_FALSE(shown());
  {
    QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
    reg->WriteString(kSLsettingsKey, kSLdiagnosticWordValue, "Orkney42");
    reg->WriteString(kSLsettingsKey, kSLdiagnosticCodeValue, "4711");
  }
  for (const char* v : {"Orkney42", "4711"}) {
    setenv("ZV_DISPLAY_INFO_LEVEL", v, 1);
    EXPECT_TRUE(shown()) << v;
  }
  for (const char* v : {"VelkaMist", "47110", "Orkney42 ", ""}) {
    setenv("ZV_DISPLAY_INFO_LEVEL", v, 1);
    EXPECT_FALSE(shown()) << v;
  }
  unsetenv("ZV_DISPLAY_INFO_LEVEL");

  // The marker file in the current folder: one second short of a day opens the page, a day does not.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  qnzvtest::writeFile(dir_ / "Orkney42", "x");
  auto aged = [&](time_t age) {
    for (;;) {
      const time_t now = std::time(nullptr);
      struct timespec times[2] = {{now - age, 0}, {now - age, 0}};
      EXPECT_EQ(utimensat(AT_FDCWD, "Orkney42", times, 0), 0);
      const bool result = SLcanShowDiagnostics(QnUIconfig::Settings<SLsettings>().Get());
      if (std::time(nullptr) == now) return result;  // the clock did not tick meanwhile
    }
  };
  EXPECT_TRUE(aged(86399));
  EXPECT_FALSE(aged(86400));
  EXPECT_TRUE(aged(0));
  // The page lists the record's fields after the common header.
  const auto rows = CSLsecret::DumpRows(SLheader(s->patient));
  ASSERT_GT(rows.size(), 10u);
  EXPECT_EQ(rows[0], std::make_pair(QStringLiteral("objectType"), QStringLiteral("8")));
  auto value = [&](const char* name) {
    for (const auto& r : rows)
      if (r.first == QLatin1String(name)) return r.second;
    return QStringLiteral("<none>");
  };
  EXPECT_EQ(value("PatientID"), QStringLiteral("ID7"));
  EXPECT_EQ(value("PatientName"), QStringLiteral("DOE"));
  EXPECT_EQ(value("objectID"), QStringLiteral("<none>"));
  EXPECT_EQ(value("StationID"), QString());
  {
    CSLstudyInfo sheet(s, false, 0, 0, nullptr);
    ASSERT_TRUE(sheet.Prepare());
    ASSERT_NE(sheet.DiagnosticPage(), nullptr);
    EXPECT_EQ(sheet.DiagnosticPage()->Rows(), CSLsecret::DumpRows(SLheader(s)));
  }
  ASSERT_EQ(chdir(cwd), 0);
}

// A sheet handed the selection window's group reads the check's code word through it: a word written
// through the store opens the page at the sheet's next check, and the group holds it.
TEST_F(SheetTest, TheDiagnosticCheckReadsTheGroupTheSheetIsHanded) {
  _studyOB* s = madeStudy(0);
  auto group = std::make_shared<QnUIconfig::Settings<SLsettings>>();
  auto shown = [&] {
    CSLpatientInfo sheet(s->patient, false, 0, 0, nullptr);
    sheet.UseSettings(group);
    EXPECT_TRUE(sheet.Prepare());
    return sheet.DiagnosticPage() != nullptr;
  };
  setenv("ZV_DISPLAY_INFO_LEVEL", "Hebrides7", 1);
  EXPECT_FALSE(shown());
  {
    QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
    reg->WriteString(kSLsettingsKey, kSLdiagnosticWordValue, "Hebrides7");
  }
  EXPECT_TRUE(shown());
  EXPECT_EQ(group->Get().diagnosticWord, "Hebrides7");
  unsetenv("ZV_DISPLAY_INFO_LEVEL");
}

}  // namespace
