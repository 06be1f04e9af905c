/*
 * Keeps the facts about one print job as typed entries in a single heap block and converts them to
 * and from a flat byte stream. Stores converge on SetEntry, which finds the entry's slot in the
 * index, checks the size and copies the bytes behind the index; getters go through the same slots.
 * The fill methods gather values from the spooler, the system and the device model, so the model
 * and the job id have to be set before Fill. Serialize writes the present entries out and Parse
 * feeds such a stream back through SetEntry.
 */
#include "framework/jobheader/job_info_table.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "compat/codepage.h"
#include "compat/userinfo.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/job_owner_helper_library.h"
#include "framework/platform/local_host_address.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/text_conv.h"
#include "framework/platform/value_scrambler.h"
#include "framework/platform/winlogon_user.h"

namespace Kppf {

// Ids must run from 1 upwards without gaps, because a definition is looked up at index id - 1 and
// its slot is found by id. Text sizes count the NUL, so 257 leaves 256 bytes of text. A changed
// size moves the later entries inside the memory block only; the serialised form carries ids and
// lengths, not offsets.
const std::array<JobInfoEntryDef, kJobInfoLastId> kJobInfoEntryTable = {{
    {1, kJobInfoInt32, 4},    {2, kJobInfoText, 261},  {3, kJobInfoText, 257},    {4, kJobInfoText, 257},
    {5, kJobInfoText, 16},    {6, kJobInfoText, 41},   {7, kJobInfoText, 261},    {8, kJobInfoInt16, 2},
    {9, kJobInfoInt16, 2},    {10, kJobInfoText, 129}, {11, kJobInfoText, 81},    {12, kJobInfoText, 64},
    {13, kJobInfoText, 64},   {14, kJobInfoText, 64},  {15, kJobInfoText, 64},    {16, kJobInfoBinary, 536},
    {17, kJobInfoText, 64},   {18, kJobInfoText, 64},  {19, kJobInfoText, 64},    {20, kJobInfoText, 64},
    {21, kJobInfoText, 129},  {22, kJobInfoText, 25712}, {23, kJobInfoText, 32},  {24, kJobInfoText, 32},
    {25, kJobInfoText, 81},   {26, kJobInfoInt16, 2},  {27, kJobInfoText, 65},    {28, kJobInfoText, 65},
    {29, kJobInfoText, 65},   {30, kJobInfoText, 65},  {31, kJobInfoText, 65},    {32, kJobInfoText, 261},
    {33, kJobInfoText, 261},
}};

namespace {

// Block layout: int32 block size, 34 index slots of 17 bytes (int32 id, type,
// size, data offset; uint8 present), then the data area.
constexpr size_t kSlotCount = kJobInfoLastId + 1;
// Four 4-byte integers and one flag byte. Slots therefore start at odd addresses too, which is why
// their fields are read and written byte by byte.
constexpr size_t kSlotSize = 17;
// 4 + 34 * 17 = 582, the position of the first data byte. Slot 0 is never written, so an id serves
// directly as slot number.
constexpr size_t kIndexEnd = 4 + kSlotCount * kSlotSize;

// Stores the lowest byte first whatever the processor's byte order, and needs no alignment of p.
void PutU32(BYTE* p, uint32_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}
uint32_t GetU32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void PutU16(BYTE* p, uint16_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
uint16_t GetU16(const BYTE* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The sum of the maximum sizes, 29194 bytes for the current list; with the 582 bytes in front the
// whole block takes 29776.
size_t DataAreaSize() {
  size_t sum = 0;
  for (const auto& e : kJobInfoEntryTable) sum += static_cast<size_t>(e.size);
  return sum;
}

// Returns null instead of throwing, which the constructor relies on. The memory is not
// initialised; BuildIndex clears it.
std::unique_ptr<BYTE[]> DefaultAllocate(size_t size) { return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[size]); }

// Record field order and lengths in characters.
template <class F>
void ForEachAccountField(JobAccountRecord& r, F f) {
  // This order is the byte layout of the record, shared by Pack and Unpack. Six fields of 33 and
  // four of 17 characters make 266 characters or 532 bytes, and the 4 flag bytes bring that to
  // kSize, 536. Adding, resizing or moving a field here changes the stored format.
  f(r.ownerName.data(), r.ownerName.size());
  f(r.accountId.data(), r.accountId.size());
  f(r.ownerPassword.data(), r.ownerPassword.size());
  f(r.billingId.data(), r.billingId.size());
  f(r.billingPassword.data(), r.billingPassword.size());
  f(r.promptOwnerName.data(), r.promptOwnerName.size());
  f(r.promptAccountId.data(), r.promptAccountId.size());
  f(r.promptOwnerPassword.data(), r.promptOwnerPassword.size());
  f(r.promptBillingId.data(), r.promptBillingId.size());
  f(r.promptBillingPassword.data(), r.promptBillingPassword.size());
}

// A text field: at most length - 1 characters and the NUL.
template <size_t N>
void CopyField(std::array<char16_t, N>& field, const std::u16string& text) {
  // Clearing first removes the rest of a longer earlier text and supplies the NUL. A 33-character
  // field takes 32 characters of text.
  field.fill(0);
  const size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.begin(), n, field.begin());
}

// A password field: the scrambled text form, at most the field's length in
// characters (no room is kept for a NUL).
template <size_t N>
void CopyScrambled(std::array<char16_t, N>& field, const std::string& plain) {
  const std::string scrambled = EncodeSecureValue(plain);
  field.fill(0);
  const size_t n = std::min(scrambled.size(), N);
  // The cast to unsigned char keeps a byte above 0x7F from being sign-extended into a 0xFFxx
  // character. A result that fills all 17 places has no terminator, so readers must pass the field
  // length, as AccountFieldText does.
  for (size_t i = 0; i < n; ++i) field[i] = static_cast<unsigned char>(scrambled[i]);
}

// An empty name counts as blank too. U+3000 is the full-width space of East Asian text.
bool IsBlankName(const std::u16string& name) {
  for (char16_t c : name)
    if (c != u' ' && c != u'\u3000') return false;
  return true;
}

bool EqualsNoCaseAscii(const std::u16string& a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  // Equal only if both texts end together: "SYSTEM1" against "SYSTEM" leaves the loop at i = 6
  // with a character of a remaining, and gives false.
  return i == a.size() && !b[i];
}

// A null model reads as an option that is not available, so the fill methods can run without a
// model and then fall back on their defaults or leave entries alone.
bool ReadOption(IDeviceModelMgr* model, const char* feature, std::string& value) {
  return model && SUCCEEDED(model->GetCurrentOption(feature, value));
}
bool ReadOptionW(IDeviceModelMgr* model, const char* feature, std::u16string& value) {
  return model && SUCCEEDED(model->GetCurrentOptionW(feature, value));
}
bool OptionIs(IDeviceModelMgr* model, const char* feature, const char* expected) {
  std::string value;
  return ReadOption(model, feature, value) && value == expected;
}

}  // namespace

void JobAccountRecord::Pack(BYTE (&out)[kSize]) const {
  std::memset(out, 0, kSize);
  PutU32(out, static_cast<uint32_t>(flags));
  size_t at = 4;
  // ForEachAccountField takes a non-const record so that Unpack can share it; the copy lets this
  // const method use it.
  JobAccountRecord copy = *this;
  ForEachAccountField(copy, [&](const char16_t* field, size_t n) {
    for (size_t i = 0; i < n; ++i, at += 2) PutU16(out + at, field[i]);
  });
}

JobAccountRecord JobAccountRecord::Unpack(const BYTE (&in)[kSize]) {
  JobAccountRecord r;
  r.flags = static_cast<int32_t>(GetU32(in));
  size_t at = 4;
  ForEachAccountField(r, [&](char16_t* field, size_t n) {
    for (size_t i = 0; i < n; ++i, at += 2) field[i] = GetU16(in + at);
  });
  return r;
}

// Stops at the field's length as well as at a NUL, since a full field may have none.
std::u16string AccountFieldText(const char16_t* field, size_t length) {
  size_t n = 0;
  while (n < length && field[n]) ++n;
  return std::u16string(field, n);
}

CJobInfoTable::CJobInfoTable(JobInfoTableHost host, BlockAllocator allocate) : host_(host) {
  const size_t size = kIndexEnd + DataAreaSize();
  block_ = (allocate ? allocate : DefaultAllocate)(size);
  // blockSize_ has to be set before BuildIndex, which clears that many bytes and writes the number
  // into the block. Without a block it stays 0 and ValidId turns down every id.
  if (block_) {
    blockSize_ = size;
    BuildIndex();
  }
}

CJobInfoTable::~CJobInfoTable() = default;

// Does no checking of its own: the block must exist and id must lie between 0 and 33. Callers go
// through ValidId or test block_ first.
CJobInfoTable::Slot CJobInfoTable::ReadSlot(int id) const {
  const BYTE* p = block_.get() + 4 + static_cast<size_t>(id) * kSlotSize;
  return Slot{static_cast<int32_t>(GetU32(p)), static_cast<int32_t>(GetU32(p + 4)), static_cast<int32_t>(GetU32(p + 8)),
              static_cast<int32_t>(GetU32(p + 12)), p[16] != 0};
}

void CJobInfoTable::WriteSlot(int id, const Slot& slot) {
  BYTE* p = block_.get() + 4 + static_cast<size_t>(id) * kSlotSize;
  PutU32(p, static_cast<uint32_t>(slot.id));
  PutU32(p + 4, static_cast<uint32_t>(slot.type));
  PutU32(p + 8, static_cast<uint32_t>(slot.size));
  PutU32(p + 12, static_cast<uint32_t>(slot.offset));
  p[16] = slot.present ? 1 : 0;
}

// The slot's offset counts from the start of the data area, not of the block. The result may be
// unaligned, so integers there are read with GetU16 and GetU32.
BYTE* CJobInfoTable::EntryData(const Slot& slot) const { return block_.get() + kIndexEnd + slot.offset; }

void CJobInfoTable::BuildIndex() {
  if (!block_) return;
  std::memset(block_.get(), 0, blockSize_);
  PutU32(block_.get(), static_cast<uint32_t>(blockSize_));
  int32_t offset = 0;
  // Entries are packed back to back in table order: entry 1 at offset 0, entry 2 at 4, entry 3 at
  // 4 + 261 = 265. The index must be complete before the stores below, because SetEntry takes type
  // and size from the slot.
  for (const auto& e : kJobInfoEntryTable) {
    WriteSlot(e.id, Slot{e.id, e.type, e.size, offset, false});
    offset += e.size;
  }
  SetAccountRecord(JobAccountRecord{});
  // The placeholders go in first, so they remain when the system call fails or when SetStringW
  // cannot convert or fit the name.
  SetString(kJobInfoUserName, "UnknownUser");
  SetString(kJobInfoHostName, "UnknownHost");
  WCHAR name[UNLEN + 1] = {};
  DWORD size = UNLEN + 1;
  if (GetUserNameW(name, &size)) SetStringW(kJobInfoUserName, name);
  WCHAR host[MAX_COMPUTERNAME_LENGTH + 1] = {};
  // GetUserNameW has overwritten size with its own result, so it is set again for the second
  // buffer.
  size = MAX_COMPUTERNAME_LENGTH + 1;
  if (GetComputerNameW(host, &size)) SetStringW(kJobInfoHostName, host);
}

// The one place that writes entry data and sets the present flag. Fewer bytes than the entry's
// maximum are accepted; for text, whatever lies behind the new NUL is left over from before and is
// not read, since readers stop at the first NUL.
bool CJobInfoTable::SetEntry(int id, const void* bytes, size_t n) {
  if (!bytes || n == 0 || !ValidId(id)) return false;
  Slot slot = ReadSlot(id);
  if (n > static_cast<size_t>(slot.size)) return false;
  // A text without its NUL would make every later read run past the entry.
  if (slot.type == kJobInfoText && !std::memchr(bytes, 0, n)) return false;
  std::memcpy(EntryData(slot), bytes, n);
  slot.present = true;
  WriteSlot(id, slot);
  return true;
}

bool CJobInfoTable::SetString(int id, const char* text) {
  // The type test is needed here because SetEntry would accept the same bytes for a binary or
  // integer entry if they were short enough.
  if (!text || !ValidId(id) || ReadSlot(id).type != kJobInfoText) return false;
  return SetEntry(id, text, std::strlen(text) + 1);
}

bool CJobInfoTable::SetStringW(int id, const std::u16string& text) {
  if (!ValidId(id)) return false;
  const Slot slot = ReadSlot(id);
  if (slot.type != kJobInfoText) return false;
  // Anything after an embedded NUL is dropped; without one, find gives npos and substr keeps the
  // whole text.
  const std::u16string cut = text.substr(0, text.find(u'\0'));
  // With a length of -1 the count includes the NUL, so it compares directly with the entry's size.
  // Entry 5 holds 16 bytes: a 15-character single-byte name needs 16 and is stored, one of 16
  // characters needs 17 and the old name stays. The return value tells only that the entry is a
  // text entry, not that it was stored.
  const int needed = WideCharToMultiByte(CP_ACP, 0, cut.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0 || needed > slot.size) return true;  // left as it was
  std::vector<char> ansi(static_cast<size_t>(needed));
  if (WideCharToMultiByte(CP_ACP, 0, cut.c_str(), -1, ansi.data(), needed, nullptr, nullptr) != needed) return true;
  SetEntry(id, ansi.data(), ansi.size());
  return true;
}

bool CJobInfoTable::SetInt16(int id, int16_t value) {
  if (!ValidId(id) || ReadSlot(id).type != kJobInfoInt16) return false;
  BYTE b[2];
  PutU16(b, static_cast<uint16_t>(value));
  return SetEntry(id, b, sizeof(b));
}

bool CJobInfoTable::SetInt32(int id, int32_t value) {
  if (!ValidId(id) || ReadSlot(id).type != kJobInfoInt32) return false;
  BYTE b[4];
  PutU32(b, static_cast<uint32_t>(value));
  return SetEntry(id, b, sizeof(b));
}

bool CJobInfoTable::IsPresent(int id) const { return ValidId(id) && ReadSlot(id).present; }

std::string CJobInfoTable::GetString(int id) const {
  if (!ValidId(id)) return {};
  const Slot slot = ReadSlot(id);
  if (!slot.present || slot.type != kJobInfoText) return {};
  const char* p = reinterpret_cast<const char*>(EntryData(slot));
  const void* nul = std::memchr(p, 0, static_cast<size_t>(slot.size));
  // The search is bounded by the entry's size; without a NUL the text would end one byte before
  // the entry does.
  return std::string(p, nul ? static_cast<const char*>(nul) - p : slot.size - 1);
}

// Tells an absent entry from an empty text: absent gives 0, a present "" gives 1 for its NUL.
// GetSerializedLength and Serialize use 0 as the sign to skip an entry.
size_t CJobInfoTable::GetEntrySize(int id) const {
  if (!ValidId(id)) return 0;
  const Slot slot = ReadSlot(id);
  if (!slot.present) return 0;
  switch (slot.type) {
    case kJobInfoInt16:
    case kJobInfoInt32:
    case kJobInfoBinary:
      return static_cast<size_t>(slot.size);
    case kJobInfoText:
      return GetString(id).size() + 1;
    default:
      return 0;
  }
}

std::string CJobInfoTable::GetEntryBytes(int id) const {
  const size_t n = GetEntrySize(id);
  if (!n) return {};
  return std::string(reinterpret_cast<const char*>(EntryData(ReadSlot(id))), n);
}

// Leaves value untouched on failure, so a caller can preset a default.
bool CJobInfoTable::GetInt16(int id, int16_t& value) const {
  if (!IsPresent(id) || ReadSlot(id).type != kJobInfoInt16) return false;
  value = static_cast<int16_t>(GetU16(EntryData(ReadSlot(id))));
  return true;
}

bool CJobInfoTable::GetInt32(int id, int32_t& value) const {
  if (!IsPresent(id) || ReadSlot(id).type != kJobInfoInt32) return false;
  value = static_cast<int32_t>(GetU32(EntryData(ReadSlot(id))));
  return true;
}

bool CJobInfoTable::GetStringW(int id, WCHAR* buffer, size_t capacity) const {
  // Both sizes are in bytes. "abc" has entry size 4 and needs a capacity of 8. Double-byte text
  // needs fewer UTF-16 units than ANSI bytes, so the test then asks for more than is used. It
  // comes before the type test and so applies to non-text entries as well.
  if (!buffer || !ValidId(id) || capacity < sizeof(WCHAR) || capacity < 2 * GetEntrySize(id)) return false;
  // The conversion call takes an int count of characters, so a huge capacity is clamped instead of
  // wrapping to a negative number.
  const int units = static_cast<int>(std::min<size_t>(capacity / sizeof(WCHAR), INT32_MAX));
  if (ReadSlot(id).type != kJobInfoText) {
    if (host_ == JobInfoTableHost::kRenderHook) return false;
    buffer[0] = 0;
    return true;
  }
  const std::string text = GetString(id);
  return MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, buffer, units) > 0;
}

bool CJobInfoTable::GetAccountRecord(JobAccountRecord& out) const {
  // The test of block_ is essential: without a block GetEntrySize returns 0, passes the size test,
  // and the copy below would read through a null pointer.
  if (!block_ || GetEntrySize(kJobInfoAccountRecord) > JobAccountRecord::kSize) return false;
  BYTE raw[JobAccountRecord::kSize] = {};
  std::memcpy(raw, EntryData(ReadSlot(kJobInfoAccountRecord)), JobAccountRecord::kSize);
  out = JobAccountRecord::Unpack(raw);
  return true;
}

bool CJobInfoTable::SetAccountRecord(const JobAccountRecord& record) {
  BYTE raw[JobAccountRecord::kSize];
  record.Pack(raw);
  return SetEntry(kJobInfoAccountRecord, raw, sizeof(raw));
}

bool CJobInfoTable::GetGatedStringW(int id, WCHAR* buffer, size_t capacity) const {
  JobAccountRecord record;
  // A record that cannot be read counts as flags 0, which leaves bit 31 clear.
  const int32_t accountFlags = GetAccountRecord(record) ? record.flags : 0;
  if (!ValidId(kJobInfoGateFlags) || ReadSlot(kJobInfoGateFlags).type != kJobInfoInt16) return false;
  // Read without asking whether entry 26 is present: BuildIndex zeroes the data, so an entry never
  // stored gives 0 and releases nothing.
  const uint16_t gates = GetU16(EntryData(ReadSlot(kJobInfoGateFlags)));
  if (!gates) return false;
  bool released = false;
  if (id >= 27 && id <= 31)
    released = (gates >> (id - 27) & 1) && accountFlags >= 0;
  else if (id == 32 || id == 33)
    released = gates >> (id - 27) & 1;
  else
    return false;
  // The conversion result is not passed on. True means released, and the buffer may be unwritten
  // when it is null or too small.
  if (released && ReadSlot(id).type == kJobInfoText) GetStringW(id, buffer, capacity);
  return released;
}

bool CJobInfoTable::Fill(HANDLE printer) {
  int32_t jobId = 0;
  if (!GetInt32(kJobInfoJobId, jobId)) jobId = 0;
  // Runs first because it also stores the spooler's user and machine names, which the steps below
  // replace with the local ones. The spooler's name survives only where SetStringW cannot store
  // the new one. Its result is ignored, so an unreachable spooler does not stop the rest.
  FillFromSpooler(printer, static_cast<DWORD>(jobId));

  std::u16string user;
  // Under the SYSTEM account the current name says nothing about who prints, so the Winlogon
  // default user name is tried instead, then the placeholder.
  if (!GetCurrentUserName(user) || EqualsNoCaseAscii(user, u"SYSTEM")) {
    if (!GetWinlogonDefaultUserName(user)) user = u"UnknownUser";
  }
  if (IsBlankName(user)) user = u"UnknownUser";
  SetStringW(kJobInfoUserName, user);

  WCHAR host[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  SetStringW(kJobInfoHostName, GetComputerNameW(host, &size) ? std::u16string(host) : u"UnknownHost");

  if (OptionIs(model_, "Sealmarking", "On")) {
    char address[kHostAddressTextSize] = {};
    WORD error = 0;
    // IPv6 is tried only when no IPv4 address was obtained. If both fail, entry 6 keeps its
    // earlier state.
    if (GetLocalIPv4Address(address, sizeof(address), &error) ||
        GetLocalIPv6Address(address, sizeof(address), &error))
      SetString(kJobInfoHostAddress, address);
  }

  static const struct {
    const char* option;
    int16_t pages;
  } kPagesPerSheet[] = {{"None", 1}, {"2Up", 2},  {"4Up", 4},   {"6Up", 6},
                        {"8Up", 8},  {"9Up", 9}, {"16Up", 16}, {"32Up", 32}};
  // An unreadable or unlisted setting counts as one page per sheet. Booklet doubles the number, so
  // "4Up" with a booklet gives 8.
  int16_t pages = 1;
  std::string nUp;
  if (ReadOption(model_, "MultipleUp", nUp))
    for (const auto& p : kPagesPerSheet)
      if (nUp == p.option) pages = p.pages;
  if (OptionIs(model_, "PageLayout", "Booklet")) pages = static_cast<int16_t>(pages * 2);
  SetInt16(kJobInfoPagesPerSheet, pages);

  FillJobTypeAndSecurity();
  FillOwnerStrings();
  return true;
}

// The two spooler reads are independent: when the printer read fails, the job read is still
// attempted, and either failure makes the result false. Names the spooler leaves null do not touch
// their entries.
bool CJobInfoTable::FillFromSpooler(HANDLE printer, DWORD jobId) {
  bool ok = true;
  CPrinterInfoBuffer printerInfo(printer);
  if (printerInfo.Refresh()) {
    const auto* info = printerInfo.As<PRINTER_INFO_5W>();
    if (info->pPortName) SetStringW(kJobInfoPortName, info->pPortName);
    if (info->pPrinterName) SetStringW(kJobInfoPrinterName, info->pPrinterName);
  } else {
    ok = false;
  }
  CJobInfoBuffer jobInfo(printer, jobId, 2);
  if (jobInfo.Refresh()) {
    const auto* job = jobInfo.As<JOB_INFO_2W>();
    if (job->pDocument) {
      std::u16string document = job->pDocument;
      const int bytes = WideCharToMultiByte(CP_ACP, 0, document.c_str(), -1, nullptr, 0, nullptr, nullptr);
      // Entry 2 has 261 bytes including the NUL, and bytes counts the NUL too. A name of 200
      // double-byte characters needs 401 bytes, so it is shortened here; one that fits is stored
      // unchanged.
      if (bytes > 261) {
        // 260 characters, then as many as fit 260 bytes in the ANSI page, so
        // a double-byte name is cut rather than refused by SetStringW.
        size_t keep = std::min<size_t>(document.size(), 260);
        // If the cut would fall between the two halves of a surrogate pair, the first half is
        // dropped as well, so that no lone half reaches the conversion.
        if (keep < document.size() && document[keep - 1] >= 0xD800 && document[keep - 1] <= 0xDBFF) --keep;
        document.resize(keep);
        TruncateToByteLimit(document, CP_ACP, 260);
      }
      SetStringW(kJobInfoDocumentName, document);
    }
    if (job->pUserName) SetStringW(kJobInfoUserName, job->pUserName);
    if (job->pMachineName) {
      std::u16string machine = job->pMachineName;
      // Removes a leading double backslash, so "\\PC01" is stored as "PC01". compare at position 0
      // is valid for an empty name too.
      if (machine.compare(0, 2, u"\\\\") == 0) machine.erase(0, 2);
      SetStringW(kJobInfoHostName, machine);
    }
  } else {
    ok = false;
  }
  SetInt32(kJobInfoJobId, static_cast<int32_t>(jobId));
  return ok;
}

void CJobInfoTable::FillJobTypeAndSecurity() {
  // Anything but a readable "User" selects the administrator settings, including a missing model.
  const JobAccountRole role = OptionIs(model_, "AccountMode", "User") ? JobAccountRole::kUser : JobAccountRole::kAdmin;
  FillAccountRecord(role);
  FillOwnerNames(role);

  // A job type stored earlier is kept; the model's value, or "NormalPrint" without one, only fills
  // a gap.
  if (GetString(kJobInfoJobType).empty()) {
    std::u16string jobType;
    if (!ReadOptionW(model_, "JobType", jobType)) jobType = u"NormalPrint";
    SetStringW(kJobInfoJobType, jobType);
  }
  std::u16string value;
  if (ReadOptionW(model_, "SecurePrintUserID", value)) SetStringW(kJobInfoSecureUserId, value);
  if (ReadOptionW(model_, "SecurePrintPasscode", value)) SetStringW(kJobInfoSecurePasscode, value);
  if (OptionIs(model_, "MailNotify", "On") && ReadOptionW(model_, "EMailAddress", value))
    SetStringW(kJobInfoMailAddress, value);
}

// Stores the role's owner name and password as ANSI text entries of their own, next to the copies
// that FillAccountRecord puts into entry 16. An option that cannot be read leaves its entry as it
// was.
void CJobInfoTable::FillOwnerNames(JobAccountRole role) {
  const bool user = role == JobAccountRole::kUser;
  std::u16string value;
  if (ReadOptionW(model_, user ? "JobOwnerName_User" : "JobOwnerName_Admin", value))
    SetStringW(kJobInfoOwnerName, value);
  if (ReadOptionW(model_, user ? "JobOwnerNamePassword_User" : "JobOwnerNamePassword_Admin", value))
    SetStringW(kJobInfoOwnerPassword, value);
}

void CJobInfoTable::FillAccountRecord(JobAccountRole role) {
  JobAccountRecord record;
  // Starts from the stored record, so fields whose options cannot be read keep their contents. The
  // flags below are only added with OR, which preserves bits already set, among them
  // kFlagFromPrompt.
  if (!GetAccountRecord(record)) record = JobAccountRecord{};
  const std::string suffix = role == JobAccountRole::kUser ? "_User" : "_Admin";
  // Builds the role's option name: "AccountID" becomes "AccountID_User" or "AccountID_Admin".
  auto name = [&](const char* base) { return std::string(base) + suffix; };

  std::u16string text;
  std::string narrow;
  if (ReadOptionW(model_, name("JobOwnerName").c_str(), text)) CopyField(record.ownerName, text);
  if (ReadOptionW(model_, name("AccountID").c_str(), text)) CopyField(record.accountId, text);
  if (ReadOption(model_, name("JobOwnerNamePassword").c_str(), narrow)) CopyScrambled(record.ownerPassword, narrow);
  if (ReadOptionW(model_, name("BillingID").c_str(), text)) CopyField(record.billingId, text);
  if (ReadOption(model_, name("BillingIDPassword").c_str(), narrow)) CopyScrambled(record.billingPassword, narrow);

  if (OptionIs(model_, name("AccountPopup").c_str(), "On")) record.flags |= JobAccountRecord::kFlagPrompt;
  if (OptionIs(model_, name("SpecifyJobOwnerName").c_str(), "EnterName")) record.flags |= JobAccountRecord::kFlagEnterName;

  std::string specify;
  const bool specifyRead = ReadOption(model_, "AccountSpecify", specify);
  std::u16string probe;
  // When AccountSpecify can be read, its value alone decides, and a value other than "JobOwner" or
  // "BillingID" fills no prompt fields. Only when it cannot be read does the presence of the popup
  // options decide, with the job owner tested before the billing id. At most one of the two groups
  // is filled; the other keeps what the record held.
  if (specifyRead ? specify == "JobOwner" : ReadOptionW(model_, "JobOwnerName_Popup", probe)) {
    if (ReadOptionW(model_, "AccountID_Popup", text)) CopyField(record.promptAccountId, text);
    if (ReadOption(model_, "JobOwnerNamePassword_Popup", narrow)) CopyScrambled(record.promptOwnerPassword, narrow);
    if (ReadOptionW(model_, "JobOwnerName_Popup", text)) CopyField(record.promptOwnerName, text);
  } else if (specifyRead ? specify == "BillingID" : ReadOptionW(model_, "BillingID_Popup", probe)) {
    if (ReadOptionW(model_, "BillingID_Popup", text)) CopyField(record.promptBillingId, text);
    if (ReadOption(model_, "BillingIDPassword_Popup", narrow)) CopyScrambled(record.promptBillingPassword, narrow);
  }
  SetAccountRecord(record);
}

void CJobInfoTable::FillOwnerStrings() {
  CJobOwnerHelperLibrary library(model_);
  // Both buffers match the 64 bytes of entries 14 and 15, so a terminated text that fits the
  // buffer also fits the entry. A failed request leaves its entry alone.
  char owner[64] = {};
  if (library.GetJobOwnerString(owner, sizeof(owner))) SetString(kJobInfoOwnerString, owner);
  library.Load();
  char address[64] = {};
  if (library.GetHostAddressString(address, sizeof(address))) SetString(kJobInfoOwnerHostAddress, address);
  library.Unload();
}

// A table holding just the two placeholder names and the account record needs 16 + (12 + 12) + (12
// + 12) + (12 + 536) = 612 bytes. The loop must select entries exactly as Serialize does, which
// checks capacity against this sum once and not again while writing.
size_t CJobInfoTable::GetSerializedLength() const {
  size_t length = kJobInfoBlockHeaderSize;
  for (int id = 0; id <= kJobInfoLastId; ++id) {
    const size_t n = GetEntrySize(id);
    if (n) length += n + kJobInfoBlockEntryHeaderSize;
  }
  return length;
}

size_t CJobInfoTable::Serialize(BYTE* buffer, size_t capacity) const {
  const size_t length = GetSerializedLength();
  if (!buffer || capacity < length) return 0;
  std::memcpy(buffer, kJobInfoBlockMagic, 4);
  PutU32(buffer + 4, kJobInfoBlockVersion);
  PutU32(buffer + 12, static_cast<uint32_t>(length - kJobInfoBlockHeaderSize));
  uint32_t count = 0;
  size_t at = kJobInfoBlockHeaderSize;
  for (int id = 0; id <= kJobInfoLastId; ++id) {
    const size_t n = GetEntrySize(id);
    if (!n) continue;
    const Slot slot = ReadSlot(id);
    PutU32(buffer + at, static_cast<uint32_t>(id));
    PutU32(buffer + at + 4, static_cast<uint32_t>(slot.type));
    PutU32(buffer + at + 8, static_cast<uint32_t>(n));
    std::memcpy(buffer + at + 12, EntryData(slot), n);
    at += 12 + n;
    ++count;
  }
  // The number of entries is known only after the loop, so this header field is written last. A
  // table without a block yields the bare 16-byte header with a count of 0.
  PutU32(buffer + 8, count);
  return length;
}

// Adds to the table instead of resetting it: entries the block does not mention keep their values,
// and of two entries with the same id the later accepted one wins. The type stored with each entry
// is not consulted; the table's own type and size for that id apply.
bool CJobInfoTable::Parse(const BYTE* block, size_t length) {
  if (!block || length < kJobInfoBlockHeaderSize) return false;
  if (std::memcmp(block, kJobInfoBlockMagic, 4) != 0 || GetU32(block + 4) != kJobInfoBlockVersion) return false;
  const int32_t count = static_cast<int32_t>(GetU32(block + 8));
  // Walk once to check that every entry lies within the block, then store.
  for (int pass = 0; pass < 2; ++pass) {
    size_t at = kJobInfoBlockHeaderSize;
    for (int32_t i = 0; i < count; ++i) {
      // at never exceeds length, so the subtraction cannot wrap. For the same reason n is compared
      // with the bytes left instead of adding it to at, where a large n could overflow.
      if (length - at < kJobInfoBlockEntryHeaderSize) return false;
      const int32_t id = static_cast<int32_t>(GetU32(block + at));
      const uint32_t n = GetU32(block + at + 8);
      at += kJobInfoBlockEntryHeaderSize;
      if (n > length - at) return false;
      // Storing waits for the second pass, so a block found too short during the first has changed
      // nothing.
      if (pass == 1 && n > 0) SetEntry(id, block + at, n);
      at += n;
    }
  }
  return true;
}

bool CJobInfoTable::ReplaceBlob(DataBuffer& buffer, size_t length, const void* data) {
  // Tested before data, so a null pointer with length 0 succeeds and the old contents stay.
  if (length == 0) return true;
  if (!data) return false;
  if (length > UINT32_MAX) return false;
  // A buffer of the same length is reused. Otherwise the old memory is freed before the new is
  // requested, so data must not point into this buffer, and a failed allocation leaves it empty
  // with length 0.
  if (!buffer.data || buffer.length != length) {
    buffer.data.reset();
    buffer.length = 0;
    buffer.data.reset(new (std::nothrow) BYTE[length]);
    if (!buffer.data) return false;
  }
  std::memcpy(buffer.data.get(), data, length);
  buffer.length = static_cast<uint32_t>(length);
  return true;
}

bool CJobInfoTable::SetFromRecord(size_t size, const BYTE* record) {
  if (!record) return false;
  // Caps the readable range at 850 bytes even if the caller reports more, and at size if the
  // record is shorter.
  const size_t available = std::min(size, kAttributeRecordSize);
  if (available >= 2 && kJobInfoEntryTable[kJobInfoGateFlags - 1].type == kJobInfoInt16)
    SetInt16(kJobInfoGateFlags, static_cast<int16_t>(GetU16(record)));
  struct Field {
    int entry;
    size_t offset;
  };
  // The offsets follow from the entry sizes: five texts of 65 bytes start at 2, then two of 261
  // bytes at 327 and 588, and the last ends at byte 849.
  static constexpr Field kFields[] = {{27, 2}, {28, 67}, {29, 132}, {30, 197}, {31, 262}, {32, 327}, {33, 588}};
  for (const Field& field : kFields) {
    // Skips a text that starts beyond the readable bytes and keeps the subtraction below from
    // wrapping. With a size of 100 only the texts at 2 and 67 are looked at.
    if (field.offset >= available) continue;
    const char* text = reinterpret_cast<const char*>(record + field.offset);
    // The search runs to the end of the readable bytes, not of the text's own place. A text that
    // spills into the next one is still found, but SetString then refuses it as longer than its
    // entry.
    const void* end = std::memchr(text, 0, available - field.offset);
    if (!end) continue;
    SetString(field.entry, text);
  }
  return true;
}

}  // namespace Kppf
