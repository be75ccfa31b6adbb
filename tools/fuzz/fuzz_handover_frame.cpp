// Fuzz target: bytes as what a local peer sends through the hand-over socket, fed to the frame parser
// whole and in growing prefixes, as reads deliver them; a parsed request is checked as the listener
// checks it.
#include <cstdint>
#include <cstdlib>

// The parser is private to its file: the target is built with it.
#include "QnSingleInstance.cpp"

// The window messages the listener posts once a request is taken; the parser never reaches them.
uint32_t registerWindowMessage(const char*) { return 0xC000; }
bool QnPostMessage(QnHwnd, uint32_t, WPARAM, LPARAM) { return false; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (qsizetype cut : {qsizetype(1), bytes.size() / 2, bytes.size()}) {
    QString name;
    QByteArray payload;
    const int r = parse(bytes.left(cut), name, payload);
    if (r < -1 || r > 1) std::abort();
    if (r == 1) {
      if (payload.size() > kMaxFrame) std::abort();
      QString why;
      (void)QnSingleInstance::isRequestAllowed(name, payload, &why);
      // What the sender writes for the request parses back to it.
      QString name2;
      QByteArray payload2;
      if (parse(frame(name, payload), name2, payload2) == 1 && (name2 != name || payload2 != payload)) std::abort();
    }
  }
  return 0;
}
