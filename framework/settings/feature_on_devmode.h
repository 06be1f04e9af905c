// Feature values in a flat data block: the feature data of the plug-in's
// DEVMODE section (from offset 28 of the section) and the data blocks of the
// other settings stores. Each feature has a data type from its *DataType:
// entry ("STR(32)": type STR, count 32) that fixes its size and text form;
// the values are packed one after the other without padding or terminator.
// All multi-byte values are little-endian.
//
// A data area is handed to every operation as a span: its start is the start
// of the block (never the section header) and its size bounds every access;
// a value whose field does not lie inside the span is neither read nor
// written, and an empty span fails every read and write.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "compat/win_types.h"
#include "framework/model/device_description_plugin.h"
#include "framework/settings/plugin_devmode_section.h"

namespace Kppf {

// Data type codes, as the feature objects switch on them.
enum FeatureDataType : DWORD {
  kDataTypeChar = 0,    // narrow text of count bytes, NUL included
  kDataTypeShort = 1,   // signed 16-bit
  kDataTypeLong = 2,    // signed 32-bit
  kDataTypeFloat = 3,   // IEEE single
  kDataTypeDouble = 4,  // IEEE double
  kDataTypeBool = 5,    // one byte, 0 or 1
  kDataTypeBit = 6,     // takes no bytes; never read or written
  kDataTypeByte = 7,    // unsigned byte; with a count above 1, a byte array
  kDataTypeWord = 8,    // unsigned 16-bit
  kDataTypeDword = 9,   // unsigned 32-bit
  kDataTypeStr = 10,    // UTF-16 text of count units, terminator included
};

struct FeatureDataTypeEntry {
  const char* name;  // the *DataType: word
  DWORD code;
  DWORD unitSize;    // bytes of one element
};

// The eleven data types in table order: CHAR SHORT LONG FLOAT DOUBLE BOOL BIT
// BYTE WORD DWORD STR.
const std::array<FeatureDataTypeEntry, 11>& FeatureDataTypeTable();
// The entry whose name equals `name` exactly (case-sensitive), first in table
// order; null for any other name (and for null).
const FeatureDataTypeEntry* FindFeatureDataType(const char* name);

// One feature of a store, 32 bytes; also the element of the printer-data
// cache of a store's feature table.
struct FeatureDataRecord {
  DWORD featureNode = 0;        // the *Feature: node; its text is the feature name
  DWORD defaultOptionNode = 0;  // *DefaultOption:, else the first *Option:
  DWORD dmOrderNode = 0;        // *DMOrder:, 0 when none
  DWORD dataType = kDataTypeDword;
  DWORD unitSize = 4;
  DWORD count = 1;
  DWORD offset = 0;  // of the value in the store's data block
  BYTE pickOne = 0;  // *InputType: is "PickOne"
  BYTE encrypt = 0;  // *Security: is "Encrypt"
  BYTE reserved[2] = {0, 0};
};
static_assert(sizeof(FeatureDataRecord) == 32);
static_assert(offsetof(FeatureDataRecord, offset) == 24);
static_assert(offsetof(FeatureDataRecord, pickOne) == 28);
static_assert(offsetof(FeatureDataRecord, encrypt) == 29);

// Largest data block that a section can hold.
constexpr DWORD kMaxFeatureDataSize = kMaxPluginSectionSize - kPluginDevmodeHeaderSize;

// Type, unit size and count of `record` from a *DataType: text: null means
// no entry, "DWORD" with count 1. The text is split into words by the
// description's SplitList; the first word names the type (FindFeatureDataType),
// a second word is the count as unsigned decimal digits. False, with the
// record unchanged, for an unknown type, a count that is not a number, or a
// value larger than kMaxFeatureDataSize.
bool FillDataTypeFromText(CDeviceDescription_PlugIn& description, const char* text, FeatureDataRecord& record);

// The record of the top-level feature at `featureNode`, offset 0: feature
// node; the first *DataType: (FillDataTypeFromText); PickOne and Encrypt
// flags from the first *InputType: and *Security: (exact texts); the first
// *DefaultOption: child, else the first *Option: child; the first *DMOrder:
// child or 0. False when the data type is not usable or there is no default
// option.
bool FillFeatureDataRecord(CDeviceDescription_PlugIn& description, DescriptionNodeRef featureNode,
                           FeatureDataRecord& record);

// The layout of the values kept in the DEVMODE section for `coreKind` (0
// Unidrv, 1 PostScript): the top-level features whose *OEMDataType: is
// "OEMDM_MUST", without a *GPDKeywordMap: (Unidrv) or *PPDKeywordMap:
// (PostScript), whose record fills; sorted by their *DMOrder: texts compared
// byte by byte as unsigned ("10" before "9"; a feature without one sorts as
// the empty text; equal texts keep description order), then packed from
// offset 0. `records` is replaced; `dataSize` receives the bytes they take.
// Both plug-ins compute the same layout from the same description and core.
// False when the features cannot be listed or the data would exceed
// kMaxFeatureDataSize.
bool BuildDevmodeFeatureLayout(CDeviceDescription_PlugIn& description, DWORD coreKind,
                               std::vector<FeatureDataRecord>& records, DWORD& dataSize);

// The value of one feature in a data block. Never instantiated itself: the
// PickOne kind stores the number of the selected option, the other kind the
// typed value. Every operation answers false instead of throwing: wrong type
// or count for the operation, missing data area, a field outside the span,
// zero length, unknown option or number, bad text. A failed set leaves the
// field unchanged.
class CFeatureOnDevmode {
 public:
  // Keeps a copy of the record; the description is not owned and must
  // outlive the object. State 3, no default text yet.
  CFeatureOnDevmode(const FeatureDataRecord& record, CDeviceDescription_PlugIn* description);
  CFeatureOnDevmode(const CFeatureOnDevmode&) = delete;
  CFeatureOnDevmode& operator=(const CFeatureOnDevmode&) = delete;
  virtual ~CFeatureOnDevmode() = default;

  virtual bool IsPickOne() const = 0;
  // Sets the value from its UTF-8 text form.
  virtual bool SetValueText(std::span<BYTE> data, const char* text) = 0;
  // The value's text form. The text belongs to the object: it stays valid as
  // long as the object lives, and the same text is always the same storage.
  virtual bool GetValueText(std::span<const BYTE> data, const char** text) = 0;

  // STR only, any count: `byteLength` raw bytes of `buffer` (WriteBytes).
  virtual bool SetString(std::span<BYTE> data, const WCHAR* buffer, DWORD byteLength);
  // FLOAT (stored as single) and DOUBLE, count 1.
  virtual bool SetDouble(std::span<BYTE> data, double value);
  // BOOL, BYTE, WORD and DWORD, count 1. A value the unit cannot hold is
  // refused (BYTE above 255, WORD above 65535); BOOL stores 1 for any
  // non-zero value.
  virtual bool SetUnsigned(std::span<BYTE> data, DWORD value);
  // CHAR, SHORT and LONG, count 1. A value outside the unit's signed range
  // is refused (CHAR -128..127, SHORT -32768..32767).
  virtual bool SetSigned(std::span<BYTE> data, LONG value);
  // Checks, then clears the whole field (count x unit size bytes at the
  // offset) and copies min(length, field size) bytes of `source`. Fails for
  // a zero length, a null source, a missing data area or a field that is
  // empty or not inside it.
  virtual bool WriteBytes(std::span<BYTE> data, const void* source, DWORD length);
  // STR only, any count: `byteLength` raw bytes into `buffer` (ReadBytes).
  virtual bool GetString(std::span<const BYTE> data, WCHAR* buffer, DWORD byteLength);
  // FLOAT (widened) and DOUBLE, count 1.
  virtual bool GetDouble(std::span<const BYTE> data, double* value);
  // BOOL, BYTE, WORD, DWORD, count 1, zero-extended.
  virtual bool GetUnsigned(std::span<const BYTE> data, DWORD* value);
  // CHAR, SHORT (sign-extended) and LONG, count 1.
  virtual bool GetSigned(std::span<const BYTE> data, LONG* value);
  // Same checks as WriteBytes; then clears `length` bytes of `destination`
  // and copies min(length, field size) bytes of the field into it.
  virtual bool ReadBytes(std::span<const BYTE> data, void* destination, DWORD length);

  // Replaces the cached default text.
  virtual void SetDefaultText(const std::string& text);
  // The cached default text; on first use the text of the default-option
  // node (empty when the node has none). False without a description.
  virtual bool GetDefaultText(std::string& text);

  virtual bool IsEncrypted() const = 0;
  virtual bool IsByteArray() const = 0;

  // The state belongs to the store that sets it; 3 means not loaded.
  virtual void SetState(LONG state);
  virtual LONG GetState() const;
  virtual bool HasState() const;  // state differs from 3
  virtual void ResetState();      // state := 3

  virtual DWORD GetCount() const;
  virtual DWORD GetTotalSize() const;  // count x unit size
  virtual DWORD GetOffset() const;
  virtual DWORD GetDataType() const;

  const FeatureDataRecord& Record() const { return m_record; }

 protected:
  // The field of this feature inside `data`, or false when it is empty or
  // does not fit.
  bool FieldFits(size_t dataSize) const;

  FeatureDataRecord m_record;
  CDeviceDescription_PlugIn* m_description;  // not owned
  LONG m_state = 3;
  std::string m_defaultText;
  bool m_defaultFetched = false;
};

// A PickOne feature: the value is the number of the selected option. Options
// are numbered in description order from 1; an option's *Value: (decimal)
// replaces the running number, which then goes on from it. When two options
// get the same number the first keeps it. The number is stored with
// SetSigned for CHAR, SHORT and LONG and with SetUnsigned for BOOL, BYTE,
// WORD and DWORD; other types neither read nor write. An option whose number
// the type cannot hold as it is (a BOOL holds only 0 and 1) is refused.
class CFeatureOnDevmode_pickOne : public CFeatureOnDevmode {
 public:
  using CFeatureOnDevmode::CFeatureOnDevmode;

  bool IsPickOne() const override { return true; }
  // The option keyword (exact match) to its number.
  bool SetValueText(std::span<BYTE> data, const char* text) override;
  // The keyword of the option with exactly the stored number.
  bool GetValueText(std::span<const BYTE> data, const char** text) override;
  bool IsEncrypted() const override { return false; }
  bool IsByteArray() const override { return false; }

  // Number to keyword, listed from the description on first use.
  const std::map<int64_t, std::string>& Options();

 private:
  std::map<int64_t, std::string> m_options;
  bool m_optionsListed = false;
};

// Every other feature: the typed value itself. Text forms:
//   CHAR          the field's first count-1 bytes up to a NUL / the text cut
//                 to count-1 bytes (never inside a UTF-8 sequence) and a NUL
//   SHORT, LONG   "%ld" / optional '-' and decimal digits in the type's range
//   FLOAT, DOUBLE "%lf" (six decimals) / read with "%lf", 0.0 when it does
//                 not parse
//   BOOL          "True" or "False" / "False" in any letter case gives 0,
//                 every other text 1
//   BYTE (1), WORD, DWORD  "%lu" / decimal digits in the type's range
//   BYTE (count>1) two lower-case hexadecimal digits per byte / the same
//                 decoded into a zeroed field; more bytes than count fails
//   STR           the UTF-16 field up to its terminator as UTF-8 / the text
//                 as UTF-16, cut to count-1 units (never inside a surrogate
//                 pair) and a terminator
//   BIT           fails
class CFeatureOnDevmode_any : public CFeatureOnDevmode {
 public:
  using CFeatureOnDevmode::CFeatureOnDevmode;

  bool IsPickOne() const override { return false; }
  bool SetValueText(std::span<BYTE> data, const char* text) override;
  bool GetValueText(std::span<const BYTE> data, const char** text) override;
  bool IsEncrypted() const override { return m_record.encrypt != 0; }
  bool IsByteArray() const override { return m_record.dataType == kDataTypeByte && m_record.count > 1; }

 private:
  // The text kept for the life of the object.
  const char* Keep(std::string text);

  std::set<std::string> m_texts;
};

}  // namespace Kppf
