#include "script_walk.h"

namespace tools {
namespace {

void AddBackslash(std::string& dir) {
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
}

}  // namespace

std::vector<WalkStep> WalkScript(const std::string& text) {
  script::InstallState st;
  st.RuleText = text;
  st.RuleLine = 1;
  std::vector<WalkStep> steps;
  for (int call = 1;; ++call) {
    WalkStep s;
    s.call = call;
    s.firstLine = st.RuleLine;
    script::RuleResult r = script::ReadRule(st);
    s.page = r.page;
    s.ops = std::move(r.ops);
    s.state = st;
    steps.push_back(std::move(s));
    if (r.page == script::PageKind::Closing || st.RuleBlock.empty()) break;
    // Next on a destination page copies first, and the copy leaves both
    // folders ending with a backslash.
    if (st.RuleBlock == "<cf>") {
      AddBackslash(st.SrcDir);
      AddBackslash(st.DstDir);
    }
  }
  return steps;
}

std::string SourcePath(const script::InstallState& st, const script::TFileRec& f) {
  std::string dir = st.SrcDir;
  AddBackslash(dir);
  return dir + f.SrcName;
}

}  // namespace tools
