// The papers of a PDEV and the surface it describes to GDI: the form the job
// asks for (FormPaper) and the paper the device prints on (MediaPaper), the
// GDIINFO and DEVINFO that EnablePDEV fills, and the page sizes that
// GetPDEVAdjustment answers.
//
// Paper data comes from the model's paper options (model_queries.h), the
// paper records (kind 10) of the device data and the printer's forms
// (printer_forms.h). A paper record's size block holds the smallest and the
// largest size of the paper (the same for a fixed size), its margin block
// the left and top and the right and bottom margins, and its extra block the
// smallest and the largest printable size; all in tenths of a millimetre.
// The record of id 262 describes user-defined sizes.
#pragma once

#include <cstdint>

#include "compat/win_types.h"
#include "compat/winddi.h"
#include "render/entry/device_data_records.h"
#include "render/entry/model_queries.h"

namespace render {

struct RenderPdev;
class COemPdev;

// Lengths of a PaperRecord: 1/18432 inch.
inline constexpr int32_t kPaperUnitsPerInch = 18432;
// The paper record id (and DEVMODE paper code) of A4.
inline constexpr WORD kPaperCodeA4 = 9;

// Characters of PaperRecord::formName and bytes of PaperRecord::option,
// their NUL included.
inline constexpr size_t kPaperFormNameChars = 32;
inline constexpr size_t kPaperOptionBytes = 32;

struct PaperRecord {
  WCHAR formName[kPaperFormNameChars];  // NUL-terminated
  char option[kPaperOptionBytes];       // the model's paper-size option, NUL-terminated
  int32_t left;  // printable area from the paper's top-left corner
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t width;  // the paper
  int32_t height;
  int32_t landscape;    // 1 once the sizes were turned for landscape
  int32_t substituted;  // 1 when the record was chosen by size, not by its own id
  DeviceDataPaperRecord* paperRecord;  // owned; freed with the PDEV
};

// The paper record of user-defined sizes.
inline constexpr WORD kUserPaperRecordId = 262;

// Tenths of a millimetre and micrometres to 1/18432 inch and back, in
// single precision, truncated: v x 100 x 18432 / 25400, v x 18432 / 25400,
// (50 + v x 25400 / 18432) / 100.
int32_t TenthsMmToPaperUnits(int32_t tenths);
int32_t MicronsToPaperUnits(int32_t microns);
int32_t PaperUnitsToTenthsMm(int32_t units);
// Micrometres to tenths of a millimetre, rounded: (v + 50) / 100.
int32_t MicronsToTenthsMm(int32_t microns);
// Tenths of a millimetre to device pixels at `dpi`, rounded half up.
int32_t TenthsMmToPixels(int32_t tenths, int32_t dpi);

// The paper record `id` of the PDEV's device data (the caller's, freed with
// FreeDeviceDataRecord), or null with the query's status in *status (when
// given): kDeviceDataNotFound when the device data has none.
DeviceDataPaperRecord* LoadPaperRecord(RenderPdev* pdev, WORD id, WORD* status);
// Name, size and printable area of `record` into `paper`, which takes the
// record (freeing the one it held): margins 0 in mode 1. 1; 0 (the record
// not taken) when the record's margins cannot be read.
int GetPaperGeometry(DeviceDataPaperRecord* record, PaperRecord* paper, int mode);
// 1 when `width` x `height` (1/18432 inch) lies inside the record's size
// range, bounds included; else 0.
int IsSizeWithinPaperLimits(const DeviceDataPaperRecord* record, int32_t width, int32_t height);
// The record's margin pairs (all 0 when `borderless` is 1). 1; 0 when the
// record has none.
int GetPaperMargins(const DeviceDataPaperRecord* record, int borderless, DeviceDataPair* leftTop,
                    DeviceDataPair* rightBottom);
// The printable area of a paper of `width` x `height` tenths from the
// margins. Always 1.
int SetPaperMargins(PaperRecord* paper, int32_t width, int32_t height, const DeviceDataPair& leftTop,
                    const DeviceDataPair& rightBottom);
// The printable area of a user-defined size `width` x `height` (tenths)
// from the record of user sizes: its margins, widened so that no more than
// its largest printable size is printed (centred, the odd tenth on the left
// and top), and the rest of the size modulo "*RMUserPaperUnit:" added to the
// right and bottom margins. The paper takes the record. 1; 0 without that
// record, its margins or the keyword.
int SetUserPaperMargins(RenderPdev* pdev, int32_t width, int32_t height, PaperRecord* paper);
// Size and printable area of the printer's own form `formName` (compared
// without case); 0 when the printer has no such form.
int SetPaperByFormName(RenderPdev* pdev, const WCHAR* formName, PaperRecord* paper);
// By the form name when one is given and found; else a user size of
// `width` x `height` tenths (both nonzero).
int SetPaperBySize(RenderPdev* pdev, int32_t width, int32_t height, const WCHAR* formName, PaperRecord* paper);
// The model's default paper (GetDefaultPaper) from its record.
int ComputeDefaultPaper(RenderPdev* pdev, PaperRecord* paper);
// When the paper's record id is one of the printer's own forms, that form's
// name replaces the paper's. 1; 0 when the paper has no record.
int CopyCustomFormName(RenderPdev* pdev, PaperRecord* paper);
// The paper the job asks for: by the model's paper code and the form
// database, by the option's dimension and imageable area, by the DEVMODE's
// size, form name or custom form, else the default paper. 1 or 0.
int SelectFormPaper(RenderPdev* pdev, PaperRecord* paper);
// The paper the device prints on: the model's output paper, else a record
// that takes the form paper's size (a copy of it), else the default paper
// (substituted). 1 or 0.
int SelectMediaPaper(RenderPdev* pdev, PaperRecord* form, PaperRecord* media);

// Chooses both papers of the PDEV (SelectFormPaper, SelectMediaPaper);
// FormPaper is turned when the orientation (DDM 7) is 2, MediaPaper is not.
// Each paper holds its own record. 1; 0 for a PDEV without device data or
// when either paper cannot be chosen.
int ResolvePdevPapers(RenderPdev* pdev);
// Frees the records the two papers hold and clears the pointers.
void FreePdevPapers(RenderPdev* pdev);

// The page of the PDEV in tenths of a millimetre.
struct PageGeometry {
  int32_t paperWidth;
  int32_t paperHeight;
  int32_t printableWidth;
  int32_t printableHeight;
  int32_t offsetX;  // from the paper's left edge to the printable area
  int32_t offsetY;
};
// The page of FormPaper: when the form database knows its option's form
// name, that form's size with the record's margins (the printable size kept
// inside the record's printable range, all turned for landscape); else its
// printable area centred on the paper. The whole paper when borderless (DDM 383 is 1) or when DDM 473 is not 0; with
// DDM 387 1 and `margins` given, the model's print margins instead (turned
// unless the orientation, DDM 7, is portrait).
PageGeometry ComputePageGeometry(RenderPdev* pdev, const PrintMarginRecord* margins);

// The GDIINFO of the PDEV into `buffer` (at most 320 bytes, fewer when
// `size` is smaller): the page of ComputePageGeometry at the resolution of
// DDM 20, its colours by DDM 15, the constant device colours. 1; 0 for a
// null PDEV or buffer.
int FillGdiinfo(RenderPdev* pdev, const PrintMarginRecord* margins, ULONG size, GDIINFO* buffer);
// The DEVINFO of the PDEV into `buffer` (at most 312 bytes): the graphics
// capabilities, with device fonts the default font and its "Helvetica"
// and "Courier" variants, the device-font count and a new BGR palette,
// which replaces (and deletes) the PDEV's DefaultPalette. 1; 0 for a null
// PDEV or buffer, a default device font the PDEV does not have, or when the
// palette cannot be made.
int FillDevinfo(RenderPdev* pdev, ULONG size, DEVINFO* buffer);

// The page sizes in device pixels at `dpi` (the printable area and the
// paper) of a page: the one computation that GetPDEVAdjustment answers with.
struct SurfaceSize {
  LONG printableWidth;
  LONG printableHeight;
  LONG paperWidth;
  LONG paperHeight;
};
SurfaceSize SurfaceSizeOf(const PageGeometry& page, int32_t dpi);

// The page sizes of the DC of `owner` (a COemPdev whose model is set up):
// a temporary RenderPdev is built for it as CreateRenderPdev builds one
// (heap, print margins, device data, InitRenderPdev), measured at DDM 20
// and freed again. 1 with `size` filled; 0 when an argument is missing or
// the PDEV cannot be built.
int GetSurfaceSize(HANDLE engine, HANDLE printer, COemPdev* owner, SurfaceSize* size);

}  // namespace render
