// The installer's entry point. Until the wizard window is built this is a
// console stub that says so.
#include <cstdio>

int main() {
  std::puts("install: the wizard window is not built yet");
  return 0;
}
