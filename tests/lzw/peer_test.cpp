// Our codec against real GIF codecs: giflib's decoder and encoder, and
// ImageMagick's encoder. The stream is GIF's image data with 8-bit codes,
// so each side must read what the other writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "gif_frame.h"
#include "lzw/lzw.h"

namespace {

namespace fs = std::filesystem;
using gifpeer::Bytes;

// A file that cannot be opened gives an empty result rather than an error, because the iterator
// over a stream with no file is at its end at once. The library cases further down depend on this
// to drop a missing DLL.
Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// The seed fixes the bytes, since the standard defines mt19937's output, so a failing case fails
// again on the next run. Values run from 0 to alphabet - 1; alphabet must be 1 to 256, as zero
// would divide by zero and larger values would be cut to a byte.
Bytes Random(size_t n, uint32_t seed, int alphabet) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng() % alphabet);
  return b;
}

struct PeerGif {
  std::string name;
  Bytes gif;
};

std::vector<PeerGif> EncodedByPeers() {
  std::vector<PeerGif> gifs;
  Bytes noise = Random(300 * 300, 1, 256);
  gifs.push_back({"giflib, noise 300x300", gifpeer::GiflibEncode(noise, 300, 300)});
  Bytes bands(640 * 200);
  // The value rises by one every 5 columns and every 3 rows. Its peak is 639 / 5 + 199 / 3 = 127 +
  // 66 = 193, so no pixel wraps around.
  for (size_t i = 0; i < bands.size(); ++i) bands[i] = static_cast<uint8_t>((i % 640) / 5 + (i / 640) / 3);
  gifs.push_back({"giflib, bands 640x200", gifpeer::GiflibEncode(bands, 640, 200)});
  gifs.push_back({"giflib, few colours", gifpeer::GiflibEncode(Random(500 * 400, 2, 5), 500, 400)});

  // The process id keeps simultaneous runs from overwriting each other's files.
  fs::path dir = fs::temp_directory_path() / ("lzw_peer_test." + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Magick {
    const char* name;
    const char* args;
  } magick[] = {
      {"ImageMagick, plasma 320x240", "-size 320x240 -seed 3 plasma:fractal +dither -colors 256"},
      {"ImageMagick, plasma 640x480", "-size 640x480 -seed 5 plasma:fractal -colors 256"},
      {"ImageMagick, gradient", "-size 400x300 gradient:red-blue -colors 256"},
      {"ImageMagick, noise", "-size 256x256 -seed 9 xc: +noise Random -colors 256"},
  };
  for (const Magick& m : magick) {
    std::string out = (dir / "peer.gif").string();
    // The arguments stay unquoted because the shell has to split them; the output path is quoted
    // to remain one word.
    std::string cmd = std::string("convert ") + m.args + " '" + out + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) {
      ADD_FAILURE() << m.name << ": convert failed: " << cmd;
      continue;
    }
    // The recipes share one output name, so the bytes must be in memory before the next pass
    // overwrites the file.
    gifs.push_back({m.name, ReadFile(out)});
  }
  fs::remove_all(dir);
  return gifs;
}

TEST(Peers, StreamsOfGifEncodersDecodeAsGiflibDecodesThem) {
  for (const PeerGif& p : EncodedByPeers()) {
    gifpeer::Image img = gifpeer::Unwrap(p.gif);
    // Fatal, unlike the checks below: with another code size the comparison would mean nothing. It
    // leaves the test, so later images go untried.
    ASSERT_EQ(img.codeSize, 8) << p.name << ": not an 8-bit image";
    Bytes want = gifpeer::GiflibDecode(p.gif);
    lzw::tabyte have;
    lzw::DecodeReport report;
    lzw::DeLZW(img.stream, static_cast<int32_t>(img.stream.size()), have, &report);
    EXPECT_EQ(have.size(), want.size()) << p.name;
    EXPECT_TRUE(have == want) << p.name << ": " << have.size() << " bytes differ from giflib's";
    EXPECT_TRUE(report.wellFormed) << p.name << ": " << report.problem << " at " << report.offset;
  }
}

TEST(Peers, OurStreamsDecodeInGiflib) {
  struct Case {
    std::string name;
    Bytes data;
    int width;
  };
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) text += "section " + std::to_string(i % 311) + " of the manual\r\n";
  text.resize(200000);
  std::vector<Case> cases = {
      {"one byte", {42}, 1},
      {"noise", Random(100000, 3, 256), 1000},
      {"few symbols", Random(240000, 4, 3), 600},
      {"run", Bytes(65536, 7), 256},
      {"text", Bytes(text.begin(), text.end()), 1000},
  };
  for (const char* dll : {"/usr/lib/i386-linux-gnu/wine/i386-windows/kernel32.dll",
                          "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/shell32.dll"}) {
    Bytes exe = ReadFile(dll);
    // Keeps whole rows of 1024 only, so 5000 bytes become 4096. A library that is absent or
    // shorter than one row ends up empty and adds no case.
    exe.resize(exe.size() / 1024 * 1024);
    if (!exe.empty()) cases.push_back({dll, exe, 1024});
  }
  for (const Case& c : cases) {
    Bytes stream = lzw::Compress(c.data.data(), c.data.size());
    // Each case's size must be a multiple of its width, or the picture would hold fewer pixels
    // than were compressed: 240000 bytes at width 600 give exactly 400 rows.
    int height = static_cast<int>(c.data.size() / c.width);
    Bytes have = gifpeer::GiflibDecode(gifpeer::Wrap(stream, c.width, height));
    EXPECT_TRUE(have == c.data) << c.name << ": giflib's " << have.size() << " bytes differ from the "
                                << c.data.size() << " compressed";
  }
}

}  // namespace
