/*
 * Turns a request text into a filled document under a size limit. The functions share no state:
 * the caller gets the request text and the template through readBounded, and hands the Request
 * from parseRequest to merge. Both merge and readBounded report failure as false, but only
 * readBounded gives a reason.
 */
#include "ReportServer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace reportserver {

Request parseRequest(std::string_view text) {
  Request r;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Copies the value, so the Request stays valid after the caller frees the text.
    auto after = [&](std::string_view key) { return std::string(line.substr(key.size())); };
    if (line.starts_with("TemplatePath=")) r.templatePath = after("TemplatePath=");
    else if (line.starts_with("Folder=")) r.folder = after("Folder=");
    else if (line.starts_with("FileName=")) r.fileName = after("FileName=");
    else if (line == "DocumentFormat") r.formatAsked = true;
    else if (line.starts_with("Field ")) {
      const size_t eq = line.find('=');
      // The first '=' splits: "Field Name=a=b" has it at 10 and yields Name and a=b. A line
      // without one is dropped.
      if (eq != std::string_view::npos) r.fields.emplace_back(line.substr(6, eq - 6), line.substr(eq + 1));
    }
  }
  return r;
}

std::string escapeHtml(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (char c : v) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

bool merge(std::string_view tmpl, const Request& request, bool html, size_t limit, std::string& doc) {
  // The first value of a name wins, as a map built from the list in order keeps it.
  std::map<std::string_view, std::string> values;
  // The keys are views into the request's own strings, which outlive the map.
  for (const auto& [name, value] : request.fields)
    if (!values.count(name)) values.emplace(name, html ? escapeHtml(value) : value);
  doc.clear();
  auto add = [&](std::string_view part) {
    // The document never exceeds the limit, so the subtraction cannot wrap, whereas a sum of sizes
    // could.
    if (part.size() > limit - doc.size()) return false;
    doc += part;
    return true;
  };
  size_t i = 0;
  while (i < tmpl.size()) {
    const size_t open = tmpl.find("{{", i);
    const size_t close = open == std::string_view::npos ? open : tmpl.find("}}", open + 2);
    if (close == std::string_view::npos) return add(tmpl.substr(i));
    if (!add(tmpl.substr(i, open - i))) return false;
    // For "Hi {{n}}!" open is 3 and close is 6: the name is the one character at 5, and i moves on
    // to 8. Inserted values are not scanned again, so a "{{" inside one stays text.
    auto it = values.find(tmpl.substr(open + 2, close - open - 2));
    if (!add(it != values.end() ? std::string_view(it->second) : tmpl.substr(open, close + 2 - open))) return false;
    i = close + 2;
  }
  return true;
}

bool readBounded(const std::string& path, size_t limit, std::string& out, std::string& why) {
  // Not blocking: a FIFO opens at once without a writer, and is refused by its kind.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = false;
  // Asked of the open descriptor, so kind and size belong to the file being read even if the path
  // is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = "a folder";
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > limit) {
    why = "larger than " + std::to_string(limit) + " bytes";
  } else {
    out.assign(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    ok = true;
    while (ok && done < out.size()) {
      const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = std::strerror(errno);
        ok = false;
      } else if (n == 0) {
        out.resize(done);  // shrank while read
        break;
      } else {
        done += static_cast<size_t>(n);
      }
    }
    char more;
    // A byte past the measured size means the file grew, and the read is refused rather than cut
    // short.
    if (ok && ::read(fd, &more, 1) > 0) {
      why = "changed while read";
      ok = false;
    }
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

}  // namespace reportserver
