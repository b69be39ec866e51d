/*
 * Checks the SHA-256 code in two ways: Sha256Hex against fixed digests, and the piecewise Sha256
 * class against Sha256Hex. The second test leans on the first, as it takes the one-call result for
 * its truth.
 */
#include "pack_sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct Case {
  const char* name;
  std::string input;
  const char* want;
};

// Padding adds at least 9 bytes, a marker and the 8-byte length: 55 + 9 fills one 64-byte block
// exactly, 56 + 9 needs a second.
TEST(Sha256, KnownDigests) {
  // The lengths around 55/56/64 bytes are where the padding takes one
  // block or two.
  const Case cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"55 bytes", std::string(55, 'a'),
       "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {"56 bytes", std::string(56, 'a'),
       "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {"64 bytes", std::string(64, 'a'),
       "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {"1000 bytes", std::string(1000, 'a'),
       "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const Case& c : cases) {
    std::string have =
        tools::Sha256Hex(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size());
    EXPECT_EQ(have, c.want) << c.name;
  }
}

// The digest of bytes given in pieces is that of the whole, however the
// pieces fall against the 64-byte blocks.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  std::string input;
  // i * 7 alone would repeat every 256 bytes, or four blocks; i / 13 shifts the pattern, so
  // mixed-up blocks show.
  for (int i = 0; i < 1000; ++i) input += static_cast<char>(i * 7 + i / 13);
  const auto* data = reinterpret_cast<const uint8_t*>(input.data());
  for (size_t length : {size_t{0}, size_t{55}, size_t{64}, size_t{200}, input.size()}) {
    const std::string want = tools::Sha256Hex(data, length);
    for (size_t piece : {1, 3, 63, 64, 65, 1000}) {
      tools::Sha256 sha;
      // With length 0 Update is not called, so a fresh object must already give the empty digest.
      for (size_t at = 0; at < length; at += piece)
        sha.Update(data + at, std::min(piece, length - at));
      EXPECT_EQ(sha.Hex(), want) << length << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
