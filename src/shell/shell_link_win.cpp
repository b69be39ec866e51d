// The desktop shortcut, through the shell's own link object.
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "shell/com_ptr.h"
#include "shell/shell_link.h"

namespace shell {

namespace {

void OleCheck(HRESULT result) {
  if (FAILED(result)) throw EOleSysError(static_cast<int32_t>(result));
}

// The link file's path goes to the shell as UTF-16, from the same ANSI
// code page that the script and the registry speak.
std::wstring AnsiToWide(const std::string& text) {
  if (text.empty()) return {};
  int len = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                nullptr, 0);
  std::wstring wide(static_cast<size_t>(len), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], len);
  return wide;
}

}  // namespace

void CreateDesktopLink(const std::string& target) {
  ComPtr<IShellLinkA> link;
  OleCheck(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                            reinterpret_cast<void**>(link.Receive())));
  ComPtr<IPersistFile> file = Supports<IPersistFile>(link);
  // The target is set before the registry is read, so a target that the
  // link object refuses is reported first, and the registry's errors
  // before anything is written.
  OleCheck(link->SetPath(target.c_str()));
  const std::string desktop = GetShellFolder("Desktop");
  const std::wstring path = AnsiToWide(LinkPathFor(desktop, target));
  // A link that could not be written (no such folder, no rights) is an
  // error like any other: the user must not be told the icon is there.
  OleCheck(file->Save(path.c_str(), TRUE));
}

}  // namespace shell
