// The installer's run: the script from its resource (or a file beside
// the process), and the system work its pages ask for.
#include <functional>
#include <optional>
#include <string>

#include "copy/payload_store.h"
#include "copy/store_names.h"
#include "shell/run_wait.h"
#include "shell/shell_link.h"
#include "win/clock.h"
#include "win/file.h"
#include "win/process.h"
#include "wizard/application.h"
#include "wizard/command_line.h"
#include "wizard/flow.h"
#include "wizard/recorded_copy.h"
#include "wizard/run_flow.h"

namespace wizard {
namespace {

std::optional<std::string> RulesResource() {
  std::optional<copy::Payload> payload = copy::FindPayload(copy::kScriptResource);
  if (!payload) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(payload->data), payload->size);
}

// Nothing here is reported: a script file that exists but cannot be read
// counts as an empty script.
std::optional<std::string> ReadScriptFile(const std::string& name) {
  if (win::KindOf(name) != win::PathKind::File) return std::nullopt;
  return win::ReadWholeFile(name, win::Share::Readers).value_or(std::string());
}

FlowActions SystemActions() {
  FlowActions actions;
  actions.rulesResource = RulesResource;
  actions.readFile = ReadScriptFile;
  actions.copyFiles = CopyForProduct;
  actions.clock = win::TickMilliseconds;
  actions.createDesktopLink = [](const std::string& target) {
    return RecordLink(shell::CreateDesktopLink(target), target);
  };
  actions.startAndWait = [](const std::string& path, const std::function<void()>& whileWaiting) {
    return shell::StartAndWait(path, whileWaiting);
  };
  actions.expand = win::ExpandEnvironment;
  return actions;
}

}  // namespace

int RunApplication() {
  // Before the script is read: nothing of a doubtful store is used.
  const std::string fault = copy::OwnStoreFault();
  return RunFlow(ParseCommandLine(win::CommandLine()), SystemActions(), fault);
}

}  // namespace wizard
