// The code-page service: the map from DICOM Specific Character Set terms to converter encodings
// ("codepages.xml", found with BAfindDataFile) and conversions through iconv.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct BAcodepageEntry {
  std::string term;         // the DICOM term, e.g. "ISO_IR 100"
  std::string encoding;     // the iconv name of the term's encoding, e.g. "ISO-8859-1"
  std::string windowsName;  // the nearest Windows code page, as an iconv name, e.g. "WINDOWS-1252"
};

class BAcodepage {
 public:
  // One more user of the process-wide service; the first one loads the map.
  static void acquire();
  // One less user; when none is left the map is dropped (it is read again when next needed).
  static void release();

  // True when the map holds the term (blanks at its ends ignored, ASCII case ignored) and fills entry
  // (which may be null). A multi-valued term ("\"-separated) is looked up whole first, then value by
  // value from the last, so the code-extension set decides. False when the map cannot be loaded.
  static bool lookup(const char* term, BAcodepageEntry* entry);

  // Converts length bytes of text from one encoding to another into out, which holds *outLength bytes.
  // Returns iconv's count of irreversible conversions, or -1 when the conversion fails: unknown
  // encoding, invalid or incomplete input, or an output that does not fit. Nothing is written past
  // *outLength bytes; *length and *outLength are decreased by what was read and written, as iconv
  // does. The output is not terminated.
  static long convert(const char* to, const char* from, const char* text, size_t* length, char* out,
                      size_t* outLength);
  // The same, with an output that grows as the target encoding needs. False on failure (out empty).
  static bool convert(const char* to, const char* from, std::string_view text, std::string& out);

  // Replaces the map with the one of a file; false (and an empty map) when it cannot be read.
  static bool loadFrom(const char* path);
  // Forgets the map and the users (the next use reads the map again).
  static void reset();
  // Number of terms in the map (0 when not loaded).
  static size_t count();
};

// The Windows code page number of a codeset name as nl_langinfo(CODESET) gives it ("UTF-8" 65001,
// "SHIFT_JIS"/"SJIS" 932, "ISO-8859-1" 28591, "CP1252" 1252, ...); 0 when unknown.
int BAcodePageOfCodeset(const char* codeset);
// The process's code page from nl_langinfo(CODESET), computed once on first use (setlocale is never
// called here: the locale is whatever start-up set).
int BAlocaleCodePage();

// A UTF-8 text in the process's code page, newly allocated with new[] (the caller deletes it with
// delete[]): on code page 932 converted to Shift-JIS (characters it lacks become "?"), elsewhere a copy
// of the UTF-8 text, which is what the display uses. Null for a null text, malformed UTF-8 or a failed
// conversion.
char* Utf8ToAnsi(const char* text);
char* Utf8ToAnsi(const char* text, int codePage);
