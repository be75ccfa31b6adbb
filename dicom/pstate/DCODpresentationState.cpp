// Presentation-state model: keys, containers and lookups.
#include "DCODpresentationState.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "DClut.h"
#include "LGlog.h"

// A null name counts as the empty string, so the key of frame 5 is then "#5". A 64-character UID
// leaves room for "#" and six digits in the 71 characters that snprintf keeps.
void DCODmakeKey(const char* name, int32_t number, char* buffer) {
  if (!buffer) return;
  if (!name) name = "";
  if (number != 0)
    std::snprintf(buffer, DCOD_KEY_SIZE, "%s#%d", name, static_cast<int>(number));
  else
    std::snprintf(buffer, DCOD_KEY_SIZE, "%s", name);
}

std::string DCODmakeKey(const char* name, int32_t number) {
  char buffer[DCOD_KEY_SIZE];
  DCODmakeKey(name, number, buffer);
  return buffer;
}

// Floats are compared exactly, so areas match only when they hold the same numbers, not merely
// close ones.
bool DCODdisplayedArea::operator==(const DCODdisplayedArea& o) const {
  return magnification == o.magnification && pixelSpacing[0] == o.pixelSpacing[0] &&
         pixelSpacing[1] == o.pixelSpacing[1] && topLeft[0] == o.topLeft[0] && topLeft[1] == o.topLeft[1] &&
         bottomRight[0] == o.bottomRight[0] && bottomRight[1] == o.bottomRight[1] &&
         aspectRatio[0] == o.aspectRatio[0] && aspectRatio[1] == o.aspectRatio[1] && sizeMode == o.sizeMode;
}

// Each annotation is retained once more for this list, so either list can go first.
void DCODgraphicAnnotationList::addAll(const DCODgraphicAnnotationList* other) {
  if (!other) return;
  // A snapshot, so that adding a list to itself ends.
  std::vector<DCODgraphicAnnotation*> copy(other->begin(), other->end());
  for (DCODgraphicAnnotation* a : copy) items_.add(a);
}

DCODvoiLut::~DCODvoiLut() { DCfreeLutList(lut); }
// The early return matters: setting the chain already held would otherwise free it and keep a
// dangling pointer. Null drops the current chain.
void DCODvoiLut::setLut(DCdataLut* chain) {
  if (chain == lut) return;
  DCfreeLutList(lut);
  lut = chain;
}

DCODmodalityLut::~DCODmodalityLut() { DCfreeLutList(lut); }
void DCODmodalityLut::setLut(DCdataLut* chain) {
  if (chain == lut) return;
  DCfreeLutList(lut);
  lut = chain;
}

DCODpresentationLut::~DCODpresentationLut() { DCfreeLutList(lut); }
void DCODpresentationLut::setLut(DCdataLut* chain) {
  if (chain == lut) return;
  DCfreeLutList(lut);
  lut = chain;
}

// ---- The state ----

DCODpresentationState::~DCODpresentationState() = default;

namespace {

// For frame 5 of UID "1.2" this tries "1.2#5", "1.2", then "all", so the most specific entry wins.
// The object stays owned by the map; a caller that keeps it must retain it.
template <class Map, class T>
T* findWithFallback(const Map* map, const char* uid, int32_t frame) {
  if (!map) return nullptr;
  if (T* hit = map->find(DCODmakeKey(uid, frame))) return hit;
  if (T* hit = map->find(DCODmakeKey(uid, 0))) return hit;
  return map->find(DCOD_KEY_ALL);
}

// Null when memory runs out, which is why the add functions test the map before using it.
template <class Map>
Map* ensureMap(std::unique_ptr<Map>& map) {
  if (!map) map.reset(new (std::nothrow) Map());
  return map.get();
}

}  // namespace

DCODdisplayedArea* DCODpresentationState::findDisplayedArea(const char* uid, int32_t frame) const {
  return findWithFallback<DCODdisplayedAreaMap, DCODdisplayedArea>(displayedAreas_.get(), uid, frame);
}

DCODvoiLut* DCODpresentationState::findVoiLut(const char* uid, int32_t frame) const {
  return findWithFallback<DCODvoiLutMap, DCODvoiLut>(voiLuts_.get(), uid, frame);
}

DCODgraphicAnnotationList* DCODpresentationState::findAnnotations(const char* uid, int32_t frame) const {
  if (!annotations_) return nullptr;
  // "all" takes no frame suffix: without this branch, frame 3 would look for "all#3", a key that
  // nothing files.
  if (uid && std::strcmp(uid, DCOD_KEY_ALL) == 0) return annotations_->find(DCOD_KEY_ALL);
  return annotations_->find(DCODmakeKey(uid, frame));
}

DCODgraphicLayer* DCODpresentationState::findLayer(const char* name) const {
  if (!layers_ || !name) return nullptr;
  return layers_->find(name);
}

// The map takes its own reference, so the caller still releases the one it created. False also
// means that the key was taken and the earlier area stays.
bool DCODpresentationState::addDisplayedArea(std::string_view key, DCODdisplayedArea* area) {
  auto* map = ensureMap(displayedAreas_);
  return map && map->add(key, area);
}

bool DCODpresentationState::addLayer(std::string_view name, DCODgraphicLayer* layer) {
  auto* map = ensureMap(layers_);
  return map && map->add(name, layer);
}

bool DCODpresentationState::addVoiLut(std::string_view key, DCODvoiLut* lut) {
  auto* map = ensureMap(voiLuts_);
  return map && map->add(key, lut);
}

// Unlike the other keyed parts, annotations accumulate: a second one under the same key joins the
// list instead of being refused.
bool DCODpresentationState::addAnnotation(std::string_view key, DCODgraphicAnnotation* annotation) {
  if (!annotation) return false;
  auto* map = ensureMap(annotations_);
  if (!map) return false;
  DCODgraphicAnnotationList* list = map->find(key);
  if (!list) {
    list = new (std::nothrow) DCODgraphicAnnotationList();
    if (!list) return false;
    // Cannot be refused, because the find above has just shown that the key is absent.
    map->add(key, list);
    list->release();  // the map holds it
  }
  list->add(annotation);
  return true;
}

void DCODpresentationState::addOverlay(DCODpresentationStateOvr* overlay) { overlays_.add(overlay); }

// Not reference counted: the state owns it alone, so the pointer is good only as long as the
// state.
DCODmodalityLut* DCODpresentationState::ensureModalityLut() {
  if (!modalityLut_) modalityLut_.reset(new (std::nothrow) DCODmodalityLut());
  return modalityLut_.get();
}

DCODpresentationLut* DCODpresentationState::ensurePresentationLut() {
  if (!presentationLut_) presentationLut_.reset(new (std::nothrow) DCODpresentationLut());
  return presentationLut_.get();
}

// ---- Lists and the per-series index ----

DCODpresentationStateList::~DCODpresentationStateList() { BAtrace("unalloc DCODpresentationStateList\n"); }

// States are appended without a check for repeats, so a caller that may meet a key twice has to
// filter first, as DCODfileInIndex does.
bool DCODpresentationStateListMap::addState(std::string_view key, DCODpresentationState* state) {
  if (!state) return false;
  DCODpresentationStateList* list = find(key);
  if (!list) {
    list = new (std::nothrow) DCODpresentationStateList();
    if (!list) return false;
    add(key, list);
    list->release();
  }
  list->add(state);
  return true;
}

// There is no step to "all" here, unlike the lookups within one state.
DCODpresentationStateList* DCODpresentationStateListMap::findStates(const char* uid, int32_t frame) const {
  if (DCODpresentationStateList* hit = find(DCODmakeKey(uid, frame))) return hit;
  return find(DCODmakeKey(uid, 0));
}
