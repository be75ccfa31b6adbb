// Tile layout templates: a grid of columns x rows, or bands (columns or rows) with their own tile
// counts.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "QnGdi.h"

class DicomLayoutTemplate {
 public:
  enum Kind : uint8_t { Standard = 0, PerColumn = 1, PerRow = 2 };
  static constexpr int kMaxGrid = 254;
  // Grids taken from outside (messages, settings) are limited to this many columns and rows.
  static constexpr int kMaxOutsideGrid = 16;

  DicomLayoutTemplate() = default;
  int AddRef() { return ++refs_; }
  int Release();

  int SetStandard(int columns, int rows);
  // SetStandard for a grid that came from outside: refused above 16 x 16.
  int SetStandardFromOutside(int columns, int rows);
  // Band kinds: one count per band; a zero count counts as one.
  void SetBands(Kind kind, const std::vector<uint8_t>& counts);
  int GetTileCount() const;
  // The tile rectangles in (left, top, right, bottom); 0 when there is nothing to lay out or when the
  // caller's capacity (tiles) is smaller than the tile count.
  int ComputeTileRects(int32_t left, int32_t top, int32_t right, int32_t bottom, QnRect* tiles, int capacity,
                       QnRect* bands, int32_t gap) const;
  void CopyFrom(const DicomLayoutTemplate* other);
  void FreeCounts() { counts_.clear(); hasCounts_ = false; }

  Kind kind() const { return kind_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int bandCount() const { return bandCount_; }
  std::string name;
  uint8_t flag = 0;

 private:
  ~DicomLayoutTemplate() = default;
  std::atomic<int> refs_{1};
  std::vector<uint8_t> counts_;
  bool hasCounts_ = false;
  Kind kind_ = Standard;
  int bandCount_ = 1;
  int rows_ = 1, columns_ = 1;
};
