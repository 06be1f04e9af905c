// The edit boxes of lengths and other integer features shown with decimals.
//
//   CEditBox_Decimal      shows the stored integer as a number with a fixed
//                         count of decimals (a length kept in tenths of a
//                         millimetre shown as 12.3), with the user's decimal
//                         separator (the model variable "DecimalComma").
//                         With unit conversion on, the value follows the
//                         model variable "Units", read each time it is
//                         needed: millimetres, inches (one decimal more) or
//                         points (one less). Its title may hold "%s", which
//                         is filled with the allowed range and the unit's
//                         name.
//   CSpinEditBox_Decimal  adds an up-down buddy (the item's "SubResource")
//                         that steps by one unit of the last shown decimal,
//                         always within the range.
//
// Values have three forms: the stored value (the feature's, in stored
// units), the shown fine value (the shown number times 10 to the power of
// the scale's digits) and its text. With unit conversion on, the stored
// unit is a tenth of a millimetre, the shown fine unit a hundredth of an
// inch in inches and a whole point in points.
//
// Also here: the routines that parse and format decimal texts, and the
// measure texts of lengths given in thousandths of a millimetre and
// hundred-thousandths of an inch.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/edit_box_value.h"

namespace sheetui {

// The "Units" setting: millimetres, inches, points.
constexpr int32_t kUnitsMillimeter = 0;
constexpr int32_t kUnitsInches = 1;
constexpr int32_t kUnitsPoints = 2;

class CEditBox_Decimal : public CEditBox_Value {
 public:
  // `decimals`: the decimals shown in millimetres; `factor`: the stored
  // units per shown unit in millimetres; `unitConversion`: the value
  // follows "Units". The separator is read here from "DecimalComma" ("."
  // when it cannot be read or is empty).
  CEditBox_Decimal(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                   uint16_t decimals, int32_t factor, bool unitConversion);

  // The shown value becomes the stored one's, shown; then UpdateState.
  void UpdateAppearance() override;
  // The base's title; when it holds "%s", that is replaced by the range
  // text: the model's "InputRange" pattern with its "%s" filled with the
  // range's two ends and the display name of the unit the box shows
  // ("Units_Millimeter", "Units_Inches", "Units_Points"), at most 128
  // characters. The title is at most 256 characters.
  std::u16string LoadTitleText() override;
  // A valid text's value, kept within the stored range, goes to the model
  // (a refresh posted); an invalid one, when the check is due, shows the
  // range message, the stored value comes back and the focus stays. 1.
  LRESULT OnKillFocus(CMsgInfo& message) override;
  // True (invalid) for an empty text, a character other than the digits
  // and the separator after one leading "-", "-" alone, a text the parse
  // refuses (more decimals than shown, no integer part, two separators) or
  // a value outside the range. A valid text's value becomes the shown
  // value.
  bool CheckValueText(std::u16string& text) override;
  // Stored to shown fine values and back (see the file note); the integer
  // divisions truncate and the roundings follow them.
  int32_t ToInternal(int32_t shown) override;
  int32_t FromInternal(int32_t stored) override;
  // The text of `value`, rounded half away from zero at the last shown
  // decimal when the unit shows fewer decimals than its scale holds (and
  // the rounded value stays within the range), in the window with the
  // caret at its end.
  void ShowValue(int32_t value) override;
  // The stored range in shown fine values.
  void GetRange(int32_t& maximum, int32_t& minimum) override;
  // FormatDecimalText with the scale, the decimals and the separator.
  std::u16string FormatValue(int32_t value) override;

  // Shown fine units per shown unit: the factor; × 10 in inches and ÷ 10
  // in points with unit conversion on (never below 1).
  virtual int32_t GetScale();
  // The decimals shown: one more in inches and one fewer in points with
  // unit conversion on, within 0 to 3.
  virtual uint16_t GetDecimalDigits();
  // The "Units" setting now (kUnits*); millimetres unless unit conversion
  // is on.
  int32_t GetUnits();

  int32_t GetShownValue() const { return m_shownValue; }
  const std::u16string& GetSeparator() const { return m_separator; }
  const std::u16string& GetRangeTitle() const { return m_rangeTitle; }
  bool HasUnitConversion() const { return m_unitConversion; }

 protected:
  int32_t TakenValue(const std::u16string& text) override;

  int32_t m_shownValue = 0;
  uint16_t m_decimals;
  std::u16string m_separator;
  std::u16string m_rangeTitle;
  bool m_unitConversion;
};

class CSpinEditBox_Decimal : public CEditBox_Decimal {
 public:
  // The buddy's item ID from the layout item's "SubResource".
  CSpinEditBox_Decimal(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                       uint16_t decimals, int32_t factor, bool unitConversion);

  // As the integer spin box: a box that is not in the layout hides its
  // buddy too (without a buddy item, box and title) and answers false.
  bool Initialize(CToolTip* toolTip) override;
  // Box and title, then the buddy.
  void UpdateState() override;
  bool IsControlID(UINT_PTR id) override;
  bool IsControlWindow(HWND window) override;
  // In any display state: the window text checked; rejected, the stored
  // value's text back, the range message, the focus on the box (false);
  // accepted, its value goes to the model (true).
  bool Validate() override;
  // One step (StepValue) written to the model (kept within the stored
  // range), a refresh posted. 1.
  LRESULT OnDeltaPos(CMsgInfo& message) override;
  // The base, then the buddy's range (GetRange).
  void UpdateContent(uint32_t flags, bool synced) override;
  // The base, then the buddy's position follows the shown value.
  void UpdateAppearance() override;

  virtual UINT GetBuddyID();
  // From the window text's value (the shown value when the text is
  // invalid) by one unit of the last shown decimal per step of the
  // record's delta, kept within the range.
  virtual int32_t StepValue(CMsgInfo& message);
  HWND GetBuddyWindow();

 private:
  UINT m_buddyId = 0;
};

// The "Units" setting of the model: "Inches" 1, "Point" 2, anything else
// (also a failed read) 0.
int32_t GetUnitsSetting(Kppf::IDataMgr* dataMgr);

// Parses a decimal `text` with `separator` into a value in `scale` steps
// per unit (the fraction padded or cut to the scale's digits). Without
// `allowMoreDecimals` a fraction longer than `decimals` fails. Fails for a
// separator in front, two separators, a fraction that is not all digits (as
// far as the scale's digits go), a scale below 1 or a value beyond 32 bits.
// The integer part is read as the C library reads it (blanks, sign, digits
// up to the first other character); the value is negative when the text
// starts with "-". `value` is written only on success.
bool ParseDecimalText(const std::u16string& text, int32_t& value, int32_t scale, uint16_t decimals,
                      const std::u16string& separator, bool allowMoreDecimals);
// `value` in `scale` steps per unit with `decimals` (0 to 3) decimals and
// `separator`; with `dropZeroDecimals` a value without a fraction shows no
// decimals.
std::u16string FormatDecimalText(int32_t value, int32_t scale, uint16_t decimals, const std::u16string& separator,
                                 bool dropZeroDecimals);

// A length for the measure texts.
struct MeasureRecord {
  char separator;       // the decimal separator
  int32_t millimeters;  // thousandths of a millimetre
  int32_t inches;       // hundred-thousandths of an inch
  int32_t round;        // not 0: rounded at the last shown decimal
};

// The unit kinds of the measure texts.
constexpr int32_t kMeasureRaw = 0;          // the millimetre value as it is
constexpr int32_t kMeasureMillimeters = 1;  // thousandths of a millimetre
constexpr int32_t kMeasureInches = 2;       // hundred-thousandths of an inch
constexpr int32_t kMeasurePoints = 3;       // hundred-thousandths of a point

// The record's value in the unit's fine steps, rounded half away from zero
// at the last of `decimals` when the record asks for it (computed in 64
// bits). Any other kind throws std::runtime_error("Unknown aUnit(%d).\n").
int64_t GetUnitFactor(const MeasureRecord& record, uint16_t decimals, int32_t unitKind);
// The record's value as a text with `decimals` decimals (at most 3 in
// millimetres, 5 otherwise) and the record's separator: at most 63
// characters, always terminated. A negative value shows "-" and the
// digits of its magnitude. True (throws as GetUnitFactor).
bool ConvertUnitValue(const MeasureRecord& record, WCHAR (&text)[64], uint16_t decimals, int32_t unitKind);

// `pattern` with each "%s" replaced by the next of `values` (an "%s" beyond
// them by nothing) and "%%" by "%"; no other character is read as a
// format. Cut to `limit` characters, never inside a surrogate pair.
std::u16string FillPlaceholders(const std::u16string& pattern, const std::u16string* values, size_t count,
                                size_t limit);

}  // namespace sheetui
