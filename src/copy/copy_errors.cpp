/*
 * Builds the texts of the copy engine's errors from fixed phrases and the values passed in. Paths
 * go through PathAsShown first, so the doubled backslash left by joining a folder and a name is
 * not shown. Errors that carry a system reason are put together by FailureText, the others by
 * Joined, except the digest table's, which is one fixed phrase.
 */
#include "copy/copy_errors.h"

#include "copy/copy_texts.h"

namespace copy {

using install::Joined;

const char* FileActionText(FileAction action) {
  switch (action) {
    case FileAction::Open: return kCannotOpen;
    case FileAction::Read: return kCannotRead;
    case FileAction::Create: return kCannotCreate;
    case FileAction::Write: return kCannotWrite;
    case FileAction::Replace: return kCannotReplace;
  }
  // Every enumerator returns above; this covers a value cast from outside the enumeration.
  return kCannotOpen;
}

std::string PathAsShown(const std::string& path) {
  std::string shown;
  shown.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    // Compares with the input, not with what was kept, so a run of any length shrinks to its first
    // backslash. Index 1 is exempt, which keeps a leading pair: \\srv\\a becomes \\srv\a.
    if (path[i] == '\\' && i > 1 && path[i - 1] == '\\') continue;
    shown += path[i];
  }
  return shown;
}

DirectoryError::DirectoryError(const std::string& path, const std::string& reason)
    : install::Error(
          install::FailureText(kCannotCreateFolder, path.empty() ? "\"\"" : PathAsShown(path), reason)) {}

FileError::FileError(FileAction action, const std::string& path, const std::string& reason)
    : install::Error(install::FailureText(FileActionText(action), PathAsShown(path), reason)) {}

MemoryError::MemoryError(const std::string& dstPath)
    : install::Error(Joined({kOutOfMemory, " ", PathAsShown(dstPath)})) {}

PayloadError PayloadError::Missing(const std::string& resource, const std::string& dstPath) {
  return PayloadError(
      Joined({kPayloadMissing, " ", PathAsShown(dstPath), " (", kResource, " ", resource, ")"}));
}

PayloadError PayloadError::DamagedResource(const std::string& resource,
                                           const std::string& dstPath, int64_t offset) {
  return PayloadError(Joined({kPayloadDamaged, " ", PathAsShown(dstPath), " (", kResource, " ",
                              resource, ", ", kByte, " ", std::to_string(offset), ")"}));
}

PayloadError PayloadError::DamagedSource(const std::string& srcPath, const std::string& dstPath,
                                         int64_t offset) {
  // Names both files, as the fault lies in one and the other is what the user lacks. With offset
  // 512: повреждён сжатый файл c:\a (байт 512), файл d:\a не записан.
  return PayloadError(Joined({kSourceDamaged, " ", PathAsShown(srcPath), " (", kByte, " ",
                              std::to_string(offset), "), ", kFile, " ", PathAsShown(dstPath), " ",
                              kNotWritten}));
}

namespace {

// "повреждены данные для установки файла <path> (ресурс <name>, <why>)"
std::string Damaged(const std::string& resource, const std::string& dstPath, const char* why) {
  // The cause stands where DamagedResource puts the byte offset.
  return Joined({kPayloadDamaged, " ", PathAsShown(dstPath), " (", kResource, " ", resource, ", ", why,
                 ")"});
}

}  // namespace

PayloadError PayloadError::DigestMismatch(const std::string& resource, const std::string& dstPath) {
  return PayloadError(Damaged(resource, dstPath, kDigestMismatch));
}

PayloadError PayloadError::DigestMissing(const std::string& resource, const std::string& dstPath) {
  return PayloadError(Damaged(resource, dstPath, kDigestMissing));
}

PayloadError PayloadError::SolidMisplaced(const std::string& resource, const std::string& dstPath) {
  return PayloadError(Damaged(resource, dstPath, kSolidMisplaced));
}

// Names no file: the table is parsed before the first entry is copied and concerns all payloads.
PayloadError PayloadError::DigestTableDamaged() { return PayloadError(kDigestTableDamaged); }

}  // namespace copy
