/*
 * Builds the texts of the paper size and tray items and turns a chosen paper command into a
 * selection or an option action. Three numberings meet here: command ids, positions among the
 * shown options, and indexes that also count hidden options. While the menu is built,
 * NeedsSeparatorAfter records the id the separator takes; OnCommand later depends on it through
 * IdToPosition. Tray items count the shown trays before them to find the device tray whose paper
 * they describe.
 */
#include "ui/tabs/paper_menu_items.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/constraints/cst_messages.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_box_decimal.h"
#include "ui/tabs/tray_texts.h"

namespace sheetui {

namespace {

constexpr char kSpecifySize[] = "SpecifySize";
constexpr size_t kSizeTextLimit = 255;  // a buffer of 256 characters

std::u16string Decimal(int64_t value) { return Kppf::Utf8ToWide(std::to_string(value)); }

// The "FormType" of a "PaperSize" option (a 32-bit number); false when it
// cannot be read.
bool ReadFormType(Kppf::IDataMgr* dataMgr, const std::string& option, int32_t& formType) {
  DWORD type = 0;
  DWORD size = 0;
  const void* data = nullptr;
  // The size is checked before four bytes are copied, and formType keeps its old value on failure.
  if (FAILED(dataMgr->GetOptionAttributeA("PaperSize", option.c_str(), "FormType", &type, &data, &size)) || !data ||
      size < sizeof(int32_t))
    return false;
  std::memcpy(&formType, data, sizeof formType);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- CMenuItems_PaperSize

CMenuItems_PaperSize::~CMenuItems_PaperSize() = default;

bool CMenuItems_PaperSize::OnCommand(UINT id) {
  if (!CMenuEntry::OnCommand(id)) return false;
  CDspInfo* info = GetDspInfo();
  // The id has already been accepted as this entry's, so the command counts as handled even with
  // nothing to select.
  if (!info) return true;
  const uint32_t position = IdToPosition(id);
  const uint32_t index = info->VisibleToIndex(position);
  if (info->GetOptionName(index) == kSpecifySize) {
    // The action takes the index, while SelectIndex below takes the shown position; with hidden
    // sizes the two differ.
    RunOptionAction(index);
    return true;
  }
  std::u16string dlls;
  m_dataMgr->GetResourceDllName("String", dlls);
  Kppf::CCstMessageCreator creator(m_dataMgr, dlls, m_dialog);
  info->SelectIndex(&creator, position);
  return true;
}

std::u16string CMenuItems_PaperSize::GetItemText(uint32_t index) {
  CDspInfo* info = GetDspInfo();
  if (!info || info->GetOptionName(index) != kSpecifySize) return CMenuItems::GetItemText(index);
  int32_t width = 0;
  int32_t length = 0;
  if (FAILED(m_dataMgr->GetCurrentOptionInt("CustomPageWidth", width))) width = 0;
  if (FAILED(m_dataMgr->GetCurrentOptionInt("CustomPageLength", length))) length = 0;
  // Whole-number division drops the tenths: 2979 is shown as 297.
  const std::u16string values[] = {Decimal(width / 10), Decimal(length / 10)};
  return FillPlaceholders(CMenuItems::GetItemText(index), values, 2, kSizeTextLimit);
}

bool CMenuItems_PaperSize::NeedsSeparatorAfter(uint32_t index) {
  // Keeps the menu to one separator, even if a later standard size is again followed by a form.
  if (m_separatorId != 0) return false;
  CDspInfo* info = GetDspInfo();
  if (!info) return false;
  int32_t formType = 0;
  if (!ReadFormType(m_dataMgr, info->GetOptionName(index), formType) || formType != 0) return false;
  const uint32_t count = info->GetOptionCount();
  uint32_t next = index + 1;
  while (next < count && info->GetOptionState(next) == kOptionStateHidden) ++next;
  if (next >= count) return false;
  if (!ReadFormType(m_dataMgr, info->GetOptionName(next), formType)) return false;
  if (formType < 1 || formType > 3) return false;
  // Must be stored before the next item takes an id, because later ids are corrected by it.
  m_separatorId = m_nextId;
  return true;
}

uint32_t CMenuItems_PaperSize::IdToPosition(UINT id) {
  uint32_t position = id - m_firstId;
  // With first id 100 and separator 102, id 103 gives 3 - 1 = 2, the third shown size.
  if (m_separatorId != 0 && id >= m_separatorId) --position;
  return position;
}

// ---------------------------------------------------------------- CMenuItems_InputBin

CMenuItems_InputBin::~CMenuItems_InputBin() = default;

std::u16string CMenuItems_InputBin::GetItemText(uint32_t index) {
  CDspInfo* info = GetDspInfo();
  if (!info) return {};
  const std::string& option = info->GetOptionName(index);
  if (option == "Auto" || option == "Auto_Type_Color" || option == "Bypass") return info->GetOptionText(index);
  const std::u16string title = BuildTitleText(info->GetOptionText(index));
  // Signed, so that the subtraction below can go under zero and be noticed. In Auto,
  // Auto_Type_Color, Tray1 the last has two shown before it, less one, which makes it tray 1.
  int64_t count = 0;
  for (uint32_t i = 0; i < index; ++i)
    if (info->GetOptionState(i) != kOptionStateHidden) ++count;
  std::vector<std::string> bins;
  if (SUCCEEDED(m_dataMgr->EnumOptions("InputBin", bins, 0)) &&
      std::find(bins.begin(), bins.end(), "Auto_Type_Color") != bins.end())
    --count;
  // A tray right after the colour-and-type bin alone has no device tray.
  if (count < 0) return title;
  // The count is not yet the device's number: with the "4TrayHC" composition, 3 becomes tray 5.
  const std::u16string details =
      GetTrayDetails(static_cast<uint32_t>(Kppf::MapTrayNumber(*m_dataMgr, static_cast<DWORD>(count))));
  return details.empty() ? title : title + u" - " + details;
}

std::u16string CMenuItems_InputBin::GetTrayDetails(uint32_t number) {
  const std::string n = std::to_string(number);
  std::u16string details;
  // The part is taken by reference on purpose: the calls below fill text in the same argument
  // list, and a copy could be made before that happens. A part that was not produced is skipped
  // together with its comma.
  auto add = [&details](bool produced, const std::u16string& part) {
    if (!produced) return;
    if (!details.empty()) details += u", ";
    details += part;
  };
  std::u16string text;
  add(GetTrayPaperSizeText("PaperSize_Tray" + n, text, m_dataMgr), text);
  add(GetTrayFeedDirectionText("PaperDirection_Tray" + n, text, m_dataMgr), text);
  add(GetTrayPaperTypeText("PaperType_Tray" + n, text, m_dataMgr), text);
  add(GetTrayPaperColorText("PaperColor_Tray" + n, text, m_dataMgr), text);
  return details;
}

}  // namespace sheetui
