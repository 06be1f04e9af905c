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

}  // namespace

CEditBox_PaperSummary::CEditBox_PaperSummary(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                             const std::string& name, std::unique_ptr<CDspInfo> trayInfo)
    : CEditBox_Summary(owner, dataMgr, dialog, name), m_trayInfo(std::move(trayInfo)) {}

CEditBox_PaperSummary::~CEditBox_PaperSummary() { m_trayInfo.reset(); }

std::string CEditBox_PaperSummary::GetMenuName() {
  if (m_name != kTabSummary) return {};
  std::u16string module;
  UINT id = 0;
  HWND button = nullptr;
  try {
    if (m_dialog && m_dataMgr->GetResource(kSelectPaperButton, "Resource", module, id))
      button = GetDlgItem(m_dialog, static_cast<int>(id));
  } catch (const std::invalid_argument&) {
    // A layout without the button: it cannot be found.
  }
  if (!button || IsWindowEnabled(button)) return kSelectPaperMenu;
  return {};
}

LRESULT CEditBox_PaperSummary::Refresh(CMsgInfo* message) {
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
    m_trayInfo->Update("InputBin");
    context.trayState = [this](uint32_t index) { return m_trayInfo->GetOptionState(index); };
  }
  return BuildPaperSummaryText(context);
}

}  // namespace sheetui
