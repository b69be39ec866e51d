// The LZMA payload method: a one-byte filter id, the 13-byte header of an
// .lzma file and LZMA1 range-coded data (README.md has the format).
//
// StreamDecoder takes the stream in pieces of any size and hands the
// decoded bytes to the same Sink as the LZW decoder, in pieces. Its memory
// is fixed when the header is read: the dictionary, min(its size in the
// header, the uncompressed size when the header gives it), allocated once
// (a stream asking for more than kMaxDictionary is refused before), plus
// about 30 KB of models and, with the x86 filter, one piece. Decoding
// stops at the first fault, with what and where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "lzma/format.h"
#include "lzw/lzw.h"

namespace lzma {

// The same report and sink as the LZW decoder's, so one file writer takes
// either decoder's output.
using DecodeReport = lzw::DecodeReport;
using Sink = lzw::Sink;

inline constexpr size_t kDefaultPiece = 64 * 1024;

struct Header {
  uint8_t filter = kFilterNone;
  uint32_t lc = 3, lp = 0, pb = 2;
  uint32_t dictionarySize = 0;  // as the header gives it
  uint64_t size = kUnknownSize;

  // The bytes the decoder allocates for its dictionary.
  uint32_t Window() const;
};

// Reads the header at the start of a stream (kHeaderSize bytes): false,
// with the fault in `report`, for one the decoder refuses.
bool ReadHeader(const uint8_t* data, size_t size, Header& header, DecodeReport* report = nullptr);

class Decoder;

class StreamDecoder {
 public:
  // `piece`: the most bytes one Write of the sink gets.
  explicit StreamDecoder(Sink& sink, DecodeReport* report = nullptr, size_t piece = kDefaultPiece);
  ~StreamDecoder();
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  // The next bytes of the stream. False once decoding has ended (the
  // stream's end, or a fault): no more input is needed. It may still be
  // given, to be checked: bytes past the stream's end, in this call or a
  // later one, are a fault.
  bool Feed(const uint8_t* data, size_t size);
  // The input is complete: the last symbols are decoded and every byte
  // reaches the sink; a stream that has not reached its end is a fault.
  void Finish();

  uint64_t produced() const;  // bytes handed to the sink so far
  bool wellFormed() const;    // no fault so far
  // Bytes of the stream read so far: during a Write of the sink, the
  // input behind the bytes it is given. A copy's progress is told in the
  // stored bytes.
  uint64_t consumed() const;

 private:
  std::unique_ptr<Decoder> d_;
};

// A whole stream in memory, decoded to `sink`; returns the bytes produced.
uint64_t Decode(const uint8_t* data, size_t size, Sink& sink, DecodeReport* report = nullptr,
                size_t piece = kDefaultPiece);

}  // namespace lzma
