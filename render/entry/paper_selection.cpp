#include "render/entry/paper_selection.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "framework/ddm/device_model_mgr_ddm.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/device_data_query.h"
#include "render/entry/render_pdev.h"

namespace render {
namespace {

// A4 when the device data has no paper record for it: 210 x 297 mm.
constexpr int32_t kA4Width = 2100;
constexpr int32_t kA4Height = 2970;

// The device's colours (fixed-point, 10000 is 1.0).
constexpr COLORINFO kDeviceColors = {
    {6380, 3350, 0}, {2345, 6075, 0}, {1410, 932, 0}, {2000, 2450, 0}, {5210, 2100, 0}, {4750, 5100, 0},
    {3127, 3290, 0}, 12500, 12500, 12500, 585, 120, 0, 0, 0, 10000,
};

constexpr size_t kGdiInfoBytes = 320;
constexpr size_t kDevInfoBytes = 312;

// The kind-10 record of paper `id`, or null.
DeviceDataPaperRecord* LoadPaperRecord(RenderPdev* pdev, WORD id) {
  WORD kind = 0;
  void* result = nullptr;
  if (QueryDeviceData(0, pdev->DddFile, pdev->CddFile, kItemCodePaper, &id, &kind, &result) != kDeviceDataOk) {
    return nullptr;
  }
  auto* paper = DeviceDataRecordAs<DeviceDataPaperRecord>(static_cast<DeviceDataRecord*>(result));
  if (!paper) FreeDeviceDataRecord(&result, -1);
  return paper;
}

void SetFormName(PaperRecord& paper, const WCHAR* name, size_t length) {
  std::memset(paper.formName, 0, sizeof paper.formName);
  std::copy_n(name, std::min(length, kPaperFormNameChars - 1), paper.formName);
}

// Size and printable area from a record (tenths of a millimetre); margins
// the record gives that do not fit the paper are cut to it.
void SetPaperGeometry(PaperRecord& paper, int32_t width, int32_t height, int32_t left, int32_t top,
                      int32_t rightMargin, int32_t bottomMargin) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  left = std::clamp(left, 0, width);
  top = std::clamp(top, 0, height);
  const int32_t right = std::clamp(width - rightMargin, left, width);
  const int32_t bottom = std::clamp(height - bottomMargin, top, height);
  paper.width = TenthsMmToPaperUnits(width);
  paper.height = TenthsMmToPaperUnits(height);
  paper.left = TenthsMmToPaperUnits(left);
  paper.top = TenthsMmToPaperUnits(top);
  paper.right = TenthsMmToPaperUnits(right);
  paper.bottom = TenthsMmToPaperUnits(bottom);
}

void SetPaperFromRecord(PaperRecord& paper, DeviceDataPaperRecord* record) {
  paper = PaperRecord{};
  paper.paperRecord = record;
  const DeviceDataPair* leftTop = nullptr;
  const DeviceDataPair* rightBottom = nullptr;
  const bool margins = GetPaperRecordTables(record, &leftTop, &rightBottom) == kDeviceDataOk;
  SetPaperGeometry(paper, record->size.pair1.a, record->size.pair1.b, margins ? leftTop->a : 0,
                   margins ? leftTop->b : 0, margins ? rightBottom->a : 0, margins ? rightBottom->b : 0);
  if (record->name.text) SetFormName(paper, record->name.text, record->name.size / sizeof(WCHAR));
}

void SetDefaultA4(PaperRecord& paper) {
  paper = PaperRecord{};
  SetPaperGeometry(paper, kA4Width, kA4Height, 0, 0, 0, 0);
  static constexpr WCHAR kName[] = u"A4";
  SetFormName(paper, kName, 2);
}

// A field of the public DEVMODE the PDEV's model holds, when the DEVMODE
// sets it (its dmFields bit) and it lies inside dmSize; else the DDM id of
// the field.
int16_t DevmodeField(RenderPdev* pdev, DWORD bit, size_t offset, WORD id) {
  const DEVMODEW* devmode = pdev->Owner && pdev->Owner->Model ? pdev->Owner->Model->GetPublicDevmode() : nullptr;
  if (devmode && devmode->dmSize >= offset + sizeof(SHORT) && (devmode->dmFields & bit)) {
    SHORT value = 0;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(devmode) + offset, sizeof value);
    return value;
  }
  return GetDdmShort(pdev, id);
}

// The paper of the DEVMODE's paper code, else A4; each call loads its own
// record.
void ChoosePaper(RenderPdev* pdev, PaperRecord& paper) {
  const int16_t code = DevmodeField(pdev, DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize), 8);
  DeviceDataPaperRecord* record = code > 0 ? LoadPaperRecord(pdev, static_cast<WORD>(code)) : nullptr;
  if (!record) record = LoadPaperRecord(pdev, kPaperCodeA4);
  if (record) {
    SetPaperFromRecord(paper, record);
  } else {
    SetDefaultA4(paper);
  }
}

// Turns a paper for landscape.
void TurnPaper(PaperRecord& paper) {
  const PaperRecord old = paper;
  paper.width = old.height;
  paper.height = old.width;
  paper.left = old.top;
  paper.top = old.width - old.right;
  paper.right = old.bottom;
  paper.bottom = old.width - old.left;
  paper.landscape = 1;
}

// n / d rounded up when the tenths of the remainder reach 5.
int64_t DivideRounded(int64_t n, int64_t d) {
  const int64_t q = n / d;
  return (n - q * d) * 10 / d >= 5 ? q + 1 : q;
}

ULONG HalftonePatternSize(int32_t dpi) {
  if (dpi >= 2400) return 15;
  if (dpi >= 1800) return 13;
  if (dpi >= 1200) return 11;
  if (dpi >= 900) return 9;
  if (dpi >= 400) return 7;
  if (dpi >= 180) return 5;
  return 3;
}

ULONG Unsigned(int64_t v) { return static_cast<ULONG>(std::clamp<int64_t>(v, 0, 0x7FFFFFFF)); }

}  // namespace

int32_t TenthsMmToPaperUnits(int32_t tenths) {
  return static_cast<int32_t>(static_cast<float>(tenths) * 100.0f * 18432.0f / 25400.0f);
}

int32_t PaperUnitsToTenthsMm(int32_t units) {
  return static_cast<int32_t>(50.0f + static_cast<float>(units) * 25400.0f / 18432.0f) / 100;
}

int32_t TenthsMmToPixels(int32_t tenths, int32_t dpi) {
  const int64_t n = static_cast<int64_t>(tenths) * dpi;
  const int64_t q = n / 254;
  const int64_t pixels = (n - 254 * q) * 10 / 254 >= 5 ? q + 1 : q;
  return static_cast<int32_t>(std::clamp<int64_t>(pixels, INT32_MIN, INT32_MAX));
}

int ResolvePdevPapers(RenderPdev* pdev) {
  if (!pdev || !pdev->DeviceData) return 0;
  FreePdevPapers(pdev);
  ChoosePaper(pdev, pdev->FormPaper);
  ChoosePaper(pdev, pdev->MediaPaper);
  if (DevmodeField(pdev, DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation), 7) == 2) TurnPaper(pdev->FormPaper);
  return 1;
}

void FreePdevPapers(RenderPdev* pdev) {
  if (!pdev) return;
  FreeDeviceDataRecord(&pdev->FormPaper.paperRecord, -1);
  FreeDeviceDataRecord(&pdev->MediaPaper.paperRecord, -1);
}

PageGeometry ComputePageGeometry(RenderPdev* pdev, const PrintMarginRecord* margins) {
  const PaperRecord& form = pdev->FormPaper;
  PageGeometry page{};
  page.paperWidth = PaperUnitsToTenthsMm(form.width);
  page.paperHeight = PaperUnitsToTenthsMm(form.height);
  page.printableWidth = PaperUnitsToTenthsMm(form.right - form.left);
  page.printableHeight = PaperUnitsToTenthsMm(form.bottom - form.top);
  page.offsetX = (page.paperWidth - page.printableWidth) / 2;
  page.offsetY = (page.paperHeight - page.printableHeight) / 2;
  if (QueryDdmValue(pdev, 383, 0, 0) == 1 || GetDdmInt(pdev, 473) != 0) {
    page.printableWidth = page.paperWidth;
    page.printableHeight = page.paperHeight;
    page.offsetX = page.offsetY = 0;
  }
  if (margins && GetDdmInt(pdev, 387) == 1) {
    if (GetDdmWord(pdev, 7) == 1) {
      page.offsetX = margins->left;
      page.offsetY = margins->top;
      page.printableWidth = page.paperWidth - margins->right - margins->left;
      page.printableHeight = page.paperHeight - margins->bottom - margins->top;
    } else {
      page.offsetX = margins->bottom;
      page.offsetY = margins->left;
      page.printableWidth = page.paperWidth - margins->top - margins->bottom;
      page.printableHeight = page.paperHeight - margins->right - margins->left;
    }
  }
  return page;
}

SurfaceSize SurfaceSizeOf(const PageGeometry& page, int32_t dpi) {
  return {TenthsMmToPixels(page.printableWidth, dpi), TenthsMmToPixels(page.printableHeight, dpi),
          TenthsMmToPixels(page.paperWidth, dpi), TenthsMmToPixels(page.paperHeight, dpi)};
}

int FillGdiinfo(RenderPdev* pdev, const PrintMarginRecord* margins, ULONG size, GDIINFO* buffer) {
  if (!pdev || !buffer) return 0;
  const int32_t dpi = std::max<int32_t>(GetDdmShort(pdev, 20), 0);
  const PageGeometry page = ComputePageGeometry(pdev, margins);
  int32_t scale = (GetDdmFlags(pdev) & 0x10) ? GetDdmShort(pdev, 11) : 100;
  // A scale of 0 (or below) would divide by zero; the page is taken as it is.
  if (scale <= 0) scale = 100;
  const bool colour = GetDdmShort(pdev, 15) == 2;

  GDIINFO g{};
  g.ulVersion = 0x400;
  g.ulTechnology = DT_RASPRINTER;
  g.ulHorzSize = Unsigned(DivideRounded(static_cast<int64_t>(page.printableWidth) * 10, scale));
  g.ulVertSize = Unsigned(DivideRounded(static_cast<int64_t>(page.printableHeight) * 10, scale));
  g.ulHorzRes = Unsigned(TenthsMmToPixels(page.printableWidth, dpi));
  g.ulVertRes = Unsigned(TenthsMmToPixels(page.printableHeight, dpi));
  g.cBitsPixel = colour ? 24 : 1;
  g.cPlanes = 1;
  g.ulNumColors = colour ? (QueryDdmValue(pdev, 464, 0, 0) == 1 ? 16777215 : 16) : 2;
  g.ulLogPixelsX = Unsigned(pdev->Resolution);
  g.ulLogPixelsY = Unsigned(pdev->Resolution);
  g.flTextCaps = 0x19F7;
  g.ulAspectX = Unsigned(dpi);
  g.ulAspectY = Unsigned(dpi);
  g.ulAspectXY = Unsigned(static_cast<int64_t>(dpi) * 1414 / 1000);
  g.xStyleStep = 1;
  g.yStyleStep = 1;
  g.denStyleStep = dpi / 25;
  g.ptlPhysOffset = {TenthsMmToPixels(page.offsetX, dpi), TenthsMmToPixels(page.offsetY, dpi)};
  g.szlPhysSize = {TenthsMmToPixels(page.paperWidth, dpi), TenthsMmToPixels(page.paperHeight, dpi)};
  g.ciDevice = kDeviceColors;
  g.ulHTPatternSize = HalftonePatternSize(dpi);
  g.ulHTOutputFormat = colour ? (GetDdmWord(pdev, 270) == 1 ? 0 : 2) : 0;
  g.flHTFlags = 2;
  std::memcpy(buffer, &g, std::min<size_t>({size, kGdiInfoBytes, sizeof g}));
  return 1;
}

int FillDevinfo(RenderPdev* pdev, ULONG size, DEVINFO* buffer) {
  if (!pdev || !buffer) return 0;
  DEVINFO d{};
  d.flGraphicsCaps = GetDdmInt(pdev, 1333) != 0 ? 0x11F : 0x211F;
  d.cFonts = (GetDdmShort(pdev, 292) == 1 || QueryDdmValue(pdev, 1343, 0, 0) == 1) ? 0 : pdev->DeviceFontCount;
  d.iDitherFormat = BMF_24BPP;
  const HPALETTE palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  if (!palette) return 0;
  if (pdev->DefaultPalette) EngDeletePalette(pdev->DefaultPalette);
  pdev->DefaultPalette = palette;
  d.hpalDefault = palette;
  std::memcpy(buffer, &d, std::min<size_t>({size, kDevInfoBytes, sizeof d}));
  return 1;
}

int GetSurfaceSize(HANDLE engine, HANDLE printer, COemPdev* owner, SurfaceSize* size) {
  if (!engine || !printer || !owner || !size) return 0;
  bool marginsRead = false;
  RenderPdev* pdev = NewRenderPdev(engine, printer, owner, false, &marginsRead);
  if (!pdev) return 0;
  if (!InitRenderPdev(pdev)) {
    FreeRenderPdevResources(pdev);
    return 0;
  }
  const PageGeometry page = ComputePageGeometry(pdev, marginsRead ? &pdev->JobControl.PrintMargins : nullptr);
  *size = SurfaceSizeOf(page, GetDdmShort(pdev, 20));
  FreeRenderPdevResources(pdev);
  return 1;
}

}  // namespace render
