// Feature controls of the watermark settings.
//
//   CButton_NewWM                 the button that opens the watermark
//                                 editor for a new watermark. Unlike the
//                                 other action buttons it follows the
//                                 user's permission as every control does:
//                                 without the permission to change settings
//                                 it is disabled, so no watermark can be
//                                 created. It holds the process-wide
//                                 watermark list (not owned).
//   CButton_OpenSealmarkSettings  the button of the watermark and form tab
//                                 that opens the security-marking settings.
//                                 It owns the security-marking handler the
//                                 control factory made for it (none when it
//                                 could not be made) and deletes it with
//                                 itself. It is hidden whenever the
//                                 handler (or its absence) tells that the
//                                 interaction is not enabled, whatever
//                                 state it is handed; a click opens the
//                                 handler's settings.
#pragma once

#include <memory>
#include <string>

#include "ui/dialogs/button.h"

namespace Kppf {
class CWaterMarkList;
}  // namespace Kppf

namespace sheetui {

class CVlkHandler;

class CButton_NewWM : public CButton {
 public:
  // `watermarks` (may be null) is not owned.
  CButton_NewWM(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                const std::string& page, Kppf::CWaterMarkList* watermarks = nullptr)
      : CButton(owner, dataMgr, dialog, name, page), m_watermarks(watermarks) {}

  // The control base's rule (CCtrlBase::AdjustStateForDataType), not the
  // button's, which keeps the state of action buttons.
  int32_t AdjustStateForDataType(int32_t state) override;
  // Below the list's largest total: "IsNewWatermark" "True" and the
  // button's action (the editor). At it: message 29 with the largest
  // number of user watermarks, 1 (ui/paper/watermark_buttons.cpp).
  LRESULT OnCommand(CMsgInfo& message) override;

  Kppf::CWaterMarkList* GetWatermarkList() const { return m_watermarks; }

 private:
  Kppf::CWaterMarkList* m_watermarks;
};

class CButton_OpenSealmarkSettings : public CButton {
 public:
  // `handler` (may be null) becomes the button's own.
  CButton_OpenSealmarkSettings(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                               const std::string& name, const std::string& page,
                               std::unique_ptr<CVlkHandler> handler);
  // The handler goes first, then the button.
  ~CButton_OpenSealmarkSettings() override;

  // Hidden (7) unless the handler's interaction is enabled, then the
  // control base's state.
  void SetState(int32_t state, HWND window) override;
  // The handler's settings; the page refresh posted when they answer 1. 1.
  LRESULT OnCommand(CMsgInfo& message) override;
  // The title with string 4 after it.
  std::u16string LoadTitleText() override;

  CVlkHandler* GetVlkHandler() const { return m_vlkHandler.get(); }

 private:
  std::unique_ptr<CVlkHandler> m_vlkHandler;
};

}  // namespace sheetui
