// Automation texts and values: BSTR, the length-prefixed UTF-16 text that
// COM interfaces hand each other, and VARIANT, the tagged value of the XML
// DOM's typed arguments (compat/msxml.h).
//
// A BSTR points at its first character. The 32-bit byte length (not
// counting the terminator) sits in the four bytes before it, and a NUL
// character follows the last counted one; a BSTR may hold NULs of its own,
// which its length counts. A null BSTR is the empty text. The caller of a
// method that hands out a BSTR frees it with SysFreeString.
#pragma once

#include "compat/unknwn.h"
#include "compat/win_types.h"

using BSTR = WCHAR*;
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

// The boolean of automation: all bits set for true.
using VARIANT_BOOL = SHORT;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// VARIANT types the stand-in knows.
using VARTYPE = USHORT;
enum VARENUM : VARTYPE {
  VT_EMPTY = 0,     // no value
  VT_NULL = 1,      // a missing value (an attribute that is not there)
  VT_I2 = 2,        // iVal
  VT_I4 = 3,        // lVal
  VT_BSTR = 8,      // bstrVal, owned by the VARIANT
  VT_BOOL = 11,     // boolVal
  VT_UNKNOWN = 13,  // punkVal, one reference owned by the VARIANT
  VT_UI4 = 19,      // ulVal
  VT_INT = 22,      // intVal
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    SHORT iVal;
    ULONG ulVal;
    INT intVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    LONGLONG llVal;
  };
};
static_assert(sizeof(VARIANT) == 16);
using VARIANTARG = VARIANT;

extern "C" {
// A new BSTR holding `text` up to its NUL; null for a null `text` or when
// the memory is not there.
KP_API BSTR SysAllocString(const OLECHAR* text);
// A new BSTR of `length` characters: the first `length` characters of
// `text` (NULs included), or, for a null `text`, `length` characters the
// caller fills (the terminator after them is set). Null when the memory is
// not there or the byte length would not fit 32 bits.
KP_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// The characters a BSTR counts (0 for null).
KP_API UINT SysStringLen(BSTR text);
// Its byte length (0 for null).
KP_API UINT SysStringByteLen(BSTR text);
// Frees a BSTR of SysAllocString or SysAllocStringLen; null is ignored.
KP_API void SysFreeString(BSTR text);

// Makes `value` VT_EMPTY without looking at what it held.
KP_API void VariantInit(VARIANTARG* value);
// Frees what `value` owns (the BSTR of VT_BSTR, the reference of
// VT_UNKNOWN) and makes it VT_EMPTY. E_INVALIDARG for a null value or an
// unknown type (left as it was).
KP_API HRESULT VariantClear(VARIANTARG* value);
}
