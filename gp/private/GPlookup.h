// Object-level entry of the one-pass display LUT: values + offset, clamped into the LUT, stored into the
// destination ("lookupTableOffset").
#pragma once

#include <cstdint>

#include "GPobject.h"

// Maps the source's selected array through the LUT with the offset into the destination's array.
// -143 for a missing argument, 12 for a read-only destination, -271 for an object without array;
// otherwise the evaluation's status.
int32_t GPlookupTableOffset(GPobject* source, GPobject* lut, GPobject* destination, int32_t offset);
