// FormRecord: one paper form as the paper features and the forms database
// hand it around (copied by value). Lengths are micrometres.
#pragma once

#include <cstdint>
#include <string>

namespace Kppf {

// FormRecord::FormType.
enum : uint32_t {
  kFormTypeFixed = 0,   // a paper option of the description matched to a spooler form
  kFormTypeCommon = 1,  // shared form of the forms database
  kFormTypeLocal = 2,   // per-user custom form
  kFormTypeCustom = 3,  // the custom size "SpecifySize"
};

// FormRecord::FormID of a per-user custom form (the DEVMODE's user paper code).
inline constexpr uint32_t kUserFormId = 256;

struct FormSize {
  int32_t width = 0;
  int32_t length = 0;
  bool operator==(const FormSize&) const = default;
};

// Each value is measured from the top-left corner of the sheet, so bottom is
// larger than top. The order (left, bottom, right, top) is not RECTL's.
struct FormArea {
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;
  int32_t top = 0;
  bool operator==(const FormArea&) const = default;
};

struct FormRecord {
  // DEVMODE paper code: a spooler form's 1-based position in the spooler's
  // form enumeration, kUserFormId for a per-user form, the core driver's
  // custom-paper code for the custom size.
  uint32_t FormID = 0;
  FormSize PaperDimension;
  FormArea ImageableArea;
  uint32_t FormType = kFormTypeFixed;
  std::string OptionName;   // PaperSize option keyword (UTF-8)
  std::u16string FormName;  // name in the spooler's forms database
  uint32_t FormFlags = 0;   // spooler flags (FORM_USER/BUILTIN/PRINTER) of database forms
  std::u16string DisplayText;  // display text of a database form, else empty

  // Every field but DisplayText; texts compare exactly.
  bool operator==(const FormRecord& other) const {
    return FormID == other.FormID && PaperDimension == other.PaperDimension &&
           ImageableArea == other.ImageableArea && FormType == other.FormType && OptionName == other.OptionName &&
           FormName == other.FormName && FormFlags == other.FormFlags;
  }
};

// "Fixed", "Common", "Local" or "Custom" (the values of "SelectedFormType");
// nullptr for another type.
inline const char* FormTypeName(uint32_t type) {
  switch (type) {
    case kFormTypeFixed: return "Fixed";
    case kFormTypeCommon: return "Common";
    case kFormTypeLocal: return "Local";
    case kFormTypeCustom: return "Custom";
    default: return nullptr;
  }
}

}  // namespace Kppf
