/*
 * Feeds whole command lines, program name included, to ParseCommandLine and compares the
 * CommandLine it returns with the expected fields. Both tests walk a table whose rows are
 * independent calls, and each check prints the raw line, so a failure names its row. The first
 * table parses as the installer; the second also passes the uninstaller flag, which decides what
 * switches are known.
 */
#include "wizard/command_line.h"

#include <gtest/gtest.h>

namespace {

using wizard::CommandLine;
using wizard::ParseCommandLine;

// Anything but blanks after the program name makes given true, even an unknown argument. An empty
// /LOG= or /D= lands in unknown and leaves its optional unset, and a /S after it still counts.
TEST(ParseCommandLine, Table) {
  struct Case {
    const char* raw;
    bool given, silent;
    std::optional<std::string> destination, logFile;
    std::vector<std::string> unknown;
  };
  // In "/D=c:\a /Sb /X" neither /Sb nor /X is a known switch, so both stay in the destination and
  // silent is false.
  const Case cases[] = {
      {"setup.exe", false, false, {}, {}, {}},
      {"\"c:\\dl dir\\setup.exe\"   ", false, false, {}, {}, {}},
      {"\"c:\\dl dir\\setup.exe\" /S", true, true, {}, {}, {}},
      {"setup.exe /s", true, true, {}, {}, {}},
      // The destination runs to the end of the line, blanks and all.
      {"setup.exe /S /D=c:\\other place\\sub dir  ", true, true, "c:\\other place\\sub dir", {},
       {}},
      // Or up to another of the installer's switches after a blank.
      {"setup.exe /D=c:\\other place /S", true, true, "c:\\other place", {}, {}},
      {"setup.exe /S /D=c:\\other place /LOG=c:\\log.txt", true, true, "c:\\other place",
       "c:\\log.txt", {}},
      {"setup.exe /D=c:\\a /Sb /X", true, false, "c:\\a /Sb /X", {}, {}},
      {"setup.exe /d=\"c:\\quoted place\"", true, false, "c:\\quoted place", {}, {}},
      {"setup.exe \"/D=c:\\a b\" /S", true, true, "c:\\a b", {}, {}},
      {"setup.exe /D=c:\\Папка", true, false, "c:\\Папка", {}, {}},
      {"setup.exe /LOG=c:\\log.txt /S", true, true, {}, "c:\\log.txt", {}},
      {"setup.exe /log=\"c:\\my logs\\a.txt\" /S", true, true, {}, "c:\\my logs\\a.txt", {}},
      {"setup.exe \t/S\t/LOG=x", true, true, {}, "x", {}},
      {"setup.exe /Q /S", true, true, {}, {}, {"/Q"}},
      {"setup.exe /SS /LOG= /D=", true, false, {}, {}, {"/SS", "/LOG=", "/D="}},
      {"setup.exe /D= /S", true, true, {}, {}, {"/D="}},
      {"setup.exe c:\\target", true, false, {}, {}, {"c:\\target"}},
  };
  for (const Case& c : cases) {
    const CommandLine cl = ParseCommandLine(c.raw);
    EXPECT_FALSE(cl.origin) << c.raw;
    EXPECT_EQ(cl.given, c.given) << c.raw;
    EXPECT_EQ(cl.silent, c.silent) << c.raw;
    EXPECT_EQ(cl.destination, c.destination) << c.raw;
    EXPECT_EQ(cl.logFile, c.logFile) << c.raw;
    EXPECT_EQ(cl.unknown, c.unknown) << c.raw;
  }
}

// The uninstaller's own switch is the uninstaller's alone, and /D= is the
// installer's alone: each is an unknown switch to the other.
TEST(ParseCommandLine, UninstallerAndInstallerSwitches) {
  struct Case {
    const char* raw;
    bool uninstaller;
    std::optional<std::string> origin, destination;
    std::vector<std::string> unknown;
  };
  // With /D= unknown to the uninstaller, its value no longer runs over blanks: "/D=c:\x y" falls
  // into two unknown arguments, while the installer reads one destination, "c:\x y".
  const Case cases[] = {
      {"u.exe \"/ORIGIN=12,c:\\a b\\uninstall.exe\" /S", true, "12,c:\\a b\\uninstall.exe", {}, {}},
      {"setup.exe /ORIGIN=12,c:\\u.exe", false, {}, {}, {"/ORIGIN=12,c:\\u.exe"}},
      {"u.exe /D=c:\\x y", true, {}, {}, {"/D=c:\\x", "y"}},
      {"setup.exe /D=c:\\x y", false, {}, "c:\\x y", {}},
  };
  for (const Case& c : cases) {
    const CommandLine cl = ParseCommandLine(c.raw, c.uninstaller);
    EXPECT_EQ(cl.origin, c.origin) << c.raw;
    EXPECT_EQ(cl.destination, c.destination) << c.raw;
    EXPECT_EQ(cl.unknown, c.unknown) << c.raw;
  }
}

}  // namespace
