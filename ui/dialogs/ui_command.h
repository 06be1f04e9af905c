// CUICommand: one user-level action on the settings (open a dialog whose
// changes can be undone as a whole, put a page's features back to their
// defaults, show a message once the page is visible). Controls run the
// commands they make at once; a page keeps commands in its queue and runs
// them, in the order they were queued, when it gets WM_APP+2.
#pragma once

#include "compat/win_types.h"

namespace sheetui {

class CUICommand {
 public:
  CUICommand() = default;
  CUICommand(const CUICommand&) = delete;
  CUICommand& operator=(const CUICommand&) = delete;
  virtual ~CUICommand() = default;

  // Carries the action out; what it answers is the command's own (a
  // dialog's end code, a message box's button).
  virtual INT_PTR Execute() = 0;
};

}  // namespace sheetui
