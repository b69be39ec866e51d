/*
 * Runs the whole copy on the system's file system, with FindPayload answering for entries that
 * name a resource.
 */
#include "copy/copy_engine.h"

#include "copy/copy_core.h"

namespace copyfiles {

void CopyFiles(std::string& srcDir, std::string& dstDir,
               const std::vector<script::TFileRec>& files, Progress& progress) {
  std::unique_ptr<FileSystem> fs = SystemFileSystem();
  CopyFilesWith(srcDir, dstDir, files, progress, *fs, FindPayload);
}

}  // namespace copyfiles
