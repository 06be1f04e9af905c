// kp-fuzz-link: sheetui_core kppf
// Any path text through the file dialogs of the user-interface plug-in: as
// a start folder through its normalisation (ResolveStartFolder), as a
// chosen path through the split into folder and file name, and both as the
// start folder and the scripted user's answer of an open or a save dialog,
// shell or classic, whose folder making (EnsureFolder) works in a scratch
// folder. Nothing may be read or written outside the 260-unit buffers
// (AddressSanitizer), what comes back fits them, the current directory is
// the one before every dialog, and no folder is made outside the scratch
// folder.
//
// The input: a first byte (bit 0 an open dialog that may make folders, bit
// 1 the classic dialogs of Windows XP, bit 2 a save dialog, bit 3 the start
// folder relative to the current directory instead of below the scratch
// folder, bit 4 the user cancels), then UTF-16 little-endian units (an odd
// last byte is dropped): the start folder up to the first line feed, the
// chosen path after it. For the dialogs the start folder is kept inside the
// scratch folder: ".." becomes "_.", and a relative one loses its leading
// separators and its drive marks (":" becomes "_").
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "compat/combase.h"
#include "compat/commdlg.h"
#include "compat/fileapi.h"
#include "compat/testing/file_dialog.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "framework/platform/host_detection.h"
#include "fuzz/fuzz_support.h"
#include "ui/dialogs/comm_file_dlg.h"

namespace {

using kpfuzz::Check;

constexpr char16_t kScratch[] = u"C:\\Scratch";
constexpr char16_t kCurrent[] = u"C:\\Scratch\\Current";

struct Setup {
  compat::System* system = nullptr;
  std::filesystem::path root;              // the System's host folder
  std::filesystem::path scratch;           // the scratch folder's
  std::set<std::filesystem::path> before;  // the folders outside it at the start
};

std::set<std::filesystem::path> FoldersOutside(const std::filesystem::path& root, const std::filesystem::path& scratch) {
  std::set<std::filesystem::path> folders;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_directory(ec)) continue;
    const std::filesystem::path path = it->path().lexically_normal();
    const auto [end, rest] = std::mismatch(scratch.begin(), scratch.end(), path.begin(), path.end());
    if (end == scratch.end()) {
      it.disable_recursion_pending();  // inside the scratch folder
      continue;
    }
    folders.insert(path);
  }
  return folders;
}

Setup& TheSetup() {
  static Setup setup = [] {
    Setup s;
    s.system = &kpfuzz::RunSystem("file-dialog-path", {kCurrent});
    std::filesystem::create_directories(s.system->MapPath(s.system->personalPath()));
    s.scratch = s.system->MapPath(kScratch).lexically_normal();
    s.root = s.scratch.parent_path().parent_path();
    Check(CoInitialize(nullptr) == S_OK);
    s.before = FoldersOutside(s.root, s.scratch);
    return s;
  }();
  return setup;
}

// The folder text kept inside the scratch folder.
std::u16string Contained(std::u16string text, bool relative) {
  for (size_t at = text.find(u".."); at != std::u16string::npos; at = text.find(u"..", at)) text[at] = u'_';
  if (relative) {
    std::replace(text.begin(), text.end(), u':', u'_');
    const size_t start = text.find_first_not_of(u"\\/");
    return start == std::u16string::npos ? std::u16string() : text.substr(start);
  }
  return std::u16string(kScratch) + u"\\" + text;
}

void CheckFits(const std::u16string& folder, const std::u16string& file) {
  Check(folder.size() < MAX_PATH && file.size() < MAX_PATH);
  Check(folder.find(u'\0') == std::u16string::npos && file.find(u'\0') == std::u16string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup& setup = TheSetup();
  compat::System& system = *setup.system;
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::u16string text;
  for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  const size_t split = text.find(u'\n');
  const std::u16string start = text.substr(0, split);
  const std::u16string chosen = split == std::u16string::npos ? std::u16string() : text.substr(split + 1);

  Check(SetCurrentDirectoryW(kCurrent) != FALSE);

  // The normalisation: a folder without a drive comes back as a folder of
  // at most MAX_PATH units (or the current directory).
  const std::u16string resolved = sheetui::ResolveStartFolder(start);
  if (start.find(u':') == std::u16string::npos) Check(resolved.size() < MAX_PATH);

  // The split: both parts fit the runtime's buffers, and the folder ends
  // where the name begins.
  std::u16string folder = u"untouched", file = u"untouched";
  if (sheetui::SplitChosenPath(chosen, folder, file)) {
    CheckFits(folder, file);
    Check(folder.empty() || folder.back() == u'\\' || folder.back() == u'/' || folder.back() == u':');
  } else {
    Check(folder == u"untouched" && file == u"untouched");
  }

  // A dialog.
  compat::OsVersionSettings version;
  if (mode & 2) {
    version.major = 5;
    version.minor = 1;
  }
  system.setOsVersion(version);
  Kppf::ResetHostDetectionCaches();
  const std::u16string folderText = Contained(start, (mode & 8) != 0);
  system.uiScript().QueueAnswer((mode & 16) ? compat::testing::CancelFileDialog()
                                            : compat::testing::ChooseFile(chosen));
  folder = u"untouched";
  file = u"untouched";
  bool shown = false;
  if (mode & 4) {
    sheetui::CCommSaveFileDlg dialog(nullptr, nullptr);
    dialog.SetStartFolder(folderText);
    dialog.SetTitle(start);
    dialog.SetFileName(chosen);
    dialog.SetDefaultExtension(chosen.substr(0, 8));
    dialog.AddFilter(start, chosen);
    shown = dialog.Show(folder, file);
  } else {
    sheetui::CCommOpenFileDlg dialog(nullptr, nullptr, (mode & 1) != 0);
    dialog.SetStartFolder(folderText);
    dialog.SetTitle(start);
    dialog.AddFilter(start, chosen);
    shown = dialog.Show(folder, file);
    // A folder that is one already stays; otherwise it is made, or gives
    // way to the current directory or the documents folder.
    std::u16string ensured = folderText;
    if (dialog.EnsureFolder(ensured)) {
      Check(ensured == folderText);
    } else {
      Check(ensured == folderText || ensured == kCurrent || ensured == system.personalPath());
    }
  }
  if (shown) {
    CheckFits(folder, file);
  } else {
    Check(folder == u"untouched" && file == u"untouched");
  }
  Check(system.currentDirectory() == kCurrent);
  system.uiScript().ClearAnswers();
  system.uiScript().TakeFailures();
  system.fileDialogs().ClearCalls();

  // Nothing made outside the scratch folder; what was made in it goes.
  Check(FoldersOutside(setup.root, setup.scratch) == setup.before);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(setup.scratch, ec)) {
    if (entry.path().filename() != "Current") std::filesystem::remove_all(entry.path(), ec);
  }
  for (const auto& entry : std::filesystem::directory_iterator(system.MapPath(kCurrent), ec))
    std::filesystem::remove_all(entry.path(), ec);
  return 0;
}
