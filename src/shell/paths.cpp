// The text rules of the shell actions: no system calls, so the host build
// tests them too.
#include <string>

#include "shell/run_wait.h"
#include "shell/shell_link.h"

namespace shell {

namespace {

// Position just after the last backslash or colon, 0 when there is none.
std::string::size_type AfterLastSeparator(const std::string& path) {
  auto pos = path.find_last_of("\\:");
  return pos == std::string::npos ? 0 : pos + 1;
}

}  // namespace

std::string LinkPathFor(const std::string& desktop, const std::string& target) {
  std::string name = target.substr(AfterLastSeparator(target));
  auto dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  // A desktop value that already ends in a backslash gives two in a row;
  // the file system reads them as one, so it is left as it is.
  return desktop + "\\" + name + ".lnk";
}

std::string FolderPart(const std::string& path) {
  return path.substr(0, AfterLastSeparator(path));
}

}  // namespace shell
