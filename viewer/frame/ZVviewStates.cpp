// Presentation states and display rules in the series views: the rule of the display session and the
// first state filed for each frame applied when a series window opens, a state chosen in the view's
// menu applied later, and the state's graphic layers shown as annotations of the view.
#include <algorithm>
#include <vector>

#include "CQnMainFrame.h"
#include "CSeriesDoc.h"
#include "CZVviewMosaicInput.h"
#include "DCODpresentationState.h"
#include "GRcore.h"
#include "GRmanager.h"
#include "GRpresentationState.h"
#include "OBrecords.h"
#include "QnOriginalImage.h"
#include "QnResources.h"
#include "ZVdisplaySession.h"
#include "ZVdisplayTextInfos.h"
#include "ZVdisplayOrder.h"
#include "ZVimageItem.h"
#include "ZVirc.h"
#include "ZVviewerItems.h"

namespace {

// The text-information configuration a rule names: the none entry or a name the list does not hold
// give the default configuration, when the list has it.
std::string resolveTextInfo(const std::string& name) {
  CZVdisplayTextInfosList* list = CZVdisplayTextInfosList::GetInstance();
  if (!list) return {};
  if (!name.empty() && name != QnResString(6058).toStdString() && list->Find(name)) return name;
  const std::string fallback = QnResString(6181).toStdString();
  return list->Find(fallback) ? fallback : std::string();
}

ZVircDisplayRule ruleOf(const DisplayConfig& c) {
  ZVircDisplayRule r;
  r.textInfoName = resolveTextInfo(c.ImInformation);
  r.prescale = c.Prescale;
  r.defaultPreset = "Default";
  // The default correction's name stands for the context's own correction.
  r.lutCorrection = c.LutCorrection == QnResString(6063).toStdString() ? std::string() : c.LutCorrection;
  r.interpolation = c.Interpolation;
  r.ignoreOverlays = c.IgnoreOverlays;
  r.ignorePState = c.IgnorePState;
  return r;
}

bool filedFor(CIrc* c, const DCODpresentationState* state) {
  DCODpresentationStateList* list = c && c->GetFrame() ? c->GetFrame()->FindPresentationState() : nullptr;
  if (!list) return false;
  return std::find(list->begin(), list->end(), state) != list->end();
}

GRframeIndex keyOf(CIrc* c) {
  GRframeIndex k;
  CZVframe* f = c->GetFrame();
  k.context = c;
  k.frame = f;
  k.width = f->GetColumns();
  k.height = f->GetRows();
  k.serial = int32_t(f->Serial());
  return k;
}

}  // namespace

int CQnWinView::ApplyDisplayRules() {
  CSdc* order = GetDisplayOrder();
  if (!order || order->TotalCount() == 0) return 0;
  const DisplayConfig* config = nullptr;
  CSeriesDocument* d = GetSeriesDocument();
  SeriesItem* s = d ? d->seriesItem() : nullptr;
  CIrc* first = order->At(0, 0);
  if (CQnMainFrame* main = CQnMainFrame::instance(); main && first && first->GetImage())
    config = main->displaySession().FindConfig(first->GetImage()->GetModality(), std::string(), std::string(),
                                               std::string(), s ? s->description : std::string());
  const ZVircDisplayRule rule = config ? ruleOf(*config) : ZVircDisplayRule();
  int applied = 0;
  CIrc* previous = nullptr;
  order->ForEach([&](CIrc* c) {
    if (!rule.ignorePState) c->LoadPresentationState(previous);
    // Without a rule or a state the display the order built stays.
    if (config || c->GetPresentationState()) {
      int flags = 0;
      c->ApplyDisplayConfig(config ? &rule : nullptr, previous, &flags);
      if (flags & 1) {
        ShowStateGraphics(c);
        ++applied;
      }
    }
    previous = c;
  });
  tilesStale_ = true;
  return applied;
}

int CZVviewMosaicInput::ApplyPresentationStateToView(DCODpresentationState* state) {
  CIrc* active = GetActiveIrc();
  if (!active || !order_) return 0;
  DCODpresentationState* old = active->GetPresentationState();
  // A state the menu offered for the active frame only.
  if (state && !filedFor(active, state)) return 0;
  std::vector<CIrc*> targets;
  order_->ForEach([&](CIrc* c) {
    if (c == active || (state ? filedFor(c, state) : (old && c->GetPresentationState() == old))) targets.push_back(c);
  });
  int changed = 0;
  CIrc* previous = nullptr;
  for (CIrc* c : targets) {
    if (c->GetPresentationState() == state) {
      previous = c;
      continue;
    }
    c->ClearPresentationState();
    if (state) c->SetPresentationState(state);
    int flags = 0;
    c->ApplyDisplayConfig(nullptr, previous, &flags);
    ShowStateGraphics(c);
    previous = c;
    ++changed;
  }
  if (changed) {
    tilesStale_ = true;
    Refresh(false);
    update();
  }
  return changed ? 1 : 0;
}

int CZVviewMosaicInput::ShowStateGraphics(CIrc* c) {
  if (!annotations_ || !c || !c->GetFrame()) return 0;
  const GRframeIndex key = keyOf(c);
  // What an earlier state drew on this frame goes.
  std::vector<CGRcore*> old;
  for (CGRcore* o : annotations_->Objects())
    if (o->IsFromPresentationState() && o->BelongsTo(key)) old.push_back(o);
  for (CGRcore* o : old) annotations_->RemoveObject(o);
  DCODpresentationState* state = c->GetPresentationState();
  auto* of = dynamic_cast<CQnOriginalFrame*>(c->GetFrame());
  if (!state || !of || !of->GetItem()->Record()) return 0;
  const char* uid = of->GetItem()->Record()->instanceUid;
  const int32_t number = of->GetFrameIndex() + 1;
  const GRframeIndexList keys{key};
  int made = 0;
  // The image's own list (under its frame, else under the image alone) and the one for every image.
  const DCODgraphicAnnotationList* lists[] = {state->findAnnotations(uid, number),
                                              number > 0 ? state->findAnnotations(uid, 0) : nullptr,
                                              state->findAnnotations(DCOD_KEY_ALL, 0)};
  for (size_t i = 0; i < std::size(lists); ++i) {
    if (!lists[i] || std::find(lists, lists + i, lists[i]) != lists + i) continue;
    made += int(GRaddPresentationStateGraphics(annotations_.get(), lists[i], keys, key.width, key.height,
                                               GRgetCurrentColor(), state)
                    .size());
  }
  return made;
}
