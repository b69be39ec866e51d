// mkinstall list and extract: an installer read back on Linux, its script's
// pages and its payloads decoded as the installer would install them.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "commands.h"
#include "copy/digest.h"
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
  StoreView view;
  std::vector<StoreItem> items;  // one per resource named, then the unused
  std::vector<script::TFileRec> files;
  std::set<std::string> damaged;  // resource names
  bool problems = false;
};

ReadBack Read(const std::string& path) {
  ReadBack rb;
  pe::Image image(ReadAll(path));
  rb.view = ReadStore(image);
  if (!rb.view.hasScript) throw ToolError("'" + path + "' holds no script resource RULES");
  rb.files = WalkScript(script::DecodeScript(rb.view.script).text).FileList;
  std::set<std::string> named;
  for (const script::TFileRec& f : rb.files) {
    if (f.ResName.empty() || !named.insert(f.ResName).second) continue;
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
    it.stored = p->second;
    // Decoded only to be counted: nothing of the output is kept.
    if (f.Packed != script::Packing::Stored) {
      CountSink count;
      lzw::DecodeReport report;
      DecodePayload(it.stored.data(), it.stored.size(), f.Packed, count, &report);
      if (!report.wellFormed) {
        it.problem = "damaged at byte " + std::to_string(report.offset) + ": " + report.problem;
        rb.damaged.insert(f.ResName);
        rb.problems = true;
      }
      it.original = count.bytes();
    } else {
      it.original = it.stored.size();
    }
    rb.items.push_back(std::move(it));
  }
  for (const auto& p : rb.view.payloads) {
    if (named.count(p.first)) continue;
    StoreItem it;
    it.resName = p.first;
    it.file = "-";
    it.original = p.second.size();
    it.stored = p.second;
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

// The path Windows would see: each part folded.
std::string WindowsPathFold(const std::vector<std::string>& parts) {
  std::string key;
  for (const std::string& p : parts) key += "\\" + WindowsFold(p);
  return key;
}

// The table of digests with its names as the store's: UTF-8. A name that
// is no UTF-8 was written by a packager of before UTF-8 scripts, in the
// script's CP1251.
std::optional<std::map<std::string, copy::Digest>> DigestsAsNamed(const std::string& text) {
  auto table = copy::ParseDigests(text);
  if (!table) return table;
  std::map<std::string, copy::Digest> named;
  for (const auto& [name, digest] : *table)
    named[IsUtf8(name) ? name : script::Cp1251ToUtf8(name)] = digest;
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
        const uint32_t have = copy::Crc32Of(p->second.data(), p->second.size());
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
  // Each file gets the date its digest line records, as the installer
  // gives it; a table that cannot be read gives none (list says so).
  std::optional<std::map<std::string, copy::Digest>> digests;
  if (rb.view.hasDigests) digests = copy::ParseDigests(rb.view.digests);
  FolderWriter out(dir, force);
  int written = 0, skipped = 0;
  std::map<std::string, std::string> taken;  // Windows' view of a name -> the name
  // In the copy engine's order, each file where the installer puts it;
  // nothing goes outside DIR, through a link, or over a file written
  // already under another spelling of its name.
  for (const script::TFileRec& f : rb.files) {
    if (f.ResName.empty()) {
      ++skipped;
      continue;
    }
    auto p = rb.view.payloads.find(f.ResName);
    if (p == rb.view.payloads.end() || rb.damaged.count(f.ResName)) continue;
    std::vector<std::string> parts = Parts(f.DstName);
    if (parts.empty()) {
      std::fprintf(stderr, "mkinstall extract: refusing destination '%s'\n", Shown(f.DstName).c_str());
      rb.problems = true;
      continue;
    }
    auto [known, fresh] = taken.emplace(WindowsPathFold(parts), f.DstName);
    if (!fresh) {
      std::fprintf(stderr, "mkinstall extract: '%s' and '%s' are one file for Windows: the second is "
                           "not written\n", Shown(known->second).c_str(), Shown(f.DstName).c_str());
      rb.problems = true;
      continue;
    }
    uint64_t size = p->second.size();
    std::string shownPath = Shown(dir);
    for (const std::string& part : parts) shownPath += "/" + Shown(part);
    std::optional<int64_t> modified;
    if (digests) {
      auto d = digests->find(f.ResName);
      if (d != digests->end()) modified = d->second.modified;
    }
    try {
      out.Write(
          parts,
          [&](const FolderWriter::Put& put) {
            if (f.Packed == script::Packing::Stored) return put(p->second.data(), p->second.size());
            // Decoded straight into the file, as the installer does.
            PutSink sink(put);
            size = DecodePayload(p->second.data(), p->second.size(), f.Packed, sink, nullptr);
          },
          modified);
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
