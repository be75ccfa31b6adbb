// A frame of the image model whose every answer is a field the test or benchmark sets, for code that
// needs frames without image files: the layout, the display order, the renderer, the overlays.
// Header only; those that include it link viewer_model themselves.
#pragma once

#include <cstdint>

#include "ZVframe.h"

namespace qnzvtest {

// By default a 4 x 4 frame of 1 mm square pixels, values 0..1, 16-bit signed, not from object
// records, without pixels and with no request for them pending. The pixels are the caller's: the
// frame never frees them.
class FakeFrame : public CZVframe {
 public:
  FakeFrame() = default;
  // Key A (criterion 2) stands for the acquisition, key B for the position in it.
  FakeFrame(uint32_t a, uint32_t b) : keyA(a), keyB(b) {}

  int columns = 4, rows = 4;
  float spacingX = 1, spacingY = 1, aspect = 1;
  float spacingBetweenSlices = 0, sliceThickness = 1;
  bool spacingKnown = true;
  int32_t minStored = 0, maxStored = 1;
  float minValue = 0, maxValue = 1;
  char typeLetter = 'S';
  int likenessKey = 0;
  GPobject* pixels = nullptr;
  GPobject* overlay = nullptr;
  bool pixelsLoaded = false, requestPending = false;
  bool windowLevel = true;
  uint32_t keyA = 0, keyB = 0;

  // Stored and real values both lo..hi.
  void SetRange(int32_t lo, int32_t hi) {
    minStored = lo;
    maxStored = hi;
    minValue = static_cast<float>(lo);
    maxValue = static_cast<float>(hi);
  }
  // The direction cosines of the rows and the columns.
  void SetCosines(const float row[3], const float column[3]) {
    auto* o = new ZVframeOrientation(row, column);
    SetOrientation(o);
    o->Release();
  }
  // A plane through the position with those cosines.
  void SetPlane(const float position[3], const float row[3], const float column[3]) {
    SetCosines(row, column);
    SetPosition(position);
  }

  int GetColumns() override { return columns; }
  int GetRows() override { return rows; }
  void ResetPixelSpacing() override {}
  float GetPixelSpacingX() override { return spacingX; }
  float GetPixelSpacingY() override { return spacingY; }
  float GetPixelAspect() override { return aspect; }
  float GetSpacingBetweenSlices() override { return spacingBetweenSlices; }
  float GetSliceThickness() override { return sliceThickness; }
  bool IsPixelSpacingKnown() override { return spacingKnown; }
  int32_t GetMinStoredValue() override { return minStored; }
  int32_t GetMaxStoredValue() override { return maxStored; }
  float GetMinValue() override { return minValue; }
  float GetMaxValue() override { return maxValue; }
  char GetTypeLetter() override { return typeLetter; }
  int GetLikenessKey() override { return likenessKey; }
  GPobject* GetGPImage() override { return pixels; }
  void FreeGPImage() override {}
  GPobject* GetOverlayImage() override { return overlay; }
  void FreeOverlayImage() override {}
  bool ArePixelsLoaded() override { return pixelsLoaded; }
  bool IsPixelRequestPending() override { return requestPending; }
  bool SupportsWindowLevel() override { return windowLevel; }
  uint32_t GetSortKeyA() override { return keyA; }
  uint64_t GetSortKeyB() override { return keyB; }
};

}  // namespace qnzvtest
