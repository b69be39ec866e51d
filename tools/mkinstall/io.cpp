#include "io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errors.h"

namespace tools {
namespace {

std::string SysError(const std::string& what, const std::string& path) {
  return install::FailureText(what, "'" + path + "'", std::strerror(errno));
}

}  // namespace

int64_t ModifiedTime(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw ToolError(SysError("cannot read the date of", path));
  return static_cast<int64_t>(st.st_mtime);
}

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

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

}  // namespace

MappedFile::MappedFile(const std::string& path) : path_(path) {
  // Without blocking: opening a named pipe would wait for a writer.
  fd_ = path == "-" ? ::dup(0) : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw ToolError(SysError("cannot open", path));
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    const std::string e = SysError("cannot read", path);
    ::close(fd_);
    throw ToolError(e);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd_);
    throw ToolError("cannot read '" + path + "': it is " + KindOf(st.st_mode) + ", not a regular file");
  }
  size_ = static_cast<uint64_t>(st.st_size);
}

MappedFile::~MappedFile() {
  if (data_) ::munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
  ::close(fd_);
}

std::vector<uint8_t> MappedFile::Head(size_t n) const {
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(n, size_)));
  size_t got = 0;
  while (got < head.size()) {
    const ssize_t r = ::pread(fd_, head.data() + got, head.size() - got, static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw ToolError(SysError("cannot read", path_));
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  head.resize(got);
  return head;
}

void MappedFile::Map() {
  if (data_ || !size_) return;
  void* p = ::mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_PRIVATE, fd_, 0);
  if (p == MAP_FAILED) throw ToolError(SysError("cannot map", path_));
  data_ = static_cast<const uint8_t*>(p);
}

void MappedFile::Done(size_t offset, size_t size) const {
  if (!data_ || offset >= size_) return;
  const size_t total = static_cast<size_t>(size_);
  // Whole pages only, inside the range: a page shared with a neighbour
  // stays.
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t first = (offset + page - 1) / page * page;
  const size_t end = std::min(total, offset + size) / page * page;
  if (end > first) ::madvise(const_cast<uint8_t*>(data_) + first, end - first, MADV_DONTNEED);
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

FolderWriter::FolderWriter(const std::string& root, bool replace)
    : root_(root), replace_(replace) {
  // The folder the user names is taken as it is, a link included: only
  // what lies inside it is the installer's to say.
  ::mkdir(root.c_str(), 0777);
  rootFd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd_ < 0) throw ToolError(SysError("cannot open the folder", root));
}

FolderWriter::~FolderWriter() { ::close(rootFd_); }

void FolderWriter::Write(const std::vector<std::string>& parts,
                         const std::function<void(const Put&)>& fill,
                         std::optional<int64_t> modified) {
  std::string path = root_;
  for (const std::string& p : parts) {
    if (p.empty() || p == "." || p == ".." || p.find('/') != std::string::npos)
      throw ToolError("refusing the name '" + path + "/" + p + "'");
  }
  int dir = ::dup(rootFd_);
  auto closeDir = [&] {
    if (dir >= 0) ::close(dir);
  };
  try {
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      path += "/" + parts[i];
      if (::mkdirat(dir, parts[i].c_str(), 0777) != 0 && errno != EEXIST)
        throw ToolError(SysError("cannot create the folder", path));
      const int next = ::openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
          throw ToolError("refusing to write through '" + path + "': a symbolic link or no folder");
        throw ToolError(SysError("cannot open the folder", path));
      }
      ::close(dir);
      dir = next;
    }
    const std::string& name = parts.back();
    path += "/" + name;
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(st.st_mode))
        throw ToolError("refusing to write through '" + path + "': a symbolic link");
      if (!S_ISREG(st.st_mode)) throw ToolError("refusing '" + path + "': it is no file");
      if (!replace_) throw ToolError("'" + path + "' exists (--force replaces it)");
    }
    const std::string tmp = "." + name + ".tmp" + std::to_string(getpid());
    const int fd = ::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw ToolError(SysError("cannot create", path));
    bool ok = false;
    try {
      fill([&](const void* data, size_t size) {
        const char* p = static_cast<const char*>(data);
        while (size) {
          const ssize_t n = ::write(fd, p, size);
          if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            throw ToolError(SysError("cannot write", path));
          }
          p += n;
          size -= static_cast<size_t>(n);
        }
      });
      if (modified) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(*modified), 0}};
        if (::futimens(fd, times) != 0) throw ToolError(SysError("cannot set the date of", path));
      }
      ok = ::fsync(fd) == 0;
    } catch (...) {
      ::close(fd);
      ::unlinkat(dir, tmp.c_str(), 0);
      throw;
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::renameat(dir, tmp.c_str(), dir, name.c_str()) != 0) {
      const int saved = errno;
      ::unlinkat(dir, tmp.c_str(), 0);
      errno = saved;
      throw ToolError(SysError("cannot write", path));
    }
  } catch (...) {
    closeDir();
    throw;
  }
  closeDir();
}

void WriteAll(const std::string& path, const unsigned char* data, size_t size) {
  OutputStream out(path);
  out.Write(data, size);
  out.Commit();
}

}  // namespace tools
