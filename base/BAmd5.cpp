/*
 * Computes MD5 digests of data fed in pieces or read from a file. update gathers input into
 * 64-byte blocks for transform, which folds each into the four state words; finalize pads the
 * message through update and writes out the digest. After that, or after a failure, further input
 * is ignored until reset.
 */
#include "BAmd5.h"

#include <cstring>

namespace {

constexpr uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int S[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                       14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                       4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

// c must be from 1 to 31, as a shift by 32 is undefined; the amounts in S run from 4 to 23.
inline uint32_t rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

}  // namespace

// Reads from the stream's current position to its end and leaves closing it to the caller. A read
// error skips finalize, so no digest of partial data is produced.
BAmd5::BAmd5(FILE* file) {
  reset();
  if (!file) {
    failed_ = true;
    return;
  }
  uint8_t buf[1 << 15];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, file)) > 0) update(buf, n);
  if (ferror(file)) {
    failed_ = true;
    return;
  }
  finalize();
}

void BAmd5::reset() {
  state_[0] = 0x67452301;
  state_[1] = 0xefcdab89;
  state_[2] = 0x98badcfe;
  state_[3] = 0x10325476;
  bytes_ = 0;
  memset(buffer_, 0, sizeof buffer_);
  memset(digest_, 0, sizeof digest_);
  finalized_ = false;
  failed_ = false;
}

void BAmd5::transform(const uint8_t block[64]) {
  uint32_t m[16];
  // Words are assembled byte by byte, low byte first, which gives the same result on any host byte
  // order.
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
           uint32_t(block[i * 4 + 3]) << 24;
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    // Index of the message word for this step. Each group of 16 steps visits all the words in
    // another order: step 17 takes word (5 * 17 + 1) % 16 = 6.
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    uint32_t t = d;
    d = c;
    c = b;
    b = b + rotl(a + f + K[i] + m[g], S[i]);
    a = t;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void BAmd5::update(const void* data, size_t length) {
  if (finalized_ || failed_ || !data) return;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Bytes already waiting in buffer_, taken from the total before it grows.
  size_t used = static_cast<size_t>(bytes_ % 64);
  bytes_ += length;
  if (used) {
    // With 60 bytes waiting and 10 arriving, 4 complete the block, which is transformed, and the
    // other 6 are stored at the start of the buffer.
    size_t take = 64 - used < length ? 64 - used : length;
    memcpy(buffer_ + used, p, take);
    p += take;
    length -= take;
    if (used + take < 64) return;
    transform(buffer_);
  }
  for (; length >= 64; p += 64, length -= 64) transform(p);
  if (length) memcpy(buffer_, p, length);
}

void BAmd5::finalize() {
  if (finalized_ || failed_) return;
  // Taken before padding, because update also counts the padding in bytes_.
  uint64_t bits = bytes_ * 8;
  static const uint8_t pad[64] = {0x80};
  size_t used = static_cast<size_t>(bytes_ % 64);
  // Pads to 56 bytes past a block boundary, leaving 8 for the length. With 3 bytes used that is
  // 53; with 56 used there is no room left, so 64 are added and a further block is filled.
  size_t padLen = used < 56 ? 56 - used : 120 - used;
  update(pad, padLen);
  uint8_t len[8];
  for (int i = 0; i < 8; ++i) len[i] = static_cast<uint8_t>(bits >> (8 * i));
  // These 8 bytes complete the last block, so its transform has run before the state is read
  // below.
  update(len, 8);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) digest_[i * 4 + k] = static_cast<uint8_t>(state_[i] >> (8 * k));
  // Set last, since update ignores its input once the flag is on.
  finalized_ = true;
}

std::string BAmd5::hex_digest() const {
  if (!ok()) return std::string();
  static const char hex[] = "0123456789ABCDEF";
  std::string s(32, '0');
  for (int i = 0; i < 16; ++i) {
    s[i * 2] = hex[digest_[i] >> 4];
    s[i * 2 + 1] = hex[digest_[i] & 15];
  }
  return s;
}

std::string BAmd5::hexOfFile(const char* path) {
  if (!path) return std::string();
  FILE* f = fopen(path, "rb");
  if (!f) return std::string();
  BAmd5 md5(f);
  // The constructor has read the whole stream by now, so the file can be closed before the digest
  // is asked for.
  fclose(f);
  return md5.hex_digest();
}
