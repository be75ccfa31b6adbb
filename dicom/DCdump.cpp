// Dataset dumps.
#include "DCdump.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "BAtext.h"
#include "DCdataset.h"

namespace {

char* dup(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (p) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

bool namesUid(uint32_t tag) {
  switch (tag) {
    case 0x00000002: case 0x00000003: case 0x00020002: case 0x00020010:
    case 0x00041510: case 0x00041512: case 0x00080016: case 0x00081150:
      return true;
    default:
      return false;
  }
}

std::string hex4(unsigned v) {
  static const char digits[] = "0123456789abcdef";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = digits[v & 15];
  return s;
}

std::string displayText(const DCelement* e, DCvalue* v) {
  if (v->kind == DC_KIND_PROCESSED || v->kind == DC_KIND_DEFERRED) return "Binary data (processed)";
  switch (e->vr) {
    case DC_VR_OB: case DC_VR_OW: case DC_VR_OF: case DC_VR_OD: case DC_VR_OL: case DC_VR_OV:
      return "Binary data (buffered)";
    default: break;
  }
  if (!v->hasValue) return "Value is empty";
  if (e->vr == DC_VR_UN) {
    if (!v->data) return "Value is empty";
    for (int64_t i = 0; i < v->length; ++i) {
      auto c = static_cast<unsigned char>(v->data[i]);
      if (c < 32 || c > 127) return "Can not be displayed.";
    }
    return std::string(v->data, static_cast<size_t>(v->length));
  }
  if (v->type == DC_VALUE_INT) {
    if (e->vr == DC_VR_AT) {
      auto t = static_cast<uint32_t>(v->integer);
      return "(" + hex4(t >> 16) + "," + hex4(t & 0xFFFF) + ")";
    }
    // Unsigned VRs show their whole range.
    if (e->vr == DC_VR_UL || e->vr == DC_VR_US) return BAformatInt(static_cast<uint32_t>(v->integer));
    return BAformatInt(v->integer);
  }
  if (v->type == DC_VALUE_DOUBLE) return BAformatDouble(v->real, 'g', 6);
  if (!v->data) return "Value is empty";
  return std::string(v->data);
}

std::string nameSuffix(const DCelement* e, DCvalue* v) {
  if (namesUid(e->tag)) {
    const char* text = DCvalueGetText(v);
    if (text) return std::string(" <") + DCuidNameOf(text) + ">";
    return "";
  }
  if (e->tag == 0x00000100 && v->hasValue) {
    const char* name = DCcommandName(DCvalueGetInt(v));
    if (name) return std::string(" <") + name + ">";
  }
  return "";
}

// Cuts the value so that the whole line stays within the maximum.
void appendBounded(std::string& line, const std::string& value, size_t reserve) {
  size_t room = line.size() + reserve < static_cast<size_t>(DC_DUMP_LINE_MAX)
                    ? DC_DUMP_LINE_MAX - line.size() - reserve
                    : 0;
  if (value.size() <= room) {
    line += value;
    return;
  }
  static const char kMark[] = "...";
  size_t keep = room > 3 ? room - 3 : 0;
  line.append(value, 0, keep);
  line += kMark;
}

}  // namespace

const char* DCcommandName(int command) {
  switch (command) {
    case 0x0001: return "C-STORE-RQ";
    case 0x8001: return "C-STORE-RP";
    case 0x0010: return "C-GET-RQ";
    case 0x8010: return "C-GET-RP";
    case 0x0020: return "C-FIND-RQ";
    case 0x8020: return "C-FIND-RP";
    case 0x0021: return "C-MOVE-RQ";
    case 0x8021: return "C-MOVE-RP";
    case 0x0030: return "C-ECHO-RQ";
    case 0x8030: return "C-ECHO-RP";
    case 0x0100: return "N-EVENT-REPORT-RQ";
    case 0x8100: return "N-EVENT-REPORT-RP";
    case 0x0110: return "N-GET-RQ";
    case 0x8110: return "N-GET-RP";
    case 0x0120: return "N-SET-RQ";
    case 0x8120: return "N-SET-RP";
    case 0x0130: return "N-ACTION-RQ";
    case 0x8130: return "N-ACTION-RP";
    case 0x0140: return "N-CREATE-RQ";
    case 0x8140: return "N-CREATE-RP";
    case 0x0150: return "N-DELETE-RQ";
    case 0x8150: return "N-DELETE-RP";
    case 0x0FFF: return "C-CANCEL-QR-RQ";
    default: return nullptr;
  }
}

char* DCvalueDisplayText(const DCelement* element, DCvalue* value) {
  if (!element || !value) return dup("Value is empty");
  return dup(displayText(element, value));
}

int DCdumpElement(DCelement* e, int level, DCdumpEmitter emit, void* argument) {
  if (!e || e->kind != DC_KIND_ELEMENT || !emit) return DC_BAD_RECORD;
  if (level < 0) level = 0;
  if (level > 256) level = 256;
  std::string indent(static_cast<size_t>(level), ' ');
  const char* name = e->entry && e->entry->name ? e->entry->name : " ";
  std::string tail = std::string("//") + name;
  if (tail.size() > 200) tail.resize(200);

  std::string length = BAformatInt(e->length);
  if (length.size() < 4) length.insert(0, 4 - length.size(), ' ');
  std::string line = indent + hex4(e->tag >> 16) + " " + hex4(e->tag & 0xFFFF) + " [" +
                     DCvrName(e->vr) + "," + length + "]  ";
  DCvalue* v = DCnextValue(e, nullptr);
  if (v) appendBounded(line, displayText(e, v) + nameSuffix(e, v), tail.size() + 4);
  if (line.size() < 70)
    line.append(70 - line.size(), ' ');
  else
    line += "    ";
  line += tail;
  int st = emit(line.c_str(), argument);
  if (st != DC_OK) return st;

  std::string more(indent.size() + 23, ' ');
  for (v = v ? DCnextValue(e, v) : nullptr; v; v = DCnextValue(e, v)) {
    line = more;
    appendBounded(line, displayText(e, v) + nameSuffix(e, v), 0);
    st = emit(line.c_str(), argument);
    if (st != DC_OK) return st;
  }
  return DC_OK;
}

int DCdumpTree(DCrecord* record, int level, DCdumpEmitter emit, void* argument) {
  if (!record || (record->kind != DC_KIND_CONTEXT && record->kind != DC_KIND_ELEMENT) || !emit)
    return DC_BAD_RECORD;
  // Pre-order walk without recursion; each nesting level indents by two more columns.
  DCrecord* c = static_cast<DCnode*>(record)->children.first;
  int depth = level;
  while (c) {
    auto* e = static_cast<DCelement*>(c);
    int st = DCdumpElement(e, depth, emit, argument);
    if (st != DC_OK) return st;
    if (e->children.first) {
      c = e->children.first;
      depth += 2;
      continue;
    }
    for (;;) {
      if (c->next) {
        c = c->next;
        break;
      }
      c = c->parent;
      depth -= 2;
      if (!c || c == record) return DC_OK;
    }
  }
  return DC_OK;
}

namespace {
int printLine(const char* line, void* file) {
  return std::fprintf(static_cast<FILE*>(file), "%s\n", line) < 0 ? DC_WRITE_ERROR : DC_OK;
}
}  // namespace

int DCdumpToFile(DCrecord* record, int level, FILE* file) {
  if (!file) return DC_BAD_RECORD;
  return DCdumpTree(record, level, printLine, file);
}

int DCdump(DCrecord* record, FILE* file) {
  if (!record) return DC_BAD_RECORD;
  return DCdumpToFile(record, 0, file);
}
