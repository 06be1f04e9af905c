/*
 * Builds the job-data blocks as byte vectors, finds and writes the job-information file, and picks
 * the owner and account lines out of a finished job. The block builders work from the inside out:
 * an item's content is made first, PutItem wraps it with id and length, and Block puts header and
 * end item around the collected items. The path and file functions are independent of the
 * builders, so a caller can send a block or store it.
 */
#include "host/job_data.h"

#include <algorithm>
#include <cstring>

#include "compat/spooler.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/platform/job_info_file_name.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/temp_folder.h"

namespace kphost {
namespace {

constexpr int32_t kItemJobInfo = 4098;
constexpr int32_t kItemPairs = 8193;
constexpr int32_t kItemAttributes = 8201;
constexpr size_t kAttributeRecordSize = 850;

// Lowest byte first, whatever the host's byte order: 0x10000 becomes 00 00 01 00.
void PutU32(std::vector<BYTE>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void PutItem(std::vector<BYTE>& items, int32_t id, const std::vector<BYTE>& data) {
  PutU32(items, static_cast<uint32_t>(id));
  // The stored length leaves out the padding. An 850-byte attribute record is stored as 850, and
  // with its 8-byte head it is padded from 858 to 860. The padding looks at the total size of
  // `items`, which works because each item before it also ended on a multiple of four.
  PutU32(items, static_cast<uint32_t>(data.size()));
  items.insert(items.end(), data.begin(), data.end());
  while (items.size() % 4) items.push_back(0);
}

// Each feature and option with its NUL.
std::vector<BYTE> PairsItem(const FeatureOptionPairs& pairs) {
  std::vector<BYTE> item;
  for (const auto& [feature, option] : pairs) {
    for (const std::string* text : {&feature, &option}) {
      item.insert(item.end(), text->begin(), text->end());
      item.push_back(0);
    }
  }
  return item;
}

// The block around `count` items: its header, the items, the end item.
std::vector<BYTE> Block(uint32_t count, const std::vector<BYTE>& items) {
  std::vector<BYTE> block;
  PutU32(block, static_cast<uint32_t>(-2));
  PutU32(block, 12);
  PutU32(block, 0x10000);
  PutU32(block, count);
  PutU32(block, static_cast<uint32_t>(items.size()));
  block.insert(block.end(), items.begin(), items.end());
  PutU32(block, static_cast<uint32_t>(-1));
  PutU32(block, 0);
  return block;
}

// Makes one UTF-16 unit of each byte, without decoding: ASCII text comes through unchanged.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

template <size_t N>
void PutField(std::array<char16_t, N>& field, const std::string& text) {
  // Clearing the field first and copying at most N - 1 characters leaves it terminated, even when
  // the text is too long.
  field.fill(u'\0');
  const std::u16string wide = Widen(text);
  std::copy_n(wide.begin(), std::min(wide.size(), N - 1), field.begin());
}

// Writes no terminator of its own: it relies on a zeroed record and leaves the field's last byte
// alone. A 70-byte owner at offset 2 with size 65 fills bytes 2 to 65, and byte 66 stays zero. The
// field must lie inside the record.
void PutText(std::vector<BYTE>& record, size_t offset, size_t size, const std::string& text) {
  std::memcpy(record.data() + offset, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

std::vector<BYTE> BuildJobDataBlock(const std::u16string& document, const std::string& owner,
                                    const std::string& account, const FeatureOptionPairs& morePairs) {
  // The job information as the UI plug-in's table serialises it: the
  // document's name, the owner as the job's user and in its account record.
  Kppf::CJobInfoTable table(Kppf::JobInfoTableHost::kSheetUi);
  table.BuildIndex();
  table.SetStringW(Kppf::kJobInfoDocumentName, document);
  table.SetStringW(Kppf::kJobInfoUserName, Widen(owner));
  table.SetStringW(Kppf::kJobInfoOwnerName, Widen(owner));
  Kppf::JobAccountRecord accountRecord;
  accountRecord.flags = Kppf::JobAccountRecord::kFlagEnterName;
  PutField(accountRecord.ownerName, owner);
  PutField(accountRecord.accountId, account);
  table.SetAccountRecord(accountRecord);
  std::vector<BYTE> info(table.GetSerializedLength());
  // Cut to the count Serialize returns, so the item's length covers only bytes really written.
  info.resize(table.Serialize(info.data(), info.size()));

  // The job-time prompt's owner name.
  FeatureOptionPairs all = {{"JobOwnerName_User", owner}};
  all.insert(all.end(), morePairs.begin(), morePairs.end());
  const std::vector<BYTE> pairs = PairsItem(all);

  // The attribute record: owner name, account id and the owner as the
  // login name, with their present flags.
  std::vector<BYTE> record(kAttributeRecordSize, 0);
  record[0] = 0x01 | 0x04 | 0x20;
  PutText(record, 2, 65, owner);
  PutText(record, 132, 65, account);
  PutText(record, 327, 261, owner);

  std::vector<BYTE> items;
  PutItem(items, kItemJobInfo, info);
  PutItem(items, kItemPairs, pairs);
  PutItem(items, kItemAttributes, record);
  return Block(3, items);
}

std::vector<BYTE> BuildFeatureOptionsBlock(const FeatureOptionPairs& pairs) {
  std::vector<BYTE> items;
  PutItem(items, kItemPairs, PairsItem(pairs));
  return Block(1, items);
}

bool JobInfoFilePath(HANDLE printer, DWORD jobId, std::u16string& path, std::string& error) {
  // Level 1 is what makes the cast to JOB_INFO_1W below valid.
  Kppf::CJobInfoBuffer job(printer, jobId, 1);
  if (!job.Refresh() || !job.GetBuffer()) {
    error = "the spool job " + std::to_string(jobId) + " cannot be read";
    return false;
  }
  Kppf::CJobInfoFileName fileName;
  std::u16string name;
  if (FAILED(fileName.SetJob(*job.As<JOB_INFO_1W>())) || FAILED(fileName.GetFileName(name))) {
    error = "no job-information file name for the spool job";
    return false;
  }
  std::u16string folder;
  if (!Kppf::GetUserTempFolder(folder)) {
    error = "the user has no temporary folder";
    return false;
  }
  // Joined without a separator, so the folder has to end with its own. `path` is set only on
  // success.
  path = folder + name;
  return true;
}

bool WriteSystemFile(const std::u16string& path, const std::vector<BYTE>& bytes) {
  Kppf::CKpFile file;
  if (!file.Open(reinterpret_cast<LPCWSTR>(path.c_str()), 1)) return false;
  // An empty vector skips the write and counts as success once the file is open. A short write
  // gives false and leaves the file in place.
  const DWORD written = bytes.empty() ? 0 : file.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
  file.Close();
  return written == bytes.size();
}

std::vector<std::string> OwnerAccountLines(const pclxl::Job& job) {
  std::vector<std::string> lines;
  // Taken by value, so removing the carriage return does not alter the job. The codes differ from
  // one another, so a line matches one key at most and is listed once.
  for (std::string line : job.pjlLines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (const char* code : {"JOAU", "JOEP", "JOAP", "ACID", "ACEP", "DAID", "LUNA", "ACNA"}) {
      const std::string key = std::string("@PJL SET JOBATTR=\"@") + code + "=";
      if (line.rfind(key, 0) != 0) continue;
      const bool secret = std::strcmp(code, "JOEP") == 0 || std::strcmp(code, "JOAP") == 0 ||
                          std::strcmp(code, "ACEP") == 0;
      // An empty password says only that there is none.
      const bool empty = line == key + "\"";
      // The mask replaces the whole value, its length included: a line ending in @ACEP=1234" is
      // listed ending in @ACEP=***".
      lines.push_back(secret && !empty ? key + "***\"" : line);
    }
  }
  return lines;
}

}  // namespace kphost
