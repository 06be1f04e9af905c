/*
 * Records the printer, permission and sheet data a user interface starts from, and answers
 * questions about its help file and opener. Construction settles the name and the permission,
 * while the opener is classified on the first request and stored.
 */
#include "framework/platform/system_ui_info.h"

#include <utility>

#include "framework/platform/host_detection.h"
#include "framework/platform/spooler_info.h"

namespace Kppf {

CSystemUIInfo::CSystemUIInfo(HANDLE comPropSheet, const OEMUIPSPARAM* params, PFNCOMPROPSHEET callback,
                             int32_t uiMode)
    : m_uiMode(uiMode), m_comPropSheet(comPropSheet), m_params(params), m_callback(callback),
      m_hasParams(params != nullptr) {
  if (!params) return;
  m_printer = params->hPrinter;
  if (params->pPrinterName) m_printerName = params->pPrinterName;
  if (uiMode == kDocumentSettings) {
    m_permission = (params->dwFlags & DM_NOPERMISSION) == 0;
  } else if (uiMode == kDeviceSettings) {
    m_permission = (params->dwFlags & DPS_NOPERMISSION) == 0;
  }
}

CSystemUIInfo::CSystemUIInfo(HANDLE printer) : m_printer(printer) {}

bool CSystemUIInfo::GetHelpFile(std::u16string& path) const {
  // `path` is overwritten even when nothing is found, so it comes back empty on failure.
  path = GetDependentFileByExtension(m_printer, u".chm");
  return !path.empty();
}

int32_t CSystemUIInfo::GetUIContext(HWND window, int* hostDetail) {
  // If the classification itself returns this marker value, the next call classifies again.
  if (m_uiContext == kUIContextNotComputed) {
    // The kind of sheet ClassifySheetHost is asked about: 0 device
    // properties, 1 the user's default document settings, 2 other document
    // settings, 3 no parameters.
    int kind = 3;
    if (m_hasParams) {
      if (m_uiMode == kDeviceSettings) {
        kind = 0;
      } else {
        // The flags are read at the first request, not at construction, so the parameters must
        // still exist then.
        kind = (m_params->dwFlags & DM_USER_DEFAULT) != 0 ? 1 : 2;
      }
    }
    int detail = 0;
    m_uiContext = ClassifySheetHost(window, GetPrinterDriverName(m_printer), kind, detail);
    m_hostDetail = detail;
  }
  if (hostDetail) *hostDetail = m_hostDetail;
  return m_uiContext;
}

CPrintingUIInfo::CPrintingUIInfo(HANDLE printer) : CSystemUIInfo(printer) {
  // The base constructor leaves permission off.
  SetPermission(true);
  CPrinterInfoBuffer info(printer, 4);
  if (info.Refresh()) {
    const PRINTER_INFO_4W* record = info.As<PRINTER_INFO_4W>();
    // The name is copied into the base's string before `info` and its buffer go away.
    if (record->pPrinterName) SetPrinterName(record->pPrinterName);
  }
}

}  // namespace Kppf
