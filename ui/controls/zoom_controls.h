// Feature controls of the zoom and the paper sizes it maps between.
//
//   CEditBox_AppZoomValue  the zoom value's number box of the graphics tab:
//                          a number box of scale 1, nothing of its own.
//   CStaticText_ZoomInfo_AdvancePaperSelection
//                          the effective zoom as a text: "71%" from the
//                          document's and the output paper's printable
//                          sizes, or string 13501 while N-up or a booklet
//                          is in force. For the page language "QWL" the
//                          trimmed paper names come first (string 13500
//                          between them) and the percentage follows string
//                          13502; its tooltip then shows the whole text.
//   CDspInfo_PaperSize,    the paper-size list whose "SpecifySize" entry
//   CComboBox_PaperSize    shows the custom size ("CustomPageWidth" and
//                          "CustomPageLength" in millimetres) through the
//                          two "%s" of its display text
//   CSliderCtrl_AppZoomValue  the application-zoom slider: the five items
//                          10533 to 10537 of its page follow its state
//
// The resource texts 13502 and the "SpecifySize" display text are used
// only when they hold exactly the placeholders filled here (one "%d"; two
// "%s"); otherwise "%d%%" and the plain size "210 x 297" stand in.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_box_value.h"
#include "ui/dialogs/slider_ctrl.h"
#include "ui/dialogs/static_text.h"

namespace sheetui {

class CEditBox_AppZoomValue : public CEditBox_Value {
 public:
  using CEditBox_Value::CEditBox_Value;
};

// The strings of the zoom text.
constexpr UINT kZoomPaperSeparatorString = 13500;
constexpr UINT kZoomNotAppliedString = 13501;
constexpr UINT kZoomPercentString = 13502;

class CStaticText_ZoomInfo_AdvancePaperSelection : public CStaticText {
 public:
  using CStaticText::CStaticText;

  // The zoom text anew (the QWL form for "PDLKind" "QWL", else the general
  // form) into the item, then the state. 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // The tip is the zoom text of the last refresh. 0.
  LRESULT OnGetToolTipText(CMsgInfo& message) override;
  // For "QWL" on the paper tabs and the poster and booklet dialogs
  // ("TXT_T013_", "TXT_T016_", "TXT_D060_", "TXT_D061_PaperSizeZoomInfo"):
  // true; otherwise the user's tooltip setting.
  bool IsToolTipEnabled() override;

  // The two forms; each stops early when a setting cannot be read (what
  // it built so far stays). True when it finished.
  virtual bool BuildGeneralText(std::u16string& text);
  virtual bool BuildQwlText(std::u16string& text);

  const std::u16string& GetZoomText() const { return m_zoomText; }

  // A paper's display name without what begins at its first "(", and
  // without the blanks before it (unless only blanks are left).
  static std::u16string TrimPaperName(const std::u16string& name);

 private:
  // Whether a zoom applies: N-up "None" and no booklet.
  bool ZoomApplies();

  std::u16string m_zoomText;
};

class CDspInfo_PaperSize : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;

  // The "SpecifySize" entry: its display text filled with the custom
  // width and length in millimetres (truncated), composed afresh at each
  // call; any other entry as the base.
  const std::u16string& GetOptionText(uint32_t index) override;

 private:
  std::u16string m_specifySizeText;
};

class CComboBox_PaperSize : public CComboBox {
 public:
  using CComboBox::CComboBox;

  // Once: a CDspInfo_PaperSize, the tooltip, then IsInLayout (a list the
  // model does not know is hidden first).
  bool Initialize(CToolTip* toolTip) override;
  // "SpecifySize" is asked of the constraint engine first (see
  // SelectPaperSize); any other choice as every list.
  LRESULT OnSelEndOk(CMsgInfo& message) override;
};

// The selection of a paper-size list: with "SpecifySize" chosen, the
// constraint engine is asked about "PaperSize" = "SpecifySize"; when it
// answers with an action of at most a selection change, the entry becomes
// the display information's selected index (the setting itself is left to
// the custom size dialog), its action runs and the page's refresh is posted
// (1). Otherwise, and for any other choice, the list's own selection.
LRESULT SelectPaperSize(CComboBox& list, CMsgInfo& message);

class CSliderCtrl_AppZoomValue : public CSliderCtrl {
 public:
  using CSliderCtrl::CSliderCtrl;

  // The slider's state on the items 10533 to 10537 of its page, in that
  // order, then on the slider and its title.
  void UpdateState() override;
};

}  // namespace sheetui
