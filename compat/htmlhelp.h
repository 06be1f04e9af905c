// HTML Help without a viewer: HtmlHelpW records every call in the current
// System's help desk (compat/testing/html_help.h) and keeps one hidden
// headless window that stands for the viewer while a topic is "shown".
#pragma once

#include "compat/win_types.h"

// Commands.
constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
constexpr UINT HH_HELP_FINDER = 0x0000;
constexpr UINT HH_DISPLAY_TOC = 0x0001;
constexpr UINT HH_DISPLAY_INDEX = 0x0002;
constexpr UINT HH_DISPLAY_SEARCH = 0x0003;
constexpr UINT HH_GET_WIN_HANDLE = 0x0006;
constexpr UINT HH_HELP_CONTEXT = 0x000F;
constexpr UINT HH_CLOSE_ALL = 0x0012;

extern "C" {
// HH_DISPLAY_TOPIC, HH_DISPLAY_TOC, HH_DISPLAY_INDEX, HH_DISPLAY_SEARCH and
// HH_HELP_CONTEXT with a file that is not empty ("file.chm::topic.htm" or
// a file and a topic in `data`) open the viewer, a hidden top-level
// window titled by the file, made on first use, and answer it.
// HH_GET_WIN_HANDLE (`data` the window type's name, "main") answers the
// viewer while it is open, null otherwise. HH_CLOSE_ALL destroys it and
// answers null. Any other command answers null. Every call is recorded;
// while the desk says help is unavailable, every call answers null.
KP_API HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);
}
