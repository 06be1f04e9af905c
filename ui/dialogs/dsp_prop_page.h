// CDspPropPage: a page of a property sheet that the plug-in runs itself
// (CDspPropSheet), a "*PropPage:" layout item. It is a CDspTab in all but
// three things: it is not added to the common property sheet (the sheet
// describes it with FillPage); its refresh neither records the current
// display nor marks the sheet changed; and its apply only asks the controls
// (no security-marking check, no sheet callback).
#pragma once

#include <string>

#include "compat/prsht.h"
#include "ui/dialogs/dsp_tab.h"

namespace sheetui {

class CDspPropPage : public CDspTab {
 public:
  CDspPropPage(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission);

  // WM_APP+1: CDspBasic::HandleMessage alone (the controls refresh).
  LRESULT OnTabRefresh(CMsgInfo& message) override;
  // PSN_APPLY: TRUE with DWLP_MSGRESULT PSNRET_INVALID when CanClose
  // refuses; otherwise 0 (no error).
  LRESULT OnApply(CMsgInfo& message) override;

  // Describes the page for PropertySheetW: the record is cleared, then its
  // size, PSP_USETITLE, the instance of the item's dialog template (its
  // "Resource", found in the item's resource modules), the template's id,
  // DspPageProc, this object and the title. The title stays the page's: the
  // record is good while the page lives. True.
  virtual bool FillPage(PROPSHEETPAGEW& page);
};

}  // namespace sheetui
