// Replays the fuzzers' kept inputs (fuzz/corpus/) with the fuzzers' own
// checks, so every build, Windows included, sees them: the LZW codec's and
// the solid block splitter's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz_checks.h"
#include "solid_checks.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void Replay(const char* target, std::string (*check)(const uint8_t*, size_t)) {
  fs::path dir = fs::path(INSTALL_SOURCE_DIR) / "fuzz" / "corpus" / target;
  ASSERT_TRUE(fs::is_directory(dir)) << dir.string();
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::vector<uint8_t> data = ReadFile(entry.path());
    EXPECT_EQ(check(data.data(), data.size()), "") << entry.path().filename().string();
    ++count;
  }
  EXPECT_GT(count, 0) << "no inputs in " << dir.string();
}

TEST(FuzzCorpus, DecodeInputs) { Replay("decode", fuzzchecks::CheckDecode); }

TEST(FuzzCorpus, RoundTripInputs) { Replay("roundtrip", fuzzchecks::CheckRoundTrip); }

TEST(FuzzCorpus, SolidInputs) { Replay("solid", solidchecks::CheckSplit); }

}  // namespace
