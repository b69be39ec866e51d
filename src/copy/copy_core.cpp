#include "copy/copy_core.h"

#include <cstring>
#include <new>
#include <vector>

#include "copy/copy_errors.h"
#include "lzw/lzw.h"

namespace copyfiles {
namespace {

// Writes the whole of a file beside its destination and only then moves it
// over the old one, so a failure (a held-open file, a full disk) leaves the
// old file as it was and no half-written one behind.
class Writer {
 public:
  Writer(FileSystem& fs, const std::string& dstPath) : fs_(fs), dstPath_(dstPath) {
    ForceDirectories(fs_, FolderOf(dstPath_));
    file_ = fs_.CreateTemp(dstPath_, tempPath_);
  }
  ~Writer() {
    if (file_ || !tempPath_.empty()) {
      file_.reset();
      fs_.Remove(tempPath_);
    }
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Write(const unsigned char* data, size_t size) { file_->Write(data, size); }

  void Commit() {
    file_->Close();
    file_.reset();
    fs_.Replace(tempPath_, dstPath_);
    tempPath_.clear();
  }

 private:
  FileSystem& fs_;
  std::string dstPath_;
  std::string tempPath_;
  std::unique_ptr<OutputFile> file_;
};

// A stream's output goes straight into the file being written.
class WriterSink : public lzw::Sink {
 public:
  explicit WriterSink(Writer& w) : w_(w) {}
  void Write(const uint8_t* data, size_t size) override { w_.Write(data, size); }

 private:
  Writer& w_;
};

class Engine {
 public:
  Engine(const std::string& srcDir, const std::string& dstDir, FileSystem& fs,
         const PayloadLookup& findPayload)
      : srcDir_(srcDir), dstDir_(dstDir), fs_(fs), findPayload_(findPayload) {}

  // Plain joins of text, never a path operation: both folders end with
  // their backslash, and a sub-folder name's own leading one makes two in
  // a row, which the file system reads as one.
  std::string SrcPath(const script::TFileRec& f) const { return srcDir_ + f.SrcName; }
  std::string DstPath(const script::TFileRec& f) const { return dstDir_ + f.DstName; }

  // A missing payload is an error naming it: skipping it would let the
  // closing page claim an installation that is not there. A packed one is
  // decoded straight from the loaded resource into the new file; a damaged
  // one leaves nothing behind (the Writer goes without its Commit).
  void ResCopyFile(const script::TFileRec& f) {
    const std::string dst = DstPath(f);
    std::optional<Payload> p = findPayload_(f.ResName);
    if (!p) throw PayloadError::Missing(f.ResName, dst);
    Writer w(fs_, dst);
    if (f.Packed == 'y') {
      WriterSink sink(w);
      lzw::DecodeReport report;
      lzw::Decode(p->data, p->size, sink, &report);
      if (!report.wellFormed) throw PayloadError::DamagedResource(f.ResName, dst, report.offset);
    } else {
      // The resource's bytes stay valid for the whole run: no copy needed.
      w.Write(p->data, p->size);
    }
    w.Commit();
  }

  // The source is opened first: a missing one stops the copy before the
  // destination is touched. The source is closed before the new file goes
  // into place, so a file copied onto itself comes out whole.
  void PlainCopyFile(const script::TFileRec& f) {
    const std::string src = SrcPath(f);
    const std::string dst = DstPath(f);
    std::vector<unsigned char> buffer(kPlainChunk);
    std::unique_ptr<InputFile> in = fs_.OpenRead(src);
    Writer w(fs_, dst);
    size_t got;
    do {
      got = in->Read(buffer.data(), kPlainChunk);
      if (got) w.Write(buffer.data(), got);
    } while (got == kPlainChunk);
    in.reset();
    w.Commit();
  }

  // Read in chunks and decoded on the way, in the order of PlainCopyFile.
  // An empty source is an empty stream: an empty file, no fault.
  void LoadDeLZWCopyFile(const script::TFileRec& f) {
    const std::string src = SrcPath(f);
    const std::string dst = DstPath(f);
    std::vector<unsigned char> buffer(kPlainChunk);
    std::unique_ptr<InputFile> in = fs_.OpenRead(src);
    Writer w(fs_, dst);
    WriterSink sink(w);
    lzw::DecodeReport report;
    {
      lzw::StreamDecoder decoder(sink, &report);
      size_t got;
      do {
        got = in->Read(buffer.data(), kPlainChunk);
      } while (decoder.Feed(buffer.data(), got) && got == kPlainChunk);
      decoder.Finish();
    }
    if (!report.wellFormed) throw PayloadError::DamagedSource(src, dst, report.offset);
    in.reset();
    w.Commit();
  }

 private:
  const std::string& srcDir_;
  const std::string& dstDir_;
  FileSystem& fs_;
  const PayloadLookup& findPayload_;
};

}  // namespace

std::string FolderOf(const std::string& path) {
  size_t pos = path.find_last_of("\\:");
  return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

// Works its way up until a folder exists, then makes the missing ones on
// the way back down. A relative path runs out into the empty parent, which
// is the same refusal as an empty path.
void ForceDirectories(FileSystem& fs, const std::string& dir) {
  if (dir.empty()) throw DirectoryError();
  std::string d = dir;
  while (!d.empty() && d.back() == '\\') d.pop_back();
  if (d.empty()) return;  // the root of the current drive
  if (fs.DirectoryExists(d)) return;
  std::string parent = FolderOf(d);
  if (parent == d) return;  // a bare drive such as "q:": nothing to make
  ForceDirectories(fs, parent);
  fs.CreateDir(d);
}

void EndWithBackslash(std::string& dir) {
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
}

// An empty DstDir stays empty and is refused by the folder creation, as it
// always was.
void CopyFilesWith(std::string& srcDir, std::string& dstDir,
                   const std::vector<script::TFileRec>& files, Progress& progress, FileSystem& fs,
                   const PayloadLookup& findPayload) {
  EndWithBackslash(srcDir);
  EndWithBackslash(dstDir);
  ForceDirectories(fs, dstDir);

  const int count = static_cast<int>(files.size());
  progress.Begin(count);
  Engine engine(srcDir, dstDir, fs, findPayload);
  for (int i = 0; i < count; ++i) {
    const script::TFileRec& f = files[i];
    try {
      if (!f.ResName.empty()) {
        engine.ResCopyFile(f);
      } else {
        if (f.Packed == 'n') engine.PlainCopyFile(f);
        if (f.Packed == 'y') engine.LoadDeLZWCopyFile(f);
      }
    } catch (const std::bad_alloc&) {
      throw MemoryError(engine.DstPath(f));
    }
    progress.Done(i + 1);
  }
  progress.End();
}

}  // namespace copyfiles
