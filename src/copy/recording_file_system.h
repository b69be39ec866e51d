// A file system that passes every call on to another and tells, as it
// happens, each folder it made and each file it put in place with the
// size and CRC-32 of the bytes written (taken on the way, never read
// again): the install record's entries (install_record.h), for an
// uninstaller to remove exactly that later.
#pragma once

#include <string>

#include "copy/file_system.h"
#include "copy/install_record.h"

namespace copy {

class RecordSink {
 public:
  // Each entry, paths as PathAsShown shows them; may throw to stop the
  // copy (a record that cannot be written).
  virtual void Recorded(const RecordEntry& entry) = 0;

 protected:
  ~RecordSink() = default;
};

class RecordingFileSystem : public FileSystem {
 public:
  RecordingFileSystem(FileSystem& inner, RecordSink& sink) : inner_(inner), sink_(sink) {}

  bool DirectoryExists(const std::string& path) override { return inner_.DirectoryExists(path); }
  bool CreateDir(const std::string& path) override;
  [[noreturn]] void FolderPathRunsOut(const std::string& path) override;
  uint64_t SizeOf(const std::string& path) override { return inner_.SizeOf(path); }
  std::unique_ptr<InputFile> OpenRead(const std::string& path) override {
    return inner_.OpenRead(path);
  }
  std::unique_ptr<OutputFile> CreateNew(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateTemp(const std::string& finalPath,
                                         std::string& tempPath) override;
  void Replace(const std::string& tempPath, const std::string& finalPath) override;
  void Remove(const std::string& path) noexcept override { inner_.Remove(path); }

  // A file that closed whole: told now when it is in place (`finalPath`
  // set), else kept until its Replace.
  void Closed(const std::string& written, const std::string& finalPath, const RecordEntry& file);

 private:
  FileSystem& inner_;
  RecordSink& sink_;
  // The temporary file that closed whole and waits for its Replace: the
  // engine writes one file at a time.
  std::string waitingName_;
  RecordEntry waiting_;
};

}  // namespace copy
