// Kernel arrays of the families built into this library, filled at compile time in their own files
// (constant initialisation: usable before and during any start-up code).
#pragma once

#include <cstddef>

#include "GPnode.h"

template <size_t N> struct GPkernelSlots {
  GPkernel k[N];
};

extern GPkernelSlots<121> GPconvertKernels;
extern GPkernelSlots<10> GPlookupTableKernels;
extern GPkernelSlots<36> GPlookupTableOffsetKernels;
// Tables in x d f l L i I s S c C order (GP_TABLE_TYPES_11).
extern GPkernelSlots<11> GProtateKernels;
extern GPkernelSlots<11> GPconstantKernels;
extern GPkernelSlots<11> GPmirrorHorKernels;
extern GPkernelSlots<11> GPmirrorVerKernels;
extern GPkernelSlots<11> GPaddKernels;
extern GPkernelSlots<11> GPsubKernels;
extern GPkernelSlots<11> GPreSizeFrameNNKernels;
// (source, destination) in (C, C), (C, L), (L, C), (L, L) order.
extern GPkernelSlots<4> GPreSizeSubBLIKernels;
// Tables in d f l L i I s S c C order (GP_TABLE_TYPES_10).
extern GPkernelSlots<10> GPextremaKernels;
extern GPkernelSlots<10> GPmomentsKernels;
extern GPkernelSlots<10> GPboundKernels;
