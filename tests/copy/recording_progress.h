// The copy engine's progress as the engine tells it, for the copy tests:
// the copy module's own interface, so these tests need nothing of the
// wizard (whose tests show the same calls on its gauge).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "copy/copy_files.h"

namespace testing_support {

class RecordingProgress : public copy::Progress {
 public:
  // "begin N", "done N" and "end", in call order.
  std::vector<std::string> log;
  // Each file put in place, with its size.
  std::vector<std::pair<std::string, uint64_t>> wrote;
  bool begun = false, ended = false;
  int done = 0;

  void Begin(int count) override {
    begun = true;
    log.push_back("begin " + std::to_string(count));
  }
  void Wrote(const std::string& path, uint64_t size) override { wrote.push_back({path, size}); }
  void Done(int count) override {
    done = count;
    log.push_back("done " + std::to_string(count));
  }
  void End() override {
    ended = true;
    log.push_back("end");
  }
};

}  // namespace testing_support
