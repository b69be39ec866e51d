// What every fuzz input must satisfy; shared by the libFuzzer targets and by
// the corpus replay (corpus_test.cpp), so a kept input is checked the same
// way on every build. Each returns an empty string or what went wrong.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "lzw/lzw.h"
#include "reference_decoder.h"  // tests/lzw/, the tests' own

namespace fuzzchecks {

struct Collect : lzw::Sink {
  lzw::tabyte bytes;
  void Write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
};

// The stream decoder, fed in pieces and handing its output on in pieces
// whose sizes the input's own bytes choose, against DeLZW's bytes and
// verdict; stopping at the first fault gives a prefix and the same verdict.
inline std::string CheckStreaming(const uint8_t* data, size_t size, const lzw::tabyte& want,
                                  const lzw::DecodeReport& wantReport) {
  const size_t in = size ? 1 + data[0] % 13 : 1;
  const size_t out = size > 1 ? 1 + data[size - 1] % 5000 : 1;
  for (bool stop : {false, true}) {
    Collect sink;
    lzw::DecodeReport report;
    lzw::StreamDecoder d(sink, &report, stop, out);
    for (size_t at = 0; at < size; at += in) {
      if (!d.Feed(data + at, std::min(in, size - at))) break;
    }
    d.Finish();
    if (report.wellFormed != wantReport.wellFormed || report.problem != wantReport.problem ||
        report.offset != wantReport.offset ||
        (!stop && report.codesAboveNext != wantReport.codesAboveNext))
      return stop ? "streaming, stopping at the fault, gives another verdict"
                  : "streaming gives another verdict";
    if (stop ? sink.bytes.size() > want.size() ||
                   !std::equal(sink.bytes.begin(), sink.bytes.end(), want.begin()) ||
                   (wantReport.wellFormed && sink.bytes.size() != want.size())
             : sink.bytes != want)
      return stop ? "streaming, stopping at the fault, is no prefix of the bytes"
                  : "streaming gives other bytes";
    if (d.produced() != sink.bytes.size()) return "streaming miscounts what it produced";
  }
  return {};
}

// The decoder on arbitrary bytes: the output is what the step-by-step
// decoder gives, no longer than the codes can produce (each code at most
// 4096 bytes), and a second call gives the same output and report.
inline std::string CheckDecode(const uint8_t* data, size_t size) {
  // An exact-size copy, so a read past the input is a heap overflow.
  lzw::tabyte src(data, data + size);
  lzw::tabyte out;
  lzw::DecodeReport report;
  int32_t n = lzw::DeLZW(src, static_cast<int32_t>(size), out, &report);
  if (n != static_cast<int32_t>(out.size())) return "returned count differs from the output's length";
  uint64_t codes = size * 8 / 9 + 1;
  if (out.size() > codes * 4096) return "output longer than the codes can produce";
  if (!report.wellFormed && report.problem.empty()) return "damaged without a problem text";
  if (report.offset < 0 || report.offset > static_cast<int64_t>(size)) return "problem offset outside the input";
  lzwtest::ReferenceResult want = lzwtest::ReferenceDecode(src, static_cast<int32_t>(size));
  if (out != want.out) return "output differs from the step-by-step decoder";
  if (report.codesAboveNext != want.codesAboveNext)
    return "counts other codes above NextCode than the step-by-step decoder";
  lzw::tabyte again;
  lzw::DecodeReport report2;
  lzw::DeLZW(src, static_cast<int32_t>(size), again, &report2);
  if (again != out || report2.wellFormed != report.wellFormed || report2.problem != report.problem ||
      report2.offset != report.offset)
    return "a second call gives another result";
  return CheckStreaming(data, size, out, report);
}

// Compress, then decode: the identity, through a well-formed stream.
inline std::string CheckRoundTrip(const uint8_t* data, size_t size) {
  lzw::tabyte packed = lzw::Compress(data, size);
  if (size == 0 && !packed.empty()) return "empty input gives a non-empty stream";
  lzw::tabyte out;
  lzw::DecodeReport report;
  lzw::DeLZW(packed, static_cast<int32_t>(packed.size()), out, &report);
  if (!report.wellFormed) return "compressed stream is damaged: " + report.problem;
  if (out.size() != size || (size && !std::equal(out.begin(), out.end(), data)))
    return "decoded bytes differ from the input";
  return {};
}

}  // namespace fuzzchecks
