// The forms database as the job sees it: the forms the spooler lists for a
// printer (FORM_INFO_1W, sizes in micrometres), one form by name or by its
// 1-based position in that list, and a form's metrics in tenths of a
// millimetre. Every block handed out comes from GlobalAlloc (zero-filled)
// and is the caller's to free with GlobalFree; on any answer but
// kFormDone the out-parameters are null (or zero) and nothing is left
// allocated. The printer handle is the caller's. Nothing keeps state.
#pragma once

#include <cstddef>

#include "compat/memory.h"
#include "compat/spooler.h"
#include "compat/win_types.h"

namespace render {

// Answers of the form functions.
inline constexpr int kFormDone = 1;
inline constexpr int kFormMissing = 2;    // an index beyond the forms, or a name the spooler rejects
inline constexpr int kFormNoData = 3;     // the spooler gave no data (or data that does not fit)
inline constexpr int kFormBadArgs = 10;   // bad arguments, or out of memory

// The UTF-16 units a form's name takes in a copied form and in its metrics.
inline constexpr size_t kFormNameUnits = 32;

// A form's size and imageable area in tenths of a millimetre (the
// micrometre values + 50, divided by 100), and its name padded with zeros;
// the name is not terminated when it fills all 32 units.
struct FormMetrics {
  WORD width;
  WORD height;
  WORD left;
  WORD top;
  WORD right;
  WORD bottom;
  WCHAR name[kFormNameUnits];
};
static_assert(sizeof(FormMetrics) == 76 && offsetof(FormMetrics, bottom) == 10 && offsetof(FormMetrics, name) == 12);

// All the forms: kFormDone with the array (*forms), its size in bytes
// (*bytes, the names packed after the records) and the count (*count);
// kFormNoData when the spooler lists none or fails; kFormBadArgs for a null
// out-parameter or when the array cannot be allocated.
int EnumPrinterForms(HANDLE printer, FORM_INFO_1W** forms, DWORD* bytes, DWORD* count);

// The form `name` (GetFormW level 1, size query first): kFormDone with the
// block in *form; kFormMissing when the spooler rejects the name with an
// error other than ERROR_INSUFFICIENT_BUFFER (an unknown form, a closed
// handle); kFormNoData when the read after the size query fails;
// kFormBadArgs for a null name or out-parameter, or out of memory.
int GetFormByName(HANDLE printer, LPCWSTR name, FORM_INFO_1W** form);

// A copy of form `index` (1-based) of EnumPrinterForms: kFormDone with one
// block holding the 40-byte record and, after it, at most kFormNameUnits
// units of the name and a NUL, to which the copy's pName points (a longer
// name is cut there). kFormBadArgs for index 0 or a null out-parameter,
// kFormMissing for an index beyond the forms, EnumPrinterForms' own answer
// when it fails.
int GetFormByIndex(HANDLE printer, DWORD index, FORM_INFO_1W** form);

// A new copy (NUL-terminated, whole) of the name of form `index`; answers
// as GetFormByIndex.
int GetFormNameByIndex(HANDLE printer, DWORD index, LPWSTR* name);

// 1 when form `index` is a built-in one (FORM_BUILTIN), else 0: also for
// index 0, an index beyond the forms, or forms that cannot be listed.
int IsBuiltinFormByIndex(HANDLE printer, DWORD index);

// The metrics of the form `name` when a name is given, else of form `index`
// (index 0 gives kFormBadArgs): kFormDone with *metrics filled in (the name
// is the spooler's spelling, at most 32 units); the lookup's own answer
// when it fails; kFormNoData for a form whose values do not fit 16 bits;
// kFormBadArgs for a null `metrics`.
int GetFormMetrics(HANDLE printer, LPCWSTR name, DWORD index, FormMetrics* metrics);

}  // namespace render
