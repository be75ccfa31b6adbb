// The study desktop over generated and real DICOMDIR file sets: lazy filling, refresh, searches,
// opening series and studies at each Image Level, the popup menus, the splitter and the drag source.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <set>

#include "DCdataset.h"
#include "DCtags.h"
#include "QnMenu.h"
#include "QnUIscrolledTreeListCtrl.h"
#include "SLcolumns.h"
#include "SLdesktopFixture.h"
#include "SLdragSource.h"

using namespace sltest;

namespace {

struct Opened {
  CountingDCD* conn;
  void* patients;
};

// Each test calls open() itself, since the shape of the file set differs from test to test. Its
// four numbers multiply: open(1, 2, 2, 3) gives one patient, two studies, four series and twelve
// images.
class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    // The log and the content counter are static and shared by the tests, so leftovers from an
    // earlier test would falsify the counts checked here.
    FakeSeries::log().clear();
    FakeImage::contents() = 0;
  }
  // The order matters: tree items hand out pointers to the database records through GetObject, so
  // the desktop goes before the records, and the connection that produced them goes last.
  // patients_ stays null when open() stopped early or was not called.
  void TearDown() override {
    w_.reset();
    if (patients_) DBfreeList(patients_);
    conn_.reset();
  }
  // Builds the file set, the connection and the desktop.
  void open(int patients, int studies, int series, int images) {
    ASSERT_TRUE(makeSet(dir_.path(), patients, studies, series, images));
    conn_ = std::make_unique<CountingDCD>(dir_.path() / "set");
    ASSERT_EQ(conn_->Open(0, nullptr), 0);
    patients_ = conn_->patients();
    ASSERT_NE(patients_, nullptr);
    w_ = std::make_unique<DesktopWindow>();
  }
  // Collected as a set so that two moments can be compared whatever the order of the rows.
  // Duplicate numbers would collapse, so checking the size as well shows that the numbers are
  // distinct.
  std::set<int> numbers(int32_t type) {
    std::set<int> out;
    for (SLitem* i : itemsOfType(w_->root(), type)) out.insert(i->ItemNumber());
    return out;
  }

  qnzvtest::TempDir dir_;
  std::unique_ptr<CountingDCD> conn_;
  _patientOB* patients_ = nullptr;
  std::unique_ptr<DesktopWindow> w_;
};

// The connection counts its listing calls, which tells rows filled from records at hand from rows
// that were asked for again.
TEST_F(Desktop, ExpandingTwiceAsksOnceAndF5AsksAgainKeepingItemNumbers) {
  open(1, 2, 2, 3);
  CSLdesktop& d = *w_->desktop;
  ASSERT_TRUE(d.ShowPatient(patients_, false));
  SLitem* patient = w_->root();
  ASSERT_NE(patient, nullptr);
  EXPECT_EQ(conn_->calls["studies"], 1);
  EXPECT_EQ(itemsOfType(patient, OB_TYPE_STUDY).size(), 2u);
  // Studies are listed but not their series until a study is expanded.
  EXPECT_EQ(conn_->calls["series"], 0);
  EXPECT_TRUE(d.ExpandItem(patient, false));
  // The same root, no second item; its record still holds its studies, which the listing answers.
  EXPECT_TRUE(d.ShowPatient(patients_, false));
  EXPECT_EQ(conn_->calls["studies"], 1);
  EXPECT_EQ(d.Tree().GetItemCount(0), 1);
  for (SLitem* s : itemsOfType(patient, OB_TYPE_STUDY)) ASSERT_TRUE(d.ExpandItem(s, false));
  // One series listing for each of the two studies, and below one image listing for each of their
  // four series.
  EXPECT_EQ(conn_->calls["series"], 2);
  // The DICOMDIR connection expands new series with their study.
  EXPECT_EQ(conn_->calls["images"], 4);
  // A second pass over the same studies must leave both counters where they were.
  for (SLitem* s : itemsOfType(patient, OB_TYPE_STUDY)) ASSERT_TRUE(d.ExpandItem(s, false));
  EXPECT_EQ(conn_->calls["series"], 2);
  EXPECT_EQ(conn_->calls["images"], 4);

  // Taken before the refresh. 2 studies by 2 series by 3 images gives the 12 image numbers
  // expected next.
  const auto studies = numbers(OB_TYPE_STUDY), series = numbers(OB_TYPE_SERIES),
             images = numbers(OB_TYPE_IMAGE);
  ASSERT_EQ(images.size(), 12u);
  // F5 on the patient row, from the keyboard.
  w_->show();
  // The key acts on the focused row of the focused pane, so selection, widget focus and focus item
  // are all set to the patient before F5 is sent.
  d.Tree().SelectOnly(patient);
  d.Tree().GetPane(0)->setFocus();
  d.Tree().GetPane(0)->setFocusItem(patient);
  QTest::keyClick(d.Tree().GetPane(0), Qt::Key_F5);
  // The refresh goes down the whole tree that was already filled, so each counter doubles: 1 to 2,
  // 2 to 4 and 4 to 8.
  EXPECT_EQ(conn_->calls["studies"], 2);
  EXPECT_EQ(conn_->calls["series"], 4);
  EXPECT_EQ(conn_->calls["images"], 8);
  // Equal sets mean that the rows kept their item numbers instead of getting fresh ones, so a
  // number stored elsewhere still finds its row.
  EXPECT_EQ(numbers(OB_TYPE_STUDY), studies);
  EXPECT_EQ(numbers(OB_TYPE_SERIES), series);
  EXPECT_EQ(numbers(OB_TYPE_IMAGE), images);
}

// The file set grows on disk while the connection stays open, so the refresh has to pick up the
// new content without a new Open.
TEST_F(Desktop, RefreshOfAFileSetThatGrewAddsOnlyTheNewImagesInOrder) {
  open(1, 1, 1, 3);
  CSLdesktop& d = *w_->desktop;
  ASSERT_TRUE(d.ShowPatient(patients_, true));
  SLitem* series = itemsOfType(w_->root(), OB_TYPE_SERIES).at(0);
  const auto before = numbers(OB_TYPE_IMAGE);
  // Two more images of the same series join the file set.
  std::vector<fs::path> more;
  // Image 5 is added before image 4, so the ascending order checked at the end cannot come from
  // the order of arrival alone.
  for (int i : {5, 4}) {
    ImageSpec desc;
    desc.patientId = "P0";
    desc.patientName = "DOE^P0";
    // The patient, study and series identifiers have to equal those of the set built by open();
    // otherwise the two files would form another series and the refresh of this one would not find
    // them.
    desc.studyUid = "1.2.826.0.1.9.0.1";
    desc.seriesUid = desc.studyUid + ".1";
    desc.sopUid = desc.seriesUid + "." + std::to_string(i);
    desc.studyDate = "20240111";
    desc.instance = i;
    fs::path f = dir_.path() / ("more" + std::to_string(i) + ".dcm");
    ASSERT_TRUE(makeImage(f, desc));
    more.push_back(f);
  }
  ASSERT_TRUE(buildSet(dir_.path() / "set", more));
  ASSERT_TRUE(d.RefreshSeries(series, false));
  std::vector<int> order;
  std::set<int> kept;
  for (SLitem* i : itemsOfType(series, OB_TYPE_IMAGE)) {
    order.push_back(SLrecordAs<_imageOB>(i->GetObject())->imageNumber);
    // Only numbers known before the refresh are kept, so the comparison with the earlier set
    // proves that the three old rows survived, while the two new ones are left out of it.
    if (before.count(i->ItemNumber())) kept.insert(i->ItemNumber());
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(kept, before);
}

TEST_F(Desktop, SearchesByNumberUidPathAndQuery) {
  open(2, 1, 2, 2);
  CSLdesktop& d = *w_->desktop;
  // Records are chained through their headers. The cast back from header.next relies on the header
  // lying at the start of the patient record.
  for (auto* p = static_cast<_patientOB*>(patients_); p; p = reinterpret_cast<_patientOB*>(p->header.next))
    ASSERT_TRUE(d.ShowPatient(p, true));
  ASSERT_EQ(d.Tree().GetItemCount(0), 2);
  std::vector<SLitem*> images = itemsOfType(w_->root(), OB_TYPE_IMAGE);
  // 2 patients by 1 study by 2 series by 2 images. The last of the eight belongs to the second
  // patient, so finding it makes a search pass over the first patient's whole branch.
  ASSERT_EQ(images.size(), 8u);
  SLitem* last = images.back();
  EXPECT_EQ(d.FindItemByNumber(last->ItemNumber()), last);
  EXPECT_EQ(d.FindItemByNumber(-5), nullptr);
  EXPECT_TRUE(d.RevealItemByNumber(last->ItemNumber()));
  auto* img = SLrecordAs<_imageOB>(last->GetObject());
  EXPECT_EQ(d.FindByUID(img->instanceUid, OB_TYPE_IMAGE, nullptr, true), last);
  // The type narrows the search: an image's UID looked for among series finds nothing, although a
  // row with that UID exists.
  EXPECT_EQ(d.FindByUID(img->instanceUid, OB_TYPE_SERIES, nullptr, false), nullptr);
  // From the second patient on, the first patient's series is not found.
  SLitem* firstSeries = itemsOfType(w_->root(), OB_TYPE_SERIES).front();
  std::string uid = firstSeries->GetUIDText();
  // A type of -1 accepts a row of any type, so the series is found without saying what it is.
  EXPECT_EQ(d.FindByUID(uid.c_str(), -1, nullptr, false), firstSeries);
  // The third argument is where the search starts, and that item itself is not a candidate:
  // starting at the series does not find the series again.
  EXPECT_EQ(d.FindByUID(uid.c_str(), -1, firstSeries, false), nullptr);
  char path[260];
  conn_->GetImageFilePath(SLheader(img), path, sizeof path);
  EXPECT_EQ(d.FindImageByPath(path, 30000), last);
  // The connection has to fit as well as the path. The real id plus one belongs to no item here,
  // so the same path finds nothing.
  EXPECT_EQ(d.FindImageByPath(path, conn_->GetId() + 1), nullptr);
  SLquery q(1);
  // The value is compared with the patient id. Ids count from P0, so P1 is the second patient and
  // the search cannot succeed by taking the first row.
  q.SetValue("P1");
  SLitem* p1 = d.FindByQuery(q, nullptr, false);
  ASSERT_NE(p1, nullptr);
  EXPECT_STREQ(SLrecordAs<_patientOB>(p1->GetObject())->patientId, "P1");
  EXPECT_EQ(d.FindByQueryInConnection(q, conn_.get(), false), p1);
  // The way back from a record to its row, tried for an image deep in the tree and for a patient
  // at its top.
  EXPECT_EQ(d.FindItemOfRecord(SLheader(img)), last);
  EXPECT_EQ(d.FindItemOfRecord(p1->GetObject()), p1);
}

// Three independent counters have to agree on 100: images loaded by the desktop, headers read
// through the connection and contents held by the fake images. A header read twice would show in
// the second one only.
TEST_F(Desktop, OpeningAHundredImageSeriesLoadsEachHeaderOnceWithoutPixels) {
  open(1, 1, 1, 100);
  CSLdesktop& d = *w_->desktop;
  ASSERT_TRUE(d.ShowPatient(patients_, true));
  SLitem* series = itemsOfType(w_->root(), OB_TYPE_SERIES).at(0);
  auto images = itemsOfType(series, OB_TYPE_IMAGE);
  ASSERT_EQ(images.size(), 100u);
  ASSERT_TRUE(d.OpenItem(series, false));
  EXPECT_EQ(w_->desktop->loaded, 100);
  EXPECT_EQ(conn_->headers, 100);
  EXPECT_EQ(FakeImage::contents(), 100);
  EXPECT_EQ(FakeSeries::log()[series].open, 1);
  EXPECT_TRUE(series->Has(SLitem::Marked));
  // When the open has finished, the series may not stay in its loading state or keep images
  // attached to it.
  EXPECT_FALSE(series->Has(SLitem::Loading));
  EXPECT_EQ(series->GetAttachedList(), nullptr);
  for (SLitem* i : itemsOfType(w_->root(), OB_TYPE_IMAGE)) {
    ASSERT_NE(i->GetHeader(), nullptr);
    // The two lookups belong together: the missing pixel data means something only because the SOP
    // instance UID is there, which shows that a real header was read and not an empty one.
    EXPECT_EQ(DCfindElement(i->GetHeader(), nullptr, DC_TAG_PIXEL_DATA, 1), nullptr);
    EXPECT_NE(DCfindElement(i->GetHeader(), nullptr, DCtags::SOPInstanceUID, 0), nullptr);
    EXPECT_TRUE(i->Has(SLitem::HeaderLoaded));
    EXPECT_FALSE(i->Has(SLitem::Loading));
  }
  // All images arrived: a second open loads nothing and does not open the window again.
  ASSERT_TRUE(d.OpenItem(series, false));
  EXPECT_EQ(w_->desktop->loaded, 100);
  EXPECT_EQ(conn_->headers, 100);
  EXPECT_EQ(FakeSeries::log()[series].open, 1);
  // Only a lower bound, because the test does not fix how often an open window is updated; what
  // must stay exact is the count of opens above.
  EXPECT_GE(FakeSeries::log()[series].update, 1);
}

TEST_F(Desktop, ImageLevelDecidesWhatADoubleClickOpens) {
  open(1, 1, 3, 2);
  CSLdesktop& d = *w_->desktop;
  ASSERT_TRUE(d.ShowPatient(patients_, true));
  w_->show();
  SLitem* patient = w_->root();
  d.Tree().SelectOnly(patient);
  SLitem* study = itemsOfType(patient, OB_TYPE_STUDY).at(0);
  auto series = itemsOfType(patient, OB_TYPE_SERIES);
  ASSERT_EQ(series.size(), 3u);
  // The double click is aimed at the row's position in the pane, so the series needs a visible row
  // first.
  ASSERT_GE(w_->row(series[0]), 0);
  // The event goes to the viewport of the pane that holds the item, because in a Qt scroll area
  // the viewport receives the mouse events.
  auto dclick = [&](SLitem* item) {
    QWidget* vp = d.Tree().GetPane(d.Tree().PaneOf(item))->viewport();
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, w_->rowPoint(item));
  };

  // Image level: the series only opens and closes its rows of images.
  w_->host.level = 2;
  // The test expects a toggle, not a fixed state, so it does not depend on whether the rows start
  // open.
  const bool wasOpen = series[0]->IsOpen();
  dclick(series[0]);
  EXPECT_NE(series[0]->IsOpen(), wasOpen);
  EXPECT_EQ(FakeSeries::log()[series[0]].open, 0);
  EXPECT_EQ(w_->desktop->loaded, 0);

  // Study level: a study opens every series; its keys (-1) pass to each.
  w_->host.level = 4;
  // -1 is handed on unchanged and is not counted up from one series to the next, unlike a real
  // start index such as the 5 in the ShowStudy test, which becomes 5, 6, 7.
  study->firstKey = -1;
  study->sortIndex = -1;
  // The study starts closed so that the double click acts from a known state. Closing only hides
  // the rows; the series items gathered above stay valid and are checked below.
  if (study->IsOpen()) study->CloseRows();
  dclick(study);
  for (SLitem* s : series) {
    EXPECT_EQ(FakeSeries::log()[s].open, 1);
    EXPECT_EQ(s->sortIndex, -1);
    EXPECT_TRUE(s->Has(SLitem::Marked));
  }
  // 3 series by 2 images, so each image was loaded once.
  EXPECT_EQ(w_->desktop->loaded, 6);
}

TEST_F(Desktop, EnterOpensTheSelectedSeriesAndAPatientOpensNothing) {
  open(1, 1, 2, 2);
  CSLdesktop& d = *w_->desktop;
  ASSERT_TRUE(d.ShowPatient(patients_, true));
  w_->show();
  SLitem* patient = w_->root();
  d.Tree().SelectOnly(patient);
  auto series = itemsOfType(patient, OB_TYPE_SERIES);
  d.Tree().GetPane(0)->setFocus();
  // Enter on a patient is accepted without effect: a patient stands above the levels that can be
  // opened, so the load counter stays at zero.
  QTest::keyClick(d.Tree().GetPane(0), Qt::Key_Return);
  EXPECT_EQ(w_->desktop->loaded, 0);
  // A click selects the series and focuses its row; Enter opens it.
  QTest::mouseClick(d.Tree().GetPane(1)->viewport(), Qt::LeftButton, Qt::NoModifier, w_->rowPoint(series[1]));
  EXPECT_TRUE(series[1]->IsSelected());
  QTest::keyClick(d.Tree().GetPane(1), Qt::Key_Return);
  EXPECT_EQ(FakeSeries::log()[series[1]].open, 1);
  EXPECT_EQ(FakeSeries::log()[series[0]].open, 0);
  // Two images are those of the one clicked series; the other series would bring the count to
  // four.
  EXPECT_EQ(w_->desktop->loaded, 2);
}

// Runs the same steps with sorting off and on. Each pass builds its own file set, connection and
// window, so no sort state carries over.
TEST_F(Desktop, SortableHeadersSortPatientsAndOnlyThenOfferSorting) {
  for (int sortable : {0, 1}) {
    SCOPED_TRACE(sortable);
    qnzvtest::TempDir dir;
    std::vector<fs::path> files;
    // Patients whose names sort against their ids.
    const char* names[] = {"CHARLIE^C", "ALPHA^A", "BRAVO^B"};
    for (int p = 0; p < 3; ++p) {
      ImageSpec desc;
      desc.patientId = "ID" + std::to_string(p);
      desc.patientName = names[p];
      desc.studyUid = "1.2.826.0.1.7." + std::to_string(p);
      desc.seriesUid = desc.studyUid + ".1";
      desc.sopUid = desc.seriesUid + ".1";
      fs::path f = dir.path() / ("f" + std::to_string(p) + ".dcm");
      ASSERT_TRUE(makeImage(f, desc));
      files.push_back(f);
    }
    ASSERT_TRUE(buildSet(dir.path() / "set", files));
    CountingDCD conn(dir.path() / "set");
    ASSERT_EQ(conn.Open(0, nullptr), 0);
    _patientOB* patients = conn.patients();
    // The override has to be set before the window is built, because the desktop settles the
    // choice while it is being constructed. It is put back to -1 right afterwards, and the window
    // still reports the value it was built with.
    CSLdesktop::SetSortableOverride(sortable);
    {
      DesktopWindow w;
      CSLdesktop::SetSortableOverride(-1);
      EXPECT_EQ(w.desktop->SortableHeaders(), sortable == 1);
      for (auto* p = patients; p; p = reinterpret_cast<_patientOB*>(p->header.next))
        ASSERT_TRUE(w.desktop->ShowPatient(p, false));
      // Reads the rows as they stand in the first pane, top to bottom, through the column text.
      // The caret between the name parts is shown as a comma: ALPHA^A reads "ALPHA, A".
      auto names0 = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < w.tree().GetItemCount(0); ++r) {
          std::string t;
          SLcolumnTextById(static_cast<SLitem*>(w.tree().GetItemData(r, 0))->GetObject(), 0, t);
          out.push_back(t);
        }
        return out;
      };
      QnUIscrolledTreeHeader* set = w.desktop->ColumnSet(0);
      if (sortable) {
        // Restored on the first column, ascending; a click on it turns it round.
        EXPECT_EQ(names0(), (std::vector<std::string>{"ALPHA, A", "BRAVO, B", "CHARLIE, C"}));
        w.desktop->HeaderClick(set, 0);
        EXPECT_EQ(names0(), (std::vector<std::string>{"CHARLIE, C", "BRAVO, B", "ALPHA, A"}));
        // State 2 is the descending sort reached by the click on a column that was ascending.
        EXPECT_EQ(set->GetColumn(0)->sortState, 2);
      }
      // The header menu offers sorting only with sortable headers: greyed otherwise.
      struct {
        // In this test the list holds the state flags of each menu position, not command ids.
        std::vector<uint32_t> ids;
      } shot;
      // The tracker takes the place of showing the menu: it notes the state of the entries and
      // answers with 35075, as if the user had picked that command.
      SLdesktopPopup::SetTracker([&](QnMenu& m, QPoint, QWidget*) {
        shot.ids.clear();
        for (int i = 0; i < m.GetMenuItemCount(); ++i)
          shot.ids.push_back(m.GetMenuState(uint32_t(i), MF_BYPOSITION));
        return 35075u;
      });
      w.desktop->HeaderMenu(set, 0, QPoint(5, 5));
      // The tracker refers to the local shot, so it is removed before that goes out of scope.
      SLdesktopPopup::SetTracker(nullptr);
      ASSERT_GE(shot.ids.size(), 2u);
      EXPECT_EQ((shot.ids[0] & MF_GRAYED) != 0, sortable == 0);
      EXPECT_EQ((shot.ids[1] & MF_GRAYED) != 0, sortable == 0);
      if (sortable) {
        EXPECT_TRUE(shot.ids[1] & MF_CHECKED);  // the descending sort in force
        // The command returned by the tracker was carried out: the descending order became
        // ascending again.
        EXPECT_EQ(names0(), (std::vector<std::string>{"ALPHA, A", "BRAVO, B", "CHARLIE, C"}));
      }
    }
    // Freed only after the inner block has destroyed the window, whose rows refer to these
    // records.
    DBfreeList(patients);
  }
}

TEST_F(Desktop, ADoubleClickedImageLoadsAloneAndRemovingItsSeriesUpdatesTheStudy) {
  open(1, 1, 2, 3);
  CSLdesktop& d = *w_->desktop;
  w_->host.level = 2;
  ASSERT_TRUE(d.ShowPatient(patients_, true));
  w_->show();
  SLitem* patient = w_->root();
  d.Tree().SelectOnly(patient);
  auto series = itemsOfType(patient, OB_TYPE_SERIES);
  ASSERT_EQ(series.size(), 2u);
  // The image can only be clicked when its series shows its rows. The second of the three images
  // is used, so loading the first one by default would not go unnoticed by the flag check.
  if (!series[0]->IsOpen()) series[0]->OpenRows();
  SLitem* image = itemsOfType(series[0]->FirstChild(), OB_TYPE_IMAGE).at(1);
  ASSERT_GE(w_->row(image), 0);
  QTest::mouseDClick(d.Tree().GetPane(1)->viewport(), Qt::LeftButton, Qt::NoModifier, w_->rowPoint(image));
  EXPECT_EQ(w_->desktop->loaded, 1);
  EXPECT_EQ(conn_->headers, 1);
  EXPECT_TRUE(image->Has(SLitem::HeaderLoaded));
  // Nothing is left waiting once the image has arrived, neither on the image nor on its series.
  EXPECT_EQ(image->GetAttachedList(), nullptr);
  EXPECT_EQ(series[0]->GetAttachedCount(), 0);
  // The window belongs to the series, so it opens for the series even though only one of its three
  // images was loaded.
  EXPECT_EQ(FakeSeries::log()[series[0]].open, 1);
  // A loaded image is not queued again.
  EXPECT_TRUE(image->Has(SLitem::Marked));
  // The refusal is told by the return value, and the unchanged header count shows that no read
  // took place.
  EXPECT_FALSE(d.OpenImage(image, false));
  EXPECT_EQ(conn_->headers, 1);

  SLitem* study = itemsOfType(patient, OB_TYPE_STUDY).at(0);
  // The study keeps its button while one series is left and loses it with the last one, so the
  // expand button follows the actual children.
  EXPECT_TRUE(d.RemoveItem(series[1]));
  EXPECT_EQ(itemsOfType(study->FirstChild(), OB_TYPE_SERIES).size(), 1u);
  EXPECT_TRUE(study->HasButton());
  EXPECT_TRUE(d.RemoveItem(series[0]));
  EXPECT_EQ(study->FirstChild(), nullptr);
  EXPECT_FALSE(study->HasButton());
  EXPECT_FALSE(d.RemoveItem(nullptr));
}

TEST_F(Desktop, ShowStudyOpensItsSeriesWithGrowingSortIndexes) {
  open(1, 1, 3, 1);
  CSLdesktop& d = *w_->desktop;
  auto* study = static_cast<_patientOB*>(patients_)->studies;
  // The patient record may come without its studies. In that case they are listed here and the
  // first record of the returned chain is used.
  if (!study) {
    OBheader* chain = nullptr;
    int n = 0;
    ASSERT_EQ(conn_->ListStudies(patients_, &chain, &n, nullptr), 0);
    study = SLrecordAs<_studyOB>(chain);
  }
  ASSERT_NE(study, nullptr);
  // The last two arguments are the first sort index and the key. The index grows by one for each
  // series, 5, 6, 7, while the key 2 is given to each of them unchanged.
  ASSERT_TRUE(d.ShowStudy(study, true, true, false, 5, 2));
  auto series = itemsOfType(w_->root(), OB_TYPE_SERIES);
  ASSERT_EQ(series.size(), 3u);
  std::vector<int> indexes, keys;
  for (SLitem* s : series) indexes.push_back(s->sortIndex), keys.push_back(s->firstKey);
  EXPECT_EQ(indexes, (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(keys, (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(w_->desktop->loaded, 3);
}

// The function returns 0 whether or not it opened something, so the load counter and the Marked
// flag tell the cases apart.
TEST_F(Desktop, RestoreAndDisplaySeriesIgnoresUnknownNumbersAndOtherItems) {
  open(1, 1, 1, 2);
  CSLdesktop& d = *w_->desktop;
  ASSERT_TRUE(d.ShowPatient(patients_, true));
  SLitem* series = itemsOfType(w_->root(), OB_TYPE_SERIES).at(0);
  EXPECT_EQ(d.RestoreAndDisplaySeries(false, 999999), 0);
  EXPECT_EQ(d.RestoreAndDisplaySeries(false, w_->root()->ItemNumber()), 0);
  EXPECT_EQ(w_->desktop->loaded, 0);
  EXPECT_EQ(d.RestoreAndDisplaySeries(false, series->ItemNumber()), 0);
  EXPECT_EQ(w_->desktop->loaded, 2);
  EXPECT_TRUE(series->Has(SLitem::Marked));
}

// Only a series has image rows to reload. Called with a study, the function returns false and
// leaves the open state as it was.
TEST_F(Desktop, ReloadSeriesRowsOfAStudyReportsAndChangesNothing) {
  open(1, 1, 1, 1);
  BoxCounter boxes;
  CSLdesktop& d = *w_->desktop;
  ASSERT_TRUE(d.ShowPatient(patients_, true));
  SLitem* study = itemsOfType(w_->root(), OB_TYPE_STUDY).at(0);
  const bool open = study->IsOpen();
  EXPECT_FALSE(d.ReloadSeriesRows(study));
  EXPECT_EQ(study->IsOpen(), open);
}

// ---------------------------------------------------------------- popup
struct MenuShot {
  std::vector<uint32_t> ids;  // 0 for separators, -1 for submenus
  // A position in ids, not a command id; -1 when the menu has no default entry.
  int defaultPos = -1;
  // The command the tracker answers with; 0 means that the menu was closed without a choice.
  uint32_t choose = 0;
};

// The tracker keeps a reference to the shot, so the shot must live until the tracker is replaced
// or removed.
void install(MenuShot& shot) {
  SLdesktopPopup::SetTracker([&shot](QnMenu& m, QPoint, QWidget*) {
    shot.ids.clear();
    for (int i = 0; i < m.GetMenuItemCount(); ++i) shot.ids.push_back(m.GetMenuItemID(i));
    shot.defaultPos = m.GetDefaultItem();
    return shot.choose;
  });
}

// Entries are removed from the menus to suit the selection, which can strand separators. A tidy
// menu neither starts nor ends with one and has no two in a row.
void expectTidy(const MenuShot& s) {
  ASSERT_FALSE(s.ids.empty());
  EXPECT_NE(s.ids.front(), 0u);
  EXPECT_NE(s.ids.back(), 0u);
  for (size_t i = 1; i < s.ids.size(); ++i) EXPECT_FALSE(s.ids[i] == 0 && s.ids[i - 1] == 0) << i;
}
bool has(const MenuShot& s, uint32_t id) { return std::find(s.ids.begin(), s.ids.end(), id) != s.ids.end(); }

TEST_F(Desktop, PopupMenusFollowSelectionAndImageLevel) {
  open(1, 2, 2, 1);
  MenuShot shot;
  install(shot);
  CSLdesktop& d = *w_->desktop;
  ASSERT_TRUE(d.ShowPatient(patients_, true));
  w_->show();
  SLitem* patient = w_->root();
  d.Tree().SelectOnly(patient);
  auto studies = itemsOfType(patient, OB_TYPE_STUDY);
  ASSERT_EQ(studies.size(), 2u);
  // Pending events are handled first so that the rows are laid out before their position is asked
  // for. sendEvent is synchronous, so the shot is filled when this returns.
  auto rightClick = [&](SLitem* item) {
    QWidget* vp = d.Tree().GetPane(d.Tree().PaneOf(item))->viewport();
    QApplication::processEvents();
    QContextMenuEvent e(QContextMenuEvent::Mouse, w_->rowPoint(item), vp->mapToGlobal(w_->rowPoint(item)));
    QApplication::sendEvent(vp, &e);
  };

  // present and absent are samples, not the full menu: commands in neither list are not checked. A
  // bold of 0 skips the check of the default entry.
  struct Case {
    const char* what;
    int level;
    std::vector<SLitem*> selected;
    SLitem* clicked;
    std::vector<uint32_t> present, absent;
    uint32_t bold;
  };
  auto series = itemsOfType(patient, OB_TYPE_SERIES);
  // The image level moves the default entry: a study's goes from 35013 at level 1 to 35070 at
  // level 4, a series' from 35015 at level 2 to 35014 at level 1. Selecting a second study takes
  // 35012 out of the menu.
  const Case cases[] = {
      {"one study", 1, {studies[0]}, studies[0], {35012, 35013, 35049}, {35011, 35071, 35100}, 35013},
      {"two studies", 1, {studies[0], studies[1]}, studies[0], {35013, 35049}, {35012}, 35013},
      {"study level", 4, {studies[0]}, studies[0], {35070}, {}, 35070},
      {"series, image level", 2, {series[0]}, series[0], {35015, 35050}, {35014, 35066, 35072, 35027}, 35015},
      {"series, series level", 1, {series[0]}, series[0], {35014, 35015}, {35066}, 35014},
      {"patient", 1, {patient}, patient, {35008, 35048}, {35009, 35010, 35067, 35030, 35122}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w_->host.level = c.level;
    d.Tree().DeselectAll();
    // SelectOnly replaces the selection while Select adds to it, so the studies or series of a
    // case come on top of the patient.
    d.Tree().SelectOnly(patient);
    for (SLitem* s : c.selected)
      if (s != patient) d.Tree().Select(s, 0);
    // Emptied so that a right click that shows no menu fails in expectTidy instead of passing on
    // the menu of the case before.
    shot.ids.clear();
    rightClick(c.clicked);
    expectTidy(shot);
    for (uint32_t id : c.present) EXPECT_TRUE(has(shot, id)) << id;
    for (uint32_t id : c.absent) EXPECT_FALSE(has(shot, id)) << id;
    if (c.bold) {
      ASSERT_GE(shot.defaultPos, 0);
      EXPECT_EQ(shot.ids[size_t(shot.defaultPos)], c.bold);
    }
  }
  // Choosing "refresh" on the two selected studies lists their series again.
  d.Tree().DeselectAll();
  d.Tree().SelectOnly(patient);
  d.Tree().Select(studies[0], 0);
  d.Tree().Select(studies[1], 0);
  // The cases above have already listed series, so the refresh is measured from here: one more
  // listing for each of the two selected studies.
  const int before = conn_->calls["series"];
  shot.choose = 35049;
  rightClick(studies[0]);
  EXPECT_EQ(conn_->calls["series"], before + 2);
  SLdesktopPopup::SetTracker(nullptr);
}

TEST(DesktopPopup, StateTablesRemoveByPositionAndTidySeparators) {
  app();
  auto menu = QnMenu::load(SLdesktopPopup::kMenuId);
  ASSERT_NE(menu, nullptr);
  QnMenu* study = menu->GetSubMenu(SLdesktopPopup::StudySub);
  ASSERT_NE(study, nullptr);
  ASSERT_NE(study->GetSubMenu(15), nullptr);  // the status submenu
  // The submenu has its own table, ended like the outer one by a row of zeros.
  const SLmenuState checks[] = {{35089, SLmenuCheck, 0}, {0, 0, 0}};
  // The first row names a position, 15, instead of a command, and its last field carries the
  // address of the nested table for the submenu there. It stands before the rows that remove
  // entries, which would shift later positions.
  const SLmenuState table[] = {{15, 0, reinterpret_cast<intptr_t>(checks)},
                               {35012, SLmenuRemove, 0},
                               {35011, SLmenuRemove, 0},
                               {35052, SLmenuRemove, 0},
                               {35013, SLmenuRemove, 0},
                               {35070, SLmenuRemove, 0},
                               {35100, SLmenuRemove, 0},
                               {35049, SLmenuGrey, 0},
                               {0, 0, 0}};
  SLapplyMenuState(*study, table);
  EXPECT_NE(study->GetMenuItemID(0), 0u);  // no separator left on top
  for (int i = 1; i < study->GetMenuItemCount(); ++i)
    EXPECT_FALSE(study->GetMenuItemID(i) == 0 && study->GetMenuItemID(i - 1) == 0);
  // The lookup by command reaches into submenus: 35089 was checked through the nested table but is
  // found from the parent menu.
  EXPECT_TRUE(study->GetMenuState(35089, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(study->GetMenuState(35049, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(study->GetMenuState(35012, MF_BYCOMMAND), QN_MENU_NOT_FOUND);

  // Status names in both directions, unknown texts as the Part's defaults.
  EXPECT_EQ(SLstudyStatusCommand("completed"), 35089);
  EXPECT_EQ(SLstudyStatusCommand("whatever"), 35084);
  EXPECT_EQ(SLreportStatusCommand("Approved"), 35098);
  EXPECT_EQ(SLreportStatusCommand(""), 35097);
}

// Both calls return false, so the number of message boxes separates an unchanged status from a
// refused one.
TEST(DesktopPopup, StatusChangeAsksOnlyForANewStatusAndKeepsTheOldOneWhenRefused) {
  app();
  BoxCounter boxes;
  // Created without a connection, so there is nothing that could accept a new status. No tree owns
  // the record, and the test frees it at the end.
  _studyOB* study = DBcreateStudy();
  OBcopyText(study->status, sizeof study->status, "READ");
  // The same status: no question, nothing changed.
  EXPECT_FALSE(SLdesktopPopup::ChangeStudyStatus(study, 35092, nullptr));
  EXPECT_EQ(boxes.count(), 0);
  // A new one: asked; no connection takes it, so the old text stays.
  EXPECT_FALSE(SLdesktopPopup::ChangeStudyStatus(study, 35094, nullptr));
  EXPECT_EQ(boxes.count(), 1);
  // The question has to name both the old and the new status; the new text belongs to command
  // 35094.
  EXPECT_NE(boxes.last().indexOf("READ"), -1);
  EXPECT_NE(boxes.last().indexOf("CLOSED"), -1);
  EXPECT_STREQ(study->status, "READ");
  OBobjectFree(study);
}

// ---------------------------------------------------------------- splitter and drags
TEST_F(Desktop, SplitterStaysTenPixelsFromEitherEdge) {
  open(1, 1, 1, 1);
  w_->show();
  CSLdesktop& d = *w_->desktop;
  QRect band = d.SplitterBand();
  ASSERT_TRUE(band.isValid());
  QWidget* dw = w_->desktop;
  // One pixel below the top edge of the band, so the press lands inside it.
  const QPoint start(band.center().x(), band.top() + 1);
  QTest::mousePress(dw, Qt::LeftButton, Qt::NoModifier, start);
  EXPECT_TRUE(d.SplitterDragging());
  struct Move {
    int y;
  };
  // Two positions above the allowed range, one inside it and one far below, so both limits are hit
  // as well as a free move.
  for (int y : {-500, 3, 200, 5000}) {
    // Built by hand so that the move reports the left button as held down, which is what marks it
    // as part of a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(start.x(), y), dw->mapToGlobal(QPointF(start.x(), y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dw, &move);
    QRect p0 = d.Tree().GetPane(0)->geometry(), p1 = d.Tree().GetPane(1)->geometry();
    // The middle of the gap. With a pane bottom at 99 the next pane starts at 103, rows 100 to 102
    // are free, and the line is 101.
    const int line = p0.bottom() + 2;
    EXPECT_GE(line - p0.top(), CSLdesktop::kSplitMargin) << y;
    EXPECT_GE(p1.bottom() - line, CSLdesktop::kSplitMargin) << y;
    EXPECT_EQ(p1.top() - p0.bottom(), 4) << y;
  }
  QTest::mouseRelease(dw, Qt::LeftButton, Qt::NoModifier, start);
  EXPECT_FALSE(d.SplitterDragging());
  // A press away from the band starts nothing.
  QTest::mousePress(dw, Qt::LeftButton, Qt::NoModifier, QPoint(5, 2000));
  EXPECT_FALSE(d.SplitterDragging());
}

TEST_F(Desktop, OnlySelectedRowsDragAndTheDragCarriesThisProcessOnly) {
  open(1, 1, 2, 1);
  CSLdesktop& d = *w_->desktop;
  ASSERT_TRUE(d.ShowPatient(patients_, true));
  w_->show();
  SLitem* patient = w_->root();
  d.Tree().SelectOnly(patient);
  auto series = itemsOfType(patient, OB_TYPE_SERIES);
  SLitem* study = itemsOfType(patient, OB_TYPE_STUDY).at(0);
  ASSERT_GE(w_->row(series[0]), 0);
  EXPECT_FALSE(series[0]->IsSelected());
  // The direct call on an unselected row must be refused before anything is created: no drag is
  // counted and the level stays at -1.
  EXPECT_FALSE(d.BeginDrag(1, w_->row(series[0])));
  EXPECT_EQ(w_->desktop->drags, 0);
  EXPECT_EQ(d.DragLevel(), -1);

  // A mouse drag of a selected series row, then of the study.
  auto drag = [&](SLitem* item) {
    d.Tree().Select(item, 0);
    QWidget* vp = d.Tree().GetPane(1)->viewport();
    QPoint p = w_->rowPoint(item);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, p);
    // A move of 30 pixels is well past Qt's default start distance of 10, so the press counts as a
    // drag and not as a click.
    QMouseEvent move(QEvent::MouseMove, QPointF(p + QPoint(30, 0)),
                     vp->mapToGlobal(QPointF(p + QPoint(30, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, p + QPoint(30, 0));
  };
  drag(series[0]);
  EXPECT_EQ(w_->desktop->drags, 1);
  EXPECT_EQ(d.DragLevel(), OB_TYPE_SERIES);
  drag(study);
  EXPECT_EQ(w_->desktop->drags, 2);
  EXPECT_EQ(d.DragLevel(), OB_TYPE_STUDY);

  // The data names the selection window through this run's token only.
  ASSERT_NE(w_->desktop->lastDrag, nullptr);
  // createMimeData hands the object over to the caller, hence the owning pointer.
  std::unique_ptr<QMimeData> mime(w_->desktop->lastDrag->createMimeData());
  QnDataObject data(mime.get());
  EXPECT_EQ(CSLoleDataSource::ManagerOf(data), static_cast<void*>(&w_->host));
  QByteArray payload = data.GetData(CSLoleDataSource::kFormatDrag);
  // Asserted, not only expected, because the first byte is changed below.
  ASSERT_EQ(payload.size(), QnLiveObjects::kPayloadSize);
  QByteArray foreign = payload;
  // An exclusive-or with a nonzero value changes the byte whatever it was, so the token is certain
  // to differ.
  foreign[0] = char(foreign[0] ^ 0x5A);  // another process's token
  QMimeData other;
  other.setData(QnFormatMimeType(CSLoleDataSource::kFormatDrag), foreign);
  EXPECT_EQ(CSLoleDataSource::ManagerOf(QnDataObject(&other)), nullptr);
}

// ---------------------------------------------------------------- a real file set
TEST(DesktopRealSet, PydicomFileSetMatchesDcmdumpAndIsSavedAsAPicture) {
  app();
  fs::path folder = pydicomDicomdirTests();
  ASSERT_FALSE(folder.empty());
  CountingDCD conn(folder);
  ASSERT_EQ(conn.Open(0, nullptr), 0);
  _patientOB* patients = conn.patients();
  ASSERT_NE(patients, nullptr);
  {
    // The inner block ends the window's life before the patient records are freed after it.
    DesktopWindow w(QSize(900, 600));
    std::set<std::string> seriesUids, imageUids;
    int roots = 0;
    for (auto* p = static_cast<_patientOB*>(patients); p; p = reinterpret_cast<_patientOB*>(p->header.next)) {
      ASSERT_TRUE(w.desktop->ShowPatient(p, true));
      ++roots;
    }
    EXPECT_EQ(w.tree().GetItemCount(0), roots);
    for (SLitem* s : itemsOfType(w.root(), OB_TYPE_SERIES)) seriesUids.insert(s->GetUIDText());
    for (SLitem* i : itemsOfType(w.root(), OB_TYPE_IMAGE)) imageUids.insert(i->GetUIDText());
    std::set<std::string> wantSeries, wantImages;
    std::string modality;
    for (const auto& r : dumpRecords(folder / "DICOMDIR")) {
      // A record without the tag gives an empty text instead of failing.
      auto v = [&](const char* tag) {
        auto it = r.values.find(tag);
        return it == r.values.end() ? std::string() : it->second;
      };
      if (r.type == "SERIES") modality = v("0008,0060");
      // Series of key objects, presentation states and structured reports are not expected as
      // rows, so they are left out of the wanted set.
      if (r.type == "SERIES" && modality != "KO" && modality != "PR" && modality != "SR")
        wantSeries.insert(v("0020,000e"));
      if (r.type == "IMAGE") wantImages.insert(v("0004,1511"));
    }
    // Without this an empty dump would match an empty tree and the comparison would prove nothing.
    ASSERT_FALSE(wantImages.empty());
    EXPECT_EQ(seriesUids, wantSeries);
    EXPECT_EQ(imageUids, wantImages);

    // The first patient's rows, for a person to look at.
    w.show();
    w.tree().SelectOnly(w.root());
    SLitem* study = itemsOfType(w.root(), OB_TYPE_STUDY).at(0);
    w.tree().Select(study, 0);
    QApplication::processEvents();
    QImage shot = w.window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    fs::path out = qnzvtest::buildDir() / "screenshots";
    fs::create_directories(out);
    EXPECT_TRUE(shot.save(QString::fromStdString((out / "study_desktop.png").string())));
    // Rows were drawn in both panes: the pane areas are not blank.
    auto inked = [&](QRect r) {
      int n = 0;
      for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
          if (qGray(shot.pixel(x, y)) < 128) ++n;
      return n;
    };
    EXPECT_GT(inked(w.tree().GetPane(0)->geometry()), 50);
    EXPECT_GT(inked(w.tree().GetPane(1)->geometry()), 50);
  }
  DBfreeList(patients);
}

}  // namespace
