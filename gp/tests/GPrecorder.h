// Test kernels that record which operation a node ran and with which parameter vector, put in place of
// the kernels of chosen operations for the life of a Recorders object.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GPoperations.h"

namespace GPrecord {

struct Call {
  std::string op;
  std::vector<int32_t> params;  // the first 'l' input of more than two elements, or of one
  std::vector<int32_t> inputTypes;
  int32_t outW = -1, outH = -1;
};

inline std::vector<Call>& calls() {
  static std::vector<Call> c;
  return c;
}

inline int32_t recordKernel(GPnode* n) {
  Call c;
  c.op = n->name;
  for (GPoperand* in : n->inputs) {
    GParray* a = in ? in->array : nullptr;
    c.inputTypes.push_back(a ? a->type : -1);
    if (a && a->type == GP_TYPE_l && c.params.empty() && a->elementCount(a->rank) != 2) {
      const int32_t* p = a->dataLong();
      c.params.assign(p, p + a->elementCount(a->rank));
    }
  }
  if (GParray* d = GPoutputArray(n, 0)) {
    c.outW = d->dim(0);
    c.outH = d->dim(1);
  }
  calls().push_back(c);
  return 0;
}

// Puts recordKernel into every slot of the operations; the previous kernels come back at destruction.
class Recorders {
 public:
  explicit Recorders(const std::vector<const char*>& ops) {
    calls().clear();
    for (const char* op : ops) {
      const GPkernelTable* t = GPkernelTableOf(op);
      saved_.push_back({op, std::vector<GPkernel>(t->kernels, t->kernels + t->kernelCount)});
      std::vector<GPkernel> rec(size_t(t->kernelCount), &recordKernel);
      EXPECT_EQ(GPregisterKernels(op, rec.data(), int32_t(rec.size())), 0);
    }
  }
  ~Recorders() {
    for (auto& s : saved_) GPregisterKernels(s.first, s.second.data(), int32_t(s.second.size()));
  }

 private:
  std::vector<std::pair<const char*, std::vector<GPkernel>>> saved_;
};

inline std::vector<const char*> resizeOps() {
  return {
    "reSizeNN", "reSizeBL", "reSizeBLI", "reSizeBC", "reSizeCS", "reSizeLutNN", "reSizeLutBL", "reSizeLutBLI",
    "reSizeLutOffsetNN", "reSizeLutOffsetBC", "reSizeLutOffsetBL", "reSizeLutOffsetBLI", "reSizeLutOffsetCS",
    "reSizeFrameNN", "reSizeSubBLI", "lookupTableOffset"};
}

}  // namespace GPrecord
