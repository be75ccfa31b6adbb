/*
 * Computes SHA-1 through OpenSSL's EVP interface, in pieces or in one call. The object owns one
 * context that reset() starts afresh; ok_ carries a failure in any step into the calls after it
 * until that happens.
 */
#include "SYsha1.h"

#include <openssl/evp.h>

namespace sys {

Sha1::Sha1() : ctx_(EVP_MD_CTX_new()), ok_(false) { reset(); }

Sha1::~Sha1() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha1::reset() {
  ok_ = ctx_ && EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha1(), nullptr) == 1;
}

bool Sha1::update(const void* data, size_t length) {
  if (!ok_) return false;
  // Returns before the library sees the pointer, so null data with length 0 is accepted.
  if (length == 0) return true;
  ok_ = EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, length) == 1;
  return ok_;
}

bool Sha1::finish(Sha1Digest& out) {
  unsigned int n = 0;
  bool good = ok_ && EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), out.data(), &n) == 1 && n == out.size();
  reset();
  return good;
}

bool sha1(const void* data, size_t length, Sha1Digest& out) {
  Sha1 h;
  return h.update(data, length) && h.finish(out);
}

std::string sha1Hex(const Sha1Digest& d) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(40);
  for (uint8_t b : d) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

}  // namespace sys
