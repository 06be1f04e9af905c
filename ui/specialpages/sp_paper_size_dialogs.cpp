/*
 * Puts a custom paper size into upright order when its dialog gets OK. Each dialog's OnOK hands
 * its own CustomSizeSet to CheckCustomSizeOnOK, which works on the stored options rather than on
 * the controls. Its answer tells the handler whether the controls have to be refreshed before the
 * base OK runs. The three handlers differ only in the set they pass.
 */
#include "ui/specialpages/sp_paper_size_dialogs.h"

#include <cstdint>
#include <string>
#include <utility>

#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"

namespace sheetui {

namespace {

constexpr CustomSizeSet kDocumentSize = {"CustomPageWidth", "CustomPageLength", nullptr, nullptr, true};
constexpr CustomSizeSet kFirstSet = {"SPCustomPageWidth", "SPCustomPageLength", "SPCustomPageWidth2nd",
                                     "SPCustomPageLength2nd", false};
// The mirror image of kFirstSet, so the copy for "Both" runs from the second set to the first.
constexpr CustomSizeSet kSecondSet = {"SPCustomPageWidth2nd", "SPCustomPageLength2nd", "SPCustomPageWidth",
                                      "SPCustomPageLength", false};

}  // namespace

bool CheckCustomSizeOnOK(Kppf::IDataMgr* dataMgr, HWND owner, const CustomSizeSet& set) {
  int32_t width = 0;
  int32_t length = 0;
  bool written = false;
  // If either value cannot be read, swap and copy are both skipped, but the custom size is still
  // selected below.
  const bool readable = SUCCEEDED(dataMgr->GetCurrentOptionInt(set.width, width)) &&
                        SUCCEEDED(dataMgr->GetCurrentOptionInt(set.length, length));
  // Strictly larger, so 2500 x 2500 passes silently while 3000 x 2000 becomes 2000 x 3000.
  if (readable && width > length) {
    std::u16string dlls;
    if (!dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
    Kppf::CCstMessage_87(dataMgr, dlls, owner).Show();
    dataMgr->SetCurrentOptionInt(set.width, length);
    dataMgr->SetCurrentOptionInt(set.length, width);
    // The locals have to follow the stored values, because the copy below writes them to the other
    // set.
    std::swap(width, length);
    written = true;
  }
  if (readable && set.otherWidth) {
    std::string covers;
    if (SUCCEEDED(dataMgr->GetCurrentOption("CoverOptions", covers)) && covers == "Both") {
      dataMgr->SetCurrentOptionInt(set.otherWidth, width);
      dataMgr->SetCurrentOptionInt(set.otherLength, length);
      written = true;
    }
  }
  // Does not count as written, since no width or length changed.
  if (set.selectsCustomSize) dataMgr->SetCurrentOption("PaperSize", "SpecifySize");
  return written;
}

LRESULT CDlgSpecifyPaperSize::OnOK(CMsgInfo& message) {
  if (CheckCustomSizeOnOK(GetDataMgr(), GetParentInfo(), kDocumentSize)) OnRefresh(message);
  return CDspDlg::OnOK(message);
}

LRESULT CDlgSPSpecifyPaperSize::OnOK(CMsgInfo& message) {
  if (CheckCustomSizeOnOK(GetDataMgr(), GetParentInfo(), kFirstSet)) OnRefresh(message);
  return CDspDlg::OnOK(message);
}

LRESULT CDlgSPSpecifyPaperSize2nd::OnOK(CMsgInfo& message) {
  if (CheckCustomSizeOnOK(GetDataMgr(), GetParentInfo(), kSecondSet)) OnRefresh(message);
  return CDspDlg::OnOK(message);
}

}  // namespace sheetui
