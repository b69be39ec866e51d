#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "lzw/lzw.h"
#include "reference_decoder.h"
#include "stream_writer.h"
#include "support/counting_allocator.h"
#include "support/hex.h"

namespace {

using lzw::tabyte;
using lzwtest::CodeWriter;
using lzwtest::ReferenceDecode;
using lzwtest::StreamWriter;

tabyte Bytes(const std::string& s) { return tabyte(s.begin(), s.end()); }

using testsupport::Hex;

tabyte Random(size_t n, uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  tabyte b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng() % alphabet);
  return b;
}

tabyte ReadFile(const std::string& path) {
  tabyte b;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
  }
  return b;
}

tabyte Decode(const tabyte& src, lzw::DecodeReport* report = nullptr) {
  tabyte out;
  int32_t n = lzw::DeLZW(src, static_cast<int32_t>(src.size()), out, report);
  EXPECT_EQ(n, static_cast<int32_t>(out.size()));
  return out;
}

// The codes as the decoder reads them, with the width rule spelled out.
std::vector<uint32_t> ReadCodes(const tabyte& s) {
  std::vector<uint32_t> codes;
  uint64_t bit = 0;
  uint32_t next = 258;
  bool afterClear = false;
  while (bit / 8 < s.size()) {
    uint32_t width = next < 512 ? 9 : next < 1024 ? 10 : next < 2048 ? 11 : 12;
    uint32_t code = 0;
    for (uint32_t i = 0; i < width; ++i, ++bit)
      if (bit / 8 < s.size() && (s[bit / 8] >> (bit % 8) & 1)) code |= 1u << i;
    codes.push_back(code);
    if (afterClear) {
      afterClear = false;
    } else if (code == 256) {
      next = 258;
      afterClear = true;
    } else if (code == 257) {
      break;
    } else if (next < 4096) {
      ++next;
    }
  }
  return codes;
}

// Collects a stream's output.
struct Collect : lzw::Sink {
  tabyte bytes;
  size_t pieces = 0;
  void Write(const uint8_t* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    ++pieces;
  }
};

TEST(Compress, WorkedExamples) {
  struct Case {
    const char* name;
    std::string input;
    tabyte want;
  };
  const Case cases[] = {
      {"abababab", "abababab", {0x00, 0xC3, 0x88, 0x11, 0x48, 0x50, 0x4C, 0x40}},
      {"Z", "Z", {0x00, 0xB5, 0x04, 0x04}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    tabyte in = Bytes(c.input);
    tabyte have = lzw::Compress(in.data(), in.size());
    EXPECT_EQ(have, c.want) << c.name << ": have " << Hex(have) << ", want " << Hex(c.want);
    lzw::DecodeReport report;
    tabyte back = Decode(c.want, &report);
    EXPECT_EQ(back, in) << c.name << ": decoded " << Hex(back);
    EXPECT_TRUE(report.wellFormed) << c.name << ": " << report.problem;
  }
}

TEST(Compress, RoundTrips) {
  struct Case {
    std::string name;
    tabyte input;
  };
  std::string text;
  for (int i = 0; text.size() < 300000; ++i)
    text += "line " + std::to_string(i * 7919 % 1000) + ": the quick brown fox jumps over the lazy dog\r\n";
  tabyte all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  std::vector<Case> cases = {
      {"empty", {}},
      {"one byte", {0x00}},
      {"two equal bytes", {0xFF, 0xFF}},
      {"every byte value", all},
      {"long run", tabyte(200000, 'a')},
      {"zeros, as in executables", tabyte(100000, 0)},
      // Random bytes take about one code per byte: these cross the widths 10, 11, 12.
      {"to width 10", Random(300, 1)},
      {"to width 11", Random(900, 2)},
      {"to width 12", Random(2000, 3)},
      {"several clear cycles", Random(40000, 4)},
      {"small alphabet", Random(300000, 5, 4)},
      {"text", Bytes(text)},
      {"over 100000 bytes, not a round number", Random(250001, 6, 16)},
  };
  for (const char* path : {"/proc/self/exe", "/usr/lib/i386-linux-gnu/wine/i386-windows/kernel32.dll",
                           "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/user32.dll"}) {
    tabyte exe = ReadFile(path);
    if (!exe.empty()) cases.push_back({path, exe});
  }
  for (const Case& c : cases) {
    tabyte packed = lzw::Compress(c.input.data(), c.input.size());
    lzw::DecodeReport report;
    tabyte back = Decode(packed, &report);
    EXPECT_TRUE(back == c.input) << c.name << ": have " << back.size() << " bytes " << Hex(back, 16)
                                 << ", want " << c.input.size() << " bytes " << Hex(c.input, 16);
    EXPECT_TRUE(report.wellFormed) << c.name << ": " << report.problem << " at " << report.offset;
    EXPECT_TRUE(ReferenceDecode(packed, static_cast<int32_t>(packed.size())).out == c.input) << c.name;
  }
}

TEST(Compress, ClearsWhenTheDictionaryIsFull) {
  tabyte in = Random(100000, 7);
  tabyte packed = lzw::Compress(in.data(), in.size());
  std::vector<uint32_t> codes = ReadCodes(packed);
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes.front(), 256u);
  EXPECT_EQ(codes.back(), 257u);
  std::vector<size_t> clears;
  uint32_t highest = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == 256) clears.push_back(i);
    if (codes[i] < 256 || codes[i] > 257) highest = std::max(highest, codes[i]);
  }
  ASSERT_GE(clears.size(), 3u);
  for (size_t i = 1; i < clears.size(); ++i)
    EXPECT_EQ(clears[i] - clears[i - 1] - 1, 3838u) << "codes between clear " << i - 1 << " and " << i;
  EXPECT_LE(highest, 4094u) << "entry 4095 is never made, so never used";
}

// The streaming encoder is the one-shot compressor cut anywhere: the
// input in pieces of any size (one byte, a slice and one, a prime) gives
// the same bytes, and the output reaches the sink in pieces.
TEST(StreamEncoder, GivesCompressBytesWhateverThePieces) {
  class Collect : public lzw::Sink {
   public:
    void Write(const uint8_t* data, size_t size) override {
      out.insert(out.end(), data, data + size);
      ++pieces;
    }
    tabyte out;
    int pieces = 0;
  };
  std::string text;
  for (int i = 0; text.size() < 200000; ++i)
    text += "line " + std::to_string(i * 7919 % 1000) + ": the quick brown fox\r\n";
  const std::vector<std::pair<std::string, tabyte>> inputs = {
      {"empty", {}},
      {"one byte", {0x41}},
      {"several clear cycles", Random(100000, 11)},
      {"text", Bytes(text)},
      {"zeros", tabyte(300000, 0)},
  };
  for (const auto& [name, in] : inputs) {
    const tabyte want = lzw::Compress(in.data(), in.size());
    for (size_t piece : {size_t{1}, size_t{7}, size_t{16 * 1024 + 1}, size_t{1} << 20}) {
      Collect sink;
      lzw::StreamEncoder encoder(sink);
      for (size_t at = 0; at < in.size(); at += piece)
        encoder.Write(in.data() + at, std::min(piece, in.size() - at));
      encoder.Finish();
      EXPECT_TRUE(sink.out == want)
          << name << " in pieces of " << piece << ": have " << sink.out.size() << " bytes "
          << Hex(sink.out, 16) << ", want " << want.size() << " bytes " << Hex(want, 16);
      if (in.size() > 100000) {
        EXPECT_GT(sink.pieces, 1) << name << ": the output came whole";
      }
    }
  }
}

TEST(DeLZW, WidthGrowsAt256th768thAnd1792ndCode) {
  // Written with explicit widths, independent of any width rule in code.
  CodeWriter w;
  tabyte want;
  w.Put(256, 9);
  for (int k = 1; k <= 2000; ++k) {
    uint32_t width = k < 256 ? 9 : k < 768 ? 10 : k < 1792 ? 11 : 12;
    uint8_t b = static_cast<uint8_t>(k * 37 % 256);
    w.Put(b, width);
    want.push_back(b);
  }
  w.Put(256, 12);  // the reset switches back to 9 bits for the very next code
  w.Put('z', 9);
  w.Put(257, 9);
  want.push_back('z');
  lzw::DecodeReport report;
  tabyte have = Decode(w.bytes, &report);
  EXPECT_TRUE(have == want) << "have " << Hex(have) << "\nwant " << Hex(want);
  EXPECT_TRUE(report.wellFormed) << report.problem;
}

// The copy engine holds a payload's packed copy and its decoded bytes at
// once; for a program-like payload (packed to more than half its size) the
// decoder's buffer must be one allocation of about twice the input, not
// more, or the largest payload no longer fits its memory budget.
TEST(DeLZW, OutputBufferOfAProgramLikePayloadStaysNearTwiceTheInput) {
  tabyte data(3'000'000);
  uint32_t x = 12345;
  for (size_t i = 0; i < data.size(); ++i) {
    x = x * 1103515245u + 12345u;
    data[i] = static_cast<uint8_t>((i % 3 == 0) ? (x >> 24) : "payload"[i % 7]);
  }
  tabyte packed = lzw::Compress(data.data(), data.size());
  ASSERT_GT(packed.size() * 2, data.size()) << "the input must pack to more than half";
  tabyte out;
  ASSERT_EQ(lzw::DeLZW(packed, static_cast<int32_t>(packed.size()), out), 3'000'000);
  EXPECT_EQ(out, data);
  EXPECT_LE(out.capacity(), packed.size() * 2 + 8192)
      << "capacity " << out.capacity() << " for " << packed.size() << " packed bytes";
}

TEST(DeLZW, EmptyInput) {
  tabyte out = {1, 2, 3};
  lzw::DecodeReport report;
  report.wellFormed = false;
  EXPECT_EQ(lzw::DeLZW({}, 0, out, &report), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(report.wellFormed);
}

struct DamagedCase {
  std::string name;
  tabyte stream;
  tabyte want;          // empty: only compared with the reference
  std::string problem;  // empty: well formed
  int64_t offset;
  int64_t codesAboveNext;
};

std::vector<DamagedCase> DamagedCases() {
  std::vector<DamagedCase> cases;
  tabyte text = Bytes("It was the best of times, it was the worst of times, it was the age of wisdom");
  tabyte packed = lzw::Compress(text.data(), text.size());
  tabyte truncated(packed.begin(), packed.end() - 5);
  cases.push_back({"truncated", truncated, {}, "stream ends without an end code", int64_t(truncated.size()), 0});

  // clear a b 300 end: 300 is above NextCode 259, decoded as "b" + "b".
  cases.push_back({"code above NextCode", StreamWriter().Code(256).Code('a').Code('b').Code(300).Code(257).Bytes(),
                   Bytes("abbb"), "code 300 above the next free code 259", 3, 1});

  StreamWriter full;
  full.Code(256);
  for (int k = 0; k < 3838; ++k) full.Code('a' + k % 7);
  full.Code('x');  // makes entry 4095: the table is full now
  size_t fullAt = full.w.bits / 8;
  full.Code(300).Code(4095).Code(257);
  cases.push_back({"full table without ClearCode", full.Bytes(), {},
                   "code after a full dictionary without a clear code", int64_t(fullAt), 0});

  tabyte trailing = {0x00, 0xB5, 0x04, 0x04, 0xFF, 0x12};
  cases.push_back({"bytes after EndCode", trailing, Bytes("Z"), "", 0, 0});

  // 257 right after a reset is taken as a byte (0); the padding bits of the
  // third byte then read as one more code, 0.
  cases.push_back({"ClearCode then EndCode", StreamWriter().Code(256).Code(257).Bytes(), {0, 0},
                   "code 257 after a clear code is not a single byte", 1, 0});

  cases.push_back({"no leading ClearCode", StreamWriter().Code('a').Code('b').Code(258).Code(257).Bytes(), {},
                   "stream does not begin with a clear code", 0, 0});

  // Eight 9-bit codes end on a byte boundary.
  cases.push_back({"input ends after ClearCode",
                   StreamWriter().Code(256).Code('q').Code('r').Code('s').Code('t').Code('u').Code('v').Code(256).Bytes(),
                   Bytes("qrstuv"), "stream ends without an end code", 9, 0});

  // An end code read 10 bits wide from the last bit of a byte runs into a
  // third byte; cut that byte off and its missing bits, zero, still make
  // 257.
  StreamWriter past;
  past.Code(256);
  while (past.Width() < 10 || past.w.bits % 8 != 7) past.Code('e');
  const size_t endAt = past.w.bits / 8;
  past.Code(257);
  tabyte cut = past.Bytes();
  cut.pop_back();
  cases.push_back({"end code past the input", cut, {}, "end code runs past the end of the input",
                   int64_t(endAt), 0});

  // 259 above NextCode 258 leaves OldCode 259; the next entry, 259, then
  // continues into itself, and using it walks a loop.
  StreamWriter loop;
  loop.Code(256).Code('a').Code(259).Code('b').Code(259).Code(257);
  cases.push_back({"chain that loops", loop.Bytes(), {}, "code 259 above the next free code 258", 2, 1});
  return cases;
}

TEST(DeLZW, DamagedStreams) {
  for (const DamagedCase& c : DamagedCases()) {
    lzw::DecodeReport report;
    tabyte have = Decode(c.stream, &report);
    auto ref = ReferenceDecode(c.stream, static_cast<int32_t>(c.stream.size()));
    EXPECT_TRUE(have == ref.out) << c.name << ": have " << Hex(have) << "\nwant " << Hex(ref.out);
    if (!c.want.empty()) {
      EXPECT_TRUE(have == c.want) << c.name << ": have " << Hex(have) << ", want " << Hex(c.want);
    }
    EXPECT_EQ(report.wellFormed, c.problem.empty()) << c.name << ": " << report.problem;
    EXPECT_EQ(report.problem, c.problem) << c.name;
    if (!c.problem.empty()) {
      EXPECT_EQ(report.offset, c.offset) << c.name;
    }
    EXPECT_EQ(report.codesAboveNext, c.codesAboveNext) << c.name;
    EXPECT_EQ(ref.codesAboveNext, c.codesAboveNext) << c.name;
  }
}

TEST(DeLZW, TruncatedStreamKeepsWhatItDecoded) {
  tabyte text = Random(5000, 8, 3);
  tabyte packed = lzw::Compress(text.data(), text.size());
  for (size_t cut : {size_t(1), packed.size() / 3, packed.size() / 2, packed.size() - 1}) {
    tabyte part(packed.begin(), packed.begin() + cut);
    lzw::DecodeReport report;
    tabyte have = Decode(part, &report);
    EXPECT_FALSE(report.wellFormed) << "cut at " << cut;
    // The last code may have lost bits (they read as zeros), so only the
    // bytes before its string, shorter than 64 here, are sure to be right.
    ASSERT_LE(have.size(), text.size() + 64) << "cut at " << cut;
    size_t sure = have.size() > 64 ? have.size() - 64 : 0;
    EXPECT_TRUE(std::equal(have.begin(), have.begin() + sure, text.begin())) << "cut at " << cut << ": not a prefix";
    EXPECT_TRUE(have == ReferenceDecode(part, static_cast<int32_t>(part.size())).out) << "cut at " << cut;
  }
}

TEST(DeLZW, LoopingChainStopsAt4096Bytes) {
  StreamWriter loop;
  loop.Code(256).Code('a').Code(259).Code('b').Code(259).Code(257);
  lzw::DecodeReport report;
  tabyte have = Decode(loop.Bytes(), &report);
  // a, then "aa" for 259, then b, then 4096 b's from the loop.
  tabyte want = Bytes("aaab");
  want.insert(want.end(), 4096, 'b');
  EXPECT_TRUE(have == want) << "have " << have.size() << " bytes, want " << want.size();
  EXPECT_FALSE(report.wellFormed);
}

TEST(DeLZW, SrcLenCountsAtMostTheInput) {
  tabyte stream = {0x00, 0xC3, 0x88, 0x11, 0x48, 0x50, 0x4C, 0x40};
  struct Case {
    const char* name;
    int32_t srcLen;
  } cases[] = {{"negative", -5}, {"zero", 0}, {"part", 4}, {"all", 8}, {"past the end", 1000}};
  for (const Case& c : cases) {
    tabyte have;
    lzw::DecodeReport report;
    int32_t n = lzw::DeLZW(stream, c.srcLen, have, &report);
    tabyte want = ReferenceDecode(stream, c.srcLen).out;
    EXPECT_TRUE(have == want) << c.name << ": have " << Hex(have) << ", want " << Hex(want);
    EXPECT_EQ(n, static_cast<int32_t>(want.size())) << c.name;
  }
}

TEST(DeLZW, OutputReplacesDstAndMayBeSrc) {
  tabyte stream = {0x00, 0xB5, 0x04, 0x04};
  tabyte dst(300000, 0xEE);
  EXPECT_EQ(lzw::DeLZW(stream, 4, dst), 1);
  EXPECT_EQ(dst, Bytes("Z"));
  EXPECT_EQ(lzw::DeLZW(stream, 4, stream), 1);
  EXPECT_EQ(stream, Bytes("Z"));
}

// The report counts every code above NextCode, though it names only the
// first; a stopping decoder meets only that one.
TEST(DeLZW, CountsEveryCodeAboveNextCode) {
  StreamWriter s;
  s.Code(256).Code('a').Code(300).Code('b').Code(400).Code('c').Code(257);
  tabyte out;
  lzw::DecodeReport report;
  lzw::DeLZW(s.Bytes(), static_cast<int32_t>(s.Bytes().size()), out, &report);
  EXPECT_EQ(report.codesAboveNext, 2);
  EXPECT_EQ(report.problem, "code 300 above the next free code 258");
  tabyte good = lzw::Compress(out.data(), out.size());
  lzw::DecodeReport clean;
  Decode(good, &clean);
  EXPECT_EQ(clean.codesAboveNext, 0);
  Collect sink;
  lzw::DecodeReport stopped;
  lzw::Decode(s.Bytes().data(), s.Bytes().size(), sink, &stopped, true);
  EXPECT_EQ(stopped.codesAboveNext, 1);
  EXPECT_EQ(stopped.problem, report.problem);
}

// Arbitrary code sequences, damaged ones most of all, against the
// step-by-step decoder.
TEST(DeLZW, SameAsTheStepByStepDecoder) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 400; ++round) {
    StreamWriter s;
    tabyte stream;
    if (round % 4 == 3) {
      stream = Random(rng() % 3000, rng());
    } else {
      if (round % 5) s.Code(256);
      int n = static_cast<int>(rng() % 6000);
      for (int i = 0; i < n; ++i) {
        uint32_t r = rng() % 1000;
        if (r == 0) s.Code(256);
        else if (r < 3) s.Code(rng() % 4096);
        else if (r < 500) s.Code(rng() % 256);
        else s.Code(rng() % (s.next + 1));
      }
      if (round % 7) s.Code(257);
      stream = s.Bytes();
    }
    lzw::DecodeReport report;
    tabyte have = Decode(stream, &report);
    auto want = ReferenceDecode(stream, static_cast<int32_t>(stream.size()));
    ASSERT_TRUE(have == want.out) << "round " << round << ": have " << have.size() << " bytes, want "
                                  << want.out.size();
    ASSERT_EQ(report.codesAboveNext, want.codesAboveNext) << "round " << round;
  }
}

// The stream decoder fed `in` bytes at a time (0: all at once), handing
// its output on in pieces of at least `out` bytes.
tabyte StreamDecode(const tabyte& src, size_t in, size_t out, lzw::DecodeReport* report,
                    bool stop) {
  Collect sink;
  if (in == 0) {
    lzw::Decode(src.data(), src.size(), sink, report, stop, out);
    return sink.bytes;
  }
  lzw::StreamDecoder d(sink, report, stop, out);
  for (size_t at = 0; at < src.size(); at += in) {
    if (!d.Feed(src.data() + at, std::min(in, src.size() - at))) break;
  }
  d.Finish();
  EXPECT_EQ(d.produced(), sink.bytes.size());
  return sink.bytes;
}

std::vector<std::pair<std::string, tabyte>> StreamCases() {
  std::vector<std::pair<std::string, tabyte>> cases;
  for (DamagedCase& c : DamagedCases()) cases.push_back({c.name, c.stream});
  tabyte text = Random(300000, 7, 5);
  cases.push_back({"text, several generations", lzw::Compress(text.data(), text.size())});
  tabyte zeros(8000000, 0);
  tabyte bomb = lzw::Compress(zeros.data(), zeros.size());
  cases.push_back({"zeros: the longest generations", bomb});
  bomb[bomb.size() / 2] ^= 0x10;
  cases.push_back({"zeros, damaged midway", bomb});
  StreamWriter full;
  full.Code(256);
  for (int k = 0; k < 3838; ++k) full.Code('a' + k % 7);
  for (int k = 0; k < 3000; ++k) full.Code(258 + k % 3000);
  full.Code(257);
  cases.push_back({"a full table that goes on", full.Bytes()});
  return cases;
}

// Whatever the sizes of the pieces coming in and going out, the bytes and
// the verdict are DeLZW's; stopping at the first fault gives a prefix of
// them and the same verdict.
TEST(StreamDecoder, SameBytesAndVerdictInPiecesOfEverySize) {
  const size_t sizes[] = {1, 2, 3, 4095, 4096, 65536, 0};
  for (const auto& [name, stream] : StreamCases()) {
    lzw::DecodeReport want;
    const tabyte whole = Decode(stream, &want);
    for (size_t in : sizes) {
      for (size_t out : sizes) {
        if (out == 0 || (whole.size() > 1000000 && (in < 4095 || out < 4095))) continue;
        const std::string at = name + ", in " + std::to_string(in) + ", out " + std::to_string(out);
        lzw::DecodeReport report;
        tabyte have = StreamDecode(stream, in, out, &report, false);
        ASSERT_TRUE(have == whole) << at << ": have " << have.size() << " bytes, want " << whole.size();
        EXPECT_EQ(report.wellFormed, want.wellFormed) << at;
        EXPECT_EQ(report.problem, want.problem) << at;
        EXPECT_EQ(report.offset, want.offset) << at;
        EXPECT_EQ(report.codesAboveNext, want.codesAboveNext) << at;

        lzw::DecodeReport stopped;
        have = StreamDecode(stream, in, out, &stopped, true);
        EXPECT_EQ(stopped.problem, want.problem) << at << ", stopping";
        EXPECT_EQ(stopped.offset, want.offset) << at << ", stopping";
        ASSERT_LE(have.size(), whole.size()) << at << ", stopping";
        EXPECT_TRUE(std::equal(have.begin(), have.end(), whole.begin())) << at << ": not a prefix";
        if (want.wellFormed) {
          EXPECT_EQ(have.size(), whole.size()) << at << ", stopping";
        }
      }
    }
  }
}

// Counts what it is given, keeps nothing.
struct Count : lzw::Sink {
  uint64_t bytes = 0;
  void Write(const uint8_t*, size_t size) override { bytes += size; }
};

// One decoder restarted for stream after stream gives each the bytes and
// the verdict a fresh decoder gives it, whatever the stream before left
// behind: a damaged generation, a full table, one cut off mid-code, a
// fault it stopped at. Run forwards and backwards, so each case follows a
// long generation and a short one.
TEST(StreamDecoder, RestartedDecodesEachStreamAsAFreshOne) {
  const auto cases = StreamCases();
  for (bool backwards : {false, true}) {
    for (bool stop : {false, true}) {
      Collect sink;
      lzw::DecodeReport report;
      lzw::StreamDecoder d(sink, &report, stop);
      for (size_t k = 0; k < cases.size(); ++k) {
        const auto& [name, stream] = cases[backwards ? cases.size() - 1 - k : k];
        const std::string at = name + (backwards ? ", backwards" : "") + (stop ? ", stopping" : "");
        sink.bytes.clear();
        if (k > 0) d.Restart(sink, &report, stop);
        for (size_t pos = 0; pos < stream.size(); pos += 4095)
          if (!d.Feed(stream.data() + pos, std::min<size_t>(4095, stream.size() - pos))) break;
        d.Finish();
        lzw::DecodeReport want;
        const tabyte fresh = StreamDecode(stream, 4095, lzw::kDefaultPiece, &want, stop);
        ASSERT_TRUE(sink.bytes == fresh)
            << at << ": have " << sink.bytes.size() << " bytes, want " << fresh.size();
        EXPECT_EQ(d.produced(), fresh.size()) << at;
        EXPECT_EQ(report.wellFormed, want.wellFormed) << at;
        EXPECT_EQ(report.problem, want.problem) << at;
        EXPECT_EQ(report.offset, want.offset) << at;
        EXPECT_EQ(report.codesAboveNext, want.codesAboveNext) << at;
      }
    }
  }
}

// Once a decoder has held a generation as large as the next stream's, a
// restart and the whole of that stream take nothing from the heap: many
// small files cost no allocation each.
TEST(StreamDecoder, RestartAllocatesNothing) {
  const tabyte text = Random(50000, 3, 5);
  const tabyte stream = lzw::Compress(text.data(), text.size());
  Count sink;
  lzw::DecodeReport report;
  lzw::StreamDecoder d(sink, &report);
  d.Feed(stream.data(), stream.size());
  d.Finish();
  const size_t before = testing_support::LiveHeapBytes();
  testing_support::ResetHeapPeak();
  for (int k = 0; k < 3; ++k) {
    sink.bytes = 0;
    d.Restart(sink, &report);
    d.Feed(stream.data(), stream.size());
    d.Finish();
    EXPECT_EQ(sink.bytes, text.size()) << "stream " << k;
    EXPECT_TRUE(report.wellFormed) << "stream " << k;
  }
  EXPECT_EQ(testing_support::PeakHeapBytes(), before)
      << "have " << testing_support::PeakHeapBytes() - before << " bytes allocated, want none";
}

// A bomb (zeros: the longest generations the format allows) and a damaged
// one decode in memory of the generation's bound, not of the output's
// size: the dictionary and one generation of output, at most 7.4 MB (and
// while that buffer grows, the one before it).
TEST(StreamDecoder, MemoryDoesNotGrowWithTheOutput) {
  tabyte zeros(64 << 20, 0);
  tabyte bomb = lzw::Compress(zeros.data(), zeros.size());
  zeros = tabyte();
  tabyte damaged = bomb;
  std::fill(damaged.begin() + damaged.size() / 2, damaged.begin() + damaged.size() / 2 + 3, 0xFF);
  const size_t bound = 12 << 20;
  for (const tabyte* stream : {&bomb, &damaged}) {
    for (bool stop : {false, true}) {
      Count sink;
      lzw::DecodeReport report;
      const size_t before = testing_support::LiveHeapBytes();
      testing_support::ResetHeapPeak();
      lzw::Decode(stream->data(), stream->size(), sink, &report, stop);
      EXPECT_LE(testing_support::PeakHeapBytes() - before, bound) << (stream == &bomb ? "bomb" : "damaged bomb") << ", stop " << stop;
      if (stream == &bomb) {
        EXPECT_EQ(sink.bytes, 64u << 20);
      }
      EXPECT_EQ(report.wellFormed, stream == &bomb);
    }
  }
}

}  // namespace
