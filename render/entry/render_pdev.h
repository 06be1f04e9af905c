// The two per-PDEV records of the render plug-in.
//
// COemPdev is the object the plug-in hands the core driver as its PDEV
// (DEVOBJ::pdevOEM): an ordinary heap object that owns the device-model
// manager of the DC, the job data received from the UI plug-in and a copy of
// the plug-in's private DEVMODE section, and points to the RenderPdev.
//
// RenderPdev is all render state of the DC, one zero-filled block on a
// private heap of its own (HeapCreate, growable) that also holds the job
// block and the device-font tables. DisablePDEV destroys the heap and with
// it everything on it, so nothing with a destructor may live in the record
// or on that heap: the record is trivially destructible and every member is
// a plain value, a fixed array or a pointer. Per-job resources (the output
// channel, the image store, the page transforms ...) are not on the heap:
// ResetPDEV hands them to the next PDEV, which outlives this heap.
//
// A RenderPdev is valid only while its first and its last field both hold
// kRenderPdevMarker; every entry point that gets one from the core driver
// tests both (IsValidRenderPdev) and refuses it with
// ERROR_INVALID_PARAMETER otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "compat/print_core.h"
#include "compat/print_oem.h"
#include "compat/win_types.h"
#include "compat/winddi.h"
#include "render/entry/device_data_set.h"
#include "render/entry/device_font_tables.h"
#include "render/entry/model_queries.h"
#include "render/entry/paper_selection.h"
#include "render/job/job_attributes.h"
#include "render/job/job_controller.h"
#include "render/job/fax_job.h"
#include "render/job/job_data_receiver.h"
#include "render/job/job_info_comment.h"
#include "render/job/job_settings.h"
#include "render/job/render_escape.h"
#include "render/pclxl/color_engine.h"
#include "render/pclxl/downloaded_fonts.h"
#include "render/pclxl/font_substitution.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/image_store.h"
#include "render/pclxl/output_channel.h"

namespace Kppf {
class CDeviceDescription_PlugIn;
class CDeviceModelMgrDdm;
class CKpFile;
class IDeviceModelMgr;
}  // namespace Kppf

namespace render {

class COemPdev;

// "ZQLD" as one multi-character constant: the first and last field of every
// valid RenderPdev.
inline constexpr DWORD kRenderPdevMarker = 0x5A514C44;

// PdevFlags bits.
inline constexpr DWORD kPdevDocumentStarted = 0x4;     // DrvStartDoc ran
inline constexpr DWORD kPdevStartFailed = 0x8;         // preparing the document or a page failed: page starts are refused
inline constexpr DWORD kPdevOverridesCached = 0x1000;  // the DDM override rows hold cached values
inline constexpr DWORD kPdevPagePending = 0x4000;      // a page was started but not yet written
inline constexpr DWORD kPdevPageOpen = 0x8000;         // between page start and page end
inline constexpr DWORD kPdevCarriedOver = 0x100000;    // the job state came from the PDEV ResetPDEV replaced
inline constexpr DWORD kPdevPageMarkerA = 0x200000;    // page-level markers of the job controller, cleared at page start
inline constexpr DWORD kPdevPageMarkerB = 0x800000;
inline constexpr DWORD kPdevSuperseded = 0x80000000;   // ResetPDEV replaced this PDEV: its job output belongs to the new one
// A page start is accepted without work while any of these is set: a page
// is open, or the job controller holds the page for itself.
inline constexpr DWORD kPdevPageStartSkip = kPdevPageOpen | 0x10000 | 0x80000 | 0x400000;
// The flags a PDEV that ResetPDEV replaces hands to its successor.
inline constexpr DWORD kPdevCarriedFlags = 0x1094104;

// The private heap's initial size in bytes; it grows as needed.
inline constexpr SIZE_T kRenderPdevHeapSize = 8192;

// The per-PDEV cache of twelve DDM ids (the settings read most often): rows
// of {valid, id, type, value}; the row with id 0 ends the table. A row's
// value counts only while it is valid.
struct DdmOverrideRow {
  int32_t valid;
  int16_t id;
  int16_t type;
  int32_t value;
};
static_assert(sizeof(DdmOverrideRow) == 12);
inline constexpr size_t kDdmOverrideRows = 12;
struct DdmOverrideTable {
  DdmOverrideRow rows[kDdmOverrideRows];
};
static_assert(sizeof(DdmOverrideTable) == 144);

// The per-job control values that ResetPDEV carries to the next PDEV with
// the job.
struct RenderJobControl {
  PrintMarginRecord PrintMargins;  // the model's print margins (GetSpecifiedMargins)
  int32_t OutputColorPreconfigured;  // 1: the preconfiguration file enforces the output colour
  int32_t DirectFax;  // 1: the device mode is direct fax (GetDeviceModeKind 2)
  int32_t FaxMode;    // the fax job's mode; 1 a cover-only job
  int32_t UiPluginPresent;  // 1 once the UI plug-in announced itself on this DC
  FaxSettings Fax;
  BYTE FaxJobRecord[32];  // the fax job's record and its count
  int32_t FaxJobRecordCount;
  PaperLayout FaxPagePaper;  // the destination page's paper of a job sent once per destination
  int32_t FaxPageMediaCode;
  float FaxPageMediaSize[2];
  // The fax cover data of the job data (work buffer 1), borrowed from the
  // job-data receiver, which lives as long as the job.
  const BYTE* CoverData;
  DWORD CoverDataSize;
};

// The application escape interface's state, then the application's job
// attributes.
struct RenderJobState {
  AppEscapeState AppEscape;
  RenderAttributeBlock850 Attributes;
};

// The resources of one job. None is on the PDEV heap: each is freed by the
// job release (ReleaseJobOutput) of whichever PDEV holds it, and ResetPDEV
// moves every one of them to the new PDEV.
struct RenderJobResources {
  PageTransformCache* PageTransforms;  // the job output record; its owner is this PDEV
  KpJobInfoComment* JobInfoComment;
  ImageStore* Images;
  ColorContext* Color;
  DWORD* ColorDetection;      // the colour detection's result word
  ImageWorkBuffer* ImageWork;  // the image rotation's work buffer
  BYTE* FaxSendList;           // a fax job's destinations
  DWORD FaxSendListSize;
  WCHAR* TempJobFileName;      // the job file a stored job is written to (GlobalAlloc)
  RenderEscapeBlobs EscapeBlobs;
};

struct RenderPdev {
  DWORD LeadMarker;
  DWORD JobId;  // the job id DrvStartDoc was given
  // The DEVMODE block the UI plug-in sends and reads back by escape; a
  // narrow text starts at kDevmodeBlockTextOffset.
  RenderDevmodeBlock Devmode;
  RenderJobBlock6148* JobBlock;  // on the PDEV heap
  HANDLE Heap;
  HANDLE Printer;
  int32_t Resolution;  // dots per inch, both axes
  int32_t Copies;
  HANDLE Engine;  // DEVOBJ::hEngine
  HPALETTE DefaultPalette;  // the DEVINFO palette; deleted with the PDEV
  DWORD PdevFlags;
  PaperRecord FormPaper;   // the form the job asks for
  PaperRecord MediaPaper;  // the paper the device prints on
  DeviceDataSet* DeviceData;
  DeviceDataReader* DddFile;  // the set's two readers
  DeviceDataReader* CddFile;
  DeviceFontRecord** DeviceFonts;  // on the PDEV heap
  DWORD DeviceFontCount;
  FontSubstitutionTable* FontSubstitution;
  DeviceFontNameRecord* DeviceFontNames;  // every device font, on the PDEV heap
  int32_t* DeviceFontIds;  // their record positions, 0 last
  DWORD DeviceFontNameCount;
  PclXlOutputChannel* Output;  // the job's output channel
  WCHAR DocumentName[261];     // the document's name (at most 260 characters); empty for none
  WCHAR OutputFileName[261];   // empty: the job goes to the printer
  HANDLE PrinterTarget;        // the printer of the job's own spool job (the PDEV's printer)
  JobNamesRecord JobNames;     // the job's names, filled at the end of a job stored for its job data
  // Bytes the stream start leaves for the session start to write after
  // OpenDataSource: {uint32 length, 4 unused bytes, the bytes}
  // (GlobalAlloc); null for none. The session start frees it.
  BYTE* PendingStreamData;
  ::render::JobSettings JobSettings;
  PageLayoutState PageLayout;
  JobPageFlags JobPage;  // its jobState is "the job flags"
  RenderJobControl JobControl;
  RenderJobState JobState;
  RenderJobResources JobResources;
  // Snapshot of Devmode taken when the job output starts.
  RenderDevmodeBlock JobDevmode;
  PageLayoutState SavedPageLayout;  // kept while plain pages are drawn
  ::render::ClipState ClipState;
  GraphicsStateCache GraphicsState;
  DownloadedFontList FontDownload;
  COemPdev* Owner;
  void* Session;  // the PCL XL session of the job
  ModelFontNameRow* ModelFontNames;  // GlobalAlloc; freed with the PDEV
  DdmOverrideTable DdmOverrides;
  BYTE ColorDeviceKind;  // GetColorDeviceKind: 1 mono, 2 colour, 18 colour only
  DWORD TrailMarker;
};
static_assert(std::is_trivially_destructible_v<RenderPdev>, "HeapDestroy frees a RenderPdev without running code");
static_assert(std::is_trivially_copyable_v<RenderPdev>);
static_assert(offsetof(RenderPdev, LeadMarker) == 0);

// Both markers hold kRenderPdevMarker; false for null.
inline bool IsValidRenderPdev(const RenderPdev* pdev) {
  return pdev && pdev->LeadMarker == kRenderPdevMarker && pdev->TrailMarker == kRenderPdevMarker;
}

// The virtual slots of the per-PDEV object, in order: 0 the destructor,
// 1 GetPrivateDevmode, 2 GetJobDataReceiver, 3 AdoptFrom,
// 4 StorePrivateDevmode, 5 GetModel, 6 ValidatePrivateDevmode.
class COemPdevBase {
 public:
  COemPdevBase() = default;
  COemPdevBase(const COemPdevBase&) = delete;
  COemPdevBase& operator=(const COemPdevBase&) = delete;
  virtual ~COemPdevBase() = default;
  virtual BYTE* GetPrivateDevmode() { return nullptr; }
  virtual CJobDataReceiverBase* GetJobDataReceiver() { return nullptr; }
  virtual bool AdoptFrom(COemPdev*) { return true; }
  virtual bool StorePrivateDevmode(const void*) { return false; }
  virtual Kppf::IDeviceModelMgr* GetModel() = 0;
  virtual bool ValidatePrivateDevmode(const void*) { return false; }
};

class COemPdev : public COemPdevBase {
 public:
  COemPdev() = default;
  // Deletes Model and JobDataReceiver and frees PrivateDevmode. The
  // RenderPdev is not touched: DisablePDEV frees it first.
  ~COemPdev() override;

  // The copy of the private section (null before StorePrivateDevmode).
  BYTE* GetPrivateDevmode() override { return PrivateDevmode; }
  CJobDataReceiverBase* GetJobDataReceiver() override { return JobDataReceiver; }
  // The job data hand-over of ResetPDEV (this is the new object): takes
  // `other`'s receiver and, when `other` has a private section, reloads
  // this object's model under the settings lock with the receiver's
  // feature/option pairs applied. False only when the model cannot be
  // reinitialised.
  bool AdoptFrom(COemPdev* other) override;
  // Replaces the copy of the private section by a copy of `section`, as
  // many bytes as the printer's DEVMODE handler gives the section (under
  // the settings lock). False for null or when memory runs out; the old
  // copy is then kept.
  bool StorePrivateDevmode(const void* section) override { return StorePrivateDevmode(section, 0xFFFFFFFF); }
  // The same, reading at most `available` bytes at `section` (the bytes of
  // the DEVMODE from the section on); a copy longer than that is filled up
  // with zeros.
  bool StorePrivateDevmode(const void* section, DWORD available);
  Kppf::IDeviceModelMgr* GetModel() override;
  // Copies `section` over the copy when both carry this release's
  // signature, version and section size; false otherwise, changing
  // nothing.
  bool ValidatePrivateDevmode(const void* section) override { return ValidatePrivateDevmode(section, 0xFFFFFFFF); }
  // The same for a section of which `available` bytes can be read.
  bool ValidatePrivateDevmode(const void* section, DWORD available);

  CJobDataReceiver* JobDataReceiver = nullptr;  // owned
  Kppf::CKpFile* JobDataFile = nullptr;         // owned
  int32_t JobDataState = 0;
  int32_t DocEventJob = 0;
  HANDLE Printer = nullptr;  // DEVOBJ::hPrinter
  BYTE* PrivateDevmode = nullptr;  // owned (new[])
  DWORD PrivateDevmodeSize = 0;    // bytes at PrivateDevmode
  Kppf::CDeviceDescription_PlugIn* Description = nullptr;  // process-wide, not owned
  Kppf::CDeviceModelMgrDdm* Model = nullptr;  // owned
  ::render::RenderPdev* RenderPdev = nullptr;  // null when it could not be built
  std::string ApplicationColor;  // "OutputColor" kept by ApplyApplicationColor
};

// ---------------------------------------------------------------------------
// The lifecycle of the two records.

// The result of the last page-size computation of the plug-in object for
// GetPDEVAdjustment, in device pixels; EnablePDEV clears it.
struct PdevSizeCache {
  int32_t valid;
  int32_t printableWidth;
  int32_t printableHeight;
  int32_t paperWidth;
  int32_t paperHeight;
};

// The device-model manager a PDEV (and DevMode's default) makes: a new
// Kppf::CDeviceModelMgrDdm, or what the maker set by SetDeviceModelMaker
// makes. Null when memory runs out.
using DeviceModelMaker = Kppf::CDeviceModelMgrDdm* (*)();
Kppf::CDeviceModelMgrDdm* MakeDeviceModel();
// Replaces the maker (null: the built-in one) and answers the one before.
// For tests that watch how the model is set up.
DeviceModelMaker SetDeviceModelMaker(DeviceModelMaker maker);

// The COemPdev of a device object (DEVOBJ::pdevOEM), of a surface (its
// dhpdev is the core driver's PDEV, which starts with the DEVOBJ), and the
// RenderPdev behind them. Null where a link is missing; the RenderPdev's
// markers are not checked.
COemPdev* OemPdevOf(const DEVOBJ* devobj);
COemPdev* OemPdevOfSurface(const SURFOBJ* surface);
RenderPdev* RenderPdevOfSurface(const SURFOBJ* surface);
RenderPdev* RenderPdevOfDhpdev(DHPDEV dhpdev);

// The first steps of EnablePDEV: a new COemPdev for the DC of `devobj`
// with its printer, the printer's description, a copy of the DEVOBJ's
// private section, and its model set up over the DEVOBJ's DEVMODEs and
// `coreHelper` and loaded with the printer's settings. Null for a null
// `devobj` or when memory runs out.
COemPdev* NewOemPdev(DEVOBJ* devobj, IPrintCoreHelperUni* coreHelper);

// The body of IPrintOemUni3::EnablePDEV: a new COemPdev for the DC of
// `devobj` with its model set up from the DEVOBJ's DEVMODEs, printer and
// `coreHelper`, and its RenderPdev (CreateRenderPdev), which fills the
// GDIINFO and DEVINFO. Clears `sizeCache`. The COemPdev is returned also
// when the RenderPdev could not be built (its RenderPdev is then null and
// every hook refuses the DC). Null for a null `devobj` or when memory runs
// out.
COemPdev* EnablePdevBody(DEVOBJ* devobj, PWSTR printerName, ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                         GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, DRVENABLEDATA* coreTable,
                         IPrintCoreHelperUni* coreHelper, PdevSizeCache* sizeCache);

// A new RenderPdev on a new private heap for the DC, with its device data,
// papers and surface: null when a buffer or handle is missing, or when the
// heap, the device data, the papers, the font-substitution table or the
// GDIINFO/DEVINFO cannot be had (everything made so far is freed again).
RenderPdev* CreateRenderPdev(ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize, GDIINFO* gdiInfo,
                             ULONG devInfoSize, DEVINFO* devInfo, HANDLE engine, PWSTR printerName, HANDLE printer,
                             COemPdev* owner);
// The first steps of CreateRenderPdev, shared with the page-size query: a
// zeroed RenderPdev on a new heap with its engine, printer and owner, the
// resource module taken when `takeResourceModule` is set, the print
// margins read (`marginsRead` tells whether the model gave them), the
// output-colour preconfiguration and the device data loaded under the
// device-data lock. Null, with everything undone, on failure.
RenderPdev* NewRenderPdev(HANDLE engine, HANDLE printer, COemPdev* owner, bool takeResourceModule,
                          bool* marginsRead);
// Sets the markers, the colour kind, the DDM override cache, the job block,
// the papers, the copies, the font-substitution table, the resolution and
// the fax flag. 1; 0 when the job block, the device data, the papers or the
// substitution table are missing.
int InitRenderPdev(RenderPdev* pdev);
// Frees the substitution table, the device data, the papers' records and
// the model's font names, then destroys the heap, and with it the
// RenderPdev, its job block and the device-font tables. Nothing for null.
void FreeRenderPdevResources(RenderPdev* pdev);
// The body of DisablePDEV for the RenderPdev: releases its job output
// unless ResetPDEV handed it on (kPdevSuperseded), deletes its palette,
// frees the font names and then everything FreeRenderPdevResources frees,
// and drops its user of the resource module. A PDEV whose markers are
// damaged is not touched beyond that drop (ERROR_INVALID_PARAMETER); null
// (a DC whose RenderPdev was never built) drops nothing. Always 1.
int DisableRenderPdev(RenderPdev* pdev);
// Carries the job of `oldPdev` to `newPdev` when the core driver replaces
// the PDEV: every job resource moves (it is cleared in the old one, which
// is marked kPdevSuperseded), the job and page state and the Devmode text
// are copied. 0 with ERROR_INVALID_PARAMETER when either is missing or
// damaged; 0 when the job was aborted or a logical page is open in the new
// one; else 1.
int ResetRenderPdev(RenderPdev* oldPdev, RenderPdev* newPdev);
// The body of IPrintOemUni3::ResetPDEV; S_OK, or E_FAIL when the job
// cannot be carried over (ResetRenderPdev or AdoptFrom failed).
HRESULT ResetPdevBody(DEVOBJ* oldDevobj, DEVOBJ* newDevobj);
// The body of IPrintOemUni3::DisablePDEV: DisableRenderPdev, then the
// COemPdev is deleted. Always S_OK.
HRESULT DisablePdevBody(DEVOBJ* devobj);

// The bodies of DrvStartPage and DrvSendPage for the RenderPdev of
// `surface`: FALSE with ERROR_INVALID_PARAMETER when it is missing or
// damaged.
BOOL RenderPdevPageStart(SURFOBJ* surface);
BOOL RenderPdevPageEnd(SURFOBJ* surface);

// True when the printer's attributes (PRINTER_INFO_2) have
// PRINTER_ATTRIBUTE_RAW_ONLY; false when they cannot be read.
bool GetPrinterRawOnly(HANDLE printer);
// Keeps the model's "OutputColor" option in ApplicationColor when
// "ApplicationSpecifyDmColor" is "On".
void ApplyApplicationColor(COemPdev* owner);

// The NUL-terminated text that starts at `offset` of a `size`-byte block,
// read only inside the block: its length without the NUL, or 0 when the
// block holds no NUL from `offset` on (or `offset` is past its end).
size_t BoundedTextLength(const BYTE* block, size_t size, size_t offset);

}  // namespace render
