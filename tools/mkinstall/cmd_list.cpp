// mkinstall list and extract: an installer read back on Linux, its script's
// pages and its payloads decoded as the installer would install them.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "commands.h"
#include "copy/digest.h"
#include "copy/install_record.h"
#include "copy/payload_check.h"
#include "copy/solid.h"
#include "copy/store_names.h"
#include "decode_sinks.h"
#include "io.h"
#include "pack_store.h"
#include "payload_codec.h"
#include "pe_image.h"
#include "display_width.h"
#include "script/cp1251.h"
#include "script/script_encoding.h"
#include "script_walk.h"
#include "text_codec.h"
#include "shown.h"
#include "windows_names.h"

namespace tools {
namespace {

struct ReadBack {
  std::unique_ptr<pe::Image> image;  // mapped: the payloads are views into it
  StoreView view;
  std::vector<StoreItem> items;  // one per resource named, then the unused
  std::vector<script::TFileRec> files;
  std::set<std::string> damaged;  // resource names
  std::map<size_t, copy::SolidRun> runs;  // the solid blocks, by first line
  bool problems = false;
};

// A payload's pages are read once, to be decoded or summed: memory need
// not keep them for the next one.
void Release(const ReadBack& rb, const pe::ByteView& bytes) {
  const MappedFile* file = rb.image->mapped();
  if (file && bytes.p) file->Done(static_cast<size_t>(bytes.p - file->data()), bytes.n);
}

// Release, a piece at a time, as a PayloadReader is done with each.
class Releasing : public copy::PayloadReader::Used {
 public:
  Releasing(const ReadBack& rb, const pe::ByteView& bytes) : rb_(rb), bytes_(bytes) {}
  void Piece(size_t offset, size_t size) override { Release(rb_, {bytes_.p + offset, size}); }

 private:
  const ReadBack& rb_;
  pe::ByteView bytes_;
};

// A solid block's members, checked as the installer checks them: the
// table must name the block's lines in their order, and each member's
// bytes match its CRC. Nothing throws: the first problem is kept, and
// `put`, when given, gets each member's bytes.
class MemberCheck : public copy::SolidSplitter::Members {
 public:
  MemberCheck(const std::vector<script::TFileRec>& files, const copy::SolidRun& run)
      : files_(files), run_(run) {}
  void Table(const std::vector<copy::SolidMember>& members) override {
    const size_t lines = run_.end - run_.first;
    if (members.size() != lines)
      Problem("its table holds " + std::to_string(members.size()) + " file(s), " +
              std::to_string(lines) + " line(s) name it");
    for (size_t k = 0; k < std::min(lines, members.size()); ++k)
      if (members[k].name != files_[run_.first + k].DstName)
        Problem("its file " + std::to_string(k + 1) + " is '" + Shown(members[k].name) +
                "', its line names '" + Shown(files_[run_.first + k].DstName) + "'");
    table_ = &members;
  }
  void Write(size_t index, const uint8_t* data, size_t size) override {
    if (onWrite) onWrite(index, data, size);
  }
  void End(size_t index, bool crcMatches) override {
    if (!crcMatches)
      Problem("its file " + std::to_string(index + 1) + " ('" + Shown((*table_)[index].name) +
              "') does not match its CRC-32");
    if (onEnd) onEnd(index, crcMatches && problem.empty());
  }
  void Problem(const std::string& text) {
    if (problem.empty()) problem = text;
  }
  const copy::SolidMember& Member(size_t index) const { return (*table_)[index]; }
  std::function<void(size_t, const uint8_t*, size_t)> onWrite;
  std::function<void(size_t, bool)> onEnd;
  std::string problem;

 private:
  const std::vector<script::TFileRec>& files_;
  const copy::SolidRun& run_;
  const std::vector<copy::SolidMember>* table_ = nullptr;
};

// A block that did not decode, or did not split whole: the decoder's
// fault, else the splitter's (which the installer reports by offset alone).
std::string SolidDamage(const lzw::DecodeReport& report, const copy::SolidSplitter& splitter) {
  using Fault = copy::SolidSplitter::Fault;
  const Fault split = splitter.Finish();
  const std::string why = !report.problem.empty() ? report.problem
                          : split == Fault::Table ? "solid block: its member table cannot be read"
                          : split == Fault::Overlong ? "solid block: bytes after its last member"
                                                     : "solid block: it ends inside a member";
  return "damaged at byte " + std::to_string(report.offset) + ": " + why;
}

ReadBack Read(const std::string& path) {
  ReadBack rb;
  copy::PayloadReader reader;
  rb.image = std::make_unique<pe::Image>(std::make_unique<MappedFile>(path));
  rb.view = ReadStore(*rb.image);
  if (!rb.view.hasScript) throw ToolError("'" + path + "' holds no script resource RULES");
  rb.files = WalkScript(script::DecodeScript(rb.view.script).text).FileList;
  // The uninstaller that build adds is no file line's: it is listed and
  // extracted as the installer writes it.
  if (rb.view.payloads.count(copy::kUninstallerPayload))
    rb.files.push_back({"", copy::kUninstallerFileName, copy::kUninstallerPayload,
                        script::Packing::Lzma});
  size_t misplacedAt;
  const std::vector<copy::SolidRun> runs = copy::FindSolidRuns(
      rb.files,
      [&](const std::string& name) -> std::optional<copy::Payload> {
        auto p = rb.view.payloads.find(name);
        if (p == rb.view.payloads.end()) return std::nullopt;
        return copy::Payload{p->second.data(), p->second.size()};
      },
      misplacedAt, false);
  for (const copy::SolidRun& r : runs) rb.runs[r.first] = r;
  std::optional<size_t> misplaced;
  if (misplacedAt < rb.files.size()) misplaced = misplacedAt;
  std::set<std::string> named;
  for (size_t i = 0; i < rb.files.size(); ++i) {
    const script::TFileRec& f = rb.files[i];
    if (f.ResName.empty() || !named.insert(f.ResName).second) continue;
    if (misplaced && rb.files[*misplaced].ResName == f.ResName) {
      StoreItem it;
      it.resName = f.ResName;
      it.file = Shown(f.DstName);
      it.packed = f.Packed;
      it.problem = "a solid block whose line '" + Shown(rb.files[*misplaced].DstName) +
                   "' is apart from the others, out of their order or not lzma: the installer "
                   "refuses it";
      rb.damaged.insert(f.ResName);
      rb.problems = true;
      rb.items.push_back(std::move(it));
      continue;
    }
    if (auto run = rb.runs.find(i); run != rb.runs.end()) {
      auto p = rb.view.payloads.find(f.ResName);
      StoreItem block;
      block.resName = f.ResName;
      block.file = "(solid block)";
      block.packed = f.Packed;
      block.readBack = p->second;
      block.solidFiles = static_cast<int>(run->second.end - run->second.first);
      MemberCheck check(rb.files, run->second);
      std::vector<uint64_t> sizes(block.solidFiles);
      check.onWrite = [&](size_t k, const uint8_t*, size_t n) {
        if (k < sizes.size()) sizes[k] += n;
      };
      copy::SolidSplitter splitter(check);
      Releasing used(rb, block.readBack);
      lzw::DecodeReport report;
      if (reader.ReadSolid({block.readBack.data(), block.readBack.size()}, nullptr, splitter,
                           report, &used) != copy::PayloadFault::None)
        check.Problem(SolidDamage(report, splitter));
      if (!check.problem.empty()) {
        block.problem = check.problem + ": the installer refuses it";
        rb.damaged.insert(f.ResName);
        rb.problems = true;
      }
      for (size_t k = 0; k < sizes.size(); ++k) {
        block.original += sizes[k];
        block.memberRows.push_back({Shown(rb.files[run->second.first + k].DstName), sizes[k]});
      }
      rb.items.push_back(std::move(block));
      continue;
    }
    StoreItem it;
    it.resName = f.ResName;
    it.file = Shown(f.DstName);
    it.packed = f.Packed;
    auto p = rb.view.payloads.find(f.ResName);
    if (p == rb.view.payloads.end()) {
      it.problem = "missing: the installer stops here with an error";
      rb.problems = true;
      rb.items.push_back(it);
      continue;
    }
    it.readBack = p->second;
    // Decoded only to be counted: nothing of the output is kept.
    if (f.Packed != script::Packing::Stored) {
      CountSink count;
      Releasing used(rb, it.readBack);
      lzw::DecodeReport report;
      if (reader.Read({it.readBack.data(), it.readBack.size()}, f.Packed, nullptr, count, report,
                      &used) != copy::PayloadFault::None) {
        it.problem = "damaged at byte " + std::to_string(report.offset) + ": " + report.problem;
        rb.damaged.insert(f.ResName);
        rb.problems = true;
      }
      it.original = count.bytes();
    } else {
      it.original = it.readBack.size();
    }
    rb.items.push_back(std::move(it));
  }
  for (const auto& p : rb.view.payloads) {
    if (named.count(p.first)) continue;
    StoreItem it;
    it.resName = p.first;
    it.file = "-";
    it.original = p.second.size();
    it.readBack = p.second;
    it.problem = "unused: no file line names it";
    rb.items.push_back(std::move(it));
  }
  for (const auto& [name, size] : rb.view.foreign) {
    StoreItem it;
    it.shownName = name;
    it.file = "-";
    it.original = size;
    it.stored.resize(0);
    it.problem = "a name that is no whole UTF-16: no file line can name it";
    rb.items.push_back(std::move(it));
  }
  return rb;
}

// A destination name's parts as Windows resolves them below the
// destination folder: either separator, runs of them as one, "." dropped.
// Empty when a part climbs out ("..").
std::vector<std::string> Parts(const std::string& backslashPath) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= backslashPath.size(); ++i) {
    if (i < backslashPath.size() && backslashPath[i] != '\\' && backslashPath[i] != '/') continue;
    std::string part = backslashPath.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return {};
    parts.push_back(part);
  }
  return parts;
}

// The table of digests with its names as the store's: UTF-8. A name that
// is no UTF-8 was written by a packager of before UTF-8 scripts, in the
// script's CP1251.
std::optional<std::map<std::string, copy::Digest>> DigestsAsNamed(const std::string& text) {
  auto table = copy::ParseDigests(text);
  if (!table) return table;
  std::map<std::string, copy::Digest> named;
  for (const auto& [name, digest] : *table)
    if (!named.emplace(IsUtf8(name) ? name : script::Cp1251ToUtf8(name), digest).second)
      return std::nullopt;  // two lines for one payload
  return named;
}

std::string Hex(uint32_t crc) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(crc));
  return buf;
}

// The table of digests beside the payloads it describes, in the payload
// table's order, then the lines that name no payload. What the installer
// would refuse is a problem even unverified: a table it cannot read stops
// it before the first file, a payload without a line stops it at that
// file. A line naming no payload stops nothing, but a table that does not
// fit its store has been tampered with or mixed up. `verify` recomputes
// every payload's CRC and size, and fails an installer without a table,
// whose payloads nothing can vouch for. True when there is a problem.
bool PrintDigests(const ReadBack& rb, bool verify) {
  const StoreView& view = rb.view;
  std::printf("\ndigests:");
  if (!view.hasDigests) {
    std::printf(" none: the installer carries no table of digests (%s) and installs its payloads "
                "unchecked\n", copy::kDigestResource);
    if (verify) std::printf("verify: failed: there is nothing to check the payloads against\n");
    return verify;
  }
  const auto table = DigestsAsNamed(view.digests);
  if (!table) {
    std::printf(" the table of digests (%s, %zu bytes) cannot be read: the installer stops before "
                "it copies any file\n", copy::kDigestResource, view.digests.size());
    if (verify) std::printf("verify: failed: the table of digests cannot be read\n");
    return true;
  }
  std::printf(
      " a table of %zu (%s): CRC-32 and size of each payload as stored, and the date "
      "the installed file gets (UTC; none: the date of installing)\n",
      table->size(), copy::kDigestResource);

  struct Row {
    std::string name, crc, size, date, note;
  };
  auto dateOf = [](const copy::Digest& d) {
    return d.modified ? copy::FormatUtcDate(*d.modified) : std::string("-");
  };
  std::vector<Row> rows;
  int problems = 0;
  std::set<std::string> described;
  for (const StoreItem& it : rb.items) {
    auto p = view.payloads.find(it.resName);
    if (it.resName.empty() || p == view.payloads.end()) continue;  // missing or foreign: told above
    described.insert(it.resName);
    Row row{Shown(it.resName), "-", "-", "-", ""};
    auto d = table->find(it.resName);
    if (d == table->end()) {
      row.note = "no digest line: the installer refuses this file";
      ++problems;
    } else {
      const copy::Digest& want = d->second;
      row.crc = Hex(want.crc);
      row.size = std::to_string(want.size);
      row.date = dateOf(want);
      if (verify) {
        // Summed a piece at a time, each let go once summed.
        copy::Crc32 sum;
        for (size_t at = 0; at < p->second.size(); at += copy::kDigestPiece) {
          const pe::ByteView piece{p->second.data() + at,
                                   std::min(copy::kDigestPiece, p->second.size() - at)};
          sum.Update(piece.data(), piece.size());
          Release(rb, piece);
        }
        const uint32_t have = sum.value();
        if (have == want.crc && p->second.size() == want.size) {
          row.note = "ok";
        } else {
          row.note = "damaged: want crc " + Hex(want.crc) + ", " + std::to_string(want.size) +
                     " bytes; have crc " + Hex(have) + ", " + std::to_string(p->second.size()) +
                     " bytes";
          ++problems;
        }
      }
    }
    rows.push_back(std::move(row));
  }
  for (const auto& [name, want] : *table) {
    if (described.count(name)) continue;
    rows.push_back(
        {Shown(name), Hex(want.crc), std::to_string(want.size), dateOf(want), "names no payload"});
    ++problems;
  }

  size_t wRes = 8;
  for (const Row& r : rows) wRes = std::max(wRes, DisplayWidth(r.name));
  std::printf("%s  %-8s  %10s  %-20s\n", PadRight("resource", wRes).c_str(), "crc-32", "stored",
              "date");
  for (const Row& r : rows)
    std::printf("%s  %-8s  %10s  %-20s%s%s\n", PadRight(r.name, wRes).c_str(), r.crc.c_str(),
                r.size.c_str(), r.date.c_str(), r.note.empty() ? "" : "  ", r.note.c_str());
  if (verify) {
    if (problems) std::printf("verify: failed: %d problem(s)\n", problems);
    else std::printf("verify: all %zu payload(s) match their digests\n", described.size());
  }
  return problems > 0;
}

}  // namespace

int CmdList(const Args& args) {
  std::vector<std::string> paths;
  bool verify = false;
  for (const std::string& a : args) {
    if (a == "--verify") verify = true;
    else paths.push_back(a);
  }
  if (paths.size() != 1) throw UsageError();
  ReadBack rb = Read(paths[0]);
  PrintScriptPages(rb.view.script, false);
  std::printf("\npayloads:\n");
  PrintStoreTable(rb.items, stdout);
  const bool digestProblems = PrintDigests(rb, verify);
  return rb.problems || digestProblems ? 1 : 0;
}

namespace {

// The destination as Windows' file functions take it: up to its first
// NUL, where the wide string the installer hands them ends.
std::string OnDisk(const std::string& dstName) { return dstName.substr(0, dstName.find('\0')); }

// A part of a path as Windows compares it: a stream's name after a colon
// (":stream", "::$DATA") still names the file before it, and the rest is
// folded as Windows folds it. Empty when nothing names a file.
std::string PartKey(const std::string& part) { return WindowsFold(part.substr(0, part.find(':'))); }

// The file the installer writes for each entry, as Windows tells files
// apart: the key of its path, or empty for a destination extract refuses.
std::string DiskKey(const std::vector<std::string>& parts) {
  std::string key;
  for (const std::string& p : parts) {
    const std::string k = PartKey(p);
    if (k.empty()) return {};
    key += "\\" + k;
  }
  return key;
}

std::string FaultText(copy::PayloadFault fault, const lzw::DecodeReport& report,
                      const std::string& resName) {
  switch (fault) {
    case copy::PayloadFault::None: break;
    case copy::PayloadFault::DigestMismatch:
      return "resource " + Shown(resName) +
             " does not match its digest: the installer refuses it; not written";
    case copy::PayloadFault::Damaged:
      return "resource " + Shown(resName) + " is damaged at byte " + std::to_string(report.offset) +
             ": the installer refuses it; not written";
    case copy::PayloadFault::OutOfMemory:
      return "not enough memory to decode resource " + Shown(resName) + "; not written";
  }
  return {};
}

}  // namespace

int CmdExtract(const Args& args) {
  std::vector<std::string> paths;
  bool force = false;
  for (const std::string& a : args) {
    if (a == "--force") force = true;
    else paths.push_back(a);
  }
  if (paths.size() != 2) throw UsageError();
  ReadBack rb = Read(paths[0]);
  const std::string& dir = paths[1];
  // Each payload is checked against its line as the installer checks it,
  // and each file gets the date its line records. A table the installer
  // cannot read stops it before its first file: extract writes none.
  std::optional<std::map<std::string, copy::Digest>> digests;
  if (rb.view.hasDigests) {
    digests = DigestsAsNamed(rb.view.digests);
    if (!digests)
      throw ToolError(std::string("the table of digests (") + copy::kDigestResource +
                      ") cannot be read: the installer stops before it copies any file; "
                      "nothing is written");
  }

  // Where each entry lands, as Windows names files: two entries on one
  // file are both refused (one would be lost), unless they are the same
  // line twice, which writes the same bytes twice.
  struct Planned {
    const script::TFileRec* f;
    std::vector<std::string> parts;
    std::string key;
  };
  std::vector<Planned> planned;
  std::map<std::string, std::vector<size_t>> byKey;
  for (const script::TFileRec& f : rb.files) {
    Planned pl{&f, Parts(OnDisk(f.DstName)), {}};
    if (!pl.parts.empty()) pl.key = DiskKey(pl.parts);
    if (!pl.key.empty()) byKey[pl.key].push_back(planned.size());
    planned.push_back(std::move(pl));
  }
  std::set<size_t> colliding, repeated;
  for (const auto& [key, members] : byKey) {
    if (members.size() < 2) continue;
    const script::TFileRec& first = *planned[members[0]].f;
    bool same = true;
    for (size_t m : members) {
      const script::TFileRec& g = *planned[m].f;
      same &= OnDisk(g.DstName) == OnDisk(first.DstName) && g.ResName == first.ResName &&
              g.Packed == first.Packed && !g.ResName.empty();
    }
    if (same) {
      repeated.insert(members.begin() + 1, members.end());
      continue;
    }
    std::string names;
    for (size_t m : members) {
      names += (names.empty() ? "'" : ", '") + Shown(planned[m].f->DstName) + "'";
      colliding.insert(m);
    }
    std::fprintf(stderr, "mkinstall extract: %s are one file for Windows: none of them is written\n",
                 names.c_str());
    rb.problems = true;
  }

  FolderWriter out(dir, force);
  copy::PayloadReader reader;
  int written = 0, skipped = 0;
  // In the copy engine's order, each file where the installer puts it;
  // nothing goes outside DIR, through a link, or over a file written
  // already under another spelling of its name.
  for (size_t i = 0; i < planned.size(); ++i) {
    const script::TFileRec& f = *planned[i].f;
    const std::vector<std::string>& parts = planned[i].parts;
    if (f.ResName.empty()) {
      ++skipped;
      continue;
    }
    if (auto run = rb.runs.find(i); run != rb.runs.end()) {
      const copy::SolidRun r = run->second;
      i = r.end - 1;
      if (rb.damaged.count(f.ResName)) continue;  // said with the payloads' problems
      const pe::ByteView stored = rb.view.payloads.at(f.ResName);
      // The block's digest first: its files are written as they are
      // decoded, so the whole is checked before the first is.
      if (digests) {
        auto d = digests->find(f.ResName);
        if (d == digests->end() || d->second.size != stored.size() ||
            d->second.crc != copy::Crc32Of(stored.data(), stored.size())) {
          std::fprintf(stderr, "mkinstall extract: %s\n",
                       Shown(FaultText(copy::PayloadFault::DigestMismatch, {}, f.ResName)).c_str());
          rb.problems = true;
          continue;
        }
      }
      // Each file waits in a spool until its CRC is known, then is written.
      Spool spool("");
      MemberCheck check(rb.files, r);
      check.onWrite = [&](size_t, const uint8_t* data, size_t n) { spool.Write(data, n); };
      check.onEnd = [&](size_t k, bool ok) {
        const size_t line = r.first + k;
        const uint64_t size = spool.size();
        if (!ok || colliding.count(line) || repeated.count(line)) {
          spool.Truncate(0);
          return;
        }
        if (planned[line].key.empty()) {
          std::fprintf(stderr, "mkinstall extract: refusing destination '%s'\n",
                       Shown(planned[line].f->DstName).c_str());
          rb.problems = true;
          spool.Truncate(0);
          return;
        }
        std::string shownPath = Shown(dir);
        for (const std::string& part : planned[line].parts) shownPath += "/" + Shown(part);
        try {
          out.Write(
              planned[line].parts,
              [&](const FolderWriter::Put& put) {
                spool.Read(0, size, [&](const uint8_t* d, size_t n) { put(d, n); });
              },
              check.Member(k).modified);
          std::printf("%10llu  %s\n", static_cast<unsigned long long>(size), shownPath.c_str());
          ++written;
        } catch (const ToolError& e) {
          std::fprintf(stderr, "mkinstall extract: %s\n", Shown(e.what()).c_str());
          rb.problems = true;
        }
        spool.Truncate(0);
      };
      copy::SolidSplitter splitter(check);
      Releasing used(rb, stored);
      lzw::DecodeReport report;
      if (reader.ReadSolid({stored.data(), stored.size()}, nullptr, splitter, report, &used) !=
          copy::PayloadFault::None)
        check.Problem(SolidDamage(report, splitter));
      if (!check.problem.empty()) {
        std::fprintf(stderr, "mkinstall extract: resource %s: %s: the installer refuses it\n",
                     Shown(f.ResName).c_str(), check.problem.c_str());
        rb.problems = true;
      }
      continue;
    }
    auto p = rb.view.payloads.find(f.ResName);
    if (p == rb.view.payloads.end() || rb.damaged.count(f.ResName) || colliding.count(i) ||
        repeated.count(i))
      continue;
    if (planned[i].key.empty()) {
      std::fprintf(stderr, "mkinstall extract: refusing destination '%s'\n", Shown(f.DstName).c_str());
      rb.problems = true;
      continue;
    }
    const copy::Payload payload{p->second.data(), p->second.size()};
    const copy::Digest* want = nullptr;
    if (digests) {
      auto d = digests->find(f.ResName);
      if (d == digests->end()) {
        std::fprintf(stderr, "mkinstall extract: resource %s has no digest line: the installer "
                             "refuses it; not written\n", Shown(f.ResName).c_str());
        rb.problems = true;
        continue;
      }
      want = &d->second;
    }
    uint64_t size = 0;
    std::string shownPath = Shown(dir);
    for (const std::string& part : parts) shownPath += "/" + Shown(part);
    try {
      if (!copy::SizeFits(payload, want))
        throw ToolError(FaultText(copy::PayloadFault::DigestMismatch, {}, f.ResName));
      out.Write(
          parts,
          [&](const FolderWriter::Put& put) {
            // Checked and decoded straight into the file, as the
            // installer does; a fault leaves no file behind.
            PutSink sink([&](const void* data, size_t n) {
              put(data, n);
              size += n;
            });
            Releasing used(rb, p->second);
            lzw::DecodeReport report;
            const copy::PayloadFault fault = reader.Read(payload, f.Packed, want, sink, report, &used);
            if (fault != copy::PayloadFault::None) throw ToolError(FaultText(fault, report, f.ResName));
          },
          want ? want->modified : std::optional<int64_t>());
    } catch (const ToolError& e) {
      std::fprintf(stderr, "mkinstall extract: %s\n", Shown(e.what()).c_str());
      rb.problems = true;
      continue;
    }
    std::printf("%10llu  %s\n", static_cast<unsigned long long>(size), shownPath.c_str());
    ++written;
  }
  for (const StoreItem& it : rb.items)
    if (!it.problem.empty())
      std::fprintf(stderr, "mkinstall extract: %s: %s\n", Shown(it.resName).c_str(),
                   it.problem.c_str());
  std::printf("%d file(s) written to %s", written, Shown(dir).c_str());
  if (skipped) std::printf("; %d read from the source folder at install time", skipped);
  std::printf("\n");
  return rb.problems ? 1 : 0;
}

}  // namespace tools
