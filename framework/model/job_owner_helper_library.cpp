/*
 * Binds an optional driver DLL on first use and has it write the job owner or the host address
 * into a caller's buffer. Both getters call Load themselves, so neither needs an earlier call.
 * Load fills the module handle and the entry pointers they share, and Unload, which the destructor
 * also runs, resets them together.
 */
#include "framework/model/job_owner_helper_library.h"

#include "framework/model/device_model_mgr.h"
#include "framework/platform/driver_library.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

constexpr WORD kOwnerKind = 5;
constexpr WORD kOwnerForm = 1;

// Keeps the library's text inside the caller's buffer whatever it reports.
void Terminate(char* out, DWORD capacity) {
  if (out && capacity) out[capacity - 1] = '\0';
}

}  // namespace

CJobOwnerHelperLibrary::CJobOwnerHelperLibrary(IDeviceModelMgr* manager) : manager_(manager) {}

CJobOwnerHelperLibrary::~CJobOwnerHelperLibrary() { Unload(); }

bool CJobOwnerHelperLibrary::Load() {
  if (module_) return true;
  std::string name;
  if (manager_) manager_->GetGlobalAttribute("*DHDLL:", name);
  module_ = LoadDriverLibrary(Utf8ToWide(name));
  if (!module_) return false;
  // A missing entry does not fail Load, so a getter must test its own pointer after loading.
  isValidJobOwner_ = BindEntry<DHEntryFn>(module_, "DHIsValidJobOwnerStringCodeAndLengthW");
  fromInput_ = BindEntry<DHGetQJCLStringOfJobOwnerFromInputWFn>(module_, "DHGetQJCLStringOfJobOwnerFromInputW");
  fromUserHost_ = BindEntry<DHGetQJCLStringOfJobOwnerStringFromUserHostNameFn>(
      module_, "DHGetQJCLStringOfJobOwnerStringFromUserHostName");
  hostAddress_ = BindEntry<DHGetQJCLStringOfHostAddressFn>(module_, "DHGetQJCLStringOfHostAddress");
  nup_ = BindEntry<DHEntryFn>(module_, "DHGetQJCLStringOfNup");
  return true;
}

void CJobOwnerHelperLibrary::Unload() {
  // The entry pointers lead into the module and must go with it. The null handle makes a later
  // Unload, such as the destructor's, skip FreeLibrary.
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  isValidJobOwner_ = nullptr;
  fromInput_ = nullptr;
  fromUserHost_ = nullptr;
  hostAddress_ = nullptr;
  nup_ = nullptr;
}

bool CJobOwnerHelperLibrary::GetJobOwnerString(char* out, DWORD capacity) {
  if (!out || capacity == 0 || !manager_) return false;
  std::string policy;
  // An admin value that reads is final: "None" there gives false even when the user setting is
  // "LoginName".
  if (FAILED(manager_->GetCurrentOption("SpecifyJobOwnerName_Admin", policy)))
    manager_->GetCurrentOption("SpecifyJobOwnerName_User", policy);
  DWORD size = capacity;
  DWORD work = 0;
  BOOL result = FALSE;
  if (policy == "LoginName") {
    if (!Load() || !fromUserHost_) return false;
    result = fromUserHost_(kOwnerKind, kOwnerForm, 0, out, &size, &work);
  } else if (policy == "EnterName") {
    std::u16string name;
    // Read before Load, so an unreadable name returns without loading the library and leaves `out`
    // untouched.
    if (FAILED(manager_->GetCurrentOptionW("JobOwnerName_User", name))) return false;
    if (!Load() || !fromInput_) return false;
    result = fromInput_(kOwnerKind, name.c_str(), kOwnerForm, 0, out, &size, &work);
  } else {
    out[0] = '\0';
    return false;
  }
  // Uses `capacity`, not `size`, because the entry may have changed `size`.
  Terminate(out, capacity);
  return result != FALSE;
}

bool CJobOwnerHelperLibrary::GetHostAddressString(char* out, DWORD capacity) {
  if (!out || capacity == 0) return false;
  if (!Load() || !hostAddress_) return false;
  DWORD size = capacity;
  DWORD work = 0;
  const BOOL result = hostAddress_(out, &size, &work);
  Terminate(out, capacity);
  return result != FALSE;
}

}  // namespace Kppf
