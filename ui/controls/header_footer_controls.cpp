/*
 * Shows, checks and stores the settings of a printed header and footer, reading and writing them
 * through the data manager by feature name. The chosen value lives in the display information or
 * the model; what the controls here add is a size range, a separator or a caption font. Both size
 * boxes hand their work to SizeBox, which calls back into the box's own IsValidText, so one commit
 * path serves whole and half points. A size range starts as 0 to 0, so UpdateContent has to load
 * the limits before a size is checked.
 */
#include "ui/controls/header_footer_controls.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "compat/controls.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/edit_box_decimal.h"
#include "ui/dialogs/msg_info.h"
#include "ui/entry/font_substitute.h"

namespace sheetui {

namespace {

constexpr char kItalicFeature[] = "HFFontItalic";
constexpr char kDecimalComma[] = "DecimalComma";
constexpr char16_t kDigits[] = u"0123456789";

// The "HF" + item + suffix feature of a printed item.
std::string ItemFeature(const std::string& item, const char* suffix) { return "HF" + item + suffix; }

// The first value of the feature's attribute as a number; false when it
// has none.
bool FirstValue(Kppf::IDataMgr* dataMgr, const std::string& feature, const char* attribute, int32_t& value) {
  std::vector<std::string> values;
  // A failure leaves `value` untouched, so ReadLimits keeps the limit the box already had. The
  // emptiness test has to come before front().
  if (FAILED(dataMgr->GetFeatureAttribute(feature, attribute, values)) || values.empty()) return false;
  value = ParseDecimal(values.front());
  return true;
}

// What the two size boxes share, over the box's public face.
struct SizeBox {
  // Borrowed, not owned: a SizeBox is built as a temporary for a single call and keeps nothing
  // between calls.
  CEditComboBox& box;

  // The title, the field's limit and the range of the feature.
  void ReadLimits(int32_t& minimum, int32_t& maximum) {
    CDspInfo* info = box.GetDspInfo();
    if (!info) return;
    // This limit binds typing only, so LengthFits still checks the text that is read back.
    if (HWND window = box.GetWindow()) SendMessageW(window, CB_LIMITTEXT, info->GetMaxLength(), 0);
    const std::string feature = info->GetFeatureName();
    FirstValue(box.GetDataMgr(), feature, "*MinValue:", minimum);
    FirstValue(box.GetDataMgr(), feature, "*MaxValue:", maximum);
  }

  // A text of the display information's length limits.
  bool LengthFits(const std::u16string& text) {
    CDspInfo* info = box.GetDspInfo();
    return info && text.size() >= info->GetMinLength() && text.size() <= info->GetMaxLength();
  }

  // `text` in the field, all of it selected.
  void ShowSelected(const std::u16string& text) {
    SetDlgItemTextW(box.GetDialogWindow(), static_cast<int>(box.GetControlID()), text.c_str());
    // The low word is the start and the high word the end; 0xFFFF is -1 as a 16-bit number, which
    // means up to the end of the text.
    if (HWND window = box.GetWindow()) SendMessageW(window, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
  }

  // The held text back in the field.
  void RestoreText() {
    // BuildTitleText is virtual: with a comma as separator the half-point box shows a held "10.5"
    // as "10,5".
    if (CDspInfo* info = box.GetDspInfo()) box.SetText(box.BuildTitleText(info->GetText()));
  }

  void ShowRangeMessage(int32_t minimum, int32_t maximum) {
    Kppf::IDataMgr* dataMgr = box.GetDataMgr();
    std::u16string dlls;
    dataMgr->GetResourceDllName("String", dlls);
    Kppf::CCstMessage_01 message(dataMgr, dlls, box.GetDialogWindow());
    message.ShowWith(Kppf::StripAccelerators(box.GetDisplayText()), Kppf::Utf8ToWide(std::to_string(minimum)),
                     Kppf::Utf8ToWide(std::to_string(maximum)));
  }

  // Validate: a box that is not shown normally, or holds a valid text,
  // may be left.
  template <class Box>
  bool Validate(Box& self, int32_t minimum, int32_t maximum) {
    if (box.GetFeatureState() != kDspStateNormal) return true;
    std::u16string taken;
    // IsValidText is called on `self` because `box` is only the common base type. The taken form
    // is dropped, so a mere check does not rewrite what the user typed.
    if (self.IsValidText(box.GetText(), taken)) return true;
    // The message and SetFocus both move the focus, which can bring focus notifications while this
    // call is still running. The flag therefore stays set across all three steps and is cleared
    // only after the last.
    box.SetFlags(box.GetFlags() | kEditComboNoCheck);
    RestoreText();
    ShowRangeMessage(minimum, maximum);
    if (HWND window = box.GetWindow()) SetFocus(window);
    box.SetFlags(box.GetFlags() & ~kEditComboNoCheck);
    return false;
  }

  // The commit when the field loses the focus.
  template <class Box>
  LRESULT Commit(Box& self, CMsgInfo& message, int32_t minimum, int32_t maximum) {
    CDspInfo* info = box.GetDspInfo();
    if (!info) return 1;
    std::u16string taken;
    if (self.IsValidText(box.GetText(), taken)) {
      // The text must be held before ApplyToModel, which takes no argument. The field then shows
      // the taken form: "012" in the whole-point box becomes "12" if 12 is in range.
      info->SetText(taken);
      ShowSelected(taken);
      if (info->ApplyToModel()) message.PostRefresh();
    } else if (box.ShouldValidateOnKillFocus(message)) {
      // Here the message comes while the rejected text is still in the field; Validate restores
      // the text first.
      ShowRangeMessage(minimum, maximum);
      RestoreText();
      if (HWND window = box.GetWindow()) SetFocus(window);
    }
    return 1;
  }
};

}  // namespace

// The match is exact and case-sensitive. The 0 is a marker, not a string number, so a caller has
// to test for it before loading.
UINT HFPositionStringId(const std::string& position) {
  static const struct {
    const char* name;
    UINT id;
  } kPositions[] = {{"LeftTop", 20521},    {"Top", 20522},    {"RightTop", 20523},
                    {"LeftBottom", 20524}, {"Bottom", 20525}, {"RightBottom", 20526}};
  for (const auto& p : kPositions) {
    if (position == p.name) return p.id;
  }
  return 0;
}

COLORREF HFFontColor(const std::string& option) {
  static const struct {
    const char* name;
    COLORREF color;
  } kColors[] = {{"Black", RGB(0, 0, 0)},        {"Red", RGB(255, 51, 0)},    {"Orange", RGB(255, 153, 51)},
                 {"Yellow", RGB(255, 204, 0)},   {"Green", RGB(99, 137, 101)}, {"Blue", RGB(51, 102, 204)},
                 {"Purple", RGB(141, 81, 147)}};
  for (const auto& c : kColors) {
    if (option == c.name) return c.color;
  }
  return RGB(0, 0, 0);
}

// ---------------------------------------------------------------------------
// CListBox_HFPrintedItems

LRESULT CListBox_HFPrintedItems::Refresh(CMsgInfo* message) {
  const LRESULT result = CCtrlBase::Refresh(message);
  // The redraw does not depend on the result, since the rows show other features than the list's
  // own. The background is erased because the texts are drawn transparently over it.
  if (m_window) InvalidateRect(m_window, nullptr, TRUE);
  return result;
}

LRESULT CListBox_HFPrintedItems::OnCommand(CMsgInfo& message) {
  if (HIWORD(message.GetWParam()) == LBN_DBLCLK) return OnDoubleClick(message);
  return CListBox::OnCommand(message);
}

void CListBox_HFPrintedItems::ItemTexts(uint32_t position, std::u16string& item, std::u16string& printed,
                                        std::u16string& where) {
  item.clear();
  printed.clear();
  where.clear();
  CDspInfo* info = GetDspInfo();
  if (!info) return;
  // A list position counts visible options only, so it has to be mapped to an option index before
  // the name is asked for.
  const std::string name = info->GetOptionName(info->VisibleToIndex(position));
  if (!m_dataMgr->GetOptionDisplayName(info->GetFeatureName(), name, item)) item.clear();
  const std::string toPrint = ItemFeature(name, "ToPrint");
  std::string option;
  if (m_dataMgr->GetCurrentOption(toPrint, option) == S_OK &&
      !m_dataMgr->GetOptionDisplayName(toPrint, option, printed)) {
    printed.clear();
  }
  // An item that is not printed keeps an empty third column. Any other option goes on to the
  // position lookup.
  if (option == "Off") return;
  std::string place;
  m_dataMgr->GetCurrentOption(ItemFeature(name, "Position"), place);
  const UINT id = HFPositionStringId(place);
  std::u16string text;
  if (id != 0 && m_dataMgr->LoadString(id, text)) where = BuildTitleText(text);
}

void CListBox_HFPrintedItems::DrawItemText(DRAWITEMSTRUCT* item) {
  std::u16string texts[3];
  ItemTexts(item->itemID, texts[0], texts[1], texts[2]);
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  // The columns are measured from x 0 to the right edge. With w = 300 they run from 1 to 150, 151
  // to 200 and 201 to 300.
  const LONG w = item->rcItem.right;
  const LONG left[3] = {1, w / 2 + 1, 2 * w / 3 + 1};
  const LONG right[3] = {w / 2, 2 * w / 3, w};
  for (int i = 0; i < 3; ++i) {
    RECT rect{left[i], item->rcItem.top, right[i], item->rcItem.bottom};
    DrawTextW(item->hDC, texts[i].c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
  // SetBkMode returns 0 on failure, and then there is no earlier mode to put back.
  if (oldMode != 0) SetBkMode(item->hDC, oldMode);
}

LRESULT CListBox_HFPrintedItems::OnDoubleClick(CMsgInfo& message) {
  if (!m_owner || !m_owner->HasPermission()) return TRUE;
  CDspInfo* info = GetDspInfo();
  if (!info || !m_window) return FALSE;
  const LRESULT position = SendMessageW(m_window, LB_GETCURSEL, 0, 0);
  // With no row selected the list box answers -1, which must be caught before the cast to
  // unsigned.
  if (position < 0) return FALSE;
  const std::string name = info->GetOptionName(info->VisibleToIndex(static_cast<uint32_t>(position)));
  const std::string feature = ItemFeature(name, "ToPrint");
  // A temporary display information stands in for a control bound to the "ToPrint" feature. It is
  // bound and synced before its state and next choice are asked for, and freed on every return.
  std::unique_ptr<CDspInfo> toPrint = CreateDspInfo(m_dataMgr, feature, nullptr);
  if (!toPrint) return FALSE;
  toPrint->Update(feature);
  toPrint->SyncFromModel();
  if (toPrint->GetState() == kDspStateDisabled) return FALSE;
  const uint32_t next = toPrint->NextSelectableIndex();
  std::u16string dlls;
  m_dataMgr->GetResourceDllName("String", dlls);
  Kppf::CCstMessageCreator creator(m_dataMgr, dlls, m_dialog);
  // NextSelectableIndex gives an option index, but SelectIndex takes a visible position. If option
  // 1 of 0, 1 and 2 is hidden, index 2 is position 1.
  if (!toPrint->SelectIndex(&creator, toPrint->CountVisibleOptions(next))) return FALSE;
  message.PostRefresh();
  // The rows read the model as they are drawn, so repainting is enough to show the new choice.
  InvalidateRect(m_window, nullptr, TRUE);
  return TRUE;
}

// ---------------------------------------------------------------------------
// CDspInfo_HFFont, CComboBox_HFFont

CDspInfo_HFFont::~CDspInfo_HFFont() = default;

bool CDspInfo_HFFont::SetFeature(const std::string& name) {
  // This calls CDspInfo directly and passes over the immediate base CDspInfo_Select, as the
  // options come from FillFontNames. The old ones are cleared first because that function only
  // adds.
  if (!CDspInfo::SetFeature(name)) return false;
  ClearOptions();
  FillFontNames();
  return true;
}

bool CDspInfo_HFFont::SyncFromModel() {
  // This is more than a read: GetCurrentFontName writes the default name into the model when the
  // setting is empty.
  const uint32_t index = FindOptionByText(GetCurrentFontName());
  if (index == m_selected) return false;
  m_selected = index;
  return true;
}

bool CDspInfo_HFFont::SelectIndex(Kppf::CCstMessageCreator*, uint32_t position) {
  const uint32_t index = VisibleToIndex(position);
  if (index == m_selected) return false;
  m_selected = index;
  // The text is written because the options carry empty names; the font name is the only thing
  // that identifies one.
  m_dataMgr->SetCurrentOptionW(m_featureName, GetOptionText(index));
  return true;
}

void CDspInfo_HFFont::FillFontNames() {
  std::unique_ptr<CFontSubstitute> table = CFontSubstitute::Create(m_dataMgr, m_dataMgr->GetPrinter());
  if (!table) return;
  std::list<std::u16string> names;
  table->GetDeviceFontChoices(names);
  // Calling pop_front on an empty list is undefined, hence the test.
  if (!names.empty()) names.pop_front();  // the no-substitution text
  table->GetTrueTypeFonts(names);
  for (auto it = names.rbegin(); it != names.rend(); ++it) AddOption("", *it, kOptionStateNormal);
  GetCurrentFontName();
}

std::u16string CDspInfo_HFFont::GetCurrentFontName() {
  std::u16string name;
  m_dataMgr->GetCurrentOptionW(m_featureName, name);
  if (!name.empty()) return name;
  if (!m_dataMgr->LoadString(kHFDefaultFontString, name)) return {};
  // Once the default is stored, later calls return at the first test, and other readers of the
  // feature see the same name.
  m_dataMgr->SetCurrentOptionW(m_featureName, name);
  return name;
}

bool CComboBox_HFFont::Initialize(CToolTip* toolTip) {
  if (GetDspInfo()) return true;
  // The nothrow form gives null instead of throwing, so the test below is needed. Ownership passes
  // to the control with SetDspInfo.
  std::unique_ptr<CDspInfo_HFFont> info(new (std::nothrow) CDspInfo_HFFont(m_dataMgr));
  if (!info) return false;
  SetDspInfo(std::move(info));
  SetToolTip(toolTip);
  if (!IsInLayout()) {
    CCtrlBase::UpdateState();
    return false;
  }
  return true;
}

std::u16string CComboBox_HFFont::GetCurrentOptionText() {
  std::u16string name;
  // Unlike GetCurrentFontName, this never writes a default; a failed read simply gives an empty
  // text.
  if (FAILED(m_dataMgr->GetCurrentOptionW(GetFeatureName(), name))) name.clear();
  return name;
}

// ---------------------------------------------------------------------------
// The size boxes

bool CEditComboBox_HFFontSize::Validate() { return SizeBox{*this}.Validate(*this, m_minSize, m_maxSize); }

void CEditComboBox_HFFontSize::UpdateContent(uint32_t flags, bool synced) {
  CCtrlBase::UpdateContent(flags, synced);
  SizeBox{*this}.ReadLimits(m_minSize, m_maxSize);
}

LRESULT CEditComboBox_HFFontSize::OnEditKillFocus(CMsgInfo& message) {
  return SizeBox{*this}.Commit(*this, message, m_minSize, m_maxSize);
}

bool CEditComboBox_HFFontSize::IsValidText(const std::u16string& text, std::u16string& taken) {
  // An empty text passes the digit test, so whether it is refused here depends on the minimum
  // length.
  if (text.find_first_not_of(kDigits) != std::u16string::npos || !SizeBox{*this}.LengthFits(text)) return false;
  // Digits only: the value is the decimal number they spell (a long run
  // is beyond any range).
  int64_t value = 0;
  for (const char16_t c : text) {
    value = value * 10 + (c - u'0');
    // Testing after every digit keeps `value` within 32 bits before the next multiplication, so
    // the 64-bit sum cannot overflow however long the text is.
    if (value > INT32_MAX) return false;
  }
  if (value < m_minSize || value > m_maxSize) return false;
  taken = Kppf::Utf8ToWide(std::to_string(value));
  return true;
}

CEditComboBox_FontSize::~CEditComboBox_FontSize() = default;

bool CEditComboBox_FontSize::Validate() { return SizeBox{*this}.Validate(*this, m_minSize, m_maxSize); }

void CEditComboBox_FontSize::UpdateContent(uint32_t flags, bool synced) {
  CCtrlBase::UpdateContent(flags, synced);
  SizeBox{*this}.ReadLimits(m_minSize, m_maxSize);
  // GetSeparator reads the setting only while the member is empty, so clearing it is what lets a
  // changed setting take effect.
  m_separator.clear();
  GetSeparator();
}

LRESULT CEditComboBox_FontSize::OnEditKillFocus(CMsgInfo& message) {
  return SizeBox{*this}.Commit(*this, message, m_minSize, m_maxSize);
}

const std::u16string& CEditComboBox_FontSize::GetSeparator() {
  // The second emptiness test covers a read that succeeds with an empty value. The result must
  // never be empty: the scan in IsValidText would match an empty separator without advancing and
  // would loop forever.
  if (m_separator.empty() && (FAILED(m_dataMgr->GetCurrentOptionW(kDecimalComma, m_separator)) ||
                              m_separator.empty())) {
    // Without a separator of the user's, sizes would show no decimals at
    // all.
    m_separator.assign(1, u'.');
  }
  return m_separator;
}

std::u16string CEditComboBox_FontSize::BuildTitleText(const std::u16string& text) {
  std::u16string title = CCtrlBase::BuildTitleText(text);
  const std::u16string& separator = GetSeparator();
  if (separator == u".") return title;
  // A new string is built because the separator may be longer than the single character it
  // replaces.
  std::u16string out;
  for (const char16_t c : title) {
    if (c == u'.') {
      out += separator;
    } else {
      out += c;
    }
  }
  return out;
}

bool CEditComboBox_FontSize::IsValidText(const std::u16string& text, std::u16string& taken) {
  const std::u16string& separator = GetSeparator();
  // Digits and the separator only.
  for (size_t i = 0; i < text.size();) {
    // The scan checks only which characters occur and steps over the separator as a whole. How
    // many separators there are and where they stand is left to ParseDecimalText.
    if (text.compare(i, separator.size(), separator) == 0) {
      i += separator.size();
    } else if (std::u16string_view(kDigits).find(text[i]) != std::u16string_view::npos) {
      ++i;
    } else {
      return false;
    }
  }
  int32_t tenths = 0;
  if (!SizeBox{*this}.LengthFits(text) || !ParseDecimalText(text, tenths, 10, 1, separator, false)) return false;
  // The limits are whole points, so they are scaled to tenths, in 64 bits to avoid overflow.
  // Checking before rounding is enough: rounding only goes down to a multiple of 5 and each limit
  // is a multiple of 10. With a minimum of 8, 8.3 is 83 tenths and becomes 80, still in range.
  if (static_cast<int64_t>(tenths) < static_cast<int64_t>(m_minSize) * 10 ||
      static_cast<int64_t>(tenths) > static_cast<int64_t>(m_maxSize) * 10) {
    return false;
  }
  // Half points: a tenth below 5 goes to 0, one above to 5.
  const int32_t tenth = tenths % 10;
  // 10.3 is 103 tenths and loses 3, giving 100; 10.7 is 107 and loses 2, giving 105. Even 10.9
  // goes down to 10.5, not up to 11.
  tenths -= tenth < 5 ? tenth : tenth - 5;
  taken = FormatDecimalText(tenths, 10, 1, separator, false);
  return true;
}

// ---------------------------------------------------------------------------
// CCheckBox_HFFontBoldItalic

CCheckBox_HFFontBoldItalic::~CCheckBox_HFFontBoldItalic() {
  // WM_SETFONT does not hand the font over to the window, so this object remains the owner.
  if (m_captionFont) DeleteObject(m_captionFont);
}

LRESULT CCheckBox_HFFontBoldItalic::InitDisplay(CMsgInfo* message) {
  if (HDC dc = m_dialog ? GetDC(m_dialog) : nullptr) {
    // A point is 1/72 inch, and MulDiv rounds to the nearest: 96 dots per inch give 13 pixels, 120
    // give 17.
    const int height = MulDiv(GetDeviceCaps(dc, LOGPIXELSY), 10, 72);
    ReleaseDC(m_dialog, dc);
    if (!m_captionFont) {
      // The box's feature: bound at the first refresh, which comes after.
      std::string feature = GetFeatureName();
      if (feature.empty()) m_dataMgr->GetFeature(m_name, feature);
      std::u16string face;
      m_dataMgr->LoadString(kHFCaptionFaceString, face);
      LOGFONTW font{};
      // A negative height asks for the character height without internal leading, which is what a
      // point size means.
      font.lfHeight = -height;
      font.lfWeight = FW_BOLD;
      font.lfItalic = feature == kItalicFeature ? 1 : 0;
      // One place is left for the terminator, which the zeroed structure already supplies, so a
      // longer face name is cut.
      const size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
      face.copy(font.lfFaceName, n);
      m_captionFont = CreateFontIndirectW(&font);
    }
    // The font is kept, so a later call sends the same one again. FALSE asks for no immediate
    // redraw.
    if (m_captionFont && m_window) SendMessageW(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(m_captionFont), FALSE);
  }
  return CCtrlBase::Refresh(message);
}

// ---------------------------------------------------------------------------
// CComboBox_HFFontColor

void CComboBox_HFFontColor::DrawItemIcons(DRAWITEMSTRUCT* item) {
  CDspInfo* info = GetDspInfo();
  TEXTMETRICW metrics{};
  // These tests come before any pen or brush is made, so returning here leaves nothing to delete.
  if (!info || !GetTextMetricsW(item->hDC, &metrics)) return;
  const int h = metrics.tmHeight;
  const RECT& row = item->rcItem;
  const int left = row.left;
  // For a row from 20 to 44 and characters 16 high, the top is (24 - 16) / 2 + 20 = 24.
  const int top = (row.bottom - row.top - h) / 2 + row.top;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HBRUSH brush = CreateSolidBrush(HFFontColor(info->GetOptionName(OptionOfRow(item))));
  // If a pen or brush cannot be made, the one already in the device context is used for the
  // drawing.
  HGDIOBJ oldPen = pen ? SelectObject(item->hDC, pen) : nullptr;
  HGDIOBJ oldBrush = brush ? SelectObject(item->hDC, brush) : nullptr;
  Rectangle(item->hDC, left, top, left + h, top + h);
  // The old objects go back first, because a pen or brush must not be deleted while it is selected
  // into a device context.
  if (oldBrush) SelectObject(item->hDC, oldBrush);
  if (oldPen) SelectObject(item->hDC, oldPen);
  if (brush) DeleteObject(brush);
  if (pen) DeleteObject(pen);
}

}  // namespace sheetui
