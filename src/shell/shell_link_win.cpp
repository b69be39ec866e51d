// The desktop shortcut, through the shell's own link object.
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "shell/shell_link.h"
#include "win/scoped.h"
#include "win/system_error.h"
#include "win/text.h"

namespace shell {

std::string CreateDesktopLink(const std::string& target) {
  win::ComPtr<IShellLinkW> link;
  win::CheckHr(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.Receive())));
  win::ComPtr<IPersistFile> file = win::RequireInterface<IPersistFile>(link);
  // The target is set before the registry is read, so a target that the
  // link object refuses is reported first, and the registry's errors
  // before anything is written.
  win::CheckHr(link->SetPath(win::Wide(target)));
  const std::string desktop = GetShellFolder("Desktop");
  const std::string linkPath = LinkPathFor(desktop, target);
  // A link that could not be written (no such folder, no rights) is an
  // error like any other: the user must not be told the icon is there.
  win::CheckHr(file->Save(win::Wide(linkPath), TRUE));
  return linkPath;
}

}  // namespace shell
