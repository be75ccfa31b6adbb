// The viewer tools on a real series view: the frame's contrast bar following the active view and
// applying to it, the pseudo-colour choice recolouring the tiles, and a tile dragged between views.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "COleIrcDataSource.h"
#include "CContrastDialog.h"
#include "CLutCorrectionDialog.h"
#include "CZVoleZVviewDropTarget.h"
#include "CZVpopupMenuView.h"
#include "CQnUItableCtrl.h"
#include "ZVdisplaySession.h"
#include "CDIBlayout.h"
#include "CLutSelect.h"
#include "CPseudoColorManager.h"
#include "CZVviewMosaicInput.h"
#include "QnOriginalImage.h"
#include "SeriesFixture.h"
#include "ZVdisplayTextInfos.h"
#include "ZVframeHistogram.h"
#include "ZVimageItem.h"
#include "ZVirc.h"
#include "ZVwindowLevel.h"

using namespace seriestest;

namespace {

class BarView : public CZVviewMosaicInput {
 public:
  using CZVviewMosaicInput::OnInitialUpdate;
};

std::string makeSeries(const qnzvtest::TempDir& dir, const std::string& name, int centre, int width) {
  const std::string path = (dir / name).string();
  int status = 0;
  const std::string out = python(pydicomDataset("1.2.840.10008.5.1.4.1.1.4") + R"(
d.PatientName = 'Bar^Test'; d.PatientID = 'B1'; d.StudyInstanceUID = generate_uid(); d.SeriesInstanceUID = generate_uid()
d.Modality = 'MR'; d.InstanceNumber = 1
d.Rows = 64; d.Columns = 64; d.SamplesPerPixel = 1; d.PhotometricInterpretation = 'MONOCHROME2'
d.BitsAllocated = 16; d.BitsStored = 12; d.HighBit = 11; d.PixelRepresentation = 0
d.WindowCenter = )" + std::to_string(centre) + R"(; d.WindowWidth = )" + std::to_string(width) + R"(
d.PixelData = ((np.add.outer(np.arange(64) * 31, np.arange(64) * 33)) % 4096).astype(np.uint16).tobytes()
d.is_little_endian = True; d.is_implicit_VR = False
d.save_as(')" + path + R"(', write_like_original=False)
)",
                                 &status);
  EXPECT_EQ(status, 0) << out;
  return path;
}

struct Series {
  ZVimageItem* item = nullptr;
  CQnOriginalImage* image = nullptr;
  BarView* view = nullptr;
};

class ViewBarsTest : public SeriesFixture {
 protected:
  Series open(const std::string& name, int centre, int width) {
    Series s;
    s.item = ZVimageItem::Open(makeSeries(dir_, name, centre, width));
    EXPECT_NE(s.item, nullptr);
    if (!s.item) return s;
    s.image = new CQnOriginalImage({s.item});
    for (CZVframe* f : s.image->Frames()) static_cast<CQnOriginalFrame*>(f)->LoadNow();
    s.view = new BarView();
    showImage(s.view, s.image, 200, 200);
    series_.push_back(s);
    return s;
  }
  void TearDown() override {
    for (Series& s : series_) {
      delete s.view;
      if (s.image) s.image->Release();
      if (s.item) s.item->Release();
    }
    SeriesFixture::TearDown();
  }
  static QImage tile(BarView* v) {
    v->Refresh(true);
    pump(30);
    const QnRect r = v->GetDIBlayout()->GetTileRect(1);
    const QnPoint o = v->DibOrigin();
    // Inside the active-tile frame.
    return v->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(
        o.x + r.left + 4, o.y + r.top + 4, r.right - r.left - 8, r.bottom - r.top - 8);
  }
  qnzvtest::TempDir dir_;
  std::vector<Series> series_;
};

}  // namespace

TEST_F(ViewBarsTest, FrameContrastBarFollowsTheActiveViewAndAppliesToIt) {
  ASSERT_NE(nullptr, frame_->contrastBar()) << "no contrast bar";
  auto* bar = dynamic_cast<CContrastDialog*>(frame_->contrastBar());
  ASSERT_NE(nullptr, bar) << "the frame's contrast bar is not the contrast dialog: " << typeid(*frame_->contrastBar()).name();
  Series a = open("a.dcm", 1000, 800), b = open("b.dcm", 300, 200);
  ASSERT_TRUE(a.view && b.view);

  bar->OnUpdateCmdUI(a.view, true);
  EXPECT_EQ(a.view->hwnd(), bar->viewWindow());
  EXPECT_EQ(a.view->GetActiveIrc()->GetWindowLevel(), bar->viewWindowLevel());
  const QImage before = tile(a.view);

  // Typing a width and pressing Enter reaches the view through its message.
  QLineEdit* width = bar->item<QLineEdit>(CContrastDialog::IDC_WIDTH);
  width->setText("100");
  QTest::keyClick(width, Qt::Key_Return);
  ZVwindowLevel* wl = a.view->GetActiveIrc()->GetWindowLevel();
  EXPECT_NEAR(100.0, wl->GetWidth(), 1e-3);
  EXPECT_NEAR(1000.0, wl->GetCenter(), 1.0);
  EXPECT_NE(before, tile(a.view)) << "the view did not redraw with the new window";

  // Another active view: the bar shows its window.
  bar->OnUpdateCmdUI(b.view, true);
  EXPECT_EQ(b.view->hwnd(), bar->viewWindow());
  EXPECT_EQ(QString("200"), bar->GetDlgItemText(CContrastDialog::IDC_WIDTH));
  EXPECT_EQ(QString("300"), bar->GetDlgItemText(CContrastDialog::IDC_CENTER));

  // A change made in the view itself (not through the bar) reloads the bar at the next update.
  b.view->GetActiveIrc()->GetWindowLevel()->SetCenterWidth(500, 50);
  bar->OnUpdateCmdUI(b.view, true);
  EXPECT_EQ(QString("50"), bar->GetDlgItemText(CContrastDialog::IDC_WIDTH));

  // Screenshot of the bar docked beside a series window, for a person to look at.
  frame_->ShowControlBar(bar, true);
  pump(50);
  frame_->grab().save(QString::fromStdString(screenshotPath("contrast_bar.png").string()));
}

TEST_F(ViewBarsTest, HotIronFromTheLutChoiceMapsTheGreyTilesThroughItsTable) {
  Series s = open("c.dcm", 2048, 4096);
  ASSERT_TRUE(s.view);
  const QImage grey = tile(s.view);
  ASSERT_FALSE(grey.isNull());

  // The hot-iron table of lut.ini, read here from the data file.
  const std::string ini = CPseudoColorManager::GetIniPath();
  ASSERT_FALSE(ini.empty()) << "lut.ini not found";
  int hot = -1;
  for (int i = 0; i < CPseudoColorManager::GetCount(); ++i)
    if (QString::fromStdString(CPseudoColorManager::GetName(i)).compare("hot iron", Qt::CaseInsensitive) == 0) hot = i;
  ASSERT_GE(hot, 0);
  std::vector<QRgb> table;
  {
    std::ifstream in(std::filesystem::path(ini).parent_path() / "hotiron.val");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream ls(line);
      int r, g, b;
      if (ls >> r >> g >> b) table.push_back(qRgb(r, g, b));
    }
  }
  ASSERT_EQ(256u, table.size());

  CLutSelect dlg(0, s.view->hwnd());
  ASSERT_TRUE(dlg.isBuilt());
  dlg.CreateModeless();
  auto* list = dlg.item<QListWidget>(CLutSelect::IDC_LIST);
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(CPseudoColorManager::GetCount() + 1, list->count());
  EXPECT_EQ(QnResString(6052), list->item(0)->text());
  std::set<QString> names;  // plain grey is offered once, as the first entry
  for (int i = 0; i < list->count(); ++i)
    EXPECT_TRUE(names.insert(list->item(i)->text().toLower()).second) << "twice: " << list->item(i)->text().toStdString();
  EXPECT_EQ(0, list->currentRow());
  list->setCurrentRow(hot + 1);
  dlg.OnOK();
  EXPECT_EQ(hot + 1, dlg.current());
  EXPECT_EQ(hot + 1, s.view->GetActiveIrc()->GetPaletteIndex());

  const QImage coloured = tile(s.view);
  ASSERT_EQ(grey.size(), coloured.size());
  int mismatches = 0;
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) {
      const QRgb g = grey.pixel(x, y);
      ASSERT_EQ(qRed(g), qGreen(g));
      if ((coloured.pixel(x, y) & 0xFFFFFF) != (table[size_t(qRed(g))] & 0xFFFFFF)) ++mismatches;
    }
  EXPECT_EQ(0, mismatches);
  if (mismatches) {
    grey.save(QString::fromStdString(screenshotPath("hot_grey.png").string()));
    coloured.save(QString::fromStdString(screenshotPath("hot_coloured.png").string()));
  }

  // The first entry goes back to grey through the grey-palette command.
  list->setCurrentRow(0);
  dlg.Apply();
  EXPECT_EQ(0, s.view->GetActiveIrc()->GetPaletteIndex());
  EXPECT_EQ(grey, tile(s.view));
}

TEST_F(ViewBarsTest, ContextFormatRendersOnceAndATileDroppedOnAnotherViewTakesItsCell) {
  ZVitem* root = loadDicomDir();
  SeriesItem* first = findSeries(root, "CT2");
  SeriesItem* second = findSeries(root, "CR1");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->Open());
  ASSERT_TRUE(second->Open());
  ASSERT_TRUE(waitLoaded(first));
  ASSERT_TRUE(waitLoaded(second));
  CQnWinView* a = viewOf(first);
  CQnWinView* b = viewOf(second);
  ASSERT_TRUE(a && b);
  DisplaySession::SetTileMode(0, 1, 2);
  frame_->MDIActivate(b->GetParentFrame());
  frame_->TileWindows(0, 0);  // b in cell 0, a in cell 1
  pump(50);
  const QRect cellOfB = b->GetParentFrame()->geometry();
  ASSERT_NE(cellOfB, a->GetParentFrame()->geometry());

  auto source = std::make_shared<COleIrcDataSource>(a);
  source->SetIrc(a->GetActiveIrc());
  for (uint32_t f : {uint32_t(CF_DIB), COleIrcDataSource::kFormatIrc, COleIrcDataSource::kFormatWindow})
    source->DelayRenderData(f);
  QByteArray bytes;
  ASSERT_TRUE(source->render(COleIrcDataSource::kFormatIrc, bytes));
  EXPECT_FALSE(source->render(COleIrcDataSource::kFormatIrc, bytes)) << "the context copy is handed out once";

  std::unique_ptr<QMimeData> mime(source->createMimeData());
  QnDataObject data(mime.get());
  CZVoleZVviewDropTarget target(b);
  EXPECT_EQ(COleIrcDataSource::kFormatWindow, CZVoleZVviewDropTarget::DropFormat(data));
  EXPECT_EQ(uint32_t(DROPEFFECT_COPY), target.OnDragOver(b, data, 0, QnPoint{5, 5}));
  ASSERT_TRUE(target.OnDrop(b, data, DROPEFFECT_COPY, QnPoint{5, 5}));
  pump(50);
  EXPECT_EQ(cellOfB, a->GetParentFrame()->geometry()) << "the dropped window did not move into the cell";
  EXPECT_EQ(a->GetParentFrame(), frame_->MDIGetActive());

  // The same payload bytes from another process (another token) give nothing.
  QMimeData foreign;
  QByteArray payload = mime->data(QnFormatMimeType(COleIrcDataSource::kFormatWindow));
  ASSERT_FALSE(payload.isEmpty());
  payload[0] = char(payload[0] ^ 0x5A);
  foreign.setData(QnFormatMimeType(COleIrcDataSource::kFormatWindow), payload);
  QnDataObject other(&foreign);
  EXPECT_EQ(0u, CZVoleZVviewDropTarget::DropFormat(other));
  EXPECT_EQ(uint32_t(DROPEFFECT_NONE), target.OnDragOver(b, other, 0, QnPoint{5, 5}));
  EXPECT_FALSE(target.OnDrop(b, other, DROPEFFECT_COPY, QnPoint{5, 5}));

  // Both bars docked beside the series windows, following the active one: a screenshot for a person.
  auto* contrast = dynamic_cast<CContrastDialog*>(frame_->contrastBar());
  auto* lut = dynamic_cast<CLutCorrectionDialog*>(frame_->lutCorrectionBar());
  ASSERT_TRUE(contrast && lut);
  frame_->ShowControlBar(contrast, true);
  frame_->ShowControlBar(lut, true);
  pump(50);
  contrast->OnUpdateCmdUI(a, true);
  lut->OnUpdateCmdUI(a, true);
  EXPECT_EQ(a->hwnd(), contrast->viewWindow());
  EXPECT_EQ(a->hwnd(), lut->viewWindow());
  EXPECT_FALSE(lut->curve()->points.empty());
  pump(50);
  frame_->grab().save(QString::fromStdString(screenshotPath("bars_beside_series.png").string()));

  // Dropped on itself: accepted, nothing moves.
  CZVoleZVviewDropTarget self(a);
  const QRect before = a->GetParentFrame()->geometry();
  EXPECT_TRUE(self.OnDrop(a, data, DROPEFFECT_COPY, QnPoint{5, 5}));
  EXPECT_EQ(before, a->GetParentFrame()->geometry());
}

TEST_F(ViewBarsTest, ViewPopupListsTheOpenSeriesPresetsAndPseudoColoursAndCarriesOutTheChoice) {
  ZVitem* root = loadDicomDir();
  SeriesItem* ct = findSeries(root, "CT2");
  SeriesItem* cr = findSeries(root, "CR1");
  SeriesItem* other = findSeries(root, "CT5N");  // another patient
  ASSERT_TRUE(ct && cr && other);
  for (SeriesItem* s : {ct, cr, other}) {
    ASSERT_TRUE(s->Open());
    ASSERT_TRUE(waitLoaded(s));
  }
  CQnWinView* v = viewOf(ct);
  ASSERT_NE(nullptr, v);

  CZVpopupMenuView menu(v);
  ASSERT_TRUE(menu.Build());
  CQnUInewMenu::ListMenuItem* items = menu.items();
  ASSERT_NE(nullptr, items);
  // The navigation tree: two patients, each with its studies and their open series.
  CQnUInewMenu::MenuItem* nav = nullptr;
  for (CQnUInewMenu::MenuItem* e : items->items)
    if (e->IsPopup() && e->text == QnResString(6372)) nav = e;
  ASSERT_TRUE(nav && nav->IsPopup());
  ASSERT_EQ(2, nav->sub->GetCount());
  int seriesEntries = 0, marked = 0;
  std::function<void(CQnUInewMenu::ListMenuItem*)> walk = [&](CQnUInewMenu::ListMenuItem* l) {
    for (CQnUInewMenu::MenuItem* e : l->items) {
      if (e->IsPopup()) walk(e->sub);
      // The open windows (entries without one are their neighbours in the tree).
      if (auto* n = dynamic_cast<CZVpopupMenuView::MenuItemView*>(e); n && n->type == 1 && n->object) {
        ++seriesEntries;
        if (n->marked) {
          ++marked;
          EXPECT_EQ(v->GetParentFrame(), n->object);
          EXPECT_TRUE(n->IsBold());
        }
      }
    }
  };
  walk(nav->sub);
  EXPECT_EQ(3, seriesEntries);
  EXPECT_EQ(1, marked);

  // The pseudo-colours: plain grey first, then each table once, every entry under its own name.
  CQnUInewMenu::MenuItem* colours = nullptr;
  for (CQnUInewMenu::MenuItem* e : items->items)
    if (e->IsPopup() && e->text == QnResString(6353)) colours = e;
  ASSERT_TRUE(colours && colours->IsPopup());
  std::set<QString> colourNames;
  for (CQnUInewMenu::MenuItem* e : colours->sub->items)
    if (!e->IsSeparator())
      EXPECT_TRUE(colourNames.insert(e->text.toLower()).second) << "twice: " << e->text.toStdString();
  EXPECT_EQ(int(colourNames.size()), CPseudoColorManager::GetCount() + 1);

  // Choosing the CR series activates its window; choosing a preset applies it to the view.
  ASSERT_TRUE(menu.Load(items));
  {
    // The menu open over the view, for a person to look at.
    std::unique_ptr<QMenu> shown = menu.GetMenu()->toQMenu(v, {}, menu.drawHook(), menu.measureHook());
    const QPoint at = v->mapTo(frame_, QPoint(30, 30));
    shown->popup(frame_->mapToGlobal(at));
    pump(50);
    QImage shot = frame_->grab().toImage();
    QPainter p(&shot);
    p.drawPixmap(at, shown->grab());
    p.end();
    shot.save(QString::fromStdString(screenshotPath("view_popup.png").string()));
    shown->hide();
  }
  uint32_t crId = 0, presetId = 0, hotId = 0;
  for (uint32_t id = menu.highestCommand() + 1; id < menu.nextFreeId(); ++id) {
    auto* e = dynamic_cast<CZVpopupMenuView::MenuItemView*>(menu.FindItem(id));
    if (!e) continue;
    if (e->type == 1 && e->object == cr->childFrame.data()) crId = id;
    if (e->type == 3 && !presetId && e->text != "100%") presetId = id;
    if (e->type == 7 && e->text.compare("hot iron", Qt::CaseInsensitive) == 0) hotId = id;
  }
  ASSERT_NE(0u, crId);
  ASSERT_NE(0u, hotId);
  std::vector<uint32_t> answers = {crId, hotId};
  size_t next = 0;
  CZVpopupMenu::SetTrackHook([&](QnMenu*, QPoint) { return next < answers.size() ? answers[next++] : 0u; });
  EXPECT_EQ(crId, menu.Dispatch(10, 10));
  EXPECT_EQ(cr->childFrame.data(), frame_->MDIGetActive());
  EXPECT_EQ(hotId, menu.Dispatch(10, 10));
  EXPECT_GT(v->GetActiveIrc()->GetPaletteIndex(), 0);
  if (presetId) {
    auto* w = static_cast<ZVwindowLevel*>(dynamic_cast<CZVpopupMenuView::MenuItemView*>(menu.FindItem(presetId))->object);
    answers = {presetId};
    next = 0;
    menu.Dispatch(10, 10);
    EXPECT_FLOAT_EQ(w->GetLow(), v->GetActiveIrc()->GetWindowLevel()->GetLow());
  }
  CZVpopupMenu::SetTrackHook({});
}

TEST_F(ViewBarsTest, AShiftDragOfATileDroppedOnAnotherViewMovesItsSeriesThere) {
  ZVitem* root = loadDicomDir();
  SeriesItem* first = findSeries(root, "CT2");
  SeriesItem* second = findSeries(root, "CR1");
  ASSERT_TRUE(first && second);
  for (SeriesItem* s : {first, second}) {
    ASSERT_TRUE(s->Open());
    ASSERT_TRUE(waitLoaded(s));
  }
  CQnWinView* a = viewOf(first);
  CQnWinView* b = viewOf(second);
  ASSERT_TRUE(a && b);
  DisplaySession::SetTileMode(0, 1, 2);
  frame_->MDIActivate(b->GetParentFrame());
  frame_->TileWindows(0, 0);  // b in cell 0, a in cell 1
  pump(50);
  const QRect cellOfB = b->GetParentFrame()->geometry();
  ASSERT_NE(cellOfB, a->GetParentFrame()->geometry());

  // The drag loop of the platform, replaced: the data is dragged over b and dropped at its centre as
  // Qt delivers it.
  int drags = 0;
  std::vector<uint32_t> offered;
  QnDataSource::SetDragHook([&](QWidget* source, QMimeData* data, uint32_t allowed) -> uint32_t {
    ++drags;
    EXPECT_EQ(a, source);
    EXPECT_TRUE(allowed & DROPEFFECT_COPY);
    for (const QString& f : data->formats())
      if (uint32_t n = QnMimeTypeFormat(f)) offered.push_back(n);
    const QPointF at(b->width() / 2, b->height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(b, &enter);
    if (!enter.isAccepted()) return DROPEFFECT_NONE;
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(b, &drop);
    return drop.isAccepted() ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  });
  struct Unhook {
    ~Unhook() { QnDataSource::SetDragHook({}); }
  } unhook;

  const QPoint press(a->width() / 2, a->height() / 2);
  const int d = QApplication::startDragDistance();
  // A plain left press is the window-level drag, not a tile drag; a Shift press that stays within the
  // drag distance starts nothing either.
  QTest::mousePress(a, Qt::LeftButton, Qt::NoModifier, press);
  QTest::mouseMove(a, press + QPoint(d + 5, 0));
  QTest::mouseRelease(a, Qt::LeftButton, Qt::NoModifier, press + QPoint(d + 5, 0));
  pump(20);
  QTest::mousePress(a, Qt::LeftButton, Qt::ShiftModifier, press);
  QTest::mouseMove(a, press + QPoint(d - 1, 0));
  QTest::mouseRelease(a, Qt::LeftButton, Qt::ShiftModifier, press + QPoint(d - 1, 0));
  EXPECT_EQ(0, drags);
  EXPECT_NE(cellOfB, a->GetParentFrame()->geometry());

  // Shift and a move past the distance drag the tile out; dropped on b, a's window takes b's cell.
  QTest::mousePress(a, Qt::LeftButton, Qt::ShiftModifier, press);
  QTest::mouseMove(a, press + QPoint(d, 0));
  EXPECT_EQ(1, drags);
  for (uint32_t f : {uint32_t(CF_DIB), COleIrcDataSource::kFormatIrc, COleIrcDataSource::kFormatWindow})
    EXPECT_NE(offered.end(), std::find(offered.begin(), offered.end(), f)) << "format " << f;
  QTest::mouseMove(a, press + QPoint(2 * d, 0));
  QTest::mouseRelease(a, Qt::LeftButton, Qt::NoModifier, press + QPoint(2 * d, 0));
  EXPECT_EQ(1, drags) << "one press drags once";
  pump(50);
  EXPECT_EQ(cellOfB, a->GetParentFrame()->geometry()) << "the dragged series did not move into the cell";
  EXPECT_EQ(a->GetParentFrame(), frame_->MDIGetActive());

  // With the left button's drag mode chosen, a plain press drags too; choosing it again ends that.
  auto* input = dynamic_cast<CZVviewMosaicInput*>(a);
  ASSERT_NE(input, nullptr);
  for (int round = 0; round < 2; ++round) {
    input->SendCommand(ID_LBUTTON_DRAG);
    const int before = drags;
    QTest::mousePress(a, Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(a, press + QPoint(0, d + 2));
    QTest::mouseRelease(a, Qt::LeftButton, Qt::NoModifier, press + QPoint(0, d + 2));
    pump(20);
    EXPECT_EQ(round == 0 ? before + 1 : before, drags) << "round " << round;
  }
}

TEST_F(ViewBarsTest, TheLutBarShowsTheHistogramOfTheFramesDisplayedValues) {
  // A CT frame with a rescale: the histogram counts the displayed values (stored x 2 - 1024).
  const std::string path = (dir_ / "ct.dcm").string();
  int status = 0;
  const std::string expected = python(pydicomDataset("1.2.840.10008.5.1.4.1.1.2") + R"(
d.PatientName = 'Histo^Test'; d.PatientID = 'H1'; d.StudyInstanceUID = generate_uid(); d.SeriesInstanceUID = generate_uid()
d.Modality = 'CT'; d.InstanceNumber = 1; d.RescaleSlope = 2; d.RescaleIntercept = -1024
d.Rows = 48; d.Columns = 40; d.SamplesPerPixel = 1; d.PhotometricInterpretation = 'MONOCHROME2'
d.BitsAllocated = 16; d.BitsStored = 12; d.HighBit = 11; d.PixelRepresentation = 0
rng = np.random.default_rng(7)
px = np.clip(rng.normal(1500, 400, (48, 40)), 0, 4095).astype(np.uint16)
px[:4, :] = 200
d.PixelData = px.tobytes()
d.is_little_endian = True; d.is_implicit_VR = False
d.save_as(')" + path + R"(', write_like_original=False)
v = px.astype(np.float64) * 2 - 1024
h, _ = np.histogram(v, bins=256, range=(v.min(), v.max()))
print(v.min(), v.max(), *h)
)",
                                      &status);
  ASSERT_EQ(status, 0) << expected;
  std::istringstream in(expected);
  double lo = 0, hi = 0;
  in >> lo >> hi;
  std::vector<float> want(256);
  for (float& c : want) in >> c;
  ASSERT_TRUE(in) << expected;

  Series s;
  s.item = ZVimageItem::Open(path);
  ASSERT_NE(s.item, nullptr);
  s.image = new CQnOriginalImage({s.item});
  for (CZVframe* f : s.image->Frames()) static_cast<CQnOriginalFrame*>(f)->LoadNow();
  s.view = new BarView();
  series_.push_back(s);
  showImage(s.view, s.image, 200, 200);
  CIrc* a = s.view->GetActiveIrc();
  ASSERT_TRUE(a && a->GetWindowLevel());
  float dlow = 0, dhigh = 0;
  a->GetWindowLevel()->GetDefaultRange(&dlow, &dhigh);
  EXPECT_FLOAT_EQ(float(lo), dlow);
  EXPECT_FLOAT_EQ(float(hi), dhigh);
  std::vector<float> got;
  ASSERT_TRUE(ZVframeHistogram(a->GetFrame(), dlow, dhigh, 256, got));
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(want[i], got[i]) << "bin " << i;
  EXPECT_FALSE(ZVframeHistogram(a->GetFrame(), dhigh, dlow, 256, got)) << "an empty range";

  // The bar asks for it when histograms are switched on and draws bars from it, the tallest as high as
  // the curve display allows.
  auto* lut = dynamic_cast<CLutCorrectionDialog*>(frame_->lutCorrectionBar());
  ASSERT_NE(lut, nullptr);
  frame_->ShowControlBar(lut, true);
  pump(30);
  std::vector<WPARAM> sent;
  lut->SetSender([&](QnHwnd, uint32_t, WPARAM w, LPARAM) { sent.push_back(w); });
  if (lut->showHistogram()) lut->OnShowHistogram();
  lut->OnUpdateCmdUI(s.view, true);
  ASSERT_TRUE(lut->histogram().empty());
  lut->OnShowHistogram();
  EXPECT_EQ(std::vector<WPARAM>{4}, sent);
  lut->OnUpdateCmdUI(s.view, true);
  ASSERT_FALSE(lut->histogram().empty());
  const auto& bars = lut->curve()->bars;
  ASSERT_FALSE(bars.empty());
  const int outMax = std::min(lut->curve()->width(), lut->curve()->height());
  EXPECT_EQ(outMax, int(*std::max_element(bars.begin(), bars.end())));
  EXPECT_GT(std::count_if(bars.begin(), bars.end(), [](uint16_t b) { return b > 0; }), 10);
  lut->OnShowHistogram();
  lut->SetSender({});
}

TEST_F(ViewBarsTest, BarsFollowAWindowLevelDragAsItRuns) {
  ZVitem* root = loadDicomDir();
  SeriesItem* ct = findSeries(root, "CT2");
  ASSERT_TRUE(ct && ct->Open() && waitLoaded(ct));
  auto* v = dynamic_cast<CZVviewMosaicInput*>(viewOf(ct));
  ASSERT_NE(v, nullptr);
  auto* contrast = dynamic_cast<CContrastDialog*>(frame_->contrastBar());
  auto* lut = dynamic_cast<CLutCorrectionDialog*>(frame_->lutCorrectionBar());
  ASSERT_TRUE(contrast && lut);
  frame_->ShowControlBar(contrast, true);
  frame_->ShowControlBar(lut, true);
  pump(50);
  contrast->OnUpdateCmdUI(v, true);
  lut->OnUpdateCmdUI(v, true);
  ASSERT_EQ(v->hwnd(), contrast->viewWindow());
  ZVwindowLevel* w = v->GetActiveIrc()->GetWindowLevel();
  ASSERT_EQ(w, contrast->viewWindowLevel());
  const QString centreBefore = contrast->GetDlgItemText(CContrastDialog::IDC_CENTER);
  const int lowMarkerBefore = lut->curve()->lowMarker;

  // The left button's window-level mode starts after the double-click delay; moves feed it.
  const QPoint at(v->width() / 2, v->height() / 2);
  QTest::mousePress(v, Qt::LeftButton, Qt::NoModifier, at);
  pump(QApplication::doubleClickInterval() + 150);
  ASSERT_TRUE(v->displayMode() && v->displayMode()->IsActive());
  QTest::mouseMove(v, at + QPoint(0, 60));
  QTest::mouseMove(v, at + QPoint(60, 90));
  // No idle update ran since the press: the bars show the dragged level already.
  const QString centreNow = contrast->GetDlgItemText(CContrastDialog::IDC_CENTER);
  EXPECT_NE(centreBefore, centreNow);
  EXPECT_EQ(QString::fromStdString(ZVwindowLevelFormatValue(w->GetCenter())), centreNow);
  EXPECT_EQ(QString::fromStdString(ZVwindowLevelFormatValue(w->GetWidth())),
            contrast->GetDlgItemText(CContrastDialog::IDC_WIDTH));
  EXPECT_NE(lowMarkerBefore, lut->curve()->lowMarker);
  QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, at + QPoint(60, 90));
}

namespace {
// The selection window's side of a study whose series the tree has not loaded yet.
class ExpandingSelection : public ZVselectionFacade {
 public:
  bool CanExpandStudy(StudyItem* s) override { return s == study; }
  bool ExpandStudy(StudyItem* s) override {
    if (s != study) return false;
    ++expansions;
    for (SeriesItem* x : held) s->appendChild(x, true);
    held.clear();
    return true;
  }
  StudyItem* study = nullptr;
  std::vector<SeriesItem*> held;
  int expansions = 0;
};

// The navigation entries as lines: "P" patient popups, "S" study popups, "E" entries (with "*" when
// marked, "/" when italic), "-" separators; sub-menus indented.
void flatten(const CQnUInewMenu::ListMenuItem* l, const std::string& indent, std::vector<std::string>& out) {
  for (const CQnUInewMenu::MenuItem* e : l->items) {
    if (e->IsSeparator()) {
      out.push_back(indent + "-");
      continue;
    }
    auto* v = dynamic_cast<const CZVpopupMenuView::MenuItemView*>(e);
    std::string line = indent + (e->IsPopup() ? (e->image == 8 ? "P " : "S ") : "E ") + e->text.toStdString();
    if (v && v->marked) line += " *";
    if (e->IsItalic()) line += " /";
    out.push_back(line);
    if (e->IsPopup()) flatten(e->sub, indent + "  ", out);
  }
}
}  // namespace

TEST_F(ViewBarsTest, ViewPopupTreeGroupsOrdersAndNumbersTheOpenSeriesAndExpandsACollapsedStudy) {
  ZVitem* root = loadDicomDir();
  SeriesItem* ct = findSeries(root, "CT2");    // Doe^Archibald, second study, series 2
  SeriesItem* cr = findSeries(root, "CR3");    // Doe^Archibald, first study, series 3
  SeriesItem* peter = findSeries(root, "CT5N");  // Doe^Peter, first study, series 5
  ASSERT_TRUE(ct && cr && peter);
  // The next study of Doe^Peter ("Carotids") has not been expanded: its series are held back until the
  // selection window loads them.
  StudyItem* carotids = nullptr;
  for (StudyItem* st : peter->Patient()->Studies())
    if (st->description == "Carotids") carotids = st;
  ASSERT_NE(carotids, nullptr);
  auto selection = std::make_unique<ExpandingSelection>();
  ExpandingSelection* sel = selection.get();
  sel->study = carotids;
  for (SeriesItem* s : carotids->Series()) {
    s->detach();
    sel->held.push_back(s);
  }
  ASSERT_EQ(2u, sel->held.size());
  ZVinstallSelectionFacade(std::move(selection));
  struct Restore {
    ExpandingSelection* sel;
    ~Restore() {
      if (sel->study) sel->ExpandStudy(sel->study);
    }
  } restore{sel};

  for (SeriesItem* s : {ct, cr, peter}) {
    ASSERT_TRUE(s->Open());
    ASSERT_TRUE(waitLoaded(s));
  }
  // A second window of the CT series.
  frame_->MDIActivate(ct->childFrame);
  frame_->SendCommand(ID_WINDOW_NEW);
  pump(50);
  int ctWindows = 0;
  for (QnMDIChildFrame* c : frame_->children()) ctWindows += ZVseriesOfFrame(c) == ct ? 1 : 0;
  ASSERT_EQ(2, ctWindows);
  auto* v = dynamic_cast<CZVviewMosaicInput*>(viewOf(ct));
  ASSERT_NE(v, nullptr);

  CZVpopupMenuView menu(v);
  menu.SetScreens(0, 2);
  menu.SetOption(true);
  ASSERT_TRUE(menu.Build());
  CQnUInewMenu::MenuItem* nav = nullptr;
  for (CQnUInewMenu::MenuItem* e : menu.items()->items)
    if (e->IsPopup() && e->text == QnResString(6372)) nav = e;
  ASSERT_NE(nav, nullptr);
  std::vector<std::string> lines;
  flatten(nav->sub, "", lines);
  // The patients, studies and series in the file set's order (dcmdump's record order); windows of one
  // series numbered; the neighbours without a window bracketed in italics.
  const std::string all = QnResString(6374).toStdString();
  const std::vector<std::string> want = {
      "P Doe, Archibald",
      "  S XR C Spine Comp Min 4 Views",
      "    E [ 2 ] /",
      "    E 3",
      "    -",
      "    E " + all,
      "  S CT, HEAD/BRAIN WO CONTRAST",
      "    E 2 :1",
      "    E 2 :2",
      "    -",
      "    E " + all,
      "P Doe, Peter",
      "  S ",
      "    E [ 4 ] /",
      "    E 5",
      "    -",
      "    E " + all,
      "  E [ Carotids ] /",
  };
  ASSERT_EQ(want.size(), lines.size()) << ::testing::PrintToString(lines);
  for (size_t i = 0; i < want.size(); ++i) {
    std::string got = lines[i];
    // Study texts start with the study date in the user's format: compared after it.
    for (const char* tag : {"  S ", "  E [ "})
      if (got.rfind(tag, 0) == 0 && want[i].rfind(tag, 0) == 0 && got.find(", ") != std::string::npos)
        got = tag + got.substr(got.find(", ") + 2);
    if (want[i] == "  E [ Carotids ] /") {
      EXPECT_NE(std::string::npos, lines[i].find("Carotids ]")) << lines[i];
      continue;
    }
    if (want[i].find(":1") != std::string::npos || want[i].find(":2") != std::string::npos) {
      // The menu's own window is marked.
      EXPECT_EQ(0u, got.find(want[i])) << got;
      continue;
    }
    EXPECT_EQ(want[i], got) << "line " << i;
  }
  EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find(" *") != std::string::npos; }));

  // Two screens, the view on the first: the screens popup names the second, its entries carry 1.
  CQnUInewMenu::MenuItem* screens = nullptr;
  for (CQnUInewMenu::MenuItem* e : menu.items()->items)
    if (e->IsPopup() && e->text == QnResFormat(6077, QStringLiteral("2"))) screens = e;
  ASSERT_NE(screens, nullptr);
  ASSERT_EQ(2, screens->sub->GetCount());
  for (CQnUInewMenu::MenuItem* e : screens->sub->items) {
    auto* s = dynamic_cast<CZVpopupMenuView::MenuItemView*>(e);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(1, s->value);
  }
  // Another patient has windows: all five close entries.
  CQnUInewMenu::MenuItem* close = nullptr;
  for (CQnUInewMenu::MenuItem* e : menu.items()->items)
    if (e->IsPopup() && e->text == QnResString(6491)) close = e;
  ASSERT_NE(close, nullptr);
  std::vector<int> closeTypes;
  for (CQnUInewMenu::MenuItem* e : close->sub->items)
    if (auto* c = dynamic_cast<CZVpopupMenuView::MenuItemView*>(e)) closeTypes.push_back(c->type);
  EXPECT_EQ((std::vector<int>{10, 11, 12, 13, 14}), closeTypes);

  // Choosing the collapsed study expands it through the selection window and opens the menu again 64
  // pixels right of and 32 below the click, now with its series; the choice there opens one.
  ASSERT_TRUE(menu.Load(menu.items()));
  auto idOf = [&](auto pred) {
    for (uint32_t id = menu.highestCommand() + 1; id < menu.nextFreeId(); ++id)
      if (auto* e = dynamic_cast<CZVpopupMenuView::MenuItemView*>(menu.FindItem(id)); e && pred(e)) return id;
    return 0u;
  };
  const uint32_t studyId = idOf([&](auto* e) { return e->type == 1 && e->treeItem == carotids; });
  ASSERT_NE(0u, studyId);
  SeriesItem* mr2 = sel->held.back();
  std::vector<QPoint> points;
  uint32_t mr2Id = 0;
  CZVpopupMenu::SetTrackHook([&](QnMenu*, QPoint at) -> uint32_t {
    points.push_back(at);
    if (points.size() == 1) return studyId;
    mr2Id = idOf([&](auto* e) { return e->type == 1 && e->treeItem == mr2; });
    return mr2Id;
  });
  const uint32_t chosen = menu.Dispatch(100, 50);
  CZVpopupMenu::SetTrackHook({});
  EXPECT_EQ(1, sel->expansions);
  sel->study = nullptr;
  ASSERT_EQ(2u, points.size());
  EXPECT_EQ(QPoint(100, 50), points[0]);
  EXPECT_EQ(QPoint(164, 82), points[1]);
  ASSERT_NE(0u, mr2Id);
  EXPECT_EQ(mr2Id, chosen);
  ASSERT_TRUE(mr2->childFrame) << "the series chosen in the reopened menu did not open";
  EXPECT_TRUE(waitLoaded(mr2));

  // The close entry for the other patients closes Doe^Peter's windows once the menu is gone.
  CZVpopupMenuView again(v);
  ASSERT_TRUE(again.Build());
  ASSERT_TRUE(again.Load(again.items()));
  uint32_t closeId = 0;
  for (uint32_t id = again.highestCommand() + 1; id < again.nextFreeId(); ++id)
    if (auto* e = dynamic_cast<CZVpopupMenuView::MenuItemView*>(again.FindItem(id)); e && e->type == 14) closeId = id;
  ASSERT_NE(0u, closeId);
  CZVpopupMenu::SetTrackHook([&](QnMenu*, QPoint) { return closeId; });
  again.Dispatch(10, 10);
  CZVpopupMenu::SetTrackHook({});
  pump(100);
  EXPECT_FALSE(peter->childFrame);
  EXPECT_FALSE(mr2->childFrame);
  EXPECT_TRUE(ct->childFrame && cr->childFrame);
}

TEST_F(ViewBarsTest, TheMdiAreaMenuSetsTheScreensTileLayoutAndListsTheOpenSeries) {
  ZVitem* root = loadDicomDir();
  SeriesItem* ct = findSeries(root, "CT2");
  SeriesItem* cr = findSeries(root, "CR1");
  ASSERT_TRUE(ct && cr);
  for (SeriesItem* s : {ct, cr}) {
    ASSERT_TRUE(s->Open());
    ASSERT_TRUE(waitLoaded(s));
  }
  auto* v = dynamic_cast<CZVviewMosaicInput*>(viewOf(ct));
  ASSERT_NE(v, nullptr);
  CZVpopupMenuMainFrm menu(frame_, frame_, v, 0);
  ASSERT_TRUE(menu.Build());
  ASSERT_EQ(2, menu.items()->GetCount());
  EXPECT_EQ(QnResString(6426), menu.items()->GetAt(0)->text);
  EXPECT_EQ(7, menu.items()->GetAt(0)->sub->GetCount());
  EXPECT_EQ(QnResString(6372), menu.items()->GetAt(1)->text);
  ASSERT_TRUE(menu.Load(menu.items()));
  // The layouts in their order: 1 x 1, two rows, two columns, three rows, three columns.
  const int want[][2] = {{1, 1}, {2, 1}, {1, 2}, {3, 1}, {1, 3}};
  for (const auto& w : want) {
    uint32_t id = 0;
    for (uint32_t i = menu.highestCommand() + 1; i < menu.nextFreeId(); ++i)
      if (auto* e = dynamic_cast<CZVpopupMenuMainFrm::MenuItemMainFrm*>(menu.FindItem(i));
          e && e->rows == w[0] && e->columns == w[1])
        id = i;
    ASSERT_NE(0u, id);
    CZVpopupMenu::SetTrackHook([&](QnMenu*, QPoint) { return id; });
    menu.Dispatch(0, 0);
    CZVpopupMenu::SetTrackHook({});
    int32_t rows = 0, columns = 0;
    DisplaySession::GetTileMode(0, rows, columns);
    EXPECT_EQ(w[0], rows);
    EXPECT_EQ(w[1], columns);
  }
  // Three columns, the last layout: the two windows side by side, the third cell empty.
  int32_t rows = 0, columns = 0;
  DisplaySession::GetTileMode(0, rows, columns);
  ASSERT_EQ(3, columns);
  pump(30);
  EXPECT_EQ(ct->childFrame->geometry().top(), cr->childFrame->geometry().top());
  EXPECT_NE(ct->childFrame->geometry().left(), cr->childFrame->geometry().left());

  // Right clicks: on a view its own menu, on the empty cell of the area the area's menu.
  std::vector<QString> shown;
  CZVpopupMenu::SetTrackHook([&](QnMenu* m, QPoint) {
    for (int i = 0; i < m->GetMenuItemCount(); ++i) shown.push_back(m->GetMenuString(uint32_t(i), MF_BYPOSITION));
    shown.push_back("|");
    return 0u;
  });
  QTest::mousePress(v, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
  QTest::mouseRelease(v, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
  QWidget* area = frame_->GetMDIClient()->viewport();
  const QPoint empty(area->width() - 10, area->height() / 2);
  ASSERT_EQ(nullptr, area->childAt(empty));
  QContextMenuEvent event(QContextMenuEvent::Mouse, empty, area->mapToGlobal(empty));
  QApplication::sendEvent(area, &event);
  CZVpopupMenu::SetTrackHook({});
  const auto bar = std::find(shown.begin(), shown.end(), QStringLiteral("|"));
  ASSERT_NE(shown.end(), bar) << "a right click on the view showed no menu";
  EXPECT_NE(bar, std::find(shown.begin(), bar, QnResString(6491))) << "the view's menu has no close entries";
  ASSERT_NE(shown.end(), bar + 1) << "a right click on the empty area showed no menu";
  EXPECT_EQ(QnResString(6426), *(bar + 1));
  EXPECT_EQ(2, std::count(shown.begin(), shown.end(), QStringLiteral("|"))) << "one menu per click";
}

TEST_F(ViewBarsTest, ThePopupsEntriesShowTheirImagesFromTheMenuImageList) {
  ZVitem* root = loadDicomDir();
  SeriesItem* ct = findSeries(root, "CT2");
  ASSERT_NE(ct, nullptr);
  ASSERT_TRUE(ct->Open());
  ASSERT_TRUE(waitLoaded(ct));
  auto* v = dynamic_cast<CZVviewMosaicInput*>(viewOf(ct));
  ASSERT_NE(v, nullptr);
  const QImage strip = QnResources::instance().bitmap(6414).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(strip.size(), QSize(21 * 16, 15));
  const QColor magenta(255, 0, 255);
  // Whether the drawn entry holds image `index` of the strip somewhere in its image column: every
  // pixel of the image but its magenta ones at one offset.
  auto showsImage = [&](const QImage& drawn, int index) {
    const QImage icon = strip.copy(index * 16, 0, 16, 15);
    for (int oy = 0; oy <= drawn.height() - 15; ++oy)
      for (int ox = 0; ox <= 8; ++ox) {
        bool all = true;
        for (int y = 0; y < 15 && all; ++y)
          for (int x = 0; x < 16 && all; ++x)
            if (QColor(icon.pixel(x, y)) != magenta) all = drawn.pixel(ox + x, oy + y) == icon.pixel(x, y);
        if (all) return true;
      }
    return false;
  };
  auto draw = [](CQnUInewMenu& menu, QnMenuItem& e) {
    QImage img(200, 21, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    menu.DrawItem(p, img.rect(), e, false);
    return img;
  };
  // The images differ from each other: a match says which one is drawn.
  ASSERT_NE(strip.copy(2 * 16, 0, 16, 15), strip.copy(4 * 16, 0, 16, 15));

  CZVpopupMenuView menu(v);
  ASSERT_TRUE(menu.Build());
  ASSERT_TRUE(menu.Load(menu.items()));
  ASSERT_TRUE(menu.hasImageList());
  EXPECT_EQ(menu.imageCount(), 21);
  QnMenuItem* copy = menu.GetMenu()->FindItem(57634, MF_BYCOMMAND);
  ASSERT_NE(copy, nullptr);
  const QImage copyDrawn = draw(menu, *copy);
  EXPECT_TRUE(showsImage(copyDrawn, 4)) << "the copy entry lacks its image";
  EXPECT_FALSE(showsImage(copyDrawn, 2));
  QnMenuItem* series = nullptr;
  for (int i = 0; i < menu.GetMenu()->GetMenuItemCount(); ++i)
    if (QnMenuItem* e = menu.GetMenu()->FindItem(uint32_t(i), MF_BYPOSITION); e->text == QnResString(6372)) series = e;
  ASSERT_NE(series, nullptr);
  EXPECT_TRUE(showsImage(draw(menu, *series), 2)) << "the series tree entry lacks its image";
  // The entries of a sub-menu draw through the same list: the series of the view, image 0.
  ASSERT_NE(series->sub, nullptr);
  bool seriesImage = false;
  std::function<void(QnMenu*)> walk = [&](QnMenu* m) {
    for (int i = 0; i < m->GetMenuItemCount(); ++i) {
      QnMenuItem& e = *m->FindItem(uint32_t(i), MF_BYPOSITION);
      if (e.sub) walk(e.sub.get());
      else if (auto* mi = reinterpret_cast<CQnUInewMenu::MenuItem*>(e.data); mi && mi->image == 0)
        seriesImage = seriesImage || showsImage(draw(menu, e), 0);
    }
  };
  walk(series->sub.get());
  EXPECT_TRUE(seriesImage);

  // The MDI area's menu: the tile layouts carry images 12 to 18.
  CZVpopupMenuMainFrm area(frame_, frame_, v, 0);
  ASSERT_TRUE(area.Build());
  ASSERT_TRUE(area.Load(area.items()));
  QnMenu* layouts = area.GetMenu()->items().front().sub.get();
  ASSERT_NE(layouts, nullptr);
  ASSERT_EQ(layouts->GetMenuItemCount(), 7);
  for (int i = 0; i < 7; ++i)
    EXPECT_TRUE(showsImage(draw(area, *layouts->FindItem(uint32_t(i), MF_BYPOSITION)), 12 + i)) << i;
}

TEST_F(ViewBarsTest, TheFramesGridPickerRetilesTheViewOrTheScreen) {
  ZVitem* root = loadDicomDir();
  SeriesItem* ct = findSeries(root, "CT2");
  ASSERT_NE(ct, nullptr);
  ASSERT_TRUE(ct->Open());
  ASSERT_TRUE(waitLoaded(ct));
  auto* v = dynamic_cast<CZVviewMosaicInput*>(viewOf(ct));
  ASSERT_NE(v, nullptr);
  // A click in the picker on the cell of `row` and `column` (1-based), then the picker is gone.
  auto pick = [&](int row, int column) {
    CQnUItableCtrl* t = frame_->tablePicker();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->isVisible());
    EXPECT_EQ(std::make_pair(t->rows(), t->columns()), std::make_pair(4, 4));
    const QPoint cell((column - 1) * CQnUItableCtrl::kCellSize + 4, (row - 1) * CQnUItableCtrl::kCellSize + 4);
    QTest::mouseMove(t, cell);
    QTest::mouseClick(t, Qt::LeftButton, {}, cell);
    pump(30);
    EXPECT_FALSE(t->isVisible());
  };

  // The view's custom grid command: two rows of three tiles.
  ASSERT_TRUE(v->SendCommand(38160));
  pick(2, 3);
  EXPECT_EQ(v->Columns(), 3);
  EXPECT_EQ(v->Rows(), 2);
  EXPECT_EQ(v->GetDIBlayout()->GetTileCount(), 6);

  // The MDI area menu's size picker: three rows of two windows on the screen.
  DisplaySession::SetFullTileMode(0, false);
  DisplaySession::SetTileMode(0, 1, 1);
  CZVpopupMenuMainFrm menu(frame_, frame_, v, 0);
  ASSERT_TRUE(menu.Build());
  ASSERT_TRUE(menu.Load(menu.items()));
  uint32_t id = 0;
  for (uint32_t i = menu.highestCommand() + 1; i < menu.nextFreeId(); ++i)
    if (auto* e = dynamic_cast<CZVpopupMenuMainFrm::MenuItemMainFrm*>(menu.FindItem(i)); e && e->picker) id = i;
  ASSERT_NE(0u, id);
  QWidget* area = frame_->GetMDIClient()->viewport();
  const QPoint at = area->mapToGlobal(QPoint(area->width() / 2, area->height() / 2));
  CZVpopupMenu::SetTrackHook([&](QnMenu*, QPoint) { return id; });
  menu.Dispatch(at.x(), at.y());
  CZVpopupMenu::SetTrackHook({});
  ASSERT_NE(frame_->tablePicker(), nullptr);
  EXPECT_LE((frame_->tablePicker()->geometry().topLeft() - at).manhattanLength(), 4) << "not opened at the click";
  pick(3, 2);
  int32_t rows = 0, columns = 0;
  DisplaySession::GetTileMode(0, rows, columns);
  EXPECT_EQ(std::make_pair(rows, columns), std::make_pair(3, 2));
  // The view's grid is left as it was.
  EXPECT_EQ(v->Columns(), 3);
  EXPECT_EQ(v->Rows(), 2);
}

TEST_F(ViewBarsTest, TheTextInformationEntriesChooseTheTilesConfiguration) {
  Series s = open("ti.dcm", 600, 1600);
  ASSERT_NE(s.view, nullptr);
  CZVdisplayTextInfosList* list = CZVdisplayTextInfosList::GetInstance();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(nullptr, list->FindOrCreate("Popup choice"));
  auto entries = [&](CZVpopupMenuView& menu) {
    std::map<std::string, std::pair<uint32_t, bool>> out;  // text -> id, marked
    for (uint32_t id = menu.highestCommand() + 1; id < menu.nextFreeId(); ++id)
      if (auto* e = dynamic_cast<CZVpopupMenuView::MenuItemView*>(menu.FindItem(id)); e && e->type == 15)
        out[e->text.toStdString()] = {id, e->marked};
    return out;
  };
  const std::string none = QnResString(6058).toStdString();
  for (const std::string& choice : {std::string("Popup choice"), none}) {
    CZVpopupMenuView menu(s.view);
    ASSERT_TRUE(menu.Build());
    ASSERT_TRUE(menu.Load(menu.items()));
    auto e = entries(menu);
    ASSERT_EQ(size_t(list->GetCount()) + 1, e.size());
    // The configuration the tiles show is marked: the predefined standard one at first (it names the
    // patient), then the one chosen before.
    ASSERT_NE(s.view->CurrentTextInfos(), nullptr);
    const std::string shown = s.view->CurrentTextInfos()->GetName();
    EXPECT_EQ(shown, choice == none ? std::string("Popup choice") : std::string("Standard"));
    for (const auto& [text, entry] : e) EXPECT_EQ(entry.second, text == shown) << text;
    CZVpopupMenu::SetTrackHook([&](QnMenu*, QPoint) { return e.at(choice).first; });
    menu.Dispatch(5, 5);
    CZVpopupMenu::SetTrackHook({});
    EXPECT_EQ(choice == none ? std::string() : choice, s.view->TextInfoName());
  }
  list->Remove("Popup choice");
}
