#include <gtest/gtest.h>

#include <vector>

#include "GPtestHarness.h"

namespace {

using GPtest::Array;

// Replaces the kernels of an operation for one test and puts the previous ones back.
class KernelSwap {
 public:
  explicit KernelSwap(const char* op) : op_(op), table_(GPkernelTableOf(op)) {
    saved_.assign(table_->kernels, table_->kernels + table_->kernelCount);
  }
  ~KernelSwap() { GPregisterKernels(op_, saved_.data(), int32_t(saved_.size())); }
  void set(int32_t index, GPkernel k) {
    std::vector<GPkernel> ks = saved_;
    ks[size_t(index)] = k;
    EXPECT_EQ(GPregisterKernels(op_, ks.data(), int32_t(ks.size())), 0);
  }
  GPkernel original(int32_t index) const { return saved_[size_t(index)]; }

 private:
  const char* op_;
  const GPkernelTable* table_;
  std::vector<GPkernel> saved_;
};

struct Seen {
  int calls = 0;
  std::vector<int32_t> inputTypes;
  int32_t outputType = -1;
  GPkernel delegate = nullptr;
};
Seen gSeen;

int32_t spyKernel(GPnode* n) {
  ++gSeen.calls;
  gSeen.inputTypes.clear();
  for (GPoperand* in : n->inputs) gSeen.inputTypes.push_back(in->array ? in->array->type : -1);
  gSeen.outputType = GPoutputArray(n, 0) ? GPoutputArray(n, 0)->type : -1;
  return gSeen.delegate ? gSeen.delegate(n) : 0;
}

// An "add" for 32-bit signed elements, enough to see the promoted arithmetic.
int32_t addInt(GPnode* n) {
  GParray* a = GPinputArray(n, 0);
  GParray* b = GPinputArray(n, 1);
  GParray* d = GPoutputArray(n, 0);
  int32_t *pa = a->dataInt(), *pb = b->dataInt(), *pd = d->dataInt();
  for (int64_t i = 0; i < d->elementCount(d->rank); ++i) pd[i] = int32_t(uint32_t(pa[i]) + uint32_t(pb[i]));
  return 0;
}

TEST(GPdispatch, ConvertFromSToCUsesEntry98) {
  KernelSwap swap("convert");
  gSeen = {};
  gSeen.delegate = swap.original(98);
  swap.set(98, spyKernel);
  Array src = GPtest::make('S', {3}, {1, 300, 65535});
  Array dst = GPtest::empty('C', {3});
  EXPECT_EQ(GPtest::evaluate("convert", {src.get()}, dst.get()), 0);
  EXPECT_EQ(gSeen.calls, 1);
  EXPECT_EQ(GPtest::values(dst.get()), (std::vector<double>{1, 44, 255}));
}

TEST(GPdispatch, AddOfSAndsComputesInI) {
  KernelSwap swap("add");
  gSeen = {};
  gSeen.delegate = addInt;
  swap.set(5, spyKernel);  // position of 'i' in x d f l L i I s S c C
  Array a = GPtest::make('S', {2}, {65535, 10});
  Array b = GPtest::make('s', {2}, {-1, -20});
  // A destination of undetermined type takes the common type.
  Array d(new GParray(a->rank, a->dims));
  EXPECT_EQ(GPtest::evaluate("add", {a.get(), b.get()}, d.get()), 0);
  EXPECT_EQ(gSeen.calls, 1);
  EXPECT_EQ(gSeen.inputTypes, (std::vector<int32_t>{GP_TYPE_i, GP_TYPE_i}));
  EXPECT_EQ(gSeen.outputType, GP_TYPE_i);
  EXPECT_EQ(d->type, GP_TYPE_i);
  EXPECT_EQ(GPtest::values(d.get()), (std::vector<double>{65534, -10}));
  // The operands keep their own arrays and types.
  EXPECT_EQ(a->type, GP_TYPE_S);
  EXPECT_EQ(b->type, GP_TYPE_s);

  // A destination of another type gets the result converted back into it.
  Array c = GPtest::make('C', {2}, {7, 7});
  EXPECT_EQ(GPtest::evaluate("add", {a.get(), b.get()}, c.get()), 0);
  EXPECT_EQ(gSeen.outputType, GP_TYPE_i);
  EXPECT_EQ(GPtest::values(c.get()), (std::vector<double>{254, 246}));
}

// The common type of the operands picks the "add" member; a destination of undetermined type takes it.
TEST(GPdispatch, PromotionPicksTheMember) {
  KernelSwap swap("add");
  std::vector<GPkernel> all(11, spyKernel);
  ASSERT_EQ(GPregisterKernels("add", all.data(), 11), 0);
  struct Case {
    char a, b, common;
  } cases[] = {{'S', 's', 'i'}, {'C', 'c', 's'}, {'s', 'C', 's'}, {'L', 'I', 'L'}, {'x', 'C', 'x'},
               {'f', 'd', 'd'}, {'S', 'c', 'i'}, {'i', 'l', 'l'}, {'C', 'C', 'C'}, {'I', 'f', 'f'}};
  for (const Case& c : cases) {
    gSeen = {};
    Array a = GPtest::make(c.a, {2});
    Array b = GPtest::make(c.b, {2});
    Array d(new GParray(a->rank, a->dims));
    EXPECT_EQ(GPtest::evaluate("add", {a.get(), b.get()}, d.get()), 0);
    EXPECT_EQ(gSeen.calls, 1);
    const int32_t want = GPtypeFromLetter(c.common);
    EXPECT_EQ(gSeen.inputTypes, (std::vector<int32_t>{want, want})) << c.a << c.b;
    EXPECT_EQ(d->type, want) << c.a << c.b;
  }
}

// A fixed operand code converts that operand whatever the common type: the angle of "rotateRA" is 'd'.
TEST(GPdispatch, FixedCodesConvertTheirOperand) {
  KernelSwap swap("rotateRA");
  gSeen = {};
  swap.set(8, spyKernel);  // 'S'
  Array img = GPtest::make('S', {3, 2});
  Array angle = GPtest::make('s', {1}, {90});
  Array dst = GPtest::make('S', {2, 3});
  EXPECT_EQ(GPtest::evaluate("rotateRA", {img.get(), angle.get()}, dst.get()), 0);
  EXPECT_EQ(gSeen.inputTypes, (std::vector<int32_t>{GP_TYPE_S, GP_TYPE_d}));
  EXPECT_EQ(angle->type, GP_TYPE_s);
  // The rotation check admits the swapped shape only.
  Array bad = GPtest::make('S', {4, 2});
  EXPECT_EQ(GPtest::evaluate("rotateRA", {img.get(), angle.get()}, bad.get()), GP_SHAPE);
}

TEST(GPdispatch, FailedKernelLeavesAConvertedDestinationUnchanged) {
  KernelSwap swap("add");
  gSeen = {};
  gSeen.delegate = [](GPnode*) -> int32_t { return GP_NO_LAYOUT; };
  swap.set(5, spyKernel);
  Array a = GPtest::make('S', {2}, {1, 2});
  Array b = GPtest::make('s', {2}, {3, 4});
  Array c = GPtest::make('C', {2}, {9, 8});
  EXPECT_EQ(GPtest::evaluate("add", {a.get(), b.get()}, c.get()), GP_NO_LAYOUT);
  EXPECT_EQ(c->status, GP_NO_LAYOUT);
  EXPECT_EQ(GPtest::values(c.get()), (std::vector<double>{9, 8}));
}

TEST(GPdispatch, MissingKernelsAndBadTables) {
  Array a = GPtest::make('S', {2}, {1, 2});
  Array d = GPtest::empty('S', {2});
  // A slot that no family has filled.
  KernelSwap swap("reSizeNN");
  std::vector<GPkernel> none(11, nullptr);
  ASSERT_EQ(GPregisterKernels("reSizeNN", none.data(), 11), 0);
  EXPECT_EQ(GPtest::evaluate("reSizeNN", {a.get()}, d.get()), GP_BAD_ARGUMENT);
  EXPECT_EQ(GPtest::evaluate("noSuchOperation", {a.get()}, d.get()), GP_BAD_ARGUMENT);
  EXPECT_EQ(GPtest::evaluate("convert", {a.get(), a.get()}, d.get()), GP_BAD_ARGUMENT);
  EXPECT_EQ(GPregisterKernels("reSizeNN", none.data(), 10), GP_BAD_ARGUMENT);
  EXPECT_EQ(GPregisterKernels("noSuchOperation", none.data(), 11), GP_BAD_ARGUMENT);
  EXPECT_EQ(GPselectKernel(nullptr, nullptr), GP_BAD_ARGUMENT);
  EXPECT_EQ(GPevaluate(nullptr), GP_NULL_GRAPH);
  GPkernelTable bad = *GPkernelTableOf("convert");
  bad.mode = 3;
  GPnode n;
  EXPECT_EQ(GPselectKernel(&bad, &n), GP_BAD_MODE);
  EXPECT_EQ(GPdispatch(&bad, &n), GP_BAD_MODE);
}

TEST(GPdispatch, LutCheckNeedsTheWholeSourceRange) {
  Array lut = GPtest::make('C', {4096});
  Array src = GPtest::make('S', {4, 4});
  Array dst = GPtest::make('C', {4, 4});
  EXPECT_EQ(GPtest::evaluate("reSizeLutNN", {lut.get(), src.get()}, dst.get()), GP_SHAPE);
  // The check runs before the kernel slot is looked at: with 65536 entries only the empty slot fails.
  KernelSwap swap("reSizeLutNN");
  gSeen = {};
  swap.set((0 * 4 + 1) * 2 + 0, spyKernel);  // LUT C, source S, destination C
  Array full = GPtest::make('C', {65536});
  EXPECT_EQ(GPtest::evaluate("reSizeLutNN", {full.get(), src.get()}, dst.get()), 0);
  EXPECT_EQ(gSeen.calls, 1);
  // 'l' is not a listed source type: it would be converted to the promotion of the list ('i'), which is
  // not listed either, so no kernel is called.
  gSeen = {};
  Array wide = GPtest::make('l', {4, 4});
  Array lutL = GPtest::make('L', {2});
  Array dstL = GPtest::make('L', {4, 4});
  EXPECT_EQ(GPtest::evaluate("reSizeLutNN", {lutL.get(), wide.get()}, dstL.get()), GP_BAD_ARGUMENT);
  EXPECT_EQ(gSeen.calls, 0);
}

TEST(GPdispatch, ModeZeroIndexIsMostSignificantFirst) {
  KernelSwap swap("lookupTableOffset");
  gSeen = {};
  // source c (2), LUT S (1), parameters l (0), destination L (0): ((2 x 3 + 1) x 1 + 0) x 3 + 0 = 21
  gSeen.delegate = swap.original(21);
  swap.set(21, spyKernel);
  Array src = GPtest::make('c', {3}, {-1, 0, 1});
  Array lut = GPtest::make('S', {4}, {10, 20, 30, 40});
  Array par = GPtest::make('l', {1}, {1});
  Array dst = GPtest::make('L', {3});
  EXPECT_EQ(GPtest::evaluate("lookupTableOffset", {src.get(), lut.get(), par.get()}, dst.get()), 0);
  EXPECT_EQ(gSeen.calls, 1);
  EXPECT_EQ(GPtest::values(dst.get()), (std::vector<double>{10, 20, 30}));
}

TEST(GPdispatch, UnsetAndUnconvertibleInputs) {
  Array src(new GParray(GP_TYPE_UNSET, {2}));
  Array dst = GPtest::make('C', {2});
  EXPECT_EQ(GPtest::evaluate("convert", {src.get()}, dst.get()), GP_UNSET_INPUT);
  Array fresh(new GParray(2));
  EXPECT_EQ(GPtest::evaluate("convert", {fresh.get()}, dst.get()), GP_UNSET_INPUT);
  Array bytes(new GParray(GP_TYPE_b, {2}));
  EXPECT_EQ(GPtest::evaluate("convert", {bytes.get()}, dst.get()), GP_BAD_ARGUMENT);
  EXPECT_EQ(GPtest::evaluate("convert", {nullptr}, dst.get()), GP_NO_ARRAY);
}

// Builds the node of an operation with a destination operand that has no array, dispatches it and hands
// back what the evaluator made for that operand.
Array dispatchWithoutDestination(const char* op, std::initializer_list<GParray*> inputs, int32_t* status) {
  GPoperand* out = GPopArrays(op, inputs);
  GPnode* n = out->producer();
  *status = GPdispatch(n->table, n);
  Array result(out->array);
  for (GPoperand* in : n->inputs) delete in;
  delete n;
  delete out;
  return result;
}

TEST(GPdispatch, FrameListsRunFrameByFrame) {
  Array list = GPtest::frameList({GPtest::make('S', {2}, {1, 2}).release(), GPtest::make('S', {2}, {3, 4}).release(),
                                  GPtest::make('S', {2}, {5, 6}).release()});
  int32_t status = -1;
  Array result = dispatchWithoutDestination("convert", {list.get()}, &status);
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(result && result->isFrameList());
  EXPECT_EQ(result->ownership, 2);
  ASSERT_EQ(result->frameCount(), 3);
  for (int i = 0; i < 3; ++i) {
    GParray* f = result->frame(i);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->rank, 1);
    EXPECT_EQ(f->dims[0], 2);
    EXPECT_EQ(GPtest::values(f), (std::vector<double>{2.0 * i + 1, 2.0 * i + 2}));
  }

  // Into a caller's list of three typed frames.
  Array dst = GPtest::frameList({GPtest::empty('C', {2}).release(), GPtest::empty('C', {2}).release(),
                                 GPtest::empty('C', {2}).release()});
  EXPECT_EQ(GPtest::evaluate("convert", {list.get()}, dst.get()), 0);
  EXPECT_EQ(GPtest::values(dst->frame(2)), (std::vector<double>{5, 6}));
  EXPECT_EQ(dst->frame(2)->type, GP_TYPE_C);

  // Through an intermediate node whose result has no array: a frame list made by the evaluator.
  Array empty3(GParray::frameList(3));
  GPoperand* inner = GPopConvert(list.get());
  EXPECT_EQ(empty3->assignFrom(GPopConvert(inner))->status, 0);
  ASSERT_TRUE(empty3->frame(1));
  EXPECT_EQ(GPtest::values(empty3->frame(1)), (std::vector<double>{3, 4}));

  Array two = GPtest::frameList({GPtest::empty('C', {2}).release(), GPtest::empty('C', {2}).release()});
  EXPECT_EQ(GPtest::evaluate("convert", {list.get()}, two.get()), GP_SHAPE);
}

TEST(GPdispatch, ChecksGiveTheirStatuses) {
  Array img = GPtest::make('C', {3, 2});
  Array wrong = GPtest::make('C', {4, 4});
  EXPECT_EQ(GPtest::evaluate("convert", {img.get()}, wrong.get()), GP_SHAPE);
  EXPECT_EQ(GPtest::evaluate("lookupTableOffset", {img.get(), nullptr, nullptr}, wrong.get()), GP_NO_ARRAY);
  Array lut = GPtest::make('C', {256});
  // "lookupTable": the higher-rank operand is the source and shapes the destination.
  EXPECT_EQ(GPtest::evaluate("lookupTable", {lut.get(), img.get()}, wrong.get()), GP_SHAPE);
  Array good = GPtest::make('C', {3, 2});
  EXPECT_EQ(GPtest::evaluate("lookupTable", {lut.get(), img.get()}, good.get()), 0);
}

}  // namespace
