/*
 * Turns stored pixel values into modality values, either by slope and intercept or through a table
 * with one entry per stored value. ZVlutTable::Build lays a LUT out over a range of stored values,
 * so a lookup is one subtraction and one clamp. In ZVmodalityLut, Init picks the form and may
 * leave an empty table as a marker, which LoadTable later fills over the item's pixel range. Apply
 * reads through pointers cached from that table, so a change to table_ has to be followed by
 * cacheTable or dropTable. The SUV colour-bar vectors are built on request and kept until
 * destruction.
 */
#include "ZVlutTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "DClut.h"
#include "GPobject.h"
#include "GPobjectApi.h"
#include "OB.h"
#include "QnUIappConfig.h"
#include "ZVimageItem.h"
#include "ZVsuv.h"

namespace {

// The object comes back with its data allocated, or not at all: a failed allocation frees it here,
// so callers test only for null.
GPobject* newVector(int32_t n, int bytes) {
  GPobject* o = GPtempObject(GP_KIND_PARAMETERS, "LUT");
  if (!o) return nullptr;
  if (GPallocate(o, n, 0, 0, 1, bytes == 1 ? 'C' : 'S') != 0 || !GPgetData(o)) {
    GPfreeObject(o);
    return nullptr;
  }
  return o;
}

// A first mapped value may arrive as an unsigned bit pattern. With 's', 0xFC18 (64536) becomes
// -1000; letters other than 'c' and 's' leave the value alone.
int32_t signExtend(int32_t v, char letter) {
  if (letter == 'c') return static_cast<int8_t>(v & 0xFF);
  if (letter == 's') return static_cast<int16_t>(v & 0xFFFF);
  return v;
}

}  // namespace

// ---- ZVlutTable ----

int ZVlutTable::Build(int32_t count, int32_t firstMapped, int32_t valueBits, const uint16_t* values, int32_t first,
                      int32_t last, bool resample256, int32_t targetBits) {
  // These arguments are refused before Clear, so the old table survives; a failure further down
  // leaves the table empty.
  if (!values || count <= 0 || last < first) return 0;
  int64_t mul = 1, div = 1;
  int32_t width = valueBits;
  if (targetBits != 0) {
    // Example: 12-bit values for an 8-bit target give div = 16, so 4095 becomes 255. The result's
    // width, not the source's, then decides the entry size.
    if (valueBits > targetBits) div = int64_t{1} << std::min(valueBits - targetBits, 30);
    else if (valueBits < targetBits) mul = int64_t{1} << std::min(targetBits - valueBits, 30);
    width = targetBits;
  }
  const int bytes = width <= 8 ? 1 : 2;
  const int64_t maxEntry = bytes == 1 ? 0xFF : 0xFFFF;
  auto scaled = [&](int64_t k) -> uint32_t {
    int64_t v = int64_t{values[k]} * mul / div;
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, maxEntry));
  };

  Clear();
  first_ = first;
  const int64_t size64 = int64_t{last} - first + 1;
  // Caps the table at 2^28 entries; the 64-bit size also keeps a full int32 range from
  // overflowing.
  if (size64 > (int64_t{1} << 28)) return 0;
  const int32_t size = static_cast<int32_t>(size64);

  if (bytes == 1 && resample256) {
    table_ = newVector(256, 1);
    if (!table_) return 0;
    auto* d = static_cast<uint8_t*>(GPgetData(table_));
    for (int j = 0; j < 256; ++j) {
      // Picks the nearest source entry for each of 256 steps. With count = 100, j = 255 gives k =
      // 100, hence the cap at count - 1.
      int64_t k = static_cast<int64_t>(std::trunc(j * static_cast<double>(count) / 256.0 + 0.5));
      d[j] = static_cast<uint8_t>(scaled(std::min<int64_t>(k, count - 1)));
    }
    return 1;
  }

  // lead counts the entries below the first mapped value, skip the LUT values that lie below the
  // range. Example: first = 100, last = 399, firstMapped = 0, count = 256 gives skip = 100 and end
  // = 156, so entries 0 to 155 take values 100 to 255 and the rest repeat the last one.
  int64_t lead, skip;
  if (int64_t{firstMapped} > first) {
    lead = int64_t{firstMapped} - first;
    skip = 0;
  } else {
    lead = 0;
    skip = int64_t{first} - firstMapped;
  }
  int64_t end = std::min<int64_t>(lead + count, size);
  lead = std::clamp<int64_t>(lead, 0, size);
  end = std::min<int64_t>(end, count + lead - skip);
  // A range wholly above the LUT makes end negative; at 0, the last loop fills the whole table
  // with the last value.
  if (end < 0) end = 0;

  table_ = newVector(size, bytes);
  if (!table_) return 0;
  void* data = GPgetData(table_);
  auto put = [&](int64_t i, uint32_t v) {
    if (bytes == 1) static_cast<uint8_t*>(data)[i] = static_cast<uint8_t>(v);
    else static_cast<uint16_t*>(data)[i] = static_cast<uint16_t>(v);
  };
  const uint32_t firstV = scaled(0), lastV = scaled(count - 1);
  for (int64_t i = 0; i < lead && i < size; ++i) put(i, firstV);
  for (int64_t i = lead; i < end; ++i) put(i, scaled(std::clamp<int64_t>(skip + (i - lead), 0, count - 1)));
  for (int64_t i = std::max(end, lead); i < size; ++i) put(i, lastV);
  return 1;
}

void ZVlutTable::Clear() {
  if (table_) GPfreeObject(table_);
  table_ = nullptr;
  first_ = 0;
}

// Copying a table without data succeeds and carries over only first_. The old content is dropped
// first, so a failed allocation leaves this table empty.
int ZVlutTable::CopyFrom(const ZVlutTable& other) {
  if (&other == this) return 1;
  Clear();
  first_ = other.first_;
  const int32_t n = other.Size();
  if (!other.table_ || n <= 0) return other.table_ ? 0 : 1;
  GPobject* o = newVector(n, other.EntryBytes());
  if (!o) return 0;
  std::memcpy(GPgetData(o), other.Data(), static_cast<size_t>(n) * other.EntryBytes());
  table_ = o;
  return 1;
}

ZVlutTable* ZVlutTable::Clone() const {
  auto* t = new (std::nothrow) ZVlutTable();
  if (t) t->CopyFrom(*this);
  return t;
}

int32_t ZVlutTable::Size() const { return table_ ? GPgetSizeX(table_) : 0; }
int ZVlutTable::EntryBytes() const { return table_ && GPgetTypeLetter(table_) == 'C' ? 1 : 2; }
const void* ZVlutTable::Data() const { return table_ ? GPgetData(table_) : nullptr; }

// Indices outside the table read its nearest end; an empty table yields 0.
uint32_t ZVlutTable::At(int64_t i) const {
  const int32_t n = Size();
  const void* d = Data();
  if (n <= 0 || !d) return 0;
  i = std::clamp<int64_t>(i, 0, n - 1);
  return EntryBytes() == 1 ? static_cast<const uint8_t*>(d)[i] : static_cast<const uint16_t*>(d)[i];
}

// Counts the bits the largest value needs, held to 8..16: a maximum of 1023 gives 10, while 100
// needs 7 and gives 8. Null values give 8.
void ZVlutBitsForMaxValue(int32_t* bits, int32_t count, const uint16_t* values) {
  if (!bits) return;
  uint32_t m = 0;
  for (int32_t i = 0; values && i < count; ++i) m = std::max<uint32_t>(m, values[i]);
  int32_t b = 0;
  while (b < 16 && (m >> b) != 0) ++b;
  *bits = std::clamp(b, 8, 16);
}

// ---- ZVmodalityLut ----

int ZVmodalityLut::SuvBarMaxValue() {
  // The setting is read once per process; a later change to it has no effect on the bars.
  static const int v = [] {
    int32_t x = QnUIappConfig::Instance().GetInt(APP_SUV_BAR_MAX, 20);
    return std::clamp(x, 1, 127);
  }();
  return v;
}

ZVmodalityLut::ZVmodalityLut() { (void)SuvBarMaxValue(); }

ZVmodalityLut::~ZVmodalityLut() {
  dropTable();
  for (GPobject*& o : suvBar_)
    if (o) {
      GPfreeObject(o);
      o = nullptr;
    }
  delete lutData_;
}

int ZVmodalityLut::Release() {
  int n = --refs_;
  if (n == 0) delete this;
  return n;
}

// entries_ points into the table's own data, so it has to be cleared together with the table.
void ZVmodalityLut::dropTable() {
  delete table_;
  table_ = nullptr;
  entries_ = nullptr;
  tableFirst_ = 0;
  tableSize_ = 0;
}

void ZVmodalityLut::cacheTable() {
  entries_ = nullptr;
  tableFirst_ = 0;
  tableSize_ = 0;
  // Only two-byte entries are cached, since Apply reads uint16_t; otherwise entries_ stays null
  // and Apply uses slope and intercept.
  if (table_ && table_->Size() > 0 && table_->EntryBytes() == 2) {
    entries_ = static_cast<const uint16_t*>(table_->Data());
    tableFirst_ = table_->FirstValue();
    tableSize_ = table_->Size();
  }
}

// 1 means a table, even one still empty; 2 the identity; 0 any other linear rescale.
int ZVmodalityLut::GetKind() const {
  if (table_) return 1;
  if (slope_ == 1.0f && intercept_ == 0.0f) return 2;
  return 0;
}

// The image's own rescale wins unless its slope is 0, then the series' is taken. When neither
// exists, slope_ and intercept_ keep their values, but the table is gone already.
int ZVmodalityLut::ReadRescale(const _imageOB* image) {
  if (!image) return 0;
  dropTable();
  const _modalityLutOB* m = image->modalityLut;
  if (m && m->slope != 0.0f) {
    slope_ = m->slope;
    intercept_ = m->intercept;
    return 1;
  }
  const _seriesOB* s = image->series;
  if (!s || !s->modalityLut) return 0;
  slope_ = s->modalityLut->slope;
  intercept_ = s->modalityLut->intercept;
  return 1;
}

int ZVmodalityLut::Init(ZVimageItem* item) {
  int r = ReadRescale(item ? item->Record() : nullptr);
  // A real rescale takes precedence: the LUT sequence is considered only when the rescale is the
  // identity.
  if (GetKind() != 2) return r;
  if (item && !item->IsVendorRFImage() && item->HasModalityLut()) table_ = new ZVlutTable();
  return 1;
}

void ZVmodalityLut::LoadTable(ZVimageItem* item) {
  if (GetKind() != 1 || !item || item->IsVendorRFImage() || !item->HasModalityLut()) return;
  DCdataLut* data = item->ReadModalityLutSequence();
  if (!data) return;
  const int32_t firstMapped = signExtend(data->firstMapped, item->TypeLetter());
  int32_t smallest = 0, largest = 0;
  // The table spans the pixel range known at this moment: -1024 to 3071 makes 4096 entries. A
  // later call rebuilds it for the range known then.
  item->GetPixelRange(&smallest, &largest);
  if (!table_) table_ = new ZVlutTable();
  table_->Build(data->count, firstMapped, 16, data->data, smallest, largest, false, 0);
  cacheTable();
  if (!lutData_) {
    // Only the first LUT of the sequence counts.
    DCdataLut* rest = data->next;
    // The link is cut before the rest is freed, so the LUT that is kept holds no pointer into
    // freed memory.
    data->next = nullptr;
    DCfreeLutList(rest);
    lutData_ = data;
  } else {
    DCfreeLutList(data);
  }
}

// A null lut still creates an empty table, so the kind becomes 1 while Apply goes on using slope
// and intercept.
void ZVmodalityLut::SetTable(const DCdataLut* lut, int32_t first, int32_t last, char pixelType) {
  delete lutData_;
  lutData_ = lut ? lut->clone(false) : nullptr;
  if (lutData_) lutData_->next = nullptr;
  dropTable();
  table_ = new ZVlutTable();
  if (lut) table_->Build(lut->count, signExtend(lut->firstMapped, pixelType), 16, lut->data, first, last, false, 0);
  cacheTable();
}

float ZVmodalityLut::Apply(int32_t v) const {
  if (!entries_ || tableSize_ <= 0) return static_cast<float>(slope_ * static_cast<float>(v) + intercept_);
  // The subtraction is done in 64 bits so that it cannot overflow; values outside the table take
  // its first or last entry.
  int64_t i = std::clamp<int64_t>(int64_t{v} - tableFirst_, 0, tableSize_ - 1);
  return static_cast<float>(entries_[i]);
}

int ZVmodalityLut::CopyFrom(const ZVmodalityLut* other) {
  if (!other) return 0;
  if (other == this) return 1;
  slope_ = other->slope_;
  intercept_ = other->intercept_;
  dropTable();
  if (other->table_) {
    table_ = other->table_->Clone();
    cacheTable();
  }
  delete lutData_;
  lutData_ = other->lutData_ ? other->lutData_->clone(false) : nullptr;
  if (lutData_) lutData_->next = nullptr;
  return 1;
}

ZVmodalityLut* ZVmodalityLut::Clone() const {
  auto* m = new (std::nothrow) ZVmodalityLut();
  if (!m) return nullptr;
  if (!m->CopyFrom(this)) {
    m->Release();
    return nullptr;
  }
  return m;
}

// Two objects with tables never compare equal here, even when their entries match.
bool ZVmodalityLut::EqualsLinear(const ZVmodalityLut* other) const {
  return other && !table_ && !other->table_ && slope_ == other->slope_ && intercept_ == other->intercept_;
}

// The returned object stays owned by this one, which frees it in its destructor; callers must not
// free it.
GPobject* ZVmodalityLut::GetSuvColorbarLut(CZVimage* image, int suvKind) {
  const int slot = suvKind == 6 ? 1 : 0;
  if (suvBar_[slot]) return suvBar_[slot];
  const float c = (!table_ && slope_ != 0.0f) ? intercept_ : 0.0f;
  const float d = ZVgetSuvScale(this, image, suvKind);
  // A scale that is not available, zero or not finite gives no bar.
  if (!(std::isfinite(d) && d != 0.0f)) return nullptr;
  const double M = SuvBarMaxValue();
  // fD is the stored value where c + d * x reaches zero, gD the distance from there to M. With c =
  // -10, d = 0.5 and M = 20, fD = 20, gD = 40 and the step is 4, so the entries run 24, 24, 28, 28
  // up to 60, 60.
  const double fD = std::trunc(-c / d);
  const double gD = std::trunc((M - c) / d) - fD;
  if (!std::isfinite(fD) || !std::isfinite(gD) || std::fabs(fD) > 1e9 || std::fabs(gD) > 1e9) return nullptr;
  const int64_t f = static_cast<int64_t>(fD);
  const int64_t step = static_cast<int64_t>(gD) / 10;
  GPobject* o = GPtempObject(GP_KIND_IMAGE, "SuvColorbarLut");
  if (!o) return nullptr;
  if (GPallocate(o, 20, 1, 0, 1, 's') != 0 || !GPgetData(o)) {
    GPfreeObject(o);
    return nullptr;
  }
  auto* e = static_cast<int16_t*>(GPgetData(o));
  for (int k = 1; k <= 10; ++k) {
    int64_t v = f + k * step;
    // Entries are signed 16-bit; a value that does not fit, negative ones included, becomes 32767.
    if (v < 0 || v > 32767) v = 32767;
    e[2 * k - 2] = e[2 * k - 1] = static_cast<int16_t>(v);
  }
  suvBar_[slot] = o;
  return o;
}
