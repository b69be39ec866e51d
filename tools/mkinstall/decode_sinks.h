// Where mkinstall's LZW decoding goes: counted and dropped, or handed on
// a piece at a time, so that no command holds a decoded payload whole.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "lzw/lzw.h"

namespace tools {

// Counts what it is given, keeps nothing.
class CountSink : public lzw::Sink {
 public:
  void Write(const uint8_t*, size_t size) override { bytes_ += size; }
  uint64_t bytes() const { return bytes_; }

 private:
  uint64_t bytes_ = 0;
};

// Hands every piece to `put`: an OutputStream's Write, a FolderWriter's Put.
class PutSink : public lzw::Sink {
 public:
  using Put = std::function<void(const void* data, size_t size)>;
  explicit PutSink(Put put) : put_(std::move(put)) {}
  void Write(const uint8_t* data, size_t size) override { put_(data, size); }

 private:
  Put put_;
};

}  // namespace tools
