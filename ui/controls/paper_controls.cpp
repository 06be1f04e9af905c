/*
 * Fills the paper and finishing summary boxes with text built from the current settings, and names
 * the menu each box opens. On a refresh the edit box's own refresh runs first, then SummaryText
 * packs the data manager, the title callback and, for paper, a tray-state callback into a
 * SummaryContext for the text builder. The menu depends on a neighbouring button, so the box
 * offers no menu while that button is disabled.
 */
#include "ui/controls/paper_controls.h"

#include <stdexcept>
#include <utility>

#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/tabs/paper_summary.h"

namespace sheetui {

namespace {

constexpr char kTabSummary[] = "EDT_T003_PaperSummary";
constexpr char kSelectPaperButton[] = "BTN_T003_SelectPaper";
constexpr char kSelectPaperMenu[] = "MN_SelectPaper";
constexpr char kSelectFinishingButton[] = "BTN_T003_SelectFinishing";
constexpr char kSelectFinishingMenu[] = "MN_SelectFinishing";

// True when the layout's button `name` is enabled in `dialog` or cannot be
// found there.
bool IsButtonEnabledOrMissing(Kppf::IDataMgr* dataMgr, HWND dialog, const char* name) {
  std::u16string module;
  UINT id = 0;
  HWND button = nullptr;
  try {
    // A failed lookup, a null dialog and the exception caught below all leave `button` null, which
    // the return counts as enabled.
    if (dialog && dataMgr->GetResource(name, "Resource", module, id))
      button = GetDlgItem(dialog, static_cast<int>(id));
  } catch (const std::invalid_argument&) {
    // A layout without the button: it cannot be found.
  }
  return !button || IsWindowEnabled(button);
}

}  // namespace

CEditBox_PaperSummary::CEditBox_PaperSummary(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                             const std::string& name, std::unique_ptr<CDspInfo> trayInfo)
    : CEditBox_Summary(owner, dataMgr, dialog, name), m_trayInfo(std::move(trayInfo)) {}

CEditBox_PaperSummary::~CEditBox_PaperSummary() { m_trayInfo.reset(); }

std::string CEditBox_PaperSummary::GetMenuName() {
  if (m_name != kTabSummary) return {};
  if (IsButtonEnabledOrMissing(m_dataMgr, m_dialog, kSelectPaperButton)) return kSelectPaperMenu;
  return {};
}

LRESULT CEditBox_PaperSummary::Refresh(CMsgInfo* message) {
  // The call names CEditBox, so a Refresh that CEditBox_Summary may have is passed over.
  CEditBox::Refresh(message);
  const std::u16string text = SummaryText();
  if (HWND window = GetWindow()) SetWindowTextW(window, text.c_str());
  UpdateState();
  return 1;
}

std::u16string CEditBox_PaperSummary::SummaryText() {
  SummaryContext context;
  context.dataMgr = m_dataMgr;
  context.title = [this](const std::u16string& text) { return BuildTitleText(text); };
  if (m_trayInfo) {
    // Update comes before the text is built, because the callback reads the states from m_trayInfo
    // during the build. Without tray information trayState stays as SummaryContext initialises it.
    m_trayInfo->Update("InputBin");
    context.trayState = [this](uint32_t index) { return m_trayInfo->GetOptionState(index); };
  }
  return BuildPaperSummaryText(context);
}

CEditBox_FinishingSummary::~CEditBox_FinishingSummary() = default;

std::string CEditBox_FinishingSummary::GetMenuName() {
  if (IsButtonEnabledOrMissing(m_dataMgr, m_dialog, kSelectFinishingButton)) return kSelectFinishingMenu;
  return {};
}

LRESULT CEditBox_FinishingSummary::Refresh(CMsgInfo* message) {
  CEditBox::Refresh(message);
  const std::u16string text = SummaryText();
  if (HWND window = GetWindow()) SetWindowTextW(window, text.c_str());
  UpdateState();
  return 1;
}

std::u16string CEditBox_FinishingSummary::SummaryText() {
  SummaryContext context;
  context.dataMgr = m_dataMgr;
  context.title = [this](const std::u16string& text) { return BuildTitleText(text); };
  return BuildFinishingSummaryText(context);
}

}  // namespace sheetui
