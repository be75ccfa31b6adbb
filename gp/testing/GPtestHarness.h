// Helpers for tests of the library and of its kernel families: typed arrays from literal values, reading
// elements back in walk order (views respected), and the evaluation of one node of a named operation.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "GPblockWalk.h"
#include "GPoperations.h"

namespace GPtest {

struct ArrayDeleter {
  void operator()(GParray* a) const { GPdestroyFrameList(a); }
};
// Owns an array (and, for a frame list, its frames).
using Array = std::unique_ptr<GParray, ArrayDeleter>;

// A compact array of the type letter ("xdfLIliSsCc") and dims, its elements allocated and zero.
Array make(char letter, std::initializer_list<int32_t> dims);
// The same, filled in storage order with values converted from double by the convert rules.
Array make(char letter, std::initializer_list<int32_t> dims, std::initializer_list<double> values);
// The same, filled bit for bit with elements of the C++ type of the letter.
template <class T>
Array makeTyped(char letter, std::initializer_list<int32_t> dims, std::initializer_list<T> values) {
  Array a = make(letter, dims);
  T* p = a->typedData<T>();
  int64_t i = 0;
  for (T v : values)
    if (i < a->elementCount(a->rank)) p[i++] = v;
  return a;
}
// An array of dims and type whose elements have no storage yet (as a caller's fresh destination).
Array empty(char letter, std::initializer_list<int32_t> dims);
// A frame list owning the given frames.
Array frameList(std::vector<GParray*> frames);

// Every element in walk order (block by block, through the neighbour steps), as double (real part of
// complex elements).
std::vector<double> values(GParray* a);
// Every element in walk order, bit for bit.
template <class T>
std::vector<T> typedValues(GParray* a) {
  std::vector<T> out;
  T* p = a->typedData<T>();
  if (!p) return out;
  GPwalkBlocks(*a, p, [&out](T* s, int64_t n) { out.insert(out.end(), s, s + n); });
  return out;
}
// Element (x, y) of an array of rank 2 or less, reached by row steps.
template <class T>
T at(GParray* a, int32_t x, int32_t y) {
  T* row = a->typedData<T>();
  for (int32_t j = 0; j < y; ++j) row = a->step(1, row);
  return row[x];
}

// Builds one node of the named operation with the given input arrays (null: an operand without array,
// as an optional input left out), evaluates it into dest and returns the status (also dest->status).
// An unknown operation or too many inputs gives -143.
int32_t evaluate(const char* operation, std::initializer_list<GParray*> inputs, GParray* dest);

}  // namespace GPtest
