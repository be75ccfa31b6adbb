// Reading a grayscale softcopy presentation-state dataset into the model.
//
// Every count the file gives is checked against the values actually present: a graphic whose Graphic
// Data holds fewer values than its points need is left out rather than padded or read past its end.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_set>

#include "BAstream.h"
#include "DCODpresentationState.h"
#include "DCdataset.h"
#include "DClut.h"
#include "DCread.h"

namespace {

constexpr uint32_t kReferencedImageSequence = 0x00081140;
constexpr uint32_t kReferencedSopInstanceUid = 0x00081155;
constexpr uint32_t kReferencedFrameNumber = 0x00081160;
constexpr uint32_t kReferencedSeriesSequence = 0x00081115;
constexpr uint32_t kSeriesInstanceUid = 0x0020000E;

bool isNodeRecord(const DCrecord* r) {
  return r && (r->kind == DC_KIND_CONTEXT || r->kind == DC_KIND_ELEMENT);
}

// The element with the tag among the record's own children.
DCelement* top(DCrecord* record, uint32_t tag) {
  if (!isNodeRecord(record)) return nullptr;
  DCelement* e = DCfindElement(record, nullptr, tag, 0);
  return e == static_cast<DCrecord*>(record) ? nullptr : e;
}

bool same(const char* text, const char* expected) { return text && std::strcmp(text, expected) == 0; }

// An item counts when it holds at least one element.
bool hasElements(const DCelement* item) {
  for (const DCrecord* c = item->children.first; c; c = c->next) {
    if (c->kind != DC_KIND_ELEMENT) continue;
    uint32_t tag = static_cast<const DCelement*>(c)->tag;
    if (tag != DC_TAG_ITEM_DELIMITER && tag != DC_TAG_SEQUENCE_DELIMITER) return true;
  }
  return false;
}

template <class F>
void forEachItem(DCelement* sequence, F f) {
  if (!sequence) return;
  for (DCrecord* c = sequence->children.first; c; c = c->next) {
    if (c->kind != DC_KIND_ELEMENT) continue;
    auto* item = static_cast<DCelement*>(c);
    if (item->tag != DC_TAG_ITEM || !hasElements(item)) continue;
    f(item);
  }
}

// Numbers from the file that do not fit a float (or are not numbers) read as the default.
float toFloat(double v, float def = 0) {
  if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return def;
  return static_cast<float>(v);
}

float topFloatAt(DCrecord* r, uint32_t tag, int n, float def = 0) {
  return toFloat(DCgetTopDoubleAt(r, tag, n, def), def);
}

int32_t unitsOf(const char* text) {
  if (same(text, "DISPLAY")) return DCOD_UNITS_DISPLAY;
  if (same(text, "PIXEL")) return DCOD_UNITS_PIXEL;
  return DCOD_UNITS_NONE;
}

// The LUT chain of a sequence, or null when it is absent or does not read.
DCdataLut* readChain(DCrecord* container, uint32_t tag) {
  DCelement* seq = top(container, tag);
  if (!seq) return nullptr;
  DCdataLut* head = nullptr;
  if (DCreadLutSequence(seq, &head) != DC_OK) {
    DCfreeLutList(head);
    return nullptr;
  }
  return head;
}

void readTextObject(DCODtextObject* t, DCrecord* item) {
  t->boundingBoxUnits = unitsOf(DCgetTopText(item, 0x00700003));
  t->anchorPointUnits = unitsOf(DCgetTopText(item, 0x00700004));
  if (const char* text = DCgetTopText(item, 0x00700006)) t->text = text;
  for (int i = 0; i < 2; ++i) {
    t->boxTopLeft[i] = topFloatAt(item, 0x00700010, i);
    t->boxBottomRight[i] = topFloatAt(item, 0x00700011, i);
    t->anchorPoint[i] = topFloatAt(item, 0x00700014, i);
  }
  const char* j = DCgetTopText(item, 0x00700012);
  t->justification = same(j, "LEFT")     ? DCOD_JUSTIFY_LEFT
                     : same(j, "RIGHT")  ? DCOD_JUSTIFY_RIGHT
                     : same(j, "CENTER") ? DCOD_JUSTIFY_CENTER
                                         : DCOD_JUSTIFY_OTHER;
  t->anchorPointVisible = same(DCgetTopText(item, 0x00700015), "Y");
}

// A new graphic object, or null when its data is shorter than its points.
DCODgraphicObject* readGraphicObject(DCrecord* item) {
  const char* units = DCgetTopText(item, 0x00700005);
  const char* type = DCgetTopText(item, 0x00700023);
  int32_t code = DCOD_GRAPHIC_OTHER;
  int64_t count = -1;
  if (same(type, "POINT")) {
    code = DCOD_GRAPHIC_POINT;
    count = 1;
  } else if (same(type, "POLYLINE")) {
    code = DCOD_GRAPHIC_POLYLINE;
  } else if (same(type, "INTERPOLATED")) {
    code = DCOD_GRAPHIC_INTERPOLATED;
  } else if (same(type, "CIRCLE")) {
    code = DCOD_GRAPHIC_CIRCLE;
    count = 2;
  } else if (same(type, "ELLIPSE")) {
    code = DCOD_GRAPHIC_ELLIPSE;
    count = 4;
  }
  if (count < 0) count = DCgetTopInt(item, 0x00700021, 0);
  if (count < 0) count = 0;

  DCelement* data = top(item, 0x00700022);
  int64_t present = data ? DCvalueCount(data) : 0;
  if (count > 0 && present < 2 * count) return nullptr;

  auto* g = new (std::nothrow) DCODgraphicObject();
  if (!g) return nullptr;
  g->type = code;
  g->units = !units ? DCOD_UNITS_NONE : same(units, "DISPLAY") ? DCOD_UNITS_DISPLAY : DCOD_UNITS_PIXEL;
  try {
    g->points.resize(static_cast<size_t>(2 * count));
  } catch (const std::bad_alloc&) {
    g->release();
    return nullptr;
  }
  g->pointCount = static_cast<int32_t>(count);
  DCvalue* v = count > 0 ? DCnextValue(data, nullptr) : nullptr;
  for (int64_t i = 0; i < 2 * count && v; ++i, v = DCnextValue(data, v))
    g->points[static_cast<size_t>(i)] = toFloat(DCvalueGetDouble(v));
  g->filled = same(DCgetTopText(item, 0x00700024), "Y");
  return g;
}

void applyPresentationLutShape(DCODpresentationState* state, DCrecord* dataset) {
  const char* shape = DCgetTopText(dataset, 0x20500020);
  if (!shape) return;
  DCODpresentationLut* p = state->ensurePresentationLut();
  if (p && same(shape, "INVERSE")) p->inverse = true;
}

// Copies `need` bytes of a binary value, from memory or from the stream a large value was left in.
int copyValueBytes(DCvalue* v, int vr, int64_t need, uint8_t* out, bool bigEndian) {
  if (v->kind == DC_KIND_DEFERRED) {
    auto* d = static_cast<DCdeferredValue*>(v);
    if (!d->source || BAstreamSeek(d->source, d->fileOffset, 0) != 0) return DC_READ_ERROR;
    if (BAstreamRead(d->source, out, 1, static_cast<size_t>(need)) != static_cast<size_t>(need))
      return DC_READ_ERROR;
    if (bigEndian && vr == DC_VR_OW)
      for (int64_t i = 0; i + 1 < need; i += 2) std::swap(out[i], out[i + 1]);
    return DC_OK;
  }
  if (!v->data) return DC_BAD_LENGTH;
  std::memcpy(out, v->data, static_cast<size_t>(need));
  return DC_OK;
}

}  // namespace

// ---- Referenced images ----

std::vector<std::string> DCODreferencedImageKeys(DCrecord* item) {
  std::vector<std::string> keys;
  DCelement* block = top(item, kReferencedImageSequence);
  if (!block) {
    keys.emplace_back(DCOD_KEY_ALL);
    return keys;
  }
  std::unordered_set<std::string> seen;
  auto push = [&](std::string key) {
    if (seen.insert(key).second) keys.push_back(std::move(key));
  };
  forEachItem(block, [&](DCelement* ref) {
    const char* uid = DCgetTopText(ref, kReferencedSopInstanceUid);
    if (!uid || !*uid) return;
    DCelement* frames = top(ref, kReferencedFrameNumber);
    if (frames && DCvalueCount(frames) > 0) {
      for (DCvalue* v = DCnextValue(frames, nullptr); v; v = DCnextValue(frames, v)) {
        int32_t n = DCvalueGetInt(v);
        if (n != 0) push(DCODmakeKey(uid, n));
      }
    } else {
      push(DCODmakeKey(uid, 0));
    }
  });
  return keys;
}

// ---- Shutters and overlays ----

int DCODreadShutters(DCODpresentationState* state, DCrecord* dataset) {
  if (!state || !dataset) return DC_BAD_ARGUMENT;
  DCelement* shapes = top(dataset, 0x00181600);
  int n = shapes ? DCvalueCount(shapes) : 0;
  if (n <= 0) return DC_OK;
  std::vector<DCODshutter> entries(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const char* text = DCelementTextAt(shapes, i);
    if (!text || !*text) continue;
    DCODshutter& s = entries[static_cast<size_t>(i)];
    if (same(text, "RECTANGULAR")) {
      s.shape = DCOD_SHUTTER_RECTANGULAR;
      s.left = DCgetTopInt(dataset, 0x00181602);
      s.right = DCgetTopInt(dataset, 0x00181604);
      s.upper = DCgetTopInt(dataset, 0x00181606);
      s.lower = DCgetTopInt(dataset, 0x00181608);
    } else if (same(text, "CIRCULAR")) {
      s.shape = DCOD_SHUTTER_CIRCULAR;
      s.radius = DCgetTopInt(dataset, 0x00181612);
      s.centreRow = DCgetTopIntAt(dataset, 0x00181610, 0);
      s.centreColumn = DCgetTopIntAt(dataset, 0x00181610, 1);
    } else if (same(text, "POLYGONAL")) {
      s.shape = DCOD_SHUTTER_POLYGONAL;
      DCelement* vertices = top(dataset, 0x00181620);
      for (DCvalue* v = vertices ? DCnextValue(vertices, nullptr) : nullptr; v; v = DCnextValue(vertices, v))
        s.vertices.push_back(static_cast<int16_t>(DCvalueGetInt(v)));
      s.vertexCount = static_cast<int32_t>(s.vertices.size() / 2);
    } else if (same(text, "BITMAP")) {
      s.overlayGroup = static_cast<uint16_t>(DCgetTopInt(dataset, 0x00181623));
    }
    s.presentationValue = static_cast<uint16_t>(DCgetTopInt(dataset, 0x00181622));
  }
  state->shutters = std::move(entries);
  return DC_OK;
}

int DCODreadOverlays(DCODpresentationStateOvr* overlay, DCrecord* dataset, int groupIndex) {
  if (!overlay || !isNodeRecord(dataset) || groupIndex < 0 || groupIndex > 15) return DC_BAD_ARGUMENT;
  uint32_t group = 0x6000u + 2u * static_cast<uint32_t>(groupIndex);
  auto tag = [group](uint32_t element) { return DCtag(group, element); };
  overlay->number = groupIndex + 1;
  const char* layer = DCgetTopText(dataset, tag(0x1001));
  overlay->layerName = layer ? layer : "";
  overlay->rows = 0;
  overlay->columns = 0;
  overlay->bitmap.clear();

  int32_t rows = DCgetTopInt(dataset, tag(0x0010), 0);
  if (rows == 0) return DC_OK;
  int32_t columns = DCgetTopInt(dataset, tag(0x0011), 0);
  if (rows < 0 || columns <= 0) return DC_BAD_ARGUMENT;
  if (DCgetTopIntAt(dataset, tag(0x0050), 0, 0) != 1 || DCgetTopIntAt(dataset, tag(0x0050), 1, 0) != 1)
    return DC_BAD_ARGUMENT;
  if (DCgetTopInt(dataset, tag(0x0100), -1) != 1 || DCgetTopInt(dataset, tag(0x0102), -1) != 0)
    return DC_BAD_ARGUMENT;

  // Every bit of the plane must be there, the last partial byte included.
  int64_t need = (static_cast<int64_t>(rows) * columns + 7) / 8;
  DCelement* data = top(dataset, tag(0x3000));
  DCvalue* v = data ? DCnextValue(data, nullptr) : nullptr;
  if (!v || v->length < need) return DC_BAD_LENGTH;
  try {
    overlay->bitmap.resize(static_cast<size_t>(need));
  } catch (const std::bad_alloc&) {
    return DC_NO_MEMORY;
  }
  DCcontext* root = DCrootContext(dataset);
  bool big = root && root->byteOrder == DC_BYTE_ORDER_BIG;
  int st = copyValueBytes(v, data->vr, need, overlay->bitmap.data(), big);
  if (st != DC_OK) {
    overlay->bitmap.clear();
    return st;
  }
  overlay->rows = rows;
  overlay->columns = columns;
  return DC_OK;
}

// ---- The state ----

int DCODpresentationState::read(DCrecord* dataset) {
  if (!isNodeRecord(dataset)) return DC_BAD_ARGUMENT;

  // Content label.
  const char* text = DCgetTopText(dataset, 0x00700081);
  if (!text) text = DCgetTopText(dataset, 0x00700080);
  if (text) label.assign(text, std::min(std::strlen(text), DCOD_LABEL_MAX));

  DCODreadShutters(this, dataset);

  // Orientation: the rotation, then the flip of the rotated image.
  orientation.reset();
  switch (DCgetTopInt(dataset, 0x00700042, 0)) {
    case 90: orientation.set(3); break;
    case 180: orientation.set(4); break;
    case 270: orientation.set(5); break;
    default: break;
  }
  if (same(DCgetTopText(dataset, 0x00700041), "Y")) orientation.apply(1);

  // Displayed areas.
  forEachItem(top(dataset, 0x0070005A), [&](DCelement* item) {
    auto* area = new (std::nothrow) DCODdisplayedArea();
    if (!area) return;
    for (const std::string& key : DCODreferencedImageKeys(item)) addDisplayedArea(key, area);
    for (int i = 0; i < 2; ++i) {
      area->topLeft[i] = DCgetTopIntAt(item, 0x00700052, i);
      area->bottomRight[i] = DCgetTopIntAt(item, 0x00700053, i);
    }
    if (const char* mode = DCgetTopText(item, 0x00700100))
      area->sizeMode = same(mode, "SCALE TO FIT") ? DCOD_SIZE_SCALE_TO_FIT
                       : same(mode, "TRUE SIZE")  ? DCOD_SIZE_TRUE_SIZE
                       : same(mode, "MAGNIFY")    ? DCOD_SIZE_MAGNIFY
                                                  : DCOD_SIZE_OTHER;
    if (top(item, 0x00700101)) {
      area->pixelSpacing[0] = topFloatAt(item, 0x00700101, 1);
      area->pixelSpacing[1] = topFloatAt(item, 0x00700101, 0);
    }
    if (top(item, 0x00700102)) {
      area->aspectRatio[0] = DCgetTopIntAt(item, 0x00700102, 1);
      area->aspectRatio[1] = DCgetTopIntAt(item, 0x00700102, 0);
    }
    // Absent, the ratio stays at the model's 1.0 so that a MAGNIFY area never zooms to nothing.
    area->magnification = toFloat(DCgetDouble(item, 0x00700103, 1.0), 1.0f);
    area->release();
  });

  // Graphic layers.
  forEachItem(top(dataset, 0x00700060), [&](DCelement* item) {
    const char* name = DCgetTopText(item, 0x00700002);
    if (!name) return;
    auto* layer = new (std::nothrow) DCODgraphicLayer();
    if (!layer) return;
    layer->name = name;
    addLayer(name, layer);
    layer->order = DCgetTopInt(item, 0x00700062, 1);
    layer->grey = static_cast<uint16_t>(DCgetTopInt(item, 0x00700066, 0xFFFF));
    for (int i = 0; i < 3; ++i) layer->rgb[i] = static_cast<uint16_t>(DCgetTopIntAt(item, 0x00700067, i, 0xFFFF));
    layer->release();
  });

  // Graphic annotations.
  forEachItem(top(dataset, 0x00700001), [&](DCelement* item) {
    auto* annotation = new (std::nothrow) DCODgraphicAnnotation();
    if (!annotation) return;
    annotation->setLayerName(DCgetTopText(item, 0x00700002));
    forEachItem(top(item, 0x00700008), [&](DCelement* t) {
      auto* object = new (std::nothrow) DCODtextObject();
      if (!object) return;
      readTextObject(object, t);
      annotation->addTextObject(object);
      object->release();
    });
    forEachItem(top(item, 0x00700009), [&](DCelement* g) {
      DCODgraphicObject* object = readGraphicObject(g);
      if (!object) return;
      annotation->addGraphicObject(object);
      object->release();
    });
    for (const std::string& key : DCODreferencedImageKeys(item)) addAnnotation(key, annotation);
    annotation->release();
  });

  // Softcopy VOI LUTs.
  forEachItem(top(dataset, 0x00283110), [&](DCelement* item) {
    auto* voi = new (std::nothrow) DCODvoiLut();
    if (!voi) return;
    for (const std::string& key : DCODreferencedImageKeys(item)) addVoiLut(key, voi);
    applyPresentationLutShape(this, dataset);
    if (DCdataLut* chain = readChain(item, 0x00283010)) voi->setLut(chain);
    voi->windowCentre = topFloatAt(item, 0x00281050, 0);
    voi->windowWidth = topFloatAt(item, 0x00281051, 0);
    voi->release();
  });

  // Presentation LUT: the shape, else the sequence.
  if (DCgetTopText(dataset, 0x20500020)) {
    applyPresentationLutShape(this, dataset);
  } else if (DCdataLut* chain = readChain(dataset, 0x20500010)) {
    if (DCODpresentationLut* p = ensurePresentationLut())
      p->setLut(chain);
    else
      DCfreeLutList(chain);
  }

  // Modality LUT.
  if (DCODmodalityLut* m = ensureModalityLut()) {
    float slope = toFloat(DCgetDouble(dataset, 0x00281053, 0));
    if (slope == 0) {
      m->slope = 1.0f;
      m->intercept = 0;
      if (DCdataLut* chain = readChain(dataset, 0x00283000)) m->setLut(chain);
    } else {
      m->slope = slope;
      m->intercept = toFloat(DCgetDouble(dataset, 0x00281052, 0));
    }
  }

  // Overlays: groups 6000, 6002, ... while each activates a layer.
  for (int g = 0; g < 16; ++g) {
    if (!top(dataset, DCtag(0x6000u + 2u * static_cast<uint32_t>(g), 0x1001))) break;
    auto* overlay = new (std::nothrow) DCODpresentationStateOvr();
    if (!overlay) break;
    if (DCODreadOverlays(overlay, dataset, g) == DC_OK) addOverlay(overlay);
    overlay->release();
  }
  return DC_OK;
}

int DCODpresentationState::readFile(const char* path, DCODpresentationStateListMap* index, const char* seriesUid) {
  if (!path || !*path) return DC_BAD_ARGUMENT;
  DCcontext* context = nullptr;
  int st = DCnewContext(&context);
  if (st != DC_OK) return st;
  st = DCsetPath(context, path);
  if (st == DC_OK) st = DCreadFile(context);
  if (st == DC_OK) st = read(context);
  if (st == DC_OK && index && seriesUid) DCODfileInIndex(index, this, context, seriesUid);
  DCdeleteContext(&context);
  return st;
}

// ---- The per-series index ----

int DCODfileInIndex(DCODpresentationStateListMap* index, DCODpresentationState* state, DCrecord* dataset,
                    const char* seriesUid) {
  if (!index || !state || !isNodeRecord(dataset) || !seriesUid) return 0;
  int filed = 0;
  std::unordered_set<std::string> seen;
  forEachItem(top(dataset, kReferencedSeriesSequence), [&](DCelement* series) {
    if (!same(DCgetTopText(series, kSeriesInstanceUid), seriesUid)) return;
    // A series item names its images; one without them files nothing.
    if (!top(series, kReferencedImageSequence)) return;
    for (const std::string& key : DCODreferencedImageKeys(series))
      if (seen.insert(key).second && index->addState(key, state)) ++filed;
  });
  return filed;
}
