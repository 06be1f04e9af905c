/*
 * Derives the paper menu's check marks from the current settings, which are read again each time
 * an item's state is asked for.
 */
#include "ui/tabs/paper_menu_actions.h"

#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

bool AreTransparencySeparatorsOn(Kppf::IDataMgr* dataMgr) {
  return IsCurrentOption(dataMgr, "SeparatorOptions", "Blank") || IsCurrentOption(dataMgr, "SeparatorOptions", "Printed");
}

bool AreMixedSizesOn(Kppf::IDataMgr* dataMgr) { return IsCurrentOption(dataMgr, "EnableMixSizePrint", "True"); }

bool AreSeparatorsOrCoversOn(Kppf::IDataMgr* dataMgr) {
  // One feature that is On settles the answer, so the ones after it are not read.
  for (const char* feature : {"AddFrontCover", "AddBackCover", "InsertSeparators"})
    if (IsCurrentOption(dataMgr, feature, "On")) return true;
  return false;
}

UINT CMenuAction_TransparencySeparators::GetItemState() {
  // The flag is ORed in so that the state bits of the base action survive.
  return CMenuAction::GetItemState() | (AreTransparencySeparatorsOn(m_dataMgr) ? MFS_CHECKED : 0);
}

UINT CMenuAction_MixedSizeSettings::GetItemState() {
  return CMenuAction::GetItemState() | (AreMixedSizesOn(m_dataMgr) ? MFS_CHECKED : 0);
}

UINT CMenuAction_SeparatorsCovers::GetItemState() {
  return CMenuAction::GetItemState() | (AreSeparatorsOrCoversOn(m_dataMgr) ? MFS_CHECKED : 0);
}

}  // namespace sheetui
