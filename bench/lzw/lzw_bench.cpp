// The codec's benchmark, side by side with its peers in one run: decode
// against giflib (in this process) and ncompress's `compress -d` (a child
// process on `compress -b12` files), encode against `compress -b12`. Times
// are the best of several runs. Instruction counts come from run.sh, which
// runs the --decode-once / --giflib-once modes under callgrind.
#include <gif_lib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

#include "gif_frame.h"
#include "lzw/lzw.h"

// Bench takes one file through the whole comparison: the data is cut to whole GIF rows,
// compressed, decoded by both entry points and compared, then the same stream goes to giflib
// inside a GIF, while the child process works on files in WORKDIR. A failed round trip ends the
// program before that file's speeds are printed. The single-run modes in main do one operation and
// report only through the exit status. MakeWav produces an input file and measures nothing.
extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;
// GIF stores width and height in 16 bits, so long data can't be a single row; at 4096 bytes a row,
// 65,535 rows hold about 268 MB.
constexpr int kGifWidth = 4096;

Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// Wall time, not CPU time of this process, so that work done in a child that Run waits for is
// counted. f is called anew for each run and must overwrite its results, not add to them.
double Seconds(const std::function<void()>& f, int runs) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    if (d.count() < best) best = d.count();
  }
  return best;
}

// Runs argv with stdin from `in` and stdout to `out`; true on exit status 0.
bool Run(const std::vector<std::string>& args, const std::string& in, const std::string& out) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  // posix_spawnp searches PATH and returns an error number; on failure there is no child to wait
  // for. The pointers in argv belong to args, which outlives the call.
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return false;
  int status = 0;
  // Waiting makes the caller's timing cover the child's whole run, and reaps it. A child killed by
  // a signal counts as failure.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Asks giflib for the whole image as one long line, which it accepts because it counts remaining
// pixels, not rows. An empty result means some step failed.
Bytes GiflibDecodeFast(const Bytes& gif, size_t pixels) {
  gifpeer::Reader r{&gif, 0};
  int err = 0;
  GifFileType* f = DGifOpen(&r, gifpeer::ReadMem, &err);
  Bytes out(pixels);
  GifRecordType type;
  // The order is giflib's: record type, then image descriptor, then pixels.
  bool ok = f && DGifGetRecordType(f, &type) == GIF_OK && type == IMAGE_DESC_RECORD_TYPE &&
            DGifGetImageDesc(f) == GIF_OK && DGifGetLine(f, out.data(), static_cast<int>(pixels)) == GIF_OK;
  if (f) DGifCloseFile(f, &err);
  if (!ok) out.clear();
  return out;
}

// The consumer of a stream: each piece copied into one reused 64 KB buffer,
// as a caller that writes to a file through its own buffer would.
struct PieceSink : lzw::Sink {
  uint8_t piece[64 * 1024];
  uint64_t total = 0;
  void Write(const uint8_t* data, size_t size) override {
    total += size;
    while (size) {
      // A piece of 150,000 bytes is copied as 65,536, 65,536 and 18,928.
      const size_t n = std::min(size, sizeof piece);
      std::memcpy(piece, data, n);
      data += n;
      size -= n;
    }
  }
};

struct CollectSink : lzw::Sink {
  Bytes bytes;
  void Write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
};

void Bench(const std::string& name, const std::string& path, const std::string& work) {
  Bytes data = ReadFile(path);
  // 10,000 bytes become 8,192; a file under 4,096 bytes becomes empty and is skipped.
  data.resize(data.size() / kGifWidth * kGifWidth);  // whole GIF rows for giflib
  if (data.empty()) {
    std::printf("%-8s (no data in %s)\n", name.c_str(), path.c_str());
    return;
  }
  double mb = data.size() / 1e6;
  std::string raw = work + "/" + name + ".raw", z = work + "/" + name + ".Z";
  // Written after the cut, so compress works on exactly the bytes the codec gets.
  WriteFile(raw, data);

  Bytes stream;
  double enc = Seconds([&] { stream = lzw::Compress(data.data(), data.size()); }, 7);
  Bytes out;
  double dec = Seconds([&] { lzw::DeLZW(stream, static_cast<int32_t>(stream.size()), out); }, 7);
  CollectSink collected;
  lzw::Decode(stream.data(), stream.size(), collected);
  // Checked here because the PieceSink timed next keeps no output to compare.
  if (out != data || collected.bytes != data) {
    std::printf("%-8s ROUND TRIP FAILED\n", name.c_str());
    std::exit(1);
  }
  auto pieces = std::make_unique<PieceSink>();
  double sdec = Seconds([&] { lzw::Decode(stream.data(), stream.size(), *pieces); }, 7);
  WriteFile(work + "/" + name + ".lzw", stream);

  Bytes gif = gifpeer::Wrap(stream, kGifWidth, static_cast<int>(data.size() / kGifWidth));
  WriteFile(work + "/" + name + ".gif", gif);
  Bytes viaGif;
  double gdec = Seconds([&] { viaGif = GiflibDecodeFast(gif, data.size()); }, 5);
  if (viaGif != data) std::printf("%-8s giflib decoded other bytes\n", name.c_str());

  double nenc = Seconds([&] { Run({"compress", "-b12", "-c"}, raw, z); }, 5);
  // Reads the .Z file the line above made, so the order matters. Both times include starting the
  // process and its file access.
  double ndec = Seconds([&] { Run({"compress", "-d", "-c"}, z, "/dev/null"); }, 5);
  size_t zsize = ReadFile(z).size();

  // Speed ratios divide the peer's time by ours, so above 1 means this codec is faster: 0.15 s
  // against 0.10 s gives x1.50. The size ratio runs the other way: below 1 means a smaller stream.
  std::printf("%-8s %7.2f MB | decode %7.1f MB/s, in 64 KB pieces %7.1f (x%.2f) | ncompress %6.1f (x%.2f)"
              "  giflib %6.1f (x%.2f) | encode %6.1f MB/s  compress -b12 %6.1f (x%.2f) |"
              " size %5.1f%% vs %5.1f%% (x%.3f)\n",
              name.c_str(), mb, mb / dec, mb / sdec, dec / sdec, mb / ndec, ndec / dec, mb / gdec,
              gdec / dec, mb / enc, mb / nenc, nenc / enc, 100.0 * stream.size() / data.size(),
              100.0 * zsize / data.size(), double(stream.size()) / zsize);
  std::fflush(stdout);
}

// A 16-bit stereo WAV: a few voices of harmonics under a decaying envelope,
// with a little noise, like a recorded jingle.
void MakeWav(const std::string& path, double seconds) {
  const int rate = 44100;
  size_t frames = static_cast<size_t>(seconds * rate);
  Bytes b;
  // Appends the low n bytes of v, lowest first, as WAV requires: put(44100, 4) gives 44 AC 00 00.
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes: 36 of remaining headers plus 4 per stereo
  // frame, so one second gives 176,436.
  put(static_cast<uint32_t>(36 + frames * 4), 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);
  put(2, 2);
  put(rate, 4);
  put(rate * 4, 4);
  put(4, 2);
  put(16, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put(static_cast<uint32_t>(frames * 4), 4);
  const double notes[] = {261.63, 329.63, 392.0, 523.25, 440.0, 349.23, 293.66, 246.94};
  uint32_t noise = 12345;
  for (size_t i = 0; i < frames; ++i) {
    double t = double(i) / rate;
    // Each note lasts a quarter second: t = 2.3 gives beat 9, local 0.2 and note 9 % 8 = 1.
    int beat = static_cast<int>(t * 4);
    double local = t * 4 - beat;
    double env = std::exp(-3.0 * local);
    double f = notes[beat % 8];
    double v = 0;
    for (int h = 1; h <= 4; ++h) v += std::sin(2 * M_PI * f * h * t) / h;
    // Fixed seed and wrapping unsigned arithmetic repeat the same noise on each run.
    noise = noise * 1103515245 + 12345;
    double n = ((noise >> 16) & 0xFF) / 255.0 - 0.5;
    for (int ch = 0; ch < 2; ++ch) {
      // The four harmonics sum to at most 2.084, so the sample stays below 0.94 of full scale and
      // fits int16_t.
      double s = (0.45 * env * v * (ch ? 0.8 : 1.0) + 0.004 * n) * 32767;
      put(static_cast<uint16_t>(static_cast<int16_t>(s)), 2);
    }
  }
  WriteFile(path, b);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "--decode-once")) {
    Bytes stream = ReadFile(argv[2]), out;
    return lzw::DeLZW(stream, static_cast<int32_t>(stream.size()), out) > 0 ? 0 : 1;
  }
  if (argc == 3 && !std::strcmp(argv[1], "--stream-once")) {
    Bytes stream = ReadFile(argv[2]);
    auto sink = std::make_unique<PieceSink>();
    return lzw::Decode(stream.data(), stream.size(), *sink) > 0 ? 0 : 1;
  }
  if (argc == 3 && !std::strcmp(argv[1], "--compress-once")) {
    Bytes data = ReadFile(argv[2]);
    return lzw::Compress(data.data(), data.size()).empty() ? 1 : 0;
  }
  if (argc == 4 && !std::strcmp(argv[1], "--giflib-once")) {
    return GiflibDecodeFast(ReadFile(argv[2]), std::strtoull(argv[3], nullptr, 10)).empty() ? 1 : 0;
  }
  if (argc == 4 && !std::strcmp(argv[1], "--make-wav")) {
    MakeWav(argv[2], std::atof(argv[3]));
    return 0;
  }
  // Past the program name and WORKDIR, arguments must come in NAME FILE pairs: argc 4 is one pair,
  // argc 5 is refused.
  if (argc < 4 || (argc - 2) % 2) {
    std::fprintf(stderr, "usage: lzw_bench WORKDIR NAME FILE [NAME FILE...]\n");
    return 2;
  }
  for (int i = 2; i < argc; i += 2) Bench(argv[i], argv[i + 1], argv[1]);
  return 0;
}
