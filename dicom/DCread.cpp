// The Part 10 reader.
#include "DCread.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "BAstream.h"
#include "DCdataset.h"
#include "DCdictionary.h"
#include "DCframe.h"
#include "DCiso2022.h"
#include "DCreadInternal.h"
#include "DCreadStreams.h"
#include "DCsyntax.h"
#include "LGlog.h"

namespace {

// Parses a DICOM stream into a tree of elements and values, and later hands out the frames of its
// Pixel Data. DCreadStream settles the encoding and runs parseLoop, which calls readElement;
// sequences and items recurse into parseLoop with the same Reader. Small values are copied, while
// large binary values and frames keep only a stream, an offset and a length, to be read later by
// DCloadDeferredValues, DCreadFrame or DCreadFrameBytes. The context's byte order, VR mode and
// transfer syntax steer the parse, so the meta group has to be read before the dataset.
constexpr uint32_t kUndefined = 0xFFFFFFFFu;

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint16_t be16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t be32(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// ---- The reader's state ----

struct Reader {
  // The root context. Its byte order and VR mode are looked up again for each element, so a change
  // made while parsing affects the elements that follow.
  DCcontext* ctx;
  BAstream* s;
  int64_t size;       // of the stream read
  int implicitDepth;  // > 0 inside an unknown-VR sequence, read as implicit little endian
};

// True only when all n bytes arrived. A length of zero or less succeeds without touching the
// stream.
bool readExact(Reader& r, void* buffer, int64_t n) {
  if (n <= 0) return true;
  return BAstreamRead(r.s, buffer, 1, static_cast<size_t>(n)) == static_cast<size_t>(n);
}

// Bytes per number for the VRs stored as separate binary values. readElement sends a VR with a
// result above 0 to readNumbers, which divides by this size, so a VR that gives 0 must not get
// there.
int numberSize(int vr) {
  switch (vr) {
    case DC_VR_AT: case DC_VR_FL: case DC_VR_SL: case DC_VR_UL: return 4;
    case DC_VR_FD: return 8;
    case DC_VR_SS: case DC_VR_US: return 2;
    default: return 0;
  }
}

// Declared ahead because readSequence and readItem recurse into it.
int parseLoop(Reader& r, DCrecord* container, int64_t end, bool definedEnd, bool metaOnly);

// ---- Value readers ----

int readText(Reader& r, DCelement* e, int vr, int64_t len, int64_t pos) {
  // An empty element gets no value at all, rather than one empty value.
  if (len == 0) return DC_OK;
  auto* buf = static_cast<char*>(std::malloc(static_cast<size_t>(len) + 1));
  if (!buf) return DC_NO_MEMORY;
  if (!readExact(r, buf, len)) {
    std::free(buf);
    return DC_READ_ERROR;
  }
  buf[len] = '\0';
  int type = vr == DC_VR_DA ? DC_VALUE_DATE : vr == DC_VR_TM ? DC_VALUE_TIME : DC_VALUE_TEXT;
  // In these VRs a backslash is ordinary text, so the whole field becomes one value.
  bool single = vr == DC_VR_LT || vr == DC_VR_ST || vr == DC_VR_UT || vr == DC_VR_UR;
  // In ISO 2022 text a two-byte character may contain the byte of a backslash. A plain search
  // would cut such a character in half, so these VRs use the escape-aware one.
  bool iso2022 = vr == DC_VR_LO || vr == DC_VR_PN || vr == DC_VR_SH || vr == DC_VR_UC;
  int codePage = iso2022 ? DClocalCodePage() : 0;
  size_t n = static_cast<size_t>(len);
  size_t start = 0;
  int st = DC_OK;
  // Each turn cuts one part and makes one value. For "CT \MR" the first stop is 3 and the padding
  // is trimmed to "CT"; the next part starts at 4 and runs to the end. A trailing backslash yields
  // a last, empty value, so the number of values is always one more than the number of separators.
  for (;;) {
    size_t stop;
    if (single) {
      stop = n;
    } else if (iso2022) {
      stop = static_cast<size_t>(DCstrchrIso2022(buf + start, n - start, '\\', codePage) - buf);
    } else {
      const void* sep = std::memchr(buf + start, '\\', n - start);
      stop = sep ? static_cast<size_t>(static_cast<const char*>(sep) - buf) : n;
    }
    size_t partEnd = stop;
    // Trailing spaces and nulls are padding. The scan stops at the start of the part, so a part
    // made only of padding becomes an empty value and not a negative length. UT keeps its trailing
    // characters.
    if (vr != DC_VR_UT)
      while (partEnd > start && (buf[partEnd - 1] == ' ' || buf[partEnd - 1] == '\0')) --partEnd;
    DCvalue* v = DCnewValue(e);
    if (!v) {
      st = DC_NO_MEMORY;
      break;
    }
    st = DCvalueSetRaw(v, buf + start, static_cast<int64_t>(partEnd - start), type);
    if (st != DC_OK) break;
    v->fileOffset = pos + static_cast<int64_t>(start);
    if (stop >= n) break;
    start = stop + 1;
  }
  std::free(buf);
  return st;
}

// Reads the field as one block and makes one value per number. Bytes after the last whole number
// are dropped: 7 bytes of US give three values. The length sizes the allocation, so readElement
// checks it against the data left first.
int readNumbers(Reader& r, DCelement* e, int vr, int64_t len, int64_t pos, bool big) {
  if (len == 0) return DC_OK;
  int size = numberSize(vr);
  auto* buf = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(len)));
  if (!buf) return DC_NO_MEMORY;
  if (!readExact(r, buf, len)) {
    std::free(buf);
    return DC_READ_ERROR;
  }
  int64_t count = len / size;
  int st = DC_OK;
  for (int64_t i = 0; i < count; ++i) {
    const unsigned char* p = buf + i * size;
    DCvalue* v = DCnewValue(e);
    if (!v) {
      st = DC_NO_MEMORY;
      break;
    }
    switch (vr) {
      case DC_VR_AT: {
        // A tag is two 16-bit halves, each with its own byte order, and not one 32-bit number: the
        // big-endian bytes 00 28 00 10 give 0x00280010, and so do the little-endian bytes 28 00 10
        // 00.
        uint32_t g = big ? be16(p) : le16(p);
        uint32_t el = big ? be16(p + 2) : le16(p + 2);
        DCvalueSetInt(v, static_cast<int32_t>((g << 16) | el));
        break;
      }
      case DC_VR_FD: {
        // The bytes go through a local array because p need not be aligned for a double, and so
        // that the swap leaves the buffer alone.
        unsigned char b[8];
        std::memcpy(b, p, 8);
        if (big) DCswap64(b);
        double d;
        std::memcpy(&d, b, 8);
        DCvalueSetDouble(v, d);
        break;
      }
      case DC_VR_FL: {
        uint32_t w = big ? be32(p) : le32(p);
        float f;
        std::memcpy(&f, &w, 4);
        DCvalueSetDouble(v, static_cast<double>(f));
        break;
      }
      // UL shares the signed 32-bit store: 4294967295 is passed on as -1, and whoever needs the
      // unsigned number has to cast it back.
      case DC_VR_SL: case DC_VR_UL:
        DCvalueSetInt(v, static_cast<int32_t>(big ? be32(p) : le32(p)));
        break;
      case DC_VR_SS:
        // The cast to int16_t extends the sign, so FFFF becomes -1 here, while the default branch
        // for US turns the same bytes into 65535.
        DCvalueSetInt(v, static_cast<int16_t>(big ? be16(p) : le16(p)));
        break;
      default:
        DCvalueSetInt(v, big ? be16(p) : le16(p));
        break;
    }
    // Offset and length describe the bytes in the stream, not the converted number: the third US
    // value of a field at 1000 lies at 1004 with length 2.
    v->fileOffset = pos + i * size;
    v->length = size;
  }
  std::free(buf);
  // parseLoop takes the next element's position from the stream, so the stream must stand just
  // past the field even when a remainder was dropped.
  if (st == DC_OK && BAstreamSeek(r.s, pos + len, 0) != 0) st = DC_SEEK_ERROR;
  return st;
}

// Takes one reference for each value that stores the stream; DCfreeReplacedValue gives it back.
// Whoever stores a source in a value has to call this, or the stream could go away while the value
// still points at it.
void retainSource(BAstream* s) {
  if (DCvaluesOwnSources()) BAstreamRetain(s);
}

// Notes where the bytes lie and skips them, so a large value costs no memory until
// DCloadDeferredValues fetches it.
int readDeferred(Reader& r, DCelement* e, int64_t len, int64_t pos) {
  DCdeferredValue* v = DCnewDeferredValue(e);
  if (!v) return DC_NO_MEMORY;
  v->type = DC_VALUE_BYTES;
  v->fileOffset = pos;
  v->length = len;
  v->source = r.s;
  retainSource(r.s);
  if (BAstreamSeek(r.s, pos + len, 0) != 0) return DC_SEEK_ERROR;
  return DC_OK;
}

// Reverses each unit in place, its width chosen by the VR; other VRs, such as OB and UN, stay as
// they are. For 8-byte units the bound i + 7 < len keeps the last swap inside the buffer: of 20
// bytes the first 16 are swapped.
void swapBinary(unsigned char* b, int64_t len, int vr) {
  switch (vr) {
    case DC_VR_OW: DCswapPairs(b, len); break;
    case DC_VR_OF: case DC_VR_OL: DCswapQuads(b, len); break;
    case DC_VR_OD: case DC_VR_OV: case DC_VR_SV: case DC_VR_UV:
      for (int64_t i = 0; i + 7 < len; i += 8) DCswap64(b + i);
      break;
    default: break;
  }
}

// Above DC_DEFERRED_THRESHOLD only the location is kept; otherwise the bytes are read, swapped if
// big endian, and handed over. From DCvalueAdopt on the buffer belongs to the value, so only the
// exits before it free it.
int readBytes(Reader& r, DCelement* e, int vr, int64_t len, int64_t pos, bool big, int type) {
  if (len == 0) return DC_OK;
  if (len > DC_DEFERRED_THRESHOLD) return readDeferred(r, e, len, pos);
  auto* buf = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(len) + 1));
  if (!buf) return DC_NO_MEMORY;
  if (!readExact(r, buf, len)) {
    std::free(buf);
    return DC_READ_ERROR;
  }
  // The extra byte is a terminator that the value's length does not count.
  buf[len] = 0;
  if (big) swapBinary(buf, len, vr);
  DCvalue* v = DCnewValue(e);
  if (!v) {
    std::free(buf);
    return DC_NO_MEMORY;
  }
  DCvalueAdopt(v, reinterpret_cast<char*>(buf), len, type);
  v->fileOffset = pos;
  return DC_OK;
}

// Encapsulated items from the position to the sequence delimiter; *blockEnd is the position after
// it. Every item must lie inside `end`.
struct Fragment {
  // Where the 8-byte item header starts. Basic Offset Table entries are measured between headers,
  // so splitFrames compares this field and not dataPos, which lies 8 bytes further on.
  int64_t itemPos;
  int64_t dataPos;
  int64_t length;
};

// Reads only the item headers and hops over the data: an item of 100 bytes at 1000 has its data at
// 1008 and the next header at 1108. With items null it just measures the block, as readItemBlock
// needs. It seeks to each header itself, so the stream's position on entry does not matter.
int walkItems(Reader& r, int64_t pos, int64_t end, std::vector<Fragment>* items, int64_t* blockEnd) {
  for (;;) {
    if (end - pos < 8) {
      // The delimiter is missing at the end of the data: the items found so far are kept.
      *blockEnd = pos;
      return DC_OK;
    }
    if (BAstreamSeek(r.s, pos, 0) != 0) return DC_SEEK_ERROR;
    unsigned char h[8];
    if (!readExact(r, h, 8)) return DC_READ_ERROR;
    uint16_t g = le16(h), el = le16(h + 2);
    uint32_t len = le32(h + 4);
    if (g == 0xFFFE && el == 0xE0DD) {
      *blockEnd = pos + 8;
      return DC_OK;
    }
    if (g != 0xFFFE || el != 0xE000) {
      if (g == 0xFFFE) {
        // Another delimiter kind: skipped like an item.
      } else {
        *blockEnd = pos;
        // A tag outside group FFFE ends the block and is given back, so the parse can resume on
        // it. If a list was asked for and is still empty there was no fragment, which is an error.
        if (BAstreamSeek(r.s, pos, 0) != 0) return DC_SEEK_ERROR;
        return items && items->empty() ? DC_ITEM_MISSING : DC_OK;
      }
    }
    // An item must state its length and fit in what is left. This keeps pos from passing end when
    // the loop steps on.
    if (len == kUndefined || static_cast<int64_t>(len) > end - pos - 8) return DC_BAD_LENGTH;
    // Only real items are recorded; other FFFE tags are stepped over without becoming fragments.
    if (items && g == 0xFFFE && el == 0xE000) {
      try {
        items->push_back(Fragment{pos, pos + 8, static_cast<int64_t>(len)});
      } catch (const std::bad_alloc&) {
        return DC_NO_MEMORY;
      }
    }
    pos += 8 + static_cast<int64_t>(len);
  }
}

// An undefined-length binary value that is not the top-level Pixel Data (an icon's pixels): the
// items and their delimiter as one block, kept as they are.
int readItemBlock(Reader& r, DCelement* e, int64_t pos, int64_t end) {
  // Works in two passes: the first walk finds where the block ends, then the stream goes back and
  // the whole block, item headers included, is read as one value.
  int64_t blockEnd = pos;
  int st = walkItems(r, pos, end, nullptr, &blockEnd);
  if (st != DC_OK) return st;
  int64_t len = blockEnd - pos;
  if (BAstreamSeek(r.s, pos, 0) != 0) return DC_SEEK_ERROR;
  // OB and a false byte-order flag make sure nothing in the block is swapped, since it mixes
  // headers and encoded data.
  st = readBytes(r, e, DC_VR_OB, len, pos, false, DC_VALUE_TEXT);
  if (st != DC_OK) return st;
  return BAstreamSeek(r.s, blockEnd, 0) == 0 ? DC_OK : DC_SEEK_ERROR;
}

// JPEG frames end with EOI (FF D9), perhaps followed by one pad byte.
bool fragmentEndsFrame(Reader& r, const Fragment& f) {
  if (f.length < 2) return false;
  unsigned char tail[3] = {0, 0, 0};
  // The bytes are right-aligned in tail, so a two-byte fragment fills tail[1] and tail[2] and the
  // same comparisons serve. FF D9 matches the first test, FF D9 00 the second. A failed read
  // counts as no end marker.
  int64_t n = f.length < 3 ? f.length : 3;
  if (BAstreamSeek(r.s, f.dataPos + f.length - n, 0) != 0 || !readExact(r, tail + (3 - n), n)) return false;
  return (tail[1] == 0xFF && tail[2] == 0xD9) || (tail[0] == 0xFF && tail[1] == 0xD9 && tail[2] == 0x00);
}

// Tells for which syntaxes splitFrames may look for the FF D9 marker. The two literal UIDs are the
// JPEG-LS syntaxes, matched in addition to the kinds.
bool isJpegFamily(const char* uid) {
  DCsyntaxKind kind = DCtransferSyntaxKind(uid);
  if (kind == DC_TS_JPEG_LOSSY || kind == DC_TS_JPEG_LOSSLESS || kind == DC_TS_JPEG_PRIVATE_LOSSLESS) return true;
  return uid && (std::strcmp(uid, "1.2.840.10008.1.2.4.80") == 0 || std::strcmp(uid, "1.2.840.10008.1.2.4.81") == 0);
}

// Groups the fragments into frames.
std::vector<std::vector<size_t>> splitFrames(Reader& r, const std::vector<Fragment>& frags,
                                             const std::vector<uint32_t>& offsets, int64_t frames) {
  std::vector<std::vector<size_t>> out;
  if (frags.empty()) return out;
  // The Basic Offset Table, when every entry starts a fragment in increasing order.
  if (!offsets.empty() && offsets[0] == 0) {
    // Offsets count from the first fragment's header. With headers at 2000, 2108 and 2216 and
    // offsets 0 and 216, starts becomes 0 and 2: frame 1 gets the first two fragments and frame 2
    // the third. k only moves forward, which the increasing order allows. One entry that hits no
    // header discards the whole table, and the rules further down decide instead.
    int64_t base = frags[0].itemPos;
    bool good = true;
    std::vector<size_t> starts;
    size_t k = 0;
    for (size_t i = 0; i < offsets.size() && good; ++i) {
      if (i > 0 && offsets[i] <= offsets[i - 1]) good = false;
      while (good && k < frags.size() && frags[k].itemPos - base < static_cast<int64_t>(offsets[i])) ++k;
      if (good && (k >= frags.size() || frags[k].itemPos - base != static_cast<int64_t>(offsets[i]))) good = false;
      if (good) starts.push_back(k);
    }
    if (good) {
      for (size_t i = 0; i < starts.size(); ++i) {
        // A frame runs up to the start of the next one; the last takes all fragments that remain.
        size_t stop = i + 1 < starts.size() ? starts[i + 1] : frags.size();
        std::vector<size_t> f;
        for (size_t j = starts[i]; j < stop; ++j) f.push_back(j);
        out.push_back(std::move(f));
      }
      return out;
    }
  }
  // With a single frame no grouping is in doubt: all fragments are its parts, however many there
  // are.
  if (frames <= 1) {
    std::vector<size_t> all;
    for (size_t j = 0; j < frags.size(); ++j) all.push_back(j);
    out.push_back(std::move(all));
    return out;
  }
  // Either the counts agree or there is no end marker to search for, so each fragment becomes a
  // frame. In the second case the number of frames can differ from the declared one.
  if (static_cast<int64_t>(frags.size()) == frames || !isJpegFamily(r.ctx->transferSyntax)) {
    for (size_t j = 0; j < frags.size(); ++j) out.push_back({j});
    return out;
  }
  // Gather the fragments of each frame up to the one that ends with the codec's end marker.
  std::vector<size_t> cur;
  for (size_t j = 0; j < frags.size(); ++j) {
    cur.push_back(j);
    // The last fragment closes its frame even without a marker, so no data is left out. If
    // fragments 1 and 3 of 0 to 4 end with the marker, the frames are {0,1}, {2,3} and {4}.
    if (fragmentEndsFrame(r, frags[j]) || j + 1 == frags.size()) {
      out.push_back(std::move(cur));
      cur.clear();
    }
  }
  return out;
}

// Gives each compressed frame a value that points at its bytes; no pixels are read or decoded
// here. The stream must stand at pos, because the first header is read without a seek.
int readEncapsulatedFrames(Reader& r, DCelement* e, int64_t pos, int64_t end) {
  // The Basic Offset Table comes first.
  if (end - pos < 8) return DC_ITEM_MISSING;
  unsigned char h[8];
  if (!readExact(r, h, 8)) return DC_READ_ERROR;
  if (le16(h) != 0xFFFE || le16(h + 2) != 0xE000) return DC_ITEM_MISSING;
  uint32_t botLen = le32(h + 4);
  if (botLen == kUndefined || static_cast<int64_t>(botLen) > end - pos - 8) return DC_BAD_LENGTH;
  std::vector<uint32_t> offsets;
  // The table may be empty, which leaves offsets empty and the grouping to the other rules of
  // splitFrames. Bytes after the last whole 4-byte entry are ignored.
  if (botLen >= 4) {
    std::vector<unsigned char> bot(botLen);
    if (!readExact(r, bot.data(), botLen)) return DC_READ_ERROR;
    for (uint32_t i = 0; i + 4 <= botLen; i += 4) offsets.push_back(le32(bot.data() + i));
  }
  std::vector<Fragment> frags;
  int64_t blockEnd = 0;
  // The walk starts from a computed position, so a table too short to be read above is still
  // stepped over.
  int st = walkItems(r, pos + 8 + botLen, end, &frags, &blockEnd);
  if (st != DC_OK) return st;
  int64_t frames = DCgetInt(r.ctx, 0x00280008);
  if (frames < 1) frames = 1;
  std::vector<std::vector<size_t>> split = splitFrames(r, frags, offsets, frames);
  int32_t hash = DCsyntaxHash(r.ctx->transferSyntax);
  const DCcodecCallbacks* table = DCcodecCallbackTable();
  bool supported = DCdecoderForSyntax(r.ctx->transferSyntax, r.ctx->syntaxFlags) != 0;
  bool bytes = r.ctx->bitsAllocated <= 8;
  int32_t number = 0;
  for (const auto& frame : split) {
    DCprocessedValue* v = DCnewProcessedValue(e);
    if (!v) return DC_NO_MEMORY;
    v->frame = ++number;
    // DC_VALUE_RAW marks the frame as still encoded. DCreadFrame tests it to demand a codec and to
    // report the decoded size instead of the stored one.
    v->type = DC_VALUE_RAW;
    v->integer = hash;
    v->source = r.s;
    retainSource(r.s);
    // splitFrames makes no empty group, so the first index exists.
    const Fragment& first = frags[frame[0]];
    v->fileOffset = first.dataPos;
    v->dataOffset = first.dataPos;
    if (frame.size() == 1) {
      v->length = first.length;
    } else {
      // A frame in several fragments is not contiguous in the file, as item headers lie between
      // its parts. The list of parts is stored with the value, and its length becomes their sum.
      std::vector<DCsegment> segs;
      for (size_t j : frame) segs.push_back(DCsegment{frags[j].dataPos, frags[j].length});
      if (DCsetFrameSegments(v, segs.data(), static_cast<int>(segs.size())) != DC_OK) return DC_NO_MEMORY;
    }
    // For an unsupported syntax the reader stays null: DCreadFrame then reports an error, while
    // DCreadFrameBytes can still return the stored bytes.
    v->read = supported ? DCdecodeStoredFrame : nullptr;
    v->frameLength = table->frameLength;
    v->release = table->release;
    v->dataByteOrder = bytes ? DC_BYTE_ORDER_BYTES : DC_BYTE_ORDER_LITTLE;
  }
  return BAstreamSeek(r.s, blockEnd, 0) == 0 ? DC_OK : DC_SEEK_ERROR;
}

// `len` is the declared length, which may run past `end` (a file cut short): the frames keep the
// layout it declares, and only those that begin before the end get a value.
int readNativeFrames(Reader& r, DCelement* e, int64_t len, int64_t pos, int64_t end) {
  if (len == 0) return DC_OK;
  int64_t frames = DCgetInt(r.ctx, 0x00280008);
  if (frames < 1) frames = 1;
  int64_t frameSize = DCframeSize(r.ctx);
  if (frameSize <= 0 || frameSize > len) {
    // Too little data for one whole frame: the bytes present make the only frame.
    frameSize = len;
    frames = 1;
  } else if (frames > len / frameSize) {
    // Only whole frames count: 1000 bytes with 300-byte frames hold three, and the last 100 bytes
    // belong to none.
    frames = len / frameSize;
  }
  const int64_t present = end - pos;
  if (len > present) {
    // Rounds up, so that a frame with at least one byte present counts: with 300-byte frames and
    // 700 bytes left, 699 / 300 + 1 gives 3, the third being partial. The test for present <= 0 is
    // needed because the formula would give 1 for nothing.
    const int64_t begun = present <= 0 ? 0 : (present - 1) / frameSize + 1;
    if (frames > begun) frames = begun;
  }
  const DCcodecCallbacks* table = DCcodecCallbackTable();
  // Samples of up to 8 bits have no byte order; wider ones record that of the dataset, which
  // DCreadFrame passes on to its caller.
  uint32_t order = r.ctx->bitsAllocated > 8 ? r.ctx->byteOrder : DC_BYTE_ORDER_BYTES;
  for (int64_t k = 0; k < frames; ++k) {
    DCprocessedValue* v = DCnewProcessedValue(e);
    if (!v) return DC_NO_MEMORY;
    v->frame = static_cast<int32_t>(k + 1);
    v->type = DC_VALUE_BYTES;
    v->source = r.s;
    retainSource(r.s);
    v->dataOffset = v->fileOffset = pos + k * frameSize;
    // A frame cut short keeps its full nominal length here, so this length does not prove that the
    // bytes exist in the stream.
    v->length = frameSize;
    v->read = table->readRaw;
    v->frameLength = table->frameLength;
    v->release = table->release;
    v->dataByteOrder = order;
  }
  // With cut data the declared end lies beyond the container, so the stream goes to end instead.
  return BAstreamSeek(r.s, len > present ? end : pos + len, 0) == 0 ? DC_OK : DC_SEEK_ERROR;
}

// The undefined length, not the transfer syntax, decides between fragments and plain frames.
int readPixelData(Reader& r, DCelement* e, int64_t len, int64_t pos, int64_t end) {
  if (!r.ctx->imageDescriptionCached) DCcacheImageDescription(r.ctx);
  if (len == kUndefined) return readEncapsulatedFrames(r, e, pos, end);
  return readNativeFrames(r, e, len, pos, end);
}

// Reads the items through parseLoop and translates its status. DC_SEQUENCE_END covers both a
// delimiter and the end of a defined length, and counts as success. An undefined sequence that
// runs out of data without a delimiter returns DC_END_OF_DATA to the caller.
int readSequence(Reader& r, DCelement* e, int64_t len, int64_t pos, int64_t end, bool implicitContent) {
  if (len == 0) {
    e->length = 0;
    return DC_OK;
  }
  // Bounds the recursion, and with it the stack, whatever the file contains. The counter lives in
  // the context, so every increment needs the matching decrement after parseLoop, also when that
  // fails.
  if (r.ctx->nestingDepth >= DC_MAX_NESTING) {
    LGdiagnostic(LG_DICOM, LG_LEVEL_ERROR, "DCparseDataset: sequences nested deeper than %d levels\n",
                 DC_MAX_NESTING);
    return DC_BAD_LENGTH;
  }
  bool defined = len != kUndefined;
  ++r.ctx->nestingDepth;
  // A counter and not a flag: when an unknown-VR sequence nested in another one ends, the outer
  // one is still read as implicit.
  if (implicitContent) ++r.implicitDepth;
  int st = parseLoop(r, e, defined ? pos + len : end, defined, false);
  if (implicitContent) --r.implicitDepth;
  --r.ctx->nestingDepth;
  // Brings both length forms to one shape in the tree: a sequence with children ends in a
  // delimiter element, and one without has length 0. A delimiter read from the file is already the
  // last child, so none is added twice. This happens before the status is judged, so a partly read
  // sequence is closed too.
  if (!e->children.first) {
    e->length = 0;
  } else if (DCelementTag(e->children.last) != DC_TAG_SEQUENCE_DELIMITER) {
    if (!DCnewSequenceDelimiter(e)) return DC_NO_MEMORY;
  }
  if (st == DC_OK || st == DC_SEQUENCE_END) return DC_OK;
  return st;
}

// Follows the same scheme as readSequence, with the item delimiter as its closing element, and
// then may pass the finished item to the context's sink.
int readItem(Reader& r, DCelement* e, int64_t len, int64_t pos, int64_t end) {
  if (len == 0) {
    e->length = 0;
    return DC_OK;
  }
  bool defined = len != kUndefined;
  int st = parseLoop(r, e, defined ? pos + len : end, defined, false);
  if (!e->children.first) {
    e->length = 0;
  } else if (DCelementTag(e->children.last) != DC_TAG_ITEM_DELIMITER) {
    if (!DCnewItemDelimiter(e)) return DC_NO_MEMORY;
  }
  // For a defined item DC_SEQUENCE_END merely says that its bytes are used up, which is why only
  // the undefined form rejects it.
  if (st == DC_SEQUENCE_END && !defined) return DC_BAD_VR;  // a sequence delimiter inside an item
  if (st != DC_ITEM_END && st != DC_SEQUENCE_END) return st;
  DCcontext* c = r.ctx;
  // Lets a caller consume the items of one sequence one by one. It applies only when that sequence
  // sits directly under the context and has the sink's tag. The item's children are removed right
  // after the call, even if the sink fails, so a long sequence does not pile up in memory; the
  // sink must not keep pointers to them.
  if (c->itemSink && e->parent && e->parent->parent == c && e->parent->kind == DC_KIND_ELEMENT &&
      static_cast<DCelement*>(e->parent)->tag == c->itemSinkTag) {
    int taken = c->itemSink(c->itemSinkUser, e);
    while (e->children.first) DCremoveElement(static_cast<DCelement*>(e->children.first));
    if (taken != DC_OK) return taken;
  }
  return DC_OK;
}

// The SOP, study and series instance UIDs and the Patient ID identify the object, so readElement
// does not drop them for being too long.
bool isPlausibilityExempt(uint32_t tag) {
  return tag == 0x00080018 || tag == 0x00100020 || tag == 0x0020000D || tag == 0x0020000E;
}

// Reads one element at the stream position (which is `pos`, inside [pos, end)).
int readElement(Reader& r, DCrecord* container, int64_t pos, int64_t end, bool top, bool metaOnly, bool* stop) {
  *stop = false;
  unsigned char t[4];
  // Fewer than four bytes left at the top level end the dataset without an error; inside a
  // sequence or item they are a read error.
  if (end - pos < 4 || !readExact(r, t, 4)) return top && end - pos < 4 ? DC_END_OF_DATA : DC_READ_ERROR;
  // Content of an unknown-VR sequence is implicit little endian even in an explicit or big-endian
  // dataset. Group 2 is little endian whatever the dataset uses.
  bool implicitNow = r.implicitDepth > 0;
  uint16_t g = le16(t), el = le16(t + 2);
  bool big = !implicitNow && r.ctx->byteOrder == DC_BYTE_ORDER_BIG && g != 2;
  if (big) {
    g = be16(t);
    el = be16(t + 2);
  }
  if (metaOnly && g != 2) {
    *stop = true;
    // Gives the tag back, so that DCreadStream finds the stream at the first element of the
    // dataset. This happens before an element is created, so the tree gets no duplicate.
    return BAstreamSeek(r.s, pos, 0) == 0 ? DC_OK : DC_SEEK_ERROR;
  }
  r.ctx->currentGroup = g;
  uint32_t tag = DCtag(g, el);
  bool inSequence = container->kind == DC_KIND_ELEMENT && static_cast<DCelement*>(container)->vr == DC_VR_SQ &&
                    static_cast<DCelement*>(container)->tag != DC_TAG_ITEM;
  // A sequence holds only items and its delimiter, and an item stands nowhere else. Checking
  // before DCnewElement stops a parse that is out of step from adding a nonsense element.
  if (inSequence && tag != DC_TAG_ITEM && tag != DC_TAG_SEQUENCE_DELIMITER) return DC_BAD_VR;
  if (!inSequence && tag == DC_TAG_ITEM) return DC_BAD_VR;
  DCelement* e = DCnewElement(container, g, el);
  if (!e) return DC_NO_MEMORY;
  e->fileOffset = pos;

  // VR and length.
  bool explicitNow = !implicitNow && (g == 2 || r.ctx->explicitVr);
  // The VR that the new element came with holds for implicit encoding; an explicit VR in the
  // stream replaces it.
  int vr = e->vr;
  uint32_t len32 = 0;
  unsigned char b[4];
  bool implicitContent = false;
  // Items and delimiters carry no VR, even in explicit encoding: a 4-byte length follows the tag
  // directly.
  if (g == 0xFFFE) {
    vr = DC_VR_FLAG;
    if (end - pos < 8 || !readExact(r, b, 4)) return DC_READ_ERROR;
    len32 = big ? be32(b) : le32(b);
  } else if (explicitNow) {
    if (end - pos < 8 || !readExact(r, b, 2)) return DC_READ_ERROR;
    int code = DCvrFromChars(b);
    if (code < 0 && g != 2) {
      LGdiagnostic(LG_DICOM, LG_LEVEL_ERROR, "DCparseDataset: unknown VR %02X %02X in (%04X,%04X)\n", b[0],
                   b[1], g, el);
      return DC_BAD_VR;
    }
    if (code < 0) {
      // A meta element written with an implicit VR.
      if (!readExact(r, b + 2, 2)) return DC_READ_ERROR;
      // The two bytes tried as a VR were the low half of a 32-bit length, and two more complete
      // it. Only group 2 gets here, hence little endian.
      len32 = le32(b);
      if (vr == DC_VR_UN && len32 == kUndefined) vr = DC_VR_SQ;
    } else if (DCvrHasLongLength(code)) {
      // These VRs have two reserved bytes before a 32-bit length, so the header takes 12 bytes and
      // not 8. The first read only swallows the reserved bytes; the next overwrites them.
      if (end - pos < 12 || !readExact(r, b, 2)) return DC_SEEK_ERROR;
      if (!readExact(r, b, 4)) return DC_READ_ERROR;
      len32 = big ? be32(b) : le32(b);
      vr = code;
      // UN with an undefined length is a sequence whose content is implicit little endian, so
      // readSequence is told to raise implicitDepth.
      if (vr == DC_VR_UN && len32 == kUndefined) {
        vr = DC_VR_SQ;
        implicitContent = true;
      }
    } else {
      if (!readExact(r, b, 2)) return DC_READ_ERROR;
      // A 16-bit length has no undefined form: FFFF simply means 65535 bytes.
      len32 = big ? be16(b) : le16(b);
      vr = code;
    }
  } else {
    if (end - pos < 8 || !readExact(r, b, 4)) return DC_READ_ERROR;
    len32 = big ? be32(b) : le32(b);
    if (vr == DC_VR_UN && len32 == kUndefined) vr = DC_VR_SQ;
    // A private creator element is a text whatever dictionary knows it.
    if (vr == DC_VR_UN && (g & 1) && el >= 0x0010 && el <= 0x00FF) vr = DC_VR_LO;
  }
  // A dictionary pseudo-VR that was not resolved reads as unknown bytes.
  if (vr == DC_VR_OWOB || vr == DC_VR_USSS || vr == DC_VR_XX) vr = DC_VR_UN;
  e->vr = static_cast<uint16_t>(vr);
  e->length = len32;
  int64_t valuePos = BAstreamTell(r.s);
  if (valuePos < 0) return DC_READ_ERROR;
  bool defined = len32 != kUndefined;
  int64_t len = len32;

  // The delimiter has already been added to the tree as an element. Its status ends the loop of
  // the container, whose reader then finds it as the last child.
  if (tag == DC_TAG_ITEM_DELIMITER) return DC_ITEM_END;
  if (tag == DC_TAG_SEQUENCE_DELIMITER) return DC_SEQUENCE_END;
  if (g == 0xFFFE && tag != DC_TAG_ITEM) return DC_BAD_VR;

  if (defined && len > end - valuePos && (vr == DC_VR_SQ || tag == DC_TAG_ITEM)) {
    // A sequence or item cut short at the end of its data: what is there is read, element by
    // element, inside what is left.
    LGdiagnostic(LG_DICOM, LG_LEVEL_WARNING, "DCparseDataset: (%04X,%04X) is cut short: %lld of %lld bytes\n",
                 g, el, static_cast<long long>(end - valuePos), static_cast<long long>(len));
    // Clipping keeps the children inside the container. The length still counts as defined, so
    // reaching the clipped end is a normal end.
    len = end - valuePos;
  }
  if (defined && len > end - valuePos) {
    // The length is not clipped here, because readNativeFrames needs the declared one to lay out
    // the frames.
    if (top && tag == DC_TAG_PIXEL_DATA && !DCisEncapsulatedSyntax(r.ctx->transferSyntax)) {
      // Native pixels cut short by the end of the file: the frames that are there still serve, the
      // import completing a frame it mostly holds.
      LGdiagnostic(LG_DICOM, LG_LEVEL_WARNING,
                   "DCparseDataset: (7FE0,0010) is cut short: %lld of %lld bytes\n",
                   static_cast<long long>(end - valuePos), static_cast<long long>(len));
    } else {
      LGdiagnostic(LG_DICOM, LG_LEVEL_WARNING,
                   "DCparseDataset: (%04X,%04X) of %lld bytes is longer than the data left\n", g, el,
                   static_cast<long long>(len));
      return DC_BAD_LENGTH;
    }
  }

  // Plausibility of the length against the dictionary.
  if (defined && (g & 1) == 0 && !isPlausibilityExempt(tag)) {
    int m = DCvrMaxSize(vr);
    int v = DCentryMaxVm(e->entry);
    // Drops a value far longer than its VR and multiplicity allow; the element stays, with length
    // 0. With a maximum size of 16 and a multiplicity of 1 a length has to exceed 40, the fixed 8
    // bytes giving short VRs some room; with a multiplicity of 4 it has to exceed 128. Private
    // groups, unknown entries and unbounded multiplicities are not judged.
    if (m > 0 && len > 2 * static_cast<int64_t>(m) + 8 && v != DC_VM_UNBOUNDED && e->entry != DCunknownEntry() &&
        len > 2 * static_cast<int64_t>(m) * v) {
      e->length = 0;
      return BAstreamSeek(r.s, valuePos + len, 0) == 0 ? DC_OK : DC_READ_ERROR;
    }
  }

  int st;
  if (vr == DC_VR_SQ) {
    st = readSequence(r, e, len, valuePos, end, implicitContent);
  } else if (tag == DC_TAG_ITEM) {
    st = readItem(r, e, len, valuePos, end);
  } else if (top && tag == DC_TAG_PIXEL_DATA) {
    st = readPixelData(r, e, len, valuePos, end);
    // Top-level Pixel Data ends the parse: elements after it are not read.
    if (st == DC_OK) *stop = true;
  } else if (!defined) {
    // The remaining undefined lengths make sense only for binary VRs that may hold encapsulated
    // items. Without a length, other VRs give no way to find the next element.
    if (vr == DC_VR_OB || vr == DC_VR_OW || vr == DC_VR_UN)
      st = readItemBlock(r, e, valuePos, end);
    else
      st = DC_BAD_LENGTH;
  } else if (DCvrIsText(vr)) {
    st = readText(r, e, vr, len, valuePos);
  } else if (numberSize(vr) > 0) {
    st = readNumbers(r, e, vr, len, valuePos, big);
  } else if (vr == DC_VR_UN) {
    st = readBytes(r, e, vr, len, valuePos, big, DC_VALUE_RAW);
  } else {
    st = readBytes(r, e, vr, len, valuePos, big, DC_VALUE_TEXT);
  }
  if (st != DC_OK) return st;

  // These elements influence how later ones are read, so they take effect at once. Only the top
  // level counts: an image nested in a sequence, such as an icon, must not change the settings of
  // the main one.
  if (top) {
    if (tag == 0x00020010) {
      const char* uid = DCelementText(e);
      DCadoptTransferSyntax(r.ctx, uid);
    } else if (tag == 0x00280100) {
      DCupdateBitsAllocated(r.ctx);
    } else if (tag == 0x00280103) {
      DCupdatePixelRepresentation(r.ctx);
    }
  }
  return DC_OK;
}

// Reads elements until one gives a status other than DC_OK, asks to stop, or the end is reached.
// Delimiters travel up as DC_ITEM_END and DC_SEQUENCE_END, and the container's reader decides
// whether they fit. At the end a container of defined length gives DC_SEQUENCE_END; the context,
// or a container that still lacks its delimiter, gives DC_END_OF_DATA.
int parseLoop(Reader& r, DCrecord* container, int64_t end, bool definedEnd, bool metaOnly) {
  bool top = container->kind == DC_KIND_CONTEXT;
  for (;;) {
    int64_t pos = BAstreamTell(r.s);
    if (pos < 0) return DC_READ_ERROR;
    if (pos >= end) {
      if (top) return DC_END_OF_DATA;
      return definedEnd ? DC_SEQUENCE_END : DC_END_OF_DATA;
    }
    bool stop = false;
    int st = readElement(r, container, pos, end, top, metaOnly, &stop);
    if (st != DC_OK) return st;
    // In the meta pass a stop means that the dataset follows, so DC_OK tells the caller to go on.
    // Otherwise it means that Pixel Data was read, and DC_SEQUENCE_END ends the parse.
    if (stop) return metaOnly ? DC_OK : DC_SEQUENCE_END;
  }
}

// Is the element at the position written with explicit VRs (two upper-case letters naming a VR
// where the VR stands)?
bool looksExplicit(const unsigned char* h) { return DCvrFromChars(h + 4) >= 0; }

// Inflates everything from the given position into a memory stream that takes over the buffer. The
// caller owns *out, which stays null on failure.
int inflateRest(Reader& r, int64_t from, BAstream** out) {
  *out = nullptr;
  int64_t left = r.size - from;
  if (left < 0) left = 0;
  if (BAstreamSeek(r.s, from, 0) != 0) return DC_SEEK_ERROR;
  std::vector<unsigned char> in;
  try {
    in.resize(static_cast<size_t>(left));
  } catch (const std::bad_alloc&) {
    return DC_NO_MEMORY;
  }
  if (!readExact(r, in.data(), left)) return DC_READ_ERROR;
  z_stream z{};
  // Negative window bits select raw deflate data, without a zlib header or checksum.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return DC_NO_MEMORY;
  // The first guess is four times the input plus 4096: 1000 bytes start with a buffer of 8096. The
  // byte added in each allocation is not offered to inflate.
  size_t cap = in.size() * 4 + 4096;
  auto* buf = static_cast<unsigned char*>(std::malloc(cap + 1));
  if (!buf) {
    inflateEnd(&z);
    return DC_NO_MEMORY;
  }
  z.next_in = in.data();
  z.avail_in = static_cast<uInt>(in.size());
  size_t have = 0;
  int st = DC_OK;
  for (;;) {
    // Doubles a full buffer up to DC_MAX_INFLATED and gives up once a buffer of that size is full,
    // so a small input cannot expand without limit.
    if (have == cap) {
      if (cap >= static_cast<size_t>(DC_MAX_INFLATED)) {
        st = DC_NO_MEMORY;
        break;
      }
      size_t next = cap * 2 > static_cast<size_t>(DC_MAX_INFLATED) ? static_cast<size_t>(DC_MAX_INFLATED) : cap * 2;
      auto* grown = static_cast<unsigned char*>(std::realloc(buf, next + 1));
      if (!grown) {
        st = DC_NO_MEMORY;
        break;
      }
      buf = grown;
      cap = next;
    }
    // Computed anew each turn, because realloc may have moved the buffer.
    z.next_out = buf + have;
    z.avail_out = static_cast<uInt>(cap - have);
    int zr = inflate(&z, Z_NO_FLUSH);
    have = cap - z.avail_out;
    if (zr == Z_STREAM_END) break;
    if (zr == Z_BUF_ERROR && z.avail_in == 0) break;  // the data ends early: keep what came
    // Z_BUF_ERROR with input left only means that the output is full; the next turn enlarges it.
    if (zr != Z_OK && zr != Z_BUF_ERROR) {
      LGdiagnostic(LG_DICOM, LG_LEVEL_ERROR, "DCreadStream: the deflated dataset is corrupt\n");
      st = DC_READ_ERROR;
      break;
    }
  }
  inflateEnd(&z);
  if (st != DC_OK) {
    std::free(buf);
    return st;
  }
  *out = DCnewMemoryStream(buf, static_cast<int64_t>(have), true);
  return *out ? DC_OK : DC_NO_MEMORY;
}

}  // namespace

// ---- Shared with the writer ----

bool DCvaluesOwnSources() { return true; }

// FNV-1a over the bytes of the UID, with the top bit cleared so that the result is never negative.
// A null UID hashes like an empty one, to 18652613.
int32_t DCsyntaxHash(const char* uid) {
  uint32_t h = 2166136261u;
  if (uid)
    for (const char* p = uid; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return static_cast<int32_t>(h & 0x7FFFFFFF);
}

int DCadoptTransferSyntax(DCcontext* c, const char* uid) {
  if (!c) return DC_BAD_RECORD;
  if (uid) {
    size_t n = std::strlen(uid);
    auto* copy = static_cast<char*>(std::malloc(n + 1));
    if (!copy) return DC_NO_MEMORY;
    // The copy is made before the old text is freed, because uid may be that very text.
    std::memcpy(copy, uid, n + 1);
    std::free(c->transferSyntax);
    c->transferSyntax = copy;
    c->transferSyntaxSet = 1;
    uid = copy;  // the argument may have been the text just freed
  }
  DCapplyTransferSyntax(c, uid);
  // A deflated dataset is explicit little endian once inflated.
  if (uid && std::strcmp(uid, DC_SYNTAX_DEFLATED) == 0) c->syntaxFlags = 0;
  return DC_OK;
}

// Returns the common entry DCdecodeStoredFrame and not a codec. A non-null result says that the
// syntax is recognised; whether a codec is installed shows only when codecOf looks it up at
// decoding time.
DCframeReadFn DCdecoderForSyntax(const char* uid, uint32_t flags) {
  const DCcodecCallbacks* t = DCcodecCallbackTable();
  (void)t;
  if (!(flags & DC_SYNTAX_ENCAPSULATED)) return nullptr;
  DCsyntaxKind kind = DCtransferSyntaxKind(uid);
  if (kind != DC_TS_NATIVE && kind != DC_TS_NOT_LISTED) return DCdecodeStoredFrame;
  if (uid && std::strcmp(uid, "1.2.840.10008.1.2.4.81") == 0) return DCdecodeStoredFrame;
  return nullptr;
}

// The codec entry of the table for the context's syntax, null when none is installed.
static DCframeReadFn codecOf(DCcontext* c) {
  const DCcodecCallbacks* t = DCcodecCallbackTable();
  if (!c) return nullptr;
  DCsyntaxKind kind = DCtransferSyntaxKind(c->transferSyntax);
  if (kind == DC_TS_RLE) return t->decodeRle;
  if (kind == DC_TS_JPEG_LOSSLESS || kind == DC_TS_JPEG_PRIVATE_LOSSLESS) return t->decodeJpegLossless;
  if (kind == DC_TS_JPEG_LOSSY) return t->decodeJpegLossy;
  // JPEG-LS near-lossless is matched by its UID and shares the table's lossy JPEG entry.
  if (c->transferSyntax && std::strcmp(c->transferSyntax, "1.2.840.10008.1.2.4.81") == 0) return t->decodeJpegLossy;
  return nullptr;
}

namespace {

// Marks a value's data as a segment list; DCframeSegments checks it before using the count.
constexpr int64_t kSegmentsMark = 0x53474D54;  // "SGMT"

// The head of a block of variable size: the array is declared with one entry and continues into
// the rest of the allocation, so a block must be allocated for its count and not copied by
// assignment.
struct SegmentBlock {
  int64_t mark;
  int64_t count;
  DCsegment segments[1];
};

}  // namespace

// Keeps the list in the value's data field, replacing what was there. The length becomes the sum
// of the parts, 800 for segments of 500 and 300, and DCstoredBytes relies on that sum. hasValue is
// cleared because the data is now a layout and not a value.
int DCsetFrameSegments(DCprocessedValue* v, const DCsegment* segments, int count) {
  if (!v || count < 1) return DC_BAD_RECORD;
  size_t bytes = sizeof(SegmentBlock) + sizeof(DCsegment) * static_cast<size_t>(count);
  auto* b = static_cast<SegmentBlock*>(std::calloc(1, bytes + 1));
  if (!b) return DC_NO_MEMORY;
  b->mark = kSegmentsMark;
  b->count = count;
  int64_t total = 0;
  for (int i = 0; i < count; ++i) {
    b->segments[i] = segments[i];
    total += segments[i].length;
  }
  std::free(v->data);
  v->data = reinterpret_cast<char*>(b);
  v->length = total;
  v->hasValue = 0;
  return DC_OK;
}

// A result of 0 means that the frame is one run of bytes at its dataOffset, and *segments is then
// left alone. Otherwise the pointer leads into the value and holds only while its data is not
// replaced.
int DCframeSegments(const DCvalue* v, const DCsegment** segments) {
  if (!v || v->kind != DC_KIND_PROCESSED || !v->data) return 0;
  auto* b = reinterpret_cast<const SegmentBlock*>(v->data);
  if (b->mark != kSegmentsMark) return 0;
  if (segments) *segments = b->segments;
  return static_cast<int>(b->count);
}

// Returns the frame's bytes as they are stored, without decoding, in a new buffer.
unsigned char* DCstoredBytes(DCprocessedValue* v, int64_t* size) {
  if (size) *size = 0;
  if (!v || !v->source) return nullptr;
  const DCsegment* segs = nullptr;
  int n = DCframeSegments(v, &segs);
  if (n == 0) {
    unsigned char* b = DCreadRawFrame(nullptr, v->source, v->frame, v->length, v->dataOffset);
    if (b && size) *size = v->length;
    return b;
  }
  // Each part is read at its own offset and appended. The total is the sum made by
  // DCsetFrameSegments, so at stays within the buffer. A short read drops the whole result instead
  // of returning part of a frame.
  int64_t total = v->length;
  auto* out = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(total) + 1, 1));
  if (!out) return nullptr;
  int64_t at = 0;
  for (int i = 0; i < n; ++i) {
    if (BAstreamSeek(v->source, segs[i].offset, 0) != 0 ||
        BAstreamRead(v->source, out + at, 1, static_cast<size_t>(segs[i].length)) !=
            static_cast<size_t>(segs[i].length)) {
      std::free(out);
      return nullptr;
    }
    at += segs[i].length;
  }
  if (size) *size = total;
  return out;
}

// Looks up the codec for the dataset's syntax and gives it one continuous run of bytes to decode.
// A frame stored in one piece goes straight to the codec with the caller's arguments.
unsigned char* DCdecodeStoredFrame(DCrecord* dataset, BAstream* source, int32_t frame, int64_t count, int64_t offset) {
  DCcontext* root = DCrootContext(dataset);
  DCframeReadFn codec = codecOf(root);
  if (!codec) return nullptr;
  DCvalue* v = DCframeValue(dataset, frame);
  const DCsegment* segs = nullptr;
  if (!v || v->kind != DC_KIND_PROCESSED || DCframeSegments(v, &segs) == 0)
    return codec(dataset, source, frame, count, offset);
  // Several fragments: the decoder reads them as one run of bytes.
  auto* pv = static_cast<DCprocessedValue*>(v);
  BAstream* gather = DCnewGatherStream(pv->source, segs, DCframeSegments(v, nullptr));
  if (!gather) return nullptr;
  // The gather stream begins at the frame's first byte, so the offset is 0 and the count is the
  // joined length; the caller's source, count and offset do not apply here.
  unsigned char* out = codec(dataset, gather, frame, pv->length, 0);
  BAstreamRelease(gather);
  return out;
}

// Copies the encoded frame unchanged. For a segmented frame the value's own source and list are
// used and the arguments source, count and offset are ignored, since one offset cannot describe
// it.
unsigned char* DCcopyStoredFrame(DCrecord* dataset, BAstream* source, int32_t frame, int64_t count, int64_t offset) {
  DCvalue* v = DCframeValue(dataset, frame);
  if (v && v->kind == DC_KIND_PROCESSED && DCframeSegments(v, nullptr) > 0)
    return DCstoredBytes(static_cast<DCprocessedValue*>(v), nullptr);
  return DCcopyRawFrame(dataset, source, frame, count, offset);
}

// Puts v in old's place in the element's list and patches the neighbours, or the list's ends when
// there are none. The root's lastValue must follow, or it would point at a value about to be
// deleted. old is only unlinked here; DCfreeReplacedValue deletes it.
void DCreplaceValue(DCvalue* old, DCvalue* v) {
  auto* e = static_cast<DCelement*>(old->parent);
  v->nodeMark = DC_NODE_MARK;
  v->kind = DC_KIND_VALUE;
  v->parent = e;
  v->previous = old->previous;
  v->next = old->next;
  if (old->previous)
    old->previous->next = v;
  else
    e->values.first = v;
  if (old->next)
    old->next->previous = v;
  else
    e->values.last = v;
  old->next = old->previous = nullptr;
  old->nodeMark = 0;
  if (DCcontext* root = DCrootContext(e))
    if (root->lastValue == old) root->lastValue = v;
}

// Call it only after DCreplaceValue, as it leaves the list's links alone. The kind tells whether
// there is a source reference to give back, and as which type the value must be deleted.
void DCfreeReplacedValue(DCvalue* old) {
  std::free(old->data);
  old->data = nullptr;
  BAstream** source = old->kind == DC_KIND_DEFERRED    ? &static_cast<DCdeferredValue*>(old)->source
                      : old->kind == DC_KIND_PROCESSED ? &static_cast<DCprocessedValue*>(old)->source
                                                       : nullptr;
  if (source && *source && DCvaluesOwnSources()) BAstreamRelease(*source);
  if (old->kind == DC_KIND_DEFERRED)
    delete static_cast<DCdeferredValue*>(old);
  else if (old->kind == DC_KIND_PROCESSED)
    delete static_cast<DCprocessedValue*>(old);
  else
    delete old;
}

// ---- Public entry points ----

int DCopenFile(DCcontext* c) {
  if (!c) return DC_BAD_RECORD;
  // A stream that is already set is kept, and the file name is then not needed.
  if (c->stream) return DC_OK;
  if (!c->fileName) return DC_BAD_RECORD;
  std::string path = std::string(c->folder ? c->folder : "") + c->fileName;
  BAstream* s = BAstreamOpenFile(path.c_str(), "rb");
  if (!s) return DC_CANNOT_OPEN;
  DCsetStream(c, s);
  // The context has the stream now, so the local reference is dropped.
  BAstreamRelease(s);
  return DC_OK;
}

int DCcloseStream(DCcontext* c) {
  if (!c) return DC_BAD_RECORD;
  return DCsetStream(c, nullptr);
}

namespace {

// Whether a value of the tree still reads from the stream.
bool treeUses(DCcontext* c, BAstream* s) {
  for (DCrecord* r = c->children.first; r; r = DCnextInTree(r)) {
    auto* e = static_cast<DCelement*>(r);
    for (DCrecord* v = e->values.first; v; v = v->next) {
      if (v->kind == DC_KIND_PROCESSED && static_cast<DCprocessedValue*>(v)->source == s) return true;
      if (v->kind == DC_KIND_DEFERRED && static_cast<DCdeferredValue*>(v)->source == s) return true;
    }
  }
  return false;
}

}  // namespace

int DCreadFile(DCcontext* c) {
  if (!c) return DC_BAD_RECORD;
  // Only a stream opened here is closed again, also after a failed parse; one set by the caller
  // stays. Frames and deferred values remain readable, because they hold their own references.
  bool hadStream = c->stream != nullptr;
  int st = DCopenFile(c);
  if (st != DC_OK) return st;
  st = DCreadStream(c);
  // Without counted references in the values, the context keeps the stream they read from.
  if (!hadStream && (DCvaluesOwnSources() || !treeUses(c, c->stream))) DCcloseStream(c);
  return st;
}

// Looks for "DICM" after the 128-byte preamble. A stream too short for it is simply not Part 10.
// The position is moved and not restored, so callers seek afterwards.
int DCtestPart10(BAstream* s) {
  if (!s) return DC_NO_STREAM;
  unsigned char m[4];
  if (BAstreamSeek(s, 128, 0) != 0 || BAstreamRead(s, m, 1, 4) != 4) return DC_NOT_PART10;
  return std::memcmp(m, "DICM", 4) == 0 ? DC_OK : DC_NOT_PART10;
}

// Looks in the preamble for a known mark followed by a number, and puts the stream back where it
// was.
int DCreadPreamble(DCcontext* c) {
  if (!c) return DC_BAD_RECORD;
  if (!c->stream) return DC_NO_STREAM;
  int64_t here = BAstreamTell(c->stream);
  if (BAstreamSeek(c->stream, 0, 0) != 0) return DC_SEEK_ERROR;
  char pre[129];
  size_t got = BAstreamRead(c->stream, pre, 1, 128);
  int st = DC_OK;
  if (got != 128) {
    st = DC_READ_ERROR;
  } else {
    pre[128] = '\0';
    static const char kMark[] = "1.2.999.7.41.1.3.2.1.1.";
    c->writerRevision = 0;
    if (std::strncmp(pre, kMark, sizeof kMark - 1) == 0) {
      // Digits right after the mark make the revision: a following "42" gives 42. The limit on n
      // allows at most 999999999, which fits 32 bits, and the terminator at pre[128] ends the
      // scan.
      const char* p = pre + sizeof kMark - 1;
      int32_t n = 0;
      while (*p >= '0' && *p <= '9' && n < 100000000) n = n * 10 + (*p++ - '0');
      c->writerRevision = n;
    }
  }
  if (here >= 0 && BAstreamSeek(c->stream, here, 0) != 0 && st == DC_OK) st = DC_SEEK_ERROR;
  return st;
}

int DCparseDataset(DCrecord* container, BAstream* stream) {
  if (!container || !stream || (container->kind != DC_KIND_CONTEXT && container->kind != DC_KIND_ELEMENT))
    return DC_BAD_RECORD;
  Reader r{DCrootContext(container), stream, DCstreamSize(stream), 0};
  if (!r.ctx) return DC_BAD_RECORD;
  auto* node = static_cast<DCnode*>(container);
  int64_t end = r.size;
  bool defined = false;
  // An element of defined length is parsed from the current position, and its end is clipped to
  // the stream's size. Other containers run to the end of the stream or to their delimiter.
  if (container->kind == DC_KIND_ELEMENT && node->length != DC_UNDEFINED_LENGTH) {
    int64_t here = BAstreamTell(stream);
    if (here >= 0 && here + node->length < end) end = here + node->length;
    defined = true;
  }
  return parseLoop(r, container, end, defined, false);
}

// Accepts three beginnings: a preamble with "DICM", "DICM" alone, or a bare dataset whose encoding
// is told from its first 8 bytes. With a meta group the parse takes two passes, since the group
// names the syntax of what follows.
int DCreadStream(DCcontext* c) {
  if (!c) return DC_BAD_RECORD;
  if (!c->stream) return DC_NO_STREAM;
  Reader r{c, c->stream, DCstreamSize(c->stream), 0};
  if (r.size < 4) return DC_BAD_LENGTH;
  c->nestingDepth = 0;
  int64_t start = 0;
  bool part10 = r.size >= 132 && DCtestPart10(r.s) == DC_OK;
  unsigned char head[8] = {0};
  if (part10) {
    DCsetContext(c, 9, 1, 0);
    int st = DCreadPreamble(c);
    if (st != DC_OK) return st;
    start = 132;
  } else {
    if (BAstreamSeek(r.s, 0, 0) != 0) return DC_SEEK_ERROR;
    size_t got = BAstreamRead(r.s, head, 1, 8);
    if (got >= 4 && std::memcmp(head, "DICM", 4) == 0) {
      // The meta group without its preamble.
      part10 = true;
      DCsetContext(c, 9, 1, 0);
      start = 4;
    } else {
      DCsetContext(c, 9, 0, 0);
      const char* uid = DC_SYNTAX_IMPLICIT_LE;
      if (got == 8 && looksExplicit(head)) {
        uint16_t g = le16(head);
        // Group 0008 starts with the bytes 08 00 in little endian and 00 08 in big endian, which
        // le16 reads as 0x0800. A zero low byte with a non-zero high byte therefore points to big
        // endian.
        uid = (g & 0xFF) == 0 && (g >> 8) != 0 ? DC_SYNTAX_EXPLICIT_BE : DC_SYNTAX_EXPLICIT_LE;
      }
      DCsetContext(c, 0x20010, uid, 0);
    }
  }
  if (BAstreamSeek(r.s, start, 0) != 0) return DC_SEEK_ERROR;
  int st = DC_OK;
  if (part10) {
    st = parseLoop(r, c, r.size, false, true);
    // A file that ends after its meta group is accepted as an empty dataset.
    if (st == DC_END_OF_DATA || st == DC_SEQUENCE_END) return DC_OK;
    if (st != DC_OK) return st;
    // Deflated data is left out, because its first bytes are compressed and tell nothing about
    // VRs.
    if (c->transferSyntax && std::strcmp(c->transferSyntax, DC_SYNTAX_DEFLATED) != 0) {
      // The dataset may be written in another VR encoding than its syntax says: its first element
      // tells.
      int64_t here = BAstreamTell(r.s);
      unsigned char h[8];
      if (here >= 0 && BAstreamRead(r.s, h, 1, 8) == 8 && le16(h) != 2 &&
          !(c->syntaxFlags == 0 && c->byteOrder == DC_BYTE_ORDER_BIG)) {
        // In explicit encoding bytes 4 and 5 are the VR's letters, as in 08 00 05 00 43 53 for a
        // CS element; in implicit encoding a length stands there. Only the VR mode is overridden,
        // not the byte order.
        bool expl = looksExplicit(h);
        if (c->explicitVr && !expl) {
          LGdiagnostic(LG_DICOM, LG_LEVEL_WARNING, "DCreadStream: the dataset is implicit VR despite %s\n",
                       c->transferSyntax);
          c->explicitVr = 0;
        } else if (!c->explicitVr && expl) {
          LGdiagnostic(LG_DICOM, LG_LEVEL_WARNING, "DCreadStream: the dataset is explicit VR despite %s\n",
                       c->transferSyntax);
          c->explicitVr = 1;
        }
      }
      // Gives back the bytes that were looked at, since the dataset starts with them.
      if (here < 0 || BAstreamSeek(r.s, here, 0) != 0) return DC_SEEK_ERROR;
    }
    if (!c->transferSyntax) {
      // A meta group without (0002,0010): the dataset tells its own encoding.
      int64_t here = BAstreamTell(r.s);
      unsigned char h[8];
      const char* uid = DC_SYNTAX_IMPLICIT_LE;
      if (here >= 0 && BAstreamRead(r.s, h, 1, 8) == 8 && looksExplicit(h)) uid = DC_SYNTAX_EXPLICIT_LE;
      if (BAstreamSeek(r.s, here, 0) != 0) return DC_SEEK_ERROR;
      DCapplyTransferSyntax(c, uid);
    }
    if (c->transferSyntax && std::strcmp(c->transferSyntax, DC_SYNTAX_DEFLATED) == 0) {
      BAstream* inflated = nullptr;
      int64_t here = BAstreamTell(r.s);
      st = here < 0 ? DC_READ_ERROR : inflateRest(r, here, &inflated);
      if (st != DC_OK) return st;
      // A second reader works on the inflated bytes, so the offsets of these values refer to the
      // inflated stream and not to the file.
      Reader ir{c, inflated, DCstreamSize(inflated), 0};
      st = parseLoop(ir, c, ir.size, false, false);
      // The values keep their own references on the inflated stream.
      if (DCvaluesOwnSources() || !treeUses(c, inflated))
        BAstreamRelease(inflated);
      else
        DCsetStream(c, inflated), BAstreamRelease(inflated);
      return st == DC_END_OF_DATA || st == DC_SEQUENCE_END ? DC_OK : st;
    }
  }
  st = parseLoop(r, c, r.size, false, false);
  // Running out of elements and stopping after Pixel Data are both normal ends.
  return st == DC_END_OF_DATA || st == DC_SEQUENCE_END ? DC_OK : st;
}

// ---- Frames ----

namespace {

// Searches from the root, so any record of the tree can be passed to the frame methods.
DCelement* topPixelData(DCrecord* record) {
  DCcontext* root = DCrootContext(record);
  return root ? DCfindElement(root, nullptr, DC_TAG_PIXEL_DATA, 0) : nullptr;
}

}  // namespace

// Counts the frame values made while reading, which can be fewer than the dataset's Number of
// Frames declares, for instance in a file cut short.
int DCframeCount(DCrecord* record) {
  DCelement* e = topPixelData(record);
  int n = 0;
  if (e)
    for (DCrecord* v = e->values.first; v; v = v->next)
      if (v->kind == DC_KIND_PROCESSED) ++n;
  return n;
}

// Frames are numbered from 1. The list is walked from its start, and values of other kinds are not
// counted.
DCvalue* DCframeValue(DCrecord* record, int frame) {
  DCelement* e = topPixelData(record);
  if (!e || frame < 1) return nullptr;
  int n = 0;
  for (DCrecord* v = e->values.first; v; v = v->next)
    if (v->kind == DC_KIND_PROCESSED && ++n == frame) return static_cast<DCvalue*>(v);
  return nullptr;
}

// Gives the caller a new buffer with the pixels, decoded where necessary; it goes back through
// DCreleaseFrameBuffer, which knows the matching release callback. *out is null after any failure.
int DCreadFrame(DCrecord* record, int frame, unsigned char** out, int64_t* size, uint32_t* byteOrder) {
  if (!out) return DC_BAD_RECORD;
  *out = nullptr;
  if (size) *size = 0;
  DCvalue* v = DCframeValue(record, frame);
  if (!v) return DC_TAG_ABSENT;
  auto* pv = static_cast<DCprocessedValue*>(v);
  DCcontext* root = DCrootContext(record);
  if (!pv->read) {
    LGdiagnostic(LG_DICOM, LG_LEVEL_ERROR, "DCreadFrame: unsupported transfer syntax %s\n",
                 root && root->transferSyntax ? root->transferSyntax : "(none)");
    return DC_CODEC_ERROR;
  }
  if (!pv->source) return DC_NO_STREAM;
  bool encoded = pv->type == DC_VALUE_RAW;
  // The syntax is recognised, since a reader is set, but the table may still lack its codec.
  // Checking here gives a clear message instead of a bare null from the reader.
  if (encoded && !codecOf(root)) {
    LGdiagnostic(LG_DICOM, LG_LEVEL_ERROR, "DCreadFrame: no decoder installed for %s\n",
                 root && root->transferSyntax ? root->transferSyntax : "(none)");
    return DC_CODEC_ERROR;
  }
  unsigned char* b = pv->read(root, pv->source, pv->frame, pv->length, pv->dataOffset);
  if (!b) return encoded ? DC_CODEC_ERROR : DC_READ_ERROR;
  *out = b;
  // The stored length of an encoded frame says nothing about its decoded size, so the callback
  // supplies that; a native frame has its stored length.
  if (size) *size = encoded && pv->frameLength ? pv->frameLength(root) : pv->length;
  if (byteOrder) *byteOrder = pv->dataByteOrder;
  return DC_OK;
}

// Needs no codec, so it also works for frames whose syntax cannot be decoded.
int DCreadFrameBytes(DCrecord* record, int frame, unsigned char** out, int64_t* size) {
  if (!out) return DC_BAD_RECORD;
  *out = nullptr;
  DCvalue* v = DCframeValue(record, frame);
  if (!v) return DC_TAG_ABSENT;
  auto* pv = static_cast<DCprocessedValue*>(v);
  if (!pv->source) return DC_NO_STREAM;
  *out = DCstoredBytes(pv, size);
  return *out ? DC_OK : DC_READ_ERROR;
}

// Falls back to free when the frame is gone or has no release callback. Pass the same frame number
// as when reading, as it selects the callback.
void DCreleaseFrameBuffer(DCrecord* record, int frame, unsigned char* buffer) {
  if (!buffer) return;
  DCvalue* v = DCframeValue(record, frame);
  auto* pv = static_cast<DCprocessedValue*>(v);
  if (pv && pv->release)
    pv->release(buffer);
  else
    std::free(buffer);
}

// Replaces each deferred value of the element by a plain one with its bytes in memory. A given
// stream takes the place of the value's own and must hold the same layout, as the stored offsets
// are used on it. After a failure the values already loaded stay loaded and the rest stay
// deferred.
int DCloadDeferredValues(DCelement* e, BAstream* stream) {
  if (!e || e->kind != DC_KIND_ELEMENT) return DC_BAD_RECORD;
  for (DCrecord* r = e->values.first; r; r = r->next) {
    if (r->kind != DC_KIND_DEFERRED) continue;
    auto* d = static_cast<DCdeferredValue*>(r);
    BAstream* s = stream ? stream : d->source;
    if (!s) return DC_BAD_RECORD;
    // Checked before the allocation, so a length that the stream cannot hold does not reserve
    // memory.
    if (d->length < 0 || d->length > DCstreamSize(s)) return DC_READ_ERROR;
    if (BAstreamSeek(s, d->fileOffset, 0) != 0) return DC_SEEK_ERROR;
    auto* buf = static_cast<char*>(std::malloc(static_cast<size_t>(d->length) + 1));
    if (!buf) return DC_NO_MEMORY;
    if (BAstreamRead(s, buf, 1, static_cast<size_t>(d->length)) != static_cast<size_t>(d->length)) {
      std::free(buf);
      return DC_READ_ERROR;
    }
    buf[d->length] = 0;
    // The plain value takes the deferred one's place.
    DCvalue* v = new (std::nothrow) DCvalue();
    if (!v) {
      std::free(buf);
      return DC_NO_MEMORY;
    }
    v->type = e->vr == DC_VR_UN ? DC_VALUE_RAW : DC_VALUE_TEXT;
    v->data = buf;
    v->length = d->length;
    v->hasValue = 1;
    v->fileOffset = d->fileOffset;
    DCreplaceValue(d, v);
    // The loop goes on from the new value: the links of the old one were cleared, and the next
    // call deletes it.
    r = v;
    DCfreeReplacedValue(d);
  }
  return DC_OK;
}
