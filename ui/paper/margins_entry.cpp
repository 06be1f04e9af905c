/*
 * Ties the entries' paper sizes to their margins while the user edits them, and draws the entry
 * list. Each handler override calls the wrapped handler first, gives up if that fails, and then
 * adds its own part. The combo box calls Solve itself and writes the result to the model before
 * the base class handles the selection. The list box looks its texts up in the model at draw time
 * and keeps no copy.
 */
#include "ui/paper/margins_entry.h"

#include <algorithm>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/paper/margins.h"

namespace sheetui {

namespace {

constexpr int32_t kHiddenOptionState = 9;
constexpr int32_t kSilentChange = 1;
// "MarginsEntry" and the entry's digit.
constexpr size_t kEntryPrefixLength = 13;
constexpr char kDefaultOptionKeyword[] = "*DefaultOption:";

// An attribute answer as UTF-16: a wide text up to its first NUL within
// its size, or a narrow (UTF-8) one.
std::u16string AnswerText(DWORD type, const void* data, DWORD size) {
  if (!data) return {};
  if (type == kADT_UNICODE) {
    const auto* units = static_cast<const WCHAR*>(data);
    // The size counts bytes: 10 bytes are 5 units. Without a NUL the search ends at the last unit,
    // so the text need not be terminated.
    const size_t count = size / sizeof(WCHAR);
    return std::u16string(units, std::find(units, units + count, WCHAR{0}));
  }
  if (type == kADT_ASCII) {
    const auto* bytes = static_cast<const char*>(data);
    return Kppf::Utf8ToWide(std::string(bytes, std::find(bytes, bytes + size, '\0')));
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------- handler

CCstHandler_PrintMarginsPaperSize::CCstHandler_PrintMarginsPaperSize(Kppf::IDataMgr* dataMgr)
    : CCstHandler_Override(dataMgr ? dataMgr->GetConstraintSide() : nullptr), m_dataMgr(dataMgr) {}

// False also when the option cannot be read; ApplyRules and Solve then treat the choice as a
// change.
bool CCstHandler_PrintMarginsPaperSize::IsCurrent(const std::string& feature, const std::string& option) {
  std::string current;
  return m_dataMgr && SUCCEEDED(m_dataMgr->GetCurrentOption(feature, current)) && current == option;
}

bool CCstHandler_PrintMarginsPaperSize::GetConstrainedOptions(const DEVMODEW* devmode, DWORD size,
                                                              const std::string& feature,
                                                              Kppf::CCstOptionsInfo& info) {
  if (!CCstHandler_Override::GetConstrainedOptions(devmode, size, feature, info)) return false;
  if (!m_dataMgr) return true;
  for (int32_t n = CMargins::kFirstEntry; n <= CMargins::kLastPaperEntry; ++n) {
    const std::string other = CMargins::VariablePrefix(n) + "_PaperSize";
    // Without this skip an entry's own paper would be hidden from its own list.
    if (other == feature) continue;
    std::string paper;
    if (FAILED(m_dataMgr->GetCurrentOption(other, paper)) || paper.empty() || paper == kMarginsNotDefined) continue;
    // With A4 in entry 2 and A3 in entry 5, the list of entry 3 gets both as hidden, but that of
    // entry 2 gets only A3.
    info.Add(paper, kHiddenOptionState, std::string());
  }
  return true;
}

bool CCstHandler_PrintMarginsPaperSize::ApplyRules(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                   const std::string& option, Kppf::CWhyCstInfo& why, bool clear) {
  if (!CCstHandler_Override::ApplyRules(devmode, size, feature, option, why, clear)) return false;
  // Choosing the current option again leaves `why` as the wrapped handler filled it.
  if (!IsCurrent(feature, option)) {
    why.SetKind(kSilentChange);
    why.AddCause(feature, option, 0);
  }
  return true;
}

bool CCstHandler_PrintMarginsPaperSize::Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                                              const std::string& option, Kppf::CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::Solve(devmode, size, feature, option, solutions)) return false;
  // This compares with the model, so Solve has to run before the new paper is stored; afterwards
  // the choice would count as current and bring no margins.
  if (IsCurrent(feature, option)) return true;
  // "MarginsEntry3_PaperSize" becomes "MarginsEntry3". The fixed length holds for one-digit
  // entries only; a two-digit number would lose its second digit.
  const std::string prefix = feature.substr(0, kEntryPrefixLength);
  std::string defaults[4];
  // Missing defaults are not a failure: the wrapped handler's solution stands without margins.
  if (!ReadMarginDefaults(m_dataMgr, prefix, kDefaultOptionKeyword, defaults)) return true;
  for (size_t i = 0; i < 4; ++i) solutions.SetSolution(prefix + kMarginSuffixes[i], defaults[i]);
  return true;
}

// ---------------------------------------------------------------- combo box

LRESULT CComboBox_MarginsPaperSize::OnSelEndOk(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  // The cast relies on the handler being of the type named in this class's template argument.
  auto* handler = static_cast<CCstHandler_PrintMarginsPaperSize*>(GetCstHandler());
  // The paper tested here is the one the display information has as selected; the new choice is
  // read from the window below.
  if (info && handler && m_window && info->GetOptionName(info->GetSelectedIndex()) != kMarginsNotDefined) {
    const LRESULT position = SendMessageW(m_window, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers CB_ERR, which is -1, when nothing is selected.
    if (position >= 0) {
      const std::string chosen = info->GetOptionName(info->VisibleToIndex(static_cast<uint32_t>(position)));
      const std::string& feature = info->GetFeatureName();
      Kppf::CFinalSolutionsInfo solutions;
      handler->Solve(nullptr, 0, feature, chosen, solutions);
      for (const Kppf::CstSolution& solution : solutions.GetSolutions())
        m_dataMgr->SetCurrentOption(solution.feature, solution.option);
    }
  }
  return CCtrlWithCstHandler::OnSelEndOk(message);
}

// ---------------------------------------------------------------- entry list

LRESULT CListBox_MarginsEntry::Refresh(CMsgInfo* message) {
  const LRESULT result = CCtrlBase::Refresh(message);
  // TRUE erases the background too; the rows are drawn with a transparent one, so old text would
  // otherwise show through.
  if (m_window) InvalidateRect(m_window, nullptr, TRUE);
  return result;
}

std::u16string CListBox_MarginsEntry::RowText(const std::string& option) {
  std::u16string text;
  if (option == kMarginsOtherSize) {
    std::u16string dlls;
    if (!m_dataMgr->GetResourceDllName("String", dlls) || !m_dataMgr->LoadStringFromDlls(dlls, kOtherSizesStringId, text))
      text.clear();
    return text;
  }
  std::string paper;
  // An empty paper differs from "NotDefined", so it still goes to the attribute lookup below.
  if (FAILED(m_dataMgr->GetCurrentOption(option, paper))) paper.clear();
  if (paper != kMarginsNotDefined) {
    DWORD type = 0, size = 0;
    const void* data = nullptr;
    if (SUCCEEDED(m_dataMgr->GetOptionAttributeA("PaperSize", paper.c_str(), "DisplayNameBase", &type, &data, &size)))
      text = AnswerText(type, data, size);
    return text;
  }
  // kMarginsOtherSize serves as the feature name here, not as an option as above, so unused
  // entries share one text.
  if (!m_dataMgr->GetOptionDisplayName(kMarginsOtherSize, kMarginsNotDefined, text)) text.clear();
  return text;
}

void CListBox_MarginsEntry::DrawItemText(DRAWITEMSTRUCT* item) {
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  const std::u16string text = RowText(GetDspInfo()->GetOptionName(OptionOfRow(item)));
  RECT rect = item->rcItem;
  // Measured from the window's left edge, not from the item's: a 16 pixel icon puts the text at
  // 17.
  rect.left = GetSystemMetrics(SM_CXSMICON) + 1;
  // DT_VCENTER takes effect only together with DT_SINGLELINE.
  DrawTextW(item->hDC, text.c_str(), -1, &rect, DT_VCENTER | DT_SINGLELINE);
  // SetBkMode returns 0 on failure, and then there is no earlier mode to restore.
  if (oldMode != 0) SetBkMode(item->hDC, oldMode);
}

}  // namespace sheetui
