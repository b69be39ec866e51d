// What every input of the LZMA fuzzers must satisfy; shared by the
// libFuzzer targets and the corpus replay (lzma_corpus_test.cpp), so a
// kept input is checked the same way on every build. Each returns an
// empty string or what went wrong. With LZMA_CHECKS_PEER (the fuzzers,
// and the replay on the host) the decoder is also held to liblzma, and
// the round trip goes through the packager's encoder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "lzma/lzma.h"

#ifdef LZMA_CHECKS_PEER
#include <lzma.h>

#include <cstdlib>

#include "lzma_pack.h"
#include "support/liblzma_peer.h"
#endif

namespace lzmachecks {

using Bytes = std::vector<uint8_t>;

// Output beyond this is not compared (a small stream may stand for far
// more, which only costs time).
constexpr uint64_t kOutputCap = 32u << 20;

struct Collect : lzma::Sink {
  Bytes bytes;
  size_t piece = 0;
  bool tooLarge = false;  // a piece above the one asked for
  void Write(const uint8_t* data, size_t size) override {
    if (size == 0 || size > piece) tooLarge = true;
    if (bytes.size() < kOutputCap) bytes.insert(bytes.end(), data, data + size);
  }
};

struct Run {
  Bytes out;
  lzma::DecodeReport report;
  uint64_t produced = 0;
  bool capped = false;  // stopped feeding at kOutputCap
  bool badPiece = false;
};

// Fed `in` bytes at a time (0: whole), pieces of `out` bytes out.
inline Run Decode(const uint8_t* data, size_t size, size_t in, size_t out) {
  Run r;
  Collect sink;
  sink.piece = out;
  lzma::StreamDecoder d(sink, &r.report, out);
  const size_t step = in ? in : std::max<size_t>(size, 1);
  // Every byte is given, even after Feed says no more are needed: bytes
  // past the stream's end are a fault wherever the pieces break.
  for (size_t at = 0; at < size; at += step) {
    d.Feed(data + at, std::min(step, size - at));
    if (d.produced() >= kOutputCap) {
      r.capped = true;
      break;
    }
  }
  if (!r.capped) d.Finish();
  r.produced = d.produced();
  r.out = std::move(sink.bytes);
  r.badPiece = sink.tooLarge;
  return r;
}

inline bool SameReport(const lzma::DecodeReport& a, const lzma::DecodeReport& b) {
  return a.wellFormed == b.wellFormed && a.problem == b.problem && a.offset == b.offset;
}

#ifdef LZMA_CHECKS_PEER
// liblzma's decoder on our stream (the header's fields as its options):
// false when it refuses the stream or leaves input unread.
inline bool Liblzma(const uint8_t* data, size_t size, Bytes& out) {
  out.clear();
  lzmapeer::LiblzmaDecoder peer(data, size);
  if (!peer.started()) return false;
  lzma_stream& s = peer.stream();
  uint8_t buf[65536];
  lzma_ret r;
  do {
    s.next_out = buf;
    s.avail_out = sizeof buf;
    r = lzma_code(&s, LZMA_FINISH);
    out.insert(out.end(), buf, buf + (sizeof buf - s.avail_out));
  } while (r == LZMA_OK && out.size() < kOutputCap);
  return r == LZMA_STREAM_END && s.avail_in == 0;
}
#endif

// The decoder on arbitrary bytes: the same bytes and verdict whole and
// in pieces of any size in and out; never past a declared size; a fault
// said with a place inside the input; a well-formed stream exactly what
// liblzma makes of it, and one liblzma takes within our limits well
// formed for us too.
inline std::string CheckDecode(const uint8_t* data, size_t size) {
  // An exact-size copy, so a read past the input is a heap overflow.
  const Bytes src(data, data + size);
  const size_t in = size ? 1 + data[0] % 13 : 1;
  const size_t out = size > 1 ? 1 + data[size - 1] % 5000 : 1;
  const Run pieces = Decode(src.data(), size, in, out);
  if (pieces.produced != (pieces.capped ? pieces.produced : pieces.out.size()))
    return "produced() miscounts the bytes handed on";
  if (pieces.badPiece) return "a piece empty or larger than asked for";
  if (pieces.capped) return {};
  if (!pieces.report.wellFormed && pieces.report.problem.empty()) return "damaged without a problem text";
  if (pieces.report.offset < 0 || pieces.report.offset > static_cast<int64_t>(size))
    return "problem offset outside the input";
  lzma::Header h;
  if (lzma::ReadHeader(src.data(), size, h)) {
    if (h.size != lzma::kUnknownSize && pieces.out.size() > h.size) return "output past the declared size";
    if (pieces.report.wellFormed && h.size != lzma::kUnknownSize && pieces.out.size() != h.size)
      return "well formed, but not the declared size";
  } else if (pieces.report.wellFormed || !pieces.out.empty()) {
    return "a refused header, yet output or no fault";
  }
  const Run whole = Decode(src.data(), size, 0, lzma::kDefaultPiece);
  if (!SameReport(whole.report, pieces.report)) return "whole and in pieces give other verdicts";
  if (whole.out != pieces.out) return "whole and in pieces give other bytes";
  const Run again = Decode(src.data(), size, 0, lzma::kDefaultPiece);
  if (!SameReport(again.report, whole.report) || again.out != whole.out) return "a second run gives another result";
#ifdef LZMA_CHECKS_PEER
  // Only headers within our limits: liblzma would allocate whatever
  // dictionary one asks for.
  if (!lzma::ReadHeader(src.data(), size, h)) return {};
  Bytes theirs;
  const bool theirsOk = Liblzma(src.data(), size, theirs);
  if (whole.report.wellFormed && (!theirsOk || theirs != whole.out)) return "well formed, but liblzma reads otherwise";
  if (theirsOk && theirs.size() < kOutputCap && !whole.report.wellFormed)
    return "liblzma reads it, we refuse it: " + whole.report.problem;
  // Before a fault, the bytes are liblzma's (while it still decodes);
  // but at a fault liblzma hands on its last bytes without its x86 filter.
  if (!whole.report.wellFormed && !theirs.empty() && h.filter == lzma::kFilterNone) {
    const size_t n = std::min(theirs.size(), whole.out.size());
    if (!std::equal(whole.out.begin(), whole.out.begin() + n, theirs.begin()))
      return "bytes before the fault differ from liblzma's";
  }
#endif
  return {};
}

#ifdef LZMA_CHECKS_PEER
// Packed by the packager's encoder with settings the input's first bytes
// choose, then decoded: the identity, through a well-formed stream, whole
// and in pieces. And the same bytes packed without the x86 filter but
// marked with it decode, through our filter, to what liblzma's makes.
inline std::string CheckRoundTrip(const uint8_t* data, size_t size) {
  tools::LzmaSettings s;
  const uint8_t a = size > 0 ? data[0] : 0, b = size > 1 ? data[1] : 0;
  s.preset = a % 10;
  s.extreme = (a / 10) % 2;
  s.x86 = (a / 20) % 2;
  s.endMarker = (a / 40) % 2;
  s.maxDictionary = (b & 3) == 0 ? 4096 : (b & 3) == 1 ? 65536 : 0;
  if (b & 4) {
    s.lc = (b >> 3) % 5;
    s.lp = (b >> 5) % (5 - s.lc);
    s.pb = b % 5;
  }
  const Bytes input(data, data + size);
  const Bytes packed = tools::LzmaPack(input.data(), size, s);
  const size_t in = 1 + b % 17, out = 1 + a * 31 % 3000;
  for (size_t step : {size_t(0), in}) {
    const Run r = Decode(packed.data(), packed.size(), step, out);
    if (!r.report.wellFormed) return "packed stream is damaged: " + r.report.problem;
    if (r.out != input) return "decoded bytes differ from the input";
  }
  tools::LzmaSettings plain;  // any LZMA data will do: the quickest preset
  plain.preset = 0;
  Bytes marked = tools::LzmaPack(input.data(), size, plain);
  marked[0] = lzma::kFilterX86;
  Bytes theirs;
  if (!Liblzma(marked.data(), marked.size(), theirs)) return "liblzma refuses a stream marked x86";
  const Run ours = Decode(marked.data(), marked.size(), in, out);
  if (!ours.report.wellFormed) return "a stream marked x86 is damaged: " + ours.report.problem;
  if (ours.out != theirs) return "the x86 filter differs from liblzma's";
  return {};
}
#endif

}  // namespace lzmachecks
