// Walks a script the way the wizard does: one interpreter call at
// creation, then one per press of Next while a page is shown, until the
// closing page or until Next would do nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "script/install_state.h"
#include "script/interpreter.h"

namespace tools {

// One call, as the walk makes it; `state` is the walk's own, after the call.
struct WalkStep {
  int call = 0;       // from 1
  int firstLine = 0;  // RuleLine before the call
  script::PageKind page = script::PageKind::None;
  std::vector<script::PageOp> ops;
  const script::InstallState& state;
};

// Walks `text`, showing `each` every call as it is made and telling every
// line read to `observer`; returns the state after the last call. The
// walk keeps one state, and so one copy of the text, however long it is.
script::InstallState WalkScript(std::string text,
                                const std::function<void(const WalkStep&)>& each = nullptr,
                                script::ReadObserver* observer = nullptr);

// Where the copy engine reads an entry that has no resource: the source
// folder with its backslash, then the source name; as the installer's
// messages show it, one backslash where the two meet.
std::string SourcePath(const script::InstallState& st, const script::TFileRec& f);

}  // namespace tools
