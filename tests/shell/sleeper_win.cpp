// The program that the run-and-wait tests start. It sleeps first, so a
// caller that did not wait would find no marker; then it writes, next to
// itself, "sleeper.marker" with its argument count, its current folder and
// its raw command line, one per line, and ends with exit code 37.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  Sleep(1500);
  char self[MAX_PATH];
  DWORD len = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string marker(self, len);
  marker.erase(marker.find_last_of('\\') + 1);
  marker += "sleeper.marker";
  char folder[MAX_PATH];
  DWORD folderLen = GetCurrentDirectoryA(MAX_PATH, folder);
  FILE* out = std::fopen(marker.c_str(), "wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "%d\n%.*s\n%s\n", argc, static_cast<int>(folderLen), folder,
               GetCommandLineA());
  std::fclose(out);
  return 37;
}
