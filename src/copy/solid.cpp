#include "copy/solid.h"

#include <algorithm>
#include <set>

#include "copy/digest.h"
#include "lzma/format.h"

namespace copy {

static_assert(kSolidFlag == lzma::kSolidFlag, "one flag for the stream and the block");

namespace {

void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint64_t Get(const std::string& in, size_t& at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64_t{static_cast<unsigned char>(in[at + i])} << (8 * i);
  at += bytes;
  return value;
}

constexpr size_t kMemberFixed = 8 + 4 + 1 + 8 + 2;

// nullopt for a table that is not one, or not exactly.
std::optional<std::vector<SolidMember>> ParseTable(const std::string& t) {
  if (t.size() < 4) return std::nullopt;
  size_t at = 0;
  const uint64_t count = Get(t, at, 4);
  if (count > (t.size() - at) / kMemberFixed) return std::nullopt;
  std::vector<SolidMember> members(static_cast<size_t>(count));
  for (SolidMember& m : members) {
    if (t.size() - at < kMemberFixed) return std::nullopt;
    m.size = Get(t, at, 8);
    m.crc = static_cast<uint32_t>(Get(t, at, 4));
    const uint64_t flags = Get(t, at, 1);
    const int64_t date = static_cast<int64_t>(Get(t, at, 8));
    if (flags > 1) return std::nullopt;
    if (flags) m.modified = date;
    const size_t length = static_cast<size_t>(Get(t, at, 2));
    if (t.size() - at < length) return std::nullopt;
    m.name = t.substr(at, length);
    at += length;
  }
  if (at != t.size()) return std::nullopt;
  return members;
}

}  // namespace

std::string FormatSolidTable(const std::vector<SolidMember>& members) {
  std::string t;
  Put(t, members.size(), 4);
  for (const SolidMember& m : members) {
    Put(t, m.size, 8);
    Put(t, m.crc, 4);
    Put(t, m.modified ? 1 : 0, 1);
    Put(t, m.modified ? static_cast<uint64_t>(*m.modified) : 0, 8);
    Put(t, m.name.size(), 2);
    t += m.name;
  }
  std::string out;
  Put(out, t.size(), 4);
  return out + t;
}

void SolidSplitter::SkipEmpty() {
  while (current_ < members_.size() && members_[current_].size == 0) {
    out_.End(current_, members_[current_].crc == 0);
    ++current_;
  }
  if (current_ < members_.size()) {
    left_ = members_[current_].size;
    crc_ = Crc32();
  }
}

void SolidSplitter::Write(const uint8_t* data, size_t size) {
  while (size && fault_ == Fault::None) {
    if (!tableRead_) {
      // The length first, then the table it announces.
      const size_t want = table_.size() < 4 ? 4 - table_.size() : 4 + tableSize_ - table_.size();
      const size_t n = std::min(want, size);
      table_.append(reinterpret_cast<const char*>(data), n);
      data += n;
      size -= n;
      if (table_.size() == 4) {
        size_t at = 0;
        const uint64_t length = Get(table_, at, 4);
        if (length > kMaxSolidTable) {
          fault_ = Fault::Table;
          break;
        }
        tableSize_ = static_cast<uint32_t>(length);
      }
      if (table_.size() < 4 || table_.size() < 4 + size_t{tableSize_}) continue;
      std::optional<std::vector<SolidMember>> members = ParseTable(table_.substr(4));
      std::string().swap(table_);
      if (!members) {
        fault_ = Fault::Table;
        break;
      }
      members_ = std::move(*members);
      tableRead_ = true;
      out_.Table(members_);
      SkipEmpty();
      continue;
    }
    if (current_ >= members_.size()) {
      fault_ = Fault::Overlong;
      break;
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left_, size));
    crc_.Update(data, n);
    out_.Write(current_, data, n);
    data += n;
    size -= n;
    left_ -= n;
    if (left_ == 0) {
      out_.End(current_, crc_.value() == members_[current_].crc);
      ++current_;
      SkipEmpty();
    }
  }
}

SolidSplitter::Fault SolidSplitter::Finish() const {
  if (fault_ != Fault::None) return fault_;
  if (!tableRead_ || current_ < members_.size()) return Fault::CutShort;
  return Fault::None;
}

std::map<size_t, SolidRun> FindSolidRuns(
    const std::vector<script::TFileRec>& files,
    const std::function<std::optional<Payload>(const std::string& name)>& findPayload,
    std::optional<size_t>& misplaced) {
  std::set<std::string> solid;
  for (const script::TFileRec& f : files) {
    if (f.ResName.empty() || f.Packed != script::Packing::Lzma || solid.count(f.ResName)) continue;
    const std::optional<Payload> p = findPayload(f.ResName);
    if (p && IsSolidStream(p->data, p->size)) solid.insert(f.ResName);
  }
  std::map<size_t, SolidRun> runs;
  std::set<std::string> seen;
  for (size_t i = 0; i < files.size();) {
    const script::TFileRec& f = files[i];
    if (!solid.count(f.ResName)) {
      ++i;
      continue;
    }
    if (f.Packed != script::Packing::Lzma || !seen.insert(f.ResName).second) {
      misplaced = i;
      return {};
    }
    size_t end = i + 1;
    while (end < files.size() && files[end].ResName == f.ResName) {
      if (files[end].Packed != script::Packing::Lzma) {
        misplaced = end;
        return {};
      }
      ++end;
    }
    runs[i] = {i, end};
    i = end;
  }
  return runs;
}

}  // namespace copy
