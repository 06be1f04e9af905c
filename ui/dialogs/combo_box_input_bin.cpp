#include "ui/dialogs/combo_box_input_bin.h"

#include <algorithm>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/entry/pending_tray_texts.h"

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

std::string Numbered(const char* prefix, uint32_t tray) { return prefix + std::to_string(tray); }

}  // namespace

std::vector<std::string> ReadValidTrays(const std::string& text) {
  std::vector<std::string> trays;
  size_t at = 0;
  while (at < text.size()) {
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
    for (const Kppf::CstOptionState& entry : states.GetList())
      if (entry.state == kHiddenState) hidden.push_back(entry.option);
  }
  std::vector<std::string> sequence;
  dataMgr->EvaluateMacro(kSequence, "InputBin", sequence);
  std::string text;
  for (const std::string& tray : sequence) {
    if (std::find(hidden.begin(), hidden.end(), tray) != hidden.end()) continue;
    text += tray + "#";
  }
  return text;
}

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

WORD FeedDirectionIcon(const std::string& direction, bool swapped) {
  if (direction == "SEF") return swapped ? kLongEdgeIcon : kShortEdgeIcon;
  if (direction == "LEF") return swapped ? kShortEdgeIcon : kLongEdgeIcon;
  return 0;
}

int32_t PaddingBlanks(int32_t columnWidth, int32_t textWidth, int32_t blankWidth) {
  if (blankWidth <= 0) return 0;
  const double blanks = (static_cast<double>(columnWidth) - textWidth + blankWidth * 0.5) / blankWidth;
  return blanks > 0 ? static_cast<int32_t>(blanks) : 0;
}

CComboBox_InputBinAndPaperInfo::CComboBox_InputBinAndPaperInfo(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                               HWND dialog, const std::string& name,
                                                               bool showAutoPaper)
    : CComboBox(owner, dataMgr, dialog, name), m_showAutoPaper(showAutoPaper) {}

CComboBox_InputBinAndPaperInfo::~CComboBox_InputBinAndPaperInfo() = default;

bool CComboBox_InputBinAndPaperInfo::Initialize(CToolTip* toolTip) {
  const bool result = CComboBox::Initialize(toolTip);
  PublishValidTrays();
  ReadValidTrays();
  return result;
}

void CComboBox_InputBinAndPaperInfo::PublishValidTrays() {
  m_dataMgr->SetCurrentOption(kValidTray, ValidTraysText(m_dataMgr));
}

void CComboBox_InputBinAndPaperInfo::ReadValidTrays() {
  std::string text;
  m_validTrays.clear();
  if (SUCCEEDED(m_dataMgr->GetCurrentOption(kValidTray, text))) m_validTrays = sheetui::ReadValidTrays(text);
}

std::vector<std::string> CComboBox_InputBinAndPaperInfo::ListedOptions() {
  std::vector<std::string> listed;
  CDspInfo* info = GetDspInfo();
  if (!info) return listed;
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
  if (!GetTrayPaperSizeText(Numbered("PaperSize_Tray", tray), size, m_dataMgr) || size.empty()) return {};
  std::u16string direction;
  if (!GetTrayFeedDirectionText(Numbered("PaperDirection_Tray", tray), direction, m_dataMgr)) direction.clear();
  return size + u" " + direction;
}

std::u16string CComboBox_InputBinAndPaperInfo::GetTrayTypeText(uint32_t tray) {
  const std::string variable = Numbered("PaperType_Tray", tray);
  std::string type;
  std::u16string text;
  if (SUCCEEDED(m_dataMgr->GetCurrentOption(variable, type)) && type == "OHP") {
    if (m_dataMgr->GetFeatureDisplayName("OHPPaperTypeDisplayName", text)) return text;
    return {};
  }
  return GetTrayPaperTypeText(variable, text, m_dataMgr) ? text : std::u16string();
}

void CComboBox_InputBinAndPaperInfo::BuildTrayInfo() {
  const std::vector<std::string> listed = ListedOptions();
  for (size_t i = 0; i < listed.size(); ++i) {
    const std::string& name = listed[i];
    CTrayInfo texts;
    if (name == "Auto") {
      if (m_showAutoPaper) {
        std::string type;
        if (SUCCEEDED(m_dataMgr->GetCurrentOption("PaperType", type)) && type != "None")
          GetTrayPaperTypeText("PaperType", texts.type, m_dataMgr);
        std::string color;
        if (SUCCEEDED(m_dataMgr->GetCurrentOption("PaperColor", color)))
          m_dataMgr->GetOptionDisplayName("PaperColor", color, texts.color);
      }
    } else if (name != "Bypass" && name != "Interposer") {
      const int32_t position = TrayPosition(name, m_validTrays, listed);
      if (position < 0) continue;  // no tray information
      const auto tray = static_cast<uint32_t>(Kppf::MapTrayNumber(*m_dataMgr, static_cast<DWORD>(position)));
      if (tray <= kLastTray) {
        texts.size = GetTraySizeText(tray);
        texts.type = GetTrayTypeText(tray);
        if (!GetTrayPaperColorText(Numbered("PaperColor_Tray", tray), texts.color, m_dataMgr)) texts.color.clear();
      }
    }
    std::unique_ptr<CTrayInfo>& held = m_trayInfo[name];
    if (!held) held = std::make_unique<CTrayInfo>();
    *held = texts;
  }
}

const CTrayInfo* CComboBox_InputBinAndPaperInfo::GetTrayInfo(const std::string& name) const {
  const auto found = m_trayInfo.find(name);
  return found == m_trayInfo.end() ? nullptr : found->second.get();
}

}  // namespace sheetui
