// The Unidrv core driver's render plug-in interface: the plug-in object the
// core driver asks a render plug-in for (IPrintOemUni3), the driver helper
// the core driver hands it (IPrintOemDriverUni), the device object that
// carries a PDEV between them (DEVOBJ), the GetInfo and DevMode request
// codes, and the class and interface ids.
//
// The core driver loads the plug-in, asks DllGetClassObject for the factory
// of CLSID_OEMRENDER, makes the object with IID_IPrintOemUni3 and then calls
// it: GetInfo, PublishDriverInterface, DevMode, EnableDriver, DriverDMS,
// EnablePDEV ... DisablePDEV, DisableDriver, Release.
#pragma once

#include "compat/print_core.h"
#include "compat/unknwn.h"
#include "compat/win_types.h"
#include "compat/winddi.h"

// The class id the core driver asks a render plug-in's DllGetClassObject for.
inline constexpr CLSID CLSID_OEMRENDER = {
    0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
// The render plug-in interface of this core driver.
inline constexpr IID IID_IPrintOemUni3 = {
    0x4E4A7747, 0xBC76, 0x4AED, {0xAC, 0xC8, 0xC7, 0x6A, 0xF2, 0x2A, 0xAD, 0x43}};
// The first version of the render plug-in interface, which a plug-in of
// this core driver refuses. The stand-in's own value: nothing here reads
// it but a refusal.
inline constexpr IID IID_IPrintOemUni = {
    0x4E4A7747, 0xBC76, 0x4AED, {0xAC, 0xC8, 0xC7, 0x6A, 0xF2, 0x2A, 0xAD, 0x01}};
// The core driver's helper for a render plug-in.
inline constexpr IID IID_IPrintOemDriverUni = {
    0xD67EBBF1, 0x78BF, 0x11D1, {0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};

// The GetInfo and DevMode modes are those of compat/print_core.h.

// The plug-in's own PDEV, opaque to the core driver.
using PDEVOEM = PVOID;

// The device object the core driver passes with every PDEV call. The core
// driver's PDEV begins with it, so that a drawing function reaches it from
// SURFOBJ::dhpdev.
struct DEVOBJ {
  DWORD dwSize;          // sizeof(DEVOBJ)
  PDEVOEM pdevOEM;       // what the plug-in's EnablePDEV returned; null before
  HANDLE hEngine;        // the engine's handle of the device
  HANDLE hPrinter;       // the printer of the device
  HANDLE hOEM;           // the plug-in's module
  PDEVMODEW pPublicDM;   // the whole DEVMODE: public part, then the core's private part
  PVOID pOEMDM;          // the plug-in's section inside pPublicDM
};
using PDEVOBJ = DEVOBJ*;
static_assert(sizeof(DEVOBJ) == 56 && offsetof(DEVOBJ, pdevOEM) == 8 && offsetof(DEVOBJ, pOEMDM) == 48);

// The core driver's helper for a render plug-in.
struct IPrintOemDriverUni : IUnknown {
  // Sends `cbSize` bytes at `pBuffer` to the spooler as the job's output;
  // `*pdwResult` gets the count taken. S_OK when all were taken, E_FAIL
  // otherwise.
  virtual HRESULT DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD* pdwResult) = 0;

 protected:
  ~IPrintOemDriverUni() = default;
};

// The render plug-in object: IUnknown (slots 0-2) and 27 methods in the
// interface's order, 30 virtual slots in all. A method the plug-in does not
// implement answers E_NOTIMPL. Records this stand-in has no type for are
// passed as PVOID.
struct IPrintOemUni3 : IUnknown {
  // 3. The plug-in's answer for `dwMode` (OEMGI_*) into `cbSize` bytes at
  // `pBuffer`; `*pcbNeeded` gets the size it needs.
  virtual HRESULT GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
  // 4. The plug-in's private DEVMODE section (OEMDM_*).
  virtual HRESULT DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) = 0;
  // 5. Hands out the plug-in's drawing functions.
  virtual HRESULT EnableDriver(DWORD DriverVersion, DWORD cbSize, PDRVENABLEDATA pded) = 0;
  // 6.
  virtual HRESULT DisableDriver() = 0;
  // 7. Builds the plug-in's PDEV for a device and fills (or adjusts) the
  // core driver's GDIINFO and DEVINFO; `pded` is the core driver's own
  // function table; `*pDevOem` gets the plug-in's PDEV.
  virtual HRESULT EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns, HSURF* phsurfPatterns,
                             ULONG cjGdiInfo, GDIINFO* pGdiInfo, ULONG cjDevInfo, DEVINFO* pDevInfo,
                             DRVENABLEDATA* pded, PDEVOEM* pDevOem) = 0;
  // 8.
  virtual HRESULT DisablePDEV(PDEVOBJ pdevobj) = 0;
  // 9. Carries state from the PDEV being replaced to its successor.
  virtual HRESULT ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) = 0;
  // 10. The core driver's object, asked for IPrintCoreHelperUni and
  // IPrintOemDriverUni.
  virtual HRESULT PublishDriverInterface(IUnknown* pIUnknown) = 0;
  // 11. S_OK when the plug-in implements the method `pMethodName`.
  virtual HRESULT GetImplementedMethod(PSTR pMethodName) = 0;
  // 12. The HOOK_* flags of the drawing calls the plug-in takes over (a
  // DWORD into `pBuffer`).
  virtual HRESULT DriverDMS(PVOID pDevObj, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
  // 13.
  virtual HRESULT CommandCallback(PDEVOBJ pdevobj, DWORD dwCallbackID, DWORD dwCount, PDWORD pdwParams,
                                  INT* piResult) = 0;
  // 14.
  virtual HRESULT ImageProcessing(PDEVOBJ pdevobj, PBYTE pSrcBitmap, PVOID pBitmapInfoHeader, PBYTE pColorTable,
                                  DWORD dwCallbackID, PVOID pIPParams, PBYTE* ppbResult) = 0;
  // 15. The core driver's output on its way to the spooler.
  virtual HRESULT FilterGraphics(PDEVOBJ pdevobj, PBYTE pBuf, DWORD dwLen) = 0;
  // 16-25.
  virtual HRESULT Compression(PDEVOBJ pdevobj, PBYTE pInBuf, PBYTE pOutBuf, DWORD dwInLen, DWORD dwOutLen,
                              INT* piResult) = 0;
  virtual HRESULT HalftonePattern(PDEVOBJ pdevobj, PBYTE pHTPattern, DWORD dwHTPatternX, DWORD dwHTPatternY,
                                  DWORD dwHTNumPatterns, DWORD dwCallbackID, PBYTE pResource,
                                  DWORD dwResourceSize) = 0;
  virtual HRESULT MemoryUsage(PDEVOBJ pdevobj, PVOID pMemoryUsage) = 0;
  virtual HRESULT DownloadFontHeader(PDEVOBJ pdevobj, PVOID pUFObj, DWORD* pdwResult) = 0;
  virtual HRESULT DownloadCharGlyph(PDEVOBJ pdevobj, PVOID pUFObj, HGLYPH hGlyph, PDWORD pdwWidth,
                                    DWORD* pdwResult) = 0;
  virtual HRESULT TTDownloadMethod(PDEVOBJ pdevobj, PVOID pUFObj, DWORD* pdwResult) = 0;
  virtual HRESULT OutputCharStr(PDEVOBJ pdevobj, PVOID pUFObj, DWORD dwType, DWORD dwCount, PVOID pGlyph) = 0;
  virtual HRESULT SendFontCmd(PDEVOBJ pdevobj, PVOID pUFObj, PVOID pFInv) = 0;
  virtual HRESULT TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                  RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                  MIX mix) = 0;
  virtual HRESULT TTYGetInfo(PDEVOBJ pdevobj, DWORD dwInfoIndex, PVOID pOutputBuf, DWORD dwSize,
                             DWORD* pcbcNeeded) = 0;
  // 26, 27. Methods a render plug-in of this project leaves to the core
  // driver; the stand-in core driver never calls them.
  virtual HRESULT ReservedMethod26() = 0;
  virtual HRESULT ReservedMethod27() = 0;
  // 28. Adjusts the core driver's page sizes (`dwAdjustType` 8: the
  // printable area, four LONGs; 16: the paper size) and sets
  // `*pbAdjustmentDone` when it changed them.
  virtual HRESULT GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD dwAdjustType, PVOID pBuf, DWORD cbBuffer,
                                    BOOL* pbAdjustmentDone) = 0;
  // 29. As 26 and 27.
  virtual HRESULT ReservedMethod29() = 0;

 protected:
  ~IPrintOemUni3() = default;
};
