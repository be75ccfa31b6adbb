// The histogram of a frame's displayed values (stored values through the modality LUT) over a value
// range, for the LUT-correction bar's histogram bars.
#pragma once

#include <vector>

class CZVframe;

// `bins` equal cells over low..high (inclusive); values outside the range are not counted. False, and
// `out` empty, without pixels, for colour pixels or an empty range.
bool ZVframeHistogram(CZVframe* frame, float low, float high, int bins, std::vector<float>& out);
