// Statistics of the displayed values inside a region (or over a whole image) of one or several
// frames, computed through the image library; and the mask-to-region step they use.
#pragma once

#include <cstdint>

#include "GRtypes.h"

struct GPobject;
class CGRcore;
class CZVframe;

struct ZVroiStatistics {
  double min = 0;
  double max = 0;
  double mean = 0;
  double sum = 0;
  double stdDev = 0;
  uint32_t pixelCount = 0;
  // False when the deviation could not be computed: it is then shown as not available.
  bool stdDevAvailable = true;
};

// How a frame's stored values show in a unit mode: displayed = scale x stored + intercept. The SUV
// modes scale the modality value (slope x stored + intercept) as a whole. False without a modality
// LUT, with a table LUT, or when the SUV is not available.
bool ZVdisplayTransform(CZVframe* frame, int mode, double* scale, double* intercept);

// Fills `roi` (an empty object of kind 1040) with the pixels of `regions[0..k-1]`, one frame each, on
// a grid of w x h. A pixel belongs to a region when its centre lies inside (GRregion::ContainsPixel).
// 0, or: -143 a missing argument or zero size, 14 not a region object, 12 read-only, 8 already built,
// or the library's status (the region object is then freed).
int32_t ZVbuildRoiMask(const GRregion* regions, int32_t k, int32_t w, int32_t h, GPobject* roi);

// Statistics of `image` (kind 1050, one or several frames of equal size) inside `region`, or of the
// whole image for a null region; displayed value = scale x stored + intercept. The frames are taken
// one at a time (a second pass gives the deviation); the image's frame selection is restored.
// 1 on success, 0 on failure (missing or empty region, a region outside the image, a library failure,
// a scale that is not a number).
int ZVcomputeRoiStatistics(const GRregion* region, GPobject* image, double scale, double intercept,
                           ZVroiStatistics* out);
// The same inside the region of an annotation (null: the whole image).
int ZVcomputeRoiStatistics(const CGRcore* annotation, GPobject* image, double scale, double intercept,
                           ZVroiStatistics* out);
