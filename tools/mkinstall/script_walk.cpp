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

bool WalkedFiles::Cursor::Next(WalkedEntry& e) {
  for (;; at_ = script::NextLineStart(*text_, at_), ++line_) {
    if (!left_) {
      if (run_ == files_->runs_.size()) return false;
      const Run& run = files_->runs_[run_++];
      at_ = run.at;
      line_ = run.line;
      left_ = run.count;
    }
    std::string line = script::LineAt(*text_, at_);
    // The lines the collection skips, as it skips them.
    if (line.empty() || line[0] == '#') continue;
    script::FileLineFields fields;
    e.rec = script::ParseFileLine(std::move(line), fields);
    e.line = line_;
    e.at = at_;
    --left_;
    at_ = script::NextLineStart(*text_, at_);
    ++line_;
    return true;
  }
}

void WalkedFiles::ForEach(const std::string& text,
                          const std::function<void(const WalkedEntry&)>& each) const {
  Cursor c(*this, text);
  WalkedEntry e;
  while (c.Next(e)) each(e);
}

bool GoesOnWithRun(const script::TFileRec& head, const script::TFileRec& next) {
  return head.Packed == script::Packing::Lzma && !head.ResName.empty() &&
         next.Packed == script::Packing::Lzma && next.ResName == head.ResName;
}

size_t RunGoesOnFor(WalkedFiles::Cursor c, const script::TFileRec& head) {
  size_t n = 0;
  if (head.Packed != script::Packing::Lzma || head.ResName.empty()) return 0;
  WalkedEntry e;
  while (c.Next(e) && GoesOnWithRun(head, e.rec)) ++n;
  return n;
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
