// liblzma's raw decoder made ready for one of our LZMA payload streams, so
// that the tests, the fuzzers and the bench hold our decoder to the
// reference on the very same bytes: the filter byte and the .lzma header's
// fields become liblzma's filter chain and options (LZMA1 with the size
// known and an end marker allowed, as our decoder takes it), and its input
// is the data after the header.
#pragma once

#include <lzma.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lzma/lzma.h"

namespace lzmapeer {

class LiblzmaDecoder {
 public:
  // started() is false when liblzma refuses the header (or there is none).
  LiblzmaDecoder(const uint8_t* data, size_t size) {
    if (size < lzma::kHeaderSize || data[0] > lzma::kFilterX86) return;
    lzma_filter lz{LZMA_FILTER_LZMA1, nullptr};
    if (lzma_properties_decode(&lz, nullptr, data + 1, 5) != LZMA_OK) return;
    options_ = static_cast<lzma_options_lzma*>(lz.options);
    uint64_t declared = 0;
    for (int i = 7; i >= 0; --i) declared = declared << 8 | data[lzma::kSizeAt + i];
    lz.id = LZMA_FILTER_LZMA1EXT;
    options_->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(*options_, declared);
    lzma_filter filters[3];
    size_t n = 0;
    if (data[0] == lzma::kFilterX86) filters[n++] = lzma_filter{LZMA_FILTER_X86, nullptr};
    filters[n++] = lz;
    filters[n] = lzma_filter{LZMA_VLI_UNKNOWN, nullptr};
    if (lzma_raw_decoder(&stream_, filters) != LZMA_OK) return;
    stream_.next_in = data + lzma::kHeaderSize;
    stream_.avail_in = size - lzma::kHeaderSize;
    started_ = true;
  }
  ~LiblzmaDecoder() {
    lzma_end(&stream_);
    std::free(options_);
  }
  LiblzmaDecoder(const LiblzmaDecoder&) = delete;
  LiblzmaDecoder& operator=(const LiblzmaDecoder&) = delete;

  bool started() const { return started_; }
  lzma_stream& stream() { return stream_; }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
  lzma_options_lzma* options_ = nullptr;
  bool started_ = false;
};

}  // namespace lzmapeer
