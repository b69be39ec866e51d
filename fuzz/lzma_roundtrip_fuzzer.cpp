// libFuzzer: the packager's LZMA encoder, then our decoder, is the
// identity; our x86 filter is liblzma's.
#include <cstdio>
#include <cstdlib>

#include "lzma_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = lzmachecks::CheckRoundTrip(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "lzma roundtrip: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
