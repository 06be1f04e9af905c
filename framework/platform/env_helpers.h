// Small questions about the machine, the host process and the device model,
// and the paper-size display texts and check sum, answered the same way for
// every caller. None of these functions keeps state, logs or throws (except
// where the shared description's build errors pass through, see
// FormatPaperSizeText); a failed read gives the negative answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "compat/windows.h"

namespace Kppf {

class CDeviceDescription_PlugIn;
class IResourceHandler;

// String resources of the paper-size texts: the metric and the inch
// template (%1 form name, %2 width, %3 height) and the decimal template
// (%1 whole part, %2 tenths, its first "." replaced by the separator).
constexpr UINT kPaperSizeMetricTemplateId = 50126;
constexpr UINT kPaperSizeInchTemplateId = 50127;
constexpr UINT kTenthsTemplateId = 50128;

// True when the user's country (LOCALE_ICOUNTRY of LOCALE_USER_DEFAULT, read
// as a decimal number) uses Letter paper: the codes 1 and 2, 50 to 54, 56 to
// 59, 500 to 592 and 594 to 599. False for every other code and when the
// code cannot be read.
bool IsLetterRegion();

// The first of "%TMP%\", "%TEMP%\" and "%windir%\" whose expansion for the
// user (no token, 260 characters) succeeds and differs from the template:
// true with that folder, ending in "\". False, `path` unchanged, when none
// expands.
bool GetUserTempFolder(std::u16string& path);

// The first argument of the process command line after its last "\": true
// with that name. False, `name` unchanged, when the command line cannot be
// split or the name is empty.
bool GetHostExecutableName(std::u16string& name);
// True when the host executable is "splwow64" or "splwow64.exe", ignoring
// the case of ASCII letters: the system's print proxy process.
bool IsRunningInSplwow64();

// "DefaultUserName" of HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon\" (KEY_READ): true
// with its text up to the first NUL when the value holds 1 to 256 bytes.
// False, `name` unchanged, when the key or value is missing or its size is
// outside that range.
bool GetWinlogonDefaultUserName(std::u16string& name);

// The model family of a description: the value of its first top-level
// "*ModelID:" node, decimal or "0x" hexadecimal (ParseIntAutoBase), with the
// low 4 bits cleared and cut to 16 bits (0x1234 gives 0x1230, 0x12345 gives
// 0x2340). 0 without a description or the node.
uint16_t GetModelFamilyId(CDeviceDescription_PlugIn* description);

// The display text of a paper size of `width` by `height` micrometres named
// `formName`, for the printer's shared description (CDXDSingleton) and its
// default string modules. A metric user (LOCALE_IMEASURE "0") gets template
// 50126 with whole millimetres (micrometres / 1000, shown without decimals);
// others template 50127 with tenths of an inch computed as
// ((micrometres / 100) * 1000 / 254 + 5) / 100, each division truncating, so
// A4 shows 8.2 by 11.6. The dimensions are written by FormatTenthsValue with
// `separator`. What formatting leaves is the answer: empty when the template
// is missing. Errors building the description pass through unchanged.
std::u16string FormatPaperSizeText(HANDLE printer, const std::u16string& formName, const std::u16string& separator,
                                   DWORD width, DWORD height);

// `value` in tenths as text: the whole part in decimal when the tenths are
// 0; otherwise string 50128 of `dllList` (through `handler`) with its first
// "." replaced by `separator`, formatted with %1 the whole part and %2 the
// tenths digit. Empty when that string is missing or does not format.
std::u16string FormatTenthsValue(IResourceHandler* handler, const std::u16string& dllList,
                                 const std::u16string& separator, DWORD value);

// CRC-16 over `count` bytes: the register starts at 0; each byte is
// bit-reversed and fed in as reg = T[reg >> 8] ^ (reg << 8) ^ reversed,
// T being the MSB-first table of the polynomial 0x1021; no final reflection
// or XOR. "123456789" gives 0xFE0A; no bytes (or null) give 0.
uint16_t ComputeCrc16(const BYTE* bytes, size_t count);

}  // namespace Kppf
