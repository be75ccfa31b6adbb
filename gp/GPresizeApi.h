// Object-level resizes of the image library: a region of an image through the display LUT into the 8-bit
// or 32-bit display image, a window of a scaled frame, plain resizes by interpolation code, and the
// separable resize of volumes.
//
// Interpolation code: below 32 it is the method m; 32 added asks for interpolation while shrinking.
// Methods: 0 (and above 7) nearest neighbour, 1 and 2 bilinear, 3 quantised bilinear, 4 and 5 bicubic,
// 6 and 7 cubic spline. Shrinking on both axes turns the method into 0 (code below 32) or 3.
//
// Regions travel to the kernels in a temporary parameter object ("ParametersGP", eight 'l' values).
// Corner and size objects hold two values (column, row) in their first frame.
#pragma once

#include <cstdint>

#include "GPobject.h"

// The method of a code for a region of srcW x srcH shown in dstW x dstH.
int32_t GPresizeMethod(int32_t code, int64_t srcW, int64_t srcH, int64_t dstW, int64_t dstH);

// Resamples the region of the source between the corners (0-based; none: the whole source) to the
// destination's size, or, with a first corner and a nominal size, shows the window at the first corner
// of the source scaled to the nominal size; every value + offset goes through the LUT.
int32_t GPreSizeLut(GPobject* lut, GPobject* source, GPobject* destination, GPobject* firstCorner,
                    GPobject* lastCorner, GPobject* nominalSize, int32_t code, int32_t offset);
// The window of the source scaled to `size` whose first column and row are the first corner.
int32_t GPreSizeFrame(GPobject* source, GPobject* destination, GPobject* firstCorner, GPobject* size,
                      int32_t code);
// Resizes the source into the destination; a first corner (code 0 only) selects a region given by the last
// corner, or the window of the source scaled to `size`. Volumes go through GPreSize3D.
int32_t GPreSize(GPobject* source, GPobject* destination, GPobject* firstCorner, GPobject* lastCorner,
                 GPobject* size, int32_t code);
inline int32_t GPreSizeSimple(GPobject* source, GPobject* destination, int32_t code) {
  return GPreSize(source, destination, nullptr, nullptr, nullptr, code);
}
// Separable resize of a volume: columns and planes first, then columns and rows.
int32_t GPreSize3D(GPobject* source, GPobject* destination, int32_t method);
