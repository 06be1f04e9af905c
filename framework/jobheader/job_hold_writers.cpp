/*
 * Writes the PJL lines that make the device hold a job, and the user name that goes with some held
 * jobs. Each Write picks its lines by job type code and appends them to the caller's string; other
 * job types add nothing. Passcode and user id come from the job info table, while mailbox and
 * delay settings come from the model's current options.
 */
#include "framework/jobheader/job_hold_writers.h"

#include <cstdio>

#include "compat/timeapi.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/jobheader/job_writer_reads.h"
#include "framework/platform/value_scrambler.h"

namespace Kppf {

namespace {

// A missing table reads as an empty entry, so the callers need only one test for both cases.
std::string EntryText(const CJobInfoTable* table, int id) { return table ? table->GetString(id) : std::string(); }

// A FILETIME tick is 100 ns, so a day is 864,000,000,000 ticks, too many for 32 bits.
constexpr uint64_t kFileTimeTicksPerDay = 86400ull * 10000000ull;

}  // namespace

void CJobAttrWriter_HOLD::Write(std::string& out) {
  switch (GetJobTypeCode()) {
    case kJobTypeSecurePrint: WriteSecurePrint(out); break;
    case kJobTypeSamplePrint: WritePjlSet(out, "HOLD", "PROOF", false); break;
    case kJobTypeDelayedPrint: WriteDelayedPrint(out); break;
    case kJobTypeSaveToMailBox: WriteMailboxStore(out); break;
    case kJobTypePrivateMailBox: WritePrivateMailbox(out); break;
    case kJobTypePublicMailBox:
      WritePjlSet(out, "HOLD", "STORE", false);
      WritePjlSet(out, "HOLDTYPE", "PUBLIC", false);
      break;
    default: break;
  }
}

// Writes no key line when the encoding comes back empty; the passcode itself is never written in
// its place.
void CJobAttrWriter_HOLD::WritePasscodeKey(std::string& out, const std::string& passcode) {
  const std::string key = EncodeSecureValue(passcode);
  if (key.empty()) return;
  WritePjlSet(out, IsCapSupported("CapSupport_ENCRYPTPIN") ? "HOLDENCRYPTKEY" : "HOLDKEY", key, true);
}

void CJobAttrWriter_HOLD::WriteSecurePrint(std::string& out) {
  WritePjlSet(out, "HOLD", "STORE", false);
  const std::string passcode = EntryText(JobInfo(), kJobInfoSecurePasscode);
  if (passcode.empty()) return;
  WritePjlSet(out, "HOLDTYPE", "PRIVATE", false);
  WritePasscodeKey(out, passcode);
}

void CJobAttrWriter_HOLD::WritePrivateMailbox(std::string& out) {
  WritePjlSet(out, "HOLD", "STORE", false);
  WritePjlSet(out, "HOLDTYPE", "PRIVATE", false);
  const std::string passcode = EntryText(JobInfo(), kJobInfoSecurePasscode);
  if (!passcode.empty()) WritePasscodeKey(out, passcode);
}

void CJobAttrWriter_HOLD::WriteMailboxStore(std::string& out) {
  WritePjlSet(out, "HOLD", "BOXSTORE", false);
  std::string password;
  ReadCurrentOption(Model(), "MailboxPassword", password);
  // Unlike a passcode, the password has no second key name to fall back on: without the capability
  // it is left out. HOLDTYPE waits for a usable key, so PRIVATE is not announced without one.
  if (!password.empty() && IsCapSupported("CapSupport_ENCRYPTPIN")) {
    const std::string key = EncodeSecureValue(password);
    if (!key.empty()) {
      WritePjlSet(out, "HOLDTYPE", "PRIVATE", false);
      WritePjlSet(out, "BOXENCRYPTKEY", key, true);
    }
  }
  // The number is text the user typed, held by the model as UTF-8.
  std::u16string number;
  ReadCurrentOptionW(Model(), "MailboxNumber", number);
  if (!number.empty()) WritePjlSetW(out, "BOXNUMBER", number, false);
}

void CJobAttrWriter_HOLD::WriteDelayedPrint(std::string& out) {
  if (Model() == nullptr) return;
  int32_t requested = 0;
  if (FAILED(Model()->GetCurrentOptionInt("DelayedPrintTime", requested))) return;
  // 0x0917 gives hour 9 and minute 23; higher bits are masked off.
  const int hour = (requested >> 8) & 0xFF;
  const int minute = requested & 0xFF;

  SYSTEMTIME now{};
  GetLocalTime(&now);
  FILETIME stamp{};
  if (!SystemTimeToFileTime(&now, &stamp)) return;
  // Compares whole minutes, so a request for the current minute stays today. At 10:00, 09:23 is
  // 600 > 563 and moves on a day.
  if (now.wHour * 60 + now.wMinute > hour * 60 + minute) {
    // The time has passed today: the same time tomorrow.
    uint64_t ticks = (uint64_t{stamp.dwHighDateTime} << 32 | stamp.dwLowDateTime) + kFileTimeTicksPerDay;
    stamp.dwLowDateTime = static_cast<DWORD>(ticks);
    stamp.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    // Converting back carries the day over month and year ends; only the date in now is used
    // afterwards.
    if (!FileTimeToSystemTime(&stamp, &now)) return;
  }
  // Hour and minute go out as asked, also above 23 or 59.
  char text[64];
  std::snprintf(text, sizeof text, "%4d:%02d:%02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, hour, minute);
  WriteShortAttr(out, "PRTM", text);
}

void CJobAttrWriter_USERNAME::Write(std::string& out) {
  switch (GetJobTypeCode()) {
    case kJobTypeSecurePrint:
    case kJobTypeSamplePrint:
    case kJobTypePrivateMailBox:
    case kJobTypePublicMailBox: WriteUserName(out); break;
    default: break;
  }
}

void CJobAttrWriter_USERNAME::WriteUserName(std::string& out) {
  const std::string user = EntryText(JobInfo(), kJobInfoSecureUserId);
  if (!user.empty()) WritePjlSet(out, "USERNAME", user, true);
}

}  // namespace Kppf
