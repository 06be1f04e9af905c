/*
 * Fills a record of header and footer texts from the job settings at job start, and later draws
 * such a record on a printer DC, page by page. RunHeaderFooter first asks the render plug-in for
 * the record by escape and turns to BuildHeaderFooterFallback when that fails. The fallback serves
 * the context's own record if it is enabled, or rebuilds it from the spooler's job and keeps it
 * there for later pages. Positions and texts come from different steps: the job-start fill leaves
 * positions alone, while the spooler path sets both. A position of -1 means that an item is not
 * drawn, and the drawing loop relies on that.
 */
#include "ui/docevents/header_footer_drawing.h"

#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "framework/model/description_resources.h"
#include "framework/model/device_description_plugin.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/text_conv.h"
#include "ui/docevents/indexed_format.h"
#include "ui/docevents/job_setting_reads.h"
#include "ui/docevents/job_time_watermark.h"

namespace sheetui {
namespace {

// In characters. It also sizes the page buffer in RunHeaderFooter: an 11-character format whose
// "%d" becomes a five-digit number gives 14 characters, within the 19 of the buffer.
constexpr size_t kPageFormatLimit = 11;
constexpr char16_t kDefaultPageFormat[] = u"Page %d";
constexpr char16_t kUnknownHost[] = u"UnkownHost";

// An option that cannot be read counts as off, and the comparison is case-sensitive.
bool IsOn(Kppf::IDeviceModelMgr* settings, const char* feature) {
  std::string option;
  return ReadJobOption(settings, feature, option) && option == "On";
}

bool HasCapability(Kppf::IDeviceModelMgr* settings, const char* name) {
  if (!settings) return false;
  std::string value;
  try {
    // The attribute's key carries a leading asterisk and a trailing colon, as in
    // "*CapSupport_VQJ:". A failed or throwing read means the capability is absent.
    return settings->GetGlobalAttribute(std::string("*") + name + ":", value) == S_OK && value == "True";
  } catch (const std::exception&) {
    return false;
  }
}

// A keyword's number of the header/footer table, when it has one.
bool ReadCode(Kppf::IDeviceModelMgr* settings, const char* feature, int32_t& code) {
  std::string option;
  return ReadJobOption(settings, feature, option) && GetHeaderFooterCode(option, code);
}

void ReadPosition(Kppf::IDeviceModelMgr* settings, const char* feature, HeaderFooterRecord& record, int item) {
  int32_t code = 0;
  // A keyword without a number leaves the position as it was. The spooler path presets -1, so
  // there such an item stays undrawn.
  if (ReadCode(settings, feature, code)) SetRecordPosition(record, item, static_cast<int16_t>(code));
}

std::u16string FolderOf(const std::u16string& path) {
  const size_t slash = path.find_last_of(u'\\');
  // The backslash is kept: "C:\a\b" gives "C:\a\". A path without one gives an empty folder.
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// False covers a null description, a failed load and an exception alike, so callers need a default
// of their own.
bool LoadModelString(Kppf::CDeviceDescription_PlugIn* description, UINT id, std::u16string& text) {
  if (!description) return false;
  try {
    Kppf::CResourceHandler resources(FolderOf(description->GetBaseDirectory()));
    return Kppf::LoadDefaultString(resources, description, id, text);
  } catch (const std::exception&) {
    return false;
  }
}

int32_t Escape(HDC dc, ULONG code, const void* input, int inputSize, void* output, int outputSize) {
  // ExtEscape wants each size before its pointer, unlike this wrapper. Its result is positive on
  // success, 0 when the escape is not supported and negative on error, hence the callers' tests
  // against 1.
  return ExtEscape(dc, static_cast<int>(code), inputSize, static_cast<LPCSTR>(input), outputSize,
                   static_cast<LPSTR>(output));
}

std::u16string ComputerName() {
  char16_t buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  // The size passed in counts the terminator. A name that does not fit makes the call fail and
  // yields the substitute host name.
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(reinterpret_cast<LPWSTR>(buffer), &size)) return kUnknownHost;
  return buffer;
}

int DateOrder() {
  char16_t buffer[4] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE, reinterpret_cast<LPWSTR>(buffer), 4) <= 0) return 2;
  // 0 is month first, 1 day first, 2 year first. Anything but exactly "0" or "1", a failed read
  // included, ends as year first.
  return buffer[0] == u'0' && buffer[1] == 0 ? 0 : buffer[0] == u'1' && buffer[1] == 0 ? 1 : 2;
}

// Date and time texts of `time` for the items that are printed.
void SetDateAndTime(HeaderFooterRecord& record, const SYSTEMTIME& time, bool date, bool clock) {
  if (date) SetRecordText(record, kHFDate, FormatHeaderFooterDate(time, DateOrder()));
  if (clock) SetRecordText(record, kHFTime, FormatHeaderFooterTime(time));
}

// The owner name of a model with the job-owner capability: the popup's
// name, the one entered, or `fallback` (the local or the job's user) where
// the settings take the logged-on user. False when nothing was had.
bool OwnerName(Kppf::IDeviceModelMgr* settings, const std::u16string* fallback, bool emptyTakesFallback,
               std::u16string& owner) {
  std::string account;
  ReadJobOption(settings, "AccountMode", account);
  // Any other account mode, an unreadable one included, is handled as an ordinary user's.
  const bool admin = account == "Administrator";
  std::string specify;
  ReadJobOption(settings, admin ? "SpecifyJobOwnerName_Admin" : "SpecifyJobOwnerName_User", specify);
  owner.clear();
  if (IsOn(settings, admin ? "AccountPopup_Admin" : "AccountPopup_User")) {
    // The popup's name wins over the specify setting, which is not consulted when the popup is on.
    ReadJobText(settings, "JobOwnerName_Popup", owner);
  } else if (specify != "EnterName") {
    // An unreadable specify setting is empty and so lands here too. Without a fallback the caller
    // is told, so that it can keep the text it already has.
    if (!fallback) return false;
    owner = *fallback;
  } else {
    ReadJobText(settings, admin ? "JobOwnerName_Admin" : "JobOwnerName_User", owner);
  }
  if (owner.empty() && emptyTakesFallback) {
    // FillHeaderFooterTexts asks for this, so an entered but blank owner name becomes the local
    // user. The spooler path does not, and there the blank name stays.
    if (!fallback) return false;
    owner = *fallback;
  }
  return true;
}

// The spooler may leave string members null, and a string must not be constructed from a null
// pointer.
std::u16string JobText(LPWSTR text) { return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u""; }

}  // namespace

void FillHeaderFooterTexts(HeaderFooterContext& context) {
  RecordJobTimeDrawing("FillHeaderFooterTexts");
  Kppf::IDeviceModelMgr* settings = context.settings;
  HeaderFooterRecord& record = context.record;
  std::u16string local;
  // A missing local user is kept apart from an empty name: the owner lookup then gets a null
  // fallback, while the other texts use an empty string.
  const bool haveLocal = GetLocalUserName(local);
  if (!haveLocal) local.clear();

  const bool userName = IsOn(settings, "HFUserNameToPrint");
  SetRecordText(record, kHFUserName, userName ? CopyThroughAnsi(local, kHFUserNameLimit) : u"");

  const bool userId = IsOn(settings, "HFUserIDToPrint");
  if (!userId) {
    SetRecordText(record, kHFUserId, u"");
  } else if (HasCapability(settings, "CapSupport_VQJ")) {
    std::u16string owner;
    // When no owner can be had, the record's user ID text is left as it was instead of being
    // blanked.
    if (OwnerName(settings, haveLocal ? &local : nullptr, true, owner))
      SetRecordText(record, kHFUserId, CopyThroughAnsi(owner, kHFUserIdLimit));
  } else {
    SetRecordText(record, kHFUserId, CopyThroughAnsi(local + u"\\" + ComputerName(), kHFUserIdLimit));
  }

  const bool docName = IsOn(settings, "HFDocNameToPrint");
  // With the item on but no document name in the context, the text already in the record stands.
  if (!docName) SetRecordText(record, kHFDocName, u"");
  else if (!context.documentName.empty()) SetRecordText(record, kHFDocName, context.documentName);

  const bool pageNumber = IsOn(settings, "HFPageNumberToPrint");
  const bool date = IsOn(settings, "HFDateToPrint");
  const bool clock = IsOn(settings, "HFTimeToPrint");
  if (!date) SetRecordText(record, kHFDate, u"");
  if (!clock) SetRecordText(record, kHFTime, u"");
  if (date || clock) {
    // One reading of the clock serves both items, so date and time cannot come from different
    // moments.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    SetDateAndTime(record, now, date, clock);
  }
  int32_t enabled = 0;
  // The document name counts only when its text is not empty. The other items count by their
  // setting alone, whatever their text, and the page number is filled in later. This runs last
  // because it reads the document name back from the record.
  if (date || clock || pageNumber || userName || userId || (docName && !GetRecordText(record, kHFDocName).empty()))
    enabled = 1;
  SetRecordEnabled(record, enabled);
}

void BuildHeaderFooterFont(HeaderFooterContext& context, LOGFONTW& font) {
  font = LOGFONTW{};
  std::u16string face;
  ReadJobText(context.settings, "HFFont", face);
  struct Offered {
    std::vector<LOGFONTW> fonts;
  } offered;
  // With no face set nothing is enumerated, and the branch for an unfound face leaves the name
  // empty.
  if (!face.empty()) {
    const HDC desktop = GetDC(nullptr);
    if (desktop) {
      EnumFontFamiliesW(
          desktop, reinterpret_cast<LPCWSTR>(face.c_str()),
          [](const LOGFONTW* logical, const TEXTMETRICW*, DWORD, LPARAM data) -> int {
            // The LOGFONTW belongs to the enumeration, so a copy is kept. Returning 1 goes on to
            // the next font.
            reinterpret_cast<Offered*>(data)->fonts.push_back(*logical);
            return 1;
          },
          reinterpret_cast<LPARAM>(&offered));
      ReleaseDC(nullptr, desktop);
    }
  }
  bool found = false;
  for (const LOGFONTW& candidate : offered.fonts) {
    // The match is exact, letter case included, and the first one wins. Its weight, character set
    // and quality are taken over; height and width are replaced below.
    if (std::u16string(reinterpret_cast<const char16_t*>(candidate.lfFaceName)) == face) {
      font = candidate;
      found = true;
      break;
    }
  }
  if (!found) {
    // At most 31 characters are copied, which leaves the terminator from the zeroed structure in
    // place.
    const size_t length = face.size() < LF_FACESIZE - 1 ? face.size() : LF_FACESIZE - 1;
    for (size_t i = 0; i < length; ++i) font.lfFaceName[i] = face[i];
    std::u16string charset;
    uint32_t number = 0;
    // Text that is no decimal number, or one above 255, is ignored and the character set stays 0.
    if (LoadModelString(context.description, kHeaderFooterCharsetString, charset) &&
        Kppf::ParseUnsignedDecimal(Kppf::WideToUtf8(charset).c_str(), number) && number <= 0xFF)
      font.lfCharSet = static_cast<BYTE>(number);
    font.lfQuality = PROOF_QUALITY;
  }
  int32_t size = 0;
  if (context.settings) {
    try {
      if (context.settings->GetCurrentOptionInt("HFFontSize", size) != S_OK) size = 0;
    } catch (const std::exception&) {
      size = 0;
    }
  }
  const int32_t resolution = context.devmode ? context.devmode->dmPrintQuality : 0;
  // A point is 1/72 inch, so 9 points at 600 dpi give 75 units. The minus sign asks GDI for
  // character height rather than cell height. Without a DEVMODE the height is 0, GDI's default.
  font.lfHeight = -MulDiv(size, resolution, 72);
  font.lfWidth = 0;
  // These settings can only add: when off, a weight or slant that came with the desktop's font
  // remains.
  if (IsOn(context.settings, "HFFontBold")) font.lfWeight = FW_BOLD;
  if (IsOn(context.settings, "HFFontItalic")) font.lfItalic = 1;
}

// Works on the context's record and copies it to the output. Once the spooler path has enabled
// that record, the next call takes the short path and just asks for the page number again.
bool BuildHeaderFooterFallback(HeaderFooterContext& context, HDC dc, HeaderFooterRecord& out) {
  Kppf::IDeviceModelMgr* settings = context.settings;
  HeaderFooterRecord& record = context.record;
  const auto refreshPage = [&] {
    int32_t page = 0;
    // The low 16 bits of the reply are kept, so 0x10009 becomes page 9. If the escape fails, the
    // record keeps its earlier number.
    if (Escape(dc, kEscQueryPageNumber, nullptr, 0, &page, sizeof page) > 0)
      SetRecordPageNumber(record, static_cast<uint16_t>(page & 0xFFFF));
  };
  if (GetRecordEnabled(record) != 0) {
    refreshPage();
    out = record;
    return true;
  }
  int32_t jobId = 0;
  if (Escape(dc, kEscQueryJobId, nullptr, 0, &jobId, sizeof jobId) < 1 || jobId == 0) return false;
  DWORD needed = 0;
  // This first call is meant to fail with "insufficient buffer", which reports the size needed.
  // Success, another error or a size below the structure's own means there is no usable job.
  if (GetJobW(context.printer, static_cast<DWORD>(jobId), 1, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(JOB_INFO_1W))
    return false;
  // Holds the structure and the strings its pointers lead to, so it must live as long as `job` is
  // used.
  std::vector<BYTE> buffer(needed, 0);
  if (!GetJobW(context.printer, static_cast<DWORD>(jobId), 1, buffer.data(), needed, &needed)) return false;
  const auto* job = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());

  record = HeaderFooterRecord{};
  // The drawing loop skips nothing but -1, so each item starts undrawn until its position setting
  // names a place.
  for (int item = 0; item < kHeaderFooterItemCount; ++item) SetRecordPosition(record, item, -1);
  const std::u16string user = JobText(job->pUserName);
  bool any = false;

  if (IsOn(settings, "HFUserNameToPrint")) {
    SetRecordText(record, kHFUserName, CopyThroughAnsi(user, kHFUserNameLimit));
    ReadPosition(settings, "HFUserNamePosition", record, kHFUserName);
    any = true;
  }
  if (IsOn(settings, "HFUserIDToPrint")) {
    std::u16string id;
    if (HasCapability(settings, "CapSupport_VQJ")) {
      OwnerName(settings, &user, false, id);
    } else {
      int32_t account = 0, mode = 0;
      // Account code 0, also the result of an unreadable setting, selects the administrator's
      // settings and any other code the user's. Mode 7 takes the entered name; other modes give
      // user, backslash and machine.
      ReadCode(settings, "AccountMode", account);
      ReadCode(settings, account != 0 ? "SpecifyJobOwnerName_User" : "SpecifyJobOwnerName_Admin", mode);
      if (mode == 7)
        ReadJobText(settings, account == 0 ? "JobOwnerName_Admin" : "JobOwnerName_User", id);
      else
        id = user + u"\\" + JobText(job->pMachineName);
    }
    SetRecordText(record, kHFUserId, CopyThroughAnsi(id, kHFUserIdLimit));
    ReadPosition(settings, "HFUserIDPosition", record, kHFUserId);
    any = true;
  }
  if (IsOn(settings, "HFDocNameToPrint")) {
    SetRecordText(record, kHFDocName, JobText(job->pDocument));
    ReadPosition(settings, "HFDocNamePosition", record, kHFDocName);
    any = true;
  }
  if (IsOn(settings, "HFPageNumberToPrint")) {
    refreshPage();
    ReadPosition(settings, "HFPageNumberPosition", record, kHFPageNumber);
    any = true;
  }
  const bool date = IsOn(settings, "HFDateToPrint");
  const bool clock = IsOn(settings, "HFTimeToPrint");
  if (date || clock) {
    FILETIME utc{}, local{};
    // The spooler keeps the submission time in UTC. With a local offset of 60 minutes, 09:05 is
    // printed as 10:05. If a conversion fails, the UTC time is used.
    SYSTEMTIME submitted = job->Submitted;
    if (SystemTimeToFileTime(&job->Submitted, &utc) && FileTimeToLocalFileTime(&utc, &local))
      FileTimeToSystemTime(&local, &submitted);
    SetDateAndTime(record, submitted, date, clock);
    if (date) ReadPosition(settings, "HFDatePosition", record, kHFDate);
    if (clock) ReadPosition(settings, "HFTimePosition", record, kHFTime);
    any = true;
  }
  SetRecordEnabled(record, any ? 1 : 0);
  out = record;
  return true;
}

int RunHeaderFooter(HeaderFooterContext& context, HDC dc, const PageOutputState& given, int32_t argument) {
  RecordJobTimeDrawing("RunHeaderFooter " + std::to_string(argument));
  Kppf::IDeviceModelMgr* settings = context.settings;
  // A working copy, because a booklet with several pages per sheet has it refreshed before each
  // drawn text.
  PageOutputState state = given;
  std::u16string format;
  if (!LoadModelString(context.description, kHeaderFooterPageFormatString, format) || format.empty() ||
      format.size() > kPageFormatLimit)
    format = kDefaultPageFormat;

  int answer = 1;
  HeaderFooterRecord record;
  const int32_t begin = 1, end = 0;
  int32_t ignored = 0;
  if (Escape(dc, kEscGetHeaderFooter, nullptr, 0, record.bytes, sizeof record.bytes) < 1) {
    // Clears whatever the failed escape may have written before the fallback is tried.
    record = HeaderFooterRecord{};
    if (!BuildHeaderFooterFallback(context, dc, record)) answer = -1;
  }
  // A record that is not enabled passes with answer 1 and without an opening bracket.
  if (answer == 1 && GetRecordEnabled(record) != 0) {
    if (Escape(dc, kEscHeaderFooterBracket, &begin, sizeof begin, &ignored, sizeof ignored) < 1) {
      answer = -1;
    } else {
      std::string colourName;
      ReadJobOption(settings, "HFFontColor", colourName);
      const COLORREF colour = GetHeaderFooterColor(colourName);
      const int32_t resolution = context.devmode ? context.devmode->dmPrintQuality : 0;
      LOGFONTW font{};
      BuildHeaderFooterFont(context, font);
      std::string layout, multipleUp;
      ReadJobOption(settings, "PageLayout", layout);
      ReadJobOption(settings, "MultipleUp", multipleUp);
      // The two booklet cases exclude each other. This one goes to DrawPlacedText as a flag; the
      // other asks for the page output again. An unreadable "MultipleUp" falls into the second.
      const bool booklet = layout == "Booklet" && multipleUp == "None";
      const bool bookletPages = layout == "Booklet" && multipleUp != "None";
      WatermarkDrawContext drawing;
      drawing.settings = settings;
      drawing.devmode = context.devmode;
      drawing.dc = dc;
      drawing.noOffset = 1;
      const auto textOf = [&](int item) -> std::u16string {
        // Other items are stored ready to print, while the page number is a value formatted at
        // drawing time.
        if (item != kHFPageNumber) return GetRecordText(record, item);
        char16_t page[kPageFormatLimit + 8] = {};
        FormatIndexedW(page, sizeof page / sizeof page[0], format.c_str(),
                       {static_cast<int32_t>(GetRecordPageNumber(record))});
        return page;
      };
      for (int item = 0; item < kHeaderFooterItemCount; ++item) {
        const int16_t position = GetRecordPosition(record, item);
        if (position == -1) continue;
        std::u16string text = textOf(item);
        if (item < kHFTime) {
          for (int later = item + 1; later < kHeaderFooterItemCount; ++later) {
            if (GetRecordPosition(record, later) != position) continue;
            const std::u16string more = textOf(later);
            // Later items at the same place join the first: user name "name", an empty user ID and
            // a date give "name : 12/24/2024". An empty user ID is the one text left out together
            // with its separator.
            if (later != kHFUserId || !more.empty()) text += u" : " + more;
            // Marks the joined item as done for the outer loop. The change is made to the local
            // record, so the context's positions survive for the next page.
            SetRecordPosition(record, later, -1);
          }
        }
        if (bookletPages &&
            Escape(dc, kEscQueryPageOutput, &argument, sizeof argument, &state, sizeof state) < 1) {
          // Items already drawn stay on the page, and control still reaches the closing bracket.
          answer = 0;
          break;
        }
        DrawPlacedText(drawing, dc, state, resolution, position, font, text, colour, kBorderNone, booklet);
      }
    }
  }
  // Sent even when the opening one was refused or not sent at all, and its result does not change
  // the answer.
  Escape(dc, kEscHeaderFooterBracket, &end, sizeof end, &ignored, sizeof ignored);
  return answer;
}

}  // namespace sheetui
