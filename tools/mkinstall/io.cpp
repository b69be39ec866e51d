#include "io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "errors.h"

namespace tools {
namespace {

std::string SysError(const std::string& what, const std::string& path) {
  return install::FailureText(what, "'" + path + "'", std::strerror(errno));
}

}  // namespace

std::vector<unsigned char> ReadAll(const std::string& path) {
  FILE* f = (path == "-") ? stdin : std::fopen(path.c_str(), "rb");
  if (!f) throw ToolError(SysError("cannot open", path));
  std::vector<unsigned char> data;
  unsigned char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  bool failed = std::ferror(f);
  if (f != stdin) std::fclose(f);
  if (failed) throw ToolError(SysError("cannot read", path));
  return data;
}

std::string ReadText(const std::string& path) {
  std::vector<unsigned char> d = ReadAll(path);
  return std::string(d.begin(), d.end());
}

void WriteAll(const std::string& path, const unsigned char* data, size_t size) {
  if (path == "-") {
    if (size && std::fwrite(data, 1, size, stdout) != size) throw ToolError(SysError("cannot write", path));
    if (std::fflush(stdout) != 0) throw ToolError(SysError("cannot write", path));
    return;
  }
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) throw ToolError(SysError("cannot create", tmp));
  bool ok = (size == 0 || std::fwrite(data, 1, size, f) == size);
  ok = (std::fflush(f) == 0) && ok;
  ok = (fsync(fileno(f)) == 0) && ok;
  int saved = errno;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::remove(tmp.c_str());
    errno = saved;
    throw ToolError(SysError("cannot write", path));
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    saved = errno;
    std::remove(tmp.c_str());
    errno = saved;
    throw ToolError(SysError("cannot write", path));
  }
}

}  // namespace tools
