// An in-memory file system for the copy engine: it counts reads, keeps
// every file's bytes and date, and can be told to fail any one step for a
// path.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "copy/copy_errors.h"
#include "copy/file_system.h"

namespace testing_support {

class FakeFileSystem : public copy::FileSystem {
 public:
  using Bytes = std::vector<unsigned char>;

  enum class Op { Open, Read, CreateNew, CreateTemp, Write, SetTime, Close, Replace };
  struct Failure {
    Op op;
    std::string path;    // the path the engine names (source or destination)
    std::string reason;  // what "the system" says
    bool outOfMemory = false;  // the step runs out of memory instead
    size_t landed = 0;         // a write: the file's bytes that land before it fails
  };

  std::map<std::string, Bytes> files;  // by normalised path
  std::map<std::string, uint64_t> times;  // last-write ticks, by normalised path
  std::set<std::string> dirs;          // by normalised path, no trailing backslash
  std::vector<std::string> log;        // "mkdir X", "open X", "read X N", "create X", ...
  std::vector<Failure> failures;
  std::set<std::string> held;  // source files currently open (for same-file copies)

  // Backslash runs read as one separator and case does not count, as on Windows.
  static std::string Norm(const std::string& p) {
    std::string out;
    for (char c : p) {
      if (c == '\\' && !out.empty() && out.back() == '\\') continue;
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return out;
  }

  // A file a test puts there has a date in 2001 unless it gives one.
  static constexpr uint64_t kOldTicks = copy::TicksFromUnixSeconds(1000000000);
  void AddFile(const std::string& path, const Bytes& bytes, uint64_t ticks = kOldTicks) {
    files[Norm(path)] = bytes;
    times[Norm(path)] = ticks;
    std::string d = Norm(path);
    while (true) {
      size_t pos = d.find_last_of('\\');
      if (pos == std::string::npos) break;
      d = d.substr(0, pos);
      if (!d.empty()) dirs.insert(d);
    }
  }
  void AddDir(const std::string& path) { dirs.insert(Norm(path)); }
  bool Has(const std::string& path) const { return files.count(Norm(path)) > 0; }
  const Bytes& Get(const std::string& path) const { return files.at(Norm(path)); }
  uint64_t TimeOf(const std::string& path) const { return times.at(Norm(path)); }
  size_t TempFilesLeft() const {
    return std::count_if(files.begin(), files.end(),
                         [](const auto& f) { return f.first.find("~tmp") != std::string::npos; });
  }
  std::vector<std::string> ReadsOf(const std::string& path) const {
    std::vector<std::string> out;
    const std::string prefix = "read " + Norm(path) + " ";
    for (const std::string& l : log)
      if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l.substr(prefix.size()));
    return out;
  }

  // Every final path CreateNew or Replace was given, as given (not
  // normalised).
  std::vector<std::string> placedAsGiven;

  bool DirectoryExists(const std::string& path) override { return dirs.count(Norm(path)) > 0; }

  // As the system's: the words for a path it cannot find.
  [[noreturn]] void FolderPathRunsOut(const std::string& path) override {
    throw copy::DirectoryError(path, "path not found");
  }

  bool CreateDir(const std::string& path) override {
    log.push_back("mkdir " + Norm(path));
    std::string n = Norm(path);
    size_t pos = n.find_last_of("\\:");
    std::string parent = pos == std::string::npos ? "" : n.substr(0, pos);
    if (!parent.empty() && parent.back() != ':' && !dirs.count(parent)) return false;
    dirs.insert(n);
    return true;
  }

  uint64_t SizeOf(const std::string& path) override {
    auto f = files.find(Norm(path));
    return f == files.end() ? 0 : f->second.size();
  }

  std::unique_ptr<copy::InputFile> OpenRead(const std::string& path) override {
    log.push_back("open " + Norm(path));
    Check(Op::Open, path, copy::FileAction::Open);
    if (!files.count(Norm(path)))
      throw copy::FileError(copy::FileAction::Open, path, "no such file.");
    return std::make_unique<Input>(*this, path);
  }

  std::unique_ptr<copy::OutputFile> CreateNew(const std::string& path) override {
    Check(Op::CreateNew, path, copy::FileAction::Create);
    if (files.count(Norm(path)) || dirs.count(Norm(path))) return nullptr;
    CheckFolderOf(path);
    log.push_back("create new " + Norm(path));
    placedAsGiven.push_back(path);
    files[Norm(path)];
    times[Norm(path)] = kNow;
    return std::make_unique<Output>(*this, path, path);
  }

  std::unique_ptr<copy::OutputFile> CreateTemp(const std::string& finalPath,
                                                    std::string& tempPath) override {
    Check(Op::CreateTemp, finalPath, copy::FileAction::Create);
    tempPath = copy::FolderOf(finalPath) + "~tmp" + std::to_string(next_++);
    CheckFolderOf(finalPath);
    log.push_back("create " + Norm(finalPath));
    files[Norm(tempPath)];
    times[Norm(tempPath)] = kNow;
    return std::make_unique<Output>(*this, tempPath, finalPath);
  }

  void Replace(const std::string& tempPath, const std::string& finalPath) override {
    log.push_back("replace " + Norm(finalPath));
    placedAsGiven.push_back(finalPath);
    Check(Op::Replace, finalPath, copy::FileAction::Replace);
    if (held.count(Norm(finalPath)))
      throw copy::FileError(copy::FileAction::Replace, finalPath, "in use");
    files[Norm(finalPath)] = files.at(Norm(tempPath));
    times[Norm(finalPath)] = times.at(Norm(tempPath));
    files.erase(Norm(tempPath));
    times.erase(Norm(tempPath));
  }

  void Remove(const std::string& path) noexcept override {
    log.push_back("remove " + Norm(path));
    files.erase(Norm(path));
    times.erase(Norm(path));
  }

  // The date every file written gets until one is set: "now".
  static constexpr uint64_t kNow = copy::TicksFromUnixSeconds(1800000000);

 private:
  void Check(Op op, const std::string& path, copy::FileAction action) {
    for (const Failure& f : failures)
      if (f.op == op && Norm(f.path) == Norm(path)) {
        if (f.outOfMemory) throw std::bad_alloc();
        throw copy::FileError(action, path, f.reason);
      }
  }

  void CheckFolderOf(const std::string& path) {
    std::string folder = Norm(copy::FolderOf(path));
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    if (!folder.empty() && folder.back() != ':' && !dirs.count(folder))
      throw copy::FileError(copy::FileAction::Create, path, "no such folder");
  }

  class Input : public copy::InputFile {
   public:
    Input(FakeFileSystem& fs, const std::string& path) : fs_(fs), path_(path) {
      fs_.held.insert(Norm(path_));
    }
    ~Input() override { fs_.held.erase(Norm(path_)); }
    size_t Read(unsigned char* buffer, size_t size) override {
      fs_.Check(Op::Read, path_, copy::FileAction::Read);
      const Bytes& b = fs_.files.at(Norm(path_));
      size_t n = std::min(size, b.size() - pos_);
      if (n) std::memcpy(buffer, b.data() + pos_, n);
      pos_ += n;
      fs_.log.push_back("read " + Norm(path_) + " " + std::to_string(n));
      return n;
    }
    uint64_t ModifiedTime() override { return fs_.times.at(Norm(path_)); }

   private:
    FakeFileSystem& fs_;
    std::string path_;
    size_t pos_ = 0;
  };

  class Output : public copy::OutputFile {
   public:
    // `written` is the name the bytes go under: the final one or a temporary one.
    Output(FakeFileSystem& fs, const std::string& written, const std::string& final)
        : fs_(fs), temp_(written), final_(final) {}
    // A write failing after `landed` bytes of the file puts those on disk
    // first, as a disk that fills midway does.
    void Write(const unsigned char* data, size_t size) override {
      Bytes& b = fs_.files[Norm(temp_)];
      for (const Failure& f : fs_.failures)
        if (f.op == Op::Write && Norm(f.path) == Norm(final_) && f.landed > 0) {
          const size_t room = f.landed > b.size() ? f.landed - b.size() : 0;
          b.insert(b.end(), data, data + std::min(room, size));
          if (size > room) throw copy::FileError(copy::FileAction::Write, final_, f.reason);
          return;
        }
      fs_.Check(Op::Write, final_, copy::FileAction::Write);
      b.insert(b.end(), data, data + size);
    }
    void SetModifiedTime(uint64_t ticks) override {
      fs_.Check(Op::SetTime, final_, copy::FileAction::Write);
      fs_.times[Norm(temp_)] = ticks;
    }
    void Close() override { fs_.Check(Op::Close, final_, copy::FileAction::Write); }

   private:
    FakeFileSystem& fs_;
    std::string temp_, final_;
  };

  int next_ = 0;
};

}  // namespace testing_support
