// The copy engine with its seams in view: the file system and the payload
// lookup are passed in, so the same code runs on Win32 and against fakes.
// CopyFiles (copy_files.h) is this with the system's own pair.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "copy/copy_files.h"
#include "copy/file_system.h"
#include "copy/payload_store.h"

namespace copy {

using PayloadLookup = std::function<std::optional<Payload>(const std::string& name)>;

// Plain copies stream through one buffer of this size per file.
inline constexpr size_t kPlainChunk = 1000000;

void CopyFilesWith(std::string& srcDir, std::string& dstDir,
                   const std::vector<script::TFileRec>& files, Progress& progress, FileSystem& fs,
                   const PayloadLookup& findPayload);

// Makes dir and every missing folder above it; a trailing backslash is
// allowed. An empty path, and so a relative path whose first folder is
// missing, goes to FileSystem::FolderPathRunsOut, which throws. Whether
// the folders could be made is not looked at: creating the file there
// reports it, naming the file.
void ForceDirectories(FileSystem& fs, const std::string& dir);

// Whether a destination name relative to the destination folder climbs
// out of it: a part of it, between backslashes or slashes, of two dots or
// more and nothing but blanks besides. CopyFilesWith refuses such a list
// whole, with a FileError, before it makes anything.
bool LeavesItsFolder(const std::string& name);

// The text of a path up to and including its last backslash or colon.
std::string FolderOf(const std::string& path);

}  // namespace copy
