/*
 * Binds each operation name to a kernel table, a check pass and an input count, and builds graph
 * nodes from these bindings. GPopNode looks a name up, puts its table and check into a new node
 * with GPdispatchEntry as implementation, and returns the node's output operand, which is
 * evaluated into an array or fed to a further node. The check passes test operand shapes and,
 * where the shape follows from the inputs, supply missing output arrays. The tables are shared,
 * writable state: some slot arrays start empty, so their families must go through
 * GPregisterKernels before such an operation is evaluated.
 */
#include "GPoperations.h"

#include <cstring>

#include "GPfamilies.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Type lists and code lists

constexpr int32_t U = GP_TYPE_UNSET;
// In a mode 1 table an unset entry leaves the operand's type to the table's single type list.
constexpr int32_t kU1[1] = {U};
constexpr int32_t kU2[2] = {U, U};
constexpr int32_t kU3[3] = {U, U, U};
// A named type pins that operand whatever the image type is: the angle is always read as 'd'.
constexpr int32_t kRotateIn[2] = {U, GP_TYPE_d};
constexpr int32_t kFrameIn[2] = {U, GP_TYPE_l};
constexpr int32_t kExtremaIn[2] = {U, GP_TYPE_c};
constexpr int32_t kExtremaOut[1] = {GP_TYPE_p};
constexpr int32_t kBoundIn[3] = {U, GP_TYPE_d, GP_TYPE_d};

constexpr GPtypeList kT11 = {11, GP_TABLE_TYPES_11};
constexpr GPtypeList kT10 = {10, GP_TABLE_TYPES_10};

constexpr int32_t kCL[2] = {GP_TYPE_C, GP_TYPE_L};
constexpr int32_t kSrc4[4] = {GP_TYPE_s, GP_TYPE_S, GP_TYPE_c, GP_TYPE_C};
constexpr int32_t kLSC[3] = {GP_TYPE_L, GP_TYPE_S, GP_TYPE_C};
constexpr int32_t kl[1] = {GP_TYPE_l};
constexpr int32_t kd[1] = {GP_TYPE_d};

// Mode 0 tables take one list per operand, inputs first and the output last. The order must match
// the operand order that the check pass assumes.
constexpr GPtypeList kConvertLists[2] = {kT11, kT11};
constexpr GPtypeList kLutLists[3] = {{2, kCL}, {4, kSrc4}, {2, kCL}};
constexpr GPtypeList kLutOffsetLists[4] = {{2, kCL}, {4, kSrc4}, {1, kl}, {2, kCL}};
constexpr GPtypeList kSubLists[3] = {{2, kCL}, {1, kl}, {2, kCL}};
constexpr GPtypeList kLookupOffsetLists[4] = {{4, kSrc4}, {3, kLSC}, {1, kl}, {3, kLSC}};
constexpr GPtypeList kMomentsLists[2] = {kT10, {1, kd}};

// ---------------------------------------------------------------------------------------------------
// Kernel slots of the families that register themselves (empty until they do)

GPkernel sReSizeNN[11], sReSizeBL[11], sReSizeBLI[11], sReSizeBC[10], sReSizeCS[10];
// One slot per type combination of kLutLists: 2 LUT types x 4 source types x 2 output types = 16.
GPkernel sReSizeLutNN[16], sReSizeLutBL[16], sReSizeLutBLI[16];
// The offset operand has the single type 'l', so kLutOffsetLists also gives 2 x 4 x 1 x 2 = 16
// slots.
GPkernel sOffNN[16], sOffBC[16], sOffBL[16], sOffBLI[16], sOffCS[16];

// ---------------------------------------------------------------------------------------------------
// Check passes

// Input k: -127 when the list has no such operand, -15 when it holds no array.
int32_t needInput(GPnode* n, int32_t k, GParray** out) {
  GPoperand* op = GPlistNth(n->inputs, k);
  if (!op) return GP_NO_INPUT;
  if (!op->array) return GP_NO_ARRAY;
  *out = op->array;
  return 0;
}

// Counterpart of needInput for operations whose destination must already hold an array, because
// its size cannot be derived from the inputs.
int32_t needOutput(GPnode* n, int32_t k, GParray** out) {
  GPoperand* op = GPlistNth(n->outputs, k);
  if (!op) return GP_NO_OUTPUT;
  if (!op->array) return GP_NO_ARRAY;
  *out = op->array;
  return 0;
}

// Replaces an evaluator temporary held by an operand with a new array of ref's dims and the given type.
void replaceTemporary(GPoperand* op, const GParray* ref, int32_t type) {
  GParray* old = op->array;
  GParray* a = new GParray(type, ref->rank, ref->dims);
  a->ownership = 2;
  // The operand lets go of the old array before it takes the new one, so the old one is deleted
  // exactly once, below.
  op->array = nullptr;
  op->setArray(a);
  delete old;
}

// Without ref the array is default-constructed and only its type is set. Ownership 2 marks it as a
// temporary, which later checks may replace.
void giveNew(GPoperand* op, const GParray* ref, int32_t type) {
  GParray* a = ref ? new GParray(type, ref->rank, ref->dims) : new GParray();
  a->type = type;
  a->ownership = 2;
  op->setArray(a);
}

int64_t countOf(const GParray* a) { return a->elementCount(a->rank); }

// The angle is not read here, so both orientations pass: a 640 x 480 source accepts a destination
// of 640 x 480 or 480 x 640.
int32_t checkRotation(GPnode* n) {
  if (n->inputs.size() != 2 || n->outputs.size() != 1) return GP_BAD_ARGUMENT;
  GParray *src, *angle, *dst;
  if (int32_t r = needInput(n, 0, &src)) return r;
  if (int32_t r = needInput(n, 1, &angle)) return r;
  if (int32_t r = needOutput(n, 0, &dst)) return r;
  const bool same = dst->dim(0) == src->dim(0) && dst->dim(1) == src->dim(1);
  const bool swapped = dst->dim(0) == src->dim(1) && dst->dim(1) == src->dim(0);
  return (same || swapped) ? 0 : GP_SHAPE;
}

// Outputs without array get a new empty array of the previous output's type; all outputs share dims.
int32_t outputsAlike(GPnode* n) {
  int32_t prevType = GP_TYPE_UNSET;
  GParray* prev = nullptr;
  for (size_t k = 0; k < n->outputs.size(); ++k) {
    GPoperand* op = n->outputs[k];
    if (!op) return GP_NO_OUTPUT;
    if (!op->array) giveNew(op, nullptr, prevType);
    if (prev && !GPsameDims(prev, op->array)) return GP_SHAPE;
    prev = op->array;
    prevType = prev->type;
  }
  return 0;
}

// The value must have exactly one element. It is not compared with the destination, which alone
// decides how many elements are filled.
int32_t checkConstant(GPnode* n) {
  if (n->inputs.size() != 1) return GP_BAD_ARGUMENT;
  GParray* v;
  if (int32_t r = needInput(n, 0, &v)) return r;
  if (countOf(v) != 1) return GP_SHAPE;
  return outputsAlike(n);
}

// A missing output takes the dims of the first input but an undetermined type, since "convert"
// shares this check and its result type need not be that of the source.
int32_t checkSameShape(GPnode* n) {
  GParray* first = nullptr;
  for (size_t k = 0; k < n->inputs.size(); ++k) {
    GParray* a;
    if (int32_t r = needInput(n, int32_t(k), &a)) return r;
    if (!first) first = a;
    else if (!GPsameDims(first, a)) return GP_SHAPE;
  }
  if (!first) return GP_NO_INPUT;
  for (GPoperand* op : n->outputs) {
    if (!op) return GP_NO_OUTPUT;
    if (!op->array) giveNew(op, first, GP_TYPE_UNDETERMINED);
    if (!GPsameDims(first, op->array)) return GP_SHAPE;
  }
  return 0;
}

// Source and destination dims are deliberately not compared: their difference is what defines the
// scaling.
int32_t checkResize(GPnode* n) {
  if (n->inputs.size() != 1) return GP_BAD_ARGUMENT;
  GParray* src;
  if (int32_t r = needInput(n, 0, &src)) return r;
  return outputsAlike(n);
}

// Inputs with fewer than two elements combine with any shape; the others must agree. A 640 x 480
// image plus a one-element array gives a 640 x 480 result. When no input has two elements, the
// first one gives the shape.
int32_t checkArithmetic(GPnode* n) {
  GParray* nonScalar = nullptr;
  GParray* first = nullptr;
  for (size_t k = 0; k < n->inputs.size(); ++k) {
    GParray* a;
    if (int32_t r = needInput(n, int32_t(k), &a)) return r;
    if (!first) first = a;
    if (countOf(a) < 2) continue;
    if (!nonScalar) nonScalar = a;
    else if (!GPsameDims(nonScalar, a)) return GP_SHAPE;
  }
  if (!first) return GP_NO_INPUT;
  GParray* shape = nonScalar ? nonScalar : first;
  for (GPoperand* op : n->outputs) {
    if (!op) return GP_NO_OUTPUT;
    // A new output also takes its type from the operand that gave the shape. A one-element
    // temporary already in the output is exchanged for a full-size one of the same type; a larger
    // array of other dims is refused.
    if (!op->array) giveNew(op, shape, shape->type);
    else if (op->array->ownership == 2 && !GPsameDims(op->array, shape) && countOf(op->array) < 2)
      replaceTemporary(op, shape, op->array->type);
    if (!GPsameDims(op->array, shape)) return GP_SHAPE;
  }
  return 0;
}

// The LUT (input 0) must cover every value of the source (input 1): 2^(8 x element size) entries, the
// power taken modulo 32.
int32_t checkLut(GPnode* n) {
  if (n->inputs.size() != 2 || n->outputs.size() != 1) return GP_BAD_ARGUMENT;
  GParray *lut, *src, *dst;
  if (int32_t r = needInput(n, 0, &lut)) return r;
  if (int32_t r = needInput(n, 1, &src)) return r;
  // A source of 1-byte elements needs 256 LUT entries, one of 2-byte elements 65536.
  const int32_t power = (8 * src->elementSize()) % 32;
  if (int64_t(lut->dim(0)) < (int64_t(1) << power)) return GP_SHAPE;
  if (int32_t r = needOutput(n, 0, &dst)) return r;
  return 0;
}

// Tests only operand counts and the presence of arrays; dims are not compared, and the output is
// never allocated here.
int32_t checkInputsThenOutput(GPnode* n, size_t count) {
  if (n->inputs.size() != count || n->outputs.size() != 1) return GP_BAD_ARGUMENT;
  GParray* a;
  for (size_t k = 0; k < count; ++k)
    if (int32_t r = needInput(n, int32_t(k), &a)) return r;
  return needOutput(n, 0, &a);
}
int32_t checkTwoInputs(GPnode* n) { return checkInputsThenOutput(n, 2); }
int32_t checkThreeInputs(GPnode* n) { return checkInputsThenOutput(n, 3); }

// "lookupTable": the source is the operand of higher rank (input 0 when the ranks are equal) and gives
// the destination its shape; the LUT is exempt from the shape test.
int32_t checkLookupTable(GPnode* n) {
  GParray *a0, *a1;
  if (int32_t r = needInput(n, 0, &a0)) return r;
  if (int32_t r = needInput(n, 1, &a1)) return r;
  // A rank 1 LUT and a rank 2 image may thus come in either order: the image is taken as source
  // both ways.
  GParray* src = a0->rank < a1->rank ? a1 : a0;
  for (GPoperand* op : n->outputs) {
    if (!op) return GP_NO_OUTPUT;
    if (!op->array) giveNew(op, src, src->type);
    else if (op->array->ownership == 2 && !GPsameDims(op->array, src))
      replaceTemporary(op, src, op->array->type);
    if (!GPsameDims(op->array, src)) return GP_SHAPE;
  }
  return 0;
}

// The first input gives the shape. Further inputs of rank 0 or 1 are exempt from the comparison,
// so that single values can serve as bounds for a whole image; those of higher rank must match it.
int32_t checkBound(GPnode* n) {
  GParray* first = nullptr;
  for (size_t k = 0; k < n->inputs.size(); ++k) {
    GParray* a;
    if (int32_t r = needInput(n, int32_t(k), &a)) return r;
    if (!first) first = a;
    else if (a->rank > 1 && !GPsameDims(first, a)) return GP_SHAPE;
  }
  if (!first) return GP_NO_INPUT;
  for (GPoperand* op : n->outputs) {
    if (!op) return GP_NO_OUTPUT;
    if (!op->array) {
      giveNew(op, first, first->type);
    } else if (op->array->ownership == 2 && !GPsameDims(op->array, first)) {
      // A temporary of the wrong dims is replaced only when its dims equal those of a low-rank
      // input, as when the output holds a bound's array. Any other mismatch falls through to the
      // shape error.
      for (GPoperand* in : n->inputs)
        if (in->array->rank <= 1 && GPsameDims(in->array, op->array)) {
          replaceTemporary(op, first, op->array->type);
          break;
        }
    }
    if (!GPsameDims(op->array, first)) return GP_SHAPE;
  }
  return 0;
}

// Only input 0 must hold an array; the second may stay the empty operand that GPopNode pads with.
// A missing output becomes a fresh record, and an existing one must fit the image's rank.
int32_t checkExtrema(GPnode* n) {
  GParray* img;
  if (int32_t r = needInput(n, 0, &img)) return r;
  const int32_t rank = img->rank < 0 ? 0 : img->rank;
  for (GPoperand* op : n->outputs) {
    if (!op) return GP_NO_OUTPUT;
    if (!op->array) {
      GParray* rec = GPnewExtremaRecord(rank);
      rec->ownership = 2;
      op->setArray(rec);
    }
    GParray* rec = op->array;
    // Slots 2 and 3 need one element per image axis, so two each for a rank 2 image. Slots 0 and 1
    // are not tested.
    if (!rec->isFrameList() || rec->frameCount() != 4) return GP_SHAPE;
    for (int32_t s = 2; s < 4; ++s) {
      GParray* c = rec->frame(s);
      if (!c || c->elementCount(c->rank) != rank) return GP_SHAPE;
    }
  }
  return 0;
}

// Sorts the inputs by size, not by position: the first one-element array is the scalar, the first
// of any other size the image. The outputs are vectors whose length is the scalar's value.
int32_t checkMoments(GPnode* n) {
  GParray *scalar = nullptr, *image = nullptr;
  for (size_t k = 0; k < n->inputs.size(); ++k) {
    GParray* a;
    if (int32_t r = needInput(n, int32_t(k), &a)) return r;
    if (countOf(a) == 1) {
      if (!scalar) scalar = a;
    } else if (!image) {
      image = a;
    }
  }
  // With one-element inputs only, the first of them is the image itself and the count stays 1.
  if (!image) image = scalar;
  if (!image) return GP_NO_INPUT;
  int32_t count = 1;
  // The fraction is dropped, so a scalar of 3.7 asks for 3 elements. A negative count is refused
  // before a shape is built from it.
  if (scalar && scalar != image) count = GPtruncToInt32(GPelementAsDouble(scalar, 0));
  if (count < 0) return GP_SHAPE;
  GParray shape(1, &count);
  for (GPoperand* op : n->outputs) {
    if (!op) return GP_NO_OUTPUT;
    if (!op->array) giveNew(op, &shape, image->type);
    else if (op->array->ownership == 2 && !GPsameDims(op->array, &shape))
      replaceTemporary(op, &shape, op->array->type);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------------
// Tables

#define GP_MODE1(name, T, in, nin, out, nout, slots) \
  constinit GPkernelTable name = {1, &T, {nin, in}, {nout, out}, slots, int32_t(sizeof(slots) / sizeof((slots)[0]))}
// The slot count comes from sizeof, so slots must be a real array and not a pointer. The tables
// are constant-initialised, so a family that registers during static initialisation finds them
// ready.
#define GP_MODE0(name, lists, nin, nout, slots) \
  constinit GPkernelTable name = {0, lists, {nin, kU3}, {nout, kU1}, slots, int32_t(sizeof(slots) / sizeof((slots)[0]))}

GP_MODE1(tRotate, kT11, kRotateIn, 2, kU1, 1, GProtateKernels.k);
GP_MODE1(tConstant, kT11, kU1, 1, kU1, 1, GPconstantKernels.k);
GP_MODE1(tMirrorHor, kT11, kU1, 1, kU1, 1, GPmirrorHorKernels.k);
GP_MODE1(tMirrorVer, kT11, kU1, 1, kU1, 1, GPmirrorVerKernels.k);
GP_MODE0(tConvert, kConvertLists, 1, 1, GPconvertKernels.k);
GP_MODE1(tAdd, kT11, kU2, 2, kU1, 1, GPaddKernels.k);
GP_MODE1(tSub, kT11, kU2, 2, kU1, 1, GPsubKernels.k);
GP_MODE1(tReSizeNN, kT11, kU1, 1, kU1, 1, sReSizeNN);
GP_MODE1(tReSizeBL, kT11, kU1, 1, kU1, 1, sReSizeBL);
GP_MODE1(tReSizeBLI, kT11, kU1, 1, kU1, 1, sReSizeBLI);
GP_MODE1(tReSizeBC, kT10, kU1, 1, kU1, 1, sReSizeBC);
GP_MODE1(tReSizeCS, kT10, kU1, 1, kU1, 1, sReSizeCS);
GP_MODE0(tReSizeLutNN, kLutLists, 2, 1, sReSizeLutNN);
GP_MODE0(tReSizeLutBL, kLutLists, 2, 1, sReSizeLutBL);
GP_MODE0(tReSizeLutBLI, kLutLists, 2, 1, sReSizeLutBLI);
GP_MODE0(tOffNN, kLutOffsetLists, 3, 1, sOffNN);
GP_MODE0(tOffBC, kLutOffsetLists, 3, 1, sOffBC);
GP_MODE0(tOffBL, kLutOffsetLists, 3, 1, sOffBL);
GP_MODE0(tOffBLI, kLutOffsetLists, 3, 1, sOffBLI);
GP_MODE0(tOffCS, kLutOffsetLists, 3, 1, sOffCS);
GP_MODE0(tSubBLI, kSubLists, 2, 1, GPreSizeSubBLIKernels.k);
GP_MODE1(tFrameNN, kT11, kFrameIn, 2, kU1, 1, GPreSizeFrameNNKernels.k);
GP_MODE1(tLookupTable, kT10, kU2, 2, kU1, 1, GPlookupTableKernels.k);
GP_MODE0(tLookupTableOffset, kLookupOffsetLists, 3, 1, GPlookupTableOffsetKernels.k);
GP_MODE1(tExtrema, kT10, kExtremaIn, 2, kExtremaOut, 1, GPextremaKernels.k);
GP_MODE0(tMoments, kMomentsLists, 1, 1, GPmomentsKernels.k);
GP_MODE1(tBound, kT10, kBoundIn, 3, kU1, 1, GPboundKernels.k);

// Columns are name, table, check pass and input count. The input count must equal the table's
// number of inputs, because GPopNode pads nodes up to it.
constexpr GPoperation kOperations[] = {
    {"rotateRA", &tRotate, checkRotation, 2},
    {"constant", &tConstant, checkConstant, 1},
    {"mirrorHor", &tMirrorHor, checkSameShape, 1},
    {"mirrorVer", &tMirrorVer, checkSameShape, 1},
    {"convert", &tConvert, checkSameShape, 1},
    {"add", &tAdd, checkArithmetic, 2},
    {"sub", &tSub, checkArithmetic, 2},
    {"reSizeNN", &tReSizeNN, checkResize, 1},
    {"reSizeBL", &tReSizeBL, checkResize, 1},
    {"reSizeBLI", &tReSizeBLI, checkResize, 1},
    {"reSizeBC", &tReSizeBC, checkResize, 1},
    {"reSizeCS", &tReSizeCS, checkResize, 1},
    {"reSizeLutNN", &tReSizeLutNN, checkLut, 2},
    {"reSizeLutBL", &tReSizeLutBL, checkLut, 2},
    {"reSizeLutBLI", &tReSizeLutBLI, checkLut, 2},
    {"reSizeLutOffsetNN", &tOffNN, checkThreeInputs, 3},
    {"reSizeLutOffsetBC", &tOffBC, checkThreeInputs, 3},
    {"reSizeLutOffsetBL", &tOffBL, checkThreeInputs, 3},
    {"reSizeLutOffsetBLI", &tOffBLI, checkThreeInputs, 3},
    {"reSizeLutOffsetCS", &tOffCS, checkThreeInputs, 3},
    {"reSizeSubBLI", &tSubBLI, checkTwoInputs, 2},
    {"reSizeFrameNN", &tFrameNN, checkTwoInputs, 2},
    {"lookupTable", &tLookupTable, checkLookupTable, 2},
    {"lookupTableOffset", &tLookupTableOffset, checkThreeInputs, 3},
    {"extrema", &tExtrema, checkExtrema, 2},
    {"moments", &tMoments, checkMoments, 1},
    {"bound", &tBound, checkBound, 3},
};

}  // namespace

// Names match exactly, including case. The result points into the static list and stays valid for
// the whole run; null for a null or unknown name.
const GPoperation* GPfindOperation(const char* name) {
  if (!name) return nullptr;
  for (const GPoperation& op : kOperations)
    if (std::strcmp(op.name, name) == 0) return &op;
  return nullptr;
}

const GPkernelTable* GPkernelTableOf(const char* name) {
  const GPoperation* op = GPfindOperation(name);
  return op ? op->table : nullptr;
}

const GPoperation* GPoperations(int32_t* count) {
  if (count) *count = int32_t(sizeof(kOperations) / sizeof(kOperations[0]));
  return kOperations;
}

// Replaces the operation's slots as a whole: count must equal the table's slot count, otherwise
// nothing is written. The entries must follow the table's slot order, which cannot be verified
// here.
int32_t GPregisterKernels(const char* operation, const GPkernel* kernels, int32_t count) {
  const GPoperation* op = GPfindOperation(operation);
  if (!op || !kernels || count != op->table->kernelCount) return GP_BAD_ARGUMENT;
  // The entries are copied, so the caller's array need not outlive the call.
  for (int32_t i = 0; i < count; ++i) op->table->kernels[i] = kernels[i];
  return 0;
}

// Returns null for an unknown name or too many inputs, before it touches the operands passed in.
// Too few inputs are accepted, and it is left to the check pass to decide whether the missing ones
// matter.
GPoperand* GPopNode(const char* operation, std::initializer_list<GPoperand*> inputs) {
  const GPoperation* op = GPfindOperation(operation);
  if (!op || inputs.size() > size_t(op->inputCount)) return nullptr;
  GPnode* n = new GPnode;
  n->name = op->name;
  n->table = op->table;
  n->check = op->check;
  n->addImplementation(GPdispatchEntry);
  // A null input becomes an empty operand, so the inputs after it keep their positions.
  for (GPoperand* in : inputs) n->addInput(in ? in : new GPoperand);
  for (size_t k = inputs.size(); k < size_t(op->inputCount); ++k) n->addInput(new GPoperand);
  GPoperand* out = new GPoperand;
  n->addOutput(out);
  return out;
}

// Repeats GPopNode's tests first, so that no operand is created when the node cannot be built.
GPoperand* GPopArrays(const char* operation, std::initializer_list<GParray*> inputs) {
  const GPoperation* op = GPfindOperation(operation);
  if (!op || inputs.size() > size_t(op->inputCount)) return nullptr;
  GPoperand* ops[8] = {};
  size_t k = 0;
  for (GParray* a : inputs) ops[k++] = new GPoperand(a);
  // An initializer list has a fixed length at compile time, hence one case per count. The default
  // case stands for 3, the largest input count in kOperations; an operation with four inputs would
  // need a case of its own.
  switch (k) {
    case 0: return GPopNode(operation, {});
    case 1: return GPopNode(operation, {ops[0]});
    case 2: return GPopNode(operation, {ops[0], ops[1]});
    default: return GPopNode(operation, {ops[0], ops[1], ops[2]});
  }
}

// No target type is given: it comes from the array into which the result is evaluated.
GPoperand* GPopConvert(GParray* source) { return GPopNode("convert", {new GPoperand(source)}); }
GPoperand* GPopConvert(GPoperand* source) { return GPopNode("convert", {source}); }

// The value starts as a one-element 'd' array and passes through "convert", so the conversion to
// the requested type follows the same kernels as image data.
GPoperand* GPconstantOperand(int32_t type, double v) {
  GParray* a = new GParray(type, {1});
  GParray d(GP_TYPE_d, {1});
  d.dataDouble()[0] = v;
  a->assignFrom(GPopConvert(&d));
  // From here the graph owns it; its count restarts with the operand that takes it.
  a->ownership = 0;
  a->refCount = 0;
  return new GPoperand(a);
}

// The index counts elements from the start of the data, not positions within a view, and is not
// range-checked. Missing data and types without a case read as 0.0, which a caller cannot tell
// from a stored zero.
double GPelementAsDouble(GParray* a, int64_t i) {
  if (!a) return 0.0;
  void* p = a->dataAny(0, nullptr);
  if (!p) return 0.0;
  switch (a->type) {
    // Only the real part of a complex element is returned.
    case GP_TYPE_x: return static_cast<GPcomplex*>(p)[i].real();
    case GP_TYPE_d: return static_cast<double*>(p)[i];
    case GP_TYPE_f: return static_cast<float*>(p)[i];
    case GP_TYPE_L: case GP_TYPE_I: return static_cast<uint32_t*>(p)[i];
    case GP_TYPE_l: case GP_TYPE_i: return static_cast<int32_t*>(p)[i];
    case GP_TYPE_S: return static_cast<uint16_t*>(p)[i];
    case GP_TYPE_s: return static_cast<int16_t*>(p)[i];
    case GP_TYPE_C: case GP_TYPE_b: return static_cast<uint8_t*>(p)[i];
    case GP_TYPE_c: return static_cast<int8_t*>(p)[i];
    default: return 0.0;
  }
}

// Reads the array in blocks of len elements with consecutive offsets and lets stepOffset find the
// start of the next block. A 3 x 2 view with a layout rank of 1 gives len 3 and 2 blocks: offsets
// 0, 1, 2, then three from the stepped offset. Without data the result is empty.
std::vector<double> GPelementsAsDoubles(GParray* a) {
  std::vector<double> out;
  if (!a || !a->dataAny(0, nullptr)) return out;
  // Walk by element offsets so that every type shares one path.
  int32_t axis = a->layoutRank();
  // The layout rank is brought into 0..rank, so that the two element counts below split the
  // array's own axes between them.
  if (axis < 0) axis = 0;
  if (a->rank >= 0 && axis > a->rank) axis = a->rank;
  const int64_t len = a->elementCount(axis), blocks = a->elementCountFrom(axis);
  int64_t o = 0;
  for (int64_t b = 0; b < blocks; ++b) {
    for (int64_t i = 0; i < len; ++i) out.push_back(GPelementAsDouble(a, o + i));
    // No step is taken after the last block, as there is no further one to move to.
    if (b + 1 < blocks) o = a->stepOffset(axis, o);
  }
  return out;
}

// Builds the layout that checkExtrema tests: two one-element arrays of undetermined type, then two
// 'l' vectors with one element per axis. A change to the slot order or count must be made in both
// places.
GParray* GPnewExtremaRecord(int32_t rank) {
  GParray* rec = GParray::frameList(4);
  GParray** slots = rec->framePointers();
  slots[0] = new GParray(GP_TYPE_UNDETERMINED, {1});
  slots[1] = new GParray(GP_TYPE_UNDETERMINED, {1});
  slots[2] = GParray::ofLength(GP_TYPE_l, rank);
  slots[3] = GParray::ofLength(GP_TYPE_l, rank);
  return rec;
}
