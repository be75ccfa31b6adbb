/*
 * Keeps named pairs of text lists for the screen and for printed pages, and moves them to and from
 * the registry. The two process-wide lists are built on first request: the constructor reads the
 * store, then the screen list also takes in the predefined configurations. Ownership is by
 * reference count throughout, so a container takes its own reference and the creator drops the
 * first one. Pointers returned by lookups are borrowed and last only while the list holds the
 * entry.
 */
#include "ZVdisplayTextInfos.h"

#include <algorithm>

#include "BAtext.h"
#include "QnUIconfig.h"
#include "ZVinfoPredef.h"

namespace {

// Each global owns the reference its list was created with; null means not built yet, or dropped
// by ReleaseInstances.
CZVdisplayTextInfosList* gScreen = nullptr;
CZVdisplayTextInfosList* gPrinter = nullptr;

const char* listName(int kind, int which) {
  if (kind == CZVdisplayTextInfosList::Printer) return which ? "Footer" : "Header";
  return which ? "Image" : "Window";
}

}  // namespace

ZVdisplayTextInfos::ZVdisplayTextInfos() : lists_{new ZVinfoList(), new ZVinfoList()} {}

ZVdisplayTextInfos::~ZVdisplayTextInfos() {
  lists_[0]->Release();
  lists_[1]->Release();
}

int ZVdisplayTextInfos::Release() {
  const int n = --refs_;
  if (n == 0) delete this;
  return n;
}

// A shared list gains a reference before the old one is released, so setting the list already in
// the slot cannot destroy it. A new empty list needs none: its creation reference becomes the
// slot's.
void ZVdisplayTextInfos::SetList(int which, ZVinfoList* list) {
  ZVinfoList*& slot = lists_[which ? 1 : 0];
  ZVinfoList* next = list ? list : new ZVinfoList();
  if (list) list->AddRef();
  slot->Release();
  slot = next;
}

CZVdisplayTextInfosList::CZVdisplayTextInfosList(int kind) : kind_(kind == Printer ? Printer : Screen) {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (reg) Load(*reg);
  // The store is read first so that stored names are present when the predefined ones arrive.
  // gScreen is still null here, so code reached from this Load must use the pointer it was handed;
  // GetInstance would start building a second list.
  if (kind_ == Screen) {
    ZVinfoPredef& predef = ZVinfoPredef::Instance();
    predef.SetDisplayList(this);
    predef.Load();
  }
}

CZVdisplayTextInfosList::~CZVdisplayTextInfosList() {
  for (ZVdisplayTextInfos* c : items_) c->Release();
}

int CZVdisplayTextInfosList::Release() {
  const int n = --refs_;
  if (n == 0) delete this;
  return n;
}

CZVdisplayTextInfosList* CZVdisplayTextInfosList::GetInstance() {
  if (!gScreen) gScreen = new CZVdisplayTextInfosList(Screen);
  return gScreen;
}

CZVdisplayTextInfosList* CZVdisplayTextInfosList::GetPrinterInstance() {
  if (!gPrinter) gPrinter = new CZVdisplayTextInfosList(Printer);
  return gPrinter;
}

void CZVdisplayTextInfosList::ReleaseInstances() {
  CZVdisplayTextInfosList* s = gScreen;
  CZVdisplayTextInfosList* p = gPrinter;
  // Cleared before the releases, so the globals never point at a list being destroyed.
  gScreen = gPrinter = nullptr;
  // The predefined reader holds a reference on the screen list.
  ZVinfoPredef::Instance().SetDisplayList(nullptr);
  if (s) s->Release();
  if (p) p->Release();
}

ZVdisplayTextInfos* CZVdisplayTextInfosList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)] : nullptr;
}

ZVdisplayTextInfos* CZVdisplayTextInfosList::Find(const std::string& name) const {
  for (ZVdisplayTextInfos* c : items_)
    if (c->GetName() == name) return c;
  return nullptr;
}

void CZVdisplayTextInfosList::Append(ZVdisplayTextInfos* config) {
  if (!config) return;
  config->AddRef();
  items_.push_back(config);
}

int CZVdisplayTextInfosList::Remove(const std::string& name) {
  int n = 0;
  for (auto it = items_.begin(); it != items_.end();) {
    if ((*it)->GetName() == name) {
      (*it)->Release();
      it = items_.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  return n;
}

ZVdisplayTextInfos* CZVdisplayTextInfosList::FindOrCreate(const std::string& name, const ZVinfoBlock* windowBlocks,
                                                          const ZVinfoBlock* imageBlocks) {
  if (ZVdisplayTextInfos* c = Find(name)) return c;
  ZVdisplayTextInfos* c = new ZVdisplayTextInfos();
  c->SetName(name);
  c->GetList(0)->SetBlocks(windowBlocks ? windowBlocks : ZVinfoDefaultWindowBlocks());
  c->GetList(1)->SetBlocks(imageBlocks ? imageBlocks : ZVinfoDefaultImageBlocks());
  c->GetList(1)->showOrientations = 1;
  Append(c);
  // Append took its own reference, so this drops the creator's and leaves the list as owner.
  c->Release();
  return c;
}

std::string CZVdisplayTextInfosList::SectionKey() const {
  return QnUIconfig::SectionKey(QnUIconfig::kProgramKey, kind_ == Printer ? "PrinterConfig" : "TextInfoConfig");
}

bool CZVdisplayTextInfosList::Load(QnUIconfig::Registry& reg) {
  const std::string section = SectionKey();
  for (const std::string& name : reg.EnumSubKeys(section)) {
    if (Find(name)) continue;
    ZVdisplayTextInfos* c = new ZVdisplayTextInfos();
    c->SetName(name);
    const std::string key = section + "\\" + name;
    bool any = false;
    for (int which = 0; which < 2; ++which) {
      ZVinfoList* list = new ZVinfoList();
      if (list->Load(reg, key + "\\" + listName(kind_, which))) {
        c->SetList(which, list);
        any = true;
      } else if (kind_ == Printer) {
        // Printer pages without a stored header or footer print none.
        list->SetBlocks(which ? ZVinfoDefaultFooterBlocks() : ZVinfoDefaultHeaderBlocks());
        list->marginPercentage = 0;
        c->SetList(which, list);
      }
      list->Release();
    }
    // A screen configuration with neither list stored is discarded; with one stored, the other
    // stays the empty list from the constructor.
    if (any || kind_ == Printer) Append(c);
    c->Release();
  }
  return true;
}

bool CZVdisplayTextInfosList::Save(QnUIconfig::Registry& reg) const {
  const std::string section = SectionKey();
  std::vector<std::string> kept;
  bool ok = true;
  for (const ZVdisplayTextInfos* c : items_) {
    if (c->IsPredefined() || c->GetName().empty()) continue;
    const std::string key = section + "\\" + c->GetName();
    kept.push_back(c->GetName());
    for (int which = 0; which < 2; ++which)
      if (!c->GetList(which)->Save(reg, key + "\\" + listName(kind_, which))) ok = false;
  }
  // A failed write returns before the sweep below, so no stored configuration is deleted then.
  if (!ok) return false;
  for (const std::string& name : reg.EnumSubKeys(section)) {
    // Case is ignored, so a key stored as "chest" survives when "Chest" was just written.
    // Predefined names are not in `kept`, so their stored keys go.
    const bool keep = std::any_of(kept.begin(), kept.end(), [&](const std::string& k) { return BAequalsNoCase(k, name); });
    if (!keep) reg.DeleteKey(section + "\\" + name);
  }
  return true;
}

bool CZVdisplayTextInfosList::Save() const {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  return reg && Save(*reg);
}
