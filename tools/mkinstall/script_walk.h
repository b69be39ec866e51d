// Walks a script the way the wizard does: one interpreter call at
// creation, then one per press of Next while a page is shown, until the
// closing page or until Next would do nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "script/install_state.h"
#include "script/interpreter.h"

namespace tools {

// An entry of the file list and where its line stands: the line's number
// and where it begins in the text.
struct WalkedEntry {
  int line = 0;
  size_t at = 0;
  script::TFileRec rec;
};

// The file list as a walk reads it, without holding it: only where each run
// of file lines begins (the lines of one "!files" section, with the empty
// and comment lines between them), and the entries are read again from the
// text whenever asked. An entry takes some hundred bytes and a file line
// little more than its name, so a script of many files is not held again
// several times over.
class WalkedFiles {
 public:
  size_t size() const { return count_; }
  // Each entry in the order the wizard copies them, read from `text`, the
  // walk's own.
  void ForEach(const std::string& text, const std::function<void(const WalkedEntry&)>& each) const;

  // The same entries, one per call: a copy of a cursor reads ahead (how
  // long a run of lines is) without the entries being held.
  class Cursor {
   public:
    Cursor(const WalkedFiles& files, const std::string& text) : files_(&files), text_(&text) {}
    // The next entry into `e`; false after the last.
    bool Next(WalkedEntry& e);

   private:
    const WalkedFiles* files_;
    const std::string* text_;
    size_t run_ = 0, left_ = 0, at_ = 0;
    int line_ = 0;
  };

  // The walk's part: a file line read at `at`, or some other line that
  // ends the run.
  void Add(int line, size_t at);
  void EndRun() { open_ = false; }

 private:
  struct Run {
    size_t at;  // where its first file line begins
    int line;   // that line's number
    size_t count;
  };
  std::vector<Run> runs_;
  size_t count_ = 0;
  bool open_ = false;
};

// Whether `next` goes on with a solid run that `head` begins: both are
// `lzma` lines naming one resource. With --solid, the packager makes two
// or more such lines in a row one block.
bool GoesOnWithRun(const script::TFileRec& head, const script::TFileRec& next);
// How many of the entries that `c` reads next go on with `head`'s run:
// read ahead on a copy, so the run is measured, not held.
size_t RunGoesOnFor(WalkedFiles::Cursor c, const script::TFileRec& head);

// One call, as the walk makes it; `state` is the walk's own, after the call.
struct WalkStep {
  int call = 0;       // from 1
  int firstLine = 0;  // RuleLine before the call
  script::PageKind page = script::PageKind::None;
  const script::InstallState& state;
  // With a walk that holds no entries: the file list, in place of
  // state.FileList.
  const WalkedFiles* files = nullptr;
};

// Walks `text`, showing `each` every call as it is made and telling every
// line read to `observer`; returns the state after the last call. The
// walk keeps one state, and so one copy of the text, however long it is.
// Given `files`, the state keeps no entry (its FileList stays empty) and
// `files` says where they are instead.
script::InstallState WalkScript(std::string text,
                                const std::function<void(const WalkStep&)>& each = nullptr,
                                script::ReadObserver* observer = nullptr,
                                WalkedFiles* files = nullptr);

// Where the copy engine reads an entry that has no resource: the source
// folder with its backslash, then the source name; as the installer's
// messages show it, one backslash where the two meet.
std::string SourcePath(const script::InstallState& st, const script::TFileRec& f);

}  // namespace tools
