// mkinstall compress / decompress, run as the packager runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lzma/lzma.h"
#include "lzma_pack.h"
#include "lzw/lzw.h"

namespace {

namespace fs = std::filesystem;

// Runs the built mkinstall program through a shell, in a scratch folder for each test, and judges
// it by exit status, output files and standard error. A test puts its input down with Write,
// starts the tool with Run and fetches the results with Read. Compressed output is held against
// the library's own stream or fixed bytes, then unpacked and compared with the input. The refusals
// expect status 1 for a damaged stream or missing input and 2 for bad arguments, and where the
// input is at fault, that no output file is left.
class CmdLzw : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() /
           ("cmd_lzw_test." + std::to_string(::getpid()) + "." +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  void Write(const std::string& name, const std::string& data) {
    // Binary mode keeps CR LF as it stands. The temporary stream closes at the end of the
    // statement, so the bytes are on disk before Run starts the tool.
    std::ofstream(Path(name), std::ios::binary) << data;
  }
  std::string Read(const std::string& name) const {
    // A file that cannot be opened reads as an empty string, so a test that expects "" must ask
    // separately whether the file exists.
    std::ifstream f(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  // Runs mkinstall with a shell command line tail; returns the exit status.
  int Run(const std::string& args) {
    // The tail goes in unquoted so that a test can use < and > in it. The redirection belongs to
    // mkinstall alone and, after the cd, lands in the scratch folder; each run overwrites the
    // stderr.txt of the one before.
    std::string cmd = "cd '" + dir_.string() + "' && '" MKINSTALL "' " + args + " 2>stderr.txt";
    int rc = std::system(cmd.c_str());
    // system() gives a wait status, not the exit code. A shell that did not exit normally becomes
    // -1, which no expected status equals.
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
  // Calling the library on the same bytes pins the exact stream, which a round trip alone would
  // not.
  lzw::tabyte want = lzw::Compress(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  EXPECT_EQ(packed, std::string(want.begin(), want.end())) << "the tool writes Compress's stream";
  ASSERT_EQ(Run("decompress packed.lzw out.txt"), 0) << Read("stderr.txt");
  EXPECT_EQ(Read("out.txt"), text);
}

TEST_F(CmdLzw, DashIsStandardInputAndOutput) {
  Write("in.txt", "abababab");
  ASSERT_EQ(Run("compress - - <in.txt >packed.lzw"), 0) << Read("stderr.txt");
  // The length is given because the stream begins with a zero byte, where a plain C string would
  // end.
  EXPECT_EQ(Read("packed.lzw"), std::string("\x00\xC3\x88\x11\x48\x50\x4C\x40", 8));
  ASSERT_EQ(Run("decompress - - <packed.lzw >out.txt"), 0) << Read("stderr.txt");
  EXPECT_EQ(Read("out.txt"), "abababab");
}

TEST_F(CmdLzw, EmptyFileGivesEmptyStreamAndBack) {
  Write("empty", "");
  ASSERT_EQ(Run("compress empty packed.lzw"), 0);
  EXPECT_EQ(Read("packed.lzw"), "");
  ASSERT_EQ(Run("decompress packed.lzw out"), 0);
  // Asked first, since Read would give "" for a missing file too.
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
    // Clears what an earlier case may have left, so that a file found afterwards is this case's
    // own.
    fs::remove(Path("out"));
    EXPECT_EQ(Run("decompress bad.lzw out"), 1) << c.name;
    EXPECT_FALSE(fs::exists(Path("out"))) << c.name << ": an output file was left";
    // Read before the second run below, which overwrites stderr.txt.
    std::string err = Read("stderr.txt");
    EXPECT_NE(err.find(c.wantMessage), std::string::npos) << c.name << ": have '" << err << "', want '"
                                                           << c.wantMessage << "'";
    // Bytes sent to standard output cannot be taken back, so the damage must be found before the
    // first one is written.
    EXPECT_EQ(Run("decompress - - <bad.lzw >stdout.bin"), 1) << c.name;
    EXPECT_EQ(Read("stdout.bin"), "") << c.name;
  }
}

// --method lzma: the stream build stores, which the installer's decoder
// and xz's .lzma reader both take; a program goes through the x86 filter
// where that makes it smaller.
TEST_F(CmdLzw, LzmaMethodRoundTripsAndWritesBuildsStream) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "payload line " + std::to_string(i % 97) + "\r\n";
  Write("in.txt", text);
  ASSERT_EQ(Run("compress --method lzma in.txt packed.lzma"), 0) << Read("stderr.txt");
  const std::string packed = Read("packed.lzma");
  const std::vector<uint8_t> want =
      tools::LzmaPack(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  EXPECT_EQ(packed, std::string(want.begin(), want.end()));
  ASSERT_EQ(Run("decompress --method lzma packed.lzma out.txt"), 0) << Read("stderr.txt");
  EXPECT_EQ(Read("out.txt"), text);
  // tail -c +2 starts at the second byte and so drops the filter byte. The test needs tail and xz
  // on the path; the pipeline's status is that of xz.
  const std::string xz =
      "cd '" + dir_.string() + "' && tail -c +2 packed.lzma | xz --format=lzma -dc >xz.txt";
  ASSERT_EQ(std::system(xz.c_str()), 0);
  EXPECT_EQ(Read("xz.txt"), text) << "xz reads the stream after its filter byte";

  // A 32-bit program of calls to a few functions: the filter pays.
  std::string pe(4096, '\0');
  // The little-endian field at 0x3C says where the PE signature lies: 0x40, its upper three bytes
  // already zero.
  pe[0] = 'M', pe[1] = 'Z', pe[0x3C] = 0x40;
  pe.replace(0x40, 4, std::string("PE\0\0", 4));
  for (uint32_t at = 0x200; at + 5 <= pe.size(); at += 5) {
    // A call holds its target less the address of the next instruction. At 0x200 the target is
    // 0x180, so rel is 0x180 - 0x205, which wraps to 0xFFFFFF7B. Steps of five bytes go through
    // the targets 0x180, 0x140 and 0x100 in turn; the filter makes these absolute, so they repeat
    // where the relative values do not.
    const uint32_t rel = 0x100 + (at % 3) * 0x40 - (at + 5);
    pe[at] = '\xE8';
    for (int b = 0; b < 4; ++b) pe[at + 1 + b] = static_cast<char>(rel >> (8 * b));
  }
  Write("prog.exe", pe);
  ASSERT_EQ(Run("compress --method lzma prog.exe prog.lzma"), 0) << Read("stderr.txt");
  EXPECT_EQ(Read("prog.lzma")[0], lzma::kFilterX86);
  ASSERT_EQ(Run("decompress --method lzma prog.lzma prog.out"), 0) << Read("stderr.txt");
  EXPECT_EQ(Read("prog.out"), pe);
}

TEST_F(CmdLzw, DamagedLzmaStreamIsRefusedWithWhatAndWhere) {
  const std::string text(3000, 'q');
  const std::vector<uint8_t> good =
      tools::LzmaPack(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::string cut(good.begin(), good.end() - 1);
  std::string filter(good.begin(), good.end());
  // Only the first byte changes, so the rest of the stream gives no other ground for refusal.
  filter[0] = 7;
  struct Case {
    const char* name;
    std::string stream;
    std::string wantMessage;
  } cases[] = {
      {"cut short", cut, "damaged stream: stream cut short at byte offset " + std::to_string(cut.size())},
      {"unknown filter", filter, "damaged stream: unknown filter 7 at byte offset 0"},
  };
  for (const Case& c : cases) {
    Write("bad.lzma", c.stream);
    fs::remove(Path("out"));
    EXPECT_EQ(Run("decompress --method lzma bad.lzma out"), 1) << c.name;
    EXPECT_FALSE(fs::exists(Path("out"))) << c.name << ": an output file was left";
    const std::string err = Read("stderr.txt");
    EXPECT_NE(err.find(c.wantMessage), std::string::npos)
        << c.name << ": have '" << err << "', want '" << c.wantMessage << "'";
  }
}

TEST_F(CmdLzw, BadArgumentsAndMissingInput) {
  // None of the named files exist, so 2 rather than 1 shows that the arguments were refused before
  // a missing input was.
  EXPECT_EQ(Run("compress onlyone"), 2);
  EXPECT_EQ(Run("decompress a b c"), 2);
  EXPECT_EQ(Run("compress --method raw a b"), 2);
  EXPECT_EQ(Run("decompress --method zip a b"), 2);
  EXPECT_EQ(Run("compress a b --method"), 2);
  EXPECT_EQ(Run("compress missing.bin out"), 1);
  EXPECT_NE(Read("stderr.txt").find("cannot open 'missing.bin'"), std::string::npos) << Read("stderr.txt");
  EXPECT_FALSE(fs::exists(Path("out")));
}

}  // namespace
