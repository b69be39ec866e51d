#include <windows.h>

#include <string>

#include "copy/copy_core.h"
#include "copy/copy_errors.h"
#include "copy/file_system.h"
#include "win/scoped.h"
#include "win/system_error.h"

namespace copyfiles {
namespace {

[[noreturn]] void Fail(FileAction action, const std::string& path) {
  const DWORD code = GetLastError();
  throw FileError(win::ErrorText(FileActionText(action), path, code));
}

class Win32Input : public InputFile {
 public:
  Win32Input(HANDLE h, const std::string& path) : h_(h), path_(path) {}

  size_t Read(unsigned char* buffer, size_t size) override {
    size_t done = 0;
    // One call for the usual chunk; the loop only matters beyond 4 GB.
    while (done < size) {
      DWORD want = static_cast<DWORD>(size - done > 0x40000000 ? 0x40000000 : size - done);
      DWORD got = 0;
      if (!ReadFile(h_.get(), buffer + done, want, &got, nullptr)) Fail(FileAction::Read, path_);
      if (got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  win::Handle h_;
  std::string path_;
};

class Win32Output : public OutputFile {
 public:
  Win32Output(HANDLE h, const std::string& finalPath) : h_(h), finalPath_(finalPath) {}

  void Write(const unsigned char* data, size_t size) override {
    while (size) {
      DWORD want = static_cast<DWORD>(size > 0x40000000 ? 0x40000000 : size);
      DWORD put = 0;
      if (!WriteFile(h_.get(), data, want, &put, nullptr)) Fail(FileAction::Write, finalPath_);
      if (put == 0) {
        SetLastError(ERROR_WRITE_FAULT);
        Fail(FileAction::Write, finalPath_);
      }
      data += put;
      size -= put;
    }
  }

  // Closing is the last chance for the system to say a write did not land.
  void Close() override {
    if (!h_.Close()) Fail(FileAction::Write, finalPath_);
  }

 private:
  win::Handle h_;
  std::string finalPath_;
};

class Win32FileSystem : public FileSystem {
 public:
  bool DirectoryExists(const std::string& path) override {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  }

  bool CreateDir(const std::string& path) override {
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
  }

  std::unique_ptr<InputFile> OpenRead(const std::string& path) override {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail(FileAction::Open, path);
    return std::make_unique<Win32Input>(h, path);
  }

  // "~ins<process>_<n>.tmp" beside the destination: the same folder keeps
  // the final move a rename on one volume, and the name shows whose it is.
  std::unique_ptr<OutputFile> CreateTemp(const std::string& finalPath,
                                         std::string& tempPath) override {
    const std::string folder = FolderOf(finalPath);
    const std::string stem =
        folder + "~ins" + std::to_string(GetCurrentProcessId()) + "_";
    for (unsigned n = 0;; ++n) {
      std::string name = stem + std::to_string(counter_++) + ".tmp";
      HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        tempPath = name;
        return std::make_unique<Win32Output>(h, finalPath);
      }
      DWORD code = GetLastError();
      if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || n >= 1000) {
        SetLastError(code);
        Fail(FileAction::Create, finalPath);
      }
    }
  }

  void Replace(const std::string& tempPath, const std::string& finalPath) override {
    if (!MoveFileExA(tempPath.c_str(), finalPath.c_str(), MOVEFILE_REPLACE_EXISTING))
      Fail(FileAction::Replace, finalPath);
  }

  void Remove(const std::string& path) noexcept override { DeleteFileA(path.c_str()); }

 private:
  unsigned counter_ = 0;
};

}  // namespace

std::unique_ptr<FileSystem> SystemFileSystem() { return std::make_unique<Win32FileSystem>(); }

}  // namespace copyfiles
