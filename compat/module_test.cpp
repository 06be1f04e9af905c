/*
 * Checks the loader through its public functions, with one simulated system per test standing in
 * for the Windows directories. Tests copy a plug-in into the driver directory, load it and then
 * read a log with one line per DllMain call, so attach and detach can be matched against the
 * references taken and dropped. Loaded modules belong to the process and not to a system, so
 * references have to be given back before a test ends or a later load would see no fresh attach.
 * Fakes and hidden built-ins, by contrast, apply to one system only.
 */
#include "compat/module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "compat/testing/module.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/timeapi.h"

namespace {

// Has to equal the driver directory of the test system, since bare names such as "kpplugin" are
// looked up there and the files are placed by this path.
constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";

// The length returned excludes the NUL, so exactly the path is copied. A failed call returns 0 and
// gives an empty string.
std::u16string Path(HMODULE h) {
  WCHAR buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameW(h, buffer, MAX_PATH);
  return std::u16string(buffer, n);
}

// Two different results let a test tell by calling an export which registration it came from.
// FakeAnswer also serves as an address inside the host program.
int FakeAnswer() { return 42; }
int OtherAnswer() { return 7; }

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log sits under the test system's own root, so the path handed to the plug-in is a host
    // path, not a Windows one.
    log_ = sys_.Host(u"C:\\plugin.log");
    setenv("KP_TEST_PLUGIN_LOG", log_.c_str(), 1);
    // A value inherited from the environment would make each attach fail, so refusal is off unless
    // a test turns it on.
    unsetenv("KP_TEST_PLUGIN_REFUSE");
  }
  void TearDown() override {
    unsetenv("KP_TEST_PLUGIN_LOG");
    unsetenv("KP_TEST_PLUGIN_REFUSE");
  }

  // Puts a copy of the test plug-in at a Windows path of the test system.
  void PlacePlugin(std::u16string_view windowsPath) {
    const auto host = sys_.Host(windowsPath);
    std::filesystem::create_directories(host.parent_path());
    // Overwriting lets a test place the plug-in at a path that already holds a file; without the
    // option copy_file reports an error.
    std::filesystem::copy_file(KP_TEST_PLUGIN_PATH, host, std::filesystem::copy_options::overwrite_existing);
  }
  void PlaceText(std::u16string_view windowsPath, const std::string& text) {
    const auto host = sys_.Host(windowsPath);
    std::filesystem::create_directories(host.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a loader can open it.
    std::ofstream(host, std::ios::binary) << text;
  }

  // The lines the plug-in's DllMain wrote.
  std::vector<std::string> Log() const {
    // The file is read afresh on each call. When it does not exist yet the result is empty, which
    // is how tests see that DllMain has not run.
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The text must match the form in which the plug-in prints its handle, because whole log lines
  // are compared as strings.
  static std::string Hex(HMODULE h) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(h));
    return text;
  }

  // The framework builds a new fixture for each test, so files, fakes and hidden names set here do
  // not carry over. A TestSystem created later takes over as the current one until it goes out of
  // scope.
  compat::testing::TestSystem sys_;
  std::filesystem::path log_;
};

TEST_F(ModuleTest, BuiltinModuleResolvesWithOrWithoutDllInAnyCase) {
  const char16_t* names[] = {u"kernel32", u"KERNEL32.DLL", u"Kernel32.dll", u"C:\\Windows\\System32\\kernel32.dll",
                             u"c:/windows/SYSTEM32/KERNEL32"};
  // This reference is held across the loop: each pass goes from 1 to 2 and back to 1. The free
  // after the loop brings it to 0, and the one after that must fail.
  HMODULE first = LoadLibraryW(names[0]);
  ASSERT_NE(first, nullptr);
  for (const char16_t* name : names) {
    HMODULE h = LoadLibraryW(name);
    EXPECT_EQ(h, first) << std::string(name, name + std::char_traits<char16_t>::length(name));
    EXPECT_EQ(GetModuleHandleW(name), first);
    EXPECT_TRUE(FreeLibrary(h));
  }
  EXPECT_EQ(GetProcAddress(first, "GetTickCount"), compat::ExportOf(&GetTickCount));
  EXPECT_EQ(Path(first), u"C:\\Windows\\System32\\kernel32.dll");
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(first, "gettickcount"), nullptr);  // export names keep their case
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(first));
  // Built-ins never unload, but a reference that was not taken cannot be dropped.
  EXPECT_EQ(GetModuleHandleW(u"kernel32"), first);
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ModuleTest, SystemCanHideABuiltinModule) {
  // Registration is process-wide, as the second system further down finds this module too. One
  // name is registered with ".dll" and one without, and both are then looked up in the other
  // forms.
  compat::RegisterBuiltinModule("kptest_ws2.dll", {{"answer", compat::ExportOf(&FakeAnswer)}});
  compat::RegisterBuiltinModule("kptest_wsock", {{"answer", compat::ExportOf(&OtherAnswer)}});
  sys_->modules().HideBuiltin("KPTEST_WS2");
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("kptest_ws2.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetModuleHandleA("kptest_ws2"), nullptr);
  HMODULE other = LoadLibraryA("kptest_wsock.dll");
  ASSERT_NE(other, nullptr);
  auto answer = compat::ProcAs<int()>(GetProcAddress(other, "answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 7);
  EXPECT_EQ(Path(other), u"C:\\Windows\\System32\\kptest_wsock.dll");
  EXPECT_TRUE(FreeLibrary(other));

  // From here on this system is the current one, so the same name that failed above now resolves.
  compat::testing::TestSystem another;  // hiding belongs to one system
  HMODULE h = LoadLibraryA("KPTEST_WS2");
  EXPECT_NE(h, nullptr);
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(ModuleTest, FakeModuleIsFoundByNameAndPathOnItsSystemOnly) {
  sys_->modules().AddFakeModule("QSTATMGR.DLL", {{"OpenManagerExW", compat::ExportOf(&FakeAnswer)}});
  HMODULE h = LoadLibraryW(u"qstatmgr");
  ASSERT_NE(h, nullptr);
  // No file was placed at this path: the fake answers for a full driver-directory path as well.
  // The call adds a second reference, hence the two frees at the end.
  EXPECT_EQ(LoadLibraryW((std::u16string(kDriverDir) + u"\\QStatMgr.dll").c_str()), h);
  EXPECT_EQ(compat::ProcAs<int()>(GetProcAddress(h, "OpenManagerExW"))(), 42);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(h, "CloseManager"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  {
    compat::testing::TestSystem another;
    // The module is still loaded in the process, but the name is resolved against the current
    // system, which has no such fake.
    EXPECT_EQ(LoadLibraryW(u"qstatmgr"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  }
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(GetModuleHandleW(u"qstatmgr.dll"), h);
  EXPECT_TRUE(FreeLibrary(h));
  // With its last reference gone a fake is no longer found as loaded, unlike a built-in, whose
  // handle stays available at count 0.
  EXPECT_EQ(GetModuleHandleW(u"qstatmgr.dll"), nullptr);
  EXPECT_FALSE(FreeLibrary(h));
}

TEST_F(ModuleTest, PluginIsLoadedByNameAttachedOnceAndDetachedAtTheLastFree) {
  PlacePlugin(std::u16string(kDriverDir) + u"\\kpplugin.dll");
  const std::string ownPath = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\kpplugin.dll";

  HMODULE h = LoadLibraryW(u"KPPLUGIN");
  ASSERT_NE(h, nullptr) << GetLastError();
  // The load asked for "KPPLUGIN", yet the logged path carries the file's own spelling. Comparing
  // the whole vector also proves that DllMain ran exactly once.
  ASSERT_EQ(Log(), std::vector<std::string>{"attach " + Hex(h) + " " + ownPath});
  auto add = compat::ProcAs<int(int, int)>(GetProcAddress(h, "KpPluginAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  auto self = compat::ProcAs<HMODULE()>(GetProcAddress(h, "KpPluginSelf"));
  ASSERT_NE(self, nullptr);
  // The handle DllMain was given and the one LoadLibraryW returned must be the same value, since a
  // plug-in uses the former to ask about itself.
  EXPECT_EQ(self(), h);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(h, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  // How one caller builds the path: system directory + "\spool\drivers\x64\3\" + name.
  EXPECT_EQ(LoadLibraryA("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KpPlugin.DLL"), h);
  EXPECT_EQ(GetModuleHandleW(u"kpplugin.dll"), h);
  EXPECT_EQ(Log().size(), 1u);

  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_EQ(add(1, 1), 2);  // still loaded
  EXPECT_TRUE(FreeLibrary(h));
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[1], "detach " + Hex(h) + " " + ownPath);
  EXPECT_EQ(GetModuleHandleW(u"kpplugin"), nullptr);
  // The handle is checked before the size: a size of 0 on a loaded module gives
  // ERROR_INSUFFICIENT_BUFFER instead. The pointers in add and self are dead by now and must not
  // be called.
  EXPECT_EQ(GetModuleFileNameW(h, nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_FALSE(FreeLibrary(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ModuleTest, RefusedAttachFailsTheLoadAfterADetach) {
  PlacePlugin(std::u16string(kDriverDir) + u"\\kpplugin.dll");
  setenv("KP_TEST_PLUGIN_REFUSE", "1", 1);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"kpplugin.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  const auto log = Log();
  // The plug-in logs the attach before refusing it, and the loader then sends a detach. No
  // reference is left behind, so there is nothing to free.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].substr(0, 7), "attach ");
  EXPECT_EQ(log[1].substr(0, 7), "detach ");
  EXPECT_EQ(GetModuleHandleW(u"kpplugin.dll"), nullptr);
}

TEST_F(ModuleTest, DontResolveSkipsDllMainUntilANormalLoad) {
  PlacePlugin(std::u16string(kDriverDir) + u"\\kpplugin.dll");
  HMODULE h = LoadLibraryExW(u"kpplugin", nullptr, DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(Log().empty());
  EXPECT_NE(GetProcAddress(h, "KpPluginAdd"), nullptr);
  // The same module gains a second reference, and this ordinary load makes up for the skipped
  // attach. The detach then comes with the second free, giving two log lines in all.
  EXPECT_EQ(LoadLibraryW(u"kpplugin"), h);
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(Log().size(), 2u);
}

TEST_F(ModuleTest, DataFileLoadRunsNoCodeOfTheFile) {
  PlacePlugin(std::u16string(kDriverDir) + u"\\kpplugin.dll");
  HMODULE h = LoadLibraryExA("kpplugin.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(GetProcAddress(h, "KpPluginAdd"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // A data-file handle still knows its path, although it has no exports and is not found by name.
  EXPECT_EQ(Path(h), std::u16string(kDriverDir) + u"\\kpplugin.dll");
  EXPECT_EQ(GetModuleHandleW(u"kpplugin"), nullptr);  // not a loaded module
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_FALSE(FreeLibrary(h));
}

TEST_F(ModuleTest, NamesOutsideTheDriverDirectoryAreRefused) {
  // Real copies wherever a refused name could point, and one in the driver
  // directory itself, so a refusal is not a mere "file not found".
  PlacePlugin(std::u16string(kDriverDir) + u"\\x.dll");
  PlacePlugin(u"C:\\other\\x.dll");
  PlacePlugin(u"C:\\Windows\\System32\\spool\\drivers\\x64\\x.dll");
  PlacePlugin(std::u16string(kDriverDir) + u"\\sub\\x.dll");
  PlacePlugin(u"C:\\x.dll");
  PlacePlugin(u"C:\\Windows\\System32\\x.dll");
  const std::string host = std::string(KP_TEST_PLUGIN_PATH);
  // Widening byte by byte is right only for an ASCII path.
  const std::u16string hostPath(host.begin(), host.end());
  // The entry with "\..\3\" leads back to the driver directory, where x.dll does exist, so it is
  // refused for its form and not for its target. "C:x.dll" and "\x.dll" depend on a current folder
  // or drive.
  const std::u16string refused[] = {
      u"..\\x.dll",
      u"C:\\other\\x.dll",
      u"/etc/x.so",
      u"sub\\x.dll",
      std::u16string(kDriverDir) + u"\\sub\\x.dll",
      std::u16string(kDriverDir) + u"\\..\\x.dll",
      std::u16string(kDriverDir) + u"\\..\\3\\x.dll",
      u"C:x.dll",
      u"\\x.dll",
      u"\\\\server\\share\\x.dll",
      u"C:\\Windows\\System32\\x.dll",  // the system directory holds built-ins only
      hostPath,
  };
  for (const auto& name : refused) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(name.c_str()), nullptr) << std::string(name.begin(), name.end());
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  }
  EXPECT_EQ(LoadLibraryA("..\\x.dll"), nullptr);
  // 9 is DONT_RESOLVE_DLL_REFERENCES (1) plus LOAD_WITH_ALTERED_SEARCH_PATH (8); the altered
  // search path does not open up other folders.
  EXPECT_EQ(LoadLibraryExA("C:\\other\\x.dll", nullptr, 9), nullptr);
  EXPECT_TRUE(Log().empty());
  HMODULE h = LoadLibraryW(u"x.dll");  // the safe form: a bare name
  EXPECT_NE(h, nullptr);
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(ModuleTest, NonElfFileGoesToTheModuleFileLoaders) {
  PlaceText(std::u16string(kDriverDir) + u"\\strings.dll", "KPRES 1\n");
  PlaceText(std::u16string(kDriverDir) + u"\\broken.dll", "KPRES garbage\n");
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"strings.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);

  struct Image : compat::ModuleImage {
    DWORD flags = 0;
  };
  std::vector<DWORD> seen;
  // Returning null with the error untouched means "not my file", so the other loader still gets
  // its turn.
  const int notMine = compat::RegisterModuleFileLoader([](const compat::ModuleFile&, DWORD&) { return nullptr; });
  // The lambda holds a reference to seen, so it must be unregistered before that vector goes out
  // of scope.
  const int id = compat::RegisterModuleFileLoader(
      [&seen](const compat::ModuleFile& file, DWORD& error) -> std::shared_ptr<compat::ModuleImage> {
        std::ifstream in(file.hostPath);
        std::string text;
        std::getline(in, text);
        if (text.rfind("KPRES ", 0) != 0) return nullptr;
        seen.push_back(file.flags);
        if (text != "KPRES 1") {
          // Null together with an error means the file was recognised but is bad; this code
          // reaches the caller in place of ERROR_BAD_EXE_FORMAT.
          error = ERROR_INVALID_DATA;
          return nullptr;
        }
        auto image = std::make_shared<Image>();
        image->flags = file.flags;
        return image;
      });
  // The module is freed in each pass, so the loader runs again and sees the new flags: none, data
  // file (2), and 1 plus 8.
  for (DWORD flags : {0u, 2u, 9u}) {
    HMODULE h = LoadLibraryExW(u"STRINGS", nullptr, flags);
    ASSERT_NE(h, nullptr) << flags;
    auto image = std::dynamic_pointer_cast<Image>(compat::GetModuleImage(h));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->flags, flags);
    EXPECT_EQ(Path(h), std::u16string(kDriverDir) + u"\\strings.dll");
    EXPECT_EQ(GetProcAddress(h, "anything"), nullptr);
    EXPECT_TRUE(FreeLibrary(h));
  }
  EXPECT_EQ(seen, (std::vector<DWORD>{0, 2, 9}));
  EXPECT_EQ(LoadLibraryW(u"broken"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  compat::UnregisterModuleFileLoader(id);
  compat::UnregisterModuleFileLoader(notMine);
  EXPECT_EQ(LoadLibraryW(u"strings.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
}

TEST_F(ModuleTest, ModuleFileNameFollowsTheTruncationProtocol) {
  HMODULE h = GetModuleHandleW(u"kernel32.dll");
  ASSERT_NE(h, nullptr);
  const std::u16string full = u"C:\\Windows\\System32\\kernel32.dll";
  const DWORD len = static_cast<DWORD>(full.size());
  struct Case {
    DWORD size;
    DWORD result;
    DWORD error;  // 0: last error untouched
  };
  // The path has 32 characters. Sizes 33 and 32 both return 32, but the second copies only 31, so
  // only the last error tells a full copy from a cut one.
  const Case cases[] = {{len + 10, len, 0}, {len + 1, len, 0}, {len, len, ERROR_INSUFFICIENT_BUFFER},
                        {5, 5, ERROR_INSUFFICIENT_BUFFER}, {1, 1, ERROR_INSUFFICIENT_BUFFER}};
  for (const auto& c : cases) {
    // One extra element behind the stated size acts as a guard that must keep its '#'.
    std::vector<WCHAR> wide(c.size + 1, u'#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(h, wide.data(), c.size), c.result) << c.size;
    EXPECT_EQ(GetLastError(), c.error);
    const DWORD copied = c.result < c.size ? c.result : c.size - 1;
    // Building the string from a bare pointer stops at the NUL, so this checks the terminator too.
    // Size 5, for example, must give the 4 characters "C:\W".
    EXPECT_EQ(std::u16string(wide.data()), full.substr(0, copied));
    EXPECT_EQ(wide[c.size], u'#');  // nothing written past the buffer
  }
  WCHAR one[1];
  EXPECT_EQ(GetModuleFileNameW(h, one, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(ModuleTest, NullModuleIsTheHostProgram) {
  HMODULE program = GetModuleHandleW(nullptr);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(Path(nullptr), u"C:\\Program Files\\kphost\\kphost.exe");
  sys_->modules().setProgramPath(u"C:\\Tools\\host.exe");
  EXPECT_EQ(Path(program), u"C:\\Tools\\host.exe");
  // The program is found by the last part of its current path, so the name follows setProgramPath.
  EXPECT_EQ(GetModuleHandleW(u"HOST.EXE"), program);
  // This test program plays the host: its own code belongs to that handle.
  constexpr DWORD kFromAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  HMODULE found = nullptr;
  EXPECT_TRUE(GetModuleHandleExW(kFromAddress, reinterpret_cast<LPCWSTR>(&FakeAnswer), &found));
  EXPECT_EQ(found, program);
  // With FROM_ADDRESS a null name is an address that belongs to no module; it does not mean the
  // host program as it does elsewhere. The handle found before is cleared.
  EXPECT_FALSE(GetModuleHandleExW(kFromAddress, nullptr, &found));
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(found, nullptr);
}

// A handle from GetModuleHandleExW holds a reference of its own unless the
// caller asks for none; a pinned module never unloads.
TEST_F(ModuleTest, ModuleHandleExCountsAReferenceOrPinsTheModule) {
  PlacePlugin(std::u16string(kDriverDir) + u"\\kpplugin.dll");
  HMODULE h = LoadLibraryW(u"kpplugin.dll");
  ASSERT_NE(h, nullptr);
  const auto add = GetProcAddress(h, "KpPluginAdd");
  ASSERT_NE(add, nullptr);
  const auto address = reinterpret_cast<LPCWSTR>(add);

  HMODULE same = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, address, &same));
  EXPECT_EQ(same, h);
  HMODULE byName = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(0, u"KPPLUGIN", &byName));
  EXPECT_EQ(byName, h);
  HMODULE uncounted = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, u"kpplugin.dll", &uncounted));
  EXPECT_EQ(uncounted, h);
  // Three references: the load and the two counted look-ups.
  EXPECT_EQ(compat::ModuleReferenceCount(h), 3u);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(compat::ModuleReferenceCount(h), 1u);
  EXPECT_EQ(GetModuleHandleW(u"kpplugin.dll"), h);
  EXPECT_EQ(Log().size(), 1u);  // attached, not detached yet
  EXPECT_TRUE(FreeLibrary(h));
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[1].rfind("detach " + Hex(h) + " ", 0), 0u);
  EXPECT_EQ(GetModuleHandleW(u"kpplugin.dll"), nullptr);
  // The handle no longer names a module, and the count for such a handle is 0.
  EXPECT_EQ(compat::ModuleReferenceCount(h), 0u);

  // A pinned module stays loaded for the rest of the process, so it is a
  // copy of its own: later tests load kpplugin.dll afresh.
  PlacePlugin(std::u16string(kDriverDir) + u"\\kppinned.dll");
  HMODULE again = LoadLibraryW(u"kppinned.dll");
  ASSERT_NE(again, nullptr);
  HMODULE pinned = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                 reinterpret_cast<LPCWSTR>(GetProcAddress(again, "KpPluginAdd")), &pinned));
  EXPECT_EQ(pinned, again);
  EXPECT_TRUE(FreeLibrary(again));  // the load's reference, the last one
  EXPECT_EQ(GetModuleHandleW(u"kppinned.dll"), again);
  // The three lines are attach and detach of kpplugin.dll, then the attach of kppinned.dll.
  EXPECT_EQ(Log().size(), 3u);  // the second attach, and no detach
  EXPECT_EQ(compat::ProcAs<int(int, int)>(GetProcAddress(again, "KpPluginAdd"))(4, 5), 9);
}

TEST_F(ModuleTest, ModuleHandleExRefusesBadArguments) {
  // A non-null marker, so that a cleared result can be told from one never written.
  HMODULE h = reinterpret_cast<HMODULE>(1);
  struct Case {
    DWORD flags;
    LPCWSTR name;
    HMODULE* out;
    DWORD error;
  } cases[] = {
      {0, u"kernel32", nullptr, ERROR_INVALID_PARAMETER},
      {GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, u"kernel32", &h,
       ERROR_INVALID_PARAMETER},
      {0x8, u"kernel32", &h, ERROR_INVALID_PARAMETER},
      {0, u"no_such_module.dll", &h, ERROR_MOD_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(GetModuleHandleExW(c.flags, c.name, c.out)) << c.flags;
    EXPECT_EQ(GetLastError(), c.error) << c.flags;
    if (c.out) {
      EXPECT_EQ(*c.out, nullptr) << c.flags;  // the answer is cleared on failure
    }
    // The rows share h, so the marker is restored for the next one.
    h = reinterpret_cast<HMODULE>(1);
  }
}

TEST_F(ModuleTest, ConcurrentLoadsAndFreesKeepAttachAndDetachPaired) {
  PlacePlugin(std::u16string(kDriverDir) + u"\\kpplugin.dll");
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 40; ++i) {
        HMODULE h = LoadLibraryW(u"kpplugin.dll");
        auto add = h ? compat::ProcAs<int(int, int)>(GetProcAddress(h, "KpPluginAdd")) : nullptr;
        // The export is called while this thread holds its own reference, so frees in other
        // threads cannot unload the code under it. The checks run in order, and the free comes
        // last.
        if (!add || add(i, 1) != i + 1 || !FreeLibrary(h)) ++failures;
      }
    });
  }
  // The log is complete only once all threads have ended.
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  int attach = 0, detach = 0, depth = 0;
  for (const auto& line : Log()) {
    if (line.rfind("attach", 0) == 0) {
      ++attach;
      // Depth may only alternate between 0 and 1: a second attach before a detach, or a detach
      // without an attach, fails here. How many pairs there are depends on how the 320 loads
      // overlap, so only equality and a minimum of 1 are checked.
      EXPECT_EQ(depth++, 0);
    } else {
      ++detach;
      EXPECT_EQ(--depth, 0);
    }
  }
  EXPECT_GE(attach, 1);
  EXPECT_EQ(attach, detach);
  EXPECT_EQ(GetModuleHandleW(u"kpplugin"), nullptr);
}

TEST_F(ModuleTest, BadArgumentsAreRefused) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(LoadLibraryExW(u"kernel32", nullptr, 0x100), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // An empty name counts as one that resolves to nothing, while a null name is an invalid
  // parameter.
  EXPECT_EQ(LoadLibraryW(u""), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  HMODULE k = GetModuleHandleW(u"kernel32");
  // The small number stands in the pointer itself, so it must be recognised before anything reads
  // it as a string.
  EXPECT_EQ(GetProcAddress(k, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(12))), nullptr);  // ordinal
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x1234)), "x"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(DisableThreadLibraryCalls(k));
}

}  // namespace
