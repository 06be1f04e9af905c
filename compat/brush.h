// Pattern brushes of the headless GDI (compat/gdi.h).
#pragma once

#include "compat/win_types.h"

// A brush that tiles a copy of `bitmap` (the bitmap may be deleted after),
// its top-left pixel at the context's brush origin (SetBrushOrgEx). A
// one-bit pattern takes the text colour of the context it fills for black
// and its background colour for white. FillRect tiles it; the other fills
// take it for black. GetObjectW answers the style 3 (BS_PATTERN). Null with
// ERROR_INVALID_HANDLE for a handle that is no bitmap.
extern "C" {

KP_API HBRUSH CreatePatternBrush(HBITMAP bitmap);

}  // extern "C"
