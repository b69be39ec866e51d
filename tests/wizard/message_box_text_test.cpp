/*
 * Checks, row by row, how a message box's title is made from the program's path and when its
 * message gets a closing full stop.
 */
#include "wizard/message_box_text.h"

#include <gtest/gtest.h>

namespace {

// Only the file name's dots count: the folder x.y is passed over, and My.Setup.exe is cut to My.
TEST(ApplicationTitle, FileNameUpToFirstDotLowerCasedFromSecondCharacter) {
  struct Case {
    const char* name;
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"shipped", "C:\\dl\\install.exe", "install"},
      {"upper case", "C:\\dl\\SETUP.EXE", "Setup"},
      {"first dot", "D:\\x.y\\My.Setup.exe", "My"},
      {"no folder", "INSTALL.EXE", "Install"},
      {"cyrillic", "C:\\УСТАНОВКА.exe", "Установка"},
      {"a first letter of two bytes", "C:\\ÉTÉ.EXE", "Été"},
      {"no case", "C:\\日本語.exe", "日本語"},
      {"one letter", "C:\\S.exe", "S"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wizard::ApplicationTitle(c.path), c.want) << c.name << ": have/want above";
  }
}

// Compares the last character with the full stop, 46: a 5 (53) gets one, "!" (33) and a blank (32)
// do not. Cyrillic ends in a byte above 127, which must not be taken as negative.
TEST(WithFullStop, AddedOnlyAfterCharactersAboveTheFullStop) {
  struct Case {
    const char* name;
    const char* message;
    const char* want;
  };
  const Case cases[] = {
      {"letter", "Range check error", "Range check error."},
      {"full stop", "Done.", "Done."},
      {"exclamation", "Stop!", "Stop!"},
      {"digit", "code 5", "code 5."},
      {"cyrillic letter", "ошибка", "ошибка."},
      {"empty", "", ""},
      {"blank", "oops ", "oops "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wizard::WithFullStop(c.message), c.want) << c.name;
  }
}

}  // namespace
