// Shows the graphic and text objects of a presentation state through the annotation shapes. The
// annotations made are marked as coming from a presentation state: they are drawn, never hit.
#pragma once

#include <string>
#include <vector>

#include "GRshapes.h"

class CGRmanager;
class DCODgraphicAnnotationList;
class DCODpresentationState;

// The colour a graphic layer recommends (its RGB value when given, else its grey value), or
// `fallback` when the layer is missing or recommends nothing.
GRcolor GRlayerColor(const DCODpresentationState* state, const std::string& layer, GRcolor fallback);
// Adds one annotation per graphic object (a point per point of a POINT graphic) and per text object of
// the list, for the given frames of an image of width x height. DISPLAY units are fractions of the
// image. Each annotation takes the colour its layer in `state` recommends, else `color`. The
// annotations made, in order.
std::vector<CGRcore*> GRaddPresentationStateGraphics(CGRmanager* manager, const DCODgraphicAnnotationList* list,
                                                     const GRframeIndexList& keys, int32_t width, int32_t height,
                                                     GRcolor color, const DCODpresentationState* state = nullptr);
// Every annotation list of the state (all its images and frames).
std::vector<CGRcore*> GRaddPresentationState(CGRmanager* manager, const DCODpresentationState* state,
                                             const GRframeIndexList& keys, int32_t width, int32_t height,
                                             GRcolor color);
