// CQFaxHandlerProxy: the binding of the driver package's optional fax
// library, which shows the fax destination and phonebook dialogs and hands
// the destinations back. The library named by "*QFaxDLL:" is loaded by name
// from the driver directory and its seven entries bound by name; when it or
// an entry is missing every call answers 0 and no fax dialog appears.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "compat/windows.h"

namespace Kppf {

class CSystemUIInfo;
class IDataMgr;
class IDeviceModelMgr;

// What "StartDocFaxEx" fills (given by layout: exchanged with the library).
// In the flattened copy the texts follow the record in one block and the
// pointers point into it.
struct FaxResultRecord {
  DWORD value;
  BYTE byte4;
  BYTE byte5;
  BYTE byte6;
  BYTE unused7;
  WCHAR* destinations;  // NUL-terminated strings, ended by an empty string
  WCHAR* texts[7];      // NUL-terminated strings
};
static_assert(sizeof(FaxResultRecord) == 72 && offsetof(FaxResultRecord, destinations) == 8);

// The caller's hold on a flattened result: the block (GlobalAlloc), a mark
// that is non-zero while the holder owns one, and the block's size in
// bytes. FreeFaxResult frees it.
struct FaxResultHolder {
  FaxResultRecord* record = nullptr;
  DWORD mark = 0;
  size_t size = 0;
};
void FreeFaxResult(FaxResultHolder& holder);

// The callback the library calls for the device's address: `flag` 0 for a
// local connection, 1 with the address in `text` (at most `capacity` UTF-16
// units with its NUL).
using FaxAddressCallbackFn = BOOL(WORD* flag, WCHAR* text, DWORD capacity);

// The library's entries as this system calls them.
using SetHelpFaxFn = BOOL(const WCHAR* helpPath);
using UiPhonebookFn = BOOL(UINT_PTR value, const WCHAR* aioPhonebookKey);
using StartDocFaxFn = BOOL(DWORD zero, UINT_PTR handle, BYTE* buffer, DWORD flags);
using StartDocFaxExFn = BOOL(DWORD zero, UINT_PTR handle, BYTE* buffer, DWORD flags, HANDLE printer,
                             FaxResultRecord* record);
using StartDocFaxAioFn = BOOL(DWORD zero, UINT_PTR handle, BYTE* buffer);
using FreeAllocatedMemoryFaxFn = void(FaxResultRecord* record);
using SetupGDPCallbackAioFn = BOOL(FaxAddressCallbackFn* callback);

// The loaded library (read directly by the fax tab and the document events).
struct FaxLibraryEntries {
  HMODULE module = nullptr;
  DWORD loaded = 0;  // 1 after a successful load
  SetHelpFaxFn* SetHelpFax = nullptr;
  UiPhonebookFn* uiPhonebook = nullptr;
  StartDocFaxFn* StartDocFax = nullptr;
  StartDocFaxExFn* StartDocFaxEx = nullptr;
  StartDocFaxAioFn* StartDocFaxAio = nullptr;
  FreeAllocatedMemoryFaxFn* FreeAllocatedMemory_Fax = nullptr;
  SetupGDPCallbackAioFn* SetupGDPCallbackAio = nullptr;
};

// Size of the dialog buffer handed to the library.
constexpr size_t kFaxDialogBufferSize = 25712;

// Flag word bits.
constexpr DWORD kFaxFlagAlways = 32;
constexpr DWORD kFaxFlagPostScript = 16;
constexpr DWORD kFaxFlagPhonebookExpansion = 2;
constexpr DWORD kFaxFlagPaperAware = 4;
constexpr DWORD kFaxFlagLetter = 8;

class CQFaxHandlerProxy {
 public:
  // Neither is owned. Loads the library through the data manager's
  // device-model manager.
  CQFaxHandlerProxy(CSystemUIInfo* uiInfo, IDataMgr* dataMgr);
  virtual ~CQFaxHandlerProxy();
  CQFaxHandlerProxy(const CQFaxHandlerProxy&) = delete;
  CQFaxHandlerProxy& operator=(const CQFaxHandlerProxy&) = delete;

  // Loads the library "*QFaxDLL:" names (a plain file name in the driver
  // directory) into `entries`: 1 when loaded, else 0 with the loaded flag 0.
  static int OpenFaxLibrary(FaxLibraryEntries& entries, IDeviceModelMgr* manager);

  // The help file to the library's "SetHelpFax"; 0 when the library, the
  // entry or the help file is missing, else its result.
  BOOL SetHelpFax();
  // The dialogs: the library's result (1 go, with the library's narrow text
  // in `text`; 0 cancelled, which sets `cancelled`), or 0 when the library
  // was not called (`cancelled` untouched).
  BOOL StartDocFax(UINT_PTR handle, std::string& text, BOOL& cancelled);
  // Also needs the phonebook key; on 1 the library's record is flattened
  // into `holder` (a block it held before is freed first).
  BOOL StartDocFaxEx(UINT_PTR handle, std::string& text, FaxResultHolder& holder, BOOL& cancelled);
  // Needs the AIO phonebook key.
  BOOL StartDocFaxAio(UINT_PTR handle, std::string& text, BOOL& cancelled);

  // The phonebook key below HKEY_CURRENT_USER (string 20835) after its
  // default value is set to the shared phonebook folder, which is created
  // when missing; empty on any failure.
  bool GetPhonebookRegistryKey(std::u16string& key);
  // String 20846, a backslash and the model name; empty on failure.
  bool GetAioPhonebookKey(std::u16string& key);

  DWORD GetFaxFlags();
  DWORD GetFaxFlagsWithPaper();

  const FaxLibraryEntries& Entries() const { return *m_entries; }
  IDataMgr* DataMgr() const { return m_dataMgr; }

 private:
  // Runs one dialog entry over a zeroed buffer holding `key`.
  template <class Call>
  BOOL RunDialog(const std::u16string& key, std::string& text, BOOL& cancelled, Call call);

  CSystemUIInfo* m_uiInfo;
  IDataMgr* m_dataMgr;
  std::unique_ptr<FaxLibraryEntries> m_entries;
};

// Empties `list`; false when the held record or its destination list is
// null, else appends every destination in order.
bool GetFaxDestinationList(const FaxResultHolder& holder, std::vector<std::u16string>& list);

// The data manager FaxAddressCallback queries; set by the callers of
// "SetupGDPCallbackAio" just before that call. Process-wide, unguarded: the
// callers register the callback and run the dialog on one thread.
void SetFaxCallbackDataMgr(IDataMgr* dataMgr);
IDataMgr* GetFaxCallbackDataMgr();

// The device-address callback: runs a device-information control
// (MakeAdcControl) over the callback's data manager; a local connection
// gives flag 0; otherwise the address query (mode 2) must succeed, and the
// address goes into `text`, cut to `capacity` units with its NUL, with
// flag 1. 0 when the query fails, no control can be made, no data manager
// is set (the sheet that set it went) or the arguments are null.
BOOL FaxAddressCallback(WORD* flag, WCHAR* text, DWORD capacity);

}  // namespace Kppf
