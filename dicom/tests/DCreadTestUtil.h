// Helpers of the reader and writer tests: datasets read from files, synthetic element bytes, and
// the element lines of a tree and of the reference dump tool, for comparing the two.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BAstream.h"
#include "DCdataset.h"
#include "DCdictionary.h"
#include "DCread.h"
#include "DCreadStreams.h"
#include "QnzvTest.h"

namespace dctest {

// A context owned by the test.
struct Ctx {
  // Filled by the constructor and passed bare to the DC calls; the copy operations are deleted
  // because two owners would both pass it to DCdeleteContext.
  DCcontext* c = nullptr;
  Ctx() { DCnewContext(&c); }
  ~Ctx() {
    if (c) DCdeleteContext(&c);
  }
  Ctx(const Ctx&) = delete;
  Ctx& operator=(const Ctx&) = delete;
  // The same context seen as a record, the type that calls such as DCaddText and DCgetText take.
  DCrecord* r() const { return c; }
};

// Returns the status of the read, so callers compare it with DC_OK before they look at elements.
inline int readPath(DCcontext* c, const std::filesystem::path& p) {
  DCsetPath(c, p.string().c_str());
  return DCreadFile(c);
}

// Reads bytes held in memory.
inline int readBytes(DCcontext* c, const std::string& bytes) {
  // The extra byte keeps the request above zero when bytes is empty. Nothing here frees the copy:
  // it goes to the stream with the flag true.
  auto* copy = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
  std::memcpy(copy, bytes.data(), bytes.size());
  BAstream* s = DCnewMemoryStream(copy, static_cast<int64_t>(bytes.size()), true);
  DCsetStream(c, s);
  // Drops this function's own hold on the stream; the read that follows uses the one set in the
  // context.
  BAstreamRelease(s);
  return DCreadStream(c);
}

// ---- Element bytes ----
inline std::string le16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
// Low half first: 0x00010002 becomes the bytes 02 00 01 00.
inline std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
inline std::string be16(uint32_t v) { return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }
// High half first: 0x00010002 becomes the bytes 00 01 00 02.
inline std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// The VRs whose explicit header has two reserved bytes and a 32-bit length. Any other VR given to
// ex or exBig gets a 16-bit length.
inline bool longVr(const std::string& vr) {
  return vr == "OB" || vr == "OW" || vr == "OF" || vr == "SQ" || vr == "UN" || vr == "UT";
}
// Explicit VR little endian element (len given explicitly when not the value's size).
inline std::string ex(uint32_t tag, const std::string& vr, const std::string& value, int64_t len = -1) {
  // A negative len means the value's own size. The parameter is 64 bits wide so that 0xFFFFFFFF,
  // the undefined length, arrives as a positive number and is written as it stands.
  uint32_t n = len < 0 ? static_cast<uint32_t>(value.size()) : static_cast<uint32_t>(len);
  // Group and element are swapped each by itself: 0x7FE00010 gives E0 7F 10 00.
  std::string s = le16(tag >> 16) + le16(tag & 0xFFFF) + vr;
  // The header is 12 bytes long for a long VR and 8 for the rest. The value follows as given,
  // without a pad byte, so a caller who needs an even length adds the pad.
  s += longVr(vr) ? std::string(2, '\0') + le32(n) : le16(n);
  return s + value;
}
// Explicit VR big endian element, laid out as in ex; its length is the value's size and can't be
// overridden.
inline std::string exBig(uint32_t tag, const std::string& vr, const std::string& value) {
  uint32_t n = static_cast<uint32_t>(value.size());
  std::string s = be16(tag >> 16) + be16(tag & 0xFFFF) + vr;
  s += longVr(vr) ? std::string(2, '\0') + be32(n) : be16(n);
  return s + value;
}
// Implicit VR little endian element.
inline std::string im(uint32_t tag, const std::string& value, int64_t len = -1) {
  // Implicit elements carry no VR and have a 32-bit length whatever their type, so the header is 8
  // bytes.
  uint32_t n = len < 0 ? static_cast<uint32_t>(value.size()) : static_cast<uint32_t>(len);
  return le16(tag >> 16) + le16(tag & 0xFFFF) + le32(n) + value;
}
// With undefined set, the length is 0xFFFFFFFF and an item delimiter (FFFE,E00D) closes the body;
// otherwise the body's size is stated and no delimiter follows.
inline std::string item(const std::string& body, bool undefined = true) {
  std::string s = le16(0xFFFE) + le16(0xE000) + le32(undefined ? 0xFFFFFFFFu : static_cast<uint32_t>(body.size())) + body;
  if (undefined) s += le16(0xFFFE) + le16(0xE00D) + le32(0);
  return s;
}
// The sequence delimiter, needed after the last item when the SQ element itself was written with
// undefined length.
inline std::string seqEnd() { return le16(0xFFFE) + le16(0xE0DD) + le32(0); }

// A Part 10 file: preamble, "DICM", the meta group and the dataset.
inline std::string part10(const std::string& syntax, const std::string& dataset) {
  std::string ts = syntax;
  // A UID is padded with a NUL to an even length: "1.2.840.10008.1.2.1" has 19 characters and
  // takes 20 bytes.
  if (ts.size() & 1) ts += '\0';
  // The explicit size 2 is needed because the first byte is a NUL, at which a plain literal would
  // end.
  std::string meta = ex(0x00020001, "OB", std::string("\0\1", 2)) + ex(0x00020002, "UI", std::string("1.2.840.10008.5.1.4.1.1.7") + '\0') +
                     ex(0x00020003, "UI", "1.2.3.4") + ex(0x00020010, "UI", ts);
  // The group length counts the bytes after its own element, so it is taken from meta before the
  // element is put in front.
  meta = ex(0x00020000, "UL", le32(static_cast<uint32_t>(meta.size()))) + meta;
  return std::string(128, '\0') + "DICM" + meta + dataset;
}

// ---- Comparable element lines ----
struct Line {
  // 0 for the dataset's own elements; the items of a sequence are one deeper, and the elements in
  // an item one deeper again.
  int depth;
  std::string tag;  // "gggg,eeee" lower case
  std::string vr;
  std::string length;  // decimal, "u/l" for undefined
  // Several values are joined by a backslash; sequences, items and delimiters leave it empty.
  std::string value;
  bool operator==(const Line&) const = default;
};

// Keeps the low 16 bits only, so a whole tag may be passed to get its element half: 0x7FE00010
// gives "0010".
inline std::string hex4(uint32_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04x", v & 0xFFFF);
  return b;
}

inline bool isNumeric(const std::string& vr) {
  return vr == "US" || vr == "SS" || vr == "UL" || vr == "SL" || vr == "FL" || vr == "FD" || vr == "AT";
}

// Walks the values with DCnextValue and spells them as the reference dump does: binary VRs in hex,
// numbers in decimal, the rest as text.
inline std::string valueText(DCelement* e) {
  const std::string vr = DCvrName(e->vr);
  std::string out;
  int i = 0;
  for (DCvalue* v = DCnextValue(e, nullptr); v; v = DCnextValue(e, v), ++i) {
    if (vr == "OB" || vr == "UN" || vr == "OW" || vr == "OF" || vr == "OD" || vr == "OL") {
      // A value without bytes in memory adds no text.
      if (!v->data) continue;
      const auto* b = reinterpret_cast<const unsigned char*>(v->data);
      char h[8];
      bool words = vr == "OW";
      int step = words ? 2 : 1;
      // The bound leaves out an incomplete last word: an OW value of 5 bytes gives the words at 0
      // and 2.
      for (int64_t k = 0; k + step <= v->length; k += step) {
        if (k) out += '\\';
        // The low byte comes first in memory, so the bytes 34 12 print as "1234".
        if (words)
          std::snprintf(h, sizeof h, "%04x", b[k] | (b[k + 1] << 8));
        else
          std::snprintf(h, sizeof h, "%02x", b[k]);
        out += h;
      }
      continue;
    }
    if (i) out += '\\';
    if (vr == "US" || vr == "UL") {
      // The mask shows the stored integer as unsigned in its own width: -1 prints as 65535 for US
      // and as 4294967295 for UL.
      out += std::to_string(static_cast<uint32_t>(v->integer) & (vr == "US" ? 0xFFFFu : 0xFFFFFFFFu));
    } else if (vr == "SS" || vr == "SL") {
      out += std::to_string(v->integer);
    } else if (vr == "AT") {
      // The integer holds the group in its upper half: 0x00100010 prints as "(0010,0010)".
      out += "(" + hex4(static_cast<uint32_t>(v->integer) >> 16) + "," + hex4(static_cast<uint32_t>(v->integer)) + ")";
    } else if (vr == "FL" || vr == "FD") {
      char d[64];
      std::snprintf(d, sizeof d, "%.9g", v->real);
      out += d;
    } else {
      const char* t = DCvalueText(v);
      if (t) out += t;
    }
  }
  return out;
}

// Adds one line for each element and then, by recursion, the lines of its children, so the order
// is that of a printed dump.
inline void treeLinesOf(DCrecord* node, int depth, std::vector<Line>& out) {
  // The reference prints the meta group first.
  std::vector<DCelement*> order;
  // At depth 0 the first pass takes group 0002 and the second the rest; deeper levels are taken
  // whole in the first pass, so no element is listed twice.
  for (int pass = 0; pass < 2; ++pass)
    for (DCrecord* r = static_cast<DCnode*>(node)->children.first; r; r = r->next)
      if ((depth == 0 && ((static_cast<DCelement*>(r)->tag >> 16) == 2) == (pass == 0)) || (depth > 0 && pass == 0))
        order.push_back(static_cast<DCelement*>(r));
  for (DCelement* e : order) {
    std::string tag = hex4(e->tag >> 16) + "," + hex4(e->tag);
    // Ends the whole walk, as this is the outermost call. dumpLines stops at the same element;
    // Pixel Data inside a sequence is still listed.
    if (e->tag == DC_TAG_PIXEL_DATA && depth == 0) return;
    Line l{depth, tag, DCvrName(e->vr), e->length == DC_UNDEFINED_LENGTH ? "u/l" : std::to_string(e->length), ""};
    if ((e->tag >> 16) == 0xFFFE) {
      l.vr = "na";
      // An item keeps its stored length, while a delimiter gets "0", as in dumpLines.
      if (e->tag != DC_TAG_ITEM) {
        l.length = "0";
        l.depth = depth - 1;  // the reference prints a delimiter at its item's level
      }
    } else if (e->vr != DC_VR_SQ) {
      l.value = valueText(e);
    }
    out.push_back(l);
    treeLinesOf(e, depth + 1, out);
  }
}

inline std::vector<Line> treeLines(DCcontext* c) {
  // The sort works on the caller's context itself, so the order of its elements may differ after
  // this call.
  DCsortElements(c);
  std::vector<Line> out;
  treeLinesOf(c, 0, out);
  return out;
}

// Strips blanks only, not tabs or NULs; a text of blanks alone gives an empty string.
inline std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The element lines of the reference dump of a file, up to the top-level Pixel Data.
inline std::vector<Line> dumpLines(const std::filesystem::path& p, const std::string& options = "") {
  // +L prints long values in full and -Un keeps UIDs as numbers; shortened values or UID names
  // would not match the tree's text.
  std::string text = qnzvtest::runCommand("dcmdump -q +L -Un " + options + " '" + p.string() + "' 2>/dev/null");
  std::vector<Line> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    at = nl == std::string::npos ? text.size() : nl + 1;
    size_t indent = line.find_first_not_of(' ');
    // Element lines start with "(" after their indent; headings and blank lines are passed over.
    if (indent == std::string::npos || line[indent] != '(') continue;
    Line l;
    // The dump indents by two blanks a level, so four blanks mean depth 2.
    l.depth = static_cast<int>(indent / 2);
    l.tag = line.substr(indent + 1, 9);
    if (l.tag == "7fe0,0010" && l.depth == 0) break;
    // In "(0010,0010) PN [A^B] # 4, 1 PatientName" the tag starts at 1, the VR at 12 and the value
    // at 15, all counted from the indent.
    l.vr = line.substr(indent + 12, 2);
    // Searched from the end, because the value may itself contain " # ".
    size_t hash = line.rfind(" # ");
    std::string value = trim(line.substr(indent + 15, hash - indent - 15));
    std::string lenText = trim(line.substr(hash + 3));
    // Of "4, 1 PatientName" only the "4" before the comma is kept; an undefined length stays
    // "u/l", the text treeLinesOf uses too.
    l.length = trim(lenText.substr(0, lenText.find(',')));
    if (l.vr == "na") {
      if (l.tag != "fffe,e000") l.length = "0";
    } else if (l.vr == "SQ") {
    } else if (value == "(no value available)") {
    } else if (!value.empty() && value[0] == '[') {
      // Takes off the brackets: "[A^B]" has 5 characters, and the 3 from position 1 remain. Blanks
      // inside the brackets count as part of the value.
      l.value = value.substr(1, value.size() - 2);
    } else {
      l.value = value;
    }
    out.push_back(l);
  }
  return out;
}

inline bool sameNumbers(const std::string& a, const std::string& b) {
  // Floating values: equal to the printed precision.
  size_t i = 0, j = 0;
  // The bound includes the end of the text, so an empty last entry, as in "1\", still gets its
  // round; it counts as 0.
  while (i <= a.size() && j <= b.size()) {
    size_t ai = a.find('\\', i), bj = b.find('\\', j);
    std::string x = a.substr(i, ai == std::string::npos ? std::string::npos : ai - i);
    std::string y = b.substr(j, bj == std::string::npos ? std::string::npos : bj - j);
    double dx = std::strtod(x.c_str(), nullptr), dy = std::strtod(y.c_str(), nullptr);
    // The tolerance is relative to b for large numbers and 1e-5 for those below 1: at 1000 a
    // difference of 0.01 passes.
    if (std::fabs(dx - dy) > 1e-5 * std::fmax(1.0, std::fabs(dy))) return false;
    // One list ended before the other, as in "1" against "1\2".
    if ((ai == std::string::npos) != (bj == std::string::npos)) return false;
    if (ai == std::string::npos) return true;
    i = ai + 1;
    j = bj + 1;
  }
  return true;
}

// Compares the lines; returns the first difference as a text, empty when equal. Without a meta
// group in the reference, the syntax element a bare dataset gains is left out.
inline std::string compareLines(std::vector<Line> mine, const std::vector<Line>& ref) {
  bool refMeta = !ref.empty() && ref[0].tag.rfind("0002,", 0) == 0;
  if (!refMeta)
    std::erase_if(mine, [](const Line& l) { return l.depth == 0 && l.tag.rfind("0002,", 0) == 0; });
  // The common part is compared first, so a missing element is reported at the line where the two
  // part, not just as a count.
  size_t n = std::min(mine.size(), ref.size());
  for (size_t k = 0; k < n; ++k) {
    const Line& a = mine[k];
    const Line& b = ref[k];
    // Texts may differ for FL and FD as long as the numbers agree; any other VR needs the same
    // text.
    bool valueOk = a.value == b.value || ((a.vr == "FL" || a.vr == "FD") && sameNumbers(a.value, b.value));
    bool vrOk = a.vr == b.vr || (a.vr == "UN" && b.vr == "??");  // the reference's name of an unknown VR
    if (a.depth != b.depth || a.tag != b.tag || !vrOk || a.length != b.length || !valueOk) {
      return "line " + std::to_string(k) + ": mine (" + a.tag + ") " + a.vr + " #" + a.length + " d" +
             std::to_string(a.depth) + " [" + a.value.substr(0, 200) + "] vs reference (" + b.tag + ") " + b.vr + " #" +
             b.length + " d" + std::to_string(b.depth) + " [" + b.value.substr(0, 200) + "]";
    }
  }
  // Reached only when all common lines agree, so one list is the other plus further lines at its
  // end.
  if (mine.size() != ref.size())
    return "line counts differ: " + std::to_string(mine.size()) + " vs " + std::to_string(ref.size());
  return "";
}

inline bool haveTool(const char* name) { return qnzvtest::haveTool(name); }

}  // namespace dctest
