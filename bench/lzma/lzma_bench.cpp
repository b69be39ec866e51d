// The LZMA method's benchmark: our decoder against liblzma's on the same
// streams (the packager's, made by liblzma at its preset), in this
// process, best of several runs; single decodes for callgrind; and the
// packed sizes of a tree of files at several settings, file by file and
// as one stream. run.sh runs it for 64 and 32 bits.
#include <lzma.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lzma/lzma.h"
#include "lzma_pack.h"
#include "lzw/lzw.h"
#include "support/liblzma_peer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// The best of several runs, in CPU time: the machine is shared, and a
// decoder waiting for a core is not slower.
double Seconds(const std::function<void()>& f, int runs) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const double t0 = CpuSeconds();
    f();
    best = std::min(best, CpuSeconds() - t0);
  }
  return best;
}

// The consumer of a stream: each piece copied into one reused 64 KB
// buffer, as a file writer with its own buffer does - the same copy
// liblzma makes into the caller's buffer.
struct PieceSink : lzma::Sink {
  uint8_t piece[64 * 1024];
  uint64_t total = 0;
  uint32_t sum = 0;
  void Write(const uint8_t* data, size_t size) override {
    total += size;
    while (size) {
      const size_t n = std::min(size, sizeof piece);
      std::memcpy(piece, data, n);
      sum += piece[n - 1];
      data += n;
      size -= n;
    }
  }
};

uint64_t Ours(const Bytes& stream, PieceSink& sink, bool& ok) {
  lzma::DecodeReport report;
  const uint64_t n = lzma::Decode(stream.data(), stream.size(), sink, &report);
  ok = report.wellFormed;
  return n;
}

// liblzma's raw decoder with the header's options, into a 64 KB buffer.
uint64_t Liblzma(const Bytes& stream, PieceSink& sink, bool& ok) {
  ok = false;
  lzmapeer::LiblzmaDecoder peer(stream.data(), stream.size());
  if (!peer.started()) return 0;
  lzma_stream& s = peer.stream();
  uint64_t total = 0;
  lzma_ret r;
  do {
    s.next_out = sink.piece;
    s.avail_out = sizeof sink.piece;
    r = lzma_code(&s, LZMA_FINISH);
    const size_t got = sizeof sink.piece - s.avail_out;
    total += got;
    if (got) sink.sum += sink.piece[got - 1];
  } while (r == LZMA_OK);
  ok = r == LZMA_STREAM_END;
  return total;
}

// Decode speed, ours and liblzma's, on each stream.
int Speed(int argc, char** argv) {
  const int runs = std::getenv("LZMA_BENCH_RUNS") ? std::atoi(std::getenv("LZMA_BENCH_RUNS")) : 5;
  for (int i = 0; i + 1 < argc; i += 2) {
    const Bytes stream = ReadFile(argv[i + 1]);
    auto sink = std::make_unique<PieceSink>();
    bool okOurs = false, okPeer = false;
    uint64_t nOurs = 0, nPeer = 0;
    const double tOurs = Seconds([&] { nOurs = Ours(stream, *sink, okOurs); }, runs);
    const double tPeer = Seconds([&] { nPeer = Liblzma(stream, *sink, okPeer); }, runs);
    if (!okOurs || !okPeer || nOurs != nPeer) {
      std::printf("%-12s DECODING FAILED (ours %d, %llu bytes; liblzma %d, %llu bytes)\n", argv[i], okOurs,
                  (unsigned long long)nOurs, okPeer, (unsigned long long)nPeer);
      return 1;
    }
    const double mb = nOurs / 1e6;
    std::printf("%-12s %7.1f MB from %6.1f MB | ours %6.1f MB/s  liblzma %6.1f MB/s  x%.2f\n", argv[i], mb,
                stream.size() / 1e6, mb / tOurs, mb / tPeer, tPeer / tOurs);
    std::fflush(stdout);
  }
  return 0;
}

// "9", "9e", "6x", "9ex": a preset, e for extreme, x for the x86 filter.
tools::LzmaSettings Parse(const std::string& name) {
  tools::LzmaSettings s;
  s.preset = static_cast<uint32_t>(std::atoi(name.c_str()));
  s.extreme = name.find('e') != std::string::npos;
  s.x86 = name.find('x') != std::string::npos;
  return s;
}

// Packed sizes of the files listed in LIST (one path a line) at each
// setting: each file a stream of its own, and all of them one stream;
// LZW's per-file size beside them.
int Sizes(const std::string& settings, const std::string& list, bool solid) {
  std::vector<std::string> paths;
  {
    std::ifstream f(list);
    for (std::string line; std::getline(f, line);)
      if (!line.empty()) paths.push_back(line);
  }
  uint64_t raw = 0, lzw = 0;
  for (const auto& p : paths) {
    const Bytes b = ReadFile(p);
    raw += b.size();
    lzw += std::min(lzw::Compress(b.data(), b.size()).size(), b.size());
  }
  std::printf("%zu files, %.1f MB; LZW file by file (raw where smaller) %.1f MB (%.1f%%)\n", paths.size(),
              raw / 1e6, lzw / 1e6, 100.0 * lzw / raw);
  size_t at = 0;
  while (at <= settings.size()) {
    size_t comma = settings.find(',', at);
    if (comma == std::string::npos) comma = settings.size();
    const std::string name = settings.substr(at, comma - at);
    at = comma + 1;
    const tools::LzmaSettings s = Parse(name);
    uint64_t each = 0, eachBest = 0;
    const double tEach = Seconds(
        [&] {
          for (const auto& p : paths) {
            const Bytes b = ReadFile(p);
            const size_t packed = tools::LzmaPack(b.data(), b.size(), s).size();
            each += packed;
            eachBest += std::min(packed, b.size());
          }
        },
        1);
    std::printf("  %-4s file by file %8.2f MB (%.2f%%; raw where smaller %.2f MB) in %6.1f s", name.c_str(),
                each / 1e6, 100.0 * each / raw, eachBest / 1e6, tEach);
    if (solid) {
      uint64_t one = 0;
      const double tOne = Seconds(
          [&] {
            tools::LzmaPacker packer(raw, s, [&](const uint8_t*, size_t n) { one += n; });
            for (const auto& p : paths) {
              const Bytes b = ReadFile(p);
              packer.Write(b.data(), b.size());
            }
            packer.Finish();
          },
          1);
      std::printf(" | one stream %8.2f MB (%.2f%%) in %6.1f s", one / 1e6, 100.0 * one / raw, tOne);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && !std::strcmp(argv[1], "--pack")) {
    const Bytes data = ReadFile(argv[2]);
    WriteFile(argv[3], tools::LzmaPack(data.data(), data.size(), Parse(argc > 4 ? argv[4] : "9")));
    return 0;
  }
  if (argc == 3 && !std::strcmp(argv[1], "--ours-once")) {
    auto sink = std::make_unique<PieceSink>();
    bool ok = false;
    Ours(ReadFile(argv[2]), *sink, ok);
    return ok ? 0 : 1;
  }
  if (argc == 3 && !std::strcmp(argv[1], "--liblzma-once")) {
    auto sink = std::make_unique<PieceSink>();
    bool ok = false;
    Liblzma(ReadFile(argv[2]), *sink, ok);
    return ok ? 0 : 1;
  }
  if (argc >= 4 && argc % 2 == 0 && !std::strcmp(argv[1], "--speed")) return Speed(argc - 2, argv + 2);
  if (argc >= 4 && !std::strcmp(argv[1], "--sizes"))
    return Sizes(argv[2], argv[3], argc > 4 && !std::strcmp(argv[4], "--solid"));
  std::fprintf(stderr,
               "usage: lzma_bench --pack IN OUT [SETTING] | --ours-once STREAM | --liblzma-once STREAM\n"
               "                  | --speed NAME STREAM [NAME STREAM...] | --sizes SETTINGS LIST [--solid]\n"
               "  SETTING: preset 0-9, then e (extreme) and/or x (x86 filter): 9, 9e, 9x\n");
  return 2;
}
