/*
 * Builds, hands over and takes down the state behind a printer device context. Enabling makes a
 * COemPdev with its settings model, then a RenderPdev on a heap of its own, which is initialised
 * and used to fill GDIINFO and DEVINFO. A reset moves a running job from the old pair to the new
 * one, so that each resource has a single owner and the old PDEV can be disabled without harm to
 * the job. Page start and end work on the flags of the RenderPdev, and disabling frees the
 * RenderPdev before its owner.
 */
#include "render/entry/render_pdev.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/model/description_cache.h"
#include "framework/platform/debug_log.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/settings_lock.h"
#include "framework/settings/devmode_dump.h"
#include "framework/settings/devmode_handler.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/settings/public_devmode_sync.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/device_data_query.h"
#include "render/entry/dll_entry.h"
#include "render/entry/host_process.h"
#include "render/entry/trace_log.h"
#include "render/job/page_control.h"
#include "render/pclxl/output_channel.h"

namespace render {
namespace {

// Gives null instead of throwing when memory is short; NewOemPdev checks for that and drops the
// half-made owner.
Kppf::CDeviceModelMgrDdm* BuiltInModel() { return new (std::nothrow) Kppf::CDeviceModelMgrDdm(); }

// Null stands for the built-in model. It is atomic so that one thread can exchange the maker while
// another loads it.
std::atomic<DeviceModelMaker> g_modelMaker{nullptr};

// The size of the printer's private section, as its DEVMODE handler gives
// it.
DWORD PrivateSectionSize(HANDLE printer) {
  try {
    Kppf::CDevmodeHandler handler(printer, Kppf::kPluginKindRender);
    return handler.GetPrivateDevmodeSize();
  } catch (const std::exception&) {
    // Zero means that the size is unknown, and StorePrivateDevmode then keeps what it has.
    return 0;
  }
}

// Turns a failed lookup into null. The description is not owned by the COemPdev that stores it,
// whose destructor leaves it alone.
Kppf::CDeviceDescription_PlugIn* DescriptionOf(HANDLE printer) {
  try {
    return Kppf::CDXDSingleton::Instance().GetDescription(printer);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The debug log's dumps of EnablePDEV: the public DEVMODE and, with mask
// bit 0x4, the model's private settings.
void DumpEnablePdev(const char* title, const DEVMODEW* devmode, Kppf::IDeviceModelMgr* model) {
  // Leaves before a log object is made when the PDEV dumps are off; the model may be null, and its
  // dump is then left out.
  if (!Kppf::IsDebugLogOn(Kppf::kDebugLogRenderPdev)) return;
  Kppf::CLog log;
  log << title << "\n";
  if (Kppf::IsDebugLogOn(Kppf::kDebugLogPublicDevmode)) Kppf::DumpPublicDevmode(log, devmode);
  if (Kppf::IsDebugLogOn(Kppf::kDebugLogDevmodeFields)) Kppf::DumpDevmodeFields(log, devmode);
  if (model && Kppf::IsDebugLogOn(Kppf::kDebugLogPrivateDevmode)) Kppf::DumpPrivateDevmodeFromModelMgr(log, *model);
}

const DEVMODEW* AsDevmode(const RenderDevmodeBlock& block) {
  return reinterpret_cast<const DEVMODEW*>(block.bytes);
}

// Moves one job resource to the new PDEV: the new PDEV's own (if it has
// one) goes first, so that nothing is lost or kept twice.
template <class Resource>
void MoveResource(Resource*& from, Resource*& to) {
  // An empty source leaves the target's block in place. Equal pointers must stop here too, or the
  // block would be freed and then kept.
  if (!from || from == to) return;
  if (to) GlobalFree(to);
  to = from;
  from = nullptr;
}

void MoveJobResources(RenderPdev* oldPdev, RenderPdev* newPdev) {
  RenderJobResources& from = oldPdev->JobResources;
  RenderJobResources& to = newPdev->JobResources;
  if (from.PageTransforms) {
    // The entry block hangs off the record, and freeing the record alone would lose it, so it goes
    // first.
    if (to.PageTransforms) GlobalFree(to.PageTransforms->entry);
    MoveResource(from.PageTransforms, to.PageTransforms);
  }
  if (to.PageTransforms) {
    // The record points back at the PDEV that owns it, and at its channel.
    to.PageTransforms->owner = newPdev;
    // This relies on ResetRenderPdev having moved the output channel already; done earlier, the
    // record would point at a channel that is about to be freed.
    to.PageTransforms->output = newPdev->Output;
  }
  MoveResource(from.JobInfoComment, to.JobInfoComment);
  MoveResource(from.Images, to.Images);
  MoveResource(from.Color, to.Color);
  MoveResource(from.ColorDetection, to.ColorDetection);
  if (from.ImageWork) {
    // As with the page transforms, the inner buffer has to be freed before the record that points
    // to it is replaced.
    if (to.ImageWork && to.ImageWork->buffer) GlobalFree(to.ImageWork->buffer);
    MoveResource(from.ImageWork, to.ImageWork);
  }
  if (from.FaxSendList) {
    MoveResource(from.FaxSendList, to.FaxSendList);
    // Pointer and size travel as a pair. When the old PDEV has no list, neither is touched and the
    // new one keeps its own.
    to.FaxSendListSize = from.FaxSendListSize;
    from.FaxSendListSize = 0;
  }
  MoveResource(from.TempJobFileName, to.TempJobFileName);
  // Unlike the blocks above, the blobs move even when the old PDEV has none, so those of the new
  // one are gone in either case.
  FreeEscapeBlobs(to.EscapeBlobs);
  to.EscapeBlobs = from.EscapeBlobs;
  from.EscapeBlobs = RenderEscapeBlobs{};
}

// The downloaded-font list moves with the job: the old PDEV keeps an empty
// list, so its page end or disable does not free what the new one holds.
void MoveFontList(RenderPdev* oldPdev, RenderPdev* newPdev) {
  // The new PDEV's own list is emptied first, because the assignment below would overwrite the
  // only pointers to it.
  ResetDownloadedFontList(&newPdev->FontDownload);
  newPdev->FontDownload = oldPdev->FontDownload;
  oldPdev->FontDownload = DownloadedFontList{};
  oldPdev->FontDownload.budget = kFontDownloadBudget;
}

// The old PDEV's media paper, with its device-data record, replaces the new
// one's. The record came from the old PDEV's readers; it is pointed at the
// new PDEV's, which read the same files and outlive the old ones.
void TakeOverMediaPaper(RenderPdev* oldPdev, RenderPdev* newPdev) {
  FreeDeviceDataRecord(&newPdev->MediaPaper.paperRecord, -1);
  newPdev->MediaPaper = oldPdev->MediaPaper;
  // Cleared so that freeing the old PDEV's papers does not free the record now used by the new
  // one.
  oldPdev->MediaPaper.paperRecord = nullptr;
  if (DeviceDataPaperRecord* record = newPdev->MediaPaper.paperRecord) {
    // A record that did not come from the old CDD reader is taken to be from the DDD reader.
    record->reader = record->reader == oldPdev->CddFile ? newPdev->CddFile : newPdev->DddFile;
  }
}

// The text at kDevmodeBlockTextOffset of the old Devmode into the new one,
// read only inside the block: a block without a NUL after the offset
// carries an empty text.
void CopyDevmodeText(const RenderDevmodeBlock& from, RenderDevmodeBlock& to) {
  const size_t length = BoundedTextLength(from.bytes, sizeof from.bytes, kDevmodeBlockTextOffset);
  // A length above zero is returned only if a NUL was found inside the block, so the text and its
  // terminator fit. With a length of 0 just the terminator is written, at the offset itself.
  std::memcpy(to.bytes + kDevmodeBlockTextOffset, from.bytes + kDevmodeBlockTextOffset, length);
  to.bytes[kDevmodeBlockTextOffset + length] = 0;
}

}  // namespace

// --- Links ------------------------------------------------------------------

Kppf::CDeviceModelMgrDdm* MakeDeviceModel() {
  // Loaded once, so that the test for null and the call see the same maker even if another thread
  // exchanges it in between.
  const DeviceModelMaker maker = g_modelMaker.load();
  return maker ? maker() : BuiltInModel();
}

// Returns the maker that was set before, so that a caller can put it back later; null brings back
// the built-in model.
DeviceModelMaker SetDeviceModelMaker(DeviceModelMaker maker) { return g_modelMaker.exchange(maker); }

COemPdev* OemPdevOf(const DEVOBJ* devobj) { return devobj ? static_cast<COemPdev*>(devobj->pdevOEM) : nullptr; }

// The surface's dhpdev is read as the DEVOBJ, whose pdevOEM leads to the COemPdev.
COemPdev* OemPdevOfSurface(const SURFOBJ* surface) {
  return surface ? OemPdevOf(reinterpret_cast<const DEVOBJ*>(surface->dhpdev)) : nullptr;
}

// Gives null both without an owner and when the owner's RenderPdev could not be built, so callers
// cannot tell these apart.
RenderPdev* RenderPdevOfDhpdev(DHPDEV dhpdev) {
  COemPdev* owner = OemPdevOf(reinterpret_cast<const DEVOBJ*>(dhpdev));
  return owner ? owner->RenderPdev : nullptr;
}

RenderPdev* RenderPdevOfSurface(const SURFOBJ* surface) {
  return surface ? RenderPdevOfDhpdev(surface->dhpdev) : nullptr;
}

size_t BoundedTextLength(const BYTE* block, size_t size, size_t offset) {
  // For a block of 8 bytes with offset 3 and a NUL at index 6 the length is 3. A null block, an
  // offset at or past the end and a text without a NUL all give 0.
  if (!block || offset >= size) return 0;
  const void* nul = std::memchr(block + offset, 0, size - offset);
  return nul ? static_cast<size_t>(static_cast<const BYTE*>(nul) - (block + offset)) : 0;
}

// --- COemPdev ---------------------------------------------------------------

COemPdev::~COemPdev() {
  delete Model;
  Model = nullptr;
  ApplicationColor.clear();
  delete JobDataReceiver;
  JobDataReceiver = nullptr;
  delete JobDataFile;
  JobDataFile = nullptr;
  delete[] PrivateDevmode;
  PrivateDevmode = nullptr;
}

Kppf::IDeviceModelMgr* COemPdev::GetModel() { return Model; }

// Replaces the owned section with a copy of the size the printer's handler gives, whatever the
// input's length. If that size is 1000 and 600 bytes are available, 600 are copied and 400 zeroed;
// a longer input is cut. The old buffer is freed only once the new one is ready, so a failure
// leaves it in place, but after a success pointers to the old buffer are dead.
bool COemPdev::StorePrivateDevmode(const void* section, DWORD available) {
  const Kppf::CCriticalSection2::Lock lock(Kppf::SettingsLock());
  if (!section) return false;
  const DWORD size = PrivateSectionSize(Printer);
  if (size == 0) return false;
  auto* copy = new (std::nothrow) BYTE[size];
  if (!copy) return false;
  const DWORD taken = std::min(size, available);
  std::memcpy(copy, section, taken);
  std::memset(copy + taken, 0, size - taken);
  delete[] PrivateDevmode;
  PrivateDevmode = copy;
  PrivateDevmodeSize = size;
  return true;
}

// Takes over a section only if it is complete, both it and the stored one are current, and the
// handler's size still equals the stored size. The bytes are written into the existing buffer, so
// pointers to it stay valid; on refusal the buffer is unchanged.
bool COemPdev::ValidatePrivateDevmode(const void* section, DWORD available) {
  if (!section || !PrivateDevmode) return false;
  const DWORD size = PrivateSectionSize(Printer);
  if (size < Kppf::kPluginDevmodeHeaderSize || size != PrivateDevmodeSize || available < size) return false;
  const auto* in = static_cast<const Kppf::PluginDevmodeHeader*>(section);
  const auto* own = reinterpret_cast<const Kppf::PluginDevmodeHeader*>(PrivateDevmode);
  if (!Kppf::IsCurrentPluginSection(in, size) || !Kppf::IsCurrentPluginSection(own, size)) return false;
  if (section != PrivateDevmode) std::memmove(PrivateDevmode, section, size);
  return true;
}

// Takes the job data of the owner being replaced and reloads the model on its settings. An owner
// without a receiver has no job data to give, which counts as success.
bool COemPdev::AdoptFrom(COemPdev* other) {
  if (!other || !other->JobDataReceiver) return true;
  delete JobDataReceiver;
  JobDataReceiver = other->JobDataReceiver;
  // Ownership has moved, and leaving the pointer would make both destructors delete the receiver.
  other->JobDataReceiver = nullptr;
  if (!other->PrivateDevmode) return true;
  // A refused section is not an error: this owner keeps its own, and the model below is reloaded
  // from that.
  ValidatePrivateDevmode(other->PrivateDevmode, other->PrivateDevmodeSize);
  const Kppf::CCriticalSection2::Lock lock(Kppf::SettingsLock());
  if (!Model) return false;
  try {
    if (Model->Reinitialize(false) != S_OK) return false;
    Model->LoadSettings(Printer, 4, false);
    // The job's feature options go on last, since loading the settings after them could overwrite
    // them.
    if (JobDataReceiver->HasFeatureOptionPairs()) JobDataReceiver->ApplyFeatureOptions(*Model);
  } catch (const std::exception&) {
    return false;
  }
  JobDataState = other->JobDataState;
  DocEventJob = other->DocEventJob;
  return true;
}

// --- EnablePDEV -------------------------------------------------------------

bool GetPrinterRawOnly(HANDLE printer) {
  DWORD needed = 0;
  // The first call has no buffer and is expected to fail; it only tells how many bytes are needed,
  // which covers the strings stored behind the structure as well. A printer that cannot be queried
  // counts as not raw-only.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  return (info->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY) != 0;
}

// Remembers the output colour only while the application is marked as having specified it.
// Otherwise the stored string stays empty, which ResetPdevBody takes as nothing to restore.
void ApplyApplicationColor(COemPdev* owner) {
  if (!owner || !owner->Model) return;
  std::string specify, color;
  if (owner->Model->GetCurrentOption("ApplicationSpecifyDmColor", specify) == S_OK && specify == "On" &&
      owner->Model->GetCurrentOption("OutputColor", color) == S_OK) {
    owner->ApplicationColor = color;
  }
}

COemPdev* NewOemPdev(DEVOBJ* devobj, IPrintCoreHelperUni* coreHelper) {
  if (!devobj) return nullptr;
  std::unique_ptr<COemPdev> owner(new (std::nothrow) COemPdev());
  if (!owner) return nullptr;
  owner->Printer = devobj->hPrinter;
  owner->Description = DescriptionOf(owner->Printer);
  // The model reads every field of its public DEVMODE: one of an older,
  // shorter layout (a dmSize below the whole public part) is not given to
  // it, and the model answers from its defaults instead.
  DEVMODEW* publicDevmode = devobj->pPublicDM;
  if (publicDevmode && publicDevmode->dmSize < sizeof(DEVMODEW)) publicDevmode = nullptr;
  // The section may be shorter than its pointer suggests, so the copy is limited to the bytes that
  // lie inside the DEVMODE. The printer must be set by now, because the section's size is asked
  // for through it.
  owner->StorePrivateDevmode(devobj->pOEMDM, Kppf::SectionBytesInside(devobj->pPublicDM, devobj->pOEMDM));
  if (!owner->Model) owner->Model = MakeDeviceModel();
  if (!owner->Model) return nullptr;
  try {
    Kppf::CDeviceModelMgrDdm& model = *owner->Model;
    // The model gets its inputs before it is initialised, and the settings are loaded last. The
    // private section may be null here if it could not be stored.
    model.SetPublicDevmode(publicDevmode);
    model.SetPrivateDevmode(reinterpret_cast<Kppf::PluginDevmodeHeader*>(owner->PrivateDevmode));
    model.SetDeviceDescription(owner->Description);
    model.SetCoreHelperUni(coreHelper);
    model.SetPrinter(owner->Printer);
    model.Initialize(false);
    model.LoadSettings(owner->Printer, 4, false);
  } catch (const std::exception&) {
    // A model that cannot load answers nothing; every setting then falls
    // back to its default.
  }
  // Up to here the smart pointer deletes the owner on an early return; from now on DisablePdevBody
  // has to.
  return owner.release();
}

COemPdev* EnablePdevBody(DEVOBJ* devobj, PWSTR printerName, ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                         GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, DRVENABLEDATA*,
                         IPrintCoreHelperUni* coreHelper, PdevSizeCache* sizeCache) {
  COemPdev* owner = NewOemPdev(devobj, coreHelper);
  if (!owner) return nullptr;
  Kppf::CDeviceModelMgrDdm* model = owner->Model;
  DumpEnablePdev("<COemUni3::EnablePDEV> in", devobj->pPublicDM, model);
  try {
    // The print proxy of 32-bit applications spools to a metafile when the
    // UI plug-in draws on top of the pages (watermark, header and footer).
    if (IsSplwow64Host() && (Kppf::IsWatermarkSelected(*model) || Kppf::IsAnyHeaderFooterItemOn(*model)) &&
        !GetPrinterRawOnly(owner->Printer)) {
      // Not done for a raw-only queue, which accepts no metafile. That test comes last in the
      // condition, so the spooler is asked only if something is to be drawn on the pages.
      model->SetCurrentOption("MetafileSpool", "True");
    }
    Kppf::CModifyDevmode(model, nullptr).SyncToPluginFeatures();
  } catch (const std::exception&) {
  }
  // Comes after the sync above, so that a colour changed by it is the one remembered.
  ApplyApplicationColor(owner);
  // This may give null, and the owner is returned all the same; the lookups above and
  // DisableRenderPdev accept an owner without a RenderPdev.
  owner->RenderPdev = CreateRenderPdev(patternCount, patterns, gdiInfoSize, gdiInfo, devInfoSize, devInfo,
                                       devobj->hEngine, printerName, owner->Printer, owner);
  TracePrintf(u"DrvEnablePDEV RetValue = 0x%08X", static_cast<DWORD>(reinterpret_cast<uintptr_t>(owner->RenderPdev)));
  DumpEnablePdev("<COemUni3::EnablePDEV> out", devobj->pPublicDM, model);
  // Sizes kept from before are dropped on each enable, whether or not the build above succeeded.
  if (sizeCache && sizeCache->valid) *sizeCache = PdevSizeCache{};
  return owner;
}

RenderPdev* NewRenderPdev(HANDLE engine, HANDLE printer, COemPdev* owner, bool takeResourceModule,
                          bool* marginsRead) {
  // The PDEV's record and much of what it holds live on this heap, so destroying it frees them
  // together. The maximum of 0 lets it grow beyond the initial size.
  const HANDLE heap = HeapCreate(0, kRenderPdevHeapSize, 0);
  if (!heap) return nullptr;
  // The memory is zeroed, which lets FreeRenderPdevResources run on a record that is only partly
  // built.
  auto* pdev = static_cast<RenderPdev*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(RenderPdev)));
  if (!pdev) {
    HeapDestroy(heap);
    return nullptr;
  }
  pdev->Engine = engine;
  pdev->Heap = heap;
  pdev->Printer = printer;
  pdev->Owner = owner;
  if (takeResourceModule) LoadResourceLibrary(owner);
  pdev->JobControl.PrintMargins = PrintMarginRecord{};
  // Margins that could not be read leave the cleared record in place. The flag is handed back so
  // that the caller does not mistake zeros for real margins.
  const bool margins = GetSpecifiedMargins(owner ? owner->Model : nullptr, &pdev->JobControl.PrintMargins);
  if (marginsRead) *marginsRead = margins;
  pdev->JobControl.OutputColorPreconfigured = IsOutputColorPreconfigured(printer) ? 1 : 0;
  {
    const ModuleLock lock(ModuleLockId::kDeviceData);
    pdev->DeviceData = LoadDeviceDataSet(printer);
    if (pdev->DeviceData) {
      // Both readers belong to the data set; when the set is freed, these pointers are just
      // cleared.
      pdev->DddFile = pdev->DeviceData->DddReader;
      pdev->CddFile = pdev->DeviceData->CddReader;
    }
  }
  if (!pdev->DeviceData) {
    FreeRenderPdevResources(pdev);
    // Given back only if it was taken above, or the count of the module's users would go wrong.
    if (takeResourceModule) FreeResourceLibrary();
    return nullptr;
  }
  return pdev;
}

// Gives a complete RenderPdev or null. After a failure everything taken on the way is returned,
// including the use of the resource module that NewRenderPdev took.
RenderPdev* CreateRenderPdev(ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize, GDIINFO* gdiInfo,
                             ULONG devInfoSize, DEVINFO* devInfo, HANDLE engine, PWSTR, HANDLE printer,
                             COemPdev* owner) {
  if (!gdiInfo || !devInfo || !engine || !printer) return nullptr;
  bool marginsRead = false;
  RenderPdev* pdev = NewRenderPdev(engine, printer, owner, true, &marginsRead);
  if (!pdev) return nullptr;
  // The font tables have to exist before FillDevinfo, which reports the font count and looks up
  // the default font.
  BuildDeviceFontTables(pdev);
  if (!InitRenderPdev(pdev)) {
    FreeRenderPdevResources(pdev);
    FreeResourceLibrary();
    return nullptr;
  }
  pdev->JobResources = RenderJobResources{};
  // Margins are passed on only if they were read; with null the paper's own margins apply. A
  // failure here skips FillDevinfo, so no palette exists in that case.
  if (!FillGdiinfo(pdev, marginsRead ? &pdev->JobControl.PrintMargins : nullptr, gdiInfoSize, gdiInfo) ||
      !FillDevinfo(pdev, devInfoSize, devInfo)) {
    // FillDevinfo may have made the palette before a later step failed.
    if (pdev->DefaultPalette) EngDeletePalette(pdev->DefaultPalette);
    FreeRenderPdevResources(pdev);
    FreeResourceLibrary();
    return nullptr;
  }
  // Null handles tell GDI that the driver supplies no hatch pattern surfaces of its own.
  if (patterns) std::fill_n(patterns, patternCount, nullptr);
  const DEVMODEW* input = owner && owner->Model ? owner->Model->GetPublicDevmode() : nullptr;
  TraceDevmode(kTraceAtEnablePdev, u"<INPUT  DEVMODE>", input);
  TraceDevmode(kTraceAtEnablePdev, u"<OUTPUT DEVMODE>", AsDevmode(pdev->Devmode));
  return pdev;
}

int InitRenderPdev(RenderPdev* pdev) {
  if (!pdev) return 0;
  pdev->PdevFlags = 0;
  pdev->TrailMarker = kRenderPdevMarker;
  pdev->LeadMarker = kRenderPdevMarker;
  DWORD kind = 0;
  if (pdev->Owner && GetColorDeviceKind(pdev->Owner->Model, &kind) == kDeviceDataOk) {
    // Stays zero from the cleared heap when there is no owner or the query fails.
    pdev->ColorDeviceKind = static_cast<BYTE>(kind);
  }
  // Must precede the first read of a DDM setting below, since the papers, the copies and the
  // resolution all come from those settings.
  ResetDdmOverrides(pdev, true);
  // Allocated on the PDEV's heap, so the failure returns below need no clean-up here; the caller
  // destroys the heap.
  pdev->JobBlock = static_cast<RenderJobBlock6148*>(HeapAlloc(pdev->Heap, HEAP_ZERO_MEMORY, sizeof(RenderJobBlock6148)));
  if (!pdev->JobBlock || !pdev->DeviceData) return 0;
  if (!ResolvePdevPapers(pdev)) return 0;
  pdev->Copies = GetDdmShort(pdev, 12);
  pdev->FontSubstitution = GetFontSubstitutionTable(pdev->Printer);
  // The table built from the device data is only the fallback for a printer that has none of its
  // own, and without either the PDEV fails.
  if (!pdev->FontSubstitution) pdev->FontSubstitution = BuildFontSubstitutionTable(pdev->DeviceData);
  if (!pdev->FontSubstitution) return 0;
  int32_t scale = 100;
  if (GetDdmFlags(pdev) & 0x10) scale = GetDdmShort(pdev, 11);
  // Multiplies before dividing, since scale / 100 on its own would be 0 below 100 percent. With
  // 600 dpi and a scale of 50 the result is 300; fractions are cut off.
  pdev->Resolution = static_cast<int32_t>(GetDdmShort(pdev, 20)) * scale / 100;
  pdev->JobControl.DirectFax = GetDeviceModeKind(pdev) == 2 ? 1 : 0;
  pdev->JobControl.UiPluginPresent = 0;
  InitAppEscapeState(pdev);
  return 1;
}

// Undoes NewRenderPdev and InitRenderPdev, also after a partial build. The palette, the job's
// output and the resource module are left to the caller, who must deal with anything stored in the
// record first.
void FreeRenderPdevResources(RenderPdev* pdev) {
  if (!pdev) return;
  FreeFontSubstitutionTable(pdev->FontSubstitution);
  pdev->FontSubstitution = nullptr;
  if (pdev->DeviceData) FreeDeviceDataSet(pdev->DeviceData);
  pdev->DeviceData = nullptr;
  pdev->DddFile = nullptr;
  pdev->CddFile = nullptr;
  FreePdevPapers(pdev);
  // The model's font names are the one font table off the heap.
  if (pdev->ModelFontNames) GlobalFree(pdev->ModelFontNames);
  pdev->ModelFontNames = nullptr;
  // The record itself is on the heap: nothing of it may be touched after
  // this.
  HeapDestroy(pdev->Heap);
}

int DisableRenderPdev(RenderPdev* pdev) {
  if (!pdev) {
    // The DC's RenderPdev was never built; the failed build gave back
    // everything it took, its user of the resource module among them.
  } else if (!IsValidRenderPdev(pdev)) {
    // The contents of an invalid record cannot be relied on, so nothing in it is read or freed;
    // only the use of the module is returned.
    FreeResourceLibrary();
    SetLastError(ERROR_INVALID_PARAMETER);
  } else {
    // A superseded PDEV has handed its job on, and ending the output here would end it for the
    // PDEV that continues the job.
    if (!(pdev->PdevFlags & kPdevSuperseded)) ReleaseJobOutput(pdev);
    // The fonts this PDEV still lists are its own: a ResetPDEV that handed
    // its job on took the list with it.
    FreeDownloadedFonts(pdev);
    // Fonts whose RemoveFont could not be written any more (the job's
    // output is gone) are freed all the same.
    ResetDownloadedFontList(&pdev->FontDownload);
    // The handle is stored in the record, so it has to be deleted before the heap goes.
    if (pdev->DefaultPalette) EngDeletePalette(pdev->DefaultPalette);
    pdev->DefaultPalette = nullptr;
    if (pdev->ModelFontNames) GlobalFree(pdev->ModelFontNames);
    // Cleared because FreeRenderPdevResources tests the same pointer and would free it a second
    // time.
    pdev->ModelFontNames = nullptr;
    FreeRenderPdevResources(pdev);
    FreeResourceLibrary();
  }
  TracePrintf(u"DrvDisablePDEV");
  return 1;
}

HRESULT DisablePdevBody(DEVOBJ* devobj) {
  COemPdev* owner = OemPdevOf(devobj);
  if (!owner) return S_OK;
  // Runs while the owner still exists, because the RenderPdev points back at it and at its model.
  // The DEVOBJ keeps its old pointer, so it must not be used for a lookup afterwards.
  DisableRenderPdev(owner->RenderPdev);
  owner->RenderPdev = nullptr;
  delete owner;
  return S_OK;
}

// --- ResetPDEV --------------------------------------------------------------

int ResetRenderPdev(RenderPdev* oldPdev, RenderPdev* newPdev) {
  // A PDEV cannot take over its own job.
  if (!IsValidRenderPdev(oldPdev) || !IsValidRenderPdev(newPdev) || oldPdev == newPdev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool started = (oldPdev->PdevFlags & kPdevDocumentStarted) != 0;
  if (started) {
    MoveFontList(oldPdev, newPdev);
    // Fonts and graphics state describe what the printer has already received, so they move only
    // once the document has started.
    newPdev->GraphicsState = oldPdev->GraphicsState;
  }
  if (started || oldPdev->JobControl.UiPluginPresent) {
    newPdev->JobId = oldPdev->JobId;
    newPdev->JobSettings = oldPdev->JobSettings;
    newPdev->PageLayout = oldPdev->PageLayout;
    newPdev->JobPage = oldPdev->JobPage;
    newPdev->PrinterTarget = oldPdev->PrinterTarget;
    std::memcpy(newPdev->DocumentName, oldPdev->DocumentName, sizeof newPdev->DocumentName);
    std::memcpy(newPdev->OutputFileName, oldPdev->OutputFileName, sizeof newPdev->OutputFileName);
    newPdev->JobNames = oldPdev->JobNames;
    if (oldPdev->Output) {
      FreeOutputChannel(newPdev->Output);  // a channel of its own, with its open files
      newPdev->Output = oldPdev->Output;
      // Without this the old PDEV would still refer to the channel when it is disabled.
      oldPdev->Output = nullptr;
    }
    newPdev->JobControl = oldPdev->JobControl;
    newPdev->JobState = oldPdev->JobState;
    newPdev->SavedPageLayout = oldPdev->SavedPageLayout;
    // Has to follow the move of the output channel, which the page transforms are pointed at.
    MoveJobResources(oldPdev, newPdev);

    const DWORD jobState = newPdev->JobPage.jobState;
    // Both bits must be set; comparing with the mask keeps a job that is open but has no output
    // yet from passing.
    const bool jobAndOutput = (jobState & (kJobOpen | kJobOutputStarted)) == (kJobOpen | kJobOutputStarted);
    // The media paper stays the new PDEV's own while the layout is being saved or when each page
    // may have its own size.
    if (jobAndOutput && !oldPdev->JobPage.layoutSaveMode && !oldPdev->JobSettings.perPagePaperSize) {
      TakeOverMediaPaper(oldPdev, newPdev);
    }
    newPdev->PdevFlags |= kPdevCarriedOver | (oldPdev->PdevFlags & kPdevCarriedFlags);
    // Tells DisableRenderPdev to leave the output alone when the old PDEV goes.
    oldPdev->PdevFlags |= kPdevSuperseded;
    newPdev->JobControl.UiPluginPresent = oldPdev->JobControl.UiPluginPresent;
    newPdev->ColorDeviceKind = oldPdev->ColorDeviceKind;
    if ((oldPdev->JobPage.jobState & kJobAborted) || (newPdev->JobPage.jobState & kJobAborted) ||
        (newPdev->JobPage.jobState & kJobLogicalPageOpen)) {
      // The reset is reported as failed, but the job has already moved: the new PDEV owns it and
      // the old one is marked as superseded, so disabling either still frees each thing once.
      return 0;
    }
    newPdev->JobPage.jobState |= kJobLayoutResetPending;
  }
  // Copied even if no job was under way, unlike the state above.
  newPdev->JobDevmode = oldPdev->JobDevmode;
  CopyDevmodeText(oldPdev->Devmode, newPdev->Devmode);
  TraceDevmode(kTraceAtResetPdev, u"<OLD DEVMODE>", AsDevmode(oldPdev->Devmode));
  TraceDevmode(kTraceAtResetPdev, u"<NEW DEVMODE>", AsDevmode(newPdev->Devmode));
  return 1;
}

// A side without an owner makes this a no-op that succeeds. Otherwise the render state is handed
// over first and the settings second, and a failure of either gives E_FAIL without undoing what
// has moved.
HRESULT ResetPdevBody(DEVOBJ* oldDevobj, DEVOBJ* newDevobj) {
  COemPdev* oldOwner = OemPdevOf(oldDevobj);
  COemPdev* newOwner = OemPdevOf(newDevobj);
  if (!oldOwner || !newOwner) return S_OK;
  const int reset = ResetRenderPdev(oldOwner->RenderPdev, newOwner->RenderPdev);
  TracePrintf(u"DrvResetPDEV RetValue = %d", reset);
  if (!reset) return E_FAIL;
  if (!newOwner->AdoptFrom(oldOwner)) return E_FAIL;
  // The model may have been reloaded just above, so overrides taken from its earlier settings are
  // reset only now.
  ResetDdmOverrides(newOwner->RenderPdev, false);
  if (newOwner->JobDataReceiver && !newOwner->JobDataReceiver->PageStarted() && !newOwner->ApplicationColor.empty() &&
      newOwner->Model) {
    try {
      // Puts the application's colour back over the adopted settings, but only until the first
      // page of the job data has started.
      newOwner->Model->SetCurrentOption("OutputColor", newOwner->ApplicationColor);
    } catch (const std::exception&) {
    }
  }
  return S_OK;
}

// --- Pages ------------------------------------------------------------------

BOOL RenderPdevPageStart(SURFOBJ* surface) {
  RenderPdev* pdev = RenderPdevOfSurface(surface);
  BOOL result = FALSE;
  if (pdev) TraceDevmode(kTraceAtStartPage, u"<INPUT  DEVMODE>", AsDevmode(pdev->Devmode));
  if (!IsValidRenderPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
  } else if (pdev->PdevFlags & kPdevStartFailed) {
    // An earlier failure to start makes each page start fail, without touching the page state.
    result = FALSE;
  } else if (pdev->PdevFlags & kPdevPageStartSkip) {
    // Reports success and changes nothing, so the page is not marked as open.
    result = TRUE;
  } else {
    if ((pdev->JobPage.jobState & (kJobOpen | kJobOutputStarted)) != (kJobOpen | kJobOutputStarted)) {
      // The job's output is not running yet, so the page is only noted as pending.
      pdev->PdevFlags |= kPdevPagePending;
      // Nothing was downloaded before the job's output started; a list left
      // from an earlier job is emptied.
      ResetDownloadedFontList(&pdev->FontDownload);
    }
    ForgetClipObject(pdev);
    pdev->PdevFlags &= ~kPdevPageMarkerA;
    pdev->PdevFlags |= kPdevPageOpen;
    // Runs at the first page after a reset and clears the carry-over flag together with marker B;
    // on later pages marker B is left as it is.
    if (pdev->PdevFlags & kPdevCarriedOver) pdev->PdevFlags &= ~(kPdevCarriedOver | kPdevPageMarkerB);
    result = TRUE;
  }
  TracePrintf(u"DrvStartPage RetValue = %d", result);
  return result;
}

BOOL RenderPdevPageEnd(SURFOBJ* surface) {
  RenderPdev* pdev = RenderPdevOfSurface(surface);
  BOOL result = FALSE;
  if (!IsValidRenderPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
  } else {
    result = TRUE;
    JobPageFlags& job = pdev->JobPage;
    // Read before anything below can abort the job, so an abort during this page end does not
    // change the path taken.
    const bool aborted = (job.jobState & kJobAborted) != 0;
    // A failed flush makes the result FALSE, but the page is still brought to its end.
    if (!aborted && (job.jobState & kJobOutputStarted) && FlushImageStore(pdev, 1) != 0) result = FALSE;
    FreeDownloadedFonts(pdev);
    bool ok = false;
    if (aborted || !pdev->JobResources.PageTransforms) {
      // An aborted job or one without page transforms has no page to end; the call reports FALSE
      // without aborting the output again.
      ok = false;
    } else if (pdev->JobControl.DirectFax && pdev->JobControl.FaxMode == 1) {
      // On this fax path no logical page is ended. The output is started here if none was counted,
      // so that a job without any page content still begins.
      if (job.logicalPageCount == 0) StartJobOutput(pdev);
      ok = true;
    } else {
      ok = EndLogicalPage(pdev) == 0;
      if (job.layoutSaveMode) {
        pdev->JobSettings.storeWholeJob = 1;
        // While the layout is saved, the page's layout is put back from the saved copy, even if
        // ending the page failed.
        pdev->PageLayout = pdev->SavedPageLayout;
      }
      if (!ok) AbortJobOutput(pdev);
    }
    if (!ok) result = FALSE;
    // Cleared on failure as well, so that a page that went wrong does not stay marked as open.
    pdev->PdevFlags &= ~kPdevPageOpen;
  }
  TracePrintf(u"DrvSendPage RetValue = %d", result);
  return result;
}

}  // namespace render
