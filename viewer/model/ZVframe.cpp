/*
 * Answers the geometry, value range and sort questions of frames and groups frames into images.
 * Plane kinds come from the normal of the row and column vectors, and slice positions, display
 * orientations, the stack test and the nearest-frame search build on them. A frame holds counted
 * references to its orientation, modality LUT and window levels, while an image holds its frames
 * by plain pointer and deletes those that still point back to it. The stack geometry is kept after
 * the first request until a frame is added or it is reset.
 */
#include "ZVframe.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "GPobject.h"
#include "GPobjectApi.h"
#include "GPstatistics.h"
#include "QnUIappConfig.h"
#include "ZVlutTable.h"
#include "ZVwindowLevel.h"

namespace {
std::atomic<uint64_t> gFrameSerial{0};

void cross(const float a[3], const float b[3], float n[3]) {
  n[0] = a[1] * b[2] - a[2] * b[1];
  n[1] = a[2] * b[0] - a[0] * b[2];
  n[2] = a[0] * b[1] - a[1] * b[0];
}

// The signed axis code (+-1 x, +-2 y, +-3 z) of the largest component.
int dominantAxis(const float v[3]) {
  // The strict comparison keeps the lower axis on a tie: (0.7, 0.7, 0) gives 1, while (0, 0, -1)
  // gives -3. A zero vector gives 0.
  int k = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(v[i]) > std::fabs(v[k])) k = i;
  if (v[k] == 0) return 0;
  return v[k] > 0 ? k + 1 : -(k + 1);
}
}  // namespace

// ---- orientation ----

ZVframeOrientation::ZVframeOrientation(const float r[3], const float c[3]) {
  for (int i = 0; i < 3; ++i) {
    row[i] = r[i];
    column[i] = c[i];
  }
}

int ZVframeOrientation::Release() {
  int n = --refs_;
  if (n == 0) delete this;
  return n;
}

void ZVframeOrientation::Normal(float n[3]) const { cross(row, column, n); }

double ZVframeOrientation::AngleTo(const ZVframeOrientation& o) const {
  float a[3], b[3];
  Normal(a);
  o.Normal(b);
  const double la = std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]);
  const double lb = std::sqrt(double(b[0]) * b[0] + double(b[1]) * b[1] + double(b[2]) * b[2]);
  if (la == 0 || lb == 0) return 0;
  const double dot = (double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]) / (la * lb);
  // Rounding can lift the quotient of two parallel normals just above 1, where acos gives NaN.
  return std::acos(std::clamp(dot, -1.0, 1.0));
}

// Compares component by component, and differences below about 0.0314 pass. Reversed vectors
// therefore differ even though the plane is the same.
bool ZVframeOrientation::Equals(const ZVframeOrientation& o) const {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(row[i] - o.row[i]) >= 0.031415926535897934 || std::fabs(column[i] - o.column[i]) >= 0.031415926535897934)
      return false;
  return true;
}

int ZVplaneKindOfNormal(const float n[3]) {
  if (n[0] == 0 && n[1] == 0 && n[2] == 0) return 0;
  const float x = std::fabs(n[0]), y = std::fabs(n[1]), z = std::fabs(n[2]);
  // On ties, x equal to z gives axial, so (0.7, 0, 0.7) is 1, and x equal to y gives coronal when
  // z is smaller.
  if (y < x) return x > z ? 2 : 1;
  return z < y ? 3 : 1;
}

// ---- extra infos ----

float CZVextraInfos::GetFloat(int, bool* found) const {
  if (found) *found = false;
  return 0;
}
int CZVextraInfos::GetInt(int, bool* found) const {
  if (found) *found = false;
  return 0;
}
std::string CZVextraInfos::GetText(int, bool* found) const {
  if (found) *found = false;
  return std::string();
}
bool CZVextraInfos::CopyFrom(const CZVextraInfos& other) { return typeid(other) == typeid(*this); }

// The virtual CreateEmpty makes the object and CopyFrom fills it. A subclass that does not
// override CreateEmpty gets an object of its base type; the type check then refuses the copy and
// Clone returns null. The caller owns the result.
CZVextraInfos* CZVextraInfos::Clone() const {
  CZVextraInfos* c = CreateEmpty();
  if (c && !c->CopyFrom(*this)) {
    delete c;
    return nullptr;
  }
  return c;
}

float CZVextraImageInfosMR::GetFloat(int id, bool* found) const {
  // `found` tells that the id is known, not that a value was set: an untouched field reads -1 with
  // `found` true.
  const bool ok = id == 0 || id == 1;
  if (found) *found = ok;
  return ok ? values[id] : 0;
}
bool CZVextraImageInfosMR::SetFloat(int id, float v) {
  if (id != 0 && id != 1) return false;
  values[id] = v;
  return true;
}
bool CZVextraImageInfosMR::CopyFrom(const CZVextraInfos& other) {
  auto* o = dynamic_cast<const CZVextraImageInfosMR*>(&other);
  if (!o || typeid(other) != typeid(*this)) return false;
  values[0] = o->values[0];
  values[1] = o->values[1];
  return true;
}

float CZVextraImageInfosPET::GetFloat(int id, bool* found) const {
  if (found) *found = id == 4;
  return id == 4 ? dose : 0;
}
int CZVextraImageInfosPET::GetInt(int id, bool* found) const {
  const int* v = id == 2 ? &elapsed : id == 3 ? &halfLife : id == 5 ? &int5 : id == 6 ? &int6 : nullptr;
  if (found) *found = v != nullptr;
  return v ? *v : 0;
}
std::string CZVextraImageInfosPET::GetText(int id, bool* found) const {
  if (found) *found = id == 7;
  return id == 7 ? units : std::string();
}
bool CZVextraImageInfosPET::SetFloat(int id, float v) {
  if (id != 4) return false;
  dose = v;
  return true;
}
bool CZVextraImageInfosPET::SetInt(int id, int v) {
  int* p = id == 2 ? &elapsed : id == 3 ? &halfLife : id == 5 ? &int5 : id == 6 ? &int6 : nullptr;
  if (!p) return false;
  *p = v;
  return true;
}
bool CZVextraImageInfosPET::SetText(int id, const std::string& t) {
  if (id != 7) return false;
  units = t;
  return true;
}
bool CZVextraImageInfosPET::CopyFrom(const CZVextraInfos& other) {
  auto* o = dynamic_cast<const CZVextraImageInfosPET*>(&other);
  if (!o || typeid(other) != typeid(*this)) return false;
  elapsed = o->elapsed;
  halfLife = o->halfLife;
  dose = o->dose;
  int5 = o->int5;
  int6 = o->int6;
  units = o->units;
  return true;
}

// ---- frame ----

// Serial numbers start at 1: 0 is the zero key of the annotations.
CZVframe::CZVframe() : serial_(gFrameSerial.fetch_add(1) + 1) {}

// The image is not released here: image_ is a plain back pointer, and it is the image that deletes
// its frames.
CZVframe::~CZVframe() {
  delete[] position_;
  if (orientation_) orientation_->Release();
  if (modalityLut_) modalityLut_->Release();
  if (windowLevels_) windowLevels_->Release();
  delete tag_;
}

int CZVframe::AddRefImage() { return image_ ? image_->AddRef() : 0; }
int CZVframe::ReleaseImage() { return image_ ? image_->Release() : 0; }

ZVimageTagParameters* CZVframe::GetTagParameters() {
  if (!tag_) tag_ = new ZVimageTagParameters();
  return tag_;
}

// The sign of the spacing is dropped, so -3 gives 3; only a spacing of 0 falls back to the slice
// thickness.
float CZVframe::GetSliceSpacing() {
  const float s = GetSpacingBetweenSlices();
  return s != 0 ? std::fabs(s) : GetSliceThickness();
}

CZVwindowLevelList* CZVframe::GetWindowLevelList() { return windowLevels_; }

void CZVframe::SetWindowLevelList(CZVwindowLevelList* list) {
  // The new list is counted before the old one is released, so setting the list already held
  // cannot destroy it in between. The setters for the orientation and the modality LUT keep the
  // same order.
  if (list) list->AddRef();
  if (windowLevels_) windowLevels_->Release();
  windowLevels_ = list;
}

void CZVframe::SetOrientation(ZVframeOrientation* o) {
  if (o) o->AddRef();
  if (orientation_) orientation_->Release();
  orientation_ = o;
}

void CZVframe::SetPosition(const float* xyz) {
  delete[] position_;
  position_ = nullptr;
  if (xyz) position_ = new float[3]{xyz[0], xyz[1], xyz[2]};
}

void CZVframe::SetModalityLut(ZVmodalityLut* lut) {
  if (lut) lut->AddRef();
  if (modalityLut_) modalityLut_->Release();
  modalityLut_ = lut;
}

int CZVframe::GetPlaneKind() const {
  if (!orientation_) return 0;
  float n[3];
  orientation_->Normal(n);
  return ZVplaneKindOfNormal(n);
}

float CZVframe::GetSlicePosition() const {
  if (!position_) return 0;
  switch (GetPlaneKind()) {
    case 1: return position_[2];
    case 2: return position_[0];
    case 3: return position_[1];
    default: return 0;
  }
}

bool CZVframe::MapOrientation(BAorientation* out) const {
  const int kind = GetPlaneKind();
  if (!orientation_ || kind == 0 || !out) return false;
  const int r = dominantAxis(orientation_->row), c = dominantAxis(orientation_->column);
  // Standard views: axial patient left to the right and posterior down; sagittal posterior to the
  // right and feet down; coronal patient left to the right and feet down.
  const int wantRight = kind == 2 ? 2 : 1;
  const int wantDown = kind == 1 ? 2 : -3;
  // For each state the image axis (+-1 row, +-2 column) shown to the right and downwards.
  static const int right[8] = {1, -1, 1, -2, -1, 2, -2, 2};
  static const int down[8] = {2, 2, -2, 1, -2, -1, -1, 1};
  auto patient = [&](int imageAxis) {
    const int a = std::abs(imageAxis) == 1 ? r : c;
    return imageAxis > 0 ? a : -a;
  };
  // Looks first for a state that meets both directions, then for one that meets the right alone,
  // and else takes 0. For an axial plane with the row along +y and the column along +x, r is 2 and
  // c is 1, so state 7 shows the column to the right and the row downwards.
  int best = -1;
  for (int s = 0; s < 8 && best < 0; ++s)
    if (patient(right[s]) == wantRight && patient(down[s]) == wantDown) best = s;
  for (int s = 0; s < 8 && best < 0; ++s)
    if (patient(right[s]) == wantRight) best = s;
  out->set(static_cast<uint32_t>(best < 0 ? 0 : best));
  return true;
}

bool CZVframe::GetExtrema(double* maximum, double* minimum) {
  GPobject* img = GetGPImage();
  if (!img) return false;
  GPobject* v = GPtempObject(GP_KIND_PARAMETERS, "extrema");
  if (!v) return false;
  bool ok = false;
  if (GPallocate(v, 2, 0, 0, 1, 'D') == 0 && GPextrema(img, v, nullptr, nullptr) == 0) {
    const double* d = static_cast<const double*>(GPgetData(v));
    if (d) {
      if (maximum) *maximum = d[0];
      if (minimum) *minimum = d[1];
      ok = true;
    }
  }
  GPfreeObject(v);
  return ok;
}

// ---- comparison ----

int CZVframeCompare(CZVframe* a, CZVframe* b, int criterion) {
  // The null test comes before the criterion, so null frames stay last in the descending orders
  // too.
  if (!a || !b) return (a == b) ? 0 : (a ? -1 : 1);
  // Compares instead of subtracting, as a 64-bit difference cut to int could lose its sign.
  auto cmpU = [](uint64_t x, uint64_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
  switch (criterion) {
    case 0: return cmpU(a->GetSortKeyB(), b->GetSortKeyB());
    case 1: return -cmpU(a->GetSortKeyB(), b->GetSortKeyB());
    case 2: return cmpU(a->GetSortKeyA(), b->GetSortKeyA());
    case 3: return -cmpU(a->GetSortKeyA(), b->GetSortKeyA());
    case 4:
    case 5: {
      const int ka = a->GetPlaneKind(), kb = b->GetPlaneKind();
      // Frames without a common plane kind have no shared axis to compare, so sort key B decides,
      // in the same direction.
      if (ka == 0 || kb == 0 || ka != kb) return CZVframeCompare(a, b, criterion == 4 ? 0 : 1);
      const float pa = a->GetSlicePosition(), pb = b->GetSlicePosition();
      int r = std::fabs(pa - pb) < 0.0001f ? 0 : (pa < pb ? -1 : 1);
      return criterion == 4 ? r : -r;
    }
    case 6:
    case 7: {
      const int32_t x = a->GetIntegerKey(), y = b->GetIntegerKey();
      int r = x < y ? -1 : (x > y ? 1 : 0);
      return criterion == 6 ? r : -r;
    }
    default: return 0;
  }
}

// ---- image ----

CZVimage::CZVimage() : minValue_(FLT_MAX), maxValue_(-FLT_MAX) {}

CZVimage::~CZVimage() {
  // AddFrame points a frame at the latest image it joined, so a frame since given to another image
  // is left for that image to delete.
  for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
    if ((*it)->GetImage() == this) delete *it;
  frames_.clear();
  delete extra_;
}

int CZVimage::Release() {
  int n = --refs_;
  if (n == 0) delete this;
  return n;
}

CZVframe* CZVimage::GetFrame(int i) const {
  return i >= 0 && i < GetFrameCount() ? frames_[static_cast<size_t>(i)] : nullptr;
}

void CZVimage::AddFrame(CZVframe* f) {
  if (!f) return;
  f->SetImage(this);
  frames_.push_back(f);
  // The new frame can form or break a stack, so the next GetStackGeometry computes again. Moving a
  // frame afterwards needs ResetStackGeometry.
  geometryDone_ = false;
}

bool CZVimage::GetStackGeometry(ZVstackGeometry* out) {
  if (!geometryDone_) {
    // Set before the test, so a failure is remembered too.
    geometryDone_ = true;
    geometryValid_ = false;
    const int n = GetFrameCount();
    CZVframe* f0 = GetFrame(0);
    const int kind = f0 ? f0->GetPlaneKind() : 0;
    bool ok = n >= 2 && kind != 0 && f0->GetOrientation() && f0->GetPosition();
    std::vector<double> pos;
    const int axis = kind == 1 ? 2 : (kind == 2 ? 0 : 1);
    for (int i = 0; ok && i < n; ++i) {
      CZVframe* f = GetFrame(i);
      if (!f->GetPosition() || !f->GetOrientation() || f->GetPlaneKind() != kind ||
          !f->GetOrientation()->Equals(*f0->GetOrientation()))
        ok = false;
      else
        pos.push_back(f->GetPosition()[axis]);
    }
    if (ok) {
      // Sorted from high to low, so the order of the frames does not matter and no gap is
      // negative.
      std::sort(pos.begin(), pos.end(), std::greater<double>());
      const double d0 = pos[0] - pos[1];
      if (tolerancePercent_ < 0) tolerancePercent_ = QnUIappConfig::Instance().GetInt(APP_STACK_SPACING_TOLERANCE, 1);
      if (d0 == 0) ok = false;
      // Later gaps are held against the first: at 1 percent, a first gap of 5.0 lets 5.04 pass and
      // stops 5.06.
      for (size_t i = 2; ok && i < pos.size(); ++i)
        if (std::fabs((pos[i - 1] - pos[i]) - d0) > d0 * tolerancePercent_ / 100.0) ok = false;
      if (ok) {
        const double s = (pos.front() - pos.back()) / (n - 1);
        geometry_.planeKind = kind;
        // Rounds the mean gap to five decimals, so 4.999996 becomes 5.0; adding 0.5 before the cut
        // works because the gap is not negative.
        geometry_.spacing = static_cast<float>(static_cast<int64_t>(s * 100000 + 0.5) / 100000.0);
        geometryValid_ = true;
      }
    }
  }
  if (out && geometryValid_) *out = geometry_;
  return geometryValid_;
}

bool CZVimage::AreFramesAlike() {
  CZVframe* f0 = GetFrame(0);
  if (!f0) return false;
  const float sx = f0->GetPixelSpacingX(), sy = f0->GetPixelSpacingY();
  // Spacings within 2 % of the first frame's.
  const float tx = std::fabs(sx) * 0.02f, ty = std::fabs(sy) * 0.02f;
  for (CZVframe* f : frames_) {
    if (f->GetTypeLetter() != f0->GetTypeLetter() || f->GetColumns() != f0->GetColumns() ||
        f->GetRows() != f0->GetRows() || f->GetLikenessKey() != f0->GetLikenessKey())
      return false;
    // With a first spacing of 0.5 the limit is 0.01, so 0.505 passes and 0.52 does not; a first
    // spacing of 0 accepts only 0.
    if (std::fabs(f->GetPixelSpacingX() - sx) > tx || std::fabs(f->GetPixelSpacingY() - sy) > ty) return false;
  }
  return true;
}

bool CZVimage::IsRegularStack() {
  ZVstackGeometry g;
  return GetStackGeometry(&g) && g.planeKind != 0 && AreFramesAlike();
}

CZVframe* CZVimage::FindNearestFrame(float coordinate, int planeKind, int* beyond) {
  if (beyond) *beyond = 1;
  if (planeKind == 0) return nullptr;
  const int axis = planeKind == 1 ? 2 : (planeKind == 2 ? 0 : 1);
  CZVframe* best = nullptr;
  double bestD = 1000000.0;
  for (CZVframe* f : frames_) {
    if (f->GetPlaneKind() != planeKind || !f->GetPosition()) continue;
    const double d = std::fabs(f->GetPosition()[axis] - coordinate);
    // At equal distance the earlier frame stays; a frame 1,000,000 or more away is not taken.
    if (d < bestD) {
      bestD = d;
      best = f;
    }
  }
  // Beyond means farther than the found frame's own slice spacing: with that frame at 5 and a
  // spacing of 5, coordinate 8 gives 0 and 12 gives 1.
  if (best && beyond) *beyond = bestD > best->GetSliceSpacing() ? 1 : 0;
  return best;
}
