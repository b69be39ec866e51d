#include "copy/copy_engine.h"

#include "copy/copy_core.h"

namespace copyfiles {

void CopyFiles(script::InstallState& st, wizard::WindowOps& window) {
  std::unique_ptr<FileSystem> fs = SystemFileSystem();
  CopyFilesWith(st, window, *fs, FindPayload);
}

}  // namespace copyfiles
