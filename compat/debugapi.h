// Text for a debugger. There is none: the current System keeps every text
// it is sent (compat/testing/debug_output.h), and nothing else happens.
#pragma once

#include "compat/win_types.h"

extern "C" {
// Hands `text` to the debugger: System::Current().debugOutput() records it
// as it stands (line ends are the caller's). A null text is ignored.
KP_API void OutputDebugStringW(LPCWSTR text);
// The same for a text in the System's ANSI code page, recorded as UTF-16.
KP_API void OutputDebugStringA(LPCSTR text);
}
