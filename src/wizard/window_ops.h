// The operations through which the wizard's logic drives its one window.
// The interpreter's pages are set up with them, the copy engine's progress
// moves the gauge, the handlers read the user's choices. The real window
// implements them on Win32; tests use a recording fake.
#pragma once

#include <string>

namespace wizard {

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
};

}  // namespace wizard
