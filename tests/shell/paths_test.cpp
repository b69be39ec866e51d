// The text rules of the shortcut and the run-and-wait: which file the link
// goes to, which folder a started program runs in.
#include <gtest/gtest.h>

#include <string>

#include "shell/run_wait.h"
#include "shell/shell_link.h"

namespace shell {
namespace {

// Each row is filled by position, so the order of these fields must match the braces in the table.
struct LinkCase {
  const char* name;
  const char* desktop;
  const char* target;
  const char* want;
};

// The link takes the target's name after its last separator, with only the last extension
// replaced: "a.b.exe" gives "a.b.lnk". A dot in a folder name does not count, so "c:\v1.2\timoran"
// still gives "timoran.lnk".
TEST(LinkPathFor, FileNameRule) {
  // The desktop text is joined as given, with one more backslash, so a desktop already ending in
  // one yields two.
  const LinkCase cases[] = {
      {"shipped", "C:\\Desktop", "c:\\timoran\\timoran.exe", "C:\\Desktop\\timoran.lnk"},
      {"sub-folder", "C:\\Desktop", "c:\\timoran\\bin\\timoran.exe", "C:\\Desktop\\timoran.lnk"},
      {"several dots", "C:\\Desktop", "c:\\timoran\\a.b.exe", "C:\\Desktop\\a.b.lnk"},
      {"no dot", "C:\\Desktop", "c:\\timoran\\timoran", "C:\\Desktop\\timoran.lnk"},
      {"dot in a folder only", "C:\\Desktop", "c:\\v1.2\\timoran", "C:\\Desktop\\timoran.lnk"},
      {"after a colon", "C:\\Desktop", "c:timoran.exe", "C:\\Desktop\\timoran.lnk"},
      {"desktop ends in a backslash", "C:\\Desktop\\", "c:\\timoran\\timoran.exe",
       "C:\\Desktop\\\\timoran.lnk"},
      {"Cyrillic name", "C:\\Desktop", "c:\\x\\План.exe", "C:\\Desktop\\План.lnk"},
      {"Japanese name", "C:\\Desktop", "c:\\x\\計画.v2.exe", "C:\\Desktop\\計画.v2.lnk"},
      {"bare name", "D", "timoran.exe", "D\\timoran.lnk"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LinkPathFor(c.desktop, c.target), c.want) << c.name;
  }
}

struct TextCase {
  const char* name;
  std::string input;
  std::string want;
};

// The separator stays in the result, so folder plus file name gives the input again:
// "c:timoran.exe" leaves "c:". Without a separator the result is empty, which a caller must
// handle.
TEST(FolderPart, UpToTheLastBackslashOrColon) {
  const TextCase cases[] = {
      {"full path", "c:\\timoran\\timoran.exe", "c:\\timoran\\"},
      {"spaces", "c:\\Program Files\\timoran\\timoran.exe", "c:\\Program Files\\timoran\\"},
      {"relative", "bin\\timoran.exe", "bin\\"},
      {"bare name", "timoran.exe", ""},
      {"drive only", "c:timoran.exe", "c:"},
      {"empty", "", ""},
      {"forward slash is no separator", "bin/timoran.exe", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderPart(c.input), c.want) << c.name;
  }
}

}  // namespace
}  // namespace shell
