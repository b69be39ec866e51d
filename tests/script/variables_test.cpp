/*
 * Checks how %NAME% is found and replaced in script text, how a program path is split from its
 * folder, and how a product block is read ahead of the pages. Expansion asks a lookup function for
 * each value, so a fixed map stands in for the machine's environment. The block tests build an
 * install state from script text and call ReadRule on it; the state keeps the reading position, so
 * each call goes on from where the last one stopped.
 */
#include "script/variables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "script/interpreter.h"
#include "script/text.h"
#include "support/script_text.h"

namespace script {
namespace {

// An unset name gives nullopt and a set but empty one gives an empty string. Expansion depends on
// the difference: %NOPE% stays as written, while x%EMPTY%y becomes "xy". The map compares names
// exactly, so tests must spell them in the same case.
std::optional<std::string> Env(const std::string& name) {
  static const std::map<std::string, std::string> kEnv = {
      {"LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local"},
      {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
      {"EMPTY", ""},
  };
  auto it = kEnv.find(name);
  if (it == kEnv.end()) return std::nullopt;
  return it->second;
}

// An unknown or empty name uses up both of its signs. In "%NOPE%LOCALAPPDATA%" the second sign
// closes NOPE and cannot open the next name, which leaves a lone sign at the end and the text
// unchanged.
TEST(ExpandVariables, Table) {
  struct Case {
    const char* name;
    std::string text, want;
  } cases[] = {
      {"plain", "c:\\app\\", "c:\\app\\"},
      {"one", "%LOCALAPPDATA%\\Programs\\App", "C:\\Users\\u\\AppData\\Local\\Programs\\App"},
      {"name with parentheses", "%ProgramFiles(x86)%\\x", "C:\\Program Files (x86)\\x"},
      {"unknown stays", "%NOPE%\\x", "%NOPE%\\x"},
      {"read on after an unknown name", "%NOPE%LOCALAPPDATA%", "%NOPE%LOCALAPPDATA%"},
      {"and after an empty one", "%%LOCALAPPDATA%%", "%%LOCALAPPDATA%%"},
      {"lone sign", "c:\\100%\\x", "c:\\100%\\x"},
      {"double sign", "a%%b", "a%%b"},
      {"empty value", "x%EMPTY%y", "xy"},
      {"two", "%EMPTY%%LOCALAPPDATA%", "C:\\Users\\u\\AppData\\Local"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExpandVariables(c.text, Env), c.want) << c.name << ": " << c.text;
}

TEST(VariableNames, AreWhatExpansionLooksUp) {
  // Signs pair from the left: A, then "C D", then an empty pair that yields no name, then x with a
  // single sign after it that opens nothing.
  EXPECT_EQ(VariableNames("%A%\\b\\%C D%%%x%"), (std::vector<std::string>{"A", "C D"}));
  EXPECT_EQ(VariableNames("c:\\50% off"), std::vector<std::string>{});
  EXPECT_TRUE(IsStandardVariable("LocalAppData"));
  EXPECT_TRUE(IsStandardVariable("ProgramFiles(x86)"));
  EXPECT_FALSE(IsStandardVariable("MYAPPHOME"));
}

// Where a start program lies under the folder a script proposed: the flow
// moves what follows to the folder chosen instead.
TEST(FolderPartOf, Table) {
  struct Case {
    const char* name;
    std::string path, folder;
    // Bytes of the path that the folder covers, without its final backslash, or 0 when the path is
    // not beneath it. "c:\app" gives 6; "c:\Программы" gives 3 + 9 * 2 = 21, as each Cyrillic
    // letter takes two bytes in UTF-8.
    size_t want;
  } cases[] = {
      {"under", "c:\\app\\bin\\a.exe", "c:\\app\\", 6},
      {"Latin case and final backslash", "C:\\APP\\a.exe", "c:\\app", 6},
      {"Cyrillic written alike", "c:\\Программы\\a.exe", "c:\\Программы\\", 21},
      {"Cyrillic in another case stays", "c:\\ПРОГРАММЫ\\a.exe", "c:\\программы\\", 0},
      {"a sibling with the same start", "c:\\apple\\a.exe", "c:\\app\\", 0},
      {"elsewhere", "c:\\windows\\notepad.exe", "c:\\app\\", 0},
      {"the folder itself", "c:\\app\\", "c:\\app\\", 0},
      {"no folder", "c:\\app\\a.exe", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderPartOf(c.path, c.folder), c.want) << c.name;
}

using testing_support::Crlf;
using testing_support::Fresh;

// The product block opens no page: the first call shows the page after it.
TEST(ProductBlock, ReadAndPassed) {
  InstallState st = Fresh(
      Crlf("<product>\n!name\n Acme Notes \n!version\n1.2.3\n!publisher\nAcme\n!icon\napp.ico\n"
           "!picture\nside.png\n!uninstall\ny\n<end>\n<cf>\n!dst\nc:\\a\\\n<end>\n"));
  // This one call takes in the product block and the page after it, which is why the destination
  // folder can be checked before the next call.
  RuleResult r = ReadRule(st);
  EXPECT_EQ(r.page, PageKind::Destination);
  ASSERT_TRUE(st.Product);
  EXPECT_EQ(st.Product->Name, "Acme Notes");
  EXPECT_EQ(st.Product->Version, "1.2.3");
  EXPECT_EQ(st.Product->Publisher, "Acme");
  EXPECT_EQ(st.Product->Icon, "app.ico");
  EXPECT_EQ(st.Product->Picture, "side.png");
  EXPECT_TRUE(st.Product->Uninstall);
  EXPECT_EQ(st.DstDir, "c:\\a\\");
  EXPECT_EQ(ReadRule(st).page, PageKind::Closing);
}

TEST(ProductBlock, EdgesTable) {
  struct Case {
    const char* name;
    std::string script;
    // What the first ReadRule returns. Only that call is made, so a block placed after a page has
    // not been reached and counts as no product. An eof or a missing end leaves no page to show,
    // hence Closing.
    PageKind firstPage;
    bool product;
    bool uninstall;
  } cases[] = {
      {"no block", "<cf>\n<end>\n", PageKind::Destination, false, false},
      {"block alone", "<product>\n!name\nA\n<end>\n", PageKind::Closing, true, false},
      {"uninstall in upper case is no", "<product>\n!uninstall\nY\n<end>\n<cf>\n<end>\n",
       PageKind::Destination, true, false},
      {"block after a page", "<cf>\n<end>\n<product>\n<end>\n", PageKind::Destination, false,
       false},
      {"eof inside ends the script", "<product>\neof\n<cf>\n<end>\n", PageKind::Closing, true,
       false},
      {"no end runs to the script's end", "<product>\n!name\nA\n<cf>\n<end>\n", PageKind::Closing,
       true, false},
  };
  for (const Case& c : cases) {
    InstallState st = Fresh(Crlf(c.script));
    EXPECT_EQ(ReadRule(st).page, c.firstPage) << c.name;
    EXPECT_EQ(st.Product.has_value(), c.product) << c.name;
    // Rows without a product have no value to look into, and the check above has already compared
    // its presence.
    if (st.Product) {
      EXPECT_EQ(st.Product->Uninstall, c.uninstall) << c.name;
    }
  }
}

// A page's headers are no product header, and a product header means
// nothing in a page.
TEST(ProductBlock, HeadersKeepToTheirBlocks) {
  InstallState st = Fresh(Crlf("<product>\n!dst\nc:\\x\\\n<end>\n<cf>\n!name\nB\n<end>\n"));
  // A single call passes through both blocks, so each stray header has been read by the time the
  // fields are checked.
  ReadRule(st);
  ASSERT_TRUE(st.Product);
  EXPECT_EQ(st.Product->Name, "");
  EXPECT_EQ(st.DstDir, "");
}

}  // namespace
}  // namespace script
