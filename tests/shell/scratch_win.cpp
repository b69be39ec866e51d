/*
 * Gives the shell tests a private folder and plain file helpers on top of the Windows calls. Paths
 * arrive as UTF-8 and pass through Wide just before a wide call; names found on disk come back
 * through Utf8. A ScratchFolder clears its path, creates it and removes it at the end, so files in
 * it last only as long as the object.
 */
#include <windows.h>

#include "support/remove_tree_win.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "scratch.h"

namespace shell_test {

namespace {

using testing_support::RemoveTree;

}  // namespace

// UTF-16 never needs more units than UTF-8 has bytes, so one unit per byte is enough room; the
// call's count then trims the rest. "План" is 8 bytes and ends as 4 units.
std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0],
                                  static_cast<int>(wide.size())));
  return wide;
}

// Three bytes per unit is the most UTF-8 can need: a surrogate pair takes four bytes for its two
// units.
std::string Utf8(const std::wstring& wide) {
  std::string utf8(wide.size() * 3, '\0');
  utf8.resize(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0],
                                  static_cast<int>(utf8.size()), nullptr, nullptr));
  return utf8;
}

ScratchFolder::ScratchFolder(const std::string& tag) {
  std::string root = SHELL_TEST_WORK_DIR;  // a Linux path: Wine shows it on Z:
  std::replace(root.begin(), root.end(), '/', '\\');
  // The process id keeps test programs running side by side apart; two live objects with one tag
  // in the same process would share a folder.
  path_ = "Z:" + root + "\\" + tag + "-" + std::to_string(GetCurrentProcessId());
  RemoveTree(path_);
  MakeFolder("");
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

std::string ScratchFolder::UnixPath() const {
  std::string unix = path_.substr(2);
  std::replace(unix.begin(), unix.end(), '\\', '/');
  return unix;
}

std::string ScratchFolder::MakeFolder(const std::string& relative) const {
  std::string full = relative.empty() ? path_ : path_ + "\\" + relative;
  // Each step of the path in turn, from the drive on.
  for (size_t pos = full.find('\\', 3); ; pos = full.find('\\', pos + 1)) {
    // The result is ignored because most steps usually exist already. At the last step pos is
    // npos, so substr gives the whole path, and the loop may end only after that folder is made.
    CreateDirectoryW(Wide(full.substr(0, pos)).c_str(), nullptr);
    if (pos == std::string::npos) break;
  }
  return full;
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A file that cannot be opened reads as empty text, just like an empty file.
std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  if (FILE* in = _wfopen(Wide(path).c_str(), L"rb")) {
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, in)) bytes.append(buffer, n);
    std::fclose(in);
  }
  return bytes;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  FILE* out = _wfopen(Wide(path).c_str(), L"wb");
  const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // A file that was opened is closed even after a short write, and a failing close counts too,
  // since buffered bytes may reach the disk only then.
  if (!out || std::fclose(out) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

bool RemoveFile(const std::string& utf8Path) { return DeleteFileW(Wide(utf8Path).c_str()) != 0; }

std::string ListFolder(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(Wide(path + "\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = Utf8(found.cFileName);
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  std::sort(names.begin(), names.end());
  // Sorting makes the text independent of the order the system lists in. Files b and a give
  // "a;b;", an empty folder "".
  std::ostringstream joined;
  for (const auto& name : names) joined << name << ';';
  return joined.str();
}

std::string OwnFolder() {
  char self[MAX_PATH];
  DWORD len = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string folder(self, len);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

}  // namespace shell_test
