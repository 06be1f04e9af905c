// IOemUI: the one object through which both core drivers (PostScript and
// Unidrv) drive the UI plug-in (IPrintOemUI2). It owns, for its lifetime,
// what one use of the driver needs: the device-model manager, the DEVMODE
// handler, the layout, constraint and resource handlers, the data manager
// the pages and controls use, the property-sheet handler and the
// device-capabilities handler. Most members are made at the first call
// that needs them, and a model loaded once is reused by the later calls.
//
// PublishDriverInterface comes first; one object is used from one thread
// at a time. Only DevMode takes a lock: the process-wide DEVMODE lock.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "compat/print_core.h"
#include "compat/print_oem_ui.h"
#include "framework/manager/device_model_mgr.h"
#include "ui/entry/data_mgr.h"

namespace Kppf {
class CDevmodeHandler;
class CDeviceDescription_PlugIn;
class ICstHandler;
class IResourceHandler;
}  // namespace Kppf

namespace sheetui {

class CDevCaps_Handler;
class CPropSheet;
class ILayoutHandler;

class IOemUI final : public IPrintOemUI2 {
 public:
  // One reference, every member empty; counted as a live object of the
  // module.
  IOemUI();

  // IUnknown, IID_IPrintOemUI and IID_IPrintOemUI2.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  // At 0 frees the members in this order: core helper, core UI, sheet
  // handler, DEVMODE handler, layout handler, constraint handler, resource
  // handler, capabilities handler; then the data manager and the
  // device-model manager.
  ULONG Release() override;

  // OEMGI_GETSIGNATURE "KPPF", OEMGI_GETVERSION the private section's
  // version (GetPluginVersion), OEMGI_GETREQUESTEDHELPERINTERFACES 1, as one
  // DWORD each; *pcbNeeded is 4. OEMGI_GETPUBLISHERINFO: needed 0,
  // ERROR_NOT_SUPPORTED; another mode or a null pcbNeeded:
  // ERROR_INVALID_PARAMETER; fewer than 4 bytes or no buffer:
  // ERROR_INSUFFICIENT_BUFFER; each with E_FAIL.
  HRESULT GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override;
  // Under the DEVMODE lock: the section's size; the stored default (or,
  // only without one, a default built from the loaded model); convert;
  // merge, then the public DEVMODE brought into agreement with the merged
  // section. 0 for another mode; E_FAIL without a parameter block or when
  // the DEVMODE handler cannot be made.
  HRESULT DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) override;
  // The first call that offers a core helper (PostScript asked first, then
  // Unidrv) gives it, sets the process-wide core-driver kind and S_OK; a
  // later call (or one that offers no helper) gives the core UI, S_OK; any
  // further call, or one that offers neither, E_FAIL.
  HRESULT PublishDriverInterface(IUnknown* pIUnknown) override;
  // OEMCUIP_DOCPROP and OEMCUIP_PRNPROP add no item to the core driver's
  // tree (a count request is answered 0); S_OK. Another mode or no
  // parameters: ERROR_INVALID_PARAMETER, E_FAIL.
  HRESULT CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) override;
  // The first sheet call of either kind loads the model from its
  // OEMUIPSPARAM and makes the sheet handler of its kind (document:
  // with the public DEVMODE; device: with the core UI), which serves every
  // later call of both kinds: the answer is the value of the stage
  // (CPropSheet::Dispatch). A failed load: S_OK, nothing done. No sheet
  // information or parameters: ERROR_INVALID_PARAMETER, E_FAIL.
  HRESULT DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) override;
  HRESULT DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) override;
  HRESULT DevQueryPrintEx(POEMUIOBJ poemuiobj, PVOID pDQPInfo, PDEVMODEW pPublicDM, PVOID pOEMDM) override;
  // DC_PAPERS, DC_PAPERSIZE, DC_DUPLEX, DC_PAPERNAMES, DC_COLLATE, DC_STAPLE
  // (and under Unidrv also DC_MINEXTENT, DC_MAXEXTENT, DC_BINS,
  // DC_BINNAMES, DC_ENUMRESOLUTIONS, DC_TRUETYPE, DC_ORIENTATION,
  // DC_COLORDEVICE, DC_NUP) for a private section of this release inside
  // the public DEVMODE: the capabilities handler's answer, from its cache,
  // else computed on the loaded model. E_NOTIMPL otherwise.
  HRESULT DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE hPrinter, PWSTR pDeviceName, WORD wCapability,
                             PVOID pOutput, PDEVMODEW pPublicDM, PVOID pOEMDM, DWORD dwOld, DWORD* dwResult) override;
  HRESULT UpgradePrinter(DWORD dwLevel, PBYTE pDriverUpgradeInfo) override;
  // PRINTER_EVENT_DELETE and _DELETE_CONNECTION delete the printer's
  // per-user settings; PRINTER_EVENT_INITIALIZE writes "UserEntrySubPath",
  // refreshes the stored default section, loads the model, builds the
  // font-substitution table (Unidrv) and stores the customised-driver flag
  // (PostScript: with the customised defaults of the core's features).
  // S_OK for these, also when the printer cannot be opened; E_NOTIMPL for
  // the other events.
  HRESULT PrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags, LPARAM lParam) override;
  HRESULT DriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam) override;
  HRESULT QueryColorProfile(HANDLE hPrinter, POEMUIOBJ poemuiobj, PDEVMODEW pPublicDM, PVOID pOEMDM,
                            ULONG ulQueryMode, PVOID pvProfileData, ULONG* pcbProfileData,
                            ULONG* pflProfileData) override;
  HRESULT FontInstallerDlgProc(HWND hWnd, UINT usMsg, WPARAM wParam, LPARAM lParam) override;
  HRESULT UpdateExternalFonts(HANDLE hPrinter, HANDLE hHeap, PWSTR pwstrCartridges) override;
  // PostScript only (E_NOTIMPL under Unidrv): the model is loaded from the
  // job's DEVMODE and the private section of the printer's stored DEVMODE;
  // with "Collate" on and "DeviceCollate" "False" or "ElectronicSort"
  // "Off" the driver's copies (ATTRIBUTE_INFO::dwDrvNumberOfCopies) become
  // 1. E_NOTIMPL when "Collate" cannot be read. A stored DEVMODE whose core
  // part or section reaches past dmSize + dmDriverExtra: S_OK, nothing
  // read or changed.
  HRESULT QueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevmode, DWORD dwLevel, LPBYTE lpAttributeInfo) override;
  // S_OK for every mode: the core driver's standard pages are hidden.
  HRESULT HideStandardUI(DWORD dwMode) override;
  // With `piResult`: the document-event dispatcher's answer (core kind 1
  // under PostScript, 3 under Unidrv). Always S_OK.
  HRESULT DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut,
                        INT* piResult) override;

  // What the object holds, for tests and the host.
  IPrintCoreHelper* coreHelper() const { return coreHelper_; }
  IPrintCoreUI2* coreUI() const { return coreUI_; }
  bool postScript() const { return postScript_; }
  CPropSheet* sheetHandler() const { return sheet_.get(); }
  Kppf::CDevmodeHandler* devmodeHandler() const { return devmodeHandler_.get(); }
  CDevCaps_Handler* capabilitiesHandler() const { return devCaps_.get(); }
  ILayoutHandler* layoutHandler() const { return layout_.get(); }
  Kppf::CDeviceModelMgr& modelManager() { return model_; }
  CDataMgr& dataManager() { return dataMgr_; }
  // How often the model was loaded (LoadModel).
  int modelLoads() const { return modelLoads_; }
  // Called with each member's name as the last Release frees it.
  void SetReleaseObserver(std::function<void(std::string_view)> observer) { releaseObserver_ = std::move(observer); }

 private:
  ~IOemUI();

  void EnsureDeviceDescription(HANDLE printer);
  HRESULT LoadModel(Kppf::PluginDevmodeHeader* section);
  void EnsureHandlers();
  HRESULT PropertySheets(PPROPSHEETUI_INFO info, LPARAM param, bool document);
  HRESULT AnswerDeviceCapability(HANDLE printer, WORD capability, PVOID output, PDEVMODEW publicDevmode,
                                 PVOID section, DWORD old, DWORD* result);
  HRESULT QueryCollateAttributes(ATTRIBUTE_INFO* attributes);
  // The DEVMODE handler, made for `printer` when none is held (under the
  // DEVMODE lock); null when it cannot be made.
  Kppf::CDevmodeHandler* DevmodeHandlerFor(HANDLE printer);
  void Released(std::string_view member);

  std::atomic<LONG> references_{1};
  IPrintCoreHelper* coreHelper_ = nullptr;  // one reference (PostScript or Unidrv)
  IPrintCoreHelperPS* helperPS_ = nullptr;  // the same object, when PostScript
  IPrintCoreHelperUni* helperUni_ = nullptr;  // the same object, when Unidrv
  IPrintCoreUI2* coreUI_ = nullptr;  // one reference
  std::unique_ptr<CPropSheet> sheet_;
  Kppf::CDeviceModelMgr model_;
  std::unique_ptr<Kppf::CDevmodeHandler> devmodeHandler_;
  Kppf::CDeviceDescription_PlugIn* description_ = nullptr;  // process-wide, borrowed
  std::unique_ptr<ILayoutHandler> layout_;
  std::unique_ptr<Kppf::ICstHandler> cstHandler_;
  std::unique_ptr<Kppf::IResourceHandler> resources_;
  CDataMgr dataMgr_;
  bool postScript_ = false;
  std::unique_ptr<CDevCaps_Handler> devCaps_;
  // What the model borrows from the last QueryJobAttributes: the printer's
  // stored DEVMODE (PRINTER_INFO_2) and a copy of the job's DEVMODE, kept
  // until the next one replaces them.
  std::vector<BYTE> jobPrinterInfo_;
  std::vector<BYTE> jobDevmode_;
  int modelLoads_ = 0;
  std::function<void(std::string_view)> releaseObserver_;
};

}  // namespace sheetui
