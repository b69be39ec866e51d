// Owners of the system's handles, keys, GDI objects, device contexts and COM
// interfaces: each is released when its owner goes, on every path, errors
// included. The one place where the installer wraps such a thing.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

#include "win/system_error.h"

namespace win {

// A kernel handle (file, process, thread).
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Close();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }

  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

  // Closes now and says whether the system was content; for a file that
  // was written, this is its last chance to say a write did not land.
  // Whoever wants to know calls this; the destructor's close goes
  // unexamined, since by then there is no one left to tell.
  bool Close() {
    if (!valid()) return true;
    return CloseHandle(std::exchange(h_, nullptr)) != 0;
  }

 private:
  HANDLE h_ = nullptr;
};

// An open registry key. Closing a key we only read cannot lose anything,
// so its result goes unexamined.
class RegistryKeyHandle {
 public:
  RegistryKeyHandle() = default;
  ~RegistryKeyHandle() { Reset(); }
  RegistryKeyHandle(const RegistryKeyHandle&) = delete;
  RegistryKeyHandle& operator=(const RegistryKeyHandle&) = delete;

  HKEY get() const { return key_; }
  void Reset(HKEY key = nullptr) {
    if (key_) RegCloseKey(key_);
    key_ = key;
  }

 private:
  HKEY key_ = nullptr;
};

// A GDI object of ours: a brush, a font, a bitmap.
template <typename T>
class GdiObject {
 public:
  explicit GdiObject(T handle = nullptr) : handle_(handle) {}
  ~GdiObject() { Reset(); }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  void Reset(T handle = nullptr) {
    if (handle_) DeleteObject(handle_);
    handle_ = handle;
  }
  T get() const { return handle_; }

 private:
  T handle_;
};

// The device context of a whole window, from GetDC.
class WindowDC {
 public:
  explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// A memory device context compatible with another.
class MemoryDC {
 public:
  explicit MemoryDC(HDC like) : dc_(CreateCompatibleDC(like)) {}
  ~MemoryDC() {
    if (dc_) DeleteDC(dc_);
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// An object selected into a device context until the scope ends.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~Selection() {
    if (old_) SelectObject(dc_, old_);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// BeginPaint and EndPaint around a WM_PAINT.
class PaintScope {
 public:
  explicit PaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &ps_); }
  ~PaintScope() { EndPaint(window_, &ps_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// An owning pointer to a COM interface.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over one reference that the caller already holds.
  explicit ComPtr(T* p) : p_(p) {}
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }

  T* operator->() const { return p_; }
  T* Get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // For a call that hands back a new reference through T**.
  T** Receive() {
    Reset();
    return &p_;
  }

  // The object's interface To; empty when it does not provide it.
  template <class To>
  ComPtr<To> As() const {
    void* raw = nullptr;
    if (!p_ || FAILED(p_->QueryInterface(__uuidof(To), &raw))) return ComPtr<To>();
    return ComPtr<To>(static_cast<To*>(raw));
  }

  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }

 private:
  T* p_ = nullptr;
};

// The interface To of the object behind `from`; InterfaceError when the
// object lacks it.
template <class To, class From>
ComPtr<To> RequireInterface(const ComPtr<From>& from) {
  ComPtr<To> to = from.template As<To>();
  if (!to) throw InterfaceError();
  return to;
}

// COM in a single-threaded apartment on this thread for the scope's life.
// Where COM cannot be had, nothing is said here: the first COM call then
// fails with the system's reason, and that call's error is what the user
// is told.
class ComApartment {
 public:
  ComApartment() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (ok_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool ok_;
};

}  // namespace win
