// File helpers of the host tools. Errors read
// "<what failed> '<path>': <system message>".
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools {

struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "-" is standard input. Throws ToolError.
std::vector<unsigned char> ReadAll(const std::string& path);
std::string ReadText(const std::string& path);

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

// A file written through a temporary one in the same folder, which Commit
// renames over the path once it is complete and synced to disk; without
// Commit it goes, so a failed write leaves no partial file. "-" is
// standard output, which likewise gets nothing before Commit: it is
// written to an anonymous temporary file first.
class OutputStream {
 public:
  explicit OutputStream(const std::string& path);
  ~OutputStream();
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  void Write(const void* data, size_t size);  // throws ToolError
  void Commit();

 private:
  std::string path_, tmp_;
  FILE* f_;
};

void WriteAll(const std::string& path, const unsigned char* data, size_t size);
inline void WriteAll(const std::string& path, const std::vector<unsigned char>& d) {
  WriteAll(path, d.data(), d.size());
}

}  // namespace tools
