// The wizard's handlers as logic: loading the script at creation and the
// action of Next, on any window that offers the window operations. The
// system work comes in through FlowActions so tests can stand in for it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "script/install_state.h"
#include "wizard/window_ops.h"

namespace wizard {

// Looked for in the process's current folder, never beside the executable.
inline constexpr char kRulesFileName[] = "install.rules.cfg.ini";

struct FlowActions {
  // The "RULES" resource's bytes; nullopt when the executable has none.
  std::function<std::optional<std::string>()> rulesResource;
  // A file's bytes; nullopt when it does not exist, empty when it exists
  // but cannot be read.
  std::function<std::optional<std::string>(const std::string& name)> readFile;
  std::function<void(script::InstallState&, WindowOps&)> copyFiles;
  std::function<void(const std::string& target)> createDesktopLink;
  std::function<void(const std::string& path)> startAndWait;
};

// The script part of FormCreate: resource, else script file, else the
// missing-script state.
void LoadScript(script::InstallState& state, WindowOps& window, const FlowActions& actions);

// NextClick: the current page's action, then the next page.
void PerformPage(script::InstallState& state, WindowOps& window, const FlowActions& actions);

}  // namespace wizard
