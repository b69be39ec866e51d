// The desktop shortcut, through the shell's own link object.
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "shell/shell_link.h"
#include "shell/supports.h"
#include "win/scoped.h"
#include "win/system_error.h"
#include "win/text.h"

namespace shell {

namespace {

std::string OleErrorText(int32_t code) {
  const DWORD raw = static_cast<DWORD>(code);
  std::string text = win::SystemMessage(raw);
  // A Win32 error wrapped in an HRESULT (0x8007xxxx): not every system
  // keeps a message under the wrapped code, so ask for the plain one.
  if (text.empty() && HRESULT_FACILITY(raw) == FACILITY_WIN32) {
    text = win::SystemMessage(HRESULT_CODE(raw));
  }
  if (text.empty()) {
    text = "OLE error ";
    for (int shift = 28; shift >= 0; shift -= 4) text += "0123456789abcdef"[raw >> shift & 15];
  }
  return text;
}

void OleCheck(HRESULT result) {
  if (FAILED(result)) throw EOleSysError(static_cast<int32_t>(result));
}

}  // namespace

EOleSysError::EOleSysError(int32_t code) : install::Error(OleErrorText(code)), code_(code) {}

std::string CreateDesktopLink(const std::string& target) {
  win::ComPtr<IShellLinkA> link;
  OleCheck(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                            reinterpret_cast<void**>(link.Receive())));
  win::ComPtr<IPersistFile> file = Supports<IPersistFile>(link);
  // The target is set before the registry is read, so a target that the
  // link object refuses is reported first, and the registry's errors
  // before anything is written.
  OleCheck(link->SetPath(target.c_str()));
  const std::string desktop = GetShellFolder("Desktop");
  const std::string linkPath = LinkPathFor(desktop, target);
  const std::vector<wchar_t> path = win::AnsiToWide(linkPath);
  // A link that could not be written (no such folder, no rights) is an
  // error like any other: the user must not be told the icon is there.
  OleCheck(file->Save(path.data(), TRUE));
  return linkPath;
}

}  // namespace shell
