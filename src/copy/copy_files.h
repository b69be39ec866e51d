// The copy engine: writes every entry of the file list under the
// destination folder, in list order, and reports its progress.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/install_state.h"

namespace copy {

// What the engine tells of its progress: the entry count before the
// first entry, after every piece of the copy the bytes done, each file
// put in place with its size (its path as PathAsShown shows it), the
// number done after each entry, and the end. Any call may throw to stop
// the copy there: the file being written goes, those put in place stay.
class Progress {
 public:
  virtual ~Progress() = default;
  virtual void Begin(int count) = 0;
  // Bytes of the sources done of all of them, counted as they are stored
  // (a packed file by its packed bytes, as its decoder has read them):
  // after each piece a file is written in, and at each file's end.
  virtual void Advanced(uint64_t /*done*/, uint64_t /*total*/) {}
  virtual void Wrote(const std::string& /*path*/, uint64_t /*size*/) {}
  virtual void Done(int count) = 0;
  virtual void End() = 0;
};

// A folder of the copy ends with a backslash, added here when it has none
// (only "\" counts). An empty folder stays empty: a lone backslash would
// turn the names into paths from the root of the drive.
void EndWithBackslash(std::string& dir);

// Ends srcDir and dstDir with their backslash in place, creates dstDir,
// copies every entry. Throws install::Error subclasses (messages naming
// the file); files already on disk are never left half written.
// Windows only: the system's file system and our own payloads.
void CopyFiles(std::string& srcDir, std::string& dstDir,
               const std::vector<script::TFileRec>& files, Progress& progress);

}  // namespace copy
