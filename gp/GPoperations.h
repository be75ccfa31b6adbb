// The operations of the library: their kernel tables, check passes and node constructors, and the
// registration point through which kernel families outside this library fill their table slots.
//
// A kernel family is written once as a template over type codes (GPelementType<Code> gives the C++
// element) and instantiated in the order of its table: mode 1 tables list x d f l L i I s S c C
// (GP_TABLE_TYPES_11) or d f l L i I s S c C (GP_TABLE_TYPES_10); mode 0 tables index their
// combinations with the first operand most significant. A kernel:
//   int32_t k(GPnode* n) {
//     GParray* src = GPinputArray(n, 0);      // GPlistNth(n->inputs, 0)->array
//     GParray* dst = GPoutputArray(n, 0);
//     if (!src) return GP_NO_INPUT; if (!dst) return GP_NO_OUTPUT;
//     T* s = src->typedData<T>();             // or dataUShort() ...; null -> GP_NO_MEMORY
//     T* row = dst->typedData<T>(); row = dst->step(1, row);   // next row, views included
//     ...
//   }
// Families outside this library fill their slots through GPregisterKernels, once, from the start-up call
// of their library (GPstartKernels of gp/kernels), before the first evaluation and before any thread
// evaluates; only tests change slots afterwards. Empty slots make their nodes fail with -143.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "GPnode.h"

struct GPoperation {
  const char* name;
  GPkernelTable* table;
  GPcheck check;
  int32_t inputCount;  // inputs of the node; optional ones left out are operands without array
};

// The operation of that name, or null.
const GPoperation* GPfindOperation(const char* name);
const GPkernelTable* GPkernelTableOf(const char* name);
// Every operation, for listing; *count receives their number.
const GPoperation* GPoperations(int32_t* count);

// Fills the kernel slots of an operation: `count` must equal the table's kernel count (mode 1: one per
// type of T in table order; mode 0: one per combination, first operand most significant). A null
// entry leaves its slot empty. Returns 0, or -143 for an unknown operation or a wrong count. Kernels whose
// slot is empty make their node fail with -143. Registering again replaces the slots.
int32_t GPregisterKernels(const char* operation, const GPkernel* kernels, int32_t count);

// A node of the operation with these input operands (null or left out: an operand without array);
// returns its new output operand, or null for an unknown operation or too many inputs.
GPoperand* GPopNode(const char* operation, std::initializer_list<GPoperand*> inputs);
// The same with arrays, each wrapped into a new operand (taking a reference); null leaves an input out.
GPoperand* GPopArrays(const char* operation, std::initializer_list<GParray*> inputs);
GPoperand* GPopConvert(GParray* source);
GPoperand* GPopConvert(GPoperand* source);
// An operand holding a new one-element array of the type (ownership 0, freed with the graph) whose
// value is v converted by the convert rules.
GPoperand* GPconstantOperand(int32_t type, double v);

// Element i (storage offset from the data pointer) of an array read as a double by its type; 0 for
// types without a value.
double GPelementAsDouble(GParray* a, int64_t i);
// Every element of a plain array in storage-walk order (views included), as doubles; empty without data.
std::vector<double> GPelementsAsDoubles(GParray* a);

// A new extrema record of the rank: a frame list of the maximum and the minimum (one element each, type
// set by the kernel), then the 0-based coordinates of the first maximum and of the first minimum ('l',
// rank values).
GParray* GPnewExtremaRecord(int32_t rank);
