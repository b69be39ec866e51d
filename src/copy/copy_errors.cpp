#include "copy/copy_errors.h"

#include "copy/copy_texts.h"

namespace copyfiles {
namespace {

const char* ActionText(FileAction action) {
  switch (action) {
    case FileAction::Open: return kCannotOpen;
    case FileAction::Read: return kCannotRead;
    case FileAction::Create: return kCannotCreate;
    case FileAction::Write: return kCannotWrite;
    case FileAction::Replace: return kCannotReplace;
  }
  return kCannotOpen;
}

std::string FileMessage(FileAction action, const std::string& path, const std::string& reason) {
  std::string m = std::string(ActionText(action)) + " " + path;
  std::string r = TidyReason(reason);
  if (!r.empty()) m += ": " + r;
  return m;
}

}  // namespace

DirectoryError::DirectoryError() : install::Error(kUnableToCreateDirectory) {}

FileError::FileError(FileAction action, const std::string& path, const std::string& reason)
    : install::Error(FileMessage(action, path, reason)), action_(action), path_(path) {}

PayloadError PayloadError::Missing(const std::string& resource, const std::string& dstPath) {
  return PayloadError(std::string(kPayloadMissing) + " " + dstPath + " (" + kResource + " " +
                      resource + ")");
}

PayloadError PayloadError::DamagedResource(const std::string& resource,
                                           const std::string& dstPath, int64_t offset) {
  return PayloadError(std::string(kPayloadDamaged) + " " + dstPath + " (" + kResource + " " +
                      resource + ", " + kByte + " " + std::to_string(offset) + ")");
}

PayloadError PayloadError::DamagedSource(const std::string& srcPath, const std::string& dstPath,
                                         int64_t offset) {
  return PayloadError(std::string(kSourceDamaged) + " " + srcPath + " (" + kByte + " " +
                      std::to_string(offset) + "), " + kFile + " " + dstPath + " " + kNotWritten);
}

std::string TidyReason(std::string reason) {
  while (!reason.empty()) {
    unsigned char c = static_cast<unsigned char>(reason.back());
    if (c <= 0x20 || c == '.') {
      reason.pop_back();
    } else {
      break;
    }
  }
  return reason;
}

std::string ErrorCodeText(unsigned long code) {
  return std::string(kErrorCode) + " " + std::to_string(code);
}

}  // namespace copyfiles
