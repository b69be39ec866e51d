/* A stand-in for the installer stub in the packager's tests: a small
   console program with an icon and a manifest that looks up its own store
   resources the way the installer does. Arguments come in pairs
   NAME FILE: the resource NAME of type name "RT_RCDATA" is written to FILE.
   Exit status 3 when one is not found. */
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv) {
  HMODULE self = GetModuleHandleA(NULL);
  for (int i = 1; i + 1 < argc; i += 2) {
    HRSRC res = FindResourceA(self, argv[i], "RT_RCDATA");
    if (!res) {
      fprintf(stderr, "no resource %s\n", argv[i]);
      return 3;
    }
    DWORD size = SizeofResource(self, res);
    const void* bytes = LockResource(LoadResource(self, res));
    FILE* out = fopen(argv[i + 1], "wb");
    if (!out || fwrite(bytes, 1, size, out) != size || fclose(out) != 0) return 4;
  }
  return 0;
}
