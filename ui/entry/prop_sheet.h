// The property-sheet handlers: what the plug-in does at each stage of the
// printing-preferences sheet (CDocumentPropSheet) or the printer-properties
// sheet (CDevicePropSheet). The plug-in object makes one at its first sheet
// call, which chooses the kind, and hands every later call of either kind
// to its Dispatch:
//
//   INIT             COM on the calling thread; one page per tab of the
//                    layout's "DOCPROP" (document sheets) or "DEVPROP"
//                    (device sheets) hierarchy, in list order, each made by
//                    the tab factory and added to the core driver's common
//                    sheet through its callback
//   GET_INFO_HEADER  the title "OEM UI Page"
//   SET_RESULT       the settings of an applied sheet stored (below)
//   DESTROY          the pages deleted, COM given back
//
// Settings change in the model while the user edits; SET_RESULT only
// stores them, and only for a sheet whose result is CPSUI_OK (a cancelled
// sheet stores nothing: its changes are the user's discarded ones). By the
// UI context of the sheet: an application's document properties get a
// temporary document-properties file unless "DocPropFileName" names an
// existing one; printing preferences opened from the printers folder set
// "PrinterPreference". Then the output bin the finishing settings call for
// is set (more than one candidate stops the commit with E_FAIL), the public
// DEVMODE fields follow the plug-in's features, the settings are saved for
// the UI context, and so is the security-marking data.
//
// The document handler also counts the open printing-preferences sheets of
// the printer: "ReferenceCounter" (a DWORD under the printer's per-user key,
// sub key "Printer Bidi", shared with the status tool's settings) goes up at
// INIT and down at DESTROY, never below 0; a value that cannot be read
// counts as 0.
//
// At INIT, before the pages are made, and at DESTROY, after they are
// deleted, the handler tells the debugger how many controls and
// per-control constraint handlers live in the plug-in, a line of
// kSheetObjectsTrace followed by "INIT: " or "DESTROY: " and
// "<N> controls, <M> per-control constraint handlers": a sheet that gives
// back everything it made reports the same counts at both stages.
//
// The handler runs on the thread that shows the sheet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compat/compstui.h"
#include "compat/print_oem_ui.h"
#include "compat/win_types.h"
#include "framework/platform/system_ui_info.h"

namespace Kppf {
class CFinalSolutionsInfo;
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

class CDspBase;

// The UI modes of a sheet handler.
constexpr int32_t kUiModeDocument = Kppf::CSystemUIInfo::kDocumentSettings;
constexpr int32_t kUiModeDevice = Kppf::CSystemUIInfo::kDeviceSettings;

// The sheet's title at GET_INFO_HEADER.
inline constexpr char16_t kSheetHeaderTitle[] = u"OEM UI Page";

// The start of the debugger lines with the living controls.
inline constexpr char16_t kSheetObjectsTrace[] = u"Sheet objects at ";

class CPropSheet {
 public:
  // The sheet's UI context from the core driver's common-sheet handle and
  // callback, the sheet parameters (borrowed; they outlive the sheet) and
  // `uiMode`. `dataMgr` is the plug-in object's (not owned).
  CPropSheet(HANDLE comPropSheet, PFNCOMPROPSHEET callback, const OEMUIPSPARAM* params, int32_t uiMode,
             Kppf::IDataMgr* dataMgr);
  CPropSheet(const CPropSheet&) = delete;
  CPropSheet& operator=(const CPropSheet&) = delete;
  // Deletes the pages still held (a sheet that never reached DESTROY).
  virtual ~CPropSheet();

  // One stage of the sheet (info->Reason); `param` is the stage's record:
  // the PROPSHEETUI_INFO_HEADER of GET_INFO_HEADER, the SETRESULT_INFO of
  // SET_RESULT. Without `info`, or with a version other than
  // PROPSHEETUI_INFO_VERSION: ERROR_INVALID_PARAMETER and 0, the result
  // untouched. Otherwise the stage's value (0 for a stage not acted on) is
  // returned and becomes info->Result, except at SET_RESULT, whose result
  // is the sheet's (SETRESULT_INFO::Result).
  LONG_PTR Dispatch(PPROPSHEETUI_INFO info, LPARAM param);

  // INIT: CoInitialize, then BuildPages. A later sheet of the same handler
  // (INIT after DESTROY) takes the common sheet, callback and parameters of
  // its own INIT.
  virtual LONG_PTR OnInit(PPROPSHEETUI_INFO info);
  // SET_RESULT: `result` becomes info->Result; then, for CPSUI_OK only, the
  // commit. 0, or E_FAIL when the output bin is ambiguous.
  virtual LONG_PTR OnSetResult(PPROPSHEETUI_INFO info, const SETRESULT_INFO* result);
  // DESTROY: deletes every page, then CoUninitialize (when INIT's
  // CoInitialize succeeded). 0.
  virtual LONG_PTR OnDestroy();
  // One page per tab of the mode's hierarchy (tabs the tab factory makes
  // nothing of are skipped), each added to the common sheet (its Create)
  // and kept in order. 0.
  virtual LONG_PTR BuildPages();

  Kppf::CSystemUIInfo& GetUIInfo() { return *m_uiInfo; }
  Kppf::IDataMgr* GetDataMgr() const { return m_dataMgr; }
  int32_t GetUIMode() const { return m_uiMode; }
  const OEMUIPSPARAM* GetParams() const { return m_uiInfo->GetSheetParams(); }
  size_t GetPageCount() const { return m_pages.size(); }
  CDspBase* GetPage(size_t index) const { return index < m_pages.size() ? m_pages[index].get() : nullptr; }

 protected:
  // The output-bin solve of the commit: the candidates the output-bin
  // handler finds over the main constraint handler and the device-model
  // manager, into `solutions`.
  virtual void SolveOutputBin(Kppf::CFinalSolutionsInfo& solutions);
  // The commit of an applied sheet; 0 or E_FAIL.
  LONG_PTR Commit();
  // The printer of the sheet parameters.
  HANDLE Printer() const { return m_uiInfo->GetPrinter(); }

 private:
  std::unique_ptr<Kppf::CSystemUIInfo> m_uiInfo;
  Kppf::IDataMgr* m_dataMgr;
  int32_t m_uiMode;
  std::vector<std::unique_ptr<CDspBase>> m_pages;
  // Successful CoInitialize calls not yet given back.
  int m_comInits = 0;
};

class CDocumentPropSheet : public CPropSheet {
 public:
  CDocumentPropSheet(HANDLE comPropSheet, PFNCOMPROPSHEET callback, const OEMUIPSPARAM* params,
                     Kppf::IDataMgr* dataMgr)
      : CPropSheet(comPropSheet, callback, params, kUiModeDocument, dataMgr) {}
  // The count goes down when the sheet was not destroyed.
  ~CDocumentPropSheet() override;

  // The count of open sheets up, then as the base.
  LONG_PTR OnInit(PPROPSHEETUI_INFO info) override;
  // The count down, then as the base.
  LONG_PTR OnDestroy() override;

 private:
  // The printer whose "ReferenceCounter" this sheet raised; null when it
  // raised none.
  struct Counter {
    HANDLE printer;
    std::u16string subKey;
  };
  void Increment();
  void Decrement();
  std::unique_ptr<Counter> m_counter;
};

class CDevicePropSheet : public CPropSheet {
 public:
  CDevicePropSheet(HANDLE comPropSheet, PFNCOMPROPSHEET callback, const OEMUIPSPARAM* params,
                   Kppf::IDataMgr* dataMgr)
      : CPropSheet(comPropSheet, callback, params, kUiModeDevice, dataMgr) {}
};

// The per-user sub key and value of the count of open sheets.
inline constexpr char16_t kPrinterBidiKey[] = u"Printer Bidi";
inline constexpr char16_t kReferenceCounterValue[] = u"ReferenceCounter";

}  // namespace sheetui
