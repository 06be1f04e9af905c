/*
 * Runs the dialogs of a fax library that the device description names. The constructor loads the
 * library and binds its entries; each start method then passes on the help file, builds a registry
 * key and hands it to the dialog in a buffer that also brings the result text back. The extended
 * dialog returns a record as well, which is copied into memory of our own before the library frees
 * its original. A separate callback answers address queries through a data manager kept in a
 * file-wide pointer, which has to be set before the callback can answer.
 */
#include "framework/model/fax_library.h"

#include <cstring>

#include "compat/shell_files.h"
#include "framework/model/device_model_mgr.h"
#include "framework/model/shared_folder_path.h"
#include "framework/platform/adc_information_control.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/driver_library.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

constexpr UINT kPhonebookKeyString = 20835;
// The string loaded by this id is only a root: the model name is appended to it. The string of the
// id above is used as the complete key path.
constexpr UINT kAioPhonebookKeyString = 20846;
constexpr int kAddressMode = 2;

// Borrowed, not owned. Whoever sets it must set it back to null before the manager is destroyed,
// because the callback uses it without any other check.
IDataMgr* g_callbackDataMgr = nullptr;

size_t Units(const WCHAR* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Units of a destination list with every NUL, the closing one included.
size_t ListUnits(const WCHAR* list) {
  // Each step skips one entry and its NUL, and an empty entry ends the list. For "12", "345" and
  // the closing NUL, n goes 0, 3, 7 and the result is 8; an empty list gives 1.
  size_t n = 0;
  while (list[n]) n += Units(list + n) + 1;
  return n + 1;
}

// One block holding the record and its texts, the pointers into the block.
FaxResultRecord* Flatten(const FaxResultRecord& from, size_t& size) {
  // This sum has to cover exactly the pieces copied below. A field copied there but not counted
  // here would run past the block.
  size_t total = sizeof(FaxResultRecord);
  if (from.destinations) total += ListUnits(from.destinations) * sizeof(WCHAR);
  for (const WCHAR* t : from.texts)
    if (t) total += (Units(t) + 1) * sizeof(WCHAR);
  // GPTR zeroes the block, so pointers for texts that are absent stay null without being set. The
  // memory must be released with GlobalFree.
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, total));
  if (!block) return nullptr;
  size = total;
  auto* record = reinterpret_cast<FaxResultRecord*>(block);
  record->value = from.value;
  record->byte4 = from.byte4;
  record->byte5 = from.byte5;
  record->byte6 = from.byte6;
  BYTE* at = block + sizeof(FaxResultRecord);
  // Copies one text to the write position, moves the position on and returns the address inside
  // the block. `units` must include the closing NUL.
  auto put = [&](const WCHAR* text, size_t units) {
    std::memcpy(at, text, units * sizeof(WCHAR));
    auto* placed = reinterpret_cast<WCHAR*>(at);
    at += units * sizeof(WCHAR);
    return placed;
  };
  if (from.destinations) record->destinations = put(from.destinations, ListUnits(from.destinations));
  // The bound must stay equal to the length of `texts`, which the sizing loop walks in full.
  for (size_t i = 0; i < 7; ++i)
    if (from.texts[i]) record->texts[i] = put(from.texts[i], Units(from.texts[i]) + 1);
  return record;
}

}  // namespace

// One GlobalFree releases the record and its texts, since they share a block. The fields are
// reset, so a second call finds nothing to free.
void FreeFaxResult(FaxResultHolder& holder) {
  if (holder.record) GlobalFree(holder.record);
  holder.record = nullptr;
  holder.mark = 0;
  holder.size = 0;
}

// A missing manager, attribute or library does not fail the constructor. The entries then stay
// unset, and the start methods return FALSE.
CQFaxHandlerProxy::CQFaxHandlerProxy(CSystemUIInfo* uiInfo, IDataMgr* dataMgr)
    : m_uiInfo(uiInfo), m_dataMgr(dataMgr), m_entries(std::make_unique<FaxLibraryEntries>()) {
  OpenFaxLibrary(*m_entries, m_dataMgr ? m_dataMgr->GetDeviceModelMgr() : nullptr);
}

CQFaxHandlerProxy::~CQFaxHandlerProxy() {
  // The bound entry pointers are invalid once the library is released, so this happens only when
  // the proxy itself goes.
  if (m_entries && m_entries->module) FreeLibrary(m_entries->module);
}

int CQFaxHandlerProxy::OpenFaxLibrary(FaxLibraryEntries& entries, IDeviceModelMgr* manager) {
  entries.loaded = 0;
  std::string name;
  if (!manager || FAILED(manager->GetGlobalAttribute("*QFaxDLL:", name))) return 0;
  // The library lies beside the plug-in, in the driver directory.
  const HMODULE module = LoadDriverLibrary(Utf8ToWide(name));
  if (!module) return 0;
  entries.module = module;
  entries.SetHelpFax = BindEntry<SetHelpFaxFn>(module, "SetHelpFax");
  entries.uiPhonebook = BindEntry<UiPhonebookFn>(module, "uiPhonebook");
  entries.StartDocFax = BindEntry<StartDocFaxFn>(module, "StartDocFax");
  entries.StartDocFaxEx = BindEntry<StartDocFaxExFn>(module, "StartDocFaxEx");
  entries.StartDocFaxAio = BindEntry<StartDocFaxAioFn>(module, "StartDocFaxAio");
  entries.FreeAllocatedMemory_Fax = BindEntry<FreeAllocatedMemoryFaxFn>(module, "FreeAllocatedMemory_Fax");
  entries.SetupGDPCallbackAio = BindEntry<SetupGDPCallbackAioFn>(module, "SetupGDPCallbackAio");
  entries.loaded = 1;
  return 1;
}

// The start methods call this first and give up when it fails, so a missing help file prevents the
// dialog from opening.
BOOL CQFaxHandlerProxy::SetHelpFax() {
  if (!m_entries || !m_entries->SetHelpFax || !m_uiInfo) return FALSE;
  std::u16string help;
  if (!m_uiInfo->GetHelpFile(help) || help.empty()) return FALSE;
  std::vector<WCHAR> buffer(help.size() + 1, 0);
  std::memcpy(buffer.data(), help.data(), help.size() * sizeof(WCHAR));
  return m_entries->SetHelpFax(buffer.data());
}

// Shared frame of the three dialogs. The buffer goes in holding the key as UTF-16 and comes back
// holding a byte string. Result 0 means cancelled and 1 means done; any other result leaves both
// `text` and `cancelled` as they were. `cancelled` is never set to FALSE here, so the caller must
// do that beforehand.
template <class Call>
BOOL CQFaxHandlerProxy::RunDialog(const std::u16string& key, std::string& text, BOOL& cancelled, Call call) {
  std::vector<BYTE> buffer(kFaxDialogBufferSize, 0);
  // A key that is too long is cut so that at least one zero unit remains behind it.
  const size_t units = std::min(key.size(), kFaxDialogBufferSize / sizeof(WCHAR) - 1);
  std::memcpy(buffer.data(), key.data(), units * sizeof(WCHAR));
  const BOOL result = call(buffer.data());
  if (result == 0) {
    cancelled = TRUE;
  } else if (result == 1) {
    // Forces an end in the last byte, so the text is bounded even if the library filled the whole
    // buffer.
    buffer.back() = 0;
    text.assign(reinterpret_cast<const char*>(buffer.data()),
                strnlen(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
  }
  return result;
}

// FALSE has two meanings: with `cancelled` set the user closed the dialog, without it the dialog
// never ran.
BOOL CQFaxHandlerProxy::StartDocFax(UINT_PTR handle, std::string& text, BOOL& cancelled) {
  // SetHelpFax has to come first in the condition, because its success also proves that m_entries
  // is not null.
  if (!SetHelpFax() || !m_entries->StartDocFax) return FALSE;
  std::u16string key;
  GetPhonebookRegistryKey(key);  // called with an empty key as well
  const DWORD flags = GetFaxFlags();
  return RunDialog(key, text, cancelled,
                   [&](BYTE* buffer) { return m_entries->StartDocFax(0, handle, buffer, flags); });
}

BOOL CQFaxHandlerProxy::StartDocFaxEx(UINT_PTR handle, std::string& text, FaxResultHolder& holder, BOOL& cancelled) {
  if (!SetHelpFax() || !m_entries->StartDocFaxEx) return FALSE;
  FaxResultRecord record{};
  std::u16string key;
  // Unlike StartDocFax, this dialog is not opened without a phonebook key.
  if (!GetPhonebookRegistryKey(key) || key.empty()) return FALSE;
  const DWORD flags = GetFaxFlagsWithPaper();
  HANDLE printer = m_uiInfo ? m_uiInfo->GetPrinter() : nullptr;
  const BOOL result = RunDialog(key, text, cancelled, [&](BYTE* buffer) {
    return m_entries->StartDocFaxEx(0, handle, buffer, flags, printer, &record);
  });
  if (result == 1) {
    // Releases the record of an earlier run, which would leak when the pointer is overwritten.
    if (holder.mark) FreeFaxResult(holder);
    holder.size = 0;
    // The deep copy must come before FreeAllocatedMemory_Fax, since the record's pointers still
    // lead to the library's memory. If the allocation fails, size and mark stay 0 while the result
    // is still 1.
    holder.record = Flatten(record, holder.size);
    holder.mark = holder.record ? 1 : 0;
    if (m_entries->FreeAllocatedMemory_Fax) m_entries->FreeAllocatedMemory_Fax(&record);
  }
  return result;
}

BOOL CQFaxHandlerProxy::StartDocFaxAio(UINT_PTR handle, std::string& text, BOOL& cancelled) {
  if (!SetHelpFax() || !m_entries->StartDocFaxAio) return FALSE;
  std::u16string key;
  if (!GetAioPhonebookKey(key) || key.empty()) return FALSE;
  return RunDialog(key, text, cancelled,
                   [&](BYTE* buffer) { return m_entries->StartDocFaxAio(0, handle, buffer); });
}

// More than a lookup: it creates the shared phonebook folder if needed and stores its path in the
// current user's registry. The key is filled only after each step has succeeded, so false always
// comes with an empty key.
bool CQFaxHandlerProxy::GetPhonebookRegistryKey(std::u16string& key) {
  key.clear();
  if (!m_dataMgr) return false;
  IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  CSharedFolderPath shared(manager ? manager->GetDeviceDescription() : nullptr, kFaxPhonebookFolderStringId);
  std::u16string folder = shared.GetCommonPath();
  if (!folder.empty()) {
    const int rc = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // A folder that already exists is as good as a new one. Any other outcome clears the path,
    // which makes the check below return false.
    if (rc != static_cast<int>(ERROR_SUCCESS) && rc != static_cast<int>(ERROR_ALREADY_EXISTS)) folder.clear();
  }
  std::u16string path;
  if (folder.empty() || !m_dataMgr->LoadString(kPhonebookKeyString, path) || path.empty()) return false;
  CCurrentUserRegAccess registry(path);
  if (!registry.SetString(u"", folder)) return false;
  key = path;
  return true;
}

bool CQFaxHandlerProxy::GetAioPhonebookKey(std::u16string& key) {
  key.clear();
  if (!m_dataMgr) return false;
  std::string model;
  if (FAILED(m_dataMgr->GetGlobalAttribute("*ModelName:", model))) return false;
  std::u16string root;
  if (!m_dataMgr->LoadString(kAioPhonebookKeyString, root)) return false;
  // With root R and model M1 the key is R\M1, so each model has a phonebook key of its own.
  key = root + u"\\" + Utf8ToWide(model);
  return true;
}

DWORD CQFaxHandlerProxy::GetFaxFlags() {
  DWORD flags = kFaxFlagAlways;
  if (!m_dataMgr) return flags;
  std::string option;
  // The success test comes first so that text left in `option` by an earlier call is never
  // compared after a failed one.
  if (SUCCEEDED(m_dataMgr->GetCurrentOption("PDLKind", option)) && option == "PS") flags |= kFaxFlagPostScript;
  if (SUCCEEDED(m_dataMgr->GetCurrentOption("PhonebookExpansion", option)) && option == "True")
    flags |= kFaxFlagPhonebookExpansion;
  return flags;
}

DWORD CQFaxHandlerProxy::GetFaxFlagsWithPaper() {
  DWORD flags = GetFaxFlags() | kFaxFlagPaperAware;
  std::vector<std::string> values;
  // Only the first value of the attribute counts, and a failed or empty answer leaves the flag
  // off.
  if (m_dataMgr && SUCCEEDED(m_dataMgr->GetFeatureAttribute("PaperSize", "DefaultOption", values)) &&
      !values.empty() && values.front() == "Letter")
    flags |= kFaxFlagLetter;
  return flags;
}

// Returns false when there is no destination text at all. A text holding just the closing NUL
// gives true with an empty list.
bool GetFaxDestinationList(const FaxResultHolder& holder, std::vector<std::u16string>& list) {
  list.clear();
  if (!holder.record || !holder.record->destinations) return false;
  for (const WCHAR* s = holder.record->destinations; *s; s += Units(s) + 1) list.emplace_back(s);
  return true;
}

void SetFaxCallbackDataMgr(IDataMgr* dataMgr) { g_callbackDataMgr = dataMgr; }
IDataMgr* GetFaxCallbackDataMgr() { return g_callbackDataMgr; }

// TRUE with flag 0 means a local connection and leaves `text` untouched; TRUE with flag 1 means
// `text` holds the address. FALSE means there is no answer, and neither output has been written.
BOOL FaxAddressCallback(WORD* flag, WCHAR* text, DWORD capacity) {
  if (!flag || !text || capacity == 0) return FALSE;
  // Cleared when the sheet that set it went: nothing to ask.
  if (!g_callbackDataMgr) return FALSE;
  const std::unique_ptr<CADCInfomationControl> control = MakeAdcControl(kAddressMode, g_callbackDataMgr);
  if (!control) return FALSE;
  if (control->IsLocalConnection()) {
    *flag = 0;
    return TRUE;
  }
  std::string address;
  if (control->Execute(kAddressMode, address) != 0) return FALSE;
  *flag = 1;
  const std::u16string wide = Utf8ToWide(address);
  // `capacity` counts units including the NUL, so with 16 an address of 20 units is cut to 15. The
  // zero check at the top keeps the subtraction from wrapping.
  const size_t units = std::min<size_t>(wide.size(), capacity - 1);
  std::memcpy(text, wide.data(), units * sizeof(WCHAR));
  text[units] = 0;
  return TRUE;
}

}  // namespace Kppf
