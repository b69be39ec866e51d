// The desktop shortcut against the real registry, the real shell link
// object and a real .lnk reader. Every test changes the current user's
// Shell Folders key, so they take turns through a named mutex and each
// puts the key back as it found it.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scratch.h"
#include "shell/shell_link.h"
#include "win/scoped.h"
#include "win/system_error.h"

namespace shell {
namespace {

using shell_test::FileExists;
using shell_test::ListFolder;
using shell_test::ReadWholeFile;
using shell_test::ScratchFolder;
using win::ComError;
using win::ComPtr;
using win::InterfaceError;
using win::RegistryError;
using win::RequireInterface;
using win::SystemMessage;

constexpr char kKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kKeyMessage[] =
    "Folder key \"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\" "
    "not found";

// Test processes run side by side; this one holds the key until it goes.
class ShellFoldersLock {
 public:
  ShellFoldersLock() : mutex_(CreateMutexA(nullptr, FALSE, "install-tests-shell-folders")) {
    // An abandoned mutex (a test that crashed) is ours all the same.
    WaitForSingleObject(mutex_, INFINITE);
  }
  ~ShellFoldersLock() {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }

 private:
  HANDLE mutex_;
};

// The Shell Folders key as the test found it, put back when the object goes.
class ShellFoldersKey {
 public:
  ShellFoldersKey() {
    HKEY key = nullptr;
    existed_ = RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (!existed_) return;
    for (DWORD i = 0;; ++i) {
      char name[16384];
      DWORD nameLen = sizeof name;
      DWORD type = 0;
      DWORD size = 0;
      if (RegEnumValueA(key, i, name, &nameLen, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        break;
      }
      Value value{std::string(name, nameLen), type, std::vector<BYTE>(size)};
      RegQueryValueExA(key, value.name.c_str(), nullptr, &value.type,
                       value.data.empty() ? nullptr : value.data.data(), &size);
      value.data.resize(size);
      saved_.push_back(value);
    }
    RegCloseKey(key);
  }

  ~ShellFoldersKey() {
    if (!existed_) {
      RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
      return;
    }
    DeleteKey();
    for (const auto& value : saved_) Set(value.name, value.type, value.data);
  }

  void SetText(const std::string& name, DWORD type, const std::string& text) {
    std::vector<BYTE> bytes(text.begin(), text.end());
    bytes.push_back(0);
    Set(name, type, bytes);
  }

  void Set(const std::string& name, DWORD type, const std::vector<BYTE>& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, type, bytes.data(),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  void DeleteValue(const std::string& name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
  }

  void DeleteKey() { RegDeleteKeyA(HKEY_CURRENT_USER, kKey); }

 private:
  struct Value {
    std::string name;
    DWORD type;
    std::vector<BYTE> data;
  };
  bool existed_ = false;
  std::vector<Value> saved_;
};

// The apartment, with the shell already at work in it. The first link
// object of a process makes Wine's shell set up the desktop, and that
// rewrites Shell Folders from User Shell Folders; done here, before a test
// puts its own values in, it cannot undo them.
class ComApartment {
 public:
  ComApartment() {
    EXPECT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ComPtr<IShellLinkA> link;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(link.Receive())),
              S_OK);
    if (link) link->SetPath("C:\\");
  }
  ~ComApartment() { CoUninitialize(); }
};

// What the shell itself reads back as the link's target, through its wide
// interface, in UTF-8.
std::string TargetReadByShell(const std::string& linkPath) {
  ComPtr<IShellLinkW> link;
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                             reinterpret_cast<void**>(link.Receive())),
            S_OK);
  if (!link) return "<no link object>";
  ComPtr<IPersistFile> file = RequireInterface<IPersistFile>(link);
  if (FAILED(file->Load(shell_test::Wide(linkPath).c_str(), STGM_READ))) return "<cannot load>";
  wchar_t target[MAX_PATH] = {};
  if (FAILED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) return "<no path>";
  return shell_test::Utf8(target);
}

// The "Local path" that Debian's lnkinfo (liblnk-utils) reads from the
// link file, in UTF-8. Wine starts Linux programs but cannot wait for
// them, so the output is renamed into place when complete and looked for
// here for up to a minute.
std::string LocalPathReadByLnkinfo(const ScratchFolder& scratch, const std::string& linkName) {
  const std::string unixDir = scratch.UnixPath();
  static int calls = 0;
  const std::string outName = "lnkinfo-" + std::to_string(++calls) + ".txt";
  std::string command = "sh -c \"lnkinfo -c windows-1251 '" + unixDir + "/desk/" + linkName +
                        "' > '" + unixDir + "/out.tmp' 2>&1; mv '" + unixDir + "/out.tmp' '" +
                        unixDir + "/" + outName + "'\"";
  // In UTF-16: the link's name may hold any character.
  std::wstring wide = shell_test::Wide(command);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(L"Z:\\bin\\sh", &wide[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return "<cannot start lnkinfo: " + std::to_string(GetLastError()) + ">";
  }
  // For a Linux program Wine fills PROCESS_INFORMATION from stray stack
  // words, not handles: closing them closed whatever handle of this process
  // had that number (once COM's cached class key, so that the next link
  // object could not be made). They are left alone.
  const std::string out = scratch.Path() + "\\" + outName;
  for (int i = 0; i < 600 && !FileExists(out); ++i) Sleep(100);
  const std::string report = ReadWholeFile(out);
  const std::string label = "Local path";
  auto at = report.find(label);
  if (at == std::string::npos) return "<no local path in: " + report + ">";
  auto begin = report.find(": ", at) + 2;
  return report.substr(begin, report.find('\n', begin) - begin);
}

template <class E>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.what();
  }
  return "<no error>";
}

class DesktopLinkTest : public ::testing::Test {
 protected:
  ShellFoldersLock lock_;
  ShellFoldersKey key_;
  ComApartment com_;
  ScratchFolder scratch_{"link"};
};

struct LinkCase {
  const char* name;
  std::string target;
  std::string desktopSuffix;  // added to the registry value only
  std::string wantLink;
};

TEST_F(DesktopLinkTest, LinkLandsInTheRegistrysFolderAndOpensTheTarget) {
  const LinkCase cases[] = {
      {"shipped", "c:\\timoran\\timoran.exe", "", "timoran.lnk"},
      {"sub-folder", "c:\\timoran\\bin\\timoran.exe", "", "timoran.lnk"},
      {"several dots", "c:\\timoran\\a.b.exe", "", "a.b.lnk"},
      {"no dot", "c:\\timoran\\timoran", "", "timoran.lnk"},
      {"desktop ends in a backslash", "c:\\timoran\\timoran.exe", "\\", "timoran.lnk"},
      // "c:\Тиморан\Тиморан.exe": the name must reach the disk intact.
      {"Cyrillic", "c:\\Тиморан\\Тиморан.exe", "", "Тиморан.lnk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string desk = scratch_.MakeFolder("desk");
    key_.SetText("Desktop", REG_SZ, desk + c.desktopSuffix);

    const std::string made = CreateDesktopLink(c.target);

    EXPECT_EQ(made, desk + c.desktopSuffix + "\\" + c.wantLink);
    EXPECT_EQ(ListFolder(desk), c.wantLink + ";");
    EXPECT_EQ(TargetReadByShell(desk + "\\" + c.wantLink), c.target);
    EXPECT_EQ(LocalPathReadByLnkinfo(scratch_, c.wantLink), c.target);
    shell_test::RemoveFile(desk + "\\" + c.wantLink);
  }
}

// A program named beyond the system's code page, as the installer makes
// the link right after it wrote the program: its name lands whole, in the
// link's own name and in the link, whose item list names each folder and
// the program in UTF-16. (Wine's shell reads a link back from its local
// path, which it keeps in the code page only, so it cannot be asked.)
TEST_F(DesktopLinkTest, ATargetBeyondTheCodePageKeepsItsName) {
  const std::string desk = scratch_.MakeFolder("desk");
  key_.SetText("Desktop", REG_SZ, desk);
  const std::string target = scratch_.MakeFolder("Café 日本") + "\\日本語.exe";
  shell_test::WriteWholeFile(target, "MZ");

  const std::string made = CreateDesktopLink(target);

  EXPECT_EQ(made, desk + "\\日本語.lnk");
  EXPECT_EQ(ListFolder(desk), "日本語.lnk;");
  const std::string link = shell_test::ReadWholeFile(made);
  for (const std::wstring& name : {std::wstring(L"Café 日本"), std::wstring(L"日本語.exe")}) {
    const std::string utf16(reinterpret_cast<const char*>(name.data()), name.size() * sizeof(wchar_t));
    EXPECT_NE(link.find(utf16), std::string::npos) << shell_test::Utf8(name) << " is not in the link";
  }
}

struct RegistryCase {
  const char* name;
  std::function<void(ShellFoldersKey&)> arrange;
  std::string want;
};

const std::vector<RegistryCase>& RegistryFaults() {
  static const std::vector<RegistryCase> cases = {
      {"key missing", [](ShellFoldersKey& key) { key.DeleteKey(); }, kKeyMessage},
      {"value missing", [](ShellFoldersKey& key) { key.DeleteValue("Desktop"); },
       "\"Desktop\" item not found in registry"},
      {"value empty", [](ShellFoldersKey& key) { key.SetText("Desktop", REG_SZ, ""); },
       "\"Desktop\" item not found in registry"},
      {"value of zeros only",
       [](ShellFoldersKey& key) { key.Set("Desktop", REG_SZ, {0, 0, 0, 0}); },
       "\"Desktop\" item not found in registry"},
      {"number", [](ShellFoldersKey& key) { key.Set("Desktop", REG_DWORD, {1, 0, 0, 0}); },
       "Invalid data type for 'Desktop'"},
      {"binary text",
       [](ShellFoldersKey& key) { key.Set("Desktop", REG_BINARY, {'C', ':', '\\', 0}); },
       "Invalid data type for 'Desktop'"},
  };
  return cases;
}

TEST_F(DesktopLinkTest, RegistryFaultsRaiseTheirMessageAndWriteNothing) {
  for (const auto& c : RegistryFaults()) {
    SCOPED_TRACE(c.name);
    ShellFoldersKey restore;
    const std::string desk = scratch_.MakeFolder("desk");
    // Were the value still read, the link would land here.
    key_.SetText("Desktop", REG_SZ, desk);
    c.arrange(key_);

    EXPECT_EQ(MessageOf<RegistryError>([] { CreateDesktopLink("c:\\timoran\\timoran.exe"); }),
              c.want);
    EXPECT_EQ(MessageOf<RegistryError>([] { GetShellFolder("Desktop"); }), c.want);
    EXPECT_EQ(ListFolder(desk), "");
  }
}

TEST_F(DesktopLinkTest, ShellFolderTextComesBackAsStored) {
  const struct {
    const char* name;
    DWORD type;
    std::vector<BYTE> stored;
    std::string want;
  } cases[] = {
      {"plain", REG_SZ, {'C', ':', '\\', 'D', 0}, "C:\\D"},
      {"closing backslash kept", REG_SZ, {'C', ':', '\\', 'D', '\\', 0}, "C:\\D\\"},
      {"not expanded", REG_EXPAND_SZ, {'%', 'H', 'O', 'M', 'E', '%', 0}, "%HOME%"},
      {"up to the first zero", REG_SZ, {'C', ':', '\\', 'a', 0, 'b', 0}, "C:\\a"},
      // Stored by the ANSI call in CP1251, read back wide: "Стол".
      {"Cyrillic", REG_SZ, {'C', ':', '\\', 0xD1, 0xF2, 0xEE, 0xEB, 0}, "C:\\Стол"},
  };
  for (const auto& c : cases) {
    key_.Set("Desktop", c.type, c.stored);
    EXPECT_EQ(GetShellFolder("Desktop"), c.want) << c.name;
  }
}

TEST_F(DesktopLinkTest, ASaveThatFailsIsReported) {
  const std::string missing = scratch_.Path() + "\\no such folder";
  key_.SetText("Desktop", REG_SZ, missing);
  try {
    CreateDesktopLink("c:\\timoran\\timoran.exe");
    ADD_FAILURE() << "no error for a desktop folder that does not exist";
  } catch (const ComError& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.code()), 0x80070003u);  // path not found
    EXPECT_EQ(std::string(e.what()), SystemMessage(ERROR_PATH_NOT_FOUND));
  }
  EXPECT_EQ(ListFolder(scratch_.Path()), "");
}

TEST(ComError, TextIsTheSystemsOrTheCode) {
  const struct {
    const char* name;
    uint32_t code;
    std::string want;
  } cases[] = {
      {"wrapped Win32 error", 0x80070005u, SystemMessage(ERROR_ACCESS_DENIED)},
      {"path not found", 0x80070003u, SystemMessage(ERROR_PATH_NOT_FOUND)},
      {"unknown to the system", 0xDEAD0001u, "OLE error dead0001"},
      {"leading zeros", 0x00000ABCu + 0xA0000000u, "OLE error a0000abc"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.want.empty()) << c.name;
    ComError error(static_cast<int32_t>(c.code));
    EXPECT_EQ(std::string(error.what()), c.want) << c.name;
    EXPECT_EQ(static_cast<uint32_t>(error.code()), c.code) << c.name;
  }
}

TEST(ComError, SystemTextLosesItsFullStopAndLineBreak) {
  const std::string text = SystemMessage(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '.');
  EXPECT_GT(static_cast<unsigned char>(text.back()), 0x20);
}

// An object with nothing but IUnknown, counting its references.
class BareObject : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  ULONG refs = 1;
};

TEST(ComPtr, MissingInterfaceRaisesAndReleasesEverything) {
  BareObject object;
  {
    object.AddRef();
    ComPtr<IUnknown> unknown(&object);
    EXPECT_EQ(MessageOf<InterfaceError>([&] { RequireInterface<IPersistFile>(unknown); }),
              "Interface not supported");
    ComPtr<IUnknown> again = RequireInterface<IUnknown>(unknown);
    EXPECT_EQ(object.refs, 3u);
  }
  EXPECT_EQ(object.refs, 1u);
}

}  // namespace
}  // namespace shell
