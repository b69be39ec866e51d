/*
 * Wraps POSIX and stdio calls for reading sources and writing results, turning a failed call into
 * a ToolError that carries the system's message. Reading goes through a stream, a mapping or a
 * plain descriptor; ScriptFile picks a mapping for a regular file and falls back on ReadText
 * otherwise. Output is prepared out of sight and published as the last step: OutputStream needs
 * Commit after the final Write, while FolderWriter does the whole sequence inside one Write call.
 * Spool keeps its own length and uses positioned reads and writes, so reading back never disturbs
 * appending. Descriptors belong to the object that opened them and are closed in its destructor.
 */
#include "io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "errors.h"

namespace tools {
namespace {

// Reads errno at the moment of the call, so it has to run before any clean-up that may change
// errno; callers that close or unlink first save the value and put it back.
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
  // A short count means either the end or an error, and ferror tells them apart. The end gives a
  // short or zero count without throwing.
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

// For "-" the descriptor is a duplicate of standard input, so the destructor can close it and
// leave descriptor 0 open.
MappedFile::MappedFile(const std::string& path) : path_(path) {
  // Without blocking: opening a named pipe would wait for a writer.
  fd_ = path == "-" ? ::dup(0) : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw ToolError(SysError("cannot open", path));
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    // The message is built before close, which could overwrite errno.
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

// Reads by position, so it neither needs Map nor moves the file offset. With n = 16 and a file of
// 10 bytes it asks for 10; if the file has shrunk since it was opened, the result is cut to what
// was really read.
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
  // mmap refuses a length of zero, so an empty file keeps data_ null and still counts as a
  // success. A second call changes nothing.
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
  // The start rounds up and the end rounds down. With 4096-byte pages, offset 5000 and size 10000
  // give first = 8192 and end = 12288, so one page is let go. Touching a released page later reads
  // it from the file again, so releasing too early costs time but not correctness.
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
  // Straight into the string, sized by the file where it has a size: a
  // large script is held once, not twice on the way.
  InputStream in(path);
  std::string text;
  struct stat st;
  // The size is only a hint for the reservation: the loop below reads to the end of the stream,
  // even if the file has grown or stat failed.
  if (path != "-" && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    text.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  while (size_t n = in.Read(buf, sizeof buf)) text.append(buf, n);
  return text;
}

// bytes_ points into map_ or text_ of this same object. That holds because the MappedFile member
// cannot be copied, which keeps a ScriptFile from being copied or moved away from its text.
ScriptFile::ScriptFile(const std::string& path) {
  struct stat st;
  if (path != "-" && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    map_.emplace(path);
    map_->Map();
    bytes_ = std::string_view(reinterpret_cast<const char*>(map_->data()),
                              static_cast<size_t>(map_->size()));
  } else {
    text_ = ReadText(path);
    bytes_ = text_;
  }
}

void ScriptFile::ReadPast(size_t offset) {
  if (!map_) return;
  // Also keeps the subtraction below from wrapping around, since both values are unsigned.
  if (offset < released_) released_ = 0;  // reading started over
  map_->Done(released_, offset - released_);
  // Done lets go of whole pages only: the next range begins at the page
  // that this one left.
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, ReadPast(5000) leaves 4096 here, and ReadPast(9000) then releases 4096
  // to 8191. Keeping 5000 instead would make Done round up to 8192 and leave that page in memory.
  released_ = offset / page * page;
}

SourceFile::SourceFile(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) throw ToolError(SysError("cannot open", path));
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    const int saved = errno;
    ::close(fd_);
    errno = saved;
    throw ToolError(SysError("cannot read", path));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd_);
    const char* what = S_ISDIR(st.st_mode)                          ? "a folder"
                       : S_ISFIFO(st.st_mode)                       ? "a named pipe"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                       : S_ISSOCK(st.st_mode)                       ? "a socket"
                                                                    : "no regular file";
    throw ToolError("refusing '" + path + "': it is " + what + ", not a regular file");
  }
  // Size and date are those at opening; Read goes by the file itself and does not stop at this
  // size.
  size_ = static_cast<uint64_t>(st.st_size);
  modified_ = static_cast<int64_t>(st.st_mtime);
}

SourceFile::~SourceFile() { ::close(fd_); }

size_t SourceFile::Read(void* buffer, size_t size) {
  // A signal may interrupt the read before it delivers anything; that is tried again rather than
  // reported.
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) throw ToolError(SysError("cannot read", path_));
  }
}

void SourceFile::Rewind() {
  if (::lseek(fd_, 0, SEEK_SET) != 0) throw ToolError(SysError("cannot read", path_));
}

namespace {

std::string TemporaryFolder() {
  const char* t = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return t && *t ? t : "/tmp";
}

}  // namespace

Spool::Spool(const std::string& folder) : where_(folder.empty() ? TemporaryFolder() : folder) {
  fd_ = ::open(where_.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    // A file system without anonymous files: a named one, unlinked at once.
    std::string name = where_ + "/.mkinstall-spool-XXXXXX";
    // mkostemp writes the chosen name into the string, which is what the unlink then needs. If the
    // folder itself is unusable this fails too, and its errno is the one reported.
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0) ::unlink(name.c_str());
  }
  if (fd_ < 0) throw ToolError(SysError("cannot create a spool file in", where_));
}

Spool::~Spool() { ::close(fd_); }

// Appends at size_, which moves on with each piece written. After a failure it therefore counts
// exactly the bytes that arrived, and Truncate can take the spool back to an earlier length.
void Spool::Write(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size) {
    const ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(size_));
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      // A write of zero bytes sets no errno, so one is supplied to give the message a reason.
      if (n == 0) errno = ENOSPC;
      throw ToolError(SysError("cannot write a spool file in", where_));
    }
    p += n;
    size -= static_cast<size_t>(n);
    size_ += static_cast<uint64_t>(n);
  }
}

void Spool::Truncate(uint64_t size) {
  if (size >= size_) return;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
    throw ToolError(SysError("cannot write a spool file in", where_));
  size_ = size;
}

// Pieces are at most 1 MiB and share one buffer, so `put` must use or copy its bytes before it
// returns. A size of 0 never calls `put`, and a range reaching past the end of the file fails with
// EIO after the bytes that do exist were handed over.
void Spool::Read(uint64_t at, uint64_t size,
                 const std::function<void(const uint8_t*, size_t)>& put) const {
  std::vector<uint8_t> buffer(std::min<uint64_t>(size, 1 << 20));
  while (size) {
    const ssize_t n = ::pread(fd_, buffer.data(), std::min<uint64_t>(size, buffer.size()),
                              static_cast<off_t>(at));
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) errno = EIO;
      throw ToolError(SysError("cannot read a spool file in", where_));
    }
    put(buffer.data(), static_cast<size_t>(n));
    at += static_cast<uint64_t>(n);
    size -= static_cast<uint64_t>(n);
  }
}

OutputStream::OutputStream(const std::string& path) : path_(path) {
  if (path == "-") {
    f_ = std::tmpfile();
    if (!f_) throw ToolError(SysError("cannot create a temporary file for", path));
    return;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // Opened as it is, never created or emptied: without blocking, so a
    // named pipe nobody reads fails at once with the system's reason.
    direct_ = true;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw ToolError(SysError("cannot write", path));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Non-blocking mode served the open alone and is switched off by now; otherwise a write to a
    // full pipe would fail instead of waiting for the reader.
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
      ::close(fd);
      throw ToolError(SysError("cannot write", path));
    }
    return;
  }
  // A non-empty tmp_ also marks this mode for Commit and the destructor. The process number keeps
  // two runs writing the same path from sharing a temporary file.
  tmp_ = path + ".tmp" + std::to_string(getpid());
  f_ = std::fopen(tmp_.c_str(), "wb");
  if (!f_) throw ToolError(SysError("cannot create", tmp_));
}

OutputStream::~OutputStream() {
  // Commit clears f_ once it has closed it, so what follows is the abandoned case. The anonymous
  // file for standard output has no name to remove and vanishes on closing.
  if (!f_) return;
  std::fclose(f_);
  if (!tmp_.empty()) std::remove(tmp_.c_str());
}

void OutputStream::Write(const void* data, size_t size) {
  if (size && std::fwrite(data, 1, size, f_) != size) throw ToolError(SysError("cannot write", path_));
}

// "out/a.exe" gives "out", "a.exe" gives "." and "/a.exe" gives "/". The empty result makes Spool
// choose the temporary folder.
std::string OutputStream::SpoolFolder() const {
  if (path_ == "-" || direct_) return {};
  const size_t slash = path_.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
}

void OutputStream::Commit() {
  if (direct_) {
    const bool ok = std::fflush(f_) == 0;
    // fclose runs even after a failed flush, so the first error is kept aside to be the one
    // reported.
    const int saved = errno;
    const bool closed = std::fclose(f_) == 0;
    f_ = nullptr;
    if (!ok || !closed) {
      errno = ok ? errno : saved;
      throw ToolError(SysError("cannot write", path_));
    }
    return;
  }
  // With direct output handled above, no temporary name means standard output: the collected bytes
  // are copied there and flushed, and stdout itself stays open.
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
  // The order matters: flush stdio's buffer to the system, sync to disk, close, then rename.
  // Renaming earlier could leave the path naming an incomplete file after a crash.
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
    // f_ is already null, so the destructor would no longer remove the temporary file.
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
  // The result of mkdir is not looked at, since the folder may well exist; this open decides. Only
  // the last level is created, so the parent must be there.
  rootFd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd_ < 0) throw ToolError(SysError("cannot open the folder", root));
}

FolderWriter::~FolderWriter() { ::close(rootFd_); }

// `parts` needs at least the file's name. Names are checked before anything is created, then {"a",
// "b", "c.txt"} makes or opens a, then b inside it, and writes c.txt there.
void FolderWriter::Write(const std::vector<std::string>& parts,
                         const std::function<void(const Put&)>& fill,
                         std::optional<int64_t> modified) {
  std::string path = root_;
  for (const std::string& p : parts) {
    if (p.empty() || p == "." || p == ".." || p.find('/') != std::string::npos)
      throw ToolError("refusing the name '" + path + "/" + p + "'");
  }
  // A duplicate, so the loop can close each folder as it steps down without closing rootFd_.
  int dir = ::dup(rootFd_);
  auto closeDir = [&] {
    if (dir >= 0) ::close(dir);
  };
  try {
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      path += "/" + parts[i];
      if (::mkdirat(dir, parts[i].c_str(), 0777) != 0 && errno != EEXIST)
        throw ToolError(SysError("cannot create the folder", path));
      // Opened relative to the folder already held, so the levels above are not looked up again by
      // name. EEXIST from mkdirat may mean a file or a link, and this open is what rejects those.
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
    // A failure here normally means the name is free; other trouble shows up when the temporary
    // file is created or renamed. Checking before `fill` runs spares the work for a refused file.
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(st.st_mode))
        throw ToolError("refusing to write through '" + path + "': a symbolic link");
      if (!S_ISREG(st.st_mode)) throw ToolError("refusing '" + path + "': it is no file");
      if (!replace_) throw ToolError("'" + path + "' exists (--force replaces it)");
    }
    const std::string tmp = "." + name + ".tmp" + std::to_string(getpid());
    // O_EXCL makes a leftover of the same name an error instead of writing into it.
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
      // Set after the last write, because writing would change the date again. UTIME_OMIT leaves
      // the access time alone.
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
    // close stands first in the expression so that it runs even when the sync failed.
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

// If Write throws, the destructor of `out` discards the temporary file and the old file at `path`
// stays.
void WriteAll(const std::string& path, const unsigned char* data, size_t size) {
  OutputStream out(path);
  out.Write(data, size);
  out.Commit();
}

}  // namespace tools
