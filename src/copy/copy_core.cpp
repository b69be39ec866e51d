#include "copy/copy_core.h"

#include <cstring>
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

void WriteWhole(FileSystem& fs, const std::string& dstPath, const unsigned char* data,
                size_t size) {
  Writer w(fs, dstPath);
  w.Write(data, size);
  w.Commit();
}

// An empty stream holds nothing to decode and is no fault: it stands for an
// empty file. Anything else the decoder must find whole.
bool Decode(const lzw::tabyte& in, lzw::tabyte& out, int64_t& badOffset) {
  out.clear();
  if (in.empty()) return true;
  lzw::DecodeReport report;
  lzw::DeLZW(in, static_cast<int32_t>(in.size()), out, &report);
  badOffset = report.offset;
  return report.wellFormed;
}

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
  // closing page claim an installation that is not there.
  void ResCopyFile(const script::TFileRec& f) {
    const std::string dst = DstPath(f);
    std::optional<Payload> p = findPayload_(f.ResName);
    if (!p) throw PayloadError::Missing(f.ResName, dst);
    if (f.Packed == 'y') {
      lzw::tabyte in(p->data, p->data + p->size);
      lzw::tabyte out;
      int64_t bad = 0;
      if (!Decode(in, out, bad)) throw PayloadError::DamagedResource(f.ResName, dst, bad);
      in = lzw::tabyte();
      WriteWhole(fs_, dst, out.data(), out.size());
    } else {
      // The resource's bytes stay valid for the whole run: no copy needed.
      WriteWhole(fs_, dst, p->data, p->size);
    }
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

  void LoadDeLZWCopyFile(const script::TFileRec& f) {
    const std::string src = SrcPath(f);
    const std::string dst = DstPath(f);
    lzw::tabyte in;
    {
      std::unique_ptr<InputFile> file = fs_.OpenRead(src);
      const int64_t size = file->Size();
      in.resize(static_cast<size_t>(size));
      size_t done = 0;
      while (done < in.size()) {
        size_t got = file->Read(in.data() + done, in.size() - done);
        // The file shrank under us: what we hold is not the whole stream.
        if (got == 0) throw PayloadError::DamagedSource(src, dst, static_cast<int64_t>(done));
        done += got;
      }
    }
    lzw::tabyte out;
    int64_t bad = 0;
    if (!Decode(in, out, bad)) throw PayloadError::DamagedSource(src, dst, bad);
    in = lzw::tabyte();
    WriteWhole(fs_, dst, out.data(), out.size());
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
    if (!f.ResName.empty()) {
      engine.ResCopyFile(f);
    } else {
      if (f.Packed == 'n') engine.PlainCopyFile(f);
      if (f.Packed == 'y') engine.LoadDeLZWCopyFile(f);
    }
    progress.Done(i + 1);
  }
  progress.End();
}

}  // namespace copyfiles
