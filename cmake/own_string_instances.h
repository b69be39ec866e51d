// Read before every C++ file of the Windows build (-include). The library
// declares its std::string members "extern template", so each program
// calls the copies built into libstdc++.a, and the linker takes all of
// them: one archive member of 32 KB whose every function its unwind
// tables keep alive (the PE linker keeps .eh_frame whole). -1 is the
// library's own setting for "no extern templates for basic_string only"
// (bits/c++config.h, also set by _GLIBCXX_ASSERTIONS): each program then
// holds just the members it calls.
#pragma once
#include <bits/c++config.h>
#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE -1
