#include "io.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "errors.h"

namespace tools {
namespace {

std::string SysError(const std::string& what, const std::string& path) {
  return install::FailureText(what, "'" + path + "'", std::strerror(errno));
}

}  // namespace

InputStream::InputStream(const std::string& path)
    : path_(path), f_(path == "-" ? stdin : std::fopen(path.c_str(), "rb")) {
  if (!f_) throw ToolError(SysError("cannot open", path));
}

InputStream::~InputStream() {
  if (f_ != stdin) std::fclose(f_);
}

size_t InputStream::Read(void* buffer, size_t size) {
  size_t n = std::fread(buffer, 1, size, f_);
  if (n < size && std::ferror(f_)) throw ToolError(SysError("cannot read", path_));
  return n;
}

std::vector<unsigned char> ReadAll(const std::string& path) {
  InputStream in(path);
  std::vector<unsigned char> data;
  unsigned char buf[1 << 16];
  while (size_t n = in.Read(buf, sizeof buf)) data.insert(data.end(), buf, buf + n);
  return data;
}

std::string ReadText(const std::string& path) {
  std::vector<unsigned char> d = ReadAll(path);
  return std::string(d.begin(), d.end());
}

OutputStream::OutputStream(const std::string& path) : path_(path) {
  if (path == "-") {
    f_ = std::tmpfile();
    if (!f_) throw ToolError(SysError("cannot create a temporary file for", path));
    return;
  }
  tmp_ = path + ".tmp" + std::to_string(getpid());
  f_ = std::fopen(tmp_.c_str(), "wb");
  if (!f_) throw ToolError(SysError("cannot create", tmp_));
}

OutputStream::~OutputStream() {
  if (!f_) return;
  std::fclose(f_);
  if (!tmp_.empty()) std::remove(tmp_.c_str());
}

void OutputStream::Write(const void* data, size_t size) {
  if (size && std::fwrite(data, 1, size, f_) != size) throw ToolError(SysError("cannot write", path_));
}

void OutputStream::Commit() {
  if (tmp_.empty()) {
    std::rewind(f_);
    char buf[1 << 16];
    while (size_t n = std::fread(buf, 1, sizeof buf, f_)) {
      if (std::fwrite(buf, 1, n, stdout) != n) throw ToolError(SysError("cannot write", path_));
    }
    if (std::ferror(f_) || std::fflush(stdout) != 0) throw ToolError(SysError("cannot write", path_));
    std::fclose(f_);
    f_ = nullptr;
    return;
  }
  bool ok = std::fflush(f_) == 0;
  ok = (fsync(fileno(f_)) == 0) && ok;
  int saved = errno;
  ok = (std::fclose(f_) == 0) && ok;
  f_ = nullptr;
  if (ok && std::rename(tmp_.c_str(), path_.c_str()) != 0) {
    saved = errno;
    ok = false;
  }
  if (!ok) {
    std::remove(tmp_.c_str());
    errno = saved;
    throw ToolError(SysError("cannot write", path_));
  }
}

void WriteAll(const std::string& path, const unsigned char* data, size_t size) {
  OutputStream out(path);
  out.Write(data, size);
  out.Commit();
}

}  // namespace tools
