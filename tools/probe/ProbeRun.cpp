#include <cstdlib>
#include <cstring>
#include <string>

#include "DCdataset.h"
#include "ProbeInternal.h"

namespace probe {

namespace {

constexpr const char* kUsage =
    "usage: qnzv-probe dump FILE | info FILE | frames FILE OUTPREFIX | dicomdir FOLDER | render FILE OUT [options] | stats FILE [options]";

// The libraries print their diagnostics on the stdio stream stderr. While a subcommand runs they
// are collected here, so that a failure stays one line (with the last diagnostic in it). The
// sanitizers write to the descriptor directly and are not caught.
class Diagnostics {
 public:
  Diagnostics() {
    stream_ = open_memstream(&data_, &size_);
    if (stream_) {
      saved_ = stderr;
      stderr = stream_;
    }
  }
  ~Diagnostics() {
    restore();
    std::free(data_);
  }
  // Puts stderr back; the collected text is in text() afterwards.
  void restore() {
    if (!stream_) return;
    stderr = saved_;
    std::fclose(stream_);
    stream_ = nullptr;
    if (data_) text_.assign(data_, size_);
  }
  const std::string& text() const { return text_; }
  std::string lastLine() const {
    std::string t = text_;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
  }

 private:
  FILE* stream_ = nullptr;
  FILE* saved_ = nullptr;
  char* data_ = nullptr;
  size_t size_ = 0;
  std::string text_;
};

}  // namespace

int run(int argc, const char* const* argv, FILE* out, FILE* err) {
  Failure failure;
  bool ok = false;
  const char* command = argc > 1 ? argv[1] : "";
  Diagnostics diagnostics;
  if (std::strcmp(command, "dump") == 0 && argc == 3) {
    ok = dump(argv[2], out, failure);
  } else if (std::strcmp(command, "info") == 0 && argc == 3) {
    ok = info(argv[2], out, failure);
  } else if (std::strcmp(command, "frames") == 0 && argc == 4) {
    ok = frames(argv[2], argv[3], out, failure);
  } else if (std::strcmp(command, "render") == 0 && argc >= 4) {
    ok = render(argv[2], argv[3], argc - 4, argv + 4, out, failure);
  } else if (std::strcmp(command, "stats") == 0 && argc >= 3) {
    ok = stats(argv[2], argc - 3, argv + 3, out, failure);
  } else if (std::strcmp(command, "dicomdir") == 0 && argc == 3) {
    ok = dicomdir(argv[2], out, failure);
  } else {
    fail(failure, DC_BAD_ARGUMENT, kUsage);
  }
  diagnostics.restore();
  if (ok) {
    // Warnings about a file that could still be read are worth seeing.
    if (!diagnostics.text().empty()) {
      std::fputs(diagnostics.text().c_str(), err);
      std::fflush(err);
    }
    return 0;
  }
  std::fflush(out);
  std::string message = failure.message;
  std::string last = diagnostics.lastLine();
  if (!last.empty()) message += " (" + last + ")";
  for (char& c : message)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(err, "error: %d %s\n", failure.status, message.c_str());
  std::fflush(err);
  return 1;
}

}  // namespace probe
