#include "DCanonymise.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BApath.h"
#include "BAstream.h"
#include "DCdataset.h"
#include "DCdictionary.h"
#include "DCiso2022.h"
#include "DCread.h"
#include "DCsyntax.h"
#include "SYsha1.h"

const uint32_t DCanonymBuiltinTags[DC_ANONYM_BUILTIN_COUNT] = {
    0x00100010, 0x00101005, 0x00101001, 0x00101040, 0x00101060, 0x00102154, 0x00080090, 0x00080092, 0x00080094,
    0x00081050, 0x00081070, 0x00400006, 0x0040A075, 0x0040A123, 0x00700084, 0x300E0008, 0x00081060};

namespace {

constexpr uint32_t kPatientName = 0x00100010;
constexpr uint32_t kPatientId = 0x00100020;
constexpr const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr const char* kConfigName = "tagsAnonym.cfg";
constexpr uint32_t kUndefined = 0xFFFFFFFFu;

// ---- reading the tag file ----

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// One hexadecimal word (an optional 0x prefix) of at most four digits.
bool hexWord(const char*& p, uint32_t* out) {
  while (*p && isBlank(*p)) ++p;
  const char* start = p;
  while (*p && !isBlank(*p)) ++p;
  std::string_view word(start, static_cast<size_t>(p - start));
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) word.remove_prefix(2);
  if (word.empty() || word.size() > 4) return false;
  uint32_t v = 0;
  auto r = std::from_chars(word.data(), word.data() + word.size(), v, 16);
  if (r.ec != std::errc() || r.ptr != word.data() + word.size()) return false;
  *out = v;
  return true;
}

// ---- element layout in the file ----

uint16_t rd16(const unsigned char* p, bool big) {
  return big ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
}
uint32_t rd32(const unsigned char* p, bool big) {
  return big ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
             : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
}

bool readAt(BAstream* s, int64_t offset, void* buffer, size_t n) {
  return BAstreamSeek(s, offset, 0) == 0 && BAstreamRead(s, buffer, 1, n) == n;
}

enum class Range { Ok, Undefined, Broken };

// Where the element's value lies, from the element's header in the file (the reader may have
// emptied an implausible value, so its own length is not trusted).
Range valueRange(BAstream* s, const DCcontext* ctx, const DCelement* e, int64_t fileSize, int64_t* start,
                 int64_t* length) {
  int64_t at = e->fileOffset;
  if (at < 0 || fileSize - at < 8) return Range::Broken;
  unsigned char h[12] = {};
  size_t n = fileSize - at >= 12 ? 12 : 8;
  if (!readAt(s, at, h, n)) return Range::Broken;
  bool big;
  if (DCtag(rd16(h, false), rd16(h + 2, false)) == e->tag) big = false;
  else if (DCtag(rd16(h, true), rd16(h + 2, true)) == e->tag) big = true;
  else return Range::Broken;
  uint16_t group = static_cast<uint16_t>(e->tag >> 16);
  bool explicitVr = (group == 2 || ctx->explicitVr) && DCvrFromChars(h + 4) >= 0;
  uint32_t len;
  if (!explicitVr) {
    len = rd32(h + 4, big);
    *start = at + 8;
  } else if (DCvrHasLongLength(DCvrFromChars(h + 4))) {
    if (n < 12) return Range::Broken;
    len = rd32(h + 8, big);
    *start = at + 12;
  } else {
    len = rd16(h + 6, big);
    *start = at + 8;
  }
  if (len == kUndefined) return Range::Undefined;
  if (len > fileSize - *start) return Range::Broken;
  *length = len;
  return Range::Ok;
}

// The end of the top-level Pixel Data in the file; fileSize when it cannot be told.
int64_t pixelDataEnd(BAstream* s, const DCcontext* ctx, const DCelement* px, int64_t fileSize) {
  int64_t start = 0, length = 0;
  Range r = valueRange(s, ctx, px, fileSize, &start, &length);
  if (r == Range::Ok) return start + length;
  if (r == Range::Broken) return fileSize;
  // Encapsulated: items up to the sequence delimiter.
  bool big = ctx->byteOrder == DC_BYTE_ORDER_BIG;
  int64_t pos = start;
  while (fileSize - pos >= 8) {
    unsigned char h[8];
    if (!readAt(s, pos, h, 8)) return fileSize;
    uint32_t tag = DCtag(rd16(h, big), rd16(h + 2, big));
    uint32_t len = rd32(h + 4, big);
    if (tag == DC_TAG_SEQUENCE_DELIMITER) return pos + 8;
    if (tag != DC_TAG_ITEM || len == kUndefined || len > fileSize - pos - 8) return fileSize;
    pos += 8 + len;
  }
  return fileSize;
}

// ---- masking ----

struct Patch {
  int64_t offset;
  std::vector<unsigned char> bytes;
};

bool listed(const std::vector<uint32_t>& tags, uint32_t tag) {
  for (uint32_t t : tags)
    if (t == tag) return true;
  return false;
}

// The VR that decides how a value is masked: the dictionary's for a value of unknown VR.
int maskingVr(const DCelement* e) {
  if (e->vr != DC_VR_UN) return e->vr;
  int dict = e->entry && e->entry != DCunknownEntry() ? DCentryVr(e->entry) : -1;
  return dict >= 0 && DCvrIsText(dict) ? dict : DC_VR_UN;
}

// Whether a value of the VR may hold several values between backslashes.
bool isMultiValued(int vr) {
  return vr != DC_VR_LT && vr != DC_VR_ST && vr != DC_VR_UT && vr != DC_VR_UR && vr != DC_VR_OB &&
         vr != DC_VR_UN;
}

// Whether an element of the VR is masked at all (sequences and binary values are not).
bool isMaskable(int vr) { return vr != DC_VR_SQ && (DCvrIsText(vr) || vr == DC_VR_OB || vr == DC_VR_UN); }

// Masks n bytes of a value in place: every character becomes '*', but the '^' separators of a
// person name (found as single-byte characters, outside two-byte runs).
void maskValue(unsigned char* bytes, size_t n, bool personName) {
  std::vector<bool> keep(n, false);
  if (personName) {
    const char* text = reinterpret_cast<const char*>(bytes);
    const char* end = text + n;
    int codePage = DClocalCodePage();
    for (const char* p = text; p < end;) {
      const char* q = DCstrchrIso2022(p, static_cast<size_t>(end - p), '^', codePage);
      if (q >= end) break;
      keep[static_cast<size_t>(q - text)] = true;
      p = q + 1;
    }
  }
  for (size_t i = 0; i < n; ++i)
    if (!keep[i]) bytes[i] = '*';
}

// The new bytes of one element's value region. False (status in *status) when the pseudonym fails.
bool maskElement(BAstream* s, DCelement* e, int64_t start, int64_t length, bool pseudonymise, int vr,
                 std::vector<Patch>* patches, int* status) {
  std::vector<unsigned char> old(static_cast<size_t>(length));
  if (length > 0 && !readAt(s, start, old.data(), old.size())) {
    *status = DC_READ_ERROR;
    return false;
  }
  std::vector<unsigned char> now = old;
  std::vector<bool> covered(old.size(), false);
  for (DCvalue* v = DCnextValue(e, nullptr); v; v = DCnextValue(e, v)) {
    if (v->kind != DC_KIND_VALUE || !v->data) continue;
    int64_t off = v->fileOffset - start;
    int64_t n = v->length;
    if (off < 0 || n <= 0 || off > length || n > length - off) continue;
    unsigned char* at = now.data() + off;
    if (pseudonymise) {
      if (!DCpseudonymBytes(v->data, static_cast<size_t>(n), reinterpret_cast<char*>(at))) {
        *status = DC_HASH_ERROR;
        return false;
      }
    } else {
      std::memcpy(at, v->data, static_cast<size_t>(n));
      maskValue(at, static_cast<size_t>(n), vr == DC_VR_PN);
    }
    for (int64_t i = off; i < off + n; ++i) covered[static_cast<size_t>(i)] = true;
  }
  // Bytes no value accounts for (a value the reader left empty, separators, padding): only the
  // separators and the padding stay.
  const bool multiValued = isMultiValued(vr);
  for (size_t i = 0; i < now.size(); ++i) {
    if (covered[i]) continue;
    unsigned char c = now[i];
    bool keep = c == ' ' || c == '\0' || (multiValued && c == '\\') || (vr == DC_VR_PN && c == '^');
    if (!keep) now[i] = '*';
  }
  if (now != old) patches->push_back({start, std::move(now)});
  return true;
}

bool anonymisedAlready(DCcontext* ctx) {
  DCelement* e = DCfindElement(ctx, nullptr, kPatientName, 1);
  if (!e || e == static_cast<DCrecord*>(ctx)) return false;
  DCvalue* v = DCnthValue(e, 0);
  return v && DCisMaskedName(DCvalueGetText(v));
}

// Collects the patches of every listed element of a tree.
int collect(BAstream* s, DCcontext* ctx, const DCcontext* layout, const std::vector<uint32_t>& tags, bool pseudonymise,
            bool skipPatientId, int64_t fileSize, std::vector<Patch>* patches) {
  for (DCrecord* r = DCnextInTree(ctx); r; r = DCnextInTree(r)) {
    if (r->kind != DC_KIND_ELEMENT) continue;
    auto* e = static_cast<DCelement*>(r);
    if ((e->tag >> 16) == 0xFFFE || !listed(tags, e->tag)) continue;
    bool isId = e->tag == kPatientId && pseudonymise;
    if (isId && skipPatientId) continue;
    int vr = maskingVr(e);
    if (!isMaskable(vr)) continue;
    int64_t start = 0, length = 0;
    Range range = valueRange(s, layout, e, fileSize, &start, &length);
    if (range == Range::Undefined) continue;
    if (range == Range::Broken) return DC_UNMASKABLE;
    int st = DC_OK;
    if (!maskElement(s, e, start, length, isId, vr, patches, &st)) return st;
  }
  return DC_OK;
}

// Does any 4-byte window of the bytes spell one of the tags (in either byte order)?
bool mentionsTag(const std::vector<unsigned char>& bytes, const std::vector<uint32_t>& tags) {
  for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
    const unsigned char* p = bytes.data() + i;
    uint32_t le = DCtag(rd16(p, false), rd16(p + 2, false));
    uint32_t be = DCtag(rd16(p, true), rd16(p + 2, true));
    if (listed(tags, le) || listed(tags, be)) return true;
  }
  return false;
}

}  // namespace

// ---- pseudonyms ----

bool DCpseudonymBytes(const char* text, size_t n, char* out) {
  if (n == 0) return true;
  if (!text || !out) return false;
  sys::Sha1Digest digest{};
  if (!sys::sha1(text, n, digest)) return false;
  for (size_t i = 0; i < n; ++i) out[i] = kAlphabet[digest[i % digest.size()] % 62];
  return true;
}

int DCpseudonym(char* text) {
  if (!text) return DC_BAD_RECORD;
  size_t n = std::strlen(text);
  if (n == 0) return DC_OK;
  std::vector<char> out(n);
  if (!DCpseudonymBytes(text, n, out.data())) return DC_HASH_ERROR;
  std::memcpy(text, out.data(), n);
  return DC_OK;
}

bool DCisMaskedName(const char* name) {
  if (!name) return false;
  bool star = false;
  for (const char* p = name; *p; ++p) {
    if (*p == '*') star = true;
    else if (*p != '^') return false;
  }
  return star;
}

bool DCanonymiseText(std::string& value, uint32_t tag, const uint32_t* tags, int pseudonymise, bool idIsPseudonym) {
  bool found = false;
  for (const uint32_t* t = tags; t && *t && !found; ++t) found = *t == tag;
  if (!found) return true;
  // The dictionary's VR, as a file of explicit VR would carry it.
  const DCdictEntry* entry = DCdictionaryEntry(tag);
  const int vr = entry ? DCentryVr(entry) : DC_VR_UN;
  if (!isMaskable(vr)) return true;
  const bool isId = tag == kPatientId && pseudonymise;
  if (isId && idIsPseudonym) return true;
  // Value by value, as the reader splits them; the backslashes between them stay.
  std::string out = value;
  for (size_t start = 0; start < out.size();) {
    size_t end = isMultiValued(vr) ? out.find('\\', start) : std::string::npos;
    if (end == std::string::npos) end = out.size();
    const size_t n = end - start;
    if (isId) {
      if (!DCpseudonymBytes(value.data() + start, n, out.data() + start)) return false;
    } else {
      maskValue(reinterpret_cast<unsigned char*>(out.data() + start), n, vr == DC_VR_PN);
    }
    start = end + 1;
  }
  value = std::move(out);
  return true;
}

// ---- the tag list ----

int DCreadAnonymTagsFrom(const char* path, uint32_t* tags, int maximum) {
  if (!path || !tags || maximum <= 0) return 0;
  BAstream* s = BAstreamOpenFile(path, "rb");
  if (!s) return 0;
  int count = 0;
  char line[256];
  bool continuation = false;  // the rest of a line longer than the buffer
  while (count < maximum && BAstreamGets(s, line, sizeof line)) {
    size_t len = std::strlen(line);
    bool whole = len > 0 && line[len - 1] == '\n';
    bool skip = continuation;
    continuation = !whole && !BAstreamEof(s);
    if (skip) continue;
    const char* p = line;
    while (*p && isBlank(*p)) ++p;
    if (!*p || *p == '#') continue;
    uint32_t group = 0, element = 0;
    if (!hexWord(p, &group) || !hexWord(p, &element)) continue;
    tags[count++] = group << 16 | element;
  }
  BAstreamRelease(s);
  return count;
}

int DCreadAnonymTags(uint32_t* tags, int maximum) {
  char* path = BAfindDataFile(kConfigName);
  if (!path) return 0;
  int n = DCreadAnonymTagsFrom(path, tags, maximum);
  std::free(path);
  return n;
}

int DCbuildAnonymTags(uint32_t* tags, int pseudonymise) {
  if (!tags) return 0;
  int n = DCreadAnonymTags(tags, DC_ANONYM_MAX_TAGS);
  if (n > 0) {
    bool hasName = false;
    for (int i = 0; i < n; ++i) hasName |= tags[i] == kPatientName;
    if (!hasName) tags[n++] = kPatientName;
  } else {
    for (int i = 0; i < DC_ANONYM_BUILTIN_COUNT; ++i) tags[n++] = DCanonymBuiltinTags[i];
  }
  if (pseudonymise) tags[n++] = kPatientId;
  tags[n] = 0;
  return n;
}

// ---- anonymising ----

int DCanonymiseStream(BAstream* stream, const uint32_t* tagList, int pseudonymise) {
  if (!stream || !tagList) return DC_BAD_ARGUMENT;
  std::vector<uint32_t> tags;
  for (const uint32_t* t = tagList; *t; ++t)
    if (!listed(tags, *t)) tags.push_back(*t);
  bool pseudonymiseId = pseudonymise && listed(tags, kPatientId);

  DCcontext* ctx = nullptr;
  int st = DCnewContext(&ctx);
  if (st != DC_OK) return st;
  DCcontext* tail = nullptr;
  auto finish = [&](int status) {
    if (tail) DCdeleteContext(&tail);
    DCdeleteContext(&ctx);
    return status;
  };
  DCsetStream(ctx, stream);
  st = DCreadStream(ctx);
  if (st != DC_OK) return finish(st);
  // Offsets of a deflated dataset lie in the inflated bytes, not in the file.
  const char* syntax = DCgetTransferSyntax(ctx);
  if (ctx->stream != stream || (syntax && std::strcmp(syntax, DC_SYNTAX_DEFLATED) == 0)) return finish(DC_UNMASKABLE);
  int64_t fileSize = DCstreamSize(stream);

  // The reader stops after the top-level Pixel Data: what follows is read on its own.
  DCelement* px = DCfindElement(ctx, nullptr, DC_TAG_PIXEL_DATA, 0);
  if (px && px != static_cast<DCrecord*>(ctx)) {
    int64_t end = pixelDataEnd(stream, ctx, px, fileSize);
    if (end < fileSize) {
      st = DCnewContext(&tail);
      if (st != DC_OK) return finish(st);
      DCapplyTransferSyntax(tail, syntax);
      DCsetPrivateDictionary(tail, DCgetPrivateDictionary(ctx));
      st = BAstreamSeek(stream, end, 0) == 0 ? DCparseDataset(tail, stream) : DC_SEEK_ERROR;
      if (st != DC_OK && st != DC_END_OF_DATA && st != DC_SEQUENCE_END) {
        // Not a dataset: refuse only when its bytes could hold a listed element.
        DCdeleteContext(&tail);
        std::vector<unsigned char> bytes(static_cast<size_t>(fileSize - end));
        if (!readAt(stream, end, bytes.data(), bytes.size())) return finish(DC_READ_ERROR);
        if (mentionsTag(bytes, tags)) return finish(DC_UNMASKABLE);
      }
    }
  }

  // A name masked already means the Patient ID is a pseudonym already: it is not hashed again.
  bool skipId = pseudonymiseId && anonymisedAlready(ctx);
  std::vector<Patch> patches;
  st = collect(stream, ctx, ctx, tags, pseudonymiseId, skipId, fileSize, &patches);
  if (st == DC_OK && tail) st = collect(stream, tail, ctx, tags, pseudonymiseId, skipId, fileSize, &patches);
  if (st != DC_OK) return finish(st);

  for (const Patch& p : patches) {
    if (BAstreamSeek(stream, p.offset, 0) != 0) return finish(DC_SEEK_ERROR);
    if (BAstreamWrite(stream, p.bytes.data(), 1, p.bytes.size()) != p.bytes.size())
      return finish(DC_WRITE_ERROR);
  }
  if (!patches.empty() && BAstreamFlush(stream) != 0) return finish(DC_WRITE_ERROR);
  return finish(DC_OK);
}

int DCanonymiseFile(const char* path, int pseudonymise) {
  if (!path) return DC_BAD_ARGUMENT;
  uint32_t tags[DC_ANONYM_MAX_TAGS + 3];
  DCbuildAnonymTags(tags, pseudonymise);
  struct stat info;
  if (stat(path, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR))
    chmod(path, info.st_mode | S_IRUSR | S_IWUSR);
  BAstream* s = BAstreamOpenFile(path, "r+b");
  if (!s) return DC_CANNOT_OPEN;
  int st = DCanonymiseStream(s, tags, pseudonymise);
  if (BAstreamRelease(s) != 0 && st == DC_OK) st = DC_WRITE_ERROR;
  return st;
}
