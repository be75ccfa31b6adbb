// MD5 message digest (RFC 1321), for file fingerprints such as the DICOMDIR digest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class BAmd5 {
 public:
  BAmd5() { reset(); }
  // Reads the open file from its current position to its end and finalises. A read error leaves
  // the digest unfinished: ok() is false and hex_digest() is empty.
  explicit BAmd5(FILE* file);

  void reset();
  void update(const void* data, size_t length);
  // Ends the message; further updates are ignored until reset().
  void finalize();

  bool ok() const { return finalized_ && !failed_; }
  // The 16 digest bytes (zeros before finalize()).
  const uint8_t* digest() const { return digest_; }
  // 32 upper-case hexadecimal digits; empty when the digest is not finished.
  std::string hex_digest() const;

  // Digest of a whole file; empty when it cannot be read.
  static std::string hexOfFile(const char* path);

 private:
  void transform(const uint8_t block[64]);

  uint32_t state_[4];
  uint64_t bytes_;
  uint8_t buffer_[64];
  uint8_t digest_[16];
  bool finalized_;
  bool failed_;
};
