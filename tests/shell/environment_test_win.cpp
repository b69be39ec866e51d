// The packager's reading of %NAME% against the installer's expansion:
// check warns on what the installer would leave as written, so the two
// must read every text alike, odd signs included.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "script/variables.h"
#include "win/process.h"
#include "win/text.h"

namespace {

std::optional<std::string> Lookup(const std::string& name) {
  wchar_t value[1024];
  SetLastError(ERROR_SUCCESS);
  const DWORD got = GetEnvironmentVariableW(win::Wide(name), value, 1024);
  if (got == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  return win::Utf8(value, static_cast<int>(got));
}

TEST(ExpandEnvironment, ReadsAsThePackagersParser) {
  SetEnvironmentVariableW(L"I24_A", L"c:\\a");
  SetEnvironmentVariableW(L"I24_B", L"\x0411\x0443\x043a\x0432\x044b");  // "Буквы"
  SetEnvironmentVariableW(L"I24_EMPTY", L"");
  SetEnvironmentVariableW(L"I24_UNSET", nullptr);
  const std::string cases[] = {
      "c:\\plain\\",
      "%LOCALAPPDATA%\\Programs\\App\\",
      "%I24_A%%I24_B%",
      "%i24_a%\\lower case name",
      "%I24_UNSET%\\x",
      "%I24_UNSET%I24_A%",
      "c:\\100%\\x",
      "a%%b",
      "%%I24_A%%",
      "x%I24_EMPTY%y",
      "%\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0%\\x",  // "%Папка%", not set
      "%I24_A",
      "%",
  };
  for (const std::string& text : cases)
    EXPECT_EQ(win::ExpandEnvironment(text), script::ExpandVariables(text, Lookup)) << text;
  EXPECT_EQ(win::ExpandEnvironment("%I24_A%\\x"), "c:\\a\\x");
}

}  // namespace
