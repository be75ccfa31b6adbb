// Fuzz target: bytes as the report server's request file, and again split into a template and a
// request, merged as text and as HTML under a small bound.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ReportServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const reportserver::Request whole = reportserver::parseRequest(bytes);
  volatile size_t n = whole.templatePath.size() + whole.folder.size() + whole.fileName.size() + whole.fields.size();
  // Before the first zero byte the template, after it the request.
  const size_t cut = bytes.find('\0');
  const std::string_view tmpl = bytes.substr(0, cut);
  const reportserver::Request request =
      reportserver::parseRequest(cut == std::string_view::npos ? std::string_view() : bytes.substr(cut + 1));
  constexpr size_t kLimit = 1 << 16;
  for (bool html : {false, true}) {
    std::string doc;
    const bool fitted = reportserver::merge(tmpl, request, html, kLimit, doc);
    if (doc.size() > kLimit) std::abort();
    // Without fields the template comes out as it is.
    if (request.fields.empty() && fitted && doc != tmpl) std::abort();
    n = n + doc.size();
  }
  const std::string escaped = reportserver::escapeHtml(tmpl);
  if (escaped.find_first_of("<>\"'") != std::string::npos) std::abort();
  return 0;
}
