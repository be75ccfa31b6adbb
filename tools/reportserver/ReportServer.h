// The report server's request file, its template merge and its bounded reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reportserver {

struct Request {
  std::string templatePath, folder, fileName;
  bool formatAsked = false;
  std::vector<std::pair<std::string, std::string>> fields;
};

// The lines "TemplatePath=", "Folder=", "FileName=", "Field <name>=<value>" and "DocumentFormat"
// (CR LF or LF); other lines are ignored.
Request parseRequest(std::string_view text);

// & < > " and ' as character references.
std::string escapeHtml(std::string_view value);

// "{{name}}" replaced by the field's value (HTML-escaped when `html`); an unknown name is kept as it
// stands. False when the document would grow past `limit` bytes.
bool merge(std::string_view tmpl, const Request& request, bool html, size_t limit, std::string& doc);

// Reads a regular file of at most `limit` bytes; a FIFO, a device or a folder is refused without
// waiting for a writer. False with the reason in `why`.
bool readBounded(const std::string& path, size_t limit, std::string& out, std::string& why);

}  // namespace reportserver
