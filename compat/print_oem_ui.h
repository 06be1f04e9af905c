// The core drivers' user-interface plug-in interface (Unidrv and PostScript
// alike): the plug-in object the core driver asks a UI plug-in for
// (IPrintOemUI2), the records it passes with the sheet, capability, event
// and job-attribute calls, their codes, and the class and interface ids.
//
// The core driver loads the plug-in, asks DllGetClassObject for the factory
// of CLSID_OEMUI, makes the object with IID_IPrintOemUI2 and then calls it:
// GetInfo, PublishDriverInterface (once with its helper, once with its core
// UI, until the plug-in answers E_FAIL), DevMode, and the sheet, capability,
// printer-event, job and document calls as the application asks; Release.
// The GetInfo and DevMode modes and OEMDMPARAM are compat/print_core.h's.
#pragma once

#include "compat/compstui.h"
#include "compat/devmode.h"
#include "compat/oleauto.h"
#include "compat/print_core.h"
#include "compat/unknwn.h"
#include "compat/win_types.h"

// The class id the core drivers ask a UI plug-in's DllGetClassObject for.
inline constexpr CLSID CLSID_OEMUI = {0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
// The class id the print system asks for a plug-in's PrintTicket provider.
inline constexpr CLSID CLSID_OEMPTPROVIDER = {
    0x91723892, 0x45D2, 0x48E2, {0x9E, 0xC9, 0x56, 0x23, 0x79, 0xDA, 0xF9, 0x92}};
// The first and second versions of the UI plug-in interface; the object
// answers both with the same table.
inline constexpr IID IID_IPrintOemUI = {0xC6A7A9D0, 0x774C, 0x11D1, {0x94, 0x7F, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
inline constexpr IID IID_IPrintOemUI2 = {
    0x292515F9, 0xB54B, 0x489B, {0x92, 0x75, 0xBA, 0xB5, 0x68, 0x21, 0x39, 0x5E}};
// The PrintTicket provider interface.
inline constexpr IID IID_IPrintOemPrintTicketProvider = {
    0xBCF5E011, 0xF60A, 0x49FF, {0xAB, 0x2F, 0xE0, 0x6F, 0x4A, 0xBD, 0xF2, 0x81}};

// OEMUIPSPARAM::dwFlags and OEMCUIPPARAM::dwFlags: the user may not change
// the settings (document sheets: DM_NOPERMISSION; device sheets:
// DPS_NOPERMISSION), the sheet edits the user's default.
constexpr DWORD DM_NOPERMISSION = 0x20;
constexpr DWORD DM_USER_DEFAULT = 0x40;
constexpr DWORD DPS_NOPERMISSION = 0x1;

// CommonUIProp modes.
constexpr DWORD OEMCUIP_DOCPROP = 1;  // the document (printing preferences) tree
constexpr DWORD OEMCUIP_PRNPROP = 2;  // the printer properties tree

// The parameters of the sheet calls (PROPSHEETUI_INFO::lParamInit).
struct OEMUIPSPARAM {
  DWORD cbSize;          // sizeof(OEMUIPSPARAM)
  POEMUIOBJ poemuiobj;   // the core driver's UI object (core-UI calls)
  HANDLE hPrinter;       // the printer of the sheet
  PWSTR pPrinterName;    // its name
  HANDLE hModule;        // the plug-in's module
  HANDLE hOEMHeap;       // a heap the core driver frees with the sheet
  PDEVMODEW pPublicDM;   // the DEVMODE the sheet edits (document sheets)
  PVOID pOEMDM;          // the plug-in's section of it
  PVOID pOEMUserData;    // the plug-in's own, kept for it
  DWORD dwFlags;         // DM_NOPERMISSION, DM_USER_DEFAULT, DPS_NOPERMISSION
  PVOID pOemEntry;       // the core driver's record of the plug-in
};
using POEMUIPSPARAM = OEMUIPSPARAM*;

// The parameters of CommonUIProp: the core driver's tree items and the
// plug-in's, which it may add.
struct OEMCUIPPARAM {
  DWORD cbSize;          // sizeof(OEMCUIPPARAM)
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  PWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;
  DWORD dwFlags;
  POPTITEM pDrvOptItems;  // the core driver's items
  DWORD cDrvOptItems;
  POPTITEM pOEMOptItems;  // the plug-in's items (null: the count is asked for)
  DWORD cOEMOptItems;
  PVOID pOEMUserData;
  PVOID OEMCUIPCallback;  // called by the tree when a plug-in item changes
};
using POEMCUIPPARAM = OEMCUIPPARAM*;

// The attributes of a job that QueryJobAttributes may change: pages per
// side, borders, page order and copies, each as the job asks and as the
// driver does them itself.
struct ATTRIBUTE_INFO {
  DWORD dwJobNumberOfPagesPerSide;
  DWORD dwDrvNumberOfPagesPerSide;
  DWORD dwNupBorderFlags;
  DWORD dwJobPageOrderFlags;
  DWORD dwDrvPageOrderFlags;
  DWORD dwJobNumberOfCopies;
  DWORD dwDrvNumberOfCopies;  // the copies the driver makes (1: the spooler repeats the job)
};
using PATTRIBUTE_INFO = ATTRIBUTE_INFO*;

// Answers of the PrintTicket provider: a schema version it does not serve;
// a ticket that holds no conflict.
constexpr HRESULT E_VERSION_NOT_SUPPORTED = static_cast<HRESULT>(0x80040001u);
constexpr HRESULT S_NO_CONFLICT = static_cast<HRESULT>(0x00040001u);

// The PrintTicket provider of a plug-in (Unidrv core only): the versions of
// the PrintTicket schema it serves, its private namespaces, and its part of
// the conversions between PrintTickets and DEVMODEs. The core driver makes
// the provider (DllGetClassObject(CLSID_OEMPTPROVIDER)), calls
// GetSupportedVersions, BindPrinter, PublishPrintTicketHelperInterface and
// QueryDeviceDefaultNamespace, then the conversions as it makes DEVMODEs,
// PrintTickets and PrintCapabilities: it does its own part first and hands
// the plug-in the result to finish. The documents are DOM documents
// (compat/msxml.h, IXMLDOMDocument2) passed as IUnknown; arrays and texts
// handed out are the core driver's to free (CoTaskMemFree, SysFreeString).
struct IPrintOemPrintTicketProvider : IUnknown {
  // 3. The schema versions it serves, in a CoTaskMemAlloc'ed array, and
  // their count.
  virtual HRESULT GetSupportedVersions(HANDLE hPrinter, INT* ppVersions[], INT* cVersions) = 0;
  // 4. Binds the provider to the printer for schema `version`: its options
  // (a DWORD at `pOptions`) and its private namespace URIs in a
  // CoTaskMemAlloc'ed array of `*cNamespaces` BSTRs.
  virtual HRESULT BindPrinter(HANDLE hPrinter, INT version, PVOID pOptions, INT* cNamespaces,
                              BSTR** ppNamespaces) = 0;
  // 5. The core driver's helper (IPrintCoreHelperUni or IPrintCoreHelperPS
  // through QueryInterface).
  virtual HRESULT PublishPrintTicketHelperInterface(IUnknown* pHelper) = 0;
  // 6. The namespace the provider's device features are written in, as a
  // new BSTR.
  virtual HRESULT QueryDeviceDefaultNamespace(BSTR* pbstrNamespaceUri) = 0;
  // 7. The DEVMODE (public part, `cbDevmode` bytes in all, and the core's
  // private part) the core driver made from `pPrintTicket`, to finish.
  virtual HRESULT ConvertPrintTicketToDevMode(IUnknown* pPrintTicket, ULONG cbDevmode, PDEVMODEW pDevmode,
                                              ULONG cbDrvPrivateSize, PVOID pPrivateDevmode) = 0;
  // 8. The PrintTicket the core driver made from the DEVMODE, to finish.
  virtual HRESULT ConvertDevModeToPrintTicket(ULONG cbDevmode, PDEVMODEW pDevmode, ULONG cbDrvPrivateSize,
                                              PVOID pPrivateDevmode, IUnknown* pPrintTicket) = 0;
  // 9. The PrintCapabilities the core driver made (for `pPrintTicket`, which
  // may be null), to finish.
  virtual HRESULT CompletePrintCapabilities(IUnknown* pPrintTicket, IUnknown* pCapabilities) = 0;
  // 10. Expands the intent options of a ticket in place.
  virtual HRESULT ExpandIntentOptions(IUnknown* pPrintTicket) = 0;
  // 11. Checks a ticket: S_NO_CONFLICT, or a code that it was changed to
  // resolve conflicts.
  virtual HRESULT ValidatePrintTicket(IUnknown* pBaseTicket) = 0;

 protected:
  ~IPrintOemPrintTicketProvider() = default;
};

// DeviceCapabilities codes.
constexpr WORD DC_PAPERS = 2;
constexpr WORD DC_PAPERSIZE = 3;
constexpr WORD DC_MINEXTENT = 4;
constexpr WORD DC_MAXEXTENT = 5;
constexpr WORD DC_BINS = 6;
constexpr WORD DC_DUPLEX = 7;
constexpr WORD DC_BINNAMES = 12;
constexpr WORD DC_ENUMRESOLUTIONS = 13;
constexpr WORD DC_TRUETYPE = 15;
constexpr WORD DC_PAPERNAMES = 16;
constexpr WORD DC_ORIENTATION = 17;
constexpr WORD DC_COLLATE = 22;
constexpr WORD DC_STAPLE = 30;
constexpr WORD DC_COLORDEVICE = 32;
constexpr WORD DC_NUP = 33;

// DC_TRUETYPE bits.
constexpr DWORD DCTT_BITMAP = 0x1;
constexpr DWORD DCTT_DOWNLOAD = 0x2;
constexpr DWORD DCTT_SUBDEV = 0x4;
constexpr DWORD DCTT_DOWNLOAD_OUTLINE = 0x8;

// IPrintOemUI2::DeviceCapabilities: the plug-in's output replaces the core
// driver's (a success code).
constexpr HRESULT S_DEVCAP_OUTPUT_FULL_REPLACEMENT = static_cast<HRESULT>(0x0004DC01L);

// PrinterEvent events.
constexpr INT PRINTER_EVENT_CONFIGURATION_CHANGE = 0;
constexpr INT PRINTER_EVENT_ADD_CONNECTION = 1;
constexpr INT PRINTER_EVENT_DELETE_CONNECTION = 2;
constexpr INT PRINTER_EVENT_INITIALIZE = 3;
constexpr INT PRINTER_EVENT_DELETE = 4;
constexpr INT PRINTER_EVENT_CACHE_REFRESH = 5;
constexpr INT PRINTER_EVENT_CACHE_DELETE = 6;

// The UI plug-in object: IUnknown (slots 0-2) and 17 methods in the
// interface's order, 20 virtual slots in all. A method the plug-in does not
// implement answers E_NOTIMPL.
struct IPrintOemUI2 : IUnknown {
  // 3. The plug-in's answer for `dwMode` (OEMGI_*) into `cbSize` bytes at
  // `pBuffer`; `*pcbNeeded` gets the size it needs.
  virtual HRESULT GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
  // 4. The plug-in's private DEVMODE section (OEMDM_*).
  virtual HRESULT DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) = 0;
  // 5. One of the core driver's objects (its helper, its core UI); called
  // again with the next until the plug-in answers a failure.
  virtual HRESULT PublishDriverInterface(IUnknown* pIUnknown) = 0;
  // 6. The plug-in's items of the core driver's tree (OEMCUIP_*).
  virtual HRESULT CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) = 0;
  // 7, 8. The sheet calls of the document and the printer sheets, one per
  // stage (PROPSHEETUI_INFO::Reason); lParamInit is an OEMUIPSPARAM.
  virtual HRESULT DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) = 0;
  virtual HRESULT DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) = 0;
  // 9.
  virtual HRESULT DevQueryPrintEx(POEMUIOBJ poemuiobj, PVOID pDQPInfo, PDEVMODEW pPublicDM, PVOID pOEMDM) = 0;
  // 10. The answer to DeviceCapabilities(`wCapability`, DC_*) into
  // `pOutput`; `*dwResult` is the count (or value) the caller gets.
  virtual HRESULT DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE hPrinter, PWSTR pDeviceName, WORD wCapability,
                                     PVOID pOutput, PDEVMODEW pPublicDM, PVOID pOEMDM, DWORD dwOld,
                                     DWORD* dwResult) = 0;
  // 11.
  virtual HRESULT UpgradePrinter(DWORD dwLevel, PBYTE pDriverUpgradeInfo) = 0;
  // 12. A printer of this driver was initialised, connected, deleted ...
  // (PRINTER_EVENT_*).
  virtual HRESULT PrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags, LPARAM lParam) = 0;
  // 13-16.
  virtual HRESULT DriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam) = 0;
  virtual HRESULT QueryColorProfile(HANDLE hPrinter, POEMUIOBJ poemuiobj, PDEVMODEW pPublicDM, PVOID pOEMDM,
                                    ULONG ulQueryMode, PVOID pvProfileData, ULONG* pcbProfileData,
                                    ULONG* pflProfileData) = 0;
  virtual HRESULT FontInstallerDlgProc(HWND hWnd, UINT usMsg, WPARAM wParam, LPARAM lParam) = 0;
  virtual HRESULT UpdateExternalFonts(HANDLE hPrinter, HANDLE hHeap, PWSTR pwstrCartridges) = 0;
  // 17. The job's attributes (`lpAttributeInfo`, an ATTRIBUTE_INFO) that the
  // plug-in does itself, for a job with `pDevmode`.
  virtual HRESULT QueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevmode, DWORD dwLevel,
                                     LPBYTE lpAttributeInfo) = 0;
  // 18. S_OK: the core driver shows none of its own standard pages.
  virtual HRESULT HideStandardUI(DWORD dwMode) = 0;
  // 19. A document event (escape `iEsc`) of a DC of the printer;
  // `*piResult` the answer the application gets.
  virtual HRESULT DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                PVOID pvOut, INT* piResult) = 0;

 protected:
  ~IPrintOemUI2() = default;
};
