// The shell's document and program start in the stand-in system:
// ShellExecuteW starts nothing. It records the call in the current System's
// process desk (compat/testing/process.h) and answers the desk's scripted
// value.
#pragma once

#include "compat/win_types.h"
#include "compat/window_state.h"

// Error answers of ShellExecuteW (32 or less is a failure).
constexpr INT_PTR SE_ERR_FNF = 2;
constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;

extern "C" {
// Records the window, the verb (null: the default), the file, the
// parameters, the directory and the show command; answers the desk's
// scripted result as the instance handle (42, success, unless a test sets
// another).
KP_API HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd);
}
