// The four margin fields of the margins dialog: decimal spin boxes (one
// decimal, ten stored units per shown unit, in the unit of "Units") bound by
// the layout to the margin variables of the entry selected in the entry
// list ("MarginsEntry3_Left" ..., "Margins_Left" ... for the other sizes).
//
//   landscape   with "Orientation" other than "Portrait" each field edits
//               another margin of the entry: the left field the bottom one,
//               the right field the top, the top field the left and the
//               bottom field the right (MapMarginVariable); its title keeps
//               the name of its own side
//   the pair    a margin and the opposite one may not reach the paper's
//               extent across them (the left and right margins of a portrait
//               page its width, the top and bottom ones its height; a turned
//               page the other way): such a value is refused with message 50.
//               The margins of the other sizes are never tested
//   not given   with "SpecifyMargins" "Off" the fields show the paper's
//               hardware margins (0 for "Margins" "None"), disabled with
//               their titles and spin buddies, and take nothing
//
// Message 50 is shown once per leave: while one field's kill-focus handling
// shows it, one flag for the whole process keeps every margin field from
// checking again when the box moves the focus.
//
//   layout control                  class                      axis
//   "SPN_D071_MarginsEntry_Left"    CSpinEditBox_MarginLeft    "Portrait"
//   "SPN_D071_MarginsEntry_Right"   CSpinEditBox_MarginRight   "Portrait"
//   "SPN_D071_MarginsEntry_Top"     CSpinEditBox_MarginTop     "Landscape"
//   "SPN_D071_MarginsEntry_Bottom"  CSpinEditBox_MarginBottom  "Landscape"
//
// The axis is the orientation in which the paper's width lies across the
// field's pair.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_box_decimal.h"

namespace Kppf {
class CPaperInfo;
}  // namespace Kppf

namespace sheetui {

// The layout names of the four fields.
inline constexpr char kMarginFieldLeft[] = "SPN_D071_MarginsEntry_Left";
inline constexpr char kMarginFieldRight[] = "SPN_D071_MarginsEntry_Right";
inline constexpr char kMarginFieldTop[] = "SPN_D071_MarginsEntry_Top";
inline constexpr char kMarginFieldBottom[] = "SPN_D071_MarginsEntry_Bottom";

// The margin variable a field bound to `name` edits: in portrait `name`
// itself; otherwise the first of the keys "Bottom", "Left", "Right", "Top"
// (in that order) found in the name is replaced, with everything after it,
// by "Right", "Top", "Bottom" or "Left". A name without a key stays.
std::string MapMarginVariable(const std::string& name, bool portrait);

// True while a margin field shows message 50 from its kill-focus handling.
bool IsMarginMessageOpen();

// The display information of a margin field: a number bound to the
// variable the field edits now (the landscape mapping of the variable the
// layout binds, read at each binding), titled by the variable the layout
// binds. The fields make it themselves.
class CDspInfo_Margins : public CDspInfo_Value {
 public:
  using CDspInfo_Value::CDspInfo_Value;

  // `name` becomes the requested name; the number is bound to its mapping
  // for the current "Orientation". True when the bound variable changed.
  bool SetFeature(const std::string& name) override;
  // The display name of the requested name (empty when it has none), kept
  // once asked until another name is requested.
  const std::u16string& GetDisplayText() override;

  const std::string& GetRequestedName() const { return m_requestedName; }

 private:
  std::string m_requestedName;
  std::u16string m_cachedText;
  bool m_cached = false;
};

class CSpinEditBox_PrintMargins : public CSpinEditBox_Decimal {
 public:
  // `orientation`: the field's axis orientation ("Portrait", "Landscape").
  CSpinEditBox_PrintMargins(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                            const std::string& name, uint16_t decimals, int32_t factor, bool unitConversion,
                            std::string orientation);

  // Once: a CDspInfo_Margins, the field registered with `toolTip`; a field
  // whose variable the model does not know is hidden with its title and
  // buddy and answers false.
  bool Initialize(CToolTip* toolTip) override;
  // "SpecifyMargins" other than "Off": the display state on the field, its
  // title and its buddy. "Off": all three shown and disabled.
  void UpdateState() override;
  // With "SpecifyMargins" "Off" the value shown is the hardware margin
  // (GetHardwareMargin), or 0 with "Margins" "None".
  void ShowValue(int32_t value) override;
  // Leaving the page. In display states 0, 6 and 7: an invalid text (the
  // range message) or a valid one that makes the pair too large (message
  // 50) puts the held value back, keeps the focus and answers false; a
  // valid one is held and, with "SpecifyMargins" "On", written. Any other
  // state, and "SpecifyMargins" "Off" (the field shows the hardware
  // margin, no entry of the user's), takes nothing: true.
  bool Validate() override;
  // The step of the decimal spin box, which stays; message 50 when it made
  // the pair too large.
  LRESULT OnDeltaPos(CMsgInfo& message) override;
  // Nothing while a margin message is open (1), nor with "SpecifyMargins"
  // "Off" (0). A text that does not parse, when the leave is real: the
  // range message, the held value back, the focus kept. A pair too large,
  // when the leave is real: the edit undone and message 50, the focus
  // kept. Otherwise the decimal box's handling.
  LRESULT OnKillFocus(CMsgInfo& message) override;

  // The paper of the entry selected in "MarginsEntryList"; none for an
  // entry not in use or a paper without a geometry.
  virtual std::unique_ptr<Kppf::CPaperInfo> GetEntryPaperInfo();
  // In shown fine units: the hardware margin of the field's side of the
  // entry's paper ((micrometres + 50) / 100), or GetShownModelValue
  // without a paper, converted from tenths of a millimetre to the unit
  // shown. 0 here.
  virtual int32_t GetHardwareMargin();
  // In tenths of a millimetre: the field's value plus the opposite margin.
  // 0 here.
  virtual int64_t GetOppositeSum();
  // In tenths of a millimetre: the model's value of the margin the field
  // shows. 0 here.
  virtual int32_t GetShownModelValue();
  // The paper's width when "Orientation" is the field's axis orientation,
  // else its height, in tenths of a millimetre; 0 when it has no geometry.
  virtual int32_t GetPaperExtentAlongAxis(const std::string& paper);
  // True when the selected entry is not the other sizes', its paper is in
  // use, and GetOppositeSum reaches GetPaperExtentAlongAxis of it.
  virtual bool IsPairTooLarge();

  const std::string& GetAxisOrientation() const { return m_orientation; }

 protected:
  // The per-side operations' shared steps, each given the side.
  int32_t HardwareMarginOf(int32_t (Kppf::CPaperInfo::*side)() const);
  int64_t OppositeSumWith(const char* portraitOpposite, const char* landscapeOpposite);
  int32_t ShownModelValueOf(const char* landscapeShown);
  // "Orientation" reads "Portrait".
  bool IsPortrait();
  // The current value of the variable the layout control `name` is bound
  // to; 0 when it cannot be read.
  int32_t ValueOfControl(const std::string& name);
  bool IsSpecifyMarginsOff();
  // Message 50 over the dialog.
  void ShowPairMessage();

 private:
  std::string m_orientation;
};

class CSpinEditBox_MarginLeft : public CSpinEditBox_PrintMargins {
 public:
  using CSpinEditBox_PrintMargins::CSpinEditBox_PrintMargins;
  int32_t GetHardwareMargin() override;
  int64_t GetOppositeSum() override;
  int32_t GetShownModelValue() override;
};

class CSpinEditBox_MarginRight : public CSpinEditBox_PrintMargins {
 public:
  using CSpinEditBox_PrintMargins::CSpinEditBox_PrintMargins;
  int32_t GetHardwareMargin() override;
  int64_t GetOppositeSum() override;
  int32_t GetShownModelValue() override;
};

class CSpinEditBox_MarginTop : public CSpinEditBox_PrintMargins {
 public:
  using CSpinEditBox_PrintMargins::CSpinEditBox_PrintMargins;
  int32_t GetHardwareMargin() override;
  int64_t GetOppositeSum() override;
  int32_t GetShownModelValue() override;
};

class CSpinEditBox_MarginBottom : public CSpinEditBox_PrintMargins {
 public:
  using CSpinEditBox_PrintMargins::CSpinEditBox_PrintMargins;
  int32_t GetHardwareMargin() override;
  int64_t GetOppositeSum() override;
  int32_t GetShownModelValue() override;
};

}  // namespace sheetui
