#include "copy/engine.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#include "copy/copy_errors.h"
#include "copy/copy_texts.h"
#include "copy/digest.h"
#include "copy/payload_check.h"
#include "copy/solid.h"
#include "lzma/lzma.h"
#include "lzw/lzw.h"

namespace copy {
namespace {

// Puts one file in place so that a failure (a held-open file, a full
// disk) never leaves a half-written one. A name nothing holds yet is
// written straight, one create and no move, and the file goes again if it
// is not written whole. A file that is there already is replaced only once
// its successor is whole beside it, so until then it stays as it was.
class Writer {
 public:
  // `aside`: always beside the name, for a file whose bytes are checked
  // only once they are all written (a solid block's member).
  Writer(FileSystem& fs, const std::string& dstPath, bool aside = false)
      : fs_(fs), dstPath_(dstPath) {
    if (!aside) file_ = fs_.CreateNew(dstPath_);
    if (file_) {
      unfinished_ = dstPath_;
    } else {
      file_ = fs_.CreateTemp(dstPath_, unfinished_);
      replacing_ = true;
    }
  }
  ~Writer() {
    if (unfinished_.empty()) return;
    file_.reset();
    fs_.Remove(unfinished_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Write(const unsigned char* data, size_t size) {
    file_->Write(data, size);
    written_ += size;
  }

  // The file's size, once it is in place with its date, when it has one.
  uint64_t Commit(std::optional<uint64_t> modified) {
    if (modified) file_->SetModifiedTime(*modified);
    file_->Close();
    file_.reset();
    if (replacing_) fs_.Replace(unfinished_, dstPath_);
    unfinished_.clear();
    return written_;
  }

 private:
  FileSystem& fs_;
  std::string dstPath_;
  std::string unfinished_;  // what goes again without a Commit
  bool replacing_ = false;
  std::unique_ptr<OutputFile> file_;
  uint64_t written_ = 0;
};

class Engine;

// A stream's output goes straight into the file being written; after
// each piece, the engine is told how far the decoder has read.
class WriterSink : public lzw::Sink {
 public:
  WriterSink(Writer& w, Engine& engine) : w_(w), engine_(engine) {}
  void Write(const uint8_t* data, size_t size) override;
  void Watch(const lzw::StreamDecoder& d) { lzw_ = &d; }
  void Watch(const lzma::StreamDecoder& d) { lzma_ = &d; }

 private:
  Writer& w_;
  Engine& engine_;
  const lzw::StreamDecoder* lzw_ = nullptr;
  const lzma::StreamDecoder* lzma_ = nullptr;
};

class Engine {
 public:
  Engine(const std::string& srcDir, const std::string& dstDir, FileSystem& fs,
         const PayloadLookup& findPayload, const std::map<std::string, Digest>* digests,
         const std::vector<SolidRun>& runs, Progress& progress)
      : srcDir_(srcDir),
        dstDir_(dstDir),
        fs_(fs),
        findPayload_(findPayload),
        digests_(digests),
        runs_(runs),
        progress_(progress) {}

  // The bytes an entry has where it is stored: a file of the source
  // folder by its size there, a payload by its resource's.
  uint64_t StoredSize(const script::TFileRec& f) {
    if (f.ResName.empty()) return fs_.SizeOf(SrcPath(f));
    std::optional<Payload> p = findPayload_(f.ResName);
    return p ? p->size : 0;
  }
  // Told before the first entry: the gauge's whole, a solid block once.
  void CountAll(const std::vector<script::TFileRec>& files) {
    size_t run = 0;
    for (size_t i = 0; i < files.size(); ++i) {
      total_ += StoredSize(files[i]);
      if (run < runs_.size() && runs_[run].first == i) i = runs_[run++].end - 1;
    }
  }

  // The entry about to be copied, with those before it done. Measured
  // again rather than kept from the count: a table of thousands of sizes
  // costs more of the installer than a second look costs time.
  void StartEntry(const script::TFileRec& f) {
    entrySize_ = StoredSize(f);
    storedRead_.bytes = 0;
  }
  // How far a payload's check has read its stored bytes: the decoder
  // behind it has taken them all.
  uint64_t PayloadRead() const { return storedRead_.bytes; }
  // An entry done: all its stored bytes count, whatever was read of them.
  void EndEntry() {
    doneBefore_ += entrySize_;
    entrySize_ = 0;
    progress_.Advanced(doneBefore_, total_);
  }
  // A piece written, `inEntry` of the entry's stored bytes read for it; a
  // file that grew since it was measured counts no more than it had.
  void Piece(uint64_t inEntry) {
    progress_.Advanced(doneBefore_ + std::min(inEntry, entrySize_), total_);
  }

  // Plain joins of text, never a path operation: both folders end with
  // their backslash, and a sub-folder name's own leading one makes two in
  // a row, which the file system reads as one.
  std::string SrcPath(const script::TFileRec& f) const { return srcDir_ + f.SrcName; }
  std::string DstPath(const script::TFileRec& f) const { return dstDir_ + f.DstName; }

  // The folder of a file about to be written, made when missing; files
  // come folder by folder, so only a new folder is looked for.
  void MakeFolderOf(const std::string& dst) {
    std::string folder = FolderOf(dst);
    if (folder == madeFolder_) return;
    ForceDirectories(fs_, folder);
    madeFolder_ = std::move(folder);
  }

  // One decoder for the whole run, started afresh for each stream: its
  // tables and its output buffer (one generation at most) are made once,
  // not for each of thousands of small files.
  lzw::StreamDecoder& DecoderFor(lzw::Sink& sink, lzw::DecodeReport& report) {
    return payloads_.Lzw(sink, &report);
  }

  // The plain copies' buffer, made on the first one and kept.
  unsigned char* CopyBuffer() {
    if (buffer_.empty()) buffer_.resize(kPlainChunk);
    return buffer_.data();
  }

  // A missing payload is an error naming it: skipping it would let the
  // closing page claim an installation that is not there. A packed one is
  // decoded straight from the loaded resource into the new file; with a
  // table of digests, the stored bytes' CRC is taken piece by piece on the
  // way and must match before the file goes into place. A damaged one
  // leaves nothing behind (the Writer goes without its Commit). The file
  // gets the date its line records; an installer whose table records none
  // leaves the date of writing.
  uint64_t CopyPayload(const script::TFileRec& f) {
    const std::string dst = DstPath(f);
    std::optional<Payload> p = findPayload_(f.ResName);
    if (!p) throw PayloadError::Missing(f.ResName, dst);
    const Digest* want = WantFor(f, *p);
    MakeFolderOf(dst);
    Writer w(fs_, dst);
    WriterSink sink(w, *this);
    lzw::DecodeReport report;
    ThrowFor(payloads_.Read(*p, f.Packed, want, sink, report, &storedRead_), f, report);
    return w.Commit(Ticks(want ? want->modified : std::nullopt));
  }

  // The payload's line in the table of digests, none without a table;
  // one that cannot match is refused before anything is written.
  const Digest* WantFor(const script::TFileRec& f, const Payload& p) {
    if (!digests_) return nullptr;
    auto d = digests_->find(f.ResName);
    if (d == digests_->end()) throw PayloadError::DigestMissing(f.ResName, DstPath(f));
    if (!SizeFits(p, &d->second)) throw PayloadError::DigestMismatch(f.ResName, DstPath(f));
    return &d->second;
  }

  // A payload's fault as the error naming the file being written.
  void ThrowFor(PayloadFault fault, const script::TFileRec& f, const lzw::DecodeReport& report) {
    switch (fault) {
      case PayloadFault::None: return;
      case PayloadFault::DigestMismatch: throw PayloadError::DigestMismatch(f.ResName, DstPath(f));
      // The user is told of the memory, not of a damaged payload.
      case PayloadFault::OutOfMemory: throw MemoryError(DstPath(f));
      case PayloadFault::Damaged: throw PayloadError::DamagedResource(f.ResName, DstPath(f), report.offset);
    }
  }

  // A recorded date as the file system takes it; none: the date of writing.
  static std::optional<uint64_t> Ticks(std::optional<int64_t> unixSeconds) {
    if (!unixSeconds) return std::nullopt;
    return TicksFromUnixSeconds(*unixSeconds);
  }

  // A solid block's lines [first, end), decoded once, in order: each
  // member is written beside its name and put in place only when its
  // size and CRC match the block's table, so damage never puts a wrong
  // file in place (those before it stay); that its table names the
  // block's lines, in their order, is known before. Progress is told
  // by the block's stored bytes, each member as it is done.
  void CopySolid(const std::vector<script::TFileRec>& files, const SolidRun& run, int& done) {
    const script::TFileRec& head = files[run.first];
    std::optional<Payload> p = findPayload_(head.ResName);
    if (!p) throw PayloadError::Missing(head.ResName, DstPath(head));
    const Digest* want = WantFor(head, *p);
    struct Members : SolidSplitter::Members {
      Members(Engine& e, const std::vector<script::TFileRec>& files, const SolidRun& run, int& done)
          : e(e), files(files), run(run), done(done) {}
      const script::TFileRec& Line(size_t index) const { return files[run.first + index]; }
      // The table names the run's lines: FindSolidRuns has read it.
      void Table(const std::vector<SolidMember>& members) override { table = &members; }
      void Write(size_t index, const uint8_t* data, size_t size) override {
        if (!writer) Open(index);
        writer->Write(data, size);
      }
      void End(size_t index, bool crcMatches) override {
        const script::TFileRec& f = Line(index);
        if (!crcMatches) throw PayloadError::DigestMismatch(f.ResName, e.DstPath(f));
        if (!writer) Open(index);
        const uint64_t size = writer->Commit(Ticks((*table)[index].modified));
        writer.reset();
        e.progress_.Wrote(PathAsShown(e.DstPath(f)), size);
        e.progress_.Done(++done);
      }
      void Open(size_t index) {
        const std::string dst = e.DstPath(Line(index));
        e.MakeFolderOf(dst);
        writer.emplace(e.fs_, dst, true);
      }
      Engine& e;
      const std::vector<script::TFileRec>& files;
      const SolidRun& run;
      int& done;
      const std::vector<SolidMember>* table = nullptr;
      std::optional<Writer> writer;
    } members(*this, files, run, done);
    SolidSplitter splitter(members);
    lzw::DecodeReport report;
    const PayloadFault fault = payloads_.ReadSolid(*p, want, splitter, report, &storedRead_);
    // A fault names the line whose file was being written.
    ThrowFor(fault, members.Line(std::min(splitter.current(), run.end - run.first - 1)), report);
  }

  // The source is opened first: a missing one stops the copy before the
  // destination is touched. The source is closed before the new file goes
  // into place, so a file copied onto itself comes out whole. The copy
  // keeps the source's date.
  uint64_t CopyPlainFile(const script::TFileRec& f) {
    const std::string src = SrcPath(f);
    const std::string dst = DstPath(f);
    unsigned char* buffer = CopyBuffer();
    std::unique_ptr<InputFile> in = fs_.OpenRead(src);
    MakeFolderOf(dst);
    Writer w(fs_, dst);
    size_t got;
    uint64_t read = 0;
    do {
      got = in->Read(buffer, kPlainChunk);
      if (got) w.Write(buffer, got);
      read += got;
      Piece(read);
    } while (got == kPlainChunk);
    const uint64_t modified = in->ModifiedTime();
    in.reset();
    return w.Commit(modified);
  }

  // A file of the source folder, as it is stored there.
  uint64_t CopySourceFile(const script::TFileRec& f) {
    switch (f.Packed) {
      case script::Packing::Lzw: return CopyPackedFile<lzw::StreamDecoder>(f);
      case script::Packing::Lzma: return CopyPackedFile<lzma::StreamDecoder>(f);
      case script::Packing::Stored: break;
    }
    return CopyPlainFile(f);
  }

  // Read in chunks and decoded on the way, in the order of CopyPlainFile.
  // An empty source is an empty stream: an empty file, no fault. The
  // file keeps the packed source's date.
  template <class Decoder>
  uint64_t CopyPackedFile(const script::TFileRec& f) {
    const std::string src = SrcPath(f);
    const std::string dst = DstPath(f);
    unsigned char* buffer = CopyBuffer();
    std::unique_ptr<InputFile> in = fs_.OpenRead(src);
    MakeFolderOf(dst);
    Writer w(fs_, dst);
    WriterSink sink(w, *this);
    lzw::DecodeReport report;
    const auto feed = [&](auto& decoder) {
      size_t got;
      do {
        got = in->Read(buffer, kPlainChunk);
      } while (decoder.Feed(buffer, got) && got == kPlainChunk);
      decoder.Finish();
    };
    // LZW's tables are the same for every stream and kept for the run; an
    // LZMA window is sized by its stream, so it lives as long as the file.
    if constexpr (std::is_same_v<Decoder, lzw::StreamDecoder>) {
      lzw::StreamDecoder& decoder = DecoderFor(sink, report);
      sink.Watch(decoder);
      feed(decoder);
    } else {
      Decoder decoder(sink, &report);
      sink.Watch(decoder);
      feed(decoder);
    }
    if (!report.wellFormed) {
      if (report.outOfMemory) throw MemoryError(dst);
      throw PayloadError::DamagedSource(src, dst, report.offset);
    }
    const uint64_t modified = in->ModifiedTime();
    in.reset();
    return w.Commit(modified);
  }

 private:
  const std::string& srcDir_;
  const std::string& dstDir_;
  FileSystem& fs_;
  const PayloadLookup& findPayload_;
  const std::map<std::string, Digest>* digests_;
  const std::vector<SolidRun>& runs_;
  std::string madeFolder_;
  PayloadReader payloads_;
  std::vector<unsigned char> buffer_;
  Progress& progress_;
  uint64_t total_ = 0;       // the stored bytes of every entry
  uint64_t doneBefore_ = 0;  // those of the entries done
  uint64_t entrySize_ = 0;   // those of the entry being copied
  struct StoredRead : PayloadReader::Used {
    explicit StoredRead(Engine& e) : engine(e) {}
    void Piece(size_t offset, size_t size) override {
      bytes = offset + size;
      engine.Piece(bytes);
    }
    Engine& engine;
    uint64_t bytes = 0;
  } storedRead_{*this};
};

void WriterSink::Write(const uint8_t* data, size_t size) {
  w_.Write(data, size);
  engine_.Piece(lzw_ ? lzw_->consumed() : lzma_ ? lzma_->consumed() : engine_.PayloadRead());
}

// Works its way up until a folder exists, then makes the missing ones on
// the way back down. A relative path runs out into the empty parent, which
// is the same refusal as an empty path, told of the whole path asked for.
void MakeFolders(FileSystem& fs, const std::string& dir, const std::string& whole) {
  if (dir.empty()) fs.FolderPathRunsOut(whole);
  std::string d = dir;
  while (!d.empty() && d.back() == '\\') d.pop_back();
  if (d.empty()) return;  // the root of the current drive
  if (fs.DirectoryExists(d)) return;
  std::string parent = FolderOf(d);
  if (parent == d) return;  // a bare drive such as "q:": nothing to make
  MakeFolders(fs, parent, whole);
  fs.CreateDir(d);
}

}  // namespace

void ForceDirectories(FileSystem& fs, const std::string& dir) { MakeFolders(fs, dir, dir); }

// An empty DstDir stays empty: a backslash would make it the root of the
// current drive, so the folder creation refuses it instead.
bool LeavesItsFolder(const std::string& name) {
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '\\' && name[i] != '/') continue;
    // Windows drops a name's trailing dots and blanks, so "...", ". ." and
    // ".. " all climb as ".." does; a lone "." stays where it is.
    size_t dots = 0, others = 0;
    for (size_t k = start; k < i; ++k) {
      if (name[k] == '.')
        ++dots;
      else if (static_cast<unsigned char>(name[k]) > ' ')
        ++others;
    }
    if (dots >= 2 && others == 0) return true;
    start = i + 1;
  }
  return false;
}

void CopyFilesWith(std::string& srcDir, std::string& dstDir,
                   const std::vector<script::TFileRec>& files, Progress& progress, FileSystem& fs,
                   const PayloadLookup& findPayload) {
  EndWithBackslash(srcDir);
  EndWithBackslash(dstDir);
  // A hand-made store could aim a file anywhere ("\..\..\windows\"):
  // the whole list is looked at before anything is made, so such an
  // installer writes nothing at all.
  for (const script::TFileRec& f : files)
    if (LeavesItsFolder(f.DstName))
      throw FileError(FileAction::Create, dstDir + f.DstName, kLeavesFolder);
  ForceDirectories(fs, dstDir);

  // An installer made with a table of digests has every payload checked;
  // one made before the table existed installs unchecked.
  std::optional<std::map<std::string, Digest>> digests;
  if (std::optional<Payload> table = findPayload(kDigestResource)) {
    digests = ParseDigests(std::string(reinterpret_cast<const char*>(table->data), table->size));
    if (!digests) throw PayloadError::DigestTableDamaged();
  }

  // Solid blocks are found, and a line out of place in one refused,
  // before anything is written: each block's table is read for it.
  size_t misplaced;
  const std::vector<SolidRun> runs = FindSolidRuns(files, findPayload, misplaced);
  if (misplaced < files.size()) {
    const script::TFileRec& f = files[misplaced];
    throw PayloadError::SolidMisplaced(f.ResName, dstDir + f.DstName);
  }
  size_t run = 0;

  const int count = static_cast<int>(files.size());
  Engine engine(srcDir, dstDir, fs, findPayload, digests ? &*digests : nullptr, runs, progress);
  engine.CountAll(files);
  progress.Begin(count);
  for (int i = 0; i < count; ++i) {
    const script::TFileRec& f = files[i];
    const bool solid = run < runs.size() && runs[run].first == static_cast<size_t>(i);
    uint64_t size = 0;
    int at = i;  // the file being written: in a block, as its members are done
    engine.StartEntry(f);
    try {
      if (solid)
        engine.CopySolid(files, runs[run], at);
      else
        size = f.ResName.empty() ? engine.CopySourceFile(f) : engine.CopyPayload(f);
    } catch (const std::bad_alloc&) {
      throw MemoryError(engine.DstPath(files[std::min(at, count - 1)]));
    }
    if (!solid) progress.Wrote(PathAsShown(engine.DstPath(f)), size);
    engine.EndEntry();
    if (solid)
      i = static_cast<int>(runs[run++].end) - 1;
    else
      progress.Done(i + 1);
  }
  progress.End();
}

}  // namespace copy
