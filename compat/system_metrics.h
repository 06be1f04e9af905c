// Fixed answers of the headless screen about the system's look: metrics,
// non-client fonts and colours. They are the platform's defaults at 96 dpi
// and do not follow the display's resolution, as a program that is not
// aware of it sees them; only the screen's size does (compat/testing/gdi.h).
#pragma once

#include "compat/win_types.h"
#include "compat/wingdi.h"

// GetSystemMetrics indexes.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CXFIXEDFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYFIXEDFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_CXMENUCHECK = 71;
constexpr int SM_CYMENUCHECK = 72;
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;
constexpr int SM_REMOTESESSION = 0x1000;

// SystemParametersInfoW actions.
constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
constexpr UINT SPI_GETWORKAREA = 0x0030;

struct NONCLIENTMETRICSW {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTW lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTW lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTW lfMenuFont;
  LOGFONTW lfStatusFont;
  LOGFONTW lfMessageFont;
  int iPaddedBorderWidth;
};

// GetSysColor indexes.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_DESKTOP = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;

extern "C" {
// SM_CXSCREEN, SM_CYSCREEN, SM_CXFULLSCREEN, SM_CYFULLSCREEN and the
// virtual screen: the display's size; SM_CXSMICON, SM_CYSMICON 16;
// SM_CXICON, SM_CYICON, SM_CXCURSOR, SM_CYCURSOR 32; SM_CXVSCROLL,
// SM_CYHSCROLL, SM_CYVSCROLL, SM_CXHSCROLL, SM_CYVTHUMB, SM_CXHTHUMB 17;
// SM_CXMENUCHECK, SM_CYMENUCHECK 15; SM_CYCAPTION 23; SM_CYMENU 20;
// borders 1, dialog frames 3, edges 2, double-click and drag areas 4;
// SM_MOUSEPRESENT and SM_CMONITORS 1; 0 for anything else.
KP_API int GetSystemMetrics(int index);
// SPI_GETNONCLIENTMETRICS: fills the NONCLIENTMETRICSW at `param` whose
// cbSize must be sizeof(NONCLIENTMETRICSW) (`uiParam` too, or 0): borders
// 1, scroll bars 17, captions 22 (36 wide), menus 19, padded border 4, and
// every font "Segoe UI", lfHeight -12, FW_NORMAL.
// SPI_GETWORKAREA: the screen as a RECT.
// FALSE with ERROR_INVALID_PARAMETER for a null `param` or a wrong size,
// ERROR_INVALID_SPI_VALUE for another action.
KP_API BOOL SystemParametersInfoW(UINT action, UINT uiParam, PVOID param, UINT winIni);
// The platform's default colours: COLOR_WINDOW white, COLOR_WINDOWTEXT
// black, COLOR_GRAYTEXT RGB(109, 109, 109), COLOR_HIGHLIGHT
// RGB(0, 120, 215), COLOR_HIGHLIGHTTEXT white, COLOR_BTNFACE
// RGB(240, 240, 240), and the others; 0 for an unknown index.
KP_API DWORD GetSysColor(int index);
// A stock brush of GetSysColor(index) (never deleted); null for an unknown
// index.
KP_API HBRUSH GetSysColorBrush(int index);
}
