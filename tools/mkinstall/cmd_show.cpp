// mkinstall show: walks a script as the wizard does and prints each page,
// so an author sees what users will see without running Windows code.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "display_width.h"
#include "io.h"
#include "json.h"
#include "pack_script.h"
#include "payload_codec.h"
#include "script/interpreter.h"
#include "script/script_encoding.h"
#include "script_walk.h"
#include "shown.h"
#include "wizard/report.h"
#include "wizard/texts.h"

namespace tools {
namespace {

// A field of the script (decoded, UTF-8) as a JSON string.
std::string ScriptFieldJson(const std::string& utf8) { return JsonString(utf8); }

std::string Default(std::optional<bool> d) { return d ? (*d ? "y" : "n") : ""; }

void PrintJson(const WalkStep& s) {
  const script::InstallState& st = s.state;
  std::printf("{\"call\":%d,\"page\":\"%s\",\"rule_line\":%d,\"rule_block\":%s,\"info\":",
              s.call, script::PageKindName(s.page), static_cast<int>(st.RuleLine),
              ScriptFieldJson(script::BlockMarker(st.RuleBlock)).c_str());
  // Written as it is escaped: the page's text may be as long as the script.
  WriteJsonString(st.InfoText, stdout);
  std::printf(
      ",\"src\":%s,\"dst\":%s,\"link_default\":%s,\"link_target\":%s,"
      "\"start_default\":%s,\"start_cmd\":%s,\"files\":[",
      ScriptFieldJson(st.SrcDir).c_str(), ScriptFieldJson(st.DstDir).c_str(),
      ScriptFieldJson(Default(st.LinkDefault)).c_str(), ScriptFieldJson(st.LinkTarget).c_str(),
      ScriptFieldJson(Default(st.StartDefault)).c_str(), ScriptFieldJson(st.StartCmd).c_str());
  bool first = true;
  s.files->ForEach(st.RuleText, [&first](const WalkedEntry& e) {
    const script::TFileRec& f = e.rec;
    // "packed" answers whether at all, as it did before there were two
    // methods; "method" says which.
    std::printf("%s{\"src\":%s,\"dst\":%s,\"res\":%s,\"packed\":%s,\"method\":%s}",
                first ? "" : ",", ScriptFieldJson(f.SrcName).c_str(), ScriptFieldJson(f.DstName).c_str(),
                ScriptFieldJson(f.ResName).c_str(),
                ScriptFieldJson(f.Packed == script::Packing::Stored ? "n" : "y").c_str(),
                JsonString(MethodName(f.Packed)).c_str());
    first = false;
  });
  std::printf("],\"product\":");
  if (const auto& p = st.Product)
    std::printf(
        "{\"name\":%s,\"version\":%s,\"publisher\":%s,\"icon\":%s,\"picture\":%s,"
        "\"uninstall\":%s}",
        ScriptFieldJson(p->Name).c_str(), ScriptFieldJson(p->Version).c_str(),
        ScriptFieldJson(p->Publisher).c_str(), ScriptFieldJson(p->Icon).c_str(),
        ScriptFieldJson(p->Picture).c_str(), p->Uninstall ? "true" : "false");
  else
    std::printf("null");
  std::printf("}\n");
}

// The product block, which opens no page of its own: said once, before
// the page after it.
void PrintProduct(const script::ProductInfo& p) {
  auto orNone = [](const std::string& v, const char* none) {
    return v.empty() ? std::string(none) : Shown(v);
  };
  std::printf("product (no page of its own):\n");
  std::printf("  name:       %s\n", orNone(p.Name, "(none)").c_str());
  std::printf("  version:    %s\n", orNone(p.Version, "(none)").c_str());
  std::printf("  publisher:  %s\n", orNone(p.Publisher, "(none)").c_str());
  std::printf("  icon:       %s\n", orNone(p.Icon, "the installer's own").c_str());
  std::printf("  picture:    %s\n", orNone(p.Picture, "the installer's own").c_str());
  std::printf("  uninstall:  %s\n", p.Uninstall ? "y" : "n");
}

std::string YesNo(std::optional<bool> d) { return d.value_or(false) ? "ticked" : "unticked"; }

void PrintText(const std::string& text) {
  const std::string& rest = text;
  if (rest.empty()) {
    std::printf("  text: (empty)\n");
    return;
  }
  std::printf("  text:\n");
  size_t p = 0;
  for (;;) {
    size_t e = rest.find("\r\n", p);
    std::printf("    | %s\n", Shown(rest.substr(p, e == std::string::npos ? e : e - p)).c_str());
    if (e == std::string::npos) break;
    p = e + 2;
  }
}

void PrintFiles(const WalkStep& s) {
  const script::InstallState& st = s.state;
  std::printf("  files (%zu, copied on Next, in this order):\n", s.files->size());
  if (!s.files->size()) return;
  // Read twice, for the width and for the lines, rather than held.
  size_t w = 11;
  s.files->ForEach(st.RuleText, [&w](const WalkedEntry& e) {
    w = std::max(w, DisplayWidth(Shown(e.rec.DstName)));
  });
  // Consecutive lzma lines naming one resource: a solid block, which
  // build --solid packs as one stream (k of n says where a file is in it).
  // A run's length is read ahead where it begins.
  int n = 0;
  size_t k = 0, of = 0;
  script::TFileRec head;
  WalkedFiles::Cursor c(*s.files, st.RuleText);
  for (WalkedEntry e; c.Next(e);) {
    const script::TFileRec& f = e.rec;
    if (k < of) {
      ++k;
    } else {
      head = f;
      k = 1;
      of = 1 + RunGoesOnFor(c, head);
    }
    std::string from = f.ResName.empty()
                           ? "file " + Shown(SourcePath(st, f))
                           : "resource " + Shown(f.ResName);
    if (of >= 2)
      from += " (solid block with --solid: " + std::to_string(k) + " of " + std::to_string(of) + ")";
    std::printf("    %3d  %s  %-4s  %s\n", ++n, PadRight(Shown(f.DstName), w).c_str(),
                MethodName(f.Packed), from.c_str());
  }
}

void PrintPage(const WalkStep& s) {
  const script::InstallState& st = s.state;
  std::printf("call %d: ", s.call);
  switch (s.page) {
    case script::PageKind::Destination:
      std::printf("destination page (lines %d-%d)\n", s.firstLine, st.RuleLine - 1);
      PrintText(st.InfoText);
      std::printf("  source folder:      %s\n", Shown(st.SrcDir).c_str());
      std::printf("  destination folder: %s (the user may change it)\n", Shown(st.DstDir).c_str());
      if (st.LinkTarget.empty())
        std::printf("  desktop shortcut:   none (option unticked and disabled)\n");
      else
        std::printf("  desktop shortcut:   to <destination>%s (option %s)\n",
                    Shown(st.LinkTarget).c_str(), YesNo(st.LinkDefault).c_str());
      PrintFiles(s);
      break;
    case script::PageKind::Start:
      std::printf("start page (lines %d-%d)\n", s.firstLine, st.RuleLine - 1);
      PrintText(st.InfoText);
      std::printf("  program: %s (option %s)\n",
                  st.StartCmd.empty() ? "(none)" : Shown(st.StartCmd).c_str(),
                  YesNo(st.StartDefault).c_str());
      break;
    case script::PageKind::Closing:
      std::printf("closing page\n");
      PrintText(wizard::kClosingText);
      break;
    case script::PageKind::None:
      if (st.RuleBlock == script::PageKind::None)
        std::printf("no page: line %d is no block marker; Next does nothing\n", st.RuleLine - 1);
      else
        std::printf("no page: line %d is no block marker; the previous page stays and "
                    "Next repeats its action\n", st.RuleLine - 1);
      break;
  }
}

// How a deployment tool runs the same pages without a person.
void PrintSwitches() {
  std::printf(
      "unattended: setup.exe /S [/LOG=FILE] [/D=FOLDER]\n"
      "  /S         no window and no message box: Next on each page above, with what\n"
      "             the page shows by default (folder, shortcut and start options)\n"
      "  /D=FOLDER  every destination page's folder instead of the script's; the rest\n"
      "             of the line, blanks allowed, up to another switch\n"
      "  /LOG=FILE  appends a line per action (page, file and size, shortcut, program\n"
      "             and its exit code, error) to FILE, in UTF-8\n"
      "  (/D= and /LOG= also work with the window; an unknown switch runs nothing)\n"
      "  exit codes:\n");
  for (const wizard::ExitCodeMeaning& m : wizard::kExitCodeMeanings)
    std::printf("    %d  %s\n", static_cast<int>(m.code), m.meaning);
}

}  // namespace

int CmdShow(const Args& args) {
  bool json = false;
  std::string path;
  for (const std::string& a : args) {
    if (a == "--json") json = true;
    else if (path.empty()) path = a;
    else path = "";
  }
  if (path.empty() || args.size() > 2) throw UsageError();
  std::optional<ScriptFile> script;
  try {
    script.emplace(path);
  } catch (const ToolError& e) {
    std::fprintf(stderr, "mkinstall show: %s\n", e.what());
    return 2;
  }
  PrintScriptPages(script->bytes(), json, [&script](size_t at) { script->ReadPast(at); });
  return 0;
}

void PrintScriptPages(std::string_view stored, bool json,
                      const std::function<void(size_t offset)>& readPast) {
  // The walk holds the decoded text alone: the stored form is let go as
  // it is decoded.
  std::string decoded = DecodeInPieces(stored, readPast).text;
  bool productShown = false;
  WalkedFiles files;
  WalkScript(
      std::move(decoded),
      [json, &productShown](const WalkStep& s) {
        if (json) return PrintJson(s);
        if (s.state.Product && !productShown) {
          PrintProduct(*s.state.Product);
          productShown = true;
        }
        PrintPage(s);
      },
      nullptr, &files);
  if (!json) PrintSwitches();
}

}  // namespace tools
