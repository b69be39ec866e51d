// mkinstall compress / decompress: the payload codecs on their own, for
// packing files by hand and for looking inside a stored payload.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "commands.h"
#include "decode_sinks.h"
#include "io.h"
#include "lzma/lzma.h"
#include "lzw/lzw.h"
#include "payload_codec.h"

namespace tools {
namespace {

// IN and OUT, and --method lzw (the default) or lzma.
struct CodecArgs {
  std::string in, out;
  script::Packing method = script::Packing::Lzw;
};

CodecArgs ParseArgs(const Args& args) {
  CodecArgs a;
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--method") {
      std::string name;
      if (!TakeValue(args, i, name) || !ParseMethod(name, a.method) ||
          a.method == script::Packing::Stored)
        throw UsageError("(--method lzw or lzma)");
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.size() != 2) throw UsageError("(\"-\" for standard input or output)");
  a.in = paths[0];
  a.out = paths[1];
  return a;
}

// Either decoder, fed the same way.
template <class Decoder>
void Pump(Decoder& decoder, InputStream& in) {
  std::vector<unsigned char> buffer(1 << 20);
  while (size_t n = in.Read(buffer.data(), buffer.size())) {
    if (!decoder.Feed(buffer.data(), n)) break;
  }
  decoder.Finish();
}

}  // namespace

// Streamed as decompress is. IN is a regular file (a device such as
// /dev/zero never ends) or standard input, which LZMA, needing the size
// before the first byte, takes into a spool file first.
int CmdCompress(const Args& args) {
  const CodecArgs a = ParseArgs(args);
  OutputStream out(a.out);
  const PackPut put = [&out](const uint8_t* data, size_t size) { out.Write(data, size); };
  if (a.in != "-") {
    SourceFile in(a.in);
    PackInput input{in.size(), [&in](void* b, size_t n) { return in.Read(b, n); },
                    [&in] { in.Rewind(); }};
    PackStream(input, a.method, put, out.SpoolFolder());
    out.Commit();
    return 0;
  }
  InputStream in(a.in);
  if (a.method == script::Packing::Lzw) {
    PutSink sink([&out](const void* data, size_t size) { out.Write(data, size); });
    lzw::StreamEncoder encoder(sink);
    std::vector<uint8_t> buffer(1 << 20);
    while (size_t n = in.Read(buffer.data(), buffer.size())) encoder.Write(buffer.data(), n);
    encoder.Finish();
    out.Commit();
    return 0;
  }
  Spool held(out.SpoolFolder());
  std::vector<uint8_t> buffer(1 << 20);
  while (size_t n = in.Read(buffer.data(), buffer.size())) held.Write(buffer.data(), n);
  uint64_t at = 0;
  PackInput input{held.size(),
                  [&](void* b, size_t n) {
                    const size_t take =
                        static_cast<size_t>(std::min<uint64_t>(n, held.size() - at));
                    size_t got = 0;
                    if (take)
                      held.Read(at, take, [&](const uint8_t* d, size_t k) {
                        std::memcpy(static_cast<uint8_t*>(b) + got, d, k);
                        got += k;
                      });
                    at += got;
                    return got;
                  },
                  [&at] { at = 0; }};
  PackStream(input, a.method, put, out.SpoolFolder());
  out.Commit();
  return 0;
}

// Streamed: read, decoded and written a piece at a time, in memory of the
// decoder's own bound whatever the sizes. A damaged stream is refused
// whole: decoding stops at the fault, the message says what and where, and
// no output appears, as the installer refuses such a payload too.
int CmdDecompress(const Args& args) {
  const CodecArgs a = ParseArgs(args);
  InputStream in(a.in);
  OutputStream out(a.out);
  PutSink sink([&out](const void* data, size_t size) { out.Write(data, size); });
  lzw::DecodeReport report;
  if (a.method == script::Packing::Lzma) {
    lzma::StreamDecoder decoder(sink, &report);
    Pump(decoder, in);
  } else {
    lzw::StreamDecoder decoder(sink, &report);
    Pump(decoder, in);
  }
  if (!report.wellFormed) {
    std::fprintf(stderr, "mkinstall decompress: '%s': damaged stream: %s at byte offset %" PRId64 "\n",
                 a.in.c_str(), report.problem.c_str(), report.offset);
    return 1;
  }
  out.Commit();
  return 0;
}

}  // namespace tools
