#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lzma/lzma.h"
#include "support/hex.h"
#include "lzma/x86_filter.h"
#include "symbol_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using lzmatest::Stream;
using lzmatest::SymbolWriter;
namespace fs = std::filesystem;

Bytes ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

using testsupport::Hex;

// Collects the output and checks the pieces' sizes.
struct Collect : lzma::Sink {
  Bytes bytes;
  size_t largest = 0;
  void Write(const uint8_t* data, size_t size) override {
    EXPECT_GT(size, 0u) << "an empty piece";
    largest = std::max(largest, size);
    bytes.insert(bytes.end(), data, data + size);
  }
};

struct Result {
  Bytes out;
  lzma::DecodeReport report;
  uint64_t produced = 0;
};

// The stream fed in pieces of `in` bytes (0: whole, through Decode), the
// output handed on in pieces of at most `out`.
Result DecodeIn(const Bytes& stream, size_t in = 0, size_t out = lzma::kDefaultPiece) {
  Result r;
  Collect sink;
  if (in == 0) {
    r.produced = lzma::Decode(stream.data(), stream.size(), sink, &r.report, out);
  } else {
    lzma::StreamDecoder d(sink, &r.report, out);
    // Every byte, even after Feed says no more are needed: bytes past the
    // stream's end are a fault wherever the pieces break.
    for (size_t at = 0; at < stream.size(); at += in) d.Feed(stream.data() + at, std::min(in, stream.size() - at));
    d.Finish();
    r.produced = d.produced();
    EXPECT_EQ(d.wellFormed(), r.report.wellFormed);
  }
  EXPECT_EQ(r.produced, sink.bytes.size());
  EXPECT_LE(sink.largest, out) << "a piece larger than asked for";
  r.out = std::move(sink.bytes);
  return r;
}

bool IsPrefix(const Bytes& part, const Bytes& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// The README's worked example: "abcabcabc" as mkinstall writes it.
const Bytes kWorkedExample = {0x00, 0x5D, 0x00, 0x10, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x30, 0x98, 0x88, 0xA6, 0x1C, 0xC1, 0x00, 0x00};

TEST(LzmaDecode, WorkedExample) {
  Result r = DecodeIn(kWorkedExample);
  EXPECT_EQ(r.out, Text("abcabcabc")) << Hex(r.out);
  EXPECT_TRUE(r.report.wellFormed) << r.report.problem;
  // Three literals and a match of 6 at distance 3.
  SymbolWriter w;
  w.Text("abc").Match(3, 6);
  EXPECT_EQ(Stream(w.Finish(), 9, 0, 4096), kWorkedExample);
}

// Streams made by Python's lzma module (make_streams.py): xz's .lzma files,
// raw LZMA1 with several lc/lp/pb, presets and windows, the x86 filter.
TEST(LzmaDecode, StreamsOfPythonsLzmaModule) {
  const fs::path dir = fs::path(INSTALL_SOURCE_DIR) / "tests" / "lzma" / "streams";
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".lzma") continue;
    const std::string name = entry.path().stem().string();
    const Bytes stream = ReadFile(entry.path());
    const Bytes want = ReadFile(fs::path(entry.path()).replace_extension(".want"));
    ++count;
    for (size_t in : {size_t(0), size_t(1), size_t(3), size_t(47), size_t(48), size_t(49), size_t(4096)}) {
      for (size_t out : {size_t(1), size_t(1000), lzma::kDefaultPiece}) {
        Result r = DecodeIn(stream, in, out);
        EXPECT_TRUE(r.report.wellFormed) << name << " in " << in << ", out " << out << ": " << r.report.problem
                                         << " at " << r.report.offset;
        EXPECT_TRUE(r.out == want) << name << " in " << in << ", out " << out << ": have " << r.out.size()
                                   << " bytes " << Hex(r.out) << ", want " << want.size() << " bytes " << Hex(want);
      }
    }
  }
  EXPECT_EQ(count, 10) << "streams in " << dir.string();
}

// Symbol sequences of every kind, as a decoder must read them: each kind
// of repeat, distances of every coding (slot alone, reverse tree, direct
// bits), the longest match, matches that cross output pieces.
TEST(LzmaDecode, HandWrittenSymbols) {
  struct Case {
    std::string name;
    uint32_t lc, lp, pb;
    void (*write)(SymbolWriter&);
  };
  const Case cases[] = {
      {"literals", 3, 0, 2, [](SymbolWriter& w) { w.Text("literal bytes only"); }},
      {"each repeat", 3, 0, 2,
       [](SymbolWriter& w) {
         w.Text("abcdefgh").Match(2, 2).Match(4, 3).Match(7, 2).Match(5, 4);
         w.Repeat(0, 5).Repeat(1, 2).Repeat(2, 3).Repeat(3, 4).ShortRepeat().Literal('x').ShortRepeat();
       }},
      {"distances of every coding", 3, 0, 2,
       [](SymbolWriter& w) {
         for (int i = 0; i < 3000; ++i) w.Literal(static_cast<uint8_t>(i * 7 + i / 13));
         for (uint32_t d : {1u, 2u, 3u, 4u, 5u, 6u, 8u, 13u, 127u, 128u, 129u, 1000u, 2999u, 3000u}) w.Match(d, 2 + d % 200);
       }},
      {"longest match, overlapping", 3, 0, 2, [](SymbolWriter& w) { w.Text("ab").Match(2, 273).Match(1, 273); }},
      {"lc 0, lp 2, pb 0", 0, 2, 0,
       [](SymbolWriter& w) { w.Text("lp and pb steer the models").Match(10, 7).Repeat(0, 3).Text("end"); }},
      {"lc 4, lp 0, pb 4", 4, 0, 4,
       [](SymbolWriter& w) { w.Text("lc four, pb four").Match(5, 9).ShortRepeat().Text("!"); }},
      {"lc 1, lp 3, pb 1", 1, 3, 1, [](SymbolWriter& w) { w.Text("abcdefgh").Match(8, 40).Repeat(0, 8); }},
  };
  for (const Case& c : cases) {
    for (bool marker : {false, true}) {
      for (bool known : {false, true}) {
        if (!known && !marker) continue;  // the end marker is what ends such a stream
        SymbolWriter w(c.lc, c.lp, c.pb);
        c.write(w);
        const Bytes want = w.decoded();
        if (marker) w.EndMarker();
        const uint8_t props = static_cast<uint8_t>((c.pb * 5 + c.lp) * 9 + c.lc);
        const Bytes stream = Stream(w.Finish(), known ? want.size() : lzma::kUnknownSize, 0, 1u << 16, props);
        for (size_t in : {size_t(0), size_t(1)}) {
          for (size_t out : {size_t(3), lzma::kDefaultPiece}) {
            Result r = DecodeIn(stream, in, out);
            const std::string what = c.name + (marker ? ", end marker" : "") + (known ? ", size known" : "") +
                                     ", in " + std::to_string(in) + ", out " + std::to_string(out);
            EXPECT_TRUE(r.report.wellFormed) << what << ": " << r.report.problem << " at " << r.report.offset;
            EXPECT_TRUE(r.out == want) << what << ": have " << Hex(r.out) << ", want " << Hex(want);
          }
        }
      }
    }
  }
}

// A window smaller than the data: distances up to the window's size
// reach across its wrap, one more is refused.
TEST(LzmaDecode, WindowWrapsAndIsTheFurthestReach) {
  SymbolWriter w;
  for (int i = 0; i < 10000; ++i) w.Literal(static_cast<uint8_t>(i * 31 + i / 256));
  w.Match(4096, 273).Match(4000, 100).Match(1, 5).Repeat(1, 10);
  const Bytes want = w.decoded();
  const Bytes good = Stream(w.Finish(), want.size(), 0, 4096);
  for (size_t in : {size_t(0), size_t(1)}) {
    Result r = DecodeIn(good, in, 1000);
    EXPECT_TRUE(r.report.wellFormed) << r.report.problem;
    EXPECT_TRUE(r.out == want) << "in " << in;
  }
  SymbolWriter far;
  for (int i = 0; i < 5000; ++i) far.Literal(static_cast<uint8_t>(i));
  far.Match(4097, 2);
  Result r = DecodeIn(Stream(far.Finish(), 5002, 0, 4096));
  EXPECT_EQ(r.report.problem, "distance 4097 beyond the 4096 bytes in the window");
  EXPECT_TRUE(IsPrefix(r.out, far.decoded()));
  EXPECT_EQ(r.out.size(), 5000u);
}

// A dictionary at the cap is allocated as it is where the size is not
// given (64 MiB, which the 32-bit build must get) and cut to the size
// where it is.
TEST(LzmaDecode, DictionaryAtTheCap) {
  SymbolWriter w;
  w.Text("a dictionary at the cap").Match(4, 20);
  const Bytes want = w.decoded();
  w.EndMarker();
  const Bytes body = w.Finish();
  for (uint64_t size : {uint64_t(want.size()), lzma::kUnknownSize}) {
    const Bytes stream = Stream(body, size, 0, lzma::kMaxDictionary);
    lzma::Header h;
    ASSERT_TRUE(lzma::ReadHeader(stream.data(), stream.size(), h));
    EXPECT_EQ(h.Window(), size == lzma::kUnknownSize ? lzma::kMaxDictionary : want.size());
    Result r = DecodeIn(stream);
    EXPECT_TRUE(r.report.wellFormed) << "size " << size << ": " << r.report.problem;
    EXPECT_EQ(r.out, want) << "size " << size;
  }
}

struct DamagedCase {
  std::string name;
  Bytes stream;
  std::string problem;
  int64_t offset;  // -1: anywhere within the stream
  Bytes want;      // exactly what reaches the sink
};

Bytes Set(Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t x : bytes) b.at(at++) = x;
  return b;
}

std::vector<DamagedCase> DamagedCases() {
  std::vector<DamagedCase> cases;
  const Bytes abc = Text("abcabcabc");
  const Bytes& good = kWorkedExample;
  const size_t n = good.size();

  cases.push_back({"empty input", {}, "stream cut short in its header", 0, {}});
  cases.push_back({"header cut short", Bytes(good.begin(), good.begin() + 13), "stream cut short in its header", 13, {}});
  cases.push_back({"header alone", Bytes(good.begin(), good.begin() + 14), "stream cut short", 14, {}});
  cases.push_back({"range coder cut short", Bytes(good.begin(), good.begin() + 18), "stream cut short", 18, {}});
  // The last byte ends the range coder's code, not the data.
  cases.push_back({"last byte missing", Bytes(good.begin(), good.end() - 1), "stream cut short", int64_t(n - 1),
                   Text("abc")});
  cases.push_back({"unknown filter", Set(good, 0, {2}), "unknown filter 2", 0, {}});
  cases.push_back({"properties byte 225", Set(good, 1, {225}), "properties byte 225 is no lc/lp/pb", 1, {}});
  cases.push_back({"lc 4 and lp 1", Set(good, 1, {4 + 9}), "lc 4 + lp 1 above 4", 1, {}});
  cases.push_back({"dictionary over the cap", Set(good, 2, {0x01, 0x00, 0x00, 0x04}),
                   "dictionary of 67108865 bytes above the limit of 67108864", 2, {}});
  cases.push_back({"dictionary of 4 GiB", Set(good, 2, {0xFF, 0xFF, 0xFF, 0xFF}),
                   "dictionary of 4294967295 bytes above the limit of 67108864", 2, {}});
  cases.push_back({"range coder's first byte", Set(good, 14, {1}), "range coder does not start with a zero byte", 14, {}});
  cases.push_back({"range coder's code at its range", Set(good, 15, {0xFF, 0xFF, 0xFF, 0xFF}),
                   "range coder starts out of range", 15, {}});
  Bytes trailing = good;
  trailing.push_back(0);
  cases.push_back({"a byte after the end", trailing, "bytes after the end of the stream", int64_t(n), abc});
  // An empty file ends with its five range coder bytes, even while the
  // input comes a byte at a time: the byte after them is no longer the
  // stream's.
  cases.push_back({"a byte after an empty stream", Stream({0, 0, 0, 0, 0, 0}, 0), "bytes after the end of the stream",
                   19, {}});
  cases.push_back({"declared size one short", Set(good, 6, {8}), "match of 6 bytes runs past the declared size", -1,
                   Text("abc")});
  cases.push_back({"declared size one long", Set(good, 6, {10}), "stream cut short", int64_t(n), abc});

  SymbolWriter far;
  far.Text("ab").Match(3, 2);
  cases.push_back({"distance past the data", Stream(far.Finish(), 4), "distance 3 beyond the 2 bytes in the window",
                   -1, Text("ab")});
  SymbolWriter repeatFirst;
  repeatFirst.Repeat(0, 2);
  cases.push_back({"repeat before any byte", Stream(repeatFirst.Finish(), 2), "repeated match before any byte", -1, {}});
  SymbolWriter shortFirst;
  shortFirst.ShortRepeat();
  cases.push_back({"short repeat before any byte", Stream(shortFirst.Finish(), 1), "repeated match before any byte",
                   -1, {}});
  SymbolWriter early;
  early.Text("abc").EndMarker();
  cases.push_back({"end marker before the size", Stream(early.Finish(), 5), "end marker before the declared size", -1,
                   Text("abc")});
  SymbolWriter past;
  past.Text("ab").Match(2, 4);
  cases.push_back({"match past the size", Stream(past.Finish(), 4), "match of 4 bytes runs past the declared size", -1,
                   Text("ab")});
  SymbolWriter literalPast;
  literalPast.Text("abcd");
  cases.push_back({"literal past the size", Stream(literalPast.Finish(), 3), "data past the declared size", -1,
                   Text("abc")});
  SymbolWriter notAtRest;
  notAtRest.Text("ab").EndMarker();
  Bytes restless = Stream(notAtRest.Finish(), lzma::kUnknownSize);
  restless.back() ^= 0x40;
  cases.push_back({"code left after the end marker", restless, "range coder not at rest after the end marker", -1,
                   Text("ab")});
  // Only a direct bit under an odd range can be put out of step, and a
  // range is even after a normalization and after bits of untouched
  // models: these matches (found by trying) leave the models so that the
  // direct bits start on an odd one.
  SymbolWriter outOfStep;
  outOfStep.Text("th").Match(1, 2).Match(2, 3).Match(1, 4).Match(2, 2).Match(1, 3).Match(2, 4).Match(1, 2);
  EXPECT_TRUE(outOfStep.OutOfStepMatch());
  cases.push_back({"range coder out of step", Stream(outOfStep.Finish(), 1000), "range coder out of step", -1,
                   outOfStep.decoded()});
  return cases;
}

// Each fault is reported with its place; the sink gets exactly the bytes
// before it, whatever the pieces in and out.
TEST(LzmaDecode, DamagedStreams) {
  for (const DamagedCase& c : DamagedCases()) {
    for (size_t in : {size_t(0), size_t(1), size_t(5)}) {
      for (size_t out : {size_t(1), lzma::kDefaultPiece}) {
        Result r = DecodeIn(c.stream, in, out);
        const std::string what = c.name + ", in " + std::to_string(in) + ", out " + std::to_string(out);
        EXPECT_FALSE(r.report.wellFormed) << what;
        EXPECT_EQ(r.report.problem, c.problem) << what;
        if (c.offset >= 0) {
          EXPECT_EQ(r.report.offset, c.offset) << what;
        } else {
          EXPECT_GT(r.report.offset, int64_t(lzma::kHeaderSize)) << what;
          EXPECT_LE(r.report.offset, int64_t(c.stream.size())) << what;
        }
        EXPECT_EQ(r.out, c.want) << what << ": have " << Hex(r.out) << ", want " << Hex(c.want);
      }
    }
  }
}

// A stream cut anywhere is reported as cut at its length, and what was
// decoded is the start of the original; the same in pieces of one byte.
TEST(LzmaDecode, EveryCutIsReported) {
  const fs::path dir = fs::path(INSTALL_SOURCE_DIR) / "tests" / "lzma" / "streams";
  for (const char* name : {"raw_x86_bcj", "alone_text", "raw_text_window_4k"}) {
    const Bytes stream = ReadFile(dir / (std::string(name) + ".lzma"));
    const Bytes want = ReadFile(dir / (std::string(name) + ".want"));
    ASSERT_FALSE(stream.empty()) << name;
    for (size_t cut = 0; cut < stream.size(); ++cut) {
      const Bytes part(stream.begin(), stream.begin() + cut);
      for (size_t in : {size_t(0), size_t(1)}) {
        if (in == 1 && cut % 97 != 0) continue;  // one byte at a time: a sample of the cuts
        Result r = DecodeIn(part, in);
        const std::string what = std::string(name) + " cut at " + std::to_string(cut) + ", in " + std::to_string(in);
        EXPECT_EQ(r.report.problem, cut < lzma::kHeaderSize ? "stream cut short in its header" : "stream cut short")
            << what;
        EXPECT_EQ(r.report.offset, int64_t(cut)) << what;
        EXPECT_TRUE(IsPrefix(r.out, want)) << what << ": no prefix of the original";
      }
    }
  }
}

// LZMA carries no check of its own (the payload's digest is that), but a
// changed byte anywhere in the range-coded data leaves the decoder off
// course, and it notices: at the latest at the end, where the coder must
// come to rest exactly. The output never passes a declared size.
TEST(LzmaDecode, EveryChangedByteOfTheDataIsNoticed) {
  const fs::path dir = fs::path(INSTALL_SOURCE_DIR) / "tests" / "lzma" / "streams";
  for (const char* name : {"raw_x86_bcj", "alone_text"}) {
    const Bytes stream = ReadFile(dir / (std::string(name) + ".lzma"));
    const Bytes want = ReadFile(dir / (std::string(name) + ".want"));
    const bool sizeKnown = stream.at(lzma::kSizeAt) != 0xFF;
    for (size_t at = lzma::kHeaderSize; at < stream.size(); ++at) {
      for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80)}) {
        Bytes changed = stream;
        changed[at] ^= flip;
        Result r = DecodeIn(changed);
        const std::string what = std::string(name) + ", byte " + std::to_string(at) + " ^ " + std::to_string(flip);
        EXPECT_FALSE(r.report.wellFormed) << what;
        EXPECT_GE(r.report.offset, int64_t(at)) << what << ": " << r.report.problem;
        if (sizeKnown) {
          EXPECT_LE(r.out.size(), want.size()) << what;
        }
      }
    }
  }
}

TEST(LzmaHeader, WindowIsTheSmallerOfDictionaryAndSize) {
  struct Case {
    uint32_t dictionary;
    uint64_t size;
    uint32_t want;
  } cases[] = {
      {1u << 20, 10, 10},
      {1u << 20, 0, 0},
      {1u << 20, lzma::kUnknownSize, 1u << 20},
      {100, lzma::kUnknownSize, 4096},  // below the least dictionary
      {100, 3000, 3000},
      {100, 5000, 4096},
      {lzma::kMaxDictionary, uint64_t(1) << 40, lzma::kMaxDictionary},
      {lzma::kMaxDictionary, 12345, 12345},
  };
  for (const Case& c : cases) {
    lzma::Header h;
    h.dictionarySize = c.dictionary;
    h.size = c.size;
    EXPECT_EQ(h.Window(), c.want) << "dictionary " << c.dictionary << ", size " << c.size;
  }
}

TEST(LzmaHeader, ReadsEachField) {
  const Bytes header = {1, (1 * 5 + 2) * 9 + 0, 0x00, 0x00, 0x40, 0x00, 0x10, 0x32, 0x54, 0x76, 0x00, 0x00, 0x00, 0x01};
  lzma::Header h;
  lzma::DecodeReport report;
  ASSERT_TRUE(lzma::ReadHeader(header.data(), header.size(), h, &report)) << report.problem;
  EXPECT_EQ(h.filter, lzma::kFilterX86);
  EXPECT_EQ(h.lc, 0u);
  EXPECT_EQ(h.lp, 2u);
  EXPECT_EQ(h.pb, 1u);
  EXPECT_EQ(h.dictionarySize, 4u << 20);
  EXPECT_EQ(h.size, 0x0100000076543210u);
}

// Hand-computed: an opcode at position p with its stored (absolute)
// target t becomes t - (p + 5), its top byte 00 or FF by bit 24.
TEST(LzmaX86Filter, ConvertsCallAndJumpTargets) {
  struct Case {
    std::string name;
    Bytes in, want;
  } cases[] = {
      {"call at 0 to 0", {0xE8, 0x00, 0x00, 0x00, 0x00}, {0xE8, 0xFB, 0xFF, 0xFF, 0xFF}},
      {"jump at 3 to 0x1008", {0x90, 0x90, 0x90, 0xE9, 0x08, 0x10, 0x00, 0x00}, {0x90, 0x90, 0x90, 0xE9, 0x00, 0x10, 0x00, 0x00}},
      {"far target left alone", {0xE8, 0x00, 0x00, 0x00, 0x12}, {0xE8, 0x00, 0x00, 0x00, 0x12}},
      {"negative stored target", {0xE8, 0xF0, 0xFF, 0xFF, 0xFF}, {0xE8, 0xEB, 0xFF, 0xFF, 0xFF}},
      {"too near the end", {0x00, 0xE8, 0x00, 0x00, 0x00}, {0x00, 0xE8, 0x00, 0x00, 0x00}},
      // Converted, its operand is skipped: the E8 inside is data.
      {"opcode inside an operand", {0xE8, 0xE8, 0x00, 0x00, 0x00, 0x90}, {0xE8, 0xE3, 0x00, 0x00, 0x00, 0x90}},
      // The first is left alone (its top byte 01 is no 00/FF); the next,
      // one byte on, lies in its operand, and its target 0x00010002 - 6 =
      // 0x0000FFFC would make that top byte 00: so it is complemented below
      // it, 0x00FF0003, and converted again, 0x00FEFFFD.
      {"neighbour left alone",
       {0xE8, 0xE8, 0x02, 0x00, 0x01, 0x00, 0x90},
       {0xE8, 0xE8, 0xFD, 0xFF, 0xFE, 0x00, 0x90}},
      {"neighbour left alone, no second conversion",
       {0xE8, 0xE8, 0x10, 0x00, 0x12, 0x00, 0x90},
       {0xE8, 0xE8, 0x0A, 0x00, 0x12, 0x00, 0x90}},
  };
  for (const Case& c : cases) {
    Bytes buf = c.in;
    lzma::X86Decoder x86;
    const size_t ready = x86.Convert(buf.data(), buf.size());
    EXPECT_LE(buf.size() - ready, 4u) << c.name;
    EXPECT_EQ(buf, c.want) << c.name << ": have " << Hex(buf) << ", want " << Hex(c.want);
  }
}

// The filter's bytes do not depend on the pieces it gets.
TEST(LzmaX86Filter, PiecesGiveTheSameBytes) {
  std::mt19937 rng(86);
  Bytes data(20000);
  for (auto& b : data) {
    const uint32_t r = rng() % 16;
    b = r < 3 ? 0xE8 : r < 4 ? 0xE9 : r < 7 ? 0x00 : r < 9 ? 0xFF : static_cast<uint8_t>(rng());
  }
  auto convert = [&](size_t piece) {
    lzma::X86Decoder x86;
    Bytes out, held;
    for (size_t at = 0; at < data.size(); at += piece) {
      held.insert(held.end(), data.begin() + at, data.begin() + std::min(data.size(), at + piece));
      const size_t ready = x86.Convert(held.data(), held.size());
      out.insert(out.end(), held.begin(), held.begin() + ready);
      held.erase(held.begin(), held.begin() + ready);
    }
    out.insert(out.end(), held.begin(), held.end());
    return out;
  };
  const Bytes whole = convert(data.size());
  EXPECT_NE(whole, data);
  for (size_t piece : {1, 2, 5, 6, 7, 4096}) EXPECT_TRUE(convert(piece) == whole) << "pieces of " << piece;
}

}  // namespace
