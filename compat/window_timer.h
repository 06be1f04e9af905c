// Timers of the headless window manager, on the System's clock (virtual in
// tests: time moves only when the test moves it).
//
// A timer falls due `elapse` milliseconds after it was set and again that
// long after each WM_TIMER it gave. It gives nothing by itself: when its
// thread's queue is asked for a message (PeekMessageW, GetMessageW,
// compat::testing::PumpMessages) while nothing posted passes the filter,
// a due timer answers WM_TIMER {window, WM_TIMER, id, procedure}. A timer
// that stayed due for several periods gives one WM_TIMER, not one per
// period. Timers belong to the thread that set them; a window's timers go
// with the window.
#pragma once

#include "compat/window_message.h"

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Periods are clamped to this range (ms).
constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

extern "C" {
// With a window: sets (or, for an id the window already uses, resets) the
// window's timer `id` and answers `id` (1 for id 0, whose timer keeps the
// id 0). Without a window: sets a timer of the calling thread and answers
// its new id, unless `id` names a timer of this thread without window,
// which is reset. 0 with ERROR_INVALID_WINDOW_HANDLE for a handle that
// names no window. WM_TIMER carries `procedure` in lParam; DispatchMessageW
// then calls it in place of the window procedure.
KP_API UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
// Removes the timer; FALSE when there is none of that window and id (a
// thread timer: of the calling thread).
KP_API BOOL KillTimer(HWND window, UINT_PTR id);
}
