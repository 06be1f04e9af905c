// The settings-by-id escape session of one printer DC: what an application
// holding the settings mutex sends with escape 0x1200. The first request of
// a DC must create the session (command 0, sub-command 1000); open reads the
// printer's stored default DEVMODE into a copy and builds a settings manager
// over it, the block requests (sub-command 1) read and change the copy by
// DDM id, and close writes the copy to the printer's defaults. The session
// lives until the DC is deleted.
//
// A request is a DdmEscapeRecord in the escape's input; every answer is
// written back into that input and nothing outside its `inputSize` bytes is
// read or written.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/print_core.h"
#include "compat/win_types.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "ui/watermark/watermark_info.h"

namespace sheetui {

inline constexpr int kDdmEscape = 0x1200;

// The header of DdmEscapeRecord (little-endian); the data follows it.
struct DdmEscapeHeader {
  int32_t result;
  uint16_t command;
  uint16_t subCommand;
  uint32_t flags;
  uint32_t size;
};
static_assert(sizeof(DdmEscapeHeader) == 16);

// Result codes of a request.
inline constexpr int32_t kDdmDone = 1;
inline constexpr int32_t kDdmAreaTooSmall = -5;
inline constexpr int32_t kDdmDevmodeSizeDiffers = -8;
inline constexpr int32_t kDdmBadRequest = -10;
inline constexpr int32_t kDdmNoSuchPaper = -21;
inline constexpr int32_t kDdmNoSuchWatermark = -22;

// Commands and the sub-commands of session control.
inline constexpr uint16_t kDdmControl = 0;
inline constexpr uint16_t kDdmQuerySize = 1;
inline constexpr uint16_t kDdmGet = 2;
inline constexpr uint16_t kDdmSet = 3;
inline constexpr uint16_t kDdmCreate = 1000;
inline constexpr uint16_t kDdmOpen = 1001;
inline constexpr uint16_t kDdmClose = 1002;
// The stores of commands 1 to 3.
inline constexpr uint16_t kDdmSettingsBlock = 1;
inline constexpr uint16_t kDdmDevmodeStore = 2;
inline constexpr uint16_t kDdmFontStore = 3;
inline constexpr uint16_t kDdmVlkStore = 4;
inline constexpr uint16_t kDdmWatermarkNamesStore = 5;
inline constexpr uint16_t kDdmWatermarkStore = 6;
inline constexpr uint16_t kDdmMarginsCodesStore = 9;
inline constexpr uint16_t kDdmMarginsEntryStore = 10;
inline constexpr uint16_t kDdmMarginsRecordStore = 11;

// The session's margins record (data of store 11).
struct DdmMarginsRecord {
  int16_t left;
  int16_t top;
  int16_t right;
  int16_t bottom;
};
static_assert(sizeof(DdmMarginsRecord) == 8);

// The value types of a block entry.
inline constexpr uint16_t kDdmTypeInt = 1;
inline constexpr uint16_t kDdmTypeText = 2;
inline constexpr uint16_t kDdmTypeFont = 3;

// One entry of a settings block.
struct DdmBlockEntry {
  int16_t id;  // the external id, 0 when the setting has none
  uint16_t type;
  uint32_t size;
  uint32_t offset;  // from the start of the values area
};
static_assert(sizeof(DdmBlockEntry) == 12);

inline constexpr uint32_t kDdmBlockHeaderSize = 8;

class CDdmSession {
 public:
  CDdmSession(HANDLE printer, IPrintCoreHelper* helper, int32_t scope);
  virtual ~CDdmSession();
  CDdmSession(const CDdmSession&) = delete;
  CDdmSession& operator=(const CDdmSession&) = delete;

  // A session for the request `data` (`inputSize` bytes) of escape
  // `escape`, its result written: only for a create request; else null and
  // the record untouched.
  static std::unique_ptr<CDdmSession> Create(HANDLE printer, IPrintCoreHelper* helper, int escape, void* data,
                                             size_t inputSize);
  // Handles a later request of the session; true when it was handled and
  // its result written. An unknown request, a record shorter than its
  // header or another escape is not handled and leaves the record as it is.
  virtual bool HandleEscape(IPrintCoreHelper* helper, int escape, void* data, size_t inputSize, bool postScript);

  // The session's settings manager (null until open) and DEVMODE copy.
  Kppf::CDeviceModelMgrDdm* GetSettings() { return settings_.get(); }
  const std::vector<BYTE>& GetDevmodeCopy() const { return devmode_; }
  int32_t GetScope() const { return scope_; }

  // The ids of the settings block: each id the manager answers once, in the
  // manager's order.
  std::vector<WORD> BlockIds();

  // One setting of the block: its internal id, value size and kind.
  struct BlockSetting {
    WORD id;
    DWORD size;
    int32_t kind;
  };
  // The block's settings in its order, each with a value size.
  std::vector<BlockSetting> BlockLayout();

 protected:
  // The settings manager an open builds.
  virtual std::unique_ptr<Kppf::CDeviceModelMgrDdm> MakeSettings();
  // Reads the stored default, builds the settings manager over a copy.
  int32_t Open();
  int32_t Close(uint32_t flags);
  int32_t QuerySettingsSize(uint32_t& size);
  int32_t GetSettings(BYTE* data, uint32_t size);
  int32_t SetSettings(const BYTE* data, uint32_t size);
  // The whole DEVMODE copy; flags bit 1 hands it out naming the session's
  // document-properties file, just written; bit 0 writes the file the copy
  // names (get) or reads the one the given DEVMODE names (set).
  int32_t GetDevmode(BYTE* data, uint32_t size, uint32_t flags);
  int32_t SetDevmode(const BYTE* data, uint32_t size, uint32_t flags);
  int32_t SetVlkInfo(const BYTE* data, uint32_t size);
  // The font substitution pairs: name, NUL, substitute, NUL for each, then
  // one NUL.
  uint32_t QueryFontSubstitutionSize() const;
  int32_t GetFontSubstitutions(BYTE* data, uint32_t size) const;
  int32_t SetFontSubstitutions(const BYTE* data, uint32_t size);
  void LoadFontSubstitutions();
  // The predefined watermarks' names, then the user's, each with its NUL,
  // then one NUL.
  uint32_t QueryWatermarkNamesSize() const;
  int32_t GetWatermarkNames(BYTE* data, uint32_t size) const;
  // The watermark named by the data (a NUL-ended text): flags bit 0 selects
  // it, bit 1 keeps the current watermark as a user watermark of that name,
  // bit 2 deletes that user watermark; the lowest set bit decides.
  int32_t HandleWatermark(const BYTE* data, uint32_t size, uint32_t flags);
  int32_t SelectWatermark(const std::string& name);
  int32_t AddUserWatermark(const std::string& name);
  int32_t DeleteUserWatermark(const std::string& name);
  void LoadWatermarks();
  void SaveUserWatermarks(HANDLE printer);
  // The paper codes of the bound margins entries, then "0" of the entry of
  // all other papers, each with its NUL, then one NUL.
  int32_t QueryMarginsEntryCodesSize(uint32_t& size);
  int32_t GetMarginsEntryCodes(BYTE* data, uint32_t size);
  // The entry whose paper code is `code` (a NUL-ended text in the data):
  // flags bit 0 loads its margins into the margins record, bit 1 stores the
  // record into it (binding a free entry to the paper when none holds it),
  // bit 2 frees it; the lowest set bit decides.
  int32_t HandleMarginsEntry(const BYTE* data, uint32_t size, uint32_t flags);
  // The first entry, in list order, whose paper code is `code` (bound paper
  // entries and the other sizes' entry): its name and the prefix of its
  // margins' features, both empty when none is; -10 when an entry's paper
  // cannot be read.
  int32_t FindMarginsEntry(const std::string& code, std::string& name, std::string& prefix);
  int32_t LoadMarginsEntry(const std::string& code);
  int32_t StoreMarginsEntry(const std::string& code);
  int32_t DeleteMarginsEntry(const std::string& code);
  int32_t ReadEntryMargins(const std::string& prefix);
  int32_t WriteEntryMargins(const std::string& prefix);
  void SaveFontSubstitutions(HANDLE printer);
  void LoadVlkInfo();
  void SaveVlkInfo(HANDLE printer);
  // The session's document-properties file in the temporary folder, made
  // on first need (UTF-8; empty when none could be made).
  std::string GetDocPropTempFile();

 private:
  void BindHelper();
  DEVMODEW* Copy() { return reinterpret_cast<DEVMODEW*>(devmode_.data()); }
  DWORD CopySize() const { return static_cast<DWORD>(devmode_.size()); }
  Kppf::PluginDevmodeHeader* FindSection();

  HANDLE printer_;
  IPrintCoreHelper* helper_;
  int32_t scope_;
  bool postScript_ = false;
  std::vector<BYTE> devmode_;
  std::unique_ptr<Kppf::CDeviceModelMgrDdm> settings_;
  std::u16string tempFile_;
  std::vector<BYTE> vlk_;
  std::map<std::string, std::string> fonts_;  // narrow font name -> narrow substitute
  DdmMarginsRecord margins_{};
  std::vector<std::string> marginsEntries_;  // the option names of "MarginsEntryList"
  std::map<std::string, Kppf::WatermarkRecord> predefinedWatermarks_;  // by narrow name
  std::map<std::string, Kppf::WatermarkRecord> userWatermarks_;        // by narrow name
};

}  // namespace sheetui
