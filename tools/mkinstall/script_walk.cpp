#include "script_walk.h"

#include <optional>

#include "copy/copy_errors.h"
#include "copy/copy_files.h"
#include "script/text.h"

namespace tools {
namespace {

// Between the interpreter and the walk's own observer: notes where each
// file line stands and lets its entry go once told.
class FileLineTaker : public script::ReadObserver {
 public:
  FileLineTaker(script::InstallState& st, WalkedFiles& files, script::ReadObserver* next)
      : st_(st), files_(files), next_(next) {}

  void OnLine(const script::LineEvent& e) override {
    if (next_) next_->OnLine(e);
    switch (e.role) {
      case script::LineRole::FileLine:
        // The line was read just now: its start is where the text stands.
        files_.Add(e.line, st_.RuleText.LineStart(e.line));
        // Appended just before it was told, and not looked at again.
        st_.FileList.pop_back();
        break;
      case script::LineRole::Skipped: break;  // read past again as it was
      default: files_.EndRun(); break;
    }
  }

 private:
  script::InstallState& st_;
  WalkedFiles& files_;
  script::ReadObserver* next_;
};

}  // namespace

void WalkedFiles::Add(int line, size_t at) {
  if (open_) {
    ++runs_.back().count;
  } else {
    runs_.push_back({at, line, 1});
    open_ = true;
  }
  ++count_;
}

void WalkedFiles::ForEach(const std::string& text,
                          const std::function<void(const WalkedEntry&)>& each) const {
  for (const Run& run : runs_) {
    WalkedEntry e;
    e.line = run.line;
    e.at = run.at;
    for (size_t left = run.count; left; e.at = script::NextLineStart(text, e.at), ++e.line) {
      std::string line = script::LineAt(text, e.at);
      // The lines the collection skips, as it skips them.
      if (line.empty() || line[0] == '#') continue;
      script::FileLineFields fields;
      e.rec = script::ParseFileLine(std::move(line), fields);
      each(e);
      --left;
    }
  }
}

script::InstallState WalkScript(std::string text, const std::function<void(const WalkStep&)>& each,
                                script::ReadObserver* observer, WalkedFiles* files) {
  script::InstallState st;
  st.RuleText = std::move(text);
  st.RuleLine = 1;
  std::optional<FileLineTaker> taker;
  if (files) {
    taker.emplace(st, *files, observer);
    observer = &*taker;
  }
  for (int call = 1;; ++call) {
    const int firstLine = st.RuleLine;
    const script::PageKind page = script::ReadPage(st, observer);
    if (each) each(WalkStep{call, firstLine, page, st, files});
    if (page == script::PageKind::Closing || st.RuleBlock == script::PageKind::None) break;
    // Next on a destination page copies first, and the copy leaves both
    // folders ending with a backslash.
    if (st.RuleBlock == script::PageKind::Destination) {
      copy::EndWithBackslash(st.SrcDir);
      copy::EndWithBackslash(st.DstDir);
    }
  }
  return st;
}

std::string SourcePath(const script::InstallState& st, const script::TFileRec& f) {
  std::string dir = st.SrcDir;
  copy::EndWithBackslash(dir);
  return copy::PathAsShown(dir + f.SrcName);
}

}  // namespace tools
