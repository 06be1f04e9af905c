/*
 * Reads form records from the spooler and hands them out as blocks the caller owns, or as metrics
 * converted to tenths of a millimetre. Listing and lookup by name both ask for the size first,
 * then allocate and read. The lookups by index each fetch the whole list anew through FormList and
 * copy out what they need before it is freed, so an index holds only while the spooler's list
 * stays the same. GetFormMetrics sits on top of both lookups and frees the form it gets.
 */
#include "render/job/printer_forms.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace render {
namespace {

// Frees a block of GlobalAlloc when it goes out of scope, unless released.
struct GlobalBlock {
  explicit GlobalBlock(void* block) : block(block) {}
  ~GlobalBlock() {
    if (block) GlobalFree(block);
  }
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  // Gives up ownership: the destructor then sees null, so a block handed to the caller is not
  // freed on return.
  void* release() { return std::exchange(block, nullptr); }
  void* block;
};

// The forms as EnumPrinterForms lists them, freed with the holder.
struct FormList {
  int status = kFormBadArgs;
  FORM_INFO_1W* forms = nullptr;
  DWORD count = 0;
  explicit FormList(HANDLE printer) {
    DWORD bytes = 0;
    status = EnumPrinterForms(printer, &forms, &bytes, &count);
  }
  ~FormList() {
    if (forms) GlobalFree(forms);
  }
  FormList(const FormList&) = delete;
  FormList& operator=(const FormList&) = delete;
  // The form at the 1-based `index`; null when it is beyond the forms.
  const FORM_INFO_1W* At(DWORD index) const { return index >= 1 && index <= count ? &forms[index - 1] : nullptr; }
};

// Tenths of a millimetre of a micrometre value, rounded; false when the
// result does not fit 16 bits.
bool ToTenths(LONG micrometres, WORD& tenths) {
  // Widened to 64 bits so that adding 50 cannot overflow. 215900 gives 2159 and 6553549 gives
  // 65535, while 6553550 gives 65536 and is refused. Division truncates towards zero, so -149
  // still gives 0 and -150 is refused.
  const long long v = (static_cast<long long>(micrometres) + 50) / 100;
  if (v < 0 || v > 0xFFFF) return false;
  tenths = static_cast<WORD>(v);
  return true;
}

}  // namespace

int EnumPrinterForms(HANDLE printer, FORM_INFO_1W** forms, DWORD* bytes, DWORD* count) {
  if (!forms || !bytes || !count) return kFormBadArgs;
  *forms = nullptr;
  *bytes = 0;
  *count = 0;
  DWORD needed = 0;
  DWORD returned = 0;
  // With no buffer, success means there is nothing to list; only ERROR_INSUFFICIENT_BUFFER leaves
  // a usable size in needed.
  if (EnumFormsW(printer, 1, nullptr, 0, &needed, &returned) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(FORM_INFO_1W))
    return kFormNoData;
  GlobalBlock block(GlobalAlloc(GPTR, needed));
  if (!block.block) return kFormBadArgs;
  DWORD got = 0;
  // The product is taken in 64 bits and held against the block size, so a caller walking count
  // records stays inside the block.
  if (!EnumFormsW(printer, 1, static_cast<LPBYTE>(block.block), needed, &got, &returned) || returned == 0 ||
      static_cast<unsigned long long>(returned) * sizeof(FORM_INFO_1W) > needed)
    return kFormNoData;
  *forms = static_cast<FORM_INFO_1W*>(block.release());
  *bytes = needed;
  *count = returned;
  return kFormDone;
}

int GetFormByName(HANDLE printer, LPCWSTR name, FORM_INFO_1W** form) {
  if (!form) return kFormBadArgs;
  *form = nullptr;
  if (!name) return kFormBadArgs;
  LPWSTR formName = const_cast<LPWSTR>(name);  // GetFormW does not write it
  DWORD needed = 0;
  if (GetFormW(printer, formName, 1, nullptr, 0, &needed)) return kFormNoData;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return kFormMissing;
  if (needed < sizeof(FORM_INFO_1W)) return kFormNoData;
  GlobalBlock block(GlobalAlloc(GPTR, needed));
  if (!block.block) return kFormBadArgs;
  DWORD got = 0;
  if (!GetFormW(printer, formName, 1, static_cast<LPBYTE>(block.block), needed, &got)) return kFormNoData;
  *form = static_cast<FORM_INFO_1W*>(block.release());
  return kFormDone;
}

int GetFormByIndex(HANDLE printer, DWORD index, FORM_INFO_1W** form) {
  if (!form) return kFormBadArgs;
  *form = nullptr;
  if (index == 0) return kFormBadArgs;
  const FormList list(printer);
  if (list.status != kFormDone) return list.status;
  const FORM_INFO_1W* entry = list.At(index);
  if (!entry) return kFormMissing;
  // Room for 32 units and a NUL after the record: 40 + 33 * 2 = 106 bytes. GPTR zero-fills, which
  // ends the name wherever the copy stops and leaves it empty for a null pName.
  auto* copy = static_cast<FORM_INFO_1W*>(GlobalAlloc(GPTR, sizeof(FORM_INFO_1W) + (kFormNameUnits + 1) * sizeof(WCHAR)));
  if (!copy) return kFormBadArgs;
  *copy = *entry;
  auto* name = reinterpret_cast<WCHAR*>(copy + 1);
  if (entry->pName) {
    const std::u16string_view source(entry->pName);
    std::copy_n(source.begin(), std::min(source.size(), kFormNameUnits), name);
  }
  // The record's copied pName still points into the list, which is freed on return, so it must be
  // redirected to the copy's own name.
  copy->pName = name;
  *form = copy;
  return kFormDone;
}

int GetFormNameByIndex(HANDLE printer, DWORD index, LPWSTR* name) {
  if (!name) return kFormBadArgs;
  *name = nullptr;
  if (index == 0) return kFormBadArgs;
  const FormList list(printer);
  if (list.status != kFormDone) return list.status;
  const FORM_INFO_1W* entry = list.At(index);
  if (!entry) return kFormMissing;
  // A null name counts as empty and yields a block holding just the NUL.
  const std::u16string_view source(entry->pName ? entry->pName : u"");
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (source.size() + 1) * sizeof(WCHAR)));
  if (!copy) return kFormBadArgs;
  std::copy(source.begin(), source.end(), copy);
  *name = copy;
  return kFormDone;
}

int IsBuiltinFormByIndex(HANDLE printer, DWORD index) {
  if (index == 0) return 0;
  const FormList list(printer);
  const FORM_INFO_1W* entry = list.status == kFormDone ? list.At(index) : nullptr;
  return entry && (entry->Flags & FORM_BUILTIN) ? 1 : 0;
}

int GetFormMetrics(HANDLE printer, LPCWSTR name, DWORD index, FormMetrics* metrics) {
  if (!metrics) return kFormBadArgs;
  std::memset(metrics, 0, sizeof(*metrics));
  FORM_INFO_1W* form = nullptr;
  // Only a null pointer selects the index; an empty string is still looked up as a name.
  const int status = name ? GetFormByName(printer, name, &form) : GetFormByIndex(printer, index, &form);
  if (status != kFormDone) return status;
  const GlobalBlock hold(form);
  // Filled locally so that a value out of range leaves the caller's metrics all zero, not half
  // written.
  FormMetrics m{};
  if (!ToTenths(form->Size.cx, m.width) || !ToTenths(form->Size.cy, m.height) ||
      !ToTenths(form->ImageableArea.left, m.left) || !ToTenths(form->ImageableArea.top, m.top) ||
      !ToTenths(form->ImageableArea.right, m.right) || !ToTenths(form->ImageableArea.bottom, m.bottom))
    return kFormNoData;
  if (form->pName) {
    const std::u16string_view source(form->pName);
    std::copy_n(source.begin(), std::min(source.size(), kFormNameUnits), m.name);
  }
  *metrics = m;
  return kFormDone;
}

}  // namespace render
