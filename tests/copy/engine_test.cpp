// The copy engine against an in-memory file system and a recording
// progress: order of work, folders, streaming, the progress told, and
// every failure leaving what was on disk as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "copy/copy_errors.h"
#include "copy/copy_texts.h"
#include "copy/digest.h"
#include "copy/engine.h"
#include "fake_file_system.h"
#include "lzw/lzw.h"
#include "recording_progress.h"

namespace {

using copy::CopyFilesWith;
using copy::Payload;
using script::InstallState;
using script::TFileRec;
using testing_support::FakeFileSystem;
using testing_support::RecordingProgress;
using Bytes = std::vector<unsigned char>;

Bytes Sample(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(size);
  // Text-like: a small alphabet, so that it compresses.
  for (auto& c : b) c = static_cast<unsigned char>('a' + rng() % 6);
  return b;
}

Bytes Packed(const Bytes& b) { return lzw::Compress(b.data(), b.size()); }

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A stream of the LZMA method and what it decodes to, made by liblzma
// (tests/lzma/make_streams.py): raw_x86_bcj goes through the x86 filter.
struct LzmaSample {
  Bytes stream, want;
};
LzmaSample Lzma(const char* name) {
  const auto dir = std::filesystem::path(INSTALL_SOURCE_DIR) / "tests" / "lzma" / "streams";
  auto read = [](const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
  };
  LzmaSample s{read(dir / (std::string(name) + ".lzma")), read(dir / (std::string(name) + ".want"))};
  EXPECT_FALSE(s.stream.empty() || s.want.empty()) << name;
  return s;
}

struct Env {
  FakeFileSystem fs;
  RecordingProgress progress;
  std::map<std::string, Bytes> payloads;
  InstallState st;

  copy::PayloadLookup Lookup() {
    return [this](const std::string& name) -> std::optional<Payload> {
      auto it = payloads.find(name);
      if (it == payloads.end()) return std::nullopt;
      return Payload{it->second.data(), it->second.size()};
    };
  }
  void Run() { CopyFilesWith(st.SrcDir, st.DstDir, st.FileList, progress, fs, Lookup()); }
  // Runs and returns the message of the install::Error it must throw.
  std::string RunFailing() {
    try {
      Run();
    } catch (const install::Error& e) {
      return e.what();
    }
    ADD_FAILURE() << "no error thrown";
    return "";
  }
};

// A refused entry between two good ones: the message names what it must,
// the old file keeps its bytes, no temporary file is left, the entry
// before it is in place and the one after it untouched.
void ExpectRefusedLosingNothing(Env& e, const std::vector<std::string>& wantInMessage,
                                const std::string& dst, const std::vector<unsigned char>& old,
                                const char* name) {
  const std::string message = e.RunFailing();
  for (const std::string& w : wantInMessage)
    EXPECT_NE(message.find(w), std::string::npos)
        << name << ": message \"" << message << "\" lacks \"" << w << "\"";
  EXPECT_TRUE(e.fs.Get(dst) == old) << name << ": the old file was changed";
  EXPECT_EQ(e.fs.TempFilesLeft(), 0u) << name;
  EXPECT_TRUE(e.fs.Has("c:\\t\\first.bin")) << name;
  EXPECT_FALSE(e.fs.Has("c:\\t\\after.bin")) << name;
}

constexpr script::Packing kLzw = script::Packing::Lzw;
constexpr script::Packing kStored = script::Packing::Stored;
constexpr script::Packing kLzma = script::Packing::Lzma;

TFileRec Res(const std::string& dst, const std::string& res, script::Packing packed) {
  return TFileRec{"ignored.bin", dst, res, packed};
}
TFileRec Src(const std::string& src, const std::string& dst, script::Packing packed) {
  return TFileRec{src, dst, "", packed};
}

TEST(CopyFiles, EmptyListStillMakesTheFolderAndTellsItsProgress) {
  Env e;
  e.fs.AddDir("c:");
  e.st.DstDir = "c:\\timoran";
  e.Run();
  EXPECT_EQ(e.st.DstDir, "c:\\timoran\\");
  EXPECT_TRUE(e.fs.DirectoryExists("c:\\timoran"));
  std::vector<std::string> want = {"begin 0", "end"};
  EXPECT_EQ(e.progress.log, want);
}

TEST(CopyFiles, FoldersGetTheirBackslashOnce) {
  struct Case {
    const char* name;
    std::string src, dst, wantSrc, wantDst;
  };
  const Case cases[] = {
      {"without", "data\\bin", "c:\\timoran", "data\\bin\\", "c:\\timoran\\"},
      {"with", "data\\bin\\", "c:\\timoran\\", "data\\bin\\", "c:\\timoran\\"},
      {"forward slash is no separator", "data/", "c:\\t/", "data/\\", "c:\\t/\\"},
      {"empty source folder stays empty", "", "c:\\t", "", "c:\\t\\"},
  };
  for (const Case& c : cases) {
    Env e;
    e.fs.AddDir("c:");
    e.st.SrcDir = c.src;
    e.st.DstDir = c.dst;
    e.Run();
    EXPECT_EQ(e.st.SrcDir, c.wantSrc) << c.name;
    EXPECT_EQ(e.st.DstDir, c.wantDst) << c.name;
  }
}

TEST(CopyFiles, FolderCreation) {
  struct Case {
    const char* name;
    std::string dst;
    std::vector<std::string> existing;
    bool wantError;
    std::vector<std::string> wantMade;
  };
  const Case cases[] = {
      {"absolute, all missing", "c:\\a\\b", {"c:"}, false, {"mkdir c:\\a", "mkdir c:\\a\\b"}},
      {"absolute, present", "c:\\a\\", {"c:", "c:\\a"}, false, {}},
      {"relative, first folder present", "timoran\\x", {"timoran"}, false, {"mkdir timoran\\x"}},
      {"relative, present", "timoran", {"timoran"}, false, {}},
      {"relative, first folder missing", "timoran", {}, true, {}},
      {"relative deeper, first folder missing", "timoran\\x", {}, true, {}},
      {"empty", "", {}, true, {}},
  };
  for (const Case& c : cases) {
    Env e;
    for (const std::string& d : c.existing) e.fs.AddDir(d);
    e.st.DstDir = c.dst;
    e.st.FileList.push_back(Res("a.txt", "A", kStored));
    e.payloads["A"] = Bytes{'x'};
    if (c.wantError) {
      // Named as asked for, with its backslash, and the system's reason.
      const std::string named = c.dst.empty() ? "\"\"" : c.dst + "\\";
      EXPECT_EQ(e.RunFailing(), "не удалось создать папку " + named + ": path not found") << c.name;
      // Refused before the progress begins: nothing copied.
      EXPECT_TRUE(e.progress.log.empty()) << c.name;
      EXPECT_TRUE(e.fs.files.empty()) << c.name;
    } else {
      e.Run();
      std::vector<std::string> made;
      for (const std::string& l : e.fs.log)
        if (l.rfind("mkdir ", 0) == 0) made.push_back(l);
      EXPECT_EQ(made, c.wantMade) << c.name;
      EXPECT_TRUE(e.fs.Has(e.st.DstDir + "a.txt")) << c.name;
    }
  }
}

TEST(CopyFiles, PlainCopiesStreamInMillionByteReads) {
  struct Case {
    const char* name;
    size_t size;
    std::vector<std::string> wantReads;
  };
  const Case cases[] = {
      {"empty", 0, {"0"}},
      {"exactly one chunk", 1000000, {"1000000", "0"}},
      {"two and a half chunks", 2500000, {"1000000", "1000000", "500000"}},
  };
  for (const Case& c : cases) {
    Env e;
    e.fs.AddDir("c:");
    Bytes data = Sample(c.size, 7);
    e.fs.AddFile("d:\\src\\f.bin", data);
    e.st.SrcDir = "d:\\src";
    e.st.DstDir = "c:\\t";
    e.st.FileList.push_back(Src("f.bin", "f.bin", kStored));
    e.Run();
    EXPECT_EQ(e.fs.ReadsOf("d:\\src\\f.bin"), c.wantReads) << c.name;
    ASSERT_TRUE(e.fs.Has("c:\\t\\f.bin")) << c.name;
    EXPECT_TRUE(e.fs.Get("c:\\t\\f.bin") == data) << c.name << ": have "
        << e.fs.Get("c:\\t\\f.bin").size() << " bytes, want " << data.size();
    EXPECT_EQ(e.fs.TempFilesLeft(), 0u) << c.name;
  }
}

TEST(CopyFiles, EverySourceKindLandsWhereItShould) {
  Env e;
  e.fs.AddDir("c:");
  Bytes raw = Sample(5000, 1), packed = Sample(70000, 2), fromFile = Sample(3000, 3);
  e.payloads["JCU"] = raw;
  e.payloads["ADM"] = Packed(packed);
  e.payloads["EMPTY"] = Bytes();
  e.fs.AddFile("d:\\src\\sub\\p.lzw", Packed(fromFile));
  e.fs.AddFile("d:\\src\\empty.lzw", Bytes());
  const LzmaSample program = Lzma("raw_x86_bcj"), text = Lzma("alone_text");
  e.payloads["LIB"] = program.stream;
  e.fs.AddFile("d:\\src\\t.lzma", text.stream);
  e.st.SrcDir = "d:\\src\\";
  e.st.DstDir = "c:\\timoran";
  e.st.FileList = {
      Res("\\skinz\\cubes.jpg", "JCU", kStored),
      Res("admin.exe", "ADM", kLzw),
      Res("empty.bin", "EMPTY", kLzw),
      Src("sub\\p.lzw", "\\udf\\p.txt", kLzw),
      Src("empty.lzw", "empty.txt", kLzw),
      Res("lib.dll", "LIB", kLzma),
      Src("t.lzma", "\\udf\\t.txt", kLzma),
  };
  e.Run();
  struct Want {
    const char* path;
    Bytes bytes;
  };
  const Want wants[] = {
      {"c:\\timoran\\skinz\\cubes.jpg", raw}, {"c:\\timoran\\admin.exe", packed},
      {"c:\\timoran\\empty.bin", Bytes()},    {"c:\\timoran\\udf\\p.txt", fromFile},
      {"c:\\timoran\\empty.txt", Bytes()},
      {"c:\\timoran\\lib.dll", program.want}, {"c:\\timoran\\udf\\t.txt", text.want},
  };
  for (const Want& w : wants) {
    ASSERT_TRUE(e.fs.Has(w.path)) << w.path;
    EXPECT_TRUE(e.fs.Get(w.path) == w.bytes)
        << w.path << ": have " << e.fs.Get(w.path).size() << " bytes, want " << w.bytes.size();
  }
  EXPECT_TRUE(e.fs.DirectoryExists("c:\\timoran\\skinz"));
  EXPECT_EQ(e.fs.TempFilesLeft(), 0u);
  // The count first, one step per entry, the end last.
  std::vector<std::string> want = {"begin 7", "done 1", "done 2", "done 3", "done 4",
                                   "done 5",  "done 6", "done 7", "end"};
  EXPECT_EQ(e.progress.log, want);
}

TEST(CopyFiles, ALongerFileIsReplacedByAShorterOne) {
  Env e;
  e.fs.AddFile("c:\\t\\a.txt", Bytes(10000, 'o'));
  e.fs.AddFile("d:\\s\\b.txt", Bytes(10, 'n'));
  e.payloads["A"] = Bytes(10, 'n');
  e.st.SrcDir = "d:\\s";
  e.st.DstDir = "c:\\t";
  e.st.FileList = {Res("a.txt", "A", kStored), Src("b.txt", "a2.txt", kStored)};
  e.fs.AddFile("c:\\t\\a2.txt", Bytes(2000000, 'o'));
  e.Run();
  EXPECT_EQ(Text(e.fs.Get("c:\\t\\a.txt")), std::string(10, 'n'));
  EXPECT_EQ(Text(e.fs.Get("c:\\t\\a2.txt")), std::string(10, 'n'));
}

TEST(CopyFiles, APlainFileCopiedOntoItselfStaysWhole) {
  Env e;
  Bytes data = Sample(1500000, 5);
  e.fs.AddFile("c:\\t\\same.bin", data);
  e.st.SrcDir = "c:\\t";
  e.st.DstDir = "c:\\t";
  e.st.FileList = {Src("same.bin", "same.bin", kStored)};
  e.Run();
  EXPECT_TRUE(e.fs.Get("c:\\t\\same.bin") == data);
}

// Each failure stops the copy with a message naming the file; the file that
// was there keeps its old bytes, no temporary file is left, the entries
// after it are not touched and the progress stays where it got to.
TEST(CopyFiles, FailuresAreReportedAndLoseNothing) {
  using Op = FakeFileSystem::Op;
  Bytes good = Sample(3000, 11);
  Bytes damaged = Packed(good);
  damaged.resize(damaged.size() / 2);
  Bytes damagedLzma = Lzma("alone_text").stream;
  damagedLzma.resize(damagedLzma.size() / 2);
  struct Case {
    const char* name;
    TFileRec entry;
    std::vector<FakeFileSystem::Failure> failures;
    std::vector<std::string> wantInMessage;
  };
  const std::string dst = "c:\\t\\old.bin";
  const Case cases[] = {
      {"missing plain source", Src("gone.bin", "old.bin", kStored), {},
       {"d:\\s\\gone.bin", "no such file"}},
      {"missing packed source", Src("gone.lzw", "old.bin", kLzw), {},
       {"d:\\s\\gone.lzw", "no such file"}},
      {"unreadable plain source", Src("good.bin", "old.bin", kStored),
       {{Op::Read, "d:\\s\\good.bin", "read fault"}}, {"d:\\s\\good.bin", "read fault"}},
      {"missing resource", Res("old.bin", "NOPE", kStored), {}, {"NOPE", dst}},
      {"damaged resource", Res("old.bin", "BAD", kLzw), {}, {"BAD", dst}},
      {"damaged source", Src("bad.lzw", "old.bin", kLzw), {}, {"d:\\s\\bad.lzw", dst}},
      {"damaged lzma resource", Res("old.bin", "BADLZMA", kLzma), {},
       {copy::kPayloadDamaged, "BADLZMA", dst}},
      {"damaged lzma source", Src("bad.lzma", "old.bin", kLzma), {},
       {copy::kSourceDamaged, "d:\\s\\bad.lzma", dst}},
      {"lzma read as lzw", Res("old.bin", "BADLZMA", kLzw), {}, {"BADLZMA", dst}},
      {"cannot create", Res("old.bin", "GOOD", kStored),
       {{Op::CreateTemp, dst, "access denied"}}, {dst, "access denied"}},
      {"disk full", Src("good.bin", "old.bin", kStored),
       {{Op::Write, dst, "disk full"}}, {dst, "disk full"}},
      {"close fails", Res("old.bin", "GOOD", kStored),
       {{Op::Close, dst, "write behind lost"}}, {dst, "write behind lost"}},
      {"held open", Res("old.bin", "GOOD", kStored),
       {{Op::Replace, dst, "sharing violation"}}, {dst, "sharing violation"}},
      {"out of memory", Res("old.bin", "BAD", kLzw), {{Op::Write, dst, "", true}},
       {copy::kOutOfMemory, dst}},
      {"damaged source with a disk that fills", Src("bad.lzw", "old.bin", kLzw),
       {{Op::Write, dst, "disk full"}}, {dst, "disk full"}},
  };
  for (const Case& c : cases) {
    Env e;
    Bytes old(20000, 'o');
    e.fs.AddFile(dst, old);
    e.fs.AddFile("d:\\s\\good.bin", good);
    e.fs.AddFile("d:\\s\\bad.lzw", damaged);
    e.fs.AddFile("d:\\s\\bad.lzma", damagedLzma);
    e.payloads["GOOD"] = good;
    e.payloads["BAD"] = damaged;
    e.payloads["BADLZMA"] = damagedLzma;
    e.fs.failures = c.failures;
    e.st.SrcDir = "d:\\s";
    e.st.DstDir = "c:\\t";
    e.st.FileList = {Res("first.bin", "GOOD", kStored), c.entry, Res("after.bin", "GOOD", kStored)};
    ExpectRefusedLosingNothing(e, c.wantInMessage, dst, old, c.name);
    EXPECT_FALSE(e.progress.ended) << c.name;
    EXPECT_EQ(e.progress.done, 1) << c.name;
  }
}

// A name nothing holds yet is written straight under it, with no
// temporary file and no move; a file already there is replaced only once
// its successor is whole. A failure midway leaves the old file whole, or,
// where there was none, no file at all.
TEST(CopyFiles, NewFilesAreWrittenInPlaceAndOldOnesReplacedWhole) {
  using Op = FakeFileSystem::Op;
  const std::string dst = "c:\\t\\a.bin";
  const Bytes fresh = Sample(3000, 31), old(20000, 'o');
  struct Case {
    const char* name;
    bool existing;
    std::vector<FakeFileSystem::Failure> failures;
    std::vector<std::string> wantSteps;  // what the engine asked of the file system for dst
    bool wantError;
  };
  const Case cases[] = {
      {"new file", false, {}, {"create new c:\\t\\a.bin"}, false},
      {"existing file", true, {}, {"create c:\\t\\a.bin", "replace c:\\t\\a.bin"}, false},
      {"new file, disk fills midway",
       false,
       {{Op::Write, dst, "disk full", false, 1000}},
       {"create new c:\\t\\a.bin", "remove c:\\t\\a.bin"},
       true},
      {"existing file, disk fills midway",
       true,
       {{Op::Write, dst, "disk full", false, 1000}},
       {"create c:\\t\\a.bin", "remove c:\\t\\~tmp0"},
       true},
      {"new file, its date refused",
       false,
       {{Op::SetTime, dst, "access denied"}},
       {"create new c:\\t\\a.bin", "remove c:\\t\\a.bin"},
       true},
      {"new file, close fails",
       false,
       {{Op::Close, dst, "write behind lost"}},
       {"create new c:\\t\\a.bin", "remove c:\\t\\a.bin"},
       true},
      {"existing file, move refused",
       true,
       {{Op::Replace, dst, "sharing violation"}},
       {"create c:\\t\\a.bin", "replace c:\\t\\a.bin", "remove c:\\t\\~tmp0"},
       true},
      {"new file, cannot create", false, {{Op::CreateNew, dst, "access denied"}}, {}, true},
  };
  for (const Case& c : cases) {
    Env e;
    e.fs.AddDir("c:\\t");
    if (c.existing) e.fs.AddFile(dst, old);
    e.fs.failures = c.failures;
    e.payloads["A"] = fresh;
    const std::string table = copy::FormatDigests(
        {{"A", {copy::Crc32Of(fresh.data(), fresh.size()), fresh.size(), 1234567890}}});
    e.payloads[copy::kDigestResource] = Bytes(table.begin(), table.end());
    e.st.DstDir = "c:\\t";
    e.st.FileList = {Res("a.bin", "A", kStored)};
    std::vector<std::string> steps;
    if (c.wantError) {
      const std::string message = e.RunFailing();
      EXPECT_NE(message.find(dst), std::string::npos) << c.name << ": " << message;
    } else {
      e.Run();
    }
    for (const std::string& l : e.fs.log)
      if (l.find("a.bin") != std::string::npos || l.find("~tmp") != std::string::npos)
        steps.push_back(l);
    EXPECT_EQ(steps, c.wantSteps) << c.name;
    EXPECT_EQ(e.fs.TempFilesLeft(), 0u) << c.name;
    if (!c.wantError) {
      ASSERT_TRUE(e.fs.Has(dst)) << c.name;
      EXPECT_TRUE(e.fs.Get(dst) == fresh) << c.name;
    } else if (c.existing) {
      ASSERT_TRUE(e.fs.Has(dst)) << c.name;
      EXPECT_TRUE(e.fs.Get(dst) == old) << c.name << ": the old file was changed";
    } else {
      EXPECT_FALSE(e.fs.Has(dst)) << c.name << ": a file not written whole was left";
    }
  }
}

// Each file written gets the date its payload's line records, whether it
// is new or replaces one; a table made before dates, and an installer
// without a table, leave the date of writing; a file from the source
// folder, plain or packed, keeps its own.
TEST(CopyFiles, FilesGetTheirRecordedDates) {
  const Bytes plain = Sample(3000, 41), text = Sample(90000, 42), packed = Packed(text);
  const int64_t recorded = 1234567890;  // 2009-02-13T23:31:30Z
  const uint64_t sourceTicks = copy::TicksFromUnixSeconds(1111111111) + 1234567;
  auto tableOf = [&](bool dated) {
    std::map<std::string, copy::Digest> d;
    d["PLAIN"] = {copy::Crc32Of(plain.data(), plain.size()), plain.size(), std::nullopt};
    d["LZW"] = {copy::Crc32Of(packed.data(), packed.size()), packed.size(), std::nullopt};
    if (dated) d["PLAIN"].modified = d["LZW"].modified = recorded;
    std::string t = copy::FormatDigests(d);
    return Bytes(t.begin(), t.end());
  };
  struct Case {
    const char* name;
    TFileRec entry;
    bool existing;
    const char* table;  // "dated", "undated" or "none"
    uint64_t want;
  };
  const uint64_t recordedTicks = copy::TicksFromUnixSeconds(recorded);
  const Case cases[] = {
      {"plain payload, new", Res("f.bin", "PLAIN", kStored), false, "dated", recordedTicks},
      {"packed payload, new", Res("f.bin", "LZW", kLzw), false, "dated", recordedTicks},
      {"packed payload, replacing", Res("f.bin", "LZW", kLzw), true, "dated", recordedTicks},
      {"table without dates", Res("f.bin", "LZW", kLzw), false, "undated", FakeFileSystem::kNow},
      {"no table", Res("f.bin", "PLAIN", kStored), true, "none", FakeFileSystem::kNow},
      {"source folder, plain", Src("s.bin", "f.bin", kStored), false, "dated", sourceTicks},
      {"source folder, packed, replacing", Src("s.lzw", "f.bin", kLzw), true, "dated", sourceTicks},
  };
  for (const Case& c : cases) {
    Env e;
    e.fs.AddDir("c:\\t");
    if (c.existing) e.fs.AddFile("c:\\t\\f.bin", Bytes(10, 'o'));
    e.fs.AddFile("d:\\s\\s.bin", plain, sourceTicks);
    e.fs.AddFile("d:\\s\\s.lzw", packed, sourceTicks);
    e.payloads["PLAIN"] = plain;
    e.payloads["LZW"] = packed;
    if (std::string(c.table) != "none")
      e.payloads[copy::kDigestResource] = tableOf(std::string(c.table) == "dated");
    e.st.SrcDir = "d:\\s";
    e.st.DstDir = "c:\\t";
    e.st.FileList = {c.entry};
    e.Run();
    EXPECT_EQ(e.fs.TimeOf("c:\\t\\f.bin"), c.want) << c.name;
    EXPECT_TRUE(e.fs.Get("c:\\t\\f.bin") == (c.entry.Packed == kLzw ? text : plain)) << c.name;
  }
}

// With a table of digests, each payload's stored bytes must match their
// line before the new file goes into place, whatever the damage does to
// the decoder; without a table (an installer made before tables), payloads go in unchecked.
TEST(CopyFiles, PayloadDigestsRefuseDamageBeforeTheFileIsReplaced) {
  const Bytes plain = Sample(3000, 21);
  const Bytes text = Sample(200000, 22);
  const Bytes packed = Packed(text);
  // The first copy of `packed`, from byte `from` on, with `mask` flipped in
  // one byte, that the decoder judges as `wanted` says; empty if none.
  auto firstFlip = [&](size_t from, uint8_t mask, auto wanted) {
    for (size_t at = from; at < packed.size(); ++at) {
      Bytes flipped = packed;
      flipped[at] ^= mask;
      lzw::DecodeReport report;
      Bytes out;
      lzw::DeLZW(flipped, static_cast<int32_t>(flipped.size()), out, &report);
      if (wanted(report, out)) return flipped;
    }
    return Bytes();
  };
  // A flipped bit in a packed payload that the decoder still takes: only
  // the digest can tell.
  const Bytes quietlyDamaged =
      firstFlip(packed.size() / 2, 0x04, [&](const lzw::DecodeReport& r, const Bytes& out) {
        return r.wellFormed && out != text;
      });
  ASSERT_FALSE(quietlyDamaged.empty()) << "no flip that still decodes";
  // And one that breaks the code stream: still told as a digest mismatch.
  const Bytes broken = firstFlip(
      0, 0xFF, [](const lzw::DecodeReport& r, const Bytes&) { return !r.wellFormed; });
  ASSERT_FALSE(broken.empty()) << "no flip that breaks the stream";
  const LzmaSample lzma = Lzma("raw_x86_bcj");
  Bytes flippedLzma = lzma.stream;
  flippedLzma[flippedLzma.size() / 2] ^= 0x01;
  const Bytes cutLzma(lzma.stream.begin(), lzma.stream.end() - 1);
  Bytes flippedPlain = plain;
  flippedPlain[1234] ^= 0x80;
  Bytes cutPlain(plain.begin(), plain.begin() + 2000);

  auto tableOf = [&](const std::map<std::string, const Bytes*>& stored) {
    std::map<std::string, copy::Digest> d;
    for (const auto& [name, bytes] : stored)
      d[name] = {copy::Crc32Of(bytes->data(), bytes->size()), bytes->size(), std::nullopt};
    std::string t = copy::FormatDigests(d);
    return Bytes(t.begin(), t.end());
  };
  // The digests describe the payloads as packed; `shipped` is what the
  // installer really carries.
  const std::map<std::string, const Bytes*> described = {
      {"GOOD", &plain}, {"PLAIN", &plain}, {"LZW", &packed}, {"LZMA", &lzma.stream}};
  struct Case {
    const char* name;
    TFileRec entry;
    Bytes shipped;      // the entry's payload as the installer carries it
    Bytes table;        // empty: no table at all
    std::vector<std::string> wantInMessage;  // empty: installs
    Bytes want;         // the file then
  };
  const std::string dst = "c:\\t\\old.bin";
  const Bytes good = tableOf(described);
  std::map<std::string, const Bytes*> withoutLzw = described;
  withoutLzw.erase("LZW");
  const Case cases[] = {
      {"plain, intact", Res("old.bin", "PLAIN", kStored), plain, good, {}, plain},
      {"packed, intact", Res("old.bin", "LZW", kLzw), packed, good, {}, text},
      {"plain, one bit flipped", Res("old.bin", "PLAIN", kStored), flippedPlain, good,
       {copy::kDigestMismatch, "PLAIN", dst}, {}},
      {"plain, cut short", Res("old.bin", "PLAIN", kStored), cutPlain, good,
       {copy::kDigestMismatch, "PLAIN", dst}, {}},
      {"packed, flipped yet decodable", Res("old.bin", "LZW", kLzw), quietlyDamaged, good,
       {copy::kDigestMismatch, "LZW", dst}, {}},
      {"packed, flipped and undecodable", Res("old.bin", "LZW", kLzw), broken, good,
       {copy::kDigestMismatch, "LZW", dst}, {}},
      {"no digest line for it", Res("old.bin", "LZW", kLzw), packed, tableOf(withoutLzw),
       {copy::kDigestMissing, "LZW", dst}, {}},
      {"no table: installs unchecked", Res("old.bin", "PLAIN", kStored), flippedPlain, {}, {},
       flippedPlain},
      {"lzma, intact", Res("old.bin", "LZMA", kLzma), lzma.stream, good, {}, lzma.want},
      {"lzma, one bit flipped", Res("old.bin", "LZMA", kLzma), flippedLzma, good,
       {copy::kDigestMismatch, "LZMA", dst}, {}},
      {"lzma, cut short", Res("old.bin", "LZMA", kLzma), cutLzma, good,
       {copy::kDigestMismatch, "LZMA", dst}, {}},
      {"no table: a damaged lzma stream is still refused", Res("old.bin", "LZMA", kLzma),
       flippedLzma, {}, {copy::kPayloadDamaged, "LZMA", dst}, {}},
  };
  for (const Case& c : cases) {
    Env e;
    const Bytes old(20000, 'o');
    e.fs.AddFile(dst, old);
    e.payloads["GOOD"] = plain;
    e.payloads[c.entry.ResName] = c.shipped;
    if (!c.table.empty()) e.payloads[copy::kDigestResource] = c.table;
    e.st.DstDir = "c:\\t";
    e.st.FileList = {Res("first.bin", "GOOD", kStored), c.entry, Res("after.bin", "GOOD", kStored)};
    if (c.wantInMessage.empty()) {
      e.Run();
      EXPECT_TRUE(e.fs.Get(dst) == c.want) << c.name;
      EXPECT_TRUE(e.fs.Has("c:\\t\\after.bin")) << c.name;
      continue;
    }
    ExpectRefusedLosingNothing(e, c.wantInMessage, dst, old, c.name);
  }
}

// A table that cannot be read stops the copy before anything is written:
// no payload can be trusted then.
TEST(CopyFiles, ADamagedTableOfDigestsWritesNothing) {
  const Bytes plain = Sample(3000, 23);
  const char* const tables[] = {"GOOD 1234\r\n", "GOOD 0000000g 3000\r\n",
                                "GOOD 00000000 3000", "GOOD 00000000 -1\r\n"};
  for (const char* table : tables) {
    Env e;
    e.fs.AddDir("c:");
    e.payloads["GOOD"] = plain;
    e.payloads[copy::kDigestResource] = Bytes(table, table + std::strlen(table));
    e.st.DstDir = "c:\\t";
    e.st.FileList = {Res("first.bin", "GOOD", kStored)};
    EXPECT_EQ(e.RunFailing(), copy::kDigestTableDamaged) << table;
    EXPECT_FALSE(e.fs.Has("c:\\t\\first.bin")) << table;
  }
}

// A hand-made store may aim a file outside the destination folder; the
// whole list is refused before a folder or a file is made, with the file
// error the wizard reports as "a file could not be installed". Names that
// only look alike stay inside and are written.
TEST(CopyFiles, ADestinationOutsideTheFolderWritesNothing) {
  struct Case {
    std::string dst;
    bool refused;
  };
  const Case cases[] = {
      {"\\..\\..\\..\\windows\\pwn.txt", true},
      {"\\sub\\..\\..\\pwn.txt", true},
      {"..\\pwn.txt", true},
      {"\\a/../../pwn.txt", true},
      {"\\...\\pwn.txt", true},  // Windows drops the trailing dots
      {"\\.. \\pwn.txt", true},  // and the trailing blank
      {"\\ . .\\pwn.txt", true},
      {"\\sub\\..", true},
      {"\\a..b\\ok.txt", false},
      {"\\.\\ok.txt", false},
      {"\\..x\\ok.txt", false},
      {"...ok.txt", false},
  };
  for (const Case& c : cases) {
    Env e;
    e.fs.AddDir("c:");
    e.payloads["A"] = Sample(100, 40);
    e.st.DstDir = "c:\\t";
    e.st.FileList = {Res("first.bin", "A", kStored), Res(c.dst, "A", kStored)};
    EXPECT_EQ(copy::LeavesItsFolder(c.dst), c.refused) << c.dst;
    if (!c.refused) {
      e.Run();
      EXPECT_TRUE(e.fs.Has("c:\\t\\first.bin")) << c.dst;
      continue;
    }
    const std::string message = e.RunFailing();
    const std::string want = std::string(copy::kCannotCreate) + " " +
                             copy::PathAsShown("c:\\t\\" + c.dst) + ": " + copy::kLeavesFolder;
    EXPECT_EQ(message, want) << c.dst;
    EXPECT_FALSE(e.fs.DirectoryExists("c:\\t")) << c.dst << ": the folder was made";
    EXPECT_FALSE(e.fs.Has("c:\\t\\first.bin")) << c.dst << ": a file before it was written";
    EXPECT_TRUE(e.progress.wrote.empty()) << c.dst;
  }
}

// What the progress hears of each file: its path as messages show it, one
// backslash where the folder meets a sub-folder, while the file system is
// given the path as joined (the sub-folder's own backslash doubles the one
// before it, which the file system reads as one); and its size, once it
// is in place.
TEST(CopyFiles, EachFileInPlaceIsReportedWithItsSize) {
  Env e;
  e.fs.AddDir("c:");
  e.payloads["A"] = Sample(1500, 24);
  e.payloads["B"] = Packed(Sample(70000, 25));
  e.fs.AddFile("d:\\s\\c.txt", Bytes());
  e.st.SrcDir = "d:\\s";
  e.st.DstDir = "c:\\t";
  e.st.FileList = {Res("a.bin", "A", kStored), Res("\\sub\\b.bin", "B", kLzw),
                   Src("c.txt", "c.txt", kStored)};
  e.Run();
  const std::vector<std::pair<std::string, uint64_t>> want = {
      {"c:\\t\\a.bin", 1500}, {"c:\\t\\sub\\b.bin", 70000}, {"c:\\t\\c.txt", 0}};
  EXPECT_EQ(e.progress.wrote, want);
  const std::vector<std::string> given = {"c:\\t\\a.bin", "c:\\t\\\\sub\\b.bin", "c:\\t\\c.txt"};
  EXPECT_EQ(e.fs.placedAsGiven, given);
}

TEST(PathAsShown, OneBackslashWhereTheFileSystemReadsOne) {
  struct Case {
    const char* name;
    std::string path, want;
  } cases[] = {
      {"a sub-folder's join", "c:\\x\\\\sub\\f.txt", "c:\\x\\sub\\f.txt"},
      {"nothing to do", "c:\\x\\f.txt", "c:\\x\\f.txt"},
      {"a network path keeps its two", "\\\\server\\share\\\\f", "\\\\server\\share\\f"},
      {"a run of three", "c:\\a\\\\\\b", "c:\\a\\b"},
      {"Cyrillic", "c:\\Папка\\\\вложенная\\Файл.txt", "c:\\Папка\\вложенная\\Файл.txt"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(copy::PathAsShown(c.path), c.want) << c.name;
}

// A message names the file as the user reads it: one backslash.
TEST(CopyFiles, MessagesShowASubFolderWithOneBackslash) {
  Env e;
  e.fs.AddDir("c:");
  e.st.DstDir = "c:\\t";
  e.st.FileList = {Res("\\sub\\gone.bin", "GONE", kStored)};
  EXPECT_EQ(e.RunFailing(), std::string(copy::kPayloadMissing) + " c:\\t\\sub\\gone.bin (" +
                                copy::kResource + " GONE)");
}

TEST(CopyFiles, MessagesEndWithoutAFullStop) {
  // The message box adds the stop; a system text's own stop would double it.
  copy::FileError e(copy::FileAction::Create, "c:\\t\\a", "Access denied.\r\n");
  std::string m = e.what();
  EXPECT_EQ(m.substr(m.find("c:\\")), "c:\\t\\a: Access denied");
}

}  // namespace
