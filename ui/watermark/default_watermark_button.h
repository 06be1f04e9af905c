// CButton_DefaultWatermark: the Defaults button of the watermark editor.
// Editing a copy of a predefined watermark, it brings back the predefined
// values and keeps the name typed; otherwise the editor's values go back to
// their defaults and the name becomes the default text (string 21091, the
// same as the text, not the default name a new watermark starts with).
// Either way the preview takes the job's paper and orientation again.
#pragma once

#include <string>

#include "ui/dialogs/button.h"

namespace Kppf {
class CWaterMarkList;
}  // namespace Kppf

namespace sheetui {

class CButton_DefaultWatermark : public CButton {
 public:
  // `watermarks` (may be null: the button then does nothing) is not owned.
  CButton_DefaultWatermark(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                           const std::string& page, Kppf::CWaterMarkList* watermarks)
      : CButton(owner, dataMgr, dialog, name, page), m_watermarks(watermarks) {}

  void OnDefault() override;

  Kppf::CWaterMarkList* GetWatermarkList() const { return m_watermarks; }

 private:
  Kppf::CWaterMarkList* m_watermarks;
};

}  // namespace sheetui
