#!/usr/bin/python3
"""Every file, registry, process, module and dynamic-call use of the
installer goes through src/win/, the one Win32 layer, which is also the
only place that converts text between UTF-8 and UTF-16; and no code of the
installer, src/win/ included, calls an ANSI (A) function: every text goes
to Windows in UTF-16, through the wide (W) ones. This finds the raw calls
anywhere else under src/, and the ANSI calls anywhere under src/, and
names each as FILE:LINE; it exits 1 when there is one.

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
    r"EnumResource(?:Types|Names|Languages)(?:Ex)?",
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
    # text between UTF-8 and UTF-16, and Windows' own case mapping
    r"MultiByteToWideChar", r"WideCharToMultiByte", r"CharUpper(?:Buff)?", r"CharLower(?:Buff)?",
]

# The calls that take or give text, whose ANSI form reads it in the
# system's code page: banned everywhere under src/, the layer included.
# Besides these, every call of CALLS above has its wide twin.
TEXT_CALLS = CALLS + [
    r"CreateWindow(?:Ex)?", r"RegisterClass(?:Ex)?", r"UnregisterClass", r"DefWindowProc",
    r"CallWindowProc", r"SetWindowText", r"GetWindowText(?:Length)?", r"SendMessage(?:Timeout)?",
    r"PostMessage", r"GetMessage", r"PeekMessage", r"DispatchMessage", r"IsDialogMessage",
    r"LoadImage", r"LoadCursor", r"LoadIcon", r"LoadBitmap", r"LoadString", r"CreateFont(?:Indirect)?",
    r"DrawText(?:Ex)?", r"TextOut", r"ExtTextOut", r"GetTextExtentPoint32", r"GetClassName",
    r"[GS]etWindowLong(?:Ptr)?", r"[GS]etClassLong(?:Ptr)?", r"FindWindow(?:Ex)?",
    r"GetTempPath", r"SetCurrentDirectory", r"GetCurrentDirectory", r"GetEnvironmentVariable",
    r"ExpandEnvironmentStrings", r"OutputDebugString", r"lstrlen", r"lstrcpy", r"lstrcmpi?",
]
ANSI_CALL = re.compile(r"(?<![\w.>:])(?:::)?((?:" + "|".join(TEXT_CALLS) + r")A)\s*\(")
# The shell's ANSI link object.
ANSI_NAME = re.compile(r"\b((?:IID_)?IShellLinkA)\b")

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
    """(path relative to src's parent, line, call, what is wrong) of every
    raw call outside src/win/ and every ANSI call anywhere, in file and
    line order."""
    found = []
    win = os.path.abspath(os.path.join(src, "win"))
    base = os.path.dirname(os.path.abspath(src))
    for root, dirs, files in os.walk(src):
        dirs.sort()
        in_layer = os.path.abspath(root) == win or os.path.abspath(root).startswith(win + os.sep)
        for name in sorted(files):
            if not SOURCE.search(name):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                code = code_only(f.read())
            rel = os.path.relpath(path, base)
            for number, line in enumerate(code.split("\n"), 1):
                hits = {}
                for m in ANSI_CALL.finditer(line):
                    hits[m.start(1)] = (m.group(1), "ansi")
                for m in ANSI_NAME.finditer(line):
                    hits[m.start(1)] = (m.group(1), "ansi")
                if not in_layer:
                    for m in CALL.finditer(line):
                        hits.setdefault(m.start(1), (m.group(1), "layer"))
                for _at, (call, what) in sorted(hits.items()):
                    found.append((rel, number, call, what))
    return found


def check(src):
    found = findings(src)
    for path, line, call, what in found:
        if what == "ansi":
            print("%s:%d: %s is an ANSI call: use its wide (W) twin, with text from win::Wide"
                  % (path, line, call))
        else:
            print("%s:%d: %s called outside src/win/: go through the Win32 layer" % (path, line, call))
    if found:
        print("%d raw or ANSI Win32 call(s)" % len(found))
        return 1
    print("ok: no raw Win32 file, registry, process, module or text call outside src/win/, "
          "and no ANSI call anywhere")
    return 0


def self_test():
    """The check on a small tree: what it must find, and what it must not."""
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src")
        os.makedirs(os.path.join(src, "win"))
        os.makedirs(os.path.join(src, "copy"))
        with open(os.path.join(src, "win", "file_win.cpp"), "w") as f:
            f.write("HANDLE h = CreateFileW(Wide(p), 0, 0, 0, 0, 0, 0);\n"
                    "int n = MultiByteToWideChar(CP_UTF8, 0, s, k, 0, 0);\n"
                    "HANDLE a = CreateFileA(p, 0, 0, 0, 0, 0, 0);\n")
        with open(os.path.join(src, "copy", "raw_win.cpp"), "w") as f:
            f.write("// CreateFileA( in a comment\n"
                    "const char* s = \"MessageBoxA(\";\n"
                    "win::File file; file.Read(b, n, got); ReadWholeFile(p);\n"
                    "HANDLE h = ::CreateFileA(p, 0, 0, 0, 0, 0, 0);\n"
                    "/* RegOpenKeyExA(\n"
                    "   */ RegOpenKeyExA(HKEY_CURRENT_USER, k, 0, KEY_READ, &key);\n"
                    "x = GetProcAddress (m, \"f\");\n"
                    "SetWindowTextW(w, win::Wide(t)); DrawTextA(dc, s, -1, &r, 0);\n"
                    "ComPtr<IShellLinkA> link; int n = WideCharToMultiByte(CP_UTF8, 0, w, 1, 0, 0, 0, 0);\n")
        have = findings(src)
        want = [("src/copy/raw_win.cpp", 4, "CreateFileA", "ansi"),
                ("src/copy/raw_win.cpp", 6, "RegOpenKeyExA", "ansi"),
                ("src/copy/raw_win.cpp", 7, "GetProcAddress", "layer"),
                ("src/copy/raw_win.cpp", 8, "DrawTextA", "ansi"),
                ("src/copy/raw_win.cpp", 9, "IShellLinkA", "ansi"),
                ("src/copy/raw_win.cpp", 9, "WideCharToMultiByte", "layer"),
                ("src/win/file_win.cpp", 3, "CreateFileA", "ansi")]
        if have != want:
            print("self-test: have %r, want %r" % (have, want))
            return 1
    print("ok: the check finds raw and ANSI calls by file and line, and only those")
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    if len(sys.argv) != 2:
        print(__doc__.strip())
        sys.exit(2)
    sys.exit(check(sys.argv[1]))
