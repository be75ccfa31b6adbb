// Orientation of images of the library: quarter turns through a temporary angle object, and the eight
// display orientation states (BAorientation::applyToImage, declared with BAorientation, defined here).
#pragma once

#include <cstdint>

#include "BAorientation.h"
#include "GPobject.h"

// Turns the source by the angle (degrees, a multiple of 90) into the destination through a temporary
// angle object "AngleGP" (one 16-bit value). 1 on success, 0 on failure; *status (optional) receives the
// library's status.
int32_t GRrotateImage(GPobject* source, GPobject* destination, int32_t angle, int32_t* status = nullptr);
