#include "copy/copy_errors.h"

#include "copy/copy_texts.h"

namespace copy {

const char* FileActionText(FileAction action) {
  switch (action) {
    case FileAction::Open: return kCannotOpen;
    case FileAction::Read: return kCannotRead;
    case FileAction::Create: return kCannotCreate;
    case FileAction::Write: return kCannotWrite;
    case FileAction::Replace: return kCannotReplace;
  }
  return kCannotOpen;
}

DirectoryError::DirectoryError() : install::Error(kUnableToCreateDirectory) {}

FileError::FileError(FileAction action, const std::string& path, const std::string& reason)
    : install::Error(install::FailureText(FileActionText(action), path, reason)) {}

MemoryError::MemoryError(const std::string& dstPath)
    : install::Error(std::string(kOutOfMemory) + " " + dstPath) {}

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

PayloadError PayloadError::DigestMismatch(const std::string& resource, const std::string& dstPath) {
  return PayloadError(std::string(kPayloadDamaged) + " " + dstPath + " (" + kResource + " " + resource +
                      ", " + kDigestMismatch + ")");
}

PayloadError PayloadError::DigestMissing(const std::string& resource, const std::string& dstPath) {
  return PayloadError(std::string(kPayloadDamaged) + " " + dstPath + " (" + kResource + " " + resource +
                      ", " + kDigestMissing + ")");
}

PayloadError PayloadError::DigestTableDamaged() { return PayloadError(kDigestTableDamaged); }

}  // namespace copy
