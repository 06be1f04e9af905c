/*
 * Answers queries for metrics, parameters, colours and colour brushes from constants, going to the
 * current System's display just for the screen size and the brush objects. The display settings
 * are read again on each such call, so a new size shows in the next answer. GetSysColor and the
 * brushes read one colour table and so agree for a given index. The brushes come from the
 * display's Stock, which is handed MakeColorBrush to build them.
 */
#include "compat/system_metrics.h"

#include <cstring>

#include "compat/testing/gdi.h"
#include "compat/testing/system.h"

namespace {

using compat::GdiObject;

// One more than the highest index, COLOR_MENUBAR at 30. Rows are found by position, so the unused
// row 25 has to stay: without it COLOR_HOTLIGHT (26) would read the row after its own.
constexpr int kColorCount = 31;

// The platform's default colours, by index.
constexpr COLORREF kColors[kColorCount] = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 0, 0),        // COLOR_BACKGROUND
    RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
    RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
    RGB(240, 240, 240),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(100, 100, 100),  // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
    RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
    RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
    RGB(171, 171, 171),  // COLOR_APPWORKSPACE
    RGB(0, 120, 215),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240),  // COLOR_BTNFACE
    RGB(160, 160, 160),  // COLOR_BTNSHADOW
    RGB(109, 109, 109),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105),  // COLOR_3DDKSHADOW
    RGB(227, 227, 227),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(0, 0, 0),        // 25: unused
    RGB(0, 102, 204),    // COLOR_HOTLIGHT
    RGB(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(51, 153, 255),   // COLOR_MENUHILIGHT
    RGB(240, 240, 240),  // COLOR_MENUBAR
};

// Stock indexes of the system colour brushes, past those of GetStockObject.
constexpr int kColorBrushBase = 1000;

// `index` still carries kColorBrushBase: 1005 gives 1005 - 1000 = 5, white. The range is not
// checked here, as GetSysColorBrush has done it.
GdiObject MakeColorBrush(int index, const compat::DisplaySettings&) {
  GdiObject o;
  o.kind = GdiObject::Kind::Brush;
  o.color = kColors[index - kColorBrushBase];
  return o;
}

LOGFONTW NonClientFont() {
  LOGFONTW font{};
  // Negative means character height, not cell height: 12 pixels are 9 points at 96 dpi (9 * 96 /
  // 72).
  font.lfHeight = -12;
  font.lfWeight = 400;
  font.lfCharSet = 1;  // DEFAULT_CHARSET
  const char16_t face[] = u"Segoe UI";
  // Copies 18 bytes: eight characters and the terminator.
  std::memcpy(font.lfFaceName, face, sizeof face);
  return font;
}

}  // namespace

extern "C" {

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN: return compat::System::Current().display().settings().screenWidth;
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CYVIRTUALSCREEN: return compat::System::Current().display().settings().screenHeight;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 20;
    case SM_MOUSEPRESENT:
    case SM_CMONITORS: return 1;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 15;
    // SM_SWAPBUTTON and SM_REMOTESESSION end here too, so a 0 does not tell an unknown index from
    // a real answer.
    default: return 0;
  }
}

BOOL SystemParametersInfoW(UINT action, UINT uiParam, PVOID param, UINT) {
  switch (action) {
    case SPI_GETNONCLIENTMETRICS: {
      auto* metrics = static_cast<NONCLIENTMETRICSW*>(param);
      // The null test must come first, since the next one reads through the pointer. Nothing is
      // written until all three pass.
      if (!metrics || metrics->cbSize != sizeof(NONCLIENTMETRICSW) || (uiParam != 0 && uiParam != sizeof(NONCLIENTMETRICSW)))
        return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
      const LOGFONTW font = NonClientFont();
      *metrics = NONCLIENTMETRICSW{sizeof(NONCLIENTMETRICSW), 1, 17, 17, 36, 22, font, 22, 22, font, 19, 19,
                                   font,                      font, font, 4};
      return TRUE;
    }
    case SPI_GETWORKAREA: {
      auto* rect = static_cast<RECT*>(param);
      if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
      // Both sides come from one copy of the settings. `uiParam` is ignored for this action.
      const compat::DisplaySettings display = compat::System::Current().display().settings();
      *rect = RECT{0, 0, display.screenWidth, display.screenHeight};
      return TRUE;
    }
    default: return SetLastError(ERROR_INVALID_SPI_VALUE), FALSE;
  }
}

// An unknown index looks like black here; GetSysColorBrush tells them apart with null.
DWORD GetSysColor(int index) { return index >= 0 && index < kColorCount ? kColors[index] : 0; }

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= kColorCount) return nullptr;
  // The offset keeps colour 5 (key 1005) clear of GetStockObject's own index 5.
  return static_cast<HBRUSH>(compat::System::Current().display().Stock(kColorBrushBase + index, &MakeColorBrush));
}

}  // extern "C"
