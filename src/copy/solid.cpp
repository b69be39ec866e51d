#include "copy/solid.h"

#include <algorithm>

#include "copy/digest.h"
#include "copy/payload_check.h"
#include "lzma/format.h"

namespace copy {

static_assert(kSolidFlag == lzma::kSolidFlag, "one flag for the stream and the block");

namespace {

uint64_t Get(const std::string& in, size_t& at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= uint64_t{static_cast<unsigned char>(in[at + i])} << (8 * i);
  at += bytes;
  return value;
}

constexpr size_t kMemberFixed = 8 + 4 + 1 + 8 + 2;

// False for a table that is not one, or not exactly; `t` begins with its
// length.
bool ParseTable(const std::string& t, std::vector<SolidMember>& members) {
  size_t at = 4;
  if (t.size() < 8) return false;
  const uint64_t count = Get(t, at, 4);
  if (count > (t.size() - at) / kMemberFixed) return false;
  members.resize(static_cast<size_t>(count));
  for (SolidMember& m : members) {
    if (t.size() - at < kMemberFixed) return false;
    m.size = Get(t, at, 8);
    m.crc = static_cast<uint32_t>(Get(t, at, 4));
    const uint64_t flags = Get(t, at, 1);
    const int64_t date = static_cast<int64_t>(Get(t, at, 8));
    if (flags > 1) return false;
    if (flags) m.modified = date;
    const size_t length = static_cast<size_t>(Get(t, at, 2));
    if (t.size() - at < length) return false;
    m.name.assign(t, at, length);
    at += length;
  }
  return at == t.size();
}

}  // namespace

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
      const size_t want = (table_.size() < 4 ? 4 : 4 + size_t{tableSize_}) - table_.size();
      const size_t n = std::min(want, size);
      table_.append(reinterpret_cast<const char*>(data), n);
      data += n;
      size -= n;
      if (table_.size() == 4) {
        size_t at = 0;
        const uint64_t length = Get(table_, at, 4);
        if (length > kMaxSolidTable) fault_ = Fault::Table;
        tableSize_ = static_cast<uint32_t>(length);
      }
      if (fault_ != Fault::None || table_.size() < 4 + size_t{tableSize_}) continue;
      if (!ParseTable(table_, members_)) {
        fault_ = Fault::Table;
        break;
      }
      std::string().swap(table_);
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

namespace {

// Stops the decoder once the splitter has read the table.
struct TableOnly : SolidSplitter::Members {
  struct Stop {};
  void Table(const std::vector<SolidMember>&) override { throw Stop(); }
  void Write(size_t, const uint8_t*, size_t) override {}
  void End(size_t, bool) override {}
};

// Decodes a block's stored bytes only as far as its member table: whether
// one reads, and then `split.members()` holds it.
bool ReadTable(const Payload& p, SolidSplitter& split) {
  PayloadReader reader;
  lzw::DecodeReport report;
  try {
    reader.ReadSolid(p, nullptr, split, report);
  } catch (const TableOnly::Stop&) {
    return true;
  }
  return false;
}

}  // namespace

std::vector<SolidRun> FindSolidRuns(
    const std::vector<script::TFileRec>& files,
    const std::function<std::optional<Payload>(const std::string& name)>& findPayload,
    size_t& misplaced, bool readTables) {
  TableOnly tableOnly;
  // Few blocks in any script: a list of the lines' own names, not a tree
  // of copies, keeps the installer small.
  std::vector<const std::string*> solid, seen;
  auto in = [](const std::vector<const std::string*>& list, const std::string& name) {
    for (const std::string* n : list)
      if (*n == name) return true;
    return false;
  };
  // A line of another method would install the block's bytes, or what
  // LZW makes of them, as its file: its payload is taken for a block when
  // a table reads from it, as no file's stored bytes could by chance.
  for (const script::TFileRec& f : files) {
    if (f.ResName.empty() || in(solid, f.ResName)) continue;
    const std::optional<Payload> p = findPayload(f.ResName);
    SolidSplitter split(tableOnly);
    if (p && IsSolidStream(p->data, p->size) &&
        (f.Packed == script::Packing::Lzma || ReadTable(*p, split)))
      solid.push_back(&f.ResName);
  }
  std::vector<SolidRun> runs;
  misplaced = files.size();
  for (size_t i = 0; i < files.size();) {
    const std::string& name = files[i].ResName;
    if (!in(solid, name)) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < files.size() && files[end].ResName == name &&
           files[end].Packed == script::Packing::Lzma)
      ++end;
    // A line of another method, or a second run of the block.
    if (end == i || in(seen, name) || (end < files.size() && files[end].ResName == name)) {
      misplaced = end == i || end == files.size() || files[end].ResName != name ? i : end;
      return {};
    }
    seen.push_back(&name);
    runs.push_back({i, end});
    i = end;
  }
  // Each table must name its run's lines in their order; one that cannot
  // be read is the copy's to report, as damage.
  for (const SolidRun& r : runs) {
    SolidSplitter split(tableOnly);
    if (!readTables || !ReadTable(*findPayload(files[r.first].ResName), split)) continue;
    const std::vector<SolidMember>& table = split.members();
    size_t k = 0;
    while (r.first + k < r.end && k < table.size() && table[k].name == files[r.first + k].DstName)
      ++k;
    if (r.first + k < r.end || k < table.size()) {
      misplaced = std::min(r.first + k, r.end - 1);
      return {};
    }
  }
  return runs;
}

}  // namespace copy
