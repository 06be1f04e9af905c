// CMenuItems_SPPaper: the paper menu entries of the special pages' paper
// menus (size, colour and type of a cover, an insert or an exception), one
// item per option of the entry's paper feature. A menu entry is made when
// its menu opens and deleted when it closes; each time it is built it
// binds a display information of its own afresh, so that it lists the
// options as the settings are now, also when the job's list of special
// pages changed meanwhile (several selected inserts or exceptions edited
// at once, or one): while several are edited the list starts with a
// no-change entry and a separator after it.
//
// A pick selects its option through the constraint engine, turns both
// inserters ("SPTray8Inserter", "SPTray8Inserter2nd") "Off", and, with
// "CoverOptions" "Both", copies the cover's paper set it changed to the
// other cover's (size, type, colour, inserter, advanced selection): a front
// cover entry ("MI_CoverPaper...") to the back cover, a back cover entry
// ("MI_BackCoverPaper...") to the front.
#pragma once

#include <memory>

#include "ui/dialogs/menu_entry.h"

namespace sheetui {

class CDspInfo;

class CMenuItems_SPPaper : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;
  using CMenuItems::OnCommand;

  // BindDspInfo, then BuildItems.
  void Update() override;
  // An id of the entry (lowered by one past the first while several are
  // edited: the separator after the no-change entry takes an id) selects
  // its option; then the inserters and the other cover follow (see the
  // file note), and the display information reads the model again. True;
  // other ids false.
  bool OnCommand(UINT id) override;
  // HasSeparatorAfter.
  bool NeedsSeparatorAfter(uint32_t index) override;
  // True for the no-change entry.
  virtual bool HasSeparatorAfter(uint32_t index);
  // A new display information for the entry's feature
  // (CreatePaperDspInfo) takes the place of the one it held; its changes
  // are collected (which binds it to the feature and reads its options and
  // state) and it reads the current option from the model. Without one
  // (memory ran out) the entry holds none and builds no item.
  virtual void BindDspInfo();
  // True while several selected inserts or exceptions of the job's special
  // pages are edited together.
  virtual bool IsEditingSeveral();

 protected:
  // The display information for the entry's feature, not yet bound; null
  // when memory runs out. `several`: IsEditingSeveral, which gives a
  // CDspInfo_NoChange (the no-change entry first), else a CDspInfo_SPPaper.
  virtual std::unique_ptr<CDspInfo> CreatePaperDspInfo(bool several);
};

}  // namespace sheetui
