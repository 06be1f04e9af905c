// kp-fuzz-link: renderhook_core
// Any key names under the render plug-in's temporary-file list, walked by
// the clean-up of a document start (DeleteStaleTempFiles). The input is
// split at LF into names (UTF-8; each kept as a registry key name can be:
// not empty, at most 255 units, no backslash); a name may also name one of
// the files made here, through the byte 0x01 followed by a digit that picks
// it. Files are made in the temporary folder (of the plug-in's name form and
// others) and outside it (the driver folder, a folder below the temporary
// one). Checks: the walk ends and answers 0 or -1; no file outside the
// temporary folders, and none whose name is not of the temporary-file form,
// is deleted; when it answers 0, no key is left but those of own files that
// could not be deleted (none here: nothing holds them open).
#include <cstdint>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/fileapi.h"
#include "compat/registry.h"
#include "compat/testing/registry.h"
#include "compat/testing/system.h"
#include "fuzz/fuzz_support.h"
#include "render/job/temp_file_registry.h"

namespace {

using kpfuzz::Check;

constexpr char16_t kListKey[] = u"Software\\Kesto Palvane\\KP QWL Printer Driver\\TempFile";

struct Made {
  std::u16string path;
  bool mayGo;  // an own temporary file: the clean-up may delete it
};

std::u16string TempFolder() {
  WCHAR folder[MAX_PATH] = {};
  const DWORD n = GetTempPathW(MAX_PATH, folder);
  return std::u16string(folder, n);
}

std::vector<Made> MakeFiles(compat::System& system) {
  const std::u16string temp = TempFolder();
  const std::vector<Made> files = {
      {temp + u"KPP1.TMP", true},
      {temp + u"KPPAB.TMP", true},
      {temp + u"notes.txt", false},
      {temp + u"below\\KPP2.TMP", false},
      {system.driverDirectory() + u"\\KPSAMPLE.ddd", false},
      {system.driverDirectory() + u"\\KPP3.TMP", false},
      {u"C:\\KPP4.TMP", false},
  };
  for (const Made& f : files) Check(kpfuzz::WriteFile(f.path, "x"));
  return files;
}

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::u16string AsKeyName(std::u16string path) {
  for (auto& c : path)
    if (c == u'\\') c = u'/';
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  compat::System& system = kpfuzz::RunSystem("temp_registry", {u"C:\\Windows\\Temp\\below", u"C:\\Driver"});
  system.registry().Clear();
  render::SetTempFileRegistryBase(nullptr);
  const std::vector<Made> files = MakeFiles(system);

  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    std::string piece = input.substr(start, end - start);
    start = end + 1;
    std::u16string name;
    if (piece.size() >= 2 && piece[0] == '\x01' && piece[1] >= '0' && piece[1] <= '9') {
      name = AsKeyName(files[static_cast<size_t>(piece[1] - '0') % files.size()].path) +
             compat::Utf8ToUtf16(piece.substr(2));
    } else {
      name = compat::Utf8ToUtf16(piece);
    }
    if (name.empty() || name.size() > 255 || name.find(u'\\') != std::u16string::npos) continue;
    system.registry().CreateKey(HKEY_LOCAL_MACHINE, std::u16string(kListKey) + u"\\" + name);
  }

  const int result = render::DeleteStaleTempFiles();
  Check(result == 0 || result == -1);
  for (const Made& f : files) Check(f.mayGo || Exists(f.path));
  if (result == 0) Check(system.registry().SubKeyNames(HKEY_LOCAL_MACHINE, kListKey).empty());
  return 0;
}
