// The wizard's handlers as logic: loading the script at creation and the
// action of Next, on any window that offers the window operations. The
// system work comes in through FlowActions so tests can stand in for it.
// The same logic runs unattended against a window that is never shown.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "copy/copy_files.h"
#include "script/install_state.h"
#include "script/interpreter.h"
#include "wizard/report.h"
#include "wizard/window_ops.h"

namespace wizard {

// Looked for in the process's current folder, never beside the executable.
inline constexpr char kRulesFileName[] = "install.rules.cfg.ini";

struct FlowActions {
  // The "RULES" resource's bytes, as stored (CP1251, or UTF-8 after its
  // mark); nullopt when the executable has none.
  std::function<std::optional<std::string>()> rulesResource;
  // A file's bytes, stored as the resource's are; nullopt when it does not
  // exist, empty when it exists but cannot be read.
  std::function<std::optional<std::string>(const std::string& name)> readFile;
  std::function<void(script::InstallState&, copy::Progress&)> copyFiles;
  // Returns the link file's path.
  std::function<std::string(const std::string& target)> createDesktopLink;
  // Returns the program's exit code. While it waits, whileWaiting is
  // called whenever the window has something waiting for it.
  std::function<unsigned long(const std::string& path, const std::function<void()>& whileWaiting)>
      startAndWait;

  // Milliseconds, for the pace at which the window is let answer during
  // the copy (GaugeProgress::Clock); none: it is never turned.
  uint32_t (*clock)() = nullptr;

  // From the command line: the destination that every destination page
  // shows instead of the script's, and the run's report.
  std::optional<std::string> destination;
  Report* report = nullptr;
  // %NAME% in the folders and the start program expanded from the
  // environment, as Windows expands them; none: they stay as written.
  // A plain function: the installer has one, and it costs no more.
  std::string (*expand)(const std::string& text) = nullptr;

  // The uninstaller's one page, in place of a script; none: the installer.
  class UninstallPage* uninstall = nullptr;
};

class UninstallPage {
 public:
  // The page's text; empty when there is nothing to uninstall.
  virtual std::string Text() = 0;
  // Its Next ("удалить"): the removal, told to `report`; returns the
  // closing page's text.
  virtual std::string Remove(Report& report) = 0;

 protected:
  ~UninstallPage() = default;
};

// The script part of the window's creation: resource, else script file, else the
// missing-script state. Says which page it set up; nullopt when there is
// no script.
std::optional<script::PageKind> LoadScript(script::InstallState& state, WindowOps& window,
                                           const FlowActions& actions);

// Next: the current page's action, then the next page, which it
// returns; nullopt when no page is open and the press does nothing, and
// when the user stopped the copy, which closes the window. A failed step
// is reported and its error goes on to the caller with the page left as
// it was, its own text back in place.
std::optional<script::PageKind> PerformPage(script::InstallState& state, WindowOps& window,
                                            const FlowActions& actions);

// The whole script without a person: Next on every page, with what the
// page offers by default, until the closing page or the first failure.
// Nothing is shown and nothing is thrown; the result is the run's exit
// code, and the failure is in the report.
ExitCode RunUnattended(script::InstallState& state, const FlowActions& actions);

}  // namespace wizard
