// qnzv-report-server [--format NAME] [--event LINE]... REQUEST
//
// Reads the request file (UTF-8 lines "TemplatePath=", "Folder=", "FileName=", "Field <name>=<value>",
// and "DocumentFormat" when the format is asked), merges the fields into the template ("{{name}}" is
// replaced by the field's value, HTML-escaped for a template ending in .htm or .html; without a
// template every field is written as "name: value"), writes Folder/FileName whole (a temporary beside
// it, then renamed), and prints its events on standard output: "Save" unless --event lines are given.
// With --format it answers the format question with "DocumentFormat NAME".
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  return true;
}

std::string escapeHtml(const std::string& v) {
  std::string out;
  for (char c : v) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

bool writeWhole(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".XXXXXX";
  std::vector<char> buf(tmp.begin(), tmp.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(buf.data(), path.c_str()) == 0;
  if (!ok) ::unlink(buf.data());
  return ok;
}

void event(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> events;
  std::string format, requestPath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--event" && i + 1 < argc) {
      events.push_back(argv[++i]);
    } else if (a == "--format" && i + 1 < argc) {
      format = argv[++i];
    } else if (requestPath.empty()) {
      requestPath = a;
    } else {
      std::fprintf(stderr, "qnzv-report-server: unexpected argument %s\n", a.c_str());
      return 2;
    }
  }
  std::string request;
  if (requestPath.empty() || !readFile(requestPath, request)) {
    std::fprintf(stderr, "qnzv-report-server: cannot read the request\n");
    return 2;
  }
  std::string templatePath, folder, fileName;
  bool formatAsked = false;
  std::vector<std::pair<std::string, std::string>> fields;
  std::istringstream lines(request);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("TemplatePath=", 0) == 0) templatePath = line.substr(13);
    else if (line.rfind("Folder=", 0) == 0) folder = line.substr(7);
    else if (line.rfind("FileName=", 0) == 0) fileName = line.substr(9);
    else if (line == "DocumentFormat") formatAsked = true;
    else if (line.rfind("Field ", 0) == 0) {
      size_t eq = line.find('=');
      if (eq != std::string::npos) fields.emplace_back(line.substr(6, eq - 6), line.substr(eq + 1));
    }
  }
  if (formatAsked && !format.empty()) event("DocumentFormat " + format);
  if (folder.empty() || fileName.empty() || fileName.find('/') != std::string::npos) {
    std::fprintf(stderr, "qnzv-report-server: no target in the request\n");
    return 2;
  }
  std::string doc;
  const bool html = endsWith(templatePath, ".html") || endsWith(templatePath, ".htm");
  if (!templatePath.empty()) {
    std::string tmpl;
    if (!readFile(templatePath, tmpl)) {
      std::fprintf(stderr, "qnzv-report-server: cannot read the template %s\n", templatePath.c_str());
      return 2;
    }
    std::map<std::string, std::string> values(fields.begin(), fields.end());
    size_t i = 0;
    while (i < tmpl.size()) {
      size_t open = tmpl.find("{{", i);
      if (open == std::string::npos) {
        doc += tmpl.substr(i);
        break;
      }
      size_t close = tmpl.find("}}", open + 2);
      if (close == std::string::npos) {
        doc += tmpl.substr(i);
        break;
      }
      doc += tmpl.substr(i, open - i);
      auto it = values.find(tmpl.substr(open + 2, close - open - 2));
      if (it != values.end())
        doc += html ? escapeHtml(it->second) : it->second;
      else
        doc += tmpl.substr(open, close + 2 - open);
      i = close + 2;
    }
  } else {
    for (const auto& [name, value] : fields) doc += name + ": " + value + "\n";
  }
  if (!writeWhole(folder + "/" + fileName, doc)) {
    std::fprintf(stderr, "qnzv-report-server: cannot write %s/%s\n", folder.c_str(), fileName.c_str());
    return 1;
  }
  if (events.empty()) events.push_back("Save");
  for (const std::string& e : events) event(e);
  return 0;
}
