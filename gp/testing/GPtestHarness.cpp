/*
 * Turns literal values into owned arrays and evaluates one operation node on them. Doubles reach
 * the element type through the library's own convert operation, so tests of other operations
 * depend on convert too.
 */
#include "GPtestHarness.h"

#include <cstring>

namespace GPtest {

Array make(char letter, std::initializer_list<int32_t> dims) {
  Array a(new GParray(GPtypeFromLetter(letter), dims));
  if (void* p = a->dataAny(0, nullptr)) std::memset(p, 0, size_t(a->elementCount(a->rank) * a->elementSize()));
  return a;
}

Array empty(char letter, std::initializer_list<int32_t> dims) { return Array(new GParray(GPtypeFromLetter(letter), dims)); }

Array make(char letter, std::initializer_list<int32_t> dims, std::initializer_list<double> v) {
  Array a = make(letter, dims);
  GParray src(GP_TYPE_d, a->rank, a->dims);
  double* d = src.dataDouble();
  int64_t n = src.elementCount(src.rank), i = 0;
  for (double x : v)
    if (i < n) d[i++] = x;
  // Missing values become zero and surplus ones are dropped: three elements given {1, 2} hold 1,
  // 2, 0.
  for (; i < n; ++i) d[i] = 0.0;
  a->assignFrom(GPopConvert(&src));
  return a;
}

Array frameList(std::vector<GParray*> frames) {
  Array l(GParray::frameList(int32_t(frames.size())));
  GParray** slots = l->framePointers();
  for (size_t i = 0; i < frames.size(); ++i) slots[i] = frames[i];
  return l;
}

std::vector<double> values(GParray* a) { return GPelementsAsDoubles(a); }

int32_t evaluate(const char* operation, std::initializer_list<GParray*> inputs, GParray* dest) {
  if (!dest) return GP_BAD_ARGUMENT;
  GPoperand* root = GPopArrays(operation, inputs);
  // The refusal is stored in dest too, so the returned value and dest->status agree.
  if (!root) return dest->status = GP_BAD_ARGUMENT;
  return dest->assignFrom(root)->status;
}

}  // namespace GPtest
