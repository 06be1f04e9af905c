/*
 * Lists paper trays in a combo box and adds columns for paper size with feed direction, type and
 * colour. Initialize writes the usable trays to the "ValidTray" variable and reads them back into
 * m_validTrays, from which a tray's position and then its device number are derived. ApplyChanges
 * lets the base class fill the rows, after which BuildTrayInfo fetches the texts and measures the
 * columns. Drawing and the tooltip work from these stored texts and widths, so they depend on
 * BuildTrayInfo having run. The box uses its own tooltip and ignores the one handed to it.
 */
#include "ui/dialogs/combo_box_input_bin.h"

#include <algorithm>
#include <cstdint>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/tabs/tray_texts.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

namespace {

constexpr char kValidTray[] = "ValidTray";
constexpr char kSequence[] = "@CM_InputBin_ADCSequence";
constexpr int32_t kHiddenState = 9;
constexpr WORD kShortEdgeIcon = 22720;
constexpr WORD kLongEdgeIcon = 22721;
// Device tray numbers have at most two digits.
constexpr uint32_t kLastTray = 99;

bool IsAutoOrBypass(const std::string& name) {
  return name == "Auto" || name == "Auto_Type_Color" || name == "Bypass";
}

// Builds variable names: "PaperSize_Tray" with tray 3 gives "PaperSize_Tray3".
std::string Numbered(const char* prefix, uint32_t tray) { return prefix + std::to_string(tray); }

}  // namespace

std::vector<std::string> ReadValidTrays(const std::string& text) {
  std::vector<std::string> trays;
  size_t at = 0;
  while (at < text.size()) {
    // Skipping a run of "#" means that no empty name is stored: "Tray1##Tray2#Tray3" gives Tray1
    // and Tray2, while Tray3 lacks its closing "#".
    const size_t start = text.find_first_not_of('#', at);
    if (start == std::string::npos) break;
    const size_t end = text.find('#', start);
    if (end == std::string::npos) break;  // no closing "#": dropped
    trays.push_back(text.substr(start, end - start));
    at = end + 1;
  }
  return trays;
}

std::string ValidTraysText(Kppf::IDataMgr* dataMgr) {
  std::vector<std::string> hidden;
  Kppf::CCstOptionsInfo states;
  if (dataMgr->GetConstrainedOptions(nullptr, 0, "InputBin", states)) {
    // These states come from the constraint engine and are compared with 9, not with the
    // kOptionStateHidden used for the display information. If the query fails, no tray is filtered
    // out.
    for (const Kppf::CstOptionState& entry : states.GetList())
      if (entry.state == kHiddenState) hidden.push_back(entry.option);
  }
  std::vector<std::string> sequence;
  dataMgr->EvaluateMacro(kSequence, "InputBin", sequence);
  std::string text;
  for (const std::string& tray : sequence) {
    if (std::find(hidden.begin(), hidden.end(), tray) != hidden.end()) continue;
    // The "#" follows every name, also the last, because ReadValidTrays needs it to accept the
    // name. The sequence Tray1, Tray2, Tray3 with Tray2 in state 9 gives "Tray1#Tray3#".
    text += tray + "#";
  }
  return text;
}

// Gives a tray's position counted from 1 among the valid trays, leaving a number free for a listed
// "Bypass". With Auto, Tray1, Tray2, Bypass, Tray3 listed and the three trays valid, two trays
// precede Bypass, so its number is 3. Tray2 then stays at 2 and Tray3 moves from 3 to 4. Without
// Bypass in the list Tray3 would be 3. A name that is not among the valid trays gives -1.
int32_t TrayPosition(const std::string& name, const std::vector<std::string>& validTrays,
                     const std::vector<std::string>& listed) {
  int32_t bypassOrdinal = 0;  // none
  int32_t before = 0;
  for (const std::string& option : listed) {
    if (option == "Bypass") {
      bypassOrdinal = before + 1;
      break;
    }
    if (!IsAutoOrBypass(option)) ++before;
  }
  const auto found = std::find(validTrays.begin(), validTrays.end(), name);
  if (found == validTrays.end()) return -1;
  const int32_t position = static_cast<int32_t>(found - validTrays.begin()) + 1;
  return bypassOrdinal != 0 && position >= bypassOrdinal ? position + 1 : position;
}

// `swapped` exchanges the two icons, so "SEF" gives 22720 normally and 22721 when swapped. An
// unknown direction gives 0, on which the caller draws nothing.
WORD FeedDirectionIcon(const std::string& direction, bool swapped) {
  if (direction == "SEF") return swapped ? kLongEdgeIcon : kShortEdgeIcon;
  if (direction == "LEF") return swapped ? kShortEdgeIcon : kLongEdgeIcon;
  return 0;
}

int32_t PaddingBlanks(int32_t columnWidth, int32_t textWidth, int32_t blankWidth) {
  if (blankWidth <= 0) return 0;
  // Half a blank is added so that the cast rounds to the nearest count: a column of 52, a text of
  // 30 and blanks of 4 give (22 + 2) / 4 = 6. A text wider than its column gives 0, never a
  // negative count, which the caller's cast to size_t would turn into a huge one.
  const double blanks = (static_cast<double>(columnWidth) - textWidth + blankWidth * 0.5) / blankWidth;
  return blanks > 0 ? static_cast<int32_t>(blanks) : 0;
}

CComboBox_InputBinAndPaperInfo::CComboBox_InputBinAndPaperInfo(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                               HWND dialog, const std::string& name,
                                                               bool showAutoPaper)
    : CComboBox(owner, dataMgr, dialog, name), m_showAutoPaper(showAutoPaper) {}

CComboBox_InputBinAndPaperInfo::~CComboBox_InputBinAndPaperInfo() = default;

bool CComboBox_InputBinAndPaperInfo::Initialize(CToolTip*) {
  const bool result = CComboBox::Initialize(&m_ownToolTip);
  // Publishing has to come before reading, since the member reads the variable written here. Both
  // run even when the base initialisation failed.
  PublishValidTrays();
  ReadValidTrays();
  return result;
}

void CComboBox_InputBinAndPaperInfo::PublishValidTrays() {
  m_dataMgr->SetCurrentOption(kValidTray, ValidTraysText(m_dataMgr));
}

void CComboBox_InputBinAndPaperInfo::ReadValidTrays() {
  std::string text;
  // Cleared first, so a failed read leaves no trays and DeviceTray then answers 0 for each name.
  m_validTrays.clear();
  // The qualification is needed: inside the class, the member of the same name hides the free
  // function.
  if (SUCCEEDED(m_dataMgr->GetCurrentOption(kValidTray, text))) m_validTrays = sheetui::ReadValidTrays(text);
}

std::vector<std::string> CComboBox_InputBinAndPaperInfo::ListedOptions() {
  std::vector<std::string> listed;
  CDspInfo* info = GetDspInfo();
  if (!info) return listed;
  // Leaves out hidden options just as the base class does when it fills the list, so a row's
  // itemID can index the result directly.
  for (uint32_t i = 0; i < info->GetOptionCount(); ++i)
    if (info->GetOptionState(i) != kOptionStateHidden) listed.push_back(info->GetOptionName(i));
  return listed;
}

int32_t CComboBox_InputBinAndPaperInfo::GetTrayPosition(uint32_t position) {
  const std::vector<std::string> listed = ListedOptions();
  if (position >= listed.size()) return -1;
  return TrayPosition(listed[position], m_validTrays, listed);
}

std::u16string CComboBox_InputBinAndPaperInfo::GetTraySizeText(uint32_t tray) {
  std::u16string size;
  // Without a size the whole text is empty, whatever the direction. A missing direction still
  // leaves the size followed by a blank.
  if (!GetTrayPaperSizeText(Numbered("PaperSize_Tray", tray), size, m_dataMgr) || size.empty()) return {};
  std::u16string direction;
  if (!GetTrayFeedDirectionText(Numbered("PaperDirection_Tray", tray), direction, m_dataMgr)) direction.clear();
  return size + u" " + direction;
}

std::u16string CComboBox_InputBinAndPaperInfo::GetTrayTypeText(uint32_t tray) {
  const std::string variable = Numbered("PaperType_Tray", tray);
  std::string type;
  std::u16string text;
  // "OHP" takes its text from a feature's display name instead of the tray's paper type lookup.
  if (SUCCEEDED(m_dataMgr->GetCurrentOption(variable, type)) && type == "OHP") {
    if (m_dataMgr->GetFeatureDisplayName("OHPPaperTypeDisplayName", text)) return text;
    return {};
  }
  return GetTrayPaperTypeText(variable, text, m_dataMgr) ? text : std::u16string();
}

void CComboBox_InputBinAndPaperInfo::BuildTrayInfo() {
  const std::vector<std::string> listed = ListedOptions();
  CDspInfo* info = GetDspInfo();
  int32_t name = 0, size = 0, type = 0, color = 0;
  auto widest = [this](int32_t& column, const std::u16string& text) {
    if (!text.empty()) column = std::max(column, static_cast<int32_t>(MeasureText(text)));
  };
  for (size_t i = 0; i < listed.size(); ++i) {
    const std::string& option = listed[i];
    if (info) {
      // The index has to be looked up by name: `i` counts listed rows, which differ from option
      // indexes once an option is hidden.
      const int index = m_dataMgr->GetOptionIndex(GetFeatureName(), option);
      if (index >= 0) widest(name, BuildTitleText(info->GetOptionText(static_cast<uint32_t>(index))));
    }
    CTrayInfo texts;
    bool counted = true;
    if (option == "Auto") {
      if (m_showAutoPaper) {
        std::string paperType;
        // "None" leaves the type empty, so the Auto row shows no paper type.
        if (SUCCEEDED(m_dataMgr->GetCurrentOption("PaperType", paperType)) && paperType != "None")
          GetTrayPaperTypeText("PaperType", texts.type, m_dataMgr);
        std::string paperColor;
        if (SUCCEEDED(m_dataMgr->GetCurrentOption("PaperColor", paperColor)))
          m_dataMgr->GetOptionDisplayName("PaperColor", paperColor, texts.color);
      }
    } else if (option == "Bypass") {
      texts.type = GetBypassPaperTypeText();
    } else if (option != "Interposer") {
      const uint32_t tray = DeviceTray(option, listed);
      // The name has already been counted for its column; no other text of this option is measured
      // or stored.
      if (tray == 0) continue;  // no tray information
      texts.size = GetTraySizeText(tray);
      texts.type = GetTrayTypeText(tray);
      if (!GetTrayPaperColorText(Numbered("PaperColor_Tray", tray), texts.color, m_dataMgr)) texts.color.clear();
    } else {
      counted = false;
    }
    if (counted) {
      widest(size, texts.size);
      widest(type, texts.type);
      widest(color, texts.color);
    }
    std::unique_ptr<CTrayInfo>& held = m_trayInfo[option];
    // The entry is allocated once and then overwritten in place, so a pointer from GetTrayInfo
    // stays valid across later calls.
    if (!held) held = std::make_unique<CTrayInfo>();
    *held = texts;
  }
  const int32_t unit = DialogUnits(8);
  m_nameWidth = name + unit;
  m_sizeWidth = size + unit;
  m_typeWidth = type + unit;
  m_colorWidth = color + unit;
  // The sum must match the columns laid out by GetColumns, whose colour column ends at this width.
  // With icon 16, name 100, size 80, type 90, colour 60 and allowance 14 it is 16 + 80 + 100 + 90
  // + 60 + 14 + 4 = 364.
  m_totalWidth = GetSystemMetrics(SM_CXSMICON) + m_sizeWidth + m_nameWidth + m_typeWidth + m_colorWidth +
                 IconAllowance() + 4;
}

uint32_t CComboBox_InputBinAndPaperInfo::DeviceTray(const std::string& name, const std::vector<std::string>& listed) {
  const int32_t position = TrayPosition(name, m_validTrays, listed);
  // Tested before the cast below, which would turn -1 into a huge unsigned number. The answer 0
  // means "no tray" to the callers.
  if (position < 0) return 0;
  const auto tray = static_cast<uint32_t>(Kppf::MapTrayNumber(*m_dataMgr, static_cast<DWORD>(position)));
  return tray <= kLastTray ? tray : 0;
}

std::u16string CComboBox_InputBinAndPaperInfo::GetBypassPaperTypeText() {
  std::string kind;
  if (FAILED(m_dataMgr->GetCurrentOption("PDLKind", kind))) return {};
  std::string feature = "BypassPaperType";
  // For this one control with "PS", the feature to read depends on the current input bin;
  // otherwise it is "BypassPaperType".
  if (m_name == "CMB_D009_OHPPaperTray" && kind == "PS") {
    std::string bin;
    if (FAILED(m_dataMgr->GetCurrentOption("InputBin", bin))) return {};
    feature = bin == "Bypass" ? "OHPPaperType" : "PaperType";
  }
  std::string option;
  std::u16string text;
  if (FAILED(m_dataMgr->GetCurrentOption(feature, option))) return {};
  const bool found = option == "OHP" ? m_dataMgr->GetFeatureDisplayName("OHPPaperTypeDisplayName", text)
                                     : m_dataMgr->GetOptionDisplayName(feature, option, text);
  if (!found) return {};
  RemoveBracketedPart(text, 35092, m_dataMgr);
  return text;
}

int32_t CComboBox_InputBinAndPaperInfo::DialogUnits(int32_t units) {
  // The units travel in `right`, so they are scaled horizontally by the dialog's font: with an
  // average character width of 6 pixels, 8 units become 8 * 6 / 4 = 12 pixels. If mapping fails,
  // the units are used as pixels.
  RECT rect{0, 0, units, 0};
  if (!m_dialog || !MapDialogRect(m_dialog, &rect)) return units;
  return rect.right;
}

int32_t CComboBox_InputBinAndPaperInfo::IconAllowance() {
  HWND window = m_window ? m_window : m_dialog;
  HDC dc = GetDC(window);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  if (dc) ReleaseDC(window, dc);
  // Truncated like ScalePixels: 14 pixels at 96 dpi, 17 at 120.
  return static_cast<int32_t>(dpi / 96.0 * 14);
}

LRESULT CComboBox_InputBinAndPaperInfo::Refresh(CMsgInfo* message) {
  const LRESULT result = CCtrlBase::Refresh(message);
  if (m_window) {
    // The base class redraws when names or states differ, but a tray's size, type or colour can
    // change without either. UpdateWindow paints at once instead of waiting for the next paint
    // message.
    InvalidateRect(m_window, nullptr, TRUE);
    UpdateWindow(m_window);
  }
  return result;
}

void CComboBox_InputBinAndPaperInfo::ApplyChanges(uint32_t flags, bool synced) {
  // The base class sets the dropped width and the tooltip from the names alone. Both are worked
  // out again below, once BuildTrayInfo has measured the columns.
  CComboBox::ApplyChanges(flags, synced);
  BuildTrayInfo();
  if (IsOn("pfsst_UseComboBoxExtension") && m_window) {
    COMBOBOXINFO box{};
    box.cbSize = sizeof box;
    if (GetComboBoxInfo(m_window, &box)) {
      // Runs from the field's left to the button's right, so the button counts here, unlike in the
      // base class. A box of 200 with columns totalling 364 is extended to 364.
      const int itemWidth = box.rcButton.right - box.rcItem.left;
      m_extended = itemWidth < m_totalWidth;
      m_droppedWidth = m_extended ? m_totalWidth : itemWidth;
    }
  }
  UpdateToolTipText();
}

void CComboBox_InputBinAndPaperInfo::SetToolTip(CToolTip*) {
  // The check keeps a second call from creating the tooltip window again; it has to exist before
  // the base class adds the box to it.
  if (m_window && !m_ownToolTip.GetToolTipWindow()) m_ownToolTip.Create(m_window, INT32_MAX);
  CComboBox::SetToolTip(&m_ownToolTip);
}

void CComboBox_InputBinAndPaperInfo::GetColumns(const RECT& row, bool hasColor, RECT& size, RECT& type,
                                                RECT& color) {
  size = type = color = row;
  if (IsOn("pfsst_UseComboBoxExtension")) {
    // With the widths from the example in BuildTrayInfo, size starts at 16 + 100 + 4 + 14 = 134,
    // type at 214 and colour at 304, ending at 364.
    size.left = GetSystemMetrics(SM_CXSMICON) + m_nameWidth + 4 + IconAllowance();
    size.right = size.left + m_sizeWidth;
    type.left = size.right;
    type.right = type.left + m_typeWidth;
    color.left = type.right;
    color.right = m_totalWidth;
  } else {
    size.left = DialogUnits(71) + IconAllowance();
    size.right = DialogUnits(123);
    type.left = size.right;
    // Without a colour text the type may run on to the row's right edge; with one it stops where
    // the colour column begins.
    type.right = hasColor ? DialogUnits(164) : row.right;
    color.left = DialogUnits(164);
    color.right = row.right;
  }
}

void CComboBox_InputBinAndPaperInfo::DrawItemIcons(DRAWITEMSTRUCT* item) {
  CComboBox::DrawItemIcons(item);
  const std::vector<std::string> listed = ListedOptions();
  if (item->itemID >= listed.size()) return;
  const uint32_t tray = DeviceTray(listed[item->itemID], listed);
  if (tray == 0) return;
  std::string direction;
  if (FAILED(m_dataMgr->GetCurrentOption(Numbered("PaperDirection_Tray", tray), direction))) return;
  const WORD icon = FeedDirectionIcon(direction, IsCurrentOption(m_dataMgr, "pfsst_FeedDirection", "FB"));
  if (icon == 0) return;
  std::u16string dlls;
  if (!m_dataMgr->GetResourceDllName("Layout", dlls)) return;
  const HMODULE module = m_dataMgr->LoadResourceModule(dlls, icon, RT_GROUP_ICON, 0);
  if (!module) return;
  // A shared icon belongs to the system, so it is not destroyed after drawing.
  const auto handle = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(icon), IMAGE_ICON, 0, 0, LR_SHARED));
  if (!handle) return;
  // This is the left edge of the size column less IconAllowance, so the icon sits in the gap kept
  // free before the size text.
  const int x = IsOn("pfsst_UseComboBoxExtension") ? GetSystemMetrics(SM_CXSMICON) + m_nameWidth + 4 : DialogUnits(71);
  DrawIcon(item->hDC, x, item->rcItem.top, handle);
}

void CComboBox_InputBinAndPaperInfo::DrawItemText(DRAWITEMSTRUCT* item) {
  CComboBox::DrawItemText(item);
  const std::vector<std::string> listed = ListedOptions();
  if (item->itemID >= listed.size()) return;
  const std::string& name = listed[item->itemID];
  const CTrayInfo* texts = GetTrayInfo(name);
  if (!texts) return;
  RECT size{}, type{}, color{};
  GetColumns(item->rcItem, !texts->color.empty(), size, type, color);
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  // The column is taken by value, so setting its height leaves the caller's rectangle alone. A
  // text too long for its column is cut and ends in an ellipsis.
  auto draw = [item](const std::u16string& text, RECT column) {
    if (text.empty()) return;
    column.top = item->rcItem.top;
    column.bottom = item->rcItem.bottom;
    DrawTextW(item->hDC, text.c_str(), -1, &column, DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS);
  };
  if (name == "Auto") {
    if (m_showAutoPaper) {
      draw(texts->type, type);
      draw(texts->color, color);
    }
  } else if (name == "Bypass") {
    // Bypass stores no colour, so its type may use the width of both columns.
    RECT both = type;
    both.right = color.right;
    draw(texts->type, both);
  } else if (DeviceTray(name, listed) != 0) {
    draw(texts->size, size);
    draw(texts->type, type);
    draw(texts->color, color);
  }
  if (oldMode != 0) SetBkMode(item->hDC, oldMode);
}

std::u16string CComboBox_InputBinAndPaperInfo::GetCurrentOptionText() {
  CDspInfo* info = GetDspInfo();
  if (!info || info->GetSelectedIndex() >= info->GetOptionCount()) return {};
  const uint32_t selected = info->GetSelectedIndex();
  const std::u16string name = BuildTitleText(info->GetOptionText(selected));
  const CTrayInfo* texts = GetTrayInfo(info->GetOptionName(selected));
  const CTrayInfo none;
  // Stands in for a missing entry: its empty texts become columns of blanks, and the name is still
  // shown.
  if (!texts) texts = &none;
  const int32_t blank = MeasureText(u" ");
  std::u16string row;
  auto column = [&](const std::u16string& text, int32_t width) {
    row += text;
    // Imitates the drawn columns in plain text by padding with blanks: a width of 100, a text of
    // 60 and blanks of 4 give 42 / 4 = 10.5, so 10 blanks.
    row.append(static_cast<size_t>(PaddingBlanks(width, text.empty() ? 0 : MeasureText(text), blank)), u' ');
  };
  column(name, m_nameWidth);
  column(texts->size, m_sizeWidth);
  column(texts->type, m_typeWidth);
  column(texts->color, m_colorWidth);
  return row;
}

const CTrayInfo* CComboBox_InputBinAndPaperInfo::GetTrayInfo(const std::string& name) const {
  const auto found = m_trayInfo.find(name);
  // The map keeps ownership, so callers must not delete the result, and they have to expect null
  // for an option that has no entry.
  return found == m_trayInfo.end() ? nullptr : found->second.get();
}

}  // namespace sheetui
