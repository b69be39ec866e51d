// The uninstaller and what the installer leaves for it. The record
// (copy/install_record.h) is written by the copy itself, through a
// recording file system, so it holds what was really written, and each
// line lands as it happens: an install that stops half way leaves a true
// record.
#include "wizard/uninstall.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "copy/copy_errors.h"
#include "copy/digest.h"
#include "copy/engine.h"
#include "copy/install_record.h"
#include "copy/payload_store.h"
#include "copy/recording_file_system.h"
#include "copy/store_names.h"
#include "shell/shell_link.h"
#include "win/clock.h"
#include "win/file.h"
#include "win/message_box.h"
#include "win/process.h"
#include "win/registry.h"
#include "wizard/log_file.h"
#include "wizard/message_box_text.h"
#include "wizard/report.h"
#include "wizard/run_window.h"
#include "wizard/texts.h"

namespace wizard {
namespace {

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The product's name as a key name: a backslash would make it a path.
std::string KeyNameOf(const script::ProductInfo& product) {
  std::string key = product.Name.empty() ? std::string("install") : product.Name;
  std::replace(key.begin(), key.end(), '\\', '_');
  return key;
}

std::string WithoutBackslash(std::string folder) {
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return folder;
}

[[noreturn]] void ThrowFileError(copy::FileAction action, const std::string& path) {
  win::ThrowLastError<copy::FileError>(copy::FileActionText(action), path);
}

class QuietProgress : public copy::Progress {
 public:
  void Begin(int) override {}
  void Done(int) override {}
  void End() override {}
};

// One install run's record, opened on the first destination page's copy
// in that page's folder, where the uninstaller goes too.
class Recorder {
 public:
  void Copy(script::InstallState& state, copy::Progress& progress) {
    std::unique_ptr<copy::FileSystem> system = copy::SystemFileSystem();
    copy::RecordingFileSystem fs(*system, [this](const std::string& line) { Add(line); });
    // Absolute, so that the record's paths hold whatever the uninstaller's
    // current folder.
    if (!state.DstDir.empty()) state.DstDir = win::FullPath(state.DstDir);
    if (!open_) {
      folder_ = state.DstDir;
      copy::EndWithBackslash(folder_);
      copy::ForceDirectories(fs, folder_);
      Open(KeyNameOf(*state.Product));
    }
    copy::CopyFilesWith(state.SrcDir, state.DstDir, state.FileList, progress, fs,
                        copy::FindPayload);
    if (!wroteUninstaller_) {
      std::string none, folder = folder_;
      QuietProgress quiet;
      copy::CopyFilesWith(none, folder,
                          {{"", copy::kUninstallerFileName, copy::kUninstallerPayload,
                            script::Packing::Lzma}},
                          quiet, fs, copy::FindPayload);
      wroteUninstaller_ = true;
    }
    Register(*state.Product);
  }

  void Link(const std::string& link, const std::string& target) {
    if (open_) Add(copy::RecordLinkLine({copy::PathAsShown(link), copy::PathAsShown(target)}));
  }

 private:
  std::string RecordPath() const { return folder_ + copy::kRecordFileName; }

  // A record there already (an install of before) is read, compacted to
  // one line per path and written whole again, beside it first and then
  // over it: one record, kept true, never two.
  void Open(const std::string& key) {
    const std::string path = RecordPath();
    copy::InstallRecord all;
    if (std::optional<std::string> text = win::ReadWholeFile(path, win::Share::Readers))
      if (std::optional<copy::InstallRecord> old = copy::ParseRecord(*text)) all = *old;
    all.Merge(record_);
    all.key = key;
    record_ = all;
    const std::string fresh = path + ".new";
    (void)win::RemoveFile(fresh);  // one an install that stopped left; none is the rule
    win::File file;
    if (!file.CreateNew(fresh)) ThrowFileError(copy::FileAction::Create, path);
    const std::string text = copy::FormatRecord(record_);
    if (!file.Write(text.data(), text.size()) || !file.Close())
      ThrowFileError(copy::FileAction::Write, path);
    if (!win::MoveReplacing(fresh, path)) ThrowFileError(copy::FileAction::Replace, path);
    if (!file_.OpenAppend(path)) ThrowFileError(copy::FileAction::Open, path);
    open_ = true;
  }

  void Add(const std::string& line) {
    if (std::optional<copy::InstallRecord> one = copy::ParseRecord(copy::RecordHeaderLine() + line))
      record_.Merge(*one);
    if (open_ && !file_.Write(line.data(), line.size()))
      ThrowFileError(copy::FileAction::Write, RecordPath());
  }

  void Register(const script::ProductInfo& product) {
    win::RegistryKey key;
    key.CreateCurrentUser(kUninstallKey + record_.key);
    const std::string exe = folder_ + copy::kUninstallerFileName;
    key.WriteString("DisplayName", product.Name.empty() ? record_.key : product.Name);
    key.WriteString("DisplayVersion", product.Version);
    key.WriteString("Publisher", product.Publisher);
    key.WriteString("DisplayIcon", exe + ",0");
    key.WriteString("InstallLocation", WithoutBackslash(folder_));
    key.WriteString("UninstallString", "\"" + exe + "\"");
    key.WriteString("QuietUninstallString", "\"" + exe + "\" /S");
    key.WriteNumber("EstimatedSize", static_cast<uint32_t>((record_.TotalSize() + 1023) / 1024));
    key.WriteNumber("NoModify", 1);
    key.WriteNumber("NoRepair", 1);
  }

  std::string folder_;  // the first destination folder, with its backslash
  copy::InstallRecord record_;
  win::File file_;
  bool open_ = false;
  bool wroteUninstaller_ = false;
};

// --- the uninstaller ----------------------------------------------------------

// Where the uninstaller's copy in the temporary folder came from.
struct Origin {
  uint32_t process = 0;
  uintptr_t pipe = 0;
  std::string path;
};

std::optional<uint64_t> Number(const std::string& text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n;
}

std::optional<Origin> ParseOrigin(const std::string& text) {
  const size_t a = text.find(',');
  const size_t b = a == std::string::npos ? a : text.find(',', a + 1);
  if (b == std::string::npos) return std::nullopt;
  std::optional<uint64_t> process = Number(text.substr(0, a));
  std::optional<uint64_t> pipe = Number(text.substr(a + 1, b - a - 1));
  if (!process || !pipe || b + 1 >= text.size()) return std::nullopt;
  return Origin{static_cast<uint32_t>(*process), static_cast<uintptr_t>(*pipe), text.substr(b + 1)};
}

enum class FileState { Missing, Unchanged, Changed, Unreadable };

// Read whole for its size and CRC-32: what the install wrote, or not.
FileState StateOf(const copy::RecordedFile& f) {
  win::File file;
  if (!file.OpenRead(f.path, win::Share::Readers))
    return win::KindOf(f.path) == win::PathKind::Missing ? FileState::Missing
                                                         : FileState::Unreadable;
  uint64_t size = 0;
  if (!file.Size(size)) return FileState::Unreadable;
  if (size != f.size) return FileState::Changed;
  std::vector<unsigned char> buffer(64 * 1024);
  copy::Crc32 crc;
  size_t got = 0;
  do {
    if (!file.Read(buffer.data(), buffer.size(), got)) return FileState::Unreadable;
    crc.Update(buffer.data(), got);
  } while (got);
  return crc.value() == f.crc ? FileState::Unchanged : FileState::Changed;
}

// The folders the install made, each removed when empty: the record
// has every folder after the one it is in (made before it, and kept in
// its first place when met again), so backwards is deepest first.
void RemoveFolders(const copy::InstallRecord& r, Report& report) {
  for (auto f = r.folders.rbegin(); f != r.folders.rend(); ++f)
    if (win::RemoveFolder(*f)) report.Note("removed folder " + *f);
}

class Uninstall {
 public:
  Uninstall(const copy::InstallRecord& record, std::string self, Report& report)
      : record_(record), self_(std::move(self)), report_(report) {}

  // Everything the record names that is as the install left it; returns
  // the closing page's text.
  std::string Run() {
    for (const copy::RecordedFile& f : record_.files) {
      // The uninstaller goes last, once its process has ended; the record
      // may name it by another path than ours (another drive letter for
      // the same folder), so it is known by its name.
      if (copy::SamePath(f.path.substr(f.path.rfind('\\') + 1), copy::kUninstallerFileName)) {
        last_.push_back(f.path);
        continue;
      }
      switch (StateOf(f)) {
        case FileState::Missing: report_.Note("missing " + f.path); break;
        case FileState::Changed:
          kept_.push_back(f.path);
          report_.Note("kept " + f.path + ": changed since the install");
          break;
        case FileState::Unchanged:
          if (win::RemoveFile(f.path)) {
            report_.Note("removed " + f.path);
            break;
          }
          [[fallthrough]];
        case FileState::Unreadable: Failed("не удалось удалить файл", f.path); break;
      }
    }
    // A link goes only while it points where the install made it point.
    for (const copy::RecordedLink& l : record_.links) {
      if (win::KindOf(l.path) == win::PathKind::Missing) continue;
      if (!copy::SamePath(shell::LinkTargetOf(l.path), l.target))
        report_.Note("kept " + l.path + ": it points elsewhere now");
      else if (win::RemoveFile(l.path))
        report_.Note("removed " + l.path);
      else
        Failed("не удалось удалить файл", l.path);
    }
    const std::string key = kUninstallKey + record_.key;
    if (win::DeleteCurrentUserKey(key))
      report_.Note("removed registry key HKEY_CURRENT_USER\\" + key);
    else
      Failed("не удалось удалить раздел реестра", key);
    const std::string recordPath = copy::FolderOf(self_) + copy::kRecordFileName;
    if (win::RemoveFile(recordPath) || win::KindOf(recordPath) == win::PathKind::Missing)
      report_.Note("removed " + recordPath);
    else
      Failed("не удалось удалить файл", recordPath);
    RemoveFolders(record_, report_);
    if (failed_.empty()) report_.Finished();

    std::string text = kUninstalledText;
    if (!kept_.empty()) text += std::string("\r\n\r\n") + kKeptText;
    for (const std::string& k : kept_) text += "\r\n" + k;
    if (!failed_.empty()) text += std::string("\r\n\r\n") + kNotRemovedText;
    for (const std::string& f : failed_) text += "\r\n" + f;
    done_ = true;
    return text;
  }

  // Whether the uninstaller's own file is to go: all else went as asked.
  bool Done() const { return done_ && failed_.empty(); }
  // The uninstallers the record names: ours, to go once we have ended.
  const std::vector<std::string>& Last() const { return last_; }

 private:
  void Failed(const char* action, const std::string& path) {
    const uint32_t code = win::LastError();
    failed_.push_back(path);
    report_.Failed(ExitCode::CopyFailed, win::ErrorText(action, path, code));
  }

  const copy::InstallRecord& record_;
  std::string self_;
  Report& report_;
  std::vector<std::string> kept_, failed_, last_;
  bool done_ = false;
};

// The uninstaller cannot delete its own running file on Windows: the
// original starts a copy of itself in the temporary folder to do the
// work, waits for the exit code the copy sends back through a pipe and
// ends with it; the copy then waits for the original's end and deletes
// it. nullopt when the copy cannot be made or started: the work is done
// here then.
std::optional<int> Relay(const std::string& self, const CommandLine& switches) {
  const std::string temp = win::TempFolder();
  if (temp.empty()) return std::nullopt;
  const std::string copyPath =
      temp + "uninstall-" + std::to_string(win::CurrentProcessId()) + ".exe";
  if (!win::CopyFileTo(self, copyPath)) return std::nullopt;
  win::ResultPipe pipe;
  win::Process process;
  std::string arguments = "\"/ORIGIN=" + std::to_string(win::CurrentProcessId()) + "," +
                          std::to_string(pipe.Create() ? pipe.WritingEnd() : 0) + "," + self +
                          "\"";
  if (switches.silent) arguments += " /S";
  if (switches.logFile) arguments += " \"/LOG=" + *switches.logFile + "\"";
  if (!pipe.WritingEnd() || !process.StartWith(copyPath, arguments)) {
    (void)win::RemoveFile(copyPath);  // never started: nothing holds it
    return std::nullopt;
  }
  if (std::optional<uint32_t> code = pipe.Read()) return static_cast<int>(*code);
  return static_cast<int>(process.Wait().value_or(static_cast<unsigned long>(ExitCode::Closed)));
}

// After the result is out: the original's file once its process has gone,
// then the folders that held it, and this copy at the next start (a wish
// most systems grant only an administrator; else the temporary folder's
// cleaning takes it).
void RemoveSelf(std::vector<std::string> files, const copy::InstallRecord& record, bool relayed,
                win::ProcessWatch& original) {
  if (relayed) (void)original.Wait(10000);  // it ends once it has read the code
  Report quiet;
  for (const std::string& file : files)
    for (int i = 0; i < 50 && !win::RemoveFile(file); ++i) {
      if (win::KindOf(file) == win::PathKind::Missing) break;
      win::Pause(100);
    }
  RemoveFolders(record, quiet);
  const std::string running = win::ModuleFileName();
  if (!win::RemoveFile(running)) (void)win::RemoveAtRestart(running);
}

}  // namespace

void RecordForUninstall(FlowActions& actions) {
  auto recorder = std::make_shared<Recorder>();
  auto copyFiles = actions.copyFiles;
  actions.copyFiles = [recorder, copyFiles](script::InstallState& state, copy::Progress& progress) {
    if (state.Product && state.Product->Uninstall)
      recorder->Copy(state, progress);
    else
      copyFiles(state, progress);
  };
  auto createLink = actions.createDesktopLink;
  actions.createDesktopLink = [recorder, createLink](const std::string& target) {
    const std::string link = createLink(target);
    recorder->Link(link, target);
    return link;
  };
}

bool IsUninstaller() { return copy::FindPayload(copy::kUninstallerMarker).has_value(); }

int RunUninstaller(const CommandLine& switches, const std::string& title) {
  const bool silent = switches.silent;
  if (silent) win::HideCriticalErrorBoxes();
  std::optional<Origin> origin;
  if (switches.origin) origin = ParseOrigin(*switches.origin);
  const bool badLine = !switches.unknown.empty() || switches.destination ||
                       (switches.origin && !origin);
  const std::string self = origin ? origin->path : win::ModuleFileName();
  const std::string folder = copy::FolderOf(self);
  std::optional<copy::InstallRecord> record;
  if (std::optional<std::string> text =
          win::ReadWholeFile(folder + copy::kRecordFileName, win::Share::Readers))
    record = copy::ParseRecord(*text);
  if (!origin && !badLine && record)
    if (std::optional<int> code = Relay(self, switches)) return *code;

  // Watched from the start, while it surely runs: it waits for our code.
  win::ProcessWatch original;
  if (origin) (void)original.Open(origin->process);
  auto send = [&](int code) {
    if (origin) (void)win::WriteResult(origin->pipe, static_cast<uint32_t>(code));
    return code;
  };
  auto tell = [&](const std::string& message) {
    if (!silent) win::ErrorBox(nullptr, WithFullStop(message), title);
  };
  std::optional<LogFile> log;
  if (switches.logFile) {
    try {
      log.emplace(*switches.logFile);
    } catch (const install::Error& e) {
      tell(e.what());
      return send(static_cast<int>(ExitCode::LogFailed));
    }
  }
  // The log is open: nothing more is read from the current folder, which
  // may be the one to remove.
  if (origin) (void)win::SetCurrentFolder(win::TempFolder());
  Report report([&log](const std::string& line) {
    if (log) log->Write(line);
  });
  report.Begin(win::CommandLine());
  auto fail = [&](ExitCode code, const std::string& message) {
    report.Failed(code, message);
    tell(message);
    report.End();
    return send(static_cast<int>(report.Result()));
  };
  if (badLine) {
    std::string message = kUnknownSwitchText;
    for (const std::string& arg : switches.unknown) message += " " + arg;
    if (switches.destination) message += " /D=" + *switches.destination;
    if (switches.origin && !origin) message += " /ORIGIN=" + *switches.origin;
    return fail(ExitCode::BadCommandLine, message);
  }
  if (!record) return fail(ExitCode::NoScript, kNoRecordText + std::string(": ") + folder + copy::kRecordFileName);

  win::ComApartment com;
  Uninstall uninstall(*record, self, report);
  if (silent) {
    uninstall.Run();
  } else {
    script::InstallState state;
    FlowActions actions;
    actions.report = &report;
    // The folder as the install named it, where the record has it.
    std::string shown = folder;
    for (const copy::RecordedFile& f : record->files)
      if (copy::SamePath(f.path.substr(f.path.rfind('\\') + 1), copy::kUninstallerFileName))
        shown = copy::FolderOf(f.path);
    actions.uninstallText = [&] {
      return std::string(kUninstallText) + "\r\n" + WithoutBackslash(shown);
    };
    actions.uninstall = [&] { return uninstall.Run(); };
    RunWizardWindow(state, actions, title);
  }
  report.End();
  const int code = send(static_cast<int>(report.Result()));
  if (uninstall.Done()) {
    std::vector<std::string> files = uninstall.Last();
    files.push_back(self);
    RemoveSelf(files, *record, origin.has_value(), original);
  }
  return code;
}

}  // namespace wizard
