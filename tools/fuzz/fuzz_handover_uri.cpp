// Fuzz target: bytes as a handed-over URI, parsed, then every part read and turned into a query.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SLquery.h"
#include "SLuri.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // cut at a zero byte, as a C text is
  SLuriParser uri;
  if (!uri.Parse(text.c_str())) {
    if (uri.GetPath() || uri.GetValue() || uri.GetConnectionName()) std::abort();  // reset after a refusal
    return 0;
  }
  volatile size_t n = std::strlen(uri.GetUri());
  if (const char* p = uri.GetPath()) n = n + std::strlen(p);
  if (const char* v = uri.GetValue()) n = n + std::strlen(v);
  if (const char* c = uri.GetConnectionName()) n = n + std::strlen(c);
  n = n + static_cast<size_t>(uri.GetLevelKind() + uri.GetScheme() + uri.IsAnyConnection());
  n = n + uri.IsSamePath("/data/study/") + uri.IsSamePath("");
  SLquery query;
  uri.FillQuery(query);
  return 0;
}
