// The Part 10 writer.
#include "DCwrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BAstream.h"
#include "DCdataset.h"
#include "DCdictionary.h"
#include "DCread.h"
#include "DCreadInternal.h"
#include "DCsyntax.h"
#include "LGlog.h"
#include "SYfile.h"

namespace {

// Writes a context's elements to its stream as a DICOM dataset, with preamble and meta group when
// it is Part 10. DCsetFileMeta or DCapplyFileMeta settle the meta elements and DCpreparePixelData
// sets the frame callbacks; these come before writing. DCwriteStream then sorts, adds group
// lengths, and sends each element through writeElement, which recurses for sequences. Lengths not
// known in advance go out as zeros and are patched by seeking back, so the stream must be
// seekable. Writing also records offsets in the elements and values. DCwriteFile and DCwriteFileTo
// run the same path on a temporary file.
constexpr uint32_t kUndefined = 0xFFFFFFFFu;

// A group length whose value is still to be patched; valuePos is the stream offset of its 4-byte
// number.
struct GroupLength {
  DCelement* element;
  int64_t valuePos;
};

// What one writing run passes down the recursion. The flags describe the dataset; group 2
// overrides byte order and VR form through bigFor and explicitFor.
struct Writer {
  DCcontext* ctx;
  BAstream* s;
  bool big;
  bool explicitVr;
  bool part10;
  std::vector<GroupLength> groupLengths;
};

// Zero bytes succeed without touching the stream, so an empty value may come with a null pointer.
bool put(Writer& w, const void* p, size_t n) { return n == 0 || BAstreamWrite(w.s, p, 1, n) == n; }

bool put16(Writer& w, uint32_t v, bool big) {
  unsigned char b[2];
  if (big) {
    b[0] = static_cast<unsigned char>(v >> 8);
    b[1] = static_cast<unsigned char>(v);
  } else {
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
  }
  return put(w, b, 2);
}

// Shifting takes the lowest byte first and the index places it: 0x01020304 becomes 04 03 02 01 in
// little endian and 01 02 03 04 in big.
bool put32(Writer& w, uint32_t v, bool big) {
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[big ? 3 - i : i] = static_cast<unsigned char>(v >> (8 * i));
  return put(w, b, 4);
}

// Pseudo-VRs of the dictionary are written with the long form too.
bool isLongLengthVr(int vr) { return DCvrHasLongLength(vr) || vr == DC_VR_QQ || vr == DC_VR_RET; }

// The tag overrides the stored VR in two cases: element number 0 is a group length and written as
// UL, and group FFFE holds items and delimiters, which have no VR.
int vrOf(const DCelement* e) {
  uint32_t g = e->tag >> 16;
  if ((e->tag & 0xFFFF) == 0 && g != 0xFFFE) return DC_VR_UL;
  if (g == 0xFFFE) return DC_VR_FLAG;
  return e->vr;
}

// The file meta group is explicit VR little endian whatever the dataset's syntax, so both tests
// single out group 2.
bool bigFor(const Writer& w, uint32_t tag) { return w.big && (tag >> 16) != 2; }
bool explicitFor(const Writer& w, uint32_t tag) { return w.explicitVr || (tag >> 16) == 2; }

// Tag, VR and length of an element.
int writeHeader(Writer& w, const DCelement* e, int vr, uint32_t len) {
  bool big = bigFor(w, e->tag);
  if (!put16(w, e->tag >> 16, big) || !put16(w, e->tag & 0xFFFF, big)) return DC_WRITE_ERROR;
  // Items and delimiters carry no VR even in an explicit syntax, just the tag and a 32-bit length.
  if (vr == DC_VR_FLAG) return put32(w, len, big) ? DC_OK : DC_WRITE_ERROR;
  if (!explicitFor(w, e->tag)) return put32(w, len, big) ? DC_OK : DC_WRITE_ERROR;
  const char* name = DCvrName(vr);
  // Pseudo-VRs have no two-letter name a reader would know and go out as UN, whose long form
  // isLongLengthVr selects for them.
  if (vr == DC_VR_QQ || vr == DC_VR_RET || std::strlen(name) != 2) name = "UN";
  if (!put(w, name, 2)) return DC_WRITE_ERROR;
  // The long form has two reserved zero bytes and a 32-bit length, 12 bytes of header in all; the
  // short form has a 16-bit length and takes 8.
  if (isLongLengthVr(vr)) {
    static const unsigned char zero[2] = {0, 0};
    return put(w, zero, 2) && put32(w, len, big) ? DC_OK : DC_WRITE_ERROR;
  }
  // A short-form length ends at 65535. Cutting it to 16 bits would make a reader take the rest of
  // the value for elements, so the write stops instead.
  if (len > 0xFFFF) {
    LGdiagnostic(LG_DICOM, LG_LEVEL_ERROR, "DCwriteStream: (%04X,%04X) is too long for its VR\n",
                 e->tag >> 16, e->tag & 0xFFFF);
    return DC_UNWRITABLE_VR;
  }
  return put16(w, len, big) ? DC_OK : DC_WRITE_ERROR;
}

// Declared ahead because writeChildren and writeElement call each other.
int writeElement(Writer& w, DCelement* e, bool top);

int writeChildren(Writer& w, DCelement* e) {
  for (DCrecord* c = e->children.first; c; c = c->next) {
    auto* child = static_cast<DCelement*>(c);
    // Group 2 belongs to the file's head and is left out inside sequences and items.
    if ((child->tag >> 16) == 2) continue;
    int st = writeElement(w, child, false);
    // A stored delimiter ends the list: siblings after it are not written, and the parent sees
    // plain success.
    if (st == DC_ITEM_END || st == DC_SEQUENCE_END) return DC_OK;
    if (st != DC_OK) return st;
  }
  return DC_OK;
}

// Closes a sequence or item of undefined length whose stored children do not end in a delimiter
// themselves.
int writeDelimiter(Writer& w, uint32_t tag) {
  bool big = w.big;
  return put16(w, tag >> 16, big) && put16(w, tag & 0xFFFF, big) && put32(w, 0, big) ? DC_OK : DC_WRITE_ERROR;
}

// Reverses each unit of the VR's width. OB, UN and the rest are byte strings and stay as they are.
void swapFor(unsigned char* b, int64_t n, int vr) {
  switch (vr) {
    case DC_VR_OW: DCswapPairs(b, n); break;
    case DC_VR_OF: case DC_VR_OL: DCswapQuads(b, n); break;
    case DC_VR_OD: case DC_VR_OV: case DC_VR_SV: case DC_VR_UV:
      for (int64_t i = 0; i + 7 < n; i += 8) DCswap64(b + i);
      break;
    default: break;
  }
}

// Copies a deferred value's bytes from its stream.
int copyDeferred(Writer& w, const DCdeferredValue* v) {
  if (!v->source) return DC_BAD_RECORD;
  if (BAstreamSeek(v->source, v->fileOffset, 0) != 0) return DC_SEEK_ERROR;
  std::vector<unsigned char> chunk(32768);
  int64_t left = v->length;
  // Working in pieces keeps memory use flat for large values: 70000 bytes go as 32768, 32768 and
  // 4464. A short read is an error, since the header has already promised the full length.
  while (left > 0) {
    size_t n = left < 32768 ? static_cast<size_t>(left) : 32768;
    if (BAstreamRead(v->source, chunk.data(), 1, n) != n) return DC_READ_ERROR;
    // The source may be the stream being written: keep its position apart.
    if (!put(w, chunk.data(), n)) return DC_WRITE_ERROR;
    left -= static_cast<int64_t>(n);
  }
  return DC_OK;
}

// Writes one value as raw bytes after a header with its padded length. A null value gives an empty
// element.
int writeBinary(Writer& w, DCelement* e, int vr, DCvalue* v, bool pad) {
  int64_t n = v ? v->length : 0;
  if (v && v->kind == DC_KIND_VALUE && !v->data) n = 0;
  bool odd = pad && (n & 1);
  // A block kept with undefined length is written back with that length and no delimiter is added,
  // so its bytes must include their own items and closing delimiter.
  bool undefinedBlock = v && v->kind == DC_KIND_VALUE && e->length == DC_UNDEFINED_LENGTH &&
                        (vr == DC_VR_OB || vr == DC_VR_OW || vr == DC_VR_UN);
  // 0xFFFFFFFF is reserved for undefined length, which leaves 0xFFFFFFFE as the largest even
  // length.
  if (n + (odd ? 1 : 0) > 0xFFFFFFFELL) return DC_UNWRITABLE_VR;
  uint32_t len = undefinedBlock ? kUndefined : static_cast<uint32_t>(n + (odd ? 1 : 0));
  int st = writeHeader(w, e, vr, len);
  if (st != DC_OK) return st;
  // A value left in the file keeps the offset of its source bytes.
  if (v && v->kind != DC_KIND_DEFERRED) v->fileOffset = BAstreamTell(w.s);
  if (v && v->kind == DC_KIND_DEFERRED) {
    st = copyDeferred(w, static_cast<DCdeferredValue*>(v));
    if (st != DC_OK) return st;
  } else if (n > 0) {
    // The swap works on a copy, so the value in memory keeps its byte order for later use. An
    // undefined-length block is not swapped as a whole, since it contains item headers too.
    if (bigFor(w, e->tag) && !undefinedBlock && (vr == DC_VR_OW || vr == DC_VR_OF || vr == DC_VR_OL || vr == DC_VR_OD ||
                                                 vr == DC_VR_OV || vr == DC_VR_SV || vr == DC_VR_UV)) {
      std::vector<unsigned char> copy(v->data, v->data + n);
      swapFor(copy.data(), n, vr);
      if (!put(w, copy.data(), static_cast<size_t>(n))) return DC_WRITE_ERROR;
    } else if (!put(w, v->data, static_cast<size_t>(n))) {
      return DC_WRITE_ERROR;
    }
  }
  if (odd) {
    unsigned char zero = 0;
    if (!put(w, &zero, 1)) return DC_WRITE_ERROR;
  }
  return DC_OK;
}

// Joins the values with backslashes into one text, pads it, and gives each value the offset where
// the joined text starts.
int writeText(Writer& w, DCelement* e, int vr) {
  std::string joined;
  for (DCvalue* v = DCnextValue(e, nullptr); v; v = DCnextValue(e, v)) {
    // Comparing with the first value, rather than asking whether text has gathered, keeps an empty
    // first value: "" and "B" give "\B".
    if (v != DCnextValue(e, nullptr)) joined += '\\';
    const char* t = DCvalueText(v);
    if (t) joined.append(t, std::strlen(t));
  }
  // DICOM values have even length. UIDs are padded with a zero byte and other texts with a space,
  // so the UID "1.2" takes 4 bytes.
  if (joined.size() & 1) joined += vr == DC_VR_UI ? '\0' : ' ';
  if (joined.size() > 0xFFFFFFFEu) return DC_UNWRITABLE_VR;
  int st = writeHeader(w, e, vr, static_cast<uint32_t>(joined.size()));
  if (st != DC_OK) return st;
  int64_t at = BAstreamTell(w.s);
  for (DCvalue* v = DCnextValue(e, nullptr); v; v = DCnextValue(e, v)) v->fileOffset = at;
  return put(w, joined.data(), joined.size()) ? DC_OK : DC_WRITE_ERROR;
}

// Encodes all values into a buffer first, because the header with the total length has to precede
// them.
int writeNumbers(Writer& w, DCelement* e, int vr, bool top) {
  bool big = bigFor(w, e->tag);
  bool groupLength = (e->tag & 0xFFFF) == 0;
  std::vector<unsigned char> out;
  // Appends the low n bytes of v in the element's byte order: 0x0102 with n = 2 gives 02 01 in
  // little endian and 01 02 in big.
  auto add = [&](uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * (big ? n - 1 - i : i))));
  };
  int count = 0;
  for (DCvalue* v = DCnextValue(e, nullptr); v; v = DCnextValue(e, v)) {
    // A group length is a single number, so further values are ignored.
    if (groupLength && count == 1) break;
    ++count;
    switch (vr) {
      case DC_VR_AT: {
        uint32_t t = static_cast<uint32_t>(DCvalueGetInt(v));
        // A tag is two 16-bit numbers, each in byte order by itself: (7FE0,0010) is E0 7F 10 00 in
        // little endian, not one reversed 32-bit word.
        add(t >> 16, 2);
        add(t & 0xFFFF, 2);
        break;
      }
      case DC_VR_FD: {
        double d = DCvalueGetDouble(v);
        uint64_t bits;
        // memcpy takes the bit pattern of the number without breaking the aliasing rules.
        std::memcpy(&bits, &d, 8);
        add(bits, 8);
        break;
      }
      case DC_VR_FL: {
        float f = static_cast<float>(DCvalueGetDouble(v));
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        add(bits, 4);
        break;
      }
      case DC_VR_SL: case DC_VR_UL:
        add(static_cast<uint32_t>(DCvalueGetInt(v)), 4);
        break;
      default:
        add(static_cast<uint16_t>(DCvalueGetInt(v)), 2);
        break;
    }
  }
  // An empty group length still gets its 4 bytes, so that patchGroupLengths has a place to write
  // to.
  if (groupLength && count == 0) add(0, 4);
  int st = writeHeader(w, e, vr, static_cast<uint32_t>(out.size()));
  if (st != DC_OK) return st;
  int64_t at = BAstreamTell(w.s);
  // Nested group lengths are not registered and keep the number they hold.
  if (groupLength && top) w.groupLengths.push_back(GroupLength{e, at});
  int size = out.empty() || count == 0 ? 0 : static_cast<int>(out.size()) / count;
  int i = 0;
  // Each value gets its own offset: three US values starting at 200 are at 200, 202 and 204.
  for (DCvalue* v = DCnextValue(e, nullptr); v && i < count; v = DCnextValue(e, v), ++i) v->fileOffset = at + i * size;
  return put(w, out.data(), out.size()) ? DC_OK : DC_WRITE_ERROR;
}

// Closes the open fragment item: pad to even and patch its length.
int closeFragment(Writer& w) {
  // openItemPosition is the offset of the open item's length field; 0 means that no item is open,
  // which makes a second call harmless.
  if (w.ctx->openItemPosition == 0) return DC_OK;
  int64_t end = BAstreamTell(w.s);
  if (end < 0) return DC_WRITE_ERROR;
  // The 4 bytes of the length field itself do not count. With the field at 1000 and the end at
  // 1105 the length is 101; one pad byte makes it 102 and the end 1106.
  int64_t len = end - w.ctx->openItemPosition - 4;
  if (len & 1) {
    unsigned char zero = 0;
    if (!put(w, &zero, 1)) return DC_WRITE_ERROR;
    ++len;
    ++end;
  }
  if (BAstreamSeek(w.s, w.ctx->openItemPosition, 0) != 0) return DC_SEEK_ERROR;
  if (!put32(w, static_cast<uint32_t>(len), false)) return DC_WRITE_ERROR;
  // Later bytes must follow the fragment, so the position returns to its end after the patch.
  if (BAstreamSeek(w.s, end, 0) != 0) return DC_SEEK_ERROR;
  w.ctx->openItemPosition = 0;
  return DC_OK;
}

// Starts a fragment item with a zero length for closeFragment to fill in. Any item still open is
// closed first, so callers need not do it between frames. Item headers are little endian, as
// encapsulated syntaxes are.
int openFragment(Writer& w) {
  int st = closeFragment(w);
  if (st != DC_OK) return st;
  if (!put16(w, 0xFFFE, false) || !put16(w, 0xE000, false)) return DC_WRITE_ERROR;
  w.ctx->openItemPosition = BAstreamTell(w.s);
  return put32(w, 0, false) ? DC_OK : DC_WRITE_ERROR;
}

// The stored fragments of an encoded frame, each as its own item.
int copyFragments(Writer& w, DCprocessedValue* v) {
  const DCsegment* segs = nullptr;
  int n = DCframeSegments(v, &segs);
  DCsegment single{v->dataOffset, v->length};
  // Without a segment list the frame is one run of bytes and becomes a single item.
  if (n == 0) {
    segs = &single;
    n = 1;
  }
  std::vector<unsigned char> chunk(32768);
  for (int i = 0; i < n; ++i) {
    // The last item is left open; the next frame's openFragment or the end of writePixels closes
    // it.
    int st = openFragment(w);
    if (st != DC_OK) return st;
    if (BAstreamSeek(v->source, segs[i].offset, 0) != 0) return DC_SEEK_ERROR;
    int64_t left = segs[i].length;
    while (left > 0) {
      size_t k = left < 32768 ? static_cast<size_t>(left) : 32768;
      if (BAstreamRead(v->source, chunk.data(), 1, k) != k) return DC_READ_ERROR;
      if (!put(w, chunk.data(), k)) return DC_WRITE_ERROR;
      left -= static_cast<int64_t>(k);
    }
  }
  return DC_OK;
}

// Samples of up to 16 bits are swapped as 16-bit words, which for 8-bit samples exchanges the two
// pixels of a word.
void swapSamples(unsigned char* b, int64_t n, int bitsAllocated) {
  if (bitsAllocated > 16)
    DCswapQuads(b, n);
  else
    DCswapPairs(b, n);
}

// Writes the frames of a pixel element, either as fragment items or as one native block. Each
// frame is copied as stored, or read through its callback and then encoded or written plainly.
int writePixels(Writer& w, DCelement* e, int vr, bool top) {
  DCcontext* ctx = w.ctx;
  // Encapsulation applies to top-level pixel data; inside a sequence, such as an icon image, the
  // frames are written natively.
  bool encapsulated = top && (ctx->syntaxFlags & DC_SYNTAX_ENCAPSULATED);
  int32_t hash = DCsyntaxHash(ctx->transferSyntax);
  int headerVr = encapsulated ? DC_VR_OB : vr;
  int st = writeHeader(w, e, headerVr, encapsulated ? kUndefined : 0);
  if (st != DC_OK) return st;
  // The header ends with its 4-byte length field, which starts 4 bytes back and is patched at the
  // end for native data.
  int64_t lenPos = BAstreamTell(w.s) - 4;
  int64_t start = lenPos + 4;
  ctx->openItemPosition = 0;
  // The first item of encapsulated pixel data is the Basic Offset Table; length 0 means that no
  // frame offsets are given.
  if (encapsulated && !(put16(w, 0xFFFE, false) && put16(w, 0xE000, false) && put32(w, 0, false)))
    return DC_WRITE_ERROR;
  for (DCvalue* v = DCnextValue(e, nullptr); v; v = DCnextValue(e, v)) {
    if (v->kind != DC_KIND_PROCESSED) continue;
    auto* pv = static_cast<DCprocessedValue*>(v);
    if (!pv->source) return DC_BAD_RECORD;
    bool encodedIn = pv->type == DC_VALUE_RAW;
    if (encapsulated && !pv->encode) {
      // Without an encoder the stored bytes can go out if they are already in the target syntax,
      // or if the frame was set to raw copying. Anything else would put one coding under another's
      // UID.
      if (encodedIn && (pv->integer == hash || pv->read == DCcopyStoredFrame)) {
        st = copyFragments(w, pv);
        if (st != DC_OK) return st;
        continue;
      }
      LGdiagnostic(LG_DICOM, LG_LEVEL_ERROR, "DCwriteStream: no encoder for transfer syntax %s\n",
                   ctx->transferSyntax ? ctx->transferSyntax : "(none)");
      return DC_CODEC_ERROR;
    }
    // The frame as samples.
    DCframeReadFn read = pv->read;
    // Getting samples from an encoded frame needs a decoder; the stored-copy reader would return
    // compressed bytes.
    if (encodedIn && (read == DCcopyStoredFrame || !read)) {
      LGdiagnostic(LG_DICOM, LG_LEVEL_ERROR,
                   "DCwriteStream: unsupported transfer syntax for decoding frame %d\n", pv->frame);
      return DC_CODEC_ERROR;
    }
    if (!read) return DC_BAD_RECORD;
    // The buffer belongs to this loop from here on and goes back through the frame's release
    // callback, or free when it has none.
    unsigned char* frame = read(ctx, pv->source, pv->frame, pv->length, pv->dataOffset);
    if (!frame) return encodedIn ? DC_CODEC_ERROR : DC_ITEM_MISSING;
    // For an encoded frame, length counts the stored bytes, so the decoded size comes from
    // frameLength where that is set.
    int64_t size = encodedIn && pv->frameLength ? pv->frameLength(ctx) : pv->length;
    if (pv->dataByteOrder != DC_BYTE_ORDER_BYTES && pv->dataByteOrder != ctx->byteOrder)
      swapSamples(frame, size, ctx->bitsAllocated);
    if (encapsulated) {
      st = openFragment(w);
      // The encoder writes straight into the open item. Its output size is unknown until it is
      // done, which is why the item length is patched later.
      if (st == DC_OK) st = pv->encode(ctx, frame, w.s);
    } else {
      st = put(w, frame, static_cast<size_t>(size)) ? DC_OK : DC_WRITE_ERROR;
    }
    // The buffer is released before the status is looked at, so a failed write or encoding does
    // not leak it.
    if (pv->release)
      pv->release(frame);
    else
      std::free(frame);
    if (st != DC_OK) return st;
  }
  if (encapsulated) {
    st = closeFragment(w);
    if (st != DC_OK) return st;
    return writeDelimiter(w, DC_TAG_SEQUENCE_DELIMITER);
  }
  int64_t end = BAstreamTell(w.s);
  int64_t len = end - start;
  // Native pixel data is padded as a whole, not frame by frame: three frames of 5 bytes make 15,
  // written as 16.
  if (len & 1) {
    unsigned char zero = 0;
    if (!put(w, &zero, 1)) return DC_WRITE_ERROR;
    ++len;
    ++end;
  }
  if (len > 0xFFFFFFFELL) return DC_UNWRITABLE_VR;
  if (BAstreamSeek(w.s, lenPos, 0) != 0) return DC_SEEK_ERROR;
  if (!put32(w, static_cast<uint32_t>(len), bigFor(w, e->tag))) return DC_WRITE_ERROR;
  return BAstreamSeek(w.s, end, 0) == 0 ? DC_OK : DC_SEEK_ERROR;
}

// Chooses the form by VR and value kind. Delimiters return DC_ITEM_END or DC_SEQUENCE_END instead
// of DC_OK, which callers must treat as success.
int writeElement(Writer& w, DCelement* e, bool top) {
  // patchGroupLengths uses this offset to find where a group ends.
  e->fileOffset = BAstreamTell(w.s);
  int vr = vrOf(e);
  // These VRs stand for an undecided choice, and an explicit header could not name one.
  if (vr == DC_VR_XX || vr == DC_VR_OWOB || vr == DC_VR_USSS) {
    LGdiagnostic(LG_DICOM, LG_LEVEL_ERROR, "DCwriteStream: (%04X,%04X) has no VR to write\n", e->tag >> 16,
                 e->tag & 0xFFFF);
    return DC_UNWRITABLE_VR;
  }
  DCvalue* first = DCnextValue(e, nullptr);
  if (vr == DC_VR_SQ) {
    bool content = e->children.first != nullptr;
    // A sequence with content gets undefined length, which avoids measuring its items first; an
    // empty one gets length 0 and no delimiter.
    int st = writeHeader(w, e, vr, content ? kUndefined : 0);
    if (st != DC_OK || !content) return st;
    st = writeChildren(w, e);
    if (st != DC_OK) return st;
    // A delimiter stored as the last child was already written by writeChildren, and a second one
    // would break the nesting.
    if (DCelementTag(e->children.last) != DC_TAG_SEQUENCE_DELIMITER) return writeDelimiter(w, DC_TAG_SEQUENCE_DELIMITER);
    return DC_OK;
  }
  if (vr == DC_VR_FLAG) {
    if (e->tag == DC_TAG_ITEM_DELIMITER) {
      int st = writeHeader(w, e, vr, 0);
      return st == DC_OK ? DC_ITEM_END : st;
    }
    if (e->tag == DC_TAG_SEQUENCE_DELIMITER) {
      int st = writeHeader(w, e, vr, 0);
      return st == DC_OK ? DC_SEQUENCE_END : st;
    }
    // An item with a value but no child elements, such as a fragment, is written as bytes with a
    // definite length and needs no delimiter.
    if (!e->children.first && first) return writeBinary(w, e, vr, first, true);
    bool content = e->children.first != nullptr;
    int st = writeHeader(w, e, vr, content ? kUndefined : 0);
    if (st != DC_OK || !content) return st;
    st = writeChildren(w, e);
    if (st != DC_OK) return st;
    if (DCelementTag(e->children.last) != DC_TAG_ITEM_DELIMITER) return writeDelimiter(w, DC_TAG_ITEM_DELIMITER);
    return DC_OK;
  }
  // Frames are recognised by the kind of the first value, before the VR is considered.
  if (first && first->kind == DC_KIND_PROCESSED) return writePixels(w, e, vr, top);
  if (DCvrIsText(vr)) return writeText(w, e, vr);
  switch (vr) {
    case DC_VR_AT: case DC_VR_FD: case DC_VR_FL: case DC_VR_SL: case DC_VR_UL: case DC_VR_SS: case DC_VR_US:
      return writeNumbers(w, e, vr, top);
    case DC_VR_QQ:
      return writeBinary(w, e, vr, first, false);
    default:
      return writeBinary(w, e, vr, first, true);
  }
}

void addMissingGroupLengths(DCcontext* c) {
  if (!DCfindElementNumber(c, nullptr, 0, 0)) return;
  std::vector<uint32_t> groups;
  uint32_t last = 0xFFFFFFFFu;
  for (DCrecord* r = c->children.first; r; r = r->next) {
    uint32_t tag = static_cast<DCelement*>(r)->tag;
    uint32_t g = tag >> 16;
    // Looks at the first element of each group, which takes a sorted list. With 00080000, 00080016
    // and 00100010, group 0008 already has its length and 0010 is noted.
    if (g != last) {
      if ((tag & 0xFFFF) != 0 && g != 0xFFFE) groups.push_back(g);
      last = g;
    }
  }
  // The elements are created after the walk, so the list does not change while it is being read.
  for (uint32_t g : groups) {
    DCelement* e = DCnewElement(c, g, 0);
    if (e) DCelementAddInt(e, 0);
  }
}

// Sets each group length to the bytes from the end of its value to the first later element of
// another group, or to the end of the stream. With the value at 140 and the next group at 320 that
// is 320 - 140 - 4 = 176.
int patchGroupLengths(Writer& w, const std::vector<DCelement*>& written, int64_t streamEnd) {
  for (const GroupLength& gl : w.groupLengths) {
    uint32_t g = gl.element->tag >> 16;
    // Outside Part 10 output the meta group is not written by DCwriteStream, so there is nothing
    // to patch.
    if (g == 2 && !w.part10) continue;
    int64_t next = streamEnd;
    bool after = false;
    for (DCelement* e : written) {
      // Elements are matched by address, and the search for the next group starts behind the
      // length element.
      if (e == gl.element) {
        after = true;
        continue;
      }
      if (after && (e->tag >> 16) != g) {
        next = e->fileOffset;
        break;
      }
    }
    int64_t len = next - gl.valuePos - 4;
    if (len < 0) len = 0;
    if (BAstreamSeek(w.s, gl.valuePos, 0) != 0) return DC_SEEK_ERROR;
    if (!put32(w, static_cast<uint32_t>(len), bigFor(w, gl.element->tag))) return DC_WRITE_ERROR;
    // The number in memory follows the one in the stream.
    if (DCvalue* v = DCnextValue(gl.element, nullptr)) DCvalueSetInt(v, static_cast<int32_t>(len));
  }
  return DC_OK;
}

}  // namespace

// Writes 128 zero bytes and the DICM mark at the current position; it does not seek to the start.
int DCwritePreamble(DCcontext* c) {
  if (!c) return DC_BAD_RECORD;
  if (!c->stream) return DC_NO_STREAM;
  unsigned char pre[132] = {0};
  std::memcpy(pre + 128, "DICM", 4);
  if (BAstreamWrite(c->stream, pre, 1, 132) != 132 || BAstreamError(c->stream)) return DC_WRITE_ERROR;
  return DC_OK;
}

// Writes one top-level element at the stream's current position, without preamble, sorting or
// patching of group lengths.
int DCwriteElementByTag(DCcontext* c, uint32_t tag) {
  if (!c) return DC_BAD_RECORD;
  if (!c->stream) return DC_NO_STREAM;
  DCelement* e = DCfindElement(c, nullptr, tag, 0);
  // The search may return the context itself, which is a record but no element to write.
  if (!e || e == static_cast<DCrecord*>(c)) return DC_TAG_ABSENT;
  Writer w{c, c->stream, c->byteOrder == DC_BYTE_ORDER_BIG, c->explicitVr != 0, c->part10Set && c->part10, {}};
  int st = writeElement(w, e, true);
  return st == DC_ITEM_END || st == DC_SEQUENCE_END ? DC_OK : st;
}

namespace {

// A dataset read from a file cut between frames holds fewer frames than its Number of Frames
// declares: what is written declares the frames it holds. Pixels given as plain bytes (no frame
// values) keep the declaration they come with.
void declareHeldFrames(DCcontext* c) {
  const int held = DCframeCount(c);
  // Nothing changes without frame values, without a Number of Frames element, or when the number
  // already fits.
  if (held <= 0 || !DCfindElement(c, nullptr, 0x00280008, 0) || DCgetTopInt(c, 0x00280008, -1) == held) return;
  LGdiagnostic(LG_DICOM, LG_LEVEL_WARNING, "DCwriteStream: Number of Frames %d written as the %d frames held\n",
               DCgetTopInt(c, 0x00280008, -1), held);
  if (DCelement* e = DCfindOrCreateElement(c, 0x00280008)) DCelementAddText(e, std::to_string(held).c_str());
}

}  // namespace

// Prepares the dataset, writes meta group and data in order, then patches the group lengths. The
// context is changed on the way: it may gain elements, is sorted, and gets new offsets and length.
int DCwriteStream(DCcontext* c) {
  if (!c) return DC_BAD_RECORD;
  if (!c->stream) return DC_NO_STREAM;
  // DCsetFileMeta turns this syntax into explicit little endian, so a context that went through it
  // passes here.
  if (c->transferSyntax && std::strcmp(c->transferSyntax, DC_SYNTAX_DEFLATED) == 0) {
    LGdiagnostic(LG_DICOM, LG_LEVEL_WARNING, "DCwriteStream: deflated output is not written\n");
    return DC_UNWRITABLE_VR;
  }
  declareHeldFrames(c);
  DCsortElements(c);
  addMissingGroupLengths(c);
  // The added group lengths must stand first in their groups, since patching counts from each of
  // them to the next group.
  DCsortElements(c);
  c->openItemPosition = 0;
  // If nobody has decided, a Media Storage SOP Class UID (0002,0002) makes the output Part 10. The
  // decision stays in the context for later writes.
  if (!c->part10Set) {
    c->part10 = DCfindElement(c, nullptr, 0x00020002, 0) ? 1 : 0;
    c->part10Set = 1;
  }
  Writer w{c, c->stream, c->byteOrder == DC_BYTE_ORDER_BIG, c->explicitVr != 0, c->part10 != 0, {}};
  std::vector<DCelement*> written;
  if (w.part10) {
    int st = DCwritePreamble(c);
    if (st != DC_OK) return st;
    static const uint32_t kRequired[] = {0x00020000, 0x00020001, 0x00020002, 0x00020003, 0x00020010, 0x00020012};
    // All of these must be present before any meta element is written; the group length 0002,0000
    // is one of them.
    for (uint32_t tag : kRequired) {
      if (!DCfindElement(c, nullptr, tag, 0)) {
        LGdiagnostic(LG_DICOM, LG_LEVEL_ERROR, "DCwriteStream: meta element (0002,%04X) is missing\n",
                     tag & 0xFFFF);
        return DC_TAG_ABSENT;
      }
    }
    for (DCrecord* r = c->children.first; r; r = r->next) {
      auto* e = static_cast<DCelement*>(r);
      if ((e->tag >> 16) != 2) continue;
      st = writeElement(w, e, true);
      if (st != DC_OK) return st;
      // The list keeps the order of writing, on which the search in patchGroupLengths depends.
      written.push_back(e);
    }
  }
  for (DCrecord* r = c->children.first; r; r = r->next) {
    auto* e = static_cast<DCelement*>(r);
    // Already written above for Part 10 output, and left out otherwise.
    if ((e->tag >> 16) == 2) continue;
    int st = writeElement(w, e, true);
    if (st == DC_ITEM_END || st == DC_SEQUENCE_END) st = DC_OK;
    if (st != DC_OK) return st;
    written.push_back(e);
  }
  int64_t end = BAstreamTell(w.s);
  if (end < 0) return DC_WRITE_ERROR;
  // Comes after the last element, when the offsets and the end of the stream are known.
  int st = patchGroupLengths(w, written, end);
  if (st != DC_OK) return st;
  // Patching leaves the position inside the data; this puts it back behind the last element.
  if (BAstreamSeek(w.s, end, 0) != 0) return DC_SEEK_ERROR;
  if (BAstreamError(w.s)) return DC_WRITE_ERROR;
  c->length = end;
  return DC_OK;
}

// Opens the context's file directly, and mode "w+b" empties an existing one at once, unlike
// DCwriteFile, which replaces the target at the end. A context that already has a stream is left
// alone.
int DCcreateFile(DCcontext* c) {
  if (!c) return DC_BAD_RECORD;
  if (c->stream) return DC_OK;
  if (!c->fileName) return DC_BAD_RECORD;
  // The two parts are joined without a separator, so the folder has to end with its slash.
  std::string path = std::string(c->folder ? c->folder : "") + c->fileName;
  BAstream* s = BAstreamOpenFile(path.c_str(), "w+b");
  if (!s) return DC_CANNOT_OPEN;
  DCsetStream(c, s);
  BAstreamRelease(s);
  return DC_OK;
}

namespace {

// Writes the dataset to a temporary file and puts it in place of the target after everything has
// succeeded.
int writeFileAt(DCcontext* c, const std::string& folder, const std::string& fileName) {
  std::string target = folder + fileName;
  sys::AtomicFile out;
  std::string error;
  if (!out.open(target, sys::AtomicFile::Options{0644, true}, &error)) {
    LGdiagnostic(LG_DICOM, LG_LEVEL_ERROR, "DCwriteFile: cannot create a file in \"%s\": %s\n",
                 folder.empty() ? "." : folder.c_str(), error.c_str());
    return DC_CANNOT_OPEN;
  }
  FILE* f = out.openStdio("w+b");
  BAstream* s = f ? BAstreamNewFile(f, true) : nullptr;
  if (!s) {
    if (f) std::fclose(f);
    return DC_NO_MEMORY;
  }
  // The attached stream (one the dataset was read from, say) stays attached.
  BAstream* kept = c->stream;
  int64_t keptLength = c->length;
  // DCwriteStream writes to the context's stream, so the new one is lent to it for the call.
  // Stream and length are restored on success and failure alike, since DCwriteStream sets the
  // length to that of the written file.
  c->stream = s;
  int st = DCwriteStream(c);
  c->stream = kept;
  c->length = keptLength;
  // Buffered bytes may fail to reach the disk as late as flush or close. Both results are checked
  // before the commit, so that an incomplete file does not replace the old one.
  if (st == DC_OK && BAstreamFlush(s) != 0) st = DC_WRITE_ERROR;
  if (BAstreamRelease(s) != 0 && st == DC_OK) st = DC_WRITE_ERROR;
  if (st == DC_OK && !out.commit(&error)) {
    LGdiagnostic(LG_DICOM, LG_LEVEL_ERROR, "DCwriteFile: cannot replace \"%s\": %s\n", target.c_str(),
                 error.c_str());
    st = DC_WRITE_ERROR;
  }
  return st;  // an uncommitted temporary goes with `out`
}

}  // namespace

int DCwriteFile(DCcontext* c) {
  if (!c) return DC_BAD_RECORD;
  if (!c->fileName || !*c->fileName) return DC_BAD_RECORD;
  return writeFileAt(c, c->folder ? c->folder : "", c->fileName);
}

int DCwriteFileTo(DCcontext* c, const char* path) {
  if (!c || !path) return DC_BAD_RECORD;
  // The folder keeps its slash: "/data/a.dcm" splits into "/data/" and "a.dcm", while "a.dcm" has
  // an empty folder. "/data/" leaves no name and is refused.
  const char* slash = std::strrchr(path, '/');
  std::string folder = slash ? std::string(path, static_cast<size_t>(slash - path) + 1) : std::string();
  std::string name = slash ? slash + 1 : path;
  if (name.empty()) return DC_BAD_RECORD;
  return writeFileAt(c, folder, name);
}

namespace {

// Gives a copy for the caller to free, or null when the element is absent or empty.
char* textOf(DCcontext* c, uint32_t tag) {
  const char* t = DCgetTopText(c, tag);
  if (!t || !*t) return nullptr;
  return strdup(t);
}

}  // namespace

// Rebuilds the meta group from what the dataset holds. The transfer syntax comes from its element,
// else from the context's property, else from the context's own encoding.
int DCsetFileMeta(DCcontext* c) {
  if (!c) return DC_BAD_RECORD;
  char* ts = textOf(c, 0x00020010);
  if (!ts && c->transferSyntax && *c->transferSyntax) ts = strdup(c->transferSyntax);
  if (!ts) {
    // No syntax anywhere: the context's own encoding names it.
    const char* uid = !c->explicitVr ? DC_SYNTAX_IMPLICIT_LE
                      : c->byteOrder == DC_BYTE_ORDER_BIG ? DC_SYNTAX_EXPLICIT_BE
                                                          : DC_SYNTAX_EXPLICIT_LE;
    ts = strdup(uid);
  }
  if (ts && std::strcmp(ts, DC_SYNTAX_DEFLATED) == 0) {
    // The dataset is written inflated.
    std::free(ts);
    ts = strdup(DC_SYNTAX_EXPLICIT_LE);
  }
  char* sopClass = textOf(c, 0x00080016);
  char* sopInstance = textOf(c, 0x00080018);
  char* implClass = textOf(c, 0x00020012);
  char* implVersion = textOf(c, 0x00020013);
  int version = 1;
  if (DCelement* v = DCfindElement(c, nullptr, 0x00020001, 0)) {
    DCvalue* first = DCnextValue(v, nullptr);
    // The version is two bytes: 00 01 gives 0 * 10 + 1 = 1, which is also the default.
    if (first && first->data && first->length >= 2) {
      auto* b = reinterpret_cast<const unsigned char*>(first->data);
      version = b[0] * 10 + b[1];
    }
  }
  // The old properties are cleared after the texts were copied, so the copies hold whatever
  // clearing removes.
  for (int key : {0x20010, 0x20002, 0x20003, 0x20012, 0x20013, 0x20001}) DCclearContextProperty(c, key);
  int st = DC_OK;
  // Every setting is tried even after a failure, and the status returned is that of the last one
  // that failed.
  auto keep = [&st](int s) {
    if (s != DC_OK) st = s;
  };
  keep(DCsetContext(c, 0x20010, ts, 0));
  if (ts) DCadoptTransferSyntax(c, ts);
  keep(DCsetContext(c, 0x20002, sopClass, 0));
  keep(DCsetContext(c, 0x20003, sopInstance, 0));
  keep(DCsetContext(c, 0x20012, implClass ? implClass : DC_IMPLEMENTATION_CLASS_UID, 0));
  keep(DCsetContext(c, 0x20013, implVersion ? implVersion : DC_IMPLEMENTATION_VERSION, 0));
  keep(DCsetContext(c, 0x20001, version, 0));
  // The group length starts at 0 and gets its real number when DCwriteStream patches it.
  keep(DCsetContext(c, 0x20000, 0, 0));
  std::free(ts);
  std::free(sopClass);
  std::free(sopInstance);
  std::free(implClass);
  std::free(implVersion);
  return st;
}

// Carries the properties set on the context over into elements the dataset already has. Absent
// elements are skipped without an error.
int DCapplyFileMeta(DCcontext* c) {
  if (!c) return DC_BAD_RECORD;
  auto replace = [c](uint32_t tag, const char* text) -> int {
    DCelement* e = DCfindElement(c, nullptr, tag, 0);
    if (!e) return DC_OK;
    DCclearValues(e);
    return DCelementAddText(e, text);
  };
  int st = DC_OK;
  auto keep = [&st](int s) {
    // Here the first failure is the one returned, and the later steps still run.
    if (s != DC_OK && st == DC_OK) st = s;
  };
  if (c->transferSyntaxSet && c->transferSyntax) {
    keep(replace(0x00020010, c->transferSyntax));
    DCadoptTransferSyntax(c, c->transferSyntax);
  }
  if (c->sopClassSet && c->sopClass) {
    // The SOP class stands in both the meta group and the dataset, and the two must agree; the
    // same goes for the instance UID below.
    keep(replace(0x00020002, c->sopClass));
    keep(replace(0x00080016, c->sopClass));
  }
  if (c->sopInstanceSet && c->sopInstance) {
    keep(replace(0x00020003, c->sopInstance));
    keep(replace(0x00080018, c->sopInstance));
  }
  keep(DCupdateBitsAllocated(c));
  keep(DCupdatePixelRepresentation(c));
  return st;
}

// Sets the callbacks that writePixels follows for each frame under the record, and adapts the
// image description to the target syntax. With raw set, frames are marked for copying and the
// description is left alone.
int DCpreparePixelData(DCrecord* record, int raw, int nativeColour) {
  DCcontext* c = DCrootContext(record);
  if (!c) return DC_BAD_RECORD;
  uint32_t flags = c->syntaxFlags;
  bool encapsulated = flags & DC_SYNTAX_ENCAPSULATED;
  if (!c->imageDescriptionCached) DCcacheImageDescription(c);
  // The description belongs to the whole dataset, so preparing a single element or item does not
  // change it.
  if (record->kind == DC_KIND_CONTEXT && !raw) {
    int photometric = DCphotometricCode(DCgetTopText(c, 0x00280004));
    // Codes 1 to 3 are the two monochrome kinds and palette colour. An unknown or missing text has
    // code 0 and counts as colour.
    bool colour = photometric < 1 || photometric > 3;
    auto setText = [c](uint32_t tag, const char* text) {
      if (DCelement* e = DCfindOrCreateElement(c, tag)) DCelementAddText(e, text);
    };
    // Records that lossy compression took place (0028,2110), and names the colour space for colour
    // images.
    if (flags & DC_SYNTAX_LOSSY) {
      setText(0x00282110, "01");
      if (colour) setText(0x00280004, "YBR_FULL_422");
    }
    // DICOM RLE stores the samples of a pixel in separate planes, which Planar Configuration 1
    // declares.
    if ((flags & DC_SYNTAX_RLE) && DCgetTopInt(c, 0x00280002) >= 2)
      if (DCelement* e = DCfindOrCreateElement(c, 0x00280006)) DCelementAddInt(e, 1);
    if (!encapsulated && nativeColour == 1 && colour) setText(0x00280004, "RGB");
  }
  const DCcodecCallbacks* t = DCcodecCallbackTable();
  DCframeEncodeFn encoder = nullptr;
  // RLE is tested first, then lossless; the remaining encapsulated syntaxes get the lossy encoder.
  // The chosen entry may be null when no encoder is installed.
  if (encapsulated)
    encoder = (flags & DC_SYNTAX_RLE) ? t->encodeRle : (flags & DC_SYNTAX_LOSSLESS) ? t->encodeJpegLossless : t->encodeJpegLossy;
  int st = DC_OK;
  for (DCelement* e = DCfindElement(record, nullptr, DC_TAG_PIXEL_DATA, 1); e;
       e = DCfindElement(record, e, DC_TAG_PIXEL_DATA, 1)) {
    for (DCvalue* v = DCnextValue(e, nullptr); v; v = DCnextValue(e, v)) {
      if (v->kind != DC_KIND_PROCESSED) continue;
      auto* pv = static_cast<DCprocessedValue*>(v);
      bool encodedIn = pv->type == DC_VALUE_RAW;
      if (raw) {
        // Stored-copy reading together with a null encoder is what sends an encoded frame to
        // copyFragments when the output is encapsulated.
        pv->read = encodedIn ? DCcopyStoredFrame : t->copyRaw;
        pv->encode = nullptr;
        pv->frameLength = nullptr;
        continue;
      }
      pv->encode = encoder;
      if (encapsulated && !encoder) {
        LGdiagnostic(LG_DICOM, LG_LEVEL_ERROR, "DCpreparePixelData: no encoder installed for %s\n",
                     c->transferSyntax ? c->transferSyntax : "(none)");
        // The loop goes on, so the other frames are still set up and the error is returned at the
        // end.
        st = DC_CODEC_ERROR;
      }
    }
  }
  if (DCfindElement(record, nullptr, DC_TAG_PIXEL_DATA, 1) == nullptr && record->kind == DC_KIND_ELEMENT &&
      static_cast<DCelement*>(record)->tag != DC_TAG_PIXEL_DATA)
    return DC_OK;
  return st;
}
