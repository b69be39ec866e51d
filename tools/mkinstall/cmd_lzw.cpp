// mkinstall compress / decompress: the payload codec on its own, for
// packing files by hand and for looking inside a stored payload.
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "commands.h"
#include "io.h"
#include "lzw/lzw.h"

namespace tools {
namespace {

bool TwoPaths(const Args& args, const char* name) {
  if (args.size() == 2) return true;
  std::fprintf(stderr, "usage: mkinstall %s IN OUT   (\"-\" for standard input or output)\n", name);
  return false;
}

}  // namespace

int CmdCompress(const Args& args) {
  if (!TwoPaths(args, "compress")) return 2;
  std::vector<unsigned char> in = ReadAll(args[0]);
  WriteAll(args[1], lzw::Compress(in.data(), in.size()));
  return 0;
}

// A damaged stream is refused whole: the message says what and where, and
// no output file appears, as the installer will refuse such a payload too.
int CmdDecompress(const Args& args) {
  if (!TwoPaths(args, "decompress")) return 2;
  lzw::tabyte in = ReadAll(args[0]);
  if (in.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw ToolError("input too large '" + args[0] + "': streams are limited to 2 GB");
  lzw::tabyte out;
  lzw::DecodeReport report;
  lzw::DeLZW(in, static_cast<int32_t>(in.size()), out, &report);
  if (!report.wellFormed) {
    std::fprintf(stderr, "mkinstall decompress: '%s': damaged stream: %s at byte offset %" PRId64 "\n",
                 args[0].c_str(), report.problem.c_str(), report.offset);
    return 1;
  }
  WriteAll(args[1], out);
  return 0;
}

}  // namespace tools
