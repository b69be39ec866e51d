// Upper- and lower-casing with the platform's ANSI mapping. On Windows that
// is CharLowerBuffA / CharUpperBuffA; elsewhere a table equal to Windows'
// mapping of code page 1251, so the host tools read scripts as the
// installer does.
#pragma once

#include <string>

namespace script {

void AnsiLowerInPlace(std::string& s);
void AnsiUpperInPlace(std::string& s);

// The CP1251 table itself, on every platform (the Windows tests compare it
// with the system's mapping).
unsigned char Cp1251Lower(unsigned char c);
unsigned char Cp1251Upper(unsigned char c);

}  // namespace script
