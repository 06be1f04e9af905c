/*
 * Plays the Unidrv core driver for a rendering plug-in: it loads the plug-in's library, sets up
 * its DEVMODE and PDEV, passes document and drawing calls to it, and records what each step
 * answered. Load and CreatePlugin come first, since the later steps need the plug-in object.
 * EnableDriver supplies the function table and QueryHooks the flags that decide whether a drawing
 * call goes to the plug-in or to the engine. EnablePdev builds the surface handed to every hook,
 * so documents need it. Teardown undoes all this in reverse.
 */
#include "host/unidrv/core_driver.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "compat/codepage.h"
#include "compat/module.h"
#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"

namespace kphost {

namespace {

// The pattern handles the core driver hands EnablePDEV.
constexpr ULONG kPatternCount = 6;

// Compares the ids as raw bytes, which works because a GUID has no padding.
bool SameId(REFIID a, REFIID b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string Hex(DWORD v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

}  // namespace

// The core driver's PDEV: the device object first, as the hooks reach it
// through SURFOBJ::dhpdev.
struct UnidrvCoreDriver::CorePdev {
  DEVOBJ devobj{};
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  HSURF patterns[kPatternCount]{};
  DRVENABLEDATA coreTable{};
  // The PDEV's own DEVMODE (devobj points into it).
  std::vector<BYTE> devmode;
};

// The object published to the plug-in: its QueryInterface answers the core
// helper and this driver helper. The core driver owns it; AddRef and Release
// only count.
class UnidrvCoreDriver::DriverObject final : public IPrintOemDriverUni {
 public:
  explicit DriverObject(UnidrvCoreDriver& driver) : driver_(driver) {}

  // A request for either helper interface is forwarded, so the reference it yields is counted by
  // the helper and not by this object. The output is nulled first, so an unknown id leaves no
  // stale pointer behind.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (SameId(iid, IID_IPrintCoreHelperUniRender) || SameId(iid, IID_IPrintCoreHelperUni))
      return driver_.helper_.QueryInterface(iid, object);
    if (!SameId(iid, IID_IUnknown) && !SameId(iid, IID_IPrintOemDriverUni)) return E_NOINTERFACE;
    *object = static_cast<IPrintOemDriverUni*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  // Stops at zero instead of wrapping and deletes nothing, because the object lives as long as the
  // driver that holds it.
  ULONG Release() override { return references_ == 0 ? 0 : --references_; }

  // Outside a document spoolPrinter_ is null and the write fails. A short write fails too, but
  // written then still tells how many bytes were taken.
  HRESULT DrvWriteSpoolBuf(PDEVOBJ, PVOID buffer, DWORD size, DWORD* written) override {
    // Counted before the write is tried, so the totals are of what the plug-in offered, including
    // writes that failed.
    ++writes_;
    bytes_ += size;
    DWORD taken = 0;
    const BOOL ok = driver_.spoolPrinter_ && WritePrinter(driver_.spoolPrinter_, buffer, size, &taken);
    if (written) *written = ok ? taken : 0;
    return ok && taken == size ? S_OK : E_FAIL;
  }

  ULONG references() const { return references_; }
  int writes() const { return writes_; }
  size_t bytes() const { return bytes_; }

 private:
  UnidrvCoreDriver& driver_;
  ULONG references_ = 1;  // the core driver's
  int writes_ = 0;
  size_t bytes_ = 0;
};

UnidrvCoreDriver::UnidrvCoreDriver(std::u16string printer, StandInCoreHelperUni& helper)
    : printer_(std::move(printer)), helper_(helper), object_(std::make_unique<DriverObject>(*this)) {
  // OpenPrinterW takes a writable string, hence the copy. If the printer cannot be opened the
  // object is still usable up to StartDoc, which reports the missing handle.
  std::u16string name = printer_;
  if (!OpenPrinterW(name.data(), &printerHandle_, nullptr)) printerHandle_ = nullptr;
}

// Borrows the handle of a device context. The caller keeps ownership, so the destructor does not
// close it.
UnidrvCoreDriver::UnidrvCoreDriver(std::u16string printer, HANDLE dcPrinter, StandInCoreHelperUni& helper)
    : printer_(std::move(printer)),
      helper_(helper),
      object_(std::make_unique<DriverObject>(*this)),
      printerHandle_(dcPrinter),
      ownsPrinter_(false) {}

// Ends a document left open, unless it belongs to the device context. spoolPrinter_ is cleared
// before Teardown so that a write the plug-in tries while it is being disabled fails and does not
// go to an ended document. The printer handle is closed last, because the device object still
// carries it until then.
UnidrvCoreDriver::~UnidrvCoreDriver() {
  if (spoolPrinter_ && !dcJob_) EndDocPrinter(spoolPrinter_);
  spoolPrinter_ = nullptr;
  Teardown();
  if (printerHandle_ && ownsPrinter_) ClosePrinter(printerHandle_);
}

bool UnidrvCoreDriver::Load(const std::u16string& fileName) {
  const std::u16string path = compat::System::Current().driverDirectory() + u"\\" + fileName;
  module_ = LoadLibraryW(path.c_str());
  if (!module_) {
    Step("LoadLibraryW " + compat::Utf16ToUtf8(path) + ": error " + std::to_string(GetLastError()));
    return false;
  }
  getClassObject_ = compat::ProcAs<std::remove_pointer_t<LPFNGETCLASSOBJECT>>(GetProcAddress(module_, "DllGetClassObject"));
  canUnloadNow_ = compat::ProcAs<std::remove_pointer_t<LPFNCANUNLOADNOW>>(GetProcAddress(module_, "DllCanUnloadNow"));
  Step("LoadLibraryW " + compat::Utf16ToUtf8(path) + ": loaded; DllGetClassObject " +
       (getClassObject_ ? "found" : "missing") + ", DllCanUnloadNow " + (canUnloadNow_ ? "found" : "missing"));
  // When an export is missing the library stays loaded, and Teardown frees it.
  return getClassObject_ && canUnloadNow_;
}

HRESULT UnidrvCoreDriver::CreatePlugin() {
  if (!getClassObject_) return E_FAIL;
  void* p = nullptr;
  HRESULT hr = getClassObject_(CLSID_OEMRENDER, IID_IClassFactory, &p);
  Step("DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory): " + HresultText(hr));
  // A success code without an object, or one other than S_OK, is turned into E_FAIL, so that a
  // caller never sees success while plugin_ is null.
  if (hr != S_OK || !p) return FAILED(hr) ? hr : E_FAIL;
  auto* factory = static_cast<IClassFactory*>(p);
  void* object = nullptr;
  hr = factory->CreateInstance(nullptr, IID_IPrintOemUni3, &object);
  // Released before the result is looked at, since the factory is not needed in either case.
  factory->Release();
  Step("CreateInstance(IID_IPrintOemUni3): " + HresultText(hr));
  if (hr != S_OK || !object) return FAILED(hr) ? hr : E_FAIL;
  // Takes over the reference that CreateInstance returned; Teardown gives it back.
  plugin_ = static_cast<IPrintOemUni3*>(object);
  return S_OK;
}

HRESULT UnidrvCoreDriver::QueryInfo() {
  if (!plugin_) return E_FAIL;
  struct Mode {
    DWORD mode;
    const char* name;
    DWORD* answer;
  };
  const Mode modes[] = {{OEMGI_GETSIGNATURE, "OEMGI_GETSIGNATURE", &signature_},
                        {OEMGI_GETVERSION, "OEMGI_GETVERSION", &version_},
                        {OEMGI_GETREQUESTEDHELPERINTERFACES, "OEMGI_GETREQUESTEDHELPERINTERFACES", &helpers_}};
  // A failed query does not stop the others. The result is that of the last one that failed, and
  // the member of a failed query keeps its old value.
  HRESULT all = S_OK;
  for (const Mode& m : modes) {
    DWORD value = 0, needed = 0;
    const HRESULT hr = plugin_->GetInfo(m.mode, &value, sizeof value, &needed);
    std::string line = std::string("GetInfo(") + m.name + "): " + HresultText(hr);
    if (hr == S_OK) {
      *m.answer = value;
      line += ", " + (m.mode == OEMGI_GETSIGNATURE ? DwordText(value) : Hex(value));
    } else {
      all = hr;
    }
    Step(line);
  }
  return all;
}

HRESULT UnidrvCoreDriver::Publish() {
  if (!plugin_) return E_FAIL;
  // The plug-in receives a borrowed pointer. References it takes do not extend the object's life,
  // so it must be released before this driver goes away.
  const HRESULT hr = plugin_->PublishDriverInterface(object_.get());
  Step("PublishDriverInterface: " + HresultText(hr));
  return hr;
}

// The plug-in's section lies behind the public DEVMODEW and the core driver's private part. With
// 100 private bytes and a section of 40, only a buffer of sizeof(DEVMODEW) + 140 bytes has one, at
// offset sizeof(DEVMODEW) + 100. Any other size gives null, which is how a DEVMODE with the core's
// part alone is told apart. The pointer goes stale when the vector is resized.
BYTE* UnidrvCoreDriver::SectionOf(std::vector<BYTE>& devmode) const {
  const size_t at = sizeof(DEVMODEW) + helper_.PrivateLength();
  if (sectionSize_ == 0 || devmode.size() != at + sectionSize_) return nullptr;
  return devmode.data() + at;
}

// Makes one DevMode call with an input and an output buffer. It does not check plugin_, so callers
// have to.
HRESULT UnidrvCoreDriver::CallDevMode(DWORD mode, const std::vector<BYTE>* in, std::vector<BYTE>& out) {
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.pdriverobj = object_.get();
  param.hPrinter = printerHandle_;
  param.hModule = module_;
  // The parameter block holds writable pointers, so the plug-in gets a copy and the caller's input
  // stays as it was.
  std::vector<BYTE> input = in ? *in : std::vector<BYTE>();
  if (in) {
    param.pPublicDMIn = reinterpret_cast<PDEVMODEW>(input.data());
    param.pOEMDMIn = SectionOf(input);
  }
  param.pPublicDMOut = reinterpret_cast<PDEVMODEW>(out.data());
  param.pOEMDMOut = SectionOf(out);
  param.cbBufSize = sectionSize_;
  return plugin_->DevMode(mode, &param);
}

// Asks for the size of the section first and for its default contents second. sectionSize_ has to
// be stored in between, because the layout of the full DEVMODE and SectionOf both depend on it.
HRESULT UnidrvCoreDriver::BuildDevmode() {
  if (!plugin_) return E_FAIL;
  HANDLE printer = printerHandle_;
  OEMDMPARAM size{};
  size.cbSize = sizeof size;
  size.pdriverobj = object_.get();
  size.hPrinter = printer;
  size.hModule = module_;
  // No buffers are passed for this mode; the answer comes back in cbBufSize.
  HRESULT hr = plugin_->DevMode(OEMDM_SIZE, &size);
  Step("DevMode(OEMDM_SIZE): " + HresultText(hr) + ", a section of " + std::to_string(size.cbBufSize) + " bytes");
  if (hr == S_OK) {
    sectionSize_ = size.cbBufSize;
    hr = MakeDefaultDevmode(devmode_);
    Step("DevMode(OEMDM_DEFAULT): " + HresultText(hr) + ", DEVMODE of " + std::to_string(devmode_.size()) +
         " bytes (dmSize " + std::to_string(sizeof(DEVMODEW)) + ", dmDriverExtra " +
         std::to_string(devmode_.size() - sizeof(DEVMODEW)) + ")");
  }
  return hr;
}

HRESULT UnidrvCoreDriver::MakeDefaultDevmode(std::vector<BYTE>& devmode) {
  // The output is laid out with room for the section, so SectionOf finds it below. The input has
  // none, and its section pointer stays null from the initialization of def.
  devmode = helper_.MakeDevmode(sectionSize_);
  // The plug-in's default goes into the core driver's default DEVMODE,
  // which is the input too: the core's part, without a section yet.
  std::vector<BYTE> coreDefault = helper_.MakeDevmode();
  OEMDMPARAM def{};
  def.cbSize = sizeof def;
  def.pdriverobj = object_.get();
  def.hPrinter = printerHandle_;
  def.hModule = module_;
  def.pPublicDMIn = reinterpret_cast<PDEVMODEW>(coreDefault.data());
  def.pPublicDMOut = reinterpret_cast<PDEVMODEW>(devmode.data());
  def.pOEMDMOut = SectionOf(devmode);
  def.cbBufSize = sectionSize_;
  return plugin_->DevMode(OEMDM_DEFAULT, &def);
}

HRESULT UnidrvCoreDriver::SetDevmodeOption(const std::string& feature, const std::string& option) {
  // Fails until BuildDevmode has filled the buffer. The change reaches only devmode_: a PDEV works
  // on the copy it was made with, so it takes a new or reset PDEV to pick the option up.
  if (devmode_.size() < sizeof(DEVMODEW)) return E_FAIL;
  // Borrows the text of both arguments, which outlive the call.
  const PRINT_FEATURE_OPTION pair{feature.c_str(), option.c_str()};
  DWORD written = 0;
  DWORD result = 0;
  const HRESULT hr = helper_.SetOptions(reinterpret_cast<DEVMODEW*>(devmode_.data()),
                                        static_cast<DWORD>(devmode_.size()), FALSE, &pair, 1, &written, &result);
  Step("SetOptions(" + feature + "=" + option + "): " + HresultText(hr));
  return hr;
}

HRESULT UnidrvCoreDriver::SetDevmodeCopies(SHORT copies) {
  if (devmode_.size() < sizeof(DEVMODEW)) return E_FAIL;
  DEVMODEW dm;
  // Copied out and back because the buffer is a plain array of bytes, not a DEVMODEW object.
  std::memcpy(&dm, devmode_.data(), sizeof dm);
  dm.dmCopies = copies;
  // Without this bit a reader of the DEVMODE would not regard dmCopies as set.
  dm.dmFields |= DM_COPIES;
  std::memcpy(devmode_.data(), &dm, sizeof dm);
  Step("dmCopies " + std::to_string(copies));
  return S_OK;
}

HRESULT UnidrvCoreDriver::ConvertDevmode(const std::vector<BYTE>& in, std::vector<BYTE>& out) {
  return ChangeDevmode(OEMDM_CONVERT, in, out);
}

HRESULT UnidrvCoreDriver::MergeDevmode(const std::vector<BYTE>& in, std::vector<BYTE>& out) {
  return ChangeDevmode(OEMDM_MERGE, in, out);
}

// The core's own part first (its convert or merge), then the plug-in's.
HRESULT UnidrvCoreDriver::ChangeDevmode(DWORD mode, const std::vector<BYTE>& in, std::vector<BYTE>& out) {
  // A section size of 0 means that BuildDevmode has not run, or that the plug-in has no section to
  // convert or merge.
  if (!plugin_ || sectionSize_ == 0) return E_FAIL;
  // The output starts as a default DEVMODE, the plug-in's section too, as
  // the core driver hands it to the plug-in's convert and merge.
  if (MakeDefaultDevmode(out) != S_OK) return E_FAIL;
  const auto* from = reinterpret_cast<const DEVMODEW*>(in.data());
  auto* to = reinterpret_cast<DEVMODEW*>(out.data());
  if (mode == OEMDM_CONVERT) {
    helper_.ConvertDevmode(from, static_cast<DWORD>(in.size()), to, static_cast<DWORD>(out.size()));
  } else {
    helper_.MergeDevmode(from, static_cast<DWORD>(in.size()), to, static_cast<DWORD>(out.size()));
  }
  // Comes after the core's part, so the plug-in sees an output whose public fields are already
  // converted or merged.
  const HRESULT hr = CallDevMode(mode, &in, out);
  Step(std::string(mode == OEMDM_CONVERT ? "DevMode(OEMDM_CONVERT): " : "DevMode(OEMDM_MERGE): ") + HresultText(hr));
  return hr;
}

HRESULT UnidrvCoreDriver::EnableDriver() {
  if (!plugin_) return E_FAIL;
  DRVENABLEDATA ded{};
  const HRESULT hr = plugin_->EnableDriver(0x10000, sizeof ded, &ded);
  driverEnabled_ = hr == S_OK;
  driverVersion_ = ded.iDriverVersion;
  // Emptied first, so that entries of an earlier call do not survive a failed or different answer.
  hooks_.clear();
  std::string line = "EnableDriver: " + HresultText(hr);
  if (hr == S_OK) {
    // The entries are copied and looked up by function index later. If the plug-in lists an index
    // twice, the later entry wins, and a null table is skipped whatever its count.
    for (ULONG i = 0; i < ded.c && ded.pdrvfn; ++i) hooks_[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i];
    line += ", driver version " + Hex(ded.iDriverVersion) + ", " + std::to_string(ded.c) + " functions";
  }
  Step(line);
  for (const auto& [index, entry] : hooks_)
    Step("  [" + std::to_string(index) + "] " + DrvFunctionName(index) + (entry.pfn ? "" : " (no function)"));
  return hr;
}

// Null until EnablePdev has succeeded and again after Teardown. The two accessors below
// dereference the PDEV without a test, so they may be called only in between.
PDEVOBJ UnidrvCoreDriver::devobj() { return pdev_ ? &pdev_->devobj : nullptr; }
const GDIINFO& UnidrvCoreDriver::gdiInfo() const { return pdev_->gdiInfo; }
const DEVINFO& UnidrvCoreDriver::devInfo() const { return pdev_->devInfo; }

HRESULT UnidrvCoreDriver::QueryHooks() {
  if (!plugin_) return E_FAIL;
  // Asked before the PDEV exists: a device object without the plug-in's
  // PDEV; once it exists, the PDEV's own.
  std::unique_ptr<CorePdev> probe = pdev_ ? nullptr : NewPdev();
  DWORD flags = 0, needed = 0;
  const HRESULT hr = plugin_->DriverDMS(pdev_ ? &pdev_->devobj : &probe->devobj, &flags, sizeof flags, &needed);
  // Any answer but S_OK clears the flags, which sends all drawing calls to the engine.
  hookFlags_ = hr == S_OK ? flags : 0;
  Step("DriverDMS: " + HresultText(hr) + (hr == S_OK ? ", " + Hex(flags) + " = " + HookFlagsText(flags) : ""));
  return hr;
}

// The helper is given the address of the PDEV's own buffer, not a copy made here. It must
// therefore be pointed elsewhere before that PDEV is freed.
void UnidrvCoreDriver::BindPdevDevmode(CorePdev* pdev) {
  if (pdev) {
    helper_.BindCurrentDevmode(reinterpret_cast<DEVMODEW*>(pdev->devmode.data()),
                               static_cast<DWORD>(pdev->devmode.size()));
  } else {
    helper_.BindCurrentDevmode(nullptr, 0);
  }
}

std::unique_ptr<UnidrvCoreDriver::CorePdev> UnidrvCoreDriver::NewPdev() {
  auto pdev = std::make_unique<CorePdev>();
  // Only the addresses matter: each element yields a distinct, non-null handle. Being static, they
  // stay valid for every PDEV and are shared by all of them.
  static BYTE patternSurfaces[kPatternCount];
  for (ULONG i = 0; i < kPatternCount; ++i) pdev->patterns[i] = reinterpret_cast<HSURF>(&patternSurfaces[i]);
  pdev->coreTable.iDriverVersion = 0x10000;
  // A copy of the current settings, or the core driver's default if none were built. Later changes
  // to devmode_ do not reach this PDEV.
  pdev->devmode = devmode_.empty() ? helper_.MakeDevmode(sectionSize_) : devmode_;
  DEVOBJ& d = pdev->devobj;
  d.dwSize = sizeof(DEVOBJ);
  d.pdevOEM = nullptr;
  // The address of the PDEV itself. It stays right when the owning pointer is moved, since the
  // object does not move with it.
  d.hEngine = reinterpret_cast<HANDLE>(pdev.get());
  d.hPrinter = printerHandle_;
  d.hOEM = module_;
  d.pPublicDM = reinterpret_cast<PDEVMODEW>(pdev->devmode.data());
  // Null unless the copy has exactly the size of a DEVMODE with the section.
  d.pOEMDM = SectionOf(pdev->devmode);
  return pdev;
}

// Builds the new PDEV on the side and installs it only when the plug-in accepts it. Installing
// drops a PDEV still held without a DisablePDEV call, so replacing one is the work of ResetPdev,
// which moves the old one out first.
HRESULT UnidrvCoreDriver::EnablePdev() {
  if (!plugin_) return E_FAIL;
  auto pdev = NewPdev();
  std::u16string name = printer_;
  PDEVOEM oem = nullptr;
  // The helper's current settings (a null DEVMODE) are those of the PDEV
  // the plug-in works on, as the core driver's are.
  BindPdevDevmode(pdev.get());
  const HRESULT hr = plugin_->EnablePDEV(&pdev->devobj, name.data(), kPatternCount, pdev->patterns, sizeof(GDIINFO),
                                         &pdev->gdiInfo, sizeof(DEVINFO), &pdev->devInfo, &pdev->coreTable, &oem);
  std::string line = "EnablePDEV: " + HresultText(hr);
  if (hr != S_OK) {
    // The new PDEV is freed on return, so the helper must not keep pointing at its DEVMODE. With
    // no PDEV held this unbinds the helper.
    BindPdevDevmode(pdev_.get());
    Step(line);
    return hr;
  }
  // The plug-in's own PDEV is stored in the device object, where its hooks find it on later calls.
  pdev->devobj.pdevOEM = oem;
  pdev_ = std::move(pdev);
  const GDIINFO& g = pdev_->gdiInfo;
  surface_ = SURFOBJ{};
  surface_.hsurf = reinterpret_cast<HSURF>(&surface_);
  // The surface is one member reused for every PDEV, so its pointers are rewritten each time. The
  // hooks get from here to the device object.
  surface_.dhpdev = reinterpret_cast<DHPDEV>(&pdev_->devobj);
  surface_.hdev = reinterpret_cast<HDEV>(pdev_.get());
  // Taken from the GDIINFO as the plug-in left it, so the plug-in may change the size of the page.
  surface_.sizlBitmap = SIZEL{static_cast<LONG>(g.ulHorzRes), static_cast<LONG>(g.ulVertRes)};
  surface_.iType = STYPE_DEVICE;
  surface_.iBitmapFormat = BMF_24BPP;
  line += ", plug-in PDEV " + std::string(oem ? "set" : "null") + "; surface " + std::to_string(g.ulHorzRes) + " x " +
          std::to_string(g.ulVertRes) + " pixels at " + std::to_string(g.ulLogPixelsX) + " x " +
          std::to_string(g.ulLogPixelsY) + " dpi, " + std::to_string(g.cBitsPixel) + " bits per pixel; graphics caps " +
          Hex(pdev_->devInfo.flGraphicsCaps);
  Step(line);
  return hr;
}

HRESULT UnidrvCoreDriver::ResetPdev() {
  if (!plugin_ || !pdev_) return E_FAIL;
  // Moved aside, not freed: the plug-in must see both PDEVs at once in order to carry its state
  // across. If the new one is refused, this one goes back into pdev_, and surface_, written only
  // on success, still refers to it.
  std::unique_ptr<CorePdev> old = std::move(pdev_);
  const HRESULT enabled = EnablePdev();
  if (enabled != S_OK) {
    pdev_ = std::move(old);
    return enabled;
  }
  const HRESULT hr = plugin_->ResetPDEV(&old->devobj, &pdev_->devobj);
  Step("ResetPDEV: " + HresultText(hr));
  // Disabled only after ResetPDEV has read from it, and also when that call failed. Its own result
  // is recorded but not returned.
  const HRESULT disabled = plugin_->DisablePDEV(&old->devobj);
  Step("DisablePDEV (the old PDEV): " + HresultText(disabled));
  return hr;
}

template <ULONG iFunc>
typename compat::DrvFnType<iFunc>::type UnidrvCoreDriver::Hook(FLONG flag) const {
  // A drawing function is used only if the plug-in both listed it and asked for it in DriverDMS;
  // being in the table is not enough.
  if (!(hookFlags_ & flag)) return nullptr;
  return DocumentHook<iFunc>();
}

template <ULONG iFunc>
typename compat::DrvFnType<iFunc>::type UnidrvCoreDriver::DocumentHook() const {
  // Document calls and escapes have no hook flag, so being in the table decides. The index picks
  // the function type at compile time, which keeps the cast in step with the entry.
  const auto it = hooks_.find(iFunc);
  return it == hooks_.end() ? nullptr : compat::DrvFnAs<iFunc>(it->second);
}

BOOL UnidrvCoreDriver::StartDoc(const std::u16string& name) { return StartDoc(name, {}); }

HRESULT UnidrvCoreDriver::UseDevmode(const std::vector<BYTE>& devmode) {
  // Replaces an existing DEVMODE only, so BuildDevmode must have run. Only the public part's size
  // is checked here; a buffer whose full size does not match simply has no section for SectionOf
  // to find.
  if (devmode_.empty() || devmode.size() < sizeof(DEVMODEW)) {
    Step("the DC's DEVMODE: not taken");
    return E_FAIL;
  }
  devmode_ = devmode;
  Step("the DC's DEVMODE: " + std::to_string(devmode_.size()) + " bytes");
  return S_OK;
}

// For a document the device context has already started: the spooler is not called, only the
// plug-in. The other document calls go by dcJob_ to leave the spooler's part to the context.
BOOL UnidrvCoreDriver::StartDcDocument(const std::u16string& name, DWORD jobId) {
  if (!pdev_ || spoolPrinter_ || !printerHandle_) return FALSE;
  jobId_ = jobId;
  // Set before the hook runs, because the plug-in may already write to the spooler from
  // DrvStartDoc.
  spoolPrinter_ = printerHandle_;
  dcJob_ = true;
  std::u16string doc = name;
  BOOL ok = TRUE;
  if (auto fn = DocumentHook<INDEX_DrvStartDoc>()) ok = fn(&surface_, doc.data(), jobId_);
  Step("DrvStartDoc(job " + std::to_string(jobId_) + "): " + (ok ? "TRUE" : "FALSE"));
  return ok;
}

ULONG UnidrvCoreDriver::Escape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
  // The surface is set up together with the PDEV, so there is nothing to pass before that. No open
  // document is needed.
  if (!pdev_) return 0;
  const auto fn = DocumentHook<INDEX_DrvEscape>();
  // Without a hook the answer is 0, the usual reply for an escape that is not supported.
  const ULONG result = fn ? fn(&surface_, code, inputSize, input, outputSize, output) : 0;
  char text[64];
  // Written as a signed number, so that 0xFFFFFFFF shows as -1.
  std::snprintf(text, sizeof text, "DrvEscape(0x%08lX): %ld", static_cast<unsigned long>(code),
                static_cast<long>(static_cast<LONG>(result)));
  Step(text);
  return result;
}

BOOL UnidrvCoreDriver::StartDoc(const std::u16string& name, const std::function<void()>& beforeStartDoc) {
  // Refuses a second document while one is open.
  if (!pdev_ || spoolPrinter_) return FALSE;
  if (!printerHandle_) {
    Step("OpenPrinterW: the printer could not be opened");
    return FALSE;
  }
  // The document is started on the DC's own printer handle (the DEVOBJ's),
  // as GDI starts it, so that the plug-in's writes to that handle are the
  // job's.
  std::u16string doc = name, type = u"RAW";
  // Points into the two local strings, which must live until StartDocPrinterW returns.
  DOC_INFO_1W info{doc.data(), nullptr, type.data()};
  jobId_ = StartDocPrinterW(printerHandle_, 1, reinterpret_cast<LPBYTE>(&info));
  if (jobId_ == 0) {
    Step("StartDocPrinterW: error " + std::to_string(GetLastError()));
    return FALSE;
  }
  spoolPrinter_ = printerHandle_;
  // Runs when the job exists and can be written to, but before the plug-in hears of it, so
  // whatever is written here comes ahead of the plug-in's output.
  if (beforeStartDoc) beforeStartDoc();
  BOOL ok = TRUE;
  if (auto fn = DocumentHook<INDEX_DrvStartDoc>()) ok = fn(&surface_, doc.data(), jobId_);
  Step("DrvStartDoc(job " + std::to_string(jobId_) + "): " + (ok ? "TRUE" : "FALSE"));
  // When the hook answers FALSE the document stays open at the spooler, and EndDoc or the
  // destructor has to end it.
  return ok;
}

BOOL UnidrvCoreDriver::StartPage() {
  // The spooler's page is started before the hook runs, so what the plug-in writes belongs to it.
  // For a job of the device context the context does that itself.
  if (!spoolPrinter_ || (!dcJob_ && !StartPagePrinter(spoolPrinter_))) return FALSE;
  BOOL ok = TRUE;
  if (auto fn = DocumentHook<INDEX_DrvStartPage>()) ok = fn(&surface_);
  Step(std::string("DrvStartPage: ") + (ok ? "TRUE" : "FALSE"));
  return ok;
}

BOOL UnidrvCoreDriver::SendPage() {
  if (!spoolPrinter_) return FALSE;
  BOOL ok = TRUE;
  if (auto fn = DocumentHook<INDEX_DrvSendPage>()) ok = fn(&surface_);
  Step(std::string("DrvSendPage: ") + (ok ? "TRUE" : "FALSE"));
  if (dcJob_) return ok;
  // The spooler call stands first so that the page is ended even when the hook failed; the other
  // way round, the && would skip it.
  return EndPagePrinter(spoolPrinter_) && ok;
}

BOOL UnidrvCoreDriver::EndDoc(FLONG flags) {
  if (!spoolPrinter_) return FALSE;
  BOOL ok = TRUE;
  if (auto fn = DocumentHook<INDEX_DrvEndDoc>()) ok = fn(&surface_, flags);
  Step(std::string("DrvEndDoc: ") + (ok ? "TRUE" : "FALSE"));
  // Ended whatever the hook answered, and the state below is cleared too, so a new document can
  // follow a failed one. jobId_ is kept so that JobBytes still finds the job.
  const BOOL ended = dcJob_ ? TRUE : EndDocPrinter(spoolPrinter_);
  spoolPrinter_ = nullptr;
  dcJob_ = false;
  return ok && ended;
}

std::vector<BYTE> UnidrvCoreDriver::JobBytes() const {
  // Empty before the first job, and also when the spooler no longer has it.
  if (jobId_ == 0) return {};
  const auto job = compat::System::Current().spooler().FindJob(printer_, jobId_);
  return job ? job->data : std::vector<BYTE>();
}

int UnidrvCoreDriver::spoolWrites() const { return object_->writes(); }
size_t UnidrvCoreDriver::spoolBytes() const { return object_->bytes(); }

// --- Drawing calls -----------------------------------------------------------

BOOL UnidrvCoreDriver::BitBlt(SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* target,
                              POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4) {
  // The pattern of all the drawing calls: take the plug-in's function if it is hooked, record the
  // route, and pass our surface as the target. Otherwise the engine gets the same arguments.
  if (auto fn = Hook<INDEX_DrvBitBlt>(HOOK_BITBLT)) {
    Route("DrvBitBlt", true);
    return fn(&surface_, src, mask, clip, xlate, target, srcPoint, maskPoint, brush, brushOrigin, rop4);
  }
  Route("DrvBitBlt", false);
  return EngBitBlt(&surface_, src, mask, clip, xlate, target, srcPoint, maskPoint, brush, brushOrigin, rop4);
}

BOOL UnidrvCoreDriver::CopyBits(SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* target, POINTL* srcPoint) {
  if (auto fn = Hook<INDEX_DrvCopyBits>(HOOK_COPYBITS)) {
    Route("DrvCopyBits", true);
    return fn(&surface_, src, clip, xlate, target, srcPoint);
  }
  Route("DrvCopyBits", false);
  // A copy is a block transfer with the source-copy raster operation.
  return EngBitBlt(&surface_, src, nullptr, clip, xlate, target, srcPoint, nullptr, nullptr, nullptr, 0xCCCC);
}

BOOL UnidrvCoreDriver::StretchBlt(SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                                  POINTL* htOrigin, RECTL* target, RECTL* source, POINTL* maskPoint, ULONG mode) {
  if (auto fn = Hook<INDEX_DrvStretchBlt>(HOOK_STRETCHBLT)) {
    Route("DrvStretchBlt", true);
    return fn(&surface_, src, mask, clip, xlate, ca, htOrigin, target, source, maskPoint, mode);
  }
  Route("DrvStretchBlt", false);
  // This call has no raster operation of its own, so the general engine function is used with
  // source copy and no brush.
  return EngStretchBltROP(&surface_, src, mask, clip, xlate, ca, htOrigin, target, source, maskPoint, mode, nullptr,
                          0xCCCC);
}

BOOL UnidrvCoreDriver::StretchBltROP(SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                                     COLORADJUSTMENT* ca, POINTL* htOrigin, RECTL* target, RECTL* source,
                                     POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, DWORD rop4) {
  // Has its own flag: a plug-in that hooks only the plain stretch is not called for this one.
  if (auto fn = Hook<INDEX_DrvStretchBltROP>(HOOK_STRETCHBLTROP)) {
    Route("DrvStretchBltROP", true);
    return fn(&surface_, src, mask, clip, xlate, ca, htOrigin, target, source, maskPoint, mode, brush, rop4);
  }
  Route("DrvStretchBltROP", false);
  return EngStretchBltROP(&surface_, src, mask, clip, xlate, ca, htOrigin, target, source, maskPoint, mode, brush,
                          rop4);
}

BOOL UnidrvCoreDriver::PlgBlt(SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                              POINTL* brushOrigin, POINTFIX* points, RECTL* source, POINTL* maskPoint, ULONG mode) {
  if (auto fn = Hook<INDEX_DrvPlgBlt>(HOOK_PLGBLT)) {
    Route("DrvPlgBlt", true);
    return fn(&surface_, src, mask, clip, xlate, ca, brushOrigin, points, source, maskPoint, mode);
  }
  Route("DrvPlgBlt", false);
  return EngPlgBlt(&surface_, src, mask, clip, xlate, ca, brushOrigin, points, source, maskPoint, mode);
}

BOOL UnidrvCoreDriver::TextOut(STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                               BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix) {
  if (auto fn = Hook<INDEX_DrvTextOut>(HOOK_TEXTOUT)) {
    Route("DrvTextOut", true);
    return fn(&surface_, str, font, clip, extra, opaque, fore, opaqueBrush, origin, mix);
  }
  // The engine draws the text itself.
  Route("DrvTextOut", false);
  return TRUE;
}

BOOL UnidrvCoreDriver::StrokePath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                                  POINTL* brushOrigin, LINEATTRS* line, MIX mix) {
  if (auto fn = Hook<INDEX_DrvStrokePath>(HOOK_STROKEPATH)) {
    Route("DrvStrokePath", true);
    return fn(&surface_, path, clip, xform, brush, brushOrigin, line, mix);
  }
  // No engine function is called for paths. The route is recorded and the call reports success, as
  // it does for the other two path calls below.
  Route("DrvStrokePath", false);
  return TRUE;
}

BOOL UnidrvCoreDriver::FillPath(PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                                FLONG options) {
  if (auto fn = Hook<INDEX_DrvFillPath>(HOOK_FILLPATH)) {
    Route("DrvFillPath", true);
    return fn(&surface_, path, clip, brush, brushOrigin, mix, options);
  }
  Route("DrvFillPath", false);
  return TRUE;
}

BOOL UnidrvCoreDriver::StrokeAndFillPath(PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke,
                                         LINEATTRS* line, BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix,
                                         FLONG options) {
  if (auto fn = Hook<INDEX_DrvStrokeAndFillPath>(HOOK_STROKEANDFILLPATH)) {
    Route("DrvStrokeAndFillPath", true);
    return fn(&surface_, path, clip, xform, stroke, line, fill, brushOrigin, mix, options);
  }
  Route("DrvStrokeAndFillPath", false);
  return TRUE;
}

BOOL UnidrvCoreDriver::LineTo(CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* bounds,
                              MIX mix) {
  if (auto fn = Hook<INDEX_DrvLineTo>(HOOK_LINETO)) {
    Route("DrvLineTo", true);
    return fn(&surface_, clip, brush, x1, y1, x2, y2, bounds, mix);
  }
  Route("DrvLineTo", false);
  return EngLineTo(&surface_, clip, brush, x1, y1, x2, y2, bounds, mix);
}

BOOL UnidrvCoreDriver::TransparentBlt(SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* target, RECTL* source,
                                      ULONG color) {
  if (auto fn = Hook<INDEX_DrvTransparentBlt>(HOOK_TRANSPARENTBLT)) {
    Route("DrvTransparentBlt", true);
    // The last argument is reserved and has to be 0, here as in the engine call below.
    return fn(&surface_, src, clip, xlate, target, source, color, 0);
  }
  Route("DrvTransparentBlt", false);
  return EngTransparentBlt(&surface_, src, clip, xlate, target, source, color, 0);
}

BOOL UnidrvCoreDriver::AlphaBlend(SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* target, RECTL* source,
                                  BLENDOBJ* blend) {
  if (auto fn = Hook<INDEX_DrvAlphaBlend>(HOOK_ALPHABLEND)) {
    Route("DrvAlphaBlend", true);
    return fn(&surface_, src, clip, xlate, target, source, blend);
  }
  Route("DrvAlphaBlend", false);
  return EngAlphaBlend(&surface_, src, clip, xlate, target, source, blend);
}

BOOL UnidrvCoreDriver::GradientFill(CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices, ULONG count, PVOID mesh,
                                    ULONG meshCount, RECTL* extents, POINTL* ditherOrigin, ULONG mode) {
  if (auto fn = Hook<INDEX_DrvGradientFill>(HOOK_GRADIENTFILL)) {
    Route("DrvGradientFill", true);
    return fn(&surface_, clip, xlate, vertices, count, mesh, meshCount, extents, ditherOrigin, mode);
  }
  Route("DrvGradientFill", false);
  return EngGradientFill(&surface_, clip, xlate, vertices, count, mesh, meshCount, extents, ditherOrigin, mode);
}

// --- Teardown ----------------------------------------------------------------

void UnidrvCoreDriver::Teardown() {
  // Each step runs only if its counterpart succeeded, and clears its member afterwards. A second
  // call, such as the destructor's after an explicit one, therefore does nothing.
  if (plugin_ && pdev_) {
    Step("DisablePDEV: " + HresultText(plugin_->DisablePDEV(&pdev_->devobj)));
    // Comes before the reset, because the helper still points into this PDEV's DEVMODE.
    BindPdevDevmode(nullptr);
    pdev_.reset();
  }
  if (plugin_ && driverEnabled_) {
    Step("DisableDriver: " + HresultText(plugin_->DisableDriver()));
    driverEnabled_ = false;
  }
  if (plugin_) {
    // Has to come before the library is freed, since the code of Release is in it.
    const ULONG left = plugin_->Release();
    Step("Release: " + std::to_string(left) + " references left");
    plugin_ = nullptr;
  }
  if (canUnloadNow_) {
    // Asked after our last reference is gone, so the answer shows whether the plug-in still counts
    // live objects. It is only recorded: the library is freed either way. Both entry points are
    // cleared because they lead into that library.
    canUnload_ = canUnloadNow_();
    Step("DllCanUnloadNow: " + HresultText(canUnload_));
    canUnloadNow_ = nullptr;
    getClassObject_ = nullptr;
  }
  if (module_) {
    const BOOL freed = FreeLibrary(module_);
    Step(std::string("FreeLibrary: ") + (freed ? "TRUE" : "FALSE"));
    module_ = nullptr;
  }
}

// --- Texts -------------------------------------------------------------------

std::string DwordText(DWORD value) {
  std::string text = Hex(value);
  std::string chars;
  for (int i = 3; i >= 0; --i) {
    const char c = static_cast<char>((value >> (8 * i)) & 0xFF);
    if (c < 0x20 || c > 0x7E) return text;
    chars += c;
  }
  return text + " '" + chars + "'";
}

std::string HresultText(HRESULT hr) {
  struct Name {
    HRESULT hr;
    const char* name;
  };
  static constexpr Name kNames[] = {
      {S_OK, "S_OK"},
      {S_FALSE, "S_FALSE"},
      {E_NOTIMPL, "E_NOTIMPL"},
      {E_NOINTERFACE, "E_NOINTERFACE"},
      {E_POINTER, "E_POINTER"},
      {E_FAIL, "E_FAIL"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
      {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
  };
  for (const Name& n : kNames)
    if (n.hr == hr) return n.name;
  // Converted to unsigned, so a failure code without a name prints like 0x80070005.
  return Hex(static_cast<DWORD>(hr));
}

std::string DrvFunctionName(ULONG iFunc) {
  struct Name {
    ULONG index;
    const char* name;
  };
// Makes the index and the text from one token, so that the two cannot drift apart.
#define KP_NAME(fn) {INDEX_##fn, #fn}
  static constexpr Name kNames[] = {
      KP_NAME(DrvAlphaBlend),       KP_NAME(DrvBitBlt),
      KP_NAME(DrvCopyBits),         KP_NAME(DrvDitherColor),
      KP_NAME(DrvFillPath),         KP_NAME(DrvGetGlyphMode),
      KP_NAME(DrvGradientFill),     KP_NAME(DrvLineTo),
      KP_NAME(DrvPlgBlt),           KP_NAME(DrvQueryAdvanceWidths),
      KP_NAME(DrvQueryFont),        KP_NAME(DrvQueryFontData),
      KP_NAME(DrvQueryFontTree),    KP_NAME(DrvRealizeBrush),
      KP_NAME(DrvStretchBlt),       KP_NAME(DrvStretchBltROP),
      KP_NAME(DrvStrokeAndFillPath), KP_NAME(DrvStrokePath),
      KP_NAME(DrvTextOut),          KP_NAME(DrvTransparentBlt),
      KP_NAME(DrvStartDoc),         KP_NAME(DrvEndDoc),
      KP_NAME(DrvStartPage),        KP_NAME(DrvSendPage),
      KP_NAME(DrvEscape),
  };
#undef KP_NAME
  for (const Name& n : kNames)
    if (n.index == iFunc) return n.name;
  return "index " + std::to_string(iFunc);
}

// Lists the names of the set bits in table order. Bits without a name are kept in rest and added
// as one number, so HOOK_BITBLT together with an unnamed 0x80000000 gives "HOOK_BITBLT |
// 0x80000000". No bits at all give "0".
std::string HookFlagsText(FLONG flags) {
  struct Name {
    FLONG flag;
    const char* name;
  };
#define KP_NAME(flag) {flag, #flag}
  static constexpr Name kNames[] = {
      KP_NAME(HOOK_BITBLT),        KP_NAME(HOOK_STRETCHBLT),      KP_NAME(HOOK_PLGBLT),
      KP_NAME(HOOK_TEXTOUT),       KP_NAME(HOOK_STROKEPATH),      KP_NAME(HOOK_FILLPATH),
      KP_NAME(HOOK_STROKEANDFILLPATH), KP_NAME(HOOK_LINETO),      KP_NAME(HOOK_COPYBITS),
      KP_NAME(HOOK_STRETCHBLTROP), KP_NAME(HOOK_TRANSPARENTBLT),  KP_NAME(HOOK_ALPHABLEND),
      KP_NAME(HOOK_GRADIENTFILL),
  };
#undef KP_NAME
  std::string text;
  FLONG rest = flags;
  for (const Name& n : kNames) {
    if (!(flags & n.flag)) continue;
    text += (text.empty() ? "" : " | ") + std::string(n.name);
    rest &= ~n.flag;
  }
  if (rest) text += (text.empty() ? "" : " | ") + Hex(rest);
  return text.empty() ? "0" : text;
}

}  // namespace kphost
