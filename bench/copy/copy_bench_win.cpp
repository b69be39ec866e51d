// The copy engine on the shipped file list, against the work it cannot
// avoid: writing the decoded bytes, already in memory, with plain
// sequential writes (and, beside it, decoding them into memory), measured
// in the same run on the same machine.
//   copy_bench WORKDIR [RUNS]
// Prints the best of RUNS for each, the ratio engine / plain write (target
// at most 1.5) and engine / (decode + write), and the peak of live heap
// bytes while the engine runs, against its stated bound: the plain copy's
// 1,000,000-byte buffer and the decoder's tables and one generation of
// output. (Wine's process memory counters do not follow the heap, so the
// bench counts its own allocations.) The engine also runs once more with
// the table of digests hidden, as in an installer built without it: the
// difference is what checking the payloads costs.
#include <windows.h>

#include "support/counting_allocator.h"
#include "support/remove_tree_win.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "copy/copy_files.h"
#include "copy/digest.h"
#include "copy/engine.h"
#include "copy/payload_store.h"
#include "copy/store_names.h"
#include "lzw/lzw.h"
#include "script/interpreter.h"

namespace {

// The engine's progress goes nowhere: the window is not what is measured.
class NoProgress : public copy::Progress {
 public:
  void Begin(int) override {}
  void Done(int) override {}
  void End() override {}
};

double Now() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(freq.QuadPart);
}

using testing_support::RemoveTree;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: copy_bench WORKDIR [RUNS]\n");
    return 2;
  }
  const std::string work = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  CreateDirectoryA(work.c_str(), nullptr);

  auto rules = copy::FindPayload(copy::kScriptResource);
  if (!rules) {
    std::fprintf(stderr, "copy_bench: no RULES resource\n");
    return 1;
  }
  script::InstallState shipped;
  shipped.RuleText = std::string(reinterpret_cast<const char*>(rules->data), rules->size);
  script::ReadRule(shipped);
  const std::vector<script::TFileRec>& files = shipped.FileList;

  const bool hasDigests = copy::FindPayload(copy::kDigestResource).has_value();
  // The same store as the engine sees it in an installer built without
  // the table of digests: the cost of checking them is the difference.
  const copy::PayloadLookup withoutDigests = [](const std::string& name) {
    return name == copy::kDigestResource ? std::nullopt : copy::FindPayload(name);
  };
  std::unique_ptr<copy::FileSystem> system = copy::SystemFileSystem();

  size_t total = 0, largestStored = 0, largestDecoded = 0;
  double bestEngine = 1e9, bestUnchecked = 1e9, bestDecode = 1e9, bestWrite = 1e9, bestCrc = 1e9;
  size_t storedBytes = 0;
  size_t engineMemory = 0;
  NoProgress progress;
  for (int run = 0; run < runs; ++run) {
    // The engine, as the wizard runs it.
    const std::string engineDir = work + "\\engine";
    RemoveTree(engineDir);
    script::InstallState st = shipped;
    st.DstDir = engineDir;
    const size_t before = testing_support::LiveHeapBytes();
    testing_support::ResetHeapPeak();
    double t0 = Now();
    copy::CopyFiles(st.SrcDir, st.DstDir, st.FileList, progress);
    bestEngine = std::min(bestEngine, Now() - t0);
    if (run == 0) engineMemory = testing_support::PeakHeapBytes() - before;

    // The engine again, the payloads unchecked.
    RemoveTree(engineDir);
    st = shipped;
    st.DstDir = engineDir;
    t0 = Now();
    copy::CopyFilesWith(st.SrcDir, st.DstDir, st.FileList, progress, *system, withoutDigests);
    bestUnchecked = std::min(bestUnchecked, Now() - t0);

    // The check alone: the CRC of every stored payload, which is the work
    // the table adds (the two engine runs differ by less than their noise).
    t0 = Now();
    uint32_t sum = 0;
    size_t stored = 0;
    for (const script::TFileRec& f : files) {
      if (auto p = copy::FindPayload(f.ResName)) {
        sum ^= copy::Crc32Of(p->data, p->size);
        stored += p->size;
      }
    }
    bestCrc = std::min(bestCrc, Now() - t0);
    storedBytes = stored;
    if (sum == 0x12345678) std::printf(" ");  // keeps the sums computed

    // The same bytes decoded ...
    std::vector<lzw::tabyte> decoded(files.size());
    t0 = Now();
    for (size_t i = 0; i < files.size(); ++i) {
      auto p = copy::FindPayload(files[i].ResName);
      if (!p) continue;
      lzw::tabyte in(p->data, p->data + p->size);
      if (files[i].Packed == script::Packing::Lzw) {
        lzw::DeLZW(in, static_cast<int32_t>(in.size()), decoded[i]);
      } else {
        decoded[i] = std::move(in);
      }
    }
    bestDecode = std::min(bestDecode, Now() - t0);
    if (run == 0) {
      for (size_t i = 0; i < files.size(); ++i) {
        auto p = copy::FindPayload(files[i].ResName);
        total += decoded[i].size();
        if (p && p->size + decoded[i].size() > largestStored + largestDecoded) {
          largestStored = files[i].Packed == script::Packing::Lzw ? p->size : 0;
          largestDecoded = decoded[i].size();
        }
      }
    }

    // ... and written with plain sequential writes.
    const std::string plainDir = work + "\\plain";
    RemoveTree(plainDir);
    t0 = Now();
    CreateDirectoryA(plainDir.c_str(), nullptr);
    for (size_t i = 0; i < files.size(); ++i) {
      std::string path = plainDir + "\\" + files[i].DstName;
      size_t slash = path.find_last_of('\\');
      CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
      HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      DWORD put = 0;
      WriteFile(h, decoded[i].data(), static_cast<DWORD>(decoded[i].size()), &put, nullptr);
      CloseHandle(h);
    }
    bestWrite = std::min(bestWrite, Now() - t0);
  }
  RemoveTree(work + "\\engine");
  RemoveTree(work + "\\plain");

  const double ratio = bestEngine / bestWrite;
  std::printf("copy: %zu files, %.1f MB written; best of %d runs\n", files.size(), total / 1e6,
              runs);
  std::printf("copy: engine %.3f s   plain write from memory %.3f s   ratio %.2f (target <= 1.50) %s\n",
              bestEngine, bestWrite, ratio, ratio <= 1.5 ? "ok" : "OVER");
  std::printf("copy: decode into memory %.3f s; engine / (decode + write) %.2f\n", bestDecode,
              bestEngine / (bestDecode + bestWrite));
  std::printf("copy: payload digests %s: checked %.3f s, unchecked %.3f s, cost %+.1f%%\n",
              hasDigests ? "present" : "ABSENT", bestEngine, bestUnchecked,
              100.0 * (bestEngine - bestUnchecked) / bestUnchecked);
  std::printf("copy: CRC-32 of the %.1f MB stored %.4f s (%.0f MB/s), %.1f%% of the engine's time\n",
              storedBytes / 1e6, bestCrc, storedBytes / 1e6 / bestCrc, 100.0 * bestCrc / bestEngine);
  // The decoder's tables (about 100 KB) and its largest possible
  // generation of output (7.4 MB), the plain copy's buffer and some small
  // change: the same whatever the files.
  const size_t bound = 8 * 1000000 + 1000000 + 512 * 1024;
  std::printf("copy: peak heap added by the engine %.2f MB (bound %.1f MB, whatever the sizes; "
              "before streaming the largest payload alone needed %.1f MB) %s\n",
              engineMemory / 1e6, bound / 1e6, (largestStored + largestDecoded) / 1e6,
              engineMemory <= bound ? "ok" : "OVER");
  return 0;
}
