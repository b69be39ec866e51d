// The standard library's own throws for a program's faults (a string or
// vector grown past its limit, a position past the end), made here
// instead of by the library. The library's versions build
// std::length_error and its kin, which keep their text in the library's
// older string type, and linking them brings a second whole string
// implementation and a random device into every installer (some 45 KB).
// What is thrown here says the same and is caught where any
// std::exception is: the event loop's message box, the window procedures'
// guard. The library declares these for just such a replacement
// (bits/functexcept.h); a throw this file lacks fails the link with two
// definitions rather than going unnoticed.
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

// The text lives inside the object, so throwing one never allocates.
class LibraryFault : public std::exception {
 public:
  explicit LibraryFault(const char* text) { Append(text); }
  const char* what() const noexcept override { return text_; }

  void Append(const char* s) {
    while (s && *s && length_ + 1 < sizeof text_) text_[length_++] = *s++;
    text_[length_] = '\0';
  }
  void Append(size_t n) {
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n);
    char reversed[24];
    for (int i = 0; i < count; ++i) reversed[i] = digits[count - 1 - i];
    reversed[count] = '\0';
    Append(reversed);
  }

 private:
  char text_[256] = {};
  size_t length_ = 0;
};

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_length_error(const char* what) { throw LibraryFault(what); }
void __throw_logic_error(const char* what) { throw LibraryFault(what); }

// The library's formats use %s, %zu and %% only.
void __throw_out_of_range_fmt(const char* format, ...) {
  LibraryFault fault("");
  va_list args;
  va_start(args, format);
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      fault.Append(va_arg(args, const char*));
      ++p;
    } else if (p[0] == '%' && p[1] == 'z' && p[2] == 'u') {
      fault.Append(va_arg(args, size_t));
      p += 2;
    } else {
      const char one[2] = {*p, '\0'};
      fault.Append(one);
      if (p[0] == '%' && p[1] == '%') ++p;
    }
  }
  va_end(args);
  throw fault;
}

}  // namespace std

// The runtime's own handler for an exception that nothing catches prints
// its type's name on the console, and with it comes a whole C++ name
// demangler (about 50 KB of every download). A window program has no
// console to print on, and every handler and window procedure of ours
// catches what it can meet: ending at once says as much.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
