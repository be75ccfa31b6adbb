// Writing the file set, the cross-process lock and the record changes.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "BAstream.h"
#include "DCDdicomdir.h"
#include "DCdataset.h"
#include "DCread.h"
#include "DCwrite.h"
#include "LGlog.h"
#include "SYfile.h"
#include "SYlock.h"

namespace {

// Pairs a record with the item made for it, so that once the item offsets are known the links can
// be filled in without searching the dataset.
struct Written {
  DCDcore* record;
  DCelement* item;
};

// Recurses in pre-order into one flat sequence: a record's item comes before those of its
// children, and these before its next sibling. A patient with two studies of one series each gives
// patient, study 1, series 1, study 2, series 2. The nesting survives only in the link values that
// writeTo patches later. The first failure ends the walk.
int writeRecord(DCDcore* record, DCelement* sequence, std::vector<Written>& list) {
  DCelement* item = DCnewItem(sequence);
  if (!item) return DCD_NO_SEQUENCE;
  if (record->writeHeader(item) != DCD_OK) return DCD_NO_SEQUENCE;
  if (record->writeFields(item) != DCD_OK) return DCD_NO_SEQUENCE;
  if (!DCnewItemDelimiter(item)) return DCD_NO_SEQUENCE;
  list.push_back({record, item});
  for (DCDcore* c = record->firstChild(); c; c = c->next()) {
    int st = writeRecord(c, sequence, list);
    if (st != DCD_OK) return st;
  }
  return DCD_OK;
}

// Rewrites the 32-bit value of the element in place, in the file's byte order.
int patch(BAstream* s, DCrecord* container, uint32_t tag, int64_t value, bool bigEndian) {
  // Looks in the given container, so the same tag can be patched in the root or in one particular
  // item.
  DCelement* e = DCfindElement(container, nullptr, tag, 0);
  DCvalue* v = e ? DCnthValue(e, 0) : nullptr;
  // A value without a file offset has not been written yet, so patching works only after
  // DCwriteStream.
  if (!v || v->fileOffset <= 0) return DCD_WRITE_ERROR;
  // The field holds 32 unsigned bits. The check also turns the -1 of a record missing from the
  // list into an error instead of a link to 0xFFFFFFFF.
  if (value < 0 || value > 0xFFFFFFFFLL) return DCD_WRITE_ERROR;
  auto u = static_cast<uint32_t>(value);
  unsigned char b[4];
  // Offset 396 is 0x18C: the bytes are 8C 01 00 00 in little-endian order and 00 00 01 8C in
  // big-endian order.
  for (int i = 0; i < 4; ++i) b[bigEndian ? 3 - i : i] = static_cast<unsigned char>(u >> (8 * i));
  if (BAstreamSeek(s, v->fileOffset, 0) != 0) return DCD_SEEK_ERROR;
  if (BAstreamWrite(s, b, 1, 4) != 4) return DCD_WRITE_ERROR;
  // Keeps the value in memory equal to the one now in the file.
  DCvalueSetInt(v, static_cast<int32_t>(u));
  return DCD_OK;
}

// The uncompressed syntaxes: implicit little endian, explicit little endian and explicit big
// endian. Only the last one changes the byte order used by patch.
bool isNativeSyntax(const std::string& uid) {
  return uid == "1.2.840.10008.1.2" || uid == "1.2.840.10008.1.2.1" || uid == "1.2.840.10008.1.2.2";
}

}  // namespace

// ---- Lock ----

int DCDdicomdir::lock() {
  // Nested calls just count, which lets updateRecord and deleteRecord hold the lock while save()
  // takes it again. Each successful call needs its own unlock().
  if (lockCount_ > 0) {
    ++lockCount_;
    return DCD_OK;
  }
  // Without a folder there is nothing to guard.
  if (!hasFolder_) return DCD_OK;
  // Forgets the holder found by an earlier timeout; it is set again only when this attempt times
  // out.
  lockHolder_ = 0;
  // Every change starts here: nothing is written, not even the lock file, where nothing may be.
  if (!isWritable()) return DCD_READ_ONLY;
  const std::string path = filePath("DICOMDIR.lock");
  if (!lock_) lock_ = std::make_unique<sys::FileLock>(path, true);
  if (!lock_->acquire(lockTimeoutMs_)) {
    // Read before the reset, which destroys the object that knows the error.
    const int error = lock_->lastError();
    lock_.reset();
    // The probe above can pass and creating the lock file still fail; these errors are reported as
    // read-only and not as a timeout.
    if (error == EROFS || error == EACCES || error == EPERM) return DCD_READ_ONLY;
    lockHolder_ = sys::FileLock::holderPid(path);
    return DCD_LOCK_TIMEOUT;
  }
  lockCount_ = 1;
  return DCD_OK;
}

// An empty folder name stands for the current directory. If statvfs itself fails, the answer rests
// on access() alone.
bool DCDdicomdir::isWritable() const {
  if (!hasFolder_) return false;
  const std::string folder = folder_.empty() ? std::string(".") : folder_;
  struct statvfs vfs{};
  if (::statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return false;
  return ::access(folder.c_str(), W_OK) == 0;
}

// Harmless without a matching count, as after a lock() that returned DCD_OK because there is no
// folder. The file lock goes with the outermost call.
int DCDdicomdir::unlock() {
  if (lockCount_ <= 0) return DCD_OK;
  if (--lockCount_ == 0 && lock_) {
    lock_->release();
    lock_.reset();
  }
  return DCD_OK;
}

int DCDdicomdir::save() {
  int st = lock();
  if (st != DCD_OK) return st;
  // The status of the write is what the caller gets; the lock is given back on success and on
  // failure alike.
  st = writeFile();
  unlock();
  return st;
}

// ---- Writing ----

int DCDdicomdir::writeFile() {
  if (!hasFolder_) return DCD_NO_MEMORY;
  std::string target = filePath();
  sys::AtomicFile out;
  std::string error;
  // The new content goes to a temporary file that takes the target's name at commit, so a failed
  // write leaves the old DICOMDIR in place.
  if (!out.open(target, sys::AtomicFile::Options{sys::defaultFileMode(), true}, &error)) {
    LGdiagnostic(LG_DICOMDIR, LG_LEVEL_ERROR, "DICOMDIR: cannot create the new file: %s\n", error.c_str());
    return DCD_CANNOT_OPEN;
  }
  int st = writeTo(out.fd());
  if (st != DCD_OK) return st;  // the temporary goes with `out`
  if (!out.commit(&error)) {
    LGdiagnostic(LG_DICOMDIR, LG_LEVEL_ERROR, "DICOMDIR: cannot replace \"%s\": %s\n", target.c_str(),
                 error.c_str());
    return DCD_WRITE_ERROR;
  }
  // Copied files get their final names only after the new DICOMDIR is in place; a failed write
  // returns earlier and leaves them pending.
  return commitPendingCopies();
}

int DCDdicomdir::commitPendingCopies() {
  if (pending_.empty()) return DCD_OK;
  // The list is emptied before the loop because writeFile() below comes back here: the inner call
  // finds nothing pending and the recursion stops.
  std::vector<PendingCopy> pending = std::move(pending_);
  pending_.clear();
  bool lost = false;
  for (auto& p : pending) {
    std::string error;
    if (p.file->commit(&error)) continue;
    LGdiagnostic(LG_DICOMDIR, LG_LEVEL_ERROR, "DICOMDIR: cannot name the copy \"%s\": %s\n",
                 p.file->target().c_str(), error.c_str());
    // deleteSubtree and not removeSubtree: the record goes without onRemove, so no file deletion
    // is attempted for a copy that did not get its name.
    if (DCDcore* r = findChildByKey(p.type, p.key.c_str())) r->deleteSubtree();
    lost = true;
  }
  if (!lost) return DCD_OK;
  // The saved records must not name a file that is not there.
  writeFile();
  return DCD_WRITE_ERROR;
}

// Drops the unnamed copies together with their records in memory. DICOMDIR is not written here.
void DCDdicomdir::discardPendingCopies() {
  std::vector<PendingCopy> pending = std::move(pending_);
  pending_.clear();
  for (auto& p : pending) {
    p.file->abandon();
    if (DCDcore* r = findChildByKey(p.type, p.key.c_str())) r->deleteSubtree();
  }
}

// Compares the spelling of the paths, so the argument must be formed the same way as the copy's
// target.
bool DCDdicomdir::isPendingTarget(const std::string& path) const {
  for (const auto& p : pending_)
    if (p.file->target() == path) return true;
  return false;
}

int DCDdicomdir::writeTo(int fd) {
  auto fail = [](int st) { return st; };
  DCcontext* ctx = nullptr;
  if (DCnewContext(&ctx) != DC_OK) return fail(DCD_NO_MEMORY);
  std::string syntax = getMetaText(0x00020010);
  // The syntax the set was loaded with is kept when it is uncompressed; otherwise, or when none is
  // set, explicit little endian is written.
  if (!isNativeSyntax(syntax)) syntax = "1.2.840.10008.1.2.1";
  std::string sopClass = getMetaText(0x00020002), sopInstance = getMetaText(0x00020003);
  std::string implClass = getMetaText(0x00020012), implVersion = getMetaText(0x00020013);
  if (sopInstance.empty()) sopInstance = DCDnewFileSetUid();
  int st = DCsetContext(ctx, 0x20001, 1, 0x20002, sopClass.c_str(), 0x20003, sopInstance.c_str(), 0x20010,
                        syntax.c_str(), 0x20012, implClass.c_str(), 0x20013, implVersion.c_str(), 0x20000, 0, 0) == DC_OK
               ? DCD_OK
               : DCD_NO_SEQUENCE;
  bool bigEndian = syntax == "1.2.840.10008.1.2.2";
  DCelement* seq = nullptr;
  std::vector<Written> list;
  if (st == DCD_OK) {
    const char* fileSetId = textField(0x00041130);
    DCelement* e = DCfindOrCreateElement(ctx, 0x00041130);
    // The File-set ID element is made even when there is no text for it.
    if (!e || (fileSetId && *fileSetId && DCelementAddText(e, fileSetId) != DC_OK)) st = DCD_NO_SEQUENCE;
    if (!DCfindOrCreateElement(ctx, 0x00041141) || !DCfindOrCreateElement(ctx, 0x00041142)) st = DCD_NO_SEQUENCE;
    // Zeros hold the place of the first and last root record offsets, patched below. Nothing
    // patches (0004,1212), which stays 0.
    if (DCaddInt(ctx, 0x00041200, 0) != DC_OK || DCaddInt(ctx, 0x00041202, 0) != DC_OK ||
        DCaddInt(ctx, 0x00041212, 0) != DC_OK)
      st = DCD_NO_SEQUENCE;
    seq = DCnewElement(ctx, 0x0004, 0x1220);
    if (!seq) st = DCD_NO_SEQUENCE;
  }
  for (DCDcore* c = firstChild(); c && st == DCD_OK; c = c->next()) st = writeRecord(c, seq, list);
  if (st == DCD_OK && !DCnewSequenceDelimiter(seq)) st = DCD_NO_SEQUENCE;
  BAstream* file = nullptr;
  BAstream* buffered = nullptr;
  if (st == DCD_OK) {
    // The streams work on a duplicate, so closing them leaves fd open for DCDstampFd below and for
    // the caller's commit.
    int d = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    FILE* f = d >= 0 ? fdopen(d, "w+b") : nullptr;
    if (!f && d >= 0) ::close(d);
    file = f ? BAstreamNewFile(f, true) : nullptr;
    if (!file) {
      if (f) std::fclose(f);
      st = DCD_CANNOT_OPEN;
    }
  }
  if (st == DCD_OK) {
    buffered = BAstreamNewBuffered(file, 1 << 16);
    if (!buffered) st = DCD_NO_MEMORY;
  }
  if (st == DCD_OK) {
    DCsetStream(ctx, buffered);
    if (DCwriteStream(ctx) != DC_OK) st = DCD_WRITE_ERROR;
  }
  // The links: item offsets are known once everything is written.
  if (st == DCD_OK && !list.empty()) {
    DCDcore* first = firstChild();
    DCDcore* last = lastChild();
    auto offsetOf = [&](DCDcore* r) -> int64_t {
      for (const Written& w : list)
        if (w.record == r) return w.item->fileOffset;
      return -1;
    };
    st = patch(buffered, ctx, 0x00041200, offsetOf(first), bigEndian);
    if (st == DCD_OK) st = patch(buffered, ctx, 0x00041202, offsetOf(last), bigEndian);
    // Each record's first child and next sibling follow it in tree order: map records to items once.
    std::unordered_map<const DCDcore*, DCelement*> items;
    // A map avoids a search of the whole list for each link; offsetOf, a linear search, is used
    // just for the two root links.
    items.reserve(list.size());
    for (const Written& w : list) items.emplace(w.record, w.item);
    for (const Written& w : list) {
      if (st != DCD_OK) break;
      // A record without children or without a next sibling keeps the zero link from writeHeader.
      if (DCDcore* child = w.record->firstChild())
        st = patch(buffered, w.item, 0x00041420, items[child]->fileOffset, bigEndian);
      if (st == DCD_OK)
        if (DCDcore* sibling = w.record->next())
          st = patch(buffered, w.item, 0x00041400, items[sibling]->fileOffset, bigEndian);
    }
  }
  if (st == DCD_OK)
    for (const Written& w : list) w.record->setItemOffset(w.item->fileOffset);
  if (ctx) {
    DCcloseStream(ctx);
    DCdeleteContext(&ctx);
  }
  // The buffered stream is released before the file under it, and the results count because bytes
  // may be written out only now. Both must be done before the mark is computed. An earlier error
  // is not overwritten.
  if (buffered && BAstreamRelease(buffered) != 0 && st == DCD_OK) st = DCD_WRITE_ERROR;
  if (file && BAstreamRelease(file) != 0 && st == DCD_OK) st = DCD_WRITE_ERROR;
  // The preamble: the writer text with the next save count and the mark over the written bytes.
  if (st == DCD_OK) st = DCDstampFd(fd, saveCounter() + 1, options_);
  return st == DCD_OK ? DCD_OK : fail(st);
}

// ---- Record changes ----

int DCDdicomdir::linkRecord(DCDcore* record, int32_t parentType, const char* parentKey, DCDcore** placed) {
  // Finds the parent by type and key, since pointers taken before a reload no longer hold. For the
  // root type the key is ignored.
  if (placed) *placed = nullptr;
  if (!record) return DCD_BAD_RECORD;
  record->detach();
  DCDcore* parent = parentType == DCD_DICOMDIR ? this : findChildByKey(parentType, parentKey);
  if (!parent) return DCD_NO_PARENT;
  return placeUnder(record, parent, placed);
}

// Keys are unique among siblings of a type. On DCD_EXISTS the caller's reference moves to the
// stored record and the given one is released, so the caller must go on with *placed.
int DCDdicomdir::placeUnder(DCDcore* record, DCDcore* parent, DCDcore** placed) {
  record->detach();
  const char* key = record->keyText();
  if (DCDcore* stored = key ? parent->findChildByKey(record->getType(), key) : nullptr) {
    stored->retain();
    record->release();
    if (placed) *placed = stored;
    return DCD_EXISTS;
  }
  parent->appendChild(record, true);
  record->retain();
  if (placed) *placed = record;
  return DCD_OK;
}

// Adds the record to the tree as it is on disk now, not as it was last loaded, so changes saved by
// others in between are kept. With DCD_EXISTS nothing is saved and *record becomes the stored one.
int DCDdicomdir::updateRecord(DCDcore** record) {
  if (!record || !*record) return DCD_BAD_RECORD;
  DCDcore* r = *record;
  DCDcore* parent = r->parent();
  int32_t parentType = DCD_DICOMDIR;
  std::string parentKey;
  // Only a patient may sit at the root; another type without a real parent has no place to go.
  if (!parent || parent == this) {
    if (r->getType() != DCD_PATIENT) return DCD_BAD_ARGUMENT;
  } else {
    parentType = parent->getType();
    const char* k = parent->keyText();
    if (!k) return DCD_NO_PARENT;
    // Copied as text because the parent itself is replaced by the reload.
    parentKey = k;
  }
  // Out of the tree before the reload replaces it, so the caller's record survives.
  r->detach();
  int st = lock();
  if (st != DCD_OK) return st;
  st = reload();
  if (st == DCD_OK) {
    DCDcore* placed = nullptr;
    st = linkRecord(r, parentType, parentKey.c_str(), &placed);
    if (placed) *record = placed;
    if (st == DCD_OK) st = save();
  }
  unlock();
  return st;
}

int DCDdicomdir::deleteRecord(DCDcore* record) {
  if (!record) return DCD_BAD_RECORD;
  const char* k = record->keyText();
  if (!k) return DCD_BAD_ARGUMENT;
  // Key and type are taken before the reload, after which the argument may be gone; the stored
  // record is then found by them.
  std::string key = k;
  int32_t type = record->getType();
  int st = lock();
  if (st != DCD_OK) return st;
  st = reload();
  if (st == DCD_OK) {
    DCDcore* stored = findChildByKey(type, key.c_str());
    if (!stored) {
      st = DCD_NO_PARENT;
    } else {
      stored->removeSubtree();
      st = save();
    }
  }
  unlock();
  return st;
}
