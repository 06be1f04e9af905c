// The output-bin text of the tray and output tab (TXT_T016_OutputBin): at
// every refresh the output-bin constraint handler derives the bin that the
// finisher, the output method and the job type call for, and a bin that
// differs from the current "OutputBin" becomes the current one before the
// text shows it.
#pragma once

#include <memory>
#include <string>

#include "framework/constraints/cst_handler_output_bin.h"
#include "ui/dialogs/static_text.h"

namespace sheetui {

class CStaticText_OutputBin : public CStaticTextDescription {
 public:
  using CStaticTextDescription::CStaticTextDescription;
  ~CStaticText_OutputBin() override;

  // Makes the handler over the data manager's constraint side and
  // device-model manager when there is none, then the base Initialize.
  bool Initialize(CToolTip* toolTip) override;
  // The handler's solve; exactly one solution is set as the current
  // option (none, or more than one, change nothing); then the static
  // text's refresh.
  LRESULT Refresh(CMsgInfo* message) override;

  Kppf::CCstHandler_OutputBin* GetHandler() const { return m_handler.get(); }

 private:
  std::unique_ptr<Kppf::CCstHandler_OutputBin> m_handler;
};

}  // namespace sheetui
