// The render plug-in object the core driver works with (COemUni3, the
// IPrintOemUni3 interface) and the class factory that makes it.
//
// The core driver makes the object, publishes its helpers to it, asks for
// the private DEVMODE section (DevMode), takes the hook table
// (EnableDriver) and the hooked calls (DriverDMS), and then builds, resets
// and frees one PDEV per DC. Every method the plug-in leaves to the core
// driver answers E_NOTIMPL.
#pragma once

#include <atomic>
#include <memory>

#include "compat/print_core.h"
#include "compat/print_oem.h"
#include "compat/unknwn.h"
#include "render/entry/render_pdev.h"

namespace Kppf {
class CDevmodeHandler;
class CDeviceDescription_PlugIn;
}  // namespace Kppf

namespace render {

// The hook flags DriverDMS answers: for every host, and for the host
// IsSpecialHostProcess recognises (also PLGBLT, LINETO, TRANSPARENTBLT,
// ALPHABLEND and GRADIENTFILL).
inline constexpr DWORD kRenderHookFlags = 0x24EB;
inline constexpr DWORD kRenderHookFlagsExtended = 0x3A5EF;

class COemUni3Factory final : public IClassFactory {
 public:
  COemUni3Factory() = default;

  // IUnknown and IClassFactory; any other id: E_NOINTERFACE, *object null.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  // Frees the factory at 0.
  ULONG Release() override;
  // A new COemUni3 queried for `iid`: E_POINTER for a null `object`,
  // CLASS_E_NOAGGREGATION for an outer object, E_OUTOFMEMORY.
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  // Counts a lock of the module (DllCanUnloadNow) up or down.
  HRESULT LockServer(BOOL lock) override;

 private:
  ~COemUni3Factory() = default;
  std::atomic<LONG> references_{1};
};

class COemUni3 final : public IPrintOemUni3 {
 public:
  // One reference; counted as a live object of the module.
  COemUni3();

  // IUnknown and IID_IPrintOemUni3; any other id (IID_IPrintOemUni among
  // them): E_NOINTERFACE, *object null.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  // At 0: releases the helpers, destroys the DEVMODE handler and the
  // object.
  ULONG Release() override;

  // OEMGI_GETSIGNATURE "KPPF", OEMGI_GETVERSION the private section's
  // version, OEMGI_GETREQUESTEDHELPERINTERFACES 1, as one DWORD each;
  // *pcbNeeded is 4. OEMGI_GETPUBLISHERINFO: needed 0,
  // ERROR_NOT_SUPPORTED; another mode or a null pcbNeeded:
  // ERROR_INVALID_PARAMETER; fewer than 4 bytes or no buffer:
  // ERROR_INSUFFICIENT_BUFFER; each with E_FAIL.
  HRESULT GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override;
  // The private section through the printer's DEVMODE handler: its size,
  // the stored default (else one built from a temporary model), convert,
  // and merge (the merge's result OR the emulation's). 0 for another mode,
  // and when the handler cannot be made. E_FAIL without a parameter block.
  HRESULT DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) override;
  // RenderHookTableExtended for the special host, RenderHookTable for every
  // other; driver version 0x10000. E_POINTER without a DRVENABLEDATA.
  HRESULT EnableDriver(DWORD DriverVersion, DWORD cbSize, PDRVENABLEDATA pded) override;
  // Frees the common glyph set and releases the driver helper.
  HRESULT DisableDriver() override;
  // E_FAIL when no PDEV could be built; the COemPdev in *pDevOem
  // otherwise.
  HRESULT EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns, HSURF* phsurfPatterns, ULONG cjGdiInfo,
                     GDIINFO* pGdiInfo, ULONG cjDevInfo, DEVINFO* pDevInfo, DRVENABLEDATA* pded,
                     PDEVOEM* pDevOem) override;
  HRESULT DisablePDEV(PDEVOBJ pdevobj) override;
  HRESULT ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) override;
  // Takes the core helper (the render id of IPrintCoreHelperUni) and the
  // driver helper from the core driver's object, each once; answers the
  // driver helper's query (S_OK once held).
  HRESULT PublishDriverInterface(IUnknown* pIUnknown) override;
  // S_FALSE for every method.
  HRESULT GetImplementedMethod(PSTR pMethodName) override;
  // The hook flags in a DWORD at pBuffer: kRenderHookFlagsExtended for the
  // special host; else kRenderHookFlags, with the "TransparentProcessMethod"
  // of the PDEV's model ("Type1" HOOK_ALPHABLEND, "Type2" both, "Type3"
  // HOOK_TRANSPARENTBLT). E_NOTIMPL, needed 4, for fewer than 4 bytes.
  HRESULT DriverDMS(PVOID pDevObj, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override;
  // *piResult 0, S_OK.
  HRESULT CommandCallback(PDEVOBJ pdevobj, DWORD dwCallbackID, DWORD dwCount, PDWORD pdwParams,
                          INT* piResult) override;
  HRESULT ImageProcessing(PDEVOBJ pdevobj, PBYTE pSrcBitmap, PVOID pBitmapInfoHeader, PBYTE pColorTable,
                          DWORD dwCallbackID, PVOID pIPParams, PBYTE* ppbResult) override;
  // The bytes as they are to the driver helper's DrvWriteSpoolBuf; S_OK
  // when all were taken, else S_FALSE.
  HRESULT FilterGraphics(PDEVOBJ pdevobj, PBYTE pBuf, DWORD dwLen) override;
  HRESULT Compression(PDEVOBJ pdevobj, PBYTE pInBuf, PBYTE pOutBuf, DWORD dwInLen, DWORD dwOutLen,
                      INT* piResult) override;
  HRESULT HalftonePattern(PDEVOBJ pdevobj, PBYTE pHTPattern, DWORD dwHTPatternX, DWORD dwHTPatternY,
                          DWORD dwHTNumPatterns, DWORD dwCallbackID, PBYTE pResource, DWORD dwResourceSize) override;
  HRESULT MemoryUsage(PDEVOBJ pdevobj, PVOID pMemoryUsage) override;
  HRESULT DownloadFontHeader(PDEVOBJ pdevobj, PVOID pUFObj, DWORD* pdwResult) override;
  HRESULT DownloadCharGlyph(PDEVOBJ pdevobj, PVOID pUFObj, HGLYPH hGlyph, PDWORD pdwWidth, DWORD* pdwResult) override;
  HRESULT TTDownloadMethod(PDEVOBJ pdevobj, PVOID pUFObj, DWORD* pdwResult) override;
  HRESULT OutputCharStr(PDEVOBJ pdevobj, PVOID pUFObj, DWORD dwType, DWORD dwCount, PVOID pGlyph) override;
  HRESULT SendFontCmd(PDEVOBJ pdevobj, PVOID pUFObj, PVOID pFInv) override;
  HRESULT TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                          BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) override;
  HRESULT TTYGetInfo(PDEVOBJ pdevobj, DWORD dwInfoIndex, PVOID pOutputBuf, DWORD dwSize, DWORD* pcbcNeeded) override;
  HRESULT ReservedMethod26() override;
  HRESULT ReservedMethod27() override;
  // Type 8 (four LONGs; the third and fourth are the printable width and
  // height) and type 16 (two LONGs: the paper width and height) in device
  // pixels; *pbAdjustmentDone 1 when a value changed. The sizes are
  // computed once (GetSurfaceSize) and kept until the next EnablePDEV.
  // S_FALSE for another type, a missing argument or a buffer too small for
  // its type; S_OK otherwise, also when the sizes cannot be computed.
  HRESULT GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD dwAdjustType, PVOID pBuf, DWORD cbBuffer,
                            BOOL* pbAdjustmentDone) override;
  HRESULT ReservedMethod29() override;

  // What the object holds, for tests.
  IPrintCoreHelperUni* coreHelper() const { return coreHelper_; }
  IPrintOemDriverUni* driverHelper() const { return driverHelper_; }
  const PdevSizeCache& sizeCache() const { return sizeCache_; }

 private:
  ~COemUni3();

  // The DEVMODE handler for `printer`, made on first need.
  Kppf::CDevmodeHandler* Handler(HANDLE printer);
  HRESULT BuildDefaultSection(POEMDMPARAM params);

  Kppf::CDeviceDescription_PlugIn* description_ = nullptr;  // process-wide
  std::atomic<LONG> references_{1};
  IPrintOemDriverUni* driverHelper_ = nullptr;
  std::unique_ptr<Kppf::CDevmodeHandler> devmodeHandler_;
  IPrintCoreHelperUni* coreHelper_ = nullptr;
  PdevSizeCache sizeCache_{};
};

}  // namespace render
