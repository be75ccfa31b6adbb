// Column texts, stored column sets, display settings, icons and series grouping of the study tree.
#include <gtest/gtest.h>

#include <QLocale>

#include "QnUIappConfig.h"
#include "QnUIconfig.h"
#include "QnUIscrolledTreeHeader.h"
#include "SLcolumns.h"
#include "SLdesktopFixture.h"
#include "SLdisplayConfig.h"

using namespace sltest;

namespace {

// The settings of one test, read from XML text.
struct Settings {
  // Order matters: the new registry goes into force first, then the column sets are dropped, so
  // sets loaded afterwards come from this test's values. An empty `values` still gives a valid key
  // with nothing stored, which is how a test asks for the defaults.
  explicit Settings(const std::string& values) {
    std::string err;
    reg = QnUIconfig::CreateXmlRegistryFromText(
        "HKEY_CURRENT_USER",
        "<registry><key name=\"Software\\TAVELIN\\Selection Window\">" + values + "</key></registry>", &err);
    EXPECT_EQ(err, "");
    SLsetSettingsRegistry(reg);
    SLresetColumnSets();
  }
  // Undoes the process-wide changes so the next test starts clear. The per-user registry is put
  // back before the reference held here is released.
  ~Settings() {
    SLsetSettingsRegistry(nullptr);
    reg->Release();
    SLresetColumnSets();
    // A test may have changed the date format directly or by taking the display configuration; the
    // format is global and outlives both, so it is set back by hand.
    SLsetDateFormat("DefaultDate");
  }
  // The reference obtained from the creation call. SLsetSettingsRegistry takes one of its own, so
  // this one still has to be released in the destructor.
  QnUIconfig::Registry* reg;
};

// Text of the column `id` for a record of whatever type. The success flag is dropped, so a column
// that yields nothing compares as an empty string.
template <class R>
std::string text(const R* record, int id) {
  std::string t;
  SLcolumnTextById(SLheader(record), id, t);
  return t;
}

TEST(Columns, PatientAndStudyTexts) {
  app();
  _patientOB* p = DBcreatePatient();
  // The padding is deliberate: "DOE  " must come out as "DOE" before the comma, and " ID7 " as
  // "ID7", so the texts are trimmed when shown and not when stored.
  OBcopyText(p->familyName, sizeof p->familyName, "DOE  ");
  OBcopyText(p->firstName, sizeof p->firstName, "JANE");
  OBcopyText(p->patientId, sizeof p->patientId, " ID7 ");
  OBcopyText(p->birthDate, sizeof p->birthDate, "05-MAR-1961");
  OBcopyText(p->comment, sizeof p->comment, "first line\nsecond");
  struct Case {
    const char* sex;
    const char* shown;
  } sexes[] = {{"o", ""}, {"O", ""}, {"F", "F"}, {"M ", "M"}, {"", ""}};
  // "F" and "M " show their letter without padding, while "O" in either case shows nothing, just
  // like an empty field.
  for (const Case& c : sexes) {
    OBcopyText(p->sex, sizeof p->sex, c.sex);
    EXPECT_EQ(text(p, 5), c.shown) << c.sex;
  }
  Settings s("");
  // Set after `s` is built, since the destructor of `s` is what returns the format to DefaultDate
  // at the end of the test.
  SLsetDateFormat("%Y-%m-%d");
  EXPECT_EQ(text(p, 0), "DOE, JANE");
  // Without a given name the comma stays; without any name nothing is shown.
  const struct {
    const char *family, *first, *shown;
  } names[] = {{"DOE  ", "", "DOE,"}, {"", "JANE", ", JANE"}, {"", "", ""}};
  for (const auto& n : names) {
    OBcopyText(p->familyName, sizeof p->familyName, n.family);
    OBcopyText(p->firstName, sizeof p->firstName, n.first);
    EXPECT_EQ(text(p, 0), n.shown) << n.family << "|" << n.first;
  }
  OBcopyText(p->familyName, sizeof p->familyName, "DOE  ");
  OBcopyText(p->firstName, sizeof p->firstName, "JANE");
  EXPECT_EQ(text(p, 3), "ID7");
  EXPECT_EQ(text(p, 4), "1961-03-05");
  // A comment column is one row high, so the text stops at the line break.
  EXPECT_EQ(text(p, 10), "first line");
  _studyOB* st = DBcreateStudy();
  OBcopyText(st->studyDate, sizeof st->studyDate, "15-JAN-2024");
  OBcopyText(st->studyTime, sizeof st->studyTime, "10:15:30");
  OBcopyText(st->accessionNumber, sizeof st->accessionNumber, "A1");
  // Column 12 joins date and time with two spaces and cuts the seconds: 15-JAN-2024 and 10:15:30
  // give "2024-01-15  10:15". The date part follows the format in force, the time part does not.
  EXPECT_EQ(text(st, 12), "2024-01-15  10:15");
  EXPECT_EQ(text(st, 17), "10:15");
  EXPECT_EQ(text(st, 13), "A1");
  std::string t;
  // A null record is a valid argument: the call succeeds and gives a marker text.
  EXPECT_TRUE(SLcolumnText(nullptr, 0, t));
  EXPECT_EQ(t, "*** VOID ***");
  OBobjectFree(p);
  OBobjectFree(st);
}

TEST(Columns, DateFormatsRenderAKnownDate) {
  app();
  Settings s("");
  struct Case {
    const char* format;
    const char* shown;
  } cases[] = {{"%d/%m/%Y", "15/01/2024"}, {"%m/%d/%Y", "01/15/2024"}, {"%Y/%m/%d", "2024/01/15"},
               {"%d.%m.%Y", "15.01.2024"}, {"%m.%d.%Y", "01.15.2024"}, {"%Y.%m.%d", "2024.01.15"},
               {"%d-%m-%Y", "15-01-2024"}, {"%m-%d-%Y", "01-15-2024"}, {"%Y-%m-%d", "2024-01-15"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SLsetDateFormat(c.format)) << c.format;
    EXPECT_EQ(SLformatRecordDate("15-JAN-2024"), c.shown) << c.format;
    EXPECT_EQ(SLformatRecordDate("15-JAN-24"), c.shown) << c.format;  // two-digit years of the records
    EXPECT_EQ(SLformatRecordDate("NULL"), "");
    // The text has the right shape but names a day that does not exist, so it counts as not parsed
    // and gives an empty text.
    EXPECT_EQ(SLformatRecordDate("32-JAN-2024"), "");
  }
  // A display form is not a format: the one in force stays.
  EXPECT_FALSE(SLsetDateFormat("dd/mm/yyyy"));
  // "%Y-%m-%d" is the last entry of the table above, so it is what the loop left in force.
  EXPECT_EQ(SLdateFormat(), "%Y-%m-%d");
  ASSERT_TRUE(SLsetDateFormat("DefaultDate"));
  // The C locale's short date: month/day/two-digit year.
  EXPECT_EQ(SLformatRecordDate("15-JAN-2024"),
            QLocale::c().toString(QDate(2024, 1, 15), QLocale::ShortFormat).toStdString());
  EXPECT_NE(SLformatRecordDate("15-JAN-2024").find("15"), std::string::npos);
}

TEST(DisplayConfig, SettingsAreReadOnceWithTheirDefaults) {
  app();
  struct FontCase {
    const char* stored;
    const char* face;
    int points;
  } fonts[] = {{"Arial^10", "Arial", 10}, {"Arial", "MS Sans Serif", 8}, {"^12", "MS Sans Serif", 12},
               {"Arial^0", "Arial", 8},   {"a^b^c", "MS Sans Serif", 8}, {"", "MS Sans Serif", 8}};
  // With exactly two parts, face and size fall back separately: "^12" keeps 12 and "Arial^0" keeps
  // Arial. Any other number of parts drops both, so "Arial" alone does not even keep its face.
  for (const FontCase& c : fonts) {
    std::string face;
    int points = 0;
    SLparseFontSetting(c.stored, face, points);
    EXPECT_EQ(face, c.face) << c.stored;
    EXPECT_EQ(points, c.points) << c.stored;
  }
  {
    Settings s(
        "<value name=\"Font1\">Arial^10</value><value name=\"Date Format\">dd/mm/yyyy</value>"
        "<value name=\"DeskSeOrder\">CHRONO</value><value name=\"DeskStOrder\">CHRONO</value>"
        "<value name=\"NewSelect\" type=\"dword\">2</value><value name=\"ColHeadDesktop\" "
        "type=\"dword\">0</value>"
        "<value name=\"Connection Selection\">HORIZONTAL</value><value name=\"Search Type\" "
        "type=\"dword\">3</value>");
    SLdisplayConfig* c = SLdisplayConfig::Instance();
    EXPECT_EQ(c->FontFace(), "Arial");
    EXPECT_EQ(c->FontPoints(), 10);
    // FontFace keeps the stored name, while the QFont carries the family actually used for it,
    // here a substitute for Arial.
    EXPECT_EQ(c->Font().family(), "Liberation Sans");
    // The stored "dd/mm/yyyy" is a display form and not one of the ten accepted names, so the
    // default stays.
    EXPECT_EQ(c->DateFormat(), "DefaultDate");
    EXPECT_EQ(c->SeriesOrder(), 0);
    // Study order starts at 1, so the 0 here comes from the stored CHRONO.
    EXPECT_EQ(c->StudyOrder(), 0);
    // The single value NewSelect feeds both flags: 2 turns A off and B on, the reverse of their
    // initial values.
    EXPECT_FALSE(c->NewSelectA());
    EXPECT_TRUE(c->NewSelectB());
    EXPECT_FALSE(c->ShowDesktopHeader());
    // Its value is not stored, so the header stays on; the four header switches are independent.
    EXPECT_TRUE(c->ShowPatientHeader());
    EXPECT_EQ(c->ConnectionsVertical(), 0);
    EXPECT_EQ(c->GetSearchType(), 3);
    EXPECT_EQ(c->TreeIcons()->GetImageCount(), SLdisplayConfig::kTreeIconCount);
    EXPECT_EQ(c->TreeIcons()->size(), QSize(28, 16));
    // Drops the last reference, so the object goes. Without this the Instance call further down
    // would return the same object with the first block's settings.
    c->Release();
  }
  Settings s(
      "<value name=\"DeskSeOrder\">INVERSE NUMBER</value><value name=\"Date Format\">%d.%m.%Y</value>");
  SLdisplayConfig* c = SLdisplayConfig::Instance();
  EXPECT_EQ(c->SeriesOrder(), 3);
  // Reading the settings also puts the stored format in force globally, so SLdateFormat sees it
  // without a call to SLsetDateFormat.
  EXPECT_EQ(SLdateFormat(), "%d.%m.%Y");
  EXPECT_EQ(c->FontFace(), "MS Sans Serif");
  c->Release();
}

TEST(Columns, StoredSetsReplaceTheBuiltInOnesOnlyWithKnownColumns) {
  app();
  auto ids = [](int level) { return SLtreeColumns(level).Ids(); };
  {
    // Neither name is a known column, so nothing usable remains and the built-in patient set {0,
    // 3, 4, 5} stays.
    Settings s(
        "<value name=\"PaCol\" type=\"multi\"><string>Nothing.Here,L</string><string>Foo,C</string></value>");
    SLloadColumnSets();
    EXPECT_EQ(ids(SLlevelPatient), (std::vector<int>{0, 3, 4, 5}));
  }
  {
    // Of the four entries two survive: "NoComma" has no alignment part and "Study.Date," has an
    // empty one. Study.ID,R becomes id 14 with alignment 1, and Patient.Name,C becomes id 0 with
    // alignment 2. The stored order is kept.
    Settings s(
        "<value name=\"StCol\" type=\"multi\"><string>Study.ID,R</string><string>NoComma</string>"
        "<string>Study.Date,</string><string>Patient.Name,C</string></value>"
        "<value name=\"KinCol\" "
        "type=\"multi\"><string>Kin.Time,L</string><string>Kin.Time2,L</string></value>"
        "<value name=\"PaListCol.OC\">Patient.ID</value><value name=\"PaListCol.OR\">DESC</value>"
        "<value name=\"StColW\" type=\"multi\"><string>20</string><string>77</string></value>");
    SLloadColumnSets();
    EXPECT_EQ(ids(SLlevelStudy), (std::vector<int>{14, 0}));
    EXPECT_EQ(SLtreeColumns(SLlevelStudy).columns[0].GetAlignment(), 1);
    EXPECT_EQ(SLtreeColumns(SLlevelStudy).columns[1].GetAlignment(), 2);
    EXPECT_EQ(ids(SLlevelKin), (std::vector<int>{64, 66}));
    // A stored sort applies to a list set that keeps its columns.
    EXPECT_EQ(SLpatientListColumns().sort.column, 3);
    EXPECT_EQ(SLpatientListColumns().sort.direction, 2);
    // PaListCol itself is not stored, just its sort keys, so Patient.ID (3) and DESC (2) are
    // applied to the built-in columns.
    EXPECT_EQ(SLpatientListColumns().Ids(), (std::vector<int>{0, 3, 4, 5}));
    // Widths: the image column takes the first, the text columns the next, then the table's.
    SLdisplayConfig* c = SLdisplayConfig::Instance();
    QnUIscrolledTreeHeader h(1);
    SLapplyStudyColumns(&h);
    // Two text columns plus the image column in front. Two widths are stored, so 20 and 77 go to
    // the first two and the third keeps its built-in 250.
    ASSERT_EQ(h.GetColumnCount(), 3);
    EXPECT_EQ(h.GetColumn(0)->type, QnUIscrolledTreeHeaderColumn::Image);
    EXPECT_EQ(h.GetColumn(0)->width, 20);
    EXPECT_EQ(h.GetColumn(1)->width, 77);
    EXPECT_EQ(h.GetColumn(2)->width, 250);
    c->Release();
  }
  // The built-in key image note set names 66 apart from 64, so it round-trips by name.
  EXPECT_EQ(SLcolumnDefByName("Kin.Time")->id, 64);
  EXPECT_EQ(SLcolumnDefByName("Kin.Time2")->id, 66);
}

TEST(Columns, RealSixteenBitImageShowsItsSizeBitsAndFrames) {
  app();
  fs::path file = testdata("wg04/CT1_UNC");
  ASSERT_FALSE(file.empty());
  qnzvtest::TempDir dir;
  ASSERT_TRUE(buildSet(dir.path() / "set", {file}));
  CountingDCD conn(dir.path() / "set");
  ASSERT_EQ(conn.Open(0, nullptr), 0);
  // The chain carries one reference for each patient, given back by DBfreeList at the end. The
  // window lives in an inner block so that its items are gone before that.
  _patientOB* patients = conn.patients();
  ASSERT_NE(patients, nullptr);
  {
    DesktopWindow w;
    ASSERT_TRUE(w.desktop->ShowPatient(patients, true));
    SLitem* series = itemsOfType(w.root(), OB_TYPE_SERIES).at(0);
    // The images are listed when the series is opened; before this the tree has no image items to
    // look for.
    ASSERT_TRUE(w.desktop->OpenItem(series, false));
    auto images = itemsOfType(w.root(), OB_TYPE_IMAGE);
    ASSERT_EQ(images.size(), 1u);
    // Matrix size, bits allocated and number of frames, in that order.
    EXPECT_EQ(text(images[0]->GetObject(), 50), "512x512 16b 1");
    // The known answer from the file itself.
    std::string dump =
        qnzvtest::runCommand("dcmdump +P 0028,0010 +P 0028,0011 +P 0028,0100 '" + file.string() + "'");
    EXPECT_NE(dump.find("US 512"), std::string::npos);
    EXPECT_NE(dump.find("US 16"), std::string::npos);
  }
  DBfreeList(patients);
}

TEST(Icons, IndexTableOfTheTreeItems) {
  app();
  SLitem none;
  // An item without a record has no icon. Item numbers run on from one item to the next, so
  // `later` must be created directly after `none` for the check below to hold.
  EXPECT_EQ(none.GetImageIndex(), -1);
  EXPECT_GE(none.ItemNumber(), 1);
  SLitem later;
  EXPECT_EQ(later.ItemNumber(), none.ItemNumber() + 1);
  struct Case {
    int32_t type;
    uint32_t bits;
    int icon;
  } cases[] = {
      {OB_TYPE_STUDY, 0, 10},
      {OB_TYPE_STUDY, SLitem::Marked, 11},
      {OB_TYPE_STUDY, SLitem::Loaded, 10},
      {OB_TYPE_IMAGE, 0, 14},
      {OB_TYPE_IMAGE, SLitem::Marked, 15},
      {OB_TYPE_IMAGE, SLitem::Loading, 27},
      {OB_TYPE_IMAGE, SLitem::Loaded, 16},
      {OB_TYPE_TEXT, 0, 22},
      {OB_TYPE_TEXT, SLitem::Loading, 28},
      {OB_TYPE_PATIENT, SLitem::Marked, 0},
      {OB_TYPE_KEY_IMAGE_NOTE, 0, 34},
      {OB_TYPE_OTHER_OBJECT, 0, 37},
      {OB_TYPE_SERIES, 0, 12},
      {OB_TYPE_SERIES, SLitem::Marked, 13},
      {OB_TYPE_SERIES, SLitem::Loading, 26},
  };
  // The Marked bit moves studies, series and images to the next icon (10 to 11, 12 to 13, 14 to
  // 15) but leaves a patient at 0. Loaded changes an image to 16 and leaves a study at 10.
  for (const Case& c : cases) {
    auto* r = static_cast<OBheader*>(DBcreateRecord(c.type));
    ASSERT_NE(r, nullptr);
    SLitem item;
    item.SetObject(r);
    // The item holds its own reference after SetObject, so the creator's can go here and the
    // record is still there for GetImageIndex.
    OBobjectFree(r);
    item.SetBit(c.bits, true);
    EXPECT_EQ(item.GetImageIndex(), c.icon) << c.type << " " << c.bits;
  }
  // A series by its children: all loading gives 26 even when the series is marked (open).
  _seriesOB* s = DBcreateSeries();
  SLitem series;
  series.SetObject(SLheader(s));
  OBobjectFree(s);
  series.SetBit(SLitem::Marked, true);
  // Adds an image item with the given bits under `series`. The item then belongs to the tree, and
  // deleteChildren disposes of it.
  auto child = [&](uint32_t bits) {
    auto* i = new SLitem;
    _imageOB* r = DBcreateImage();
    i->SetObject(SLheader(r));
    OBobjectFree(r);
    i->SetBit(bits, true);
    series.appendChild(i, true);
    return i;
  };
  child(SLitem::Loading);
  child(SLitem::Loading);
  EXPECT_EQ(series.GetImageIndex(), 26);
  // Clears the children so that the next case is judged on its own; the series itself stays marked
  // throughout.
  series.deleteChildren();
  child(SLitem::Marked);
  child(SLitem::Marked);
  EXPECT_EQ(series.GetImageIndex(), 19);
  child(0);
  // Adds a plain child to the two marked ones: 19 needs them all marked, and a mixture gives 20.
  EXPECT_EQ(series.GetImageIndex(), 20);
  series.deleteChildren();
  child(SLitem::Loaded);
  EXPECT_EQ(series.GetImageIndex(), 21);
  series.deleteChildren();
  // Status images of the status word, first rule first.
  EXPECT_EQ(SLdisplayConfig::StatusImage(0x1000 | 0x10), 1);
  EXPECT_EQ(SLdisplayConfig::StatusImage(0x10), 4);
  // Bit 0x20 suppresses the image that 0x10 alone would give, whereas 0x1000 above wins over 0x10
  // with an image of its own.
  EXPECT_EQ(SLdisplayConfig::StatusImage(0x20 | 0x10), -1);
  EXPECT_EQ(SLdisplayConfig::StatusImage(0), -1);
  EXPECT_EQ(SLdisplayConfig::PatientIcon(2, true), 5);
  // A connection kind without an icon of its own falls back to 0.
  EXPECT_EQ(SLdisplayConfig::PatientIcon(99, false), 0);
}

// Copies of a real MR series, one turned into a localizer by pydicom.
TEST(Grouping, AMixedMrSeriesSplitsIntoGroupsUnlessSplitSeriesSaysOtherwise) {
  app();
  fs::path src = pydicomDicomdirTests() / "98892003" / "MR2";
  ASSERT_TRUE(fs::exists(src));
  qnzvtest::TempDir dir;
  std::vector<fs::path> files;
  // Instances 1, 2 and 3 of one series; the second becomes the localizer.
  for (const char* name : {"4950", "5011", "4981"}) files.push_back(src / name);
  for (const fs::path& f : files) ASSERT_TRUE(fs::exists(f)) << f;
  fs::create_directories(dir.path() / "src");
  std::vector<fs::path> copies;
  // Works on copies because the next step rewrites one of them in place; the shared test data must
  // stay as it is.
  for (size_t i = 0; i < files.size(); ++i) {
    fs::path to = dir.path() / "src" / ("mr" + std::to_string(i));
    fs::copy_file(files[i], to);
    copies.push_back(to);
  }
  int st = 0;
  qnzvtest::runCommand("/usr/bin/python3 -c \"import pydicom;d=pydicom.dcmread('" + copies[1].string() +
                           "');d.ImageType=['ORIGINAL','PRIMARY','LOCALIZER'];d.save_as('" +
                           copies[1].string() + "')\"",
                       &st);
  // The edit must have succeeded before the set is built: with an unchanged second file the series
  // would not be mixed.
  ASSERT_EQ(st, 0);
  ASSERT_TRUE(buildSet(dir.path() / "set", copies));

  // Opens the series under the given SplitSeries value and returns the number of images below each
  // resulting series item. Configuration, connection and window are made anew on every call, so
  // the two runs share no tree state.
  auto groups = [&](int split) {
    qnzvtest::TempDir cfg;
    qnzvtest::writeFile(cfg / "AppConfig.ini", "[DISPLAY]\nSplitSeries=" + std::to_string(split) + "\n");
    EXPECT_TRUE(QnUIappConfig::Instance().Load((cfg / "AppConfig.ini").string()));
    CountingDCD conn(dir.path() / "set");
    EXPECT_EQ(conn.Open(0, nullptr), 0);
    _patientOB* patients = conn.patients();
    std::vector<size_t> sizes;
    {
      DesktopWindow w;
      EXPECT_TRUE(w.desktop->ShowPatient(patients, true));
      SLitem* series = itemsOfType(w.root(), OB_TYPE_SERIES).at(0);
      EXPECT_TRUE(w.desktop->OpenItem(series, false));
      // Opening may turn the one series item into several, so the tree is searched again from the
      // root instead of reusing `series`.
      for (SLitem* s : itemsOfType(w.root(), OB_TYPE_SERIES)) {
        // The walk covers the siblings of the item it is given, so it starts at the first child; a
        // null child simply gives 0.
        sizes.push_back(itemsOfType(s->FirstChild(), OB_TYPE_IMAGE).size());
      }
      // Only the current child's own record fits a group once split series is 1.
      SLitem* first = itemsOfType(w.root(), OB_TYPE_SERIES).at(0);
      SLitem* current = first->GetCurrentChild();
      EXPECT_NE(current, nullptr);
      // EXPECT_NE does not stop the test, hence the separate guard before the pointer is used.
      if (current) EXPECT_TRUE(first->FitsSeriesGroup(current));
      for (SLitem* i : itemsOfType(w.root(), OB_TYPE_IMAGE))
        if (i != current && split == 1) EXPECT_FALSE(first->FitsSeriesGroup(i));
    }
    DBfreeList(patients);
    return sizes;
  };
  std::vector<size_t> mixed = groups(0);
  // Sorted because the order of the groups in the tree is not what is tested: the localizer stands
  // alone and the other two images share a group.
  std::sort(mixed.begin(), mixed.end());
  EXPECT_EQ(mixed, (std::vector<size_t>{1, 2}));
  std::vector<size_t> split = groups(1);
  // With SplitSeries=1 the three images give three groups, whatever their image type.
  EXPECT_EQ(split.size(), 3u);
  // The application configuration is a process-wide object; without another load the SplitSeries=1
  // of the last call would carry over into later tests.
  QnUIappConfig::Instance().Load("/nonexistent/AppConfig.ini");
}

}  // namespace
