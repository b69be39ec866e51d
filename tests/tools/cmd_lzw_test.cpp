// mkinstall compress / decompress, run as the packager runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lzw/lzw.h"

namespace {

namespace fs = std::filesystem;

class CmdLzw : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("cmd_lzw_test." + std::to_string(::getpid()) + "." +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  void Write(const std::string& name, const std::string& data) {
    std::ofstream(Path(name), std::ios::binary) << data;
  }
  std::string Read(const std::string& name) const {
    std::ifstream f(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  // Runs mkinstall with a shell command line tail; returns the exit status.
  int Run(const std::string& args) {
    std::string cmd = "cd '" + dir_.string() + "' && '" MKINSTALL "' " + args + " 2>stderr.txt";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  fs::path dir_;
};

TEST_F(CmdLzw, CompressThenDecompressGivesTheFileBack) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "payload line " + std::to_string(i % 97) + "\r\n";
  Write("in.txt", text);
  ASSERT_EQ(Run("compress in.txt packed.lzw"), 0) << Read("stderr.txt");
  std::string packed = Read("packed.lzw");
  EXPECT_LT(packed.size(), text.size() / 3);
  lzw::tabyte want = lzw::Compress(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  EXPECT_EQ(packed, std::string(want.begin(), want.end())) << "the tool writes Compress's stream";
  ASSERT_EQ(Run("decompress packed.lzw out.txt"), 0) << Read("stderr.txt");
  EXPECT_EQ(Read("out.txt"), text);
}

TEST_F(CmdLzw, DashIsStandardInputAndOutput) {
  Write("in.txt", "abababab");
  ASSERT_EQ(Run("compress - - <in.txt >packed.lzw"), 0) << Read("stderr.txt");
  EXPECT_EQ(Read("packed.lzw"), std::string("\x00\xC3\x88\x11\x48\x50\x4C\x40", 8));
  ASSERT_EQ(Run("decompress - - <packed.lzw >out.txt"), 0) << Read("stderr.txt");
  EXPECT_EQ(Read("out.txt"), "abababab");
}

TEST_F(CmdLzw, EmptyFileGivesEmptyStreamAndBack) {
  Write("empty", "");
  ASSERT_EQ(Run("compress empty packed.lzw"), 0);
  EXPECT_EQ(Read("packed.lzw"), "");
  ASSERT_EQ(Run("decompress packed.lzw out"), 0);
  EXPECT_TRUE(fs::exists(Path("out")));
  EXPECT_EQ(Read("out"), "");
}

TEST_F(CmdLzw, DamagedStreamIsRefusedWithWhatAndWhere) {
  struct Case {
    const char* name;
    std::string stream;
    std::string wantMessage;
  } cases[] = {
      // "abababab" without its last byte: the end code is cut off.
      {"truncated", std::string("\x00\xC3\x88\x11\x48\x50\x4C", 7),
       "damaged stream: stream ends without an end code at byte offset 7"},
      // clear, 'a', then 300 while the next free code is 258.
      {"code above NextCode", std::string("\x00\xC3\xB0\x0C\x08", 5),
       "damaged stream: code 300 above the next free code 258 at byte offset 2"},
  };
  for (const Case& c : cases) {
    Write("bad.lzw", c.stream);
    fs::remove(Path("out"));
    EXPECT_EQ(Run("decompress bad.lzw out"), 1) << c.name;
    EXPECT_FALSE(fs::exists(Path("out"))) << c.name << ": an output file was left";
    std::string err = Read("stderr.txt");
    EXPECT_NE(err.find(c.wantMessage), std::string::npos) << c.name << ": have '" << err << "', want '"
                                                           << c.wantMessage << "'";
    EXPECT_EQ(Run("decompress - - <bad.lzw >stdout.bin"), 1) << c.name;
    EXPECT_EQ(Read("stdout.bin"), "") << c.name;
  }
}

TEST_F(CmdLzw, BadArgumentsAndMissingInput) {
  EXPECT_EQ(Run("compress onlyone"), 2);
  EXPECT_EQ(Run("decompress a b c"), 2);
  EXPECT_EQ(Run("compress missing.bin out"), 1);
  EXPECT_NE(Read("stderr.txt").find("cannot open 'missing.bin'"), std::string::npos) << Read("stderr.txt");
  EXPECT_FALSE(fs::exists(Path("out")));
}

}  // namespace
