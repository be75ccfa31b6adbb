// The resampling kernel families of the library: plain resizes by nearest neighbour, bilinear,
// quantised bilinear, bicubic and cubic spline interpolation, and the resizes through a LUT.
#pragma once

#include <array>
#include <cstdint>

#include "GPnode.h"

// The start-up call of this library: fills every kernel slot of the resize families (the plain, LUT and
// offset LUT resizes, the latter built for this processor) exactly once. Every program that evaluates
// graphs calls it before its first evaluation and before it starts threads; later calls only return the
// first call's status (0, or the first failing registration's). A static library gives nothing before
// main(): without this call the slots stay empty and their nodes fail with -143.
int32_t GPstartKernels();

// Fills the kernel slots of "reSizeNN", "reSizeBL", "reSizeBLI", "reSizeBC", "reSizeCS", "reSizeLutNN",
// "reSizeLutBL" and "reSizeLutBLI". Idempotent; 0, or the first failing registration's status. Part of
// GPstartKernels; called alone by tests only.
int32_t GPregisterResizeKernels();

// The families in the order of their tables (x, d, f, l, L, i, I, s, S, c, C; the bicubic and spline
// tables without x; the LUT tables by (LUT, source, destination) position).
extern const std::array<GPkernel, 11> GPresizeNNKernels;
extern const std::array<GPkernel, 11> GPresizeBLKernels;
// The quantised bilinear kernels for s, S, c, C (the "reSizeBLI" table takes the bilinear kernels for the
// other types).
extern const std::array<GPkernel, 4> GPresizeQuantisedKernels;
extern const std::array<GPkernel, 10> GPresizeBCKernels;
extern const std::array<GPkernel, 10> GPresizeCSKernels;
extern const std::array<GPkernel, 16> GPresizeLutNNKernels;
extern const std::array<GPkernel, 16> GPresizeLutBLKernels;
extern const std::array<GPkernel, 16> GPresizeLutBLIKernels;
