/*
 * Supplies the page-layout and image-order controls with their entries and keeps them in step with
 * the data manager. Binding a feature fills the page-layout entries, SyncFromModel moves the
 * model's current option into the selection, and ApplyToModel writes the selection back. The
 * controls at the end create their display information on first initialisation.
 */
#include "ui/watermark/page_layout_options.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/platform/data_mgr.h"

namespace sheetui {
namespace {

constexpr char kBooklet[] = "Booklet";

// An option that cannot be read counts as not current.
bool IsCurrent(Kppf::IDataMgr* dataMgr, const std::string& feature, const char* option) {
  std::string current;
  return SUCCEEDED(dataMgr->GetCurrentOption(feature, current)) && current == option;
}

}  // namespace

bool CDspInfo_PageLayout::SetFeature(const std::string& name) {
  if (!CDspInfo::SetFeature(name)) return false;
  m_options.clear();
  std::vector<std::string> options;
  // A failed enumeration may have left some options behind; they are dropped, so the list ends up
  // empty.
  if (FAILED(m_dataMgr->EnumOptions(m_featureName, options, 0))) options.clear();
  for (const std::string& option : options) {
    if (option == kBooklet) continue;
    std::u16string text;
    if (!m_dataMgr->GetOptionDisplayName(m_featureName, option, text)) text.clear();
    AddOption(option, text, kOptionStateNormal);
  }
  return true;
}

bool CDspInfo_PageLayout::SyncFromModel() {
  std::string current;
  if (FAILED(m_dataMgr->GetCurrentOption(m_featureName, current))) current.clear();
  // Entry 0 stands for an unreadable or unlisted option. With entries A, B and current B the index
  // is 1; with "Booklet" current it is 0, and the result is true only if another entry was
  // selected.
  uint32_t index = 0;
  for (size_t k = 0; k < m_options.size(); ++k) {
    if (m_options[k].name == current) {
      index = static_cast<uint32_t>(k);
      break;
    }
  }
  if (index == m_selected) return false;
  m_selected = index;
  return true;
}

bool CDspInfo_PageLayout::ApplyToModel() {
  std::string current;
  const bool known = SUCCEEDED(m_dataMgr->GetCurrentOption(m_featureName, current));
  if (IsCurrent(m_dataMgr, "BookletLayout", "On")) {
    if (!known || current != kBooklet) m_dataMgr->SetCurrentOption(m_featureName, kBooklet);
    return true;
  }
  // Also covers an empty list, where even selection 0 has no entry to write.
  if (m_selected >= m_options.size()) return false;
  const std::string& option = m_options[m_selected].name;
  // When the current option could not be read, the comparison is skipped and the selected one is
  // written.
  if (known && current == option) return false;
  m_dataMgr->SetCurrentOption(m_featureName, option);
  return true;
}

CDspInfo_ImageOrder::CDspInfo_ImageOrder(Kppf::IDataMgr* dataMgr, Kppf::ICstHandler* cstHandler,
                                         std::u16string regularHorz, std::u16string converseHorz)
    : CDspInfo_Select(dataMgr, cstHandler),
      m_regularHorz(std::move(regularHorz)),
      m_converseHorz(std::move(converseHorz)) {}

const std::u16string& CDspInfo_ImageOrder::GetOptionText(uint32_t index) {
  // The bound is tested before m_options is indexed; an index past the end goes to the base class.
  if (index < m_options.size() && IsCurrent(m_dataMgr, "MultipleUp", "2Up")) {
    if (m_options[index].name == "Regular_Horz") return m_regularHorz;
    if (m_options[index].name == "Converse_Horz") return m_converseHorz;
  }
  return CDspInfo_Select::GetOptionText(index);
}

bool CDspInfo_ImageOrder::UpdateOptions() {
  // The base update runs unconditionally, so the option states are refreshed even when the two-up
  // change alone would make the result true.
  bool changed = CDspInfo_Select::UpdateOptions();
  const bool twoUp = IsCurrent(m_dataMgr, "MultipleUp", "2Up");
  if (twoUp != m_shownTwoUp) {
    // Remembered so that one switch is reported once: after going to "2Up" the first update
    // returns true, and the next returns only what the base reports.
    m_shownTwoUp = twoUp;
    changed = true;
  }
  return changed;
}

std::unique_ptr<CDspInfo> MakeImageOrderDspInfo(Kppf::IDataMgr* dataMgr) {
  std::u16string regular, converse;
  if (!dataMgr->LoadString(kTwoUpRegularHorzString, regular)) regular.clear();
  if (!dataMgr->LoadString(kTwoUpConverseHorzString, converse)) converse.clear();
  return std::make_unique<CDspInfo_ImageOrder>(dataMgr, nullptr, std::move(regular), std::move(converse));
}

bool CRadioButtons_PageLayout::Initialize(CToolTip* toolTip) {
  // Repeated calls stop here and return true, so the existing display information, with its
  // selection, is not replaced.
  if (HasDspInfo()) return true;
  const bool inLayout = CRadioButtons::Initialize(toolTip);
  SetDspInfo(std::make_unique<CDspInfo_PageLayout>(m_dataMgr, nullptr));
  return inLayout;
}

bool CComboBox_ImageOrder::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  const bool inLayout = CComboBox::Initialize(toolTip);
  SetDspInfo(MakeImageOrderDspInfo(m_dataMgr));
  return inLayout;
}

bool CIconicComboBox_ImageOrder::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  const bool inLayout = CIconicComboBox::Initialize(toolTip);
  SetDspInfo(MakeImageOrderDspInfo(m_dataMgr));
  return inLayout;
}

}  // namespace sheetui
