// hold_open PATH READY RELEASE: opens PATH for reading and writing, shared
// with nobody, signals the event READY and keeps the file open until the
// event RELEASE is set (or a minute has passed). The copy tests use it as
// "another program" holding a destination file.
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
  HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
  if (!ready || !release) return 4;
  SetEvent(ready);
  WaitForSingleObject(release, 60000);
  CloseHandle(release);
  CloseHandle(ready);
  CloseHandle(file);
  return 0;
}
