// libFuzzer: the decoder on arbitrary input.
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"

// Turns a fault text from CheckDecode into an abort, which libFuzzer reports as a crash on that
// input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string fault = fuzzchecks::CheckDecode(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "decode: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
