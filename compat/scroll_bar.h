// Scroll bars and the list box's layout in the stand-in system.
#pragma once

#include "compat/win_types.h"

// ShowScrollBar's bars.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_BOTH = 3;

// The number of items per column of a list box: the stand-in's list boxes
// have one column, which holds every item.
constexpr UINT LB_GETLISTBOXINFO = 0x01B2;

extern "C" {
// The scroll bars a window shows: `bar` SB_HORZ, SB_VERT or SB_BOTH sets
// (`show`) or clears WS_HSCROLL and WS_VSCROLL; the stand-in draws no bar
// and scrolls nothing. FALSE with ERROR_INVALID_WINDOW_HANDLE for a handle
// that names no window, with ERROR_INVALID_PARAMETER for another bar.
KP_API BOOL ShowScrollBar(HWND window, int bar, BOOL show);
// LB_GETLISTBOXINFO of the list box: its items per column; 0 for a window
// that is no list box.
KP_API DWORD GetListBoxInfo(HWND listBox);
}
