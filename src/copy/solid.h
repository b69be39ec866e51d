// Solid blocks: the files of consecutive script lines packed together
// into one LZMA stream, so that repeats across files are found (the DLLs
// of one program share much of their code and data). The stream is the
// `lzma` method's (src/lzma/README.md) with the high bit of its filter
// byte set; its decoded bytes are a member table, then the members' bytes
// in line order. The layout, and why it is so: README.md beside this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "copy/digest.h"
#include "copy/payload_store.h"
#include "lzw/lzw.h"
#include "script/install_state.h"

namespace copy {

// The filter byte's high bit (lzma/format.h: kSolidFlag).
inline constexpr uint8_t kSolidFlag = 0x80;

// Whether a payload stored for an `lzma` line is a solid block.
inline bool IsSolidStream(const unsigned char* data, size_t size) {
  return size > 0 && (data[0] & kSolidFlag) != 0;
}

// A table longer than this is refused before it is gathered: it bounds
// the memory a damaged length could ask for (a member costs 23 bytes and
// its name; 16 MiB is over half a million files of long names).
inline constexpr uint32_t kMaxSolidTable = 16u << 20;

struct SolidMember {
  uint64_t size = 0;
  uint32_t crc = 0;  // Crc32 of the member's bytes
  // The source file's last-write time, seconds since 1970 (UTC).
  std::optional<int64_t> modified;
  std::string name;  // the destination name of the member's line (TFileRec::DstName)
};

// The table as the block's first decoded bytes: its length (u32 LE), then
// the member count (u32) and per member its size (u64), CRC (u32), a flag
// byte (1: a date follows), the date (i64, 0 without one), the name's
// length (u16) and the name. Inline: only the packager writes one.
inline std::string FormatSolidTable(const std::vector<SolidMember>& members) {
  std::string t;
  auto put = [&t](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) t += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(0, 4);  // the length, once known
  put(members.size(), 4);
  for (const SolidMember& m : members) {
    put(m.size, 8);
    put(m.crc, 4);
    put(m.modified ? 1 : 0, 1);
    put(m.modified ? static_cast<uint64_t>(*m.modified) : 0, 8);
    put(m.name.size(), 2);
    t += m.name;
  }
  const uint64_t length = t.size() - 4;
  for (int i = 0; i < 4; ++i) t[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return t;
}

// Splits a block's decoded bytes, given in pieces of any size, into its
// members: the table is gathered and read, then each member's bytes go to
// Write and, with its last byte, End says whether its CRC matches. Any
// of the three may throw to stop the decoding there.
class SolidSplitter : public lzw::Sink {
 public:
  class Members {
   public:
    virtual void Table(const std::vector<SolidMember>& members) = 0;
    virtual void Write(size_t index, const uint8_t* data, size_t size) = 0;
    virtual void End(size_t index, bool crcMatches) = 0;

   protected:
    ~Members() = default;
  };
  explicit SolidSplitter(Members& members) : out_(members) {}

  void Write(const uint8_t* data, size_t size) override;

  enum class Fault {
    None,
    Table,     // the table cannot be read
    CutShort,  // the block ended before its table or inside a member
    Overlong,  // bytes after the last member
  };
  // Once the decoder is done: whether the block was whole.
  Fault Finish() const;
  // The member being written (or the count, when all are done).
  size_t current() const { return current_; }
  const std::vector<SolidMember>& members() const { return members_; }

 private:
  void SkipEmpty();
  Members& out_;
  std::string table_;
  uint32_t tableSize_ = 0;
  bool tableRead_ = false;
  Fault fault_ = Fault::None;
  std::vector<SolidMember> members_;
  size_t current_ = 0;
  uint64_t left_ = 0;  // bytes of the current member still to come
  Crc32 crc_;
};

// The lines of one solid block: [first, end) of a file list.
struct SolidRun {
  size_t first = 0, end = 0;
};

// The solid blocks of a file list, in line order: a resource named by an
// `lzma` line whose payload is a solid block, or by a line of another
// method whose payload reads as one (its bytes begin with the flag and a
// member table). Every line naming such a resource must be an `lzma` line
// of one unbroken run and, with `readTables`, its block's table must name
// the run's lines in their order (read by decoding as far as the table);
// `misplaced` gets the first line that is not (and the list is then
// empty), else files.size().
std::vector<SolidRun> FindSolidRuns(
    const std::vector<script::TFileRec>& files,
    const std::function<std::optional<Payload>(const std::string& name)>& findPayload,
    size_t& misplaced, bool readTables = true);

}  // namespace copy
