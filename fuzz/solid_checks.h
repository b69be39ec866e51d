// What every input of the solid block fuzzer must satisfy; shared by the
// libFuzzer target and the corpus replay (solid_corpus_test.cpp). An
// input is a block's decoded bytes (a member table, then the members'
// bytes); the splitter is fed it in pieces of several patterns and held to
// a reading of the layout made here, byte by byte, from the format alone.
// Returns an empty string or what went wrong.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "copy/solid.h"

namespace solidchecks {

using Bytes = std::vector<uint8_t>;
using Fault = copy::SolidSplitter::Fault;

// CRC-32 bit by bit, not through the table the product uses.
inline uint32_t SlowCrc32(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    c ^= data[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

struct Member {
  uint64_t size;
  uint32_t crc;
  std::optional<int64_t> modified;
  std::string name;
};

// The verdict the splitter must reach on the whole input, and the members
// it must hand on.
struct Expected {
  Fault fault = Fault::None;
  std::vector<Member> members;  // when the table reads
  size_t tableEnd = 0;          // where the members' bytes begin
};

inline uint64_t Le(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t{p[i]} << (8 * i);
  return v;
}

inline Expected Read(const uint8_t* data, size_t size) {
  Expected x;
  if (size < 4) return {Fault::CutShort, {}, 0};
  const uint64_t length = Le(data, 4);
  if (length > copy::kMaxSolidTable) return {Fault::Table, {}, 0};
  if (size - 4 < length) return {Fault::CutShort, {}, 0};
  const uint8_t* t = data + 4;
  const uint8_t* end = t + length;
  if (end - t < 4) return {Fault::Table, {}, 0};
  uint64_t count = Le(t, 4);
  t += 4;
  for (; count; --count) {
    if (end - t < 23) return {Fault::Table, {}, 0};
    Member m;
    m.size = Le(t, 8);
    m.crc = static_cast<uint32_t>(Le(t + 8, 4));
    if (t[12] > 1) return {Fault::Table, {}, 0};
    if (t[12]) m.modified = static_cast<int64_t>(Le(t + 13, 8));
    const uint64_t n = Le(t + 21, 2);
    t += 23;
    if (static_cast<uint64_t>(end - t) < n) return {Fault::Table, {}, 0};
    m.name.assign(reinterpret_cast<const char*>(t), n);
    t += n;
    x.members.push_back(std::move(m));
  }
  if (t != end) return {Fault::Table, {}, 0};
  x.tableEnd = 4 + length;
  uint64_t left = size - x.tableEnd;
  for (const Member& m : x.members) {
    if (left < m.size) {
      x.fault = Fault::CutShort;
      return x;
    }
    left -= m.size;
  }
  x.fault = left ? Fault::Overlong : Fault::None;
  return x;
}

// What the splitter hands on, each call checked as it comes: the table
// once and first, then each member's bytes in order, never past its size,
// from within the piece being fed, and its end once, when it is whole.
class Recorder : public copy::SolidSplitter::Members {
 public:
  void Table(const std::vector<copy::SolidMember>& members) override {
    if (tables++) Fail("the table handed on twice");
    for (const copy::SolidMember& m : members)
      table.push_back({m.size, m.crc, m.modified, m.name});
    got.assign(table.size(), {});
  }
  void Write(size_t index, const uint8_t* data, size_t size) override {
    if (!tables) return Fail("a member's bytes before the table");
    if (index != next || index >= table.size()) return Fail("bytes for a member out of turn");
    if (size == 0) return Fail("an empty write");
    if (data < pieceBegin || data + size > pieceEnd || data + size < data)
      return Fail("bytes from outside the piece fed");
    if (size > table[index].size - got[index].size()) return Fail("a member's bytes past its size");
    got[index].insert(got[index].end(), data, data + size);
  }
  void End(size_t index, bool crcMatches) override {
    if (index != next || index >= table.size()) return Fail("a member's end out of turn");
    if (got[index].size() != table[index].size) return Fail("a member ended short of its size");
    if (crcMatches != (SlowCrc32(got[index].data(), got[index].size()) == table[index].crc))
      return Fail("a member's CRC told wrong");
    ++next;
  }
  void Fail(const char* what) {
    if (problem.empty()) problem = what;
  }

  const uint8_t* pieceBegin = nullptr;
  const uint8_t* pieceEnd = nullptr;
  int tables = 0;
  std::vector<Member> table;
  std::vector<Bytes> got;
  size_t next = 0;  // members ended
  std::string problem;
};

inline std::string CheckSplit(const uint8_t* data, size_t size) {
  const Expected want = Read(data, size);
  // Whole, byte by byte, and in irregular pieces of a few patterns, one
  // of them chosen by the input's own first bytes.
  const size_t chosen = size > 1 ? 1 + (data[0] ^ (data[1] << 3)) % 997 : 1;
  const std::vector<std::vector<size_t>> patterns = {
      {size ? size : 1}, {1}, {3, 1, 7, 2}, {4, 19, 64, 5}, {chosen}};
  for (const std::vector<size_t>& pieces : patterns) {
    Recorder r;
    copy::SolidSplitter split(r);
    size_t k = 0;
    for (size_t at = 0; at < size; k = (k + 1) % pieces.size()) {
      const size_t n = std::min(pieces[k], size - at);
      // An exact-size copy of the piece, so a read past it is caught.
      const Bytes piece(data + at, data + at + n);
      r.pieceBegin = piece.data();
      r.pieceEnd = piece.data() + n;
      split.Write(piece.data(), n);
      at += n;
      if (!r.problem.empty()) return r.problem;
    }
    if (split.Finish() != want.fault) return "the splitter's verdict is not the layout's";
    if (want.members.empty() && want.tableEnd == 0) {
      if (r.tables) return "a table handed on that does not read";
      continue;
    }
    if (!r.tables) return "a table that reads not handed on";
    if (r.table.size() != want.members.size()) return "another count of members";
    for (size_t i = 0; i < r.table.size(); ++i) {
      const Member &a = r.table[i], &b = want.members[i];
      if (a.size != b.size || a.crc != b.crc || a.modified != b.modified || a.name != b.name)
        return "a member read otherwise than the layout says";
    }
    // Every member whole in the input ended, with exactly its bytes.
    size_t at = want.tableEnd, whole = 0;
    for (const Member& m : want.members) {
      if (size - at < m.size) break;
      if (!std::equal(r.got[whole].begin(), r.got[whole].end(), data + at) ||
          r.got[whole].size() != m.size)
        return "a member's bytes are not the input's";
      at += m.size;
      ++whole;
    }
    if (r.next != whole) return "not every whole member ended, or more";
    if (split.current() != std::min(whole, want.members.size()))
      return "the member being written miscounted";
  }
  return {};
}

}  // namespace solidchecks
