// One payload on its way from the store to a file: its stored bytes summed
// against their digest line while the decoder turns them into the file's
// bytes. The installer's copy engine and the packager's extract both go
// through here, so what one refuses the other refuses too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "copy/digest.h"
#include "copy/payload_store.h"
#include "lzw/lzw.h"
#include "script/install_state.h"

namespace copy {

class SolidSplitter;

// A packed payload is checked and decoded in pieces of this size: each is
// still in the cache when the decoder reads it after the CRC.
inline constexpr size_t kDigestPiece = 64 * 1024;

enum class PayloadFault {
  None,
  DigestMismatch,  // the stored bytes are not those the line describes
  Damaged,         // the stream cannot be decoded (no digest, or one that matched)
  OutOfMemory,     // the decoder could not get the memory the stream asks for
};

// Whether a payload can be what its line describes: the check that costs
// nothing, made before anything is written.
inline bool SizeFits(const Payload& p, const Digest* want) { return !want || want->size == p.size; }

class PayloadReader {
 public:
  PayloadReader();
  ~PayloadReader();
  PayloadReader(const PayloadReader&) = delete;
  PayloadReader& operator=(const PayloadReader&) = delete;

  // The payload's bytes, decoded as `packed` says, go to `out`; with a
  // digest, every stored byte is summed, also past where a decoder
  // stopped. Damage the digest sees is named as such even where it also
  // broke the stream: the stored bytes are not the packager's. Whatever
  // went to `out` before a fault is the caller's to throw away; the
  // decoder's account of a damaged stream (where, what) is in `report`.
  // `used`,
  // when given, hears of each piece of the stored bytes once it has been
  // read for the last time.
  class Used {
   public:
    virtual void Piece(size_t offset, size_t size) = 0;

   protected:
    ~Used() = default;
  };
  PayloadFault Read(const Payload& p, script::Packing packed, const Digest* want, lzw::Sink& out,
                    lzw::DecodeReport& report, Used* used = nullptr);

  // A solid block (solid.h) decoded into its splitter, which may throw
  // from within to stop at a member. A block that decodes well but does
  // not split whole is Damaged, at the offset where the decoder ended,
  // with no problem text: the splitter's Finish says what.
  PayloadFault ReadSolid(const Payload& p, const Digest* want, SolidSplitter& out,
                         lzw::DecodeReport& report, Used* used = nullptr);

  // The one LZW decoder of the run, started afresh on a stream to `sink`:
  // for a packed file of the source folder as well.
  lzw::StreamDecoder& Lzw(lzw::Sink& sink, lzw::DecodeReport* report);

 private:
  // LZW's tables are the same for every stream and kept for the run: not
  // made again for each of thousands of small files.
  std::unique_ptr<lzw::StreamDecoder> lzw_;
  bool solid_ = false;  // the next LZMA stream is a solid block's
};

}  // namespace copy
