// Look-up tables of the grey display path: the table holder (an image-library parameter vector of 8-
// or 16-bit entries standing for the pixel values from its first value on) and the modality LUT of a
// frame (rescale slope and intercept, or a table from the Modality LUT Sequence).
#pragma once

#include <atomic>
#include <cstdint>

struct GPobject;
class DCdataLut;
class ZVimageItem;
class CZVimage;

class ZVlutTable {
 public:
  ZVlutTable() = default;
  ~ZVlutTable() { Clear(); }
  ZVlutTable(const ZVlutTable&) = delete;
  ZVlutTable& operator=(const ZVlutTable&) = delete;

  // Builds the table for the pixel values first..last from `count` 16-bit LUT values of `valueBits`
  // bits, the first standing for pixel value `firstMapped`; values are rescaled to `targetBits` when
  // that is not 0, and with `resample256` an 8-bit table holds 256 entries resampled from the LUT. 1, or
  // 0 when last < first, no values were given or the array cannot be made.
  int Build(int32_t count, int32_t firstMapped, int32_t valueBits, const uint16_t* values, int32_t first,
            int32_t last, bool resample256, int32_t targetBits);
  void Clear();
  int CopyFrom(const ZVlutTable& other);
  ZVlutTable* Clone() const;

  GPobject* Object() const { return table_; }
  int32_t FirstValue() const { return first_; }
  // Entries of the array (0 without one), its width (1 or 2 bytes) and its data.
  int32_t Size() const;
  int EntryBytes() const;
  const void* Data() const;
  // Entry i as an integer, i clamped to the table (0 without entries).
  uint32_t At(int64_t i) const;

 private:
  GPobject* table_ = nullptr;
  int32_t first_ = 0;
};

// The bit length of the largest of the values, clamped to 8..16 (8 for no values).
void ZVlutBitsForMaxValue(int32_t* bits, int32_t count, const uint16_t* values);

class ZVmodalityLut {
 public:
  ZVmodalityLut();
  ZVmodalityLut(const ZVmodalityLut&) = delete;
  ZVmodalityLut& operator=(const ZVmodalityLut&) = delete;

  int AddRef() { return ++refs_; }
  int Release();

  // 1 table, 2 identity, 0 linear.
  int GetKind() const;
  int ReadRescale(const struct _imageOB* image);
  int Init(ZVimageItem* item);
  void LoadTable(ZVimageItem* item);
  void SetTable(const DCdataLut* lut, int32_t first, int32_t last, char pixelType);
  float Apply(int32_t stored) const;
  int CopyFrom(const ZVmodalityLut* other);
  ZVmodalityLut* Clone() const;
  bool EqualsLinear(const ZVmodalityLut* other) const;
  // The LUT of the SUV colour bar (20 x 1 signed 16-bit: ten steps of two elements), built once per
  // SUV kind; null when the image gives no usable SUV scale.
  GPobject* GetSuvColorbarLut(CZVimage* image, int suvKind);

  float Slope() const { return slope_; }
  float Intercept() const { return intercept_; }
  void SetRescale(float slope, float intercept) {
    slope_ = slope;
    intercept_ = intercept;
  }
  const ZVlutTable* Table() const { return table_; }
  const DCdataLut* LutData() const { return lutData_; }

  // The largest SUV of the colour bar ("SuvBarMaxValue", read once, clamped to 1..127).
  static int SuvBarMaxValue();

  uint8_t flags = 0;  // 1: set by a presentation state

 private:
  ~ZVmodalityLut();
  void dropTable();
  void cacheTable();

  std::atomic<int> refs_{1};
  float slope_ = 1.0f;
  float intercept_ = 0.0f;
  ZVlutTable* table_ = nullptr;
  const uint16_t* entries_ = nullptr;
  int32_t tableFirst_ = 0;
  int32_t tableSize_ = 0;
  GPobject* suvBar_[2] = {nullptr, nullptr};
  DCdataLut* lutData_ = nullptr;
};
