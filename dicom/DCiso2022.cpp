// ISO 2022 Japanese text routines.
#include "DCiso2022.h"

#include <cstdlib>
#include <cstring>

#include "BAcodepage.h"
#include "BAtext.h"
#include "DCdataset.h"

namespace {

constexpr unsigned char ESC = 27;

// Mode before any escape sequence: the local multibyte characters.
constexpr int MODE_LOCAL = -1;

// Length of the local multibyte character at p (n bytes left, n >= 1).
size_t localCharLength(const unsigned char* p, size_t n, int codePage) {
  unsigned char b = p[0];
  if (codePage == DC_CODEPAGE_SHIFT_JIS) {
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return lead ? 2 : 1;
  }
  if (codePage == 65001 && b >= 0xC2 && b <= 0xF4) {
    size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    if (len > n) return 1;
    for (size_t k = 1; k < len; ++k)
      if ((p[k] & 0xC0) != 0x80) return 1;  // not a sequence: the byte stands alone
    return len;
  }
  return 1;
}

bool isShiftJisLead(unsigned char b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

// Shift-JIS pair to its JIS X 0208 pair.
void shiftJisToJis(unsigned char a, unsigned char b, unsigned char out[2]) {
  int lead = a, trail = b;
  if (trail >= 128) --trail;
  lead -= lead < 160 ? 113 : 177;
  if (trail < 158) {
    out[0] = static_cast<unsigned char>(2 * lead + 1);
    out[1] = static_cast<unsigned char>(trail - 31);
  } else {
    out[0] = static_cast<unsigned char>(2 * lead + 2);
    out[1] = static_cast<unsigned char>(trail - 125);
  }
}

// Writes the encoding into out (when not null) and returns its length without the terminator.
size_t encode(const unsigned char* s, size_t n, int codePage, unsigned char* out) {
  size_t w = 0;
  auto put = [&](unsigned char c) {
    if (out) out[w] = c;
    ++w;
  };
  bool twoByte = false;
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    if (codePage == DC_CODEPAGE_SHIFT_JIS && isShiftJisLead(b) && i + 1 < n) {
      if (!twoByte) {
        put(ESC), put('$'), put('B');
        twoByte = true;
      }
      unsigned char jis[2];
      shiftJisToJis(b, s[i + 1], jis);
      put(jis[0]), put(jis[1]);
      i += 2;
      continue;
    }
    if (twoByte) {
      put(ESC), put('('), put('J');
      twoByte = false;
    }
    put(b);
    ++i;
  }
  if (twoByte) put(ESC), put('('), put('J');
  return w;
}

}  // namespace

int DClocalCodePage() { return BAlocaleCodePage(); }

const char* DCstrchrIso2022(const char* text, size_t n, int c, int codePage) {
  if (!text) return nullptr;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  int mode = MODE_LOCAL;
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b == ESC) {
      if (i + 3 > n) break;  // truncated escape
      mode = JISescapeKind(s[i + 1], s[i + 2]);
      i += 3;
      continue;
    }
    if (mode == MODE_LOCAL) {
      size_t len = localCharLength(s + i, n - i, codePage);
      if (i + len > n) break;  // truncated character
      if (len == 1 && b == static_cast<unsigned char>(c)) return text + i;
      i += len;
    } else if (JISisDoubleByteMode(mode)) {
      if (i + 2 > n) break;  // odd trailing byte
      i += 2;
    } else {
      if (b == static_cast<unsigned char>(c)) return text + i;
      ++i;
    }
  }
  return text + n;
}

const char* DCstrchrIso2022(const char* text, int c, int codePage) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text);
  const char* at = DCstrchrIso2022(text, n, c, codePage);
  return at == text + n ? nullptr : at;
}

const char* DCstrchrIso2022(const char* text, int c) { return DCstrchrIso2022(text, c, DClocalCodePage()); }

int DCsplitValueIso2022(const char** cursor, char** out) {
  if (!cursor || !out) return DC_BAD_RECORD;
  *out = nullptr;
  if (!*cursor) return DC_END_OF_DATA;
  const char* s = *cursor;
  size_t len = std::strlen(s);
  const char* sep = DCstrchrIso2022(s, len, '\\', DClocalCodePage());
  size_t n = static_cast<size_t>(sep - s);
  char* p = static_cast<char*>(std::malloc(n + 1));
  if (!p) return DC_NO_MEMORY;
  std::memcpy(p, s, n);
  p[n] = '\0';
  *out = p;
  *cursor = (n < len) ? sep + 1 : nullptr;
  return DC_OK;
}

int DCdecodeIso2022(const char* source, char* target, int codePage) {
  if (!target) return 0;
  target[0] = '\0';
  if (!source) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(source);
  size_t n = std::strlen(source);
  auto* t = reinterpret_cast<unsigned char*>(target);
  size_t w = 0;
  int mode = 1;
  bool sjis = codePage == DC_CODEPAGE_SHIFT_JIS;
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    if (b == ESC) {
      if (i + 3 > n) break;
      mode = JISescapeKind(s[i + 1], s[i + 2]);
      i += 3;
      continue;
    }
    if (JISisDoubleByteMode(mode)) {
      if (i + 2 > n) break;
      if (sjis) {
        uint16_t pair = JIStoShiftJIS(s[i], s[i + 1]);
        t[w++] = static_cast<unsigned char>(pair >> 8);
        t[w++] = static_cast<unsigned char>(pair & 0xFF);
      } else {
        t[w++] = '?';
        t[w++] = '?';
      }
      i += 2;
      continue;
    }
    if (mode == 1)
      t[w++] = b;
    else if (mode == 2)
      t[w++] = sjis ? b : '?';
    else
      t[w++] = b < 128 ? b : '?';
    ++i;
  }
  t[w] = '\0';
  return 0;
}

size_t DCencodeIso2022Size(const char* source, int codePage) {
  if (!source) return 1;
  return encode(reinterpret_cast<const unsigned char*>(source), std::strlen(source), codePage, nullptr) + 1;
}

int DCencodeIso2022(const char* source, char* target, size_t targetSize, int codePage) {
  if (!target || targetSize == 0) return -1;
  target[0] = '\0';
  if (!source) return 0;
  size_t need = DCencodeIso2022Size(source, codePage);
  if (need > targetSize) return -1;
  size_t w = encode(reinterpret_cast<const unsigned char*>(source), std::strlen(source), codePage,
                    reinterpret_cast<unsigned char*>(target));
  target[w] = '\0';
  return 0;
}

char* DCencodeIso2022Alloc(const char* source, int codePage) {
  if (!source) return nullptr;
  size_t need = DCencodeIso2022Size(source, codePage);
  char* p = static_cast<char*>(std::malloc(need));
  if (!p) return nullptr;
  DCencodeIso2022(source, p, need, codePage);
  return p;
}

int DCcharacterSetMask(const char* text, int codePage) {
  if (!text) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t n = std::strlen(text);
  int mask = 0;
  for (size_t i = 0; i < n;) {
    if (s[i] == ESC) {
      if (i + 3 > n) break;
      int mode = JISescapeKind(s[i + 1], s[i + 2]);
      if (mode == 2 || mode == 3) mask |= 1 << (mode - 2);
      i += 3;
      continue;
    }
    if (codePage == DC_CODEPAGE_SHIFT_JIS && s[i] >= 128) mask |= DC_CHARSET_JIS_X0201;
    ++i;
  }
  return mask;
}

int DCcharacterSetMask(const char* text) { return DCcharacterSetMask(text, DClocalCodePage()); }

int DCsetSpecificCharacterSet(DCcontext* context, int mask, int codePage) {
  if (!context) return DC_BAD_RECORD;
  if (mask == 0) return DC_OK;
  DCelement* e = DCfindOrCreateElement(context, 0x00080005);
  if (!e) return DC_NO_MEMORY;
  DCvalue* first = DCnewValue(e);
  if (!first) return DC_NO_MEMORY;
  if (codePage == DC_CODEPAGE_SHIFT_JIS) {
    DCvalueSetText(first, (mask & DC_CHARSET_JIS_X0201) ? "ISO 2022 IR 13" : "", DC_VALUE_TEXT);
    mask &= ~DC_CHARSET_JIS_X0201;
  }
  if ((mask & DC_CHARSET_JIS_X0201) && DCelementAddText(e, "ISO 2022 IR 13") != DC_OK) return DC_NO_MEMORY;
  if ((mask & DC_CHARSET_JIS_X0208) && DCelementAddText(e, "ISO 2022 IR 87") != DC_OK) return DC_NO_MEMORY;
  return DC_OK;
}

int DCsetSpecificCharacterSet(DCcontext* context, int mask) {
  return DCsetSpecificCharacterSet(context, mask, DClocalCodePage());
}
