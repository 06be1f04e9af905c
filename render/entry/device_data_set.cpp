/*
 * Locates a printer's device data through the spooler's driver records, opens it as a pair of
 * linked readers, and names a colour-engine file in the driver's folder. Loading goes from the
 * level 3 driver record to the .ddd name, then to the open pair, and last to the trace switch.
 * Freeing closes both readers before their memory goes. Strings handed out are copies, because the
 * driver record they come from is freed before the function returns.
 */
#include "render/entry/device_data_set.h"

#include <cstring>
#include <string>

#include "compat/fileapi.h"
#include "compat/memory.h"
#include "compat/spooler.h"
#include "render/entry/device_data_query.h"
#include "render/entry/device_data_records.h"
#include "render/entry/host_process.h"
#include "render/entry/trace_log.h"
#include "render/job/printer_info.h"

namespace render {
namespace {

// Folds a to z and leaves other characters alone, so the comparison does not depend on a locale.
WCHAR AsciiUpper(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

WCHAR* CopyToGlobal(std::u16string_view text) {
  // GPTR zero-fills the block, so the one extra character is already the terminator and an empty
  // text gives a valid empty string.
  auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
  if (copy && !text.empty()) std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
  return copy;
}

// A name without a folder, drive or parent reference.
bool IsBareFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

// The folder of the printer driver's file: its path up to and including the
// last backslash before the first ".DLL"; empty when there is none.
std::u16string DriverDirectory(HANDLE printer) {
  BYTE* block = GetPrinterDriverInfo(printer, 2);
  if (!block) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(block);
  std::u16string folder;
  if (info->pDriverPath) {
    const std::u16string path = info->pDriverPath;
    std::u16string upper = path;
    for (WCHAR& c : upper) c = AsciiUpper(c);
    const size_t dll = upper.find(u".DLL");
    if (dll != std::u16string::npos) {
      const size_t slash = path.rfind(u'\\', dll);
      if (slash != std::u16string::npos) folder = path.substr(0, slash + 1);
    }
  }
  GlobalFree(block);
  return folder;
}

// Releases memory without closing the readers. Either reader may be null here, when its allocation
// failed.
void FreeSetBlocks(DeviceDataSet* set) {
  if (set->DddReader) GlobalFree(set->DddReader);
  if (set->CddReader) GlobalFree(set->CddReader);
  GlobalFree(set);
}

// Reads the trace switch again when the model's settings file beside the
// plug-in exists: the .cdd's file name with "cfg" for its extension.
void RereadTraceSwitchForModel(DeviceDataReader* ddd) {
  DeviceDataHeaderRecord* header = nullptr;
  if (ReadDeviceDataHeader(ddd, &header) != kDeviceDataOk) return;
  DeviceDataRecordPtr<DeviceDataHeaderRecord> owned(header);
  if (!header->fileName.text) return;
  std::u16string name = header->fileName.text;
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos) return;
  // Keeps the dot and replaces what follows: "model.cdd" has its dot at 5, so "model." becomes
  // "model.cfg".
  name = name.substr(0, dot + 1) + u"cfg";
  WCHAR folder[kModuleDirectoryChars] = {};
  if (GetModuleDirectory(folder, kModuleDirectoryChars) == 0) return;
  const std::u16string path = folder + name;
  if (path.size() >= MAX_PATH) return;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // Only the file's presence matters here; its contents are not read, and a folder of the same
  // name does not count.
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) ReadTraceSwitch();
}

}  // namespace

WCHAR* FindDeviceDataFileName(HANDLE printer) {
  BYTE* block = GetPrinterDriverInfo(printer, 3);
  if (!block) return nullptr;
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(block);
  WCHAR* found = nullptr;
  // The list is a run of NUL-ended strings closed by an empty one, so an empty string ends the
  // walk, as does the first match.
  for (const WCHAR* file = info->pDependentFiles; file && *file && !found;) {
    const std::u16string_view name(file);
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string_view::npos && EqualsNoCase(name.substr(dot), u".ddd")) found = CopyToGlobal(name);
    file += name.size() + 1;
  }
  GlobalFree(block);
  return found;
}

DeviceDataSet* LoadDeviceDataSet(HANDLE printer) {
  auto* set = static_cast<DeviceDataSet*>(GlobalAlloc(GPTR, sizeof(DeviceDataSet)));
  if (!set) return nullptr;
  set->DddReader = static_cast<DeviceDataReader*>(GlobalAlloc(GPTR, sizeof(DeviceDataReader)));
  set->CddReader = static_cast<DeviceDataReader*>(GlobalAlloc(GPTR, sizeof(DeviceDataReader)));
  // The driver is asked only when both readers exist, so the single null check below covers a
  // failed allocation as well as a missing name.
  WCHAR* name = set->DddReader && set->CddReader ? FindDeviceDataFileName(printer) : nullptr;
  if (!name) {
    FreeSetBlocks(set);
    return nullptr;
  }
  const WORD status = OpenDeviceDataFiles(name, set->DddReader, set->CddReader);
  GlobalFree(name);
  if (status != kDeviceDataOk) {
    FreeSetBlocks(set);
    return nullptr;
  }
  RereadTraceSwitchForModel(set->DddReader);
  return set;
}

int FreeDeviceDataSet(DeviceDataSet* set) {
  if (!set) return 0;
  // The .cdd reader holds a pointer to the .ddd reader as its partner, so it is closed first. Both
  // closes run whatever the first one answers, and the memory is freed even when the result is 0.
  const WORD cdd = CloseDeviceDataReader(set->CddReader);
  const WORD ddd = CloseDeviceDataReader(set->DddReader);
  FreeSetBlocks(set);
  return cdd == kDeviceDataOk && ddd == kDeviceDataOk ? 1 : 0;
}

WCHAR* BuildDriverFilePath(Kppf::IDeviceModelMgr* model, HANDLE printer, int which) {
  WCHAR* name = nullptr;
  if (GetColorEngineDllName(model, which, &name) != kDeviceDataOk) return nullptr;
  const std::u16string file = name;
  GlobalFree(name);
  // The name comes from the model's attributes, so it is checked before joining: "..\tmq.dll"
  // would lead out of the driver's folder.
  if (!IsBareFileName(file)) return nullptr;
  const std::u16string folder = DriverDirectory(printer);
  if (folder.empty()) return nullptr;
  return CopyToGlobal(folder + file);
}

}  // namespace render
