// Files and folders, by path. Paths are the installer's text, UTF-8;
// the system gets them in UTF-16 from this layer only. Each call says whether it worked; when it
// did not, win::LastError says why until the next system call, so the caller throws with
// ThrowLastError, naming the path its user knows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "win/scoped.h"

namespace win {

// Who else may open a file while we hold it.
enum class Share { Nobody, Readers, Everyone };

class File {
 public:
  File() = default;
  File(File&&) = default;
  File& operator=(File&&) = default;

  // An existing file, for reading from its start.
  bool OpenRead(const std::string& path, Share share);
  // A new file for writing, shared with nobody; fails when the name is
  // taken (IsAlreadyExists on the last error).
  bool CreateNew(const std::string& path);
  // A file for appending, made when missing, open to every other reader
  // and writer: each write lands whole at its end, even with two writers.
  bool OpenAppend(const std::string& path);

  bool IsOpen() const { return handle_.valid(); }
  bool Size(uint64_t& size);
  // The last-write time, in 100-nanosecond ticks since 1601-01-01 UTC
  // (the system's own count, as a plain number).
  bool ModifiedTime(uint64_t& ticks);
  bool SetModifiedTime(uint64_t ticks);

  // Up to `size` bytes, `got` of them read; fewer only at the end.
  bool Read(void* buffer, size_t size, size_t& got);
  // All `size` bytes, or false.
  bool Write(const void* data, size_t size);
  // Closes now: false when the system reports a write that did not land.
  bool Close() { return handle_.Close(); }

 private:
  Handle handle_;
};

enum class PathKind { Missing, File, Directory };
// What is at `path`; Missing too when the system cannot say.
PathKind KindOf(const std::string& path);

// The size of the file at `path`, read without opening it; nullopt for a
// folder or what the system cannot say.
std::optional<uint64_t> SizeOfFile(const std::string& path);

// One folder; its parent must exist.
bool CreateFolder(const std::string& path);
// Moves a file over `to`, replacing what is there.
bool MoveReplacing(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
// An empty folder; false for one that is not empty.
bool RemoveFolder(const std::string& path) noexcept;
// A copy of `from` under the name `to`, replacing what is there.
bool CopyFileTo(const std::string& from, const std::string& to) noexcept;
// The current user's temporary folder, with its backslash.
std::string TempFolder() noexcept;
// `path` made absolute from the current folder, as the system resolves it.
std::string FullPath(const std::string& path) noexcept;

// The whole of a file; nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path, Share share);

}  // namespace win
