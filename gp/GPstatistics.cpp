/*
 * Computes image statistics and builds, resamples and applies regions of interest by combining
 * evaluator operations with run lists. Entry points check their arguments, resolve each object to
 * its selected array through Selection, and hand an operand graph to evaluateInto, which yields
 * the status. A ROI record keeps run starts in slot 0 and run ends in slot 1; runsFromMask fills
 * them from a byte mask, and maskOfRecord paints them back. Resampling and ROI extrema are built
 * on that round trip. Where several frames have to be processed in step, the public function
 * passes itself to GPapplyPerFrame through a small adapter.
 */
#include "GPstatistics.h"

#include <cstring>
#include <new>
#include <vector>

#include "GPobjectApi.h"
#include "GPoperations.h"

namespace {

// Holds an object's selected array for one scope. isNew, filled in by GPselectedArray, is handed
// back on release, so early returns need no cleanup. A null object gives a null array. Copying is
// disabled because two copies would release the same selection twice.
struct Selection {
  GParray* a = nullptr;
  bool isNew = false;
  explicit Selection(GPobject* o) { a = o ? GPselectedArray(o, &isNew) : nullptr; }
  ~Selection() { GPreleaseSelection(a, isNew); }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
};

// Turns a null graph into a status, so callers can pass the result of an operand builder straight
// in without testing it.
int32_t evaluateInto(GParray* dst, GPoperand* root) {
  if (!root) return GP_BAD_ARGUMENT;
  return dst->assignFrom(root)->status;
}

bool readOnly(GPobject* o) { return o && o->isReadOnly(); }

// Writes values (storage order of a compact array of out's dims) into out, converted to its type.
int32_t storeValues(GParray* out, const std::vector<double>& v) {
  // The values go into a double array of out's shape first, so the evaluator does the conversion
  // to out's element type.
  GParray tmp(GP_TYPE_d, out->rank, out->dims);
  double* p = tmp.dataDouble();
  const int64_t n = tmp.elementCount(tmp.rank);
  if (!p && n > 0) return GP_NO_MEMORY;
  // Missing values become 0 and surplus ones are ignored: {5} stored into three elements gives 5,
  // 0, 0.
  for (int64_t i = 0; i < n; ++i) p[i] = size_t(i) < v.size() ? v[size_t(i)] : 0.0;
  return evaluateInto(out, GPopConvert(&tmp));
}

// The selected array of an optional output: null object -> null with status 0; -271 when it has none.
GParray* optionalOutput(GPobject* o, Selection& s, int32_t* r) {
  if (!o) return nullptr;
  // *r is written only on failure, so several outputs can be resolved against one status and
  // tested once afterwards.
  if (!s.a) *r = GP_OBJECT_NO_ARRAY;
  return s.a;
}

// The plain array of a one-frame selection (a one-slot list counts as its frame).
GParray* singleFrame(GParray* a) {
  while (a && a->isFrameList() && a->frameCount() == 1) a = a->frame(0);
  return a;
}

// The extrema of a plain image (optionally masked) into the caller's outputs.
int32_t extremaOf(GParray* img, GParray* mask, GPobject* value, GPobject* maxCoords, GPobject* minCoords) {
  // These stay alive until the function returns; va, maxa and mina point into the selected arrays
  // and must not outlive them.
  Selection v(value), mx(maxCoords), mn(minCoords);
  int32_t r = 0;
  GParray* va = singleFrame(optionalOutput(value, v, &r));
  GParray* maxa = singleFrame(optionalOutput(maxCoords, mx, &r));
  GParray* mina = singleFrame(optionalOutput(minCoords, mn, &r));
  if (r) return r;
  const int32_t rank = img->rank < 0 ? 0 : img->rank;
  // A coordinate output needs exactly one element per image axis, so a rank 2 image takes two.
  // This is checked before anything is evaluated, so a mismatch leaves the outputs untouched.
  for (GParray* c : {maxa, mina})
    if (c && (c->isFrameList() || c->elementCount(c->rank) != rank)) return GP_SHAPE;
  if (va && va->isFrameList()) return GP_SHAPE;
  // Slots of the record: 0 maximum, 1 minimum, 2 position of the maximum, 3 position of the
  // minimum.
  GParray* rec = GPnewExtremaRecord(rank);
  r = evaluateInto(rec, GPopArrays("extrema", {img, mask}));
  if (r == 0 && (maxa || mina)) {
    for (int32_t slot = 2; slot < 4 && r == 0; ++slot) {
      GParray* out = slot == 2 ? maxa : mina;
      if (!out) continue;
      std::vector<double> c = GPelementsAsDoubles(rec->frame(slot));
      // The record counts positions from 0 and callers expect them from 1: (0, 4) is stored as (1,
      // 5).
      for (double& x : c) x += 1.0;
      r = storeValues(out, c);
    }
  }
  if (r == 0 && va) {
    if (va->elementCount(va->rank) == 1) {
      r = storeValues(va, {GPextremaMax(rec)});
    } else {
      // The old contents are read first because storeValues rewrites the whole array. With maximum
      // 5 and minimum 1, {7, 8, 9} becomes {5, 1, 9}.
      std::vector<double> old = GPelementsAsDoubles(va);
      old.resize(size_t(va->elementCount(va->rank)), 0.0);
      old[0] = GPextremaMax(rec);
      old[1] = GPextremaMin(rec);
      r = storeValues(va, old);
    }
  }
  GPdestroyFrameList(rec);
  return r;
}

// ---------------------------------------------------------------------------------------------------
// ROI runs

int32_t frameNN(GParray* src, GParray* dst) {
  // Nearest neighbour of the whole source onto the whole destination (scaled form, origin 0).
  int32_t p[8] = {0, 0, 0, 0, 1, dst->dim(0), dst->dim(1), 0};
  GParray* par = GParray::fromInts(8, p);
  par->ownership = 0;
  return evaluateInto(dst, GPopNode("reSizeFrameNN", {new GPoperand(src), new GPoperand(par)}));
}

// A compact 'C' copy of a mask frame: 1 where the mask is non-zero (whatever its type and width), else 0.
GParray* compactMask(GParray* mask, int32_t* r) {
  // The test for non-zero is made on doubles, so a fractional mask value such as 0.5 still counts
  // as inside instead of being truncated to 0 by an integer conversion.
  GParray values(GP_TYPE_d, mask->rank, mask->dims);
  *r = evaluateInto(&values, GPopConvert(mask));
  if (*r) return nullptr;
  GParray* c = new GParray(GP_TYPE_C, mask->rank, mask->dims);
  const int64_t n = c->elementCount(c->rank);
  uint8_t* p = c->dataUChar();
  const double* v = values.dataDouble();
  if ((!p || !v) && n > 0) {
    delete c;
    *r = GP_NO_MEMORY;
    return nullptr;
  }
  // NaN compares unequal to 0 and therefore counts as inside. The caller owns the returned array
  // and deletes it.
  for (int64_t i = 0; i < n; ++i) p[i] = v[i] != 0.0;
  return c;
}

// Fills the run slots of a record (grid = the mask's dims) from a compact 'C' mask of rank 1 or 2.
int32_t runsFromMask(GParray* m, GParray* rec) {
  if (m->rank != 1 && m->rank != 2) return GP_BAD_RANK;
  if (m->layoutRank() <= 0) return GP_NO_LAYOUT;
  const uint8_t* p = m->dataUChar();
  const int64_t cols = m->dim(0), rows = m->rank == 2 ? m->dim(1) : 1;
  if (!p && cols * rows > 0) return GP_NO_MEMORY;
  // A row holds at most ceil(columns / 2) runs.
  const int64_t capacity = (cols + 1) / 2 * rows;
  std::vector<int32_t> starts, ends;  // (x, y) pairs
  for (int64_t y = 0; y < rows; ++y) {
    // Rows are taken to lie exactly cols bytes apart, which is why the mask has to be compact.
    const uint8_t* row = p + y * cols;
    int64_t open = -1;
    // x runs one step past the last column, where `on` is false, so a run touching the right edge
    // is closed too. The row 0 1 1 0 1 gives the runs 1..2 and 4..4.
    for (int64_t x = 0; x <= cols; ++x) {
      const bool on = x < cols && row[x] != 0;
      if (on && open < 0) {
        open = x;
      } else if (!on && open >= 0) {
        if (int64_t(starts.size() / 2) >= capacity) return GP_ERR_NO_MEMORY;
        starts.insert(starts.end(), {int32_t(open), int32_t(y)});
        // Ends are inclusive: x is the first column after the run.
        ends.insert(ends.end(), {int32_t(x - 1), int32_t(y)});
        open = -1;
      }
    }
  }
  const int32_t n = int32_t(starts.size() / 2);
  const int32_t rank = m->rank;
  // Without runs both slots still receive an empty list rather than null; GPresampleRoi later
  // treats such a record as already filled.
  GParray* s = GParray::frameList(n);
  GParray* e = GParray::frameList(n);
  GParray** ss = s->framePointers();
  GParray** es = e->framePointers();
  if (n > 0 && (!ss || !es)) {
    delete s;
    delete e;
    return GP_ERR_NO_MEMORY;
  }
  for (int32_t i = 0; i < n; ++i) {
    // Pairs are stored two apart whatever the rank; for rank 1 only the x of each pair is copied.
    ss[i] = GParray::fromInts(rank, &starts[size_t(i) * 2]);
    es[i] = GParray::fromInts(rank, &ends[size_t(i) * 2]);
  }
  // The old lists are replaced only after both new ones are complete, so a failure above leaves
  // the record as it was.
  GParray** slots = rec->framePointers();
  GPdestroyFrameList(slots[0]);
  GPdestroyFrameList(slots[1]);
  slots[0] = s;
  slots[1] = e;
  return 0;
}

// A null record and a record whose start slot is still null both count as having no runs.
int32_t runCount(GParray* rec) {
  GParray* s = rec ? rec->frame(0) : nullptr;
  return s ? int32_t(s->frameCount()) : 0;
}

// Reads run i of a record as start and end coordinate vectors of the record's rank.
bool runOf(GParray* rec, int32_t i, int32_t* start, int32_t* end, int32_t rank) {
  // The start list is used without a null test, so i must be below runCount(rec). Both buffers
  // need room for rank values.
  GParray* s = rec->frame(0)->frame(i);
  GParray* e = rec->frame(1) ? rec->frame(1)->frame(i) : nullptr;
  if (!s || !e || s->elementCount(s->rank) < rank || e->elementCount(e->rank) < rank) return false;
  const int32_t* ps = s->dataLong();
  const int32_t* pe = e->dataLong();
  if (!ps || !pe) return false;
  for (int32_t k = 0; k < rank; ++k) {
    start[k] = ps[k];
    end[k] = pe[k];
  }
  return true;
}

// A 'C' mask of the record's grid: 1 inside its runs, 0 elsewhere.
GParray* maskOfRecord(GParray* rec, int32_t* r) {
  const int32_t rank = GProiRank(rec);
  std::vector<int32_t> dims(static_cast<size_t>(rank));
  for (int32_t k = 0; k < rank; ++k) dims[size_t(k)] = GProiDim(rec, k);
  GParray* m = new GParray(GP_TYPE_C, rank, dims.data());
  uint8_t* p = m->dataUChar();
  const int64_t n = m->elementCount(m->rank);
  if (!p && n > 0) {
    delete m;
    *r = GP_NO_MEMORY;
    return nullptr;
  }
  // Cleared first because the loop below writes only the ones; a record without runs gives an
  // all-zero mask.
  std::memset(p, 0, size_t(n));
  const int32_t runs = runCount(rec);
  for (int32_t i = 0; i < runs; ++i) {
    int32_t s[2] = {}, e[2] = {};
    // The rank is tested before runOf is called, since s and e have room for two coordinates only.
    if (rank < 1 || rank > 2 || !runOf(rec, i, s, e, rank)) {
      delete m;
      *r = rank > 2 ? GP_BAD_RANK : GP_NO_ARRAY;
      return nullptr;
    }
    const int64_t cols = m->dim(0), rows = m->dim(1);
    const int64_t y = rank == 2 ? s[1] : 0;
    // Runs are clipped to the grid instead of being rejected: rows outside are skipped, and a run
    // -3..2 marks columns 0..2.
    if (y < 0 || y >= rows) continue;
    for (int64_t x = s[0] < 0 ? 0 : s[0]; x <= e[0] && x < cols; ++x) p[y * cols + x] = 1;
  }
  *r = 0;
  return m;
}

// A new record of the given grid holding the runs of rec mapped onto it by nearest neighbour.
GParray* resampleRecord(GParray* rec, int32_t rank, const int32_t* dims, int32_t* r) {
  // The mapping paints the runs into a mask, resizes that mask and scans the result for runs
  // again. The number of runs can therefore change; when the grid is enlarged, one source run may
  // turn into runs on several rows.
  GParray* out = GPnewRoiRecord(rank, dims);
  if (!out) {
    *r = GP_NO_MEMORY;
    return nullptr;
  }
  // Handled before the rank checks, so an empty record maps onto a grid of a rank that would be
  // refused if there were runs.
  if (runCount(rec) == 0) {
    *r = 0;
    return out;
  }
  if (rank < 1 || rank > 2 || GProiRank(rec) != rank) {
    *r = rank > 2 ? GP_BAD_RANK : GP_SHAPE;
    GPdestroyFrameList(out);
    return nullptr;
  }
  GParray* src = maskOfRecord(rec, r);
  if (!src) {
    GPdestroyFrameList(out);
    return nullptr;
  }
  GParray* dst = new GParray(GP_TYPE_C, rank, dims);
  *r = frameNN(src, dst);
  if (*r == 0) *r = runsFromMask(dst, out);
  delete src;
  delete dst;
  if (*r) {
    GPdestroyFrameList(out);
    return nullptr;
  }
  return out;
}

// Region views of the image elements of every run of the record.
int32_t viewsOfRuns(GParray* img, GParray* rec, GParray** out) {
  *out = nullptr;
  if (!img || !rec || img->isFrameList()) return GP_NO_ARRAY;
  const int32_t n = runCount(rec);
  const int32_t rank = GProiRank(rec);
  // One slot per run, in the order of the record. *out is set only at the end, so it stays null on
  // each failure path.
  GParray* list = GParray::frameList(n);
  GParray** slots = list->framePointers();
  if (n > 0 && !slots) {
    delete list;
    return GP_NO_MEMORY;
  }
  for (int32_t i = 0; i < n; ++i) {
    int32_t s[8] = {}, e[8] = {};
    // The rank test comes first because it protects the eight-element coordinate buffers that
    // runOf fills.
    if (rank > 8 || !runOf(rec, i, s, e, rank)) {
      GPdestroyFrameList(list);
      return GP_NO_ARRAY;
    }
    slots[i] = GPnewRegionView(img, s, e);
    if (!slots[i]) {
      GPdestroyFrameList(list);
      return GP_NO_MEMORY;
    }
  }
  *out = list;
  return 0;
}

std::vector<GParray*> framesOf(GParray* a) {
  std::vector<GParray*> out;
  // A ROI record is itself a frame list, so it has to be recognised here and kept as one frame;
  // otherwise its start and end lists would be taken for frames. A null array gives an empty
  // vector, and entries may be null, which callers check.
  if (a && a->isFrameList() && !GPisRoiRecord(a)) {
    for (int64_t i = 0; i < a->frameCount(); ++i) out.push_back(a->frame(int32_t(i)));
  } else if (a) {
    out.push_back(a);
  }
  return out;
}

// Adds the moments of every plain array inside img (nested frame lists included) to dst.
int32_t accumulateMoments(GParray* img, GParray* dst) {
  if (!img) return GP_NO_ARRAY;
  if (img->isFrameList()) {
    for (int64_t i = 0; i < img->frameCount(); ++i)
      if (int32_t r = accumulateMoments(img->frame(int32_t(i)), dst)) return r;
    return 0;
  }
  // The scratch array copies dst's type and shape, so both operands of the addition agree. If a
  // later frame fails, dst keeps the sums of the frames already added.
  GParray tmp(dst->type, dst->rank, dst->dims);
  if (int32_t r = evaluateInto(&tmp, GPopArrays("moments", {img}))) return r;
  return evaluateInto(dst, GPopArrays("add", {dst, &tmp}));
}

// Adapters that unpack the argument array given to GPapplyPerFrame. The index order here must
// match the order in which the public functions fill their args arrays.
int32_t extremaFrame(GPobject* const* o) { return GPextrema(o[0], o[1], o[2], o[3]); }
int32_t extremaRoiFrame(GPobject* const* o) { return GPextremaRoi(o[0], o[1], o[2], o[3], o[4]); }
int32_t momentsFrame(GPobject* const* o) { return GPmoments(o[0], o[1]); }

}  // namespace

// ---------------------------------------------------------------------------------------------------

double GPextremaMax(GParray* record) {
  // Anything that is not a record with this slot gives 0.0, which cannot be told apart from a true
  // maximum of 0.
  GParray* a = record && record->isFrameList() ? record->frame(0) : nullptr;
  return a ? GPelementAsDouble(a, 0) : 0.0;
}

double GPextremaMin(GParray* record) {
  GParray* a = record && record->isFrameList() ? record->frame(1) : nullptr;
  return a ? GPelementAsDouble(a, 0) : 0.0;
}

int32_t GPlookupTable(GPobject* first, GPobject* second, GPobject* destination) {
  if (!first || !second || !destination) return GP_BAD_ARGUMENT;
  if (destination->isReadOnly()) return GP_ERR_READ_ONLY;
  Selection l(first), s(second), d(destination);
  if (!l.a || !s.a || !d.a) return GP_OBJECT_NO_ARRAY;
  // The operation takes the source first and the table second, the reverse of the parameter order.
  return evaluateInto(d.a, GPopArrays("lookupTable", {s.a, l.a}));
}

int32_t GPsub(GPobject* a, GPobject* b, GPobject* destination) {
  if (!a || !b || !destination) return GP_BAD_ARGUMENT;
  if (destination->isReadOnly()) return GP_ERR_READ_ONLY;
  Selection x(a), y(b), d(destination);
  if (!x.a || !y.a || !d.a) return GP_OBJECT_NO_ARRAY;
  return evaluateInto(d.a, GPopArrays("sub", {x.a, y.a}));
}

int32_t GPextrema(GPobject* image, GPobject* value, GPobject* maxCoords, GPobject* minCoords,
                  GPobject* restriction) {
  if (!image) return GP_BAD_ARGUMENT;
  if (readOnly(value) || readOnly(maxCoords) || readOnly(minCoords)) return GP_ERR_READ_ONLY;
  // Delegated before any selection is made, because GPextremaRoi resolves the same objects itself.
  if (restriction && restriction->kind == GP_KIND_ROI)
    return GPextremaRoi(image, value, maxCoords, minCoords, restriction);
  Selection img(image);
  if (!img.a) return GP_OBJECT_NO_ARRAY;
  GParray* a = singleFrame(img.a);
  if (a->isFrameList()) {
    // An image without frames counts as success and leaves the outputs unchanged.
    if (a->frameCount() == 0) return 0;
    GPobject* args[4] = {image, value, maxCoords, minCoords};
    return GPapplyPerFrame(extremaFrame, 4, args);
  }
  GParray* mask = nullptr;
  // Only a literal restriction supplies a mask; for other kinds the selection stays null and the
  // whole image is counted.
  Selection m(restriction && restriction->kind == GP_KIND_LITERAL ? restriction : nullptr);
  if (m.a) {
    mask = singleFrame(m.a);
    if (mask->isFrameList()) return GP_ERR_FRAMES;
  }
  return extremaOf(a, mask, value, maxCoords, minCoords);
}

int32_t GPextremaRoi(GPobject* image, GPobject* value, GPobject* maxCoords, GPobject* minCoords, GPobject* roi) {
  if (!image || !roi) return GP_BAD_ARGUMENT;
  if (readOnly(value) || readOnly(maxCoords) || readOnly(minCoords)) return GP_ERR_READ_ONLY;
  if (roi->kind != GP_KIND_ROI) return GP_ERR_NOT_ROI;
  Selection img(image), r(roi);
  if (!img.a || !r.a) return GP_OBJECT_NO_ARRAY;
  GParray* a = singleFrame(img.a);
  if (a->isFrameList()) {
    if (a->frameCount() == 0) return 0;
    GPobject* args[5] = {image, value, maxCoords, minCoords, roi};
    return GPapplyPerFrame(extremaRoiFrame, 5, args);
  }
  // singleFrame would not do here: a record is a frame list itself, so the unwrapping has to stop
  // as soon as one is reached.
  GParray* rec = r.a;
  while (rec && rec->isFrameList() && !GPisRoiRecord(rec) && rec->frameCount() == 1) rec = rec->frame(0);
  if (!GPisRoiRecord(rec)) return GP_ERR_FRAMES;
  int32_t status = 0;
  GParray* mapped = nullptr;
  // The mask must have the image's shape, so runs drawn on another grid are mapped first.
  if (!GPsameRoiGrid(rec, a)) {
    mapped = resampleRecord(rec, a->rank, a->dims, &status);
    if (!mapped) return status;
    rec = mapped;
  }
  GParray* maskC = maskOfRecord(rec, &status);
  // Released only now because rec may point to it while the mask is painted. It is null when the
  // grids already agreed.
  GPdestroyFrameList(mapped);
  if (!maskC) return status;
  GParray mask(GP_TYPE_c, maskC->rank, maskC->dims);
  mask.attachData(maskC->data);  // the same bytes read as signed: 0 and 1
  status = extremaOf(a, &mask, value, maxCoords, minCoords);
  // Detached before maskC is deleted, so that mask does not keep a pointer to freed bytes.
  mask.attachData(nullptr);
  delete maskC;
  return status;
}

int32_t GPmoments(GPobject* image, GPobject* destination) {
  if (!image || !destination) return GP_BAD_ARGUMENT;
  if (destination->isReadOnly()) return GP_ERR_READ_ONLY;
  Selection img(image), d(destination);
  if (!img.a || !d.a) return GP_OBJECT_NO_ARRAY;
  if (img.a->isFrameList()) {
    if (d.a->isFrameList()) {
      GPobject* args[2] = {image, destination};
      return GPapplyPerFrame(momentsFrame, 2, args);
    }
    // A plain destination collects the sum over the frames, so it is set to zero first; otherwise
    // its old contents would be included.
    GParray zero(GP_TYPE_i, {1});
    zero.dataInt()[0] = 0;
    if (int32_t r = evaluateInto(d.a, GPopNode("constant", {new GPoperand(&zero)}))) return r;
    return accumulateMoments(img.a, d.a);
  }
  return evaluateInto(d.a, GPopArrays("moments", {img.a}));
}

int32_t GPmomentsAccumulate(GPobject* image, GPobject* destination) {
  if (!image || !destination) return GP_BAD_ARGUMENT;
  if (destination->isReadOnly()) return GP_ERR_READ_ONLY;
  Selection img(image), d(destination);
  if (!img.a || !d.a) return GP_OBJECT_NO_ARRAY;
  // The destination is not cleared here, unlike in GPmoments: accumulating the same image twice
  // doubles its contribution. It has to be one plain array, since the frames are added into it.
  if (d.a->isFrameList()) return GP_ERR_FRAMES;
  return accumulateMoments(img.a, d.a);
}

// ---------------------------------------------------------------------------------------------------
// ROIs

int32_t GPmaskToRoi(GPobject* mask, GPobject* roi) {
  if (!mask || !roi) return GP_BAD_ARGUMENT;
  if (roi->kind != GP_KIND_ROI) return GP_ERR_NOT_ROI;
  if (roi->isReadOnly()) return GP_ERR_READ_ONLY;
  if (roi->array) return GP_ERR_NAME_EXISTS;
  // Refused before anything is changed; the failures after the allocation attempt below free the
  // ROI object instead.
  if (!(roi->flags & GP_FLAG_EMPTY)) return GP_BAD_ARGUMENT;
  Selection m(mask);
  if (!m.a) return GP_OBJECT_NO_ARRAY;
  std::vector<GParray*> frames = framesOf(m.a);
  roi->flags &= ~GP_FLAG_ALIAS;
  // At least one frame is requested, even for a mask list without frames.
  int32_t r = GPallocate(roi, 0, 0, 0, int32_t(frames.size() > 0 ? frames.size() : 1), GP_LETTER_NONE);
  if (r != 0 || !roi->array) {
    // An allocation that reports success but leaves no array is treated as a failure too.
    if (r == 0) r = GP_ERR_TEMP_OBJECT;
    GPfreeObject(roi);
    return r;
  }
  GParray** slots = roi->array->framePointers();
  for (size_t f = 0; f < frames.size() && r == 0; ++f) {
    GParray* frame = frames[f];
    // A frame list nested inside the list is refused as a bad rank; a null frame is reported as a
    // missing array.
    if (!frame || frame->isFrameList()) {
      r = frame ? GP_BAD_RANK : GP_NO_ARRAY;
      break;
    }
    if (frame->rank != 1 && frame->rank != 2) {
      r = GP_BAD_RANK;
      break;
    }
    GParray* c = compactMask(frame, &r);
    if (!c) break;
    GParray* rec = GPnewRoiRecord(c->rank, c->dims);
    if (!rec) r = GP_ERR_NO_MEMORY;
    else r = runsFromMask(c, rec);
    delete c;
    // From here on the ROI's array holds the record; a record that could not be filled is
    // destroyed right away.
    if (r == 0) slots[f] = rec;
    else GPdestroyFrameList(rec);
  }
  if (r != 0) {
    GPfreeObject(roi);
    return r;
  }
  return 0;
}

int32_t GPresampleRoi(GPobject* source, GPobject* destination) {
  if (!source || !destination) return GP_BAD_ARGUMENT;
  if (source->kind != GP_KIND_ROI || destination->kind != GP_KIND_ROI) return GP_ERR_NOT_ROI;
  if (destination->isReadOnly()) return GP_ERR_READ_ONLY;
  if (!destination->array) return GP_BAD_ARGUMENT;
  if (!source->array) return GP_OBJECT_NO_ARRAY;
  const int32_t rank = GPobjectRank(source);
  if (rank != GPobjectRank(destination) || rank > 4) return GP_SHAPE;
  std::vector<GParray*> src = framesOf(source->array), dst = framesOf(destination->array);
  // One source frame serves each destination frame; several must match the destination one to one.
  // Three onto three works, two onto three does not.
  if (src.size() > 1 && src.size() != dst.size()) return GP_ERR_FRAMES;
  int32_t r = 0;
  size_t done = 0;
  for (size_t j = 0; j < dst.size() && r == 0; ++j) {
    GParray* d = dst[j];
    GParray* s = src.size() > 1 ? src[j] : (src.empty() ? nullptr : src[0]);
    if (!GPisRoiRecord(d) || !GPisRoiRecord(s)) {
      r = GP_NO_ARRAY;
      break;
    }
    // The second test also refuses a record whose start list exists but is empty.
    if (runCount(d) > 0 || d->frame(0)) {
      r = GP_ERR_ROI_NOT_EMPTY;
      break;
    }
    const int32_t dr = GProiRank(d);
    std::vector<int32_t> dims(static_cast<size_t>(dr));
    for (int32_t k = 0; k < dr; ++k) dims[size_t(k)] = GProiDim(d, k);
    GParray* mapped = resampleRecord(s, dr, dims.data(), &r);
    if (!mapped) break;
    GParray** ms = mapped->framePointers();
    GParray** ds = d->framePointers();
    // The run lists are moved, not copied. Clearing the source slots keeps GPdestroyFrameList from
    // freeing lists that now belong to d.
    ds[0] = ms[0];
    ds[1] = ms[1];
    ms[0] = ms[1] = nullptr;
    GPdestroyFrameList(mapped);
    done = j + 1;
  }
  // Undoes the records filled before the failure, so the destination is left without runs. The
  // failing record needs nothing, as its slots are set only after its mapping succeeded.
  if (r != 0) {
    for (size_t j = 0; j < done; ++j) {
      GParray** ds = dst[j]->framePointers();
      GPdestroyFrameList(ds[0]);
      GPdestroyFrameList(ds[1]);
      ds[0] = ds[1] = nullptr;
    }
  }
  return r;
}

GPobject* GProiView(GPobject* image, GPobject* roi) {
  // Cleared at the start, so an error left by an earlier call is not mistaken for one from this
  // call.
  GPlastError = 0;
  auto fail = [](int32_t code) -> GPobject* {
    GPlastError = code;
    return nullptr;
  };
  if (!image || !roi) return fail(GP_ERR_NO_SUCH_NAME);
  if (roi->kind != GP_KIND_ROI) return fail(GP_ERR_NOT_ROI);
  if (GPobjectRank(image) != GPobjectRank(roi)) return fail(GP_SHAPE);
  Selection img(image), r(roi);
  if (!img.a || !r.a) return fail(GP_OBJECT_NO_ARRAY);
  std::vector<GParray*> images = framesOf(img.a), records = framesOf(r.a);
  if (images.empty() || records.empty()) return fail(GP_NO_ARRAY);
  // Frames pair one to one unless either side has a single frame, which is then reused for the
  // whole other side.
  if (records.size() >= 2 && images.size() >= 2 && records.size() != images.size()) return fail(GP_ERR_FRAMES);

  // A ROI drawn on another grid is mapped onto the image's grid first.
  std::vector<GParray*> mapped;
  int32_t status = 0;
  GParray* first = images[0];
  if (!first || !GPisRoiRecord(records[0])) return fail(GP_NO_ARRAY);
  // Only the first record is compared with the first image. If they differ, the whole list is
  // mapped onto that image's grid, and one failure discards what was mapped so far.
  if (!GPsameRoiGrid(records[0], first)) {
    // Rank 3 passes this test, but resampleRecord accepts it only for records without runs.
    if (first->rank < 1 || first->rank > 3) return fail(GP_BAD_RANK);
    for (GParray* rec : records) {
      GParray* m = GPisRoiRecord(rec) ? resampleRecord(rec, first->rank, first->dims, &status) : nullptr;
      if (!m) {
        for (GParray* x : mapped) GPdestroyFrameList(x);
        return fail(status ? status : GP_NO_ARRAY);
      }
      mapped.push_back(m);
    }
  }
  const std::vector<GParray*>& recs = mapped.empty() ? records : mapped;

  // One image with three records gives three entries; four images with one record give four.
  const size_t entries = images.size() == 1 ? recs.size() : images.size();
  GParray* list = GParray::frameList(int32_t(entries));
  GParray** slots = list->framePointers();
  for (size_t i = 0; i < entries && status == 0; ++i) {
    GParray* im = images.size() == 1 ? images[0] : images[i];
    GParray* rec = recs.size() == 1 ? recs[0] : (i < recs.size() ? recs[i] : nullptr);
    status = (im && GPisRoiRecord(rec)) ? viewsOfRuns(im, rec, &slots[i]) : GP_NO_ARRAY;
  }
  // The mapped records can go now, since the views were made from local copies of the run
  // coordinates.
  for (GParray* x : mapped) GPdestroyFrameList(x);
  if (status != 0) {
    GPdestroyFrameList(list);
    return fail(status);
  }
  GParray* array = list;
  if (entries == 1) {
    array = slots[0];
    // Cleared before the wrapper is deleted, so that list no longer refers to the array being
    // kept.
    slots[0] = nullptr;
    delete list;
  }

  GPobject* out = GPaliasObject(image, "ROI");
  if (!out) {
    GPdestroyFrameList(array);
    return fail(GP_ERR_TEMP_OBJECT);
  }
  // Its own array (freed with it), still counted against the image so that the image outlives it.
  out->flags &= ~(GP_FLAG_ALIAS | GP_FLAG_EMPTY | GP_FLAG_READ_ONLY | GP_FLAG_LITERAL);
  // An alias of a shared-frames or literal object becomes an ordinary image, because it now has an
  // array of its own.
  if (out->kind == GP_KIND_FRAMES_SHARED || out->kind == GP_KIND_LITERAL) out->kind = GP_KIND_IMAGE;
  out->array = array;
  // The selected range covers the whole new array: three views give frames 1..3. An empty list
  // still gets 1..1.
  const int32_t m = array->isFrameList() ? int32_t(array->frameCount()) : 1;
  GPsetFrameRanges(out, {{1, m > 0 ? m : 1}});
  GPlastError = 0;
  return out;
}
