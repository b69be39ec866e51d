// The packager's side of the LZMA payload method: liblzma's LZMA1 encoder
// (optionally after its x86 branch converter) writing the stream the
// installer's decoder reads (src/lzma/README.md), in bounded memory
// whatever the input's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tools {

// liblzma's preset 9. Presets 6-9 differ only in the dictionary, which
// LzmaDictionaryFor sets here, and pack best short of the extreme modes,
// which measured no smaller on programs and take longer
// (src/lzma/README.md has the figures).
inline constexpr uint32_t kLzmaPreset = 9;

struct LzmaSettings {
  uint32_t preset = kLzmaPreset;  // 0-9
  bool extreme = false;           // liblzma's "e" variant of the preset
  bool x86 = false;               // the x86 branch converter first
  bool solid = false;             // the stream of a solid block: its flag set
  // The largest dictionary to use; the installer refuses more than
  // lzma::kMaxDictionary.
  uint32_t maxDictionary = 0;  // 0: lzma::kMaxDictionary
  // The tests' knobs: what the packager itself never changes.
  bool endMarker = false;  // the size is in the header: no end marker needed
  int lc = -1, lp = -1, pb = -1;  // -1: the preset's (3, 0, 2)
};

// The dictionary written for an input of `size` bytes: the smallest
// 2^n or 3 * 2^(n-1) that holds the whole input, at least 4 KiB, at most
// the cap.
uint32_t LzmaDictionaryFor(uint64_t size, const LzmaSettings& settings);

// A stream written as its input arrives. Throws ToolError (io.h) when
// liblzma fails or the input is not the size announced.
class LzmaPacker {
 public:
  using Put = std::function<void(const uint8_t* data, size_t size)>;
  // `size`: exactly how many bytes Write will be given (the header holds it).
  LzmaPacker(uint64_t size, const LzmaSettings& settings, Put put);
  ~LzmaPacker();
  LzmaPacker(const LzmaPacker&) = delete;
  LzmaPacker& operator=(const LzmaPacker&) = delete;

  void Write(const uint8_t* data, size_t size);
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// A whole buffer's stream.
std::vector<uint8_t> LzmaPack(const uint8_t* data, size_t size, const LzmaSettings& settings = {});

}  // namespace tools
