// Settings by DDM id: the adapter contract, the id map built from the
// description's "*DdmMap:" keywords, the two generic adapters and the
// helpers the coded adapters share.
//
// An adapter serves one family of 16-bit DDM ids and translates between
// their values and the options of one or more features. It reaches every
// feature, and every other DDM id, through its manager (the manager may be
// re-entered from inside an adapter operation). `devmode`/`devmodeSize` are
// a whole DEVMODE (public part, then the private part) or null with size 0
// for the manager's current settings. HRESULTs are S_OK or E_FAIL; nothing
// here throws to the caller or logs.
//
// Value kinds (constructor argument `kind`, with `size` in bytes):
//   0 pick-one  an integer standing for an option   count 4, type code 0
//   1 integer                                       count 4, type code 0
//   2 text of at most size/2 UTF-16 characters      count size/2, type 1
//   3 LOGFONT (60 bytes as LOGFONTA)                count 60, type code 2
//   4 decided per id by the derived class (it answers GetValueSize and
//     GetTypeInfo itself)
//   other: count 0.
// Type codes as GetValueSize reports them: 0 a 4-byte integer, 1 a narrow
// text of that many bytes, 2 a 60-byte LOGFONTA.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compat/devmode.h"
#include "compat/win_types.h"
#include "compat/wingdi.h"

namespace Kppf {

class CDeviceModelMgrDdm;
class IDeviceModelMgr;

enum DdmValueKind : int32_t {
  kDdmPickOne = 0,
  kDdmInteger = 1,
  kDdmText = 2,
  kDdmLogFont = 3,
  kDdmPerId = 4,
};

enum DdmTypeCode : int32_t {
  kDdmTypeInteger = 0,
  kDdmTypeText = 1,
  kDdmTypeLogFont = 2,
};

class CDdmAdapter {
 public:
  // `manager` is borrowed and outlives the adapter.
  CDdmAdapter(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);
  CDdmAdapter(const CDdmAdapter&) = delete;
  CDdmAdapter& operator=(const CDdmAdapter&) = delete;
  // Empties the string pool: pointers of GetStringPtr die with the adapter.
  virtual ~CDdmAdapter();

  // True when `id` is in the GetIds list.
  virtual bool IsIdSupported(WORD id);
  // Base: E_FAIL.
  virtual HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value);
  virtual HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value);
  // Kind 2 only (else, or when GetTypeInfo fails, E_FAIL). `text` must not
  // be null and `length` must not exceed byteSize/2; the text up to its NUL
  // is read in the ANSI code page and handed to SetString, whose result is
  // returned. Nothing is written on a refusal.
  virtual HRESULT SetStringA(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const char* text, DWORD length);
  // Kind 2 only. GetString, then a pointer to the text kept in this
  // adapter's string pool (valid until the adapter is destroyed; an equal
  // text gives the same pointer). On failure *text is not touched.
  virtual HRESULT GetStringPtr(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, const WCHAR** text);
  // Kind 2 only. *length below byteSize/2: *length becomes byteSize/2 and
  // E_FAIL (buffer untouched); null buffer or *length 0: E_FAIL. Else
  // GetString, converted to the ANSI code page, truncated to *length - 1
  // bytes (never inside a character) and always terminated.
  virtual HRESULT GetStringA(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, char* buffer, DWORD* length);
  // Base: E_FAIL.
  virtual HRESULT SetLogFontW(WORD id, const LOGFONTW* font);
  virtual HRESULT SetLogFontA(WORD id, const LOGFONTA* font);
  virtual HRESULT GetLogFontW(WORD id, LOGFONTW* font);
  virtual HRESULT GetLogFontA(WORD id, LOGFONTA* font);
  // Appends the ids this adapter serves (every adapter class defines it).
  virtual void GetIds(std::vector<WORD>& ids) = 0;
  // The element count of the kind; stores the type code when `typeCode` is
  // not null.
  virtual DWORD GetValueSize(WORD id, int32_t* typeCode);
  // Appends the values an id can take. Base: false.
  virtual bool GetValueList(WORD id, std::vector<int32_t>& values);
  // The text value of an id / writes it. Base: E_FAIL. A write-only id (a
  // password) answers S_OK with an empty text from GetString.
  virtual HRESULT GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, std::u16string& text);
  virtual HRESULT SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const std::u16string& text);
  // The feature behind an id, the kind and the value's byte size. Base:
  // empty feature, the adapter's kind, byte size = count (count x 2 for
  // kind 2); true.
  virtual bool GetTypeInfo(WORD id, std::string& feature, int32_t* kind, DWORD* byteSize);
  // True when the manager's EnumOptions of `feature` (flags 0) succeeds and
  // lists `option` (exact comparison).
  virtual bool HasOption(const std::string& feature, const std::string& option);

 protected:
  CDeviceModelMgrDdm* m_manager;          // not owned
  std::set<std::u16string> m_stringPool;  // texts handed out by GetStringPtr
  int32_t m_kind;
  DWORD m_count = 0;
  int32_t m_typeCode = -1;  // -1: not set (kinds 4 and unknown)
};

// One id of the description's "*DdmMap:" map.
struct DdmFeatureEntry {
  std::string feature;  // feature keyword
  int32_t kind = 0;     // 0 to 3 as above
  int32_t byteSize = 4;
};

// The ids that the description data declares: every top-level "*Feature:"
// with a "*DdmMap:" child (decimal or "0x" hexadecimal, low 16 bits), its
// "*InputType:" ("PickOne" or absent 0, "Integer" 1, "Text" 2, "Logfont" 3;
// any other text skips the feature) and "*DataType:" (GetDataTypeByteSize;
// absent 4). The first feature in description order keeps an id; under
// "PDLKind" "PS" id 8210 is skipped. Built on the first call that finds
// the map empty (so a description without any "*DdmMap:" is scanned again
// on every call).
class CDdmFeature {
 public:
  // Reads the current "PDLKind" of `manager` (borrowed).
  explicit CDdmFeature(CDeviceModelMgrDdm* manager);
  CDdmFeature(const CDdmFeature&) = delete;
  CDdmFeature& operator=(const CDdmFeature&) = delete;
  virtual ~CDdmFeature();

  // Appends the ids whose entry has `kindFilter`, or all for 4, ascending.
  virtual void GetIds(std::vector<WORD>& ids, int32_t kindFilter);
  // Empties `values`; kind 0: the DDM codes of every option
  // (GetOptionValues); kind 1: GetRangeValues; otherwise false.
  virtual bool GetValueList(WORD id, std::vector<int32_t>& values);
  // The entry's feature, kind and byte size; false without an entry.
  virtual bool GetTypeInfo(WORD id, std::string& feature, int32_t* kind, DWORD* byteSize);
  // The first option (EnumOptions, flags 0) whose DDM code equals `value`.
  virtual bool ValueToOption(WORD id, int32_t value, std::string& option);
  // Kind-0 entries only: the DDM code of `option`.
  virtual bool OptionToValue(WORD id, const std::string& option, int32_t& value);

 protected:
  void BuildMap();
  const DdmFeatureEntry* Find(WORD id);

  std::map<WORD, DdmFeatureEntry> m_map;
  CDeviceModelMgrDdm* m_manager;  // not owned
  std::string m_pdlKind;
};

// The generic adapter over CDdmFeature: every id the description maps.
class CDdmAdapter_SimpleMap : public CDdmAdapter {
 public:
  // `ids` is the manager's map (borrowed); kind 4.
  CDdmAdapter_SimpleMap(CDeviceModelMgrDdm* manager, CDdmFeature* ids);

  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  HRESULT SetLogFontW(WORD id, const LOGFONTW* font) override;
  HRESULT SetLogFontA(WORD id, const LOGFONTA* font) override;
  HRESULT GetLogFontW(WORD id, LOGFONTW* font) override;
  HRESULT GetLogFontA(WORD id, LOGFONTA* font) override;
  void GetIds(std::vector<WORD>& ids) override;
  DWORD GetValueSize(WORD id, int32_t* typeCode) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;
  HRESULT GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, std::u16string& text) override;
  HRESULT SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const std::u16string& text) override;
  bool GetTypeInfo(WORD id, std::string& feature, int32_t* kind, DWORD* byteSize) override;

 private:
  CDdmFeature* m_ids;  // not owned
};

// A static table of a table-driven adapter: one feature, up to three ids,
// and rows of an option with one value per id.
struct MultiIdTableHead {
  const char* feature;
  WORD ids[3];  // ids[0] always set; unused ones 0
};
struct MultiIdTableRow {
  const char* option;
  int32_t values[3];  // one per id of the head
};

// The table-driven adapter. GetValue reads the feature's option and gives
// the requested id's column of the first row with that option (exact);
// SetValue writes the option of the first row whose column holds the value;
// GetValueList appends the column's distinct values in row order. A missing
// table, an id outside the head or no matching row give E_FAIL / false.
class CDdmAdpt_MultiIDs : public CDdmAdapter {
 public:
  CDdmAdpt_MultiIDs(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size, const MultiIdTableHead* head,
                    const MultiIdTableRow* rows, size_t rowCount);
  // Derived table classes pass their table with this helper.
  template <size_t N>
  CDdmAdpt_MultiIDs(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size, const MultiIdTableHead& head,
                    const MultiIdTableRow (&rows)[N])
      : CDdmAdpt_MultiIDs(manager, kind, size, &head, rows, N) {}

  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;

 protected:
  // The column of `id` in the head, or -1.
  int Column(WORD id) const;

  const MultiIdTableHead* m_head;
  const MultiIdTableRow* m_rows;
  size_t m_rowCount;
};

// Helpers shared by the adapters.

// The byte size of a "*DataType:" text TYPE or TYPE(n) (n 1 when absent):
// BOOL/BYTE n, WORD 2n, DWORD 4n, CHAR n, SHORT 2n, LONG/FLOAT 4n, DOUBLE
// 8n, STR 2n (types matched by prefix in that order); anything else 0.
// Only the first 63 characters are read.
int32_t GetDataTypeByteSize(const std::string& text);
// The DDM code of an option: its "*DdmMap:" attribute ("FormID" for
// "PaperSize"), decimal or "0x" hexadecimal. False when it cannot be read.
bool OptionDdmValue(IDeviceModelMgr& manager, const std::string& feature, const std::string& option,
                    int32_t& value);
// Appends the codes of all options in enumeration order (options without a
// code skipped); false only when the enumeration fails.
bool GetOptionValues(IDeviceModelMgr& manager, const std::string& feature, std::vector<int32_t>& values);
// Appends "*MinValue:" then "*MaxValue:" (decimal); false when either is
// missing.
bool GetRangeValues(IDeviceModelMgr& manager, const std::string& feature, std::vector<int32_t>& values);
// The DDM code (decimal text) of a "PaperSize" option: "0" for NotDefined;
// a fixed size (selection 1) its "*DdmMap:"; the i-th common form
// (selection 20) 20000 + i; the i-th local form (selection 8) 10000 + i;
// else its "*DdmMap:", or 256. A failing enumeration gives "0".
std::string PaperSizeToDdmCode(IDeviceModelMgr& manager, const std::string& option);
// The reverse: the "PaperSize" option of a code text, "NotDefined" when none.
std::string DdmCodeToPaperSize(IDeviceModelMgr& manager, const std::string& code);
// True for the model families whose values are stored inverted.
bool IsInvertedDdmModelFamily(WORD family);
// LOGFONT widening and narrowing: the 28 leading bytes copied, the face
// name converted (ANSI code page) with its terminator, the rest zero. False
// for a face name not terminated within its 32 units or one that does not
// fit in 31 units after the conversion.
bool LogFontAToW(const LOGFONTA& in, LOGFONTW& out);
bool LogFontWToA(const LOGFONTW& in, LOGFONTA& out);

}  // namespace Kppf
