/*
 * Prepares and starts a printer's external status tool, and stores the per-printer values that
 * describe the device. Initialize gathers the printer name and the tool's path from the data
 * manager and the device description. Launch then builds a command line from those two members, so
 * it needs a successful Initialize first. WriteStatusToolSettings uses none of that state: it
 * copies options and global attributes under the printer and subkey given in its settings.
 */
#include "ui/entry/bidi_exe.h"

#include <exception>
#include <string>

#include "compat/shellapi.h"
#include "framework/model/description_cache.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/driver_library.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/text_conv.h"

namespace sheetui {

// A standard exception from the lookup and a null description both become false, and folder is
// then left unchanged.
bool CBidiExe::GetDescriptionFolder(HANDLE printer, std::u16string& folder) {
  Kppf::CDeviceDescription_PlugIn* description = nullptr;
  try {
    description = Kppf::CDXDSingleton::Instance().GetDescription(printer);
  } catch (const std::exception&) {
    return false;
  }
  if (!description) return false;
  folder = description->GetBaseDirectory();
  return true;
}

bool CBidiExe::Initialize(Kppf::IDataMgr* dataMgr) {
  // Cleared first and set again only as the last step, so after a failed repeat call Launch
  // refuses to run instead of using the earlier path.
  m_toolPath.clear();
  if (!dataMgr) return false;
  m_printer = dataMgr->GetPrinter();
  if (!m_printer) return false;
  Kppf::CPrinterInfoBuffer info(m_printer, 4);
  const auto* record = info.Refresh() ? info.As<PRINTER_INFO_4W>() : nullptr;
  if (!record || !record->pPrinterName) return false;
  m_printerName = record->pPrinterName;
  // The name travels as the tool's one quoted argument.
  if (m_printerName.empty() || m_printerName.find(u'"') != std::u16string::npos) return false;
  std::u16string folder;
  if (!GetDescriptionFolder(m_printer, folder)) return false;
  std::string value;
  if (FAILED(dataMgr->GetGlobalAttribute(kBidiExeKeyword, value))) return false;
  const std::u16string tool = Kppf::Utf8ToWide(value);
  if (!Kppf::IsPlainLibraryName(tool)) return false;
  // No separator is inserted here, so the folder must already end in one.
  m_toolPath = folder + tool;
  return true;
}

bool CBidiExe::Launch(bool update) {
  if (m_toolPath.empty()) return false;
  // For a printer named Office 2 with update set, the parameters become "Office 2" -u; the quotes
  // keep the spaces inside one argument.
  std::u16string parameters = u"\"" + m_printerName + u"\"";
  if (update) parameters += u" -u";
  const HINSTANCE result =
      ShellExecuteW(nullptr, nullptr, m_toolPath.c_str(), parameters.c_str(), nullptr, SW_SHOW);
  // ShellExecuteW returns a status code typed as a handle: values above 32 mean success, the rest
  // are errors.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

namespace {

bool WriteOption(const StatusToolSettings& settings, Kppf::IDataMgr* dataMgr, const char* feature,
                 const char16_t* name) {
  std::string value;
  // Only S_OK passes here, while WriteGlobal also accepts other success codes such as S_FALSE.
  if (dataMgr->GetCurrentOption(feature, value) != S_OK) return false;
  return Kppf::SetPerPrinterString(settings.printer, settings.subKey, name, Kppf::Utf8ToWide(value));
}

bool WriteGlobal(const StatusToolSettings& settings, Kppf::IDataMgr* dataMgr, const char* keyword,
                 const char16_t* name) {
  std::string value;
  if (FAILED(dataMgr->GetGlobalAttribute(keyword, value))) return false;
  return Kppf::SetPerPrinterString(settings.printer, settings.subKey, name, Kppf::Utf8ToWide(value));
}

}  // namespace

// Stops at the first failure without rolling back, so values written before it stay stored.
bool WriteStatusToolSettings(const StatusToolSettings& settings, Kppf::IDataMgr* dataMgr) {
  if (!dataMgr || !settings.printer) return false;
  if (!WriteOption(settings, dataMgr, "NetworkAddress", u"DeviceAddress")) return false;
  if (!WriteOption(settings, dataMgr, "CommunityName", u"SNMPCNString")) return false;
  if (!WriteGlobal(settings, dataMgr, "*BidiDAT:", u"DataFileName")) return false;
  if (!WriteGlobal(settings, dataMgr, "*DeviceDLL:", u"OrrinFileName")) return false;
  const std::u16string help = Kppf::GetDependentFileByExtension(settings.printer, u".chm");
  const size_t slash = help.rfind(u'\\');
  // An empty result or a bare file name has no backslash and ends the write here. Otherwise
  // C:\drv\a.chm is stored as a.chm, a comma and the topic number.
  if (slash == std::u16string::npos) return false;
  const std::u16string helpId = help.substr(slash + 1) + u"," + Kppf::Utf8ToWide(std::to_string(kStatusToolHelpTopic));
  if (!Kppf::SetPerPrinterString(settings.printer, settings.subKey, u"HelpFileID", helpId)) return false;
  return Kppf::SetPerPrinterDword(settings.printer, settings.subKey, u"PollingInterval",
                                  kStatusToolPollingInterval);
}

}  // namespace sheetui
