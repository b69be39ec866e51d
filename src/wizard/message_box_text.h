// The texts of the application's message box that are computed, not fixed:
// its title (the executable's name) and the form of its message.
#pragma once

#include <string>

namespace wizard {

// The executable's file name (a full path is allowed) up to its first dot,
// lower-cased from its second character on: "C:\dl\SETUP.EXE" gives "Setup",
// "C:\dl\УСТАНОВКА.EXE" "Установка".
std::string ApplicationTitle(const std::string& exePath);

// An error message as the message box shows it: a full stop is added when
// the last character's code is greater than that of ".".
std::string WithFullStop(const std::string& message);

}  // namespace wizard
