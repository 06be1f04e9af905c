/*
 * Turns one print job into a fixed-layout byte record and hands it to the document-monitor library
 * under a session. Open fills in what is known up front, in an order that matters because later
 * steps read or overwrite bytes written by earlier ones. Execute then adds the values that depend
 * on the clock and passes the buffer on. Reset provides both the starting state and the cleanup,
 * so a fill step can skip a field and leave it zero.
 */
#include "ui/paper/doc_monitor_job.h"

#include <cstring>
#include <string>

#include "compat/windows.h"

namespace sheetui {

namespace {

// Header offsets.
constexpr size_t kHeadSize = 0;
constexpr size_t kHeadCount = 4;
constexpr size_t kHeadFixed1 = 8;
constexpr size_t kHeadFixed2 = 12;
constexpr size_t kHeadPort = 16;
constexpr size_t kHeadPrinter = 276;
constexpr size_t kHeadUser = 532;
// 600 is a multiple of 8, so in the 8-aligned record the address is aligned too and ends at 608,
// where the destination begins.
constexpr size_t kHeadDestination = 600;
// Destination offsets.
constexpr size_t kDestSize = 0;
constexpr size_t kDestKind = 4;
constexpr size_t kDestTime = 8;
constexpr size_t kDestPort = 12;
constexpr size_t kDestJobId = 272;
constexpr size_t kDestDocument = 336;
constexpr size_t kDestFax1 = 596;
constexpr size_t kDestFax2 = 628;
constexpr size_t kDestStaple = 660;
constexpr size_t kDestDelay = 664;
constexpr size_t kDestForm = 732;

constexpr char kFaxDestinationLine[] = "@PJL SET JOBATTR=\"@DESE";
// Two ids of 63 characters and the dot between them: 63 + 1 + 63 = 127.
constexpr size_t kEntry10Limit = 127;

void PutU32(BYTE* at, uint32_t v) { std::memcpy(at, &v, 4); }
uint32_t GetU32(const BYTE* at) {
  uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

// Bounded copy: NUL padding after a shorter text, no NUL after a text as
// long as the field or longer.
void CopyField(BYTE* field, size_t width, const std::string& text) {
  const size_t n = text.size() < width ? text.size() : width;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, width - n);
}

// The text of a field: up to its first NUL or its end.
std::string FieldText(const BYTE* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

// Seconds since 1970 of the clock now.
int64_t SecondsSince1970() {
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  // FILETIME counts steps of 100 ns in two 32-bit halves; the high half is widened before the
  // shift so that its bits are not lost.
  const uint64_t ticks = (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  constexpr uint64_t kTicksPerSecond = 10000000;
  constexpr int64_t k1601To1970 = 11644473600LL;
  return static_cast<int64_t>(ticks / kTicksPerSecond) - k1601To1970;
}

}  // namespace

// The match is exact, case included. The code for "Fax" is provisional: FillFaxDestinations
// replaces it after looking at the fax data.
uint32_t DocumentMonitorJobKind(const char* jobType) {
  if (!jobType) return kDocMonitorKindOther;
  const std::string type(jobType);
  if (type == "SecurePrint") return kDocMonitorKindSecure;
  if (type == "SamplePrint") return kDocMonitorKindSample;
  if (type == "DelayedPrint") return kDocMonitorKindDelayed;
  if (type == "Fax") return kDocMonitorKindFax;
  if (type == "Form") return kDocMonitorKindForm;
  if (type == "SaveToMailBox") return kDocMonitorKindMailBox;
  return kDocMonitorKindOther;
}

bool FaxDataNamesDestinations(const char* faxData) {
  if (!faxData) return false;
  const std::string text(faxData);
  const size_t prefix = std::strlen(kFaxDestinationLine);
  size_t line = 0;
  while (line < text.size()) {
    // compare clamps to the end of the text, so a last line shorter than the prefix is simply
    // unequal.
    if (text.compare(line, prefix, kFaxDestinationLine) == 0) return true;
    const size_t lf = text.find('\n', line);
    if (lf == std::string::npos) break;
    line = lf + 1;
  }
  return false;
}

int32_t DelayedPrintSeconds(int hour, int minute, int second, int targetHour, int targetMinute) {
  const int nowMinutes = hour * 60 + minute;
  const int targetMinutes = targetHour * 60 + targetMinute;
  // At 20:59:59 with the target 21:10 this is 76200 - 75599 = 601.
  int64_t delay = static_cast<int64_t>(targetMinutes) * 60 - (static_cast<int64_t>(nowMinutes) * 60 + second);
  // Whole minutes are compared, so 21:10:30 does not count as past 21:10. At 22:00 the difference
  // is -3000, and one day more gives 83400.
  if (nowMinutes > targetMinutes) delay += 86400;
  // The current minute stays on the same day: the seconds already gone in
  // it would make the delay negative.
  if (delay < 0) delay = 0;
  return static_cast<int32_t>(delay);
}

// m_session is already null here, so Reset ends nothing and just lays out the buffers, which have
// no initializers of their own.
CDocumentMonitorJob::CDocumentMonitorJob() { Reset(); }

CDocumentMonitorJob::~CDocumentMonitorJob() { Reset(); }

void CDocumentMonitorJob::Reset() {
  if (m_session) {
    Kppf::JobLensUninitialize(m_session);
    m_session = nullptr;
  }
  std::memset(m_record, 0, sizeof m_record);
  PutU32(Destination() + kDestSize, static_cast<uint32_t>(kDestinationSize));
  PutU32(Header() + kHeadSize, static_cast<uint32_t>(kHeaderSize));
  PutU32(Header() + kHeadCount, 1);
  PutU32(Header() + kHeadFixed1, 3);
  PutU32(Header() + kHeadFixed2, 11);
  m_timeWord = 0;
  std::memset(m_clientId, 0, sizeof m_clientId);
  m_accepted = 0;
}

bool CDocumentMonitorJob::Open(Kppf::CJobInfoTable& table, Kppf::IDeviceModelMgr& model) {
  // Without this the next assignment would overwrite the old session pointer, and that session
  // could no longer be ended.
  if (m_session) Reset();
  m_session = Kppf::JobLensInitialize(0);
  if (!m_session) return false;
  // The library writes NUL-terminated ids of up to 63 characters; the
  // buffers have a byte to spare, and the client id keeps its NUL.
  char jobId[kClientIdSize + 1] = {};
  char clientId[kClientIdSize + 1] = {};
  // The client id is not requested when the job id fails, and neither id is copied into the object
  // until both requests have succeeded.
  if (Kppf::JobLensCreateJobId(m_session, jobId) == 0 || Kppf::JobLensCreateClientId(m_session, clientId) == 0) {
    Reset();
    return false;
  }
  // Both ids must be in place before FillFromJobInfo, which reads them back to build entry 10.
  std::memcpy(Destination() + kDestJobId, jobId, kClientIdSize);
  std::memcpy(m_clientId, clientId, kClientIdSize - 1);
  FillFromJobInfo(table);
  FillFromSettings(model);
  // Must follow FillFromJobInfo, because it overwrites the job kind written there.
  if (table.GetString(Kppf::kJobInfoJobType) == "Fax") FillFaxDestinations(table);
  return true;
}

void CDocumentMonitorJob::FillFromJobInfo(Kppf::CJobInfoTable& table) {
  // An absent entry leaves its field as it was, which after Reset means zeros.
  auto copy = [&](int id, BYTE* field, size_t width) {
    if (table.IsPresent(id)) CopyField(field, width, table.GetString(id));
  };
  copy(Kppf::kJobInfoDocumentName, Destination() + kDestDocument, 260);
  copy(Kppf::kJobInfoPrinterName, Header() + kHeadPrinter, 256);
  copy(Kppf::kJobInfoUserName, Header() + kHeadUser, 64);
  copy(Kppf::kJobInfoPortName, Header() + kHeadPort, 260);
  copy(Kppf::kJobInfoPortName, Destination() + kDestPort, 260);
  copy(Kppf::kJobInfoStorageTarget, Destination() + kDestForm, 80);
  const std::string jobType = table.GetString(Kppf::kJobInfoJobType);
  PutU32(Destination() + kDestKind, DocumentMonitorJobKind(jobType.c_str()));

  const std::string clientId = FieldText(reinterpret_cast<const BYTE*>(m_clientId), kClientIdSize);
  // The job id may take all 64 bytes with no NUL, so the width has to end the read.
  const std::string jobId = FieldText(Destination() + kDestJobId, 64);
  // One id alone is enough: an empty client id with the job id J is stored as ".J".
  if ((!clientId.empty() || !jobId.empty()) && clientId.size() + 1 + jobId.size() <= kEntry10Limit) {
    table.SetString(Kppf::kJobInfoDocMonitorJobId, (clientId + "." + jobId).c_str());
  }
}

void CDocumentMonitorJob::FillFromSettings(Kppf::IDeviceModelMgr& model) {
  std::string staple;
  const bool stapleRead = SUCCEEDED(model.GetCurrentOption("StapleInMenu", staple));
  // The flag is 0 only after a successful read of "Off"; an option that cannot be read gives 1.
  PutU32(Destination() + kDestStaple, stapleRead && staple == "Off" ? 0 : 1);
  int32_t time = 0;
  if (FAILED(model.GetCurrentOptionInt("DelayedPrintTime", time))) time = 0;
  // The high byte is the hour and the low byte the minute: 5386 = 21 * 256 + 10 means 21:10.
  // Execute splits the word again.
  m_timeWord = static_cast<uint16_t>(time & 0xFFFF);
}

void CDocumentMonitorJob::FillFaxDestinations(const Kppf::CJobInfoTable& table) {
  if (table.IsPresent(23)) CopyField(Destination() + kDestFax1, 32, table.GetString(23));
  if (table.IsPresent(24)) CopyField(Destination() + kDestFax2, 32, table.GetString(24));
  const bool named = table.IsPresent(Kppf::kJobInfoFaxData) &&
                     FaxDataNamesDestinations(table.GetString(Kppf::kJobInfoFaxData).c_str());
  PutU32(Destination() + kDestKind, named ? kDocMonitorKindFax : kDocMonitorKindFaxPlain);
}

// Call it after a successful Open, since m_session is passed on without a check here.
void CDocumentMonitorJob::Execute() {
  const int64_t now = SecondsSince1970();
  PutU32(Destination() + kDestTime, static_cast<uint32_t>(now));
  // Other job kinds keep the zero delay that Reset wrote.
  if (GetU32(Destination() + kDestKind) == kDocMonitorKindDelayed) {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    const int32_t delay =
        DelayedPrintSeconds(local.wHour, local.wMinute, local.wSecond, m_timeWord / 256, m_timeWord % 256);
    std::memcpy(Destination() + kDestDelay, &delay, 4);
  }
  const BYTE* destination = Destination();
  // The address points into this object's own buffer, so it holds only while the object lives.
  std::memcpy(Header() + kHeadDestination, &destination, sizeof destination);
  m_accepted = Kppf::JobLensSetData(m_session, m_record, sizeof m_record) != 0 ? 1 : 0;
}

}  // namespace sheetui
