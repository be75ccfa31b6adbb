// Object-level statistics of the image library: extrema with their positions, moments (power sums),
// differences and LUT application; regions of interest made from masks, views of the image elements
// inside a ROI, and running a function once per frame.
//
// Status: 0 for success, else a GP status (negative from the evaluation, positive from the object layer);
// a read-only output gives 12, an object without array -271.
#pragma once

#include <cstdint>

#include "GPobject.h"

// Operation "lookupTable": `second` is the source and `first` the LUT.
int32_t GPlookupTable(GPobject* first, GPobject* second, GPobject* destination);
// destination = a - b ("sub").
int32_t GPsub(GPobject* a, GPobject* b, GPobject* destination);

// Largest and smallest value of the image, and the 1-based coordinates of the first element holding each.
// `value` (optional) receives the maximum when it holds one element, else (maximum, minimum) in its first
// two elements; `maxCoords` and `minCoords` (optional) need one element per image axis. A restriction of
// kind 1040 counts only the elements inside that ROI; one of kind 1080 supplies a mask (non-zero counts);
// others are ignored. Several image frames are done frame by frame (the outputs' frames in step).
int32_t GPextrema(GPobject* image, GPobject* value, GPobject* maxCoords, GPobject* minCoords,
                  GPobject* restriction = nullptr);
// GPextrema inside a ROI object (1: the ROI selects several frames where one is needed).
int32_t GPextremaRoi(GPobject* image, GPobject* value, GPobject* maxCoords, GPobject* minCoords, GPobject* roi);

// Power sums of the image into the destination ('d' vector of B elements: count, sum, sum of squares, ...).
// A frame-list image with a plain destination sums over all its frames.
int32_t GPmoments(GPobject* image, GPobject* destination);
// Adds the power sums of every frame of the image to the destination.
int32_t GPmomentsAccumulate(GPobject* image, GPobject* destination);

// Turns each mask frame (non-zero: inside) into the runs of a ROI record of the ROI object, which must be
// of kind 1040 (14), writable (12), without array (8) and empty (-143). Masks of rank 1 and 2 only (-159).
// On failure the ROI object is freed.
int32_t GPmaskToRoi(GPobject* mask, GPobject* roi);
// A new object whose array holds region views of exactly the image elements inside the ROI: per ROI frame
// (single image frame) or per image frame, a frame list of one view per run (a list of one entry is
// unwrapped). A ROI drawn on another grid is mapped onto the image's first. The image cannot be freed
// while the result exists; freeing the result frees only the views. Null on failure, GPlastError tells
// why.
GPobject* GProiView(GPobject* image, GPobject* roi);
// Maps the runs of the source ROI onto the grids of the destination ROI (allocated, without runs).
int32_t GPresampleRoi(GPobject* source, GPobject* destination);

// The maximum and the minimum of an extrema record as doubles.
double GPextremaMax(GParray* record);
double GPextremaMin(GParray* record);
