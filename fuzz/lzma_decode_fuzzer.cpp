// libFuzzer: the LZMA decoder on arbitrary input, held to liblzma.
#include <cstdio>
#include <cstdlib>

#include "lzma_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = lzmachecks::CheckDecode(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "lzma decode: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
