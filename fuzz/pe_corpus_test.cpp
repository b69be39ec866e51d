// Replays the PE fuzzer's kept inputs (fuzz/corpus/pe/) with its own
// checks: crafted installers and stubs among them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "pe_checks.h"

namespace {

namespace fs = std::filesystem;

TEST(FuzzCorpus, PeInputs) {
  fs::path dir = fs::path(INSTALL_SOURCE_DIR) / "fuzz" / "corpus" / "pe";
  ASSERT_TRUE(fs::is_directory(dir)) << dir.string();
  const std::string scratch = (fs::temp_directory_path() / ("pe_corpus." + std::to_string(getpid()))).string();
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream f(entry.path(), std::ios::binary);
    std::vector<uint8_t> data(std::istreambuf_iterator<char>(f), {});
    EXPECT_EQ(fuzzchecks::CheckPe(data.data(), data.size(), scratch), "") << entry.path().filename().string();
    ++count;
  }
  fs::remove_all(scratch);
  EXPECT_GT(count, 0) << "no inputs in " << dir.string();
}

}  // namespace
