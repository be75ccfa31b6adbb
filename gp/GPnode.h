// Operation graphs: operands, nodes, kernel tables, evaluation and kernel dispatch.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "GParray.h"

class GPnode;
using GPoperandList = std::vector<GPoperand*>;
using GPnodeList = std::vector<GPnode*>;

// A kernel: called with the node after the check pass; returns 0 or a GP status.
using GPkernel = int32_t (*)(GPnode* node);
// A node's check pass, run by the kernel selector before the kernel.
using GPcheck = int32_t (*)(GPnode* node);
// A dispatch entry of a node.
using GPentry = int32_t (*)(GPnode* node);

class GPoperand {
 public:
  GPnodeList producers;  // at most one in this system
  GPnodeList consumers;
  GParray* array = nullptr;
  int32_t visited = 0;
  int32_t done = 0;

  GPoperand() = default;
  explicit GPoperand(GParray* a) { setArray(a); }
  // Carries the array and takes a reference on it.
  void setArray(GParray* a) {
    array = a;
    if (a) a->addRef();
  }
  GPnode* producer() const { return producers.empty() ? nullptr : producers.front(); }
};

struct GPtypeList {
  int32_t count;
  const int32_t* codes;
};

// The dispatch table of one operation. Mode 1: `types` is the one list T and the kernel array has one
// entry per type of T. Mode 0: `types` points to one list per operand (inputs, then outputs) and the
// kernel of positions (p0, p1, ...) sits at ((p0 x n1 + p1) x n2 + ...). Kernel slots may be empty until
// their family registers them (GPregisterKernels).
struct GPkernelTable {
  int32_t mode;
  const GPtypeList* types;
  GPtypeList inputCodes;   // mode 1: GP_TYPE_UNSET for "the kernel's type", else a fixed type
  GPtypeList outputCodes;
  GPkernel* kernels;
  int32_t kernelCount;
};

class GPnode {
 public:
  const char* name = "";
  std::vector<GPentry> entries;
  GPentry chosen = nullptr;
  GPoperandList inputs;
  GPoperandList outputs;
  GPcheck check = nullptr;
  int32_t inputCount = 0;
  int32_t outputCount = 0;
  const GPkernelTable* table = nullptr;  // the table that the standard dispatch entry hands to GPdispatch

  void addInput(GPoperand* op);
  void addOutput(GPoperand* op);
  void addImplementation(GPentry e) {
    if (e) entries.push_back(e);
  }
  void unlink(GPoperand* op);
};

// The n-th operand of a list; null for n < 0 or past the end.
inline GPoperand* GPlistNth(const GPoperandList& list, int32_t n) {
  return (n >= 0 && size_t(n) < list.size()) ? list[size_t(n)] : nullptr;
}
inline GPoperand* GPlistNth(const GPoperandList* list, int32_t n) { return list ? GPlistNth(*list, n) : nullptr; }
// The array of input / output k of a node, null when the operand or its array is missing.
inline GParray* GPinputArray(GPnode* node, int32_t k) {
  GPoperand* op = GPlistNth(node->inputs, k);
  return op ? op->array : nullptr;
}
inline GParray* GPoutputArray(GPnode* node, int32_t k) {
  GPoperand* op = GPlistNth(node->outputs, k);
  return op ? op->array : nullptr;
}

// Runs the graph of root (prepare, run, free); the first non-zero pass result, else 0.
int32_t GPevaluate(GPoperand* root);
// Splits frame lists and runs the node through GPselectKernel.
int32_t GPdispatch(const GPkernelTable* table, GPnode* node);
// Picks the kernel for the operand types, converts operands the table lacks, checks and calls it.
int32_t GPselectKernel(const GPkernelTable* table, GPnode* node);
// The standard dispatch entry: GPdispatch with the node's table.
int32_t GPdispatchEntry(GPnode* node);

// Releases an array held by a graph: ownership 0 loses a reference and is destroyed at 0 or below
// (a frame list with the frames made by the evaluator); other ownerships are left to their owners.
void GPreleaseArray(GParray* a);
