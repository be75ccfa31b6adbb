// SHA-1 digests, one-shot and streaming.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sys {

using Sha1Digest = std::array<uint8_t, 20>;

class Sha1 {
 public:
  Sha1();
  ~Sha1();
  Sha1(const Sha1&) = delete;
  Sha1& operator=(const Sha1&) = delete;
  // False when the digest library fails (then every later call fails too).
  bool update(const void* data, size_t length);
  bool update(std::string_view s) { return update(s.data(), s.size()); }
  // The digest of everything given since construction or the last reset; the object is then reset.
  bool finish(Sha1Digest& out);
  void reset();
  bool ok() const { return ok_; }

 private:
  void* ctx_;
  bool ok_;
};

bool sha1(const void* data, size_t length, Sha1Digest& out);
// 40 lower-case hexadecimal digits.
std::string sha1Hex(const Sha1Digest& d);

}  // namespace sys
