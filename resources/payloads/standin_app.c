/* A stand-in for the planner's programs, which we cannot ship: a real
   Win32 program that opens one window naming the product, so the desktop
   shortcut and a run block have something genuine to open. STANDIN_ADMIN
   makes it the administrator's program rather than the planner. */
#include <windows.h>

#if STANDIN_ADMIN
/* "Тиморан — администрирование" */
#define STANDIN_TITLE "\xD2\xE8\xEC\xEE\xF0\xE0\xED \x97 \xE0\xE4\xEC\xE8\xED\xE8\xF1\xF2\xF0\xE8\xF0\xEE\xE2\xE0\xED\xE8\xE5"
#else
/* "Тиморан — планировщик" */
#define STANDIN_TITLE "\xD2\xE8\xEC\xEE\xF0\xE0\xED \x97 \xEF\xEB\xE0\xED\xE8\xF0\xEE\xE2\xF9\xE8\xEA"
#endif

/* "Это программа-заменитель из сборки установщика." */
static const char kBody[] =
    "\xDD\xF2\xEE \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0-\xE7\xE0\xEC\xE5\xED\xE8\xF2\xE5\xEB\xFC "
    "\xE8\xE7 \xF1\xE1\xEE\xF0\xEA\xE8 \xF3\xF1\xF2\xE0\xED\xEE\xE2\xF9\xE8\xEA\xE0.";

static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      RECT r;
      HDC dc = BeginPaint(hwnd, &ps);
      GetClientRect(hwnd, &r);
      SetBkMode(dc, TRANSPARENT);
      DrawTextA(dc, STANDIN_TITLE "\r\n\r\n", -1, &r, DT_CENTER | DT_TOP);
      r.top += 40;
      DrawTextA(dc, kBody, -1, &r, DT_CENTER | DT_TOP | DT_WORDBREAK);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

int WINAPI WinMain(HINSTANCE inst, HINSTANCE prev, LPSTR cmd, int show) {
  WNDCLASSA wc;
  MSG m;
  HWND hwnd;
  (void)prev;
  (void)cmd;
  ZeroMemory(&wc, sizeof wc);
  wc.lpfnWndProc = WndProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = "TimoranStandIn";
  if (!RegisterClassA(&wc)) return 1;
  hwnd = CreateWindowA("TimoranStandIn", STANDIN_TITLE, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                       CW_USEDEFAULT, 480, 200, NULL, NULL, inst, NULL);
  if (!hwnd) return 1;
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);
  while (GetMessageA(&m, NULL, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return (int)m.wParam;
}
