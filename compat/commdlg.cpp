/*
 * Answers the open and save dialogs from a script instead of a window. RunClassic checks the
 * caller's record and turns it into a FileDialogCall and a set of Rules; Ask takes the scripted
 * answer and resolves it to a full path; RunClassic then writes the choice back and records the
 * call in the current System's desk. An answer the dialog would not accept is reported to the
 * script and looks like a cancel to the caller. The desk's list is guarded by a mutex, while the
 * extended error is kept per thread.
 */
#include "compat/commdlg.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compat/codepage.h"
#include "compat/fileapi.h"
#include "compat/file_dialog_answer.h"
#include "compat/shlwapi.h"
#include "compat/testing/file_dialog.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"

namespace compat {

// Returns a copy made under the lock, so the caller can walk it while other threads record.
std::vector<FileDialogCall> FileDialogDesk::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FileDialogDesk::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void FileDialogDesk::Record(FileDialogCall call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

namespace filedialog {
namespace {

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Whether `path` is a full path of good form: a drive path "X:\..." or a
// UNC path "\\server\share\...", no character a name may not hold.
bool WellFormed(std::u16string_view path) {
  const bool drive = path.size() >= 3 && IsLetter(path[0]) && path[1] == u':' && path[2] == u'\\';
  const bool unc = path.size() >= 3 && path[0] == u'\\' && path[1] == u'\\' && path[2] != u'\\';
  if (!drive && !unc) return false;
  for (size_t i = 0; i < path.size(); ++i) {
    const char16_t c = path[i];
    if (c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*') return false;
    // A colon belongs only after the drive letter: "C:\a:b" is refused at index 4.
    if (c == u':' && i != 1) return false;
  }
  return true;
}

DWORD Attributes(const std::u16string& path) { return GetFileAttributesW(path.c_str()); }
bool IsFolder(DWORD attributes) {
  // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would take a missing
  // path for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "C:\d\a.txt" gives "C:\d", and "C:\a.txt" gives "C:\", because a bare "C:" would mean the
// drive's current directory. A path without a backslash gives an empty string.
std::u16string FolderOf(std::u16string_view path) {
  const size_t slash = path.rfind(u'\\');
  if (slash == std::u16string_view::npos) return {};
  // A drive's root keeps its "\".
  return std::u16string(path.substr(0, slash == 2 && path[1] == u':' ? 3 : slash));
}

}  // namespace

// The result points into `path`, which must outlive it. It is empty when the path ends in a
// backslash.
std::u16string_view NameOf(std::u16string_view path) {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Does nothing when the path has no folder part or the folder does not exist.
void ChangeToFolderOf(std::u16string_view path) {
  const std::u16string folder = FolderOf(path);
  if (!folder.empty() && IsFolder(Attributes(folder))) SetCurrentDirectoryW(folder.c_str());
}

// Gives no value both for a cancel and for a refused answer; a refusal also adds a failure to the
// script. The path is completed before any attribute is read, so the existence checks see the
// final name.
std::optional<Choice> Ask(const FileDialogCall& call, std::u16string_view folder, const Rules& rules) {
  System& system = System::Current();
  testing::UiScript& script = system.uiScript();
  const std::string who = call.function + (call.title.empty() ? "" : ": " + Utf16ToUtf8(call.title));
  const std::optional<testing::ScriptedAnswer> answer = script.TakeAnswer(testing::kFileAnswer, who);
  // An empty text is how the scripted user cancels.
  if (!answer || answer->text.empty()) return std::nullopt;
  const std::string asked = "the scripted path \"" + Utf16ToUtf8(answer->text) + "\"";
  const auto refuse = [&](const std::string& why) {
    script.AddFailure(who + ": " + asked + " " + why);
    return std::nullopt;
  };

  Choice choice;
  choice.filterIndex = call.filterIndex;
  // 0 keeps the filter the caller proposed. Other values count from 1: with two filters 1 and 2
  // pass and 3 is refused. The test for a negative value comes before the cast, which would turn
  // it into a huge number.
  if (answer->value != 0) {
    if (answer->value < 0 || static_cast<size_t>(answer->value) > call.filters.size())
      return refuse("comes with the file type " + std::to_string(answer->value) + ", but the dialog offers " +
                    std::to_string(call.filters.size()));
    choice.filterIndex = static_cast<UINT>(answer->value);
  }

  std::u16string text = answer->text;
  std::replace(text.begin(), text.end(), u'/', u'\\');
  // The start folder may itself be relative, so it is joined to the current directory before the
  // answer is joined to it.
  const std::u16string base = CombinePath(system.currentDirectory(), folder);
  std::u16string path = CombinePath(base, text);
  // A folder may be scripted with a closing backslash: "C:\work\" becomes "C:\work", which passes
  // the check for one below.
  if (rules.pickFolders && path.size() > 3 && path.back() == u'\\') path.pop_back();
  if (!WellFormed(path)) return refuse("is no full path of good form (it is \"" + Utf16ToUtf8(path) + "\")");
  // back() needs a path that is not empty, which WellFormed has just ensured.
  if (path.back() == u'\\' || NameOf(path).empty()) return refuse("names a folder, not a file");

  // With the limit at 3 and the default "html", "notes" becomes "notes.htm"; "notes.v2" has a dot
  // and stays as it is.
  if (!rules.pickFolders && !call.defaultExtension.empty() && NameOf(path).find(u'.') == std::u16string_view::npos)
    path += u"." + call.defaultExtension.substr(0, rules.extensionLimit);

  const DWORD attributes = Attributes(path);
  if (rules.pickFolders) {
    if (!IsFolder(attributes)) return refuse("is no folder that exists");
  } else {
    // Without fileMustExist a missing file passes, as a save dialog needs for a new one.
    if (IsFolder(attributes)) return refuse("names a folder, not a file");
    if (rules.fileMustExist && attributes == INVALID_FILE_ATTRIBUTES)
      return refuse("names no file that exists, and the dialog lets the user choose only those");
    if (rules.pathMustExist && !IsFolder(Attributes(FolderOf(path))))
      return refuse("lies in no folder that exists, and the dialog lets the user choose only in those");
  }
  choice.path = std::move(path);
  return choice;
}

}  // namespace filedialog
}  // namespace compat

namespace {
thread_local DWORD t_extendedError = 0;
}  // namespace

void compat::filedialog::SetExtendedError(DWORD error) { t_extendedError = error; }

namespace {

// Longest filter text read, in units: a text without its final NUL pair
// ends there instead of running on.
constexpr size_t kMaxFilterText = 32767;

// Reads "All\0*.*\0\0" as one pair: the description moves `at` to 4, the pattern to 8, and the
// empty description there ends the list. False means that the limit was reached before an end was
// found.
bool ReadFilters(LPCWSTR text, std::vector<compat::FileFilter>& out) {
  if (!text) return true;
  size_t at = 0;
  const auto next = [&](std::u16string& part) {
    while (at < kMaxFilterText && text[at] != 0) part += text[at++];
    if (at >= kMaxFilterText) return false;
    ++at;  // the NUL
    return true;
  };
  for (;;) {
    compat::FileFilter filter;
    if (!next(filter.description)) return false;
    if (filter.description.empty()) return true;
    // Stepping over the NUL may have brought `at` to the limit, so it is checked again before
    // text[at] is read.
    if (at >= kMaxFilterText) return false;
    if (text[at] == 0) return true;  // a description without a pattern ends the list
    if (!next(filter.pattern)) return false;
    out.push_back(std::move(filter));
  }
}

// Stops at `limit` as well as at a NUL, since a caller's buffer need not hold one.
std::u16string Bounded(LPCWSTR text, size_t limit) {
  std::u16string out;
  if (!text) return out;
  for (size_t i = 0; i < limit && text[i] != 0; ++i) out += text[i];
  return out;
}

BOOL Fail(DWORD error) {
  t_extendedError = error;
  return FALSE;
}

BOOL RunClassic(LPOPENFILENAMEW ofn, bool save) {
  // Cleared first, so that a cancel, which sets no error, reads as 0.
  t_extendedError = 0;
  if (!ofn) return Fail(CDERR_INITIALIZATION);
  // The older size ends before pvReserved, so nothing below may touch that member or those after
  // it.
  if (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)
    return Fail(CDERR_STRUCTSIZE);
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) return Fail(CDERR_INITIALIZATION);

  compat::FileDialogCall call;
  call.function = save ? "GetSaveFileNameW" : "GetOpenFileNameW";
  call.save = save;
  call.owner = ofn->hwndOwner;
  call.title = ofn->lpstrTitle ? ofn->lpstrTitle : u"";
  call.folder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : u"";
  call.fileName = Bounded(ofn->lpstrFile, ofn->nMaxFile);
  if (!ReadFilters(ofn->lpstrFilter, call.filters)) return Fail(CDERR_INITIALIZATION);
  call.filterIndex = ofn->nFilterIndex;
  call.flags = ofn->Flags;
  if (ofn->lpstrDefExt) {
    call.defaultExtension = ofn->lpstrDefExt;
    if (!call.defaultExtension.empty() && call.defaultExtension[0] == u'.') call.defaultExtension.erase(0, 1);
  }

  compat::filedialog::Rules rules;
  rules.extensionLimit = 3;
  rules.fileMustExist = (ofn->Flags & OFN_FILEMUSTEXIST) != 0;
  // A file that must exist needs an existing folder too, so either flag sets this rule.
  rules.pathMustExist = (ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) != 0;
  const std::optional<compat::filedialog::Choice> choice = compat::filedialog::Ask(call, call.folder, rules);
  compat::FileDialogDesk& desk = compat::System::Current().fileDialogs();
  // A cancelled call is recorded without a path, and the caller's buffers stay untouched.
  if (!choice) {
    desk.Record(std::move(call));
    return FALSE;
  }
  call.path = choice->path;
  call.chosenFilterIndex = choice->filterIndex;

  const std::u16string& path = choice->path;
  // A view into choice->path and not into `call`, so moving `call` into the desk leaves it valid.
  const std::u16string_view name = compat::filedialog::NameOf(path);
  // Strictly less leaves room for the NUL: a path of 10 units needs a buffer of 11. The second
  // bound is there because the offsets written below are WORDs.
  const bool pathFits = path.size() < ofn->nMaxFile && path.size() <= 0xFFFF;
  const bool titleFits = !ofn->lpstrFileTitle || ofn->nMaxFileTitle == 0 || name.size() < ofn->nMaxFileTitle;
  if (!pathFits || !titleFits) {
    // The first unit of the file buffer tells how many units the path
    // needs.
    if (!pathFits) ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(path.size() + 1, 0xFFFF));
    call.extendedError = FNERR_BUFFERTOOSMALL;
    desk.Record(std::move(call));
    return Fail(FNERR_BUFFERTOOSMALL);
  }
  // copy() writes no NUL, so the next line adds it.
  path.copy(ofn->lpstrFile, path.size());
  ofn->lpstrFile[path.size()] = 0;
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    name.copy(ofn->lpstrFileTitle, name.size());
    ofn->lpstrFileTitle[name.size()] = 0;
  }
  // For "C:\d\a.txt" the path has 10 units and the name 5, so the name starts at 5; its dot is at
  // 1, which puts the extension at 5 + 1 + 1 = 7.
  const size_t nameOffset = path.size() - name.size();
  const size_t dot = name.rfind(u'.');
  ofn->nFileOffset = static_cast<WORD>(nameOffset);
  if (dot == std::u16string_view::npos) {
    ofn->nFileExtension = static_cast<WORD>(path.size());
  } else if (dot + 1 == name.size()) {
    ofn->nFileExtension = 0;
  } else {
    ofn->nFileExtension = static_cast<WORD>(nameOffset + dot + 1);
  }
  ofn->nFilterIndex = choice->filterIndex;
  // Flags goes in and out, so a bit left from an earlier call with the same record is cleared
  // before it is decided anew.
  ofn->Flags &= ~(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
  if (!call.defaultExtension.empty()) {
    const std::u16string_view extension = dot == std::u16string_view::npos ? u"" : name.substr(dot + 1);
    // Compares with the three units that Ask appends: a default of "html" yields "notes.htm",
    // which must not count as different.
    if (!compat::EqualNoCase(extension, std::u16string_view(call.defaultExtension).substr(0, 3)))
      ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  }
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) compat::filedialog::ChangeToFolderOf(path);
  // Comes last because it moves `call` away, and the default extension was still read from it
  // above.
  desk.Record(std::move(call));
  return TRUE;
}

}  // namespace

extern "C" {

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return RunClassic(ofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return RunClassic(ofn, true); }
DWORD CommDlgExtendedError() { return t_extendedError; }

}  // extern "C"
