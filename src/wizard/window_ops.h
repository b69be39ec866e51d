// The operations through which the wizard's logic drives its one window.
// The interpreter's pages are set up with them, the copy engine's progress
// moves the gauge, the handlers read the user's choices. The real window
// implements them on Win32; tests use a recording fake.
#pragma once

#include <string>

namespace wizard {

// What the window is busy with while a page's action runs.
enum class Work {
  None,
  Copy,     // the files are copied: a close asks whether to stop
  Program,  // a started program is awaited: a close waits for its end
};

class WindowOps {
 public:
  virtual ~WindowOps() = default;

  // The page's text, whole; CR LF line breaks allowed.
  virtual void SetMessage(const std::string& text) = 0;

  virtual void ShowDestinationPanel(bool shown) = 0;
  virtual void ShowStartPanel(bool shown) = 0;
  virtual void ShowGauge(bool shown) = 0;
  virtual void ShowNext(bool shown) = 0;

  // The destination folder, as the page proposes it and as the user left it.
  virtual void SetFolder(const std::string& text) = 0;
  virtual std::string Folder() = 0;

  // The desktop shortcut option, and the start page's "run it" option.
  virtual void TickShortcut(bool ticked) = 0;
  virtual void EnableShortcut(bool enabled) = 0;
  virtual bool ShortcutTicked() = 0;

  virtual void TickStart(bool ticked) = 0;
  virtual bool StartTicked() = 0;

  virtual void DisableNext() = 0;
  // Next's caption; only the uninstaller's page changes it.
  virtual void SetNextCaption(const std::string& /*caption*/) {}
  virtual void SetCancelCaption(const std::string& caption) = 0;
  virtual void FocusCancel() = 0;

  // The gauge holds its position within 0..maximum.
  virtual void SetGaugePosition(int position) = 0;
  virtual void SetGaugeMax(int maximum) = 0;

  // Paints the window's surface (message area and gauge included) before
  // returning, while the calling handler still runs.
  virtual void Repaint() = 0;
  // Paints Next at once in its skinned, released look.
  virtual void RepaintNextSkin() = 0;

  // Long work begins or ends: Next is disabled while it runs, and a close
  // does what the work allows.
  virtual void SetWork(Work work) = 0;
  // Handles what waits for the window (input, painting) between pieces of
  // long work; false once the user has chosen to stop the work.
  virtual bool Turn() = 0;
  // Closes the window, once the handler that asks has returned.
  virtual void Close() = 0;
};

}  // namespace wizard
