#include "copy/payload_check.h"

#include <algorithm>

#include "copy/solid.h"
#include "lzma/lzma.h"

namespace copy {
namespace {

// The stored bytes go to the decoder a piece at a time. A solid block's
// first byte reaches the decoder without the block's flag: the rest is
// the stream of a single file.
template <class Decoder>
void Feed(Decoder& decoder, const Payload& p, Crc32* crc, PayloadReader::Used* used,
          bool solid = false) {
  bool decoding = true;
  for (size_t at = 0; at < p.size; at += kDigestPiece) {
    const size_t n = std::min(kDigestPiece, p.size - at);
    if (crc) crc->Update(p.data + at, n);
    if (decoding && solid && at == 0) {
      const unsigned char filter = p.data[0] & static_cast<unsigned char>(~kSolidFlag);
      decoding = decoder.Feed(&filter, 1) && decoder.Feed(p.data + 1, n - 1);
    } else if (decoding) {
      decoding = decoder.Feed(p.data + at, n);
    }
    if (used) used->Piece(at, n);
    if (!decoding && !crc) break;
  }
  decoder.Finish();
}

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

PayloadFault PayloadReader::ReadSolid(const Payload& p, const Digest* want, SolidSplitter& out,
                                      lzw::DecodeReport& report, Used* used) {
  solid_ = IsSolidStream(p.data, p.size);
  const PayloadFault fault = Read(p, script::Packing::Lzma, want, out, report, used);
  solid_ = false;
  if (fault != PayloadFault::None) return fault;
  const SolidSplitter::Fault split = out.Finish();
  if (split == SolidSplitter::Fault::None) return PayloadFault::None;
  // The splitter's Finish says which fault: the installer's message
  // needs only where.
  report.wellFormed = false;
  report.offset = static_cast<int64_t>(p.size);
  return PayloadFault::Damaged;
}

PayloadFault PayloadReader::Read(const Payload& p, script::Packing packed, const Digest* want,
                                 lzw::Sink& out, lzw::DecodeReport& report, Used* used) {
  if (!SizeFits(p, want)) return PayloadFault::DigestMismatch;
  lzw::Sink& sink = out;
  Crc32 crc;
  Crc32* summing = want ? &crc : nullptr;
  switch (packed) {
    case script::Packing::Lzw: Feed(Lzw(sink, &report), p, summing, used); break;
    case script::Packing::Lzma: {
      lzma::StreamDecoder decoder(sink, &report);
      Feed(decoder, p, summing, used, solid_);
      break;
    }
    case script::Packing::Stored:
      // The store's bytes stay valid while they are read: no copy needed.
      for (size_t at = 0; at < p.size; at += kDigestPiece) {
        const size_t n = std::min(kDigestPiece, p.size - at);
        if (summing) crc.Update(p.data + at, n);
        sink.Write(p.data + at, n);
        if (used) used->Piece(at, n);
      }
      break;
  }
  if (want && crc.value() != want->crc) return PayloadFault::DigestMismatch;
  if (report.wellFormed) return PayloadFault::None;
  return report.outOfMemory ? PayloadFault::OutOfMemory : PayloadFault::Damaged;
}

}  // namespace copy
