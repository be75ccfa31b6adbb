/*
 * Keeps the contrast and LUT-correction bars in step with the active context of a mosaic view.
 * Install binds one update handler per bar to the view. Each handler builds a text of the values
 * now in use, compares it with the text kept as a property on the view, and so decides whether the
 * bar has to reload. It then stores the new text and fills the bar's record.
 */
#include "ZVviewBarUpdates.h"

#include <QVariant>

#include <algorithm>

#include "CContrastDialog.h"
#include "CLutCorrectionDialog.h"
#include "CZVoleZVviewDropTarget.h"
#include "CZVviewMosaicInput.h"
#include "QnUIdibSection.h"
#include "ZVdisplayOrder.h"
#include "ZVframe.h"
#include "ZVframeHistogram.h"
#include "ZVirc.h"
#include "ZVwindowLevel.h"

void ZVviewBarUpdates::Install(CZVviewMosaicInput* view) {
  view->onUpdate(CContrastCmdUI::kId, [view](QnCmdUI* ui) { OnContrastUpdate(view, ui); });
  view->onUpdate(CLutCorCmdUI::kId, [view](QnCmdUI* ui) { OnLutCorrectionUpdate(view, ui); });
  // Series and images dropped from the study desktop or another view.
  auto* target = new CZVoleZVviewDropTarget(view);
  // As a child of the view, the drop target is deleted together with it.
  target->setParent(view);
  target->Register(view);
}

namespace {
constexpr int kHistogramBins = 256;
}

void ZVviewBarUpdates::OnLutCorrectionUpdate(CZVviewMosaicInput* view, QnCmdUI* ui) {
  CIrc* a = view->GetActiveIrc();
  CZVframe* f = a ? a->GetFrame() : nullptr;
  ZVwindowLevel* w = a ? a->GetWindowLevel() : nullptr;
  ZVlutCorrection* c = a ? a->GetLutCorrection() : nullptr;
  const bool on = f && w && c && f->SupportsWindowLevel();
  auto* rec = ui->as<CLutCorCmdUI>();
  // A command UI of another type has no record to fill and only gets its enabled state.
  if (!rec) {
    ui->Enable(on);
    return;
  }
  if (!on) {
    rec->Enable(false);
    return;
  }
  const QVariant last = view->property("zvLutShown");
  // The addresses are part of the text, so a change to another object with equal values still
  // counts as a change.
  const QString now = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                          .arg(quintptr(w))
                          .arg(quintptr(c))
                          .arg(double(w->GetLow()))
                          .arg(double(w->GetHigh()))
                          .arg(c->gammaCoef)
                          .arg(c->gammaCenter)
                          .arg(c->steps * 10 + c->clipWrap)
                          .arg(int(c->inverse))
                          .arg(a->GetPaletteIndex());
  // This has to run before the record is overwritten below. The pointers reveal another level,
  // frame or view; the text reveals values edited inside the same objects.
  rec->changed = (rec->windowLevel != w || rec->correction != c || rec->frame != f || rec->viewWindow != view->hwnd() ||
                  last.toString() != now)
                     ? 1
                     : 0;
  view->setProperty("zvLutShown", now);
  rec->windowLevel = w;
  rec->correction = c;
  rec->frame = f;
  rec->viewWindow = view->hwnd();
  rec->notices = &view->DisplayNotices();
  // A negative index is shown as palette 0.
  rec->paletteIndex = std::max(0, a->GetPaletteIndex());
  rec->palette = CPaletteArray::GetPalette(int16_t(rec->paletteIndex));
  // With histograms shown, the bar gets the frame's histogram over the default range whenever it
  // reloads (another frame or level) and when it asks for one.
  if (rec->showHistogram && (rec->changed || rec->histogramWanted)) {
    float dlow = 0, dhigh = 0;
    w->GetDefaultRange(&dlow, &dhigh);
    // A histogram that was only asked for also sets the flag, so that the bar reloads to show it.
    if (ZVframeHistogram(f, dlow, dhigh, kHistogramBins, rec->histogram)) rec->changed = 1;
  }
  rec->Enable(true);
}

void ZVviewBarUpdates::OnContrastUpdate(CZVviewMosaicInput* view, QnCmdUI* ui) {
  CIrc* a = view->GetActiveIrc();
  CZVframe* f = a ? a->GetFrame() : nullptr;
  ZVwindowLevel* w = a ? a->GetWindowLevel() : nullptr;
  const bool on = f && w && f->SupportsWindowLevel();
  auto* rec = ui->as<CContrastCmdUI>();
  if (!rec) {
    ui->Enable(on);
    return;
  }
  if (!on) {
    rec->Enable(false);
    return;
  }
  // The bar reloads when the view renders with another level or its values moved since the last
  // report (a synchronised view, a drag, a reset).
  const QVariant last = view->property("zvContrastShown");
  const QString now = QStringLiteral("%1 %2 %3").arg(quintptr(w)).arg(double(w->GetLow())).arg(double(w->GetHigh()));
  // Moving the low value from 10 to 20 in the same level object leaves the pointer equal but
  // alters the text, which gives 1.
  rec->refresh = (rec->windowLevel != w || last.toString() != now) ? 1 : 0;
  view->setProperty("zvContrastShown", now);
  rec->windowLevel = w;
  rec->frame = f;
  rec->viewWindow = view->hwnd();
  rec->notices = &view->DisplayNotices();
  const CSdc* order = view->GetDisplayOrder();
  // Without a display order this is 0; with one it is 1 when the share flag is clear.
  rec->contrastByFrame = order && !(order->Flags() & CSdc::ShareWindowLevelFlag) ? 1 : 0;
  rec->Enable(true);
}
