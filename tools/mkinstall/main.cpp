// mkinstall: the packager's tool for the installer's scripts and payloads.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "commands.h"
#include "pack_script.h"

namespace {

// One entry per command: the list, `mkinstall help NAME` and the dispatch
// all read it, so a new command is one entry here and its Cmd function.
struct Command {
  // Find compares this with strcmp, so the match is exact and case-sensitive, and the first entry
  // with a given name wins: names must be unique. The words main tests before it calls Find (help,
  // --version, -h, --help) cannot serve as command names, for the dispatch would never reach them.
  const char* name;
  // Must begin with the command's own name, since PrintUsageLine and Usage put nothing of the
  // entry before it. Keep it free of '\n': Usage measures it as a single line to decide where the
  // summary goes.
  const char* synopsis;  // the arguments' shape, after "mkinstall "
  // Must not be empty: Usage ends a line only while it walks this text, so an empty one would let
  // the next command run on in the same line. A '\n' at the end is not needed and adds no blank
  // line.
  const char* summary;   // for the command list; one line per '\n'
  // Must end with its own '\n', since Help prints it as it stands and adds nothing. It goes
  // through %s, so a percent sign, as in %LOCALAPPDATA%, is written once here and not doubled.
  const char* help;      // for a user: what it does, each switch, what it prints, exit codes
  // Gets the arguments after the command's name, and what it returns becomes the process's exit
  // code. It reports wrong arguments by throwing tools::UsageError and other failures by throwing
  // a std::exception; main turns these into 2 and 1. main calls it without a test, so no entry may
  // leave it null.
  int (*run)(const tools::Args&);
  // Null by default, so an entry that has nothing to add simply ends at run. It is for text that
  // has to be made at run time from another table, which a string literal in help cannot hold.
  void (*more)(FILE*) = nullptr;  // printed after the help
};

// The codes a finding can carry, so that a program's author finds them
// where the format is described.
void PrintCodes(FILE* out) {
  // The longest code sets the column for all, so a first pass over the table must end before
  // anything is printed. With "not-a-block-marker-before-blocks", 32 characters, as the longest,
  // each meaning starts after 2 + 32 + 2 = 36 characters.
  size_t width = 0;
  // kDiagnosticKinds is a vector built at startup in another source file. It is read here, once
  // main is running, and not while kCommands is initialised, so the order in which the two files
  // set up their globals does not matter.
  for (const tools::DiagnosticKind& k : tools::kDiagnosticKinds)
    width = std::max(width, std::strlen(k.code));
  // The leading '\n' makes the blank line between the help text, which ends its own last line, and
  // this list.
  std::fprintf(out, "\ncodes:\n");
  // Printed in the table's own order, which groups the codes by the part of a script they concern,
  // so a new kind belongs beside its relatives there. The cast is needed because the '*' in a
  // printf format takes an int, and a size_t in its place is undefined.
  for (const tools::DiagnosticKind& k : tools::kDiagnosticKinds)
    std::fprintf(out, "  %-*s  %s\n", static_cast<int>(width), k.code, k.meaning);
}

// The order here is the order of the command list. The help texts repeat facts that are coded
// elsewhere and must change with them: the JSON example under check, for one, has the keys in the
// order ReportDiagnostics prints them and the message that Checker::Key builds for a key 'zip',
// and the exit codes are those that main's handlers return.
const Command kCommands[] = {
    {"init",
     "init DIR [--name NAME] [--version V] [--publisher P] [--dst FOLDER] [--method M] [--solid] [-o SCRIPT]",
     "write the script for a folder: every file in it, each\n"
     "name the script or Windows cannot carry left out",
     "Writes an install script for the folder DIR, so that nobody lists hundreds of\n"
     "files by hand: one destination page that installs every regular file below\n"
     "DIR, sub-folders and all, each stored in the installer as a resource of its\n"
     "own. The script has CR LF line ends and is CP1251, the format's code page,\n"
     "when every name and word fits it, else UTF-8 beginning with the UTF-8 mark;\n"
     "`mkinstall check SCRIPT --src DIR` finds nothing in it, and `mkinstall build\n"
     "SCRIPT --src DIR -o SETUP.exe` makes the installer. Files are listed in byte order of their "
     "paths, so one\n"
     "folder always gives the same script. Each file is marked with the method\n"
     "that stores it smallest: lzma, lzw, or none (raw) where neither makes it\n"
     "smaller, LZW on a tie. Resource names come from the paths: Latin\n"
     "capitals, digits and '_', Cyrillic transliterated, _2, _3 ... where two paths\n"
     "make one name. The installer writes sub-folder names in lower case. Where DIR\n"
     "holds exactly one .exe at its top, the page offers a desktop shortcut to it,\n"
     "ticked. A product block before the page names the product, its version and\n"
     "publisher, which the installer's version resource and manifest carry.\n"
     "\n"
     "  --name NAME   the program's name in the page's text and the product block;\n"
     "                DIR's own name by default\n"
     "  --version V   the product's version, up to four dotted numbers; 1.0 by\n"
     "                default\n"
     "  --publisher P the product's publisher; none by default\n"
     "  --dst FOLDER  the folder the page proposes, a full Windows path such as\n"
     "                d:\\Apps\\Prog\\ or %LOCALAPPDATA%\\Programs\\Prog\\, which the\n"
     "                installer expands (the last backslash is added when missing);\n"
     "                c:\\NAME\\ by default. NAME and FOLDER are read as UTF-8\n"
     "  --method M    raw, lzw or lzma: only that method, for each file it makes\n"
     "                smaller (raw: none at all)\n"
     "  --solid       every file with lzma, all lines naming one resource, for\n"
     "                `build --solid`, which packs them as one solid block: one\n"
     "                LZMA stream, so repeats across files count (with --method,\n"
     "                only lzma)\n"
     "  -o SCRIPT     write the script to SCRIPT; it appears only when complete.\n"
     "                Without -o, or with \"-\", it goes to standard output. A\n"
     "                SCRIPT inside DIR is not listed in itself\n"
     "\n"
     "Symbolic links are not followed. A name the script or Windows cannot carry is\n"
     "left out, never changed, with a line on stderr saying why: a name not in\n"
     "UTF-8 (any character is fine); a character Windows forbids\n"
     "(<>:\"/\\|?* and control characters); a device name (CON, PRN, AUX, NUL,\n"
     "COM0-9, LPT0-9, with or without an extension); a trailing dot or blank; at\n"
     "the top of DIR, a name beginning with a blank, '#', '!' or '<'; the later of\n"
     "two names in one folder that Windows sees as one; links and special files. A\n"
     "folder left out goes with all it holds. Notes say what changes nothing: an\n"
     "empty folder installs nothing, a sub-folder's name installs in lower case, a\n"
     "path is longer than Windows takes under FOLDER. Last, one line on stderr: the\n"
     "files listed, how many are packed with lzma and with lzw, the shortcut or \"no\n"
     "shortcut\", and how many were left out.\n"
     "\n"
     "Exit codes: 0 the script lists every file; 1 the script was written with\n"
     "something left out, or it could not be written; 2 a usage error, DIR missing\n"
     "or no folder, or a NAME or FOLDER that cannot go into the script.\n",
     tools::CmdInit},
    {"show", "show [--json] SCRIPT", "print the pages the wizard shows",
     "Walks SCRIPT (CP1251 text, or UTF-8 when it begins with the UTF-8 mark) the\n"
     "way the installer's wizard reads it and prints, in order, each page a user\n"
     "will see: a destination page with its text, the source and destination\n"
     "folders, the desktop shortcut and the files it copies (each with its method\n"
     "and where it comes from); a start page with the program it offers to run;\n"
     "the closing page. A line where no page can begin is named, with what Next\n"
     "then does. The list ends with the installer's switches for unattended\n"
     "installs (/S, /D=, /LOG=) and its exit codes. Columns line up by the width\n"
     "a terminal gives each character.\n"
     "\n"
     "  --json  one JSON object a line per call of the script's interpreter instead,\n"
     "          with the keys call, page, rule_line, rule_block, info, src, dst,\n"
     "          link_default, link_target, start_default, start_cmd and files\n"
     "          (each with src, dst, res, packed y or n, and method raw, lzw or\n"
     "          lzma); nothing else is printed\n"
     "\n"
     "Exit codes: 0 the pages were printed; 2 a usage error or a script that cannot\n"
     "be read.\n",
     tools::CmdShow},
    {"build",
     "build SCRIPT --src DIR -o SETUP.exe [--stub STUB.exe] [--uninstaller-stub UNSTUB.exe] "
     "[--solid] [--werror] [--json]",
     "make an installer of the script and its files",
     "Makes an installer of SCRIPT and the files it names. It first checks all that\n"
     "`check` checks and writes nothing when that finds an error. Then every file\n"
     "line with an R:NAME key is read from DIR, compressed when marked lzw or lzma\n"
     "(a Windows program or library through the x86 filter too where that makes\n"
     "it smaller), and\n"
     "stored as the resource NAME, beside the script and a table of every payload's\n"
     "CRC-32 and size, which the installer checks as it copies, and its source\n"
     "file's date (to the second, UTC), which the installed file gets. With\n"
     "SOURCE_DATE_EPOCH set (seconds since 1970) no date is recorded later than\n"
     "that. The installer is the stub with its resource section rewritten: nothing\n"
     "is appended after the image, so it can be signed, and the same inputs give the\n"
     "same bytes.\n"
     "\n"
     "  --src DIR        the folder the script's source names are read from\n"
     "  -o SETUP.exe     the installer to write; it appears only when complete.\n"
     "                   \"-\" writes it to standard output\n"
     "  --stub STUB.exe  build from this stub; without it, from the installer stub\n"
     "                   that mkinstall carries inside itself\n"
     "  --uninstaller-stub UNSTUB.exe\n"
     "                   make the uninstaller that a product block's `!uninstall y`\n"
     "                   adds from this stub; without it, from the uninstaller stub\n"
     "                   that mkinstall carries inside itself. A script that asks\n"
     "                   for an uninstaller with neither at hand is refused\n"
     "  --solid          pack each run of two or more consecutive lzma lines that\n"
     "                   name one resource as one solid block: one LZMA stream of\n"
     "                   their files in line order, after a table of their sizes,\n"
     "                   CRC-32s, dates and names (`init --solid` writes such\n"
     "                   lines); a line naming that resource elsewhere is an error\n"
     "  --werror         count warnings as errors: any finding stops the build\n"
     "  --json           findings as JSON lines on standard output, as `mkinstall\n"
     "                   help check` describes, and the report below on stderr;\n"
     "                   refused with -o -, which needs standard output itself\n"
     "\n"
     "Findings go to stderr as `check` prints them. Then it prints a table of the\n"
     "files packed (file, resource, method raw, lzw, lzma or lzma+x86, original\n"
     "and stored size,\n"
     "ratio, with totals), how many files the installer reads from its source\n"
     "folder at install time instead, the stubs used, the file written with its size\n"
     "and its SHA-256; on stderr when the installer goes to standard output. Notes\n"
     "about the stub (its own store replaced, its signature, trailing data or\n"
     "symbol table dropped) and about sources that are symbolic links, which build\n"
     "follows, go to stderr.\n"
     "\n"
     "Sources must be regular files: a named pipe or a device is refused. The packed\n"
     "payloads wait in a spool file beside the output, not in memory. An installer\n"
     "over 1024 MB, more than Windows can load a 32-bit installer in, is refused;\n"
     "files stored as they are count before any is read. An output that is no\n"
     "regular file (a device) is written in place, never replaced.\n"
     "\n"
     "Exit codes: 0 the installer was written (warnings allowed unless --werror);\n"
     "1 a finding stopped the build, or the stub, a file or the output could not be\n"
     "read or written; 2 a usage error.\n",
     tools::CmdBuild},
    {"check", "check SCRIPT --src DIR [--solid] [--werror] [--json]", "run build's checks and write nothing",
     "Runs build's checks and writes nothing. It reads SCRIPT as the wizard does\n"
     "and says what it makes of every line that is not plainly meant (an encoding\n"
     "the wizard would misread: UTF-8 without its mark, UTF-16, bytes that are no\n"
     "UTF-8 after the mark; LF line ends, markers and headers the wizard does not\n"
     "take, blocks without <end>, unknown keys, paths that climb out with '..');\n"
     "then it reads from DIR every file the installer would carry and compresses\n"
     "those marked lzw or lzma, to find files that are missing, two files under one\n"
     "resource name, names the installer keeps for itself or that Windows might\n"
     "upper-case otherwise (a cased letter beyond ASCII and CP1251), and files that\n"
     "grow when compressed.\n"
     "\n"
     "  --src DIR  the folder the script's source names are read from\n"
     "  --solid    check as build --solid packs\n"
     "  --werror   count warnings as errors\n"
     "  --json     findings as JSON lines on standard output, and nothing else there\n"
     "\n"
     "Each finding goes to stderr as \"SCRIPT:LINE: error: MESSAGE\" (or warning;\n"
     "\"SCRIPT: error: MESSAGE\" for the script as a whole), in line order, then\n"
     "their count, \"N error(s), M warning(s)\". When nothing stops the build,\n"
     "\"SCRIPT: N resource(s), M file(s) from the source folder at install time\"\n"
     "follows on standard output.\n"
     "\n"
     "With --json each finding is one JSON object a line on standard output (UTF-8;\n"
     "a byte that is not UTF-8 becomes U+FFFD) with the keys file (SCRIPT as\n"
     "given), line (0: the script as a whole), severity (\"error\" or \"warning\"),\n"
     "code (below: fixed for each kind of finding) and message (the words of the\n"
     "text form), e.g.\n"
     "{\"file\":\"setup.ini\",\"line\":3,\"severity\":\"warning\",\"code\":\"unknown-key\","
     "\"message\":\"unknown key 'zip' is ignored (keys are 'lzw', 'lzma' and 'r:NAME')\"}\n"
     "A warning that --werror made an error has severity \"error\" and one more key,\n"
     "\"werror\": true. A script that cannot be read is a finding too. The count and\n"
     "the summary go to stderr; without findings standard output stays empty.\n"
     "\n"
     "Exit codes: 0 no errors (warnings allowed unless --werror); 1 errors, or a\n"
     "failure; 2 a usage error.\n",
     tools::CmdCheck, PrintCodes},
    {"list", "list [--verify] SETUP.exe",
     "print an installer's pages, its payloads and their\n"
     "digests (CRC-32 and size as stored); --verify checks\n"
     "every payload against its digest. Exits 1 on a missing\n"
     "or damaged payload or a table of digests that does not\n"
     "fit the payloads; under --verify also on an installer\n"
     "without a table, which nothing can be checked against",
     "Reads an installer back, made by build or by anyone, and prints its script's\n"
     "pages as `show` does; then its payloads: file, resource, method, original size\n"
     "(decoded, for a packed one), stored size and ratio, with totals, and a note on\n"
     "each that is missing, damaged, unused, or named so that no script can name it\n"
     "(a lone UTF-16 surrogate); then its table of digests, each payload's CRC-32,\n"
     "stored size and the date its file gets (\"-\": an installer made before\n"
     "dates, whose files get the date of installing), and every line that names no\n"
     "payload. Names are shown with\n"
     "control characters escaped; a file that breaks the format, or a store that\n"
     "could be read in two ways (a name in two languages or two cases, in another\n"
     "language than 1049, or a number), is refused with a one-line message, as the\n"
     "installer refuses it. The file is mapped, not read whole; anything but a\n"
     "regular file is refused before it is read.\n"
     "\n"
     "  --verify  also recompute every payload's CRC-32 and size and compare them\n"
     "            with the table (\"ok\" or \"damaged\" on each line, then a verdict);\n"
     "            an installer without a table fails, nothing can vouch for it\n"
     "\n"
     "Exit codes: 0 nothing wrong; 1 a payload missing or damaged, a table of\n"
     "digests that cannot be read or does not fit the payloads, under --verify also\n"
     "a mismatch or no table, or a file that is no installer; 2 a usage error.\n",
     tools::CmdList},
    {"compress", "compress [--method lzw|lzma] IN OUT",
     "compress a file as a payload (\"-\": stdin/stdout)",
     "Compresses the file IN into OUT in the installer's LZW format (or its LZMA\n"
     "one), the bytes a file line marked lzw (or lzma) stores, as build stores\n"
     "them. \"-\" as IN reads standard input, as OUT writes standard output. OUT\n"
     "appears only when complete; an OUT that is no regular file (a device) is\n"
     "written in place, never replaced. IN must be a regular file or \"-\": a device\n"
     "such as /dev/zero is refused. Read, packed and written a piece at a time.\n"
     "Prints nothing else.\n"
     "\n"
     "  --method M  lzw (the default) or lzma\n"
     "\n"
     "Exit codes: 0 done; 1 IN could not be read or OUT written; 2 a usage error.\n",
     tools::CmdCompress},
    {"decompress", "decompress [--method lzw|lzma] IN OUT",
     "decode a payload's stream; refuses a damaged one",
     "Decodes the LZW (or LZMA) stream IN into OUT, a piece at a time, in the same\n"
     "bounded memory whatever the sizes. \"-\" as IN reads standard input, as OUT\n"
     "writes standard output. A damaged stream is refused whole, as the installer\n"
     "refuses such a payload: stderr says what is wrong at which byte, and no output\n"
     "appears.\n"
     "\n"
     "  --method M  lzw (the default) or lzma\n"
     "\n"
     "Exit codes: 0 done; 1 a damaged stream, or IN could not be read or OUT\n"
     "written; 2 a usage error.\n",
     tools::CmdDecompress},
    {"extract", "extract SETUP.exe DIR [--force]",
     "write an installer's files as it installs them, inside\n"
     "DIR only (no links followed; --force replaces files)",
     "Writes an installer's files into DIR, made when missing, as the installer\n"
     "would write them below its destination folder: in its order, packed payloads\n"
     "decoded. Nothing is written outside DIR or through a symbolic link, and\n"
     "nothing of two entries that Windows takes for one file (a NUL, letter case,\n"
     "trailing dots and blanks, a \":stream\" suffix): both are refused. Each payload\n"
     "is checked against its digest as the installer checks it, and one that fails\n"
     "is not written; from an installer whose table of digests cannot be read\n"
     "nothing is. Each file gets the date the table of digests records for it, as\n"
     "the installer gives it. Files the installer reads from its source folder at\n"
     "install time are counted, not written. Prints each file's size and path,\n"
     "then \"N file(s) written to DIR\"; what was refused, missing or damaged goes\n"
     "to stderr.\n"
     "\n"
     "  --force  replace files that exist in DIR already; without it they are refused\n"
     "\n"
     "Exit codes: 0 every file was written; 1 a file was refused or could not be\n"
     "written, a payload is missing, damaged or does not match its digest, or the\n"
     "file is no installer; 2 a usage error.\n",
     tools::CmdExtract},
};

// Gives null for a name that is in no entry; there is no matching by prefix or by another letter
// case, so "comp" and "Build" both fail. The pointer leads into the static table: it holds for the
// whole run and nobody frees it.
const Command* Find(const char* name) {
  // The loop variable must stay a reference: its address is what is returned, and the address of a
  // copy would dangle as soon as the function ends.
  for (const Command& c : kCommands)
    if (std::strcmp(name, c.name) == 0) return &c;
  // Both callers in main test for this null before they use the result, and end with exit code 2.
  return nullptr;
}

// Laid out from the table, so a new command brings no spacing of its own.
void Usage(FILE* out) {
  // The caller picks the stream: stdout when the user asked for the list, stderr when it follows a
  // mistake, so that output piped to another program holds no usage text.
  std::fprintf(out, "usage: mkinstall COMMAND [ARGS]\n\ncommands:\n");
  // The width of the synopsis field after the two blanks of indent, so summaries start after 30
  // characters. The two formats below and the padding of further summary lines all derive from it.
  const int column = 28;
  for (const Command& c : kCommands) {
    // Counted in bytes, which equals the width on screen only while the synopses are plain ASCII.
    const int len = static_cast<int>(std::strlen(c.synopsis));
    // The 2 keeps at least two blanks between synopsis and summary. "show [--json] SCRIPT" has 20
    // characters, 22 with the gap, so it is padded to 28 and its summary follows on the same line.
    // "extract SETUP.exe DIR [--force]" has 31, so it takes a line of its own and the next one is
    // filled with 2 + 28 blanks. Either way the cursor stands at the same column for the loop
    // below.
    if (len + 2 <= column)
      std::fprintf(out, "  %-*s", column, c.synopsis);
    else
      std::fprintf(out, "  %s\n  %*s", c.synopsis, column, "");
    // One round for each line of the summary; p stands at the start of the line still to print,
    // and the terminating zero ends the walk.
    for (const char* p = c.summary; *p;) {
      // Null on the last line, which has no '\n' after it; the length is then all that remains.
      const char* end = std::strchr(p, '\n');
      const int n = end ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p));
      // The first line continues behind the synopsis or its padding and so gets no blanks of its
      // own, while later ones get 30. The precision in %.*s stops the output after n bytes,
      // because the text is not terminated at the end of each line.
      std::fprintf(out, "%*s%.*s\n", p == c.summary ? 0 : column + 2, "", n, p);
      // Steps over the '\n' only where there was one. Adding 1 after the last line too would carry
      // p past the terminating zero, and the loop's test would read beyond the string.
      p += n + (end ? 1 : 0);
    }
  }
  // This text is itself the format and has no arguments, so a percent sign added to it would have
  // to be doubled.
  std::fprintf(out,
               "\n\"mkinstall help COMMAND\" or \"mkinstall COMMAND --help\" tells more of one;\n"
               "\"mkinstall --version\" says which mkinstall this is.\n"
               "Exit codes: 0 success, 1 findings that stop the work or a failure, 2 a usage\n"
               "error.\n");
}

// The one place a command's usage line is printed, for its help and for
// a usage error alike.
void PrintUsageLine(const Command& c, FILE* out, const std::string& note = {}) {
  // A note, such as the one a UsageError carries, follows the synopsis after three blanks, as in
  // "usage: mkinstall show [--json] SCRIPT   NOTE". Without one the line ends at the synopsis,
  // with no trailing blanks.
  std::fprintf(out, "usage: mkinstall %s%s%s\n", c.synopsis, note.empty() ? "" : "   ",
               note.c_str());
}

// Serves both `mkinstall help NAME` and `mkinstall NAME --help`, so the two print the same text.
void Help(const Command& c, FILE* out) {
  PrintUsageLine(c, out);
  std::fprintf(out, "\n%s", c.help);
  // Comes last, so what it prints follows the exit codes that close the help text; it must bring
  // its own blank line, as PrintCodes does.
  if (c.more) c.more(out);
}

}  // namespace

// Every command keeps to the same exit codes, which scripts and CI rely
// on: 0 success, 1 what stops the work or a failure, 2 a usage error.
int main(int argc, char** argv) {
  // Has to come first, since all the tests below read argv[1]. Running the tool without a command
  // counts as a usage error, hence stderr and 2, whereas asking for the same list with --help
  // gives stdout and 0.
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  // strcmp gives 0 for equal strings, hence the '!'. Only the first argument is looked at;
  // anything after --version is ignored.
  if (!std::strcmp(argv[1], "--version")) {
    // Printed through %s, so MKINSTALL_VERSION must expand to a string and not to a bare number.
    std::printf("mkinstall %s\n", MKINSTALL_VERSION);
    return 0;
  }
  // `help` counts here only when it stands alone; with a name after it, it falls through to the
  // next test. -h and --help give the list whatever follows them.
  if (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help") ||
      (!std::strcmp(argv[1], "help") && argc == 2)) {
    Usage(stdout);
    return 0;
  }
  // argc is at least 3 from here on in this branch, as `help` alone has returned above.
  if (!std::strcmp(argv[1], "help")) {
    // Null stands for two cases: a name that is in no entry, and more than one name. `help build
    // check` makes argc 4, so Find is not even asked.
    const Command* c = argc == 3 ? Find(argv[2]) : nullptr;
    if (!c) {
      // argc tells the two cases apart again: with exactly one name the name was wrong, otherwise
      // the form of the call was.
      if (argc == 3) std::fprintf(stderr, "mkinstall help: unknown command '%s'\n", argv[2]);
      else std::fprintf(stderr, "usage: mkinstall help [COMMAND]\n");
      return 2;
    }
    Help(*c, stdout);
    return 0;
  }
  // The command has to be the first argument: `mkinstall --json show` looks for a command called
  // "--json" and ends as an unknown one.
  const Command* c = Find(argv[1]);
  if (!c) {
    // The wrong word is named before the list, which then shows what could have been meant.
    std::fprintf(stderr, "mkinstall: unknown command '%s'\n", argv[1]);
    Usage(stderr);
    return 2;
  }
  // Starts at argv + 2, so a command sees neither the program's name nor its own. With argc 2 the
  // range is empty, and it is left to the command to object to missing arguments.
  const tools::Args args(argv + 2, argv + argc);
  // Looked for before the command runs, at any place among the arguments, so `build SCRIPT --help`
  // prints the help and writes no installer, and wrong arguments beside it raise no error. No Cmd
  // function has to handle these two switches itself.
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      Help(*c, stdout);
      return 0;
    }
  }
  // Handlers are tried in order, so the one for UsageError must stay before the general one, which
  // would otherwise take any UsageError that is a std::exception too and turn its 2 into a 1. An
  // exception of some other type would pass both and end the process through std::terminate, so
  // commands must throw nothing else.
  try {
    // When the command throws, its local objects are destroyed before a handler below runs, so
    // whatever their destructors close or remove is done by the time the message appears.
    return c->run(args);
  } catch (const tools::UsageError& e) {
    // Only this command's line with the note, not the whole list: the command was known, its
    // arguments were not right.
    PrintUsageLine(*c, stderr, e.note);
    return 2;
  } catch (const std::exception& e) {
    // The command's name stands in front, so that in the log of a script with several calls the
    // failing one can be told. The message goes through %s, since it may hold a file name with a
    // percent sign in it.
    std::fprintf(stderr, "mkinstall %s: %s\n", c->name, e.what());
    // Kept apart from the 2 above, so that a calling script can tell work that failed from a call
    // that was wrongly written.
    return 1;
  }
}
