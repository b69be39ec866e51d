// Folders and files for the Windows tests of the shell actions, in plain
// types so the test files keep the system's types to themselves.
#pragma once

#include <string>

namespace shell_test {

// A folder of this test process under the build tree (drive Z: under
// Wine, so Linux programs can read it too), emptied and removed when the
// object goes.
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
// The names in a folder, sorted, without "." and "..".
std::string ListFolder(const std::string& path);
// The folder of the running test program, with a closing backslash.
std::string OwnFolder();

}  // namespace shell_test
