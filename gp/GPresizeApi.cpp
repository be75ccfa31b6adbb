/*
 * Checks the objects of a resize, picks a kernel family by name and evaluates it into the
 * destination array. Corners and sizes travel in a Parameters vector, GPresizeMethod settles the
 * interpolation, and evaluateInto runs the node. GPreSize hands volumes to GPreSize3D, which calls
 * back into GPreSize for two-dimensional slices. A Parameters object has to outlive the
 * evaluation, because the node reads its array.
 */
#include "GPresizeApi.h"

#include "GPlookup.h"
#include "GPobjectApi.h"
#include "GPoperations.h"

namespace {

// The temporary parameter object of one call, freed with the scope.
struct Parameters {
  GPobject* object = nullptr;
  // Stays null when creating or allocating the object fails; callers test it before array(), which
  // needs a live object.
  int32_t* p = nullptr;
  Parameters() {
    object = GPtempObject(GP_KIND_PARAMETERS, "ParametersGP");
    if (object && GPallocate(object, 8, 0, 0, 1, 'l') == 0 && object->array) p = object->array->dataLong();
    if (p)
      for (int32_t i = 0; i < 8; ++i) p[i] = 0;
  }
  ~Parameters() {
    if (object) GPfreeObject(object);
  }
  GParray* array() const { return object->array; }
};

// Two values (column, row) of a corner or size object, from its first frame.
bool pairOf(GPobject* o, int32_t* a, int32_t* b) {
  // A null object yields false, so a first corner given with neither a size nor a last corner ends
  // in GP_BAD_ARGUMENT.
  GParray* f = o && o->array ? GPfirstArray(o->array) : nullptr;
  if (!f || f->elementCount(f->rank) < 2 || !f->dataAny(0, nullptr)) return false;
  *a = GPtruncToInt32(GPelementAsDouble(f, 0));
  *b = GPtruncToInt32(GPelementAsDouble(f, f->stepOffset(0, 0)));
  return true;
}

GParray* firstOf(GParray* a) { return GPfirstArray(a); }

int32_t evaluateInto(GParray* dst, GPoperand* root) {
  if (!root) return GP_BAD_ARGUMENT;
  return dst->assignFrom(root)->status;
}

const char* plainLut(int32_t method) {
  switch (method) {
    case 1: case 2: return "reSizeLutBL";
    case 3: return "reSizeLutBLI";
    // For null, GPreSizeLut takes the offset family, even when the offset is 0.
    case 4: case 5: case 6: case 7: return nullptr;
    default: return "reSizeLutNN";
  }
}

const char* offsetLut(int32_t method) {
  switch (method) {
    case 1: case 2: return "reSizeLutOffsetBL";
    case 3: return "reSizeLutOffsetBLI";
    case 4: case 5: return "reSizeLutOffsetBC";
    case 6: case 7: return "reSizeLutOffsetCS";
    default: return "reSizeLutOffsetNN";
  }
}

const char* plainResize(int32_t method) {
  switch (method) {
    case 1: case 2: return "reSizeBL";
    case 3: return "reSizeBLI";
    case 4: case 5: return "reSizeBC";
    case 6: case 7: return "reSizeCS";
    default: return "reSizeNN";
  }
}

// A temporary image object; freed with the scope unless a failed slice already freed it.
struct Temp {
  GPobject* o = GPtempObject(GP_KIND_IMAGE, "Temp");
  ~Temp() {
    if (o) GPfreeObject(o);
  }
};

}  // namespace

int32_t GPresizeMethod(int32_t code, int64_t srcW, int64_t srcH, int64_t dstW, int64_t dstH) {
  // Code 33 is method 1 plus 32: 100 x 100 into 200 x 200 gives 1, into 50 x 50 gives 3. Code 1
  // into 50 x 50 gives 0. If only one axis shrinks, m is kept.
  int32_t m = code >= 32 ? code - 32 : code;
  if (dstW < srcW && dstH < srcH) m = code < 32 ? 0 : 3;
  return (m < 0 || m > 7) ? 0 : m;
}

int32_t GPreSizeLut(GPobject* lut, GPobject* source, GPobject* destination, GPobject* firstCorner,
                    GPobject* lastCorner, GPobject* nominalSize, int32_t code, int32_t offset) {
  if (!lut || !source || !destination) return GP_BAD_ARGUMENT;
  if (destination->isReadOnly()) return GP_ERR_READ_ONLY;
  Parameters par;
  if (!par.p) return GP_NO_MEMORY;
  GPselection l(lut), s(source), d(destination);
  if (!l.a || !s.a || !d.a) return GP_OBJECT_NO_ARRAY;
  GParray* src0 = firstOf(s.a);
  GParray* dst0 = firstOf(d.a);
  GParray* lut0 = firstOf(l.a);
  if (!src0 || !dst0 || !lut0) return GP_OBJECT_NO_ARRAY;
  // Layout for the LUT kernels: P[0] offset, P[1] and P[2] first corner, P[3] and P[4] last
  // corner, P[5] form, P[6] and P[7] nominal size. The frame kernels take no offset, so their
  // indices are one lower.
  int32_t* P = par.p;
  const int64_t sw = src0->dim(0), sh = src0->dim(1);
  int64_t rw = sw, rh = sh, dw = dst0->dim(0), dh = dst0->dim(1);
  P[0] = offset;
  if (firstCorner) {
    if (!pairOf(firstCorner, &P[1], &P[2])) return GP_BAD_ARGUMENT;
    if (nominalSize) {
      if (!pairOf(nominalSize, &P[6], &P[7])) return GP_BAD_ARGUMENT;
      P[3] = P[4] = 0;
      P[5] = 1;
      // The scale is judged against the nominal size, since the destination shows a window of that
      // scaled image.
      dw = P[6];
      dh = P[7];
    } else {
      if (!pairOf(lastCorner, &P[3], &P[4])) return GP_BAD_ARGUMENT;
      P[5] = 0;
      // Corners are inclusive, so columns 10 to 19 make a width of 10; widening first keeps the
      // subtraction from overflowing 32 bits.
      rw = int64_t(P[3]) - P[1] + 1;
      rh = int64_t(P[4]) - P[2] + 1;
    }
  } else {
    P[1] = P[2] = 0;
    P[3] = int32_t(sw - 1);
    P[4] = int32_t(sh - 1);
    P[5] = 0;
  }
  const int32_t method = GPresizeMethod(code, rw, rh, dw, dh);
  GPoperand* root = nullptr;
  if (rw != dw || rh != dh) {
    const int32_t power = (8 * src0->elementSize()) % 32;
    // The plain kernels receive no parameters, so they serve only the whole source with offset 0,
    // and the LUT must be long enough: 256 entries for one-byte elements, 65536 for two-byte ones.
    const bool covers = int64_t(lut0->dim(0)) >= (int64_t(1) << power);
    const char* plain = plainLut(method);
    if (offset == 0 && !firstCorner && covers && plain)
      root = GPopArrays(plain, {l.a, s.a});
    else
      root = GPopArrays(offsetLut(method), {l.a, s.a, par.array()});
  } else if (P[5] == 1) {
    // Nothing is scaled, so nearest neighbour suffices, but the window origin still has to reach
    // the kernel.
    root = GPopArrays("reSizeLutOffsetNN", {l.a, s.a, par.array()});
  } else if (P[1] == 0 && P[2] == 0 && rw == sw && rh == sh) {
    return GPlookupTableOffset(source, lut, destination, offset);
  } else {
    root = GPopArrays("reSizeLutOffsetNN", {l.a, s.a, par.array()});
  }
  return evaluateInto(d.a, root);
}

int32_t GPreSizeFrame(GPobject* source, GPobject* destination, GPobject* firstCorner, GPobject* size,
                      int32_t code) {
  if (!source || !destination || !firstCorner || !size) return GP_BAD_ARGUMENT;
  if (destination->isReadOnly()) return GP_ERR_READ_ONLY;
  Parameters par;
  if (!par.p) return GP_NO_MEMORY;
  GPselection s(source), d(destination);
  if (!s.a || !d.a) return GP_OBJECT_NO_ARRAY;
  GParray* src0 = firstOf(s.a);
  if (!src0) return GP_OBJECT_NO_ARRAY;
  int32_t* P = par.p;
  if (!pairOf(firstCorner, &P[0], &P[1]) || !pairOf(size, &P[5], &P[6])) return GP_BAD_ARGUMENT;
  P[2] = P[3] = 0;
  // Selects the scaled form, in which the kernel takes P[5] and P[6] as the scaled size and
  // ignores P[2] and P[3].
  P[4] = 1;
  P[7] = 0;
  // Averaging needs both axes to shrink and a code of at least 32; the method within the code has
  // no effect here.
  const bool shrinks = P[5] < src0->dim(0) && P[6] < src0->dim(1);
  const char* op = shrinks && code >= 32 ? "reSizeSubBLI" : "reSizeFrameNN";
  return evaluateInto(d.a, GPopArrays(op, {s.a, par.array()}));
}

int32_t GPreSize(GPobject* source, GPobject* destination, GPobject* firstCorner, GPobject* lastCorner,
                 GPobject* size, int32_t code) {
  if (!source || !destination || (firstCorner && code != 0)) return GP_BAD_ARGUMENT;
  if (destination->isReadOnly()) return GP_ERR_READ_ONLY;
  GPselection s(source), d(destination);
  if (!s.a || !d.a) return GP_OBJECT_NO_ARRAY;
  GParray* src0 = firstOf(s.a);
  GParray* dst0 = firstOf(d.a);
  if (!src0 || !dst0) return GP_OBJECT_NO_ARRAY;
  const int32_t method = GPresizeMethod(code, src0->dim(0), src0->dim(1), dst0->dim(0), dst0->dim(1));
  if (GPsameShape(s.a, d.a)) return evaluateInto(d.a, GPopConvert(s.a));
  if (GPobjectRank(source) == 3) return GPreSize3D(source, destination, method);
  // A first corner implies code 0 and therefore method 0, so region calls pass this line.
  if (method >= 1 && method <= 7) return evaluateInto(d.a, GPopArrays(plainResize(method), {s.a}));
  if (firstCorner) {
    Parameters par;
    if (!par.p) return GP_NO_MEMORY;
    int32_t* P = par.p;
    if (!pairOf(firstCorner, &P[0], &P[1])) return GP_BAD_ARGUMENT;
    if (size) {
      if (!pairOf(size, &P[5], &P[6])) return GP_BAD_ARGUMENT;
      P[2] = P[3] = 0;
      P[4] = 1;
    } else {
      if (!pairOf(lastCorner, &P[2], &P[3])) return GP_BAD_ARGUMENT;
      P[4] = 0;
    }
    return evaluateInto(d.a, GPopArrays("reSizeFrameNN", {s.a, par.array()}));
  }
  return evaluateInto(d.a, GPopArrays("reSizeNN", {s.a}));
}

// Works through an intermediate volume with the destination's width and depth but the source's
// height. For 64 x 64 x 32 into 128 x 96 x 16 it is 128 x 64 x 16: the first pass resizes 64 x 32
// slices to 128 x 16, the second 128 x 64 slices to 128 x 96.
int32_t GPreSize3D(GPobject* source, GPobject* destination, int32_t method) {
  if (!source || !destination) return GP_BAD_ARGUMENT;
  if (destination->isReadOnly()) return GP_ERR_READ_ONLY;
  GParray *src0, *dst0;
  {
    GPselection s(source), d(destination);
    if (!s.a || !d.a) return GP_OBJECT_NO_ARRAY;
    if (GPsameShape(s.a, d.a)) return evaluateInto(d.a, GPopConvert(s.a));
    src0 = firstOf(s.a);
    dst0 = firstOf(d.a);
  }
  if (!src0 || !dst0) return GP_OBJECT_NO_ARRAY;
  if (src0->rank != 3 || dst0->rank != 3) return GP_SHAPE;
  Temp image, srcRows, tmpRows, tmpPlanes, dstPlanes;
  for (GPobject* o : {image.o, srcRows.o, tmpRows.o, tmpPlanes.o, dstPlanes.o})
    if (!o) return GP_ERR_TEMP_OBJECT;
  int32_t r = GPallocate(image.o, dst0->dims[0], src0->dims[1], dst0->dims[2], 1, GPtypeLetter(src0->type));
  if (r) return r;
  // A failed slice frees its destination object.
  auto slice = [&](GPobject* from, Temp& to, int32_t axis) {
    const int32_t s = GPslice(from, to.o, axis, 0, 0);
    // Cleared so that ~Temp does not free it again.
    if (s) to.o = nullptr;
    return s;
  };
  if ((r = slice(source, srcRows, 2)) || (r = slice(image.o, tmpRows, 2))) return r;
  if ((r = GPreSizeSimple(srcRows.o, tmpRows.o, method))) return r;
  // The second pass reads what the first one wrote into the intermediate, so the two cannot be
  // swapped or merged.
  if ((r = slice(image.o, tmpPlanes, 3)) || (r = slice(destination, dstPlanes, 3))) return r;
  return GPreSizeSimple(tmpPlanes.o, dstPlanes.o, method);
}
