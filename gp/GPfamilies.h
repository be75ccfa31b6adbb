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
