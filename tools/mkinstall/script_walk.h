// Walks a script the way the wizard does: one interpreter call at
// creation, then one per press of Next while a page is shown, until the
// closing page or until Next would do nothing.
#pragma once

#include <string>
#include <vector>

#include "script/install_state.h"
#include "script/interpreter.h"

namespace tools {

struct WalkStep {
  int call = 0;           // from 1
  int firstLine = 0;      // RuleLine before the call
  script::PageKind page = script::PageKind::None;
  std::vector<script::PageOp> ops;
  script::InstallState state;  // after the call
};

// Every line read is told to `observer`, when there is one.
std::vector<WalkStep> WalkScript(const std::string& text,
                                 script::ReadObserver* observer = nullptr);

// Where the copy engine reads an entry that has no resource: the source
// folder with its backslash, then the source name.
std::string SourcePath(const script::InstallState& st, const script::TFileRec& f);

}  // namespace tools
