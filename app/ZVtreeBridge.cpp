#include "ZVtreeBridge.h"

#include "OBrecords.h"
#include "RPtextItem.h"
#include "SLconnectionDCD.h"
#include "SLrecords.h"
#include "ZVimageItem.h"
#include "ZVviewerItems.h"

#include <map>

namespace {
ZVtreeItemFactory* g_factory = nullptr;

// A series of the tree: opening it opens the viewer's series of the same record.
class TreeSeriesItem : public SLitem {
 public:
  bool Open() override {
    auto* dcd = dynamic_cast<SLconnectionDCD*>(GetConnection());
    if (!GetObject() || !dcd || !g_factory) return false;
    return g_factory->OpenSeries(*dcd, this, firstKey, sortIndex);
  }
};

// The tree's image items of the series record (the item and the groups the tree split it into), by
// instance UID, else by file path.
std::map<std::string, SLitem*> treeImagesOf(SLitem* series) {
  std::map<std::string, SLitem*> out;
  SLitem* study = series->Parent();
  for (SLitem* s = study ? study->FirstChild() : series; s; s = study ? s->Next() : nullptr) {
    if (s->GetObject() != series->GetObject()) continue;
    for (SLitem* i = s->FirstChild(); i; i = i->Next()) {
      auto* h = static_cast<const OBheader*>(i->GetObject());
      if (!h || !OBisImageType(h->type)) continue;
      const std::string uid = i->GetUIDText();
      if (!uid.empty()) out.emplace("uid:" + uid, i);
      char path[4096];
      SLimageFilePath(i->GetObject(), path, sizeof path);
      if (path[0]) out.emplace(std::string("path:") + path, i);
    }
  }
  return out;
}

// The images of a series about to open take the headers the connection reads for the tree: one read
// of each file serves the tree's record and the image model.
void takeTreeHeaders(SLconnectionDCD& connection, SLitem* treeSeries, SeriesItem* series) {
  const std::map<std::string, SLitem*> tree = treeImagesOf(treeSeries);
  for (ImageItem* image : series->Images()) {
    if (image->Model() || image->IsRawData()) continue;
    auto it = image->uid.empty() ? tree.end() : tree.find("uid:" + image->uid);
    if (it == tree.end()) it = tree.find("path:" + image->path);
    if (it == tree.end() || it->second->Has(SLitem::HeaderLoaded) || it->second->Has(SLitem::Loaded)) continue;
    SLitem* item = it->second;
    _imageOB* model = nullptr;
    DCcontext* dataset = nullptr;
    if (connection.LoadImageForModel(SLrecordAs<_imageOB>(item->GetObject()), &model, &dataset) != 0) continue;
    // The tree's load list finds the header read.
    item->SetBit(SLitem::HeaderLoaded, true);
    if (model) image->TakeContent(ZVimageItem::FromDecoded(image->path, model, dataset));
  }
}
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

bool ZVtreeItemFactory::OpenSeries(SLconnectionDCD& connection, SLitem* treeSeries, int firstKey, int sortIndex) {
  const auto* record = treeSeries ? SLrecordAs<_seriesOB>(treeSeries->GetObject()) : nullptr;
  const std::string seriesUid = record ? record->seriesInstanceUid : "";
  if (seriesUid.empty()) return false;
  const std::string& folder = connection.Parameters().GetFolder();
  auto it = sets_.find(folder);
  if (it == sets_.end()) {
    // The items of the whole file set, from the records the connection loaded for the tree.
    const DCDdicomdir* set = connection.GetModel(nullptr, true);
    auto root = std::make_unique<ZVitem>(0);
    if (!set || ZVbuildItemsFromFileSet(*set, folder, root.get()) <= 0) return false;
    it = sets_.emplace(folder, std::move(root)).first;
  }
  for (auto* p : it->second->ChildrenOfType<PatientItem>(ZVitem::TypePatient))
    for (StudyItem* st : p->Studies())
      for (SeriesItem* s : st->Series())
        if (s->GetSeriesUID() == seriesUid) {
          // The window opens and is tiled where the tree item was placed (a drop's screen and cell).
          s->ScreenIndex = firstKey;
          s->WindowIndex = sortIndex;
          if (!s->IsOpen()) takeTreeHeaders(connection, treeSeries, s);
          return s->LoadHeaders() && s->Open();
        }
  return false;
}
