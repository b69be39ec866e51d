// The calls only the uninstaller makes: removing folders and its registry
// entry, its copy of itself in the temporary folder and the pipe its exit
// code comes back by, the pause while the original ends. In an object of
// their own: the linker keeps every function of an object it links (the
// unwind entries, which it always keeps, name them all), so beside the
// calls the installer makes they would ride in every installer.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "win/clock.h"
#include "win/file.h"
#include "win/process.h"
#include "win/registry.h"
#include "win/scoped.h"
#include "win/text.h"

namespace win {

bool RemoveFolder(const std::string& path) noexcept { return RemoveDirectoryW(Wide(path)) != 0; }

bool CopyFileTo(const std::string& from, const std::string& to) noexcept {
  return CopyFileW(Wide(from), Wide(to), FALSE) != 0;
}

std::string TempFolder() noexcept {
  wchar_t path[MAX_PATH + 1];
  const DWORD got = GetTempPathW(MAX_PATH + 1, path);
  return got && got <= MAX_PATH ? Utf8(path, static_cast<int>(got)) : std::string();
}

bool DeleteCurrentUserKey(const std::string& path) noexcept {
  const LONG rc = RegDeleteKeyW(HKEY_CURRENT_USER, Wide(path));
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

void Pause(uint32_t milliseconds) { Sleep(milliseconds); }

bool ResultPipe::Create() {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return false;
  read_ = Handle(read);
  write_ = Handle(write);
  // Only the writing end goes to the program.
  return SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0) != 0;
}

uintptr_t ResultPipe::WritingEnd() const { return reinterpret_cast<uintptr_t>(write_.get()); }

std::optional<uint32_t> ResultPipe::Read() {
  // Ours closed, the read ends when the program's copy closes.
  write_.Close();
  uint32_t value = 0;
  DWORD got = 0, all = 0;
  while (all < sizeof value &&
         ReadFile(read_.get(), reinterpret_cast<char*>(&value) + all, sizeof value - all, &got,
                  nullptr) &&
         got)
    all += got;
  if (all < sizeof value) return std::nullopt;
  return value;
}

bool WriteResult(uintptr_t writingEnd, uint32_t value) noexcept {
  Handle end(reinterpret_cast<HANDLE>(writingEnd));
  DWORD wrote = 0;
  return WriteFile(end.get(), &value, sizeof value, &wrote, nullptr) && wrote == sizeof value;
}

}  // namespace win
