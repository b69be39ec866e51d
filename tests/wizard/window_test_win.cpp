// The window's Win32 plumbing in this process, on a real display: the door
// in front of every window procedure, how each procedure finds its window,
// and the skin's saved procedures, which pass through SetWindowLongW on
// 32-bit Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "win/window_proc.h"
#include "wizard/control_ids.h"
#include "wizard/wizard_window.h"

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

// The skin reads and replaces each button's procedure, keeping the one it
// had in the button's user data; on 32-bit Windows the pointers go through
// SetWindowLongW's LONG, and removing the skin must give the very same
// ones back. The buttons are Unicode windows: their procedures are read
// with the wide calls, which give the procedures themselves.
TEST(ButtonSkin, SavedProceduresRoundTrip) {
  script::InstallState state;
  FlowActions actions;
  WizardWindow form(state, actions, "window_test");
  ASSERT_TRUE(form.Create()) << "no window: is there a display?";
  const HWND buttons[] = {GetDlgItem(form.handle(), kIdNext), GetDlgItem(form.handle(), kIdCancel)};
  LONG_PTR before[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(buttons[i], nullptr) << i;
    before[i] = GetWindowLongPtrW(buttons[i], GWLP_WNDPROC);
  }

  form.SkinButtons();
  const WNDPROC skin = win::GuardedProc<SkinnedButtonProc>;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(win::SubclassedFrom(buttons[i])), before[i]) << i;
    EXPECT_EQ(GetWindowLongPtrW(buttons[i], GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(skin));
#ifndef _WIN64
    EXPECT_EQ(GetWindowLongW(buttons[i], GWL_WNDPROC), reinterpret_cast<LONG>(skin));
#endif
    // Messages still reach the button itself through the saved procedure.
    SendMessageW(buttons[i], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"кругом ☺"));
    wchar_t text[32] = {};
    GetWindowTextW(buttons[i], text, 32);
    EXPECT_STREQ(text, L"кругом ☺");
  }

  form.UnskinButtons();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(GetWindowLongPtrW(buttons[i], GWLP_WNDPROC), before[i]) << i;
  DestroyWindow(form.handle());
}

// Every window procedure finds the window's object through its own window:
// the form through the user data CreateWindowEx's parameter set, each
// control through the form that holds it. No global points at the window.
TEST(WizardWindow, ProceduresFindTheirWindowThroughTheHandle) {
  script::InstallState state;
  FlowActions actions;
  WizardWindow form(state, actions, "window_test");
  ASSERT_TRUE(form.Create()) << "no window: is there a display?";
  EXPECT_EQ(win::AttachedObject<WizardWindow>(form.handle(), WM_NULL, 0), &form);
  for (int id : {kIdMessage, kIdGauge, kIdDestinationPanel, kIdStartPanel, kIdPictureFrame}) {
    EXPECT_EQ(win::RootObject<WizardWindow>(GetDlgItem(form.handle(), id)), &form) << id;
  }
  const HWND panel = GetDlgItem(form.handle(), kIdDestinationPanel);
  for (int id : {kIdFolderEdit, kIdShortcutCheck, kIdSeparator}) {
    EXPECT_EQ(win::RootObject<WizardWindow>(GetDlgItem(panel, id)), &form) << id;
  }
  // Two windows side by side each find their own.
  WizardWindow other(state, actions, "window_test");
  ASSERT_TRUE(other.Create());
  EXPECT_EQ(win::RootObject<WizardWindow>(GetDlgItem(other.handle(), kIdMessage)), &other);
  DestroyWindow(other.handle());
  DestroyWindow(form.handle());
}

BOOL CALLBACK Collect(HWND window, LPARAM all) {
  reinterpret_cast<std::vector<HWND>*>(all)->push_back(window);
  return TRUE;
}

// The window and every control are Unicode windows, so their texts are
// UTF-16 whatever the system's code page: set from UTF-8, read back the
// same.
TEST(WizardWindow, EveryWindowIsUnicodeAndHoldsItsTextWhole) {
  script::InstallState state;
  FlowActions actions;
  WizardWindow form(state, actions, "window_test");
  ASSERT_TRUE(form.Create()) << "no window: is there a display?";
  EXPECT_TRUE(IsWindowUnicode(form.handle()));
  std::vector<HWND> all;
  EnumChildWindows(form.handle(), Collect, reinterpret_cast<LPARAM>(&all));
  EXPECT_EQ(all.size(), 13u);
  for (HWND w : all) EXPECT_TRUE(IsWindowUnicode(w)) << GetDlgCtrlID(w);
  const std::string folder = "c:\\Папка café\\日本\\";
  form.SetFolder(folder);
  EXPECT_EQ(form.Folder(), folder);
  wchar_t wide[64] = {};
  GetWindowTextW(GetDlgItem(GetDlgItem(form.handle(), kIdDestinationPanel), kIdFolderEdit), wide, 64);
  EXPECT_STREQ(wide, L"c:\\Папка café\\日本\\");
  DestroyWindow(form.handle());
}

}  // namespace
}  // namespace wizard
