#include "wizard/flow.h"

#include <exception>

#include "script/script_encoding.h"
#include "script/text.h"
#include "wizard/page_ops.h"
#include "wizard/texts.h"
#include "wizard/unattended_window.h"

namespace wizard {
namespace {

// Inlined: the installer is held to its size, and a call's unwind entry
// costs more than the test.
inline __attribute__((always_inline)) std::string Expanded(const std::string& text,
                                                           const FlowActions& actions) {
  return actions.expand ? actions.expand(text) : text;
}

// The program a start page runs: the script's, variables expanded, and
// moved from under the folder the last destination page proposed to the
// same place under the folder chosen there instead.
std::string StartProgram(const script::InstallState& state, const FlowActions& actions) {
  const std::string program = Expanded(state.StartCmd, actions);
  // Before any copy ProposedDir is empty, and nothing lies under it.
  const size_t under = script::FolderPartOf(program, state.ProposedDir);
  if (under == 0) return program;
  std::string moved = state.DstDir;  // ends with its backslash once copied to
  copy::EndWithBackslash(moved);
  return moved + program.substr(under + 1);
}

// The next page, with the command line's destination in place of the
// script's, the folder shown with its variables expanded, told to the
// report.
script::PageKind OpenNextPage(script::InstallState& state, WindowOps& window,
                              const FlowActions& actions) {
  const script::PageKind page = ApplyNextBlock(state, window);
  if (page == script::PageKind::Destination) {
    state.ProposedDir = Expanded(state.DstDir, actions);
    window.SetFolder(Expanded(actions.destination.value_or(state.DstDir), actions));
  }
  if (actions.report) {
    std::string detail;
    if (page == script::PageKind::Destination) detail = window.Folder();
    if (page == script::PageKind::Start) detail = StartProgram(state, actions);
    actions.report->Page(page, detail);
  }
  return page;
}

// A step's failure goes into the report before it goes on its way to
// the message box (or to RunUnattended).
template <typename Step>
void Reported(const FlowActions& actions, ExitCode code, Step step) {
  try {
    step();
  } catch (const CopyStopped&) {
    throw;  // not a failure: the caller reports it
  } catch (const std::exception& e) {
    if (actions.report) actions.report->Failed(code, e.what());
    throw;
  } catch (...) {
    if (actions.report) actions.report->Failed(code, "Unknown error");
    throw;
  }
}

// The window is busy with long work for as long as this lives, however
// the work ends.
class BusyWith {
 public:
  BusyWith(WindowOps& window, Work work) : window_(window) { window_.SetWork(work); }
  ~BusyWith() { window_.SetWork(Work::None); }
  BusyWith(const BusyWith&) = delete;
  BusyWith& operator=(const BusyWith&) = delete;

 private:
  WindowOps& window_;
};

}  // namespace

std::optional<script::PageKind> LoadScript(script::InstallState& state, WindowOps& window,
                                           const FlowActions& actions) {
  state.RuleLine = 1;
  if (actions.uninstall) {
    const std::string text = actions.uninstall->Text();
    if (!text.empty()) {
      window.SetMessage(text);
      window.SetNextCaption(kRemoveCaption);
      state.RuleBlock = script::PageKind::Start;
      return script::PageKind::Start;
    }
  } else if (std::optional<std::string> resource = actions.rulesResource()) {
    // Decoded here, once: from now on the script is UTF-8, like every
    // text of the installer.
    // An empty resource is a deliberate "no script": the file is not tried.
    if (!resource->empty()) {
      state.RuleText = script::DecodeScript(*resource).text;
      return OpenNextPage(state, window, actions);
    }
  } else if (std::optional<std::string> file = actions.readFile(kRulesFileName)) {
    // An empty file is a script without pages: straight to the closing page.
    state.RuleText = script::DecodeScript(*file).text;
    return OpenNextPage(state, window, actions);
  }
  const char* missing = actions.uninstall ? kNoRecordText : kNoScriptText;
  window.SetMessage(missing);
  window.DisableNext();
  if (actions.report) actions.report->Failed(ExitCode::NoScript, missing);
  return std::nullopt;
}

std::optional<script::PageKind> PerformPage(script::InstallState& state, WindowOps& window,
                                            const FlowActions& actions) {
  // The skin repaints after the click only when this handler has returned;
  // the page's work may take a while, so show the released look now.
  window.RepaintNextSkin();
  if (actions.uninstall) {
    if (state.RuleBlock != script::PageKind::Start) return std::nullopt;
    {
      BusyWith busy(window, Work::Program);
      state.RuleBlock = script::PageKind::Closing;
      Report quiet;
      window.SetMessage(actions.uninstall->Remove(actions.report ? *actions.report : quiet));
    }
    window.ShowNext(false);
    window.SetCancelCaption(kCloseCaption);
    window.FocusCancel();
    return script::PageKind::Closing;
  }
  if (state.RuleBlock == script::PageKind::Destination) {
    // A folder typed with a variable in it is taken as the script's are.
    state.DstDir = Expanded(window.Folder(), actions);
    window.SetMessage(kCopyingText);
    GaugeProgress gauge(window, actions.report, actions.clock);
    try {
      BusyWith busy(window, Work::Copy);
      Reported(actions, ExitCode::CopyFailed, [&] { actions.copyFiles(state, gauge); });
      if (window.ShortcutTicked()) {
        const std::string target = state.DstDir + state.LinkTarget;
        Reported(actions, ExitCode::ShortcutFailed, [&] {
          const std::string link = actions.createDesktopLink(target);
          if (actions.report) actions.report->Shortcut(link, target);
        });
      }
    } catch (const CopyStopped&) {
      window.SetMessage(state.InfoText);
      if (actions.report) actions.report->Stopped();
      window.Close();
      return std::nullopt;
    } catch (...) {
      // Nothing is being copied any more: the page says again what it is,
      // and the gauge stays where the copy got to.
      gauge.ShowReached();
      window.SetMessage(state.InfoText);
      throw;
    }
    return OpenNextPage(state, window, actions);
  }
  if (state.RuleBlock == script::PageKind::Start) {
    if (window.StartTicked()) {
      const std::string program = StartProgram(state, actions);
      BusyWith busy(window, Work::Program);
      Reported(actions, ExitCode::StartFailed, [&] {
        // The program is the user's now: the window only answers, and a
        // close waits for the program's end.
        const unsigned long code = actions.startAndWait(program, [&window] { window.Turn(); });
        if (actions.report) actions.report->Started(program, code);
      });
    }
    return OpenNextPage(state, window, actions);
  }
  return std::nullopt;
}

ExitCode RunUnattended(script::InstallState& state, const FlowActions& actions) {
  Report quiet;
  FlowActions run = actions;
  if (!run.report) run.report = &quiet;
  UnattendedWindow window;
  try {
    std::optional<script::PageKind> page = LoadScript(state, window, run);
    if (!page) return run.report->Result();
    // A page that a stray line left in place (the interpreter found no
    // marker) is pressed again, as a person would; each press reads on,
    // so the script's end comes.
    while (page != script::PageKind::Closing) {
      page = PerformPage(state, window, run);
      if (!page) {
        run.report->Failed(ExitCode::NoScript, kNoPageText);
        break;
      }
    }
  } catch (const std::exception& e) {
    // A step's failure is in the report already, with its exit code;
    // anything else could only come from reading the script.
    if (!run.report->HasFailed()) run.report->Failed(ExitCode::NoScript, e.what());
  } catch (...) {
    if (!run.report->HasFailed()) run.report->Failed(ExitCode::NoScript, "Unknown error");
  }
  return run.report->Result();
}

}  // namespace wizard
