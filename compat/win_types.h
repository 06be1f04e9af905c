// Base types of the platform interfaces, with the sizes the platform gives
// them whatever the host's `long` or `wchar_t` is: wide text is UTF-16
// (char16_t), LONG and DWORD are 32-bit.
#pragma once

#include <cstddef>
#include <cstdint>

// Keeps the symbol exported from a shared library even when the build hides symbols by default.
#define KP_API __attribute__((visibility("default")))
// Marks a function whose parameter number `formatIndex` (counted from 1,
// the object of a member function being 1) is a printf format for the
// arguments from number `firstArgument` on (0 for a va_list): the compiler
// checks the calls, as the platform's code analysis does for a
// _Printf_format_string_ parameter.
#define KP_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using DWORD64 = uint64_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using INT = int32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using BOOL = int32_t;
using BOOLEAN = uint8_t;
using FLOAT = float;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using HRESULT = int32_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using SIZE_T = size_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = WORD;
using LCID = DWORD;
using LANGID = WORD;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using PBYTE = BYTE*;
using LPBYTE = BYTE*;
using PWORD = WORD*;
using PDWORD = DWORD*;
using LPDWORD = DWORD*;
using PLONG = LONG*;
using LPLONG = LONG*;
using PULONG = ULONG*;
using LPBOOL = BOOL*;
using LPSTR = CHAR*;
using LPCSTR = const CHAR*;
using PSTR = CHAR*;
using PCSTR = const CHAR*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;

#ifndef TRUE
// TRUE is only one of the values that count as true. A BOOL may hold any nonzero number, so test
// it against FALSE or directly, not with == TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
// The 260 characters include the terminating NUL, which leaves 259 for the path.
#define MAX_PATH 260
#endif

// Stops the build at once on a host where text buffers would not match UTF-16 data; `wchar_t`
// would fail this on hosts where it has 4 bytes.
static_assert(sizeof(WCHAR) == 2, "wide text is UTF-16");
static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4, "LONG and DWORD are 32-bit");

// Handles: distinct pointer types, so an HKEY cannot be passed as an HWND.
using HANDLE = void*;
using LPHANDLE = HANDLE*;
// KP_DECLARE_HANDLE(HKEY) yields a struct HKEY__ and the alias HKEY for a pointer to it. The
// struct exists only to make the pointer type unique. Each such handle converts to HANDLE, a void
// pointer, without a cast, but not back.
#define KP_DECLARE_HANDLE(name) \
  struct name##__ {             \
    int unused;                 \
  };                            \
  using name = name##__*
KP_DECLARE_HANDLE(HKEY);
KP_DECLARE_HANDLE(HWND);
KP_DECLARE_HANDLE(HDC);
// HMODULE below is an alias of this type, so the two mix freely and cannot be told apart by
// overloads; the same holds for HCURSOR and HICON.
KP_DECLARE_HANDLE(HINSTANCE);
KP_DECLARE_HANDLE(HRSRC);
KP_DECLARE_HANDLE(HBITMAP);
KP_DECLARE_HANDLE(HBRUSH);
KP_DECLARE_HANDLE(HPEN);
KP_DECLARE_HANDLE(HFONT);
KP_DECLARE_HANDLE(HICON);
KP_DECLARE_HANDLE(HMENU);
KP_DECLARE_HANDLE(HPALETTE);
KP_DECLARE_HANDLE(HRGN);
KP_DECLARE_HANDLE(HMONITOR);
#undef KP_DECLARE_HANDLE
using HMODULE = HINSTANCE;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HCURSOR = HICON;
using HGDIOBJ = void*;
using PHKEY = HKEY*;
using FARPROC = intptr_t (*)();

// This is the all-ones pointer, not null, so a null check does not catch it. It is a macro because
// a reinterpret_cast to a pointer is not allowed in a constant expression.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// HRESULTs.
constexpr HRESULT S_OK = 0;
// A success code: SUCCEEDED(S_FALSE) is true, while a comparison with S_OK fails. Choose the test
// by whether this answer must be told apart.
constexpr HRESULT S_FALSE = 1;
// The literal does not fit a signed 32-bit number; the cast keeps its bits and makes it negative
// (-2147467263 here), which is what FAILED tests.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
// This and the next three are Win32 codes in HRESULT form: 5, 6, 14 and 87, the same values that
// HRESULT_FROM_WIN32 produces.
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

// Only the sign decides, so every value from 0 up is a success, not just S_OK.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// Keeps the low 16 bits and marks them as a Win32 failure: 122 becomes 0x8007007A. Zero is handled
// apart because ERROR_SUCCESS would otherwise turn into the failure 0x80070000. Do not pass a
// value that is already an HRESULT: E_FAIL would come out as 0x80074005.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD e) {
  return e == 0 ? 0 : static_cast<HRESULT>((e & 0xFFFFu) | 0x80070000u);
}

// The time-out of a wait without limit.
constexpr DWORD INFINITE = 0xFFFFFFFFu;

// Win32 error codes.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD NO_ERROR = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr DWORD ERROR_INVALID_DATA = 13;
// Not the same as ERROR_NOT_ENOUGH_MEMORY (8). Only this one converts to E_OUTOFMEMORY, so code
// that looks for memory failures has to consider both.
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_NOT_READY = 21;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_PRINT_CANCELLED = 63;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BROKEN_PIPE = 109;
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_BUSY = 170;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
constexpr DWORD ERROR_ENVVAR_NOT_FOUND = 203;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_NO_DATA = 232;
constexpr DWORD ERROR_MORE_DATA = 234;
// A wait's result that shares the number range of the error codes; ERROR_TIMEOUT (1460) is a
// different value, and testing for one misses the other.
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;
// From here on the codes are not in ascending order, so search the whole list for a value before
// adding one.
constexpr DWORD ERROR_OPERATION_ABORTED = 995;
constexpr DWORD ERROR_IO_PENDING = 997;
constexpr DWORD ERROR_NOACCESS = 998;
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_BADKEY = 1010;
constexpr DWORD ERROR_KEY_DELETED = 1018;
constexpr DWORD ERROR_CANTOPEN = 1011;
constexpr DWORD ERROR_CANTREAD = 1012;
constexpr DWORD ERROR_CANTWRITE = 1013;
constexpr DWORD ERROR_REGISTRY_CORRUPT = 1015;
constexpr DWORD ERROR_DATATYPE_MISMATCH = 1629;
constexpr DWORD ERROR_UNSUPPORTED_TYPE = 1630;
constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;
constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
// The neighbours tell what the lookup missed: the data (1812), the type (1813) or the name (1814).
// A module without any version resource gives the type code.
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_PRINTER_ALREADY_EXISTS = 1802;
constexpr DWORD ERROR_INVALID_PRINTER_COMMAND = 1803;
constexpr DWORD ERROR_INVALID_ENVIRONMENT = 1805;
constexpr DWORD ERROR_INVALID_PRINTER_STATE = 1906;
constexpr DWORD ERROR_PRINTER_DRIVER_IN_USE = 3001;
constexpr DWORD ERROR_INVALID_PRINT_MONITOR = 3007;
constexpr DWORD ERROR_UNKNOWN_PRINTER_DRIVER = 1797;
constexpr DWORD ERROR_INVALID_LEVEL = 124;
constexpr DWORD ERROR_TIMEOUT = 1460;
constexpr DWORD ERROR_UNKNOWN_PORT = 1796;
constexpr DWORD ERROR_INVALID_FORM_NAME = 1902;
constexpr DWORD ERROR_INVALID_FORM_SIZE = 1903;
constexpr DWORD ERROR_PRINTER_NOT_FOUND = 3012;
constexpr DWORD ERROR_BAD_ARGUMENTS = 160;
constexpr DWORD ERROR_OLD_WIN_VERSION = 1150;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr DWORD ERROR_INVALID_CURSOR_HANDLE = 1402;
constexpr DWORD ERROR_INVALID_INDEX = 1413;
constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;
constexpr DWORD ERROR_INVALID_SPI_VALUE = 1439;

// Access masks: the standard rights shared by every kind of object.
using ACCESS_MASK = DWORD;
// The five rights down to SYNCHRONIZE are single bits, 16 to 20, and can be combined with OR.
constexpr DWORD DELETE = 0x00010000u;
constexpr DWORD READ_CONTROL = 0x00020000u;
constexpr DWORD WRITE_DAC = 0x00040000u;
constexpr DWORD WRITE_OWNER = 0x00080000u;
constexpr DWORD SYNCHRONIZE = 0x00100000u;
// The union of DELETE, READ_CONTROL, WRITE_DAC and WRITE_OWNER. SYNCHRONIZE is missing from it and
// present in STANDARD_RIGHTS_ALL.
constexpr DWORD STANDARD_RIGHTS_REQUIRED = 0x000F0000u;
// Read, write and execute are all the same bit here, so these constants alone cannot tell one kind
// of access from another.
constexpr DWORD STANDARD_RIGHTS_READ = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_WRITE = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_EXECUTE = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_ALL = 0x001F0000u;
constexpr DWORD MAXIMUM_ALLOWED = 0x02000000u;
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD GENERIC_EXECUTE = 0x20000000u;
// A bit of its own, not the union of the three above: a mask with GENERIC_ALL does not test
// positive for GENERIC_READ.
constexpr DWORD GENERIC_ALL = 0x10000000u;

// GUIDs.
struct GUID {
  // The first three fields are numbers, so their byte order in memory follows the host; Data4 is
  // plain bytes in written order.
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
using UUID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;
// Compares field by field, cheapest first. It is inline because the header is included by many
// sources and would otherwise define it more than once.
inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
// IID, CLSID and GUID are one type, so the three names behave alike and the compiler does not
// notice an IID passed where a CLSID is meant.
inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }
inline bool IsEqualIID(const GUID& a, const GUID& b) { return a == b; }
inline bool IsEqualCLSID(const GUID& a, const GUID& b) { return a == b; }

// Geometry.
struct POINT {
  LONG x, y;
};
// Same layout as POINT but a separate type, so one must be copied to the other field by field.
// SIZEL, by contrast, is just another name for SIZE.
struct POINTL {
  LONG x, y;
};
struct SIZE {
  LONG cx, cy;
};
using SIZEL = SIZE;
struct RECT {
  LONG left, top, right, bottom;
};
struct RECTL {
  LONG left, top, right, bottom;
};
using LPRECT = RECT*;
using PRECTL = RECTL*;
// Four, two and two 32-bit fields without padding. With an 8-byte LONG the sizes would double and
// any binary data laid out with these types would no longer match.
static_assert(sizeof(RECTL) == 16 && sizeof(SIZEL) == 8 && sizeof(POINTL) == 8);

// Time.
struct SYSTEMTIME {
  // The weekday stands between month and day, so a brace initialiser that lists year, month, day
  // puts the day into wDayOfWeek.
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);
using LPSYSTEMTIME = SYSTEMTIME*;
// Two DWORDs need only 4-byte alignment, so do not cast its address to a 64-bit integer pointer;
// join the halves through ULARGE_INTEGER or by shifting.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;
static_assert(sizeof(FILETIME) == 8);

// LowPart comes first, which matches QuadPart on a little-endian host: 0x100000002 reads as
// LowPart 2, HighPart 1. HighPart carries the sign, so -1 gives 0xFFFFFFFF and -1.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};

struct SECURITY_ATTRIBUTES {
  // Holds the structure's size in bytes. Use sizeof rather than a sum of the fields: with 8-byte
  // pointers padding brings it to 24.
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return static_cast<WORD>(lo | (hi << 8)); }
// The parameter is pointer-sized so that a WPARAM or LPARAM passes whole. The result is unsigned:
// a coordinate of -1 comes back as 0xFFFF and needs a cast to SHORT.
constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
// Takes bits 16 to 31, not the top of a 64-bit value: HIWORD(0x12345678) is 0x1234.
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFF); }
// Takes bits 8 to 15 only: HIBYTE(0x12345678) is 0x56.
constexpr BYTE HIBYTE(DWORD_PTR v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// The high word is widened before the shift, since a WORD promotes to int and 0x8000 << 16 does
// not fit one. MAKELONG(0x5678, 0x1234) is 0x12345678.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }

// Last error: one per thread.
extern "C" {
// Read it directly after the call that failed, since any later platform call may overwrite it.
KP_API DWORD GetLastError();
// A successful call need not reset the value, so set 0 first where a leftover code could be
// mistaken for a new one.
KP_API void SetLastError(DWORD error);
}
