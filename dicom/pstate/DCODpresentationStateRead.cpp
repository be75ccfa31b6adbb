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
#include "DCtags.h"

namespace {

namespace T = DCtags;

// Only contexts and elements have children to search; value records and null are turned away here
// before a cast or a lookup.
bool isNodeRecord(const DCrecord* r) {
  return r && (r->kind == DC_KIND_CONTEXT || r->kind == DC_KIND_ELEMENT);
}

// The element with the tag among the record's own children.
DCelement* top(DCrecord* record, uint32_t tag) {
  if (!isNodeRecord(record)) return nullptr;
  DCelement* e = DCfindElement(record, nullptr, tag, 0);
  // A search result that is the record itself is dropped, since callers want a child and might
  // otherwise descend into the same element again.
  return e == static_cast<DCrecord*>(record) ? nullptr : e;
}

// Null text matches nothing, so results of DCgetTopText can be passed in unchecked. The comparison
// covers the whole string and is case-sensitive.
bool same(const char* text, const char* expected) { return text && std::strcmp(text, expected) == 0; }

// An item counts when it holds at least one element.
bool hasElements(const DCelement* item) {
  // An item holding only delimiters counts as empty, because those elements carry no attributes.
  for (const DCrecord* c = item->children.first; c; c = c->next) {
    if (c->kind != DC_KIND_ELEMENT) continue;
    uint32_t tag = static_cast<const DCelement*>(c)->tag;
    if (tag != DC_TAG_ITEM_DELIMITER && tag != DC_TAG_SEQUENCE_DELIMITER) return true;
  }
  return false;
}

// The next pointer is read after the callback returns, so the callback must not unlink or free the
// item it is given.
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
  // The range test comes before the cast, since converting a double beyond the float range is
  // undefined in C++. For example, 1e39 exceeds FLT_MAX (about 3.4e38) and gives the default.
  if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return def;
  return static_cast<float>(v);
}

// The default serves twice: for a missing value, and for one that is present but does not fit a
// float.
float topFloatAt(DCrecord* r, uint32_t tag, int n, float def = 0) {
  return toFloat(DCgetTopDoubleAt(r, tag, n, def), def);
}

// One attribute value into one member of a model structure: {tag, member, value index, default}.
// The member's type says how the value is read (integer, 16-bit unsigned, float).
template <class S>
struct MemberRow {
  // A row sets one of the three member pointers; readMembers takes the first that is not null and
  // ignores a row with none.
  uint32_t tag;
  int32_t S::*i32 = nullptr;
  uint16_t S::*u16 = nullptr;
  float S::*f32 = nullptr;
  int at = 0;
  double def = 0;
};

// Members are always overwritten, with the row's default when the value is missing, so a row must
// repeat any model default that should survive, as the layer order does with 1.
template <class S, size_t N>
void readMembers(S& s, DCrecord* item, const MemberRow<S> (&rows)[N]) {
  for (const MemberRow<S>& r : rows) {
    if (r.i32) s.*r.i32 = DCgetTopIntAt(item, r.tag, r.at, static_cast<int32_t>(r.def));
    else if (r.u16) s.*r.u16 = static_cast<uint16_t>(DCgetTopIntAt(item, r.tag, r.at, static_cast<int32_t>(r.def)));
    else if (r.f32) s.*r.f32 = topFloatAt(item, r.tag, r.at, static_cast<float>(r.def));
  }
}

const MemberRow<DCODshutter> kRectangularShutter[] = {
    {.tag = T::ShutterLeftVerticalEdge, .i32 = &DCODshutter::left},
    {.tag = T::ShutterRightVerticalEdge, .i32 = &DCODshutter::right},
    {.tag = T::ShutterUpperHorizontalEdge, .i32 = &DCODshutter::upper},
    {.tag = T::ShutterLowerHorizontalEdge, .i32 = &DCODshutter::lower},
};

// The centre is stored row first: 100\200 gives centreRow 100 and centreColumn 200.
const MemberRow<DCODshutter> kCircularShutter[] = {
    {.tag = T::RadiusOfCircularShutter, .i32 = &DCODshutter::radius},
    {.tag = T::CenterOfCircularShutter, .i32 = &DCODshutter::centreRow, .at = 0},
    {.tag = T::CenterOfCircularShutter, .i32 = &DCODshutter::centreColumn, .at = 1},
};

// Absent, the grey and RGB values stay at 65535, "not given".
const MemberRow<DCODgraphicLayer> kLayer[] = {
    {.tag = T::GraphicLayerOrder, .i32 = &DCODgraphicLayer::order, .def = 1},
    {.tag = T::GraphicLayerRecommendedDisplayGrayscaleValue, .u16 = &DCODgraphicLayer::grey, .def = 0xFFFF},
};

// A missing width reads as 0, which makes DCODvoiLut::isValid answer false.
const MemberRow<DCODvoiLut> kSoftcopyVoi[] = {
    {.tag = T::WindowCenter, .f32 = &DCODvoiLut::windowCentre},
    {.tag = T::WindowWidth, .f32 = &DCODvoiLut::windowWidth},
};

// Used for text objects, where an unknown word gives NONE. Graphic objects choose their units in
// readGraphicObject, where an unknown word gives PIXEL.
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
  // A failed read may already have linked some tables to head, so the partial chain is freed and
  // the caller sees the same null as for an absent sequence. On success the caller owns the chain.
  if (DCreadLutSequence(seq, &head) != DC_OK) {
    DCfreeLutList(head);
    return nullptr;
  }
  return head;
}

void readTextObject(DCODtextObject* t, DCrecord* item) {
  t->boundingBoxUnits = unitsOf(DCgetTopText(item, T::BoundingBoxAnnotationUnits));
  t->anchorPointUnits = unitsOf(DCgetTopText(item, T::AnchorPointAnnotationUnits));
  if (const char* text = DCgetTopText(item, T::UnformattedTextValue)) t->text = text;
  // Value 0 is the column and value 1 the row, the order the model keeps. A missing coordinate
  // reads as 0.
  for (int i = 0; i < 2; ++i) {
    t->boxTopLeft[i] = topFloatAt(item, T::BoundingBoxTopLeftHandCorner, i);
    t->boxBottomRight[i] = topFloatAt(item, T::BoundingBoxBottomRightHandCorner, i);
    t->anchorPoint[i] = topFloatAt(item, T::AnchorPoint, i);
  }
  // Null when the attribute is absent; no comparison then matches and the result is OTHER.
  const char* j = DCgetTopText(item, T::BoundingBoxTextHorizontalJustification);
  t->justification = same(j, "LEFT")     ? DCOD_JUSTIFY_LEFT
                     : same(j, "RIGHT")  ? DCOD_JUSTIFY_RIGHT
                     : same(j, "CENTER") ? DCOD_JUSTIFY_CENTER
                                         : DCOD_JUSTIFY_OTHER;
  t->anchorPointVisible = same(DCgetTopText(item, T::AnchorPointVisibility), "Y");
}

// A new graphic object, or null when its data is shorter than its points.
DCODgraphicObject* readGraphicObject(DCrecord* item) {
  const char* units = DCgetTopText(item, T::GraphicAnnotationUnits);
  const char* type = DCgetTopText(item, T::GraphicType);
  int32_t code = DCOD_GRAPHIC_OTHER;
  // Minus one means that the type does not fix the number of points, so the file's count is asked
  // for below. POINT, CIRCLE and ELLIPSE set 1, 2 and 4 and ignore that count.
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
  if (count < 0) count = DCgetTopInt(item, T::NumberOfGraphicPoints, 0);
  // A negative count from the file becomes 0, which gives an object without points instead of a
  // huge size in the resize below.
  if (count < 0) count = 0;

  DCelement* data = top(item, T::GraphicData);
  int64_t present = data ? DCvalueCount(data) : 0;
  // Each point takes two values: a polyline of 4 points needs 8, so one with 7 is refused and one
  // with 10 uses the first 8. The test also bounds the allocation below by what the file really
  // holds, and guarantees that data is not null when count is above 0.
  if (count > 0 && present < 2 * count) return nullptr;

  auto* g = new (std::nothrow) DCODgraphicObject();
  if (!g) return nullptr;
  g->type = code;
  g->units = !units ? DCOD_UNITS_NONE : same(units, "DISPLAY") ? DCOD_UNITS_DISPLAY : DCOD_UNITS_PIXEL;
  try {
    // The count is 64-bit, so doubling it cannot overflow. The new elements start at zero.
    g->points.resize(static_cast<size_t>(2 * count));
  } catch (const std::bad_alloc&) {
    g->release();
    return nullptr;
  }
  g->pointCount = static_cast<int32_t>(count);
  // With no points, data may be null, so the value list is not touched.
  DCvalue* v = count > 0 ? DCnextValue(data, nullptr) : nullptr;
  for (int64_t i = 0; i < 2 * count && v; ++i, v = DCnextValue(data, v))
    g->points[static_cast<size_t>(i)] = toFloat(DCvalueGetDouble(v));
  // Only "Y" fills the shape; an absent attribute or another text leaves it open.
  g->filled = same(DCgetTopText(item, T::GraphicFilled), "Y");
  return g;
}

// INVERSE sets the flag and nothing here clears it. Any other shape still creates the presentation
// LUT, with inverse left as it was.
void applyPresentationLutShape(DCODpresentationState* state, DCrecord* dataset) {
  const char* shape = DCgetTopText(dataset, T::PresentationLUTShape);
  if (!shape) return;
  DCODpresentationLut* p = state->ensurePresentationLut();
  if (p && same(shape, "INVERSE")) p->inverse = true;
}

// Copies `need` bytes of a binary value, from memory or from the stream a large value was left in.
int copyValueBytes(DCvalue* v, int vr, int64_t need, uint8_t* out, bool bigEndian) {
  // The caller must have checked that the value holds at least `need` bytes; the memory branch
  // copies without testing the length. A deferred value is fetched by seeking, which moves the
  // position of its source stream.
  if (v->kind == DC_KIND_DEFERRED) {
    auto* d = static_cast<DCdeferredValue*>(v);
    if (!d->source || BAstreamSeek(d->source, d->fileOffset, 0) != 0) return DC_READ_ERROR;
    if (BAstreamRead(d->source, out, 1, static_cast<size_t>(need)) != static_cast<size_t>(need))
      return DC_READ_ERROR;
    // Overlay bits count from the low bit of the first byte, while a big-endian word is stored
    // high byte first. Swapping each pair, such as 12 34 into 34 12, puts the low byte in front.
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
  DCelement* block = top(item, T::ReferencedImageSequence);
  // "all" stands only for an absent sequence. A sequence that is present but names no usable image
  // gives an empty list, so the part is filed under no key instead of being applied to every
  // image.
  if (!block) {
    keys.emplace_back(DCOD_KEY_ALL);
    return keys;
  }
  // The set finds repeats while the vector keeps the file's order.
  std::unordered_set<std::string> seen;
  auto push = [&](std::string key) {
    if (seen.insert(key).second) keys.push_back(std::move(key));
  };
  forEachItem(block, [&](DCelement* ref) {
    const char* uid = DCgetTopText(ref, T::ReferencedSOPInstanceUID);
    if (!uid || !*uid) return;
    DCelement* frames = top(ref, T::ReferencedFrameNumber);
    // Frame numbers 2\2\0 give the single key "uid#2". When every listed number is 0 no key
    // results, since the UID alone is used only if there are no frame values.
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
  DCelement* shapes = top(dataset, T::ShutterShape);
  int n = shapes ? DCvalueCount(shapes) : 0;
  // Returning before the assignment at the end is what keeps the state's earlier shutters.
  if (n <= 0) return DC_OK;
  // One entry per value of the attribute, in the same positions: RECTANGULAR\CIRCULAR gives two.
  // An empty value leaves a default entry with shape 0 in its place, so a reader of the list has
  // to expect UNKNOWN.
  std::vector<DCODshutter> entries(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const char* text = DCelementTextAt(shapes, i);
    if (!text || !*text) continue;
    DCODshutter& s = entries[static_cast<size_t>(i)];
    if (same(text, "RECTANGULAR")) {
      s.shape = DCOD_SHUTTER_RECTANGULAR;
      // The shape's attributes lie in the dataset itself rather than in an item per shutter, so
      // repeated shapes read the same numbers.
      readMembers(s, dataset, kRectangularShutter);
    } else if (same(text, "CIRCULAR")) {
      s.shape = DCOD_SHUTTER_CIRCULAR;
      readMembers(s, dataset, kCircularShutter);
    } else if (same(text, "POLYGONAL")) {
      s.shape = DCOD_SHUTTER_POLYGONAL;
      DCelement* vertices = top(dataset, T::VerticesOfThePolygonalShutter);
      for (DCvalue* v = vertices ? DCnextValue(vertices, nullptr) : nullptr; v; v = DCnextValue(vertices, v))
        s.vertices.push_back(static_cast<int16_t>(DCvalueGetInt(v)));
      // Halving drops an unpaired last value from the count: 9 values make 4 vertices, though all
      // 9 stay in the vector.
      s.vertexCount = static_cast<int32_t>(s.vertices.size() / 2);
    } else if (same(text, "BITMAP")) {
      s.overlayGroup = static_cast<uint16_t>(DCgetTopInt(dataset, T::ShutterOverlayGroup));
    }
    s.presentationValue = static_cast<uint16_t>(DCgetTopInt(dataset, T::ShutterPresentationValue));
  }
  // The old list is replaced in one move, after every entry has been filled.
  state->shutters = std::move(entries);
  return DC_OK;
}

int DCODreadOverlays(DCODpresentationStateOvr* overlay, DCrecord* dataset, int groupIndex) {
  // Sixteen groups are possible, with index 0 to 15. Index 3 reads group 0x6006 and is numbered 4.
  if (!overlay || !isNodeRecord(dataset) || groupIndex < 0 || groupIndex > 15) return DC_BAD_ARGUMENT;
  uint32_t group = 0x6000u + 2u * static_cast<uint32_t>(groupIndex);
  auto tag = [group](uint32_t t) { return DCtagInGroup(t, group); };
  overlay->number = groupIndex + 1;
  const char* layer = DCgetTopText(dataset, tag(T::OverlayActivationLayer));
  overlay->layerName = layer ? layer : "";
  // Cleared first, so a refused overlay never shows sizes or bits from an earlier read.
  overlay->rows = 0;
  overlay->columns = 0;
  overlay->bitmap.clear();

  int32_t rows = DCgetTopInt(dataset, tag(T::OverlayRows), 0);
  // An overlay without rows is accepted as a success with no bitmap, keeping only its number and
  // layer name.
  if (rows == 0) return DC_OK;
  int32_t columns = DCgetTopInt(dataset, tag(T::OverlayColumns), 0);
  if (rows < 0 || columns <= 0) return DC_BAD_ARGUMENT;
  // Only planes that start at the image's first pixel are taken. An absent origin reads as 0 and
  // is refused too.
  if (DCgetTopIntAt(dataset, tag(T::OverlayOrigin), 0, 0) != 1 || DCgetTopIntAt(dataset, tag(T::OverlayOrigin), 1, 0) != 1)
    return DC_BAD_ARGUMENT;
  // The default is -1 because 0 is the valid bit position; a default of 0 would let an absent
  // attribute pass.
  if (DCgetTopInt(dataset, tag(T::OverlayBitsAllocated), -1) != 1 || DCgetTopInt(dataset, tag(T::OverlayBitPosition), -1) != 0)
    return DC_BAD_ARGUMENT;

  // Every bit of the plane must be there, the last partial byte included.
  int64_t need = (static_cast<int64_t>(rows) * columns + 7) / 8;
  DCelement* data = top(dataset, tag(T::OverlayData));
  DCvalue* v = data ? DCnextValue(data, nullptr) : nullptr;
  // 5 rows of 5 columns are 25 bits, so 4 bytes are needed. A longer value is accepted and its
  // extra bytes are ignored.
  if (!v || v->length < need) return DC_BAD_LENGTH;
  try {
    overlay->bitmap.resize(static_cast<size_t>(need));
  } catch (const std::bad_alloc&) {
    return DC_NO_MEMORY;
  }
  // The byte order is a property of the whole context, so it is fetched from the root even when
  // the dataset is an item inside it.
  DCcontext* root = DCrootContext(dataset);
  bool big = root && root->byteOrder == DC_BYTE_ORDER_BIG;
  int st = copyValueBytes(v, data->vr, need, overlay->bitmap.data(), big);
  if (st != DC_OK) {
    overlay->bitmap.clear();
    return st;
  }
  // Set last, so non-zero rows and columns mean that the whole bitmap was read.
  overlay->rows = rows;
  overlay->columns = columns;
  return DC_OK;
}

// ---- The state ----

int DCODpresentationState::read(DCrecord* dataset) {
  // Beyond this check, parts that are missing or do not read are left out and the result is still
  // DC_OK. Reading into a filled state adds to it: keyed entries already there stay, and
  // annotations and overlays are appended.
  if (!isNodeRecord(dataset)) return DC_BAD_ARGUMENT;

  // Content label.
  const char* text = DCgetTopText(dataset, T::ContentDescription);
  // The label is the fallback for a missing description. Without either, the state's label stays
  // as it was.
  if (!text) text = DCgetTopText(dataset, T::ContentLabel);
  if (text) label.assign(text, std::min(std::strlen(text), DCOD_LABEL_MAX));

  DCODreadShutters(this, dataset);

  // Orientation: the rotation, then the flip of the rotated image.
  orientation.reset();
  // Any rotation other than 90, 180 or 270 leaves the orientation as reset.
  switch (DCgetTopInt(dataset, T::ImageRotation, 0)) {
    case 90: orientation.set(3); break;
    case 180: orientation.set(4); break;
    case 270: orientation.set(5); break;
    default: break;
  }
  if (same(DCgetTopText(dataset, T::ImageHorizontalFlip), "Y")) orientation.apply(1);

  // Displayed areas.
  forEachItem(top(dataset, T::DisplayedAreaSelectionSequence), [&](DCelement* item) {
    auto* area = new (std::nothrow) DCODdisplayedArea();
    if (!area) return;
    // One area is shared by all its keys. Filing it before its members are read works because the
    // maps hold the pointer. When an earlier item already holds a key, that item's area stays
    // there.
    for (const std::string& key : DCODreferencedImageKeys(item)) addDisplayedArea(key, area);
    for (int i = 0; i < 2; ++i) {
      area->topLeft[i] = DCgetTopIntAt(item, T::DisplayedAreaTopLeftHandCorner, i);
      area->bottomRight[i] = DCgetTopIntAt(item, T::DisplayedAreaBottomRightHandCorner, i);
    }
    // An absent mode keeps the model's scale to fit; an unrecognised one becomes OTHER.
    if (const char* mode = DCgetTopText(item, T::PresentationSizeMode))
      area->sizeMode = same(mode, "SCALE TO FIT") ? DCOD_SIZE_SCALE_TO_FIT
                       : same(mode, "TRUE SIZE")  ? DCOD_SIZE_TRUE_SIZE
                       : same(mode, "MAGNIFY")    ? DCOD_SIZE_MAGNIFY
                                                  : DCOD_SIZE_OTHER;
    if (top(item, T::PresentationPixelSpacing)) {
      // The file gives the row spacing first, the model the column spacing: 0.5\0.25 is stored as
      // pixelSpacing {0.25, 0.5}. The aspect ratio below is turned round the same way.
      area->pixelSpacing[0] = topFloatAt(item, T::PresentationPixelSpacing, 1);
      area->pixelSpacing[1] = topFloatAt(item, T::PresentationPixelSpacing, 0);
    }
    if (top(item, T::PresentationPixelAspectRatio)) {
      area->aspectRatio[0] = DCgetTopIntAt(item, T::PresentationPixelAspectRatio, 1);
      area->aspectRatio[1] = DCgetTopIntAt(item, T::PresentationPixelAspectRatio, 0);
    }
    // Absent, the ratio stays at the model's 1.0 so that a MAGNIFY area never zooms to nothing.
    area->magnification = toFloat(DCgetDouble(item, T::PresentationPixelMagnificationRatio, 1.0), 1.0f);
    // Drops the creator's reference. If no map took the area this frees it, so nothing may touch
    // it afterwards.
    area->release();
  });

  // Graphic layers.
  forEachItem(top(dataset, T::GraphicLayerSequence), [&](DCelement* item) {
    const char* name = DCgetTopText(item, T::GraphicLayer);
    if (!name) return;
    auto* layer = new (std::nothrow) DCODgraphicLayer();
    if (!layer) return;
    layer->name = name;
    // For two items with the same name the first layer stays; the second is still filled in, then
    // freed by its release.
    addLayer(name, layer);
    readMembers(*layer, item, kLayer);
    for (int i = 0; i < 3; ++i) layer->rgb[i] = static_cast<uint16_t>(DCgetTopIntAt(item, T::GraphicLayerRecommendedDisplayRGBValue, i, 0xFFFF));
    layer->release();
  });

  // Graphic annotations.
  forEachItem(top(dataset, T::GraphicAnnotationSequence), [&](DCelement* item) {
    auto* annotation = new (std::nothrow) DCODgraphicAnnotation();
    if (!annotation) return;
    // Null is allowed here and gives an empty layer name, so an annotation without a layer is
    // kept.
    annotation->setLayerName(DCgetTopText(item, T::GraphicLayer));
    forEachItem(top(item, T::TextObjectSequence), [&](DCelement* t) {
      auto* object = new (std::nothrow) DCODtextObject();
      if (!object) return;
      readTextObject(object, t);
      annotation->addTextObject(object);
      object->release();
    });
    forEachItem(top(item, T::GraphicObjectSequence), [&](DCelement* g) {
      // Null covers both unusable data and lack of memory; the annotation goes on with its other
      // objects.
      DCODgraphicObject* object = readGraphicObject(g);
      if (!object) return;
      annotation->addGraphicObject(object);
      object->release();
    });
    // The same annotation object goes into the list of every key, each list holding a reference.
    for (const std::string& key : DCODreferencedImageKeys(item)) addAnnotation(key, annotation);
    annotation->release();
  });

  // Softcopy VOI LUTs.
  forEachItem(top(dataset, T::SoftcopyVOILUTSequence), [&](DCelement* item) {
    auto* voi = new (std::nothrow) DCODvoiLut();
    if (!voi) return;
    for (const std::string& key : DCODreferencedImageKeys(item)) addVoiLut(key, voi);
    applyPresentationLutShape(this, dataset);
    // The chain passes to the VOI LUT, which frees it when it goes. Nothing is set when the
    // sequence is absent, so a window without tables is normal.
    if (DCdataLut* chain = readChain(item, T::VOILUTSequence)) voi->setLut(chain);
    readMembers(*voi, item, kSoftcopyVoi);
    voi->release();
  });

  // Presentation LUT: the shape, else the sequence.
  if (DCgetTopText(dataset, T::PresentationLUTShape)) {
    applyPresentationLutShape(this, dataset);
  } else if (DCdataLut* chain = readChain(dataset, T::PresentationLUTSequence)) {
    // If the presentation LUT cannot be created, the chain has no owner and must be freed here.
    if (DCODpresentationLut* p = ensurePresentationLut())
      p->setLut(chain);
    else
      DCfreeLutList(chain);
  }

  // Modality LUT.
  if (DCODmodalityLut* m = ensureModalityLut()) {
    // The default 0 marks an absent slope, and a stored slope of 0 is treated alike: the rescale
    // becomes the identity and the table, if present, is taken. With slope 2 and intercept -1024
    // the table is not read at all.
    float slope = toFloat(DCgetDouble(dataset, T::RescaleSlope, 0));
    if (slope == 0) {
      m->slope = 1.0f;
      m->intercept = 0;
      if (DCdataLut* chain = readChain(dataset, T::ModalityLUTSequence)) m->setLut(chain);
    } else {
      m->slope = slope;
      m->intercept = toFloat(DCgetDouble(dataset, T::RescaleIntercept, 0));
    }
  }

  // Overlays: groups 6000, 6002, ... while each activates a layer.
  for (int g = 0; g < 16; ++g) {
    // The first group without an activation layer ends the search: with layers in 6000 and 6004
    // only, just 6000 is read.
    if (!top(dataset, DCtagInGroup(T::OverlayActivationLayer, 0x6000u + 2u * static_cast<uint32_t>(g)))) break;
    auto* overlay = new (std::nothrow) DCODpresentationStateOvr();
    if (!overlay) break;
    // An unusable overlay is dropped and the loop goes on, so an overlay's place in the list can
    // differ from its number.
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
  // Each step runs only if the one before succeeded, so st keeps the first failure and a dataset
  // that did not read never reaches the state.
  if (st == DC_OK) st = DCreadFile(context);
  if (st == DC_OK) st = read(context);
  // Filing needs the dataset, so it comes before the context is deleted. Its count is not
  // reported: DC_OK does not tell whether any key was filed.
  if (st == DC_OK && index && seriesUid) DCODfileInIndex(index, this, context, seriesUid);
  // Reached on failure as well as success once the context exists. Overlay bits left in the file
  // were already copied by read, while their stream was at hand.
  DCdeleteContext(&context);
  return st;
}

// ---- The per-series index ----

int DCODfileInIndex(DCODpresentationStateListMap* index, DCODpresentationState* state, DCrecord* dataset,
                    const char* seriesUid) {
  if (!index || !state || !isNodeRecord(dataset) || !seriesUid) return 0;
  int filed = 0;
  // Shared by all series items, because the same series may be listed twice and addState would
  // then append the state to a list a second time.
  std::unordered_set<std::string> seen;
  forEachItem(top(dataset, T::ReferencedSeriesSequence), [&](DCelement* series) {
    if (!same(DCgetTopText(series, T::SeriesInstanceUID), seriesUid)) return;
    // A series item names its images; one without them files nothing.
    if (!top(series, T::ReferencedImageSequence)) return;
    // "all" cannot come up here, since the sequence is known to be present. Each key filed adds a
    // reference through its list: a state filed under 3 keys is held 3 times and outlives the
    // caller's release.
    for (const std::string& key : DCODreferencedImageKeys(series))
      if (seen.insert(key).second && index->addState(key, state)) ++filed;
  });
  return filed;
}
