// Running the built probe and reading what the reference tools say about the same files.
#pragma once

#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "QnzvTest.h"

namespace probetest {

namespace fs = std::filesystem;

struct ProbeRun {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;
};

inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The probe binary with the arguments; standard error is caught in a file of `scratch`.
inline ProbeRun runProbe(const std::vector<std::string>& args, const qnzvtest::TempDir& scratch) {
  std::string cmd = quote(QNZV_PROBE_BINARY);
  for (const std::string& a : args) cmd += " " + quote(a);
  fs::path errFile = scratch / "probe-stderr.txt";
  // The sanitizers' own exit status tells a caught fault from the tool's failure status 1.
  cmd = "ASAN_OPTIONS=exitcode=86:detect_leaks=1 UBSAN_OPTIONS=exitcode=87:halt_on_error=1 " + cmd +
        " 2> " + quote(errFile.string());
  ProbeRun r;
  int status = 0;
  r.out = qnzvtest::runCommand(cmd, &status);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = qnzvtest::readFile(errFile);
  return r;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// True when the text is one line "error: <status> <message>".
inline bool isErrorLine(const std::string& err) {
  auto l = lines(err);
  if (l.size() != 1 || l[0].rfind("error: ", 0) != 0) return false;
  size_t i = 7, digits = 0;
  if (i < l[0].size() && l[0][i] == '-') ++i;
  while (i < l[0].size() && l[0][i] >= '0' && l[0][i] <= '9') ++i, ++digits;
  return digits > 0 && i + 1 < l[0].size() && l[0][i] == ' ';
}

// The key=value lines of an output.
inline std::map<std::string, std::string> keyValues(const std::string& text) {
  std::map<std::string, std::string> m;
  for (const std::string& l : lines(text)) {
    size_t eq = l.find('=');
    if (eq != std::string::npos) m[l.substr(0, eq)] = l.substr(eq + 1);
  }
  return m;
}

}  // namespace probetest
