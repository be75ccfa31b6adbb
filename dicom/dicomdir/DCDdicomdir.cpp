// Root record, file-set folder, loading and the integrity mark.
#include "DCDdicomdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "BAfile.h"
#include "BApath.h"
#include "BAstream.h"
#include "BAtext.h"
#include "DCdataset.h"
#include "DCread.h"
#include "SYfile.h"
#include "SYlock.h"
#include "SYsha1.h"

namespace {

// The number after a writer text ("<text>.<n>"); false when the preamble is of another form.
bool parseWriterText(const char* text, size_t length, const char* writer, int32_t& counter) {
  size_t n = std::strlen(writer);
  if (length <= n || std::strncmp(text, writer, n) != 0 || text[n] != '.') return false;
  size_t i = n + 1;
  while (i < length && BAisSpace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= length || !BAisDigit(static_cast<unsigned char>(text[i]))) return false;
  int64_t v = 0;
  while (i < length && BAisDigit(static_cast<unsigned char>(text[i]))) {
    v = v * 10 + (text[i++] - '0');
    if (v > INT32_MAX) v = INT32_MAX;
  }
  counter = static_cast<int32_t>(negative ? -v : v);
  return true;
}

bool readAt(int fd, int64_t offset, void* buffer, size_t n) {
  auto* p = static_cast<unsigned char*>(buffer);
  while (n > 0) {
    ssize_t got = pread(fd, p, n, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

bool writeAt(int fd, int64_t offset, const void* buffer, size_t n) {
  auto* p = static_cast<const unsigned char*>(buffer);
  while (n > 0) {
    ssize_t put = pwrite(fd, p, n, offset);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
    offset += put;
  }
  return true;
}

// The mark of an open file: 1, 16 when it cannot be positioned, 14 on a read error, 6 when the
// digest fails.
int markOfFd(int fd, DCDmark& out, const DCDmarkConstant& constant) {
  sys::Sha1 sha;
  if (!sha.update(constant.data(), constant.size())) return DCD_FAILED;
  std::vector<unsigned char> block(1 << 16);
  int64_t offset = 128;
  for (;;) {
    ssize_t got = pread(fd, block.data(), block.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return DCD_READ_ERROR;
    if (got == 0) break;
    if (!sha.update(block.data(), static_cast<size_t>(got))) return DCD_FAILED;
    offset += got;
  }
  sys::Sha1Digest d;
  if (!sha.finish(d)) return DCD_FAILED;
  std::memcpy(out.data(), d.data(), out.size());
  return DCD_OK;
}

bool isInside(const std::string& base, const std::string& path) {
  return path == base || (path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
                          (base == "/" || path[base.size()] == '/'));
}

std::string realPath(const std::string& p) {
  char* r = realpath(p.c_str(), nullptr);
  if (!r) return {};
  std::string s = r;
  std::free(r);
  return s;
}

// The entry of a folder that stands for a component written otherwise: the same name without
// regard to ASCII case, with or without a ";1" version suffix.
bool findLenient(const std::string& folder, const std::string& name, std::string& found) {
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  auto strip = [](std::string_view s) {
    return s.size() > 2 && s.substr(s.size() - 2) == ";1" ? s.substr(0, s.size() - 2) : s;
  };
  std::string_view want = strip(name);
  bool ok = false;
  while (dirent* e = readdir(d)) {
    std::string_view entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (BAequalsNoCase(strip(entry), want)) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
}

}  // namespace

// ---- Mark ----

int DCDcomputeMarkOfFile(const char* path, DCDmark& out, const DCDoptions& options) {
  if (!path) return DCD_BAD_RECORD;
  int fd = BAfileOpenFd(path, O_RDONLY);
  if (fd < 0) return DCD_CANNOT_OPEN;
  int st = markOfFd(fd, out, options.markConstant);
  ::close(fd);
  return st;
}

int DCDstampFile(const char* path, int32_t counter, const DCDoptions& options) {
  if (!path) return DCD_BAD_RECORD;
  int fd = BAfileOpenFd(path, O_RDWR);
  if (fd < 0) return DCD_CANNOT_OPEN;
  int st = DCDstampFd(fd, counter, options);
  if (::close(fd) != 0 && st == DCD_OK) st = DCD_WRITE_ERROR;
  return st;
}

int DCDstampFd(int fd, int32_t counter, const DCDoptions& options) {
  if (fd < 0) return DCD_BAD_RECORD;
  unsigned char pre[128] = {0};
  std::string text = std::string(DCD_WRITER_TEXT) + "." + BAformatInt(counter);
  std::memcpy(pre, text.data(), std::min<size_t>(text.size(), 107));
  DCDmark mark;
  int st = markOfFd(fd, mark, options.markConstant);
  if (st == DCD_OK) {
    std::memcpy(pre + 108, mark.data(), mark.size());
    if (!writeAt(fd, 0, pre, sizeof pre) || fsync(fd) != 0) st = DCD_WRITE_ERROR;
  }
  return st;
}

std::string DCDnewFileSetUid() {
  static std::atomic<uint32_t> sequence{0};
  uint32_t n = ++sequence;
  auto now = static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu);
  return std::string(DCD_UID_ROOT) + ".10." + BAformatInt(now) + "." +
         BAformatInt(static_cast<uint32_t>(getpid())) + "." + BAformatInt(n);
}

// ---- Root ----

DCDdicomdir::DCDdicomdir(const DCDoptions& options) : DCDcore(DCD_DICOMDIR), options_(options) {
  setTextField(0x00020002, "1.2.840.10008.1.3.10");
  setTextField(0x00020003, DCDnewFileSetUid().c_str());
  setTextField(0x00020013, "QnDCMclient1.1");
  setTextField(0x00020010, "1.2.840.10008.1.2.1");
}

DCDdicomdir::~DCDdicomdir() {
  pending_.clear();  // each unsaved copy removes its temporary
  if (lock_ && lock_->held()) lock_->release();
}

const DCDdico* DCDdicomdir::fieldDictionary() const { return DCDrootDictionary(); }

void DCDdicomdir::setFolder(const char* folder) {
  if (!folder) return;
  discardPendingCopies();
  folder_ = folder;
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  hasFolder_ = true;
  lock_.reset();
  lockCount_ = 0;
}

std::string DCDdicomdir::filePath(const char* name) const {
  return BAjoinPathString(hasFolder_ ? folder_ : std::string(), name ? name : "DICOMDIR");
}

bool DCDdicomdir::exists() const {
  if (!hasFolder_) return false;
  struct stat st;
  return stat(filePath().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int DCDdicomdir::confineFileId(const char* fileId, std::string& relative) {
  relative.clear();
  if (!fileId) return DCD_BAD_RECORD;
  std::string_view id = fileId;
  if (id.empty() || id[0] == '\\' || id[0] == '/') return DCD_NO_MEMORY;
  size_t start = 0;
  for (size_t i = 0; i <= id.size(); ++i) {
    if (i == id.size() || id[i] == '\\' || id[i] == '/') {
      std::string_view c = id.substr(start, i - start);
      // Trailing blanks of a padded value are not part of the name.
      while (!c.empty() && c.back() == ' ') c.remove_suffix(1);
      if (c.empty() || c == "." || c == "..") {
        relative.clear();
        return DCD_NO_MEMORY;
      }
      if (!relative.empty()) relative += '/';
      relative += c;
      start = i + 1;
    }
  }
  if (relative.size() > BA_MAX_PATH) {
    relative.clear();
    return DCD_NO_MEMORY;
  }
  return DCD_OK;
}

namespace {

// 1 when an existing relative path resolves beneath the folder, links followed, in one call; -1
// when the kernel cannot tell (no openat2, an absolute link, a missing component or one leading
// out), so that the caller walks the components.
int beneath(const std::string& base, const std::string& relative) {
#ifdef SYS_openat2
  int dir = open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH;
  long fd = syscall(SYS_openat2, dir, relative.c_str(), &how, sizeof how);
  ::close(dir);
  if (fd >= 0) {
    ::close(static_cast<int>(fd));
    return 1;
  }
#else
  (void)base;
  (void)relative;
#endif
  return -1;
}

}  // namespace

int DCDdicomdir::resolveFileId(const char* fileId, std::string& out, bool lenient) const {
  out.clear();
  if (!fileId) return DCD_BAD_RECORD;
  std::string relative;
  if (int st = confineFileId(fileId, relative); st != DCD_OK) return st;
  std::string base = hasFolder_ && !folder_.empty() ? folder_ : std::string(".");
  std::string path = base + "/" + relative;
  if (path.size() > BA_MAX_PATH) return DCD_NO_MEMORY;
  struct stat st;
  bool exact = lstat(path.c_str(), &st) == 0;
  // Components are matched without regard to case only when the path does not exist as written.
  if (lenient && !exact) {
    path = base;
    size_t start = 0;
    while (start <= relative.size()) {
      size_t slash = relative.find('/', start);
      if (slash == std::string::npos) slash = relative.size();
      std::string c = relative.substr(start, slash - start);
      std::string next = path + "/" + c;
      if (lstat(next.c_str(), &st) != 0) {
        std::string found;
        if (findLenient(path, c, found)) next = path + "/" + found;
      }
      path = std::move(next);
      if (path.size() > BA_MAX_PATH) return DCD_NO_MEMORY;
      start = slash + 1;
    }
    relative = path.substr(base.size() + 1);
    exact = lstat(path.c_str(), &st) == 0;
  }
  // Links may not lead out of the folder: the nearest existing ancestor must resolve inside it.
  if (exact && beneath(base, relative) == 1) {
    out = std::move(path);
    return DCD_OK;
  }
  std::string realBase = realPath(base);
  if (realBase.empty()) return DCD_NO_MEMORY;
  std::string probe = path;
  for (;;) {
    if (lstat(probe.c_str(), &st) == 0) {
      std::string real = realPath(probe);
      if (real.empty()) return DCD_NO_MEMORY;  // a dangling link
      if (!isInside(realBase, real)) return DCD_NO_MEMORY;
      break;
    }
    size_t slash = probe.rfind('/');
    if (slash == std::string::npos || probe.size() <= base.size()) break;
    probe.resize(slash);
  }
  out = std::move(path);
  return DCD_OK;
}

int DCDdicomdir::setMeta(uint32_t key, const char* text) {
  switch (key) {
    case 0x00020002: case 0x00020003: case 0x00020010: case 0x00020013: case 0x00041130: case 0x00041141:
      setTextField(key, text);
      return DCD_OK;
    default:
      return DCD_OK;
  }
}

int DCDdicomdir::setMeta(uint32_t key, int32_t value) {
  if (key == DCD_TAG_SAVE_COUNTER) setIntField(key, value);
  return DCD_OK;
}

std::string DCDdicomdir::getMetaText(uint32_t tag) const {
  const char* stored = textField(tag);
  bool useStored = writerKind_ != 2 && stored && *stored;
  switch (tag) {
    case 0x00020002: return useStored ? stored : "1.2.840.10008.1.3.10";
    case 0x00020003: return stored ? stored : "";
    case 0x00020010: return useStored ? stored : "1.2.840.10008.1.2.1";
    case 0x00020012: return useStored ? stored : DCD_WRITER_TEXT;
    case 0x00020013: return useStored ? stored : "QnDCMclient1.1";
    default: return stored ? stored : "";
  }
}

// ---- Loading ----

int DCDdicomdir::readPreamble(const unsigned char* pre, bool* marked) {
  const char* text = reinterpret_cast<const char*>(pre);
  size_t length = strnlen(text, 108);
  int32_t counter = 0;
  *marked = false;
  setIntField(DCD_TAG_SAVE_COUNTER, 0);
  if (parseWriterText(text, length, DCD_WRITER_TEXT_OLD, counter)) {
    writerKind_ = 2;
    *marked = true;
  } else if (parseWriterText(text, length, DCD_WRITER_TEXT, counter)) {
    writerKind_ = 3;
    *marked = true;
  } else {
    counter = 0;
  }
  setIntField(DCD_TAG_SAVE_COUNTER, counter);
  return DCD_OK;
}

struct DCDdicomdir::ItemInfo {
  uint32_t offset;
  uint32_t lower;
  uint32_t next;
  DCDcore* record;
  bool visited;
  DCDcore* placed;
};

void DCDdicomdir::close() {
  deleteChildren();
  if (lock_ && lockCount_ > 0) {
    lockCount_ = 1;
    unlock();
  }
}

int DCDdicomdir::load() {
  // The records of unsaved copies go with the tree, so must their files.
  pending_.clear();
  deleteChildren();
  std::string path = filePath();
  if (path.empty()) return DCD_NO_MEMORY;
  int st = loadFile();
  // Inactive records of other writers go; the family's 1.0 writer keeps them.
  const char* impl = textField(0x00020012);
  const char* version = textField(0x00020013);
  bool keep = impl && std::strncmp(impl, DCD_UID_ROOT, 12) == 0 &&
              (!version || std::strcmp(version, "QnDCMclient1.0") == 0);
  if (!keep) {
    DCDcore* c = firstChild();
    while (c) {
      DCDcore* n = c->next();
      c->purgeInactive();
      c = n;
    }
  }
  return st;
}

int DCDdicomdir::loadFile() {
  recordItems_ = 0;
  std::string path = filePath();
  int fd = BAfileOpenFd(path.c_str(), O_RDONLY);
  if (fd < 0) return DCD_CANNOT_OPEN;
  unsigned char pre[128];
  if (!readAt(fd, 0, pre, sizeof pre)) {
    ::close(fd);
    return DCD_READ_ERROR;
  }
  bool marked = false;
  readPreamble(pre, &marked);
  if (marked) {
    DCDmark stored, computed;
    std::memcpy(stored.data(), pre + 108, stored.size());
    int st = markOfFd(fd, computed, options_.markConstant);
    if (st != DCD_OK) {
      ::close(fd);
      return st == DCD_READ_ERROR ? DCD_READ_ERROR : DCD_FAILED;
    }
    if (stored != computed) {
      ::close(fd);
      return DCD_FAILED;
    }
  }
  FILE* f = fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return DCD_NO_MEMORY;
  }
  BAstream* file = BAstreamNewFile(f, true);
  if (!file) {
    std::fclose(f);
    return DCD_NO_MEMORY;
  }
  BAstream* buffered = BAstreamNewBuffered(file, 1 << 16);
  DCcontext* ctx = nullptr;
  int st = DCD_OK;
  // Each directory record item becomes a record as soon as it is read, and its elements are
  // freed: the dataset never holds more than one item's values.
  std::vector<ItemInfo> items;
  std::unordered_map<uint32_t, size_t> byOffset;
  struct Sink {
    DCDdicomdir* self;
    std::vector<ItemInfo>& items;
    std::unordered_map<uint32_t, size_t>& byOffset;
    int status = DCD_OK;
  } sink{this, items, byOffset};
  auto takeItem = [](void* user, DCelement* item) -> int {
    auto& k = *static_cast<Sink*>(user);
    ++k.self->recordItems_;
    ItemInfo info{static_cast<uint32_t>(item->fileOffset & 0xFFFFFFFF),
                  static_cast<uint32_t>(DCgetTopInt(item, 0x00041420, 0)),
                  static_cast<uint32_t>(DCgetTopInt(item, 0x00041400, 0)), nullptr, false, nullptr};
    if (const char* type = DCgetTopText(item, 0x00041430)) {
      info.record = DCDnewRecord(type);
      if (info.record) {
        info.record->setItemOffset(item->fileOffset);
        int rs = info.record->readFields(item);
        if (rs != DCD_OK) {
          info.record->release();
          k.status = rs;
          return DC_NO_MEMORY;
        }
      }
    }
    k.byOffset.emplace(info.offset, k.items.size());
    k.items.push_back(info);
    return DC_OK;
  };
  if (!buffered || DCnewContext(&ctx) != DC_OK) st = DCD_NO_MEMORY;
  if (st == DCD_OK) {
    DCsetStream(ctx, buffered);
    ctx->itemSink = takeItem;
    ctx->itemSinkUser = &sink;
    ctx->itemSinkTag = 0x00041220;
    if (BAstreamSeek(buffered, 0, 0) != 0) st = DCD_SEEK_ERROR;
  }
  if (st == DCD_OK && DCreadStream(ctx) != DC_OK) st = sink.status != DCD_OK ? sink.status : DCD_READ_ERROR;
  if (st == DCD_OK) {
    DCcloseStream(ctx);
    readFields(ctx);
    // The meta values may live in the context's properties only.
    auto prop = [&](int key, uint32_t tag) {
      const char* v = nullptr;
      if (!isFieldSet(tag) && DCget(ctx, key, &v) == DC_OK && v) setTextField(tag, v);
    };
    prop(0x20002, 0x00020002);
    prop(0x20003, 0x00020003);
    prop(0x20012, 0x00020012);
    prop(0x20013, 0x00020013);
    DCelement* seq = DCfindElement(ctx, nullptr, 0x00041220, 0);
    if (!seq || seq == reinterpret_cast<DCelement*>(ctx)) st = DCD_NO_SEQUENCE;
    if (st == DCD_OK) {
      // Links first: the root's chain and every lower-level chain from there.
      std::unordered_map<int32_t, DCDcore*> lastOfType;
      std::vector<std::pair<DCDcore*, uint32_t>> work;
      auto attachChain = [&](DCDcore* parent, uint32_t start) {
        for (uint32_t c = start; c != 0;) {
          auto it = byOffset.find(c);
          if (it == byOffset.end()) break;
          ItemInfo& info = items[it->second];
          if (info.visited) break;
          info.visited = true;
          if (info.record) {
            if (info.record->parentType() == parent->getType()) {
              parent->appendChild(info.record, true);
              info.placed = info.record;
              if (info.lower) work.emplace_back(info.record, info.lower);
            } else {
              info.record->release();
            }
            info.record = nullptr;
          }
          c = info.next;
        }
      };
      attachChain(this, static_cast<uint32_t>(DCgetTopInt(ctx, 0x00041200, 0)));
      while (!work.empty()) {
        auto [parent, start] = work.back();
        work.pop_back();
        attachChain(parent, start);
      }
      // Items that no link reached: in file order, under the last record read of the parent type.
      for (ItemInfo& info : items) {
        if (info.placed) {
          lastOfType[info.placed->getType()] = info.placed;
          continue;
        }
        DCDcore* rec = info.record;
        if (!rec) continue;
        info.record = nullptr;
        DCDcore* parent = nullptr;
        if (rec->parentType() == DCD_DICOMDIR) {
          parent = this;
        } else if (auto up = lastOfType.find(rec->parentType()); up != lastOfType.end()) {
          // The nearest record of the parent type before it in the file.
          parent = up->second;
        }
        if (!parent) {
          rec->release();
          continue;
        }
        parent->appendChild(rec, true);
        info.placed = rec;
        info.visited = true;
        lastOfType[rec->getType()] = rec;
        if (info.lower) {
          attachChain(rec, info.lower);
          while (!work.empty()) {
            auto [p, s] = work.back();
            work.pop_back();
            attachChain(p, s);
          }
        }
      }
    }
  }
  for (ItemInfo& info : items)
    if (info.record) info.record->release();
  if (ctx) DCdeleteContext(&ctx);
  if (buffered) BAstreamRelease(buffered);
  BAstreamRelease(file);
  return st;
}
