// Helpers of the resize kernel tests: registration, typed images, evaluation through the dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "GPresizeCommon.h"
#include "GPresizeKernels.h"
#include "GPtestHarness.h"

namespace rtest {

using GPtest::Array;

inline void registerOnce() {
  static const int32_t r = GPstartKernels();
  ASSERT_EQ(r, 0);
}

class Resize : public ::testing::Test {
 protected:
  void SetUp() override { registerOnce(); }
  void TearDown() override { GPresize::failScratchAllocation(0); }
};

// An image of the type letter, w x h (rank 2; h < 0 gives rank 1), filled in storage order.
template <class T>
Array image(char letter, int32_t w, int32_t h, const std::vector<T>& v) {
  Array a = h < 0 ? GPtest::make(letter, {w}) : GPtest::make(letter, {w, h});
  T* p = a->typedData<T>();
  const int64_t n = a->elementCount(a->rank);
  for (int64_t i = 0; i < n && i < int64_t(v.size()); ++i) p[i] = v[size_t(i)];
  return a;
}

// An array of the type letter and dims from doubles, converted by the library's convert rules.
inline Array fromDoubles(char letter, std::initializer_list<int32_t> dims, const std::vector<double>& v) {
  Array d = GPtest::make('d', dims);
  double* p = d->dataDouble();
  const int64_t n = d->elementCount(d->rank);
  for (int64_t i = 0; i < n && i < int64_t(v.size()); ++i) p[i] = v[size_t(i)];
  Array a = GPtest::make(letter, dims);
  a->assignFrom(GPopConvert(d.get()));
  return a;
}

// A destination of w x h filled with one value.
template <class T>
Array filled(char letter, int32_t w, int32_t h, T value) {
  Array a = h < 0 ? GPtest::make(letter, {w}) : GPtest::make(letter, {w, h});
  T* p = a->typedData<T>();
  const int64_t n = a->elementCount(a->rank);
  for (int64_t i = 0; i < n; ++i) p[i] = value;
  return a;
}

template <class T>
std::vector<T> elements(GParray* a) {
  T* p = a->typedData<T>();
  return std::vector<T>(p, p + a->elementCount(a->rank));
}

// A full identity-like LUT of n entries: entry k = k * mul + add (in the entry type).
template <class L>
Array lut(char letter, int32_t n, int64_t mul = 1, int64_t add = 0) {
  Array a = GPtest::make(letter, {n});
  L* p = a->typedData<L>();
  for (int32_t k = 0; k < n; ++k) p[k] = static_cast<L>(int64_t(k) * mul + add);
  return a;
}

inline int32_t run(const char* op, GParray* src, GParray* dst) { return GPtest::evaluate(op, {src}, dst); }
inline int32_t runLut(const char* op, GParray* table, GParray* src, GParray* dst) {
  return GPtest::evaluate(op, {table, src}, dst);
}

// Calls a kernel directly with a hand-built node (to reach the kernel's own checks).
inline int32_t callKernel(GPkernel k, std::initializer_list<GParray*> inputs, GParray* output) {
  GPnode node;
  std::vector<GPoperand*> ops;
  for (GParray* a : inputs) {
    GPoperand* o = new GPoperand;
    o->array = a;
    ops.push_back(o);
    node.inputs.push_back(o);
  }
  GPoperand* out = new GPoperand;
  out->array = output;
  node.outputs.push_back(out);
  const int32_t r = k(&node);
  for (GPoperand* o : ops) delete o;
  delete out;
  return r;
}

// Position of a type letter in the plain tables (x d f l L i I s S c C).
inline int32_t plainIndex(char letter) { return int32_t(std::string("xdflLiIsScC").find(letter)); }

}  // namespace rtest
