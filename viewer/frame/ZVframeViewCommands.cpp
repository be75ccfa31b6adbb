// The main frame's commands over the series views: the annotation switches, the statistics box and
// the window management of the Window menu.
#include "CQnMainFrame.h"

#include "CSeriesDoc.h"
#include "CZVmesStatsDialog.h"
#include "CZVviewMosaicInput.h"
#include "GRmanager.h"
#include "QnUIcommandIds.h"
#include "ZVviewerItems.h"

#include "QnUIconfig.h"
#include "ZVirc.h"

#include <QMdiArea>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {
}

void CQnMainFrame::SetShowOverlayPlanes(bool on) {
  settings_.showOverlay = on;
  ZVsetShowOverlays(on);
  // Every tile renders again with or without its overlay planes.
  for (QnMDIChildFrame* c : children())
    if (auto* v = dynamic_cast<CZVviewMosaic*>(c->GetActiveView())) {
      if (CSdc* order = v->GetDisplayOrder()) order->ForEach([](CIrc* irc) { irc->SetModified(true); });
      v->InvalidateTiles(true);
      v->Refresh(true);
    }
}

void CQnMainFrame::CascadeWindows() {
  std::vector<QnMDIChildFrame*> wins;
  for (QnMDIChildFrame* c : children())
    if (c->isVisible() && !c->isMinimized()) wins.push_back(c);
  if (wins.empty()) return;
  const QRect area = GetMDIClient()->viewport()->rect();
  // Each window keeps two thirds of the area (never less than a usable image), one title bar below
  // and to the right of the one before.
  const int step = std::max(20, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4);
  const int w = std::max(320, area.width() * 2 / 3), h = std::max(240, area.height() * 2 / 3);
  const int room = std::max(1, std::min((area.width() - w) / step, (area.height() - h) / step) + 1);
  for (size_t i = 0; i < wins.size(); ++i) {
    const int k = int(i) % room;
    if (wins[i]->isMaximized()) wins[i]->showNormal();
    wins[i]->setGeometry(area.left() + k * step, area.top() + k * step, w, h);
    wins[i]->raise();
  }
  if (QnMDIChildFrame* a = MDIGetActive()) a->raise();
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
  // The overlay planes of the images, saved with the frame's settings.
  onCommand(ID_VIEW_SHOW_OVERLAY, [this] { SetShowOverlayPlanes(!settings_.showOverlay); });
  onUpdate(ID_VIEW_SHOW_OVERLAY, [this](QnCmdUI* ui) { ui->SetCheck(settings_.showOverlay ? 1 : 0); });
  // Window management: cascade keeps the windows readable, next and previous go round the windows.
  onCommand(ID_WINDOW_CASCADE, [this] { CascadeWindows(); });
  onUpdate(ID_WINDOW_CASCADE, [this](QnCmdUI* ui) { ui->Enable(!children().empty()); });
  onCommand(ID_NEXT_PANE, [this] { MDINext(); });
  onCommand(ID_PREV_PANE, [this] { MDIPrev(); });
  onUpdate(ID_MESSTATS, [](QnCmdUI* ui) { ui->SetCheck(CZVmesStatsDialog::IsShown() ? 1 : 0); });
}
