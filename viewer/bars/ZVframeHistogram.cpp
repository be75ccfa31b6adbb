/*
 * Counts a frame's pixels into equal cells between two values. ZVframeHistogram checks its input,
 * works out the cells per unit of value and picks the pixel type from the image's type letter; the
 * count template then walks the rows, maps integer pixels through the modality LUT if there is
 * one, and adds 1 to the cell of each value in range.
 */
#include "ZVframeHistogram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "GPobject.h"
#include "GPobjectApi.h"
#include "ZVframe.h"
#include "ZVlutTable.h"

namespace {
template <class T>
void count(const void* data, int columns, int rows, size_t stride, const ZVmodalityLut* lut, double low,
           double scale, std::vector<float>& out) {
  const int last = int(out.size()) - 1;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) {
      const T s = static_cast<const T*>(data)[size_t(y) * stride + size_t(x)];
      double v;
      if constexpr (std::is_floating_point_v<T>)
        v = double(s);
      else
        v = lut ? double(lut->Apply(int32_t(s))) : double(s);
      // NaN would pass both range tests below, since its comparisons are false, and converting it
      // to int is undefined.
      if (!std::isfinite(v)) continue;
      const double c = (v - low) * scale;
      // Tested before the truncation, because int(-0.5) is 0 and would count a value below the
      // range in the first cell.
      if (c < 0 || c > last + 1) continue;
      // With 0..4095 in 256 cells, the value 4095 gives c = 256 and is clamped into cell 255.
      out[size_t(std::min(int(c), last))] += 1.0f;
    }
}
}  // namespace

bool ZVframeHistogram(CZVframe* frame, float low, float high, int bins, std::vector<float>& out) {
  out.clear();
  if (!frame || bins < 1 || !(high > low) || !std::isfinite(low) || !std::isfinite(high)) return false;
  GPobject* img = frame->GetGPImage();
  const void* data = img ? GPgetData(img) : nullptr;
  if (!data) return false;
  const int columns = std::min(frame->GetColumns(), GPgetSizeX(img));
  const int rows = std::min(frame->GetRows(), GPgetSizeY(img));
  if (columns <= 0 || rows <= 0) return false;
  // Rows are stepped by the image's full width, even when the frame is narrower and fewer columns
  // are counted.
  const size_t stride = size_t(GPgetSizeX(img));
  out.assign(size_t(bins), 0.0f);
  const ZVmodalityLut* lut = frame->GetModalityLut();
  const double scale = double(bins) / (double(high) - double(low));
  switch (GPgetTypeLetter(img)) {
    case 'C':
      count<uint8_t>(data, columns, rows, stride, lut, low, scale, out);
      break;
    case 'c':
      count<int8_t>(data, columns, rows, stride, lut, low, scale, out);
      break;
    case 'S':
      count<uint16_t>(data, columns, rows, stride, lut, low, scale, out);
      break;
    case 's':
      count<int16_t>(data, columns, rows, stride, lut, low, scale, out);
      break;
    case 'I':
      count<uint32_t>(data, columns, rows, stride, lut, low, scale, out);
      break;
    case 'i':
      count<int32_t>(data, columns, rows, stride, lut, low, scale, out);
      break;
    case 'F':
    case 'f':
      count<float>(data, columns, rows, stride, lut, low, scale, out);
      break;
    case 'D':
    case 'd':
      count<double>(data, columns, rows, stride, lut, low, scale, out);
      break;
    default:
      out.clear();
      return false;  // colour pixels have no single value
  }
  return true;
}
