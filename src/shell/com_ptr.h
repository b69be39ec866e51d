// Owning pointers to COM interfaces, so that every interface is released
// on every path, errors included. Templates only: the file that uses them
// brings the COM declarations.
#pragma once

#include "shell/shell_link.h"

namespace shell {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over one reference that the caller already holds.
  explicit ComPtr(T* p) : p_(p) {}
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = other.p_;
      other.p_ = nullptr;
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

  void Reset() {
    if (p_) {
      T* p = p_;
      p_ = nullptr;
      p->Release();
    }
  }

 private:
  T* p_ = nullptr;
};

// The interface To of the object behind `from`; EIntfCastError when the
// object does not provide it.
template <class To, class From>
ComPtr<To> Supports(const ComPtr<From>& from) {
  void* raw = nullptr;
  if (!from || from->QueryInterface(__uuidof(To), &raw) < 0 || raw == nullptr) {
    throw EIntfCastError();
  }
  return ComPtr<To>(static_cast<To*>(raw));
}

}  // namespace shell
