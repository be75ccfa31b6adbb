/*
 * Implements the tree item that stands for one patient, study, series, image or other record. An
 * item holds references on its record, may own a text and a parsed file header, and keeps its load
 * and mark state in bits from which the icon is worked out. The searches walk the tree depth first
 * from the item they are called on. Images also feed their parent: a count of attached lists, the
 * icon of a series and the status bits that rise through series to study. The factory at the end
 * creates items and gives them their pending record.
 */
#include "SLitem.h"

#include <cstdlib>
#include <cstring>

#include "DCdataset.h"
#include "DCread.h"
#include "OB.h"
#include "QnUIappConfig.h"
#include "SLcolumns.h"
#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLdisplayConfig.h"
#include "SLquery.h"
#include "SLrecords.h"

namespace {
// Numbers start at 1 and are not reused when an item is deleted, so an old number cannot lead to a
// newer item.
int32_t g_itemCounter = 0;
// Read only while an item is constructed: changing it affects later items, not those that exist.
bool g_defaultOption = true;
SLitem::ConnectionLookup g_lookup = nullptr;

const OBheader* H(const void* r) { return static_cast<const OBheader*>(r); }
bool isImage(const void* r) { return r && OBisImageType(H(r)->type); }
// An item without a record has type -1, which the searches have to keep apart from a real type.
int32_t typeOf(const void* r) { return r ? H(r)->type : -1; }

// Releases a record as the items hold them; a key image note also holds its series.
void releaseRecord(OBheader* record) {
  if (!record) return;
  if (H(record)->type == OB_TYPE_KEY_IMAGE_NOTE) {
    auto* k = SLrecordAs<_keyImageNoteOB>(record);
    // The series goes first, because the note that points to it may be gone after its own release.
    if (k->series) OBobjectFree(k->series);
  }
  OBobjectFree(record);
}

// The image-type code the grouping compares: the third value's code, for CT and MR only.
int typeCode(const _imageOB* image, const char* modality) {
  // The result 0 means that the type plays no part: two images of another modality compare equal
  // here, and so do images with fewer than three type values.
  if (!modality || (std::strcmp(modality, "CT") != 0 && std::strcmp(modality, "MR") != 0)) return 0;
  return image->imageTypeCount >= 3 ? image->imageType[2] : 0;
}
}  // namespace

void SLitem::SetDefaultOption(bool on) { g_defaultOption = on; }
int32_t SLitem::LastItemNumber() { return g_itemCounter; }

SLitem::SLitem() : itemNumber_(++g_itemCounter) {
  if (g_defaultOption) state_ |= OptionBit;
  state_ |= LocalizerBit;
}

SLitem::~SLitem() {
  // The list must go before the record: SetAttachedList looks at the record to see that this is an
  // image, and only then lowers the parent's count.
  SetAttachedList(nullptr);
  SetObject(nullptr);
  std::free(text_);
  text_ = nullptr;
  FreeHeader();
}

// ---------------------------------------------------------------- tree list
int SLitem::GetColumnText(int column, QString& text) {
  text.clear();
  if (!object_) return 0;
  std::string t;
  bool ok = SLcolumnText(object_, column, t);
  text = QString::fromUtf8(t.c_str());
  return ok ? 1 : 0;
}

int SLitem::GetColumnImage(int) { return SLdisplayConfig::StatusImage(GetStatusBits()); }

// ---------------------------------------------------------------- record
void SLitem::SetObject(OBheader* record) {
  if (object_) releaseRecord(object_);
  object_ = nullptr;
  if (!record) return;
  DBaddRef(record);
  object_ = record;
  // A key image note carries a second reference, on its series, which releaseRecord gives back.
  // The note's series pointer must therefore not change while an item holds the note.
  if (H(record)->type == OB_TYPE_KEY_IMAGE_NOTE) {
    auto* k = SLrecordAs<_keyImageNoteOB>(record);
    if (k->series) DBaddRef(k->series);
  }
}

// Compares the database keys, so two separate copies of one object match, which FindByObject would
// tell apart. A key that cannot be had means not the same. The key strings belong to the caller
// and are freed here.
bool SLitem::IsSameObject(const OBheader* record) const {
  if (!record || !object_) return false;
  char* a = DBobjectGetKey(object_);
  char* b = DBobjectGetKey(record);
  bool same = a && b && std::strcmp(a, b) == 0;
  std::free(a);
  std::free(b);
  return same;
}

int SLitem::CompareObject(const OBheader* record) const { return SLcompareRecords(object_, record); }
int32_t SLitem::GetObjectType() const { return typeOf(object_); }

// ---------------------------------------------------------------- rows
void SLitem::UpdateIcon() {
  if (GetTree()) GetTree()->SetItemImage(this, GetImageIndex(), true);
}

void SLitem::OpenRows() {
  if (GetTree() && !IsOpen()) GetTree()->OpenItem(this);
  UpdateIcon();
}

void SLitem::CloseRows() {
  if (!object_) return;
  // A series keeps its mark when its rows close, so GetImageIndex still treats it as open; other
  // items lose theirs.
  if (GetObjectType() != OB_TYPE_SERIES) SetMarked(false);
  if (GetTree()) GetTree()->CloseItem(this);
  UpdateIcon();
}

void SLitem::Unload() {
  if (attachedList_) SetAttachedList(nullptr);
  if (GetObjectType() == OB_TYPE_SERIES && GetTree()) {
    // The Loading bit is cleared without a redraw, since UpdateIcon below draws the final state
    // after the mark is gone and the rows are closed.
    SetBit(Loading, false);
    if (Has(Marked)) {
      SetMarked(false);
      GetTree()->CloseItem(this);
    }
    UpdateIcon();
  }
}

// The order of the tests sets the priority: Loaded first, then for a series the state of its
// children, then Loading, then the plain icon. A patient is never drawn open.
int SLitem::GetImageIndex() {
  if (!object_) return -1;
  const int32_t type = GetObjectType();
  const bool image = isImage(object_);
  const bool open = type != OB_TYPE_PATIENT && (IsOpen() || Has(Marked));
  auto plain = [&]() -> int {
    if (type == OB_TYPE_SERIES) return open ? 13 : 12;
    if (type == OB_TYPE_TEXT) {
      if (OBtextIsSR(object_)) return 36;
      if (OBtextIsSound(object_)) return open ? 32 : 31;
      return open ? 23 : 22;
    }
    if (type == OB_TYPE_PATIENT)
      return SLdisplayConfig::PatientIcon(DBconnectionKind(H(object_)->connectionId), false);
    if (type == OB_TYPE_STUDY) return open ? 11 : 10;
    if (image) return open ? 15 : OBimageIsTagged(object_) ? 30 : 14;
    if (type == OB_TYPE_OTHER_OBJECT) return 37;
    if (type == OB_TYPE_KEY_IMAGE_NOTE) return 34;
    return open ? 1 : 0;
  };
  if (Has(Loaded)) {
    // All image types are passed as OB_TYPE_IMAGE, the one image case the icon functions know. The
    // answer -2 falls back to the plain icon.
    int i = SLdisplayConfig::LoadedIcon(image ? OB_TYPE_IMAGE : type, object_);
    return i == -2 ? plain() : i;
  }
  if (type == OB_TYPE_SERIES) {
    // Each child is counted once, with loaded before loading before marked. One loading child is
    // enough for 26. Of four children, two loaded and two marked give 20, four marked give 19, and
    // two loaded with none marked give 21.
    int loaded = 0, loading = 0, marked = 0, children = 0;
    for (SLitem* c = FirstChild(); c; c = c->Next()) {
      ++children;
      if (c->Has(Loaded))
        ++loaded;
      else if (c->Has(Loading))
        ++loading;
      else if (c->Has(Marked))
        ++marked;
    }
    int r;
    if (loading > 0)
      r = 26;
    else if (children == 0 && Has(Loading))
      r = 26;
    else if (marked == 0)
      r = loaded > 0 ? 21 : 12;
    else if (marked == children)
      r = 19;
    else
      r = 20;
    // Only the resting icon has an open form; the partly loaded or marked ones look the same open
    // and closed.
    if (r == 12 && open) r = 13;
    return r;
  }
  if (Has(Loading)) {
    int i = SLdisplayConfig::LoadingIcon(image ? OB_TYPE_IMAGE : type, object_);
    return i == -2 ? plain() : i;
  }
  return plain();
}

// The item keeps its own copy. Null clears the text and counts as success, so false means only
// that the copy could not be made.
bool SLitem::SetText(const char* text) {
  std::free(text_);
  text_ = text ? strdup(text) : nullptr;
  return text_ != nullptr || !text;
}

// The size counts a closing zero as a C buffer would: size 5 cuts "abcdef" to "abcd". A text that
// was set wins over the image's file path.
std::string SLitem::GetText(size_t size) const {
  if (size == 0) return {};
  std::string out;
  if (text_) {
    out = text_;
  } else if (isImage(object_)) {
    char path[261];
    SLimageFilePath(object_, path, sizeof path);
    out = path;
  }
  if (out.size() > size - 1) out.resize(size - 1);
  return out;
}

// The item takes ownership of the header. Passing the one it already holds must not free it, or
// the stored pointer would be left dangling.
void SLitem::SetHeader(DCcontext* header) {
  if (header_ != header) FreeHeader();
  header_ = header;
}

// The header is read from the file once and then kept; it stays the item's property, so callers
// must not delete it. A failed read stores nothing, and the next call tries again.
DCcontext* SLitem::LoadHeader() {
  if (header_) return header_;
  char path[261];
  SLimageFilePath(object_, path, sizeof path);
  if (!path[0]) return nullptr;
  DCcontext* ctx = nullptr;
  if (DCnewContext(&ctx) != DC_OK || !ctx) return nullptr;
  // The read reports success as 1, while the path call reports DC_OK, so the two tests are not
  // interchangeable.
  if (DCsetPath(ctx, path) != DC_OK || DCreadFile(ctx) != 1) {
    DCdeleteContext(&ctx);
    return nullptr;
  }
  header_ = ctx;
  return header_;
}

int SLitem::FreeHeader() {
  int st = 0;
  if (header_) st = DCdeleteContext(&header_);
  header_ = nullptr;
  return st;
}

// ---------------------------------------------------------------- searches
void SLitem::SetConnectionLookup(ConnectionLookup lookup) { g_lookup = lookup; }

// A lookup that has been set replaces the connection list entirely: its null answer is final and
// the list is not asked.
SLconnection* SLitem::GetConnection() const {
  if (!object_) return nullptr;
  if (g_lookup) return g_lookup(H(object_)->connectionId);
  SLconnectionList* list = SLconnectionList::Peek();
  return list ? list->FindById(H(object_)->connectionId) : nullptr;
}

SLitem* SLitem::FindNextSiblingByType(int32_t type) const {
  // The record test keeps a search for type -1 from stopping at an item that has no record.
  for (SLitem* s = Next(); s; s = s->Next())
    if (s->object_ && s->GetObjectType() == type) return s;
  return nullptr;
}
SLitem* SLitem::FindPreviousSiblingByType(int32_t type) const {
  for (SLitem* s = Previous(); s; s = s->Previous())
    if (s->object_ && s->GetObjectType() == type) return s;
  return nullptr;
}
// Looks at direct children only, in order, and never at grandchildren.
SLitem* SLitem::FindChildByType(int32_t type) const {
  SLitem* c = FirstChild();
  if (!c) return nullptr;
  if (c->object_ && c->GetObjectType() == type) return c;
  return c->FindNextSiblingByType(type);
}
SLitem* SLitem::FindNextOfSameType() const {
  return object_ ? FindNextSiblingByType(GetObjectType()) : nullptr;
}
SLitem* SLitem::FindPreviousOfSameType() const {
  return object_ ? FindPreviousSiblingByType(GetObjectType()) : nullptr;
}

int SLitem::CountMarkedImages() const {
  int n = 0;
  for (SLitem* c = FirstChild(); c; c = c->Next())
    if (isImage(c->object_) && c->Has(Marked)) ++n;
  return n;
}

SLitem* SLitem::FindByItemNumber(int32_t number) {
  if (itemNumber_ == number) return this;
  for (SLitem* c = FirstChild(); c; c = c->Next())
    if (SLitem* f = c->FindByItemNumber(number)) return f;
  return nullptr;
}

// Matches the record's pointer, not its key. The depth limits the descent: 0 tests this item
// alone, 1 also its children.
SLitem* SLitem::FindByObject(const OBheader* record, int depth) {
  if (object_ == record) return this;
  if (depth <= 0) return nullptr;
  for (SLitem* c = FirstChild(); c; c = c->Next())
    if (SLitem* f = c->FindByObject(record, depth - 1)) return f;
  return nullptr;
}

SLitem* SLitem::FindImageByFilePath(const char* path) {
  if (isImage(object_)) {
    if (SLconnection* c = GetConnection()) {
      char buffer[260];
      // The path comes from the connection, not from a text set on the item, so SetText has no
      // influence on this search.
      c->GetImageFilePath(object_, buffer, sizeof buffer);
      if (path && std::strcmp(buffer, path) == 0) return this;
    }
  }
  for (SLitem* c = FirstChild(); c; c = c->Next())
    if (SLitem* f = c->FindImageByFilePath(path)) return f;
  return nullptr;
}

std::string SLitem::GetUIDText() const {
  if (!object_) return {};
  if (GetObjectType() == OB_TYPE_SERIES) return SLrecordAs<_seriesOB>(object_)->seriesInstanceUid;
  if (GetObjectType() == OB_TYPE_STUDY) return SLrecordAs<_studyOB>(object_)->studyInstanceUid;
  if (isImage(object_)) return SLrecordAs<_imageOB>(object_)->instanceUid;
  return {};
}

// Picks the field that the query kind compares. An empty result means that this item has no such
// key, and FindByQuery never lets an empty key match.
std::string SLitem::GetQueryKey(const SLquery& query) const {
  switch (query.GetKind()) {
    case 1:
      return GetObjectType() == OB_TYPE_PATIENT ? SLrecordAs<_patientOB>(object_)->patientId : "";
    case 2:
    case 3:
    case 4:
      return GetUIDText();
    case 5:
      return GetObjectType() == OB_TYPE_STUDY ? SLrecordAs<_studyOB>(object_)->studyId : "";
    case 6:
      return GetObjectType() == OB_TYPE_STUDY ? SLrecordAs<_studyOB>(object_)->accessionNumber : "";
    default:
      return {};
  }
}

SLitem* SLitem::FindByUID(const char* uid, int32_t type) {
  // Type -1 accepts any type. An item that fails the test is still descended into, so a series is
  // found from its patient.
  if (object_ && (type == -1 || type == GetObjectType())) {
    std::string u = GetUIDText();
    if (!u.empty() && uid && u == uid) return this;
  }
  for (SLitem* c = FirstChild(); c; c = c->Next())
    if (SLitem* f = c->FindByUID(uid, type)) return f;
  return nullptr;
}

SLitem* SLitem::FindByQuery(const SLquery& query) {
  if (object_ && GetObjectType() == query.GetObjectType()) {
    std::string k = GetQueryKey(query);
    if (!k.empty() && k == query.GetValue()) return this;
  }
  for (SLitem* c = FirstChild(); c; c = c->Next())
    if (SLitem* f = c->FindByQuery(query)) return f;
  return nullptr;
}

// A match ends the descent on its branch, so items nested below it are not listed. The vector is
// added to, not cleared.
void SLitem::VisitItemsOfType(int32_t type, std::vector<SLitem*>& out) {
  if (object_ && GetObjectType() == type) {
    out.push_back(this);
    return;
  }
  for (SLitem* c = FirstChild(); c; c = c->Next()) c->VisitItemsOfType(type, out);
}

// ---------------------------------------------------------------- grouping
// The series record has no rows and columns of its own here: the series' size column reads them from
// its images.
void SLitem::SetCurrentChild(SLitem* child) { currentChild_ = child; }

bool SLitem::IsDisplayable() const {
  if (GetObjectType() == OB_TYPE_SERIES) return currentChild_ != nullptr;
  if (!isImage(object_)) return false;
  auto* i = SLrecordAs<_imageOB>(object_);
  // A sample count of 0 is taken as one sample per pixel, as in FitsSeriesGroup.
  int samples = i->samplesPerPixel == 0 ? 1 : i->samplesPerPixel;
  return i->bitsAllocated > 0 && samples >= 0 && i->numberOfFrames > 0;
}

// Decides whether an image may join the series' current one in a single group. The first image, or
// the current one itself, always fits. Otherwise either side having several frames keeps them
// apart, and bit depth, samples, photometric text and the CT or MR type code must agree. Even then
// the application setting with value 1 splits them.
bool SLitem::FitsSeriesGroup(const SLitem* image) const {
  if (GetObjectType() != OB_TYPE_SERIES || !image || !isImage(image->object_)) return false;
  auto* series = SLrecordAs<_seriesOB>(object_);
  auto* img = SLrecordAs<_imageOB>(image->object_);
  if (img->series != series) return false;
  if (!currentChild_ || currentChild_->object_ == image->object_) return true;
  auto* cur = SLrecordAs<_imageOB>(currentChild_->object_);
  if (!cur || !isImage(cur)) return true;
  auto samples = [](const _imageOB* i) { return i->samplesPerPixel == 0 ? 1 : i->samplesPerPixel; };
  if (img->numberOfFrames > 1 || cur->numberOfFrames > 1) return false;
  if (img->bitsAllocated != cur->bitsAllocated || samples(img) != samples(cur)) return false;
  if (std::strcmp(img->photometric, cur->photometric) != 0) return false;
  if (typeCode(img, series->modality) != typeCode(cur, series->modality)) return false;
  return QnUIappConfig::Instance().GetInt(APP_SPLIT_SERIES, 0) != 1;
}

void SLitem::SetAttachedList(SLqueryCompleteList* list) {
  SLitem* parent = Parent();
  const bool image = isImage(object_);
  if (attachedList_) {
    attachedList_->Release();
    attachedList_ = nullptr;
    // The parent counts its images that have a list. Replacing a list lowers and raises the count,
    // leaving it unchanged; record and parent must stay the same between attaching and detaching,
    // or the count drifts.
    if (image && parent && parent->attachedCount_ > 0) --parent->attachedCount_;
  }
  if (list) {
    list->AddRef();
    attachedList_ = list;
    if (image && parent) ++parent->attachedCount_;
  }
}

void SLitem::ReloadObject() {
  if (Has(ObjectReloaded) || !object_) return;
  // The switch object lives until the function returns, so the reload runs while it is in force.
  SLconnectionSwitch sw(H(object_)->connectionId);
  if (isImage(object_))
    if (SLconnection* c = GetConnection()) c->ReloadRecord(object_, itemNumber_);
  // The bit is set even when nothing could be reloaded, so each item makes only one attempt.
  SetBit(ObjectReloaded, true);
}

// ---------------------------------------------------------------- state
void SLitem::SetLoaded(bool on) {
  if (on) {
    state_ |= Loaded;
    state_ &= ~Loading;
    // Only switching on redraws the icon; after switching off, the caller calls UpdateIcon when
    // the change should be seen.
    UpdateIcon();
  } else {
    state_ &= ~Loaded;
  }
}

void SLitem::SetLoading(bool on) {
  // SetBit returns the former value, so the icon is redrawn only on a real change.
  if (SetBit(Loading, on) != on) UpdateIcon();
}

// Marking ends Loading, so the two bits are not set together by this call, while unmarking leaves
// Loading alone. Either way a pending load request is dropped. The icon is redrawn only if one of
// the two bits changed.
void SLitem::SetMarked(bool on) {
  uint32_t before = state_;
  if (on)
    state_ = (state_ & ~Loading) | Marked;
  else
    state_ &= ~Marked;
  state_ &= ~LoadRequested;
  if ((before & (Loading | Marked)) != (state_ & (Loading | Marked))) UpdateIcon();
}

uint32_t SLitem::GetStatusBits() const {
  SLconnection* c = GetConnection();
  uint32_t own = c ? uint32_t(c->GetRecordLevel(object_)) : 0;
  const int32_t type = GetObjectType();
  // These three levels count only as the exact value and then speak for the whole study; for a
  // series the single bit 0x40 is enough. The children are not asked in either case.
  if (type == OB_TYPE_STUDY && (own == 128 || own == 256 || own == 8192)) return own;
  if (type == OB_TYPE_SERIES && (own & 0x40)) return own;
  // The value -2 equals no item's type, not even the -1 of an item without a record, so an image
  // finds no children and reports its own level.
  const int32_t next = type == OB_TYPE_STUDY ? OB_TYPE_SERIES : type == OB_TYPE_SERIES ? OB_TYPE_IMAGE : -2;
  bool any = false;
  uint32_t bits = 0;
  for (SLitem* ch = FirstChild(); ch; ch = ch->Next()) {
    if (next == OB_TYPE_IMAGE ? !isImage(ch->object_) : ch->GetObjectType() != next) continue;
    any = true;
    // The children's bits are merged, and StatusImage later ranks them. Images with 0x200 and
    // 0x400 give their series 0x600, which shows image 3.
    bits |= ch->GetStatusBits();
  }
  return any ? bits : own;
}

// ---------------------------------------------------------------- factory
SLitem* SLitemFactory::Create() {
  // SetObject takes the item's own references on the pending record. The pending pointer is
  // cleared even if no item was made, so a record goes to one Create call at most.
  SLitem* item = NewItem();
  if (item) item->SetObject(pendingObject_);
  pendingObject_ = nullptr;
  return item;
}
