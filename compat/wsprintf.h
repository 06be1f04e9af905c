// wsprintfW and wvsprintfW: the window library's small formatter, with its
// own rules rather than the C library's.
//
// A conversion is "%" [flags] [width] ["." precision] [size] type:
//   flags      "-" left-aligns in the width (spaces on the right), "0" pads
//              a number with zeros after its sign or "0x" (not with "-"),
//              "#" puts "0x"/"0X" before a non-zero x/X number; in any
//              order, repeated at will
//   width      decimal digits: the least units the conversion takes, padded
//              with spaces on the left (or as the flags say)
//   precision  decimal digits after ".": for a string the most units taken
//              from it, for a number the least digits (zeros in front)
//   size       "h" 16-bit number or narrow string/character, "l" 32-bit
//              number (LONG and ULONG are 32-bit here) or wide
//              string/character, "w" wide string/character, "I64" 64-bit
//              number
//   type       "s" wide string (LPCWSTR), "S" narrow string (LPCSTR, in the
//              ANSI code page), "c" wide character, "C" narrow character
//              ("h" makes either narrow, "l" and "w" wide); "d" "i" signed,
//              "u" unsigned, "x" "X" hexadecimal in lower or upper case, all
//              32-bit unless the size says otherwise; a null string
//              pointer is written "(null)"
// Any other type character, "%" among them, is written as it stands (the
// "%" and what came between are dropped, and no argument is taken): "%%" is
// "%". A "%" at the very end of the format writes nothing. There is no
// floating point, no "*" width, no "+" or " " flag and no "%n".
// Arguments are read in order from the variable arguments or the va_list,
// each as the type says (characters and 16-bit numbers as the int they are
// promoted to).
#pragma once

#include <cstdarg>

#include "compat/win_types.h"

// The most units wsprintfW and wvsprintfW write, the NUL included.
constexpr int kWsprintfLimit = 1024;

extern "C" {
// Formats `format` into `buffer`: at most kWsprintfLimit - 1 units, the
// rest cut off, and a NUL. Returns the units written without the NUL. A null
// buffer writes nothing and gives 0; a null format gives an empty text.
KP_API int wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list arguments);
KP_API int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
}
