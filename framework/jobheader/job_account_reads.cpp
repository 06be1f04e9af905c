/*
 * Fetches account data from the device model and the job-information table and turns it into plain
 * values for the attribute writers. A null source or a failed read becomes false, an empty text or
 * a zeroed record, so callers need no null checks of their own. For passwords the order is
 * ReadAccountRecord, AccountGroupInForce, then ScrambledPassword, which relies on the group's
 * plainPasswords mark.
 */
#include "framework/jobheader/job_account_reads.h"

#include <cstdlib>
#include <vector>

#include "framework/jobheader/job_attr_writer.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/platform/text_conv.h"
#include "framework/platform/value_scrambler.h"

namespace Kppf {

// The limit is 0 whenever the answer is false. Larger numbers wrap: "65546" gives 10.
bool ReadPjlInfoMaxLength(IDeviceModelMgr* model, const char* option, uint16_t& limit) {
  limit = 0;
  if (model == nullptr) return false;
  std::vector<std::string> values;
  if (FAILED(model->GetOptionAttribute("PJLInfo", option, "*MaxLength:", values)) || values.empty()) return false;
  // strtol saturates; only the low 16 bits are the limit.
  limit = static_cast<uint16_t>(std::strtol(values.front().c_str(), nullptr, 10));
  return true;
}

// The size is checked before the read, so an oversized entry is refused, not cut. The zeroed
// buffer has one unit more than the table is told of: 130 bytes give 66 units, and the last stays
// NUL.
bool ReadGatedText(const CJobInfoTable* table, int id, size_t bufferBytes, std::u16string& text) {
  text.clear();
  if (table == nullptr || table->GetEntrySize(id) > bufferBytes) return false;
  std::vector<WCHAR> buffer(bufferBytes / sizeof(WCHAR) + 1, 0);
  if (!table->GetGatedStringW(id, buffer.data(), bufferBytes)) return false;
  text = buffer.data();
  return true;
}

// The table is offered `units` characters, and the extra zeroed one ends the text even if all of
// them are filled.
std::u16string EntryTextW(const CJobInfoTable* table, int id, size_t units) {
  if (table == nullptr) return {};
  std::vector<WCHAR> buffer(units + 1, 0);
  if (!table->GetStringW(id, buffer.data(), units * sizeof(WCHAR))) return {};
  return buffer.data();
}

// After a failed read the record is replaced, so nothing the read may have left in it is used.
JobAccountRecord ReadAccountRecord(const CJobInfoTable* table) {
  JobAccountRecord record;
  if (table == nullptr || !table->GetAccountRecord(record)) record = JobAccountRecord{};
  return record;
}

// The prompt group returns early with plainPasswords still false; only the first group can be
// marked as plain.
JobAccountGroup AccountGroupInForce(const JobAccountRecord& record) {
  JobAccountGroup group;
  if (CJobAttrWriter::UsesSecondAccountGroup(record)) {
    group.ownerName = AccountFieldText(record.promptOwnerName);
    group.accountId = AccountFieldText(record.promptAccountId);
    group.ownerPassword = AccountFieldText(record.promptOwnerPassword);
    group.billingId = AccountFieldText(record.promptBillingId);
    group.billingPassword = AccountFieldText(record.promptBillingPassword);
    return group;
  }
  group.ownerName = AccountFieldText(record.ownerName);
  group.accountId = AccountFieldText(record.accountId);
  group.ownerPassword = AccountFieldText(record.ownerPassword);
  group.billingId = AccountFieldText(record.billingId);
  group.billingPassword = AccountFieldText(record.billingPassword);
  group.plainPasswords = (record.flags & JobAccountRecord::kFlagFromPrompt) != 0;
  return group;
}

// Passwords not marked plain pass unchanged, since encoding them again would scramble them twice.
// An empty one stays empty.
std::u16string ScrambledPassword(const JobAccountGroup& group, const std::u16string& password) {
  if (!group.plainPasswords || password.empty()) return password;
  return AnsiToWide(EncodeSecureValue(WideToAnsi(password)));
}

size_t CodePageByteLength(const std::u16string& text, unsigned codePage) {
  return WideToMultiByte(text, codePage).size();
}

}  // namespace Kppf
