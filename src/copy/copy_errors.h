// What the copy engine throws. Every message is CP1251 text that names the
// file concerned; the system's reason, where there is one, follows a colon.
#pragma once

#include <cstdint>
#include <string>

#include "errors.h"

namespace copy {

// The folder creation's refusal of an empty path ("Unable to create
// directory"), kept in the platform's words.
class DirectoryError : public install::Error {
 public:
  DirectoryError();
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
  // The table of digests itself cannot be read.
  static PayloadError DigestTableDamaged();

 private:
  using install::Error::Error;
};

}  // namespace copy
