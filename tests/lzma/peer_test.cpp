// The decoder against liblzma (Debian's, the library xz and Python's lzma
// module use), and the packager's encoder, on the host.
#include <gtest/gtest.h>
#include <lzma.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "io.h"
#include "lzma/lzma.h"
#include "lzma_pack.h"
#include "support/liblzma_peer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tools::LzmaSettings;

Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

struct Collect : lzma::Sink {
  Bytes bytes;
  void Write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
};

// Ours, whole or fed `in` bytes at a time.
Bytes Ours(const Bytes& stream, lzma::DecodeReport& report, size_t in = 0) {
  Collect sink;
  if (in == 0) {
    lzma::Decode(stream.data(), stream.size(), sink, &report);
  } else {
    lzma::StreamDecoder d(sink, &report);
    for (size_t at = 0; at < stream.size(); at += in) d.Feed(stream.data() + at, std::min(in, stream.size() - at));
    d.Finish();
  }
  return std::move(sink.bytes);
}

Bytes RunLiblzma(lzma_stream& s, const uint8_t* in, size_t size, bool& ok) {
  Bytes out(std::max<size_t>(size * 4, 1 << 16));
  s.next_in = in;
  s.avail_in = size;
  size_t have = 0;
  lzma_ret r;
  do {
    if (have == out.size()) out.resize(out.size() * 2);
    s.next_out = out.data() + have;
    s.avail_out = out.size() - have;
    r = lzma_code(&s, LZMA_FINISH);
    have = out.size() - s.avail_out;
  } while (r == LZMA_OK);
  ok = r == LZMA_STREAM_END;
  lzma_end(&s);
  out.resize(have);
  return out;
}

// liblzma's raw decoder on our stream: the header's fields as its options.
Bytes Liblzma(const Bytes& stream, bool& ok) {
  ok = false;
  lzmapeer::LiblzmaDecoder peer(stream.data(), stream.size());
  if (!peer.started()) return {};
  lzma_stream& s = peer.stream();
  return RunLiblzma(s, s.next_in, s.avail_in, ok);
}

// liblzma's .lzma ("LZMA alone", xz --format=lzma) decoder on all but our
// first byte.
Bytes LiblzmaAlone(const Bytes& stream, bool& ok) {
  lzma_stream s = LZMA_STREAM_INIT;
  ok = false;
  if (lzma_alone_decoder(&s, UINT64_MAX) != LZMA_OK) return {};
  return RunLiblzma(s, stream.data() + 1, stream.size() - 1, ok);
}

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

Bytes TextOf(size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i)
    s += "line " + std::to_string(i * 7919 % 1000) + ": the quick brown fox jumps over the lazy dog\r\n";
  return Bytes(s.begin(), s.begin() + n);
}

// Calls and jumps among other code-like bytes.
Bytes X86Like(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    const uint32_t r = rng() % 100;
    if (r < 15) {
      b.push_back(r < 12 ? 0xE8 : 0xE9);
      const int32_t target = static_cast<int32_t>(rng() % 20000) - 10000;
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(uint32_t(target) >> (8 * i)));
    } else {
      static const uint8_t code[] = {0x55, 0x8B, 0xEC, 0x83, 0xC4, 0x5D, 0xC3, 0x00, 0xFF, 0x89, 0x45, 0xE8};
      b.push_back(code[rng() % sizeof code]);
    }
  }
  b.resize(n);
  return b;
}

struct Input {
  std::string name;
  Bytes bytes;
};

// Every kind of input, small enough for every setting on each.
std::vector<Input> Inputs() {
  std::vector<Input> inputs = {
      {"empty", {}},
      {"one byte", {'Z'}},
      {"text", TextOf(100000)},
      {"zeros", Bytes(200000, 0)},
      {"random", Random(50000, 1)},
      {"x86-like", X86Like(100000, 2)},
  };
  Bytes dll = ReadFile("/usr/lib/i386-linux-gnu/wine/i386-windows/kernel32.dll");
  if (!dll.empty()) {
    dll.resize(std::min<size_t>(dll.size(), 400000));
    inputs.push_back({"kernel32.dll's start", std::move(dll)});
  }
  return inputs;
}

struct Setting {
  std::string name;
  LzmaSettings s;
};

LzmaSettings Make(uint32_t preset, bool x86 = false, bool extreme = false) {
  LzmaSettings s;
  s.preset = preset;
  s.x86 = x86;
  s.extreme = extreme;
  return s;
}

std::vector<Setting> Settings() {
  std::vector<Setting> settings;
  for (uint32_t preset = 0; preset <= 9; ++preset) settings.push_back({"preset " + std::to_string(preset), Make(preset)});
  settings.push_back({"preset 9e", Make(9, false, true)});
  settings.push_back({"preset 6e", Make(6, false, true)});
  settings.push_back({"preset 9, x86", Make(9, true)});
  settings.push_back({"preset 9e, x86", Make(9, true, true)});
  settings.push_back({"preset 1, x86", Make(1, true)});
  LzmaSettings marker = Make(9);
  marker.endMarker = true;
  settings.push_back({"preset 9, end marker", marker});
  marker.x86 = true;
  settings.push_back({"preset 9, x86, end marker", marker});
  for (auto [lc, lp, pb] : std::vector<std::tuple<int, int, int>>{{0, 0, 0}, {4, 0, 4}, {0, 4, 0}, {1, 3, 2}, {2, 2, 1}, {3, 1, 4}}) {
    LzmaSettings s = Make(6);
    s.lc = lc;
    s.lp = lp;
    s.pb = pb;
    settings.push_back({"lc " + std::to_string(lc) + " lp " + std::to_string(lp) + " pb " + std::to_string(pb), s});
  }
  // Windows far smaller than the data, so that it wraps over and over.
  for (uint32_t cap : {4096u, 65536u}) {
    LzmaSettings s = Make(9);
    s.maxDictionary = cap;
    settings.push_back({"dictionary " + std::to_string(cap), s});
    s.x86 = true;
    settings.push_back({"dictionary " + std::to_string(cap) + ", x86", s});
  }
  return settings;
}

void CheckStream(const std::string& what, const Bytes& stream, const Bytes& want, bool pieces) {
  lzma::DecodeReport report;
  const Bytes have = Ours(stream, report);
  EXPECT_TRUE(report.wellFormed) << what << ": " << report.problem << " at " << report.offset;
  EXPECT_TRUE(have == want) << what << ": have " << have.size() << " bytes, want " << want.size();
  if (pieces) {
    lzma::DecodeReport report1;
    EXPECT_TRUE(Ours(stream, report1, 1) == want) << what << ", one byte at a time";
    EXPECT_TRUE(report1.wellFormed) << what << ", one byte at a time: " << report1.problem;
  }
  bool ok = false;
  EXPECT_TRUE(Liblzma(stream, ok) == want && ok) << what << ": liblzma reads it otherwise";
}

// Every setting the packager may use (and the tests' lc/lp/pb, windows and
// end markers) on every kind of input: ours, fed whole and one byte at a
// time, gives the input back, as liblzma does.
TEST(LzmaPeer, EverySettingOnEveryKindOfInput) {
  const std::vector<Input> inputs = Inputs();
  for (const Setting& setting : Settings()) {
    for (const Input& input : inputs) {
      const Bytes stream = tools::LzmaPack(input.bytes.data(), input.bytes.size(), setting.s);
      CheckStream(setting.name + ", " + input.name, stream, input.bytes, true);
    }
  }
}

// Sizes around the window's: the last byte before the first wrap, on it,
// after it.
TEST(LzmaPeer, SizesAroundTheDictionary) {
  for (uint32_t dict : {4096u, 65536u}) {
    for (int64_t delta : {-2, -1, 0, 1, 2}) {
      for (bool x86 : {false, true}) {
        const size_t size = size_t(int64_t(dict) + delta);
        const Bytes input = X86Like(size, dict + static_cast<uint32_t>(delta));
        LzmaSettings s = Make(9, x86);
        s.maxDictionary = dict;
        const Bytes stream = tools::LzmaPack(input.data(), input.size(), s);
        CheckStream("dictionary " + std::to_string(dict) + ", size " + std::to_string(size) + (x86 ? ", x86" : ""),
                    stream, input, true);
      }
    }
  }
}

// A stream of filter 0 is an .lzma file after its first byte: liblzma's
// .lzma decoder reads what the packager writes, and ours reads what xz
// writes as .lzma (size unknown, end marker).
TEST(LzmaPeer, DotLzmaFilesBothWays) {
  for (const Input& input : Inputs()) {
    const Bytes ours = tools::LzmaPack(input.bytes.data(), input.bytes.size());
    bool ok = false;
    EXPECT_TRUE(LiblzmaAlone(ours, ok) == input.bytes && ok) << input.name;

    for (uint32_t preset : {0u, 6u, 9u}) {
      lzma_options_lzma options;
      lzma_lzma_preset(&options, preset);
      options.dict_size = std::min<uint32_t>(options.dict_size, 1u << 22);  // the test's memory
      lzma_stream s = LZMA_STREAM_INIT;
      ASSERT_EQ(lzma_alone_encoder(&s, &options), LZMA_OK);
      Bytes file = RunLiblzma(s, input.bytes.data(), input.bytes.size(), ok);
      ASSERT_TRUE(ok);
      file.insert(file.begin(), lzma::kFilterNone);
      CheckStream(input.name + ", xz's .lzma at preset " + std::to_string(preset), file, input.bytes, true);
    }
  }
}

// The filter on its own, on any bytes: a stream of plain LZMA given the
// x86 filter's id decodes to those bytes through the filter, which must
// be liblzma's filter byte for byte.
TEST(LzmaPeer, X86FilterIsLiblzmas) {
  std::vector<Input> inputs = {{"x86-like", X86Like(100000, 3)}, {"x86-like 2", X86Like(77777, 4)}};
  // Dense opcodes and near top bytes: every rule of the filter, often.
  Bytes dense(60000);
  std::mt19937 rng(5);
  for (auto& b : dense) {
    const uint32_t r = rng() % 8;
    b = r < 3 ? 0xE8 : r < 4 ? 0xE9 : r < 5 ? 0x00 : r < 6 ? 0xFF : static_cast<uint8_t>(rng());
  }
  inputs.push_back({"dense opcodes", dense});
  for (const Input& real : Inputs())
    if (real.name.find(".dll") != std::string::npos) inputs.push_back(real);
  EXPECT_EQ(inputs.size(), 4u) << "no DLL to try";
  for (const Input& input : inputs) {
    Bytes stream = tools::LzmaPack(input.bytes.data(), input.bytes.size(), Make(1));
    stream[0] = lzma::kFilterX86;
    bool ok = false;
    const Bytes theirs = Liblzma(stream, ok);
    ASSERT_TRUE(ok) << input.name;
    EXPECT_NE(theirs, input.bytes) << input.name << ": the filter changed nothing";
    for (size_t in : {size_t(0), size_t(1)}) {
      lzma::DecodeReport report;
      const Bytes have = Ours(stream, report, in);
      EXPECT_TRUE(report.wellFormed) << input.name << ": " << report.problem;
      EXPECT_TRUE(have == theirs) << input.name << ", in " << in;
    }
  }
}

// Whole programs and libraries, as the installer carries them: 32- and
// 64-bit DLLs, with and without the filter, at the packager's preset.
TEST(LzmaPeer, RealFiles) {
  int count = 0;
  for (const char* path : {"/usr/lib/i386-linux-gnu/wine/i386-windows/kernel32.dll",
                           "/usr/lib/i386-linux-gnu/wine/i386-windows/comdlg32.dll",
                           "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/kernel32.dll",
                           "/usr/share/common-licenses/GPL-3"}) {
    const Bytes file = ReadFile(path);
    if (file.empty()) continue;
    ++count;
    for (bool x86 : {false, true}) {
      const Bytes stream = tools::LzmaPack(file.data(), file.size(), Make(tools::kLzmaPreset, x86));
      CheckStream(std::string(path) + (x86 ? ", x86" : ""), stream, file, false);
    }
  }
  EXPECT_GT(count, 0);
}

TEST(LzmaPack, DictionaryFitsTheInput) {
  struct Case {
    uint64_t size;
    uint32_t cap;
    uint32_t want;
  } cases[] = {
      {0, 0, 4096},
      {1, 0, 4096},
      {4096, 0, 4096},
      {4097, 0, 6144},
      {6145, 0, 8192},
      {1u << 20, 0, 1u << 20},
      {(1u << 20) + 1, 0, 3u << 19},
      {uint64_t(1) << 40, 0, 64u << 20},
      {(48u << 20) + 1, 0, 64u << 20},
      {1u << 20, 65536, 65536},
      {100000, 100000, 100000},  // a cap of no such form is the dictionary itself
      {uint64_t(1) << 40, 1u << 30, 64u << 20},  // never past the installer's limit
  };
  for (const Case& c : cases) {
    LzmaSettings s;
    s.maxDictionary = c.cap;
    EXPECT_EQ(tools::LzmaDictionaryFor(c.size, s), c.want) << "size " << c.size << ", cap " << c.cap;
  }
}

// The header as the installer reads it, for each setting.
TEST(LzmaPack, WritesItsHeader) {
  const Bytes input = TextOf(10000);
  for (const Setting& setting : Settings()) {
    const Bytes stream = tools::LzmaPack(input.data(), input.size(), setting.s);
    lzma::Header h;
    lzma::DecodeReport report;
    ASSERT_TRUE(lzma::ReadHeader(stream.data(), stream.size(), h, &report)) << setting.name << ": " << report.problem;
    EXPECT_EQ(h.filter, setting.s.x86 ? lzma::kFilterX86 : lzma::kFilterNone) << setting.name;
    EXPECT_EQ(h.size, input.size()) << setting.name;
    EXPECT_EQ(h.dictionarySize, tools::LzmaDictionaryFor(input.size(), setting.s)) << setting.name;
    EXPECT_EQ(h.lc, setting.s.lc < 0 ? 3u : uint32_t(setting.s.lc)) << setting.name;
    EXPECT_EQ(h.lp, setting.s.lp < 0 ? 0u : uint32_t(setting.s.lp)) << setting.name;
    EXPECT_EQ(h.pb, setting.s.pb < 0 ? 2u : uint32_t(setting.s.pb)) << setting.name;
  }
}

// The packager's stream of "abcabcabc" is the README's worked example;
// an empty file is the header and the range coder's five bytes.
TEST(LzmaPack, SmallestStreams) {
  const std::string abc = "abcabcabc";
  const Bytes example = {0x00, 0x5D, 0x00, 0x10, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x30, 0x98, 0x88, 0xA6, 0x1C, 0xC1, 0x00, 0x00};
  EXPECT_EQ(tools::LzmaPack(reinterpret_cast<const uint8_t*>(abc.data()), abc.size()), example);
  const Bytes empty = {0x00, 0x5D, 0x00, 0x10, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(tools::LzmaPack(nullptr, 0), empty);
}

// Fed in pieces of any size, the packer writes the same stream; given
// more or less than it was told, it refuses.
TEST(LzmaPack, StreamsItsInput) {
  const Bytes input = X86Like(300000, 6);
  for (bool x86 : {false, true}) {
    const Bytes whole = tools::LzmaPack(input.data(), input.size(), Make(6, x86));
    for (size_t piece : {size_t(1), size_t(1000), size_t(65536)}) {
      Bytes out;
      size_t largest = 0;
      tools::LzmaPacker packer(input.size(), Make(6, x86), [&](const uint8_t* d, size_t n) {
        largest = std::max(largest, n);
        out.insert(out.end(), d, d + n);
      });
      for (size_t at = 0; at < input.size(); at += piece) packer.Write(input.data() + at, std::min(piece, input.size() - at));
      packer.Finish();
      EXPECT_TRUE(out == whole) << "pieces of " << piece << (x86 ? ", x86" : "");
      EXPECT_LE(largest, 65536u) << "pieces of " << piece;
    }
  }
  Bytes sink;
  auto put = [&](const uint8_t* d, size_t n) { sink.insert(sink.end(), d, d + n); };
  tools::LzmaPacker fewer(10, LzmaSettings{}, put);
  fewer.Write(input.data(), 9);
  EXPECT_THROW(fewer.Finish(), tools::ToolError);
  tools::LzmaPacker more(10, LzmaSettings{}, put);
  EXPECT_THROW(more.Write(input.data(), 11), tools::ToolError);
}

}  // namespace
