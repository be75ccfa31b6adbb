// Fuzz target: bytes as the report server's event lines, each dispatched by the viewer's sink to a
// generator that records the calls.
#include <cstdint>
#include <string>
#include <string_view>

#include "RPreportGen.h"

namespace {
struct Recorder : RPreportGen {
  Recorder() : RPreportGen(nullptr) {}
  size_t calls = 0;
  void OnSave(int, const char* text, int) override { calls += text ? 1 : 2; }
  void OnQuit() override { ++calls; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Recorder* generator = new Recorder();
  CRPreportGenSink sink;
  sink.SetGenerator(generator);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  while (at <= bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    sink.Dispatch(std::string(bytes.substr(at, end - at)));
    at = end + 1;
  }
  sink.SetGenerator(nullptr);
  return 0;
}
