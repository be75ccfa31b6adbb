// The main frame's commands over the series views: the annotation switches, the statistics box and
// the window management of the Window menu.
#include "CQnMainFrame.h"

#include "CSeriesDoc.h"
#include "CZVmesStatsDialog.h"
#include "CZVviewMosaicInput.h"
#include "GRmanager.h"
#include "ZVviewerItems.h"

namespace {
constexpr uint32_t ID_GRSELECT_OBJ = 38083, ID_GRSERIES_IMAGE = 38084, ID_MESSTATS = 38125;
}

void CQnMainFrame::installViewCommands() {
  // Selection of annotations on (38083), annotations drawn on every frame of the view (38084).
  onCommand(ID_GRSELECT_OBJ, [] { GRsetSelectionDisabled(!GRisSelectionDisabled()); });
  onUpdate(ID_GRSELECT_OBJ, [](QnCmdUI* ui) { ui->SetCheck(GRisSelectionDisabled() ? 0 : 1); });
  onCommand(ID_GRSERIES_IMAGE, [] {
    GRsetCreateObjectForAllImages(!GRgetCreateObjectForAllImages());
    GRsaveSettings();
  });
  onUpdate(ID_GRSERIES_IMAGE, [](QnCmdUI* ui) { ui->SetCheck(GRgetCreateObjectForAllImages() ? 1 : 0); });

  // Through the frame instance: the box may outlive this frame.
  CZVmesStatsDialog::SetViewProvider([](ZVstatsView* v) {
    CQnMainFrame* f = CQnMainFrame::instance();
    auto* view = f ? dynamic_cast<CZVviewMosaicInput*>(f->GetActiveSeriesView()) : nullptr;
    if (!view || !view->annotations()) return false;
    v->manager = view->annotations();
    v->active = view->GetActiveIrc();
    v->contexts.clear();
    if (CSdc* order = view->GetDisplayOrder()) order->ForEach([v](CIrc* c) { v->contexts.push_back(c); });
    v->allowAllFrames = true;
    v->seriesTitle = [view](CIrc*) {
      auto* doc = dynamic_cast<CSeriesDocument*>(view->GetDocument());
      SeriesItem* s = doc ? doc->seriesItem() : nullptr;
      return s ? s->GetWindowTitle() : QString();
    };
    return true;
  });
  onCommand(ID_MESSTATS, [] { CZVmesStatsDialog::ToggleShow(); });
  onUpdate(ID_MESSTATS, [](QnCmdUI* ui) { ui->SetCheck(CZVmesStatsDialog::IsShown() ? 1 : 0); });
}
