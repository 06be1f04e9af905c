// The papers of a PDEV and the surface it describes to GDI: the form the job
// asks for (FormPaper) and the paper the device prints on (MediaPaper), the
// GDIINFO and DEVINFO that EnablePDEV fills, and the page sizes that
// GetPDEVAdjustment answers.
//
// What is here is the least a PDEV needs: one paper found by the DEVMODE's
// paper size through the device data's paper records (A4 when that code has
// no record), used for both papers, and a surface of that paper at the
// PDEV's resolution. The model's paper options, user-defined sizes, the
// forms database and the default-paper rules are not consulted yet.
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

// Tenths of a millimetre to 1/18432 inch and back, in single precision,
// truncated.
int32_t TenthsMmToPaperUnits(int32_t tenths);
int32_t PaperUnitsToTenthsMm(int32_t units);
// Tenths of a millimetre to device pixels at `dpi`, rounded half up.
int32_t TenthsMmToPixels(int32_t tenths, int32_t dpi);

// Chooses both papers of the PDEV: the paper record whose id is the
// DEVMODE's paper size (dmPaperSize of the model's public DEVMODE when it
// sets it, else DDM 8), else the A4 record, gives the size and the
// printable area (its margins); when the device data has neither, A4
// without margins. FormPaper is turned when the orientation (dmOrientation,
// else DDM 7) is 2; MediaPaper is not. Each paper holds its own copy of the record. 1; 0 for
// a PDEV without device data.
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
// The page of FormPaper: the printable area centred on the paper; the whole
// paper when borderless (DDM 383 is 1) or when DDM 473 is not 0; with
// DDM 387 1 and `margins` given, the model's print margins instead (turned
// unless the orientation, DDM 7, is portrait).
PageGeometry ComputePageGeometry(RenderPdev* pdev, const PrintMarginRecord* margins);

// The GDIINFO of the PDEV into `buffer` (at most 320 bytes, fewer when
// `size` is smaller): the page of ComputePageGeometry at the resolution of
// DDM 20, its colours by DDM 15, the constant device colours. 1; 0 for a
// null PDEV or buffer.
int FillGdiinfo(RenderPdev* pdev, const PrintMarginRecord* margins, ULONG size, GDIINFO* buffer);
// The DEVINFO of the PDEV into `buffer` (at most 312 bytes): the graphics
// capabilities, the device-font count and a new BGR palette, which replaces
// (and deletes) the PDEV's DefaultPalette. 1; 0 for a null PDEV or buffer
// or when the palette cannot be made.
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
