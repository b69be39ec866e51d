// The copy engine on real files under Wine, through the public CopyFiles:
// the system's file functions, this program's own payload resources
// (fixtures.rc), another process holding a file, and a full disk where the
// machine lets us mount one.
#include <windows.h>

#include "support/remove_tree_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "copy/copy_files.h"
#include "copy/payload_store.h"
#include "errors.h"
#include "recording_progress.h"

namespace {

using script::InstallState;
using script::TFileRec;
using testing_support::RecordingProgress;

constexpr script::Packing kLzw = script::Packing::Lzw;
constexpr script::Packing kStored = script::Packing::Stored;

using testing_support::RemoveTree;

// Every file under a folder, relative names, sub-folders included.
void ListFiles(const std::string& root, const std::string& rel, std::vector<std::string>& out) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((root + rel + "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = found.cFileName;
    // FindFirstFileA also lists "." and "..", and following "." would recurse into the same folder
    // without end. The continue jumps to the loop's condition, so FindNextFileA still moves on to
    // the next entry.
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ListFiles(root, rel + name + "\\", out);
    } else {
      out.push_back(rel + name);
    }
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

std::vector<std::string> TempFilesIn(const std::string& root) {
  std::vector<std::string> all, temps;
  ListFiles(root, "", all);
  for (const std::string& f : all)
    if (f.find("~ins") != std::string::npos) temps.push_back(f);
  return temps;
}

// Wine shows the Unix root as drive Z:, so an absolute path such as /tmp/work becomes Z:\tmp\work.
// A relative path would come out relative to the drive's current folder instead.
std::string WinPath(const std::string& unixPath) {
  std::string p = unixPath;
  std::replace(p.begin(), p.end(), '/', '\\');
  return "Z:" + p;
}

// One test's own folder, removed again when the object goes out of scope, also when a fatal
// assertion returns from the test early. The process id in its name keeps two runs at the same
// time apart.
class Scratch {
 public:
  explicit Scratch(const std::string& tag) {
    std::string root = WinPath(COPY_TEST_WORK_DIR);
    // The result is ignored because the folder is usually there already. Only the last level is
    // made, so its parent has to exist.
    CreateDirectoryA(root.c_str(), nullptr);
    path_ = root + "\\" + tag + "-" + std::to_string(GetCurrentProcessId());
    RemoveTree(path_);
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~Scratch() { RemoveTree(path_); }
  const std::string& path() const { return path_; }
  // Puts in the backslash itself, so names are given without a leading one. path_ has none at its
  // end, which lets tests hand the copy a folder without its backslash.
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// Replaces whatever the file held. ASSERT_TRUE returns from Put alone, so after a failed write the
// test is marked failed but still runs on.
void Put(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << path;
}

// True for folders as well as files. An error of another kind, such as a path that cannot be
// reached, also counts as not there.
bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A file that is missing or cannot be opened reads as an empty string, so an expected empty file
// needs Exists as well.
std::string Get(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A missing payload gives a marker text instead of an error, so the later comparison fails and its
// cause can be told.
std::string PayloadBytes(const char* name) {
  auto p = copy::FindPayload(name);
  if (!p) return "(missing " + std::string(name) + ")";
  return std::string(reinterpret_cast<const char*>(p->data), p->size);
}

// The i * 7 part repeats every 256 bytes; i / 1000 shifts it by one each thousand, so blocks put
// in the wrong place show up. Byte 0 is 0, while byte 1000000 is (7000000 + 1000) & 0xFF = 168.
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 1000) & 0xFF);
  return s;
}

// The copy as the wizard runs it, its progress recorded.
void CopyFiles(InstallState& st, RecordingProgress& progress) {
  // The two folders come back changed in st, each ending in a backslash, as the first test checks.
  copy::CopyFiles(st.SrcDir, st.DstDir, st.FileList, progress);
}

// Runs the copy and returns the message of the error it must raise.
std::string CopyFailing(InstallState& st, RecordingProgress& progress) {
  try {
    CopyFiles(st, progress);
  } catch (const install::Error& e) {
    // Only install::Error is expected; an exception of another type passes through and fails the
    // test.
    return e.what();
  }
  // This failure is not fatal: the caller goes on with an empty message, and its own checks then
  // fail too.
  ADD_FAILURE() << "no error raised";
  return "";
}

// A macro, so that a failure is reported at the test's own line and the caller can add more text
// with <<.
#define EXPECT_CONTAINS(text, part) \
  EXPECT_NE(std::string(text).find(part), std::string::npos) \
      << "message \"" << (text) << "\" lacks \"" << (part) << "\""

TEST(CopyFilesOnDisk, EveryKindOfEntry) {
  Scratch s("kinds");
  // Only the source folder is made here. The copy itself has to make dst and the skinz, sub and
  // udf folders below it.
  CreateDirectoryA((s / "src").c_str(), nullptr);
  // Sizes chosen around the engine's reads of a million bytes: one full read exactly, and two and
  // a half.
  const std::string million = Pattern(1000000), big = Pattern(2500000);
  Put(s / "src\\zero.bin", "");
  Put(s / "src\\million.bin", million);
  Put(s / "src\\big.bin", big);
  Put(s / "src\\packed.lzw", PayloadBytes("PACKED_PAYLOAD"));
  const std::string raw = PayloadBytes("RAW_PAYLOAD");

  InstallState st;
  st.SrcDir = s / "src";
  st.DstDir = s / "dst";  // without its backslash
  // Fields are source, destination, resource and packing. With a resource named, the source "x" is
  // not used; with an empty one the bytes come from SrcDir. Destinations appear with and without a
  // leading backslash, and both must land below DstDir.
  st.FileList = {
      {"x", "\\skinz\\raw.bin", "RAW_PAYLOAD", kStored},
      {"x", "packed.bin", "PACKED_PAYLOAD", kLzw},
      {"zero.bin", "zero.bin", "", kStored},
      {"million.bin", "\\sub\\million.bin", "", kStored},
      {"big.bin", "big.bin", "", kStored},
      {"packed.lzw", "\\udf\\unpacked.txt", "", kLzw},
  };
  RecordingProgress progress;
  CopyFiles(st, progress);

  EXPECT_EQ(st.DstDir, s / "dst\\");
  EXPECT_EQ(st.SrcDir, s / "src\\");
  struct Want {
    const char* name;
    // A reference spares copying the large strings. The temporary std::string() for zero.bin stays
    // alive as long as wants, because brace initialization extends its life.
    const std::string& bytes;
  };
  const Want wants[] = {{"skinz\\raw.bin", raw},       {"packed.bin", raw},
                        {"zero.bin", std::string()},   {"sub\\million.bin", million},
                        {"big.bin", big},              {"udf\\unpacked.txt", raw}};
  for (const Want& w : wants) {
    // The / binds tighter than the +, so this is the dst folder with its backslash, then the name.
    std::string have = Get(s / "dst\\" + w.name);
    EXPECT_TRUE(Exists(s / "dst\\" + w.name)) << w.name;
    // Compared inside EXPECT_TRUE so that a mismatch prints two sizes and not megabytes of bytes.
    EXPECT_TRUE(have == w.bytes) << w.name << ": have " << have.size() << " bytes, want "
                                 << w.bytes.size();
  }
  EXPECT_EQ(TempFilesIn(s.path()), std::vector<std::string>());
  const std::vector<std::string> want = {"begin 6", "done 1", "done 2", "done 3",
                                         "done 4",  "done 5", "done 6", "end"};
  EXPECT_EQ(progress.log, want);
}

TEST(CopyFilesOnDisk, FolderIsMadeEvenForAnEmptyList) {
  const char* tails[] = {"a\\b", "a\\b\\"};
  for (const char* tail : tails) {
    // Made inside the loop: both passes use the same path, and the destructor clears it so that
    // the second one also starts without a\b.
    Scratch s("empty");
    InstallState st;
    st.DstDir = s / tail;
    RecordingProgress progress;
    CopyFiles(st, progress);
    EXPECT_EQ(st.DstDir, s / "a\\b\\") << tail;
    DWORD a = GetFileAttributesA((s / "a\\b").c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would also read as set
    // for a missing path.
    EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) << tail;
  }
}

TEST(CopyFilesOnDisk, ALongerFileIsReplacedByAShorterOne) {
  Scratch s("replace");
  Put(s / "raw.bin", Pattern(2500000));
  InstallState st;
  st.DstDir = s.path();
  st.FileList = {{"x", "raw.bin", "RAW_PAYLOAD", kStored}};
  RecordingProgress progress;
  CopyFiles(st, progress);
  // RAW_PAYLOAD is 300000 bytes long. Writing over the old 2500000 bytes without cutting the file
  // would leave the longer size.
  EXPECT_EQ(Get(s / "raw.bin").size(), 300000u);
}

TEST(CopyFilesOnDisk, RelativeDestinationNeedsItsFirstFolder) {
  Scratch s("relative");
  char old[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, old);
  // The current folder belongs to the whole process, so the relative destination is looked up here
  // until the last line of the test puts the old one back.
  ASSERT_TRUE(SetCurrentDirectoryA(s.path().c_str()));
  InstallState st;
  st.DstDir = "timoran";
  st.FileList = {{"x", "raw.bin", "RAW_PAYLOAD", kStored}};
  RecordingProgress progress;
  // In Russian, naming the folder, with the system's words for a path it
  // cannot find.
  const std::string message = CopyFailing(st, progress);
  const std::string named = "не удалось создать папку timoran\\: ";
  // Only the start is compared, since the reason after it is the system's own text and can differ
  // between systems and languages.
  EXPECT_EQ(message.substr(0, named.size()), named) << message;
  EXPECT_GT(message.size(), named.size()) << "no reason given";
  EXPECT_FALSE(Exists(s / "timoran"));
  EXPECT_FALSE(progress.begun);  // refused before the progress began

  CreateDirectoryA((s / "timoran").c_str(), nullptr);
  // Set afresh, so the second run gets the same input whatever the failed one left in DstDir. Only
  // the existence of the first folder differs.
  st.DstDir = "timoran";
  CopyFiles(st, progress);
  EXPECT_EQ(Get(s / "timoran\\raw.bin").size(), 300000u);
  // Must come before Scratch is destroyed, as Windows does not remove a folder that is a process's
  // current one.
  SetCurrentDirectoryA(old);
}

// Each fault stops the copy with a message naming the file, and the file
// already at the destination keeps its bytes.
TEST(CopyFilesOnDisk, FaultsAreReportedAndTheOldFileIsKept) {
  struct Case {
    const char* name;
    TFileRec entry;
    std::vector<std::string> wantInMessage;  // besides the destination or source path
  };
  const Case cases[] = {
      {"missing plain source", {"gone.bin", "old.bin", "", kStored}, {"gone.bin"}},
      {"missing packed source", {"gone.lzw", "old.bin", "", kLzw}, {"gone.lzw"}},
      {"missing resource", {"x", "old.bin", "NO_SUCH_PAYLOAD", kLzw}, {"NO_SUCH_PAYLOAD", "old.bin"}},
      {"damaged payload", {"x", "old.bin", "DAMAGED_PAYLOAD", kLzw}, {"DAMAGED_PAYLOAD", "old.bin"}},
  };
  for (const Case& c : cases) {
    Scratch s("faults");
    const std::string old = "the old contents";
    Put(s / "old.bin", old);
    InstallState st;
    st.SrcDir = s.path();
    st.DstDir = s.path();
    // The second entry is good in itself, so after.bin missing later shows that the copy stopped
    // at the fault.
    st.FileList = {c.entry, {"x", "after.bin", "RAW_PAYLOAD", kStored}};
    RecordingProgress progress;
    std::string message = CopyFailing(st, progress);
    // Source and destination share this folder, so one check serves whichever of the two paths the
    // message names.
    EXPECT_CONTAINS(message, s.path()) << c.name;
    for (const std::string& w : c.wantInMessage) EXPECT_CONTAINS(message, w) << c.name;
    EXPECT_EQ(Get(s / "old.bin"), old) << c.name;
    EXPECT_FALSE(Exists(s / "after.bin")) << c.name;
    EXPECT_EQ(TempFilesIn(s.path()), std::vector<std::string>()) << c.name;
  }
}

// "Another program" holding the destination open without sharing: a second
// Wine process. The copy names the file and the system's reason, the file
// keeps its bytes, and once it is let go pressing Next again succeeds.
TEST(CopyFilesOnDisk, ADestinationHeldOpenByAnotherProgram) {
  Scratch s("held");
  const std::string old = "held by someone else";
  Put(s / "held.bin", old);

  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string holder = self;
  // The helper program has to lie in the same folder as the test program; the + 1 keeps the
  // backslash.
  holder = holder.substr(0, holder.find_last_of('\\') + 1) + "hold_open.exe";
  const std::string tag = std::to_string(GetCurrentProcessId());
  const std::string readyName = "copy_test_ready_" + tag, releaseName = "copy_test_release_" + tag;
  // Both events exist before the helper starts and are manual-reset, so a signal given before the
  // other side waits is not lost. The process id in the names keeps parallel runs from signalling
  // each other.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str());
  std::string cmd = "\"" + holder + "\" \"" + (s / "held.bin") + "\" " + readyName + " " +
                    releaseName;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // CreateProcessA takes a writable command line, hence &cmd[0] and not c_str().
  ASSERT_TRUE(CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &si, &pi))
      << holder;
  // The process is waited for too: if the helper exits early, the result is WAIT_OBJECT_0 + 1 and
  // the test fails at once instead of after 30 seconds.
  HANDLE waits[] = {ready, pi.hProcess};
  ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, 30000), WAIT_OBJECT_0)
      << "hold_open did not get the file";

  InstallState st;
  st.DstDir = s.path();
  st.FileList = {{"x", "held.bin", "RAW_PAYLOAD", kStored}};
  RecordingProgress progress;
  std::string message = CopyFailing(st, progress);
  EXPECT_CONTAINS(message, s / "held.bin");
  // The drive's colon is followed by a backslash, so a colon with a blank can only come from the
  // text around the path.
  EXPECT_NE(message.find(": "), std::string::npos) << "no system reason in \"" << message << "\"";

  SetEvent(release);
  // The helper's hold on the file surely ends when it exits. Reading held.bin earlier could fail
  // to open it, and Get would return an empty string.
  WaitForSingleObject(pi.hProcess, 30000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(ready);
  CloseHandle(release);
  EXPECT_EQ(Get(s / "held.bin"), old);
  EXPECT_EQ(TempFilesIn(s.path()), std::vector<std::string>());

  CopyFiles(st, progress);
  EXPECT_EQ(Get(s / "held.bin").size(), 300000u);
}

// A disk too small for the file: run by full_disk.sh, which mounts a
// 1 MiB tmpfs and names it in COPY_TEST_FULL_DISK; elsewhere it is skipped.
TEST(CopyFilesOnDisk, AFullDisk) {
  const char* unixDir = std::getenv("COPY_TEST_FULL_DISK");
  if (!unixDir || !*unixDir)
    GTEST_SKIP() << "no small disk mounted (full_disk.sh mounts one where the machine allows)";
  const std::string disk = WinPath(unixDir);
  // The source lies on the ordinary disk, as its 2500000 bytes would not fit on the small one.
  Scratch s("fullsrc");
  Put(s / "big.bin", Pattern(2500000));
  const std::string old = "a small file that must survive";
  Put(disk + "\\big.bin", old);

  InstallState st;
  st.SrcDir = s.path();
  st.DstDir = disk;
  st.FileList = {{"big.bin", "big.bin", "", kStored}};
  RecordingProgress progress;
  std::string message = CopyFailing(st, progress);
  EXPECT_CONTAINS(message, disk + "\\big.bin");
  EXPECT_NE(message.find(": "), std::string::npos) << "no system reason in \"" << message << "\"";
  EXPECT_EQ(Get(disk + "\\big.bin"), old);
  EXPECT_EQ(TempFilesIn(disk), std::vector<std::string>());

  // A file that was not there is written in place: what did fit goes again.
  st.FileList = {{"big.bin", "fresh.bin", "", kStored}};
  message = CopyFailing(st, progress);
  EXPECT_CONTAINS(message, disk + "\\fresh.bin");
  EXPECT_FALSE(Exists(disk + "\\fresh.bin")) << "a file not written whole was left";
  EXPECT_EQ(TempFilesIn(disk), std::vector<std::string>());
}

// Ticks are units of 100 nanoseconds since 1601. A failure gives 0, which cannot equal the date
// the test sets.
uint64_t ModifiedTicks(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return 0;
  // The high half is widened before the shift; shifting a 32-bit value by 32 is undefined.
  return static_cast<uint64_t>(a.ftLastWriteTime.dwHighDateTime) << 32 |
         a.ftLastWriteTime.dwLowDateTime;
}

// A file copied from the source folder keeps its date, to the system's
// own tick, whether it is new or replaces one.
TEST(CopyFilesOnDisk, AFileFromTheSourceFolderKeepsItsDate) {
  Scratch s("dates");
  CreateDirectoryA((s / "src").c_str(), nullptr);
  Put(s / "src\\a.txt", "from the source folder");
  const uint64_t ticks = 129000000001234567ull;  // 2009-10-15, with a fraction of a second
  {
    // The date is set after Put, because writing the file would change it again. The inner block
    // closes the handle before the copy starts.
    HANDLE h = CreateFileA((s / "src\\a.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // FILETIME takes the low half first, and the cast drops the upper bits. The last seven digits,
    // 1234567, are 0.1234567 seconds, which a copy rounding to whole seconds would lose.
    FILETIME t{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
    CloseHandle(h);
  }
  Put(s / "old.txt", "an older file");
  InstallState st;
  st.SrcDir = s / "src";
  st.DstDir = s.path();
  // One source goes to two names: new.txt does not exist yet, old.txt does, so both ways of
  // writing are covered.
  st.FileList = {{"a.txt", "new.txt", "", kStored}, {"a.txt", "old.txt", "", kStored}};
  RecordingProgress progress;
  CopyFiles(st, progress);
  for (const char* name : {"new.txt", "old.txt"}) {
    EXPECT_EQ(Get(s / name), "from the source folder") << name;
    EXPECT_EQ(ModifiedTicks(s / name), ticks) << name;
  }
}

}  // namespace
