// libFuzzer: the decoder on arbitrary input.
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"
#include "lzw/beep.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (lzw::SetBeepHook([](unsigned, unsigned) {}), true);
  (void)quiet;
  std::string fault = fuzzchecks::CheckDecode(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "decode: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
