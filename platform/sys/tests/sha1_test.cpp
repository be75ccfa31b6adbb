/*
 * Checks SHA-1 against published digests, first in one call and then fed piece by piece through a
 * hasher that is used again after finishing.
 */
#include <gtest/gtest.h>

#include "SYsha1.h"

using namespace sys;

TEST(Sha1, KnownDigests) {
  struct Case {
    std::string input;
    const char* hex;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
  };
  // The 56-byte input forces a second block: with the 0x80 byte and the 8-byte length it comes to
  // 65 bytes, one over 64.
  for (const auto& c : cases) {
    Sha1Digest d;
    ASSERT_TRUE(sha1(c.input.data(), c.input.size(), d));
    EXPECT_EQ(sha1Hex(d), c.hex) << c.input;
  }
}

TEST(Sha1, StreamingEqualsOneShotAndResets) {
  Sha1 h;
  std::string chunk(1000, 'a');
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(h.update(chunk));
  Sha1Digest d;
  ASSERT_TRUE(h.finish(d));
  EXPECT_EQ(sha1Hex(d), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  // Finishing starts a new digest.
  ASSERT_TRUE(h.update("abc"));
  ASSERT_TRUE(h.finish(d));
  EXPECT_EQ(sha1Hex(d), "a9993e364706816aba3e25717850c26c9cd0d89d");
}
