// Reads shared by the writers of the job's owner, names and account: the
// device's length limits of "PJLInfo", the texts handed in from outside the
// driver (the gated job-information entries), UTF-16 entry texts and the
// field group of the account record that is in force.
//
// Passwords pass through here: never log what these functions answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/jobheader/job_info_table.h"

namespace Kppf {

class IDeviceModelMgr;

// The first value of the "*MaxLength:" attribute of option `option` of
// "PJLInfo", read as a decimal number (leading blanks, an optional sign,
// the digits; 0 without digits) and taken as 16 bits. False when the
// attribute cannot be read or holds no value.
bool ReadPjlInfoMaxLength(IDeviceModelMgr* model, const char* option, uint16_t& limit);

// The gated entry `id` read as UTF-16 into a buffer of `bufferBytes`
// bytes, only when the entry's size fits it. True exactly when the table
// released the entry; the text may then be empty.
bool ReadGatedText(const CJobInfoTable* table, int id, size_t bufferBytes, std::u16string& text);

// Entry `id` as UTF-16 in a buffer of `units` characters; empty when the
// table cannot give it so.
std::u16string EntryTextW(const CJobInfoTable* table, int id, size_t units);

// Entry 16, or a zeroed record when there is none.
JobAccountRecord ReadAccountRecord(const CJobInfoTable* table);

// The field group of a record that is in force: the prompt group when its
// flag is set, else the first. `plainPasswords` says that the first group
// was filled from the outside accounting prompt, whose passwords come back
// as typed, not in the scrambled text form.
struct JobAccountGroup {
  std::u16string ownerName;
  std::u16string accountId;
  std::u16string ownerPassword;
  std::u16string billingId;
  std::u16string billingPassword;
  bool plainPasswords = false;
};
JobAccountGroup AccountGroupInForce(const JobAccountRecord& record);

// A password of the group in the scrambled text form the device decodes.
std::u16string ScrambledPassword(const JobAccountGroup& group, const std::u16string& password);

// The number of bytes of `text` in code page `codePage`, without a NUL; 0
// when it cannot be converted.
size_t CodePageByteLength(const std::u16string& text, unsigned codePage);

}  // namespace Kppf
