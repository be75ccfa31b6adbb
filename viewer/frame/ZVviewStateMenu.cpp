// The presentation-state entries of a series view's context menu: the states filed for the active
// frame (to apply, or none), and, where the connection takes changes of states, the commands to save
// and delete them.
#include "CSeriesDoc.h"
#include "CZVpopupMenuView.h"
#include "DCODpresentationState.h"
#include "QnResources.h"
#include "QnUIcommandIds.h"
#include "ZVframe.h"
#include "ZVirc.h"
#include "ZVviewerItems.h"

namespace {
// The item type the store is asked about before the save and delete commands are offered.
constexpr int32_t kKindPresentationState = 92;

// A state with an empty label takes resource string 6058 as its title, in the apply and the delete
// list alike.
QString stateTitle(const DCODpresentationState* s) {
  return s->label.empty() ? QnResString(6058) : QString::fromStdString(s->label);
}
}  // namespace

// Returns a new list for the caller to own, or null without an active frame or anything to offer.
// A writable store with no states filed gives just the save command; with states it gives apply,
// save and delete.
CQnUInewMenu::ListMenuItem* CZVpopupMenuView::presentationStates() {
  auto* view = dynamic_cast<CQnWinView*>(view_);
  CIrc* active = view ? view->GetActiveIrc() : nullptr;
  if (!active || !active->GetFrame()) return nullptr;
  const DCODpresentationState* current = active->GetPresentationState();
  const bool writable = ZVitemStore::Current().AcceptsChanges(kKindPresentationState);
  auto* result = new ListMenuItem();
  DCODpresentationStateList* states = view->PresentationStatesOf(active);
  if (states && !states->empty()) {
    auto* apply = new ListMenuItem();
    bool matched = false;
    for (DCODpresentationState* s : *states) {
      auto* e = new MenuItemView(MenuItemView::ApplyState, 0, s);
      e->SetTitle(stateTitle(s));
      // Compared by pointer, so of two states with equal labels just the applied one is marked.
      e->marked = s == current;
      matched = matched || e->marked;
      apply->Add(e);
    }
    auto* sep = new MenuItem();
    sep->SetSeparator();
    apply->Add(sep);
    // The null state is what ApplyPresentationStateToView takes as the request to clear.
    auto* none = new MenuItemView(MenuItemView::ApplyState, 0, nullptr);
    none->SetTitleId(6058);
    // Marked too when the frame has a current state that is not in the list.
    none->marked = !matched;
    apply->Add(none);
    auto* p = new MenuItem();
    p->SetPopupId(6068, apply);
    result->Add(p);
  }
  if (writable) {
    auto* save = new MenuItem();
    save->SetCommand(ID_SAVE_PSTATE, 6065);
    result->Add(save);
  }
  if (writable && states && !states->empty()) {
    auto* del = new ListMenuItem();
    for (DCODpresentationState* s : *states) {
      auto* e = new MenuItemView(MenuItemView::DeleteState, 0, s);
      e->SetTitle(stateTitle(s));
      del->Add(e);
    }
    auto* p = new MenuItem();
    p->SetPopupId(6069, del);
    result->Add(p);
  }
  // Empty when no state is filed and the store takes no changes.
  if (result->GetCount() == 0) {
    delete result;
    return nullptr;
  }
  return result;
}
