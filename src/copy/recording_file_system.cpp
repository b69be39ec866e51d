#include "copy/recording_file_system.h"

#include "copy/copy_errors.h"

namespace copy {
namespace {

// Counts and digests the bytes on their way to the file.
class RecordingOutput : public OutputFile {
 public:
  RecordingOutput(RecordingFileSystem& fs, std::unique_ptr<OutputFile> inner, std::string written,
                  std::string finalPath)
      : fs_(fs), inner_(std::move(inner)), written_(std::move(written)), final_(std::move(finalPath)) {}
  void Write(const unsigned char* data, size_t size) override {
    inner_->Write(data, size);
    crc_.Update(data, size);
    size_ += size;
  }
  void SetModifiedTime(uint64_t ticks) override { inner_->SetModifiedTime(ticks); }
  void Close() override {
    inner_->Close();
    fs_.Closed(written_, final_, size_, crc_.value());
  }

 private:
  RecordingFileSystem& fs_;
  std::unique_ptr<OutputFile> inner_;
  std::string written_, final_;  // final_ empty: a temporary file
  Crc32 crc_;
  uint64_t size_ = 0;
};

}  // namespace

// The inner one throws; should it not, the refusal is ours.
void RecordingFileSystem::FolderPathRunsOut(const std::string& path) {
  inner_.FolderPathRunsOut(path);
  throw DirectoryError(path, std::string());
}

bool RecordingFileSystem::CreateDir(const std::string& path) {
  if (!inner_.CreateDir(path)) return false;
  line_(RecordFolderLine(PathAsShown(path)));
  return true;
}

std::unique_ptr<OutputFile> RecordingFileSystem::CreateNew(const std::string& path) {
  std::unique_ptr<OutputFile> file = inner_.CreateNew(path);
  if (!file) return nullptr;
  return std::make_unique<RecordingOutput>(*this, std::move(file), path, path);
}

std::unique_ptr<OutputFile> RecordingFileSystem::CreateTemp(const std::string& finalPath,
                                                            std::string& tempPath) {
  std::unique_ptr<OutputFile> file = inner_.CreateTemp(finalPath, tempPath);
  return std::make_unique<RecordingOutput>(*this, std::move(file), tempPath, std::string());
}

void RecordingFileSystem::Closed(const std::string& written, const std::string& finalPath,
                                 uint64_t size, uint32_t crc) {
  RecordedFile f{size, crc, PathAsShown(finalPath)};
  if (finalPath.empty())
    waiting_.emplace_back(written, f);
  else
    line_(RecordFileLine(f));
}

void RecordingFileSystem::Replace(const std::string& tempPath, const std::string& finalPath) {
  inner_.Replace(tempPath, finalPath);
  for (auto w = waiting_.begin(); w != waiting_.end(); ++w) {
    if (w->first != tempPath) continue;
    RecordedFile f = w->second;
    waiting_.erase(w);
    f.path = PathAsShown(finalPath);
    line_(RecordFileLine(f));
    return;
  }
}

void RecordingFileSystem::Remove(const std::string& path) noexcept {
  for (auto w = waiting_.begin(); w != waiting_.end(); ++w)
    if (w->first == path) {
      waiting_.erase(w);
      break;
    }
  inner_.Remove(path);
}

}  // namespace copy
