/*
 * Holds the paper fields and page settings of covers, inserts and exceptions, and turns them into
 * display texts and equality answers. The base class keeps paper, units, custom size, kind and
 * selection state, and answers neutral values for what only a derived class stores. A settings
 * text starts with the derived class's own part and ends in the shared paper part, which the base
 * builds from display names or a formatted custom size. The public text methods test the data
 * manager for null before they call the helpers, which mostly use it unchecked. Comparison checks
 * null and kind first, then the class's own fields, then the shared paper fields.
 */
#include "ui/specialpages/sp_element.h"

#include <charconv>
#include <cstdlib>
#include <system_error>

#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "framework/platform/url_encode.h"

namespace sheetui {

namespace {

// The features the texts look display names up under: the first-cover
// ones, also for a back cover.
constexpr char kPaperSizeFeature[] = "SPPaperSize";
constexpr char kPaperColorFeature[] = "SPPaperColor";
constexpr char kPaperTypeFeature[] = "SPPaperType";
constexpr char kPrintingFeature[] = "CoverPrintingOptions";
constexpr char kInserterFeature[] = "SPTray8Inserter";
constexpr char kInsertOptionsFeature[] = "InsertOptions";
constexpr char kDuplexFeature[] = "ExceptionDuplex";

// The constraint state of a hidden feature.
constexpr int32_t kFeatureStateHidden = 9;

// The separators are fixed here rather than looked up, so they are the same in every display
// language.
constexpr char16_t kSemicolon[] = u";";
constexpr char16_t kComma[] = u",";
constexpr char16_t kBlank[] = u" ";

// The three lookup helpers share one rule: when the data manager reports failure, whatever the
// call left in the buffer is dropped and an empty text goes back. A caller can therefore append
// the result without testing it. None of them checks the manager for null; that is the caller's
// duty.
std::u16string OptionName(Kppf::IDataMgr* dataMgr, const std::string& feature, const std::string& option) {
  std::u16string name;
  if (!dataMgr->GetOptionDisplayName(feature, option, name)) name.clear();
  return name;
}

std::u16string FeatureName(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::u16string name;
  if (!dataMgr->GetFeatureDisplayName(feature, name)) name.clear();
  return name;
}

std::u16string String(Kppf::IDataMgr* dataMgr, unsigned id) {
  std::u16string text;
  if (!dataMgr->LoadString(id, text)) text.clear();
  return text;
}

std::u16string Decimal(int32_t value) { return Kppf::Utf8ToWide(Kppf::IntToString(value)); }

// `value` in fixed notation with `decimals` digits after the point ("."),
// as "%.Nf" writes it in the C locale, whatever locale the process runs in.
std::u16string Fixed(double value, int decimals) {
  // Room for any int32 count of tenths: the longest, "-214748364.8", takes 12 characters. A value
  // too long for the buffer makes to_chars report an error, and the result is then empty rather
  // than cut off.
  char buffer[64];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return {};
  // to_chars writes no terminating null, so the end of the text comes from r.ptr. Each char is
  // widened by itself, which is enough because digits, sign and point are ASCII.
  return std::u16string(buffer, r.ptr);
}

// Changes one point at most and leaves a text without a point as it is, as happens for sizes
// written with no decimals.
void ReplaceFirstPoint(std::u16string& text, const std::u16string& separator) {
  const size_t at = text.find(u'.');
  if (at != std::u16string::npos) text.replace(at, 1, separator);
}

void ReplaceLastPoint(std::u16string& text, const std::u16string& separator) {
  const size_t at = text.rfind(u'.');
  if (at != std::u16string::npos) text.replace(at, 1, separator);
}

// The search is case-sensitive and finds the part anywhere in the text, not only at its start.
bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Whole names are compared, not a "Tab" prefix, so a further tab type gets its number suffix only
// once it is added to this list.
bool IsTabStock(const std::string& type) {
  for (const char* tab : {"Tab1", "Tab2", "Tab3", "Tab4", "Tab1Exception", "Tab2Exception"})
    if (type == tab) return true;
  return false;
}

}  // namespace

// ---- CSPElement

CSPElement::CSPElement(const std::string& paperSize, const std::string& paperColor, const std::string& paperType,
                       const std::string& units, int32_t customLength, int32_t customWidth, int32_t kind,
                       int32_t selectionState)
    : m_paperSize(paperSize),
      m_paperColor(paperColor),
      m_paperType(paperType),
      m_units(units),
      m_customLength(customLength),
      m_customWidth(customWidth),
      m_kind(kind),
      m_selectionState(selectionState) {}

// The destructor is virtual because Clone hands out elements as CSPElement pointers; deleting
// through such a pointer must also destroy the strings of the derived class.
CSPElement::~CSPElement() = default;

int32_t CSPElement::GetKind() const { return m_kind; }
// These neutral answers let IsDifferent and IsFirstPageLess read any element through the base
// class without a cast.
std::string CSPElement::GetCoverOptions() const { return {}; }
std::string CSPElement::GetPaperSize() const { return m_paperSize; }
std::string CSPElement::GetPaperColor() const { return m_paperColor; }
std::string CSPElement::GetPaperType() const { return m_paperType; }
std::string CSPElement::GetPrintingOptions() const { return {}; }
std::string CSPElement::GetInsertOptions() const { return {}; }
std::string CSPElement::GetExceptionDuplex() const { return {}; }
std::string CSPElement::GetTray8Inserter() const { return {}; }
int32_t CSPElement::GetCustomLength() const { return m_customLength; }
int32_t CSPElement::GetCustomWidth() const { return m_customWidth; }
std::string CSPElement::GetUnits() const { return m_units; }
int32_t CSPElement::GetInsertQuantity() const { return -1; }
int32_t CSPElement::GetInsertPage() const { return -1; }
int32_t CSPElement::GetFirstPage() const { return -1; }
int32_t CSPElement::GetLastPage() const { return -1; }

std::u16string CSPElement::GetPagesText(Kppf::IDataMgr*) const { return {}; }
std::u16string CSPElement::GetKindText(Kppf::IDataMgr*) const { return {}; }
std::u16string CSPElement::GetSettingsText(Kppf::IDataMgr*) const { return {}; }

int32_t CSPElement::GetSelectionState() const { return m_selectionState; }
void CSPElement::SetSelectionState(int32_t state) { m_selectionState = state; }
// A call through a base pointer to a setter the class does not override is dropped without any
// report. An insert, for example, ignores SetFirstPage although its GetFirstPage answers its page;
// only SetInsertPage moves it.
void CSPElement::SetFirstPage(int32_t) {}
void CSPElement::SetLastPage(int32_t) {}
void CSPElement::SetInsertPage(int32_t) {}
void CSPElement::SetInsertQuantity(int32_t) {}
void CSPElement::SetPaperSize(const std::string& option) { m_paperSize = option; }
void CSPElement::SetPaperColor(const std::string& option) { m_paperColor = option; }
void CSPElement::SetPaperType(const std::string& option) { m_paperType = option; }
void CSPElement::SetExceptionDuplex(const std::string&) {}
void CSPElement::SetPrintingOptions(const std::string&) {}
void CSPElement::SetInsertOptions(const std::string&) {}
void CSPElement::SetTray8Inserter(const std::string&) {}
void CSPElement::SetCustomLength(int32_t length) { m_customLength = length; }
void CSPElement::SetCustomWidth(int32_t width) { m_customWidth = width; }

bool CSPElement::IsDifferent(const CSPElement*) const { return true; }

std::u16string CSPElement::FormatCustomSize(int32_t width, int32_t length, const std::string& units,
                                            Kppf::IDataMgr* dataMgr) {
  // The null test comes first so that this static method also works without a data manager, using
  // the plain point.
  std::u16string separator;
  if (!dataMgr || dataMgr->GetCurrentOptionW("DecimalComma", separator) != S_OK) separator.clear();
  // Without a separator the decimal point would vanish ("2100 x 2970 mm").
  if (separator.empty()) separator = u".";

  int decimals = 0;
  std::u16string unit;
  double w = 0, l = 0;
  // The input already counts tenths of a millimetre, so one decimal shows it without loss: 2100
  // becomes 210.0.
  if (units == "Millimeter") {
    decimals = 1;
    unit = u"mm";
    w = width / 10.0;
    l = length / 10.0;
  } else if (units == "Inches") {
    // Hundredths of an inch, rounded half up on the magnitude.
    auto hundredths = [](int32_t v) {
      // Widening to 64 bits comes before both the absolute value and the multiplication: the
      // magnitude of the smallest int32 does not fit in 32 bits, and m * 1000 would overflow there
      // from 2147484 on.
      const int64_t m = std::llabs(static_cast<int64_t>(v));
      // An inch is 254 tenths of a millimetre, so m * 1000 / 254 is the length in thousandths of
      // an inch; adding 5 and dividing by 10 rounds it to hundredths. For 2100: 2100000 / 254 =
      // 8267, plus 5 is 8272, divided by 10 is 827, shown as 8.27. For 2970: 11692, 11697, 1169,
      // shown as 11.69.
      const int64_t h = (m * 1000 / 254 + 5) / 10;
      // The sign is put back only after rounding, so a negative value rounds to the same magnitude
      // as its positive counterpart.
      return static_cast<double>(v < 0 ? -h : h);
    };
    decimals = 2;
    unit = u"Inches";
    w = hundredths(width) / 100.0;
    l = hundredths(length) / 100.0;
  } else if (units == "Point") {
    // With no decimals Fixed writes no point, so the separator has no effect on this unit.
    decimals = 0;
    unit = u"Points";
    w = Kppf::ConvertTenthMmToPoints(width) / 1.0;
    l = Kppf::ConvertTenthMmToPoints(length) / 1.0;
  } else {
    // Unknown units are not an error for the caller: PaperText appends this empty size and goes on
    // with its separators.
    return {};
  }
  // The order matters. The width's point is replaced while the text holds nothing else; then the
  // length is appended and the last point is its own, since no unit name contains one. With ","
  // the text goes from "210.0" to "210,0", then "210,0 x 297.0 mm", then "210,0 x 297,0 mm".
  // Searching from the end keeps this right even when the separator itself is or contains a point.
  std::u16string text = Fixed(w, decimals);
  ReplaceFirstPoint(text, separator);
  text += u" x " + Fixed(l, decimals) + u" " + unit;
  ReplaceLastPoint(text, separator);
  return text;
}

std::u16string CSPElement::GetTabNumberText(Kppf::IDataMgr* dataMgr) const {
  if (!dataMgr || !IsTabStock(m_paperType)) return {};
  int32_t number = 0;
  // A number that cannot be read counts as 0, so a tab type still gets its suffix, with "0"
  // between the parentheses.
  if (dataMgr->GetCurrentOptionInt("NumberInSequence", number) != S_OK) number = 0;
  std::u16string digits = Decimal(number);
  // The cut is by characters, not by value: 1234 shows as "123", and a minus sign would use up one
  // of the three places.
  if (digits.size() > 3) digits.resize(3);
  // The parentheses are looked up as feature names, not as string resources, so a failed lookup
  // leaves out just that parenthesis.
  return FeatureName(dataMgr, "Parentheses_Left") + digits + FeatureName(dataMgr, "Parentheses_Right");
}

// Callers must pass a data manager that is not null, as the lookups here use it directly.
std::u16string CSPElement::PaperText(Kppf::IDataMgr* dataMgr) const {
  std::u16string text;
  if (m_paperSize == kSPSpecifySize) {
    // The width goes first here, although the constructors take the length before the width. Both
    // are int32_t, so the compiler would not notice a swap.
    text = FormatCustomSize(m_customWidth, m_customLength, m_units, dataMgr);
  } else {
    text = OptionName(dataMgr, kPaperSizeFeature, m_paperSize);
  }
  text += kComma;
  text += kBlank;
  // The custom prefix is joined to the name with nothing between, so any space has to come from
  // the string resource. The type below is treated the same way.
  if (Contains(m_paperColor, "Custom")) text += String(dataMgr, kSPStringCustomColor);
  text += OptionName(dataMgr, kPaperColorFeature, m_paperColor);
  text += kComma;
  text += kBlank;
  if (Contains(m_paperType, "Custom")) text += String(dataMgr, kSPStringCustomType);
  text += OptionName(dataMgr, kPaperTypeFeature, m_paperType);
  text += GetTabNumberText(dataMgr);
  return text;
}

std::u16string CSPElement::InserterOrPaperText(Kppf::IDataMgr* dataMgr, const std::string& tray) const {
  // The feature state is asked for only when the tray option is exactly "On"; any other text, an
  // empty one included, leads straight to the paper part.
  if (tray == "On" && dataMgr->GetFeatureState(kInserterFeature) != kFeatureStateHidden)
    return FeatureName(dataMgr, kInserterFeature);
  return PaperText(dataMgr);
}

// The custom length and width count even when the paper size is a named one, so two elements that
// look the same in the list can still be different. The kind is not compared here; the callers
// have already done that.
bool CSPElement::IsPaperDifferent(const CSPElement& other) const {
  return other.GetPaperSize() != m_paperSize || other.GetPaperColor() != m_paperColor ||
         other.GetPaperType() != m_paperType || other.GetUnits() != m_units ||
         other.GetCustomLength() != m_customLength || other.GetCustomWidth() != m_customWidth;
}

// ---- CSP_CoverElement

CSP_CoverElement::CSP_CoverElement(const std::string& coverOptions, const std::string& paperSize,
                                   const std::string& paperColor, const std::string& paperType,
                                   const std::string& printingOptions, const std::string& tray8Inserter,
                                   const std::string& units, int32_t customLength, int32_t customWidth, int32_t kind,
                                   int32_t selectionState)
    : CSPElement(paperSize, paperColor, paperType, units, customLength, customWidth, kind, selectionState),
      m_coverOptions(coverOptions),
      m_printingOptions(printingOptions),
      m_tray8Inserter(tray8Inserter) {}

CSP_CoverElement::~CSP_CoverElement() = default;

std::string CSP_CoverElement::GetCoverOptions() const { return m_coverOptions; }
std::string CSP_CoverElement::GetPrintingOptions() const { return m_printingOptions; }
std::string CSP_CoverElement::GetTray8Inserter() const { return m_tray8Inserter; }
// The base class has no such setter, so cover options can be changed only through a
// CSP_CoverElement, not through a base pointer.
void CSP_CoverElement::SetCoverOptions(const std::string& option) { m_coverOptions = option; }
void CSP_CoverElement::SetPrintingOptions(const std::string& option) { m_printingOptions = option; }
void CSP_CoverElement::SetTray8Inserter(const std::string& option) { m_tray8Inserter = option; }

std::u16string CSP_CoverElement::GetPagesText(Kppf::IDataMgr* dataMgr) const {
  if (!dataMgr) return {};
  // Every kind other than the front cover is shown as a back cover; the constructor does not check
  // the kind it is given.
  return String(dataMgr, GetKind() == kSPKindFrontCover ? kSPStringFrontCover : kSPStringBackCover);
}

std::u16string CSP_CoverElement::GetKindText(Kppf::IDataMgr* dataMgr) const {
  return dataMgr ? String(dataMgr, kSPStringCoverKind) : std::u16string();
}

std::u16string CSP_CoverElement::GetSettingsText(Kppf::IDataMgr* dataMgr) const {
  if (!dataMgr) return {};
  std::u16string text = OptionName(dataMgr, kPrintingFeature, m_printingOptions);
  text += kSemicolon;
  text += kBlank;
  return text + InserterOrPaperText(dataMgr, m_tray8Inserter);
}

bool CSP_CoverElement::IsDifferent(const CSPElement* other) const {
  // The null test must come before the kind is read. As front and back covers have different
  // kinds, they differ even when all their options match.
  if (!other || other->GetKind() != GetKind()) return true;
  return other->GetCoverOptions() != m_coverOptions || other->GetPrintingOptions() != m_printingOptions ||
         other->GetTray8Inserter() != m_tray8Inserter || IsPaperDifferent(*other);
}

// The copy is made as this exact class, so a class derived from it needs its own Clone or its
// extra fields would be lost. The same holds for the other two element classes.
std::unique_ptr<CSPElement> CSP_CoverElement::Clone() const { return std::make_unique<CSP_CoverElement>(*this); }

// ---- CSP_InsertElement

CSP_InsertElement::CSP_InsertElement(const std::string& insertOptions, const std::string& paperSize,
                                     const std::string& paperColor, const std::string& paperType,
                                     const std::string& tray8Inserter, const std::string& units, int32_t quantity,
                                     int32_t page, int32_t customLength, int32_t customWidth, int32_t selectionState)
    : CSPElement(paperSize, paperColor, paperType, units, customLength, customWidth, kSPKindInsert, selectionState),
      m_insertOptions(insertOptions),
      m_tray8Inserter(tray8Inserter),
      m_quantity(quantity),
      m_page(page) {}

CSP_InsertElement::~CSP_InsertElement() = default;

std::string CSP_InsertElement::GetInsertOptions() const { return m_insertOptions; }
std::string CSP_InsertElement::GetTray8Inserter() const { return m_tray8Inserter; }
int32_t CSP_InsertElement::GetInsertQuantity() const { return m_quantity; }
int32_t CSP_InsertElement::GetInsertPage() const { return m_page; }
// Answering the insert's page here lets IsFirstPageLess order inserts by position as well;
// GetLastPage is not overridden and stays -1.
int32_t CSP_InsertElement::GetFirstPage() const { return m_page; }
void CSP_InsertElement::SetInsertOptions(const std::string& option) { m_insertOptions = option; }
void CSP_InsertElement::SetTray8Inserter(const std::string& option) { m_tray8Inserter = option; }
void CSP_InsertElement::SetInsertPage(int32_t page) { m_page = page; }
void CSP_InsertElement::SetInsertQuantity(int32_t quantity) { m_quantity = quantity; }

std::u16string CSP_InsertElement::GetPagesText(Kppf::IDataMgr* dataMgr) const {
  if (!dataMgr) return {};
  // The page alone decides the text and m_insertOptions is not consulted: page 12 gives "12",
  // while 0 or a negative page gives the name of "Before".
  if (m_page >= 1) return Decimal(m_page);
  return OptionName(dataMgr, kInsertOptionsFeature, "Before");
}

std::u16string CSP_InsertElement::GetKindText(Kppf::IDataMgr* dataMgr) const {
  return dataMgr ? String(dataMgr, kSPStringInsertKind) : std::u16string();
}

std::u16string CSP_InsertElement::GetSettingsText(Kppf::IDataMgr* dataMgr) const {
  if (!dataMgr) return {};
  // No space is added between the string and the number, so the resource has to bring its own.
  std::u16string text = String(dataMgr, kSPStringQuantity) + Decimal(m_quantity);
  text += kSemicolon;
  text += kBlank;
  return text + InserterOrPaperText(dataMgr, m_tray8Inserter);
}

bool CSP_InsertElement::IsDifferent(const CSPElement* other) const {
  if (!other || other->GetKind() != GetKind()) return true;
  // The insert option is compared although neither the pages text nor the settings text shows it,
  // so a change of that option alone still counts.
  return other->GetInsertOptions() != m_insertOptions || other->GetTray8Inserter() != m_tray8Inserter ||
         other->GetInsertQuantity() != m_quantity || other->GetInsertPage() != m_page || IsPaperDifferent(*other);
}

std::unique_ptr<CSPElement> CSP_InsertElement::Clone() const { return std::make_unique<CSP_InsertElement>(*this); }

// ---- CSP_ExceptionElement

CSP_ExceptionElement::CSP_ExceptionElement(const std::string& paperSize, const std::string& paperColor,
                                           const std::string& paperType, const std::string& units,
                                           int32_t customLength, int32_t customWidth, int32_t selectionState)
    : CSPElement(paperSize, paperColor, paperType, units, customLength, customWidth, kSPKindException,
                 selectionState) {}

CSP_ExceptionElement::~CSP_ExceptionElement() = default;

std::string CSP_ExceptionElement::GetExceptionDuplex() const { return m_exceptionDuplex; }
int32_t CSP_ExceptionElement::GetFirstPage() const { return m_firstPage; }
int32_t CSP_ExceptionElement::GetLastPage() const { return m_lastPage; }
void CSP_ExceptionElement::SetExceptionDuplex(const std::string& option) { m_exceptionDuplex = option; }
void CSP_ExceptionElement::SetFirstPage(int32_t page) { m_firstPage = page; }
void CSP_ExceptionElement::SetLastPage(int32_t page) { m_lastPage = page; }

std::u16string CSP_ExceptionElement::GetPagesText(Kppf::IDataMgr* dataMgr) const {
  if (!dataMgr) return {};
  std::u16string text = Decimal(m_firstPage);
  // A last page equal to or below the first is not shown: 5 and 5 give "5", and so do 5 and 3.
  if (m_firstPage < m_lastPage) text += u"-" + Decimal(m_lastPage);
  return text;
}

std::u16string CSP_ExceptionElement::GetKindText(Kppf::IDataMgr* dataMgr) const {
  return dataMgr ? String(dataMgr, kSPStringExceptionKind) : std::u16string();
}

std::u16string CSP_ExceptionElement::GetSettingsText(Kppf::IDataMgr* dataMgr) const {
  if (!dataMgr) return {};
  std::u16string text;
  // Only the exact text "None" leaves out the duplex part. The constructor leaves the option
  // empty, which is not "None", so the option has to be set before this text is asked for.
  if (m_exceptionDuplex != "None") {
    text = OptionName(dataMgr, kDuplexFeature, m_exceptionDuplex);
    text += kSemicolon;
    text += kBlank;
  }
  return text + PaperText(dataMgr);
}

bool CSP_ExceptionElement::IsDifferent(const CSPElement* other) const {
  if (!other || other->GetKind() != GetKind()) return true;
  return other->GetExceptionDuplex() != m_exceptionDuplex || other->GetFirstPage() != m_firstPage ||
         other->GetLastPage() != m_lastPage || IsPaperDifferent(*other);
}

std::unique_ptr<CSPElement> CSP_ExceptionElement::Clone() const {
  return std::make_unique<CSP_ExceptionElement>(*this);
}

// Both pointers must be valid, as neither is checked. The comparison is strict, so equal pages
// give false both ways, which the standard sort algorithms require of an ordering. Covers answer
// -1 and so come before any element with a page of 0 or more.
bool IsFirstPageLess(const CSPElement* a, const CSPElement* b) { return a->GetFirstPage() < b->GetFirstPage(); }

}  // namespace sheetui
