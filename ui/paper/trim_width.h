// The trim width of a booklet finisher's fore-edge trimmer. The model keeps
// the amount trimmed ("TrimWidth", tenths of a millimetre); the fields show
// and edit the width of the finished booklet page instead, half the long
// edge of the booklet's paper minus the amount trimmed. The transform,
// GetMaxTrimWidth, is its own inverse.
//
//   the long edge    with "BookletTrim" not "Off": the longer side of the
//                    paper that the setting named by "StandardPaperSize"
//                    holds; with "Off": "TrimWidthLongEdgeSize", which the
//                    trimmer dialog's OK records while trimming is on
//
//   layout control                    class
//   "CHK_D059_BookletTrim"            CCheckBox_TrimWidth
//   "SPN_D059_TrimWidth",             CSpinEditBox_TrimWidth (one decimal,
//   "SPN_D014_TrimWidth",               ten stored units per shown unit)
//   "SPN_D061_TrimWidth"
//   "TXT_D059_DisplayTrimWidth"       CStaticText_DisplayTrimWidth
//   "TXT_D014_TrimmingSize",          CStaticText_TrimmingSize
//   "TXT_D061_TrimmingSize"
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/check_box.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_box_decimal.h"
#include "ui/dialogs/static_text.h"

namespace sheetui {

// The long edge of the booklet's paper in tenths of a millimetre, as
// described in the file note. False, `longEdge` untouched, when any read or
// the paper's geometry fails.
bool GetBookletLongEdge(Kppf::IDataMgr* dataMgr, int32_t& longEdge);
// The long edge of the paper the setting named by "StandardPaperSize"
// holds, whatever "BookletTrim" says. False as above.
bool GetStandardPaperLongEdge(Kppf::IDataMgr* dataMgr, int32_t& longEdge);

// L / 2 - `value` (L / 2 truncated) for the booklet's long edge L, kept
// within 32 bits; 0 when the long edge cannot be found.
int32_t GetMaxTrimWidth(int32_t value, Kppf::IDataMgr* dataMgr);

// A number bound to "TrimWidth" (or another amount trimmed) that holds the
// finished width: the model's value is transformed on the way in and out,
// and the range is the transformed range of the feature.
class CDspInfo_TrimWidth : public CDspInfo_Value {
 public:
  using CDspInfo_Value::CDspInfo_Value;

  // The transformed model value held; true when it differs from the held
  // one.
  bool SyncFromModel() override;
  // The held value transformed back into the model when the transformed
  // model value differs from it; true when written.
  bool ApplyToModel() override;
  // GetMaxTrimWidth of "*MinValue:".
  int32_t GetMaxValue() override;
  // GetMaxTrimWidth of "*MaxValue:".
  int32_t GetMinValue() override;
};

class CSpinEditBox_TrimWidth : public CSpinEditBox_Decimal {
 public:
  using CSpinEditBox_Decimal::CSpinEditBox_Decimal;

  // Once: a CDspInfo_TrimWidth, the field registered with `toolTip`; a
  // field that is not in the layout takes its (hidden) state and answers
  // false.
  bool Initialize(CToolTip* toolTip) override;
  // The range message: the title (the composed title without access keys,
  // cut at its first "%s" and then at its first line break) and the
  // field's range as decimal texts.
  void ShowError() override;
  // The title of that message.
  std::u16string TrimRangeTitle();
};

// "(180.0 to 210.0 mm)": the display name of "InputRange" filled with the
// field's range and the display name of the unit ("Units_Millimeter",
// "Units_Inches" for "Units" "Inches", then in hundredths of an inch).
class CStaticText_DisplayTrimWidth : public CStaticText {
 public:
  using CStaticText::CStaticText;

  // As CSpinEditBox_TrimWidth::Initialize.
  bool Initialize(CToolTip* toolTip) override;
  // The range text becomes the composed text and the window's text; then
  // UpdateState. 1; nothing without a display information.
  LRESULT Refresh(CMsgInfo* message) override;
  // The range text for the display information's range now.
  std::u16string BuildRangeText();
};

// The amount trimmed ("TrimWidth", untransformed) in the display text of
// the bound feature, a message pattern: %1 the value ("12.5", "0.49"), %2
// the unit ("mm", or "\"" for "Units" "Inches").
class CStaticText_TrimmingSize : public CStaticText {
 public:
  using CStaticText::CStaticText;

  // The text into the window; then UpdateState. 1; nothing without a
  // display information.
  LRESULT Refresh(CMsgInfo* message) override;
  std::u16string BuildTrimmingText();
};

// The "BookletTrim" check box. Ticking it on a PostScript printer with a
// paper the finisher cannot trim (any but "A3", "A4", "A5", "B4", "B5",
// "Statement", "Letter", "Tabloid") sets "BookletOutputPaperSize" to
// "Tabloid" in a Letter region and to "A3" elsewhere.
class CCheckBox_TrimWidth : public CCheckBox {
 public:
  using CCheckBox::CCheckBox;

  // The on or off option selected with the constraint engine, then the
  // paper rule; the page's refresh posted. 1; 0 without a display
  // information or when "PDLKind" or "PaperSize" cannot be read.
  LRESULT OnCommand(CMsgInfo& message) override;
};

}  // namespace sheetui
