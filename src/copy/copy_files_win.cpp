/*
 * Supplies the shared copy loop with a file system object that lives until the run ends or throws.
 */
#include "copy/copy_files.h"

#include "copy/engine.h"

namespace copy {

void CopyFiles(std::string& srcDir, std::string& dstDir,
               const std::vector<script::TFileRec>& files, Progress& progress) {
  std::unique_ptr<FileSystem> fs = SystemFileSystem();
  CopyFilesWith(srcDir, dstDir, files, progress, *fs, FindPayload);
}

}  // namespace copy
