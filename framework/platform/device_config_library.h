// Reading a device's configuration (installed options, trays, names) for the
// automatic set-up of installable options. CADCInterface has two
// implementations: CADCIFNet forwards to the driver package's optional
// device-configuration library (networked devices), CADCIFLocal answers from
// the printer-data values "LM_<key>" that the language monitor publishes for
// locally connected devices.
//
// Status results: 0 is success (callers also take 8 from the library as
// success); these implementations fail with 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "compat/windows.h"

namespace Kppf {

using ADCDeviceHandle = UINT_PTR;  // 0: no device

// A tray as the library describes it (552 bytes, exchanged with the
// library). CADCIFLocal fills only the named fields and zeroes the rest.
struct TrayInfoRecord {
  DWORD trayId;
  BYTE reserved0[4];
  DWORD paperWidth;
  DWORD paperHeight;
  BYTE reserved1[408];
  char mediaName[64];   // NUL-terminated
  char secondName[64];  // NUL-terminated
};
static_assert(sizeof(TrayInfoRecord) == 552);
static_assert(offsetof(TrayInfoRecord, paperWidth) == 8 && offsetof(TrayInfoRecord, mediaName) == 424 &&
              offsetof(TrayInfoRecord, secondName) == 488);

class CADCInterface {
 public:
  // Non-zero when the interface can be used; `libraryPath` names the
  // device-configuration library.
  virtual LONG Initialize(const char* libraryPath) = 0;
  virtual ADCDeviceHandle OpenDevice(const char* first, const char* second, DWORD number) = 0;
  virtual LONG CloseDevice(ADCDeviceHandle device) = 0;
  virtual LONG SelectDevice(ADCDeviceHandle device, DWORD number, const char* first, const char* second,
                            const char* third) = 0;
  virtual LONG SetAttribute(ADCDeviceHandle device, const char* name, const void* value) = 0;
  virtual LONG GetValueBoolean(ADCDeviceHandle device, const char* key, WORD number, WORD* value) = 0;
  virtual LONG GetValueInteger(ADCDeviceHandle device, const char* key, WORD number, LONG* value) = 0;
  virtual LONG GetValueUInteger(ADCDeviceHandle device, const char* key, WORD number, DWORD* value) = 0;
  virtual LONG GetValueString(ADCDeviceHandle device, const char* key, WORD number, char* buffer, DWORD size) = 0;
  virtual LONG GetNumberOfInputTrayInfo(ADCDeviceHandle device, DWORD* count) = 0;
  virtual LONG GetInputTrayInfo(ADCDeviceHandle device, WORD index, TrayInfoRecord* record) = 0;

 protected:
  // The creator deletes the concrete object.
  ~CADCInterface() = default;
};

// Forwards every operation to the loader functions below.
class CADCIFNet final : public CADCInterface {
 public:
  LONG Initialize(const char* libraryPath) override;
  ADCDeviceHandle OpenDevice(const char* first, const char* second, DWORD number) override;
  LONG CloseDevice(ADCDeviceHandle device) override;
  LONG SelectDevice(ADCDeviceHandle device, DWORD number, const char* first, const char* second,
                    const char* third) override;
  LONG SetAttribute(ADCDeviceHandle device, const char* name, const void* value) override;
  LONG GetValueBoolean(ADCDeviceHandle device, const char* key, WORD number, WORD* value) override;
  LONG GetValueInteger(ADCDeviceHandle device, const char* key, WORD number, LONG* value) override;
  LONG GetValueUInteger(ADCDeviceHandle device, const char* key, WORD number, DWORD* value) override;
  // The buffer size is not passed on: the library knows its fixed sizes.
  LONG GetValueString(ADCDeviceHandle device, const char* key, WORD number, char* buffer, DWORD size) override;
  LONG GetNumberOfInputTrayInfo(ADCDeviceHandle device, DWORD* count) override;
  LONG GetInputTrayInfo(ADCDeviceHandle device, WORD index, TrayInfoRecord* record) override;
};

// Answers from the language monitor's printer data of `printer` (not owned).
class CADCIFLocal final : public CADCInterface {
 public:
  explicit CADCIFLocal(HANDLE printer) : printer_(printer) {}
  LONG Initialize(const char* libraryPath) override;           // 1
  ADCDeviceHandle OpenDevice(const char*, const char*, DWORD) override;  // 1, a dummy handle
  LONG CloseDevice(ADCDeviceHandle device) override;           // 0
  // 0 when "LM_InputTray" reads and lists at least one tray.
  LONG SelectDevice(ADCDeviceHandle device, DWORD number, const char* first, const char* second,
                    const char* third) override;
  LONG SetAttribute(ADCDeviceHandle device, const char* name, const void* value) override;  // 0
  // "LM_<key>" into the 2-, 4- or 4-byte value; 0 only when exactly that
  // many bytes are stored.
  LONG GetValueBoolean(ADCDeviceHandle device, const char* key, WORD number, WORD* value) override;
  LONG GetValueInteger(ADCDeviceHandle device, const char* key, WORD number, LONG* value) override;
  LONG GetValueUInteger(ADCDeviceHandle device, const char* key, WORD number, DWORD* value) override;
  // 0 only when the stored value is exactly `size` bytes (the published
  // texts have fixed sizes).
  LONG GetValueString(ADCDeviceHandle device, const char* key, WORD number, char* buffer, DWORD size) override;
  // The tray count of "LM_InputTray"; 1 when the table does not read.
  LONG GetNumberOfInputTrayInfo(ADCDeviceHandle device, DWORD* count) override;
  // Tray `index` of the table: id, size (times 100) and the media name.
  LONG GetInputTrayInfo(ADCDeviceHandle device, WORD index, TrayInfoRecord* record) override;

 private:
  HANDLE printer_;
};

// "LM_" followed by `key`.
std::string MakeLanguageMonitorValueName(const char* key);

// The media name of a language-monitor media code; "Anything" for an
// unknown code.
const char* MediaNameOfCode(DWORD code);

// The library path for the process: 0 for null; the first path set stays
// for the life of the process, so a later call answers 1 only for the same
// path (compared with case). A longer path than 259 characters is cut.
LONG SetDeviceConfigLibraryPath(const char* path);

// One call of the library's entry "KPZADC_<operation>": the library is
// loaded (a name in, or a full path into, the driver directory), called and
// freed again for every call. Without the library or the entry,
// DevConfigOpenDevice answers 0 and the others 1.
ADCDeviceHandle DevConfigOpenDevice(const char* first, const char* second, DWORD number);
LONG DevConfigCloseDevice(ADCDeviceHandle device);
LONG DevConfigSelectDevice(ADCDeviceHandle device, DWORD number, const char* first, const char* second,
                           const char* third);
LONG DevConfigSetAttribute(ADCDeviceHandle device, const char* name, const void* value);
LONG DevConfigGetValueBoolean(ADCDeviceHandle device, const char* key, WORD number, WORD* value);
LONG DevConfigGetValueInteger(ADCDeviceHandle device, const char* key, WORD number, LONG* value);
LONG DevConfigGetValueUInteger(ADCDeviceHandle device, const char* key, WORD number, DWORD* value);
LONG DevConfigGetValueString(ADCDeviceHandle device, const char* key, WORD number, char* buffer);
LONG DevConfigGetNumberOfInputTrayInfo(ADCDeviceHandle device, DWORD* count);
LONG DevConfigGetInputTrayInfo(ADCDeviceHandle device, WORD index, TrayInfoRecord* record);

// Forgets the stored path and the loader functions, as the module's unload
// does (ReleaseFrameworkAtUnload); the next SetDeviceConfigLibraryPath sets
// the path again.
void ReleaseDeviceConfigLibrary();

}  // namespace Kppf
