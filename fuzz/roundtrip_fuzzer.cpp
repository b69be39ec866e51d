// libFuzzer: compress then decompress is the identity.
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string fault = fuzzchecks::CheckRoundTrip(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "roundtrip: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
