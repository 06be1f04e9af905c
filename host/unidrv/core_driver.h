// The stand-in Unidrv core driver: it runs a render plug-in the way the
// core driver does, one step per call, so that a test (or `kphost plugin`)
// can look between the steps:
//
//   Load          the plug-in file from the driver directory (the loader
//                 runs its DllMain), DllGetClassObject and DllCanUnloadNow
//   CreatePlugin  DllGetClassObject(CLSID_OEMRENDER, IClassFactory), then
//                 CreateInstance(IPrintOemUni3)
//   QueryInfo     GetInfo: signature, version, requested helpers
//   Publish       PublishDriverInterface with the core driver's object: its
//                 QueryInterface answers the core helper (StandInCoreHelperUni)
//                 and IPrintOemDriverUni, whose DrvWriteSpoolBuf writes to the
//                 spool job of the open document
//   BuildDevmode  DevMode(OEMDM_SIZE) and DevMode(OEMDM_DEFAULT) into a
//                 DEVMODE of the core helper with room for the section (the
//                 input is the core helper's default DEVMODE without one);
//                 ConvertDevmode and MergeDevmode on request
//   EnableDriver  the hook table, indexed by function index
//   QueryHooks    DriverDMS: the drawing calls the plug-in takes over, for
//                 a device object without the plug-in's PDEV, or once
//                 EnablePdev made one, for that PDEV
//   EnablePdev    a core PDEV that begins with a DEVOBJ; zeroed GDIINFO and
//                 DEVINFO; the plug-in's PDEV goes into DEVOBJ::pdevOEM; the
//                 device SURFOBJ (dhpdev = the core PDEV, size from GDIINFO)
//   StartDoc, StartPage, drawing calls, SendPage, EndDoc; ResetPdev
//   Teardown      DisablePDEV, DisableDriver, Release, DllCanUnloadNow,
//                 FreeLibrary (the loader runs DllMain for the detach)
//
// Drawing calls go to the plug-in only when DriverDMS hooked them and its
// table has the function; the others go to the engine's own functions
// (EngBitBlt ..., compat/winddi.h), or, for those the engine draws without
// a function a driver could call (text, paths), to the engine directly.
// Every routing is kept (Routes()).
//
// Each step appends what it did and what the plug-in answered to Steps().
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/print_oem.h"
#include "host/standin/core_helper.h"

namespace kphost {

// What a drawing call did.
struct DrawingRoute {
  std::string call;  // "DrvBitBlt", ...
  bool hooked = false;  // true: the plug-in's function ran
};

class UnidrvCoreDriver {
 public:
  // `printer` names a printer of the current System (opened here for the
  // PDEVs' and DEVMODE requests' printer handle); `helper` is the core
  // helper the plug-in is given (it must outlive the driver).
  UnidrvCoreDriver(std::u16string printer, StandInCoreHelperUni& helper);
  // The render part of a printer DC (compat/printer_dc.h): the driver works
  // on `dcPrinter`, the DC's own printer handle, which the DC keeps open,
  // and the DC starts and ends the spool job and its pages
  // (StartDcDocument).
  UnidrvCoreDriver(std::u16string printer, HANDLE dcPrinter, StandInCoreHelperUni& helper);
  ~UnidrvCoreDriver();  // tears down what is still up
  UnidrvCoreDriver(const UnidrvCoreDriver&) = delete;
  UnidrvCoreDriver& operator=(const UnidrvCoreDriver&) = delete;

  // Loads `fileName` from the driver directory of the current System. False
  // when it cannot be loaded or lacks DllGetClassObject or DllCanUnloadNow.
  bool Load(const std::u16string& fileName);
  HRESULT CreatePlugin();
  // The three GetInfo answers (OEMGI_GETSIGNATURE, OEMGI_GETVERSION,
  // OEMGI_GETREQUESTEDHELPERINTERFACES); S_OK when all three were given.
  HRESULT QueryInfo();
  DWORD signature() const { return signature_; }
  DWORD version() const { return version_; }
  DWORD requestedHelpers() const { return helpers_; }

  HRESULT Publish();

  // The DEVMODE the PDEV is built with: the core helper's DEVMODE with the
  // plug-in's section after the core's part, as DevMode(OEMDM_DEFAULT) wrote
  // it.
  HRESULT BuildDevmode();
  const std::vector<BYTE>& devmode() const { return devmode_; }
  // Sets one feature of the core's part of devmode() to one option (the
  // core helper's SetOptions, no conflict resolution); the public fields
  // follow the option. Its answer, as a step.
  HRESULT SetDevmodeOption(const std::string& feature, const std::string& option);
  // The number of copies an application asks for: dmCopies of devmode()
  // with DM_COPIES in dmFields. E_FAIL before the DEVMODE is built.
  HRESULT SetDevmodeCopies(SHORT copies);
  DWORD sectionSize() const { return sectionSize_; }
  // The PDEVs are built with `devmode` (a DEVMODE of this driver, at least
  // a DEVMODEW) in place of devmode(): a printer DC's. E_FAIL for a shorter
  // one or before BuildDevmode. A step.
  HRESULT UseDevmode(const std::vector<BYTE>& devmode);
  // The plug-in's section of a DEVMODE of this driver (null when it has
  // none of the right size).
  BYTE* SectionOf(std::vector<BYTE>& devmode) const;
  // DevMode(OEMDM_CONVERT) and DevMode(OEMDM_MERGE) of `in` (a DEVMODE of
  // this driver) into `out`, which starts as a new default DEVMODE; the
  // core's part goes through the core helper first.
  HRESULT ConvertDevmode(const std::vector<BYTE>& in, std::vector<BYTE>& out);
  HRESULT MergeDevmode(const std::vector<BYTE>& in, std::vector<BYTE>& out);

  HRESULT EnableDriver();
  // The plug-in's table by function index.
  const std::map<ULONG, DRVFN>& hooks() const { return hooks_; }
  DWORD driverVersion() const { return driverVersion_; }

  HRESULT QueryHooks();
  FLONG hookFlags() const { return hookFlags_; }

  HRESULT EnablePdev();
  SURFOBJ* surface() { return &surface_; }
  PDEVOBJ devobj();
  const GDIINFO& gdiInfo() const;
  const DEVINFO& devInfo() const;

  // The document: a RAW spool job started on the DC's printer handle (the
  // DEVOBJ's hPrinter, which the plug-in writes to; its id goes to
  // DrvStartDoc), pages around DrvStartPage/DrvSendPage, the end after
  // DrvEndDoc. FALSE when a step fails (the plug-in's or the spooler's).
  BOOL StartDoc(const std::u16string& name);
  // The same, with `beforeStartDoc` run once the spool job exists (its id
  // in jobId()) and before DrvStartDoc.
  BOOL StartDoc(const std::u16string& name, const std::function<void()>& beforeStartDoc);
  // The document of a printer DC: the DC has started the spool job `jobId`
  // on its printer handle; DrvStartDoc. Its pages and its end (StartPage,
  // SendPage, EndDoc) leave the spooler's page and document calls to the
  // DC. FALSE without a PDEV, with a document open or when the plug-in
  // refuses it.
  BOOL StartDcDocument(const std::u16string& name, DWORD jobId);
  // An escape on the DC (ExtEscape): the plug-in's DrvEscape hook with the
  // device surface; 0 when it hooks none.
  ULONG Escape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);
  BOOL StartPage();
  BOOL SendPage();
  BOOL EndDoc(FLONG flags = 0);
  DWORD jobId() const { return jobId_; }
  // The bytes the spooler keeps for the document's job (DrvWriteSpoolBuf).
  std::vector<BYTE> JobBytes() const;
  // The count of DrvWriteSpoolBuf calls and the bytes they were given.
  int spoolWrites() const;
  size_t spoolBytes() const;

  // A new PDEV for the same printer and DEVMODE: EnablePDEV of the new one,
  // ResetPDEV(old, new), DisablePDEV of the old one; the surface moves to
  // the new one.
  HRESULT ResetPdev();

  // Drawing calls, with the arguments of the functions of the same names;
  // the surface argument is the device surface.
  BOOL BitBlt(SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* target, POINTL* srcPoint,
              POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4);
  BOOL CopyBits(SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* target, POINTL* srcPoint);
  BOOL StretchBlt(SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                  POINTL* htOrigin, RECTL* target, RECTL* source, POINTL* maskPoint, ULONG mode);
  BOOL StretchBltROP(SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                     POINTL* htOrigin, RECTL* target, RECTL* source, POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush,
                     DWORD rop4);
  BOOL PlgBlt(SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
              POINTL* brushOrigin, POINTFIX* points, RECTL* source, POINTL* maskPoint, ULONG mode);
  BOOL TextOut(STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque, BRUSHOBJ* fore,
               BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);
  BOOL StrokePath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush, POINTL* brushOrigin,
                  LINEATTRS* line, MIX mix);
  BOOL FillPath(PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix, FLONG options);
  BOOL StrokeAndFillPath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke, LINEATTRS* line,
                         BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options);
  BOOL LineTo(CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* bounds, MIX mix);
  BOOL TransparentBlt(SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* target, RECTL* source, ULONG color);
  BOOL AlphaBlend(SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* target, RECTL* source, BLENDOBJ* blend);
  BOOL GradientFill(CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices, ULONG count, PVOID mesh, ULONG meshCount,
                    RECTL* extents, POINTL* ditherOrigin, ULONG mode);
  const std::vector<DrawingRoute>& Routes() const { return routes_; }

  // DisablePDEV, DisableDriver, Release of the plug-in object, then
  // DllCanUnloadNow (its answer in canUnload()) and FreeLibrary. Each part
  // runs only for what is up.
  void Teardown();
  HRESULT canUnload() const { return canUnload_; }

  const std::vector<std::string>& Steps() const { return steps_; }

 private:
  struct CorePdev;
  class DriverObject;

  void Step(std::string text) { steps_.push_back(std::move(text)); }
  std::unique_ptr<CorePdev> NewPdev();
  // Makes the DEVMODE of `pdev` the helper's current settings (null: the
  // helper's own).
  void BindPdevDevmode(CorePdev* pdev);
  HRESULT CallDevMode(DWORD mode, const std::vector<BYTE>* in, std::vector<BYTE>& out);
  // A new DEVMODE of the core helper's defaults with room for the section,
  // and DevMode(OEMDM_DEFAULT) into it (its input the core's default
  // DEVMODE without a section); the plug-in's answer.
  HRESULT MakeDefaultDevmode(std::vector<BYTE>& devmode);
  HRESULT ChangeDevmode(DWORD mode, const std::vector<BYTE>& in, std::vector<BYTE>& out);
  template <ULONG iFunc>
  typename compat::DrvFnType<iFunc>::type Hook(FLONG flag) const;
  template <ULONG iFunc>
  typename compat::DrvFnType<iFunc>::type DocumentHook() const;
  void Route(const char* call, bool hooked) { routes_.push_back({call, hooked}); }

  std::u16string printer_;
  StandInCoreHelperUni& helper_;
  std::unique_ptr<DriverObject> object_;
  HMODULE module_ = nullptr;
  LPFNGETCLASSOBJECT getClassObject_ = nullptr;
  LPFNCANUNLOADNOW canUnloadNow_ = nullptr;
  IPrintOemUni3* plugin_ = nullptr;
  DWORD signature_ = 0, version_ = 0, helpers_ = 0;
  std::vector<BYTE> devmode_;
  DWORD sectionSize_ = 0;
  std::map<ULONG, DRVFN> hooks_;
  DWORD driverVersion_ = 0;
  bool driverEnabled_ = false;
  FLONG hookFlags_ = 0;
  std::unique_ptr<CorePdev> pdev_;
  SURFOBJ surface_{};
  HANDLE printerHandle_ = nullptr;  // DEVOBJ::hPrinter, OEMDMPARAM::hPrinter
  HANDLE spoolPrinter_ = nullptr;   // printerHandle_ while a document is open
  bool ownsPrinter_ = true;         // printerHandle_ was opened here
  bool dcJob_ = false;              // the open document's job is the DC's
  DWORD jobId_ = 0;
  std::vector<DrawingRoute> routes_;
  HRESULT canUnload_ = E_FAIL;
  std::vector<std::string> steps_;
};

// "0x4B505046 'KPPF'": a DWORD with its four bytes as text when they are
// printable.
std::string DwordText(DWORD value);
// "S_OK", "E_NOTIMPL", ... or the value in hexadecimal.
std::string HresultText(HRESULT hr);
// "DrvBitBlt" ... for a function index; "index N" for an unknown one.
std::string DrvFunctionName(ULONG iFunc);
// "HOOK_BITBLT | HOOK_TEXTOUT ..." ("0" for none).
std::string HookFlagsText(FLONG flags);

}  // namespace kphost
