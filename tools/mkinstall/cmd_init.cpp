// mkinstall init: the script for a folder of files, written so that
// nobody types hundreds of file lines by hand. Every file goes in as a
// resource of its own; a name Windows cannot carry is left out and said,
// never bent into another name, so what the installer puts on disk is the
// folder as it is. The script is CP1251, the format's own code page, when
// every name and word fits it, and UTF-8 with its mark otherwise.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "commands.h"
#include "io.h"
#include "lzma_pack.h"
#include "payload_codec.h"
#include "product.h"
#include "resource_names.h"
#include "script/interpreter.h"
#include "script/script_encoding.h"
#include "script/text_case.h"
#include "script/variables.h"
#include "shown.h"
#include "text_codec.h"
#include "windows_names.h"

namespace tools {
namespace {

// Windows' MAX_PATH less the terminating NUL: the installer's calls take
// no longer path.
constexpr size_t kWindowsPathMax = 259;

struct InitArgs {
  std::string dir, name, dst, out = "-";
  std::string version = "1.0", publisher;
  bool hasName = false, hasDst = false;
  // Every file in one solid block, packed with lzma (build --solid).
  bool solid = false;
  // Empty: per file, the smallest of the three.
  std::optional<script::Packing> method;
};

// False on a usage error.
bool ParseArgs(const Args& args, InitArgs& a) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    auto value = [&](std::string& dst) { return TakeValue(args, i, dst); };
    if (s == "--name") { if (!value(a.name)) return false; a.hasName = true; }
    else if (s == "--dst") { if (!value(a.dst)) return false; a.hasDst = true; }
    else if (s == "-o") { if (!value(a.out)) return false;
    } else if (s == "--version") {
      if (!value(a.version)) return false;
    } else if (s == "--publisher") {
      if (!value(a.publisher)) return false;
    } else if (s == "--method") {
      std::string name;
      script::Packing m;
      if (!value(name) || !ParseMethod(name, m)) return false;
      a.method = m;
    } else if (s == "--solid") {
      a.solid = true;
    } else if (s.size() > 1 && s[0] == '-')
      return false;
    else if (a.dir.empty()) a.dir = s;
    else return false;
  }
  // A solid block is one LZMA stream: no other method goes with it.
  if (a.solid && a.method && *a.method != script::Packing::Lzma) return false;
  return !a.dir.empty();
}

void Say(const std::string& text) { std::fprintf(stderr, "mkinstall init: %s\n", text.c_str()); }

std::string Lower(std::string s) {
  script::LowerInPlace(s);
  return s;
}

// One line of text for the script from the command line: UTF-8 and
// without control characters, which would break the line in two.
bool ScriptText(const std::string& utf8, const char* what) {
  if (utf8.empty()) {
    Say(std::string(what) + " is empty");
    return false;
  }
  if (!IsUtf8(utf8)) {
    Say(std::string(what) + " '" + Shown(utf8) + "' is not UTF-8, so nothing says what it means");
    return false;
  }
  for (unsigned char c : utf8) {
    if (c < 0x20 || c == 0x7F) {
      Say(std::string(what) + " '" + Shown(utf8) + "' holds a control character");
      return false;
    }
  }
  return true;
}

// The installer makes the folder with no help from the shell: a relative
// one fails on the user's machine, so it is refused here.
std::string FolderProblem(const std::string& utf8) {
  const bool drive = utf8.size() >= 3 && std::isalpha(static_cast<unsigned char>(utf8[0])) &&
                     utf8[1] == ':' && utf8[2] == '\\';
  const bool unc = utf8.compare(0, 2, "\\\\") == 0;
  // A folder the installer finds by a variable, %LOCALAPPDATA%\Programs\App.
  const size_t close = utf8[0] == '%' ? utf8.find('%', 1) : std::string::npos;
  const bool variable = close != std::string::npos && close > 1 &&
                        (close + 1 == utf8.size() || utf8[close + 1] == '\\');
  if (variable && !script::IsStandardVariable(utf8.substr(1, close - 1)))
    return "begins with '" + utf8.substr(0, close + 1) + "', no variable Windows sets";
  if (!drive && !unc && !variable)
    return "is no full Windows path (such as c:\\prog\\ or %LOCALAPPDATA%\\Programs\\prog\\)";
  if (utf8.front() == ' ' || utf8.back() == ' ') return "begins or ends with a blank";
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if ((c == ':' && i != 1) || std::strchr("<>\"|?*/", c))
      return std::string("holds '") + c + "', which Windows forbids in names";
  }
  return {};
}

struct File {
  std::string rel;      // below DIR, '/' between parts: the host's path, and the order
  std::string source;   // '\' between parts: the script's source name
  std::string subPath;  // "\a\b\" as the installer makes it (lower case); empty at the top
  std::string name;     // the file's own name
};

// Why a name found in the folder cannot go into the script; empty when it
// can. Any character can: the script is UTF-8 where CP1251 lacks one.
std::string WhyNameLeftOut(const std::string& utf8, bool atTop) {
  if (!IsUtf8(utf8)) return "a name that is not UTF-8, so nothing says what it means";
  if (std::string why = WindowsNameProblem(utf8); !why.empty()) return why;
  // Only a name at the top begins a line of the file list, and the list
  // reads a line by its first character: it trims a blank, skips a
  // comment and ends at a header or a block marker.
  if (!atTop) return {};
  if (utf8[0] == ' ') return "a leading blank, which the script trims away";
  if (utf8[0] == '#') return "a line beginning with '#' is a comment to the script";
  if (utf8[0] == '!' || utf8[0] == '<')
    return std::string("a line beginning with '") + utf8[0] + "' ends the script's list of files";
  return {};
}

// Finds the files below the root without following a link, leaving out
// (and saying) every name the script or Windows could not carry.
class Walker {
 public:
  Walker(const std::string& root, const std::string& dst, const struct stat* script)
      : root_(root), dst_(dst), script_(script) {}

  int leftOut = 0;

  // Every file to list, in byte order of their paths, so one folder
  // always gives the same script.
  std::vector<File> Walk() {
    Folder("", "", "");
    std::sort(files_.begin(), files_.end(),
              [](const File& x, const File& y) { return x.rel < y.rel; });
    return std::move(files_);
  }

  void LeaveOut(const std::string& shown, const std::string& why, bool folder = false) {
    Say("left out '" + shown + "'" + (folder ? " and all it holds" : "") + ": " + why);
    ++leftOut;
  }

  std::string Host(const std::string& rel) const {
    if (rel.empty()) return root_;
    return root_.back() == '/' ? root_ + rel : root_ + "/" + rel;
  }

 private:
  void Folder(const std::string& rel, const std::string& source, const std::string& subPath) {
    std::vector<std::string> names;
    if (!ReadNames(rel, names)) return;
    std::map<std::string, std::string> seen;  // Windows' fold -> the name taken
    for (const std::string& name : names) Entry(rel, source, subPath, name, seen);
  }

  // The names in a folder in byte order; false when it cannot be read,
  // which leaves it out.
  bool ReadNames(const std::string& rel, std::vector<std::string>& names) {
    DIR* d = opendir(Host(rel).c_str());
    if (!d) {
      LeaveOut(Shown(rel) + "/", std::string("cannot read it: ") + std::strerror(errno), true);
      return false;
    }
    while (const dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    if (names.empty()) {
      if (rel.empty())
        Say("note: '" + Shown(root_) + "' holds no files: the script installs nothing");
      else
        Say("note: '" + Shown(rel) + "/' is an empty folder: it installs nothing");
    }
    return true;
  }

  // One name in a folder: listed (a folder with all it holds), or left
  // out with the reason.
  void Entry(const std::string& rel, const std::string& source, const std::string& subPath,
             const std::string& name, std::map<std::string, std::string>& seen) {
    const std::string childRel = rel.empty() ? name : rel + "/" + name;
    struct stat st;
    if (lstat(Host(childRel).c_str(), &st) != 0) {
      LeaveOut(Shown(childRel), std::strerror(errno));
      return;
    }
    const bool folder = S_ISDIR(st.st_mode);
    const std::string shown = Shown(childRel) + (folder ? "/" : "");
    if (SkippedForItsKind(st, shown)) return;
    if (const std::string why = WhyNameLeftOut(name, rel.empty()); !why.empty()) {
      LeaveOut(shown, why, folder);
      return;
    }
    auto [known, fresh] = seen.emplace(WindowsFold(name), name);
    if (!fresh) {
      LeaveOut(shown,
               "Windows sees it as one with '" + Shown(known->second) + "', which is listed",
               folder);
      return;
    }
    const std::string childSource = source.empty() ? name : source + "\\" + name;
    if (folder)
      SubFolder(childRel, childSource, subPath, name, shown);
    else
      AddFile({childRel, childSource, subPath, name}, shown);
  }

  // A link, a special file or the script being written: said, and not
  // listed.
  bool SkippedForItsKind(const struct stat& st, const std::string& shown) {
    if (S_ISLNK(st.st_mode)) {
      LeaveOut(shown, "a symbolic link, which is not followed");
      return true;
    }
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
      LeaveOut(shown, "not a regular file");
      return true;
    }
    if (script_ && st.st_dev == script_->st_dev && st.st_ino == script_->st_ino) {
      Say("note: '" + shown + "' is the script being written: it is not listed");
      return true;
    }
    return false;
  }

  void SubFolder(const std::string& rel, const std::string& source, const std::string& subPath,
                 const std::string& name, const std::string& shown) {
    const std::string lower = Lower(name);
    // The installer lower-cases a destination sub-path: the script says
    // so, and so does this note, where it changes the name.
    if (lower != name)
      Say("note: '" + shown + "' installs as '" + Shown(lower) +
          "': the installer writes sub-folder names in lower case");
    Folder(rel, source, (subPath.empty() ? "\\" : subPath) + lower + "\\");
  }

  // Counted as Windows counts a path, in UTF-16 units.
  void AddFile(File file, const std::string& shown) {
    const size_t length = Utf16Length(dst_) + Utf16Length(file.source);
    if (length > kWindowsPathMax)
      Say("note: '" + shown + "' makes a path of " + std::to_string(length) + " characters in '" +
          Shown(dst_) + "', longer than Windows takes (" + std::to_string(kWindowsPathMax) +
          "); a shorter --dst helps");
    files_.push_back(std::move(file));
  }

  std::string root_;
  std::string dst_;  // for the length of the paths it makes
  const struct stat* script_;
  std::vector<File> files_;
};

bool IsExe(const std::string& name) {
  return name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".exe";
}

// DIR must be a folder this process can read before anything is said of
// what it holds. False: said why not.
bool IsReadableFolder(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) {
    Say("cannot read '" + Shown(dir) + "': " + std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    Say("'" + Shown(dir) + "' is not a folder");
    return false;
  }
  DIR* d = opendir(dir.c_str());
  if (!d) {
    Say("cannot read the folder '" + Shown(dir) + "': " + std::strerror(errno));
    return false;
  }
  closedir(d);
  return true;
}

// The words of the page: the program's name (the folder's own unless
// given) and the destination folder, ending with a backslash. False: said
// why they cannot go into the script.
bool PageWords(const InitArgs& a, std::string& name, std::string& dst) {
  std::string utf8Name = a.name;
  if (!a.hasName) {
    std::filesystem::path p = std::filesystem::absolute(a.dir).lexically_normal();
    if (!p.has_filename()) p = p.parent_path();
    utf8Name = p.filename().string();
    if (utf8Name.empty()) {
      Say("'" + Shown(a.dir) + "' has no name to name the program by: give --name");
      return false;
    }
  }
  if (!ScriptText(utf8Name, "the program's name")) return false;
  name = utf8Name;
  if (a.hasDst) {
    if (!ScriptText(a.dst, "the destination folder")) return false;
    dst = a.dst;
  } else {
    const std::string why = WindowsNameProblem(name);
    if (!why.empty()) {
      Say("the program's name '" + Shown(name) + "' makes no folder name (" + why +
          "): give --dst");
      return false;
    }
    dst = "c:\\" + name;
  }
  if (const std::string why = FolderProblem(dst); !why.empty()) {
    Say("the destination folder '" + Shown(dst) + "' " + why);
    return false;
  }
  if (dst.back() != '\\') dst += '\\';
  return true;
}

// The method a file goes in with: of those allowed, the one that stores it
// smallest, raw unless a method makes it smaller (an empty file has
// nothing to gain, and one that grows would make the packager warn). On a
// tie the simpler wins: LZW decodes faster than LZMA.
script::Packing ChooseMethod(const std::vector<unsigned char>& bytes,
                             std::optional<script::Packing> only) {
  script::Packing best = script::Packing::Stored;
  size_t smallest = bytes.size();
  for (script::Packing m : {script::Packing::Lzw, script::Packing::Lzma}) {
    if (bytes.empty() || (only && *only != m)) continue;
    // LZMA without the x86 filter: build, which may add it, only ever
    // stores less, and one packing of a program is half the time of two.
    const size_t size = m == script::Packing::Lzma ? LzmaPack(bytes.data(), bytes.size()).size()
                                                   : PackPayload(bytes.data(), bytes.size(), m).size();
    if (size < smallest) {
      best = m;
      smallest = size;
    }
  }
  return best;
}

std::string FileLine(const File& f, const std::string& resource, script::Packing method) {
  std::string entry = f.source;
  if (!f.subPath.empty()) entry += " | " + f.subPath;
  entry += " | r:" + resource;
  if (method != script::Packing::Stored) entry += std::string(" | ") + MethodName(method);
  return entry;
}

struct Script {
  std::string text;  // UTF-8, CR LF after every line
  int written = 0, lzma = 0, lzw = 0;
  const File* shortcut = nullptr;
};

// The one destination page. A file that cannot be read now is left out.
Script WriteScript(const InitArgs& a, const std::string& name, const std::string& dst,
                   const std::vector<File>& files, std::optional<script::Packing> method,
                   Walker& walker) {
  Script s;
  auto line = [&s](const std::string& t) { s.text += t + "\r\n"; };
  // The product the installer says it is for.
  line(script::kProductMarker);
  line("!name");
  line(name);
  line("!version");
  line(a.version);
  if (!a.publisher.empty()) {
    line("!publisher");
    line(a.publisher);
  }
  line("<end>");
  line("<cf>");
  line("!info");
  line("Установка программы \"" + name + "\"");
  line("Программа будет установлена в папку, указанную ниже.");
  line("!dst");
  line(dst);
  line("!files");
  ResourceNames resources;
  // One name for the whole page's block, which no file's name takes.
  const std::string block = a.solid ? resources.For("solid") : std::string();
  std::vector<const File*> exes;
  for (const File& f : files) {
    if (a.solid) {
      // Only whether it can be read: the block packs every file with lzma,
      // what does not shrink costing next to nothing inside the stream.
      if (access(walker.Host(f.rel).c_str(), R_OK) != 0) {
        walker.LeaveOut(Shown(f.rel), Shown(std::strerror(errno)));
        continue;
      }
    }
    std::vector<unsigned char> bytes;
    if (!a.solid) {
      try {
        bytes = ReadAll(walker.Host(f.rel));
      } catch (const ToolError& e) {
        walker.LeaveOut(Shown(f.rel), Shown(e.what()));
        continue;
      }
    }
    const script::Packing chosen = a.solid ? script::Packing::Lzma : ChooseMethod(bytes, method);
    line(FileLine(f, a.solid ? block : resources.For(f.source), chosen));
    ++s.written;
    s.lzma += chosen == script::Packing::Lzma;
    s.lzw += chosen == script::Packing::Lzw;
    if (f.subPath.empty() && IsExe(f.name)) exes.push_back(&f);
  }
  // A shortcut only where the program is plain to see: one program at the
  // top, and the user may still untick it.
  if (exes.size() == 1) {
    s.shortcut = exes[0];
    line("!ico");
    line("y|" + s.shortcut->name);
  }
  line("<end>");
  return s;
}

}  // namespace

int CmdInit(const Args& args) {
  InitArgs a;
  if (!ParseArgs(args, a)) throw UsageError();
  std::string name, dst;
  if (!IsReadableFolder(a.dir) || !PageWords(a, name, dst)) return 2;
  if (!IsProductVersion(a.version)) {
    Say("the version '" + Shown(a.version) + "' is not up to four dotted numbers (such as 1.2.0)");
    return 2;
  }
  if (!a.publisher.empty() && !ScriptText(a.publisher, "the publisher")) return 2;

  struct stat scriptStat;
  const bool scriptExists = a.out != "-" && stat(a.out.c_str(), &scriptStat) == 0;
  Walker walker(a.dir, dst, scriptExists ? &scriptStat : nullptr);
  const std::vector<File> files = walker.Walk();
  const Script script = WriteScript(a, name, dst, files, a.method, walker);

  // The format's own code page where every character fits, so a script
  // of Russian names is what it always was; else UTF-8 after its mark.
  std::string stored;
  if (!Utf8ToCp1251(script.text, stored)) stored = std::string(script::kUtf8Mark) + script.text;
  OutputStream out(a.out);
  out.Write(stored.data(), stored.size());
  out.Commit();

  Say((a.out == "-" ? std::string("standard output") : Shown(a.out)) + ": " +
      std::to_string(script.written) + " file(s), " + std::to_string(script.lzma) +
      " packed with lzma, " + std::to_string(script.lzw) + " with lzw, " +
      (script.shortcut ? "shortcut to " + Shown(script.shortcut->name) : std::string("no shortcut")) +
      ", " + std::to_string(walker.leftOut) + " left out");
  return walker.leftOut ? 1 : 0;
}

}  // namespace tools
