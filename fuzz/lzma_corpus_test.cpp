// Replays the LZMA fuzzers' kept inputs (fuzz/corpus/lzma_*) with their
// own checks: the decoder's on every build, Windows included; against
// liblzma and through the packager's encoder where those are, the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "lzma_checks.h"

namespace {

namespace fs = std::filesystem;

void Replay(const char* target, std::string (*check)(const uint8_t*, size_t)) {
  fs::path dir = fs::path(INSTALL_SOURCE_DIR) / "fuzz" / "corpus" / target;
  ASSERT_TRUE(fs::is_directory(dir)) << dir.string();
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream f(entry.path(), std::ios::binary);
    std::vector<uint8_t> data(std::istreambuf_iterator<char>(f), {});
    EXPECT_EQ(check(data.data(), data.size()), "") << entry.path().filename().string();
    ++count;
  }
  EXPECT_GT(count, 0) << "no inputs in " << dir.string();
}

TEST(FuzzCorpus, LzmaDecodeInputs) { Replay("lzma_decode", lzmachecks::CheckDecode); }

#ifdef LZMA_CHECKS_PEER
TEST(FuzzCorpus, LzmaRoundTripInputs) { Replay("lzma_roundtrip", lzmachecks::CheckRoundTrip); }
#endif

}  // namespace
