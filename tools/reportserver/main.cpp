// qnzv-report-server [--format NAME] [--event LINE]... [--max-bytes N] REQUEST
//
// Reads the request file (UTF-8 lines "TemplatePath=", "Folder=", "FileName=", "Field <name>=<value>",
// and "DocumentFormat" when the format is asked), merges the fields into the template ("{{name}}" is
// replaced by the field's value, HTML-escaped for a template ending in .htm or .html; without a
// template every field is written as "name: value"), writes Folder/FileName whole (a temporary beside
// it, then renamed), and prints its events on standard output: "Save" unless --event lines are given.
// With --format it answers the format question with "DocumentFormat NAME". The request, the template
// and the document are each at most --max-bytes (64 MiB unless given); only regular files are read.
// A failure is one line on standard error and a non-zero exit status.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ReportServer.h"
#include "SYfile.h"

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  return true;
}

void event(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int failed(int status, const std::string& what) {
  std::fprintf(stderr, "qnzv-report-server: %s\n", what.c_str());
  return status;
}

int serve(int argc, char** argv) {
  std::vector<std::string> events;
  std::string format, requestPath;
  size_t limit = size_t{64} << 20;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--event" && i + 1 < argc) {
      events.push_back(argv[++i]);
    } else if (a == "--format" && i + 1 < argc) {
      format = argv[++i];
    } else if (a == "--max-bytes" && i + 1 < argc) {
      const char* v = argv[++i];
      const char* end = v + std::strlen(v);
      auto r = std::from_chars(v, end, limit);
      if (r.ec != std::errc() || r.ptr != end || limit == 0) return failed(2, "--max-bytes needs a positive number");
    } else if (requestPath.empty()) {
      requestPath = a;
    } else {
      return failed(2, "unexpected argument " + a);
    }
  }
  std::string text, why;
  if (requestPath.empty()) return failed(2, "cannot read the request: none given");
  if (!reportserver::readBounded(requestPath, limit, text, why)) return failed(2, "cannot read the request: " + why);
  const reportserver::Request request = reportserver::parseRequest(text);
  text.clear();
  text.shrink_to_fit();
  if (request.formatAsked && !format.empty()) event("DocumentFormat " + format);
  if (request.folder.empty() || request.fileName.empty() || request.fileName.find('/') != std::string::npos)
    return failed(2, "no target in the request");
  std::string doc;
  if (!request.templatePath.empty()) {
    std::string tmpl;
    if (!reportserver::readBounded(request.templatePath, limit, tmpl, why))
      return failed(2, "cannot read the template " + request.templatePath + ": " + why);
    const bool html = endsWith(request.templatePath, ".html") || endsWith(request.templatePath, ".htm");
    if (!reportserver::merge(tmpl, request, html, limit, doc))
      return failed(2, "the report would be larger than " + std::to_string(limit) + " bytes");
  } else {
    for (const auto& [name, value] : request.fields) {
      if (name.size() + value.size() + 3 > limit - doc.size())
        return failed(2, "the report would be larger than " + std::to_string(limit) + " bytes");
      doc += name + ": " + value + "\n";
    }
  }
  const std::string target = request.folder + "/" + request.fileName;
  if (!sys::writeFileAtomic(target, doc, 0600, &why)) return failed(1, "cannot write " + target + ": " + why);
  if (events.empty()) events.push_back("Save");
  for (const std::string& e : events) event(e);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return serve(argc, argv);
  } catch (const std::bad_alloc&) {
    return failed(1, "out of memory");
  }
}
