// The class library's interface cast, on Windows: the interface To of the
// object behind `from`, or EIntfCastError when the object lacks it.
#pragma once

#include "shell/shell_link.h"
#include "win/scoped.h"

namespace shell {

template <class To, class From>
win::ComPtr<To> Supports(const win::ComPtr<From>& from) {
  win::ComPtr<To> to = from.template As<To>();
  if (!to) throw EIntfCastError();
  return to;
}

}  // namespace shell
