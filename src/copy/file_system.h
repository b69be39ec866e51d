// The copy engine's only door to the file system. The real one is Win32
// (file_system_win.cpp); tests put a fake in its place to count reads and
// to make any step fail. Failures are thrown as FileError, naming the path
// the user knows (the destination, never our temporary name) as
// PathAsShown shows it. Dates are the system's own unit: 100-nanosecond
// ticks since 1601-01-01 UTC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace copy {

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Up to `size` bytes; fewer only at the end of the file.
  virtual size_t Read(unsigned char* buffer, size_t size) = 0;
  // When the file was last written.
  virtual uint64_t ModifiedTime() = 0;
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;  // closes quietly if Close was not reached
  virtual void Write(const unsigned char* data, size_t size) = 0;  // all or throw
  // The date the file keeps: set after the last write, before Close.
  virtual void SetModifiedTime(uint64_t ticks) = 0;
  virtual void Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual bool DirectoryExists(const std::string& path) = 0;
  // Makes one folder; the parent must exist. False when it could not.
  virtual bool CreateDir(const std::string& path) = 0;
  // A folder path that runs out before it reaches a folder that exists (an
  // empty path, or a relative one whose first folder is missing) cannot be
  // made: throws DirectoryError naming `path`, with the system's words for
  // a path it cannot find.
  [[noreturn]] virtual void FolderPathRunsOut(const std::string& path) = 0;

  // A file's size in bytes, for the copy's progress; 0 when it cannot be
  // told (opening it then says why).
  virtual uint64_t SizeOf(const std::string& path) = 0;
  // An existing file, read access, shared with nobody.
  virtual std::unique_ptr<InputFile> OpenRead(const std::string& path) = 0;
  // A new file under exactly that name, or null when something is there
  // already (a file to replace); any other failure throws.
  virtual std::unique_ptr<OutputFile> CreateNew(const std::string& path) = 0;
  // A new file under a fresh name in the folder of finalPath; its name is
  // put in tempPath. Errors name finalPath.
  virtual std::unique_ptr<OutputFile> CreateTemp(const std::string& finalPath,
                                                 std::string& tempPath) = 0;
  // Moves the finished temporary file over finalPath, replacing what is there.
  virtual void Replace(const std::string& tempPath, const std::string& finalPath) = 0;
  // Best effort: used only to clear away, after a failure, a temporary
  // file or a new file that did not get written whole.
  virtual void Remove(const std::string& path) noexcept = 0;
};

// Seconds since 1970-01-01 UTC in the ticks above.
inline constexpr uint64_t TicksFromUnixSeconds(int64_t seconds) {
  return static_cast<uint64_t>(seconds + 11644473600) * 10000000u;
}

// The system's own file system (Windows only).
std::unique_ptr<FileSystem> SystemFileSystem();

}  // namespace copy
