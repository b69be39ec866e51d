// The installer's side of uninstalling. The record
// (copy/install_record.h) is written by the copy itself, through a
// recording file system, so it holds what was really written, and each
// line lands as it happens: an install that stops half way leaves a true
// record.
#include "wizard/recorded_copy.h"

#include <memory>
#include <vector>

#include "copy/copy_errors.h"
#include "copy/engine.h"
#include "copy/install_record.h"
#include "copy/payload_store.h"
#include "copy/recording_file_system.h"
#include "copy/store_names.h"
#include "win/file.h"
#include "win/registry.h"

namespace wizard {
namespace {

[[noreturn]] void ThrowFileError(copy::FileAction action, const std::string& path) {
  win::ThrowLastError<copy::FileError>(copy::FileActionText(action), path);
}

// The run's record, opened on the first recorded copy in that page's
// folder, where the uninstaller goes too.
class Recorder : public copy::RecordSink {
 public:
  void Copy(script::InstallState& state, copy::Progress& progress) {
    std::unique_ptr<copy::FileSystem> system = copy::SystemFileSystem();
    copy::RecordingFileSystem fs(*system, *this);
    // Absolute, so that the record's paths hold whatever the uninstaller's
    // current folder.
    if (!state.DstDir.empty()) state.DstDir = win::FullPath(state.DstDir);
    if (folder_.empty()) {
      folder_ = state.DstDir;
      copy::EndWithBackslash(folder_);
      copy::ForceDirectories(fs, folder_);
      Open(state.Product->Name);
    }
    // The uninstaller goes with the first page's files, into its folder
    // (again with them when that copy failed and Next is pressed again).
    std::vector<script::TFileRec> files = state.FileList;
    if (!wroteUninstaller_)
      files.push_back({"", copy::kUninstallerFileName, copy::kUninstallerPayload,
                       script::Packing::Lzma});
    copy::CopyFilesWith(state.SrcDir, state.DstDir, files, progress, fs, copy::FindPayload);
    wroteUninstaller_ = true;
    Register(*state.Product);
  }

  void Recorded(const copy::RecordEntry& entry) override {
    record_.Add(entry);
    if (!file_.IsOpen()) return;  // the folders above the record's own
    const std::string line = copy::RecordLine(entry);
    if (!file_.Write(line.data(), line.size())) ThrowFileError(copy::FileAction::Write, path_);
  }

 private:
  // A record there already (an install of before) is read, compacted to
  // one line per path (with the folders just made) and written whole
  // again, beside it first and then over it: one record, kept true,
  // never two. The key is the product's name, a backslash (which would
  // make it a path) made a '_'.
  void Open(const std::string& name) {
    const std::string& path = path_ = folder_ + copy::kRecordFileName;
    // What a damaged one still gives is kept: every line of it was true.
    if (std::optional<std::string> text = win::ReadWholeFile(path, win::Share::Readers))
      (void)copy::ParseRecord(*text, record_);
    record_.key = name.empty() ? "install" : name;
    for (char& c : record_.key)
      if (c == '\\') c = '_';
    const std::string fresh = path + ".new";
    (void)win::RemoveFile(fresh);  // one an install that stopped left; none is the rule
    win::File file;
    const std::string whole = copy::FormatRecord(record_);
    if (!file.CreateNew(fresh) || !file.Write(whole.data(), whole.size()) || !file.Close() ||
        !win::MoveReplacing(fresh, path) || !file_.OpenAppend(path))
      ThrowFileError(copy::FileAction::Write, path);
  }

  void Register(const script::ProductInfo& product) {
    const std::string exe = folder_ + copy::kUninstallerFileName;
    const std::string quoted = "\"" + exe + "\"", quiet = quoted + " /S", icon = exe + ",0",
                      location = WithoutBackslash(folder_);
    const win::RegistryValue values[] = {
        {"DisplayName", product.Name.empty() ? &record_.key : &product.Name, 0},
        {"DisplayVersion", &product.Version, 0},
        {"Publisher", &product.Publisher, 0},
        {"DisplayIcon", &icon, 0},
        {"InstallLocation", &location, 0},
        {"UninstallString", &quoted, 0},
        {"QuietUninstallString", &quiet, 0},
        {"EstimatedSize", nullptr, static_cast<uint32_t>((record_.TotalSize() + 1023) / 1024)},
        {"NoModify", nullptr, 1},
        {"NoRepair", nullptr, 1},
    };
    win::WriteCurrentUserKey(kUninstallKey + record_.key, values, sizeof values / sizeof *values);
  }

  std::string folder_;  // the first recorded folder, with its backslash
  std::string path_;    // the record's
  copy::InstallRecord record_;
  win::File file_;
  bool wroteUninstaller_ = false;
};

Recorder& TheRecorder() {
  static Recorder recorder;
  return recorder;
}

}  // namespace

void CopyForProduct(script::InstallState& state, copy::Progress& progress) {
  if (state.Product && state.Product->Uninstall)
    TheRecorder().Copy(state, progress);
  else
    copy::CopyFiles(state.SrcDir, state.DstDir, state.FileList, progress);
}

std::string RecordLink(const std::string& link, const std::string& target) {
  TheRecorder().Recorded({copy::RecordEntry::Link, 0, 0, link, copy::PathAsShown(target)});
  return link;
}

}  // namespace wizard
