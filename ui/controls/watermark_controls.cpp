#include "ui/controls/watermark_controls.h"

#include <utility>

#include "ui/docevents/vlk_handler.h"
#include "ui/entry/pending_dialog_services.h"

namespace sheetui {

int32_t CButton_NewWM::AdjustStateForDataType(int32_t state) { return CCtrlBase::AdjustStateForDataType(state); }

CButton_OpenSealmarkSettings::CButton_OpenSealmarkSettings(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                           HWND dialog, const std::string& name,
                                                           const std::string& page,
                                                           std::unique_ptr<CVlkHandler> handler)
    : CButton(owner, dataMgr, dialog, name, page), m_vlkHandler(std::move(handler)) {}

CButton_OpenSealmarkSettings::~CButton_OpenSealmarkSettings() { m_vlkHandler.reset(); }

}  // namespace sheetui
