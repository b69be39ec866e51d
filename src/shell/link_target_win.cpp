// What a link file points at, for the uninstaller, which removes the
// desktop link only while it points where the install made it point. Apart
// from the link's making (shell_link_win.cpp), so that the installer does
// not carry it: the linker keeps every function of an object it links.
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "shell/shell_link.h"
#include "win/scoped.h"
#include "win/text.h"

namespace shell {

std::string LinkTargetOf(const std::string& linkPath) noexcept {
  win::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link.Receive()))))
    return {};
  win::ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Receive()))) ||
      FAILED(file->Load(win::Wide(linkPath), STGM_READ)))
    return {};
  wchar_t target[MAX_PATH + 1] = {};
  // The raw path: the target as it was set, not one the system guesses.
  if (FAILED(link->GetPath(target, MAX_PATH + 1, nullptr, SLGP_RAWPATH))) return {};
  return win::Utf8(target);
}

}  // namespace shell
