/*
 * Answers each read of the operating system, processor or core driver option by working it out
 * again rather than taking it from a DEVMODE or stored setting. A plain read passes through the
 * base class to the concrete class's ReadOptionFromDevmode with a null DEVMODE, so both routes
 * give the same answer. Names and lists are handed out as pointers into the fixed tables below, so
 * the caller must not free them. Writes and attribute reads stop in the base class with E_FAIL.
 */
#include "framework/settings/feature_system.h"

#include "compat/module.h"
#include "compat/version.h"
#include "framework/platform/host_detection.h"
#include "framework/platform/proc_address.h"
#include "framework/settings/device_model.h"

namespace Kppf {
namespace {

// Indexed by version class minus kWindows2000, so the order must match the class constants: class
// 5 reads index 4, "Windows10OrLater".
const char* kOsTypeOptions[] = {"Windows2000", "WindowsXP", "Windows2003", "WindowsVista", "Windows10OrLater"};
const char* kCpuTypeOptions[] = {"Intelx86", "AMD64"};
const char* kPluginTypeOptions[] = {"PScript", "UniDrv"};

// N is deduced from the array, so the count follows the table when a name is added. Either output
// may be null. The caller receives the table itself, so writing through the pointer would change
// later answers.
template <size_t N>
HRESULT AnswerList(const char* (&list)[N], const char*** options, DWORD* count) {
  if (options) *options = list;
  if (count) *count = static_cast<DWORD>(N);
  return S_OK;
}

// The processor architecture as the system's own library reports it: its
// GetNativeSystemInfo (a 32-bit process on a 64-bit system learns the real
// processor), else GetSystemInfo. False when the library cannot be loaded.
bool NativeProcessorArchitecture(WORD& architecture) {
  HMODULE kernel = LoadLibraryW(u"Kernel32.dll");
  if (!kernel) return false;
  SYSTEM_INFO info{};
  if (auto native = ProcAs<void(LPSYSTEM_INFO)>(GetProcAddress(kernel, "GetNativeSystemInfo")))
    native(&info);
  else
    GetSystemInfo(&info);
  // Freed only after the call through native, whose code lies in the library. Both branches arrive
  // here, which balances the LoadLibraryW above.
  FreeLibrary(kernel);
  architecture = info.wProcessorArchitecture;
  return true;
}

}  // namespace

CFeature_System::CFeature_System(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                                 DWORD modelKind, bool needOptionUpdate)
    : CFeature(manager, models, name, modelKind, needOptionUpdate) {}

CFeature_System::~CFeature_System() = default;

HRESULT CFeature_System::GetFeatureAttributeNode(const char*, CDDAttribute&) { return E_FAIL; }

HRESULT CFeature_System::GetOptionAttribute(const char*, const char*, DWORD*, const void**, DWORD*) {
  return E_FAIL;
}

HRESULT CFeature_System::GetOptionAttributeNode(const char*, const char*, CDDAttribute&) { return E_FAIL; }

HRESULT CFeature_System::ReadFeatureAttribute(const char*, DWORD*, const void**, DWORD*) { return E_FAIL; }

HRESULT CFeature_System::ReadBinaryValue(BYTE*, DWORD*) { return E_FAIL; }

HRESULT CFeature_System::ReadOption(const char** option) { return ReadOptionFromDevmode(nullptr, 0, option); }

HRESULT CFeature_System::WriteOptions(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, DWORD*, DWORD*) {
  return E_FAIL;
}

HRESULT CFeature_System::WriteBinaryValue(const BYTE*, DWORD) { return E_FAIL; }

HRESULT CFeature_System::WriteOption(const char*, DWORD*) { return E_FAIL; }

CFeature_OSType::~CFeature_OSType() = default;

HRESULT CFeature_OSType::ReadOptionFromDevmode(const DEVMODEW*, DWORD, const char** option) {
  const int versionClass = GetWindowsVersionClass();
  // Guards the table index: a class of 0 would otherwise read index -1.
  if (versionClass < kWindows2000 || versionClass > kWindows10) return E_FAIL;
  if (option) *option = kOsTypeOptions[versionClass - kWindows2000];
  return S_OK;
}

HRESULT CFeature_OSType::EnumOptionsFromModel(const char*** options, DWORD* count) {
  return AnswerList(kOsTypeOptions, options, count);
}

CFeature_CPUType::~CFeature_CPUType() = default;

HRESULT CFeature_CPUType::ReadOptionFromDevmode(const DEVMODEW*, DWORD, const char** option) {
  WORD architecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
  if (!NativeProcessorArchitecture(architecture)) return E_FAIL;
  // Chosen in a local first, so an unsupported architecture leaves the caller's pointer untouched.
  const char* answer = nullptr;
  if (architecture == PROCESSOR_ARCHITECTURE_INTEL)
    answer = kCpuTypeOptions[0];
  else if (architecture == PROCESSOR_ARCHITECTURE_AMD64)
    answer = kCpuTypeOptions[1];
  else
    return E_FAIL;
  if (option) *option = answer;
  return S_OK;
}

HRESULT CFeature_CPUType::EnumOptionsFromModel(const char*** options, DWORD* count) {
  return AnswerList(kCpuTypeOptions, options, count);
}

CFeature_PluginType::~CFeature_PluginType() = default;

HRESULT CFeature_PluginType::ReadOptionFromDevmode(const DEVMODEW*, DWORD, const char** option) {
  // A missing model container counts as not Unidrv and gives "PScript" instead of an error.
  const bool unidrv = m_models && m_models->IsUnidrv();
  if (option) *option = unidrv ? kPluginTypeOptions[1] : kPluginTypeOptions[0];
  return S_OK;
}

// Overrides EnumOptions itself, not EnumOptionsFromModel as the other two do, which is why no
// macro filter applies; the flags are ignored.
HRESULT CFeature_PluginType::EnumOptions(const char*** options, DWORD* count, DWORD) {
  return AnswerList(kPluginTypeOptions, options, count);
}

}  // namespace Kppf
