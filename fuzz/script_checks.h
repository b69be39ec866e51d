// What the installer and mkinstall must do with any script: the wizard
// loads it, decodes it and presses Next on every page as an unattended run
// does, its copy going to an in-memory file system; the interpreter reads
// it to the end by itself; the packager checks it and plans a build from
// an empty source folder, writing nothing. Shared by the libFuzzer target
// and the corpus replay. Each returns an empty string or what went wrong;
// a crash, a hang or a sanitizer's report is a fault too.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "copy/engine.h"
#include "copy/fake_file_system.h"
#include "pack_script.h"
#include "pack_store.h"
#include "payload_codec.h"
#include "script/interpreter.h"
#include "script/script_encoding.h"
#include "script/variables.h"
#include "wizard/flow.h"

namespace fuzzchecks {

namespace detail {

// Whether a name relative to the destination folder climbs out of it:
// a part, between backslashes or slashes, that Windows would take for the
// parent folder (two dots or more, with blanks, which it drops).
inline bool ClimbsOut(const std::string& relative) {
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find_first_of("\\/", start);
    if (end == std::string::npos) end = relative.size();
    int dots = 0;
    bool other = false;
    for (size_t i = start; i < end; ++i) {
      if (relative[i] == '.') ++dots;
      else if (relative[i] != ' ') other = true;
    }
    if (!other && dots >= 2) return true;
    start = end + 1;
  }
  return false;
}

// The variables a Windows user's process has, as ExpandEnvironmentStrings
// would find a few of them.
inline std::string Expand(const std::string& text) {
  return script::ExpandVariables(text, [](const std::string& name) -> std::optional<std::string> {
    if (name == "ProgramFiles") return std::string("C:\\Program Files");
    if (name == "LOCALAPPDATA") return std::string("C:\\Users\\u\\AppData\\Local");
    if (name == "TEMP") return std::string("C:\\Users\\u\\AppData\\Local\\Temp");
    return std::nullopt;
  });
}

// Standard output goes nowhere while this lives: show prints its pages.
class Quiet {
 public:
  Quiet() {
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      close(null);
    }
  }
  ~Quiet() {
    std::fflush(stdout);
    if (saved_ >= 0) {
      dup2(saved_, 1);
      close(saved_);
    }
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  int saved_;
};

struct Run {
  wizard::ExitCode code;
  script::InstallState state;  // as the run left it
  std::vector<std::string> log;  // the run's report, as its log file has it
  std::string fault;
};

// The unattended run, with the system's actions stood in for.
inline Run RunWizard(const std::string& stored) {
  std::string fault;
  wizard::FlowActions actions;
  actions.rulesResource = [&] { return std::optional<std::string>(stored); };
  actions.readFile = [](const std::string&) { return std::optional<std::string>(); };
  actions.copyFiles = [&](script::InstallState& state, copy::Progress& progress) {
    testing_support::FakeFileSystem fs;
    std::string src = state.SrcDir;
    copy::EndWithBackslash(src);
    // Every source is there, and every payload, packed as its line says.
    // The same few bytes each time, packed once per method: the packer's
    // set-up costs far more than a run.
    static const std::map<script::Packing, std::vector<uint8_t>> kPacked = [] {
      static const uint8_t kBytes[] = {'M', 'Z', 'f', 'u', 'z', 'z', 0, 1, 2, 3};
      std::map<script::Packing, std::vector<uint8_t>> packed;
      for (script::Packing p : {script::Packing::Stored, script::Packing::Lzw, script::Packing::Lzma})
        packed[p] = tools::PackPayload(kBytes, sizeof kBytes, p);
      return packed;
    }();
    std::map<std::string, const std::vector<uint8_t>*> payloads;
    for (const script::TFileRec& f : state.FileList) {
      const std::vector<uint8_t>& packed = kPacked.at(f.Packed);
      if (f.ResName.empty()) fs.AddFile(src + f.SrcName, {packed.begin(), packed.end()});
      else payloads.emplace(f.ResName, &packed);
    }
    copy::CopyFilesWith(state.SrcDir, state.DstDir, state.FileList, progress, fs,
                        [&](const std::string& name) -> std::optional<copy::Payload> {
                          auto p = payloads.find(name);
                          if (p == payloads.end()) return std::nullopt;
                          return copy::Payload{p->second->data(), p->second->size()};
                        });
    for (const std::string& placed : fs.placedAsGiven) {
      if (placed.compare(0, state.DstDir.size(), state.DstDir) != 0)
        fault = "the copy wrote outside the destination folder: " + placed;
      else if (ClimbsOut(placed.substr(state.DstDir.size())))
        fault = "the copy climbed out of the destination folder: " + placed;
    }
  };
  actions.createDesktopLink = [](const std::string&) { return std::string("C:\\desk\\x.lnk"); };
  actions.startAndWait = [](const std::string&, const std::function<void()>& whileWaiting) {
    whileWaiting();
    return 0ul;
  };
  actions.expand = Expand;
  Run run;
  wizard::Report report([&](const std::string& line) { run.log.push_back(line); });
  actions.report = &report;
  run.code = wizard::RunUnattended(run.state, actions);
  run.fault = fault;
  return run;
}

inline bool SameProduct(const std::optional<script::ProductInfo>& a,
                        const std::optional<script::ProductInfo>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->Name == b->Name && a->Version == b->Version && a->Publisher == b->Publisher &&
                a->Icon == b->Icon && a->Picture == b->Picture && a->Uninstall == b->Uninstall);
}

}  // namespace detail

// `emptyFolder`: a folder with nothing in it, the packager's source folder.
inline std::string CheckScript(const uint8_t* data, size_t size, const std::string& emptyFolder) {
  const std::string stored(reinterpret_cast<const char*>(data), size);
  const detail::Run run = detail::RunWizard(stored);
  if (!run.fault.empty()) return run.fault;

  // The packager packs what the wizard copies, line for line: all of it
  // when the run came to the end, the first lines when it stopped before.
  tools::ScriptCheck check = tools::CheckScript(stored);
  bool utf16 = false;
  for (const tools::Diagnostic& d : check.diags) utf16 |= std::string(d.code) == "script-in-utf-sixteen";
  if (!utf16) {
    const std::vector<script::TFileRec>& copied = run.state.FileList;
    const bool whole = run.code == wizard::ExitCode::Completed;
    // The packager reads its entries back from the text when asked; a
    // fuzz input is small, so they are gathered here to compare.
    std::vector<tools::PackEntry> entries;
    check.ForEachEntry([&entries](const tools::PackEntry& e) { entries.push_back(e); });
    if (whole ? entries.size() != copied.size() : entries.size() < copied.size())
      return "the packager finds " + std::to_string(entries.size()) +
             " file lines, the wizard " + std::to_string(copied.size()) + (whole ? "" : " before it stopped");
    for (size_t i = 0; i < copied.size(); ++i)
      if (!(entries[i].rec == copied[i]))
        return "file line " + std::to_string(entries[i].line) + " is read otherwise by the packager";
    if (whole && !detail::SameProduct(check.product, run.state.Product))
      return "the packager reads the product block otherwise";
  }
  try {
    tools::MakePlan(stored, emptyFolder, false);
  } catch (const tools::ToolError&) {
    // Told to the user as mkinstall's failure, which is fine.
  }
  detail::Quiet quiet;
  tools::PrintScriptPages(stored, false);
  tools::PrintScriptPages(stored, true);
  return {};
}

}  // namespace fuzzchecks
