// kp-fuzz-link: sheetui_core
// Any values under the user interface's record of document-properties
// files, walked by the clean-up of the page initialisation
// (CDocPropFile::DeleteStaleFiles). The input is split at LF into values:
// the first byte of each picks its data (a 16-byte record of a window that
// is gone, one of the window that lives, or a shorter or longer value), the
// rest is its name (UTF-8); a name may name one of the files made here,
// through the byte 0x01 and a digit that picks it, followed by the rest.
// Files are made old in the temporary folder (of the record's name form
// and others) and outside it. Checks: the walk ends; no file outside the
// temporary folder, none whose name is not of the form, and none recorded
// with the living window is deleted; every value whose file is gone is
// forgotten.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "compat/codepage.h"
#include "compat/fileapi.h"
#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/testing/system.h"
#include "compat/window.h"
#include "framework/platform/per_user_registry.h"
#include "fuzz/fuzz_printer.h"
#include "ui/docevents/doc_prop_file.h"

namespace {

using kpfuzz::Check;

struct Made {
  std::u16string path;
  bool mayGo;  // a file of the record's form in the temporary folder
};

std::u16string TempFolder() {
  WCHAR folder[MAX_PATH] = {};
  const DWORD n = GetTempPathW(MAX_PATH, folder);
  std::u16string path(folder, n);
  if (!path.empty() && path.back() != u'\\') path += u'\\';
  return path;
}

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Last written long ago (far beyond the stale age).
void MakeOld(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  Check(file != INVALID_HANDLE_VALUE);
  const FILETIME old{0, 1};
  Check(SetFileTime(file, nullptr, nullptr, &old) == TRUE);
  CloseHandle(file);
}

std::vector<Made> MakeFiles(compat::System& system) {
  const std::u16string temp = TempFolder();
  const std::vector<Made> files = {
      {temp + u"kp1.tmp", true},          {temp + u"KPABCDE.TMP", false}, {temp + u"kpFF.tmp", true},
      {temp + u"notes.txt", false},       {temp + u"below\\kp2.tmp", false},
      {system.driverDirectory() + u"\\kp3.tmp", false}, {u"C:\\kp4.tmp", false},
  };
  CreateDirectoryW((temp + u"below").c_str(), nullptr);
  CreateDirectoryW(system.driverDirectory().c_str(), nullptr);
  for (const Made& f : files) {
    Check(kpfuzz::WriteFile(f.path, "x"));
    MakeOld(f.path);
  }
  return files;
}

HWND LivingWindow() {
  static const HWND window = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = u"FuzzDocPropOwner";
    RegisterClassW(&wc);
    return CreateWindowExW(0, u"FuzzDocPropOwner", u"owner", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                           reinterpret_cast<HINSTANCE>(uintptr_t{0x7000}), nullptr);
  }();
  return window;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  kpfuzz::PrinterFixture& printer = kpfuzz::Printer("doc_prop_file", "*RegSubKey: \"Kp\\Docs\"\n");
  compat::System& system = compat::System::Current();
  sheetui::CDocPropFile files(printer.printer);
  system.registry().DeleteKey(HKEY_CURRENT_USER, files.GetKeyPath());
  system.registry().CreateKey(HKEY_CURRENT_USER, files.GetKeyPath());
  const std::vector<Made> made = MakeFiles(system);
  const HWND living = LivingWindow();
  Check(living != nullptr);

  Kppf::CCurrentUserRegAccess key(files.GetKeyPath());
  // Each value written, in order, and whether it names the living window.
  std::vector<std::pair<std::u16string, bool>> written;
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start < input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    const std::string piece = input.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    const uint8_t kind = static_cast<uint8_t>(piece[0]);
    std::string rest = piece.substr(1);
    std::u16string name;
    if (rest.size() >= 2 && rest[0] == '\x01' && rest[1] >= '0' && rest[1] <= '9') {
      name = made[static_cast<size_t>(rest[1] - '0') % made.size()].path + compat::Utf8ToUtf16(rest.substr(2));
    } else {
      name = compat::Utf8ToUtf16(rest);
    }
    // A value name ends at its first NUL, as the registry takes it.
    name = name.substr(0, name.find(u'\0'));
    if (name.empty() || name.size() >= Kppf::CCurrentUserRegAccess::kMaxValueName) continue;
    uint64_t record[2] = {0x123456, 0x7000};
    if (kind % 4 == 1) record[0] = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(living));
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(record), reinterpret_cast<const BYTE*>(record) + 16);
    if (kind % 4 == 2) bytes.resize(kind / 4 % 16);
    if (kind % 4 == 3) bytes.resize(17 + kind / 4);
    if (!key.SetBinary(name, bytes.data(), static_cast<DWORD>(bytes.size()))) continue;
    written.emplace_back(name, kind % 4 == 1);
  }

  files.DeleteStaleFiles();

  for (const Made& f : made) {
    // The last value written for the file (names compare without regard
    // to case, as the registry's do).
    bool living = false;
    for (const auto& [name, ofLiving] : written)
      if (compat::EqualNoCase(name, f.path)) living = ofLiving;
    Check(Exists(f.path) || (f.mayGo && !living));
  }
  std::vector<std::u16string> names;
  key.EnumValueNames(names);
  for (const std::u16string& name : names) {
    // A value that is left either names a file that is there or was never
    // one to act on.
    Check(name.empty() || GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES || name.find_first_of(u"*?") !=
                                                                                             std::u16string::npos);
  }
  return 0;
}
