#include "ZVtreeBridge.h"

#include "OBrecords.h"
#include "RPtextItem.h"
#include "SLconnectionDCD.h"
#include "SLconnectionList.h"
#include "ZVviewerItems.h"

namespace {
ZVtreeItemFactory* g_factory = nullptr;

// A series of the tree: opening it opens the viewer's series of the same UID.
class TreeSeriesItem : public SLitem {
 public:
  bool Open() override {
    auto* record = static_cast<const _seriesOB*>(GetObject());
    auto* dcd = dynamic_cast<SLconnectionDCD*>(GetConnection());
    if (!record || !dcd || !g_factory) return false;
    return g_factory->OpenSeries(dcd->Parameters().GetFolder(), record->seriesInstanceUid, firstKey, sortIndex);
  }
};
}  // namespace

ZVtreeItemFactory::ZVtreeItemFactory() { g_factory = this; }

ZVtreeItemFactory::~ZVtreeItemFactory() {
  if (g_factory == this) g_factory = nullptr;
}

ZVtreeItemFactory* ZVtreeItemFactory::instance() { return g_factory; }

SLitem* ZVtreeItemFactory::NewItem() {
  const auto* header = static_cast<const OBheader*>(PendingObject());
  if (header && header->type == ZVitem::TypeSeries) return new TreeSeriesItem;
  // Reports stored in a study open in their viewer.
  if (header && header->type == ZVitem::TypeText) return new RPtextItem;
  return new SLitem;
}

bool ZVtreeItemFactory::OpenSeries(const std::string& folder, const std::string& seriesUid, int firstKey,
                                   int sortIndex) {
  if (seriesUid.empty()) return false;
  auto it = sets_.find(folder);
  if (it == sets_.end()) {
    auto root = std::make_unique<ZVitem>(0);
    if (ZVbuildItemsFromDicomDir(folder, root.get(), SLconnectionList::DicomDirOptions()) <= 0) return false;
    it = sets_.emplace(folder, std::move(root)).first;
  }
  for (auto* p : it->second->ChildrenOfType<PatientItem>(ZVitem::TypePatient))
    for (StudyItem* st : p->Studies())
      for (SeriesItem* s : st->Series())
        if (s->GetSeriesUID() == seriesUid) {
          // The window opens and is tiled where the tree item was placed (a drop's screen and cell).
          s->ScreenIndex = firstKey;
          s->WindowIndex = sortIndex;
          return s->LoadHeaders() && s->Open();
        }
  return false;
}
