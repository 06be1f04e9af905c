// Feature controls of the header/footer dialog and the font-size box of the
// font set-up dialog.
//
//   CListBox_HFPrintedItems     the items a header or footer may print, in
//                               three columns: the item, whether it is
//                               printed ("HF" + item + "ToPrint") and where
//                               ("HF" + item + "Position"); a double click
//                               moves the item's "ToPrint" to its next
//                               choice, for a user who may change settings
//   CComboBox_HFFont            the font of the header and footer: the
//   CDspInfo_HFFont             installed TrueType fonts and the printer's
//                               device fonts (CFontSubstitute), the bound
//                               feature's value the font name itself
//   CEditComboBox_HFFontSize    the size in whole points
//   CCheckBox_HFFontBoldItalic  bold and italic, their captions in a bold
//                               10-point font of their own (italic too for
//                               "HFFontItalic")
//   CComboBox_HFFontColor       the colour, each choice with its swatch
//   CEditComboBox_FontSize      a size in half points, shown with one
//                               decimal and the user's decimal separator
//                               ("DecimalComma")
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/check_box.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_combo_box.h"
#include "ui/dialogs/list_box.h"

namespace sheetui {

// The strings the controls show.
inline constexpr UINT kHFDefaultFontString = 20540;   // the font of an empty font setting
inline constexpr UINT kHFCaptionFaceString = 20555;  // the face of the bold and italic captions

// The string naming a header/footer position ("LeftTop" ... "RightBottom");
// 0 for any other position.
UINT HFPositionStringId(const std::string& position);
// The swatch colour of a font-colour option ("Black" ... "Purple"); black
// for any other name.
COLORREF HFFontColor(const std::string& option);

class CListBox_HFPrintedItems : public CListBox {
 public:
  using CListBox::CListBox;

  // The control's refresh, then the whole list redrawn.
  LRESULT Refresh(CMsgInfo* message) override;
  // LBN_DBLCLK: OnDoubleClick; anything else as the list box.
  LRESULT OnCommand(CMsgInfo& message) override;
  // The row's three texts (ItemTexts) on a transparent background, each in
  // one vertically centred line cut with an ellipsis: with w the row's
  // right edge, the item from x 1 to w/2, whether it is printed from
  // w/2 + 1 to 2w/3, the position from 2w/3 + 1 to w.
  void DrawItemText(DRAWITEMSTRUCT* item) override;
  // Without the owner's permission to change settings: true, nothing
  // changed. Otherwise the selected item's "ToPrint" feature, unless
  // disabled, moves to its next selectable option with the constraint
  // engine's consequences; when that changed it the page's refresh is
  // posted, the list redrawn and the answer is true. False otherwise.
  LRESULT OnDoubleClick(CMsgInfo& message) override;

  // The texts of the list position `position`: the item's display name,
  // the display name of its "ToPrint" option, and unless that option is
  // "Off" the text of its "Position" (empty for a position without one).
  void ItemTexts(uint32_t position, std::u16string& item, std::u16string& printed, std::u16string& where);
};

class CDspInfo_HFFont : public CDspInfo_Select {
 public:
  // No constraint side of its own: the font is no option of the rules.
  explicit CDspInfo_HFFont(Kppf::IDataMgr* dataMgr) : CDspInfo_Select(dataMgr, nullptr) {}
  ~CDspInfo_HFFont() override;

  // The plain binding (CDspInfo::SetFeature); a new feature gets the font
  // list anew. False when the feature is the same.
  bool SetFeature(const std::string& name) override;
  // The first option whose text is the current font name (option 0 when
  // none is): false when it is selected already.
  bool SyncFromModel() override;
  // The option at the visible `position` selected and its text written as
  // the font name, without the constraint engine; false when it is
  // selected already.
  bool SelectIndex(Kppf::CCstMessageCreator* creator, uint32_t position) override;

  // The options: the printer's device fonts, then the installed TrueType
  // fonts, each group in reverse order of the table's lists; empty names,
  // state 0. None when the table cannot be made. The current font name is
  // read after (which sets the default of an empty one).
  virtual void FillFontNames();
  // The bound feature's value; an empty one becomes string 20540 (written
  // to the model) when that string can be loaded.
  std::u16string GetCurrentFontName();
};

class CComboBox_HFFont : public CComboBox {
 public:
  using CComboBox::CComboBox;

  // True at once when bound already. Otherwise a CDspInfo_HFFont is
  // attached and the box registered with `toolTip`; a box whose feature
  // is not in the layout shows its state (hidden) and answers false.
  bool Initialize(CToolTip* toolTip) override;
  // The font name itself (the feature's value).
  std::u16string GetCurrentOptionText() override;
};

class CEditComboBox_HFFontSize : public CEditComboBox {
 public:
  using CEditComboBox::CEditComboBox;

  // True in any display state but 0, and for a valid text. Otherwise the
  // held text comes back into the field, the range message is shown, the
  // focus returns to the box and the answer is false.
  bool Validate() override;
  // The title, then the field's limit (the display information's maximum
  // length) and the range: "*MinValue:" and "*MaxValue:" of the feature,
  // each when it has one.
  void UpdateContent(uint32_t flags, bool synced) override;
  // A valid text is taken in its decimal form (no leading zeros) and shown
  // selected; the page's refresh is posted when that changed the model. An
  // invalid one, unless the focus went to a Cancel button, shows the range
  // message, the held text comes back and the focus stays. 1.
  LRESULT OnEditKillFocus(CMsgInfo& message) override;

  // Only digits, a length within the display information's limits and a
  // value within the range. `taken` gets the text as it is taken.
  virtual bool IsValidText(const std::u16string& text, std::u16string& taken);

  int32_t GetMinSize() const { return m_minSize; }
  int32_t GetMaxSize() const { return m_maxSize; }

 private:
  int32_t m_minSize = 0;
  int32_t m_maxSize = 0;
};

class CEditComboBox_FontSize : public CEditComboBox {
 public:
  using CEditComboBox::CEditComboBox;
  ~CEditComboBox_FontSize() override;

  // As the header/footer size box's.
  bool Validate() override;
  // As the header/footer size box's; the decimal separator is read too.
  void UpdateContent(uint32_t flags, bool synced) override;
  // As the header/footer size box's, the text taken in half points.
  LRESULT OnEditKillFocus(CMsgInfo& message) override;
  // The composed title with every "." as the decimal separator.
  std::u16string BuildTitleText(const std::u16string& text) override;

  // Digits and at most one separator followed by one digit, a length
  // within the display information's limits, the value within the range
  // (in tenths of a point against ten times each end). `taken` gets the
  // value in half points (a tenth of 1 to 4 goes down to 0, one of 6 to 9
  // to 5) with one decimal and the separator.
  virtual bool IsValidText(const std::u16string& text, std::u16string& taken);
  // The decimal separator: "DecimalComma", read when it is still empty;
  // "." when it cannot be read or is empty.
  const std::u16string& GetSeparator();

  int32_t GetMinSize() const { return m_minSize; }
  int32_t GetMaxSize() const { return m_maxSize; }

 private:
  int32_t m_minSize = 0;
  int32_t m_maxSize = 0;
  std::u16string m_separator;
};

class CCheckBox_HFFontBoldItalic : public CCheckBox {
 public:
  using CCheckBox::CCheckBox;
  // Deletes the caption font.
  ~CCheckBox_HFFontBoldItalic() override;

  // With a device context of the dialog: the caption font (made once, 10
  // points high, bold, italic for the box of "HFFontItalic", face string
  // 20555) given to the box; then the control's refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;

  HFONT GetCaptionFont() const { return m_captionFont; }

 private:
  HFONT m_captionFont = nullptr;
};

class CComboBox_HFFontColor : public CComboBox {
 public:
  using CComboBox::CComboBox;

  // The row's colour swatch: a square as high as the font's characters at
  // the row's left edge, vertically centred, framed by a black one-pixel
  // line and filled with the option's colour.
  void DrawItemIcons(DRAWITEMSTRUCT* item) override;
};

}  // namespace sheetui
