// Adding DICOM files to a file set: records built from a file, generated file ids, merging by key.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "BApath.h"
#include "BAtext.h"
#include "DCDdicomdir.h"
#include "DCdataset.h"
#include "DCread.h"
#include "DCsyntax.h"
#include "SYfile.h"

namespace {

constexpr size_t kMaxPendingCopies = 256;

bool isFileIdCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string sixDigits(int32_t n) {
  char b[16];
  std::snprintf(b, sizeof b, "%.6d", n);
  return b;
}

std::string textOf(const DCDcore* r, uint32_t tag) {
  const char* t = r->textField(tag);
  return t ? std::string(BAtrimView(t)) : std::string();
}

// The keys that the standard requires of results and interpretation records but that a report file
// may lack, made from what the file does give.
void completeReportRecords(DCDcore* results, DCDcore* interpretation, const char* path) {
  char fileDate[9] = {0};
  if (DCDfileDate(path, fileDate) != DCD_OK) fileDate[0] = 0;
  const std::string recorded = textOf(interpretation, 0x40080100);
  if (textOf(interpretation, 0x40080108).empty()) {
    // Transcription date (type 1): the recorded date, else the day the file was written.
    interpretation->setText(0x40080108, recorded.empty() ? fileDate : recorded.c_str());
    if (textOf(interpretation, 0x40080109).empty() && !recorded.empty())
      interpretation->setText(0x40080109, textOf(interpretation, 0x40080101).c_str());
  }
  if (textOf(interpretation, 0x40080115).empty()) {
    // Diagnosis description (type 1): the report's title, else its kind.
    std::string d = textOf(interpretation, 0x40091010);
    if (d.empty()) d = textOf(interpretation, 0x40080210);
    interpretation->setText(0x40080115, d.empty() ? "REPORT" : d.c_str());
  }
  if (!results) return;
  // The results record is keyed by its own UID (the family's private one), not by the report's.
  const std::string uid = textOf(results, DCD_TAG_RESULTS_UID);
  if (!uid.empty()) results->setText(DCD_TAG_FILE_SOP_INSTANCE, uid.c_str());
  if (textOf(results, 0x40080040).empty() && !uid.empty()) {
    // Results ID (type 1, at most 16 characters): the tail of the results UID.
    results->setText(0x40080040, uid.size() > 16 ? uid.substr(uid.size() - 16).c_str() : uid.c_str());
  }
  if (textOf(results, 0x00080012).empty()) results->setText(0x00080012, recorded.empty() ? fileDate : recorded.c_str());
}

// The copy of `source` in the temporary `pending` makes for `target` (the source's mode, readable and
// writable by the owner); false, and nothing left, when it cannot be made.
bool copyPending(const char* source, const std::string& target, sys::AtomicFile& pending) {
  const int in = open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st, existing;
  bool ok = fstat(in, &st) == 0 && S_ISREG(st.st_mode) && lstat(target.c_str(), &existing) != 0 && errno == ENOENT &&
            pending.open(target, sys::AtomicFile::Options{static_cast<unsigned>(st.st_mode & 0777) | S_IRUSR | S_IWUSR,
                                                          false, true});
  std::vector<char> buf(1 << 16);
  while (ok) {
    const ssize_t n = read(in, buf.data(), buf.size());
    if (n == 0) break;
    if (n < 0) {
      ok = errno == EINTR;
      continue;
    }
    for (ssize_t off = 0; ok && off < n;) {
      const ssize_t w = write(pending.fd(), buf.data() + off, static_cast<size_t>(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else off += w;
    }
  }
  close(in);
  if (!ok) pending.abandon();
  return ok;
}

}  // namespace

int DCDcheckFileId(const char* text) {
  if (!text) return DCD_BAD_RECORD;
  if (!*text) return DCD_OK;
  int components = text[0] != '\\' ? 1 : 0;
  size_t run = 0, longest = 0;
  bool bad = false;
  for (const char* p = text; *p; ++p) {
    if (*p == '\\') {
      ++components;
      run = 0;
      continue;
    }
    if (!isFileIdCharacter(*p)) {
      bad = true;
      break;
    }
    if (++run > longest) longest = run;
  }
  if (components > 8) return DCD_TOO_MANY_COMPONENTS;
  if (longest > 8) return DCD_COMPONENT_TOO_LONG;
  if (bad) return DCD_BAD_CHARACTER;
  return DCD_OK;
}

int DCDfileDate(const char* path, char* out) {
  if (!path || !out) return DCD_BAD_RECORD;
  struct stat st;
  if (stat(path, &st) != 0) return DCD_FAILED;
  struct tm tm;
  if (!gmtime_r(&st.st_mtime, &tm)) return DCD_FAILED;
  char text[32];
  int n = std::snprintf(text, sizeof text, "%.4d%.2d%.2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  if (n != 8) return DCD_FAILED;
  std::memcpy(out, text, 9);
  return DCD_OK;
}

int DCDdicomdir::fileIdExists(const char* fileId) const {
  if (!fileId) return DCD_BAD_RECORD;
  std::string path;
  if (resolveFileId(fileId, path, true) != DCD_OK) return DCD_NO_MEMORY;
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? DCD_OK : DCD_NOT_FOUND;
}

int DCDdicomdir::newFileId(const char* sopClass, std::string& out) { return newFileIdIn(sopClass, nullptr, out); }

int DCDdicomdir::newFileIdIn(const char* sopClass, const char* subFolder, std::string& out) {
  out.clear();
  if (!sopClass) return DCD_BAD_RECORD;
  ++fileIdCounter_;
  std::string prefix = DCsopClassPrefix(sopClass) ? DCsopClassPrefix(sopClass) : "";
  prefix = prefix.size() < 2 ? std::string("UN") : prefix.substr(0, 2);
  std::string id;
  for (int32_t tries = 0; tries <= 1000000; ++tries) {
    if (fileIdCounter_ > 999999) fileIdCounter_ = 0;
    id = prefix + sixDigits(fileIdCounter_);
    ++fileIdCounter_;
    std::string probe = subFolder && *subFolder ? std::string(subFolder) + "\\" + id : id;
    std::string path;
    if (fileIdExists(probe.c_str()) == DCD_NOT_FOUND &&
        (pending_.empty() || resolveFileId(probe.c_str(), path, false) != DCD_OK || !isPendingTarget(path)))
      break;
  }
  int st = DCDcheckFileId(id.c_str());
  if (st != DCD_OK) return st;
  out = id;
  return DCD_OK;
}

int DCDdicomdir::buildRecords(const char* path, DCDcore** leaf) {
  if (!leaf) return DCD_BAD_RECORD;
  *leaf = nullptr;
  if (!path) return DCD_BAD_RECORD;
  DCcontext* ctx = nullptr;
  if (DCnewContext(&ctx) != DC_OK) return DCD_NO_MEMORY;
  int st = DCsetPath(ctx, path) == DC_OK && DCreadFile(ctx) == DC_OK ? DCD_OK : DCD_READ_ERROR;
  DCDcore* patient = nullptr;
  DCDcore* last = nullptr;
  if (st == DCD_OK) {
    const char* sopClass = DCgetTopText(ctx, 0x00080016);
    bool interpretation = sopClass && std::strcmp(sopClass, DCD_INTERPRETATION_SOP_CLASS) == 0;
    const char* types[] = {"PATIENT", "STUDY", interpretation ? "RESULTS" : "SERIES",
                           interpretation ? "INTERPRETATION" : "IMAGE"};
    for (const char* t : types) {
      DCDcore* r = DCDnewRecord(t);
      if (!r) {
        st = DCD_NO_MEMORY;
        break;
      }
      if (last) {
        last->appendChild(r, true);
      } else {
        patient = r;
      }
      r->readFields(ctx);
      last = r;
    }
    if (st == DCD_OK && last && !last->isFieldSet(DCD_TAG_FILE_SYNTAX)) {
      if (const char* ts = DCgetTransferSyntax(ctx)) last->setText(DCD_TAG_FILE_SYNTAX, ts);
    }
    if (st == DCD_OK && interpretation) completeReportRecords(last->parent(), last, path);
  }
  DCdeleteContext(&ctx);
  if (st == DCD_OK) {
    char date[9];
    st = DCDfileDate(path, date);
  }
  if (st != DCD_OK) {
    if (patient) patient->deleteSubtree();
    return st;
  }
  // Each record of the chain holds its own reference until it is placed in the tree.
  *leaf = last;
  return DCD_OK;
}

int DCDdicomdir::linkChain(DCDcore** leaf) {
  if (!leaf || !*leaf) return DCD_BAD_RECORD;
  std::vector<DCDcore*> chain;
  for (DCDcore* r = *leaf; r && r != this; r = r->parent()) {
    if (!r->keyText()) return DCD_NO_KEY;
    chain.push_back(r);
  }
  DCDcore* parent = this;
  int st = DCD_OK;
  for (size_t i = chain.size(); i-- > 0;) {
    DCDcore* placed = nullptr;
    st = placeUnder(chain[i], parent, &placed);
    if (st != DCD_OK && st != DCD_EXISTS) return st;
    if (i > 0) {
      // The tree holds the placed record now; the chain's own reference goes.
      placed->release();
      parent = placed;
    } else {
      *leaf = placed;
    }
  }
  return st;
}

int DCDdicomdir::addChain(DCDcore** leaf) {
  int st = lock();
  if (st != DCD_OK) return st;
  st = reload();
  if (st == DCD_OK || st == DCD_CANNOT_OPEN) {
    // A folder without a DICOMDIR yet starts an empty file set.
    if (st == DCD_CANNOT_OPEN && exists()) {
      unlock();
      return st;
    }
    st = linkChain(leaf);
    if (st == DCD_OK) st = save();
  }
  unlock();
  return st;
}

int DCDdicomdir::addFile(const char* source, bool saveNow, bool copy, const char* fileId, const char* subFolder) {
  if (!source) return DCD_BAD_RECORD;
  // Held from the choice of the file id to the save, so that two writers never pick the same id or
  // overwrite each other's records.
  int st = lock();
  if (st != DCD_OK) return st;
  // Each unsaved copy holds a descriptor: a long batch is saved in parts rather than run out of them.
  if (!saveNow && copy && !fileId && pending_.size() >= kMaxPendingCopies) st = save();
  DCDcore* leaf = nullptr;
  if (st == DCD_OK) st = buildRecords(source, &leaf);
  if (st == DCD_OK && !leaf) st = DCD_FAILED;
  std::string id, target;
  bool placedFile = false;
  // A copy keeps a temporary name until the DICOMDIR that references it is saved (at once, or by the
  // save that ends a batch): a writer killed before then leaves a temporary the next writer into the
  // folder removes, never an image no record names.
  auto pending = std::make_unique<sys::AtomicFile>();
  if (st == DCD_OK) {
    std::string sopClass = leaf->getText(DCD_TAG_FILE_SOP_CLASS);
    if (fileId) {
      id = fileId;
    } else {
      st = newFileIdIn(sopClass.c_str(), subFolder, id);
      if (st == DCD_OK && id.empty()) st = DCD_FAILED;
      if (st == DCD_OK && subFolder && *subFolder) id = std::string(subFolder) + "\\" + id;
    }
  }
  if (st == DCD_OK && resolveFileId(id.c_str(), target, fileId != nullptr) != DCD_OK) st = DCD_FAILED;
  if (st == DCD_OK && !fileId) {
    size_t slash = target.rfind('/');
    if (subFolder && *subFolder && slash != std::string::npos && !BAmakeDirectories(target.substr(0, slash).c_str()))
      st = DCD_FAILED;
    if (st == DCD_OK) {
      int rc = copy ? (copyPending(source, target, *pending) ? 0 : -1) : BAfileMove(source, target.c_str());
      if (rc != 0) st = DCD_FAILED;
    }
    if (st == DCD_OK) {
      placedFile = true;
      struct stat s;
      if (!pending->isOpen() && stat(target.c_str(), &s) == 0)
        chmod(target.c_str(), (s.st_mode & 07777) | S_IRUSR | S_IWUSR);
    }
  }
  const bool named = !pending->isOpen();
  if (st == DCD_OK) {
    leaf->setText(DCD_TAG_FILE_ID, id.c_str());
    st = saveNow ? addChain(&leaf) : linkChain(&leaf);
    if (st == DCD_OK && !saveNow && pending->isOpen()) {
      pending_.push_back({std::move(pending), leaf->getType(), leaf->keyText() ? leaf->keyText() : ""});
    } else if (st == DCD_OK && pending->isOpen() && !pending->commit()) {
      // The saved record must not name a file that is not there.
      deleteRecord(leaf);
      leaf->release();
      leaf = nullptr;
      st = DCD_FAILED;
    }
  }
  if (st != DCD_OK && placedFile) {
    // A copy goes again; a moved file goes back where it came from, never lost.
    if (!named)
      pending->abandon();
    else if (copy)
      BAfileDelete(target.c_str());
    else
      BAfileMove(target.c_str(), source);
  }
  if (leaf) {
    if (st == DCD_OK || st == DCD_EXISTS) {
      leaf->release();
    } else {
      DCDcore* top = leaf;
      while (top->parent() && top->parent() != this) top = top->parent();
      top->deleteSubtree();
    }
  }
  unlock();
  return st;
}

int DCDdicomdir::copyFile(const char* source) { return addFile(source, true, true, nullptr, nullptr); }
