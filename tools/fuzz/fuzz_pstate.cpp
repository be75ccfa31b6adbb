// Fuzz target: arbitrary bytes through the file reader and the presentation-state reader, then a walk
// over everything the state holds and its index.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "BAstream.h"
#include "DCdataset.h"
#include "DCODpresentationState.h"
#include "DClut.h"
#include "DCread.h"
#include "DCreadStreams.h"

// The bytes are read into a DCcontext, from which a presentation state is filled and entered in an
// index. The context is deleted before the walk, so whatever the walk touches must not depend on
// it. The volatile sum keeps the reads from being optimised away, and two size rules, for graphic
// points and overlay bitmaps, abort when broken.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DCcontext* ctx = nullptr;
  if (DCnewContext(&ctx) != DC_OK) return 0;
  BAstream* s = DCnewMemoryStream(data, static_cast<int64_t>(size), false);
  if (!s) {
    DCdeleteContext(&ctx);
    return 0;
  }
  DCsetStream(ctx, s);
  // Only the local reference goes here; the context still reads from the stream below.
  BAstreamRelease(s);
  DCreadStream(ctx);
  auto* ps = new DCODpresentationState();
  ps->read(ctx);  // also over a partly read dataset
  DCODpresentationStateListMap index;
  DCODfileInIndex(&index, ps, ctx, "1.2.999.61");
  DCdeleteContext(&ctx);

  volatile size_t n = ps->label.size() + ps->shutters.size();
  for (const auto& sh : ps->shutters) n = n + sh.vertices.size();
  if (auto* areas = ps->displayedAreas())
    for (const auto& [key, area] : *areas) n = n + key.size() + static_cast<size_t>(area->sizeMode != 0);
  if (auto* lists = ps->annotations())
    for (const auto& [key, list] : *lists)
      for (const DCODgraphicAnnotation* ann : *list) {
        for (const DCODgraphicObject* g : ann->graphicObjects()) {
          // Points are stored as x, y pairs: a pointCount of 3 needs 6 floats.
          if (g->points.size() != static_cast<size_t>(2 * g->pointCount)) std::abort();
          for (float f : g->points) n = n + (f != 0);
        }
        for (const DCODtextObject* t : ann->textObjects()) n = n + t->text.size();
      }
  // Reading the last entry of each table exposes data shorter than its count.
  if (auto* vois = ps->voiLuts())
    for (const auto& [key, voi] : *vois)
      for (const DCdataLut* l = voi->lut; l; l = l->next) n = n + (l->data ? l->data[l->count - 1] : 0);
  for (const DCODpresentationStateOvr* o : ps->overlays()) {
    // One bit per pixel, rounded up to whole bytes: 3 rows of 5 columns are 15 bits and need 2
    // bytes.
    if (o->byteCount() < (static_cast<int64_t>(o->rows) * o->columns + 7) / 8) std::abort();
    for (uint8_t b : o->bitmap) n = n + b;
  }
  n = n + (ps->findDisplayedArea("1.2.999.60", 2) != nullptr);
  n = n + (ps->findAnnotations("1.2.999.60", 2) != nullptr);
  n = n + (index.findStates("1.2.999.60", 1) != nullptr);
  ps->release();
  return 0;
}
