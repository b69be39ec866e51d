// libFuzzer: mkinstall's PE reader and writer, list and extract, on any
// file. Run with -close_fd_mask=1: list prints its table.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pe_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string scratch = "/tmp/pe_fuzzer." + std::to_string(getpid());
  std::string fault = fuzzchecks::CheckPe(data, size, scratch);
  if (!fault.empty()) {
    std::fprintf(stderr, "pe: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
