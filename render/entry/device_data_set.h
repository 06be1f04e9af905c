// The device-data set: the pair of readers (device_data_reader.h) of the
// ".ddd" file that the printer's driver lists among its dependent files and
// of its ".cdd" companion, opened together for a PDEV or a short task that
// needs device data, and the path of a colour-engine file in the driver's
// folder.
#pragma once

#include "compat/win_types.h"
#include "framework/model/device_model_mgr.h"
#include "render/entry/device_data_reader.h"

namespace render {

// From GlobalAlloc (zero-filled), as are its two readers; freed by
// FreeDeviceDataSet.
struct DeviceDataSet {
  DeviceDataReader* DddReader;
  DeviceDataReader* CddReader;
};

// The full name of the first of the printer driver's dependent files
// (GetPrinterDriverInfo, level 3) whose extension, the text from its last
// ".", is ".ddd" in any case, as a new wide string (GlobalFree); null when
// there is none or the driver record cannot be read.
WCHAR* FindDeviceDataFileName(HANDLE printer);

// Finds the printer's .ddd and opens it with its .cdd. When the model's
// settings file is there, the plug-in's folder (GetModuleDirectory) and the
// .cdd's file name with "cfg" for the text after its last ".", the trace
// switch is read again (ReadTraceSwitch). Null when the .ddd is not found,
// cannot be opened, or memory runs out.
DeviceDataSet* LoadDeviceDataSet(HANDLE printer);

// Closes the .cdd reader, then the .ddd reader, and frees the set. 1 when
// both readers were loaded and closed, else 0 (0 for null).
int FreeDeviceDataSet(DeviceDataSet* set);

// The printer driver's folder (the driver path up to its last backslash
// before ".DLL", in any case) followed by the colour engine's file name that
// GetColorEngineDllName gives for `which` (kColorEngineDll or
// kColorEngineInterfaceDll), as a new wide string (GlobalFree). Null when
// either is missing, or when the name is not a bare file name (a separator,
// ":" or "..").
WCHAR* BuildDriverFilePath(Kppf::IDeviceModelMgr* model, HANDLE printer, int which);

}  // namespace render
