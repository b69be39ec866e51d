// Replays the script fuzzer's kept inputs (fuzz/corpus/script/) with its
// own checks: the demo script and hand-made ones among them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "script_checks.h"

namespace {

namespace fs = std::filesystem;

// EXPECT failures let the loop go on, so one run names every input at fault.
TEST(FuzzCorpus, ScriptInputs) {
  fs::path dir = fs::path(INSTALL_SOURCE_DIR) / "fuzz" / "corpus" / "script";
  ASSERT_TRUE(fs::is_directory(dir)) << dir.string();
  // The process id keeps test processes running at once out of each other's folder.
  const fs::path empty = fs::temp_directory_path() / ("script_corpus." + std::to_string(getpid()));
  fs::create_directories(empty);
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream f(entry.path(), std::ios::binary);
    std::vector<uint8_t> data(std::istreambuf_iterator<char>(f), {});
    EXPECT_EQ(fuzzchecks::CheckScript(data.data(), data.size(), empty.string()), "")
        << entry.path().filename().string();
    ++count;
  }
  // Must precede remove_all, which would delete the evidence; checked once for all inputs, so it
  // cannot name the one that wrote.
  EXPECT_TRUE(fs::is_empty(empty)) << "the packager wrote into its source folder";
  fs::remove_all(empty);
  // Without this, an existing but empty corpus folder would pass with nothing checked.
  EXPECT_GT(count, 0) << "no inputs in " << dir.string();
}

}  // namespace
