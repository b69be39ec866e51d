// A file system that passes every call on to another and tells, as it
// happens, each folder it made and each file it put in place with the
// size and CRC-32 of the bytes written (taken on the way, never read
// again): the install record's lines (install_record.h), for an
// uninstaller to remove exactly that later.
#pragma once

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "copy/digest.h"
#include "copy/file_system.h"
#include "copy/install_record.h"

namespace copy {

class RecordingFileSystem : public FileSystem {
 public:
  // `line` gets each line with its CR LF, paths as PathAsShown shows them;
  // it may throw to stop the copy (a record that cannot be written).
  using LineSink = std::function<void(const std::string& line)>;
  RecordingFileSystem(FileSystem& inner, LineSink line) : inner_(inner), line_(std::move(line)) {}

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
  void Remove(const std::string& path) noexcept override;

  // A file that closed whole: told now when it is in place (`finalPath`
  // set), else kept until its Replace.
  void Closed(const std::string& written, const std::string& finalPath, uint64_t size,
              uint32_t crc);

 private:
  FileSystem& inner_;
  LineSink line_;
  // Whole temporary files waiting for their Replace, by their name: one
  // at a time as the engine writes, so a list does.
  std::vector<std::pair<std::string, RecordedFile>> waiting_;
};

}  // namespace copy
