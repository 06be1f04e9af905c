// What tests read from the controls (compat/controls.h) that no message of
// the platform answers.
#pragma once

#include "compat/win_types.h"

namespace compat::testing {

// The brush the parent answered to the last WM_CTLCOLOR* message the
// control sent when it was painted (a static text, an edit, a button, a
// list box); null before it was painted and for a window that is no
// control.
KP_API HBRUSH AnsweredBrush(HWND control);

}  // namespace compat::testing
