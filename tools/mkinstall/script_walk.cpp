#include "script_walk.h"

#include "copy/copy_engine.h"

namespace tools {

std::vector<WalkStep> WalkScript(const std::string& text, script::ReadObserver* observer) {
  script::InstallState st;
  st.RuleText = text;
  st.RuleLine = 1;
  std::vector<WalkStep> steps;
  for (int call = 1;; ++call) {
    WalkStep s;
    s.call = call;
    s.firstLine = st.RuleLine;
    script::RuleResult r = script::ReadRule(st, observer);
    s.page = r.page;
    s.ops = std::move(r.ops);
    s.state = st;
    steps.push_back(std::move(s));
    if (r.page == script::PageKind::Closing || st.RuleBlock.empty()) break;
    // Next on a destination page copies first, and the copy leaves both
    // folders ending with a backslash.
    if (st.RuleBlock == "<cf>") {
      copyfiles::EndWithBackslash(st.SrcDir);
      copyfiles::EndWithBackslash(st.DstDir);
    }
  }
  return steps;
}

std::string SourcePath(const script::InstallState& st, const script::TFileRec& f) {
  std::string dir = st.SrcDir;
  copyfiles::EndWithBackslash(dir);
  return dir + f.SrcName;
}

}  // namespace tools
