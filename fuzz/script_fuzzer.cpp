// libFuzzer: a script, as the installer reads it (loaded, decoded, every
// page passed with Next as an unattended run does) and as mkinstall's
// check and show read it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "script_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The packager's source folder: made once, and nothing is ever put in it.
  static const std::string empty = [] {
    const std::string dir = "/tmp/script_fuzzer." + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    return dir;
  }();
  std::string fault = fuzzchecks::CheckScript(data, size, empty);
  if (!fault.empty()) {
    std::fprintf(stderr, "script: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
