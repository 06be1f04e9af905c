/*
 * Answers questions about the environment, such as locale, temporary folder, host program and
 * printer model, and formats paper sizes and computes a checksum. The functions keep no changing
 * state here; the two checksum tables are built at compile time. Those that fill an output
 * parameter assign it only after the whole lookup succeeded, so a failure leaves the caller's
 * value alone. Paper sizes take the longest path: the locale picks unit and template, each length
 * is cut to tenths, FormatTenthsValue turns it into text and FormatInserts joins the parts.
 */
#include "framework/platform/env_helpers.h"

#include <array>
#include <memory>
#include <string_view>

#include "framework/model/description_cache.h"
#include "framework/model/dxd_access.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/text_conv.h"

namespace Kppf {
namespace {

constexpr DWORD kPathChars = 260;  // MAX_PATH
constexpr DWORD kWinlogonNameBytes = 256;

// The user's locale value of `type` as text; empty when it cannot be read.
std::u16string LocaleText(LCTYPE type) {
  WCHAR buffer[64] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 64) <= 0) return {};
  return buffer;
}

// Leading decimal digits; false when there are none.
bool LeadingDecimal(const std::u16string& text, uint32_t& value) {
  uint64_t v = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + static_cast<uint64_t>(text[i] - u'0');
    // Tested after each digit, so `v` is at most 32 bits wide before the next multiplication and
    // cannot overflow. "12ab" gives 12.
    if (v > 0xFFFFFFFFu) return false;
  }
  if (i == 0) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

bool EqualsNoCaseAscii(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::u16string Decimal(DWORD value) { return Utf8ToWide(std::to_string(value)); }

// `pattern` formatted from a string with up to three string inserts; the
// allocated buffer is freed here. Empty when formatting fails.
std::u16string FormatInserts(const std::u16string& pattern, std::initializer_list<const std::u16string*> inserts) {
  // Three slots, so a caller may pass at most three strings; they must stay alive until
  // FormatMessageW returns.
  std::array<DWORD_PTR, 3> args{};
  size_t n = 0;
  for (const std::u16string* s : inserts) args[n++] = reinterpret_cast<DWORD_PTR>(s->c_str());
  LPWSTR out = nullptr;
  // With ALLOCATE_BUFFER the function stores a new buffer's address in `out`, which is why the
  // address of the pointer is passed. ARGUMENT_ARRAY makes it read `args` as an array instead of a
  // va_list.
  const DWORD written = FormatMessageW(
      FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY, pattern.c_str(), 0,
      0, reinterpret_cast<LPWSTR>(&out), 0, reinterpret_cast<va_list*>(args.data()));
  std::unique_ptr<void, decltype(&LocalFree)> owned(out, &LocalFree);
  if (!out) return {};
  return std::u16string(out, written);
}

// Bit-reversal of a byte, and the MSB-first table of the CCITT polynomial.
constexpr std::array<uint8_t, 256> MakeReverseTable() {
  std::array<uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = 0;
    // Bit b moves to bit 7 - b: 0x01 becomes 0x80 and 0x06 becomes 0x60.
    for (unsigned b = 0; b < 8; ++b)
      if (i & (1u << b)) r |= 0x80u >> b;
    t[i] = static_cast<uint8_t>(r);
  }
  return t;
}
constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned reg = i << 8;
    // Bits pushed above bit 15 do not affect the test and are masked off at the end. Entry 1
    // starts as 0x0100, reaches 0x8000 after seven shifts and ends as 0x1021.
    for (int k = 0; k < 8; ++k) reg = (reg & 0x8000) ? ((reg << 1) ^ 0x1021) : (reg << 1);
    t[i] = static_cast<uint16_t>(reg & 0xFFFF);
  }
  return t;
}
constexpr auto kReverse = MakeReverseTable();
constexpr auto kCrcTable = MakeCrcTable();

}  // namespace

bool IsLetterRegion() {
  uint32_t code = 0;
  if (!LeadingDecimal(LocaleText(LOCALE_ICOUNTRY), code)) return false;
  // The ranges include both ends; 55 and 593 are left out although their neighbours count.
  return (code >= 1 && code <= 2) || (code >= 50 && code <= 54) || (code >= 56 && code <= 59) ||
         (code >= 500 && code <= 592) || (code >= 594 && code <= 599);
}

bool GetUserTempFolder(std::u16string& path) {
  for (const char16_t* pattern : {u"%TMP%\\", u"%TEMP%\\", u"%windir%\\"}) {
    WCHAR buffer[kPathChars] = {};
    if (!ExpandEnvironmentStringsForUserW(nullptr, pattern, buffer, kPathChars)) continue;
    // An undefined variable is left in the text as written, so an unchanged pattern means the next
    // one has to be tried.
    if (std::u16string_view(buffer) == pattern) continue;
    path = buffer;
    return true;
  }
  return false;
}

bool GetHostExecutableName(std::u16string& name) {
  int count = 0;
  // The argument array is a single allocation, so one LocalFree releases it on every return.
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> args(CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
  if (!args || count < 1 || !args.get()[0]) return false;
  std::u16string first = args.get()[0];
  const size_t slash = first.rfind(u'\\');
  // "C:\Windows\splwow64.exe" becomes "splwow64.exe"; a name without a backslash stays whole, and
  // a path ending in one leaves nothing and fails below.
  if (slash != std::u16string::npos) first.erase(0, slash + 1);
  if (first.empty()) return false;
  name = std::move(first);
  return true;
}

bool IsRunningInSplwow64() {
  std::u16string name;
  if (!GetHostExecutableName(name)) return false;
  return EqualsNoCaseAscii(name, u"splwow64") || EqualsNoCaseAscii(name, u"splwow64.exe");
}

bool GetWinlogonDefaultUserName(std::u16string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return false;
  std::unique_ptr<std::remove_pointer_t<HKEY>, decltype(&RegCloseKey)> owned(key, &RegCloseKey);
  DWORD bytes = 0;
  if (RegQueryValueExW(key, u"DefaultUserName", nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return false;
  if (bytes < 1 || bytes > kWinlogonNameBytes) return false;
  // One character more than the largest accepted value: 256 bytes fill 128 of the 129 elements,
  // and the last stays zero.
  WCHAR buffer[kWinlogonNameBytes / 2 + 1] = {};
  // `bytes` still holds the size from the first query, so a value that has grown since then fails
  // here instead of being cut.
  if (RegQueryValueExW(key, u"DefaultUserName", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes) !=
      ERROR_SUCCESS)
    return false;
  name = buffer;  // up to the first NUL; the buffer ends with one in any case
  return true;
}

uint16_t GetModelFamilyId(CDeviceDescription_PlugIn* description) {
  if (!description) return 0;
  CDXDAccess access(description);
  DescriptionNodeRef node;
  if (!access.FindChild(nullptr, "*ModelID:", 0, node)) return 0;
  std::string text;
  if (!access.GetNodeText(node, text)) return 0;
  // Keeps 16 bits and clears the lowest four, so 0x1234 and 0x123F both give 0x1230. A value below
  // 16 gives 0, the same as a failure.
  return static_cast<uint16_t>(static_cast<uint32_t>(ParseIntAutoBase(text)) & 0xFFF0);
}

std::u16string FormatTenthsValue(IResourceHandler* handler, const std::u16string& dllList,
                                 const std::u16string& separator, DWORD value) {
  const DWORD tenths = value % 10;
  const DWORD whole = value / 10;
  // A whole value needs neither template nor handler: 120 gives "12", while 82 goes on with "8"
  // and "2".
  if (tenths == 0) return Decimal(whole);
  std::u16string pattern;
  if (!handler || !handler->LoadString(dllList, kTenthsTemplateId, pattern)) return {};
  // Done before the inserts go in, so only the template's own first dot is replaced.
  if (const size_t dot = pattern.find(u'.'); dot != std::u16string::npos) pattern.replace(dot, 1, separator);
  const std::u16string wholeText = Decimal(whole);
  const std::u16string tenthsText = Decimal(tenths);
  return FormatInserts(pattern, {&wholeText, &tenthsText});
}

std::u16string FormatPaperSizeText(HANDLE printer, const std::u16string& formName, const std::u16string& separator,
                                   DWORD width, DWORD height) {
  CDeviceDescription_PlugIn* description = CDXDSingleton::Instance().GetDescription(printer);
  if (!description) return {};
  CResourceHandler handler(description->GetBaseDirectory());
  std::u16string dllList;
  GetDefaultResourceDllList(description, u"String", dllList);  // an empty list finds no string

  // A locale value that cannot be read gives an empty text and therefore inches.
  const bool metric = LocaleText(LOCALE_IMEASURE) == u"0";
  // Whole millimetres, or tenths of an inch with the "+5" applied after the
  // value was already cut to hundredths: A4 gives 82 by 116.
  auto tenths = [metric](DWORD micrometres) -> DWORD {
    // Widened because the multiplication by 1000 below can exceed 32 bits for large lengths.
    const uint64_t um = micrometres;
    // Always a multiple of ten, so FormatTenthsValue prints no decimal: 210000 gives 2100 and then
    // "210".
    if (metric) return static_cast<DWORD>((um / 1000) * 10);
    // For 210000: 2100, then 8267, plus 5 is 8272, and the last division leaves 82, shown as 8 and
    // 2 tenths.
    return static_cast<DWORD>(((um / 100) * 1000 / 254 + 5) / 100);
  };
  std::u16string pattern;
  handler.LoadString(dllList, metric ? kPaperSizeMetricTemplateId : kPaperSizeInchTemplateId, pattern);
  if (pattern.empty()) return {};
  const std::u16string widthText = FormatTenthsValue(&handler, dllList, separator, tenths(width));
  const std::u16string heightText = FormatTenthsValue(&handler, dllList, separator, tenths(height));
  return FormatInserts(pattern, {&formName, &widthText, &heightText});
}

uint16_t ComputeCrc16(const BYTE* bytes, size_t count) {
  uint16_t reg = 0;
  if (!bytes) return reg;
  for (size_t i = 0; i < count; ++i) {
    // The top byte picks the table entry while the new byte, bit-reversed, enters at the low end.
    // For bytes 0x01 and 0x00 the register becomes 0x0080 and then 0x8000; it is returned as it
    // stands after the last byte.
    reg = static_cast<uint16_t>(kCrcTable[reg >> 8] ^ ((reg << 8) & 0xFFFF) ^ kReverse[bytes[i]]);
  }
  return reg;
}

}  // namespace Kppf
