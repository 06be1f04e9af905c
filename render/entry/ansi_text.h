// Conversions between wide (UTF-16) text and narrow text of a code page,
// into blocks of the global heap. Every block handed out comes from
// GlobalAlloc (zero-filled) and is the caller's to free with GlobalFree.
//
// The code page: a page that is not 0 and that the system knows is used as
// passed; anything else (0, the pseudo pages, an unknown number) means the
// system's ANSI code page.
#pragma once

#include "compat/codepage.h"
#include "compat/win_types.h"

namespace render {

// The code page a conversion of this file uses for `codePage`.
UINT ResolveCodePage(UINT codePage);

// The NUL-terminated `wide` as a new NUL-terminated narrow text. Null for a
// null text, when the conversion fails or when memory runs out.
CHAR* WideToAnsiAlloc(const WCHAR* wide, UINT codePage = CP_ACP);

// The NUL-terminated `ansi` as a new NUL-terminated wide text: a lead byte of
// a double-byte character set and its trail byte become one character. Null
// for a null text, when the conversion fails or when memory runs out.
WCHAR* AnsiToWideAlloc(const CHAR* ansi, UINT codePage = CP_ACP);

// The NUL-terminated `ansi` converted into `buffer` of `size` characters; a
// size of 0 or less means a buffer of the text's length plus one (the
// caller's promise: a wide text never needs more characters than its narrow
// text has bytes). A text that does not fit is cut; buffer[size - 1] is
// always a NUL. Returns the characters written before the NUL; 0, with
// nothing written, for a null text or buffer.
int AnsiToWideBuffer(const CHAR* ansi, WCHAR* buffer, int size, UINT codePage = CP_ACP);

}  // namespace render
