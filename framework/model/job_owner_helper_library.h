// The optional job-owner helper library that the device description names
// ("*DHDLL:"): it formats the job owner and the host address for the
// device's job-control language. Loaded by name from the driver directory
// at run time; nothing of it is linked.
#pragma once

#include <string>

#include "compat/windows.h"

namespace Kppf {

class IDeviceModelMgr;

// The entries as this library calls them. Each writes a NUL-terminated
// narrow text into `out`, whose size `capacity` gives (in: the buffer size,
// out: what the library reports), uses `work` as it likes, and answers
// non-zero on success.
using DHGetQJCLStringOfJobOwnerStringFromUserHostNameFn = BOOL(WORD kind, WORD form, DWORD reserved, char* out,
                                                               DWORD* capacity, DWORD* work);
using DHGetQJCLStringOfJobOwnerFromInputWFn = BOOL(WORD kind, const WCHAR* name, WORD form, DWORD reserved,
                                                   char* out, DWORD* capacity, DWORD* work);
using DHGetQJCLStringOfHostAddressFn = BOOL(char* out, DWORD* capacity, DWORD* work);
using DHEntryFn = BOOL();  // the two entries that are bound but never called

class CJobOwnerHelperLibrary {
 public:
  // `manager` (not owned) answers "*DHDLL:" and the owner-name settings.
  explicit CJobOwnerHelperLibrary(IDeviceModelMgr* manager);
  ~CJobOwnerHelperLibrary();
  CJobOwnerHelperLibrary(const CJobOwnerHelperLibrary&) = delete;
  CJobOwnerHelperLibrary& operator=(const CJobOwnerHelperLibrary&) = delete;

  // Loads the library named by "*DHDLL:" (a plain file name in the driver
  // directory) and binds its five entries, each may stay null. True when
  // loaded (also when it was already).
  bool Load();
  // Frees the library when loaded.
  void Unload();
  bool IsLoaded() const { return module_ != nullptr; }

  // The job owner for the job-control language, by the policy of
  // "SpecifyJobOwnerName_Admin" (or, when that does not read,
  // "SpecifyJobOwnerName_User"): "LoginName" asks the library for the
  // login user and host, "EnterName" formats "JobOwnerName_User". Any other
  // policy empties `out` and gives false. False also when the library or
  // its entry is missing or the entry answers 0. `capacity` is the size of
  // `out` in bytes; the text is always NUL-terminated within it.
  bool GetJobOwnerString(char* out, DWORD capacity);
  // The host address text from the library (loaded when needed); false as
  // above.
  bool GetHostAddressString(char* out, DWORD capacity);

 private:
  IDeviceModelMgr* manager_;
  HMODULE module_ = nullptr;
  DHEntryFn* isValidJobOwner_ = nullptr;
  DHGetQJCLStringOfJobOwnerFromInputWFn* fromInput_ = nullptr;
  DHGetQJCLStringOfJobOwnerStringFromUserHostNameFn* fromUserHost_ = nullptr;
  DHGetQJCLStringOfHostAddressFn* hostAddress_ = nullptr;
  DHEntryFn* nup_ = nullptr;
};

}  // namespace Kppf
