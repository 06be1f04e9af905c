// CDocPropFile: the temporary document-properties files of a printer's
// sheets. An application's document-properties sheet keeps one such file
// per open window (its path is the option of "DocPropFileName"); each file
// is recorded in the current user's registry together with the window that
// owns it, so that the files of windows that have gone are deleted later.
//
// The record: under HKEY_CURRENT_USER, the driver's per-user registry root
// of the printer (GetDriverRegistryRoot) followed by "\TempFile", one
// REG_BINARY value per file, named by the file's full path, of 16 bytes:
// the owner's top-level window (8 bytes), then that window's instance
// handle (GWLP_HINSTANCE, 8 bytes), both little-endian.
//
// Registry and file errors are not reported: a file that cannot be recorded
// is deleted at once and the caller gets an empty path; a key that cannot
// be opened makes the clean-up do nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "compat/windows.h"

namespace sheetui {

// The window a file was recorded with.
struct TempFileOwner {
  uint64_t window = 0;
  uint64_t instance = 0;
};

class CDocPropFile {
 public:
  // Age after which the file of a gone window is deleted: the high 32 bits
  // of the current system time (a FILETIME) must exceed those of the file's
  // last-write time by more than this. One unit is 2^32 x 100 ns (about
  // 429.5 seconds), so the age is about five days.
  static constexpr uint32_t kStaleHighWordAge = 1000;

  // The record of `printer` (not owned, not kept).
  explicit CDocPropFile(HANDLE printer);
  virtual ~CDocPropFile() = default;
  CDocPropFile(const CDocPropFile&) = delete;
  CDocPropFile& operator=(const CDocPropFile&) = delete;

  // A new empty file "kp<hex>.TMP" in the temporary folder (GetTempPathW,
  // which must give fewer than 260 characters), recorded with `owner`:
  // `path` and the answer are its path. Both are empty when no file can be
  // made or recorded (a file made is deleted again).
  virtual std::u16string CreateTempFile(std::u16string& path, HWND owner);

  // Deletes the recorded files whose owner has gone (its window no longer
  // exists, or its instance handle is not the recorded one: the handle was
  // taken by another program's window) and that are older than the stale
  // age, each with its value. A file whose last-write time lies after the
  // current time is never stale. Only files this class makes are deleted:
  // the recorded path must name a file of the pattern "kp" followed by one
  // to four hexadecimal digits and ".tmp" (any case) directly in the
  // temporary folder; a value that names any other file is removed and the
  // file left alone. Values whose file no longer exists are removed.
  virtual void DeleteStaleFiles();

  // Records `path` with the top-level window above `window` and its
  // instance handle. True when the value was written.
  bool RecordTempFileOwner(const std::u16string& path, HWND window);
  // Removes the value of `path`. True when it was deleted.
  bool ForgetTempFile(const std::u16string& path);
  // The recorded files, by path: every value name (at most 260 characters)
  // is read; a value whose file does not exist is removed (ForgetTempFile)
  // and left out, and one whose data does not read as 16 bytes is left out.
  // True when at least one entry was read.
  bool ReadRecordedTempFiles(std::map<std::u16string, TempFileOwner>& files);

  const std::u16string& GetKeyPath() const { return m_keyPath; }

  // True when `path` names a file this class makes: "kp", one to four
  // hexadecimal digits and ".tmp" (any case), directly in `tempFolder` (a
  // folder ending with "\", compared without regard to case).
  static bool IsOwnTempFile(const std::u16string& path, const std::u16string& tempFolder);

 private:
  std::u16string m_keyPath;
};

}  // namespace sheetui
