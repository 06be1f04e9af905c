// The drop-down list controls bound to one feature.
//
//   CComboBox        *ComboBox: the feature's options in the order of its
//                    display information; hidden options are not listed,
//                    dimmed ones are drawn grey, options that change others
//                    or are not allowed carry the stock information or
//                    warning icon (owner-drawn boxes). The user's choice is
//                    applied with the constraint engine's consequences.
//   CIconicComboBox  *IconicComboBox: each option's "*Icon:" picture in
//                    front of its text, in taller rows.
//
// A list position and an option index differ by the hidden options before
// it: the display information converts them (CountVisibleOptions,
// VisibleToIndex).
//
// The tooltip of a box shows its title, or, when the dropped list had to be
// made wider than the box for its texts, the current option's text; the
// model variables "pfsst_UseToolTip" and "pfsst_UseComboBoxExtension" ("On")
// switch the two. Feature-specific combo boxes derive from these classes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/dialogs/ctrl_base.h"

namespace sheetui {

class CComboBox : public CCtrlBase {
 public:
  // The title suffix is string 3.
  CComboBox(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);
  // Destroys the two stock icons when they were loaded.
  ~CComboBox() override;

  // True at once when bound already. Otherwise the base initialisation
  // without a tooltip (false ends it), then SetToolTip(toolTip); true.
  bool Initialize(CToolTip* toolTip) override;
  // The box's window and its dropped list's window.
  bool IsControlWindow(HWND window) override;
  // SetupDropList, then Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // CBN_DROPDOWN: OnDropDown; CBN_CLOSEUP: Refresh; CBN_SELENDOK:
  // OnSelEndOk; other notifications 0.
  LRESULT OnCommand(CMsgInfo& message) override;
  // Draws one row of an owner-drawn box: nothing (0) unless the action is
  // ODA_DRAWENTIRE or ODA_SELECT and the item is a row; an option in state
  // 6 is drawn as disabled. 1.
  LRESULT OnDrawItem(DRAWITEMSTRUCT* item) override;
  // False when neither model variable is "On".
  bool IsToolTipEnabled() override;
  // When the feature or the option states changed: refills the list when
  // its rows' texts differ from the ones listed (options in state 7 left
  // out, the widest text remembered for the dropped width), else redraws
  // it when only the rows' states differ. Selects the selected option's
  // list position (a drop-down list already there is left alone), then the
  // base (UpdateContent, UpdateAppearance) and the tooltip's text.
  void ApplyChanges(uint32_t flags, bool synced) override;

  // The user's choice: the selected list position applied with the
  // constraint engine (SelectIndex); when that changed the setting, or the
  // option chosen is the one that was selected, its "*Action:" runs. The
  // page's refresh is posted, the tooltip's text renewed. 1.
  virtual LRESULT OnSelEndOk(CMsgInfo& message);
  // The text colour of a row: COLOR_GRAYTEXT for a disabled row, else
  // COLOR_HIGHLIGHTTEXT for the selected one, else as it is. Answers the
  // context's colour before.
  virtual COLORREF SetItemTextColor(DRAWITEMSTRUCT* item);
  // Fills the row: the selected row with COLOR_BTNFACE when disabled, else
  // COLOR_HIGHLIGHT; another row with the context's background colour,
  // which becomes the context's background colour. Answers the one before.
  virtual COLORREF FillItemBackground(DRAWITEMSTRUCT* item);
  // DrawStateIcon.
  virtual void DrawItemIcons(DRAWITEMSTRUCT* item);
  // The information icon (32516) for options in states 2 and 3, the
  // warning icon (32515) for state 4, each loaded once, at the small icon
  // size fitted to the row; at the row's left + 1 and top after
  // OffsetStateIcon of a copy of the row.
  virtual void DrawStateIcon(DRAWITEMSTRUCT* item);
  // Nothing here.
  virtual void DrawOptionIcon(DRAWITEMSTRUCT* item);
  // The option's text (BuildTitleText) from SetTextLeft to the row's right
  // edge, one line centred, on a transparent background.
  virtual void DrawItemText(DRAWITEMSTRUCT* item);
  // For an owner-drawn box: the heights of the selection field and the rows
  // (GetItemHeight of the box's device context); then 10 rows shown in the
  // dropped list (systems from XP on).
  virtual void SetupDropList();
  // Where the state icon goes: here as the row is.
  virtual void OffsetStateIcon(HDC dc, RECT& rect);
  // Where the option's picture goes: one pixel right.
  virtual void OffsetOptionIcon(HDC dc, RECT& rect);
  // The left edge of the text: the small icon's width + 4.
  virtual void SetTextLeft(HDC dc, RECT& rect);
  // GetTextItemHeight.
  virtual int GetItemHeight(HDC dc);
  // MulDiv(text height - 2, LOGPIXELSY, 96); 0 without a device context.
  virtual int GetTextItemHeight(HDC dc);
  // Registers the box's window with `toolTip` (callback text) when given;
  // keeps it (also none).
  virtual void SetToolTip(CToolTip* toolTip);
  virtual CToolTip* GetToolTip();
  // With a tooltip: a widened box shows the current option's text (when
  // "pfsst_UseComboBoxExtension" is "On"), another its title without
  // access keys (when "pfsst_UseToolTip" is "On"); else an empty text.
  virtual void UpdateToolTipText();
  // The display name of the feature's current option; empty when it cannot
  // be read.
  virtual std::u16string GetCurrentOptionText();
  // A system icon by number at the size.
  virtual HICON LoadStockIcon(WORD id, int cx, int cy);
  // Limits an icon size to the row height (less 1 from Vista on); a height
  // of 0 changes nothing.
  virtual void FitIconSize(int& cx, int& cy);
  // CB_SETDROPPEDWIDTH with the dropped width; 1.
  virtual LRESULT OnDropDown(CMsgInfo& message);
  // With "pfsst_UseComboBoxExtension" "On": the dropped width is the widest
  // text's plus the scroll bar, the icon allowance and 4 when the texts do
  // not fit the selection field (extended), else the field's width.
  // Otherwise nothing changes.
  virtual void ComputeDroppedWidth(int widest);
  // The width of `text` in the dialog's font on the box's device context.
  virtual int MeasureText(const std::u16string& text);

  int GetDroppedWidth() const { return m_droppedWidth; }
  bool IsExtended() const { return m_extended; }

 protected:
  // The option index of a row (list position).
  uint32_t OptionOfRow(const DRAWITEMSTRUCT* item);
  bool IsOwnerDrawn();
  // The model variable `name` reads "On".
  bool IsOn(const char* name);

  int m_droppedWidth = 0;
  bool m_extended = false;
  HICON m_warningIcon = nullptr;
  HICON m_infoIcon = nullptr;
  CToolTip* m_toolTip = nullptr;
  HWND m_listWindow = nullptr;  // the dropped list's, once asked for

 private:
  // What the list holds: the rows' texts and states, and whether their
  // widths were measured (the widest in m_widest).
  bool m_listed = false;
  bool m_listedMeasured = false;
  int m_widest = 0;
  std::vector<std::u16string> m_listedTexts;
  std::vector<int32_t> m_listedStates;
};

class CIconicComboBox : public CComboBox {
 public:
  using CComboBox::CComboBox;

  // The base; then the whole box is redrawn when anything changed.
  void ApplyChanges(uint32_t flags, bool synced) override;
  // The state icon on a copy of the row, then the option's picture.
  void DrawItemIcons(DRAWITEMSTRUCT* item) override;
  // The option's "*Icon:" (its second value the icon's number in the
  // layout's modules) at the row's left top after OffsetOptionIcon. No
  // picture when the attribute, the module or the icon is missing.
  void DrawOptionIcon(DRAWITEMSTRUCT* item) override;
  // Down by 6 pixels (at 96 dots per inch).
  void OffsetStateIcon(HDC dc, RECT& rect) override;
  // Right by 16 and down by 1 pixel (at 96 dots per inch).
  void OffsetOptionIcon(HDC dc, RECT& rect) override;
  // 20 + 27 pixels from the left (at 96 dots per inch).
  void SetTextLeft(HDC dc, RECT& rect) override;
  // 26 pixels (at 96 dots per inch).
  int GetItemHeight(HDC dc) override;
};

// `pixels` at 96 dots per inch scaled to `dpi`, truncated.
int ScalePixels(int dpi, int pixels);

// The colours of an owner-drawn row of a list (combo and list boxes): the
// text colour and the filled background of SetItemTextColor and
// FillItemBackground; each answers the device context's colour before.
COLORREF SetRowTextColor(DRAWITEMSTRUCT* item);
COLORREF FillRowBackground(DRAWITEMSTRUCT* item);

}  // namespace sheetui
