/*
 * Reads a printer's name and page language, checks whether security-marking data stands in the way
 * of applying, and runs the matching step of a job's data. RunSealmarkStep makes a handler for one
 * call, picks the data from the settings or the stored block, and asks the handler's gate before
 * it would refuse the job. ValidateOnApply reads the printer anew on each call and relies on the
 * flag that LoadPrinterInfo leaves, since that method's return value is 0 on success and failure
 * alike.
 */
#include "ui/docevents/vlk_handler.h"

#include <cstring>
#include <exception>

#include "compat/spooler.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/description_resources.h"
#include "framework/model/device_description_plugin.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/vlk_info.h"
#include "ui/docevents/render_send_data.h"
#include "ui/docevents/unidrv_page_output.h"

namespace sheetui {

namespace {

constexpr UINT kLanguageIdString = 8308;

// Keeps the closing backslash, so "C:\drv\a.txt" gives "C:\drv\"; a path without a backslash gives
// the empty text.
std::u16string FolderOf(const std::u16string& path) {
  const size_t slash = path.find_last_of(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

}  // namespace

CVlkHandler::CVlkHandler(HANDLE printer, Kppf::IDeviceModelMgr* settings) : m_printer(printer), m_settings(settings) {}

CVlkHandler::~CVlkHandler() {
  m_owned.reset();
  m_items.clear();
  m_itemMap.clear();
}

bool CVlkHandler::IsInteractionEnabled() {
  std::string value;
  try {
    if (m_settings) m_settings->GetGlobalAttribute("*CapSupport_ENABLE_VLK_INTERACTION:", value);
  } catch (const std::exception&) {
    value.clear();
  }
  // The interaction lies outside the driver: whatever the attribute says,
  // it is not run.
  return false;
}

uintptr_t CVlkHandler::LoadPrinterInfo() {
  // Cleared first, so that a failed read does not leave the flag or language name of an earlier
  // call standing.
  m_printerInfoRead = false;
  m_text.clear();
  Kppf::CPrinterInfoBuffer info(m_printer, 4);
  const auto* printer = info.Refresh() ? info.As<PRINTER_INFO_4W>() : nullptr;
  if (!printer) return 0;
  m_printerName = printer->pPrinterName
                      ? Kppf::WideToUtf8(reinterpret_cast<const char16_t*>(printer->pPrinterName))
                      : std::string();
  // Set before the page language is looked at: an unknown language or missing settings still count
  // as a printer that was read, which is what ValidateOnApply asks.
  m_printerInfoRead = true;
  std::string pdl;
  try {
    if (!m_settings || m_settings->GetCurrentOption("PDLKind", pdl) != S_OK) return 0;
  } catch (const std::exception&) {
    return 0;
  }
  if (pdl == "QWL")
    m_text = "MUNDA";
  else if (pdl == "PCL")
    m_text = "PCLXL";
  else if (pdl == "TRNL")
    m_text = "TRNL";
  else
    return 0;
  Kppf::CDeviceDescription_PlugIn* description = m_settings->GetDeviceDescription();
  if (description) {
    try {
      Kppf::CResourceHandler resources(FolderOf(description->GetBaseDirectory()));
      std::u16string text;
      uint32_t id = 0;
      // The id changes only when the string is found and parses as a decimal number; otherwise it
      // keeps its previous value, 0 in a new handler.
      if (Kppf::LoadDefaultString(resources, description, kLanguageIdString, text) &&
          Kppf::ParseUnsignedDecimal(Kppf::WideToUtf8(text).c_str(), id)) {
        m_languageId = id;
      }
    } catch (const std::exception&) {
    }
  }
  return 0;
}

int CVlkHandler::OpenSettings() {
  if (const uintptr_t entry = LoadPrinterInfo()) m_itemMap[0] = entry;
  return 2;
}

int CVlkHandler::ValidateOnApply() {
  LoadPrinterInfo();
  if (!m_printerInfoRead) return -1;
  // GetVlkInfo is reached through the full model class, so other implementations, and null
  // settings, fall through to the store below.
  auto* full = dynamic_cast<Kppf::CDeviceModelMgr*>(m_settings);
  if (Kppf::CVlkInfo* info = full ? full->GetVlkInfo() : nullptr) return info->GetData().empty() ? 1 : -1;
  // A model without its own data: the per-user store (else printer data).
  Kppf::CVlkInfo stored(m_settings);
  stored.Load(m_printer, Kppf::kVlkPerUser);
  return stored.GetData().empty() ? 1 : -1;
}

bool CVlkHandler::Refresh() {
  LoadPrinterInfo();
  return false;
}

int RunSealmarkStep(HANDLE printer, Kppf::CDeviceModelMgr& settings, const std::vector<BYTE>& storedBlock,
                    CRenderSendData& data) {
  CVlkHandler handler(printer, &settings);
  std::string sealmarking;
  try {
    if (settings.GetCurrentOption("Sealmarking", sealmarking) != S_OK) sealmarking.clear();
  } catch (const std::exception&) {
    sealmarking.clear();
  }
  std::vector<BYTE> blob;
  // The data is read only under this condition; with the option off or unreadable and no stored
  // block, the settings' data is not touched.
  if (!storedBlock.empty() || sealmarking == "On") {
    if (Kppf::CVlkInfo* info = settings.GetVlkInfo()) blob = info->GetData();
    // The settings' own data wins; the stored block stands in only when that is empty.
    if (blob.empty() && !storedBlock.empty()) blob = storedBlock;
  }
  int32_t value[2] = {0, 0};
  if (handler.IsInteractionEnabled()) {
    handler.LoadPrinterInfo();
    SetLastError(ERROR_PRINT_CANCELLED);
    return -1;
  }
  // Nothing above writes to the value, so its first half is 0 here and the collector stays as it
  // came, even with a filled blob.
  if (!blob.empty() && value[0] != 0) {
    data.AddItem(kJobDataVlkBlob, static_cast<uint32_t>(blob.size()), blob.data());
    if (!storedBlock.empty())
      data.AddItem(kJobDataStoredBlock, static_cast<uint32_t>(storedBlock.size()), storedBlock.data());
    data.AddItem(kJobDataVlkValue, sizeof value, value);
  }
  return 1;
}

}  // namespace sheetui
