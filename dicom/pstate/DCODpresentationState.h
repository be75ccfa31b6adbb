// Grayscale softcopy presentation states: the objects that hold one state once it has been read, the
// maps that index its parts by referenced image and frame, and the lookups through which a view finds
// what applies to the image and frame it draws.
//
// Reading a state and filing it in a series' index:
//   auto* ps = new DCODpresentationState();
//   DCODpresentationStateListMap index;
//   if (ps->readFile("/data/PR1.dcm", &index, seriesUid) == DC_OK) ps->setRecord(record);
//   BArelease(ps);                              // the index's lists hold it now
//   DCODpresentationStateList* states = index.findStates(imageUid, frameNumber);
//   const DCODdisplayedArea* area = ps->findDisplayedArea(imageUid, frameNumber);
//
// Keys: "%s#%d" of a referenced SOP instance UID and a DICOM frame number (from 1), the UID alone for
// frame 0, and "all" for every image. Counted objects start with one reference held by their creator;
// containers retain what they store and release it when they go.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BAorientation.h"
#include "BAtree.h"

class DCdataLut;
struct DCrecord;
struct DCelement;
struct _otherObjectOB;

// ---- Keys ----
constexpr int DCOD_KEY_SIZE = 72;  // key buffer; keys are cut to 71 characters
constexpr const char* DCOD_KEY_ALL = "all";
constexpr size_t DCOD_LABEL_MAX = 65;  // content label length

// Writes the key of an image UID and a frame number into buffer (DCOD_KEY_SIZE bytes).
void DCODmakeKey(const char* name, int32_t number, char* buffer);
std::string DCODmakeKey(const char* name, int32_t number);

// ---- Reference counting ----
class DCODpStateBase : public BArefCounted {
 public:
  ~DCODpStateBase() override = default;
};

// An ordered map from a key to a retained object.
template <class T>
class DCODmap {
 public:
  using Entries = std::map<std::string, T*, std::less<>>;

  DCODmap() = default;
  DCODmap(const DCODmap&) = delete;
  DCODmap& operator=(const DCODmap&) = delete;
  virtual ~DCODmap() {
    for (auto& entry : entries_) entry.second->release();
  }

  // Stores and retains the object unless the key is present (the first entry is kept) or the object
  // is null; true when stored.
  bool add(std::string_view key, T* object) {
    if (!object || entries_.find(key) != entries_.end()) return false;
    entries_.emplace(std::string(key), object);
    object->retain();
    return true;
  }
  T* find(std::string_view key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
  }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  typename Entries::const_iterator begin() const { return entries_.begin(); }
  typename Entries::const_iterator end() const { return entries_.end(); }

 private:
  Entries entries_;
};

// A list of retained objects in the order of adding.
template <class T>
class DCODlist {
 public:
  using Items = std::vector<T*>;

  DCODlist() = default;
  DCODlist(const DCODlist&) = delete;
  DCODlist& operator=(const DCODlist&) = delete;
  ~DCODlist() {
    for (T* item : items_) item->release();
  }
  // Appends and retains; null is ignored.
  void add(T* object) {
    if (!object) return;
    items_.push_back(object);
    object->retain();
  }
  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }
  T* at(size_t i) const { return items_[i]; }
  typename Items::const_iterator begin() const { return items_.begin(); }
  typename Items::const_iterator end() const { return items_.end(); }

 private:
  Items items_;
};

// ---- Parts of a state ----
enum DCODshutterShape : int32_t {
  DCOD_SHUTTER_UNKNOWN = 0,
  DCOD_SHUTTER_RECTANGULAR = 1,
  DCOD_SHUTTER_CIRCULAR = 2,
  DCOD_SHUTTER_POLYGONAL = 3,
};

// One value of Shutter Shape with the shutter attributes it uses.
struct DCODshutter {
  int32_t shape = DCOD_SHUTTER_UNKNOWN;
  int32_t left = 0;   // vertical edges (columns)
  int32_t upper = 0;  // horizontal edges (rows)
  int32_t right = 0;
  int32_t lower = 0;
  int32_t radius = 0;
  int32_t centreColumn = 0;
  int32_t centreRow = 0;
  int32_t vertexCount = 0;         // half the number of vertex values
  std::vector<int16_t> vertices;   // row, column pairs as in the attribute
  uint16_t presentationValue = 0;  // Shutter Presentation Value
  uint16_t overlayGroup = 0;       // Shutter Overlay Group of a BITMAP shutter (shape stays 0)
};

enum DCODsizeMode : int32_t {
  DCOD_SIZE_OTHER = 0,
  DCOD_SIZE_SCALE_TO_FIT = 1,
  DCOD_SIZE_TRUE_SIZE = 2,
  DCOD_SIZE_MAGNIFY = 3,
};

class DCODdisplayedArea : public DCODpStateBase {
 public:
  int32_t sizeMode = DCOD_SIZE_SCALE_TO_FIT;
  float pixelSpacing[2] = {0, 0};   // [0] value 2 (between columns), [1] value 1 (between rows)
  int32_t aspectRatio[2] = {0, 0};  // [0] value 2, [1] value 1
  float magnification = 1.0f;
  int32_t topLeft[2] = {0, 0};      // column, row (from 1)
  int32_t bottomRight[2] = {0, 0};  // column, row (from 1)
  float pixelFactor[2] = {0, 0};    // cached by the viewer; not part of the comparison

  bool operator==(const DCODdisplayedArea& o) const;
  bool operator!=(const DCODdisplayedArea& o) const { return !(*this == o); }
};

class DCODgraphicLayer : public DCODpStateBase {
 public:
  std::string name;
  int32_t order = 1;
  uint16_t grey = 0xFFFF;                    // recommended greyscale value; 65535 when not given
  uint16_t rgb[3] = {0xFFFF, 0xFFFF, 0xFFFF};  // recommended RGB value; 65535 when not given
};

enum DCODgraphicType : int32_t {
  DCOD_GRAPHIC_OTHER = 0,
  DCOD_GRAPHIC_POINT = 1,
  DCOD_GRAPHIC_POLYLINE = 2,
  DCOD_GRAPHIC_INTERPOLATED = 3,
  DCOD_GRAPHIC_CIRCLE = 4,
  DCOD_GRAPHIC_ELLIPSE = 5,
};

enum DCODunits : int32_t {
  DCOD_UNITS_NONE = 0,  // graphic: not given; text: not given or not recognised
  DCOD_UNITS_PIXEL = 1,
  DCOD_UNITS_DISPLAY = 2,
};

class DCODgraphicObject : public DCODpStateBase {
 public:
  int32_t type = DCOD_GRAPHIC_OTHER;
  int32_t units = DCOD_UNITS_NONE;  // any text other than DISPLAY counts as PIXEL
  int32_t pointCount = 0;
  std::vector<float> points;        // pointCount column, row pairs
  bool filled = false;
};

enum DCODjustification : int32_t {
  DCOD_JUSTIFY_OTHER = 0,
  DCOD_JUSTIFY_LEFT = 1,
  DCOD_JUSTIFY_RIGHT = 2,
  DCOD_JUSTIFY_CENTER = 3,
};

class DCODtextObject : public DCODpStateBase {
 public:
  int32_t boundingBoxUnits = DCOD_UNITS_NONE;
  int32_t anchorPointUnits = DCOD_UNITS_NONE;
  std::string text;
  float boxTopLeft[2] = {0, 0};      // column, row
  float boxBottomRight[2] = {0, 0};  // column, row
  int32_t justification = DCOD_JUSTIFY_OTHER;
  float anchorPoint[2] = {0, 0};     // column, row
  bool anchorPointVisible = false;
};

// The graphic and text objects of one item of Graphic Annotation Sequence, on one layer.
class DCODgraphicAnnotation : public DCODpStateBase {
 public:
  const std::string& getLayerName() const { return layerName_; }
  void setLayerName(const char* name) { layerName_ = name ? name : ""; }
  // Append and retain; null is ignored.
  void addGraphicObject(DCODgraphicObject* object) { graphics_.add(object); }
  void addTextObject(DCODtextObject* object) { texts_.add(object); }
  const DCODlist<DCODgraphicObject>& graphicObjects() const { return graphics_; }
  const DCODlist<DCODtextObject>& textObjects() const { return texts_; }

 private:
  std::string layerName_;
  DCODlist<DCODgraphicObject> graphics_;
  DCODlist<DCODtextObject> texts_;
};

// The annotations that one image or frame shows.
class DCODgraphicAnnotationList : public DCODpStateBase {
 public:
  void add(DCODgraphicAnnotation* annotation) { items_.add(annotation); }
  // Appends every annotation of the other list.
  void addAll(const DCODgraphicAnnotationList* other);
  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }
  DCODlist<DCODgraphicAnnotation>::Items::const_iterator begin() const { return items_.begin(); }
  DCODlist<DCODgraphicAnnotation>::Items::const_iterator end() const { return items_.end(); }

 private:
  DCODlist<DCODgraphicAnnotation> items_;
};

class DCODvoiLut : public DCODpStateBase {
 public:
  ~DCODvoiLut() override;
  bool isValid() const { return windowWidth > 0; }
  // Takes ownership of a chain read by DCreadLutSequence (the previous one is freed).
  void setLut(DCdataLut* chain);

  float windowWidth = 0;
  float windowCentre = 0;
  DCdataLut* lut = nullptr;  // owned chain, or null
};

class DCODmodalityLut {
 public:
  virtual ~DCODmodalityLut();
  void setLut(DCdataLut* chain);

  float slope = 1.0f;
  float intercept = 0;
  DCdataLut* lut = nullptr;  // owned chain, or null
};

class DCODpresentationLut {
 public:
  virtual ~DCODpresentationLut();
  void setLut(DCdataLut* chain);

  bool inverse = false;
  DCdataLut* lut = nullptr;  // owned chain, or null
};

// One overlay (groups 6000 to 601E) that the state activates.
class DCODpresentationStateOvr : public DCODpStateBase {
 public:
  int32_t number = 0;  // 1 to 16: the group index plus 1
  int32_t columns = 0;
  int32_t rows = 0;
  std::string layerName;        // Overlay Activation Layer
  std::vector<uint8_t> bitmap;  // rows x columns bits, row by row, low bit first
  int64_t byteCount() const { return static_cast<int64_t>(bitmap.size()); }
};

// Reads the overlay of group 0x6000 + 2 * groupIndex of the dataset: 1, 9 when its attributes are
// unusable, 23 when Overlay Data is short, 14 when it cannot be read, 8 out of memory.
int DCODreadOverlays(DCODpresentationStateOvr* overlay, DCrecord* dataset, int groupIndex);

class DCODdisplayedAreaMap : public DCODmap<DCODdisplayedArea> {};
class DCODgraphicLayerMap : public DCODmap<DCODgraphicLayer> {};
class DCODgraphicAnnotationListMap : public DCODmap<DCODgraphicAnnotationList> {};
class DCODvoiLutMap : public DCODmap<DCODvoiLut> {};

// ---- The state ----
class DCODpresentationStateListMap;

class DCODpresentationState : public DCODpStateBase {
 public:
  DCODpresentationState() = default;
  ~DCODpresentationState() override;

  // Fills the state from a presentation-state dataset (a context or an item): 1, 9 for a null one.
  int read(DCrecord* dataset);
  // Reads a file into a dataset and the state; with an index, also files the state there under the
  // images of the series it references (fileInIndex). 1 or the reader's status.
  int readFile(const char* path, DCODpresentationStateListMap* index = nullptr, const char* seriesUid = nullptr);

  // Lookups: the key of uid and frame, then uid alone, then "all"; null when nothing matches.
  DCODdisplayedArea* findDisplayedArea(const char* uid, int32_t frame) const;
  DCODvoiLut* findVoiLut(const char* uid, int32_t frame) const;
  // The list under "all" for uid "all", else under the key of uid and frame; no fallback.
  DCODgraphicAnnotationList* findAnnotations(const char* uid, int32_t frame) const;
  DCODgraphicLayer* findLayer(const char* name) const;

  // Filing (the maps are created on first use). Each add keeps an existing entry.
  bool addDisplayedArea(std::string_view key, DCODdisplayedArea* area);
  bool addLayer(std::string_view name, DCODgraphicLayer* layer);
  bool addVoiLut(std::string_view key, DCODvoiLut* lut);
  // Appends the annotation to the list under the key, creating the list when there is none.
  bool addAnnotation(std::string_view key, DCODgraphicAnnotation* annotation);
  void addOverlay(DCODpresentationStateOvr* overlay);

  // The maps, null until something is stored.
  const DCODdisplayedAreaMap* displayedAreas() const { return displayedAreas_.get(); }
  const DCODgraphicLayerMap* layers() const { return layers_.get(); }
  const DCODgraphicAnnotationListMap* annotations() const { return annotations_.get(); }
  const DCODvoiLutMap* voiLuts() const { return voiLuts_.get(); }
  const DCODlist<DCODpresentationStateOvr>& overlays() const { return overlays_; }

  DCODmodalityLut* modalityLut() const { return modalityLut_.get(); }
  DCODpresentationLut* presentationLut() const { return presentationLut_.get(); }
  // Created when absent.
  DCODmodalityLut* ensureModalityLut();
  DCODpresentationLut* ensurePresentationLut();

  // The record the state was read from (not owned; set by the caller).
  _otherObjectOB* getRecord() const { return record_; }
  void setRecord(_otherObjectOB* record) { record_ = record; }

  std::string label;  // at most DCOD_LABEL_MAX characters
  BAorientation orientation;
  std::vector<DCODshutter> shutters;

 private:
  std::unique_ptr<DCODdisplayedAreaMap> displayedAreas_;
  std::unique_ptr<DCODgraphicLayerMap> layers_;
  std::unique_ptr<DCODgraphicAnnotationListMap> annotations_;
  std::unique_ptr<DCODvoiLutMap> voiLuts_;
  std::unique_ptr<DCODmodalityLut> modalityLut_;
  std::unique_ptr<DCODpresentationLut> presentationLut_;
  DCODlist<DCODpresentationStateOvr> overlays_;
  _otherObjectOB* record_ = nullptr;
};

// Replaces the state's shutters by those of the dataset's Shutter Shape (kept when it has none); 1.
int DCODreadShutters(DCODpresentationState* state, DCrecord* dataset);

// ---- Lists of states and the per-series index ----
class DCODpresentationStateList : public DCODpStateBase {
 public:
  ~DCODpresentationStateList() override;
  void add(DCODpresentationState* state) { items_.add(state); }
  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }
  DCODpresentationState* at(size_t i) const { return items_.at(i); }
  DCODlist<DCODpresentationState>::Items::const_iterator begin() const { return items_.begin(); }
  DCODlist<DCODpresentationState>::Items::const_iterator end() const { return items_.end(); }

 private:
  DCODlist<DCODpresentationState> items_;
};

class DCODpresentationStateListMap : public DCODmap<DCODpresentationStateList> {
 public:
  // Appends the state to the list under the key, creating the list when there is none; false for
  // a null state or when memory runs out.
  bool addState(std::string_view key, DCODpresentationState* state);
  // The states of a frame: the key of uid and frame, then uid alone; null when neither is present.
  DCODpresentationStateList* findStates(const char* uid, int32_t frame) const;
};

// Files a state that was read from `dataset` in a series' index: for each item of Referenced Series
// Sequence whose Series Instance UID is seriesUid, under the keys of its Referenced Image Sequence
// (each non-zero Referenced Frame Number, or the UID alone). Answers the number of keys filed.
int DCODfileInIndex(DCODpresentationStateListMap* index, DCODpresentationState* state, DCrecord* dataset,
                    const char* seriesUid);

// The keys of an item's Referenced Image Sequence, in order and without repeats: {"all"} when the item
// has none.
std::vector<std::string> DCODreferencedImageKeys(DCrecord* item);
