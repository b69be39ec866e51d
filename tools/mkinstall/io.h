// File helpers of the host tools. Errors read
// "<what failed> '<path>': <system message>".
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "-" is standard input. Throws ToolError.
std::vector<unsigned char> ReadAll(const std::string& path);
std::string ReadText(const std::string& path);
// A file's last-write time, whole seconds since 1970 (UTC). Throws ToolError.
int64_t ModifiedTime(const std::string& path);

// A regular file's bytes, mapped read-only rather than read: what is
// never looked at is never read, and memory holds only the pages in use.
// Anything else (a device, a pipe, a folder) is refused before it is
// read, since it has no end to map or may never end; "-" is standard
// input, as long as that is a regular file. Throws ToolError.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  uint64_t size() const { return size_; }
  // Its first bytes, up to `n`, read without mapping the file: enough to
  // tell a file that is no image before the address space for the whole
  // is asked for.
  std::vector<uint8_t> Head(size_t n) const;
  // The whole file mapped (once); data() is null before, and for an empty file.
  void Map();
  const uint8_t* data() const { return data_; }
  // The pages from `offset` on for `size` bytes are not needed again
  // soon: the memory may hold other pages instead.
  void Done(size_t offset, size_t size) const;

 private:
  std::string path_;
  int fd_ = -1;
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
};

// A script's bytes as written, for reading once or twice from the start
// to the end: a regular file is mapped, and the pages read past are let go
// as the reading moves on, so a long script is never held whole in its
// stored form beside its decoded one. Anything else ("-", a pipe) is read
// whole, as ReadText reads it, with its messages. Throws ToolError.
class ScriptFile {
 public:
  explicit ScriptFile(const std::string& path);
  std::string_view bytes() const { return bytes_; }
  // The bytes before `offset` are not read again soon; reading may then
  // start over from the beginning.
  void ReadPast(size_t offset);

 private:
  std::optional<MappedFile> map_;
  std::string text_;  // when not mapped
  std::string_view bytes_;
  size_t released_ = 0;  // pages let go up to here since reading last started
};

// A file read piece by piece; "-" is standard input.
class InputStream {
 public:
  explicit InputStream(const std::string& path);
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;
  // Up to `size` bytes; 0 at the end. Throws ToolError.
  size_t Read(void* buffer, size_t size);

 private:
  std::string path_;
  FILE* f_;
};

// A source file: opened without waiting (a named pipe would block the
// open, and a device never ends) and taken only when it is a regular
// file, links followed. Throws ToolError naming the path.
class SourceFile {
 public:
  explicit SourceFile(const std::string& path);
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  uint64_t size() const { return size_; }
  int64_t modified() const { return modified_; }  // seconds since 1970, UTC
  // Up to `size` bytes; 0 at the end.
  size_t Read(void* buffer, size_t size);
  void Rewind();

 private:
  std::string path_;
  int fd_;
  uint64_t size_ = 0;
  int64_t modified_ = 0;
};

// Bytes that wait on disk, not in memory, until they are written out: an
// anonymous file in `folder` (the system's temporary folder when empty),
// gone when the Spool goes.
class Spool {
 public:
  explicit Spool(const std::string& folder);
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;
  uint64_t size() const { return size_; }
  void Write(const void* data, size_t size);
  void Truncate(uint64_t size);  // drops what lies past `size`
  // The bytes [at, at + size), handed to `put` a piece at a time.
  void Read(uint64_t at, uint64_t size,
            const std::function<void(const uint8_t*, size_t)>& put) const;

 private:
  std::string where_;
  int fd_;
  uint64_t size_ = 0;
};

// A file written through a temporary one in the same folder, which Commit
// renames over the path once it is complete and synced to disk; without
// Commit it goes, so a failed write leaves no partial file. "-" is
// standard output, which likewise gets nothing before Commit: it is
// written to an anonymous temporary file first. A path that names no
// regular file (a device, a named pipe) is never replaced: it is written
// to directly, and a write it refuses fails with the system's reason.
class OutputStream {
 public:
  explicit OutputStream(const std::string& path);
  ~OutputStream();
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  void Write(const void* data, size_t size);  // throws ToolError
  void Commit();
  // A folder for spool files of what goes here: beside a file, so on its
  // disk; the temporary folder for standard output and devices.
  std::string SpoolFolder() const;

 private:
  std::string path_, tmp_;
  bool direct_ = false;  // no regular file: written in place
  FILE* f_;
};

// Files written inside one folder and never outside it: every folder on
// the way is opened without following a symbolic link, each file goes
// through a temporary file beside it, and an existing file is replaced
// only when asked. Refusals throw ToolError naming the path.
class FolderWriter {
 public:
  FolderWriter(const std::string& root, bool replace);  // makes root when missing
  ~FolderWriter();
  FolderWriter(const FolderWriter&) = delete;
  FolderWriter& operator=(const FolderWriter&) = delete;

  using Put = std::function<void(const void* data, size_t size)>;
  // parts: the folders below the root, then the file's name (UTF-8, none
  // empty, "." or ".."). `fill` gives the bytes through the Put it gets.
  // With `modified` (seconds since 1970, UTC), the file gets that date.
  void Write(const std::vector<std::string>& parts, const std::function<void(const Put&)>& fill,
             std::optional<int64_t> modified = std::nullopt);

 private:
  std::string root_;
  int rootFd_;
  bool replace_;
};

void WriteAll(const std::string& path, const unsigned char* data, size_t size);
inline void WriteAll(const std::string& path, const std::vector<unsigned char>& d) {
  WriteAll(path, d.data(), d.size());
}

}  // namespace tools
