/*
 * Maps stored pixel values to grey levels and keeps the named windows and corrections a user picks
 * from. Fill and Fill8 take each stored value through the modality LUT, then the window or its VOI
 * table (Map), then the correction (Correct), and scale the result to the output range. Presets
 * and corrections are read from the registry into two process-wide stores, each behind its own
 * mutex and loaded on first use. The list classes build their own objects from these stores, so a
 * reload does not disturb lists that already exist. Levels, corrections and lists are reference
 * counted and delete themselves on the last Release.
 */
#include "ZVwindowLevel.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "BAresourceText.h"
#include "DClut.h"
#include "QnUIconfig.h"
#include "ZVmodelSettings.h"
#include "ZVlutTable.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The value just above `low` that keeps the width at least the minimum.
float above(float low) { return std::max(low + ZVwindowLevel::kMinWidth, std::nextafter(low, kInf)); }
// Near 1e9 neighbouring floats are 64 apart, so subtracting the minimum width can be lost in
// rounding; nextafter still gives a value strictly below a finite high.
float below(float high) { return std::min(high - ZVwindowLevel::kMinWidth, std::nextafter(high, -kInf)); }

std::string resText(int id, const char* fallback) {
  std::string s = BAresourceText(id);
  return s.empty() ? std::string(fallback) : s;
}

// Skips leading blanks and reads with a decimal point in any locale. Text after the number is
// ignored, so "40 HU" gives 40.
bool parseFloat(const std::string& s, float& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  while (b < e && *b == ' ') ++b;
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc();
}

}  // namespace

std::string ZVwindowLevelFormatValue(float x) {
  char buf[64];
  // Below 1 in magnitude two significant digits are shown (0.01234 as 0.012). Otherwise a value
  // less than 0.001 above a whole number loses its decimals (12.0004 as 12), and the rest get two.
  if (std::fabs(x) < 1.0f) std::snprintf(buf, sizeof buf, "%.2g", static_cast<double>(x));
  else if (x - std::floor(x) < 0.001f) std::snprintf(buf, sizeof buf, "%d", static_cast<int>(std::floor(x)));
  else std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(x));
  // The "C" locale's point whatever the user's locale.
  for (char* p = buf; *p; ++p)
    if (*p == ',') *p = '.';
  return buf;
}

// ---- ZVwindowLevel ----

ZVwindowLevel::ZVwindowLevel() = default;

ZVwindowLevel::~ZVwindowLevel() {
  delete voiTable_;
  delete voiData_;
}

int ZVwindowLevel::Release() {
  int n = --refs_;
  if (n == 0) delete this;
  return n;
}

// Keeps high above low; the negated test also catches a NaN high. From a difference of 15 the
// window counts both end values: 0..255 has width 256 and centre 128, while 0..14 has width 14 and
// centre 7.
void ZVwindowLevel::setBounds(float low, float high) {
  if (!(high > low)) high = above(low);
  low_ = low;
  high_ = high;
  wide_ = static_cast<double>(high_) - low_ >= 15.0;
  modified_ = true;
}

float ZVwindowLevel::GetWidth() const {
  const double d = static_cast<double>(high_) - low_;
  return static_cast<float>(wide_ ? d + 1.0 : d);
}

float ZVwindowLevel::GetCenter() const {
  const double m = (static_cast<double>(low_) + high_) / 2.0;
  return static_cast<float>(wide_ ? m + 0.5 : m);
}

void ZVwindowLevel::GetDefaultRange(float* low, float* high) const {
  if (low) *low = defLow_;
  if (high) *high = defHigh_;
}

// The inverse of GetCenter and GetWidth: centre 128 and width 256 give 0..255. A NaN or too small
// width becomes the minimum.
void ZVwindowLevel::SetCenterWidth(float c, float w) {
  if (!(w >= kMinWidth)) w = kMinWidth;
  if (w >= 16.0f) {
    const double h = (static_cast<double>(w) - 1.0) / 2.0;
    setBounds(static_cast<float>(c - 0.5 - h), static_cast<float>(c - 0.5 + h));
    // Set again after setBounds, because rounding the bounds to float can bring their difference
    // just under 15.
    wide_ = true;
  } else {
    setBounds(static_cast<float>(c - w / 2.0), static_cast<float>(c + w / 2.0));
    // A width of 15.5 makes setBounds choose the counting form, and GetWidth would then answer
    // 16.5.
    wide_ = false;
  }
}

void ZVwindowLevel::SetCenter(float c, int) {
  SetCenterWidth(c, GetWidth());
  state_ = Modified;
}

void ZVwindowLevel::SetWidth(float w, int) {
  SetCenterWidth(GetCenter(), std::max(w, kMinWidth));
  state_ = Modified;
}

// The low end stops at the default high. If it reaches the current high, the high is pushed along:
// with a default high of 4095, setting 120 on 0..100 moves the high just above 120. SetHigh
// mirrors this.
void ZVwindowLevel::SetLow(float v, int) {
  if (HasDefaultRange()) v = std::min(v, defHigh_);
  float h = high_;
  if (!(h > v)) h = above(v);
  setBounds(v, h);
  state_ = Modified;
}

void ZVwindowLevel::SetHigh(float v, int) {
  if (HasDefaultRange()) v = std::max(v, defLow_);
  float l = low_;
  if (!(v > l)) l = below(v);
  setBounds(l, v);
  state_ = Modified;
}

// Unlike the single setters this leaves state_ alone; UpdateState derives it from the bounds.
void ZVwindowLevel::SetRange(float low, float high) { setBounds(low, high); }

void ZVwindowLevel::SetDefaultRange(float low, float high) {
  defLow_ = low;
  defHigh_ = high;
}

// Without a default range the bounds stay as they are, but the state still becomes Default.
void ZVwindowLevel::ReapplyDefault() {
  if (HasDefaultRange()) setBounds(defLow_, defHigh_);
  state_ = Default;
}

void ZVwindowLevel::UpdateState() {
  // Relies on the order of the enumerators: states from Header to HeaderFirst are kept even when
  // the bounds differ from the default range.
  if (state_ >= Header && state_ <= HeaderFirst) return;
  state_ = (HasDefaultRange() && low_ == defLow_ && high_ == defHigh_) ? Default : Modified;
}

// Mode 0 also takes the source's default range, mode 1 clears it to an inverted one, and another
// mode keeps this level's own. The VOI table and LUT data are cloned, so each level deletes its
// own; the reference count is not copied.
void ZVwindowLevel::CopyFrom(const ZVwindowLevel* s, int mode) {
  if (!s || s == this) return;
  low_ = s->low_;
  high_ = s->high_;
  wide_ = s->wide_;
  name_ = s->name_;
  state_ = s->state_;
  voiBits_ = s->voiBits_;
  delete voiTable_;
  voiTable_ = s->voiTable_ ? s->voiTable_->Clone() : nullptr;
  delete voiData_;
  voiData_ = s->voiData_ ? s->voiData_->clone(false) : nullptr;
  if (voiData_) voiData_->next = nullptr;
  if (mode == 0) {
    defLow_ = s->defLow_;
    defHigh_ = s->defHigh_;
  } else if (mode == 1) {
    defLow_ = FLT_MAX;
    defHigh_ = -FLT_MAX;
  }
  modified_ = true;
}

ZVwindowLevel* ZVwindowLevel::Clone(int mode) const {
  auto* w = new (std::nothrow) ZVwindowLevel();
  if (w) w->CopyFrom(this, mode);
  return w;
}

// Drops the previous LUT first, so null or an empty LUT simply returns the level to its linear
// window.
void ZVwindowLevel::SetVoiLut(const DCdataLut* lut) {
  delete voiTable_;
  voiTable_ = nullptr;
  delete voiData_;
  voiData_ = nullptr;
  if (!lut || lut->count <= 0 || !lut->data) return;
  voiData_ = lut->clone(false);
  if (voiData_) voiData_->next = nullptr;
  ZVlutBitsForMaxValue(&voiBits_, lut->count, lut->data);
  // The window spans the LUT's input range.
  setBounds(static_cast<float>(lut->firstMapped), static_cast<float>(lut->firstMapped + lut->count - 1));
  voiTable_ = new ZVlutTable();
  const auto first = static_cast<int32_t>(std::floor(low_ + 0.5f));
  const auto last = static_cast<int32_t>(std::floor(high_ + 0.5f));
  // Built with 8-bit entries, which is why Map divides by 255.
  voiTable_->Build(lut->count, lut->firstMapped, voiBits_, lut->data, first, last, false, 8);
}

// Gives the position in the window, 0 at low and 1 at high. The linear result is not clamped,
// because Correct must see values outside 0..1 to wrap them or turn them black.
double ZVwindowLevel::Map(double v) const {
  // While the table has entries the bounds play no part; values beyond its ends take the first or
  // last entry.
  if (voiTable_ && voiTable_->Size() > 0) {
    const int64_t i = static_cast<int64_t>(std::floor(v + 0.5)) - voiTable_->FirstValue();
    return voiTable_->At(i) / 255.0;
  }
  const double d = static_cast<double>(high_) - low_;
  return d > 0 ? (v - low_) / d : (v < low_ ? 0.0 : 1.0);
}

// Entry i stands for stored value offset + i. The result is rounded to 0..outMax, so outMax must
// fit 16 bits.
void ZVwindowLevel::Fill(uint16_t* out, int32_t length, int32_t offset, const ZVmodalityLut* modality,
                         const ZVlutCorrection* correction, int32_t outMax) const {
  if (!out || length <= 0) return;
  // The common case, linear all the way (rescale, window, inverse video): one multiply-add per entry.
  const bool linearModality = !modality || modality->GetKind() != 1;
  // Inverse is left out of the test because the fast path applies it itself; fewer than 2 steps
  // change nothing in Correct.
  const bool plainCorrection = !correction || (!correction->Table() && !(correction->GammaOn() && correction->gammaCoef) &&
                                               correction->steps < 2 && correction->clipWrap == 0);
  if (!voiTable_ && linearModality && plainCorrection) {
    const double slope = modality ? modality->Slope() : 1.0, intercept = modality ? modality->Intercept() : 0.0;
    const double d = static_cast<double>(high_) - low_;
    const bool inverse = correction && correction->inverse;
    for (int32_t i = 0; i < length; ++i) {
      // The modality value as a float, as Apply gives it.
      const double m = modality ? static_cast<double>(static_cast<float>(static_cast<float>(slope) * static_cast<float>(offset + i) +
                                                                         static_cast<float>(intercept)))
                                : static_cast<double>(offset + i);
      double t = d > 0 ? (m - low_) / d : (m < low_ ? 0.0 : 1.0);
      t = t < 0 ? 0 : (t > 1 ? 1 : t);
      if (inverse) t = 1.0 - t;
      // Rounds half up: value 25 in a window 0..100 with outMax 255 gives 63.75, stored as 64.
      out[i] = static_cast<uint16_t>(std::floor(t * outMax + 0.5));
    }
    return;
  }
  for (int32_t i = 0; i < length; ++i) {
    const int32_t stored = offset + i;
    const double m = modality ? modality->Apply(stored) : static_cast<double>(stored);
    double t = Map(m);
    // Correct limits t itself; without a correction the unclamped result of Map has to be limited
    // here.
    t = correction ? correction->Correct(t) : std::clamp(t, 0.0, 1.0);
    out[i] = static_cast<uint16_t>(std::floor(t * outMax + 0.5));
  }
}

// Besides the 8-bit table it reports the ramp: entries before rampBegin share one level, and so do
// those from rampEnd on. Where no ramp is worked out the answer is the whole table, 0..length.
void ZVwindowLevel::Fill8(uint8_t* out, int32_t length, int32_t offset, const ZVmodalityLut* modality,
                          const ZVlutCorrection* correction, int32_t* rampBegin, int32_t* rampEnd) const {
  if (rampBegin) *rampBegin = 0;
  if (rampEnd) *rampEnd = std::max(length, 0);
  if (!out || length <= 0) return;
  const bool linearModality = !modality || modality->GetKind() != 1;
  const bool plainCorrection = !correction || (!correction->Table() && !(correction->GammaOn() && correction->gammaCoef) &&
                                               correction->steps < 2 && correction->clipWrap == 0);
  const double d = static_cast<double>(high_) - low_;
  if (!voiTable_ && linearModality && plainCorrection && d > 0) {
    // t = (m - low) / d, clamped, maybe inverted: a ramp between two constant runs. Only the ramp is
    // computed entry by entry; the runs are filled. Every step (float multiply, add, subtract,
    // multiply by a positive scale, clamp) is monotonic in the entry, so an entry range whose two ends
    // are clamped to the same side is clamped throughout.
    const float slope = modality ? modality->Slope() : 1.0f, intercept = modality ? modality->Intercept() : 0.0f;
    const float scale = static_cast<float>(255.0 / d);
    const float lo = low_;
    const bool inverse = correction && correction->inverse;
    // The grey level of entry i before clamping, on the 0..255 scale. The loops below must use the
    // same float steps, or the runs and the ramp would not meet exactly.
    auto raw = [&](int32_t i) {
      const float m = slope * static_cast<float>(offset + i) + intercept;
      return (m - lo) * scale;
    };
    auto level = [&](float t) {
      t = t < 0.0f ? 0.0f : (t > 255.0f ? 255.0f : t);
      t = inverse ? 255.0f - t : t;
      return static_cast<uint8_t>(static_cast<int32_t>(t + 0.5f));
    };
    // Exactly 0 and 255 count as clamped since they give the same level. A NaN answers 0, so it
    // never leads to a filled run.
    auto side = [](float t) { return t <= 0.0f ? -1 : (t >= 255.0f ? 1 : 0); };
    int32_t a = 0, b = length;
    if (slope == 0.0f) {
      // One value throughout (a zero slope gives m = intercept, up to the sign of a zero).
      std::memset(out, level(raw(0)), static_cast<size_t>(length));
      // An empty ramp: the whole table is one constant run.
      if (rampEnd) *rampEnd = 0;
      return;
    }
    {
      // Where t crosses 0 and 255, in double, widened by a few entries; checked below.
      const double x0 = (static_cast<double>(lo) - intercept) / slope - offset;
      const double x1 = (static_cast<double>(lo) + 255.0 / scale - intercept) / slope - offset;
      // A negative slope swaps the two crossings, hence min and max. With slope 1, intercept
      // -1024, offset 0 and window 0..255 they lie at 1024 and 1279, and the ramp becomes
      // 1022..1282. If either is not finite, the whole table is computed.
      const double from = std::floor(std::min(x0, x1)) - 2, to = std::ceil(std::max(x0, x1)) + 3;
      if (std::isfinite(from) && std::isfinite(to)) {
        a = static_cast<int32_t>(std::clamp(from, 0.0, static_cast<double>(length)));
        b = static_cast<int32_t>(std::clamp(to, static_cast<double>(a), static_cast<double>(length)));
      }
    }
    if (a > 0) {
      // The estimate is trusted only if both ends of the run are clamped to the same side;
      // otherwise the ramp starts at entry 0. The upper run is checked in the same way.
      const int s0 = side(raw(0));
      if (s0 != 0 && s0 == side(raw(a - 1))) std::memset(out, level(raw(a - 1)), static_cast<size_t>(a));
      else a = 0;
    }
    if (b < length) {
      const int s1 = side(raw(length - 1));
      if (s1 != 0 && s1 == side(raw(b))) std::memset(out + b, level(raw(b)), static_cast<size_t>(length - b));
      else b = std::max(a, length);
    }
    int32_t i = a;
#if defined(__SSE2__)
    // Sixteen entries at a time with the scalar loop's exact float steps: clamping by compare and
    // select (so that a NaN stays a NaN as the ternaries leave it), truncation as the cast does,
    // and a saturating pack, exact for 0..255 and giving the cast's 0 for a NaN.
    {
      const __m128 vSlope = _mm_set1_ps(slope), vIntercept = _mm_set1_ps(intercept), vLo = _mm_set1_ps(lo);
      const __m128 vScale = _mm_set1_ps(scale), zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f),
                   half = _mm_set1_ps(0.5f);
      // The last argument is the lowest lane, so the four results come out in ascending entry
      // order.
      const __m128i step = _mm_set_epi32(3, 2, 1, 0);
      auto four = [&](int32_t k) {
        const __m128 x = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(offset + k), step));
        __m128 t = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_mul_ps(vSlope, x), vIntercept), vLo), vScale);
        const __m128 below = _mm_cmplt_ps(t, zero), above = _mm_cmpgt_ps(t, top);
        t = _mm_or_ps(_mm_and_ps(above, top), _mm_andnot_ps(above, t));
        t = _mm_andnot_ps(below, t);
        if (inverse) t = _mm_sub_ps(top, t);
        return _mm_cvttps_epi32(_mm_add_ps(t, half));
      };
      for (; i + 16 <= b; i += 16) {
        const __m128i lo8 = _mm_packs_epi32(four(i), four(i + 4));
        const __m128i hi8 = _mm_packs_epi32(four(i + 8), four(i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo8, hi8));
      }
    }
#endif
    // Finishes the up to fifteen entries left over, or the whole ramp where SSE2 is not available.
    for (; i < b; ++i) {
      const float m = slope * static_cast<float>(offset + i) + intercept;
      float t = (m - lo) * scale;
      t = t < 0.0f ? 0.0f : (t > 255.0f ? 255.0f : t);
      t = inverse ? 255.0f - t : t;
      out[i] = static_cast<uint8_t>(static_cast<int32_t>(t + 0.5f));
    }
    if (rampBegin) *rampBegin = a;
    if (rampEnd) *rampEnd = b;
    return;
  }
  // Tables, gamma, steps, wrapping and a window without width take the general path; with outMax
  // 255 a corrected value in 0..1 fits the byte.
  std::vector<uint16_t> wide(static_cast<size_t>(length));
  Fill(wide.data(), length, offset, modality, correction, 255);
  for (int32_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(wide[static_cast<size_t>(i)]);
}

// Never shorter than the current length: -1024..3071 needs 4096 entries, and an inverted range
// counts as one.
int64_t ZVsignalLutLength(int64_t minStored, int64_t maxStored, int64_t current) {
  const int64_t need = maxStored >= minStored ? maxStored - minStored + 1 : 1;
  return std::max(need, current);
}

// ---- presets ----

namespace {

// Guards presetStore. loadPresets does not lock, so its caller must hold this mutex.
std::mutex& presetMutex() {
  static std::mutex m;
  return m;
}

struct PresetStore {
  bool loaded = false;
  std::map<std::string, std::vector<CZVwindowLevelList::Preset>> lists;
};
PresetStore& presetStore() {
  static PresetStore s;
  return s;
}

void loadPresets(PresetStore& store) {
  store.lists.clear();
  // Set before the registry is asked: without a registry the lists stay empty and are not tried
  // again until ReloadPresets.
  store.loaded = true;
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (!reg) return;
  const std::string root = QnUIconfig::SectionKey(QnUIconfig::kProgramKey, "ContrastPrescaleConfigs");
  for (const std::string& list : reg->EnumSubKeys(root)) {
    const std::string listKey = root + "\\" + list;
    std::vector<std::pair<uint32_t, CZVwindowLevelList::Preset>> found;
    uint32_t n = 0;
    for (const std::string& name : reg->EnumSubKeys(listKey)) {
      const std::string key = listKey + "\\" + name;
      std::string c, w;
      CZVwindowLevelList::Preset p{name, 0, 0};
      if (!reg->ReadString(key, "Center", c) || !reg->ReadString(key, "Width", w) || !parseFloat(c, p.center) ||
          !parseFloat(w, p.width) || !(p.width > 0))
        continue;
      // The running number is the default order and counts accepted presets only. If A and C have
      // no "Order" and B has 5, they get 0, 2 and 5: A, C, B.
      uint32_t order = n++;
      reg->ReadDword(key, "Order", order);
      found.emplace_back(order, p);
    }
    // Stable, so that presets with equal order keep the sequence in which the registry listed
    // them.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto& v = store.lists[list];
    for (auto& f : found) v.push_back(f.second);
  }
}

ZVwindowLevel* presetLevel(const CZVwindowLevelList::Preset& p) {
  auto* w = new ZVwindowLevel();
  w->SetCenterWidth(p.center, p.width);
  w->SetName(p.name);
  w->SetState(ZVwindowLevel::Preset);
  return w;
}

}  // namespace

// Returns a copy made under the lock, so the caller can walk it while another thread reloads the
// store.
std::vector<CZVwindowLevelList::Preset> CZVwindowLevelList::StoredPresets(const std::string& listName) {
  std::lock_guard<std::mutex> g(presetMutex());
  PresetStore& s = presetStore();
  if (!s.loaded) loadPresets(s);
  for (auto& [name, v] : s.lists)
    if (QString::fromStdString(name).compare(QString::fromStdString(listName), Qt::CaseInsensitive) == 0) return v;
  return {};
}

void CZVwindowLevelList::ReloadPresets() {
  std::lock_guard<std::mutex> g(presetMutex());
  loadPresets(presetStore());
}

CZVwindowLevelList::CZVwindowLevelList(const std::string& name) : name_(name) {}

CZVwindowLevelList::~CZVwindowLevelList() { RemoveAll(); }

int CZVwindowLevelList::Release() {
  int n = --refs_;
  if (n == 0) delete this;
  return n;
}

void CZVwindowLevelList::RemoveAll() {
  for (ZVwindowLevel* w : levels_) w->Release();
  levels_.clear();
}

// Empties the list first, including entries put in by the Add methods, so it has to run before
// them. The "User" entry comes last.
void CZVwindowLevelList::LoadPresets() {
  RemoveAll();
  for (const Preset& p : StoredPresets(name_)) levels_.push_back(presetLevel(p));
  auto* user = new ZVwindowLevel();
  user->SetName(resText(6181, "User"));
  user->SetState(ZVwindowLevel::User);
  levels_.push_back(user);
}

// The "All" list itself is skipped, or its presets would appear twice. They go in as one block to
// keep their order.
void CZVwindowLevelList::AddDefaultPresetsIfNamed() {
  if (QString::fromStdString(name_).compare("All", Qt::CaseInsensitive) == 0) return;
  std::vector<ZVwindowLevel*> front;
  for (const Preset& p : StoredPresets("All")) front.push_back(presetLevel(p));
  levels_.insert(levels_.begin(), front.begin(), front.end());
}

// To head the list this must run after AddDefaultPresetsIfNamed, which also inserts at the front.
void CZVwindowLevelList::AddPredef100(const ZVmodelSettings& settings) {
  if (!settings.predef100) return;
  auto* w = new ZVwindowLevel();
  w->SetName("100%");
  w->SetState(ZVwindowLevel::Default);
  levels_.insert(levels_.begin(), w);
}

// Takes a reference of its own and appends at the end of the list, where RemoveTailRelease takes
// it off again.
void CZVwindowLevelList::AddHeadRef(ZVwindowLevel* level) {
  if (!level) return;
  level->AddRef();
  levels_.push_back(level);
}

// No AddRef here: the list takes over the caller's reference and releases it in RemoveAll.
void CZVwindowLevelList::AddFront(ZVwindowLevel* level) {
  if (level) levels_.insert(levels_.begin(), level);
}

void CZVwindowLevelList::RemoveTailRelease() {
  if (levels_.empty()) return;
  levels_.back()->Release();
  levels_.pop_back();
}

// Matches case exactly and gives the first hit without adding a reference, so the pointer lasts
// only as long as someone holds the level.
ZVwindowLevel* CZVwindowLevelList::FindByName(const std::string& name) const {
  for (ZVwindowLevel* w : levels_)
    if (w->GetName() == name) return w;
  return nullptr;
}

// ---- LUT corrections ----

ZVlutCorrection::~ZVlutCorrection() { delete table_; }

int ZVlutCorrection::Release() {
  int n = --refs_;
  if (n == 0) delete this;
  return n;
}

void ZVlutCorrection::SetGammaCoef(int v) { gammaCoef = std::clamp(v, -100, 100); }
void ZVlutCorrection::SetGammaCenter(int v) { gammaCenter = std::clamp(v, 0, 255); }
void ZVlutCorrection::SetSteps(int v) { steps = (v == 5 || v == 10 || v == 20) ? v : 0; }
void ZVlutCorrection::SetClipWrap(int v) { clipWrap = std::clamp(v, 0, 2); }
// Runs from 1 to 11: a coefficient of 10 or -10 gives 2. Correct takes the direction from the
// sign.
float ZVlutCorrection::GetGammaFactor() const { return std::abs(gammaCoef) / 10.0f + 1.0f; }

// Takes ownership. The old table is deleted first, so the argument must not be the table already
// held.
void ZVlutCorrection::SetTable(ZVlutTable* table) {
  delete table_;
  table_ = table;
}

int ZVlutCorrection::CopyFrom(const ZVlutCorrection* o) {
  if (!o) return 0;
  if (o == this) return 1;
  inverse = o->inverse;
  clipWrap = o->clipWrap;
  steps = o->steps;
  kind = o->kind;
  gammaCoef = o->gammaCoef;
  gammaCenter = o->gammaCenter;
  name_ = o->name_;
  SetTable(o->table_ ? o->table_->Clone() : nullptr);
  return 1;
}

// Compares only gamma, steps and clipping; inverse, name, kind and table are left out.
bool ZVlutCorrection::HasSameParameters(const ZVlutCorrection* o) const {
  return o && GammaOn() == o->GammaOn() && gammaCoef == o->gammaCoef && gammaCenter == o->gammaCenter &&
         steps == o->steps && clipWrap == o->clipWrap;
}

// A table outranks the parameters, and inverse alone leaves the kind at 0.
int ZVlutCorrection::UpdateKind() {
  if (table_) kind = 1;
  else if (steps || clipWrap || gammaCenter || gammaCoef) kind = 3;
  else kind = 0;
  return kind;
}

double ZVlutCorrection::Correct(double t) const {
  // Outside the window: clipped to its ends, wrapped around, or black.
  if (t < 0.0 || t > 1.0) {
    // Keeps the fractional part: 1.25 becomes 0.25 and -0.25 becomes 0.75. Exactly 1 lies inside
    // the window and stays 1.
    if (clipWrap == 1) t -= std::floor(t);
    else if (clipWrap == 2) t = 0.0;
    else t = std::clamp(t, 0.0, 1.0);
  }
  if (table_ && table_->Size() > 0) {
    const int64_t i = static_cast<int64_t>(std::floor(t * (table_->Size() - 1) + 0.5));
    t = table_->At(i) / 255.0;
  }
  // Gamma around the centre c: below it c (t/c)^e, above it 1 - (1-c) ((1-t)/(1-c))^(1/e), so the
  // curve passes through c and both ends; a positive coefficient brightens (e < 1).
  if (GammaOn() && gammaCoef != 0) {
    const double c = gammaCenter / 255.0;
    const double f = GetGammaFactor();
    const double e = gammaCoef > 0 ? 1.0 / f : f;
    // With centre 51 (c = 0.2) and coefficient 10 (e = 0.5), 0.05 rises to 0.1 and 0.6 to 0.8.
    if (t <= c) t = c * std::pow(t / c, e);
    else t = 1.0 - (1.0 - c) * std::pow((1.0 - t) / (1.0 - c), 1.0 / e);
  }
  if (inverse) t = 1.0 - t;
  if (steps >= 2) {
    // With 5 steps 0.5 falls in band 2 and gives 2/4. The min keeps t = 1 in the last band;
    // otherwise it would give 5/4.
    const double k = std::min(std::floor(t * steps), static_cast<double>(steps - 1));
    t = k / (steps - 1);
  }
  return t;
}

// Samples the default range evenly, both ends included, through the window low..high. With default
// 0..1000, window 400..600, 11 entries and outMax 100, entry 5 stands for 500 and gives 50 if the
// correction changes nothing.
bool ZVlutCorrection::BuildTable(int32_t count, int32_t outMax, float defLow, float defHigh, float low, float high,
                                 uint16_t* out) const {
  if (!out || count <= 0) return false;
  const double d = static_cast<double>(high) - low;
  for (int32_t i = 0; i < count; ++i) {
    const double x = count == 1 ? defLow : defLow + (static_cast<double>(defHigh) - defLow) * i / (count - 1);
    const double t = d > 0 ? (x - low) / d : (x < low ? 0.0 : 1.0);
    out[i] = static_cast<uint16_t>(std::floor(Correct(t) * outMax + 0.5));
  }
  return true;
}

// Writes count x, y pairs, so xy needs 2 * count elements and work needs count. y is flipped:
// level outMax lies at 0.
bool ZVlutCorrection::BuildPoints(int32_t count, int32_t outMax, float defLow, float defHigh, float low, float high,
                                  int32_t* xy, uint16_t* work) const {
  if (!xy || !work || !BuildTable(count, outMax, defLow, defHigh, low, high, work)) return false;
  for (int32_t i = 0; i < count; ++i) {
    xy[2 * i] = i;
    xy[2 * i + 1] = outMax - work[i];
  }
  return true;
}

// ---- the stored corrections ----

namespace {

std::mutex& correctionMutex() {
  static std::mutex m;
  return m;
}
struct CorrectionStore {
  bool loaded = false;
  std::vector<ZVlutCorrection*> items;
  ~CorrectionStore() {
    for (ZVlutCorrection* c : items) c->Release();
  }
};
CorrectionStore& correctionStore() {
  static CorrectionStore s;
  return s;
}

// The caller must hold correctionMutex. "None" is always the first item, even without a registry.
void loadCorrections(CorrectionStore& s) {
  for (ZVlutCorrection* c : s.items) c->Release();
  s.items.clear();
  s.loaded = true;
  auto* none = new ZVlutCorrection();
  none->SetName(resText(6063, "None"));
  s.items.push_back(none);
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (!reg) return;
  const std::string root = QnUIconfig::SectionKey(QnUIconfig::kProgramKey, "LutCorrectionConfigs");
  for (const std::string& name : reg->EnumSubKeys(root)) {
    const std::string key = root + "\\" + name;
    int32_t gamma = 0, coef = 100, center = 0, clip = 0, steps = 0;
    reg->ReadInt(key, "Gamma", gamma);
    reg->ReadInt(key, "GammaCoef", coef);
    reg->ReadInt(key, "GammaCenter", center);
    reg->ReadInt(key, "ClipWrap", clip);
    reg->ReadInt(key, "Steps", steps);
    auto* c = new ZVlutCorrection();
    c->SetName(name);
    // The registry holds the coefficient shifted by 100: 130 means 30, and the default 100 means
    // no gamma.
    c->SetGammaCoef(coef - 100);
    c->SetGammaCenter(gamma ? center : 0);
    c->SetClipWrap(clip);
    c->SetSteps(steps);
    c->kind = 3;
    s.items.push_back(c);
  }
}

}  // namespace

// Copies each stored correction under the lock, so changing an item in one list reaches neither
// the store nor other lists.
CZVlutCorrectionList::CZVlutCorrectionList() {
  std::lock_guard<std::mutex> g(correctionMutex());
  CorrectionStore& s = correctionStore();
  if (!s.loaded) loadCorrections(s);
  for (ZVlutCorrection* c : s.items) {
    auto* copy = new ZVlutCorrection();
    copy->CopyFrom(c);
    items_.push_back(copy);
  }
}

CZVlutCorrectionList::~CZVlutCorrectionList() {
  for (ZVlutCorrection* c : items_) c->Release();
}

int CZVlutCorrectionList::Release() {
  int n = --refs_;
  if (n == 0) delete this;
  return n;
}

ZVlutCorrection* CZVlutCorrectionList::FindByName(const std::string& name) const {
  for (ZVlutCorrection* c : items_)
    if (c->GetName() == name) return c;
  return nullptr;
}

void CZVlutCorrectionList::Reload() {
  std::lock_guard<std::mutex> g(correctionMutex());
  loadCorrections(correctionStore());
}
