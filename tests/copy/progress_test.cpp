// The copy engine's progress by bytes, against the in-memory file system:
// each kind of source moves it within one large file, counted in the
// bytes as they are stored, and a stop told through the progress leaves
// what a failure leaves. Host only: the LZMA payloads come from the
// packager's encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "copy/engine.h"
#include "fake_file_system.h"
#include "lzma_pack.h"
#include "lzw/lzw.h"

namespace {

using copy::Payload;
using script::TFileRec;
using testing_support::FakeFileSystem;
using Bytes = std::vector<unsigned char>;

// Bytes that barely compress, so a packed file is as large as its
// contents and spans many of the engine's pieces.
Bytes Noise(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(size);
  for (auto& c : b) c = static_cast<unsigned char>(rng());
  return b;
}

// Text-like: LZW packs it to about half.
Bytes Text(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(size);
  for (auto& c : b) c = static_cast<unsigned char>('a' + rng() % 6);
  return b;
}

Bytes Lzw(const Bytes& b) { return lzw::Compress(b.data(), b.size()); }

Bytes Lzma(const Bytes& b) {
  tools::LzmaSettings fast;
  fast.preset = 1;
  return tools::LzmaPack(b.data(), b.size(), fast);
}

// Every Advanced call, and a stop once `stopPast` bytes are done.
class ByteProgress : public copy::Progress {
 public:
  struct Call {
    uint64_t done, total;
  };
  std::vector<Call> calls;
  uint64_t stopPast = UINT64_MAX;

  void Begin(int) override {}
  void Advanced(uint64_t done, uint64_t total) override {
    calls.push_back({done, total});
    if (done > stopPast) throw std::runtime_error("stopped by the user");
  }
  void Done(int) override {}
  void End() override {}
};

struct Env {
  FakeFileSystem fs;
  ByteProgress progress;
  std::map<std::string, Bytes> payloads;
  script::InstallState st;

  Env() {
    fs.AddDir("c:");
    fs.AddDir("d:\\src");
    st.SrcDir = "d:\\src";
    st.DstDir = "c:\\t";
  }
  void Run() {
    copy::CopyFilesWith(st.SrcDir, st.DstDir, st.FileList, progress, fs,
                        [this](const std::string& name) -> std::optional<Payload> {
                          auto it = payloads.find(name);
                          if (it == payloads.end()) return std::nullopt;
                          return Payload{it->second.data(), it->second.size()};
                        });
  }
};

constexpr script::Packing kStored = script::Packing::Stored;
constexpr script::Packing kLzw = script::Packing::Lzw;
constexpr script::Packing kLzma = script::Packing::Lzma;

// One large file of each kind: the bytes done grow through it, never go
// back, stay within the stored size, which is the total, and reach it.
TEST(CopyProgress, MovesWithinOneLargeFileOfEachKind) {
  const Bytes text = Text(1500000, 1);
  const Bytes noise = Noise(2500000, 2);
  struct Case {
    const char* name;
    bool fromPayload;
    script::Packing packing;
    Bytes stored, want;
  };
  const Case cases[] = {
      {"stored payload", true, kStored, noise, noise},
      {"stored source file", false, kStored, noise, noise},
      {"lzw payload", true, kLzw, Lzw(text), text},
      {"lzw source file", false, kLzw, Lzw(text), text},
      {"lzma payload", true, kLzma, Lzma(noise), noise},
      {"lzma source file", false, kLzma, Lzma(noise), noise},
  };
  for (const Case& c : cases) {
    Env e;
    if (c.fromPayload) {
      e.payloads["BIG"] = c.stored;
      e.st.FileList.push_back(TFileRec{"", "big.bin", "BIG", c.packing});
    } else {
      e.fs.AddFile("d:\\src\\big.bin", c.stored);
      e.st.FileList.push_back(TFileRec{"big.bin", "big.bin", "", c.packing});
    }
    e.Run();
    ASSERT_TRUE(e.fs.Get("c:\\t\\big.bin") == c.want) << c.name;
    const std::vector<ByteProgress::Call>& calls = e.progress.calls;
    ASSERT_FALSE(calls.empty()) << c.name;
    std::set<uint64_t> within;
    uint64_t last = 0;
    for (const ByteProgress::Call& call : calls) {
      EXPECT_EQ(call.total, c.stored.size()) << c.name;
      EXPECT_GE(call.done, last) << c.name << ": the progress went back";
      EXPECT_LE(call.done, call.total) << c.name;
      if (call.done > 0 && call.done < call.total) within.insert(call.done);
      last = call.done;
    }
    EXPECT_EQ(last, c.stored.size()) << c.name;
    EXPECT_GE(within.size(), 2u) << c.name << ": have " << within.size()
                                 << " steps within the file, of " << calls.size() << " calls";
  }
}

// Files of every kind in a row: the total is what they hold as stored
// (a packed file by its packed size), told before the first, and each
// file's end stands at the sum of those before it and its own.
TEST(CopyProgress, CountsEveryFileAsItIsStored) {
  Env e;
  const Bytes a = Text(3000, 3), b = Text(70000, 4), c = Noise(5000, 5);
  const Bytes packedB = Lzw(b), packedC = Lzma(c);
  e.payloads["A"] = a;
  e.payloads["B"] = packedB;
  e.fs.AddFile("d:\\src\\c.lzma", packedC);
  e.fs.AddFile("d:\\src\\empty.txt", {});
  e.st.FileList = {TFileRec{"", "a.txt", "A", kStored}, TFileRec{"", "b.txt", "B", kLzw},
                   TFileRec{"c.lzma", "c.bin", "", kLzma},
                   TFileRec{"empty.txt", "empty.txt", "", kStored}};
  e.Run();
  const uint64_t total = a.size() + packedB.size() + packedC.size();
  std::vector<uint64_t> ends;
  for (const ByteProgress::Call& call : e.progress.calls) {
    EXPECT_EQ(call.total, total);
    ends.push_back(call.done);
  }
  // Each file's end is told when it is done.
  const std::vector<uint64_t> wantEnds = {a.size(), a.size() + packedB.size(), total};
  for (uint64_t want : wantEnds) {
    const auto at = std::find(ends.begin(), ends.end(), want);
    EXPECT_NE(at, ends.end()) << "no call at " << want;
  }
  EXPECT_EQ(ends.back(), total);
}

// A stop thrown by the progress after a piece of a large file, new or
// replacing one: that file goes (its temporary file too) and an old file
// of that name stays whole; the file before it stays installed.
TEST(CopyProgress, AStopInsideAFileLeavesWhatAFailureLeaves) {
  for (bool replacing : {false, true}) {
    Env e;
    const Bytes first = Text(1000, 6), big = Noise(3500000, 7), old = Text(500, 8);
    e.payloads["FIRST"] = first;
    e.payloads["BIG"] = big;
    if (replacing) e.fs.AddFile("c:\\t\\big.bin", old);
    e.st.FileList = {TFileRec{"", "first.txt", "FIRST", kStored},
                     TFileRec{"", "big.bin", "BIG", kStored}};
    e.progress.stopPast = first.size() + 1500000;
    EXPECT_THROW(e.Run(), std::runtime_error);
    const char* name = replacing ? "replacing" : "new";
    EXPECT_TRUE(e.fs.Has("c:\\t\\first.txt") && e.fs.Get("c:\\t\\first.txt") == first) << name;
    EXPECT_EQ(e.fs.TempFilesLeft(), 0u) << name;
    if (replacing) {
      EXPECT_TRUE(e.fs.Get("c:\\t\\big.bin") == old) << name << ": the old file was changed";
    } else {
      EXPECT_FALSE(e.fs.Has("c:\\t\\big.bin")) << name << ": a partial file was left";
    }
  }
}

}  // namespace
