// Object-level functions of the image library: allocation, assignment, copies with resampling, sub-image
// views, quarter turns, mirrors, slices, frame data and sizes of named objects.
//
// Each function selects the objects' arrays (GPselectedArray), builds one operation node and evaluates it
// into the destination. Status: 0 for success, else a GP status; a read-only destination gives 12, an
// object without array -271.
#pragma once

#include <cstdint>

#include "GPobject.h"

// The letter value that allocates frames without arrays.
inline constexpr int32_t GP_LETTER_NONE = 256;

// Gives the object an array of size0 x size1 x size2 (rank 3 when size2 != 0, else 2 when size1 != 0,
// else 1) per frame, of the type letter ('C', 'D'/'d', 'F'/'f', 'I', 'L', 'S', 'X'/'x', 'c', 'i', 'l',
// 's'; GP_LETTER_NONE: no arrays). Several frames, and kinds 1020, 1030 and 1040, get a frame list; a ROI
// object gets ROI records of that grid. A one-element array receives fill; kind 1070 is zeroed.
// -143 null/read-only object, frames <= 0 or an unknown letter; -191 the object has an array; 9 no memory.
int32_t GPallocate(GPobject* object, int32_t size0, int32_t size1, int32_t size2, int32_t frames,
                   int32_t letter, double fill = 0.0);
// Writes the source's single value into every element of the destination (11: several source frames).
int32_t GPassign(GPobject* source, GPobject* destination);
// Copies the source into the destination: same shapes convert; otherwise the source is resampled into the
// top-left region of the destination that keeps its aspect ratio (interpolation codes as GPreSize).
int32_t GPcopy(GPobject* source, GPobject* destination, int32_t interpolation);
// Makes the destination (which must have no array) a view of the rectangle between two 1-based corners of
// the source; writing the view writes the source. The corner objects are left as they are. A view one
// column wide keeps both axes (1 x rows); one row wide it is one-dimensional.
int32_t GPsubImage(GPobject* firstCorner, GPobject* lastCorner, GPobject* source, GPobject* destination);
// "rotateRA" of the source by the angle (degrees, a multiple of 90) into the destination.
int32_t GProtateRA(GPobject* angle, GPobject* source, GPobject* destination);
int32_t GPmirrorHor(GPobject* source, GPobject* destination);
int32_t GPmirrorVer(GPobject* source, GPobject* destination);
// Views of slices first..last (1-based, either order; both 0: all) along axis (1-based) of every source
// frame, as the destination's frames. The destination must have no array; it is freed on failure.
int32_t GPslice(GPobject* source, GPobject* destination, int32_t axis, int32_t first, int32_t last);

// Region views of arrays: for a plain source, the view between start and end (0-based, one value per
// axis, any numeric type, clamped to 0..INT32_MAX); for a frame-list source one view per frame (start and
// end per frame when they are frame lists, else shared); for a plain source and frame-list corners one
// view per corner pair. *view receives the new view or frame list of views (the caller destroys it with
// GPdestroyFrameList). -15 missing argument, -159 a frame-list start with a plain end, -239 shapes.
// keepColumns as for GPnewRegionView.
int32_t GPregionView(GParray* source, GParray* start, GParray* end, GParray** view, bool keepColumns = false);

// Frame n (1-based) of the object uses the caller's buffer (not copied, never freed): 1, or 0 when there
// is no such frame.
int32_t GPattachFrameData(GPobject* object, int32_t frame, void* buffer);
// Data of the first selected frame (allocated when absent) / of frame n (1-based); null when there is none.
void* GPgetData(GPobject* object);
void* GPgetFrameData(GPobject* object, int32_t frame);

// Size of axis k of the object's first plain array (1 beyond its rank); a ROI object answers its grid.
// 0 for a missing object or array.
int32_t GPgetDim(GPobject* object, int32_t k);
inline int32_t GPgetSizeX(GPobject* object) { return GPgetDim(object, 0); }
inline int32_t GPgetSizeY(GPobject* object) { return GPgetDim(object, 1); }
inline int32_t GPgetSizeZ(GPobject* object) { return GPgetDim(object, 2); }
// Size of axis k of frame n (1-based); 0 when the frame is missing.
int32_t GPgetFrameDim(GPobject* object, int32_t frame, int32_t k);
inline int32_t GPgetFrameSizeX(GPobject* object, int32_t frame) { return GPgetFrameDim(object, frame, 0); }
inline int32_t GPgetFrameSizeY(GPobject* object, int32_t frame) { return GPgetFrameDim(object, frame, 1); }
// 0 without array, the slot count of a frame list, else 1.
int32_t GPgetFrameCount(GPobject* object);
// Letter of the element type of the first plain array; 'u' without array.
char GPgetTypeLetter(GPobject* object);

// ROI records: a frame list of (start runs, end runs, grid dims): run starts and ends are frame lists of
// 'l' vectors of the grid's rank, the grid dims an 'I' vector. Null run slots: a record without runs.
// GPisRoiRecord (beside GPobject) tells whether an array is one.
GParray* GPnewRoiRecord(int32_t rank, const int32_t* gridDims);
// A frame list of ROI records (the array of a ROI object, or a selection of several of its frames).
bool GPisRoiList(GParray* a);
int32_t GProiRank(GParray* record);
int32_t GProiDim(GParray* record, int32_t k);  // 1 beyond the rank
// Whether the array's dims equal the record's grid dims.
bool GPsameRoiGrid(GParray* record, GParray* array);
