/*
 * Turns the core driver's description of paper options into page sizes, imageable areas and form
 * names, and puts custom sizes into a DEVMODE. The PostScript variant asks the core model for
 * typed attributes of a mapped option and copies the integers out. The Unidrv variant asks the
 * manager for attribute text, parses it and scales it by the master units, which it caches. The
 * Compute methods gather their inputs in locals first, so a false return leaves the earlier area
 * standing. The sheet size must be known before most of them run, because right and bottom edges
 * are measured back from it.
 */
#include "framework/settings/feature_paper_size_core.h"

#include <cstring>
#include <limits>
#include <vector>

#include "framework/platform/text_conv.h"
#include "framework/settings/feature_owner.h"

namespace Kppf {
namespace {

// The Unidrv lookups go to the manager under this fixed name, whatever `name` the constructor was
// given.
constexpr char kPaperSize[] = "PaperSize";

// Folds only A to Z, so accented letters compare exactly and the result does not depend on a
// locale.
char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Equal when only the case of ASCII letters differs.
bool EqualsIgnoringAsciiCase(const std::u16string& a, const char16_t* b) {
  // A form entry without a name matches nothing, not even an empty name.
  if (b == nullptr) return false;
  size_t i = 0;
  for (; i < a.size(); ++i) {
    // The end of `b` is tested first, so a shorter `b` stops the loop before anything past its
    // terminator is read.
    if (b[i] == 0 || LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  // `a` is used up here. Without this test "Letter" would also match "Letter Small".
  return b[i] == 0;
}

// A UTF-16 attribute text within its answered size (a NUL ends it early).
std::u16string BoundedWide(const void* data, DWORD size) {
  const auto* wide = static_cast<const char16_t*>(data);
  // `size` counts bytes, so it is divided by two for the limit; 5 bytes allow 2 characters. The
  // limit is tested before the character is read.
  size_t length = 0;
  while (length < size / sizeof(char16_t) && wide[length] != 0) ++length;
  return std::u16string(wide, length);
}

// atoi: leading blanks, an optional sign, digits up to the first other
// character; kept inside the 32-bit range.
int32_t LeadingInt(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') ++text;
  bool negative = false;
  // One sign at most is consumed, and a plus is skipped without effect. In "+-5" the minus then
  // ends the number, which gives 0.
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Stops at the first value past 2147483648, so the 64-bit value cannot overflow however many
    // digits follow. 2147483648 itself passes, because it is the exact magnitude of the lowest
    // negative number. "99999999999" stops at 9999999999 and becomes 2147483647.
    if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) break;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Edges are computed wide and kept inside the 32-bit range: the numbers come
// from descriptions and settings, and an absurd one must not overflow.
int32_t Clamp(int64_t value) {
  // The caller has to do its arithmetic in 64 bits before the call; a 32-bit sum that has already
  // overflowed cannot be repaired here.
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

// ---------------------------------------------------- CFeature_PaperSize_PS

CFeature_PaperSize_PS::CFeature_PaperSize_PS(IFeatureOwner* manager, CDeviceModelContainer* models,
                                             const char* name, DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PaperSize(manager, models, name, node, needOptionUpdate) {}

CFeature_PaperSize_PS::~CFeature_PaperSize_PS() = default;

// Callers receive a pointer to the data, not a copy, so the readers below check its size and copy
// the values out at once.
HRESULT CFeature_PaperSize_PS::GetMappedPpdAttribute(const char* option, const char* attribute, DWORD* type,
                                                     const void** value, DWORD* size) {
  CDeviceModel* core = Model(kModelCoreDriver);
  if (core == nullptr || option == nullptr) return E_FAIL;
  std::string mapped;
  // The feature's option names and the PPD's can differ, for instance "SpecifySize" against
  // "CustomPageSize", so the name is translated before the model is asked.
  MapToCoreOption(option, mapped);
  return core->GetOptionAttribute(GetCoreKeyword(), mapped.c_str(), attribute, type, value, size);
}

HRESULT CFeature_PaperSize_PS::SetCustomSizeToDevmode(DEVMODEW* devmode, DWORD size, int32_t width, int32_t length,
                                                      DWORD* reserved) {
  CDeviceModel* core = Model(kModelCoreDriver);
  if (core == nullptr) return E_FAIL;
  // A sheet of 210000 by 297000 gives 595 and 842 points (595.28 and 841.89 before rounding).
  const int32_t w = MicrometresToPoints(width, 1000, true);
  const int32_t h = MicrometresToPoints(length, 1000, true);
  const std::string text = IntToString(w) + " " + IntToString(h) + " 0 0 ShortEdge";
  // The first pair selects the custom page and the second carries its measurements. The second
  // points into `text`, which therefore has to live until SetOptions returns.
  const PRINT_FEATURE_OPTION pairs[2] = {{"PageSize", "CustomPageSize"}, {"%CustomPageSize", text.c_str()}};
  return core->SetOptions(devmode, size, TRUE, pairs, 2, nullptr, reserved);
}

HRESULT CFeature_PaperSize_PS::GetModelPaperDimension(const char* option, FormSize& dimension) {
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  // S_OK alone is not enough: a null pointer or fewer than 8 bytes also counts as failure, which
  // keeps the copy below inside the data.
  if (GetMappedPpdAttribute(option, "PaperDimension", &type, &data, &size) != S_OK || data == nullptr ||
      size < 2 * sizeof(int32_t)) {
    return E_FAIL;
  }
  // The values go through a local array because an untyped pointer promises no alignment for
  // int32_t.
  int32_t values[2];
  std::memcpy(values, data, sizeof values);
  dimension.width = values[0];
  dimension.length = values[1];
  return S_OK;
}

bool CFeature_PaperSize_PS::GetOptionFormName(const char* option, std::u16string& name) {
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  if (GetMappedPpdAttribute(option, "DisplayName", &type, &data, &size) != S_OK || data == nullptr) return false;
  // The model may leave the size untouched for names it makes itself.
  if (size == 0) size = std::numeric_limits<DWORD>::max() - 1;
  // An answered size of 0 has become 0xFFFFFFFE bytes by now, so in that case only the terminating
  // NUL ends the scan.
  name = BoundedWide(data, size);
  return true;
}

DWORD CFeature_PaperSize_PS::FindSpoolerFormIndex(const char* option, const FORM_INFO_1W* forms, DWORD count) {
  std::u16string name;
  // A missing list or name gives the same answer as no match. Callers must compare the result with
  // `count`, not with 0, since 0 is a valid position.
  if (forms == nullptr || !GetOptionFormName(option, name)) return count;
  for (DWORD i = 0; i < count; ++i) {
    if (EqualsIgnoringAsciiCase(name, forms[i].pName)) return i;
  }
  return count;
}

bool CFeature_PaperSize_PS::AreaFromHardwareMargins(int32_t width, int32_t length, FormArea& area) {
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  // The margins are those of "SpecifySize" whatever sheet is being measured, so database forms
  // share them with the custom page.
  if (GetOptionAttribute(kSpecifySize, "HWMargins", &type, &data, &size) != S_OK || data == nullptr ||
      size < 4 * sizeof(int32_t)) {
    return false;
  }
  int32_t margins[4];
  std::memcpy(margins, data, sizeof margins);
  // With margins 10000, 20000, 30000, 40000 on a sheet of 200000 by 300000 this gives left 10000,
  // bottom 260000, right 190000 and top 40000.
  area.left = margins[0];
  area.bottom = Clamp(int64_t{length} - margins[3]);
  area.right = Clamp(int64_t{width} - margins[0]);
  area.top = margins[3];
  return true;
}

// Reads m_customSize, so the custom size has to be set before this is called.
bool CFeature_PaperSize_PS::ComputeCustomImageableArea() {
  return AreaFromHardwareMargins(m_customSize.width, m_customSize.length, m_customImageableArea);
}

// PaperDimension must already be filled in, because the right and bottom edges are subtracted from
// it.
bool CFeature_PaperSize_PS::ComputeDatabaseFormImageableArea(FormRecord& record) {
  return AreaFromHardwareMargins(record.PaperDimension.width, record.PaperDimension.length, record.ImageableArea);
}

bool CFeature_PaperSize_PS::ComputeModelFormImageableArea(FormRecord& record) {
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  if (GetMappedPpdAttribute(record.OptionName.c_str(), "ImageableArea", &type, &data, &size) != S_OK ||
      data == nullptr || size < 4 * sizeof(int32_t)) {
    return false;
  }
  int32_t values[4];
  std::memcpy(values, data, sizeof values);
  // These are already edge positions, not margins, so the sheet size plays no part.
  record.ImageableArea = FormArea{values[0], values[1], values[2], values[3]};
  return true;
}

DWORD CFeature_PaperSize_PS::GetCustomPaperCode() { return kPsCustomPaperCode; }

// --------------------------------------------------- CFeature_PaperSize_Uni

CFeature_PaperSize_Uni::CFeature_PaperSize_Uni(IFeatureOwner* manager, CDeviceModelContainer* models,
                                               const char* name, DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PaperSize(manager, models, name, node, needOptionUpdate) {}

CFeature_PaperSize_Uni::~CFeature_PaperSize_Uni() = default;

bool CFeature_PaperSize_Uni::ParseCoordinatePair(const std::string& text, int32_t& a, int32_t& b) {
  // Each search starts behind the delimiter found before it, so text ahead of the first "(" is
  // ignored and a later pair is not looked at: "x(1,2)(3,4)" gives 1 and 2.
  const size_t open = text.find('(');
  if (open == std::string::npos) return false;
  const size_t comma = text.find(',', open + 1);
  if (comma == std::string::npos) return false;
  const size_t close = text.find(')', comma + 1);
  if (close == std::string::npos) return false;
  // In "(10200, 13200)" the delimiters stand at 0, 6 and 13, so the parts are "10200" and "
  // 13200"; LeadingInt skips the blank. An empty part reads as 0. Nothing is assigned before all
  // three delimiters are found.
  a = LeadingInt(text.substr(open + 1, comma - open - 1).c_str());
  b = LeadingInt(text.substr(comma + 1, close - comma - 1).c_str());
  return true;
}

uint32_t CFeature_PaperSize_Uni::GetMasterUnits() {
  // 0 stands for "not read yet".
  if (m_masterUnits == 0) {
    std::string text;
    int32_t x = 0, y = 0;
    if (m_manager->GetGlobalAttribute("*MasterUnits:", text) == S_OK && ParseCoordinatePair(text, x, y)) {
      m_masterUnits = static_cast<uint32_t>(x);
    } else {
      // The fallback is cached too, so a description without usable units is not searched again.
      m_masterUnits = 1200;
    }
  }
  return m_masterUnits;
}

bool CFeature_PaperSize_Uni::ToMicrometres(int64_t value, int32_t& micrometres) {
  // An inch is 25400 micrometres; dividing both factors by 100 leaves 254 and this divisor. 1200
  // units give 12, and 25400 units give 254, which leaves values unchanged.
  const int64_t divisor = GetMasterUnits() / 100;
  // Fewer than 100 units per inch would divide by zero.
  if (divisor == 0) return false;
  // The product is formed in 64 bits: 10200 * 254 / 12 = 215900. The division truncates toward
  // zero.
  const int64_t result = value * 254 / divisor;
  // A result outside 32 bits is refused here rather than clamped, and the output stays as it was.
  if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min()) return false;
  micrometres = static_cast<int32_t>(result);
  return true;
}

bool CFeature_PaperSize_Uni::OptionValue(const char* option, const char* attribute, std::string& value) {
  std::vector<std::string> values;
  if (option == nullptr || m_manager->GetOptionAttribute(kPaperSize, option, attribute, values) != S_OK ||
      values.empty()) {
    return false;
  }
  // Only the first value counts when an attribute has several.
  value = values.front();
  return true;
}

bool CFeature_PaperSize_Uni::OptionPair(const char* option, const char* attribute, int32_t& a, int32_t& b) {
  std::string text;
  int32_t x = 0, y = 0;
  if (!OptionValue(option, attribute, text) || !ParseCoordinatePair(text, x, y)) return false;
  // When x converts and y does not, `a` has already been written although the answer is false. The
  // callers therefore pass locals and copy them only on success.
  return ToMicrometres(x, a) && ToMicrometres(y, b);
}

bool CFeature_PaperSize_Uni::CustomSizeValue(const char* attribute, int32_t& value) {
  std::string text;
  if (!OptionValue(kSpecifySize, attribute, text)) return false;
  // These attributes are plain numbers without parentheses, so ParseCoordinatePair is not used.
  return ToMicrometres(LeadingInt(text.c_str()), value);
}

HRESULT CFeature_PaperSize_Uni::SetCustomSizeToDevmode(DEVMODEW* devmode, DWORD size, int32_t width,
                                                       int32_t length, DWORD* reserved) {
  return WriteUserSizeToDevmode(devmode, size, width, length, reserved);
}

HRESULT CFeature_PaperSize_Uni::GetModelPaperDimension(const char* option, FormSize& dimension) {
  int32_t width = 0, length = 0;
  if (!OptionPair(option, "*PageDimensions:", width, length)) return E_FAIL;
  dimension.width = width;
  dimension.length = length;
  return S_OK;
}

bool CFeature_PaperSize_Uni::GetOptionFormName(const char* option, std::u16string& name) {
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  if (option == nullptr ||
      m_manager->GetOptionAttributeA(kPaperSize, option, "*rcRegisterNameID:", &type, &data, &size) != S_OK ||
      data == nullptr) {
    return false;
  }
  // The data is UTF-16 or bytes depending on the answered type. For both, a size of 0 means the
  // text runs to its NUL.
  if (type == kADT_UNICODE) {
    name = BoundedWide(data, size == 0 ? std::numeric_limits<DWORD>::max() - 1 : size);
    return true;
  }
  const auto* text = static_cast<const char*>(data);
  name = Utf8ToWide(std::string(text, size == 0 ? std::strlen(text) : strnlen(text, size)));
  return true;
}

HRESULT CFeature_PaperSize_Uni::GetMappedOptionFromDevmode(const DEVMODEW* devmode, DWORD size,
                                                           const char** option) {
  const HRESULT hr = CFeature_PaperSize::GetMappedOptionFromDevmode(devmode, size, option);
  // Only an S_OK answer of the base class is replaced; its failures are passed on even when the
  // paper code is the user-defined one.
  if (hr == S_OK && option != nullptr && GetDevmodePaperCode(devmode, size) == GetUserPaperCode()) {
    *option = kSpecifySize;
  }
  return hr;
}

bool CFeature_PaperSize_Uni::ComputeCustomImageableArea() {
  int32_t x = 0, y = 0, m = 0;
  // Reads through CustomSizeValue rather than the virtual getters, because those turn an absent
  // value into 0 and this method has to fail instead.
  if (!CustomSizeValue("*CustPrintableOriginX:", x) || !CustomSizeValue("*CustPrintableOriginY:", y) ||
      !CustomSizeValue("*MaxPrintableWidth:", m)) {
    return false;
  }
  const int32_t width = m_customSize.width;
  const int32_t length = m_customSize.length;
  int32_t left = x;
  // For a width of 300000 and x of 4000 the limit is 292000. A maximum of 280000 is below it, so
  // left becomes (300000 - 280000) / 2 = 10000; a maximum of 292000 is not, so left stays 4000.
  if (static_cast<int64_t>(m) < static_cast<int64_t>(width) - 2 * static_cast<int64_t>(x)) {
    left = static_cast<int32_t>((static_cast<int64_t>(width) - m) / 2);
  }
  // The right edge mirrors `left`, so both side margins are equal whichever rule set it.
  m_customImageableArea = FormArea{left, Clamp(int64_t{length} - y), Clamp(int64_t{width} - left), y};
  return true;
}

bool CFeature_PaperSize_Uni::ComputeDatabaseFormImageableArea(FormRecord& record) {
  // The getters are virtual, so a subclass can supply its own values here, though not in
  // ComputeCustomImageableArea.
  const int32_t x = GetCustPrintableOriginX();
  const int32_t y = GetCustPrintableOriginY();
  const int32_t m = GetMaxPrintableWidth();
  const int32_t width = record.PaperDimension.width;
  const int32_t length = record.PaperDimension.length;
  int32_t left = x;
  // Compared unsigned, as the driver always has: a sheet narrower than its
  // two origins counts as wider than any printable width.
  if (static_cast<uint32_t>(static_cast<int64_t>(width) - 2 * static_cast<int64_t>(x)) > static_cast<uint32_t>(m)) {
    // With width 6000, x 4000 and m 2000 the difference is -2000, which is 4294965296 unsigned, so
    // left becomes 2000. An absent maximum counts as 0 and puts left at half the width.
    left = static_cast<int32_t>((static_cast<int64_t>(width) - m) / 2);
  }
  record.ImageableArea = FormArea{left, Clamp(int64_t{length} - y), Clamp(int64_t{width} - left), y};
  return true;
}

bool CFeature_PaperSize_Uni::ComputeModelFormImageableArea(FormRecord& record) {
  int32_t x = 0, y = 0, w = 0, h = 0;
  if (!OptionPair(record.OptionName.c_str(), "*PrintableOrigin:", x, y) ||
      !OptionPair(record.OptionName.c_str(), "*PrintableArea:", w, h)) {
    return false;
  }
  // An origin of (150, 150) and an area of (9900, 12900) at 1200 units per inch give left and top
  // 3175, right 212725 and bottom 276225.
  record.ImageableArea = FormArea{x, Clamp(int64_t{y} + h), Clamp(int64_t{x} + w), y};
  return true;
}

bool CFeature_PaperSize_Uni::ApplyMarginsSetting(FormRecord& record) {
  std::string margins;
  if (m_manager->GetCurrentOption("Margins", margins) != S_OK) return false;
  // Other values than "None" leave the area alone and still count as success.
  if (margins == "None") {
    record.ImageableArea = FormArea{0, record.PaperDimension.length, record.PaperDimension.width, 0};
  }
  return true;
}

bool CFeature_PaperSize_Uni::ApplyUserMargins(FormRecord& record) {
  std::string specify;
  if (m_manager->GetCurrentOption("SpecifyMargins", specify) != S_OK) return false;
  // Being switched off is not a failure: the area stays and the answer is true.
  if (specify != "On") return true;
  const std::string entry = FindMarginsEntry(record);
  // The setting's name is the entry followed by the side, such as "MarginsEntry2_Left". A failed
  // read is forced to 0, so one missing side does not cancel the others.
  auto read = [&](const char* side) {
    int32_t value = 0;
    if (m_manager->GetCurrentOptionInt(entry + side, value) != S_OK) value = 0;
    return value;
  };
  // The settings are in tenths of a millimetre, hence the factor 100 below: 50 becomes 5000
  // micrometres.
  const int32_t left = read("_Left");
  const int32_t right = read("_Right");
  const int32_t top = read("_Top");
  const int32_t bottom = read("_Bottom");
  // In the record's order the "_Top" margin sets the bottom edge and the
  // "_Bottom" margin the top edge.
  record.ImageableArea = FormArea{Clamp(100 * int64_t{left}), Clamp(record.PaperDimension.length - 100 * int64_t{top}),
                                  Clamp(record.PaperDimension.width - 100 * int64_t{right}), Clamp(100 * int64_t{bottom})};
  return true;
}

DWORD CFeature_PaperSize_Uni::GetCustomPaperCode() { return GetUserPaperCode(); }

int32_t CFeature_PaperSize_Uni::GetCustPrintableOriginX() { return GetCustomSizeGpdValue("*CustPrintableOriginX:"); }

int32_t CFeature_PaperSize_Uni::GetCustPrintableOriginY() { return GetCustomSizeGpdValue("*CustPrintableOriginY:"); }

int32_t CFeature_PaperSize_Uni::GetMaxPrintableWidth() { return GetCustomSizeGpdValue("*MaxPrintableWidth:"); }

int32_t CFeature_PaperSize_Uni::GetCustomSizeGpdValue(const char* attribute) {
  int32_t value = 0;
  // Callers cannot tell an absent attribute from one that is really 0.
  return CustomSizeValue(attribute, value) ? value : 0;
}

std::string CFeature_PaperSize_Uni::FindMarginsEntry(const FormRecord& record) {
  std::string perPaper;
  if (m_manager->GetCurrentOption("SpecifyMarginsPaperSize", perPaper) == S_OK && perPaper == "On") {
    for (int n = 1; n <= 99; ++n) {
      const std::string name = "MarginsEntry" + std::to_string(n);
      std::string paper;
      // A gap ends the search, so entries have to be numbered without holes to be found.
      if (m_manager->GetCurrentOption(name + "_PaperSize", paper) != S_OK) break;
      // The first matching entry wins, and the option name must match exactly, case included.
      if (paper == record.OptionName) return name;
    }
  }
  // Also reached when per-paper margins are on but no entry names this paper; the shared
  // "Margins_Left" and its siblings then apply.
  return "Margins";
}

}  // namespace Kppf
