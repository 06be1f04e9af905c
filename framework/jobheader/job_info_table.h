// The job-information table: the facts about one print job that the job
// header needs and the device model cannot answer (job id, names, job type,
// secure-print, accounting and fax data ...), as 33 typed entries kept in
// one block of memory, and its serialised form, the job-information block,
// that crosses from the UI plug-in to the render plug-in.
//
// Job-information block (little-endian, no padding anywhere):
//   0  4  magic, the bytes "IJpK"
//   4  4  uint32 version, 2
//   8  4  uint32 number of entries that follow
//  12  4  uint32 length of everything after this 16-byte header
//  16 ..  entries in ascending id: int32 id, int32 type, int32 length n,
//         n data bytes. Text entries carry their NUL; the other types their
//         full size. Only present entries of non-zero length are written.
//
// The table holds account passwords (entries 13 and 19, and the scrambled
// fields of the account record): never log its contents.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "compat/windows.h"

namespace Kppf {

class IDeviceModelMgr;

enum JobInfoEntryType : int32_t {
  kJobInfoInt16 = 1,
  kJobInfoInt32 = 2,
  kJobInfoBinary = 3,
  kJobInfoText = 4,  // NUL-terminated, in the ANSI code page
};

struct JobInfoEntryDef {
  int32_t id;
  int32_t type;
  int32_t size;  // maximum size in bytes, NUL included for text
};

inline constexpr int kJobInfoFirstId = 1;
inline constexpr int kJobInfoLastId = 33;

// Ids of the entries the table's own operations fill or read.
enum JobInfoId : int {
  kJobInfoJobId = 1,
  kJobInfoDocumentName = 2,
  kJobInfoUserName = 3,
  kJobInfoPrinterName = 4,
  kJobInfoHostName = 5,
  kJobInfoHostAddress = 6,
  kJobInfoPortName = 7,
  kJobInfoPagesPerSheet = 8,
  kJobInfoDocMonitorJobId = 10,
  kJobInfoStorageTarget = 11,
  kJobInfoOwnerName = 12,
  kJobInfoOwnerPassword = 13,
  kJobInfoOwnerString = 14,
  kJobInfoOwnerHostAddress = 15,
  kJobInfoAccountRecord = 16,
  kJobInfoJobType = 17,
  kJobInfoSecureUserId = 18,
  kJobInfoSecurePasscode = 19,
  kJobInfoMailAddress = 21,
  kJobInfoFaxData = 22,
  kJobInfoOutputMethod = 25,
  kJobInfoGateFlags = 26,
};

// The constant entry list, index id - 1.
extern const std::array<JobInfoEntryDef, kJobInfoLastId> kJobInfoEntryTable;

inline constexpr char kJobInfoBlockMagic[4] = {'I', 'J', 'p', 'K'};
inline constexpr uint32_t kJobInfoBlockVersion = 2;
inline constexpr size_t kJobInfoBlockHeaderSize = 16;
inline constexpr size_t kJobInfoBlockEntryHeaderSize = 12;

// Entry 16, 536 bytes on the wire. UTF-16 fields hold at most their length
// in characters; a shorter text ends with a NUL.
struct JobAccountRecord {
  static constexpr size_t kSize = 536;
  static constexpr int32_t kFlagEnterName = 0x1;       // the role's owner-name policy is "EnterName"
  static constexpr int32_t kFlagPrompt = 0x2;          // the role's prompt is on
  static constexpr int32_t kFlagFromPrompt = INT32_MIN;  // filled from the outside accounting prompt

  int32_t flags = 0;
  std::array<char16_t, 33> ownerName{};
  std::array<char16_t, 33> accountId{};
  std::array<char16_t, 17> ownerPassword{};  // scrambled text form
  std::array<char16_t, 33> billingId{};
  std::array<char16_t, 17> billingPassword{};  // scrambled text form
  std::array<char16_t, 33> promptOwnerName{};
  std::array<char16_t, 33> promptAccountId{};
  std::array<char16_t, 17> promptOwnerPassword{};  // scrambled text form
  std::array<char16_t, 33> promptBillingId{};
  std::array<char16_t, 17> promptBillingPassword{};  // scrambled text form

  // Byte form: flags at 0, then the fields in order, UTF-16LE.
  void Pack(BYTE (&out)[kSize]) const;
  static JobAccountRecord Unpack(const BYTE (&in)[kSize]);

  bool operator==(const JobAccountRecord&) const = default;
};

// The text of a record field up to its NUL or its end.
std::u16string AccountFieldText(const char16_t* field, size_t length);
template <size_t N>
std::u16string AccountFieldText(const std::array<char16_t, N>& field) {
  return AccountFieldText(field.data(), N);
}

// Which plug-in the table serves; the two read non-text entries as text
// differently (GetStringW).
enum class JobInfoTableHost { kSheetUi, kRenderHook };

enum class JobAccountRole { kUser, kAdmin };

class CJobInfoTable {
 public:
  // Allocates the block (null on failure); the default uses new (nothrow).
  using BlockAllocator = std::unique_ptr<BYTE[]> (*)(size_t size);

  explicit CJobInfoTable(JobInfoTableHost host = JobInfoTableHost::kSheetUi, BlockAllocator allocate = nullptr);
  ~CJobInfoTable();
  CJobInfoTable(const CJobInfoTable&) = delete;
  CJobInfoTable& operator=(const CJobInfoTable&) = delete;

  // The model the fill operations read; not owned.
  void SetModel(IDeviceModelMgr* model) { model_ = model; }
  IDeviceModelMgr* GetModel() const { return model_; }

  // False when the block could not be allocated. Such a table stays usable:
  // it holds no entries, refuses every store and serialises an empty block.
  bool IsValid() const { return block_ != nullptr; }
  size_t GetBlockSize() const { return blockSize_; }

  // Clears the block, writes its size and index, stores a zeroed account
  // record as entry 16 and the local user and computer names (or
  // "UnknownUser" and "UnknownHost") as entries 3 and 5.
  void BuildIndex();

  // Copies `n` bytes into entry `id` and marks it present. False for no
  // bytes, an id outside 1 to 33, `n` above the entry's size, and for a text
  // entry whose bytes hold no NUL.
  bool SetEntry(int id, const void* bytes, size_t n);
  // A text entry: the text and its NUL. False for other types.
  bool SetString(int id, const char* text);
  // A text entry: the text in the ANSI code page, stored when it converts
  // and fits with its NUL, else the entry stays as it was. True for every
  // text entry, false for any other.
  bool SetStringW(int id, const std::u16string& text);
  // Convenience for the integer entries (16- and 32-bit, little-endian).
  bool SetInt16(int id, int16_t value);
  bool SetInt32(int id, int32_t value);

  // The text of a present text entry, else "".
  std::string GetString(int id) const;
  // 0 for an absent entry or an id outside the table; the fixed size for
  // types 1 to 3; text length + 1 for text.
  size_t GetEntrySize(int id) const;
  bool IsPresent(int id) const;
  // The entry's stored bytes (GetEntrySize of them), empty when absent.
  std::string GetEntryBytes(int id) const;
  // The value of a present integer entry of that type.
  bool GetInt16(int id, int16_t& value) const;
  bool GetInt32(int id, int32_t& value) const;

  // The entry's text in UTF-16 into `buffer` of `capacity` bytes. False
  // when the capacity is below twice GetEntrySize(id) or cannot hold the
  // NUL, and when the conversion fails; an absent entry gives "". A
  // non-text entry gives "" for the UI plug-in and false for the render
  // plug-in.
  bool GetStringW(int id, WCHAR* buffer, size_t capacity) const;
  // Copies entry 16. False when its size exceeds the record's.
  bool GetAccountRecord(JobAccountRecord& out) const;
  bool SetAccountRecord(const JobAccountRecord& record);

  // Entries 27 to 33, released by their bit in the gate flags of entry 26
  // (bit id - 27); 27 to 31 also need bit 31 of the account flags clear.
  // Converts a released text entry into `buffer` (GetStringW). Returns
  // whether the entry was released.
  bool GetGatedStringW(int id, WCHAR* buffer, size_t capacity) const;

  // Fills the table for a job on `printer`; the caller has set the model
  // and entry 1 (job id) before. Always true.
  bool Fill(HANDLE printer);
  // Printer and job names from the spooler; true when both reads worked.
  bool FillFromSpooler(HANDLE printer, DWORD jobId);
  void FillJobTypeAndSecurity();
  void FillAccountRecord(JobAccountRole role);
  void FillOwnerNames(JobAccountRole role);
  void FillOwnerStrings();

  // The length Serialize needs.
  size_t GetSerializedLength() const;
  // Writes the job-information block and returns its length; 0, writing
  // nothing, when `capacity` is smaller or `buffer` is null.
  size_t Serialize(BYTE* buffer, size_t capacity) const;
  // Loads a job-information block of `length` bytes. False, changing
  // nothing, for a wrong magic or version, or when the header or an entry
  // runs past `length`. Entries the table refuses (an id outside 1 to 33, a
  // length above the entry's size, a text without its NUL) are skipped.
  bool Parse(const BYTE* block, size_t length);

  // Buffers of job data that the render plug-in's receiver keeps; freed
  // with the table.
  struct DataBuffer {
    uint32_t length = 0;
    std::unique_ptr<BYTE[]> data;
  };
  DataBuffer& GetDataBuffer(size_t index) { return dataBuffers_[index]; }
  const DataBuffer& GetDataBuffer(size_t index) const { return dataBuffers_[index]; }

  // Replaces the contents of `buffer` by a copy of `length` bytes at
  // `data`. A length of 0 changes nothing and is true; false for null data
  // and when memory runs out (the buffer is then empty).
  static bool ReplaceBlob(DataBuffer& buffer, size_t length, const void* data);

  // The job attributes of the render plug-in's 850-byte attribute record:
  // entry 26 (their present flags) from its first 16 bits when entry 26 is
  // a 16-bit entry, entries 27 to 33 from the NUL-terminated texts at bytes
  // 2, 67, 132, 197, 262, 327 and 588. A text is read only inside the
  // record's `size` bytes (at most 850): one without its NUL there, or too
  // long for its entry, leaves the entry as it was. False for a null record.
  static constexpr size_t kAttributeRecordSize = 850;
  bool SetFromRecord(size_t size, const BYTE* record);

 private:
  struct Slot {
    int32_t id, type, size, offset;
    bool present;
  };
  Slot ReadSlot(int id) const;
  void WriteSlot(int id, const Slot& slot);
  BYTE* EntryData(const Slot& slot) const;
  bool ValidId(int id) const { return block_ && id >= kJobInfoFirstId && id <= kJobInfoLastId; }

  JobInfoTableHost host_;
  IDeviceModelMgr* model_ = nullptr;
  std::unique_ptr<BYTE[]> block_;
  size_t blockSize_ = 0;
  std::array<DataBuffer, 4> dataBuffers_;
};

}  // namespace Kppf
