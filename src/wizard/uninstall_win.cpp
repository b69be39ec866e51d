// The uninstaller: its own executable, built from the same sources as the
// installer but entered here, so the installer carries none of this. It
// reads the record the installer's copy wrote (recorded_copy_win.cpp)
// beside it and removes what is still as the install left it.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "copy/digest.h"
#include "copy/engine.h"
#include "copy/install_record.h"
#include "copy/payload_store.h"
#include "shell/shell_link.h"
#include "win/clock.h"
#include "win/file.h"
#include "win/process.h"
#include "win/registry.h"
#include "wizard/application.h"
#include "wizard/command_line.h"
#include "wizard/recorded_copy.h"
#include "wizard/report.h"
#include "wizard/run_flow.h"
#include "wizard/texts.h"

namespace wizard {
namespace {

bool IsUninstallerPath(const std::string& path) {
  return copy::SamePath(path.substr(path.rfind('\\') + 1), copy::kUninstallerFileName);
}

// Its steps are noexcept: they report each failure of the system
// themselves and throw nothing but an exhausted memory, which ends the
// process at once as any exception nothing catches does
// (library_throws.cpp). That spares the landing pads of every string on
// the way, which the uninstaller, packed into every installer that
// offers one, would carry for nothing.

enum class FileState { Missing, Unchanged, Changed, Unreadable };

// Read whole for its size and CRC-32: what the install wrote, or not.
inline __attribute__((always_inline)) FileState StateOf(const copy::RecordEntry& f) noexcept {
  win::File file;
  if (!file.OpenRead(f.path, win::Share::Readers))
    return win::KindOf(f.path) == win::PathKind::Missing ? FileState::Missing
                                                         : FileState::Unreadable;
  std::vector<unsigned char> buffer(64 * 1024);
  copy::Crc32 crc;
  uint64_t size = 0;
  size_t got = 0;
  do {
    if (!file.Read(buffer.data(), buffer.size(), got)) return FileState::Unreadable;
    crc.Update(buffer.data(), got);
    size += got;
  } while (got);
  return size == f.size && crc.value() == f.crc ? FileState::Unchanged : FileState::Changed;
}

// The folders the install made, each removed when empty: the record has
// every folder after the one it is in, so backwards is deepest first.
void RemoveFolders(const copy::InstallRecord& r, Report* report) noexcept {
  for (auto e = r.entries.rbegin(); e != r.entries.rend(); ++e)
    if (e->kind == copy::RecordEntry::Folder && win::RemoveFolder(e->path) && report)
      report->Note("removed folder " + e->path);
}

class Uninstall : public UninstallPage {
 public:
  Uninstall(std::string self, bool haveRecord, copy::InstallRecord& record)
      : self_(std::move(self)), haveRecord_(haveRecord), record_(record) {}

  std::string Text() noexcept override {
    if (!haveRecord_) return {};
    std::string text = kUninstallText;
    text += "\r\n";
    text += WithoutBackslash(copy::FolderOf(self_));
    return text;
  }

  // Everything the record names that is as the install left it.
  std::string Remove(Report& report) noexcept override {
    std::string kept, failed;
    for (const copy::RecordEntry& e : record_.entries) {
      const std::string& path = e.path;
      if (e.kind == copy::RecordEntry::Folder) continue;
      const char* why = nullptr;
      if (e.kind == copy::RecordEntry::Link) {
        // A link goes only while it points where the install made it point.
        if (win::KindOf(path) == win::PathKind::Missing) continue;
        if (!copy::SamePath(shell::LinkTargetOf(path), e.target)) why = ": points elsewhere";
      } else if (IsUninstallerPath(path)) {
        // The uninstaller goes last, once its process has ended.
        last_.push_back(path);
        continue;
      } else {
        const FileState state = StateOf(e);
        if (state == FileState::Missing) continue;
        if (state == FileState::Changed) why = ": changed since the install";
      }
      if (why) {
        report.Note("kept " + path + why);
        kept += "\r\n" + path;
      } else if (win::RemoveFile(path)) {
        report.Note("removed " + path);
      } else {
        failed += "\r\n" + path;
        report.Failed(ExitCode::CopyFailed, win::ErrorText("не удалось удалить файл", path,
                                                           win::LastError()));
      }
    }
    const std::string key = kUninstallKey + record_.key;
    if (!win::DeleteCurrentUserKey(key)) failed += "\r\nHKEY_CURRENT_USER\\" + key;
    const std::string recordPath = copy::FolderOf(self_) + copy::kRecordFileName;
    if (!win::RemoveFile(recordPath)) failed += "\r\n" + recordPath;
    RemoveFolders(record_, &report);
    std::string text = kUninstalledText;
    if (!kept.empty()) text += std::string("\r\n\r\n") + kKeptText + kept;
    if (failed.empty()) {
      report.Finished();
      done_ = true;
    } else {
      text += std::string("\r\n\r\n") + kNotRemovedText + failed;
      report.Failed(ExitCode::CopyFailed, kNotRemovedText + failed);
    }
    return text;
  }

  // After the result is out: the uninstaller's files (ours, and the
  // record's name for it) and the folders that held them. The original
  // ends as soon as it has read the code: its file is tried again for a
  // few seconds. This copy in the temporary folder is left to the
  // system's cleaning of that folder: a removal at the next start is
  // granted to administrators only on most systems.
  void RemoveSelf(bool relayed) noexcept {
    if (!done_) return;
    last_.push_back(self_);
    for (const std::string& file : last_)
      for (int i = 0; !win::RemoveFile(file) && relayed && i < 100; ++i) {
        if (win::KindOf(file) == win::PathKind::Missing) break;
        win::Pause(100);
      }
    RemoveFolders(record_, nullptr);
    // Where the system lets a running program's file go (Wine does).
    (void)win::RemoveFile(win::ModuleFileName());
  }

 private:
  std::string self_;
  bool haveRecord_;
  copy::InstallRecord& record_;
  std::vector<std::string> last_;
  bool done_ = false;
};

// The uninstaller cannot delete its own running file on Windows: the
// original starts a copy of itself in the temporary folder to do the
// work, waits for the exit code the copy sends back through a pipe and
// ends with it; the copy then waits for the original's end and deletes
// it. -1 when the copy cannot be made or started: the work is done here
// then.
inline __attribute__((always_inline)) int Relay(const std::string& self,
                                                const CommandLine& switches) noexcept {
  std::string id;
  copy::AppendDecimal(id, win::CurrentProcessId());
  const std::string temp = win::TempFolder();
  const std::string copyPath = temp + "uninstall-" + id + ".exe";
  win::ResultPipe pipe;
  win::Process process;
  if (!win::CopyFileTo(self, copyPath) || !pipe.Create()) return -1;
  std::string arguments = "\"/ORIGIN=";
  copy::AppendDecimal(arguments, pipe.WritingEnd());
  arguments += "," + self + "\"";
  if (switches.silent) arguments += " /S";
  // The copy runs in the temporary folder, not in one it may remove, so
  // the log's name is made whole first.
  if (switches.logFile) arguments += " \"/LOG=" + win::FullPath(*switches.logFile) + "\"";
  if (!process.Start(copyPath, temp, arguments)) {
    (void)win::RemoveFile(copyPath);  // never started: nothing holds it
    return -1;
  }
  if (std::optional<uint32_t> code = pipe.Read()) return static_cast<int>(*code);
  return static_cast<int>(process.Wait().value_or(1));
}

int RunUninstaller(CommandLine switches) noexcept {
  // "/ORIGIN=PIPE,PATH": this is the copy in the temporary folder.
  uint32_t pipe = 0;
  std::string self;
  if (switches.origin) {
    const std::string& origin = *switches.origin;
    size_t at = 0;
    for (; at < origin.size() && origin[at] >= '0' && origin[at] <= '9'; ++at)
      pipe = pipe * 10 + static_cast<uint32_t>(origin[at] - '0');
    if (at < origin.size() && origin[at] == ',') self = origin.substr(at + 1);
    if (!pipe || self.empty()) switches.unknown.push_back(origin);
  } else {
    self = win::ModuleFileName();
  }
  copy::InstallRecord record;
  const std::optional<std::string> text =
      win::ReadWholeFile(copy::FolderOf(self) + copy::kRecordFileName, win::Share::Readers);
  const bool haveRecord = text && copy::ParseRecord(*text, record);
  if (!pipe && switches.unknown.empty() && haveRecord) {
    const int code = Relay(self, switches);
    if (code >= 0) return code;
  }

  Uninstall uninstall(self, haveRecord, record);
  FlowActions actions;
  actions.uninstall = &uninstall;
  const int code = RunFlow(switches, std::move(actions), std::string());
  if (pipe) (void)win::WriteResult(pipe, static_cast<uint32_t>(code));
  uninstall.RemoveSelf(pipe != 0);
  return code;
}

}  // namespace

int RunUninstallerApplication() {
  // Before the record is read: nothing of a doubtful store is used, and
  // the fault is told as the installer tells it, its switches read as
  // the installer reads them.
  const std::string fault = copy::OwnStoreFault();
  if (!fault.empty()) return RunFlow(ParseCommandLine(win::CommandLine()), FlowActions(), fault);
  return RunUninstaller(ParseCommandLine(win::CommandLine(), true));
}

}  // namespace wizard
