// The statistics box: rows of a region, of whole frames and of the whole image against numpy, stale
// rows, removal with the annotation, and the text export.
#include <QFile>
#include <QKeyEvent>

#include <filesystem>
#include <fstream>

#include "CZVmesStatsDialog.h"
#include "QnShell.h"
#include "QnUser.h"
#include "MeasureTestSupport.h"
#include "ZVlutTable.h"
#include "ZVmesRoi.h"
#include "ZVsuv.h"

namespace {

using mtest::Scene;
using mtest::Series;

// Installs the scene as the active view of the box and shows the box.
struct Box {
  CZVmesStatsDialog* box = nullptr;
  Box(Scene& sc, Series& s) {
    // The provider refers to the scene and the series, so a Box is declared after both: locals are
    // destroyed in reverse order, and the destructor then removes the provider while they are
    // still alive.
    CZVmesStatsDialog::SetViewProvider([&sc, &s](ZVstatsView* v) {
      v->manager = sc.m.get();
      v->active = s.ircs[0];
      v->contexts = s.ircs;
      v->seriesTitle = [](CIrc*) { return QString("Series 1"); };
      return true;
    });
    CZVmesStatsDialog::ToggleShow();
    box = CZVmesStatsDialog::Instance();
  }
  ~Box() {
    CZVmesStatsDialog::Destroy();
    CZVmesStatsDialog::SetViewProvider({});
  }
  // Columns as the tests read them: 0 series, 1 name, 2 frame number or "vol", 3 to 7 min, max,
  // mean, sd and sum, 8 pixel count, 9 area.
  QString cell(int row, int col) const { return box->List()->GetItemText(row, col); }
};

// "%.4g" of n min max mean sd sum of the modality values in a[y0:y1, x0:x1] over every frame.
std::vector<std::string> numpyCells(const std::string& file, int x0, int y0, int x1, int y1) {
  // The ellipsis in the slice covers a leading frame axis, so the same script serves single-frame
  // and multi-frame files. The ranges are half-open: x from 60 to 70 is 10 columns. ddof=1 divides
  // by n - 1, the sample standard deviation.
  const std::string out = mtest::python(
      "import pydicom, numpy\n"
      "d = pydicom.dcmread('" + file + "')\n"
      "a = d.pixel_array.astype(numpy.float64) * float(d.get('RescaleSlope', 1)) + float(d.get('RescaleIntercept', 0))\n"
      "v = a[..., " + std::to_string(y0) + ":" + std::to_string(y1) + ", " + std::to_string(x0) + ":" + std::to_string(x1) + "]\n"
      "print(v.size, *['%.4g' % x for x in (v.min(), v.max(), v.mean(), v.std(ddof=1), v.sum())])\n");
  std::istringstream in(out);
  std::vector<std::string> r;
  for (std::string w; in >> w;) r.push_back(w);
  return r;
}

void expectRow(const Box& b, int row, const std::vector<std::string>& want) {
  // Guards the indexing below when the script printed too little. A failed ASSERT leaves only this
  // helper; the calling test goes on. The count comes first in `want` but sits in column 8, and
  // want[1] to want[5] match columns 3 to 7.
  ASSERT_EQ(want.size(), 6u);
  EXPECT_EQ(b.cell(row, 8).toStdString(), want[0]);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(b.cell(row, 2 + i).toStdString(), want[i]) << "column " << 2 + i;
}

TEST(StatsBox, RegionRowStaleColoursAndRemoval) {
  mtest::app();
  const std::string file = mtest::pydicom("CT_small.dcm");
  Series s(file);
  ASSERT_TRUE(s.ok());
  Scene sc(s);
  Box b(sc, s);
  ASSERT_TRUE(b.box);
  EXPECT_TRUE(CZVmesStatsDialog::IsShown());
  // Nothing selected: refused with its message.
  EXPECT_FALSE(b.box->AddSelected());
  EXPECT_EQ(b.box->LastStatus(), QnResString(ZV_IDS_NO_REGION));

  // Ten columns by ten rows, so 100 pixels; the area checked below is 0.661468 squared times 100,
  // shown as 43.75.
  CGRcore* rect = sc.make(GR_RECT, {{60, 50}, {70, 60}});
  rect->SetColor(0x0000FF);
  sc.m->SelectObject(rect);
  ASSERT_TRUE(b.box->AddSelected()) << b.box->LastStatus().toStdString();
  ASSERT_EQ(b.box->RowCount(), 1);
  EXPECT_EQ(b.cell(0, 0), "Series 1");
  EXPECT_EQ(b.cell(0, 1), "ROI 1");
  EXPECT_EQ(b.cell(0, 2), "1");
  expectRow(b, 0, numpyCells(file, 60, 50, 70, 60));
  EXPECT_EQ(b.cell(0, 9), QnFormat("%.4g", double(0.661468f * 0.661468f) * 100));
  // The test attached no measurement to the rectangle itself; after AddSelected its listener is a
  // ZVmesStat, whose label is also the row's name.
  auto* m = dynamic_cast<ZVmesStat*>(rect->GetListener());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetLabelText(), "ROI 1");
  QColor text, background;
  b.box->List()->GetItemProperties(0, &text, &background);
  EXPECT_EQ(text, QColor(255, 0, 0));

  // Moved with automatic update off: the row is stale, in swapped colours, until recomputed.
  b.box->SetAutoUpdate(false);
  rect->Offset({5, 0});
  // The test sends the move notice itself after each Offset; the row's reaction is checked only
  // after that.
  rect->Notify(GR_NOTIFY_MOVED);
  b.box->List()->GetItemProperties(0, &text, &background);
  EXPECT_EQ(background, QColor(255, 0, 0));
  // A stale row keeps its old numbers: still columns 60 to 70, although the rectangle now covers
  // 65 to 75.
  expectRow(b, 0, numpyCells(file, 60, 50, 70, 60));
  b.box->RecomputeRows(true);
  b.box->List()->GetItemProperties(0, &text, &background);
  EXPECT_EQ(text, QColor(255, 0, 0));
  expectRow(b, 0, numpyCells(file, 65, 50, 75, 60));
  // With automatic update the move recomputes at once.
  b.box->SetAutoUpdate(true);
  rect->Offset({-5, 0});
  rect->Notify(GR_NOTIFY_MOVED);
  expectRow(b, 0, numpyCells(file, 60, 50, 70, 60));

  // A whole-frame row has no measurement; deleting the annotation takes only its rows.
  ASSERT_TRUE(b.box->AddFrames());
  EXPECT_EQ(b.cell(1, 1), QnResString(ZV_IDS_WHOLE_FRAME));
  expectRow(b, 1, numpyCells(file, 0, 0, 128, 128));
  // `rect` is not used after this call. The whole-frame row moves up from index 1 to 0.
  sc.m->RemoveObject(rect);
  EXPECT_TRUE(sc.m->Objects().empty());
  ASSERT_EQ(b.box->RowCount(), 1);
  EXPECT_EQ(b.cell(0, 1), QnResString(ZV_IDS_WHOLE_FRAME));
  // Region labels are numbered from 1 again once none is left.
  EXPECT_EQ(ZVmesRoi::NextNumber(), 1);

  // Escape and the frame's close button hide the box and keep its rows.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // sendEvent delivers at once and does not take ownership, so the event may live on the stack;
  // postEvent would need one on the heap.
  QApplication::sendEvent(b.box, &esc);
  mtest::pump();
  EXPECT_FALSE(CZVmesStatsDialog::IsShown());
  ASSERT_EQ(CZVmesStatsDialog::Instance(), b.box);
  CZVmesStatsDialog::ToggleShow();
  EXPECT_TRUE(CZVmesStatsDialog::IsShown());
  b.box->GetFrame()->close();
  mtest::pump();
  EXPECT_FALSE(CZVmesStatsDialog::IsShown());
  ASSERT_EQ(CZVmesStatsDialog::Instance(), b.box);
  EXPECT_EQ(b.box->RowCount(), 1);
}

TEST(StatsBox, FramesAndTheWholeImage) {
  mtest::app();
  const auto f = qnzvtest::testdataDir() / "multiframe/emri_small_10f.dcm";
  if (!std::filesystem::exists(f)) {
    // Missing data fails the test where the CI variable is set, so the check cannot drop out there
    // unnoticed; elsewhere the test is skipped.
    if (std::getenv("CI")) FAIL() << "test data missing: " << f;
    GTEST_SKIP() << "test data not present";
  }
  Series s(f.string());
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.ircs.size(), 10u);
  Scene sc(s);
  Box b(sc, s);
  // Scopes as used in these tests: 0 measures a single frame, 1 gives each displayed frame its own
  // row, and 2 combines all frames into one "vol" row.
  b.box->SetScope(2);
  ASSERT_TRUE(b.box->AddFrames()) << b.box->LastStatus().toStdString();
  ASSERT_EQ(b.box->RowCount(), 1);
  EXPECT_EQ(b.cell(0, 2), "vol");
  const int w = s.frame(0)->GetColumns(), h = s.frame(0)->GetRows();
  expectRow(b, 0, numpyCells(f.string(), 0, 0, w, h));
  EXPECT_EQ(b.cell(0, 8).toInt(), 10 * w * h);
  // Every displayed frame: a row each, numbered.
  b.box->SetScope(1);
  ASSERT_TRUE(b.box->AddFrames());
  // The "vol" row from before stays at index 0 and the ten frame rows follow it, so frame 1 is in
  // row 1 and frame 10 in row 10.
  ASSERT_EQ(b.box->RowCount(), 11);
  EXPECT_EQ(b.cell(1, 2), "1");
  EXPECT_EQ(b.cell(10, 2), "10");
  b.box->ClearRows();
  EXPECT_EQ(b.box->RowCount(), 0);
  // A region over the whole image: spread over the view's frames, one row.
  CGRcore* rect = sc.make(GR_RECT, {{10, 10}, {30, 20}});
  sc.m->SelectObject(rect);
  b.box->SetScope(2);
  ASSERT_TRUE(b.box->AddSelected()) << b.box->LastStatus().toStdString();
  EXPECT_EQ(b.cell(0, 2), "vol");
  // 20 columns by 10 rows over 10 frames: 2000 values go into the one row.
  expectRow(b, 0, numpyCells(f.string(), 10, 10, 30, 20));
}

TEST(StatsBox, SuvRowsOfThePetFixture) {
  mtest::app();
  qnzvtest::TempDir d;
  const std::string pet = (d / "pet.dcm").string();
  // The edits go into a copy, so the CT file shared with the other tests stays as it is. The
  // injection at 10:00:00 plus 6586 s (1 h 49 min 46 s) is the acquisition time 11:49:46, so half
  // of the 370 MBq, 185 MBq, is left.
  std::filesystem::copy_file(mtest::pydicom("CT_small.dcm"), pet);
  // 70 kg, 370 MBq injected one half life (6586 s) before the acquisition.
  mtest::sh("dcmodify -nb -m '(0008,0060)=PT' -i '(0010,1030)=70' -i '(0010,1020)=1.65' -i '(0010,0040)=F'"
            " -i '(0008,0032)=114946' -i '(0054,1001)=BQML'"
            " -i '(0054,0016)[0].(0018,1074)=370000000' -i '(0054,0016)[0].(0018,1075)=6586'"
            " -i '(0054,0016)[0].(0018,1072)=100000' '" + pet + "'");
  Series s(pet);
  ASSERT_TRUE(s.ok());
  // Dividing the display scale by the rescale slope leaves the factor from modality values to SUV:
  // 70000 g / 185e6 Bq, about 3.784e-4. The tolerance is relative to the factor, since an absolute
  // one would mean little for so small a number.
  const double factor = ZVgetFrameDisplayScale(s.frame(0), 5) / s.frame(0)->GetModalityLut()->Slope();
  EXPECT_NEAR(factor, 70.0 * 1000 / 185e6, 1e-6 * factor);
  s.ircs[0]->SetWLMode(5);
  Scene sc(s);
  Box b(sc, s);
  CGRcore* rect = sc.make(GR_RECT, {{60, 50}, {70, 60}});
  sc.m->SelectObject(rect);
  ASSERT_TRUE(b.box->AddSelected()) << b.box->LastStatus().toStdString();
  // repr prints the values in full precision, so they are scaled first and rounded to four digits
  // once, at the comparison. Values already rounded here could differ in the last digit.
  const auto want = mtest::numbers(mtest::python(
      "import pydicom, numpy\n"
      "d = pydicom.dcmread('" + pet + "')\n"
      "v = d.pixel_array.astype(numpy.float64)[50:60, 60:70] * float(d.RescaleSlope) + float(d.RescaleIntercept)\n"
      "print(repr(v.min()), repr(v.max()), repr(v.mean()), repr(v.std(ddof=1)))\n"));
  ASSERT_EQ(want.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(b.cell(0, 3 + i), QnFormat("%.4g", want[i] * factor)) << "column " << 3 + i;
  EXPECT_EQ(b.cell(0, 10), QnResString(6632));
}

std::vector<std::string> fileLines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

std::vector<std::string> split(const std::string& s, char c) {
  // Starting with one empty field makes the result one longer than the number of separators, with
  // empty fields kept: "a;;b" gives three fields and an empty string gives one.
  std::vector<std::string> v(1);
  for (char x : s)
    if (x == c) v.emplace_back();
    else v.back() += x;
  return v;
}

TEST(StatsBox, ExportLayoutsAndFailures) {
  mtest::app();
  Series s(mtest::pydicom("CT_small.dcm"));
  ASSERT_TRUE(s.ok());
  Scene sc(s);
  Box b(sc, s);
  qnzvtest::TempDir d;
  // No rows: refused.
  b.box->OnExport();
  EXPECT_EQ(b.box->LastStatus(), QnResString(ZV_IDS_STATS_NO_ROWS));

  CGRcore* rect = sc.make(GR_RECT, {{60, 50}, {70, 60}});
  sc.m->SelectObject(rect);
  ASSERT_TRUE(b.box->AddSelected());
  ASSERT_TRUE(b.box->AddFrames());
  // A long name is written whole.
  auto* m = dynamic_cast<ZVmesObj*>(rect->GetListener());
  const std::string longName(80, 'n');
  m->GetLabel()->SetText(longName);
  // The label's text was set directly, so the row is refreshed explicitly before the export.
  b.box->RefreshRows(m, false, false);

  // The hook answers in place of the user. Separator() and Layout() are assigned through static
  // calls, so a value set here is still in force when the hook returns.
  CZVmesTextSepDialog::SetHook([](CZVmesTextSepDialog&) {
    CZVmesTextSepDialog::Separator() = ';';
    return IDOK;
  });
  for (int layout : {0, 1}) {
    CZVmesTextSepDialog::Layout() = layout;
    const auto chosen = d / ("stats" + std::to_string(layout));
    QnSetFileDialogHook([&](QnFileDialog& fd) {
      fd.setChoice({QString::fromStdString(chosen.string())}, 1);
      return IDOK;
    });
    b.box->OnExport();
    const auto written = chosen.string() + ".txt";
    ASSERT_TRUE(std::filesystem::exists(written)) << written;
    const auto lines = fileLines(written);
    // The box has two rows of eleven columns. Layout 0 writes a heading line and one line per row:
    // 3 lines of 11 fields. Layout 1 is the same table turned over: 11 lines of 3 fields.
    ASSERT_EQ(lines.size(), layout == 0 ? 3u : 11u);
    for (const std::string& l : lines) {
      EXPECT_EQ(split(l, ';').size(), layout == 0 ? 11u : 3u) << l;
    }
    EXPECT_NE(qnzvtest::readFile(written).find(longName), std::string::npos);
    if (layout == 0) EXPECT_EQ(split(lines[1], ';')[1], longName);
  }
  EXPECT_EQ(CZVmesStatsDialog::ExportFolder().toStdString(), d.path().string() + "/");
  // The last file hook refers to the loop's `chosen`, which no longer exists, so it must be
  // cleared before another dialog can call it.
  QnSetFileDialogHook({});
  CZVmesTextSepDialog::SetHook({});

  // A file that cannot be written: reported, nothing left behind.
  const auto bad = d / "missing-folder" / "x.txt";
  QString error;
  // The parent folder does not exist, so the file cannot be opened; the export must not create the
  // folder either.
  EXPECT_FALSE(b.box->WriteExport(QString::fromStdString(bad.string()), ';', 0, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(std::filesystem::exists(d / "missing-folder"));
  QnSetFileDialogHook([&](QnFileDialog& fd) {
    fd.setChoice({QString::fromStdString(bad.string())}, 1);
    return IDOK;
  });
  CZVmesTextSepDialog::SetHook([](CZVmesTextSepDialog&) { return IDOK; });
  b.box->OnExport();
  EXPECT_TRUE(b.box->LastStatus().contains(QString::fromStdString(bad.string()))) << b.box->LastStatus().toStdString();
  QnSetFileDialogHook({});
  CZVmesTextSepDialog::SetHook({});
  // An existing file is replaced whole.
  const auto existing = d / "old.txt";
  // The old content is far longer than the export, so a file written over without being cut short
  // would still contain a run of x.
  qnzvtest::writeFile(existing, std::string(10000, 'x'));
  ASSERT_TRUE(b.box->WriteExport(QString::fromStdString(existing.string()), '\t', 0, &error));
  // rfind with position 0 can match only at the very start, so this is a "begins with" test.
  EXPECT_EQ(qnzvtest::readFile(existing).rfind("Series\t", 0), 0u);
  EXPECT_EQ(qnzvtest::readFile(existing).find("xxxx"), std::string::npos);
}

}  // namespace

// An image whose frames differ in size (CT_small 128 x 128 and MR_small 64 x 64) cannot be measured
// as a whole: the warning, and no row; a single frame still measures.
TEST(StatsBox, FramesThatCannotCombineRefuseTheWholeImage) {
  mtest::app();
  Series s(std::vector<std::string>{mtest::pydicom("CT_small.dcm"), mtest::pydicom("MR_small.dcm")});
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.ircs.size(), 2u);
  ASSERT_NE(s.frame(0)->GetColumns(), s.frame(1)->GetColumns());
  Scene sc(s);
  Box b(sc, s);
  CGRcore* rect = sc.make(GR_RECT, {{10, 10}, {30, 20}});
  sc.m->SelectObject(rect);
  // The hook's lambda captures nothing and can reach only statics. They outlive the test, so the
  // text is cleared before each use.
  static QString warned;
  static uint32_t icon = 0;
  warned.clear();
  QnSetMessageBoxHook([](const QString& text, const QString&, uint32_t type) {
    warned = text;
    // Keeps only the icon bits of the message box type: 0x31, a warning with OK and Cancel,
    // becomes 0x30, which is MB_ICONWARNING.
    icon = type & 0xF0;
    return 1;
  });
  b.box->SetScope(2);
  EXPECT_FALSE(b.box->AddSelected());
  EXPECT_EQ(warned, QnResString(6679));
  EXPECT_FALSE(warned.isEmpty());
  EXPECT_EQ(icon, uint32_t(MB_ICONWARNING));
  EXPECT_EQ(b.box->RowCount(), 0);
  // Cleared so that an empty text below proves the single-frame measurement raised no warning of
  // its own.
  warned.clear();
  b.box->SetScope(0);
  EXPECT_TRUE(b.box->AddSelected()) << b.box->LastStatus().toStdString();
  EXPECT_TRUE(warned.isEmpty());
  EXPECT_EQ(b.box->RowCount(), 1);
  // The hook is global and would otherwise go on answering message boxes in later tests.
  QnSetMessageBoxHook(nullptr);
}
