/*
 * Stores header and footer values in a flat byte record and produces the texts and codes that can
 * go into it. Record access runs through ReadAt and WriteAt at fixed offsets, while FieldOf and
 * LimitOf together decide where a text lies and how much of it is kept. The keyword lookups, the
 * ANSI pass, the user name and the date and time functions do not touch the record; a caller can
 * hand their results to the setters. Nothing here keeps state between calls.
 */
#include "ui/docevents/header_footer_texts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/platform/winlogon_user.h"
#include "ui/docevents/indexed_format.h"

namespace sheetui {
namespace {

constexpr size_t kEnabledOffset = 0;
constexpr size_t kPositionsOffset = 4;
constexpr size_t kPageNumberOffset = 732;

struct TextField {
  size_t offset;
  size_t bytes;
};

// The text field of an item; {0, 0} for the page number and others.
TextField FieldOf(int item) {
  switch (item) {
    case kHFUserName: return {16, 128};
    case kHFUserId: return {144, 66};
    case kHFDocName: return {210, 522};
    case kHFDate: return {734, 22};
    case kHFTime: return {756, 12};
    default: return {0, 0};
  }
}

// Each limit is half the field's bytes less one unit for the NUL: 128 / 2 - 1 = 63 for the user
// name, 12 / 2 - 1 = 5 for the time. A size changed in FieldOf needs its limit changed as well, or
// SetRecordText could write over the NUL or the next field.
size_t LimitOf(int item) {
  switch (item) {
    case kHFUserName: return kHFUserNameLimit;
    case kHFUserId: return kHFUserIdLimit;
    case kHFDocName: return kHFDocNameLimit;
    case kHFDate: return kHFDateLimit;
    case kHFTime: return kHFTimeLimit;
    default: return 0;
  }
}

template <typename T>
T ReadAt(const HeaderFooterRecord& record, size_t offset) {
  // Copying bytes avoids a misaligned or wrongly typed access to the array. The offset is not
  // checked, so it must leave room for a whole T.
  T value;
  std::memcpy(&value, record.bytes + offset, sizeof(T));
  return value;
}

template <typename T>
void WriteAt(HeaderFooterRecord& record, size_t offset, T value) {
  std::memcpy(record.bytes + offset, &value, sizeof(T));
}

struct CodeEntry {
  const char* keyword;
  int32_t code;
};

// Position and owner keywords share one table and their codes repeat: "User" and "EnterOwnerName"
// are both 1. A code alone therefore does not lead back to one keyword.
constexpr CodeEntry kCodes[] = {
    {"LeftTop", 0x101},
    {"Top", 0x201},
    {"RightTop", 0x301},
    {"LeftBottom", 0x103},
    {"Bottom", 0x203},
    {"RightBottom", 0x303},
    {"Administrator", 0},
    {"User", 1},
    {"UseLoginName", 0},
    {"EnterOwnerName", 1},
    {"NotUse", 2},
    {"UseLoginNameANDIPAddress", 3},
    {"OwnerNameANDIPAddressForAdministrator", 4},
    {"OwnerNameForUser", 5},
    {"OwnerNameAndIPAddressForUser", 6},
    {"OwnerNameForAllUser", 7},
};

struct ColorEntry {
  const char* keyword;
  COLORREF color;
};

// A COLORREF has red in its lowest byte, so "Red" 0x0033FF means red 255, green 51, blue 0.
constexpr ColorEntry kColors[] = {
    {"Black", 0x000000}, {"Red", 0x0033FF},  {"Orange", 0x3399FF}, {"Yellow", 0x00CCFF},
    {"Green", 0x658963}, {"Blue", 0xCC6633}, {"Purple", 0x93518D},
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\u3000'; }

std::u16string TwoDigits(int value) {
  char16_t text[16] = {};
  wsprintfW(text, u"%02d", value);
  return text;
}

}  // namespace

int32_t GetRecordEnabled(const HeaderFooterRecord& record) { return ReadAt<int32_t>(record, kEnabledOffset); }

void SetRecordEnabled(HeaderFooterRecord& record, int32_t enabled) { WriteAt(record, kEnabledOffset, enabled); }

int16_t GetRecordPosition(const HeaderFooterRecord& record, int item) {
  if (item < 0 || item >= kHeaderFooterItemCount) return -1;
  // The time, item 5, lies at 4 + 2 * 5 = 14 and ends just before the user name at 16.
  return ReadAt<int16_t>(record, kPositionsOffset + 2 * static_cast<size_t>(item));
}

void SetRecordPosition(HeaderFooterRecord& record, int item, int16_t position) {
  if (item < 0 || item >= kHeaderFooterItemCount) return;
  WriteAt(record, kPositionsOffset + 2 * static_cast<size_t>(item), position);
}

uint16_t GetRecordPageNumber(const HeaderFooterRecord& record) {
  return ReadAt<uint16_t>(record, kPageNumberOffset);
}

void SetRecordPageNumber(HeaderFooterRecord& record, uint16_t page) { WriteAt(record, kPageNumberOffset, page); }

std::u16string GetRecordText(const HeaderFooterRecord& record, int item) {
  const TextField field = FieldOf(item);
  std::u16string text;
  // Testing at + 1 keeps both bytes of a unit inside the field. It also holds for a size of 0,
  // where subtracting from the unsigned size would wrap, so items without a text give an empty
  // one.
  for (size_t at = 0; at + 1 < field.bytes; at += 2) {
    const char16_t c = ReadAt<char16_t>(record, field.offset + at);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

void SetRecordText(HeaderFooterRecord& record, int item, const std::u16string& text) {
  const TextField field = FieldOf(item);
  if (field.bytes == 0) return;
  // Clearing first supplies the NUL and removes the tail of a longer earlier text, since the loop
  // below writes characters only.
  std::memset(record.bytes + field.offset, 0, field.bytes);
  const size_t count = std::min(text.size(), LimitOf(item));
  for (size_t i = 0; i < count; ++i) WriteAt(record, field.offset + 2 * i, text[i]);
}

bool GetHeaderFooterCode(const std::string& keyword, int32_t& code) {
  for (const CodeEntry& entry : kCodes) {
    if (keyword == entry.keyword) {
      code = entry.code;
      return true;
    }
  }
  return false;
}

COLORREF GetHeaderFooterColor(const std::string& keyword) {
  for (const ColorEntry& entry : kColors) {
    if (keyword == entry.keyword) return entry.color;
  }
  return 0x000000;
}

std::u16string CopyThroughAnsi(const std::u16string& text, size_t limit) {
  if (text.empty()) return {};
  // The ANSI form and its NUL go into limit + 1 bytes.
  std::vector<char> ansi(limit + 1);
  // The length -1 converts the NUL too, so it counts in bytes. Two ideographs in code page 932
  // need 4 + 1 bytes: a limit of 4 fits, while a limit of 3 makes the call return 0.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWCH>(text.c_str()), -1, ansi.data(),
                                        static_cast<int>(ansi.size()), nullptr, nullptr);
  if (bytes <= 0) return {};
  std::vector<char16_t> wide(static_cast<size_t>(bytes) + 1);
  const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), -1, reinterpret_cast<LPWSTR>(wide.data()),
                                        static_cast<int>(wide.size()));
  if (units <= 0) return {};
  return std::u16string(wide.data());
}

bool GetLocalUserName(std::u16string& name) {
  constexpr DWORD kCapacity = 1024;
  std::vector<char16_t> buffer(kCapacity, 0);
  DWORD size = kCapacity;
  bool ok = GetUserNameW(reinterpret_cast<LPWSTR>(buffer.data()), &size) != FALSE;
  name = ok ? std::u16string(buffer.data()) : std::u16string();
  if (!ok || name == u"SYSTEM") {
    name.clear();
    ok = Kppf::GetWinlogonDefaultUserName(name);
    if (!ok) name.clear();
  }
  // all_of is true for an empty name, so a failed fallback also yields "UnknownUser" while ok
  // stays false. Checking last covers the default logon name as well.
  if (std::all_of(name.begin(), name.end(), IsBlank)) name = u"UnknownUser";
  return ok;
}

std::u16string FormatHeaderFooterDate(const SYSTEMTIME& time, int dateOrder) {
  // The arguments keep the order year, month, day and the format picks them by number: with order
  // 1, %3s puts the day first and %1d the year last.
  const char16_t* format = dateOrder == 0 ? u"%2s/%3s/%1d" : dateOrder == 1 ? u"%3s/%2s/%1d" : u"%1d/%2s/%3s";
  const std::u16string month = TwoDigits(time.wMonth);
  const std::u16string day = TwoDigits(time.wDay);
  char16_t date[kHFDateLimit + 1] = {};
  // The arguments hold only pointers to month and day, so both strings must outlive the call.
  FormatIndexedW(date, kHFDateLimit + 1, format, {static_cast<int32_t>(time.wYear), month.c_str(), day.c_str()});
  return date;
}

std::u16string FormatHeaderFooterTime(const SYSTEMTIME& time) {
  char16_t text[16] = {};
  wsprintfW(text, u"%02d:%02d", static_cast<int>(time.wHour), static_cast<int>(time.wMinute));
  return text;
}

}  // namespace sheetui
