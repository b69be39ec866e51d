#!/usr/bin/python3
"""Every file, registry, process, module and dynamic-call use of the
installer goes through src/win/, the one Win32 layer. This finds the raw
calls anywhere else under src/ and names each as FILE:LINE; it exits 1
when there is one.

  check_win32_layer.py SRC_DIR
  check_win32_layer.py --self-test

Window creation and painting stay with the window (src/wizard/*_win.cpp);
the calls looked for are those that reach files, the registry, processes,
modules and the system's own boxes and texts. Comments and string literals
are not read, so a comment may name a call.
"""
import os
import re
import sys
import tempfile

# Each a call's name as the system's headers give it; the A and W forms
# (and Ex) are found through the pattern.
CALLS = [
    # files and folders
    r"CreateFile", r"ReadFile", r"WriteFile", r"CloseHandle", r"GetFileAttributes(?:Ex)?",
    r"SetFileAttributes", r"CreateDirectory(?:Ex)?", r"RemoveDirectory", r"MoveFile(?:Ex)?",
    r"CopyFile(?:Ex)?", r"DeleteFile", r"ReplaceFile", r"SetFilePointer(?:Ex)?",
    r"GetFileSize(?:Ex)?", r"FlushFileBuffers", r"FindFirstFile(?:Ex)?", r"FindNextFile",
    r"GetTempPath", r"GetTempFileName",
    # resources and modules
    r"FindResource(?:Ex)?", r"LoadResource", r"LockResource", r"SizeofResource",
    r"GetModuleHandle(?:Ex)?", r"GetModuleFileName", r"LoadLibrary(?:Ex)?", r"FreeLibrary",
    r"GetProcAddress", r"SetDllDirectory", r"SetDefaultDllDirectories",
    # the registry
    r"Reg\w*Key\w*", r"RegQueryValue\w*", r"RegSetValue\w*", r"RegDeleteValue\w*",
    r"RegEnumValue\w*",
    # processes
    r"CreateProcess\w*", r"ShellExecute\w*", r"WinExec", r"WaitForSingleObject(?:Ex)?",
    r"WaitForMultipleObjects(?:Ex)?", r"GetExitCodeProcess", r"TerminateProcess",
    r"GetCommandLine", r"GetCurrentProcessId", r"SetErrorMode",
    # the system's texts and boxes
    r"MessageBox(?:Ex|Indirect)?", r"FormatMessage", r"GetLastError", r"SetLastError",
]

CALL = re.compile(r"(?<![\w.>:])(?:::)?((?:" + "|".join(CALLS) + r")[AW]?)\s*\(")
SOURCE = re.compile(r"\.(?:c|cc|cpp|h|hpp)$")


def code_only(text):
    """The text with comments and string and character literals blanked,
    line breaks kept, so line numbers still hold."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" ")
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def findings(src):
    """(path relative to src's parent, line, call) of every raw call."""
    found = []
    win = os.path.join(src, "win")
    base = os.path.dirname(os.path.abspath(src))
    for root, dirs, files in os.walk(src):
        dirs.sort()
        if os.path.abspath(root) == os.path.abspath(win):
            dirs[:] = []
            continue
        for name in sorted(files):
            if not SOURCE.search(name):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                code = code_only(f.read())
            for number, line in enumerate(code.split("\n"), 1):
                for m in CALL.finditer(line):
                    found.append((os.path.relpath(path, base), number, m.group(1)))
    return found


def check(src):
    found = findings(src)
    for path, line, call in found:
        print("%s:%d: %s called outside src/win/: go through the Win32 layer" % (path, line, call))
    if found:
        print("%d raw Win32 call(s) outside src/win/" % len(found))
        return 1
    print("ok: no raw Win32 file, registry, process or module call outside src/win/")
    return 0


def self_test():
    """The check on a small tree: what it must find, and what it must not."""
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src")
        os.makedirs(os.path.join(src, "win"))
        os.makedirs(os.path.join(src, "copy"))
        with open(os.path.join(src, "win", "file_win.cpp"), "w") as f:
            f.write("HANDLE h = CreateFileA(p, 0, 0, 0, 0, 0, 0);\n")
        with open(os.path.join(src, "copy", "raw_win.cpp"), "w") as f:
            f.write("// CreateFileA( in a comment\n"
                    "const char* s = \"MessageBoxA(\";\n"
                    "win::File file; file.Read(b, n, got); ReadWholeFile(p);\n"
                    "HANDLE h = ::CreateFileA(p, 0, 0, 0, 0, 0, 0);\n"
                    "/* RegOpenKeyExA(\n"
                    "   */ RegOpenKeyExA(HKEY_CURRENT_USER, k, 0, KEY_READ, &key);\n"
                    "x = GetProcAddress (m, \"f\");\n")
        have = findings(src)
        want = [("src/copy/raw_win.cpp", 4, "CreateFileA"),
                ("src/copy/raw_win.cpp", 6, "RegOpenKeyExA"),
                ("src/copy/raw_win.cpp", 7, "GetProcAddress")]
        if have != want:
            print("self-test: have %r, want %r" % (have, want))
            return 1
    print("ok: the check finds raw calls by file and line, and only those")
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    if len(sys.argv) != 2:
        print(__doc__.strip())
        sys.exit(2)
    sys.exit(check(sys.argv[1]))
