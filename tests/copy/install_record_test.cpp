// The install record: what parses and what is refused as damaged, one
// entry per path whatever its case, and the recording file system's lines
// for a real copy by the engine, including one that fails half way.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "copy/copy_errors.h"
#include "copy/digest.h"
#include "copy/engine.h"
#include "copy/install_record.h"
#include "copy/recording_file_system.h"
#include "fake_file_system.h"
#include "recording_progress.h"

namespace {

using copy::InstallRecord;
using copy::ParseRecord;
using copy::RecordedFile;
using copy::RecordedLink;

const std::string kHead = "install record 1\r\n";

TEST(InstallRecord, ParsesOrRefuses) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> want;  // the record compacted; nullopt: refused
  };
  const Case cases[] = {
      {"header alone", kHead, kHead},
      {"every kind of line",
       kHead + "key Acme\r\nfolder c:\\a\r\nfile 12 0a0B0c0d c:\\a\\x y.txt\r\nlink c:\\d\\A.lnk|c:\\a\\x y.txt\r\n",
       kHead + "key Acme\r\nfolder c:\\a\r\nfile 12 0a0b0c0d c:\\a\\x y.txt\r\nlink c:\\d\\A.lnk|c:\\a\\x y.txt\r\n"},
      {"a later line for a path wins, whatever its case",
       kHead + "file 1 00000001 c:\\A\\Б.txt\r\nfile 2 00000002 c:\\a\\b.txt\r\nfile 3 00000003 C:\\a\\\\б.TXT\r\n",
       kHead + "file 3 00000003 C:\\a\\\\б.TXT\r\nfile 2 00000002 c:\\a\\b.txt\r\n"},
      {"a folder twice is one", kHead + "folder c:\\a\r\nfolder C:\\A\r\n", kHead + "folder C:\\A\r\n"},
      {"a last line cut short is left out", kHead + "folder c:\\a\r\nfile 12 0000", kHead + "folder c:\\a\r\n"},
      {"the empty text", "", std::nullopt},
      {"another first line", "install record 2\r\n", std::nullopt},
      {"lines ending with LF alone", "install record 1\nfolder c:\\a\n", std::nullopt},
      {"an unknown line", kHead + "registry x\r\n", std::nullopt},
      {"a short CRC", kHead + "file 1 0001 c:\\a\r\n", std::nullopt},
      {"a CRC not hexadecimal", kHead + "file 1 0000000g c:\\a\r\n", std::nullopt},
      {"a size not a number", kHead + "file -1 00000000 c:\\a\r\n", std::nullopt},
      {"a file without a path", kHead + "file 1 00000000 \r\n", std::nullopt},
      {"a link without its target's bar", kHead + "link c:\\a.lnk\r\n", std::nullopt},
      {"an empty line", kHead + "\r\n", std::nullopt},
      {"a key without a name", kHead + "key \r\n", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<InstallRecord> r = ParseRecord(c.text);
    ASSERT_EQ(r.has_value(), c.want.has_value()) << c.name;
    if (r) {
      EXPECT_EQ(copy::FormatRecord(*r), *c.want) << c.name;
    }
  }
}

TEST(InstallRecord, MergeKeepsOneEntryPerPathAndAddsTheSizes) {
  InstallRecord old;
  old.key = "Acme";
  old.AddFolder("c:\\p");
  old.AddFile({10, 1, "c:\\p\\a.txt"});
  old.AddFile({20, 2, "c:\\p\\b.txt"});
  old.AddLink({"c:\\d\\n.lnk", "c:\\p\\a.txt"});
  InstallRecord again;
  again.AddFolder("C:\\P");
  again.AddFile({30, 3, "C:\\P\\A.TXT"});
  again.AddLink({"c:\\d\\N.lnk", "c:\\p\\b.txt"});
  old.Merge(again);
  EXPECT_EQ(old.key, "Acme");
  EXPECT_EQ(old.folders, std::vector<std::string>{"C:\\P"});
  EXPECT_EQ(old.files, (std::vector<RecordedFile>{{30, 3, "C:\\P\\A.TXT"}, {20, 2, "c:\\p\\b.txt"}}));
  EXPECT_EQ(old.links, (std::vector<RecordedLink>{{"c:\\d\\N.lnk", "c:\\p\\b.txt"}}));
  EXPECT_EQ(old.TotalSize(), 50u);
  EXPECT_EQ(ParseRecord(copy::FormatRecord(old))->files, old.files);
}

using testing_support::FakeFileSystem;
using Bytes = std::vector<unsigned char>;

struct RecordedCopy {
  FakeFileSystem fs;
  std::string record;
  testing_support::RecordingProgress progress;
  std::map<std::string, Bytes> sources;

  void Run(const std::vector<script::TFileRec>& files, std::string dst = "c:\\p\\\\app") {
    copy::RecordingFileSystem recording(fs, [this](const std::string& line) { record += line; });
    std::string src = "c:\\src";
    copy::CopyFilesWith(src, dst, files, progress, recording,
                        [](const std::string&) { return std::nullopt; });
  }
};

std::string FileLine(const Bytes& b, const std::string& path) {
  return copy::RecordFileLine({b.size(), copy::Crc32Of(b.data(), b.size()), path});
}

TEST(RecordingFileSystem, TellsEachMadeFolderAndEachFileInPlace) {
  RecordedCopy c;
  const Bytes a = {'a', 'b', 'c'}, b(3000, 'x'), old = {'o', 'l', 'd'};
  c.fs.AddFile("c:\\src\\a.txt", a);
  c.fs.AddFile("c:\\src\\b.bin", b);
  c.fs.AddDir("c:\\p");
  c.Run({{"a.txt", "sub\\a.txt", "", script::Packing::Stored},
         {"b.bin", "b.bin", "", script::Packing::Stored}});
  // Once more over the files now there: each goes through a temporary
  // file and its Replace, and no folder is made again.
  c.Run({{"a.txt", "sub\\a.txt", "", script::Packing::Stored}});
  const std::string want = copy::RecordFolderLine("c:\\p\\app") +
                           copy::RecordFolderLine("c:\\p\\app\\sub") +
                           FileLine(a, "c:\\p\\app\\sub\\a.txt") + FileLine(b, "c:\\p\\app\\b.bin") +
                           FileLine(a, "c:\\p\\app\\sub\\a.txt");
  EXPECT_EQ(c.record, want);
}

TEST(RecordingFileSystem, TellsNothingOfAFileThatFailed) {
  struct Case {
    const char* name;
    FakeFileSystem::Op op;
    bool existing;  // the destination is there already: a replace
  };
  const Case cases[] = {
      {"a new file's write", FakeFileSystem::Op::Write, false},
      {"a new file's close", FakeFileSystem::Op::Close, false},
      {"a replacement's write", FakeFileSystem::Op::Write, true},
      {"the replace", FakeFileSystem::Op::Replace, true},
  };
  for (const Case& k : cases) {
    RecordedCopy c;
    c.fs.AddFile("c:\\src\\a.txt", {'a'});
    c.fs.AddDir("c:\\p\\app");
    if (k.existing) c.fs.AddFile("c:\\p\\app\\a.txt", {'o'});
    c.fs.failures.push_back({k.op, "c:\\p\\\\app\\a.txt", "disk full"});
    EXPECT_THROW(c.Run({{"a.txt", "a.txt", "", script::Packing::Stored}}), copy::FileError) << k.name;
    EXPECT_EQ(c.record, "") << k.name;
  }
}

}  // namespace
