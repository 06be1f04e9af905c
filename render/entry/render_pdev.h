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

#include "compat/win_types.h"
#include "render/entry/device_data_set.h"
#include "render/entry/device_font_tables.h"
#include "render/entry/model_queries.h"
#include "render/entry/paper_selection.h"
#include "render/job/job_attributes.h"
#include "render/job/job_controller.h"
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
  JobInfoCommentData* JobInfoComment;
  ImageStore* Images;
  ColorContext* Color;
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
  WCHAR** DeviceFontNames;  // name-only device fonts, on the PDEV heap
  int32_t* DeviceFontIds;
  DWORD DeviceFontNameCount;
  PclXlOutputChannel* Output;  // the job's output channel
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
  bool StorePrivateDevmode(const void* section) override;
  Kppf::IDeviceModelMgr* GetModel() override;
  // Copies `section` over the copy when both carry this release's
  // signature, version and section size; false otherwise, changing
  // nothing.
  bool ValidatePrivateDevmode(const void* section) override;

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

}  // namespace render
