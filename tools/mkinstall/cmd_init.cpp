// mkinstall init: the script for a folder of files, written so that
// nobody types hundreds of file lines by hand. Every file goes in as a
// resource of its own; a name the script or Windows cannot carry is left
// out and said, never bent into another name, so what the installer puts
// on disk is the folder as it is.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>

#include "commands.h"
#include "io.h"
#include "lzw/lzw.h"
#include "resource_names.h"
#include "script/ansi_case.h"
#include "script/cp1251.h"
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
  bool hasName = false, hasDst = false;
};

// False on a usage error.
bool ParseArgs(const Args& args, InitArgs& a) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    auto value = [&](std::string& dst) { return TakeValue(args, i, dst); };
    if (s == "--name") { if (!value(a.name)) return false; a.hasName = true; }
    else if (s == "--dst") { if (!value(a.dst)) return false; a.hasDst = true; }
    else if (s == "-o") { if (!value(a.out)) return false; }
    else if (s.size() > 1 && s[0] == '-') return false;
    else if (a.dir.empty()) a.dir = s;
    else return false;
  }
  return !a.dir.empty();
}

void Say(const std::string& text) { std::fprintf(stderr, "mkinstall init: %s\n", text.c_str()); }

// The script is CP1251: our own words are too.
std::string Cp(const char* utf8) {
  std::string out;
  Utf8ToCp1251(utf8, out);
  return out;
}

std::string Lower(std::string s) {
  script::AnsiLowerInPlace(s);
  return s;
}

// One line of text for the script from the command line: in CP1251 and
// without control characters, which would break the line in two.
bool ScriptText(const std::string& utf8, const char* what, std::string& cp1251) {
  if (utf8.empty()) {
    Say(std::string(what) + " is empty");
    return false;
  }
  if (!Utf8ToCp1251(utf8, cp1251)) {
    Say(std::string(what) + " '" + ShownUtf8(utf8) +
        "' has characters CP1251 lacks, and the script is written in CP1251");
    return false;
  }
  for (unsigned char c : cp1251) {
    if (c < 0x20 || c == 0x7F) {
      Say(std::string(what) + " '" + ShownUtf8(utf8) + "' holds a control character");
      return false;
    }
  }
  return true;
}

// The installer makes the folder with no help from the shell: a relative
// one fails on the user's machine, so it is refused here.
std::string FolderProblem(const std::string& cp1251) {
  const bool drive = cp1251.size() >= 3 && std::isalpha(static_cast<unsigned char>(cp1251[0])) &&
                     cp1251[1] == ':' && cp1251[2] == '\\';
  const bool unc = cp1251.compare(0, 2, "\\\\") == 0;
  if (!drive && !unc) return "is no full Windows path (such as c:\\prog\\)";
  if (cp1251.front() == ' ' || cp1251.back() == ' ') return "begins or ends with a blank";
  for (size_t i = 0; i < cp1251.size(); ++i) {
    const char c = cp1251[i];
    if ((c == ':' && i != 1) || std::strchr("<>\"|?*/", c))
      return std::string("holds '") + c + "', which Windows forbids in names";
  }
  return {};
}

struct File {
  std::string rel;      // UTF-8 below DIR, '/' between parts: the host's path, and the order
  std::string source;   // CP1251, '\' between parts: the script's source name
  std::string subPath;  // "\a\b\" as the installer makes it (lower case); empty at the top
  std::string name;     // CP1251: the file's own name
};

// Finds the files below the root without following a link, leaving out
// (and saying) every name the script or Windows could not carry.
class Walker {
 public:
  Walker(const std::string& root, const std::string& dst, const struct stat* script)
      : root_(root), dst_(dst), script_(script) {}

  std::vector<File> files;
  int leftOut = 0;

  void Folder(const std::string& rel, const std::string& source, const std::string& subPath) {
    const std::string path = Host(rel);
    DIR* d = opendir(path.c_str());
    if (!d) {
      LeaveOut(ShownUtf8(rel) + "/", std::string("cannot read it: ") + std::strerror(errno), true);
      return;
    }
    std::vector<std::string> names;
    while (const dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    if (names.empty()) {
      if (rel.empty())
        Say("note: '" + ShownUtf8(root_) + "' holds no files: the script installs nothing");
      else
        Say("note: '" + ShownUtf8(rel) + "/' is an empty folder: it installs nothing");
    }

    std::map<std::string, std::string> seen;  // Windows' fold -> the name taken
    for (const std::string& name : names) {
      const std::string childRel = rel.empty() ? name : rel + "/" + name;
      struct stat st;
      if (lstat(Host(childRel).c_str(), &st) != 0) {
        LeaveOut(ShownUtf8(childRel), std::strerror(errno));
        continue;
      }
      const bool folder = S_ISDIR(st.st_mode);
      const std::string shown = ShownUtf8(childRel) + (folder ? "/" : "");
      if (S_ISLNK(st.st_mode)) {
        LeaveOut(shown, "a symbolic link, which is not followed");
        continue;
      }
      if (!folder && !S_ISREG(st.st_mode)) {
        LeaveOut(shown, "not a regular file");
        continue;
      }
      if (script_ && st.st_dev == script_->st_dev && st.st_ino == script_->st_ino) {
        Say("note: '" + shown + "' is the script being written: it is not listed");
        continue;
      }
      std::string cp;
      if (!Utf8ToCp1251(name, cp)) {
        LeaveOut(shown,
                 IsUtf8(name) ? "characters CP1251 lacks, and the script is written in CP1251"
                              : "a name that is not UTF-8, so nothing says what it means",
                 folder);
        continue;
      }
      std::string why = WindowsNameProblem(cp);
      // Only a name at the top begins a line of the file list, and the
      // list reads a line by its first character: it trims a blank, skips
      // a comment and ends at a header or a block marker.
      if (why.empty() && rel.empty()) {
        if (cp[0] == ' ') why = "a leading blank, which the script trims away";
        else if (cp[0] == '#') why = "a line beginning with '#' is a comment to the script";
        else if (cp[0] == '!' || cp[0] == '<')
          why = std::string("a line beginning with '") + cp[0] +
                "' ends the script's list of files";
      }
      if (!why.empty()) {
        LeaveOut(shown, why, folder);
        continue;
      }
      auto [known, fresh] = seen.emplace(WindowsFold(cp), name);
      if (!fresh) {
        LeaveOut(shown,
                 "Windows sees it as one with '" + ShownUtf8(known->second) + "', which is listed",
                 folder);
        continue;
      }
      const std::string childSource = source.empty() ? cp : source + "\\" + cp;
      if (folder) {
        const std::string lower = Lower(cp);
        // The installer lower-cases a destination sub-path: the script says
        // so, and so does this note, where it changes the name.
        if (lower != cp)
          Say("note: '" + shown + "' installs as '" + Shown(lower) +
              "': the installer writes sub-folder names in lower case");
        Folder(childRel, childSource, (subPath.empty() ? "\\" : subPath) + lower + "\\");
        continue;
      }
      const size_t length = dst_.size() + childSource.size();
      if (length > kWindowsPathMax)
        Say("note: '" + shown + "' makes a path of " + std::to_string(length) + " characters in '" +
            Shown(dst_) + "', longer than Windows takes (" + std::to_string(kWindowsPathMax) +
            "); a shorter --dst helps");
      files.push_back({childRel, childSource, subPath, cp});
    }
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
  std::string root_;
  std::string dst_;  // CP1251, for the length of the paths it makes
  const struct stat* script_;
};

bool IsExe(const std::string& cp1251) {
  return cp1251.size() > 4 && Lower(cp1251.substr(cp1251.size() - 4)) == ".exe";
}

}  // namespace

int CmdInit(const Args& args) {
  InitArgs a;
  if (!ParseArgs(args, a)) throw UsageError();
  struct stat st;
  if (stat(a.dir.c_str(), &st) != 0) {
    Say("cannot read '" + ShownUtf8(a.dir) + "': " + std::strerror(errno));
    return 2;
  }
  if (!S_ISDIR(st.st_mode)) {
    Say("'" + ShownUtf8(a.dir) + "' is not a folder");
    return 2;
  }
  if (DIR* d = opendir(a.dir.c_str())) {
    closedir(d);
  } else {
    Say("cannot read the folder '" + ShownUtf8(a.dir) + "': " + std::strerror(errno));
    return 2;
  }

  // The program's name: the folder's own unless given.
  if (!a.hasName) {
    std::filesystem::path p = std::filesystem::absolute(a.dir).lexically_normal();
    if (!p.has_filename()) p = p.parent_path();
    a.name = p.filename().string();
    if (a.name.empty()) {
      Say("'" + ShownUtf8(a.dir) + "' has no name to name the program by: give --name");
      return 2;
    }
  }
  std::string name, dst;
  if (!ScriptText(a.name, "the program's name", name)) return 2;
  if (a.hasDst) {
    if (!ScriptText(a.dst, "the destination folder", dst)) return 2;
  } else {
    const std::string why = WindowsNameProblem(name);
    if (!why.empty()) {
      Say("the program's name '" + Shown(name) + "' makes no folder name (" + why +
          "): give --dst");
      return 2;
    }
    dst = "c:\\" + name;
  }
  if (const std::string why = FolderProblem(dst); !why.empty()) {
    Say("the destination folder '" + Shown(dst) + "' " + why);
    return 2;
  }
  if (dst.back() != '\\') dst += '\\';

  struct stat scriptStat;
  const bool scriptExists = a.out != "-" && stat(a.out.c_str(), &scriptStat) == 0;
  Walker walker(a.dir, dst, scriptExists ? &scriptStat : nullptr);
  walker.Folder("", "", "");
  std::sort(walker.files.begin(), walker.files.end(),
            [](const File& x, const File& y) { return x.rel < y.rel; });

  std::string text;
  auto line = [&text](const std::string& s) { text += s + "\r\n"; };
  line("<cf>");
  line("!info");
  line(Cp("Установка программы \"") + name + "\"");
  line(Cp("Программа будет установлена в папку, указанную ниже."));
  line("!dst");
  line(dst);
  line("!files");
  ResourceNames resources;
  int written = 0, packed = 0;
  std::vector<const File*> exes;
  for (const File& f : walker.files) {
    std::vector<unsigned char> bytes;
    try {
      bytes = ReadAll(walker.Host(f.rel));
    } catch (const ToolError& e) {
      walker.LeaveOut(ShownUtf8(f.rel), ShownUtf8(e.what()));
      continue;
    }
    // Packed only where it pays: a file that does not shrink would make
    // the packager warn, and an empty one has nothing to gain.
    const bool lzw =
        !bytes.empty() && lzw::Compress(bytes.data(), bytes.size()).size() < bytes.size();
    std::string entry = f.source;
    if (!f.subPath.empty()) entry += " | " + f.subPath;
    entry += " | r:" + resources.For(f.source);
    if (lzw) entry += " | lzw";
    line(entry);
    ++written;
    packed += lzw;
    if (f.subPath.empty() && IsExe(f.name)) exes.push_back(&f);
  }
  // A shortcut only where the program is plain to see: one program at the
  // top, and the user may still untick it.
  if (exes.size() == 1) {
    line("!ico");
    line("y|" + exes[0]->name);
  }
  line("<end>");

  OutputStream out(a.out);
  out.Write(text.data(), text.size());
  out.Commit();

  Say((a.out == "-" ? std::string("standard output") : ShownUtf8(a.out)) + ": " +
      std::to_string(written) + " file(s), " + std::to_string(packed) + " packed with lzw, " +
      (exes.size() == 1 ? "shortcut to " + Shown(exes[0]->name) : std::string("no shortcut")) +
      ", " + std::to_string(walker.leftOut) + " left out");
  return walker.leftOut ? 1 : 0;
}

}  // namespace tools
