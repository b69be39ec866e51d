// What the copy engine throws. Every message is UTF-8 text that names the
// file or folder concerned; the system's reason, where there is one,
// follows a colon.
#pragma once

#include <cstdint>
#include <string>

#include "errors.h"

namespace copy {

// A path as messages and the log show it: a run of backslashes as one,
// as the file system reads it, so where a folder ending with a backslash
// meets a sub-folder beginning with one the user sees one. A path's own
// two at its start (a network path) stay. Only for showing: the file
// system gets the path as it was joined.
std::string PathAsShown(const std::string& path);

// A folder that cannot be made: "не удалось создать папку <path>:
// <reason>". An empty path is shown as "".
class DirectoryError : public install::Error {
 public:
  DirectoryError(const std::string& path, const std::string& reason);
  // The whole text, made by the system's side.
  explicit DirectoryError(const std::string& message) : install::Error(message) {}
};

enum class FileAction { Open, Read, Create, Write, Replace };

// "не удалось открыть файл" and the like.
const char* FileActionText(FileAction action);

// A file operation the system refused: "<what failed> <path>: <reason>".
class FileError : public install::Error {
 public:
  FileError(FileAction action, const std::string& path, const std::string& reason);
  // The whole text, made by the system's side.
  explicit FileError(const std::string& message) : install::Error(message) {}
};

// The memory for a file's copy could not be had: the library's own text
// ("std::bad_alloc") would tell the user nothing.
class MemoryError : public install::Error {
 public:
  explicit MemoryError(const std::string& dstPath);
};

// A payload that is missing from the executable, or compressed bytes (a
// payload or a source file) that the decoder found damaged.
class PayloadError : public install::Error {
 public:
  static PayloadError Missing(const std::string& resource, const std::string& dstPath);
  static PayloadError DamagedResource(const std::string& resource, const std::string& dstPath,
                                      int64_t offset);
  static PayloadError DamagedSource(const std::string& srcPath, const std::string& dstPath,
                                    int64_t offset);
  // The payload's bytes are not those the packager's digest describes, or
  // there is no digest for it while the installer has a table of them.
  static PayloadError DigestMismatch(const std::string& resource, const std::string& dstPath);
  static PayloadError DigestMissing(const std::string& resource, const std::string& dstPath);
  // A line naming a solid block (solid.h) apart from its other lines, out
  // of their order or with another method, or a block whose members are
  // not the lines that name it.
  static PayloadError SolidMisplaced(const std::string& resource, const std::string& dstPath);
  // The table of digests itself cannot be read.
  static PayloadError DigestTableDamaged();

 private:
  using install::Error::Error;
};

}  // namespace copy
