// The XML reader of the system: a small wrapper over Expat that routes start elements, end elements
// and character data to virtual handlers of a subclass.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class BAexpat {
 public:
  static constexpr size_t kChunkSize = 1024;

  BAexpat() = default;
  virtual ~BAexpat();
  BAexpat(const BAexpat&) = delete;
  BAexpat& operator=(const BAexpat&) = delete;

  // Creates the parser (freeing any previous one), sets this object as its user data and installs the
  // handlers. False when memory runs out.
  bool create(const char* encoding = nullptr);
  // Frees the parser; safe to call twice.
  void freeParser();
  bool isCreated() const { return parser_ != nullptr; }

  // Feeds one buffer; isFinal marks the last one. False when the text does not parse, when no parser
  // was created, or when a handler stopped the parse.
  bool parse(const char* data, size_t length, bool isFinal);
  // Feeds an open file in 1024-byte chunks, the last one flagged final; a read error fails.
  bool parseFile(FILE* file);
  // Creates a parser, feeds the file at path and frees the parser.
  bool parsePath(const char* path);

  // Asks the parser to stop from inside a handler; parse then answers false.
  void stop();

  // The parser's last error ("" when none) and the line it was found on.
  std::string errorText() const;
  long errorLine() const;

 protected:
  // name: the element; attributes: name/value pairs ended by a null name.
  virtual void startElement(const char* name, const char** attributes) {}
  virtual void endElement(const char* name) {}
  // text is not terminated; length bytes, UTF-8.
  virtual void characterData(const char* text, int length) {}

 private:
  static void onStart(void* self, const char* name, const char** attributes);
  static void onEnd(void* self, const char* name);
  static void onText(void* self, const char* text, int length);

  void* parser_ = nullptr;  // XML_Parser
  bool stopped_ = false;
  std::string lastError_;
  long lastLine_ = 0;
};

// The value of a name in the null-terminated name/value array of a start element; null when absent
// (or for a null argument).
const char* BAfindAttribute(const char* name, const char** attributes);
// The same with the name compared ignoring ASCII case.
const char* BAfindAttributeNoCase(const char* name, const char** attributes);
