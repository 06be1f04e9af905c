// The outside status-tool program the device description may name
// ("*BidiEXE:"), and the settings it reads.
//
//   CBidiExe                 finds the tool beside the description files
//                            and starts it with the printer's name
//   WriteStatusToolSettings  records what the tool reads under the
//                            printer's per-user key, sub key "Printer
//                            Bidi" (the sub key that also holds the open
//                            sheets' "ReferenceCounter", which is left
//                            alone)
//
// A page that starts the tool first writes the settings, then initialises
// a CBidiExe and launches it without the update flag; other pages launch it
// with the flag (" -u"). Every failure is a false answer; nothing is shown
// and nothing is logged.
//
// The tool is named by a plain file name inside the description's folder:
// a value with a folder, a drive or ".." is refused, and so is a printer
// name holding a double quote (it would end the tool's one argument).
#pragma once

#include <string>

#include "compat/windows.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

inline constexpr char kBidiExeKeyword[] = "*BidiEXE:";
// The help topic the tool shows, after the help file's name.
inline constexpr DWORD kStatusToolHelpTopic = 11250;
inline constexpr DWORD kStatusToolPollingInterval = 10;

class CBidiExe {
 public:
  CBidiExe() = default;
  CBidiExe(const CBidiExe&) = delete;
  CBidiExe& operator=(const CBidiExe&) = delete;
  virtual ~CBidiExe() = default;

  // The printer (IDataMgr::GetPrinter), its name (PRINTER_INFO_4W), the
  // description (the process's description cache) and the tool path: the
  // description's folder followed by "*BidiEXE:". False, with an empty
  // tool path, when any of them is missing, the name is empty or holds a
  // double quote, or the value is no plain file name.
  virtual bool Initialize(Kppf::IDataMgr* dataMgr);
  // ShellExecuteW (no window, the default verb, the tool path, the printer
  // name between double quotes and with `update` " -u" after it, no
  // directory, SW_SHOW): true when it answers above 32. False at once
  // without a tool path.
  virtual bool Launch(bool update);

  HANDLE GetPrinter() const { return m_printer; }
  const std::u16string& GetPrinterName() const { return m_printerName; }
  const std::u16string& GetToolPath() const { return m_toolPath; }

 protected:
  // The folder of the printer's description files, ending in "\"; false
  // when no description can be had.
  virtual bool GetDescriptionFolder(HANDLE printer, std::u16string& folder);

 private:
  HANDLE m_printer = nullptr;
  std::u16string m_printerName;
  std::u16string m_toolPath;
};

// Which printer's status-tool settings, and where.
struct StatusToolSettings {
  HANDLE printer = nullptr;
  std::u16string subKey;  // "Printer Bidi"
};

// Writes, in this order and each only after the one before succeeded:
// "DeviceAddress" (the current "NetworkAddress"), "SNMPCNString"
// ("CommunityName"), "DataFileName" ("*BidiDAT:"), "OrrinFileName"
// ("*DeviceDLL:"), "HelpFileID" (the name of the driver's ".chm" file
// without its folder, "," and 11250) as strings, and "PollingInterval" 10
// as a DWORD. The first value that cannot be read or written ends it with
// false, the later ones unwritten; a driver without a ".chm" file, or a
// help path without a backslash, ends it before "HelpFileID". True when
// every value was written.
bool WriteStatusToolSettings(const StatusToolSettings& settings, Kppf::IDataMgr* dataMgr);

}  // namespace sheetui
