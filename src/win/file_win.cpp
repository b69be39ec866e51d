/*
 * Does the file and folder work through the wide Win32 calls, turning UTF-8 paths to UTF-16 on the
 * way in. A File holds one handle: an open call replaces it, and reading, writing, size and time
 * then go through it, so an open must have succeeded first. ReadWholeFile joins these steps: open,
 * ask the size, read, trim.
 */
#include "win/file.h"

#include <windows.h>

#include "win/text.h"

namespace win {
namespace {

// No case includes FILE_SHARE_DELETE, so even Everyone keeps others from deleting or renaming the
// file while it is open.
DWORD ShareMode(Share share) {
  switch (share) {
    case Share::Nobody: return 0;
    case Share::Readers: return FILE_SHARE_READ;
    case Share::Everyone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
  return 0;
}

// One call moves at most this much: a DWORD counts the bytes.
constexpr size_t kMostPerCall = 0x40000000;

}  // namespace

bool File::OpenRead(const std::string& path, Share share) {
  handle_ = Handle(CreateFileW(Wide(path), GENERIC_READ, ShareMode(share), nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  return handle_.valid();
}

bool File::CreateNew(const std::string& path) {
  handle_ = Handle(CreateFileW(Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  return handle_.valid();
}

bool File::OpenAppend(const std::string& path) {
  // Append access without general write access makes the system put each write at the current end,
  // wherever another writer has moved it.
  handle_ = Handle(CreateFileW(Wide(path), FILE_APPEND_DATA, ShareMode(Share::Everyone), nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return handle_.valid();
}

bool File::Read(void* buffer, size_t size, size_t& got) {
  got = 0;
  // One call for the usual piece; the loop only matters beyond a gigabyte.
  while (got < size) {
    // For a size of 0x50000000 the first call asks for 0x40000000 bytes and the next for the
    // remaining 0x10000000.
    const DWORD want = static_cast<DWORD>(size - got > kMostPerCall ? kMostPerCall : size - got);
    DWORD n = 0;
    if (!ReadFile(handle_.get(), static_cast<char*>(buffer) + got, want, &n, nullptr)) return false;
    // Success with no bytes means the end of the file: the result is still true, and only `got`
    // tells that less came.
    if (n == 0) break;
    got += n;
  }
  return true;
}

bool File::Write(const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size) {
    const DWORD want = static_cast<DWORD>(size > kMostPerCall ? kMostPerCall : size);
    DWORD put = 0;
    if (!WriteFile(handle_.get(), at, want, &put, nullptr)) return false;
    // A write that moves nothing and says nothing would loop for ever.
    if (put == 0) {
      // WriteFile reported success, so it left no reason; this gives the caller's LastError one.
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    at += put;
    size -= put;
  }
  return true;
}

bool File::Size(uint64_t& size) {
  LARGE_INTEGER n{};
  if (!GetFileSizeEx(handle_.get(), &n)) return false;
  size = static_cast<uint64_t>(n.QuadPart);
  return true;
}

bool File::ModifiedTime(uint64_t& ticks) {
  FILETIME t{};
  if (!GetFileTime(handle_.get(), nullptr, nullptr, &t)) return false;
  // Widened before the shift, since a 32-bit value cannot be shifted by 32: high 1 and low 5 give
  // 0x100000005.
  ticks = static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
  return true;
}

// Needs a handle with write access to attributes: one from CreateNew has it, one from OpenRead
// does not.
bool File::SetModifiedTime(uint64_t ticks) {
  FILETIME t{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  return SetFileTime(handle_.get(), nullptr, nullptr, &t) != 0;
}

PathKind KindOf(const std::string& path) {
  const DWORD a = GetFileAttributesW(Wide(path));
  if (a == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
  return (a & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Directory : PathKind::File;
}

std::optional<uint64_t> SizeOfFile(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Wide(path), GetFileExInfoStandard, &data)) return std::nullopt;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool CreateFolder(const std::string& path) { return CreateDirectoryW(Wide(path), nullptr) != 0; }

bool MoveReplacing(const std::string& from, const std::string& to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails rather than turning into a copy.
  return MoveFileExW(Wide(from), Wide(to), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveFile(const std::string& path) { return DeleteFileW(Wide(path)) != 0; }

std::string FullPath(const std::string& path) noexcept {
  const Wide wide(path);
  std::vector<wchar_t> full(MAX_PATH);
  for (;;) {
    const DWORD got = GetFullPathNameW(wide, static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (got == 0) return path;
    // On success the count leaves out the closing zero, so it is below the buffer size; otherwise
    // it is the size needed, and the loop asks again with more room.
    if (got < full.size()) return Utf8(full.data(), static_cast<int>(got));
    full.resize(got + 1);
  }
}

std::optional<std::string> ReadWholeFile(const std::string& path, Share share) {
  File file;
  if (!file.OpenRead(path, share)) return std::nullopt;
  uint64_t size = 0;
  if (!file.Size(size)) return std::nullopt;
  std::string text(static_cast<size_t>(size), '\0');
  size_t got = 0;
  if (!file.Read(text.data(), text.size(), got)) return std::nullopt;
  // A file that shrank meanwhile gives what it still had.
  text.resize(got);
  return text;
}

}  // namespace win
