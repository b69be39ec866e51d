/*
 * Wraps the output files of an inner file system so that size and CRC-32 build up with each write,
 * and hands an entry to the sink once the inner operation has succeeded. A file from CreateNew is
 * recorded at Close; one from CreateTemp is held in the single waiting slot at Close and recorded
 * by the Replace that names it. Each output refers back to its RecordingFileSystem, which must
 * outlive it.
 */
#include "copy/recording_file_system.h"

#include "copy/copy_errors.h"
#include "copy/digest.h"

namespace copy {
namespace {

// Counts and digests the bytes on their way to the file.
class RecordingOutput : public OutputFile {
 public:
  RecordingOutput(RecordingFileSystem& fs, std::unique_ptr<OutputFile> inner,
                  const std::string& written, const std::string& finalPath)
      : fs_(fs), inner_(std::move(inner)), written_(written), final_(finalPath) {}
  void Write(const unsigned char* data, size_t size) override {
    inner_->Write(data, size);
    crc_.Update(data, size);
    file_.size += size;
  }
  void SetModifiedTime(uint64_t ticks) override { inner_->SetModifiedTime(ticks); }
  void Close() override {
    // The inner Close comes first: if it throws, no entry is told for a file that may be
    // incomplete.
    inner_->Close();
    file_.crc = crc_.value();
    fs_.Closed(written_, final_, file_);
  }

 private:
  RecordingFileSystem& fs_;
  std::unique_ptr<OutputFile> inner_;
  std::string written_, final_;  // final_ empty: a temporary file
  Crc32 crc_;
  RecordEntry file_;
};

}  // namespace

void RecordingFileSystem::FolderPathRunsOut(const std::string& path) {
  inner_.FolderPathRunsOut(path);
  __builtin_unreachable();  // it throws, as its declaration says
}

bool RecordingFileSystem::CreateDir(const std::string& path) {
  if (!inner_.CreateDir(path)) return false;
  RecordEntry folder;
  folder.kind = RecordEntry::Folder;
  folder.path = PathAsShown(path);
  sink_.Recorded(folder);
  return true;
}

std::unique_ptr<OutputFile> RecordingFileSystem::CreateNew(const std::string& path) {
  std::unique_ptr<OutputFile> file = inner_.CreateNew(path);
  if (!file) return nullptr;
  return std::make_unique<RecordingOutput>(*this, std::move(file), path, path);
}

std::unique_ptr<OutputFile> RecordingFileSystem::CreateTemp(const std::string& finalPath,
                                                            std::string& tempPath) {
  // Runs before the wrapper is made, because it fills in the tempPath copied there.
  std::unique_ptr<OutputFile> file = inner_.CreateTemp(finalPath, tempPath);
  return std::make_unique<RecordingOutput>(*this, std::move(file), tempPath, std::string());
}

void RecordingFileSystem::Closed(const std::string& written, const std::string& finalPath,
                                 const RecordEntry& file) {
  if (finalPath.empty()) {
    waitingName_ = written;
    waiting_ = file;
    return;
  }
  RecordEntry placed = file;
  placed.path = PathAsShown(finalPath);
  sink_.Recorded(placed);
}

void RecordingFileSystem::Replace(const std::string& tempPath, const std::string& finalPath) {
  inner_.Replace(tempPath, finalPath);
  // A path that is not the waiting file's, such as one already replaced, is passed on but not
  // recorded.
  if (tempPath != waitingName_) return;
  waitingName_.clear();
  Closed(tempPath, finalPath, waiting_);
}

}  // namespace copy
