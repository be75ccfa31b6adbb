/*
 * Wraps an Expat parser and hands its C callbacks to the virtual handlers of the object set as
 * user data. A parser must exist before parse or parseFile is called; parsePath goes through the
 * whole cycle of create, feed and free itself. The flag stopped_ joins the two directions: stop
 * sets it from a handler, the callbacks and parse obey it, and create clears it.
 */
#include "BAexpat.h"

#include <expat.h>

#include <climits>
#include <cstring>

#include "BAtext.h"

namespace {
XML_Parser P(void* p) { return static_cast<XML_Parser>(p); }
}  // namespace

BAexpat::~BAexpat() { freeParser(); }

bool BAexpat::create(const char* encoding) {
  freeParser();
  XML_Parser p = XML_ParserCreate(encoding);
  if (!p) return false;
  parser_ = p;
  stopped_ = false;
  lastError_.clear();
  lastLine_ = 0;
  XML_SetUserData(p, this);
  XML_SetElementHandler(p, &BAexpat::onStart, &BAexpat::onEnd);
  XML_SetCharacterDataHandler(p, &BAexpat::onText);
  return true;
}

void BAexpat::freeParser() {
  if (parser_) {
    XML_ParserFree(P(parser_));
    parser_ = nullptr;
  }
}

bool BAexpat::parse(const char* data, size_t length, bool isFinal) {
  if (!parser_ || stopped_) return false;
  // XML_Parse takes the length as an int, so larger buffers are refused. Null data is accepted
  // with length 0, which can serve as an empty final buffer.
  if (length > static_cast<size_t>(INT_MAX) || (!data && length)) return false;
  if (XML_Parse(P(parser_), data, static_cast<int>(length), isFinal ? 1 : 0) != XML_STATUS_OK) {
    XML_Error code = XML_GetErrorCode(P(parser_));
    const XML_LChar* text = XML_ErrorString(code);
    // Text and line are copied into members here, so they outlive the parser that parsePath frees
    // before its caller can ask for them.
    lastError_ = stopped_ ? "stopped" : (text ? text : "XML error");
    lastLine_ = static_cast<long>(XML_GetCurrentLineNumber(P(parser_)));
    return false;
  }
  return !stopped_;
}

bool BAexpat::parseFile(FILE* file) {
  if (!file || !parser_) return false;
  char buf[kChunkSize];
  for (;;) {
    size_t n = fread(buf, 1, sizeof buf, file);
    if (ferror(file)) {
      lastError_ = "read error";
      return false;
    }
    // A file of exactly 2048 bytes gives two full chunks without end of file, then a third read of
    // 0 bytes that sets it; that empty chunk carries the final flag.
    bool last = feof(file) != 0;
    if (!parse(buf, n, last)) return false;
    if (last) return true;
  }
}

bool BAexpat::parsePath(const char* path) {
  if (!path) return false;
  FILE* f = fopen(path, "rb");
  if (!f) {
    lastError_ = "cannot open file";
    return false;
  }
  bool ok = create() && parseFile(f);
  fclose(f);
  freeParser();
  return ok;
}

void BAexpat::stop() {
  stopped_ = true;
  if (parser_) XML_StopParser(P(parser_), XML_FALSE);
}

std::string BAexpat::errorText() const { return lastError_; }
long BAexpat::errorLine() const { return lastLine_; }

void BAexpat::onStart(void* self, const char* name, const char** attributes) {
  auto* me = static_cast<BAexpat*>(self);
  // Expat may still deliver some callbacks after XML_StopParser, so the flag is checked before
  // each handler.
  if (!me->stopped_) me->startElement(name, attributes);
}

void BAexpat::onEnd(void* self, const char* name) {
  auto* me = static_cast<BAexpat*>(self);
  if (!me->stopped_) me->endElement(name);
}

void BAexpat::onText(void* self, const char* text, int length) {
  auto* me = static_cast<BAexpat*>(self);
  if (!me->stopped_) me->characterData(text, length);
}

const char* BAfindAttribute(const char* name, const char** attributes) {
  if (!name || !attributes) return nullptr;
  // Names sit at even positions with their values after them, hence the step of two; the null name
  // ends the array.
  for (const char** a = attributes; a[0]; a += 2)
    if (strcmp(a[0], name) == 0) return a[1];
  return nullptr;
}

const char* BAfindAttributeNoCase(const char* name, const char** attributes) {
  if (!name || !attributes) return nullptr;
  for (const char** a = attributes; a[0]; a += 2)
    if (BAstrcasecmp(a[0], name) == 0) return a[1];
  return nullptr;
}
