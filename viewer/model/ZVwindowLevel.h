// Window levels (the VOI window of the grey path), their named preset lists, and LUT corrections
// (inverse video, gamma around a centre, clipping or wrapping, posterised steps).
#pragma once

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

class DCdataLut;
class ZVlutTable;
class ZVmodalityLut;
class ZVlutCorrection;
struct ZVmodelSettings;

// "%.2g" when |x| < 1, "%d" when x - floor(x) < 0.001, else "%.2f" (locale-free).
std::string ZVwindowLevelFormatValue(float value);

class ZVwindowLevel {
 public:
  enum State { Default = 1, Modified = 2, Header = 3, Preset = 4, HeaderFirst = 5, User = 6 };
  static constexpr float kMinWidth = 1e-10f;

  ZVwindowLevel();
  ZVwindowLevel(const ZVwindowLevel&) = delete;
  ZVwindowLevel& operator=(const ZVwindowLevel&) = delete;
  int AddRef() { return ++refs_; }
  int Release();

  float GetLow() const { return low_; }
  float GetHigh() const { return high_; }
  // Centre and width from the bounds; a window of 16 or more is an integer window (width = high -
  // low + 1, centre half a level above the middle), a narrower one a continuous one.
  float GetWidth() const;
  float GetCenter() const;
  void GetDefaultRange(float* low, float* high) const;
  bool HasDefaultRange() const { return defLow_ <= defHigh_; }
  int GetState() const { return state_; }
  std::string GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  void SetState(int state) { state_ = state; }

  // The setters keep the width at least kMinWidth and low < high; they make the state 2.
  void SetCenter(float center, int unused = 0);
  void SetWidth(float width, int unused = 0);
  void SetLow(float low, int unused = 0);
  void SetHigh(float high, int unused = 0);
  // Centre and width together (header windows, presets), keeping the state.
  void SetCenterWidth(float center, float width);
  void SetRange(float low, float high);
  void SetDefaultRange(float low, float high);
  void ReapplyDefault();
  // State 1 when the bounds equal the default range, else 2; states 3 to 5 stay.
  void UpdateState();

  // Copies bounds, name, state, VOI LUT and its data; mode 0 also the default range, mode 1 resets it
  // to (FLT_MAX, -FLT_MAX), mode 2 leaves it.
  void CopyFrom(const ZVwindowLevel* source, int mode);
  ZVwindowLevel* Clone(int mode) const;

  // A VOI LUT window: the table covers the window's low..high (each rounded by adding 0.5).
  void SetVoiLut(const DCdataLut* lut);
  const ZVlutTable* VoiTable() const { return voiTable_; }
  const DCdataLut* VoiData() const { return voiData_; }
  int VoiBits() const { return voiBits_; }

  // The display level in 0..1 of a modality value.
  double Map(double value) const;
  // Writes `length` output levels (0..outMax) for the stored values offset .. offset + length - 1,
  // through the modality LUT and the correction when given. 16-bit output.
  void Fill(uint16_t* out, int32_t length, int32_t offset, const ZVmodalityLut* modality,
            const ZVlutCorrection* correction, int32_t outMax) const;
  // The same into 8-bit display levels (0..255), the signal LUT's form. When given, [*rampBegin,
  // *rampEnd) receives the entries outside which the table is constant (out[0] before, out[length - 1]
  // from the end on); the whole table when that is not known.
  void Fill8(uint8_t* out, int32_t length, int32_t offset, const ZVmodalityLut* modality,
             const ZVlutCorrection* correction, int32_t* rampBegin = nullptr, int32_t* rampEnd = nullptr) const;

  bool IsModified() const { return modified_; }
  void ClearModified() { modified_ = false; }

 private:
  ~ZVwindowLevel();
  void setBounds(float low, float high);

  std::atomic<int> refs_{1};
  float low_ = 0, high_ = 1;
  float defLow_ = FLT_MAX, defHigh_ = -FLT_MAX;
  bool wide_ = false;
  std::string name_;
  int state_ = Default;
  bool modified_ = false;
  ZVlutTable* voiTable_ = nullptr;
  DCdataLut* voiData_ = nullptr;
  int voiBits_ = 8;
};

// The signal LUT of a frame covers its stored range: it must grow when max - min + 1 exceeds its
// length (whatever the maximum itself is). The length needed, at least `current`.
int64_t ZVsignalLutLength(int64_t minStored, int64_t maxStored, int64_t current);

class CZVwindowLevelList {
 public:
  explicit CZVwindowLevelList(const std::string& name = std::string());
  CZVwindowLevelList(const CZVwindowLevelList&) = delete;
  CZVwindowLevelList& operator=(const CZVwindowLevelList&) = delete;
  int AddRef() { return ++refs_; }
  int Release();

  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  // Clears the list, adds the presets stored under the list's name, then the user entry (state 6).
  void LoadPresets();
  // Unless the list is "All", the "All" presets go in front (in their order).
  void AddDefaultPresetsIfNamed();
  // "100%" (state 1) in front unless the settings' "QnPredef100" reads 0.
  void AddPredef100(const ZVmodelSettings& settings);
  // Appends with one more reference.
  void AddHeadRef(ZVwindowLevel* level);
  void AddFront(ZVwindowLevel* level);  // takes the caller's reference
  void RemoveTailRelease();
  void RemoveAll();

  int GetCount() const { return static_cast<int>(levels_.size()); }
  ZVwindowLevel* GetAt(int i) const { return i >= 0 && i < GetCount() ? levels_[static_cast<size_t>(i)] : nullptr; }
  ZVwindowLevel* FindByName(const std::string& name) const;

  // The stored presets of every list ("ContrastPrescaleConfigs"), read once; Reload reads again.
  struct Preset {
    std::string name;
    float center, width;
  };
  static std::vector<Preset> StoredPresets(const std::string& listName);
  static void ReloadPresets();

 private:
  ~CZVwindowLevelList();
  std::atomic<int> refs_{1};
  std::string name_;
  std::vector<ZVwindowLevel*> levels_;
};

class ZVlutCorrection {
 public:
  ZVlutCorrection() = default;
  ZVlutCorrection(const ZVlutCorrection&) = delete;
  ZVlutCorrection& operator=(const ZVlutCorrection&) = delete;
  ~ZVlutCorrection();
  int AddRef() { return ++refs_; }
  int Release();

  bool inverse = false;
  int clipWrap = 0;  // 0 clip to the window, 1 wrap around it, 2 outside the window is black
  int steps = 0;     // 0, 5, 10 or 20 output levels
  int kind = 0;
  int gammaCoef = 0;    // -100..100
  int gammaCenter = 0;  // 0..255; 0 turns gamma off

  void SetGammaCoef(int v);
  void SetGammaCenter(int v);
  void SetSteps(int v);
  void SetClipWrap(int v);
  int GetSteps() const { return steps; }
  bool GammaOn() const { return gammaCenter != 0; }
  float GetGammaFactor() const;
  std::string GetName() const { return name_; }
  void SetName(const std::string& n) { name_ = n; }
  int CopyFrom(const ZVlutCorrection* other);
  bool HasSameParameters(const ZVlutCorrection* other) const;
  int UpdateKind();
  void SetTable(ZVlutTable* table);  // takes it
  const ZVlutTable* Table() const { return table_; }

  // The correction of a display level t (0..1 after windowing, may lie outside for clip and wrap).
  double Correct(double t) const;
  // count levels in 0..outMax for inputs spread evenly over defLow..defHigh, windowed by low..high.
  bool BuildTable(int32_t count, int32_t outMax, float defLow, float defHigh, float low, float high,
                  uint16_t* out) const;
  // (i, outMax - table[i]) points of the same table.
  bool BuildPoints(int32_t count, int32_t outMax, float defLow, float defHigh, float low, float high, int32_t* xy,
                   uint16_t* work) const;

 private:
  std::atomic<int> refs_{1};
  std::string name_;
  ZVlutTable* table_ = nullptr;
};

class CZVlutCorrectionList {
 public:
  CZVlutCorrectionList();
  int AddRef() { return ++refs_; }
  int Release();
  int GetCount() const { return static_cast<int>(items_.size()); }
  ZVlutCorrection* GetAt(int i) const { return i >= 0 && i < GetCount() ? items_[static_cast<size_t>(i)] : nullptr; }
  ZVlutCorrection* FindByName(const std::string& name) const;
  // Rereads the stored corrections ("LutCorrectionConfigs") of the process.
  static void Reload();

 private:
  ~CZVlutCorrectionList();
  std::atomic<int> refs_{1};
  std::vector<ZVlutCorrection*> items_;
};
