// Where the user interface runs: for which printer, in which mode (document
// settings or device settings), whether the user may change settings,
// through which common property-sheet handle pages are added, and who opened
// the sheet (printing preferences, an application's document properties,
// device properties). A property-sheet handler embeds one and hands it to
// every page and dialog as their owner; CPrintingUIInfo is the same record
// made from a printer handle alone, for the dialogs opened at job time.
#pragma once

#include <cstdint>
#include <string>

#include "compat/compstui.h"
#include "compat/print_oem_ui.h"
#include "compat/windows.h"

namespace Kppf {

class CSystemUIInfo {
 public:
  // UI modes.
  static constexpr int32_t kDocumentSettings = 1;
  static constexpr int32_t kDeviceSettings = 2;

  // UI contexts (GetUIContext); the context is also the kind under which
  // the settings are saved.
  enum UIContext : int32_t {
    kDeviceProperties = 0,
    kPrintingPreferences = 1,              // document settings of the user's default
    kPreferencesFromPrintersFolder = 2,    // the same, opened from the printers folder
    kApplicationDocumentProperties = 3,    // document settings without the user-default flag
    kNoSheetParameters = 4,
    kUIContextNotComputed = 7,             // or unrecognised
  };

  // A sheet's context: the core driver's common-sheet handle and callback,
  // the sheet parameters (may be null; borrowed, they outlive this record)
  // and the UI mode. The printer and its name are the parameters'. The user
  // may change settings unless the parameters' flags forbid it for the mode
  // (DM_NOPERMISSION for document settings, DPS_NOPERMISSION for device
  // settings); without parameters, or under another mode, he may not.
  CSystemUIInfo(HANDLE comPropSheet, const OEMUIPSPARAM* params, PFNCOMPROPSHEET callback, int32_t uiMode);
  // A context of `printer` (not owned) alone: no sheet, no parameters,
  // document settings, no permission, no printer name.
  explicit CSystemUIInfo(HANDLE printer);
  CSystemUIInfo(const CSystemUIInfo&) = delete;
  CSystemUIInfo& operator=(const CSystemUIInfo&) = delete;
  virtual ~CSystemUIInfo() = default;

  HANDLE GetPrinter() const { return m_printer; }
  const std::u16string& GetPrinterName() const { return m_printerName; }
  // The window that owns what the pages create (each page stores its own
  // when it is initialised).
  HWND GetOwnerWindow() const { return m_ownerWindow; }
  void SetOwnerWindow(HWND window) { m_ownerWindow = window; }
  // True when the user may change settings; a page may take it away.
  bool HasPermission() const { return m_permission; }
  void SetPermission(bool permission) { m_permission = permission; }
  int32_t GetUIMode() const { return m_uiMode; }
  HANDLE GetComPropSheet() const { return m_comPropSheet; }
  PFNCOMPROPSHEET GetComPropSheetCallback() const { return m_callback; }
  // The sheet parameters, null when none were given.
  const OEMUIPSPARAM* GetSheetParams() const { return m_params; }
  bool HasSheetParams() const { return m_hasParams; }

  // The driver's dependent file with the extension ".chm"; false when the
  // driver has none.
  virtual bool GetHelpFile(std::u16string& path) const;

  // Who opened the sheet (UIContext), classified once from the sheet's
  // `window` and the printer's driver (ClassifySheetHost) and then kept:
  // later calls answer the same whatever their window. `hostDetail` (may be
  // null) receives the classification's title-match detail.
  int32_t GetUIContext(HWND window, int* hostDetail = nullptr);

 protected:
  void SetPrinterName(std::u16string name) { m_printerName = std::move(name); }

 private:
  HANDLE m_printer = nullptr;
  HWND m_ownerWindow = nullptr;
  std::u16string m_printerName;
  bool m_permission = false;
  int32_t m_uiContext = kUIContextNotComputed;
  int m_hostDetail = 0;
  int32_t m_uiMode = kDocumentSettings;
  HANDLE m_comPropSheet = nullptr;
  const OEMUIPSPARAM* m_params = nullptr;
  PFNCOMPROPSHEET m_callback = nullptr;
  bool m_hasParams = false;
};

// The context of the dialogs that a job opens: `printer` (not owned) and its
// name (PRINTER_INFO_4W; empty when it cannot be read), document settings,
// no sheet, and the user may change settings.
class CPrintingUIInfo : public CSystemUIInfo {
 public:
  explicit CPrintingUIInfo(HANDLE printer);
};

}  // namespace Kppf
