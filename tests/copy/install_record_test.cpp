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
using copy::RecordEntry;

// Each accepted text starts with exactly this line, CRLF included. The cases with a 2 in place of
// the 1, and with LF alone, are refused.
const std::string kHead = "install record 1\r\n";

TEST(InstallRecord, ParsesOrRefuses) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> want;  // the record compacted; nullopt: refused
  };
  // A last line without its CRLF is dropped and the rest is kept, while a complete line that is
  // malformed makes the whole text refused.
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
    InstallRecord r;
    // A wrong verdict ends the test here, so FormatRecord is not compared for a record whose parse
    // went wrong.
    ASSERT_EQ(copy::ParseRecord(c.text, r), c.want.has_value()) << c.name;
    if (c.want) {
      EXPECT_EQ(copy::FormatRecord(r), *c.want) << c.name;
    }
  }
}

// Entries are compared whole, so the fields a kind does not use must hold what parsing leaves in
// them: zero size and CRC, and no target.
RecordEntry Folder(const std::string& path) { return {RecordEntry::Folder, 0, 0, path, ""}; }
RecordEntry File(uint64_t size, uint32_t crc, const std::string& path) {
  return {RecordEntry::File, size, crc, path, ""};
}
RecordEntry Link(const std::string& path, const std::string& target) {
  return {RecordEntry::Link, 0, 0, path, target};
}

// Eight calls of Add leave five entries. The second folder, the second a.txt and the second link
// each take the slot of the first, with the new spelling and values. The last folder has the path
// of a file but stays apart, because the kind is part of what identifies an entry.
TEST(InstallRecord, OneEntryPerKindAndPathAndTheSizesAdded) {
  InstallRecord r;
  for (const RecordEntry& e :
       {Folder("c:\\p"), File(10, 1, "c:\\p\\a.txt"), File(20, 2, "c:\\p\\b.txt"),
        Link("c:\\d\\n.lnk", "c:\\p\\a.txt"), Folder("C:\\P"), File(30, 3, "C:\\P\\A.TXT"),
        Link("c:\\d\\N.lnk", "c:\\p\\b.txt"), Folder("c:\\p\\a.txt")})
    r.Add(e);
  const std::vector<RecordEntry> want = {Folder("C:\\P"), File(30, 3, "C:\\P\\A.TXT"),
                                         File(20, 2, "c:\\p\\b.txt"),
                                         Link("c:\\d\\N.lnk", "c:\\p\\b.txt"),
                                         Folder("c:\\p\\a.txt")};
  EXPECT_EQ(r.entries, want);
  // The replaced a.txt no longer counts: 30 + 20 is 50, where adding without taking the old 10 off
  // would give 60.
  EXPECT_EQ(r.TotalSize(), 50u);
  // Writing the record and reading it back must lose neither an entry, its order nor its spelling.
  InstallRecord again;
  ASSERT_TRUE(copy::ParseRecord(copy::FormatRecord(r), again));
  EXPECT_EQ(again.entries, want);
}

// Enough paths to grow the index many times over: each given again in
// another case (and with doubled backslashes) replaces its own entry in
// place, and a folder of the same path stays an entry of its own.
TEST(InstallRecord, ManyPathsEachFoundAgain) {
  InstallRecord r;
  const int n = 3000;
  // For i = 38 this gives c:\prog\d1\f38.dat, and with upper C:\PROG\\D1\F38.dat, since 38 % 37 is
  // 1.
  auto path = [](int i, bool upper) {
    return std::string(upper ? "C:\\PROG\\\\D" : "c:\\prog\\d") + std::to_string(i % 37) + "\\" +
           (upper ? "F" : "f") + std::to_string(i) + ".dat";
  };
  for (int i = 0; i < n; ++i) r.Add(File(i, 1, path(i, false)));
  // Going backwards makes the order telling: an Add that removed the old entry and appended the
  // new one would leave the list reversed.
  for (int i = n; i-- > 0;) r.Add(File(i + 1, 2, path(i, true)));
  r.Add(Folder(path(7, false)));
  // The 3000 files plus the folder, which shares its path with file 7 and must not replace it.
  ASSERT_EQ(r.entries.size(), size_t(n) + 1);
  for (int i = 0; i < n; ++i) ASSERT_EQ(r.entries[i], File(i + 1, 2, path(i, true))) << i;
  EXPECT_EQ(r.entries[n], Folder(path(7, false)));
  // The second round has sizes 1 to 3000, which add up to 4501500; the first round's 0 to 2999
  // would give 4498500. The folder adds nothing.
  EXPECT_EQ(r.TotalSize(), uint64_t(n) * (n + 1) / 2);
}

using testing_support::FakeFileSystem;
using Bytes = std::vector<unsigned char>;

// The fixture is itself the sink of the recording file system. The files and the record text last
// across calls of Run, so a second run meets what the first installed and its lines are appended.
struct RecordedCopy : copy::RecordSink {
  FakeFileSystem fs;
  std::string record;
  void Recorded(const RecordEntry& e) override { record += copy::RecordLine(e); }
  testing_support::RecordingProgress progress;
  std::map<std::string, Bytes> sources;

  // The default destination has a doubled backslash, while the lines expected in the record have
  // single ones. No payload is ever found, so the contents come from c:\src.
  void Run(const std::vector<script::TFileRec>& files, std::string dst = "c:\\p\\\\app") {
    copy::RecordingFileSystem recording(fs, *this);
    std::string src = "c:\\src";
    copy::CopyFilesWith(src, dst, files, progress, recording,
                        [](const std::string&) { return std::nullopt; });
  }
};

std::string FileLine(const Bytes& b, const std::string& path) {
  return copy::RecordLine(File(b.size(), copy::Crc32Of(b.data(), b.size()), path));
}

TEST(RecordingFileSystem, TellsEachMadeFolderAndEachFileInPlace) {
  RecordedCopy c;
  const Bytes a = {'a', 'b', 'c'}, b(3000, 'x'), old = {'o', 'l', 'd'};
  c.fs.AddFile("c:\\src\\a.txt", a);
  c.fs.AddFile("c:\\src\\b.bin", b);
  // Only c:\p exists beforehand, so the run has to make app and sub, and the record must name
  // these two and not c:\p.
  c.fs.AddDir("c:\\p");
  c.Run({{"a.txt", "sub\\a.txt", "", script::Packing::Stored},
         {"b.bin", "b.bin", "", script::Packing::Stored}});
  // Once more over the files now there: each goes through a temporary
  // file and its Replace, and no folder is made again.
  c.Run({{"a.txt", "sub\\a.txt", "", script::Packing::Stored}});
  const std::string want = copy::RecordLine(Folder("c:\\p\\app")) +
                           copy::RecordLine(Folder("c:\\p\\app\\sub")) +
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
    // The destination folder is there already, so no folder line is due and the record must stay
    // entirely empty.
    c.fs.AddDir("c:\\p\\app");
    if (k.existing) c.fs.AddFile("c:\\p\\app\\a.txt", {'o'});
    // The failure is set for the path with the doubled backslash, as Run's default destination
    // spells it.
    c.fs.failures.push_back({k.op, "c:\\p\\\\app\\a.txt", "disk full"});
    EXPECT_THROW(c.Run({{"a.txt", "a.txt", "", script::Packing::Stored}}), copy::FileError) << k.name;
    EXPECT_EQ(c.record, "") << k.name;
  }
}

}  // namespace
