// What the copy engine throws. Every message is CP1251 text that names the
// file concerned; the system's reason, where there is one, follows a colon.
#pragma once

#include <cstdint>
#include <string>

#include "errors.h"

namespace copyfiles {

// The folder creation's refusal of an empty path ("Unable to create
// directory"), kept in the platform's words.
class DirectoryError : public install::Error {
 public:
  DirectoryError();
};

enum class FileAction { Open, Read, Create, Write, Replace };

// A file operation the system refused: "<what failed> <path>: <reason>".
class FileError : public install::Error {
 public:
  FileError(FileAction action, const std::string& path, const std::string& reason);
  FileAction action() const { return action_; }
  const std::string& path() const { return path_; }

 private:
  FileAction action_;
  std::string path_;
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

 private:
  using install::Error::Error;
};

// A system message made fit to follow a colon: no trailing line break or
// full stop (the message box adds the stop at the very end).
std::string TidyReason(std::string reason);

// "код ошибки N", for when the system has no text for its code.
std::string ErrorCodeText(unsigned long code);

}  // namespace copyfiles
