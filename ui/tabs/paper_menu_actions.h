// The action items of the paper tab's paper menu that show a check mark
// while what they open is in use: the transparency separators, the mixed
// sizes and the covers and separator sheets.
#pragma once

#include <string>

#include "compat/windows.h"
#include "ui/dialogs/menu_entry.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// The settings behind each item's check mark; a setting that cannot be
// read counts as off.
//   transparency separators  "SeparatorOptions" "Blank" or "Printed"
//   mixed sizes              "EnableMixSizePrint" "True"
//   covers and separators    any of "AddFrontCover", "AddBackCover",
//                            "InsertSeparators" "On"
bool AreTransparencySeparatorsOn(Kppf::IDataMgr* dataMgr);
bool AreMixedSizesOn(Kppf::IDataMgr* dataMgr);
bool AreSeparatorsOrCoversOn(Kppf::IDataMgr* dataMgr);

// The items' state is the action's with MFS_CHECKED added by the rule.
class CMenuAction_TransparencySeparators : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  UINT GetItemState() override;
};

class CMenuAction_MixedSizeSettings : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  UINT GetItemState() override;
};

class CMenuAction_SeparatorsCovers : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  UINT GetItemState() override;
};

}  // namespace sheetui
