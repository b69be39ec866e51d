// Solid blocks: the splitter on its own, then the copy engine installing
// a block made by the packager's own encoder, refusing lines out of place
// and never putting a member in place whose bytes do not match.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "copy/copy_errors.h"
#include "copy/copy_texts.h"
#include "copy/digest.h"
#include "copy/engine.h"
#include "copy/solid.h"
#include "fake_file_system.h"
#include "lzma_pack.h"
#include "recording_progress.h"

namespace {

using copy::SolidMember;
using script::TFileRec;
using testing_support::FakeFileSystem;
using testing_support::RecordingProgress;
using Bytes = std::vector<unsigned char>;

constexpr script::Packing kLzma = script::Packing::Lzma;

// The seed fixes the bytes, so each run of the tests sees the same contents. With only the letters
// a to f they compress well.
Bytes Sample(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(size);
  for (auto& c : b) c = static_cast<unsigned char>('a' + rng() % 6);
  return b;
}

// A member as a test wants it installed. Without a modified time the installed file is expected to
// carry the file system's own current time.
struct File {
  std::string dst;
  Bytes bytes;
  std::optional<int64_t> modified;
};

// The entries stand in the order of the files, which is how the splitter assigns the bytes that
// follow. Tests alter a copy of this table to describe a member wrongly.
std::vector<SolidMember> TableOf(const std::vector<File>& files) {
  std::vector<SolidMember> t;
  for (const File& f : files)
    t.push_back({f.bytes.size(), copy::Crc32Of(f.bytes.data(), f.bytes.size()), f.modified, f.dst});
  return t;
}

// The block's decoded bytes: the table, then the files.
Bytes Decoded(const std::vector<SolidMember>& table, const std::vector<File>& files) {
  // The table is passed apart from the files, so that a test can put a false table before true
  // contents.
  const std::string t = copy::FormatSolidTable(table);
  Bytes all(t.begin(), t.end());
  for (const File& f : files) all.insert(all.end(), f.bytes.begin(), f.bytes.end());
  return all;
}

// The stream as mkinstall build --solid stores it.
Bytes Block(const Bytes& decoded) {
  tools::LzmaSettings s;
  s.solid = true;
  return tools::LzmaPack(decoded.data(), decoded.size(), s);
}

// Keeps what the splitter tells: the bytes of each member joined again, and the ends in the order
// they came.
class Recording : public copy::SolidSplitter::Members {
 public:
  void Table(const std::vector<SolidMember>& members) override { count = members.size(); }
  void Write(size_t index, const uint8_t* data, size_t size) override {
    got.resize(std::max(got.size(), index + 1));
    // A member may arrive in many pieces, so each is appended to what came before.
    got[index].insert(got[index].end(), data, data + size);
  }
  void End(size_t index, bool crcMatches) override {
    // An empty member may get no Write at all; growing here too gives it its slot in got.
    got.resize(std::max(got.size(), index + 1));
    ends.push_back(std::to_string(index) + (crcMatches ? " ok" : " bad"));
  }
  size_t count = 0;
  std::vector<Bytes> got;
  std::vector<std::string> ends;
};

// The members cover the edges: one larger than a 65536-byte piece, an empty one without a date in
// the middle, and destinations with and without a leading backslash.
const std::vector<File> kFiles = {
    {"\\bin\\a.dll", Sample(70000, 1), 1234567890},
    {"\\bin\\empty.txt", {}, std::nullopt},
    {"b.dll", Sample(150000, 2), 1300000000},
};

TEST(SolidSplitter, SplitsAnyPiecesIntoTheMembersAndTellsEachEnd) {
  const Bytes decoded = Decoded(TableOf(kFiles), kFiles);
  // Pieces of 1 byte cut each field of the table apart, 7 falls across field and member borders,
  // and the whole size brings the table and all three members in a single Write.
  for (size_t piece : {size_t{1}, size_t{7}, size_t{65536}, decoded.size()}) {
    Recording r;
    copy::SolidSplitter split(r);
    for (size_t at = 0; at < decoded.size(); at += piece)
      split.Write(decoded.data() + at, std::min(piece, decoded.size() - at));
    EXPECT_EQ(split.Finish(), copy::SolidSplitter::Fault::None) << piece;
    ASSERT_EQ(r.got.size(), 3u) << piece;
    for (size_t k = 0; k < 3; ++k) EXPECT_TRUE(r.got[k] == kFiles[k].bytes) << piece << " " << k;
    // The empty member must have its end told too, in its turn between its neighbours.
    EXPECT_EQ(r.ends, (std::vector<std::string>{"0 ok", "1 ok", "2 ok"})) << piece;
  }
}

TEST(SolidSplitter, AWrongCrcAShortBlockAndExtraBytesAreTold) {
  std::vector<SolidMember> table = TableOf(kFiles);
  // Only the described CRC changes, not the bytes, so the splitter has to reach the end of member
  // 2 before it can tell.
  table[2].crc ^= 1;
  Bytes decoded = Decoded(table, kFiles);
  {
    Recording r;
    copy::SolidSplitter split(r);
    split.Write(decoded.data(), decoded.size());
    EXPECT_EQ(r.ends.back(), "2 bad");
  }
  struct Case {
    const char* name;
    Bytes bytes;
    copy::SolidSplitter::Fault want;
  };
  const Bytes good = Decoded(TableOf(kFiles), kFiles);
  Bytes longer = good;
  longer.push_back('x');
  Bytes hugeTable = good;
  // The length fills the first four bytes, lowest first, so byte 3 is the highest and makes it at
  // least 0x7F000000, over two thousand million.
  hugeTable[3] = 0x7F;  // a table length far above the limit
  Bytes badFlag = good;
  // The offset is 20: two fields of four bytes, then the member's size in eight and its CRC in
  // four. The cut after 10 bytes below therefore falls inside the table.
  badFlag[4 + 4 + 8 + 4] = 2;  // the first member's flag byte
  const Case cases[] = {
      {"cut in the table", Bytes(good.begin(), good.begin() + 10),
       copy::SolidSplitter::Fault::CutShort},
      {"cut in a member", Bytes(good.begin(), good.end() - 1),
       copy::SolidSplitter::Fault::CutShort},
      {"a byte after the last member", longer, copy::SolidSplitter::Fault::Overlong},
      {"table too long", hugeTable, copy::SolidSplitter::Fault::Table},
      {"unknown flag", badFlag, copy::SolidSplitter::Fault::Table},
  };
  for (const Case& c : cases) {
    Recording r;
    copy::SolidSplitter split(r);
    split.Write(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(split.Finish(), c.want) << c.name;
  }
}

// A small installation in memory. Tests fill payloads through Store, add the lines to files and
// then call Run or RunFailing.
struct Env {
  FakeFileSystem fs;
  RecordingProgress progress;
  std::map<std::string, Bytes> payloads;
  std::vector<TFileRec> files;
  std::string src = "d:\\s", dst = "c:\\t";

  Env() {
    fs.AddDir("c:\\t");
    fs.AddDir("d:\\s");
  }
  // The payload and its line in the table of digests.
  void Store(const std::string& name, const Bytes& bytes) {
    payloads[name] = bytes;
    // The digests are rebuilt from all payloads at each call, so several stores may follow in any
    // order. The table itself is left out, as it cannot hold its own digest. A payload changed
    // directly in the map afterwards no longer matches its digest.
    std::map<std::string, copy::Digest> d;
    for (const auto& [n, b] : payloads)
      if (n != copy::kDigestResource)
        d[n] = {copy::Crc32Of(b.data(), b.size()), b.size(), std::nullopt};
    const std::string t = copy::FormatDigests(d);
    payloads[copy::kDigestResource] = Bytes(t.begin(), t.end());
  }
  // Returns the message of the expected error. Another type of exception passes through and fails
  // the test; a run without an error is reported and gives an empty message, so the searches in it
  // fail as well.
  std::string RunFailing() {
    try {
      Run();
    } catch (const install::Error& e) {
      return e.what();
    }
    ADD_FAILURE() << "no error thrown";
    return "";
  }
  void Run() {
    copy::CopyFilesWith(src, dst, files, progress, fs,
                        [this](const std::string& n) -> std::optional<copy::Payload> {
                          auto it = payloads.find(n);
                          if (it == payloads.end()) return std::nullopt;
                          // This points into the map without a copy, so payloads must not change
                          // while the copy runs.
                          return copy::Payload{it->second.data(), it->second.size()};
                        });
  }
};

// The source name plays no part, because a member's bytes come from the resource SOLID1. Lines of
// one block share that resource and the LZMA packing, and differ only in their destination.
TFileRec Member(const std::string& dst) { return TFileRec{"ignored", dst, "SOLID1", kLzma}; }

TEST(CopyFilesSolid, MembersAreSplitIntoTheirFilesWithTheirDates) {
  Env e;
  e.Store("SOLID1", Block(Decoded(TableOf(kFiles), kFiles)));
  e.Store("PLAIN", Sample(100, 3));
  e.files = {TFileRec{"p", "first.txt", "PLAIN", script::Packing::Stored}};
  for (const File& f : kFiles) e.files.push_back(Member(f.dst));
  // A plain file on each side of the block shows that the engine enters and leaves it correctly.
  // The lines are 1 + 3 + 1, hence the five steps in the log below.
  e.files.push_back(TFileRec{"p", "last.txt", "PLAIN", script::Packing::Stored});
  e.Run();
  for (const File& f : kFiles) {
    EXPECT_TRUE(e.fs.Get("c:\\t\\" + f.dst) == f.bytes) << f.dst;
    // The first and third members get the date from the table, converted to ticks; empty.txt has
    // none and must show the time of the fake file system.
    EXPECT_EQ(e.fs.TimeOf("c:\\t\\" + f.dst),
              f.modified ? copy::TicksFromUnixSeconds(*f.modified) : FakeFileSystem::kNow)
        << f.dst;
  }
  EXPECT_TRUE(e.fs.Has("c:\\t\\last.txt"));
  EXPECT_EQ(e.fs.TempFilesLeft(), 0u);
  EXPECT_EQ(e.progress.log, (std::vector<std::string>{"begin 5", "done 1", "done 2", "done 3",
                                                      "done 4", "done 5", "end"}));
  ASSERT_EQ(e.progress.wrote.size(), 5u);
  // Index 3 is b.dll, after first.txt and two members. The size told is that of the unpacked file,
  // not a share of the block.
  EXPECT_EQ(e.progress.wrote[3], (std::pair<std::string, uint64_t>{"c:\\t\\b.dll", 150000}));
}

// The table describes a member otherwise than its bytes are (the block
// and its digest agree): the members before it are in place, it and those
// after it are not, and the message names its file.
TEST(CopyFilesSolid, AMemberNotMatchingItsCrcIsNotPutInPlace) {
  std::vector<SolidMember> table = TableOf(kFiles);
  table[2].crc ^= 0x10;
  Env e;
  // Five bytes unlike the member's, so that any overwriting of the old file would show.
  e.fs.AddFile("c:\\t\\b.dll", Bytes(5, 'o'));  // the file it would have replaced
  e.Store("SOLID1", Block(Decoded(table, kFiles)));
  for (const File& f : kFiles) e.files.push_back(Member(f.dst));
  const std::string message = e.RunFailing();
  EXPECT_NE(message.find("c:\\t\\b.dll"), std::string::npos) << message;
  EXPECT_NE(message.find("SOLID1"), std::string::npos) << message;
  EXPECT_NE(message.find(copy::kDigestMismatch), std::string::npos) << message;
  // A failure does not take back the members already finished.
  EXPECT_TRUE(e.fs.Get("c:\\t\\bin\\a.dll") == kFiles[0].bytes);
  EXPECT_TRUE(e.fs.Get("c:\\t\\b.dll") == Bytes(5, 'o'));
  EXPECT_EQ(e.fs.TempFilesLeft(), 0u);
}

// Flipped bits in the stored block: refused, and whatever is in place
// is exactly a member's bytes.
TEST(CopyFilesSolid, ADamagedBlockPutsNoWrongFileInPlace) {
  const Bytes block = Block(Decoded(TableOf(kFiles), kFiles));
  // The flipped bit lies near the start, at a third, in the middle or near the end, so the damage
  // meets the decoder at different stages.
  for (size_t at : {size_t{20}, block.size() / 3, block.size() / 2, block.size() - 2}) {
    for (bool withTable : {true, false}) {
      Env e;
      Bytes damaged = block;
      // The digest is taken from the undamaged block, and the damaged one then goes into the map
      // past Store. Without this step there is no digest table, and the damage has to be noticed
      // while the block is decoded and split. Both ways must end in the same message.
      if (withTable) e.Store("SOLID1", block);
      damaged[at] ^= 0x04;
      e.payloads["SOLID1"] = damaged;
      for (const File& f : kFiles) e.files.push_back(Member(f.dst));
      const std::string message = e.RunFailing();
      EXPECT_NE(message.find(copy::kPayloadDamaged), std::string::npos) << at << " " << message;
      // How far the copy gets before the fault depends on where it lies, so a member may be
      // missing; one that is present must be complete and exact.
      for (const File& f : kFiles)
        if (e.fs.Has("c:\\t\\" + f.dst)) {
          EXPECT_TRUE(e.fs.Get("c:\\t\\" + f.dst) == f.bytes) << at;
        }
      EXPECT_EQ(e.fs.TempFilesLeft(), 0u) << at;
    }
  }
}

// Lines that would take the block's bytes for other files: refused
// before anything is written, naming the resource and a line.
TEST(CopyFilesSolid, LinesOutOfPlaceAreRefusedBeforeAnythingIsWritten) {
  // The block itself is good in each case, so only the arrangement of the lines can be the reason
  // for the refusal.
  const Bytes block = Block(Decoded(TableOf(kFiles), kFiles));
  const TFileRec other{"p", "other.txt", "PLAIN", script::Packing::Stored};
  struct Case {
    const char* name;
    std::vector<TFileRec> files;
    std::string wantNamed;
  };
  // The line named depends on the fault: the first one after the gap when lines are apart, the
  // last one present when one is short, and the surplus one when there are too many.
  const Case cases[] = {
      {"apart",
       {Member(kFiles[0].dst), Member(kFiles[1].dst), other, Member(kFiles[2].dst)},
       "b.dll"},
      {"out of order",
       {Member(kFiles[1].dst), Member(kFiles[0].dst), Member(kFiles[2].dst)},
       "empty.txt"},
      {"one line short", {Member(kFiles[0].dst), Member(kFiles[1].dst)}, "empty.txt"},
      {"one line more",
       {Member(kFiles[0].dst), Member(kFiles[1].dst), Member(kFiles[2].dst), Member("x.dll")},
       "x.dll"},
      {"named stored as well",
       {Member(kFiles[0].dst), Member(kFiles[1].dst), Member(kFiles[2].dst),
        TFileRec{"p", "raw.bin", "SOLID1", script::Packing::Stored}},
       "raw.bin"},
      {"a member with another method",
       {Member(kFiles[0].dst), TFileRec{"p", kFiles[1].dst, "SOLID1", script::Packing::Lzw},
        Member(kFiles[2].dst)},
       "empty.txt"},
      // After a file that would be written first.
      {"one line alone", {other, Member(kFiles[0].dst)}, "a.dll"},
      {"one line short after a file", {other, Member(kFiles[0].dst), Member(kFiles[1].dst)},
       "empty.txt"},
      {"named stored alone", {other, TFileRec{"p", "raw.bin", "SOLID1", script::Packing::Stored}},
       "raw.bin"},
      {"named lzw alone", {other, TFileRec{"p", "raw.bin", "SOLID1", script::Packing::Lzw}},
       "raw.bin"},
  };
  for (const Case& c : cases) {
    Env e;
    // Both payloads get matching digests, which keeps a digest fault from hiding the one looked
    // for.
    e.Store("SOLID1", block);
    e.Store("PLAIN", Sample(10, 4));
    e.files = c.files;
    const std::string message = e.RunFailing();
    EXPECT_NE(message.find(copy::kSolidMisplaced), std::string::npos) << c.name << ": " << message;
    EXPECT_NE(message.find("SOLID1"), std::string::npos) << c.name << ": " << message;
    EXPECT_NE(message.find(c.wantNamed), std::string::npos) << c.name << ": " << message;
    // The list covers the destinations of all cases, so a correct line such as other.txt is
    // checked too: it must not be written before the refusal.
    for (const char* name :
         {"bin\\a.dll", "bin\\empty.txt", "b.dll", "other.txt", "x.dll", "raw.bin"})
      EXPECT_FALSE(e.fs.Has(std::string("c:\\t\\") + name)) << c.name << ": " << name;
    EXPECT_EQ(e.fs.TempFilesLeft(), 0u) << c.name;
  }
}

// A file stored as it is whose first byte has the block's bit set is
// still a file: no member table reads from its bytes.
TEST(CopyFilesSolid, AStoredFileBeginningWithTheFlagIsNoBlock) {
  const Bytes block = Block(Decoded(TableOf(kFiles), kFiles));
  Bytes lookalike(block.begin(), block.begin() + 40);  // the header, cut before the table
  lookalike.push_back(0);
  Env e;
  e.Store("RAW", lookalike);
  e.files = {TFileRec{"p", "raw.bin", "RAW", script::Packing::Stored}};
  // Run must not throw here: the packing on the line is Stored, and that decides, not how the
  // payload begins.
  e.Run();
  EXPECT_TRUE(e.fs.Get("c:\\t\\raw.bin") == lookalike);
}

}  // namespace
