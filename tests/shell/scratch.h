// Folders and files for the Windows tests of the shell actions, in plain
// types so the test files keep the system's types to themselves.
#pragma once

#include <string>

namespace shell_test {

// A folder of this test process under the build tree (drive Z: under
// Wine, so Linux programs can read it too), emptied and removed when the
// object goes. Paths are UTF-8, reaching the system through its wide
// calls, so names may be in any script.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder's Windows path, without a closing backslash.
  const std::string& Path() const { return path_; }
  // The same folder as Linux sees it.
  std::string UnixPath() const;
  // Makes a sub-folder (and its parents) and gives its Windows path.
  std::string MakeFolder(const std::string& relative) const;

 private:
  std::string path_;
};

bool FileExists(const std::string& path);
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
// The names in a folder (UTF-8, as the wide calls give them), sorted,
// without "." and "..".
std::string ListFolder(const std::string& path);
bool RemoveFile(const std::string& utf8Path);
// UTF-8 and UTF-16 both ways, for the tests' own calls of the system.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
// The folder of the running test program, with a closing backslash.
std::string OwnFolder();

}  // namespace shell_test
