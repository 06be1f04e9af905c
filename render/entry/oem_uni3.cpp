/*
 * Implements the COM object through which the Unidrv printer driver calls this render plug-in, and
 * the class factory that makes it. PublishDriverInterface stores the driver's helper interfaces,
 * which later calls depend on: the core helper for settings and devices, the driver helper for
 * spooling. EnableDriver hands out the drawing hook table, DevMode sizes, builds, converts and
 * merges the private settings, and the PDEV methods pass on to functions defined elsewhere. The
 * page size measured by GetPDEVAdjustment is kept in the object and shared with EnablePDEV.
 */
#include "render/entry/oem_uni3.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "compat/windows.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/model/description_cache.h"
#include "framework/platform/debug_log.h"
#include "framework/settings/devmode_dump.h"
#include "framework/settings/devmode_handler.h"
#include "framework/settings/device_model_plugin.h"
#include "framework/settings/plugin_devmode_section.h"
#include "render/entry/ddi_hooks.h"
#include "render/entry/dll_entry.h"
#include "render/entry/host_process.h"
#include "render/entry/paper_selection.h"
#include "render/entry/trace_log.h"

namespace render {
namespace {

// What the debug log's DEVMODE dumps show of a public DEVMODE: its fields
// (mask bit 0x1) and its dmFields bits (0x2).
void DumpPublicFields(std::ostream& log, const DEVMODEW* devmode) {
  if (Kppf::IsDebugLogOn(Kppf::kDebugLogPublicDevmode)) Kppf::DumpPublicDevmode(log, devmode);
  if (Kppf::IsDebugLogOn(Kppf::kDebugLogDevmodeFields)) Kppf::DumpDevmodeFields(log, devmode);
}

// The private settings of `section` when it is this plug-in's section and
// lies inside `devmode`; nothing otherwise.
void DumpPrivateSection(std::ostream& log, Kppf::CDevmodeHandler& handler, const DEVMODEW* devmode,
                        const void* section) {
  // The checks build on each other: a whole header must lie inside the DEVMODE before its
  // signature and size are read, and the size must fit before a model is laid over the section.
  const DWORD inside = Kppf::SectionBytesInside(devmode, section);
  if (inside < Kppf::kPluginDevmodeHeaderSize) return;
  // The model's constructor takes a writable header, hence the cast. Callers also pass input
  // sections, so the dump must leave the contents alone.
  auto* header = static_cast<Kppf::PluginDevmodeHeader*>(const_cast<void*>(section));
  if (header->signature != Kppf::kPluginDevmodeSignature || header->size > inside) return;
  Kppf::CDeviceDescription_PlugIn* description = handler.GetDescription();
  if (!description) return;
  try {
    Kppf::CDeviceModel_PlugIn model(description, header, handler.GetPrinter());
    Kppf::DumpPrivateDevmodeFromDevice(log, model);
  } catch (const std::exception&) {
    // A dump never changes a result.
  }
}

HRESULT NotImplemented() { return E_NOTIMPL; }

}  // namespace

// --- The class factory ------------------------------------------------------

HRESULT COemUni3Factory::QueryInterface(REFIID iid, void** object) {
  // The result pointer is nulled before the interface is checked, so a caller that asks for an
  // unknown one gets null and not an old value.
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IClassFactory)) return E_NOINTERFACE;
  *object = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG COemUni3Factory::AddRef() { return static_cast<ULONG>(++references_); }

ULONG COemUni3Factory::Release() {
  // The new count is kept in a local because the object, and references_ with it, may be gone when
  // the value is returned.
  const LONG left = --references_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT COemUni3Factory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* plugin = new (std::nothrow) COemUni3();
  if (!plugin) return E_OUTOFMEMORY;
  // The new object has to start with one reference. QueryInterface adds the caller's, and the
  // Release below drops the first: after success 1 is left, after a refused interface 0, and the
  // object deletes itself.
  const HRESULT hr = plugin->QueryInterface(iid, object);
  plugin->Release();
  return hr;
}

HRESULT COemUni3Factory::LockServer(BOOL lock) {
  // The qualifier is needed: the method of the same name hides the namespace function, and the
  // unqualified name would not reach it.
  render::LockServer(lock != FALSE);
  return S_OK;
}

// --- The plug-in object -----------------------------------------------------

COemUni3::COemUni3() { AddLiveObject(); }

// The devmode handler goes before the core helper, which is lent to its calls. The live count
// drops last, so the object still counts as alive while its helpers are being released.
COemUni3::~COemUni3() {
  if (driverHelper_) driverHelper_->Release();
  driverHelper_ = nullptr;
  devmodeHandler_.reset();
  if (coreHelper_) coreHelper_->Release();
  coreHelper_ = nullptr;
  RemoveLiveObject();
}

HRESULT COemUni3::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (IsEqualGUID(iid, IID_IUnknown)) {
    *object = static_cast<IUnknown*>(this);
  } else if (IsEqualGUID(iid, IID_IPrintOemUni3)) {
    *object = static_cast<IPrintOemUni3*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG COemUni3::AddRef() { return static_cast<ULONG>(++references_); }

ULONG COemUni3::Release() {
  const LONG left = --references_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT COemUni3::GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) {
  return Kppf::AnswerPluginInfo(dwMode, pBuffer, cbSize, pcbNeeded);
}

// The handler is made on first use, with that call's printer handle, and then reused for later
// calls. If its constructor throws, the result is null and the next call tries again.
Kppf::CDevmodeHandler* COemUni3::Handler(HANDLE printer) {
  if (!devmodeHandler_) {
    try {
      devmodeHandler_ = std::make_unique<Kppf::CDevmodeHandler>(printer, Kppf::kPluginKindRender);
    } catch (const std::exception&) {
      devmodeHandler_.reset();
    }
  }
  return devmodeHandler_.get();
}

// Builds the default section from a temporary model, for use when the printer has no stored
// default. It dereferences devmodeHandler_ unchecked, so Handler() must have succeeded first, as
// it has in DevMode.
HRESULT COemUni3::BuildDefaultSection(POEMDMPARAM params) {
  Kppf::CDevmodeHandler& handler = *devmodeHandler_;
  // The description is kept for later calls. A failed lookup leaves it null, does not end the
  // build, and is repeated next time.
  if (!description_) {
    try {
      description_ = Kppf::CDXDSingleton::Instance().GetDescription(params->hPrinter);
    } catch (const std::exception&) {
      description_ = nullptr;
    }
  }
  std::unique_ptr<Kppf::CDeviceModelMgrDdm> model(MakeDeviceModel());
  if (!model) return E_OUTOFMEMORY;
  try {
    // The model gets its printer, helper and description before Initialize and LoadSettings run.
    // Both DEVMODEs are null because a default starts from no document's settings.
    model->SetPrinter(params->hPrinter);
    model->SetPrivateDevmode(nullptr);
    model->SetPublicDevmode(nullptr);
    model->SetCoreHelperUni(coreHelper_);
    model->SetDeviceDescription(description_);
    model->Initialize(false);
    model->LoadSettings(params->hPrinter, 0, false);
    // The model is destroyed on return, so it serves BuildDefault only for the length of this
    // call.
    return handler.BuildDefault(params, model.get());
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT COemUni3::DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) {
  if (!pOemDMParam) return E_FAIL;
  Kppf::CDevmodeHandler* handler = Handler(pOemDMParam->hPrinter);
  if (!handler) return 0;
  // Exceptions end here, because the driver calls through COM and expects an HRESULT.
  try {
    switch (dwMode) {
      case OEMDM_SIZE:
        pOemDMParam->cbBufSize = handler->GetPrivateDevmodeSize();
        return S_OK;
      case OEMDM_DEFAULT: {
        // Only an exact S_OK counts as a stored default; another success code, such as S_FALSE,
        // also leads to a newly built section.
        const HRESULT stored = handler->GetStoredDefault(pOemDMParam, false);
        return stored == S_OK ? stored : BuildDefaultSection(pOemDMParam);
      }
      case OEMDM_CONVERT:
        // The input is logged before Convert runs, so the log shows it as the caller passed it.
        if (Kppf::IsDebugLogOn(Kppf::kDebugLogRenderConvert)) {
          Kppf::CLog log;
          log << "<COemUni3::DevMode OEMDM_CONVERT> in\n";
          DumpPublicFields(log, pOemDMParam->pPublicDMIn);
          DumpPrivateSection(log, *handler, pOemDMParam->pPublicDMIn, pOemDMParam->pOEMDMIn);
        }
        return handler->Convert(pOemDMParam);
      case OEMDM_MERGE: {
        // The order matters: emulation and the customised settings work on the output that Merge
        // has produced. Both run even when Merge reports an error, and the error is still returned
        // at the end.
        const HRESULT merged = handler->Merge(pOemDMParam);
        const HRESULT emulated = handler->ApplyDevmodeEmulation(pOemDMParam);
        // The public DEVMODE and the section brought into agreement: the
        // customised defaults put back after the merge.
        handler->ApplyCustomizedSettings(pOemDMParam->pPublicDMOut,
                                         static_cast<Kppf::PluginDevmodeHeader*>(pOemDMParam->pOEMDMOut), coreHelper_);
        if (Kppf::IsDebugLogOn(Kppf::kDebugLogRenderMerge)) {
          Kppf::CLog log;
          log << "<COemUni3::DevMode OEMDM_MERGE> out\n";
          DumpPublicFields(log, pOemDMParam->pPublicDMOut);
          log << "OEMDMIn:\n";
          DumpPrivateSection(log, *handler, pOemDMParam->pPublicDMIn, pOemDMParam->pOEMDMIn);
          log << "OEMDMOut:\n";
          DumpPrivateSection(log, *handler, pOemDMParam->pPublicDMOut, pOemDMParam->pOEMDMOut);
        }
        // S_OK is 0, so the result is S_OK only when both steps gave it. A failure sets the top
        // bit, which survives the OR: 0x80004005 | 0 stays 0x80004005. When both fail with
        // different codes, the mixture still reads as a failure.
        return merged | emulated;
      }
      default:
        return 0;
    }
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT COemUni3::EnableDriver(DWORD, DWORD, PDRVENABLEDATA pded) {
  TracePrintf(u"DrvEnableDriver RetValue = %d", 1);
  if (!pded) return E_POINTER;
  pded->iDriverVersion = 0x10000;
  // Count and table must be chosen as a pair, since the driver reads as many entries as the count
  // says. DriverDMS picks its hook flags by the same host test, and the two choices have to stay
  // in step.
  if (IsSpecialHostProcess()) {
    pded->c = kRenderHookExtendedCount;
    pded->pdrvfn = RenderHookTableExtended();
  } else {
    pded->c = kRenderHookCount;
    pded->pdrvfn = RenderHookTable();
  }
  return S_OK;
}

HRESULT COemUni3::DisableDriver() {
  ReleaseCommonGlyphSet();
  TracePrintf(u"DrvDisableDriver");
  // The pointer is nulled so that the destructor does not release it again and FilterGraphics sees
  // that it is gone. A later PublishDriverInterface can fetch a new one; the core helper stays
  // until the object is destroyed.
  if (driverHelper_) driverHelper_->Release();
  driverHelper_ = nullptr;
  return S_OK;
}

HRESULT COemUni3::EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns, HSURF* phsurfPatterns,
                             ULONG cjGdiInfo, GDIINFO* pGdiInfo, ULONG cjDevInfo, DEVINFO* pDevInfo,
                             DRVENABLEDATA* pded, PDEVOEM* pDevOem) {
  if (!pDevOem) return E_POINTER;
  *pDevOem = nullptr;
  // The cache is passed by address, so the PDEV code works with the same page size that
  // GetPDEVAdjustment has measured, not with a copy.
  COemPdev* pdev = EnablePdevBody(pdevobj, pPrinterName, cPatterns, phsurfPatterns, cjGdiInfo, pGdiInfo, cjDevInfo,
                                  pDevInfo, pded, coreHelper_, &sizeCache_);
  if (!pdev) return E_FAIL;
  *pDevOem = pdev;
  return S_OK;
}

HRESULT COemUni3::DisablePDEV(PDEVOBJ pdevobj) { return DisablePdevBody(pdevobj); }

HRESULT COemUni3::ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) { return ResetPdevBody(pdevobjOld, pdevobjNew); }

// Can be called repeatedly, with objects that offer different interfaces. Each helper is taken
// once, and the reference QueryInterface gives with it is the one this object later releases.
HRESULT COemUni3::PublishDriverInterface(IUnknown* pIUnknown) {
  if (!pIUnknown) return E_FAIL;
  if (!coreHelper_) {
    void* helper = nullptr;
    // An object without the core helper is no error: the pointer stays null and the result depends
    // on the driver interface alone. When the helper is found, the shared flag records Unidrv as
    // the core.
    if (pIUnknown->QueryInterface(IID_IPrintCoreHelperUniRender, &helper) == S_OK && helper) {
      coreHelper_ = static_cast<IPrintCoreHelperUni*>(helper);
      Kppf::PostScriptCoreFlag.store(Kppf::kCoreUnidrv);
    }
  }
  // Asking again would add a second reference that nothing releases.
  if (driverHelper_) return S_OK;
  void* helper = nullptr;
  const HRESULT hr = pIUnknown->QueryInterface(IID_IPrintOemDriverUni, &helper);
  if (hr == S_OK && helper) driverHelper_ = static_cast<IPrintOemDriverUni*>(helper);
  return hr;
}

HRESULT COemUni3::GetImplementedMethod(PSTR) { return S_FALSE; }

HRESULT COemUni3::DriverDMS(PVOID pDevObj, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) {
  // A buffer too small for one DWORD is left untouched, and the caller learns the needed 4 bytes
  // through pcbNeeded if it passed one.
  if (!pBuffer || cbSize < sizeof(DWORD)) {
    if (pcbNeeded) *pcbNeeded = sizeof(DWORD);
    return E_NOTIMPL;
  }
  DWORD flags = kRenderHookFlagsExtended;
  // The special host gets the extended flags whatever the model says. Elsewhere the basic flags
  // stand unless the option can be read, so a missing PDEV, model or option adds no hook.
  if (!IsSpecialHostProcess()) {
    flags = kRenderHookFlags;
    COemPdev* pdev = OemPdevOf(static_cast<const DEVOBJ*>(pDevObj));
    std::string method;
    if (pdev && pdev->Model && pdev->Model->GetCurrentOption("TransparentProcessMethod", method) == S_OK) {
      // Type1 adds alpha blending, Type3 transparent blits and Type2 both; another value leaves
      // the basic flags as they are.
      if (method == "Type1") {
        flags |= HOOK_ALPHABLEND;
      } else if (method == "Type2") {
        flags |= HOOK_ALPHABLEND | HOOK_TRANSPARENTBLT;
      } else if (method == "Type3") {
        flags |= HOOK_TRANSPARENTBLT;
      }
    }
  }
  // Copying by bytes makes no demand on the buffer's alignment.
  std::memcpy(pBuffer, &flags, sizeof flags);
  return S_OK;
}

HRESULT COemUni3::CommandCallback(PDEVOBJ, DWORD, DWORD, PDWORD, INT* piResult) {
  if (piResult) *piResult = 0;
  return S_OK;
}

HRESULT COemUni3::ImageProcessing(PDEVOBJ, PBYTE, PVOID, PBYTE, DWORD, PVOID, PBYTE*) { return NotImplemented(); }

HRESULT COemUni3::FilterGraphics(PDEVOBJ pdevobj, PBYTE pBuf, DWORD dwLen) {
  // Without the driver helper there is no way to write to the spooler, so the data is declined.
  if (!driverHelper_) return S_FALSE;
  // Success is judged by the byte count and not by the call's own result. Starting at 0 means that
  // a call which writes nothing gives S_FALSE, unless the length was 0 too.
  DWORD written = 0;
  driverHelper_->DrvWriteSpoolBuf(pdevobj, pBuf, dwLen, &written);
  return written == dwLen ? S_OK : S_FALSE;
}

HRESULT COemUni3::Compression(PDEVOBJ, PBYTE, PBYTE, DWORD, DWORD, INT*) { return NotImplemented(); }
HRESULT COemUni3::HalftonePattern(PDEVOBJ, PBYTE, DWORD, DWORD, DWORD, DWORD, PBYTE, DWORD) {
  return NotImplemented();
}
HRESULT COemUni3::MemoryUsage(PDEVOBJ, PVOID) { return NotImplemented(); }
HRESULT COemUni3::DownloadFontHeader(PDEVOBJ, PVOID, DWORD*) { return NotImplemented(); }
HRESULT COemUni3::DownloadCharGlyph(PDEVOBJ, PVOID, HGLYPH, PDWORD, DWORD*) { return NotImplemented(); }
HRESULT COemUni3::TTDownloadMethod(PDEVOBJ, PVOID, DWORD*) { return NotImplemented(); }
HRESULT COemUni3::OutputCharStr(PDEVOBJ, PVOID, DWORD, DWORD, PVOID) { return NotImplemented(); }
HRESULT COemUni3::SendFontCmd(PDEVOBJ, PVOID, PVOID) { return NotImplemented(); }
HRESULT COemUni3::TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                                  MIX) {
  return NotImplemented();
}
HRESULT COemUni3::TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) { return NotImplemented(); }
HRESULT COemUni3::ReservedMethod26() { return NotImplemented(); }
HRESULT COemUni3::ReservedMethod27() { return NotImplemented(); }
HRESULT COemUni3::ReservedMethod29() { return NotImplemented(); }

HRESULT COemUni3::GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD dwAdjustType, PVOID pBuf, DWORD cbBuffer,
                                    BOOL* pbAdjustmentDone) {
  constexpr DWORD kPrintableArea = 8;
  constexpr DWORD kPaperSize = 16;
  // Adjustments other than the printable area and the paper size are declined before the buffer is
  // touched.
  if (!pdevobj || !pBuf || !pbAdjustmentDone || (dwAdjustType != kPrintableArea && dwAdjustType != kPaperSize)) {
    return S_FALSE;
  }
  // The buffer is read and written only as far as it goes: four LONGs for
  // the printable area, two for the paper.
  if (cbBuffer < (dwAdjustType == kPrintableArea ? 4 : 2) * sizeof(LONG)) return S_FALSE;
  // The page is measured once per plug-in object, and one measurement fills both answers, so the
  // printable area and the paper belong to the same page.
  if (!sizeCache_.valid) {
    // A COemPdev made for the question only, as EnablePDEV makes one; the
    // page itself is measured on a RenderPdev that GetSurfaceSize makes.
    std::unique_ptr<COemPdev> owner(NewOemPdev(pdevobj, coreHelper_));
    // S_OK with *pbAdjustmentDone untouched means that nothing was adjusted; a failed measurement
    // below ends the same way.
    if (!owner) return S_OK;
    if (Kppf::IsDebugLogOn(Kppf::kDebugLogRenderPdev)) {
      Kppf::CLog log;
      log << "<COemUni3::GetPDEVAdjustment> in\n";
      DumpPublicFields(log, pdevobj->pPublicDM);
      if (owner->Model && Kppf::IsDebugLogOn(Kppf::kDebugLogPrivateDevmode)) {
        Kppf::DumpPrivateDevmodeFromModelMgr(log, *owner->Model);
      }
    }
    SurfaceSize size{};
    const int computed = GetSurfaceSize(pdevobj->hEngine, pdevobj->hPrinter, owner.get(), &size);
    TracePrintf(u"GetSurfaceSize RetValue = %d", computed);
    if (!computed) return S_OK;
    // The leading 1 marks the cache as valid. It is set only after a successful measurement, so a
    // failed one is tried again at the next question.
    sizeCache_ = {1, size.printableWidth, size.printableHeight, size.paperWidth, size.paperHeight};
  }
  auto* values = static_cast<LONG*>(pBuf);
  if (dwAdjustType == kPrintableArea) {
    // Only the size is compared and replaced; the first two values stay as the caller gave them.
    // For example, a width of 4800 against a cached 4760 is overwritten and reported, while equal
    // values change nothing. The flag is never set to FALSE here, so the caller has to initialise
    // it.
    if (values[2] != sizeCache_.printableWidth || values[3] != sizeCache_.printableHeight) {
      values[2] = sizeCache_.printableWidth;
      values[3] = sizeCache_.printableHeight;
      *pbAdjustmentDone = TRUE;
    }
  } else if (values[0] != sizeCache_.paperWidth || values[1] != sizeCache_.paperHeight) {
    values[0] = sizeCache_.paperWidth;
    values[1] = sizeCache_.paperHeight;
    *pbAdjustmentDone = TRUE;
  }
  return S_OK;
}

}  // namespace render
