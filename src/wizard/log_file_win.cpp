#include "wizard/log_file.h"

#include <windows.h>

#include "win/system_error.h"
#include "win/text.h"
#include "wizard/texts.h"

namespace wizard {
namespace {

void TwoDigits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

std::string LocalTimeStamp() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  std::string s = std::to_string(t.wYear) + "-";
  TwoDigits(s, t.wMonth);
  s += '-';
  TwoDigits(s, t.wDay);
  s += ' ';
  TwoDigits(s, t.wHour);
  s += ':';
  TwoDigits(s, t.wMinute);
  s += ':';
  TwoDigits(s, t.wSecond);
  return s;
}

}  // namespace

bool LogFile::Open(const std::string& name, std::string& error) {
  // Appending only, so two runs that log to the same file never write
  // over each other's lines; others may read it meanwhile.
  file_ = win::Handle(CreateFileA(name.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file_.valid()) return true;
  error = win::ErrorText(kCannotOpenLogText, "\"" + name + "\"", GetLastError());
  return false;
}

void LogFile::Write(const std::string& line) {
  if (!file_.valid()) return;
  // Written through at once, not kept in a buffer of ours.
  const std::string text = LocalTimeStamp() + " " + win::AnsiToUtf8(line) + "\r\n";
  DWORD put = 0;
  WriteFile(file_.get(), text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
}

}  // namespace wizard
