// File helpers of the host tools. Errors read
// "<what failed> '<path>': <system message>".
#pragma once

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

// Writes through a temporary file in the same folder and renames it over
// path, so a failed write leaves no partial file. "-" is standard output.
void WriteAll(const std::string& path, const unsigned char* data, size_t size);
inline void WriteAll(const std::string& path, const std::vector<unsigned char>& d) {
  WriteAll(path, d.data(), d.size());
}

}  // namespace tools
