/*
 * Keeps a session's own copy of a printer's DEVMODE, with a settings manager working on it, and
 * lets an application read and change both through escape requests. Create makes the session;
 * HandleEscape checks each later request, passes it to the handler of its store and writes the
 * result over the start of the request. Open has to come first: it fills the copy, the manager and
 * the in-memory stores for fonts, watermarks, margins entries and the marking blob. Gets and sets
 * then work on these, and Close stores the copy in the printer and, if that succeeds, saves the
 * rest.
 */
#include "ui/docevents/ddm_session.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>

#include "compat/crt_string.h"
#include "compat/fileapi.h"
#include "compat/spooler.h"
#include "compat/wingdi.h"
#include "framework/ddm/ddm_adapter.h"
#include "framework/model/description_cache.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/devmode_handler.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/settings/vlk_info.h"
#include "ui/docevents/ddm_id_translation.h"
#include "ui/docevents/doc_event_flavours.h"
#include "ui/entry/data_mgr.h"
#include "ui/entry/font_substitute.h"
#include "ui/watermark/water_mark_pre_def.h"
#include "ui/watermark/water_mark_user_def.h"

namespace sheetui {
namespace {

// The manager's value kinds.
constexpr int32_t kKindInt = 0;
constexpr int32_t kKindText = 1;
constexpr int32_t kKindFont = 2;

// A font value travels as the raw structure, so its length is part of the block format: five
// 4-byte fields, eight single bytes and 32 face-name characters give 20 + 8 + 32 = 60.
constexpr uint32_t kLogFontSize = sizeof(LOGFONTA);
static_assert(kLogFontSize == 60);

// Internal ids the Unidrv core keeps in step with others: a block that
// repeats their current value leaves them alone.
constexpr WORD kLinkedUnidrvInternal1 = 4355;
// The external id is compared with the id in a block's entry, while the internal one reads the
// current value from the manager.
constexpr int16_t kLinkedUnidrvExternal1 = 803;
constexpr WORD kLinkedUnidrvInternal2 = 8210;
constexpr int16_t kLinkedUnidrvExternal2 = 1428;
// The setting written once more after all others of a block.
constexpr int16_t kWrittenLastId = 8;

// Settings types of LoadSettings and SaveSettings.
constexpr int32_t kSettingsPrinter = 1;
constexpr int32_t kSettingsUser = 2;
constexpr int32_t kSettingsCommon = 0;
constexpr int32_t kSettingsShared = 4;
constexpr int32_t kSettingsDocProp = 6;

// The DEVMODE option that names the document-properties file. GetDevmode can point it at a
// temporary file for the length of one copy.
constexpr char kDocPropFileName[] = "DocPropFileName";

constexpr char kWatermarkName[] = "wmName";

constexpr char kMarginsEntryList[] = "MarginsEntryList";
constexpr char kOtherSizeEntry[] = "MarginsEntry_OtherSize";
constexpr char kOtherSizeMark[] = "_OtherSize";
constexpr char kPaperSizeMark[] = "_PaperSize";
// An other-size entry has this fixed prefix and the code 0, while a paper entry takes its prefix
// from its own name and its code from the paper bound to it.
constexpr char kOtherSizePrefix[] = "Margins";
constexpr char kOtherSizeCode[] = "0";
// The option value of a paper entry bound to no paper. StoreMarginsEntry looks for it to find a
// free entry, and DeleteMarginsEntry writes it.
constexpr char kNotDefined[] = "NotDefined";

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Copies the header out instead of casting, because the caller's buffer may have any alignment.
// The caller must have checked that a whole header is there.
DdmEscapeHeader ReadHeader(const void* data) {
  DdmEscapeHeader header;
  std::memcpy(&header, data, sizeof header);
  return header;
}

// Overwrites the first four bytes of the request, so the header has to be read before this is
// called.
void WriteResult(void* data, int32_t result) { std::memcpy(data, &result, sizeof result); }

}  // namespace

// With scope 1 the session works on the printer-wide DEVMODE (level 8). Otherwise it reads level 2
// and writes the user's own through level 9.
CDdmSession::CDdmSession(HANDLE printer, IPrintCoreHelper* helper, int32_t scope)
    : printer_(printer), helper_(helper), scope_(scope) {}

std::unique_ptr<Kppf::CDeviceModelMgrDdm> CDdmSession::MakeSettings() {
  return std::make_unique<Kppf::CDeviceModelMgrDdm>();
}

// The temporary file belongs to the session, so a DEVMODE handed out with its name is of use only
// while the session lives.
CDdmSession::~CDdmSession() {
  if (!tempFile_.empty()) DeleteFileW(reinterpret_cast<LPCWSTR>(tempFile_.c_str()));
}

// Any input but a whole create request gives null and leaves the data untouched. Bit 0 of the
// flags becomes the scope for the life of the session. The printer is not read yet; that is left
// to Open.
std::unique_ptr<CDdmSession> CDdmSession::Create(HANDLE printer, IPrintCoreHelper* helper, int escape, void* data,
                                                 size_t inputSize) {
  if (escape != kDdmEscape || !data || inputSize < sizeof(DdmEscapeHeader)) return nullptr;
  const DdmEscapeHeader header = ReadHeader(data);
  if (header.command != kDdmControl || header.subCommand != kDdmCreate) return nullptr;
  auto session = std::make_unique<CDdmSession>(printer, helper, static_cast<int32_t>(header.flags & 1));
  WriteResult(data, kDdmDone);
  return session;
}

// The casts go down to the PostScript or Unidrv interface without a check, so postScript_ must
// already fit the helper when this runs.
void CDdmSession::BindHelper() {
  if (!helper_) return;
  if (postScript_)
    settings_->SetCoreHelperPS(static_cast<IPrintCoreHelperPS*>(helper_));
  else
    settings_->SetCoreHelperUni(static_cast<IPrintCoreHelperUni*>(helper_));
}

// False means that the request is not one for this session, and the data is then unchanged. True
// means that it was answered, and the answer may well be an error code in the data.
bool CDdmSession::HandleEscape(IPrintCoreHelper* helper, int escape, void* data, size_t inputSize, bool postScript) {
  if (escape != kDdmEscape || !data || inputSize < sizeof(DdmEscapeHeader)) return false;
  // Set before the re-binding below, because BindHelper chooses its cast by it. FindSection and
  // SetSettings depend on it as well.
  postScript_ = postScript;
  // A request that comes with another core helper re-binds the settings
  // first, whether or not it is one the session answers.
  if (helper != helper_) {
    helper_ = helper;
    if (settings_) {
      BindHelper();
      try {
        settings_->Initialize(false);
      } catch (const std::exception&) {
      }
    }
  }
  const DdmEscapeHeader header = ReadHeader(data);
  const uint16_t command = header.command;
  const uint16_t sub = header.subCommand;
  const bool control = command == kDdmControl && (sub == kDdmOpen || sub == kDdmClose);
  // The command constants are used as a range: whatever passes here and is neither a size query
  // nor a get is handled as a set further down.
  const bool block = sub == kDdmSettingsBlock && command >= kDdmQuerySize && command <= kDdmSet;
  // Each store takes only the commands that make sense for it. The margins record has a fixed size
  // and so no size query, the two name and code lists cannot be set, and the margins entry and
  // watermark stores take only sets, whose flags name the action.
  const bool store = ((sub == kDdmDevmodeStore || sub == kDdmFontStore || sub == kDdmVlkStore) &&
                      command >= kDdmQuerySize && command <= kDdmSet) ||
                     (sub == kDdmMarginsRecordStore && (command == kDdmGet || command == kDdmSet)) ||
                     (sub == kDdmMarginsCodesStore && (command == kDdmQuerySize || command == kDdmGet)) ||
                     (sub == kDdmMarginsEntryStore && command == kDdmSet) ||
                     (sub == kDdmWatermarkNamesStore && (command == kDdmQuerySize || command == kDdmGet)) ||
                     (sub == kDdmWatermarkStore && command == kDdmSet);
  if (!control && !block && !store) return false;

  BYTE* bytes = static_cast<BYTE*>(data);
  // Cannot wrap, since the first check of this method made sure of a whole header.
  const size_t room = inputSize - sizeof(DdmEscapeHeader);
  BYTE* area = bytes + sizeof(DdmEscapeHeader);
  // The data of gets and sets must lie inside the input.
  const bool inside = header.size <= room;
  // This result stands when a get or set names more data than the input has room for.
  int32_t result = kDdmBadRequest;
  if (control) {
    result = sub == kDdmOpen ? Open() : Close(header.flags);
  } else if (command == kDdmQuerySize) {
    // A size query brings no data, so the header's size field is not checked against the input.
    // The answer goes into that same field, and only when the query succeeded, so on an error the
    // caller finds its own value there.
    uint32_t size = 0;
    result = kDdmDone;
    if (sub == kDdmSettingsBlock)
      result = QuerySettingsSize(size);
    else if (sub == kDdmDevmodeStore)
      size = CopySize();
    else if (sub == kDdmMarginsCodesStore)
      result = QueryMarginsEntryCodesSize(size);
    else if (sub == kDdmWatermarkNamesStore)
      size = QueryWatermarkNamesSize();
    else if (sub == kDdmFontStore)
      size = QueryFontSubstitutionSize();
    else if (sub == kDdmVlkStore)
      size = static_cast<uint32_t>(vlk_.size());
    if (result == kDdmDone) std::memcpy(bytes + offsetof(DdmEscapeHeader, size), &size, sizeof size);
  } else if (inside) {
    const bool get = command == kDdmGet;
    // Cases that do not look at get belong to stores for which the check above lets through a
    // single data command.
    switch (sub) {
      case kDdmSettingsBlock: result = get ? GetSettings(area, header.size) : SetSettings(area, header.size); break;
      case kDdmDevmodeStore:
        result = get ? GetDevmode(area, header.size, header.flags) : SetDevmode(area, header.size, header.flags);
        break;
      case kDdmMarginsCodesStore: result = GetMarginsEntryCodes(area, header.size); break;
      case kDdmMarginsEntryStore: result = HandleMarginsEntry(area, header.size, header.flags); break;
      case kDdmWatermarkNamesStore: result = GetWatermarkNames(area, header.size); break;
      case kDdmWatermarkStore: result = HandleWatermark(area, header.size, header.flags); break;
      case kDdmFontStore:
        result = get ? GetFontSubstitutions(area, header.size) : SetFontSubstitutions(area, header.size);
        break;
      case kDdmVlkStore:
        // A get of an empty blob succeeds and copies nothing. A blob that exists must fit whole,
        // as no part of it is handed out.
        if (!get) {
          result = SetVlkInfo(area, header.size);
        } else if (!vlk_.empty() && header.size < vlk_.size()) {
          result = kDdmAreaTooSmall;
        } else {
          memcpy_s(area, header.size, vlk_.data(), vlk_.size());
          result = kDdmDone;
        }
        break;
      case kDdmMarginsRecordStore:
        // The record is the exchange area of the margins entries. To read an entry, an application
        // loads it into the record and then gets the record; to write one, it sets the record and
        // then stores it under a code. A larger area is accepted, and only the record's own bytes
        // are used.
        if (header.size < sizeof margins_) {
          result = kDdmAreaTooSmall;
        } else {
          if (get)
            std::memcpy(area, &margins_, sizeof margins_);
          else
            std::memcpy(&margins_, area, sizeof margins_);
          result = kDdmDone;
        }
        break;
    }
  }
  WriteResult(data, result);
  return true;
}

// Finds the plug-in's section, which lies behind the public DEVMODE and the core's private part.
// With dmSize 220, a core part of 1000 and dmDriverExtra 1500 it starts at byte 1220 and may take
// up to 500 bytes. The pointer leads into devmode_, so it holds only until the vector is assigned
// anew. Null means that the copy has no usable section.
Kppf::PluginDevmodeHeader* CDdmSession::FindSection() {
  if (devmode_.size() < sizeof(DEVMODEW)) return nullptr;
  const DEVMODEW* dm = Copy();
  // The size of the core's part is read differently for the two cores, so a wrong postScript_
  // could put the section in the wrong place.
  const DWORD core = postScript_ ? CorePrivateSizeWord(dm, 114, 117) : CorePrivateSizeWord(dm, 8, 11);
  const DWORD extra = dm->dmDriverExtra;
  // The first comparison has to come first: both values are unsigned, and extra - core would wrap
  // if the core's size were the larger.
  if (core > extra || extra - core < sizeof(Kppf::PluginDevmodeHeader)) return nullptr;
  BYTE* at = devmode_.data() + dm->dmSize + core;
  Kppf::PluginDevmodeHeader header;
  std::memcpy(&header, at, sizeof header);
  if (header.signature != Kppf::kPluginDevmodeSignature) return nullptr;
  // The section's own size must cover its header and end inside the private data, since later
  // users go by it.
  if (header.size < sizeof header || header.size > extra - core) return nullptr;
  return reinterpret_cast<Kppf::PluginDevmodeHeader*>(at);
}

// A session is opened once: as soon as the copy exists, further opens are refused, also after
// Close, which leaves the copy in place. An open that fails before the copy is made can be tried
// again.
int32_t CDdmSession::Open() {
  if (!devmode_.empty()) return kDdmBadRequest;
  Kppf::CPrinterInfoBuffer info(printer_, scope_ == 1 ? 8 : 2);
  if (!info.Refresh()) return kDdmBadRequest;
  const DEVMODEW* stored = scope_ == 1 ? info.As<PRINTER_INFO_8W>()->pDevMode : info.As<PRINTER_INFO_2W>()->pDevMode;
  if (!stored) return kDdmBadRequest;
  // The length comes from the DEVMODE's own two size fields: 220 public and 1500 private bytes
  // make a copy of 1720. It stays the same for the whole session, which SetDevmode relies on.
  const size_t length = static_cast<size_t>(stored->dmSize) + stored->dmDriverExtra;
  // The manager reads the copy as a whole public DEVMODE.
  if (stored->dmSize < sizeof(DEVMODEW)) return kDdmBadRequest;
  devmode_.assign(reinterpret_cast<const BYTE*>(stored), reinterpret_cast<const BYTE*>(stored) + length);

  Kppf::PluginDevmodeHeader* section = FindSection();
  Kppf::CDeviceDescription_PlugIn* description = nullptr;
  // A failed lookup does not end the open. The manager is given null, and the outcome of its
  // initialisation decides the result.
  try {
    description = Kppf::CDXDSingleton::Instance().GetDescription(printer_);
  } catch (const std::exception&) {
    description = nullptr;
  }
  // Runs before the manager is given the copy, so whatever the handler writes into it is there
  // when the manager initialises. An exception is dropped and the copy is used as it stands.
  try {
    Kppf::CDevmodeHandler handler(printer_, Kppf::kPluginKindUi);
    handler.ApplyPublicDevmode(Copy(), section, helper_);
  } catch (const std::exception&) {
  }

  // The manager gets the description, helper, both DEVMODE parts and printer before Initialize,
  // and stored settings are loaded only once that succeeded. Keep this order when adding a step.
  settings_ = MakeSettings();
  settings_->SetDeviceDescription(description);
  BindHelper();
  settings_->SetPublicDevmode(Copy());
  settings_->SetPrivateDevmode(section);
  settings_->SetPrinter(printer_);
  int32_t result = kDdmBadRequest;
  try {
    if (settings_->Initialize(false) >= 0) {
      settings_->LoadSettings(printer_, scope_ == 1 ? kSettingsPrinter : kSettingsUser, false);
      result = kDdmDone;
    }
  } catch (const std::exception&) {
    result = kDdmBadRequest;
  }
  // The stores are loaded whether or not the settings came up.
  LoadFontSubstitutions();
  LoadWatermarks();
  try {
    // On an exception the list is emptied again, so the margins requests never work with half of
    // it.
    marginsEntries_.clear();
    settings_->EnumOptions(kMarginsEntryList, marginsEntries_, 0);
  } catch (const std::exception&) {
    marginsEntries_.clear();
  }
  LoadVlkInfo();
  return result;
}

// Bit 0 of the flags asks for a second printer handle with full access, for callers whose own
// handle may not write. A printer-wide session must set it and is refused otherwise. The session
// stays usable afterwards: neither the copy nor the stores are cleared.
int32_t CDdmSession::Close(uint32_t flags) {
  if (!settings_ || devmode_.empty()) return kDdmBadRequest;
  HANDLE handle = printer_;
  HANDLE opened = nullptr;
  if (flags & 1) {
    Kppf::CPrinterInfoBuffer info(printer_, 4);
    // If the printer's name cannot be read, the session's own handle remains the one that is
    // written through.
    const PRINTER_INFO_4W* named = info.Refresh() ? info.As<PRINTER_INFO_4W>() : nullptr;
    if (named && named->pPrinterName) {
      PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
      if (!OpenPrinterW(named->pPrinterName, &opened, &defaults) || !opened) return kDdmBadRequest;
      handle = opened;
    }
  } else if (scope_ == 1) {
    return kDdmBadRequest;
  }

  int32_t result = kDdmDone;
  try {
    // The DEVMODE is stored first, and the settings follow only if the spooler took it, so a
    // refused write does not leave saved settings beside an old DEVMODE.
    BOOL stored = FALSE;
    if (scope_ == 1) {
      PRINTER_INFO_8W info8{Copy()};
      stored = SetPrinterW(handle, 8, reinterpret_cast<LPBYTE>(&info8), 0);
    } else {
      // Written into the copy before the store, so that the user's DEVMODE in the spooler carries
      // the option too.
      settings_->SetOptionToDevmode(Copy(), CopySize(), "PrinterPreference", "True");
      PRINTER_INFO_9W info9{Copy()};
      stored = SetPrinterW(handle, 9, reinterpret_cast<LPBYTE>(&info9), 0);
    }
    if (!stored) {
      result = kDdmBadRequest;
    } else {
      settings_->SaveSettings(handle, kSettingsCommon);
      settings_->SaveSettings(handle, kSettingsShared);
      settings_->SaveSettings(handle, scope_ == 1 ? kSettingsPrinter : kSettingsUser);
    }
  } catch (const std::exception&) {
    result = kDdmBadRequest;
  }
  // The three savers catch their own standard exceptions and return nothing, so a failure in them
  // does not change the result that Close reports.
  if (result == kDdmDone) {
    SaveFontSubstitutions(handle);
    SaveUserWatermarks(handle);
    SaveVlkInfo(handle);
  }
  // The catch above lets a standard exception still reach this line, so the extra handle is closed
  // on failure too.
  if (opened) ClosePrinter(opened);
  return result;
}

// Fixes which settings a block has, in what order and with what sizes. The size query and
// GetSettings both build it afresh, so their sizes agree only as long as the settings do not
// change between the two calls.
std::vector<CDdmSession::BlockSetting> CDdmSession::BlockLayout() {
  std::vector<BlockSetting> layout;
  if (!settings_) return layout;
  std::vector<WORD> all;
  settings_->GetDdmIds(all);
  // Each id once, in the manager's order; ids no adapter answers have no
  // value size.
  std::vector<bool> seen(65536, false);
  layout.reserve(all.size());
  for (WORD id : all) {
    // Zero is skipped because the id translation uses it for no id. The table has one flag for
    // each of the 65536 values of a WORD, so it can be indexed without a check.
    if (id == 0 || seen[id]) continue;
    seen[id] = true;
    // Matches none of the three value kinds, so an id whose kind the manager does not fill in
    // makes GetSettings refuse the block.
    int32_t kind = -1;
    const DWORD size = settings_->GetValueSize(id, &kind);
    if (size != 0) layout.push_back({id, size, kind});
  }
  return layout;
}

std::vector<WORD> CDdmSession::BlockIds() {
  std::vector<WORD> ids;
  for (const BlockSetting& setting : BlockLayout()) ids.push_back(setting.id);
  return ids;
}

int32_t CDdmSession::QuerySettingsSize(uint32_t& size) {
  if (!settings_) return kDdmBadRequest;
  // Summed in 64 bits, so that a total beyond the 32-bit size field is seen and refused and does
  // not wrap to a small number.
  uint64_t total = kDdmBlockHeaderSize;
  for (const BlockSetting& setting : BlockLayout()) total += sizeof(DdmBlockEntry) + setting.size;
  if (total > UINT32_MAX) return kDdmBadRequest;
  size = static_cast<uint32_t>(total);
  return kDdmDone;
}

// Writes the header, then all entries, then all values, where each entry gives its value's offset
// from the start of the values. An int of 4 bytes, a text of 32 and a font of 60 get the offsets
// 0, 4 and 36, and the values length is 96. A refusal part-way leaves what was already written in
// the caller's area.
int32_t CDdmSession::GetSettings(BYTE* data, uint32_t size) {
  if (!settings_) return kDdmBadRequest;
  const std::vector<BlockSetting> layout = BlockLayout();
  uint64_t valuesLength = 0;
  for (const BlockSetting& setting : layout) valuesLength += setting.size;
  const uint64_t needed = kDdmBlockHeaderSize + sizeof(DdmBlockEntry) * layout.size() + valuesLength;
  // The size must match exactly, not just suffice; if the settings changed since the size query,
  // the caller has to ask again. The second test is there because the count field has 16 bits.
  if (needed != size || layout.size() > UINT16_MAX) return kDdmBadRequest;
  const auto count = static_cast<uint16_t>(layout.size());
  const auto length = static_cast<uint32_t>(valuesLength);
  std::memset(data, 0, kDdmBlockHeaderSize);
  std::memcpy(data, &count, sizeof count);
  std::memcpy(data + 4, &length, sizeof length);
  BYTE* entries = data + kDdmBlockHeaderSize;
  BYTE* values = entries + sizeof(DdmBlockEntry) * layout.size();
  uint32_t offset = 0;
  for (size_t i = 0; i < layout.size(); ++i) {
    const WORD id = layout[i].id;
    const DWORD valueSize = layout[i].size;
    // A setting without an external id keeps its place in the block and goes out with id 0.
    DdmBlockEntry entry{static_cast<int16_t>(ToExternalDdmId(id)), 0, valueSize, offset};
    // Each value goes into its field at the running offset; a value that
    // would not fit its field, or the room left of the values area, is
    // refused.
    const uint32_t room = length - offset;
    BYTE* at = values + offset;
    const size_t field = std::min<size_t>(valueSize, room);
    // Cleared first, so that bytes behind a short text do not show what the caller's area held
    // before.
    std::memset(at, 0, field);
    if (layout[i].kind == kKindInt) {
      entry.type = kDdmTypeInt;
      int32_t v = 0;
      settings_->GetValue(Copy(), CopySize(), id, &v);
      // memcpy_s does the size check: an int whose field has only 2 bytes cannot take the 4 of the
      // value, and the whole block is refused.
      if (memcpy_s(at, field, &v, sizeof v) != 0) return kDdmBadRequest;
    } else if (layout[i].kind == kKindText) {
      entry.type = kDdmTypeText;
      // Texts are written straight into the caller's area by the manager, so the room has to be
      // checked before the call and not by a copy after it.
      if (valueSize > room) return kDdmBadRequest;
      DWORD textLength = valueSize;
      settings_->GetStringA(Copy(), CopySize(), id, reinterpret_cast<char*>(at), &textLength);
    } else if (layout[i].kind == kKindFont) {
      entry.type = kDdmTypeFont;
      LOGFONTA font{};
      settings_->GetLogFontA(id, &font);
      if (memcpy_s(at, field, &font, kLogFontSize) != 0) return kDdmBadRequest;
    } else {
      return kDdmBadRequest;
    }
    // Copied in as bytes, as the entries may lie unaligned in the caller's area.
    std::memcpy(entries + sizeof(DdmBlockEntry) * i, &entry, sizeof entry);
    offset += valueSize;
  }
  return kDdmDone;
}

// Works in two passes: the first checks the place of each value, the second writes. A block with
// one bad offset therefore changes no setting at all. The data has the layout that GetSettings
// writes, but may hold any choice of settings in any order.
int32_t CDdmSession::SetSettings(const BYTE* data, uint32_t size) {
  if (!settings_ || size < kDdmBlockHeaderSize) return kDdmBadRequest;
  uint16_t count = 0;
  uint32_t valuesLength = 0;
  std::memcpy(&count, data, sizeof count);
  std::memcpy(&valuesLength, data + 4, sizeof valuesLength);
  // Header, entries and values must fill the data exactly. The sum is made in 64 bits, so a huge
  // values length cannot wrap round to the right size.
  if (uint64_t{kDdmBlockHeaderSize} + uint64_t{sizeof(DdmBlockEntry)} * count + valuesLength != size)
    return kDdmBadRequest;
  const BYTE* entries = data + kDdmBlockHeaderSize;
  const BYTE* values = entries + sizeof(DdmBlockEntry) * count;
  auto entryAt = [&](size_t i) {
    DdmBlockEntry entry;
    std::memcpy(&entry, entries + sizeof(DdmBlockEntry) * i, sizeof entry);
    return entry;
  };
  // Every value must lie inside the values area before anything is written.
  for (size_t i = 0; i < count; ++i) {
    // Ints and fonts are checked with their fixed lengths, whatever size the entry states, because
    // the second pass reads just that many bytes. With 64 bytes of values an int at offset 60
    // passes and one at 61 is refused. Entries of other types are skipped in both passes, so
    // nothing is read at their offsets.
    const DdmBlockEntry entry = entryAt(i);
    uint64_t needs = 0;
    if (entry.type == kDdmTypeInt)
      needs = sizeof(int32_t);
    else if (entry.type == kDdmTypeText)
      needs = entry.size;
    else if (entry.type == kDdmTypeFont)
      needs = kLogFontSize;
    else
      continue;
    if (uint64_t{entry.offset} + needs > valuesLength) return kDdmBadRequest;
  }

  int32_t linked1 = 0;
  int32_t linked2 = 0;
  bool haveLinked1 = false;
  bool haveLinked2 = false;
  // Read once before the first write, so a linked value is compared with the state before the
  // block, not with what earlier entries made of it. If the read fails, the entry is written like
  // any other.
  if (!postScript_) {
    haveLinked1 = settings_->GetValue(Copy(), CopySize(), kLinkedUnidrvInternal1, &linked1) >= 0;
    haveLinked2 = settings_->GetValue(Copy(), CopySize(), kLinkedUnidrvInternal2, &linked2) >= 0;
  }
  bool writeLast = false;
  int32_t lastValue = 0;
  for (size_t i = 0; i < count; ++i) {
    const DdmBlockEntry entry = entryAt(i);
    const WORD id = ToInternalDdmId(static_cast<uint16_t>(entry.id));
    const BYTE* value = values + entry.offset;
    if (entry.type == kDdmTypeInt) {
      int32_t v = 0;
      std::memcpy(&v, value, sizeof v);
      // With a current value of 5, an entry that brings 5 is passed over and one that brings 6 is
      // written.
      if (!postScript_ && ((entry.id == kLinkedUnidrvExternal1 && haveLinked1 && v == linked1) ||
                           (entry.id == kLinkedUnidrvExternal2 && haveLinked2 && v == linked2)))
        continue;
      // The manager's answer is not looked at here or for texts and fonts: once the layout is
      // accepted, one refused value neither stops the others nor changes the result.
      settings_->SetValue(Copy(), CopySize(), id, v);
      // The entry is written in its turn and its value remembered for a second write after the
      // loop, so entries behind it cannot leave another value in the setting. If the id comes
      // twice, the last value wins.
      if (entry.id == kWrittenLastId) {
        writeLast = true;
        lastValue = v;
      }
    } else if (entry.type == kDdmTypeText) {
      settings_->SetStringA(Copy(), CopySize(), id, reinterpret_cast<const char*>(value), entry.size);
    } else if (entry.type == kDdmTypeFont) {
      LOGFONTA font;
      std::memcpy(&font, value, kLogFontSize);
      settings_->SetLogFontA(id, font);
    }
  }
  if (writeLast) settings_->SetValue(Copy(), CopySize(), ToInternalDdmId(kWrittenLastId), lastValue);
  return kDdmDone;
}

// --- The DEVMODE and the document-properties file ---------------------------

std::string CDdmSession::GetDocPropTempFile() {
  // The file is made on the first call and its name reused after that. If no file could be made,
  // the result is empty and the next call tries again.
  if (tempFile_.empty()) {
    WCHAR folder[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, folder);
    WCHAR name[MAX_PATH] = {};
    // GetTempPathW returns 0 on failure and the needed length when the buffer is too small, so
    // both ends are tested. With 0 as its number GetTempFileNameW also creates the file, which is
    // why the destructor deletes it.
    if (length >= 1 && length < MAX_PATH && GetTempFileNameW(folder, reinterpret_cast<LPCWSTR>(u"ddm"), 0, name) != 0)
      tempFile_ = reinterpret_cast<const char16_t*>(name);
  }
  return tempFile_.empty() ? std::string() : Kppf::WideToUtf8(tempFile_);
}

// Without flags this is a plain copy and needs no settings. With bit 0 the settings are first
// saved to the document-properties file the copy names, if it names one. With bit 1 they go to the
// session's temporary file, and the DEVMODE handed out names that file while the session's copy
// gets its former name back.
int32_t CDdmSession::GetDevmode(BYTE* data, uint32_t size, uint32_t flags) {
  if (size < CopySize()) return kDdmAreaTooSmall;
  if (!settings_ && (flags & 3)) return kDdmBadRequest;
  std::string former;
  bool copied = false;
  try {
    if (flags & 3) {
      const char* option = nullptr;
      if (settings_->GetOptionFromDevmode(Copy(), CopySize(), kDocPropFileName, &option) < 0) return kDdmBadRequest;
      // Kept as a string of its own, since the option is about to be overwritten and the pointer
      // may not outlast that.
      former = option ? option : "";
      if (flags & 2) {
        const std::string temp = GetDocPropTempFile();
        if (settings_->SetOptionToDevmode(Copy(), CopySize(), kDocPropFileName, temp.c_str()) < 0)
          return kDdmBadRequest;
        settings_->SaveSettings(printer_, kSettingsDocProp);
      } else if (!former.empty()) {
        settings_->SaveSettings(printer_, kSettingsDocProp);
      }
    }
    // Must stay between the two changes of the option: here the copy still names the temporary
    // file, and that is the name the caller should receive.
    copied = memcpy_s(data, size, devmode_.data(), devmode_.size()) == 0;
    if ((flags & 2) && settings_->SetOptionToDevmode(Copy(), CopySize(), kDocPropFileName, former.c_str()) < 0)
      return kDdmBadRequest;
  } catch (const std::exception&) {
    return kDdmBadRequest;
  }
  return copied ? kDdmDone : kDdmBadRequest;
}

// Replaces the contents of the copy, never its length. For a copy of 1500 bytes a DEVMODE of 220 +
// 1280 is taken and one of 220 + 1300 refused, even if the data itself has 1500 bytes. Bit 0 of
// the flags also loads the settings from the document-properties file that the new DEVMODE names.
int32_t CDdmSession::SetDevmode(const BYTE* data, uint32_t size, uint32_t flags) {
  if (size != CopySize()) return kDdmDevmodeSizeDiffers;
  if (!settings_ || devmode_.empty()) return kDdmBadRequest;
  // The copy keeps its own length whatever the given DEVMODE's fields say.
  DEVMODEW given;
  // There are enough bytes to read: the size equals that of the copy, and Open makes no copy
  // shorter than a whole DEVMODEW.
  std::memcpy(&given, data, sizeof given);
  if (static_cast<size_t>(given.dmSize) + given.dmDriverExtra != devmode_.size() || given.dmSize < sizeof(DEVMODEW))
    return kDdmBadRequest;
  std::memcpy(devmode_.data(), data, devmode_.size());
  int32_t result = kDdmBadRequest;
  try {
    settings_->SetPublicDevmode(Copy());
    // The section is looked for again, because the new bytes may have a core part of another size,
    // or no section at all.
    settings_->SetPrivateDevmode(FindSection());
    result = settings_->Initialize(false) < 0 ? kDdmBadRequest : kDdmDone;
    if (flags & 1) {
      const char* option = nullptr;
      if (settings_->GetOptionFromDevmode(Copy(), CopySize(), kDocPropFileName, &option) < 0) return kDdmBadRequest;
      if (option && *option) settings_->LoadSettings(printer_, kSettingsDocProp, false);
    }
  } catch (const std::exception&) {
    return kDdmBadRequest;
  }
  return result;
}

// --- The security-marking blob ------------------------------------------------

void CDdmSession::LoadVlkInfo() {
  // If nothing can be loaded the blob stays empty, and SaveVlkInfo will then write nothing.
  try {
    Kppf::CVlkInfo info(settings_.get());
    if (info.Load(printer_, scope_ == 1 ? kSettingsPrinter : kSettingsUser)) vlk_ = info.GetData();
  } catch (const std::exception&) {
  }
}

void CDdmSession::SaveVlkInfo(HANDLE printer) {
  // An empty blob leaves alone what the printer has stored. As SetVlkInfo refuses empty data too,
  // the blob can be replaced through the escape but not cleared.
  if (vlk_.empty()) return;
  try {
    Kppf::CVlkInfo info(settings_.get());
    info.SetData(vlk_);
    info.Save(printer, scope_ == 1 ? kSettingsPrinter : kSettingsUser);
  } catch (const std::exception&) {
  }
}

int32_t CDdmSession::SetVlkInfo(const BYTE* data, uint32_t size) {
  if (size == 0) return kDdmBadRequest;
  vlk_.assign(data, data + size);
  return kDdmDone;
}

// --- Font substitutions -------------------------------------------------------

void CDdmSession::LoadFontSubstitutions() {
  try {
    CDataMgr dataMgr;
    dataMgr.SetDeviceModelMgr(settings_.get());
    std::unique_ptr<CFontSubstitute> table = CFontSubstitute::Create(&dataMgr, printer_);
    if (!table) return;
    table->Load();
    FontSubstitutionTable pairs;
    table->GetTable(pairs);
    // Cleared only once the stored table has been read, so an exception before this point leaves
    // the map as it was. The map is keyed by ANSI names, the form the escape uses; names that
    // become equal in the conversion share one entry, and the later one stays.
    fonts_.clear();
    for (const auto& [font, substitute] : pairs) fonts_[Kppf::WideToAnsi(font)] = Kppf::WideToAnsi(substitute);
  } catch (const std::exception&) {
  }
}

// Hands over the whole map as the new table. The handle is the one Close chose, which may have
// more rights than the session's own.
void CDdmSession::SaveFontSubstitutions(HANDLE printer) {
  try {
    FontSubstitutionTable pairs;
    for (const auto& [font, substitute] : fonts_) pairs[Kppf::AnsiToWide(font)] = Kppf::AnsiToWide(substitute);
    CDataMgr dataMgr;
    dataMgr.SetDeviceModelMgr(settings_.get());
    std::unique_ptr<CFontSubstitute> table = CFontSubstitute::Create(&dataMgr, printer);
    if (!table) return;
    table->SetTable(pairs);
    table->Save();
  } catch (const std::exception&) {
  }
}

uint32_t CDdmSession::QueryFontSubstitutionSize() const {
  // Starts at 1 for the NUL that closes the list. One pair of "AB" and "CDE" makes 1 + 3 + 4 = 8
  // bytes, and an empty list is 1 byte.
  uint64_t size = 1;
  for (const auto& [font, substitute] : fonts_) size += font.size() + 1 + substitute.size() + 1;
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

int32_t CDdmSession::GetFontSubstitutions(BYTE* data, uint32_t size) const {
  if (size < QueryFontSubstitutionSize()) return kDdmAreaTooSmall;
  size_t at = 0;
  // Appends a text with its NUL and moves on behind it; false means that it did not fit in the
  // rest of the area.
  auto put = [&](const std::string& text) {
    if (at >= size || strcpy_s(reinterpret_cast<char*>(data + at), size - at, text.c_str()) != 0) return false;
    at += text.size() + 1;
    return true;
  };
  for (const auto& [font, substitute] : fonts_)
    if (!put(font) || !put(substitute)) return kDdmBadRequest;
  if (at >= size) return kDdmBadRequest;
  data[at] = 0;
  return kDdmDone;
}

// Reads the form that GetFontSubstitutions writes: font, NUL, substitute, NUL and so on, closed by
// one more NUL. The pairs are merged into the map, so fonts not named keep their substitutes, and
// a list of just the closing NUL changes nothing. Pairs read before a malformed one stay in the
// map.
int32_t CDdmSession::SetFontSubstitutions(const BYTE* data, uint32_t size) {
  size_t at = 0;
  // A text ended by a NUL inside the data, or nothing.
  auto take = [&](std::string& text) {
    const auto* begin = reinterpret_cast<const char*>(data + at);
    const void* end = std::memchr(begin, 0, size - at);
    if (!end) return false;
    text.assign(begin, static_cast<const char*>(end));
    at += text.size() + 1;
    return true;
  };
  while (at < size) {
    // An empty font name is the end of the list, and the only way to succeed; data that runs out
    // without it is refused.
    if (data[at] == 0) return kDdmDone;
    std::string font;
    std::string substitute;
    // The middle test keeps the second take from searching behind the data when the font's NUL was
    // its last byte.
    if (!take(font) || at >= size || !take(substitute)) return kDdmBadRequest;
    fonts_[font] = substitute;
  }
  return kDdmBadRequest;
}

// --- Margins entries ----------------------------------------------------------

int32_t CDdmSession::QueryMarginsEntryCodesSize(uint32_t& size) {
  if (!settings_) return kDdmBadRequest;
  // The code "0" with its NUL and the NUL that closes the list are always there, which makes 3.
  // One entry bound to a paper of code "9" brings the total to 5.
  uint64_t total = 3;
  for (const std::string& name : marginsEntries_) {
    // The other-size entry is left out because its code is already in the 3. The tests of this
    // loop must stay the same as those in GetMarginsEntryCodes, or the size will not fit the list.
    if (name == kOtherSizeEntry || !Contains(name, kPaperSizeMark)) continue;
    std::string option;
    if (settings_->GetCurrentOption(name, option) < 0 || option == kNotDefined) continue;
    total += Kppf::PaperSizeToDdmCode(*settings_, option).size() + 1;
  }
  size = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
  return kDdmDone;
}

int32_t CDdmSession::GetMarginsEntryCodes(BYTE* data, uint32_t size) {
  uint32_t needed = 0;
  if (QueryMarginsEntryCodesSize(needed) != kDdmDone) return kDdmBadRequest;
  if (size < needed) return kDdmAreaTooSmall;
  size_t at = 0;
  auto put = [&](const std::string& text) {
    if (at >= size || strcpy_s(reinterpret_cast<char*>(data + at), size - at, text.c_str()) != 0) return false;
    at += text.size() + 1;
    return true;
  };
  for (const std::string& name : marginsEntries_) {
    if (name == kOtherSizeEntry || !Contains(name, kPaperSizeMark)) continue;
    std::string option;
    if (settings_->GetCurrentOption(name, option) < 0 || option == kNotDefined) continue;
    if (!put(Kppf::PaperSizeToDdmCode(*settings_, option))) return kDdmBadRequest;
  }
  // The other-size code comes after the papers' codes, and the empty text adds just the NUL that
  // ends the list.
  if (!put(kOtherSizeCode) || !put("")) return kDdmBadRequest;
  return kDdmDone;
}

int32_t CDdmSession::HandleMarginsEntry(const BYTE* data, uint32_t size, uint32_t flags) {
  if (!settings_) return kDdmBadRequest;
  // The code must end with a NUL inside the data; bytes behind that NUL are ignored.
  const void* end = size ? std::memchr(data, 0, size) : nullptr;
  if (!end) return kDdmBadRequest;
  const std::string code(reinterpret_cast<const char*>(data), static_cast<const char*>(end));
  try {
    // The lowest bit set wins: flags of 3 load the entry and do not store it. Without one of the
    // three bits the request is refused.
    if (flags & 1) return LoadMarginsEntry(code);
    if (flags & 2) return StoreMarginsEntry(code);
    if (flags & 4) return DeleteMarginsEntry(code);
  } catch (const std::exception&) {
  }
  return kDdmBadRequest;
}

// Finds the first entry with the given code. No match is not an error: the result is done and the
// name stays empty, so callers have to test both. The prefix is what the margin features' names
// start with: an entry X_PaperSize gives X, and the left margin is then X_Left.
int32_t CDdmSession::FindMarginsEntry(const std::string& code, std::string& name, std::string& prefix) {
  name.clear();
  prefix.clear();
  for (const std::string& entry : marginsEntries_) {
    const bool other = Contains(entry, kOtherSizeMark);
    if (!other && !Contains(entry, kPaperSizeMark)) continue;
    std::string entryCode = kOtherSizeCode;
    std::string entryPrefix = kOtherSizePrefix;
    if (!other) {
      std::string option;
      if (settings_->GetCurrentOption(entry, option) < 0) return kDdmBadRequest;
      // A free entry has no code to compare, so it is passed over.
      if (option == kNotDefined) continue;
      entryCode = Kppf::PaperSizeToDdmCode(*settings_, option);
      entryPrefix = entry.substr(0, entry.find(kPaperSizeMark));
    }
    if (entryCode == code) {
      name = entry;
      prefix = entryPrefix;
      break;
    }
  }
  return kDdmDone;
}

// The margins go into the session's record, not back to the caller, who fetches them with a get of
// the record.
int32_t CDdmSession::LoadMarginsEntry(const std::string& code) {
  std::string name, prefix;
  if (FindMarginsEntry(code, name, prefix) != kDdmDone || name.empty()) return kDdmBadRequest;
  return ReadEntryMargins(prefix);
}

// Writes the session's record to the entry that has this code already, or else binds a free entry
// to the code's paper and writes it there. With no free entry left the request is refused.
int32_t CDdmSession::StoreMarginsEntry(const std::string& code) {
  std::string name, prefix;
  if (FindMarginsEntry(code, name, prefix) != kDdmDone) return kDdmBadRequest;
  if (!name.empty()) return WriteEntryMargins(prefix);
  // The first free paper entry is bound to the code's paper.
  for (const std::string& entry : marginsEntries_) {
    if (Contains(entry, kOtherSizeMark) || !Contains(entry, kPaperSizeMark)) continue;
    std::string option;
    if (settings_->GetCurrentOption(entry, option) < 0 || option != kNotDefined) continue;
    // The code is translated only once a free entry is found, so an unknown paper is reported as
    // such only when there would have been a place for it.
    const std::string paper = Kppf::DdmCodeToPaperSize(*settings_, code);
    if (paper == kNotDefined) return kDdmNoSuchPaper;
    if (settings_->SetCurrentOption(entry, paper) < 0) return kDdmBadRequest;
    return WriteEntryMargins(entry.substr(0, entry.find(kPaperSizeMark)));
  }
  return kDdmBadRequest;
}

// Deleting only unbinds the paper. The entry keeps its place in the list and its margin values,
// and is free for the next new paper. The other-size entry has no paper to unbind and is refused.
int32_t CDdmSession::DeleteMarginsEntry(const std::string& code) {
  std::string name, prefix;
  if (FindMarginsEntry(code, name, prefix) != kDdmDone || name.empty() || Contains(name, kOtherSizeMark))
    return kDdmBadRequest;
  return settings_->SetCurrentOption(name, kNotDefined) < 0 ? kDdmBadRequest : kDdmDone;
}

namespace {

// The features of an entry's margins in the order they are read or
// written, each with the record's field it goes to: in portrait each side
// is its own, otherwise the page is turned (left = bottom, top = left,
// bottom = right, right = top).
struct MarginSide {
  const char* suffix;
  int16_t DdmMarginsRecord::*field;
};
constexpr MarginSide kPortraitSides[] = {{"_Left", &DdmMarginsRecord::left},
                                         {"_Top", &DdmMarginsRecord::top},
                                         {"_Bottom", &DdmMarginsRecord::bottom},
                                         {"_Right", &DdmMarginsRecord::right}};
// With features of left 10, top 20, bottom 30 and right 40, the record gets left 30, top 10,
// bottom 40 and right 20.
constexpr MarginSide kTurnedSides[] = {{"_Bottom", &DdmMarginsRecord::left},
                                       {"_Left", &DdmMarginsRecord::top},
                                       {"_Right", &DdmMarginsRecord::bottom},
                                       {"_Top", &DdmMarginsRecord::right}};

}  // namespace

// The orientation is taken from the copy as it is now, so the same entry can give another record
// after an orientation change. If a feature cannot be read, the sides already read stay in the
// record.
int32_t CDdmSession::ReadEntryMargins(const std::string& prefix) {
  const char* orientation = nullptr;
  if (settings_->GetOptionFromDevmode(Copy(), CopySize(), "Orientation", &orientation) < 0 || !orientation)
    return kDdmBadRequest;
  // Any value other than exactly "Portrait" selects the turned table.
  const bool portrait = std::string(orientation) == "Portrait";
  for (const MarginSide& side : portrait ? kPortraitSides : kTurnedSides) {
    int32_t value = 0;
    if (settings_->GetCurrentOptionInt(prefix + side.suffix, value) < 0) return kDdmBadRequest;
    margins_.*side.field = static_cast<int16_t>(value);
  }
  return kDdmDone;
}

int32_t CDdmSession::WriteEntryMargins(const std::string& prefix) {
  const char* orientation = nullptr;
  if (settings_->GetOptionFromDevmode(Copy(), CopySize(), "Orientation", &orientation) < 0 || !orientation)
    return kDdmBadRequest;
  const bool portrait = std::string(orientation) == "Portrait";
  // Uses the same tables as the reading, so a record written and read back in one orientation
  // comes back unchanged.
  for (const MarginSide& side : portrait ? kPortraitSides : kTurnedSides)
    if (settings_->SetCurrentOptionInt(prefix + side.suffix, margins_.*side.field) < 0) return kDdmBadRequest;
  return kDdmDone;
}

// --- Watermarks ---------------------------------------------------------------

namespace {

// The process-wide watermark stores are shared by the sessions of every DC;
// their creation and every use of them is made under this lock.
std::mutex& WatermarkStoresLock() {
  // A local static is created on first use, and the language makes that creation safe against
  // several threads.
  static std::mutex lock;
  return lock;
}

// Selecting list entries changes the current watermark: it is kept while
// the lists are walked and put back afterwards.
class CurrentWatermarkKeeper {
 public:
  // The record and the name option are read separately, and each is put back only if its own read
  // succeeded.
  explicit CurrentWatermarkKeeper(Kppf::IDeviceModelMgr& manager) : manager_(manager), info_(&manager) {
    kept_ = info_.GetInfo(&record_);
    named_ = manager_.GetCurrentOption(kWatermarkName, name_) >= 0;
  }
  // Done in the destructor so that early returns and exceptions put the watermark back as well.
  ~CurrentWatermarkKeeper() {
    if (kept_) {
      info_.Record() = record_;
      info_.SetInfo();
    }
    if (named_) manager_.SetCurrentOption(kWatermarkName, name_);
  }
  // A copy would put the watermark back a second time.
  CurrentWatermarkKeeper(const CurrentWatermarkKeeper&) = delete;
  CurrentWatermarkKeeper& operator=(const CurrentWatermarkKeeper&) = delete;

 private:
  Kppf::IDeviceModelMgr& manager_;
  Kppf::CWatermarkInfo info_;
  Kppf::WatermarkRecord record_{};
  std::string name_;
  bool kept_ = false;
  bool named_ = false;
};

}  // namespace

// The stores hand out names, not records. So each watermark is made the current one in the
// settings and its record is read from there into the maps. One that cannot be selected or read is
// left out.
void CDdmSession::LoadWatermarks() {
  if (!settings_) return;
  try {
    CDataMgr dataMgr;
    dataMgr.SetDeviceModelMgr(settings_.get());
    settings_->SetPrinter(printer_);
    std::lock_guard<std::mutex> hold(WatermarkStoresLock());
    // Declared after the lock and so destroyed before it: the watermark is put back while the
    // stores are still held.
    CurrentWatermarkKeeper keeper(*settings_);
    Kppf::CWatermarkInfo info(settings_.get());
    if (Kppf::CWaterMarkPreDef* predefined = Kppf::CWaterMarkPreDef::GetInstance(&dataMgr)) {
      const std::vector<std::u16string> names = predefined->GetNameList();
      for (const std::u16string& name : names) {
        Kppf::WatermarkRecord record{};
        if (predefined->Apply(&dataMgr, name) >= 0 && info.GetInfo(&record))
          predefinedWatermarks_[Kppf::WideToAnsi(name)] = record;
      }
    }
    if (Kppf::CWaterMarkUserDef* user = Kppf::CWaterMarkUserDef::GetInstance(&dataMgr)) {
      std::vector<std::u16string> names;
      user->GetNames(names);
      for (const std::u16string& name : names) {
        Kppf::WatermarkRecord record{};
        if (user->Load(&dataMgr, name) >= 0 && info.GetInfo(&record)) userWatermarks_[Kppf::WideToAnsi(name)] = record;
      }
    }
  } catch (const std::exception&) {
  }
}

// Brings the user store in line with the map: names that are no longer in it are deleted, then
// each record is written under its name. Additions and deletions made through the escape take
// effect in the store only here.
void CDdmSession::SaveUserWatermarks(HANDLE printer) {
  if (!settings_) return;
  try {
    CDataMgr dataMgr;
    dataMgr.SetDeviceModelMgr(settings_.get());
    settings_->SetPrinter(printer);
    std::lock_guard<std::mutex> hold(WatermarkStoresLock());
    CurrentWatermarkKeeper keeper(*settings_);
    Kppf::CWaterMarkUserDef* user = Kppf::CWaterMarkUserDef::GetInstance(&dataMgr);
    if (!user) return;
    std::vector<std::u16string> names;
    user->GetNames(names);
    // Compared in ANSI, because that is how LoadWatermarks made the keys.
    for (const std::u16string& name : names)
      if (!userWatermarks_.count(Kppf::WideToAnsi(name))) user->Delete(name);
    Kppf::CWatermarkInfo info(settings_.get());
    for (const auto& [name, record] : userWatermarks_) {
      // The store's Write is given no record, only a name, so the record is made the current
      // watermark first. If that fails, the entry is not written.
      info.Record() = record;
      if (info.SetInfo()) user->Write(&dataMgr, Kppf::AnsiToWide(name));
    }
  } catch (const std::exception&) {
  }
  settings_->SetPrinter(printer_);
}

uint32_t CDdmSession::QueryWatermarkNamesSize() const {
  // One byte for the closing NUL, then each name with its own: "A" and "BCD" make 1 + 2 + 4 = 7.
  uint64_t size = 1;
  for (const auto& [name, record] : predefinedWatermarks_) size += name.size() + 1;
  for (const auto& [name, record] : userWatermarks_) size += name.size() + 1;
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

// Lists the predefined names and then the user's, with nothing in the data to show where the
// second group begins.
int32_t CDdmSession::GetWatermarkNames(BYTE* data, uint32_t size) const {
  if (size < QueryWatermarkNamesSize()) return kDdmAreaTooSmall;
  size_t at = 0;
  auto put = [&](const std::string& text) {
    if (at >= size || strcpy_s(reinterpret_cast<char*>(data + at), size - at, text.c_str()) != 0) return false;
    at += text.size() + 1;
    return true;
  };
  for (const auto& [name, record] : predefinedWatermarks_)
    if (!put(name)) return kDdmBadRequest;
  for (const auto& [name, record] : userWatermarks_)
    if (!put(name)) return kDdmBadRequest;
  return put("") ? kDdmDone : kDdmBadRequest;
}

// The data is a name ended by a NUL inside the given size. As with the margins entries the lowest
// flag bit set decides: 1 selects, 2 adds, 4 deletes.
int32_t CDdmSession::HandleWatermark(const BYTE* data, uint32_t size, uint32_t flags) {
  if (!settings_) return kDdmBadRequest;
  const void* end = size ? std::memchr(data, 0, size) : nullptr;
  if (!end) return kDdmBadRequest;
  const std::string name(reinterpret_cast<const char*>(data), static_cast<const char*>(end));
  try {
    if (flags & 1) return SelectWatermark(name);
    if (flags & 2) return AddUserWatermark(name);
    if (flags & 4) return DeleteUserWatermark(name);
  } catch (const std::exception&) {
  }
  return kDdmBadRequest;
}

// Predefined watermarks are searched first, so a user watermark of the same name would stay hidden
// behind them.
int32_t CDdmSession::SelectWatermark(const std::string& name) {
  auto found = predefinedWatermarks_.find(name);
  if (found == predefinedWatermarks_.end()) {
    found = userWatermarks_.find(name);
    if (found == userWatermarks_.end()) return kDdmNoSuchWatermark;
  }
  Kppf::CWatermarkInfo info(settings_.get());
  info.Record() = found->second;
  if (!info.SetInfo()) return kDdmBadRequest;
  // The maps use ANSI names, but the option is given in UTF-8, hence the conversion.
  if (settings_->SetCurrentOption(kWatermarkName, Kppf::AnsiToUtf8(name)) < 0) return kDdmBadRequest;
  return kDdmDone;
}

// Takes the settings' current watermark as it is and keeps it under the name. A user watermark of
// that name is replaced; a predefined name is refused, as SelectWatermark would not find the new
// one behind it.
int32_t CDdmSession::AddUserWatermark(const std::string& name) {
  if (predefinedWatermarks_.count(name)) return kDdmBadRequest;
  Kppf::CWatermarkInfo info(settings_.get());
  Kppf::WatermarkRecord record{};
  if (!info.GetInfo(&record)) return kDdmBadRequest;
  userWatermarks_[name] = record;
  return kDdmDone;
}

// Removes the entry from the map alone; the stored watermark goes when Close saves. Predefined
// names are not found here and give the same answer as unknown ones.
int32_t CDdmSession::DeleteUserWatermark(const std::string& name) {
  if (!userWatermarks_.erase(name)) return kDdmNoSuchWatermark;
  return kDdmDone;
}

}  // namespace sheetui
