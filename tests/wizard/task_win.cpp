// wiztask: the program a start page runs in the end-to-end tests. It says
// that it has started, then waits until the test lets it end, so the test
// can see the wizard waiting for it.
#include <windows.h>

namespace {

void Touch(const char* name) {
  HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

}  // namespace

int main() {
  // The wizard starts us with our own folder as the current one.
  Touch("task-started");
  for (int i = 0; i < 1200 && GetFileAttributesA("task-release") == INVALID_FILE_ATTRIBUTES; ++i) {
    Sleep(100);
  }
  Touch("task-done");
  return 0;
}
