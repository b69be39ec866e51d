/*
 * Turns input of a size known beforehand into a header followed by a raw LZMA1 stream, passing it
 * on through a callback. The constructor settles the options, starts the encoder and sends the
 * header; Write then feeds input, and Finish must follow to draw out what the encoder still holds.
 * State counts the bytes given against the size announced, because the header with that size has
 * already gone out. LzmaPack runs the same sequence into a vector.
 */
#include "lzma_pack.h"

#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "io.h"
#include "lzma/format.h"

namespace tools {
namespace {

constexpr size_t kOutputPiece = 64 * 1024;

std::string LzmaText(lzma_ret r) {
  switch (r) {
    case LZMA_MEM_ERROR:
      return "out of memory";
    case LZMA_OPTIONS_ERROR:
      return "options not supported";
    case LZMA_PROG_ERROR:
      return "invalid call";
    default:
      return "error " + std::to_string(static_cast<int>(r));
  }
}

// Lowest byte first: 0x00010000 in 4 bytes becomes 00 00 01 00.
void PutLe(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

uint32_t LzmaDictionaryFor(uint64_t size, const LzmaSettings& settings) {
  const uint32_t cap = settings.maxDictionary ? std::min(settings.maxDictionary, lzma::kMaxDictionary)
                                              : lzma::kMaxDictionary;
  // For 10000 bytes the steps are 4096, 6144, 8192, 12288, and 12288 is taken. A power of two
  // grows by half; the size between, being three halves of one, loses a third and doubles.
  uint64_t dict = lzma::kMinDictionary;
  while (dict < size && dict < cap) {
    // 4 KiB, 6 KiB, 8 KiB, 12 KiB, ...: the sizes an .lzma header names
    // most compactly, which old decoders expect.
    const uint64_t half = dict / 2;
    dict = (dict & (dict - 1)) == 0 ? dict + half : (dict - dict / 3) * 2;
  }
  // A cap lying between two steps can be overshot by the loop, so the result is cut back to it.
  return static_cast<uint32_t>(std::min<uint64_t>(dict, cap));
}

struct LzmaPacker::State {
  lzma_stream stream = LZMA_STREAM_INIT;
  Put put;
  uint64_t announced = 0;
  uint64_t given = 0;
  uint8_t out[kOutputPiece];

  // Also runs when the constructor of LzmaPacker throws, since s_ is complete by then.
  ~State() { lzma_end(&stream); }

  // Runs the encoder over the input in hand (or to its end) and hands on
  // every full output piece.
  void Code(lzma_action action) {
    for (;;) {
      stream.next_out = out;
      stream.avail_out = sizeof out;
      const lzma_ret r = lzma_code(&stream, action);
      if (r != LZMA_OK && r != LZMA_STREAM_END) throw ToolError("lzma: encoding failed: " + LzmaText(r));
      const size_t n = sizeof out - stream.avail_out;
      // `out` is reused on the next round, so `put` must take its bytes before it returns.
      if (n > 0) put(out, n);
      if (r == LZMA_STREAM_END) return;
      // Input used up with room left in `out` means the encoder has no more to give for now. A
      // full `out` may hide further output, so the loop goes round again. LZMA_FINISH leaves only
      // at the end of the stream.
      if (action == LZMA_RUN && stream.avail_in == 0 && stream.avail_out > 0) return;
    }
  }
};

LzmaPacker::LzmaPacker(uint64_t size, const LzmaSettings& settings, Put put) : s_(std::make_unique<State>()) {
  s_->put = std::move(put);
  s_->announced = size;
  lzma_options_lzma options{};
  // lzma_lzma_preset returns true on failure. It fills in all the options, so the changes below
  // have to come after it.
  if (lzma_lzma_preset(&options, std::min(settings.preset, 9u) | (settings.extreme ? LZMA_PRESET_EXTREME : 0)))
    throw ToolError("lzma: preset " + std::to_string(settings.preset) + " not supported");
  options.dict_size = LzmaDictionaryFor(size, settings);
  if (settings.lc >= 0) options.lc = static_cast<uint32_t>(settings.lc);
  if (settings.lp >= 0) options.lp = static_cast<uint32_t>(settings.lp);
  if (settings.pb >= 0) options.pb = static_cast<uint32_t>(settings.pb);
  options.ext_flags = settings.endMarker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
  lzma_set_ext_size(options, size);

  // Room for two filters and the terminator. The converter stands before LZMA because the encoder
  // compresses the converted bytes.
  lzma_filter filters[3];
  size_t n = 0;
  if (settings.x86) filters[n++] = lzma_filter{LZMA_FILTER_X86, nullptr};
  filters[n++] = lzma_filter{LZMA_FILTER_LZMA1EXT, &options};
  filters[n] = lzma_filter{LZMA_VLI_UNKNOWN, nullptr};
  const lzma_ret r = lzma_raw_encoder(&s_->stream, filters);
  if (r != LZMA_OK) throw ToolError("lzma: cannot start the encoder: " + LzmaText(r));

  // Built after the encoder has started, so a refused setting sends nothing to `put`.
  uint8_t header[lzma::kHeaderSize];
  header[0] = static_cast<uint8_t>((settings.x86 ? lzma::kFilterX86 : lzma::kFilterNone) |
                                   (settings.solid ? lzma::kSolidFlag : 0));
  // Three settings in one byte. With LZMA's usual limits of 4 for lp and 8 for lc, the values lc
  // 3, lp 0, pb 2 give (2 * 5 + 0) * 9 + 3 = 93.
  header[lzma::kPropertiesAt] = static_cast<uint8_t>((options.pb * (lzma::kMaxLp + 1) + options.lp) *
                                                         (lzma::kMaxLc + 1) +
                                                     options.lc);
  PutLe(header + lzma::kDictionaryAt, options.dict_size, 4);
  PutLe(header + lzma::kSizeAt, size, 8);
  s_->put(header, sizeof header);
}

LzmaPacker::~LzmaPacker() = default;

void LzmaPacker::Write(const uint8_t* data, size_t size) {
  // `given` never exceeds `announced`, so the subtraction cannot wrap: with 80 of 100 bytes given,
  // a piece of 30 is refused before the encoder sees it.
  if (size > s_->announced - s_->given)
    throw ToolError("lzma: more input than the " + std::to_string(s_->announced) + " bytes announced");
  s_->given += size;
  s_->stream.next_in = data;
  s_->stream.avail_in = size;
  s_->Code(LZMA_RUN);
}

// Too little input is caught here, too much in Write. The destructor does not finish the stream,
// so without this call its tail is missing.
void LzmaPacker::Finish() {
  if (s_->given != s_->announced)
    throw ToolError("lzma: " + std::to_string(s_->given) + " bytes of input, not the " +
                    std::to_string(s_->announced) + " announced");
  s_->stream.next_in = nullptr;
  s_->stream.avail_in = 0;
  s_->Code(LZMA_FINISH);
}

std::vector<uint8_t> LzmaPack(const uint8_t* data, size_t size, const LzmaSettings& settings) {
  // Declared before the packer, whose callback appends to it by reference.
  std::vector<uint8_t> out;
  LzmaPacker packer(size, settings, [&](const uint8_t* d, size_t n) { out.insert(out.end(), d, d + n); });
  // liblzma reads its input in any pieces; one call is the fastest.
  packer.Write(data, size);
  packer.Finish();
  return out;
}

}  // namespace tools
