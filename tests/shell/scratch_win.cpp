#include <windows.h>

#include "support/remove_tree_win.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "scratch.h"

namespace shell_test {

namespace {

using testing_support::RemoveTree;

}  // namespace

ScratchFolder::ScratchFolder(const std::string& tag) {
  std::string root = SHELL_TEST_WORK_DIR;  // a Linux path: Wine shows it on Z:
  std::replace(root.begin(), root.end(), '/', '\\');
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
    CreateDirectoryA(full.substr(0, pos).c_str(), nullptr);
    if (pos == std::string::npos) break;
  }
  return full;
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ListFolder(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((path + "\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  std::sort(names.begin(), names.end());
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
