/*
 * Gives two buttons their own state, title and click behaviour on top of the shared control base.
 * The settings button asks its handler both when a state is set and when it is clicked, and both
 * paths accept a missing handler.
 */
#include "ui/controls/watermark_controls.h"

#include <utility>

#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/docevents/vlk_handler.h"
#include "ui/entry/pending_dialog_services.h"

namespace sheetui {

namespace {
// The string module's string that follows the button's title.
constexpr UINT kSealmarkTitleSuffix = 4;
}  // namespace

int32_t CButton_NewWM::AdjustStateForDataType(int32_t state) { return CCtrlBase::AdjustStateForDataType(state); }

CButton_OpenSealmarkSettings::CButton_OpenSealmarkSettings(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                           HWND dialog, const std::string& name,
                                                           const std::string& page,
                                                           std::unique_ptr<CVlkHandler> handler)
    : CButton(owner, dataMgr, dialog, name, page), m_vlkHandler(std::move(handler)) {}

// Defined here because the header only forward-declares CVlkHandler, and unique_ptr needs the
// complete type to delete it.
CButton_OpenSealmarkSettings::~CButton_OpenSealmarkSettings() { m_vlkHandler.reset(); }

void CButton_OpenSealmarkSettings::SetState(int32_t state, HWND window) {
  if (state != kDspStateHidden && !(m_vlkHandler && m_vlkHandler->IsInteractionEnabled())) state = kDspStateHidden;
  CCtrlBase::SetState(state, window);
}

std::u16string CButton_OpenSealmarkSettings::LoadTitleText() {
  // Has to precede the base call, which loads the title using this id.
  SetStringID(kSealmarkTitleSuffix);
  return CCtrlBase::LoadTitleText();
}

LRESULT CButton_OpenSealmarkSettings::OnCommand(CMsgInfo& message) {
  if (m_vlkHandler && m_vlkHandler->OpenSettings() == 1) message.PostRefresh();
  return 1;
}

}  // namespace sheetui
