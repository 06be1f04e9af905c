// The texts of the job-time header and footer: the fields of the 768-byte
// HeaderFooterRecord the render plug-in carries back, the tables that turn
// position and owner-name keywords and colours into numbers, the pass of a
// text through the ANSI code page, the local user's name and the date and
// time texts.
//
// HeaderFooterRecord, little-endian, texts UTF-16 with their NUL inside the
// field:
//     0  int32 enabled (not 0: at least one item is printed)
//     4  int16 x 6 positions: user name, user ID, document name, page
//        number, date, time (-1: not printed; else an alignment code, high
//        byte horizontal 1-3, low nibble vertical 1 or 3)
//    16  user name (128 bytes)     144  user ID (66 bytes)
//   210  document name (522 bytes) 732  uint16 page number
//   734  date (22 bytes)           756  time (12 bytes, "09:05")
// Texts read from a record stop at the first NUL or the field's end.
#pragma once

#include <cstdint>
#include <string>

#include "compat/windows.h"
#include "ui/docevents/unidrv_page_output.h"

namespace sheetui {

// The items, in the order of the position fields.
enum HeaderFooterItem : int {
  kHFUserName = 0,
  kHFUserId = 1,
  kHFDocName = 2,
  kHFPageNumber = 3,
  kHFDate = 4,
  kHFTime = 5,
};
inline constexpr int kHeaderFooterItemCount = 6;

// The most characters each text field holds, its NUL not counted.
inline constexpr size_t kHFUserNameLimit = 63;
inline constexpr size_t kHFUserIdLimit = 32;
inline constexpr size_t kHFDocNameLimit = 260;
inline constexpr size_t kHFDateLimit = 10;
inline constexpr size_t kHFTimeLimit = 5;

int32_t GetRecordEnabled(const HeaderFooterRecord& record);
void SetRecordEnabled(HeaderFooterRecord& record, int32_t enabled);
// Out-of-range items read -1 and are not written.
int16_t GetRecordPosition(const HeaderFooterRecord& record, int item);
void SetRecordPosition(HeaderFooterRecord& record, int item, int16_t position);
uint16_t GetRecordPageNumber(const HeaderFooterRecord& record);
void SetRecordPageNumber(HeaderFooterRecord& record, uint16_t page);
// The text of the user name, user ID, document name, date or time field
// (empty for the page number and others).
std::u16string GetRecordText(const HeaderFooterRecord& record, int item);
// Writes `text` cut to the field's limit, its NUL and zeros to the end.
void SetRecordText(HeaderFooterRecord& record, int item, const std::u16string& text);

// "LeftTop" 0x101 .. "RightBottom" 0x303, "Administrator" 0, "User" 1, the
// owner-name modes "UseLoginName" 0 .. "OwnerNameForAllUser" 7. A keyword
// outside the table answers false and leaves `code` as it was.
bool GetHeaderFooterCode(const std::string& keyword, int32_t& code);
// The COLORREF of an "HFFontColor" option; black for one outside the seven.
COLORREF GetHeaderFooterColor(const std::string& keyword);

// `text` through the ANSI code page into at most `limit` bytes and back: a
// text whose ANSI form does not fit is empty, characters without an ANSI
// form become the code page's default character.
std::u16string CopyThroughAnsi(const std::u16string& text, size_t limit);

// The logged-on user's name; when that cannot be read or is "SYSTEM", the
// machine's default logon user, the answer then whether it could be read
// (the name empty when not). A name empty or only of blanks (U+0020,
// U+3000) becomes "UnknownUser".
bool GetLocalUserName(std::u16string& name);

// The date as the locale's LOCALE_IDATE orders it (0 month/day/year, 1
// day/month/year, else year/month/day), month and day in two digits; the
// time as "hh:mm".
std::u16string FormatHeaderFooterDate(const SYSTEMTIME& time, int dateOrder);
std::u16string FormatHeaderFooterTime(const SYSTEMTIME& time);

}  // namespace sheetui
