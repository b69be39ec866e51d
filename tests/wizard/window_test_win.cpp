// The window's Win32 plumbing in this process, on a real display: the door
// in front of every window procedure, and the skin's saved procedures,
// which pass through SetWindowLongA on 32-bit Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "win/window_proc.h"
#include "wizard/form.h"

namespace wizard {
namespace {

std::vector<std::string> escaped;
void Record(HWND, const char* message) noexcept { escaped.push_back(message); }

LRESULT Throwing(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_USER:
      throw std::runtime_error("boom");
    case WM_USER + 1:
      throw 5;
    case WM_USER + 2:
      return 42;
    case WM_PAINT:
      throw std::runtime_error("paint failed");
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

class Door : public ::testing::Test {
 protected:
  void SetUp() override {
    escaped.clear();
    win::SetEscapeSink(Record);
    WNDCLASSA wc{};
    wc.lpfnWndProc = win::GuardedProc<Throwing>;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DoorTest";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "DoorTest", "door", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                              100, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window_, nullptr) << "no window: is there a display?";
  }
  void TearDown() override {
    DestroyWindow(window_);
    win::SetEscapeSink(nullptr);
  }
  HWND window_ = nullptr;
};

TEST_F(Door, WhatAHandlerThrowsStopsAtTheWindowProcedure) {
  const struct {
    UINT message;
    LRESULT want;
    std::vector<std::string> wantEscaped;
  } cases[] = {
      {WM_USER, 0, {"boom"}},
      {WM_USER + 1, 0, {"Unknown error"}},
      {WM_USER + 2, 42, {}},
  };
  for (const auto& c : cases) {
    escaped.clear();
    EXPECT_EQ(SendMessageA(window_, c.message, 0, 0), c.want) << c.message;
    EXPECT_EQ(escaped, c.wantEscaped) << c.message;
  }
}

TEST_F(Door, AFailedPaintIsTakenAsDoneAndNotAskedForAgain) {
  InvalidateRect(window_, nullptr, FALSE);
  UpdateWindow(window_);
  EXPECT_EQ(escaped, std::vector<std::string>{"paint failed"});
  EXPECT_FALSE(GetUpdateRect(window_, nullptr, FALSE)) << "the window still waits for its paint";
  UpdateWindow(window_);
  EXPECT_EQ(escaped.size(), 1u);
}

// SetNN reads and replaces each button's procedure; on 32-bit Windows the
// pointers go through SetWindowLongA's LONG, and FreeNN must give the very
// same ones back.
TEST(ButtonSkin, SavedProceduresRoundTrip) {
  script::InstallState state;
  FlowActions actions;
  TFormMain form(state, actions, "window_test");
  FormMain = &form;
  form.Create();
  ASSERT_NE(form.Form, nullptr) << "no window: is there a display?";
  const HWND buttons[] = {form.Next, form.Cancel};
  LONG_PTR before[2];
  for (int i = 0; i < 2; ++i) before[i] = GetWindowLongPtrA(buttons[i], GWLP_WNDPROC);

  form.SetNN();
  const WNDPROC saved[] = {form.OldNextProc, form.OldCancelProc};
  const WNDPROC skin[] = {win::GuardedProc<NextWndProc>, win::GuardedProc<CancelWndProc>};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(saved[i]), before[i]) << i;
    EXPECT_EQ(GetWindowLongPtrA(buttons[i], GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(skin[i]));
#ifndef _WIN64
    EXPECT_EQ(GetWindowLongA(buttons[i], GWL_WNDPROC), reinterpret_cast<LONG>(skin[i]));
#endif
    // Messages still reach the button itself through the saved procedure.
    SendMessageA(buttons[i], WM_SETTEXT, 0, reinterpret_cast<LPARAM>("round trip"));
    char text[32] = {};
    GetWindowTextA(buttons[i], text, sizeof text);
    EXPECT_STREQ(text, "round trip");
  }

  form.FreeNN();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(GetWindowLongPtrA(buttons[i], GWLP_WNDPROC), before[i]) << i;
  DestroyWindow(form.Form);
  FormMain = nullptr;
}

}  // namespace
}  // namespace wizard
