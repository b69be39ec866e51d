// mkinstall compress / decompress: the payload codec on its own, for
// packing files by hand and for looking inside a stored payload.
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "commands.h"
#include "decode_sinks.h"
#include "io.h"
#include "lzw/lzw.h"

namespace tools {
namespace {

void NeedTwoPaths(const Args& args) {
  if (args.size() != 2) throw UsageError("(\"-\" for standard input or output)");
}

}  // namespace

int CmdCompress(const Args& args) {
  NeedTwoPaths(args);
  std::vector<unsigned char> in = ReadAll(args[0]);
  WriteAll(args[1], lzw::Compress(in.data(), in.size()));
  return 0;
}

// Streamed: read, decoded and written a piece at a time, in memory of the
// decoder's own bound whatever the sizes. A damaged stream is refused
// whole: decoding stops at the fault, the message says what and where, and
// no output appears, as the installer refuses such a payload too.
int CmdDecompress(const Args& args) {
  NeedTwoPaths(args);
  InputStream in(args[0]);
  OutputStream out(args[1]);
  PutSink sink([&out](const void* data, size_t size) { out.Write(data, size); });
  lzw::DecodeReport report;
  lzw::StreamDecoder decoder(sink, &report);
  std::vector<unsigned char> buffer(1 << 20);
  while (size_t n = in.Read(buffer.data(), buffer.size())) {
    if (!decoder.Feed(buffer.data(), n)) break;
  }
  decoder.Finish();
  if (!report.wellFormed) {
    std::fprintf(stderr, "mkinstall decompress: '%s': damaged stream: %s at byte offset %" PRId64 "\n",
                 args[0].c_str(), report.problem.c_str(), report.offset);
    return 1;
  }
  out.Commit();
  return 0;
}

}  // namespace tools
