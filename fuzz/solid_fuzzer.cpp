// libFuzzer: a solid block's decoded bytes through the splitter that
// hands its members to the copy engine, in pieces of any size.
#include <cstdio>
#include <cstdlib>

#include "solid_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = solidchecks::CheckSplit(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "solid split: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
