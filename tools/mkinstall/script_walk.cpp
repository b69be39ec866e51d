#include "script_walk.h"

#include "copy/copy_errors.h"
#include "copy/copy_files.h"

namespace tools {

script::InstallState WalkScript(std::string text, const std::function<void(const WalkStep&)>& each,
                                script::ReadObserver* observer) {
  script::InstallState st;
  st.RuleText = std::move(text);
  st.RuleLine = 1;
  for (int call = 1;; ++call) {
    const int firstLine = st.RuleLine;
    script::RuleResult r = script::ReadRule(st, observer);
    if (each) each(WalkStep{call, firstLine, r.page, std::move(r.ops), st});
    if (r.page == script::PageKind::Closing || st.RuleBlock == script::PageKind::None) break;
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
