// The copy engine's file system: the system's own, through the Win32 layer.
#include <string>
#include <utility>

#include "copy/copy_errors.h"
#include "copy/copy_texts.h"
#include "copy/engine.h"
#include "copy/file_system.h"
#include "win/file.h"
#include "win/process.h"
#include "win/system_error.h"

namespace copy {
namespace {

[[noreturn]] void ThrowFileError(FileAction action, const std::string& path) {
  win::ThrowLastError<FileError>(FileActionText(action), PathAsShown(path));
}

class SystemInput : public InputFile {
 public:
  SystemInput(win::File file, const std::string& path) : file_(std::move(file)), path_(path) {}

  size_t Read(unsigned char* buffer, size_t size) override {
    size_t got = 0;
    if (!file_.Read(buffer, size, got)) ThrowFileError(FileAction::Read, path_);
    return got;
  }

  uint64_t ModifiedTime() override {
    uint64_t ticks = 0;
    if (!file_.ModifiedTime(ticks)) ThrowFileError(FileAction::Read, path_);
    return ticks;
  }

 private:
  win::File file_;
  std::string path_;
};

class SystemOutput : public OutputFile {
 public:
  SystemOutput(win::File file, const std::string& finalPath)
      : file_(std::move(file)), finalPath_(finalPath) {}

  void Write(const unsigned char* data, size_t size) override {
    if (!file_.Write(data, size)) ThrowFileError(FileAction::Write, finalPath_);
  }

  void SetModifiedTime(uint64_t ticks) override {
    if (!file_.SetModifiedTime(ticks)) ThrowFileError(FileAction::Write, finalPath_);
  }

  // Closing is the last chance for the system to say a write did not land.
  void Close() override {
    if (!file_.Close()) ThrowFileError(FileAction::Write, finalPath_);
  }

 private:
  win::File file_;
  std::string finalPath_;
};

class WindowsFileSystem : public FileSystem {
 public:
  bool DirectoryExists(const std::string& path) override {
    return win::KindOf(path) == win::PathKind::Directory;
  }

  bool CreateDir(const std::string& path) override { return win::CreateFolder(path); }

  // What the system answers for a folder whose parent is not there.
  [[noreturn]] void FolderPathRunsOut(const std::string& path) override {
    win::ThrowError<DirectoryError>(win::kPathNotFound, kCannotCreateFolder,
                                    path.empty() ? "\"\"" : PathAsShown(path));
  }

  uint64_t SizeOf(const std::string& path) override { return win::SizeOfFile(path).value_or(0); }

  std::unique_ptr<InputFile> OpenRead(const std::string& path) override {
    win::File file;
    if (!file.OpenRead(path, win::Share::Nobody)) ThrowFileError(FileAction::Open, path);
    return std::make_unique<SystemInput>(std::move(file), path);
  }

  // One call that both looks and creates: nothing can slip in between.
  std::unique_ptr<OutputFile> CreateNew(const std::string& path) override {
    win::File file;
    if (file.CreateNew(path)) return std::make_unique<SystemOutput>(std::move(file), path);
    const uint32_t code = win::LastError();
    if (win::IsAlreadyExists(code)) return nullptr;
    win::ThrowError<FileError>(code, FileActionText(FileAction::Create), path);
  }

  // "~ins<process>_<n>.tmp" beside the destination: the same folder keeps
  // the final move a rename on one volume, and the name shows whose it is.
  std::unique_ptr<OutputFile> CreateTemp(const std::string& finalPath,
                                         std::string& tempPath) override {
    const std::string folder = FolderOf(finalPath);
    const std::string stem = folder + "~ins" + std::to_string(win::CurrentProcessId()) + "_";
    for (unsigned n = 0;; ++n) {
      std::string name = stem + std::to_string(counter_++) + ".tmp";
      win::File file;
      if (file.CreateNew(name)) {
        tempPath = name;
        return std::make_unique<SystemOutput>(std::move(file), finalPath);
      }
      const uint32_t code = win::LastError();
      if (!win::IsAlreadyExists(code) || n >= 1000) {
        win::ThrowError<FileError>(code, FileActionText(FileAction::Create), PathAsShown(finalPath));
      }
    }
  }

  void Replace(const std::string& tempPath, const std::string& finalPath) override {
    if (!win::MoveReplacing(tempPath, finalPath)) ThrowFileError(FileAction::Replace, finalPath);
  }

  // Only ever a temporary file or a new file not written whole, after a
  // failure whose own error is the one the user is told; a temporary file
  // that stays behind is named as ours.
  void Remove(const std::string& path) noexcept override { win::RemoveFile(path); }

 private:
  unsigned counter_ = 0;
};

}  // namespace

std::unique_ptr<FileSystem> SystemFileSystem() { return std::make_unique<WindowsFileSystem>(); }

}  // namespace copy
