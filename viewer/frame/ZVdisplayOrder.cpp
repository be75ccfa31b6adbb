/*
 * Keeps the rendering contexts of a series in sorted lists and tracks which one is current. The
 * secondary key cuts them into lists and the primary key orders them within a list. New keys
 * rebuild the whole order, while Insert places a single context; both try to keep the position on
 * the frame it was on. The lists are reference counted, and the references held here are dropped
 * in Clear, which the destructor also calls.
 */
#include "ZVdisplayOrder.h"

#include <algorithm>

#include "ZVframe.h"
#include "ZVirc.h"
#include "ZVwindowLevel.h"

namespace {

// A null source gives a block with default values. The caller owns the new reference and releases
// it once the contexts have the block.
ZVircExtraParamDisp* cloneDisp(const ZVircExtraParamDisp* s) {
  auto* d = new ZVircExtraParamDisp();
  if (s) {
    d->orientation = s->orientation;
    d->interpolation = s->interpolation;
    d->zoomMode = s->zoomMode;
    d->zoom = s->zoom;
    d->centerX = s->centerX;
    d->centerY = s->centerY;
    d->sourceRect = s->sourceRect;
    d->displayedAreaFlag = s->displayedAreaFlag;
  }
  return d;
}

}  // namespace

CSdc::CSdc() = default;

CSdc::~CSdc() { Clear(); }

void CSdc::Clear() {
  for (CZVlistIrc* l : lists_) l->Release();
  lists_.clear();
  listIndex_ = elementIndex_ = -1;
}

CZVlistIrc* CSdc::GetList(int i) const {
  return i >= 0 && i < GetListCount() ? lists_[static_cast<size_t>(i)] : nullptr;
}

CZVlistIrc* CSdc::AddList() {
  auto* l = new CZVlistIrc();
  lists_.push_back(l);
  return l;
}

int CSdc::TotalCount() const {
  int n = 0;
  for (CZVlistIrc* l : lists_) n += l->GetCount();
  return n;
}

CIrc* CSdc::At(int list, int element) const {
  CZVlistIrc* l = GetList(list);
  return l ? l->GetAt(element) : nullptr;
}

void CSdc::ForEach(const std::function<void(CIrc*)>& fn) const {
  for (CZVlistIrc* l : lists_)
    for (int i = 0; i < l->GetCount(); ++i)
      if (CIrc* c = l->GetAt(i)) fn(c);
}

bool CSdc::Find(const CIrc* irc, int* list, int* element) const {
  for (int li = 0; li < GetListCount(); ++li) {
    const int e = lists_[static_cast<size_t>(li)]->IndexOf(irc);
    if (e >= 0) {
      if (list) *list = li;
      if (element) *element = e;
      return true;
    }
  }
  return false;
}

std::vector<CIrc*> CSdc::Window(int list, int element, int count) const {
  std::vector<CIrc*> out;
  if (list < 0 || element < 0) return out;
  for (int li = list; li < GetListCount() && static_cast<int>(out.size()) < count; ++li) {
    CZVlistIrc* l = lists_[static_cast<size_t>(li)];
    // The element index applies to the first list alone. With lists of 3 and 4, Window(0, 2, 3)
    // returns the last context of the first list and two of the second.
    for (int e = li == list ? element : 0; e < l->GetCount() && static_cast<int>(out.size()) < count; ++e)
      out.push_back(l->GetAt(e));
  }
  return out;
}

bool CSdc::SetPosition(int list, int element) {
  if (list < 0 || element < 0) return false;
  CZVlistIrc* l = GetList(list);
  // The lower bound of 1 lets an empty list take element 0, which rebuild needs when there are no
  // contexts.
  if (!l || element >= std::max(1, l->GetCount())) return false;
  listIndex_ = list;
  elementIndex_ = element;
  return true;
}

void CSdc::SetSortKeys(int primary, int secondary) {
  if (primary == primary_ && secondary == secondary_) return;
  primary_ = primary;
  secondary_ = secondary;
  rebuild();
}

void CSdc::rebuild() {
  std::vector<CIrc*> all;
  ForEach([&](CIrc* c) {
    // Clear releases the lists, so an extra reference keeps the context alive until AddTail has
    // put it in its new list.
    c->AddRef();
    all.push_back(c);
  });
  // Must be read before Clear, which resets both indices to -1.
  CIrc* first = At(listIndex_, elementIndex_);
  if (first) first->AddRef();
  Clear();
  const int p = primary_, s = secondary_;
  // The grouping key decides first, then the order within the group; contexts equal on both keep
  // their former order. A negative secondary key means one single list.
  std::stable_sort(all.begin(), all.end(), [p, s](CIrc* a, CIrc* b) {
    if (s >= 0) {
      const int r = CZVframeCompare(a->GetFrame(), b->GetFrame(), s);
      if (r != 0) return r < 0;
    }
    return CZVframeCompare(a->GetFrame(), b->GetFrame(), p) < 0;
  });
  // A new list starts wherever the grouping key changes.
  CZVlistIrc* cur = nullptr;
  for (CIrc* c : all) {
    if (!cur || (s >= 0 && CZVframeCompare(c->GetFrame(), cur->GetFirstIrc()->GetFrame(), s) != 0)) cur = AddList();
    cur->AddTail(c);
    c->Release();
  }
  if (lists_.empty()) AddList();
  Renumber();
  int li = 0, e = 0;
  if (first && Find(first, &li, &e)) SetPosition(li, e);
  else SetPosition(0, 0);
  if (first) first->Release();
}

bool CSdc::Insert(CIrc* irc, int* list, int* element) {
  if (!irc) return false;
  if (list) *list = -1;
  if (element) *element = -1;
  CZVframe* frame = irc->GetFrame();
  bool present = false;
  // Identity is the frame pointer, so a second context for the same frame is refused.
  ForEach([&](CIrc* c) { present = present || c->GetFrame() == frame; });
  if (present) return false;
  int li = 0;
  if (lists_.empty()) {
    AddList();
  } else if (secondary_ >= 0) {
    // The list whose frames compare equal on the grouping key, else a new list at its place.
    li = -1;
    // The scan relies on lists in ascending group order: with groups 1 and 3, a frame of group 2
    // stops at the second list, and its new list goes in at index 1.
    int insertAt = GetListCount();
    for (int i = 0; i < GetListCount(); ++i) {
      CIrc* head = lists_[static_cast<size_t>(i)]->GetFirstIrc();
      if (!head) {
        li = i;
        break;
      }
      const int r = CZVframeCompare(frame, head->GetFrame(), secondary_);
      if (r == 0) {
        li = i;
        break;
      }
      if (r < 0) {
        insertAt = i;
        break;
      }
    }
    if (li < 0) {
      auto* l = new CZVlistIrc();
      lists_.insert(lists_.begin() + insertAt, l);
      li = insertAt;
      if (listIndex_ >= insertAt) ++listIndex_;
    }
  }
  int e = 0;
  CZVlistIrc* l = lists_[static_cast<size_t>(li)];
  if (!l->InsertOrdered(irc, primary_, &e)) return false;
  // Keeps the position on the same frame: at element 4, an insertion at 2 moves it to 5. The count
  // test excludes the first context of an empty list, where element 0 is already right.
  if (li == listIndex_ && e <= elementIndex_ && l->GetCount() > 1) ++elementIndex_;
  if (list) *list = li;
  if (element) *element = e;
  return true;
}

void CSdc::Renumber() {
  const bool several = GetListCount() >= 2;
  for (int li = 0; li < GetListCount(); ++li) {
    CZVlistIrc* l = lists_[static_cast<size_t>(li)];
    for (int e = 0; e < l->GetCount(); ++e) {
      CIrc* c = l->GetAt(e);
      if (!c) continue;
      // The third context of the second list gets frameIndex 2 and frameNumber 3, swapped when the
      // secondary key is 6 or more. A single list has number 0.
      const int32_t listNo = several ? li + 1 : 0, pos = e + 1;
      if (secondary_ < 6) {
        c->frameIndex = listNo;
        c->frameNumber = pos;
      } else {
        c->frameIndex = pos;
        c->frameNumber = listNo;
      }
    }
  }
}

bool CSdc::RenumberFrames() {
  const int p = primary_, s = secondary_;
  SetSortKeys(4, 2);
  int count = -1;
  bool equal = true;
  for (CZVlistIrc* l : lists_) {
    if (count >= 0 && l->GetCount() != count) equal = false;
    count = l->GetCount();
  }
  if (!equal) {
    SetSortKeys(p, s);
    return false;
  }
  // The numbers are positions in the (4, 2) order, so they are written before the next SetSortKeys
  // call rearranges the lists.
  for (CZVlistIrc* l : lists_)
    for (int e = 0; e < l->GetCount(); ++e)
      if (CIrc* c = l->GetAt(e))
        if (CZVframe* f = c->GetFrame()) f->SetIntegerKey(e + 1);
  SetSortKeys(6, 4);
  return true;
}

void CSdc::ShareDisplay(bool on, ZVircExtraParamDisp* disp) {
  flags_ = on ? (flags_ | ShareDisplayFlag) : (flags_ & ~ShareDisplayFlag);
  if (lists_.empty()) return;
  if (!on) {
    ForEach([](CIrc* c) {
      ZVircExtraParamDisp* own = cloneDisp(c->GetDisplayBlock());
      c->SetDisplayBlock(own);
      own->Release();
    });
  } else {
    ZVircExtraParamDisp* shared = cloneDisp(disp);
    ForEach([shared](CIrc* c) { c->SetDisplayBlock(shared); });
    shared->Release();
  }
}

void CSdc::ShareWindowLevel(bool on, ZVwindowLevel* level) {
  flags_ = on ? (flags_ | ShareWindowLevelFlag) : (flags_ & ~ShareWindowLevelFlag);
  if (lists_.empty()) return;
  // Restricts the range reset to the first context. The reset range is inverted, so a first frame
  // of 0 to 4095 replaces it and later frames can only widen it.
  bool first = true;
  ForEach([&](CIrc* c) {
    if (on) {
      if (!level) return;
      // The shared level covers every frame: its default range is widened by each.
      if (first) level->SetDefaultRange(3.4e38f, -3.4e38f);
      c->SetWindowLevel(level, nullptr, true);
    } else if (ZVwindowLevel* w = c->GetWindowLevel()) {
      ZVwindowLevel* own = w->Clone(0);
      c->SetWindowLevel(own, nullptr, false);
      own->Release();
    }
    first = false;
  });
}
