// wizdrive: reads and drives another program's window the way an
// accessibility tool would, for the end-to-end tests of the wizard.
// One command per run. Texts are read and written through the wide
// (UTF-16) interface and go in and out as hex of their UTF-8, so that no
// code page stands between the test and the window: what a test reads is
// what the window holds, on a system of any code page. Paths come as
// arguments, which Wine hands over in UTF-16 too.
//   wait CAPTION SECONDS          a visible top window with that caption
//   gone CAPTION SECONDS          no such window any more
//   dump CAPTION                  the window and every child window
//   click CAPTION ID              BM_CLICK on a control (posted)
//   settext CAPTION ID TEXT       replace a control's text
//   press CAPTION ID / unpress CAPTION ID
//                                 mouse button down on a button, and up
//                                 outside it (so no click follows)
//   redraw CAPTION                have the whole window painted again, as
//                                 when it is uncovered
//   key CAPTION VK                a key pressed and released where the
//                                 window's keyboard focus is
//   post CAPTION ID MESSAGE [WPARAM]
//                                 post a message to a control (ID 0: the
//                                 window itself), its wParam or 0, lParam 0
//   msgbox SECONDS                the message box now showing
//   msgbox-ok                     press its OK
//   msgbox-press ID               press its button ID (IDYES 6, IDNO 7)
//   answers CAPTION MS            the window answers a message within MS
//                                 milliseconds: "answered", else an error
//   gauge CAPTION ID              a progress bar's position and range
//                                 (PBM_GETPOS, PBM_GETRANGE), each asked
//                                 with a second to answer
//   char CAPTION ID CODE          post a typed character to a control
//   selection CAPTION ID          an edit box's selection, "sel FROM TO"
//   hold PATH                     keep a file open, unshared, until stdin ends
//   loadlib NAME                  LoadLibrary with the ordinary search
//   compress IN OUT               LZW-pack a file as the payloads are packed
//   acp                           the system's ANSI code page, "acp N"
//   run EXE ARGS SECONDS          start EXE with the command line `"EXE" ARGS`
//                                 (both hex of UTF-8) and wait for it; prints each
//                                 top window it shows ("window class=..
//                                 text=..") and then "elapsed MS" and
//                                 "exit CODE"
//   clickthrough EXE ARGS CAPTION ID CLOSING SECONDS
//                                 start EXE as run does, press Next (ID)
//                                 on its window titled CAPTION once it
//                                 shows, close the window once its page
//                                 reads CLOSING (both hex of UTF-8), wait
//                                 for the end: "elapsed MS", "exit CODE"
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lzw/lzw.h"

namespace {

std::string Hex(const std::string& s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Unhex(const std::string& s) {
  std::string out;
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    out += static_cast<char>(std::strtol(s.substr(i, 2).c_str(), nullptr, 16));
  }
  return out;
}

std::string Utf8(const wchar_t* text, int length = -1) {
  if (length < 0) length = lstrlenW(text);
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string ClassOf(HWND w) {
  wchar_t buf[256] = {};
  GetClassNameW(w, buf, 256);
  return Utf8(buf);
}

std::string Text(HWND w) {
  // GetWindowText reads another process's text without a message, so a
  // busy window can still be read. An edit box keeps its text to itself
  // and must be asked.
  wchar_t buf[4096] = {};
  DWORD_PTR got = 0;
  if (ClassOf(w) == "Edit" &&
      SendMessageTimeoutW(w, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG,
                          2000, &got)) {
    return Utf8(buf, static_cast<int>(got));
  }
  GetWindowTextW(w, buf, 4096);
  return Utf8(buf);
}

struct FindTop {
  std::string caption;
  std::string cls;
  HWND found = nullptr;
};

BOOL CALLBACK FindTopProc(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<FindTop*>(lp);
  if (!IsWindowVisible(w)) return TRUE;
  if (!f->cls.empty() && ClassOf(w) != f->cls) return TRUE;
  if (f->cls.empty() && Text(w) != f->caption) return TRUE;
  f->found = w;
  return FALSE;
}

HWND Top(const std::string& caption, const std::string& cls = std::string()) {
  FindTop f{caption, cls, nullptr};
  EnumWindows(FindTopProc, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

HWND WaitTop(const std::string& caption, const std::string& cls, double seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (HWND w = Top(caption, cls)) return w;
    Sleep(100);
  }
  return nullptr;
}

BOOL CALLBACK CollectProc(HWND w, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
  return TRUE;
}

std::vector<HWND> Children(HWND top) {
  std::vector<HWND> all;
  EnumChildWindows(top, CollectProc, reinterpret_cast<LPARAM>(&all));
  return all;
}

HWND Control(HWND top, int id) {
  for (HWND w : Children(top)) {
    if (GetDlgCtrlID(w) == id) return w;
  }
  return nullptr;
}

HWND FocusOf(HWND top) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  DWORD thread = GetWindowThreadProcessId(top, nullptr);
  if (!GetGUIThreadInfo(thread, &info)) return nullptr;
  return info.hwndFocus;
}

int Fail(const char* what) {
  std::printf("error %s\n", what);
  return 1;
}

int Dump(HWND top) {
  RECT client{};
  GetClientRect(top, &client);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  std::printf("form class=%s client=%ldx%ld origin=%ld,%ld style=%08lx exstyle=%08lx text=%s\n",
              ClassOf(top).c_str(), client.right, client.bottom, origin.x, origin.y,
              static_cast<unsigned long>(GetWindowLongW(top, GWL_STYLE)),
              static_cast<unsigned long>(GetWindowLongW(top, GWL_EXSTYLE)), Hex(Text(top)).c_str());
  HWND focus = FocusOf(top);
  for (HWND w : Children(top)) {
    RECT r{};
    GetWindowRect(w, &r);
    POINT p{r.left, r.top};
    ScreenToClient(GetParent(w), &p);
    DWORD_PTR checked = 0;
    std::string cls = ClassOf(w);
    if (cls == "Button") {
      SendMessageTimeoutW(w, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &checked);
    }
    std::printf(
        "control id=%d parent=%d class=%s visible=%d enabled=%d checked=%d focus=%d x=%ld y=%ld "
        "w=%ld h=%ld text=%s\n",
        GetDlgCtrlID(w), GetParent(w) == top ? 0 : GetDlgCtrlID(GetParent(w)), cls.c_str(),
        IsWindowVisible(w) ? 1 : 0, IsWindowEnabled(w) ? 1 : 0, checked == BST_CHECKED ? 1 : 0,
        w == focus ? 1 : 0, p.x, p.y, r.right - r.left, r.bottom - r.top, Hex(Text(w)).c_str());
  }
  return 0;
}

int MessageBoxInfo(HWND box) {
  std::printf("msgbox title=%s\n", Hex(Text(box)).c_str());
  for (HWND w : Children(box)) {
    LONG style = GetWindowLongW(w, GWL_STYLE);
    std::printf("item id=%d class=%s icon=%d default=%d text=%s\n", GetDlgCtrlID(w),
                ClassOf(w).c_str(),
                ClassOf(w) == "Static" && (style & SS_TYPEMASK) == SS_ICON ? 1 : 0,
                ClassOf(w) == "Button" && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? 1 : 0,
                Hex(Text(w)).c_str());
  }
  return 0;
}

LPARAM Point(int x, int y) {
  return static_cast<LPARAM>((static_cast<unsigned>(y) & 0xFFFF) << 16 |
                             (static_cast<unsigned>(x) & 0xFFFF));
}

struct Watched {
  DWORD process;
  std::vector<HWND> seen;
};

BOOL CALLBACK WatchProc(HWND w, LPARAM lp) {
  auto* watched = reinterpret_cast<Watched*>(lp);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner != watched->process || !IsWindowVisible(w)) return TRUE;
  for (HWND s : watched->seen) {
    if (s == w) return TRUE;
  }
  watched->seen.push_back(w);
  std::printf("window class=%s text=%s\n", ClassOf(w).c_str(), Hex(Text(w)).c_str());
  std::fflush(stdout);
  return TRUE;
}

// Looks for the program's windows every few milliseconds for as long as it
// runs: a window that showed at all is seen.
int RunWatched(const std::string& exe, const std::string& args, double seconds) {
  std::wstring commandLine = Wide("\"" + exe + "\"" + (args.empty() ? "" : " " + args));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(Wide(exe).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &pi)) {
    return Fail("cannot start");
  }
  Watched watched{pi.dwProcessId, {}};
  const DWORD started = GetTickCount();
  const DWORD deadline = started + static_cast<DWORD>(seconds * 1000);
  DWORD code = STILL_ACTIVE;
  for (;;) {
    EnumWindows(WatchProc, reinterpret_cast<LPARAM>(&watched));
    if (WaitForSingleObject(pi.hProcess, 5) == WAIT_OBJECT_0) break;
    if (static_cast<LONG>(GetTickCount() - deadline) > 0) {
      TerminateProcess(pi.hProcess, 255);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
      return Fail("timeout");
    }
  }
  const DWORD elapsed = GetTickCount() - started;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::printf("elapsed %lu\n", static_cast<unsigned long>(elapsed));
  std::printf("exit %lu\n", static_cast<unsigned long>(code));
  return 0;
}

// A person's install with no person's delays, for the benchmarks: the
// page's text is read without a message (GetWindowText of another
// process's control), every few milliseconds.
int ClickThrough(const std::string& exe, const std::string& args, const std::string& caption,
                 int nextId, const std::string& closing, double seconds) {
  std::wstring commandLine = Wide("\"" + exe + "\"" + (args.empty() ? "" : " " + args));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(Wide(exe).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &pi)) {
    return Fail("cannot start");
  }
  const DWORD started = GetTickCount();
  const DWORD deadline = started + static_cast<DWORD>(seconds * 1000);
  auto timedOut = [&] { return static_cast<LONG>(GetTickCount() - deadline) > 0; };
  HWND top = nullptr;
  while (!(top = Top(caption)) && !timedOut()) Sleep(5);
  HWND next = top ? Control(top, nextId) : nullptr;
  HWND message = nullptr;
  for (HWND w : top ? Children(top) : std::vector<HWND>()) {
    if (ClassOf(w) == "TLabel") message = w;
  }
  if (next && message) {
    PostMessageW(next, BM_CLICK, 0, 0);
    while (Text(message) != closing && !timedOut()) Sleep(5);
    PostMessageW(top, WM_CLOSE, 0, 0);
  }
  if (!next || !message || timedOut() ||
      WaitForSingleObject(pi.hProcess, static_cast<DWORD>(seconds * 1000)) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 255);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return Fail("timeout");
  }
  const DWORD elapsed = GetTickCount() - started;
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::printf("elapsed %lu\n", static_cast<unsigned long>(elapsed));
  std::printf("exit %lu\n", static_cast<unsigned long>(code));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> a;
  for (int i = 1; i < argc; ++i) a.push_back(Utf8(argv[i]));
  if (a.empty()) return Fail("no command");
  const std::string& cmd = a[0];
  auto arg = [&](size_t i) { return i < a.size() ? a[i] : std::string(); };

  if (cmd == "wait" || cmd == "gone") {
    const std::string caption = Unhex(arg(1));
    const double seconds = std::atof(arg(2).c_str());
    for (int i = 0; i < seconds * 10; ++i) {
      bool present = Top(caption) != nullptr;
      if (present == (cmd == "wait")) {
        std::printf("ok\n");
        return 0;
      }
      Sleep(100);
    }
    return Fail("timeout");
  }
  if (cmd == "msgbox") {
    HWND box = WaitTop(std::string(), "#32770", std::atof(arg(1).c_str()));
    if (!box) return Fail("no message box");
    return MessageBoxInfo(box);
  }
  if (cmd == "msgbox-ok") {
    HWND box = Top(std::string(), "#32770");
    if (!box) return Fail("no message box");
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    std::printf("ok\n");
    return 0;
  }
  if (cmd == "msgbox-press") {
    HWND box = Top(std::string(), "#32770");
    if (!box) return Fail("no message box");
    const int id = std::atoi(arg(1).c_str());
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
    std::printf("ok\n");
    return 0;
  }
  if (cmd == "hold") {
    HANDLE h = CreateFileW(Wide(arg(1)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail("cannot open");
    std::printf("held\n");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    CloseHandle(h);
    std::printf("released\n");
    return 0;
  }
  if (cmd == "run") {
    // "-" stands for no arguments, which a command line cannot pass empty.
    const std::string args = arg(2) == "-" ? std::string() : Unhex(arg(2));
    return RunWatched(Unhex(arg(1)), args, std::atof(arg(3).c_str()));
  }
  if (cmd == "clickthrough") {
    const std::string args = arg(2) == "-" ? std::string() : Unhex(arg(2));
    return ClickThrough(Unhex(arg(1)), args, Unhex(arg(3)), std::atoi(arg(4).c_str()),
                        Unhex(arg(5)), std::atof(arg(6).c_str()));
  }
  if (cmd == "compress") {
    std::vector<uint8_t> data;
    FILE* in = _wfopen(Wide(arg(1)).c_str(), L"rb");
    if (!in) return Fail("cannot read");
    for (int c; (c = std::fgetc(in)) != EOF;) data.push_back(static_cast<uint8_t>(c));
    std::fclose(in);
    lzw::tabyte packed = lzw::Compress(data.data(), data.size());
    FILE* out = _wfopen(Wide(arg(2)).c_str(), L"wb");
    if (!out) return Fail("cannot write");
    const bool ok = std::fwrite(packed.data(), 1, packed.size(), out) == packed.size();
    if (std::fclose(out) != 0 || !ok) return Fail("cannot write");
    std::printf("ok\n");
    return 0;
  }
  if (cmd == "acp") {
    std::printf("acp %u\n", GetACP());
    return 0;
  }
  if (cmd == "loadlib") {
    HMODULE m = LoadLibraryW(Wide(arg(1)).c_str());
    wchar_t path[MAX_PATH] = {};
    if (m) GetModuleFileNameW(m, path, MAX_PATH);
    std::printf("loaded=%d path=%s\n", m ? 1 : 0, Utf8(path).c_str());
    return 0;
  }

  HWND top = Top(Unhex(arg(1)));
  if (!top) return Fail("no window");
  if (cmd == "dump") return Dump(top);
  if (cmd == "redraw") {
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    std::printf("ok\n");
    return 0;
  }
  if (cmd == "answers") {
    // WM_NULL does nothing but needs the window's thread to take it from
    // its queue: an answer says the thread handles its messages.
    DWORD_PTR result = 0;
    const UINT ms = static_cast<UINT>(std::atoi(arg(2).c_str()));
    if (!SendMessageTimeoutW(top, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, ms, &result)) {
      return Fail("no answer");
    }
    std::printf("answered\n");
    return 0;
  }
  if (cmd == "key") {
    // Posted into the program's queue, as the keyboard's messages arrive,
    // so its message loop sees them.
    HWND focus = FocusOf(top);
    const WPARAM vk = static_cast<WPARAM>(std::atoi(arg(2).c_str()));
    PostMessageW(focus ? focus : top, WM_KEYDOWN, vk, 1);
    PostMessageW(focus ? focus : top, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    std::printf("ok\n");
    return 0;
  }
  HWND control = arg(2) == "0" ? top : Control(top, std::atoi(arg(2).c_str()));
  if (!control) return Fail("no control");
  if (cmd == "click") {
    PostMessageW(control, BM_CLICK, 0, 0);
  } else if (cmd == "settext") {
    const std::wstring text = Wide(Unhex(arg(3)));
    DWORD_PTR result = 0;
    SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, 5000, &result);
  } else if (cmd == "press") {
    RECT r{};
    GetClientRect(control, &r);
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, Point(r.right / 2, r.bottom / 2));
  } else if (cmd == "unpress") {
    PostMessageW(control, WM_LBUTTONUP, 0, Point(-40, -40));
  } else if (cmd == "gauge") {
    DWORD_PTR pos = 0, max = 0;
    if (!SendMessageTimeoutW(control, WM_USER + 8, 0, 0, SMTO_ABORTIFHUNG, 1000, &pos) ||
        !SendMessageTimeoutW(control, WM_USER + 7, FALSE, 0, SMTO_ABORTIFHUNG, 1000, &max)) {
      return Fail("no answer");
    }
    std::printf("gauge pos=%lu max=%lu visible=%d\n", static_cast<unsigned long>(pos),
                static_cast<unsigned long>(max), IsWindowVisible(control) ? 1 : 0);
    return 0;
  } else if (cmd == "selection") {
    // Both ends come in the result (the pointers would not reach
    // another process).
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(control, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result)) {
      return Fail("no answer");
    }
    std::printf("sel %lu %lu\n", static_cast<unsigned long>(LOWORD(result)),
                static_cast<unsigned long>(HIWORD(result)));
    return 0;
  } else if (cmd == "char") {
    PostMessageW(control, WM_CHAR, static_cast<WPARAM>(std::atoi(arg(3).c_str())), 1);
  } else if (cmd == "post") {
    PostMessageW(control, static_cast<UINT>(std::strtoul(arg(3).c_str(), nullptr, 0)),
                 static_cast<WPARAM>(std::strtoul(arg(4).c_str(), nullptr, 0)), 0);
  } else {
    return Fail("unknown command");
  }
  std::printf("ok\n");
  return 0;
}
