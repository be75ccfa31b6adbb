/*
 * Keeps the process-wide list of connections and finds them by id, name or URI. The list owns its
 * connections: the Release that brings the count to zero disconnects and deletes them, then the
 * list itself. Id and name lookups try the default connection before the listed ones, while
 * iteration walks the listed ones alone. A name lookup can also add to the list, because a name
 * with the temporary prefix opens the DICOMDIR folder that follows it. The DICOMDIR options live
 * outside the list under their own mutex and are read when such a connection is made.
 */
#include "SLconnectionList.h"

#include <cstring>
#include <mutex>
#include <new>

#include "OB.h"
#include "SLconnection.h"
#include "SLconnectionDCD.h"
#include "SLparam.h"
#include "SLuri.h"

namespace {

SLconnectionList* gInstance = nullptr;
std::mutex gOptionsMutex;
DCDoptions gDicomDirOptions;

// Folds ASCII letters only, independent of the locale; other bytes, such as those of accented
// letters in UTF-8, must be identical.
bool sameNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A nonzero id matches whether or not the connection is active; id 0 matches only an active
// connection whose own id is 0.
bool matchesId(SLconnection* c, int32_t id) {
  if (!c) return false;
  if (id != 0) return c->GetId() == id;
  return c->GetId() == 0 && c->IsActive();
}

}  // namespace

void SLconnectionList::SetDicomDirOptions(const DCDoptions& options) {
  std::lock_guard<std::mutex> g(gOptionsMutex);
  gDicomDirOptions = options;
}

// Returns a copy, so the caller can use the options after the lock is released.
DCDoptions SLconnectionList::DicomDirOptions() {
  std::lock_guard<std::mutex> g(gOptionsMutex);
  return gDicomDirOptions;
}

SLconnectionList* SLconnectionList::GetInstance() {
  if (!gInstance) gInstance = new (std::nothrow) SLconnectionList();
  return gInstance;
}

SLconnectionList* SLconnectionList::Peek() { return gInstance; }

SLconnectionList::~SLconnectionList() = default;

int32_t SLconnectionList::AddRef() { return ++refCount_; }

// After a return of 0 the list no longer exists and the caller must not touch it.
int32_t SLconnectionList::Release() {
  int32_t n = --refCount_;
  if (n > 0) return n;
  if (default_) {
    default_->Disconnect();
    delete default_;
    default_ = nullptr;
  }
  for (SLconnection* c : connections_) {
    c->Disconnect();
    delete c;
  }
  connections_.clear();
  // Cleared before the delete so that Peek gives null and the next GetInstance makes a new list.
  if (gInstance == this) gInstance = nullptr;
  delete this;
  return 0;
}

bool SLconnectionList::Init(bool, void*) {
  if (initialised_) return true;
  current_ = nullptr;
  // No connection factory serves this system: nothing is made at initialisation.
  initialised_ = true;
  return true;
}

SLconnection* SLconnectionList::CreateTemporaryDicomDir(const char* folder) {
  if (!folder || !*folder) return nullptr;
  uint16_t id = 0;
  // The block's ids used up: the connection is refused rather than given id 0.
  if (DBallocConnectionId(2, &id) != OB_OK || id == 0) return nullptr;
  // Sign-extends the 16-bit id, so 0x8001 becomes -32767. FindById narrows its argument the same
  // way, and the two must stay alike for ids above 32767 to be found.
  int32_t wide = static_cast<int16_t>(id);
  auto* c = new (std::nothrow)
      SLconnectionDCD(SLconnection::TypeDicomDir, wide, SLconnParam::Temporary, folder, DicomDirOptions());
  if (!c) return nullptr;
  if (c->Open(0, nullptr) != 0) {
    delete c;
    return nullptr;
  }
  try {
    // The list takes ownership only once push_back succeeds; until then each failure path has to
    // delete the connection itself.
    connections_.push_back(c);
  } catch (const std::bad_alloc&) {
    delete c;
    return nullptr;
  }
  return c;
}

SLconnection* SLconnectionList::FindById(int32_t id) const {
  int32_t wide = id == 0 ? 0 : static_cast<int16_t>(id & 0xFFFF);
  if (default_ && matchesId(default_, wide)) return default_;
  for (SLconnection* c : connections_)
    if (matchesId(c, wide)) return c;
  return nullptr;
}

SLconnection* SLconnectionList::FindByName(const char* name) {
  if (!name) return nullptr;
  if (default_ && sameNoCase(default_->GetName(), name)) return default_;
  for (SLconnection* c : connections_)
    if (sameNoCase(c->GetName(), name)) return c;
  size_t n = std::strlen(SL_TEMP_PREFIX);
  // The prefix is compared with case, unlike the names above, and a bare prefix without a folder
  // makes nothing.
  if (std::strncmp(name, SL_TEMP_PREFIX, n) == 0 && name[n]) return CreateTemporaryDicomDir(name + n);
  return nullptr;
}

SLconnection* SLconnectionList::FindByUri(const SLuriParser& uri) {
  switch (uri.GetScheme()) {
    case SLuriParser::File:
      for (SLconnection* c : connections_)
        if (c->GetType() == SLconnection::TypeFile) return c;
      return nullptr;
    case SLuriParser::DicomDir:
      for (SLconnection* c : connections_)
        if (c->GetType() == SLconnection::TypeDicomDir && c->GetParameters() && c->GetParameters()->AcceptsUri(uri))
          return c;
      return nullptr;
    case SLuriParser::Cnx: {
      if (uri.IsAnyConnection() || !uri.GetConnectionName()) return nullptr;
      const char* name = uri.GetConnectionName();
      size_t n = std::strlen(SL_TEMP_PREFIX);
      bool makesOne = std::strncmp(name, SL_TEMP_PREFIX, n) == 0;
      if (makesOne) {
        // Only a name not yet listed makes a connection, and URIs make a bounded number of them.
        for (SLconnection* c : connections_)
          if (sameNoCase(c->GetName(), name)) return c;
        if (uriConnections_ >= kMaxUriConnections) return nullptr;
      }
      SLconnection* c = FindByName(name);
      // Counted only on success, so a folder that fails to open does not use up the bound.
      if (c && makesOne) ++uriConnections_;
      return c;
    }
    default:
      return nullptr;
  }
}

void SLconnectionList::Begin(SLconnectionIteration& it, int32_t type, int32_t subType) const {
  it = SLconnectionIteration();
  it.type = type;
  it.subType = subType;
  it.list = this;
  Next(it);
}

void SLconnectionList::Next(SLconnectionIteration& it) const {
  it.current = nullptr;
  // Resumes by index and rereads the size, so connections appended during a walk are still
  // visited. With types File, DicomDir, DicomDir and a DicomDir filter, the first match leaves
  // position 1 and next 2. A type of -1 also ignores the subtype.
  while (it.next < connections_.size()) {
    SLconnection* c = connections_[it.next];
    it.position = it.next++;
    if (it.type == -1 || (c->GetType() == it.type && (it.subType == -1 || c->GetSubType() == it.subType))) {
      it.current = c;
      return;
    }
  }
}

void SLconnectionList::NotifyChanged(const SLconnectionEvent& event) {
  // Callbacks may add or remove observers, which would invalidate iterators into observers_, so
  // the loop runs over a copy.
  std::vector<Observer> copy = observers_;
  for (const Observer& o : copy) o.callback(o.userData, this, event);
}

void SLconnectionList::AddObserver(void* userData, Callback callback) {
  if (callback) observers_.push_back({userData, callback});
}

void SLconnectionList::RemoveObserver(void* userData, Callback callback) {
  for (auto it = observers_.begin(); it != observers_.end(); ++it)
    if (it->userData == userData && it->callback == callback) {
      // Erases one entry and stops, as the iterator is invalid afterwards; a pair added twice
      // needs two removals.
      observers_.erase(it);
      return;
    }
}
