// The payload codec: GIF's LZW code stream with 8-bit symbols, bare (no
// code-size byte, no sub-blocks).
//
// StreamDecoder takes the stream in pieces of any size and hands its
// output to a sink in pieces, keeping only what the format needs to go
// on: the dictionary and the output since the last ClearCode (a few MB at
// most by the format's own limits, usually far less), so memory does not
// grow with the output. DeLZW is the whole-buffer form: the decoded bytes
// of a stream held in memory, in one array.
//
// Choices the format leaves open (details in README.md):
//  - Bits past the end of the input count as zero and are never read.
//  - With NextCode at 4096 and no ClearCode, no entry is made and codes stay
//    12 bits wide, as GIF decoders do.
//  - A chain walk stops at 4096 bytes; that string is cut there and
//    decoding goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lzw {

using tabyte = std::vector<uint8_t>;

// What the decoder found wrong with a stream; the caller decides what a
// fault means (the installer refuses the payload, mkinstall says where).
// README.md says what happens on each fault.
struct DecodeReport {
  bool wellFormed = true;
  std::string problem;  // short English text, the first fault found
  int64_t offset = 0;   // byte offset in the input where it was found
  // Codes above NextCode met on the way, each a fault of its own; more
  // than one only when decoding goes on past the first fault.
  int64_t codesAboveNext = 0;
  // The fault is memory the decoder could not get for a stream it could
  // read (the LZMA window), not damage in the stream.
  bool outOfMemory = false;
};

// Where decoded bytes go, in order, in pieces of the decoder's piece size
// or more (64 KB unless asked otherwise) but for the last of a dictionary
// generation and the very last. The bytes are valid only during the call.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Write(const uint8_t* data, size_t size) = 0;
};

class Decoder;

inline constexpr size_t kDefaultPiece = 64 * 1024;

class StreamDecoder {
 public:
  // With a report, the first fault is recorded there; with stopAtFault as
  // well, decoding ends at that fault, after the bytes decoded before it
  // have reached the sink. Without stopping, a damaged stream yields what
  // its codes produce, as DeLZW does.
  explicit StreamDecoder(Sink& sink, DecodeReport* report = nullptr, bool stopAtFault = true,
                         size_t piece = kDefaultPiece);
  ~StreamDecoder();
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  // The next bytes of the stream. False once decoding has ended (the end
  // code, or a fault it stops at): the rest of the input is not needed.
  bool Feed(const uint8_t* data, size_t size);
  // The input is complete: the last codes are decoded (bits past the end
  // count as zero) and every byte reaches the sink.
  void Finish();

  // Starts the next stream, to `sink`, as a new decoder would, but in the
  // memory of this one: its tables and its output buffer (as large as the
  // largest generation so far, within the bound above) are kept, so a run
  // of many small streams allocates nothing per stream.
  void Restart(Sink& sink, DecodeReport* report = nullptr, bool stopAtFault = true);

  uint64_t produced() const;  // bytes handed to the sink so far
  // Bytes of the stream read so far: during a Write of the sink, the input
  // behind the bytes it is given. A copy's progress is told in the stored
  // bytes, which a packed file's decoded size does not give before the end.
  uint64_t consumed() const;

 private:
  std::unique_ptr<Decoder> d_;
};

// A whole stream in memory, decoded to `sink`; returns the bytes produced.
uint64_t Decode(const uint8_t* data, size_t size, Sink& sink, DecodeReport* report = nullptr,
                bool stopAtFault = true, size_t piece = kDefaultPiece);

// Decodes the stream held in the first SrcLen bytes of Src (at most
// Src.size(); a negative SrcLen counts as 0) into Dst, which it replaces,
// and returns the number of bytes decoded. A damaged stream still yields
// whatever its codes produce, and `report`, when given, says whether the
// stream was well formed.
int32_t DeLZW(const tabyte& Src, int32_t SrcLen, tabyte& Dst, DecodeReport* report = nullptr);

// Greedy LZW in exactly the stream DeLZW reads; an empty input gives an
// empty stream.
tabyte Compress(const uint8_t* data, size_t size);

// The same stream as Compress, byte for byte, made from input given in
// pieces of any size and handed to `sink` in pieces: memory stays that of
// the dictionary and one output piece whatever the input's size.
class StreamEncoder {
 public:
  explicit StreamEncoder(Sink& sink);
  ~StreamEncoder();
  StreamEncoder(const StreamEncoder&) = delete;
  StreamEncoder& operator=(const StreamEncoder&) = delete;

  void Write(const uint8_t* data, size_t size);
  // The input is complete: the last match and the end code are written.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace lzw
