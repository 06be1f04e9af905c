/*
 * Picks the paper a job is laid out on and the paper it is printed on, then turns the result into
 * the page sizes and capability blocks handed to GDI. ResolvePdevPapers drives the choice:
 * SelectFormPaper fills FormPaper from the model, the form database and the DEVMODE,
 * SelectMediaPaper derives MediaPaper from it, and only then is FormPaper turned for landscape.
 * ComputePageGeometry reads FormPaper, so the papers must be resolved before FillGdiinfo;
 * GetSurfaceSize builds a PDEV of its own for the same measurement. Sizes arrive in tenths of a
 * millimetre or micrometres and are held in 1/18432 inch. A PaperRecord owns its device-data
 * record, so the old one must be freed before the pointer is overwritten.
 */
#include "render/entry/paper_selection.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "framework/ddm/device_model_mgr_ddm.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/device_data_query.h"
#include "render/entry/device_font_tables.h"
#include "render/entry/render_pdev.h"
#include "render/job/printer_forms.h"

namespace render {
namespace {

// The device's colours (fixed-point, 10000 is 1.0).
constexpr COLORINFO kDeviceColors = {
    {6380, 3350, 0}, {2345, 6075, 0}, {1410, 932, 0}, {2000, 2450, 0}, {5210, 2100, 0}, {4750, 5100, 0},
    {3127, 3290, 0}, 12500, 12500, 12500, 585, 120, 0, 0, 0, 10000,
};

// Upper bounds on what FillGdiinfo and FillDevinfo copy out, applied together with the caller's
// size and the size of the structure.
constexpr size_t kGdiInfoBytes = 320;
constexpr size_t kDevInfoBytes = 312;

// The DEVMODE field bits of GetDdmFlags that the selection reads.
constexpr DWORD kFlagPaperSize = 0x2;
// Two bits in one mask: a test must compare the masked value with the whole mask, since either bit
// alone would also be nonzero.
constexpr DWORD kFlagPaperLengthAndWidth = 0xC;
constexpr DWORD kFlagFormName = 0x10000;

bool IsBorderless(RenderPdev* pdev) { return QueryDdmValue(pdev, 383, 0, 0) == 1; }

// Clearing the whole array first keeps the name NUL-terminated at any length; a null name leaves
// it empty. A name of 40 characters is cut to 31.
void SetFormName(PaperRecord& paper, const WCHAR* name, size_t length) {
  std::memset(paper.formName, 0, sizeof paper.formName);
  if (!name) return;
  length = std::min(length, kPaperFormNameChars - 1);
  size_t n = 0;
  while (n < length && name[n] != u'\0') ++n;
  std::copy_n(name, n, paper.formName);
}

void SetFormName(PaperRecord& paper, const WCHAR* name) { SetFormName(paper, name, kPaperFormNameChars - 1); }

// Replaces the paper's record (the old one is freed).
void TakeRecord(PaperRecord& paper, DeviceDataPaperRecord* record) {
  // The paper must have been initialised, because whatever pointer it holds is freed here. The
  // comparison keeps a record that is handed in again from being freed while it is stored.
  if (paper.paperRecord && paper.paperRecord != record) FreeDeviceDataRecord(&paper.paperRecord, -1);
  paper.paperRecord = record;
}

// Accepts null, so failure paths can call it whether or not the load succeeded, and clears the
// caller's pointer against a second free.
void FreeRecord(DeviceDataPaperRecord*& record) {
  if (record) FreeDeviceDataRecord(&record, -1);
  record = nullptr;
}

// The form database's size of `name`, tenths of a millimetre.
bool FormDatabaseSize(RenderPdev* pdev, const WCHAR* name, int32_t& width, int32_t& height) {
  // On failure width and height keep the values the caller gave them.
  if (!pdev->Printer || !name || name[0] == u'\0') return false;
  FormMetrics metrics{};
  if (GetFormMetrics(pdev->Printer, name, 0, &metrics) != kFormDone) return false;
  width = metrics.width;
  height = metrics.height;
  return true;
}

// Whether `code` is a form of the printer's own (not built in), with that
// form's record (GlobalFree) in *form when asked.
bool IsCustomForm(HANDLE printer, int32_t code, FORM_INFO_1W** form) {
  if (!printer || code <= 0) return false;
  FORM_INFO_1W* info = nullptr;
  if (GetFormByIndex(printer, static_cast<DWORD>(code), &info) != kFormDone) return false;
  // The form is handed over only when the result is true; in the other cases it is freed here, so
  // a caller has nothing to release after false.
  const bool custom = (info->Flags & FORM_BUILTIN) == 0;
  if (custom && form) {
    *form = info;
  } else {
    GlobalFree(info);
  }
  return custom;
}

// The record's size range in PaperRecord units.
void RecordLimits(const DeviceDataPaperRecord* r, int32_t& minW, int32_t& minH, int32_t& maxW, int32_t& maxH) {
  // The limits go through the same truncating conversion as the form sizes, so equal lengths stay
  // equal: 2100 tenths is 152390 on both sides and passes an inclusive bound.
  minW = TenthsMmToPaperUnits(r->size.pair1.a);
  minH = TenthsMmToPaperUnits(r->size.pair1.b);
  maxW = TenthsMmToPaperUnits(r->size.pair2.a);
  maxH = TenthsMmToPaperUnits(r->size.pair2.b);
}

bool IsFixedSize(const DeviceDataPaperRecord* r) {
  return r->size.pair1.a == r->size.pair2.a && r->size.pair1.b == r->size.pair2.b;
}

// The media paper as a copy of the form paper with its own `record`.
void CopyFormPaper(PaperRecord& media, const PaperRecord& form, DeviceDataPaperRecord* record, int32_t substituted) {
  // The struct assignment also copies the form's record pointer. Putting the old pointer back
  // first lets TakeRecord free the media's own record and keeps both papers from owning the same
  // one.
  DeviceDataPaperRecord* old = media.paperRecord;
  media = form;
  media.paperRecord = old;
  TakeRecord(media, record);
  media.substituted = substituted;
}

// A face name into a logical font, cut to fit with its NUL.
void SetFaceName(LOGFONTW* font, const char16_t* face) {
  std::fill(std::begin(font->lfFaceName), std::end(font->lfFaceName), u'\0');
  // The bound leaves the last element at the zero written above, so a long face name is still
  // terminated.
  for (size_t n = 0; face[n] && n + 1 < LF_FACESIZE; ++n) font->lfFaceName[n] = face[n];
}

}  // namespace

int32_t TenthsMmToPaperUnits(int32_t tenths) {
  // The fraction is dropped: 2100 tenths is 152390.55 units and becomes 152390.
  return static_cast<int32_t>(static_cast<float>(tenths) * 100.0f * 18432.0f / 25400.0f);
}

int32_t MicronsToPaperUnits(int32_t microns) {
  return static_cast<int32_t>(static_cast<float>(microns) * 18432.0f / 25400.0f);
}

int32_t PaperUnitsToTenthsMm(int32_t units) {
  // The value is in micrometres until the final division, so adding 50 rounds to the nearest tenth
  // and undoes the truncation of TenthsMmToPaperUnits. 152390 units are 209999.2 micrometres; with
  // the 50 the result is 2100, without it 2099.
  return static_cast<int32_t>(50.0f + static_cast<float>(units) * 25400.0f / 18432.0f) / 100;
}

int32_t MicronsToTenthsMm(int32_t microns) { return static_cast<int32_t>((static_cast<int64_t>(microns) + 50) / 100); }

int32_t TenthsMmToPixels(int32_t tenths, int32_t dpi) {
  // Works in 64 bits because tenths times dpi can exceed 32. An inch is 254 tenths, so 2100 tenths
  // at 600 dpi is 1260000 / 254 = 4960 with 160 left over; 1600 / 254 is 6, which reaches 5 and
  // gives 4961. A negative length has a negative remainder and is therefore cut toward zero.
  const int64_t n = static_cast<int64_t>(tenths) * dpi;
  const int64_t q = n / 254;
  const int64_t pixels = (n - 254 * q) * 10 / 254 >= 5 ? q + 1 : q;
  return static_cast<int32_t>(std::clamp<int64_t>(pixels, INT32_MIN, INT32_MAX));
}

DeviceDataPaperRecord* LoadPaperRecord(RenderPdev* pdev, WORD id, WORD* status) {
  WORD kind = 0;
  void* result = nullptr;
  const WORD s = QueryDeviceData(0, pdev->DddFile, pdev->CddFile, kItemCodePaper, &id, &kind, &result);
  if (status) *status = s;
  if (s != kDeviceDataOk) return nullptr;
  auto* paper = DeviceDataRecordAs<DeviceDataPaperRecord>(static_cast<DeviceDataRecord*>(result));
  // A record of another type is freed and reported as bad data rather than as not found.
  // SelectMediaPaper relies on the difference: it goes on to other papers only after
  // kDeviceDataNotFound.
  if (!paper) {
    FreeDeviceDataRecord(&result, -1);
    if (status) *status = kDeviceDataBadData;
  }
  return paper;
}

int GetPaperGeometry(DeviceDataPaperRecord* record, PaperRecord* paper, int mode) {
  if (!record || !paper) return 0;
  // The name is written before the margins are read, so a return of 0 after this point leaves the
  // paper with a new name but its old sizes and record. The caller still owns `record` then and
  // has to free it.
  SetFormName(*paper, record->name.text, record->name.size / sizeof(WCHAR));
  const DeviceDataPair* leftTop = nullptr;
  const DeviceDataPair* rightBottom = nullptr;
  if (GetPaperRecordTables(record, &leftTop, &rightBottom) != kDeviceDataOk) return 0;
  // The smallest size stands for the paper, which for a fixed-size record is its only size.
  const int32_t w = record->size.pair1.a;
  const int32_t h = record->size.pair1.b;
  const bool none = mode == 1;
  paper->width = TenthsMmToPaperUnits(w);
  paper->height = TenthsMmToPaperUnits(h);
  paper->left = TenthsMmToPaperUnits(none ? 0 : leftTop->a);
  paper->top = TenthsMmToPaperUnits(none ? 0 : leftTop->b);
  // Right and bottom are positions measured from the top-left corner, not margin widths. With a
  // width of 2100 and a right margin of 42 tenths the edge lies at 2058 tenths, or 149342 units.
  paper->right = TenthsMmToPaperUnits(w - (none ? 0 : rightBottom->a));
  paper->bottom = TenthsMmToPaperUnits(h - (none ? 0 : rightBottom->b));
  paper->landscape = 0;
  TakeRecord(*paper, record);
  return 1;
}

int IsSizeWithinPaperLimits(const DeviceDataPaperRecord* record, int32_t width, int32_t height) {
  if (!record) return 0;
  int32_t minW = 0, minH = 0, maxW = 0, maxH = 0;
  RecordLimits(record, minW, minH, maxW, maxH);
  return minW <= width && width <= maxW && minH <= height && height <= maxH ? 1 : 0;
}

int GetPaperMargins(const DeviceDataPaperRecord* record, int borderless, DeviceDataPair* leftTop,
                    DeviceDataPair* rightBottom) {
  const DeviceDataPair* a = nullptr;
  const DeviceDataPair* b = nullptr;
  // The tables are read even for borderless, so a record without margins fails in both cases.
  if (!record || !leftTop || !rightBottom || GetPaperRecordTables(record, &a, &b) != kDeviceDataOk) return 0;
  *leftTop = *a;
  *rightBottom = *b;
  if (borderless == 1) *leftTop = *rightBottom = DeviceDataPair{0, 0};
  return 1;
}

int SetPaperMargins(PaperRecord* paper, int32_t width, int32_t height, const DeviceDataPair& leftTop,
                    const DeviceDataPair& rightBottom) {
  // Only the four edges are set; the caller fills the paper's width and height itself, as these
  // may come from another source than the size given here.
  paper->left = TenthsMmToPaperUnits(leftTop.a);
  paper->top = TenthsMmToPaperUnits(leftTop.b);
  paper->right = TenthsMmToPaperUnits(width - rightBottom.a);
  paper->bottom = TenthsMmToPaperUnits(height - rightBottom.b);
  return 1;
}

// Works in tenths throughout and converts at the end. It leaves the paper's width and height
// alone, so SetPaperBySize and SetPaperByFormName store them before calling; if this fails, those
// two fields have already changed.
int SetUserPaperMargins(RenderPdev* pdev, int32_t width, int32_t height, PaperRecord* paper) {
  if (!pdev || !paper) return 0;
  DeviceDataPaperRecord* record = LoadPaperRecord(pdev, kUserPaperRecordId, nullptr);
  if (!record) return 0;
  DeviceDataPair leftTop{}, rightBottom{};
  char unitText[32] = {};
  if (!GetPaperMargins(record, IsBorderless(pdev) ? 1 : 0, &leftTop, &rightBottom) ||
      !GetDeviceKeyword(pdev->Owner, "*RMUserPaperUnit:", sizeof unitText, unitText)) {
    FreeRecord(record);
    return 0;
  }
  // Text that is not a number gives 0, and the test for a unit above 1 then skips the modulo,
  // which would otherwise divide by zero.
  const int32_t unit = static_cast<int32_t>(std::strtol(unitText, nullptr, 10));
  const int32_t pw = record->extra.pair2.a;
  const int32_t ph = record->extra.pair2.b;
  int32_t l = leftTop.a, t = leftTop.b, r = rightBottom.a, b = rightBottom.b;
  // Wider (or longer) than the device can print: the printable width is
  // centred, the odd tenth going to the left (top) margin.
  if (pw + r + l < width) {
    // For a width of 2205, a printable width of 2100 and margins of 42, the sum 2184 is too small,
    // so the left margin becomes 106 / 2 = 53 and the right one 52.
    l = (width - pw + 1) / 2;
    r = width - pw - l;
  }
  if (ph + b + t < height) {
    t = (height - ph + 1) / 2;
    b = height - ph - t;
  }
  // The device prints whole units of the user size: the rest is margin.
  if (unit > 1) {
    // This comes after centring, so the remainder is added to the right and bottom only. With a
    // unit of 10, the width 2205 leaves 5 and a right margin of 52 becomes 57.
    r += width % unit;
    b += height % unit;
  }
  paper->left = TenthsMmToPaperUnits(l);
  paper->right = TenthsMmToPaperUnits(width - r);
  paper->top = TenthsMmToPaperUnits(t);
  paper->bottom = TenthsMmToPaperUnits(height - b);
  // Ownership passes to the paper only on success; the failure path above frees the record itself.
  TakeRecord(*paper, record);
  return 1;
}

int SetPaperByFormName(RenderPdev* pdev, const WCHAR* formName, PaperRecord* paper) {
  if (!pdev || !paper || !formName || !pdev->Printer) return 0;
  FORM_INFO_1W* forms = nullptr;
  DWORD bytes = 0, count = 0;
  if (EnumPrinterForms(pdev->Printer, &forms, &bytes, &count) != kFormDone) return 0;
  int result = 0;
  for (DWORD i = 0; i < count; ++i) {
    const FORM_INFO_1W& form = forms[i];
    // Built-in forms are passed over even when the name matches, so a built-in name ends in 0 and
    // SetPaperBySize falls back to the explicit size.
    if ((form.Flags & FORM_BUILTIN) != 0 || !form.pName || CompareStringOrdinal(form.pName, -1, formName, -1, TRUE) != CSTR_EQUAL) {
      continue;
    }
    paper->width = MicronsToPaperUnits(form.Size.cx);
    paper->height = MicronsToPaperUnits(form.Size.cy);
    // The first match decides the result. If its margins cannot be set, the search still ends and
    // 0 is returned.
    result = SetUserPaperMargins(pdev, MicronsToTenthsMm(form.Size.cx), MicronsToTenthsMm(form.Size.cy), paper);
    break;
  }
  GlobalFree(forms);
  return result;
}

int SetPaperBySize(RenderPdev* pdev, int32_t width, int32_t height, const WCHAR* formName, PaperRecord* paper) {
  if (!pdev || !paper) return 0;
  // A matching form's own size wins over `width` and `height`, which are then not looked at and
  // may be 0.
  if (formName && formName[0] != u'\0' && SetPaperByFormName(pdev, formName, paper)) return 1;
  if (width == 0 || height == 0) return 0;
  paper->width = TenthsMmToPaperUnits(width);
  paper->height = TenthsMmToPaperUnits(height);
  return SetUserPaperMargins(pdev, width, height, paper);
}

int ComputeDefaultPaper(RenderPdev* pdev, PaperRecord* paper) {
  if (!pdev || !paper) return 0;
  const int32_t code = GetDefaultPaper(pdev->Owner, paper->option, kPaperOptionBytes);
  // Record ids are 16-bit. Without the upper bound the cast below would wrap, and a code of 65537
  // would load record 1.
  if (code <= 0 || code > 0xFFFF) return 0;
  DeviceDataPaperRecord* record = LoadPaperRecord(pdev, static_cast<WORD>(code), nullptr);
  if (!record) return 0;
  if (!GetPaperGeometry(record, paper, IsBorderless(pdev) ? 1 : 0)) {
    FreeRecord(record);
    return 0;
  }
  paper->substituted = 0;
  return 1;
}

int CopyCustomFormName(RenderPdev* pdev, PaperRecord* paper) {
  if (!pdev || !paper || !paper->paperRecord) return 0;
  FORM_INFO_1W* form = nullptr;
  // A record id that is not one of the printer's own forms is no failure: the paper keeps its name
  // and the result is still 1.
  if (IsCustomForm(pdev->Printer, paper->paperRecord->id, &form)) {
    SetFormName(*paper, form->pName);
    GlobalFree(form);
  }
  return 1;
}

// Tries the sources in a fixed order and returns at the first that yields a complete paper. A step
// that fails may leave a size behind in `paper`, which does no harm because each path returning 1
// writes width and height again.
int SelectFormPaper(RenderPdev* pdev, PaperRecord* paper) {
  if (!pdev || !paper) return 0;
  COemPdev* owner = pdev->Owner;
  const int borderless = IsBorderless(pdev) ? 1 : 0;
  const DWORD flags = GetDdmFlags(pdev);

  // 1. The model's paper and its code.
  const int32_t code = CPaperQuery(ModelOf(owner)).GetPaperSizeCode();
  GetPaperSizeName(owner, paper->option);
  // 2. Its form name, else the DEVMODE's.
  WCHAR formName[kPaperFormNameChars] = {};
  if (!GetPaperFormName(owner, paper->option, formName) && (flags & kFlagFormName)) {
    // The query returns the address of the name as an integer. The scan below stops after 31
    // characters, and the zeroed buffer supplies the terminator.
    const auto* devmodeName = reinterpret_cast<const WCHAR*>(QueryDdmValue(pdev, 19, 6, sizeof(void*)));
    if (devmodeName) {
      size_t n = 0;
      while (n < kPaperFormNameChars - 1 && devmodeName[n] != u'\0') ++n;
      std::copy_n(devmodeName, n, formName);
    }
  }
  SetFormName(*paper, formName);

  // 3. A paper of its own record, sized by the form database.
  if (code != 0 && code != kUserPaperCode && code <= 0xFFFF) {
    DeviceDataPaperRecord* record = LoadPaperRecord(pdev, static_cast<WORD>(code), nullptr);
    int32_t w = 0, h = 0;
    if (record && FormDatabaseSize(pdev, paper->formName, w, h)) {
      int32_t dw = 0, dh = 0;
      // The model's own dimension is preferred for the paper size, while the margins below are
      // still laid out on the form database's size.
      if (GetPaperDimensionByName(owner, paper->option, &dw, &dh)) {
        paper->width = MicronsToPaperUnits(dw);
        paper->height = MicronsToPaperUnits(dh);
      } else {
        paper->width = TenthsMmToPaperUnits(w);
        paper->height = TenthsMmToPaperUnits(h);
      }
      DeviceDataPair leftTop{}, rightBottom{};
      // Only a record with a single size is used here. One with a size range is freed, and the
      // steps for user sizes decide instead.
      if (IsFixedSize(record) && GetPaperMargins(record, borderless, &leftTop, &rightBottom)) {
        SetPaperMargins(paper, w, h, leftTop, rightBottom);
        TakeRecord(*paper, record);
        paper->substituted = 0;
        return 1;
      }
    }
    FreeRecord(record);
  }

  // 4. Without a record for user sizes, the default paper.
  DeviceDataPaperRecord* user = LoadPaperRecord(pdev, kUserPaperRecordId, nullptr);
  // The steps from here on lay the paper out with this record, so its presence is tested once
  // before them.
  if (!user) return ComputeDefaultPaper(pdev, paper);
  // SetPaperBySize and SetUserPaperMargins load their own copy.
  FreeRecord(user);

  // 5. The option's own dimension and imageable area.
  int32_t dw = 0, dh = 0, left = 0, top = 0, right = 0, bottom = 0;
  // A zero among the dimensions or the four edges rejects the option's area, so an area that
  // starts at 0 also moves on to the DEVMODE's size.
  if (GetPaperDimensionByName(owner, paper->option, &dw, &dh) &&
      GetImageableAreaByName(owner, paper->option, &left, &top, &right, &bottom) && dw != 0 && dh != 0 &&
      left != 0 && top != 0 && right != 0 && bottom != 0) {
    paper->width = MicronsToPaperUnits(dw);
    paper->height = MicronsToPaperUnits(dh);
    paper->left = MicronsToPaperUnits(left);
    paper->top = MicronsToPaperUnits(top);
    paper->right = MicronsToPaperUnits(right);
    paper->bottom = MicronsToPaperUnits(bottom);
    TakeRecord(*paper, LoadPaperRecord(pdev, kUserPaperRecordId, nullptr));
    paper->substituted = 0;
    return 1;
  }

  // 6. The DEVMODE's paper width and length.
  if ((flags & kFlagPaperLengthAndWidth) == kFlagPaperLengthAndWidth) {
    const int32_t width = GetDdmShort(pdev, 10);
    const int32_t length = GetDdmShort(pdev, 9);
    // No form name is passed, so a printer form that happens to share the name cannot replace the
    // size set explicitly in the DEVMODE.
    if (width != 0 && length != 0 && SetPaperBySize(pdev, width, length, nullptr, paper)) {
      paper->substituted = 0;
      return 1;
    }
  }

  // 7. The form database's size of the form name.
  int32_t fw = 0, fh = 0;
  if ((flags & kFlagFormName) && FormDatabaseSize(pdev, paper->formName, fw, fh)) {
    // With the name given, a printer form of that name is tried first; the size found above serves
    // for built-in forms, which that search skips.
    if (SetPaperBySize(pdev, fw, fh, paper->formName, paper)) {
      paper->substituted = 0;
      return 1;
    }
  }

  // 8. A custom form of the printer named by the DEVMODE's paper code.
  if (flags & kFlagPaperSize) {
    const int32_t devmodeCode = GetDdmShort(pdev, 8);
    FORM_INFO_1W* form = nullptr;
    if (!pdev->Printer || devmodeCode == 0 || !IsCustomForm(pdev->Printer, devmodeCode, &form)) {
      return ComputeDefaultPaper(pdev, paper);
    }
    // Both sizes are copied out before the form that holds them is freed.
    const int32_t width = MicronsToTenthsMm(form->Size.cx);
    const int32_t height = MicronsToTenthsMm(form->Size.cy);
    GlobalFree(form);
    if (SetPaperBySize(pdev, width, height, paper->formName, paper)) {
      paper->substituted = 0;
      return 1;
    }
  }

  // 9.
  return ComputeDefaultPaper(pdev, paper);
}

// `form` must still be unturned, since its width and height are compared with record limits.
// `media` must be initialised, because the record it holds is freed when a new one is taken.
int SelectMediaPaper(RenderPdev* pdev, PaperRecord* form, PaperRecord* media) {
  if (!pdev || !form || !media) return 0;
  COemPdev* owner = pdev->Owner;
  const int borderless = IsBorderless(pdev) ? 1 : 0;

  // 1. The output paper the model names.
  if (GetDdmInt(pdev, 262) != kFollowPaperCode) {
    int32_t code = CPaperQuery(ModelOf(owner)).GetOutputPaperSizeCode();
    // The model's code for a user-defined paper is translated to the id under which the record of
    // user sizes is stored.
    if (code == kUserPaperCode) code = kUserPaperRecordId;
    DeviceDataPaperRecord* record =
        code > 0 && code <= 0xFFFF ? LoadPaperRecord(pdev, static_cast<WORD>(code), nullptr) : nullptr;
    int32_t dw = 0, dh = 0;
    DeviceDataPair leftTop{}, rightBottom{};
    // A failure partway may leave an option name in `media`; the later steps overwrite it, by
    // copying the form or by asking for the default paper.
    if (record && GetOutputPaperSizeName(owner, media->option) &&
        GetOutputPaperDimensionByName(owner, media->option, &dw, &dh) &&
        GetPaperMargins(record, borderless, &leftTop, &rightBottom)) {
      media->width = MicronsToPaperUnits(dw);
      media->height = MicronsToPaperUnits(dh);
      SetPaperMargins(media, MicronsToTenthsMm(dw), MicronsToTenthsMm(dh), leftTop, rightBottom);
      WCHAR name[kPaperFormNameChars] = {};
      GetPaperFormName(owner, media->option, name);
      SetFormName(*media, name);
      TakeRecord(*media, record);
      media->substituted = 0;
      return 1;
    }
    FreeRecord(record);
  }

  // 2. The record of the form paper, else the one of user sizes.
  const WORD id = form->paperRecord ? form->paperRecord->id : kUserPaperRecordId;
  WORD status = kDeviceDataOk;
  DeviceDataPaperRecord* record = LoadPaperRecord(pdev, id, &status);
  if (record) {
    // The cast makes an id stored as 0xFFFF compare equal to -1.
    if (static_cast<int16_t>(record->id) == -1) {
      // 3. A record for any size: the default paper, when it holds the form.
      FreeRecord(record);
      PaperRecord fallback{};
      if (!ComputeDefaultPaper(pdev, &fallback)) return 0;
      if (fallback.width >= form->width && fallback.height >= form->height) {
        // The media takes over the fallback's record. PaperRecord frees nothing by itself, so
        // dropping the local `fallback` does not release it a second time.
        CopyFormPaper(*media, *form, fallback.paperRecord, 1);
        return 1;
      }
      // Frees the media's current record before the plain assignment below overwrites the pointer.
      TakeRecord(*media, nullptr);
      *media = fallback;
      media->substituted = 0;
      CopyCustomFormName(pdev, media);
      return 1;
    }
    // 4. A record that takes the form's size.
    if (IsFixedSize(record) || IsSizeWithinPaperLimits(record, form->width, form->height)) {
      CopyFormPaper(*media, *form, record, 0);
      return 1;
    }
    FreeRecord(record);
  } else if (status != kDeviceDataNotFound) {
    // 5.
    return 0;
  }

  // 6. The record of user sizes, when it takes the form's size.
  DeviceDataPaperRecord* user = LoadPaperRecord(pdev, kUserPaperRecordId, nullptr);
  if (user && IsSizeWithinPaperLimits(user, form->width, form->height)) {
    CopyFormPaper(*media, *form, user, 0);
    return 1;
  }
  FreeRecord(user);

  // 7. The default paper.
  const int32_t code = GetDefaultPaper(owner, media->option, kPaperOptionBytes);
  DeviceDataPaperRecord* fallback =
      code > 0 && code <= 0xFFFF ? LoadPaperRecord(pdev, static_cast<WORD>(code), nullptr) : nullptr;
  // GetPaperGeometry takes the record only when it succeeds; otherwise it is freed here, and
  // FreeRecord accepts the null of a failed load.
  if (!fallback || !GetPaperGeometry(fallback, media, borderless)) {
    FreeRecord(fallback);
    return 0;
  }
  media->substituted = 1;
  return 1;
}

namespace {

// The orientation: dmOrientation of the model's public DEVMODE when it sets
// it (and holds the field), else DDM 7.
int16_t Orientation(RenderPdev* pdev) {
  const DEVMODEW* devmode = pdev->Owner && pdev->Owner->Model ? pdev->Owner->Model->GetPublicDevmode() : nullptr;
  constexpr size_t offset = offsetof(DEVMODEW, dmOrientation);
  // A DEVMODE may be shorter than the structure declared here, so dmSize must reach past the field
  // before it is read.
  if (devmode && devmode->dmSize >= offset + sizeof(SHORT) && (devmode->dmFields & DM_ORIENTATION)) {
    SHORT value = 0;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(devmode) + offset, sizeof value);
    return value;
  }
  return GetDdmShort(pdev, 7);
}

// Turns a paper for landscape.
void TurnPaper(PaperRecord& paper) {
  // The copy is needed because the fields feed one another. A point (x, y) moves to (y, width -
  // x): a 100 x 200 paper with edges 5, 10, 90, 180 (left, top, right, bottom) becomes 200 x 100
  // with edges 10, 10, 180, 95. A second call would not restore the original, so it runs once per
  // selection.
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
  // The divisor must not be 0. For 21590 / 100 the quotient is 215 and the remainder 90; 900 / 100
  // is 9, so the result is 216.
  const int64_t q = n / d;
  return (n - q * d) * 10 / d >= 5 ? q + 1 : q;
}

ULONG HalftonePatternSize(int32_t dpi) {
  // The tests run from high to low and the first match wins: 600 dpi gives 7, 300 gives 5 and 150
  // gives 3.
  if (dpi >= 2400) return 15;
  if (dpi >= 1800) return 13;
  if (dpi >= 1200) return 11;
  if (dpi >= 900) return 9;
  if (dpi >= 400) return 7;
  if (dpi >= 180) return 5;
  return 3;
}

// Clamping before the cast keeps a negative value from wrapping; -1 becomes 0 instead of
// 4294967295.
ULONG Unsigned(int64_t v) { return static_cast<ULONG>(std::clamp<int64_t>(v, 0, 0x7FFFFFFF)); }

}  // namespace

int ResolvePdevPapers(RenderPdev* pdev) {
  if (!pdev || !pdev->DeviceData) return 0;
  // Releases the records of an earlier selection before the papers are reset. Resetting first
  // would lose the only pointers to them.
  FreePdevPapers(pdev);
  pdev->FormPaper = PaperRecord{};
  pdev->MediaPaper = PaperRecord{};
  // If the second choice fails, FormPaper still holds its record; FreePdevPapers or the next call
  // releases it.
  if (!SelectFormPaper(pdev, &pdev->FormPaper) ||
      !SelectMediaPaper(pdev, &pdev->FormPaper, &pdev->MediaPaper)) {
    return 0;
  }
  // Turning comes last because SelectMediaPaper compares the unturned form size with the record
  // limits.
  if (Orientation(pdev) == 2) TurnPaper(pdev->FormPaper);
  return 1;
}

void FreePdevPapers(RenderPdev* pdev) {
  if (!pdev) return;
  FreeDeviceDataRecord(&pdev->FormPaper.paperRecord, -1);
  FreeDeviceDataRecord(&pdev->MediaPaper.paperRecord, -1);
}

// Builds the page in three layers, each overriding the one before: the size from the form, then
// the whole paper, then the print margins.
PageGeometry ComputePageGeometry(RenderPdev* pdev, const PrintMarginRecord* margins) {
  const PaperRecord& form = pdev->FormPaper;
  PageGeometry page{};
  WCHAR formName[kPaperFormNameChars] = {};
  int32_t fw = 0, fh = 0;
  DeviceDataPair leftTop{}, rightBottom{};
  // Margins are read as not borderless here, since the borderless case replaces the printable area
  // further down.
  if (form.paperRecord && GetPaperFormName(pdev->Owner, form.option, formName) &&
      FormDatabaseSize(pdev, formName, fw, fh) && GetPaperMargins(form.paperRecord, 0, &leftTop, &rightBottom)) {
    // The form database's paper with the record's margins; the printable
    // size stays inside what the record can print.
    const DeviceDataPairBlock& printable = form.paperRecord->extra;
    int32_t l = leftTop.a, t = leftTop.b, r = rightBottom.a, b = rightBottom.b;
    // std::clamp requires a lower bound no greater than the upper one; the max guarantees that
    // when the record's largest printable size is below its smallest. A 2100 paper with margins of
    // 42 leaves 2016, cut to 2000 if that is the largest.
    int32_t pw = std::clamp<int32_t>(fw - l - r, printable.pair1.a, std::max(printable.pair1.a, printable.pair2.a));
    int32_t ph = std::clamp<int32_t>(fh - t - b, printable.pair1.b, std::max(printable.pair1.b, printable.pair2.b));
    // FormPaper's fields were already turned by TurnPaper, but the sizes from the form database
    // and the record's margins were not, so this branch turns them itself.
    if (form.landscape) {
      std::swap(fw, fh);
      std::swap(pw, ph);
      std::swap(l, t);
      std::swap(r, b);
    }
    page.paperWidth = fw;
    page.paperHeight = fh;
    page.printableWidth = pw;
    page.printableHeight = ph;
    page.offsetX = l;
    page.offsetY = t;
  } else {
    page.paperWidth = PaperUnitsToTenthsMm(form.width);
    page.paperHeight = PaperUnitsToTenthsMm(form.height);
    page.printableWidth = PaperUnitsToTenthsMm(form.right - form.left);
    page.printableHeight = PaperUnitsToTenthsMm(form.bottom - form.top);
    page.offsetX = (page.paperWidth - page.printableWidth) / 2;
    page.offsetY = (page.paperHeight - page.printableHeight) / 2;
  }
  if (QueryDdmValue(pdev, 383, 0, 0) == 1 || GetDdmInt(pdev, 473) != 0) {
    page.printableWidth = page.paperWidth;
    page.printableHeight = page.paperHeight;
    page.offsetX = page.offsetY = 0;
  }
  if (margins && GetDdmInt(pdev, 387) == 1) {
    // The print margins are given for the upright page. In the other orientation the bottom margin
    // lies at the left edge: with a bottom of 40 and a top of 30, a width of 2970 starts at 40 and
    // prints 2900.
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
  // Tenths times 10 over a percentage gives millimetres at that scale: 2000 tenths is 200 mm at
  // 100 and 400 mm at 50. The pixel counts below are not scaled.
  g.ulHorzSize = Unsigned(DivideRounded(static_cast<int64_t>(page.printableWidth) * 10, scale));
  g.ulVertSize = Unsigned(DivideRounded(static_cast<int64_t>(page.printableHeight) * 10, scale));
  g.ulHorzRes = Unsigned(TenthsMmToPixels(page.printableWidth, dpi));
  g.ulVertRes = Unsigned(TenthsMmToPixels(page.printableHeight, dpi));
  g.cBitsPixel = colour ? 24 : 1;
  g.cPlanes = 1;
  g.ulNumColors = colour ? (QueryDdmValue(pdev, 464, 0, 0) == 1 ? 16777215 : 16) : 2;
  // The logical resolution comes from the PDEV's Resolution, while the pixel sizes use `dpi` from
  // DDM 20; changing one does not change the other.
  g.ulLogPixelsX = Unsigned(pdev->Resolution);
  g.ulLogPixelsY = Unsigned(pdev->Resolution);
  g.flTextCaps = 0x19F7;
  g.ulAspectX = Unsigned(dpi);
  g.ulAspectY = Unsigned(dpi);
  // The diagonal is the square root of 2 times the resolution, in integers: 600 gives 848. The
  // 64-bit product cannot overflow.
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
  // The smallest of the three limits keeps the copy inside both the caller's buffer and the local
  // structure.
  std::memcpy(buffer, &g, std::min<size_t>({size, kGdiInfoBytes, sizeof g}));
  return 1;
}

int FillDevinfo(RenderPdev* pdev, ULONG size, DEVINFO* buffer) {
  if (!pdev || !buffer) return 0;
  DEVINFO d{};
  d.flGraphicsCaps = GetDdmInt(pdev, 1333) != 0 ? 0x11F : 0x211F;
  if (pdev->DeviceFontCount) {
    // The default font has to be filled first, because the two variants below start as copies of
    // it and change only face, pitch and character set.
    if (!FillDefaultDeviceFont(pdev, &d)) return 0;
    d.lfAnsiVarFont = d.lfDefaultFont;
    SetFaceName(&d.lfAnsiVarFont, u"Helvetica");
    d.lfAnsiVarFont.lfPitchAndFamily = 0x22;
    d.lfAnsiVarFont.lfCharSet = 0;
    d.lfAnsiFixFont = d.lfDefaultFont;
    SetFaceName(&d.lfAnsiFixFont, u"Courier");
    d.lfAnsiFixFont.lfPitchAndFamily = 0x31;
    d.lfAnsiFixFont.lfCharSet = 0;
  }
  // A count of 0 can be reported even though the default fonts above were filled in; that block
  // depends on the PDEV's own count alone.
  d.cFonts = (GetDdmShort(pdev, 292) == 1 || QueryDdmValue(pdev, 1343, 0, 0) == 1) ? 0 : pdev->DeviceFontCount;
  d.iDitherFormat = BMF_24BPP;
  const HPALETTE palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  // The new palette is made before the old one is deleted, so a failure leaves the PDEV's palette
  // in place. Afterwards the PDEV and the DEVINFO share one handle, and the next call deletes it.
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
  // The margins are passed only when they were actually read; with null, ComputePageGeometry skips
  // its print-margin step. The page is returned by value and converted before the PDEV is freed.
  const PageGeometry page = ComputePageGeometry(pdev, marginsRead ? &pdev->JobControl.PrintMargins : nullptr);
  *size = SurfaceSizeOf(page, GetDdmShort(pdev, 20));
  FreeRenderPdevResources(pdev);
  return 1;
}

}  // namespace render
