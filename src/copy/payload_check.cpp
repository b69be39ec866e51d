#include "copy/payload_check.h"

#include <algorithm>

#include "lzma/lzma.h"

namespace copy {
namespace {

// The stored bytes go to the decoder a piece at a time.
template <class Decoder>
void Feed(Decoder& decoder, const Payload& p, Crc32* crc, const PayloadReader::Used& used) {
  bool decoding = true;
  for (size_t at = 0; at < p.size; at += kDigestPiece) {
    const size_t n = std::min(kDigestPiece, p.size - at);
    if (crc) crc->Update(p.data + at, n);
    if (decoding) decoding = decoder.Feed(p.data + at, n);
    if (used) used(at, n);
    if (!decoding && !crc) break;
  }
  decoder.Finish();
}

// Counts what passes on to the real sink.
class CountingSink : public lzw::Sink {
 public:
  explicit CountingSink(lzw::Sink& out) : out_(out) {}
  void Write(const uint8_t* data, size_t size) override {
    out_.Write(data, size);
    bytes_ += size;
  }
  uint64_t bytes() const { return bytes_; }

 private:
  lzw::Sink& out_;
  uint64_t bytes_ = 0;
};

}  // namespace

PayloadReader::PayloadReader() = default;
PayloadReader::~PayloadReader() = default;

lzw::StreamDecoder& PayloadReader::Lzw(lzw::Sink& sink, lzw::DecodeReport* report) {
  if (lzw_)
    lzw_->Restart(sink, report);
  else
    lzw_ = std::make_unique<lzw::StreamDecoder>(sink, report);
  return *lzw_;
}

PayloadOutcome PayloadReader::Read(const Payload& p, script::Packing packed, const Digest* want,
                                   lzw::Sink& out, const Used& used) {
  PayloadOutcome outcome;
  if (!SizeFits(p, want)) {
    outcome.fault = PayloadFault::DigestMismatch;
    return outcome;
  }
  CountingSink sink(out);
  Crc32 crc;
  Crc32* summing = want ? &crc : nullptr;
  lzw::DecodeReport report;
  switch (packed) {
    case script::Packing::Lzw: Feed(Lzw(sink, &report), p, summing, used); break;
    case script::Packing::Lzma: {
      lzma::StreamDecoder decoder(sink, &report);
      Feed(decoder, p, summing, used);
      break;
    }
    case script::Packing::Stored:
      // The store's bytes stay valid while they are read: no copy needed.
      for (size_t at = 0; at < p.size; at += kDigestPiece) {
        const size_t n = std::min(kDigestPiece, p.size - at);
        if (summing) crc.Update(p.data + at, n);
        sink.Write(p.data + at, n);
        if (used) used(at, n);
      }
      break;
  }
  outcome.produced = sink.bytes();
  if (want && crc.value() != want->crc) {
    outcome.fault = PayloadFault::DigestMismatch;
  } else if (!report.wellFormed) {
    outcome.fault = report.outOfMemory ? PayloadFault::OutOfMemory : PayloadFault::Damaged;
    outcome.offset = report.offset;
    outcome.problem = report.problem;
  }
  return outcome;
}

}  // namespace copy
