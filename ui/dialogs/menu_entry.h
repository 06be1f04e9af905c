// CMenuEntry and CMenu: what the controls need of the pop-up menus. A
// control asks the control factory for the menu of a name (CreateMenu) and,
// when the answer is a CMenu, opens it below a window. The factory answers
// no menu for any name until the menu classes are registered with it.
#pragma once

#include "compat/windows.h"

namespace sheetui {

class CMenuEntry {
 public:
  CMenuEntry() = default;
  CMenuEntry(const CMenuEntry&) = delete;
  CMenuEntry& operator=(const CMenuEntry&) = delete;
  virtual ~CMenuEntry() = default;
};

class CMenu : public CMenuEntry {
 public:
  // Shows the menu under `window`'s bottom left corner and carries out the
  // user's choice; answers once the menu is closed.
  virtual void OpenBelow(HWND window) = 0;
};

}  // namespace sheetui
