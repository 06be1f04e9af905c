/*
 * Translates between the numeric ids of twenty tray slots and the text options of the per-tray
 * features. A read or write first passes its id through the feeder exchange, then finds the id's
 * row in a table built from kKinds, and the row's kind selects the getter or setter. Getters turn
 * option text into a number by option code, by position in the forms list or by dividing
 * micrometres, and setters go the other way. Size and dimensions depend on each other, so their
 * setters call back into the manager for the other ids of the same slot. The table and the swap
 * lists are shared by all adapters and stay unchanged once built.
 */
#include "framework/ddm/ddm_adpt_tray_paper.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "framework/ddm/ddm_adapter_registration.h"
#include "framework/ddm/ddm_option_io.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/model/forms_database.h"
#include "framework/platform/text_conv.h"

namespace Kppf {
namespace {

// Slots 1 to 15 and 16 to 20 have separate id blocks: for the paper size slot 15 is 6145 + 14 =
// 6159, while slot 16 starts again at 6220.
constexpr int kSlotCount = 20;
constexpr int kSlotsInFirstBlock = 15;

// Paper codes of the trays.
constexpr int32_t kNoValue = 0;
constexpr int32_t kUndefinedType = 28;
constexpr int32_t kUndefinedSize = 273;
constexpr int32_t kSizeByDimensions = 275;
// Form positions are split over two code ranges: position 4 is 266 and position 5 is 287, so the
// codes 267 to 286 between them are not form positions.
constexpr int32_t kFormCodesLow = 262;    // positions 0..4
constexpr int32_t kFormCodesHigh = 287;   // positions 5..19
constexpr int32_t kFormCodesHighEnd = 301;
constexpr int kFormPositions = 20;
// Size tolerance of a form, in tenths of a millimetre.
constexpr int32_t kFormTolerance = 100;
// Sizes are divided by this on reading and multiplied on writing. The division drops the
// remainder, so 210050 micrometres become 2100 tenths and go back as 210000.
constexpr int32_t kMicrometresPerTenth = 100;

constexpr char kTrayComposition[] = "TrayComposition";
constexpr char kHcfTray[] = "HCFTray";
constexpr char kFeedDirection[] = "pfsst_FeedDirection";
constexpr char kOutputPaperSize[] = "OutputPaperSize";
constexpr char kPaperType[] = "PaperType";
constexpr char kPaperColor[] = "PaperColor";
// Stored for an undefined size or type, and for a direction other than 1 or 2.
constexpr char kUndefined[] = "*Undefined";
constexpr char kSizePrefix[] = "*Size:";

// A kind needs 15 free ids from firstBlock and 5 from secondBlock.
struct KindInfo {
  int32_t kind;
  const char* feature;  // feature name without the tray suffix
  WORD firstBlock;      // id of slot 1
  WORD secondBlock;     // id of slot 16
};
// The first blocks of size, direction, type, width and length lie back to back from 6145 to 6219.
// Colour has 6295 to 6309 and goes on at 6310 to 6314. If two blocks overlapped,
// LookupTrayAttribute would answer with whichever row comes first in the table.
constexpr KindInfo kKinds[] = {
    {kTrayPaperSize, "PaperSize", 6145, 6220},    {kTrayPaperDirection, "PaperDirection", 6160, 6235},
    {kTrayPaperType, "PaperType", 6175, 6250},    {kTrayPaperWidth, "PaperWidth", 6190, 6265},
    {kTrayPaperLength, "PaperLength", 6205, 6280}, {kTrayPaperColor, "PaperColor", 6295, 6310},
};
// GetIds order of the attributes within a slot.
constexpr int32_t kIdOrder[] = {kTrayPaperWidth,     kTrayPaperLength, kTrayPaperSize,
                                kTrayPaperDirection, kTrayPaperType,   kTrayPaperColor};

// Null for a kind outside kKinds, which TrayAttributeId turns into the id 0.
const KindInfo* FindKind(int32_t kind) {
  for (const KindInfo& info : kKinds) {
    if (info.kind == kind) return &info;
  }
  return nullptr;
}

// The tray number in the feature name of a slot, 0 for none.
int FeatureTrayOfSlot(int slot) {
  if (slot >= 1 && slot <= 7) return slot;
  if (slot == 11) return 8;
  return 0;
}

// 20 slots times 6 kinds give 120 rows. Slots without a feature get rows too, so that their ids
// are found and answered rather than refused with E_FAIL.
struct TrayTable {
  std::vector<TrayAttributeRow> rows;  // slot by slot, in kKinds order
  TrayTable() {
    for (int slot = 1; slot <= kSlotCount; ++slot) {
      for (const KindInfo& info : kKinds) {
        TrayAttributeRow row;
        row.id = TrayAttributeId(slot, info.kind);
        row.kind = info.kind;
        row.slot = slot;
        // The other rows keep an empty feature name, which the getters and setters of each kind
        // test before they touch an option.
        if (const int tray = FeatureTrayOfSlot(slot); tray != 0)
          row.feature = std::string(info.feature) + "_Tray" + std::to_string(tray);
        rows.push_back(std::move(row));
      }
    }
  }
};

// Built on the first call, which C++ carries out once even when several threads arrive together,
// and only read afterwards.
const TrayTable& Table() {
  static const TrayTable table;
  return table;
}

// The feeder exchanges: each pair of slots swapped in both directions, for
// all six attributes.
struct SlotSwap {
  const char* option;
  std::array<std::array<int, 2>, 2> pairs;  // {0, 0}: unused
};
// Slots 7 and 11 have features and slots 16 to 19 have none. After an exchange the feeder's slot
// therefore answers from the tray's features, and the tray's own slot reads 0.
constexpr SlotSwap kHcfSwaps[] = {
    {"HCF2", {{{17, 7}, {0, 0}}}},
    {"HCF1A3", {{{16, 7}, {0, 0}}}},
    {"HCF2A3", {{{18, 7}, {19, 11}}}},
};

struct IdPair {
  WORD from;
  WORD to;
};
// The zero-terminated {from, to} list of a swap option.
std::vector<IdPair> BuildSwapList(const SlotSwap& swap) {
  // One slot pair gives 6 kinds times 2 directions, 12 entries, plus the terminator; HCF2A3 with
  // its two pairs has 25.
  std::vector<IdPair> list;
  for (const auto& pair : swap.pairs) {
    // Slot 0 has the id 0 for each kind, and such an entry would end the list early for
    // RemapHcfTrayId.
    if (pair[0] == 0) continue;
    for (const KindInfo& info : kKinds) {
      const WORD a = TrayAttributeId(pair[0], info.kind);
      const WORD b = TrayAttributeId(pair[1], info.kind);
      // The lookup goes by `from` alone, so both directions need an entry: for the size under
      // HCF2, 6221 to 6151 and 6151 to 6221.
      list.push_back({a, b});
      list.push_back({b, a});
    }
  }
  list.push_back({0, 0});
  return list;
}

// Null for an option that exchanges nothing, such as "None". The lists stand in the order of
// kHcfSwaps and the loop runs to the size of that array, so a new entry there needs its
// BuildSwapList call here as well.
const std::vector<IdPair>* SwapListOf(const std::string& option) {
  static const std::vector<IdPair> lists[] = {BuildSwapList(kHcfSwaps[0]), BuildSwapList(kHcfSwaps[1]),
                                              BuildSwapList(kHcfSwaps[2])};
  for (size_t i = 0; i < std::size(kHcfSwaps); ++i) {
    if (option == kHcfSwaps[i].option) return &lists[i];
  }
  return nullptr;
}

// Decimal text as the C library's atol reads it (leading blanks and a
// sign; reading stops at the first other character), held in 32 bits.
int32_t DecimalTextToInt(const std::string& text) {
  // The wider type lets a number past 32 bits be seen whole and then clamped: "3000000000" becomes
  // 2147483647. Text that does not start with a number gives 0.
  const long long parsed = std::strtoll(text.c_str(), nullptr, 10);
  if (parsed > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (parsed < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(parsed);
}

// The "*DdmMap:" code of an option of `feature` (never "PaperSize") and
// the status of the lookup.
HRESULT OptionCode(IDeviceModelMgr& manager, const char* feature, const std::string& option, int32_t& code) {
  // ReadListedCode hands this E_FAIL on to the caller of GetValue when a listed type or colour has
  // no code.
  return OptionDdmValue(manager, feature, option, code) ? S_OK : E_FAIL;
}

// The first option of `feature` whose code is `value` ("SameAsPaperSize"
// skipped when `skipSame`).
bool OptionOfCode(IDeviceModelMgr& manager, const char* feature, int32_t value, bool skipSame,
                  std::string& option) {
  std::vector<std::string> options;
  if (manager.EnumOptions(feature, options, 0) != S_OK) return false;
  for (const std::string& candidate : options) {
    // With the skip, writing the code of this option as a tray size fails unless another output
    // size has the same code.
    if (skipSame && candidate == "SameAsPaperSize") continue;
    int32_t code = 0;
    // An option without a code is passed over, so that the initial 0 of `code` cannot match a
    // wanted value of 0.
    if (OptionCode(manager, feature, candidate, code) == S_OK && code == value) {
      option = candidate;
      return true;
    }
  }
  return false;
}

// Form codes are positions in this list, so reading and writing must both take it from here, with
// the same flags. It is empty when there is no database or the enumeration fails.
std::vector<FormListEntry> ListForms(CDeviceModelMgrDdm* manager) {
  std::vector<FormListEntry> forms;
  if (CForm* database = CForm::GetInstance(manager)) {
    if (!database->EnumForms(forms, kFormListShared | kFormListPerUser, 0)) forms.clear();
  }
  return forms;
}

// Both limits count as near: 2200 against 2100 passes and 2201 does not. The subtraction is done
// in 64 bits because two 32-bit numbers of opposite sign could overflow.
bool Within(int32_t a, int32_t b) {
  const int64_t difference = static_cast<int64_t>(a) - b;
  return difference >= -kFormTolerance && difference <= kFormTolerance;
}

}  // namespace

// The width of slot 3 is 6190 + 2 = 6192 and that of slot 18 is 6265 + 2 = 6267. The 0 for a bad
// slot or kind is in no table row, so using it as an id ends in E_FAIL.
WORD TrayAttributeId(int slot, int32_t kind) {
  const KindInfo* info = FindKind(kind);
  if (info == nullptr || slot < 1 || slot > kSlotCount) return 0;
  if (slot <= kSlotsInFirstBlock) return static_cast<WORD>(info->firstBlock + (slot - 1));
  return static_cast<WORD>(info->secondBlock + (slot - 16));
}

CDdmAdpt_PaperInDevice::CDdmAdpt_PaperInDevice(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdapter(manager, kind, size) {}

void CDdmAdpt_PaperInDevice::GetIds(std::vector<WORD>& ids) {
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    // Width and length come before the size here, unlike in kKinds. A caller that writes in this
    // order has both dimensions in place when a size of 275 is worked out from them.
    for (int32_t kind : kIdOrder) ids.push_back(TrayAttributeId(slot, kind));
  }
}

// The vector is not cleared, so values it already holds stay in it.
bool CDdmAdpt_PaperInDevice::GetValueList(WORD, std::vector<int32_t>&) { return true; }

// Applying the exchange twice gives back the first id: under HCF2 6151 becomes 6221 and then 6151
// again. An id that is to pass through the manager must therefore not be remapped beforehand.
WORD CDdmAdpt_PaperInDevice::RemapHcfTrayId(WORD id, const std::string& option) {
  const std::vector<IdPair>* list = SwapListOf(option);
  if (list == nullptr) return id;
  for (const IdPair& pair : *list) {
    if (pair.from == 0) break;
    if (pair.from == id) return pair.to;
  }
  return id;
}

// The row is copied out, and left as it was when the id is unknown.
bool CDdmAdpt_PaperInDevice::LookupTrayAttribute(WORD id, TrayAttributeRow& row) {
  for (const TrayAttributeRow& candidate : Table().rows) {
    if (candidate.id == id) {
      row = candidate;
      return true;
    }
  }
  return false;
}

// A failed read counts as the other tray set, on which slots 5 and 6 are the missing ones.
bool CDdmAdpt_PaperInDevice::IsFourTrayHC(const DEVMODEW* devmode, DWORD devmodeSize) {
  std::string option;
  return ReadDdmOption(*m_manager, devmode, devmodeSize, kTrayComposition, option) == S_OK && option == "4TrayHC";
}

// Goes by the options the feature offers, not by the chosen one: {"None", "HCF1A3"} gives 1 even
// while "None" is chosen.
int CDdmAdpt_PaperInDevice::HcfKind() {
  std::vector<std::string> options;
  if (m_manager->EnumOptions(kHcfTray, options, 0) != S_OK || options.empty()) return 0;
  for (const std::string& option : options) {
    if (option == "HCF2" || option == "HCF2A3") return 2;
  }
  return 1;
}

// A failed read counts as not "FB", so "SEF" then reads 2 and "LEF" 1.
bool CDdmAdpt_PaperInDevice::IsFeedDirectionFB(const DEVMODEW* devmode, DWORD devmodeSize) {
  std::string option;
  return ReadDdmOption(*m_manager, devmode, devmodeSize, kFeedDirection, option) == S_OK && option == "FB";
}

HRESULT CDdmAdpt_PaperInDevice::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (value == nullptr) return E_FAIL;
  const bool fourTrayHC = IsFourTrayHC(devmode, devmodeSize);
  const int hcfKind = HcfKind();
  if (hcfKind != 0) {
    std::string option;
    // From here on the id is that of the exchanged slot, and so is row.slot: with HCF2 chosen,
    // 6221 is handled as 6151, under the rules for slot 7. If the option cannot be read, the id
    // stays as asked.
    if (ReadDdmOption(*m_manager, devmode, devmodeSize, kHcfTray, option) == S_OK) id = RemapHcfTrayId(id, option);
  }
  TrayAttributeRow row;
  if (!LookupTrayAttribute(id, row)) return E_FAIL;
  switch (row.kind) {
    case kTrayPaperSize: return GetTrayPaperSize(devmode, devmodeSize, row, fourTrayHC, hcfKind, value);
    case kTrayPaperDirection: return GetTrayPaperDirection(devmode, devmodeSize, row, value);
    case kTrayPaperType: return GetTrayPaperType(devmode, devmodeSize, row, value);
    case kTrayPaperWidth:
    case kTrayPaperLength: return GetTrayPaperDimension(devmode, devmodeSize, row, fourTrayHC, value);
    case kTrayPaperColor: return GetTrayPaperColor(devmode, devmodeSize, row, value);
    default: return E_FAIL;
  }
}

// The steps run from the most certain answer to the least: no feature, slot missing from the tray
// set, output size with a code, per-user form, size text, undefined. The tray set comes before the
// option is read, because the feature of a missing tray may still hold a size.
HRESULT CDdmAdpt_PaperInDevice::GetTrayPaperSize(const DEVMODEW* devmode, DWORD devmodeSize,
                                                 const TrayAttributeRow& row, bool fourTrayHC, int hcfKind,
                                                 int32_t* value) {
  if (row.feature.empty()) {
    *value = kNoValue;
    return S_OK;
  }
  // The slots that this tray set does not have.
  if ((fourTrayHC && (row.slot == 3 || row.slot == 4)) || (!fourTrayHC && (row.slot == 5 || row.slot == 6))) {
    *value = kUndefinedSize;
    return S_OK;
  }
  std::string option;
  // Reports success with the value untouched, unlike the other getters, so callers have to
  // initialise their variable, as SetTrayPaperDimension does with 0.
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, row.feature.c_str(), option) != S_OK) return S_OK;
  std::vector<std::string> outputs;
  if (m_manager->EnumOptions(kOutputPaperSize, outputs, 0) == S_OK) {
    for (const std::string& output : outputs) {
      if (output != option) continue;
      int32_t code = 0;
      if (OptionCode(*m_manager, kOutputPaperSize, output, code) == S_OK) {
        *value = code;
        return S_OK;
      }
      // A size without a code of its own: a per-user form, by its place in
      // the forms list.
      const std::vector<FormListEntry> forms = ListForms(m_manager);
      *value = kSizeByDimensions;
      // The position counts the whole list, although only a per-user form can match. Position 2
      // gives 262 + 2 = 264, position 5 gives 287 and position 19 gives 301; from position 20 on
      // the 275 set above stands.
      for (size_t p = 0; p < forms.size(); ++p) {
        if (forms[p].kind != kFormListKindPerUser || forms[p].name != option) continue;
        if (p < 5) {
          *value = kFormCodesLow + static_cast<int32_t>(p);
        } else if (p < static_cast<size_t>(kFormPositions)) {
          *value = kFormCodesHigh - 5 + static_cast<int32_t>(p);
        }
        break;
      }
      return S_OK;
    }
  }
  // SetTrayPaperSize writes such text when no form is near enough. The numbers in it are not
  // parsed here.
  if (option.rfind(kSizePrefix, 0) == 0) {
    *value = kSizeByDimensions;
    return S_OK;
  }
  // Slot 7 counts as present once HCFTray has options, slot 11 only when a two-slot feeder is
  // among them. An unknown size in slot 7 thus reads 0 without a feeder and 273 with one.
  const int lastDefinedSlot = hcfKind == 0 ? 6 : 7;
  const bool defined = row.slot <= lastDefinedSlot || (hcfKind == 2 && row.slot == 11);
  *value = defined ? kUndefinedSize : kNoValue;
  return S_OK;
}

// "SEF" and "LEF" trade their codes with the feed direction. SetTrayPaperDirection applies the
// same pairing backwards, so the two have to change together.
HRESULT CDdmAdpt_PaperInDevice::GetTrayPaperDirection(const DEVMODEW* devmode, DWORD devmodeSize,
                                                      const TrayAttributeRow& row, int32_t* value) {
  if (row.feature.empty()) {
    *value = kNoValue;
    return S_OK;
  }
  const bool feedFB = IsFeedDirectionFB(devmode, devmodeSize);
  std::string option;
  const HRESULT hr = ReadDdmOption(*m_manager, devmode, devmodeSize, row.feature.c_str(), option);
  if (hr != S_OK) return hr;
  if (option == "SEF") {
    *value = feedFB ? 1 : 2;
  } else if (option == "LEF") {
    *value = feedFB ? 2 : 1;
  } else {
    *value = kNoValue;
  }
  return S_OK;
}

namespace {

// Type and colour: the code of the tray's option among the options of
// `listFeature`, `undefined` for none.
HRESULT ReadListedCode(IDeviceModelMgr& manager, const DEVMODEW* devmode, DWORD devmodeSize,
                       const TrayAttributeRow& row, const char* listFeature, int32_t undefined, int32_t* value) {
  if (row.feature.empty()) {
    *value = kNoValue;
    return S_OK;
  }
  std::string option;
  const HRESULT hr = ReadDdmOption(manager, devmode, devmodeSize, row.feature.c_str(), option);
  // The value is set even though the failure is returned, where direction and dimensions leave it
  // alone.
  if (hr != S_OK) {
    *value = undefined;
    return hr;
  }
  if (option.empty()) {
    *value = undefined;
    return S_OK;
  }
  std::vector<std::string> options;
  if (manager.EnumOptions(listFeature, options, 0) == S_OK) {
    for (const std::string& candidate : options) {
      // A listed option without a code ends in the failure of its lookup with the value untouched;
      // an option that is not listed gets `undefined` and success.
      if (candidate != option) continue;
      int32_t code = 0;
      const HRESULT lookup = OptionCode(manager, listFeature, candidate, code);
      if (lookup == S_OK) *value = code;
      return lookup;
    }
  }
  *value = undefined;
  return S_OK;
}

}  // namespace

HRESULT CDdmAdpt_PaperInDevice::GetTrayPaperType(const DEVMODEW* devmode, DWORD devmodeSize,
                                                 const TrayAttributeRow& row, int32_t* value) {
  return ReadListedCode(*m_manager, devmode, devmodeSize, row, kPaperType, kUndefinedType, value);
}

HRESULT CDdmAdpt_PaperInDevice::GetTrayPaperColor(const DEVMODEW* devmode, DWORD devmodeSize,
                                                  const TrayAttributeRow& row, int32_t* value) {
  // An unknown colour reads 0, the same as a slot without a feature.
  return ReadListedCode(*m_manager, devmode, devmodeSize, row, kPaperColor, kNoValue, value);
}

HRESULT CDdmAdpt_PaperInDevice::GetTrayPaperDimension(const DEVMODEW* devmode, DWORD devmodeSize,
                                                      const TrayAttributeRow& row, bool fourTrayHC,
                                                      int32_t* value) {
  if (row.feature.empty()) {
    *value = kNoValue;
    return S_OK;
  }
  std::string text;
  const HRESULT hr = ReadDdmOption(*m_manager, devmode, devmodeSize, row.feature.c_str(), text);
  // Truncates towards zero: "21099" gives 210 and "-500" gives -5.
  if (hr == S_OK) *value = DecimalTextToInt(text) / kMicrometresPerTenth;
  // Done after the read, so a tray missing from the set gives 0 whatever is stored, while the
  // result still tells whether its feature could be read.
  if ((fourTrayHC && (row.slot == 3 || row.slot == 4)) || (!fourTrayHC && (row.slot == 5 || row.slot == 6)))
    *value = kNoValue;
  return hr;
}

HRESULT CDdmAdpt_PaperInDevice::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  // Under HCF2 a write to 6221 lands on slot 7. Follow-up calls made with slot 7 ids would be
  // exchanged back to slot 17, which has no feature, so the setters need the id from before the
  // exchange.
  const WORD requested = id;
  std::vector<std::string> feeders;
  // The same condition as HcfKind() != 0; which kind of feeder it is makes no difference to a
  // write.
  if (m_manager->EnumOptions(kHcfTray, feeders, 0) == S_OK && !feeders.empty()) {
    std::string option;
    if (ReadDdmOption(*m_manager, devmode, devmodeSize, kHcfTray, option) == S_OK) id = RemapHcfTrayId(id, option);
  }
  TrayAttributeRow row;
  if (!LookupTrayAttribute(id, row)) return E_FAIL;
  switch (row.kind) {
    case kTrayPaperSize: return SetTrayPaperSize(devmode, devmodeSize, requested, row, value);
    case kTrayPaperDirection: return SetTrayPaperDirection(devmode, devmodeSize, row, value);
    case kTrayPaperType: return SetTrayPaperType(devmode, devmodeSize, row, value);
    case kTrayPaperWidth:
    case kTrayPaperLength: return SetTrayPaperDimension(devmode, devmodeSize, requested, row, value);
    case kTrayPaperColor: return SetTrayPaperColor(devmode, devmodeSize, row, value);
    default: return E_FAIL;
  }
}

HRESULT CDdmAdpt_PaperInDevice::SetTrayPaperSize(DEVMODEW* devmode, DWORD devmodeSize, WORD requested,
                                                 const TrayAttributeRow& row, int32_t value) {
  if (row.feature.empty()) return S_OK;
  const std::vector<FormListEntry> forms = ListForms(m_manager);
  const char* feature = row.feature.c_str();
  if (value == kSizeByDimensions) {
    TrayAttributeRow asked;
    if (!LookupTrayAttribute(requested, asked)) return E_FAIL;
    int32_t width = 0, length = 0;
    // An unreadable dimension counts as 0, and so do those of a tray missing from the set, which
    // leads to "*Size:0,0" when no form is that small.
    if (m_manager->GetValue(devmode, devmodeSize, TrayAttributeId(asked.slot, kTrayPaperWidth), &width) != S_OK)
      width = 0;
    if (m_manager->GetValue(devmode, devmodeSize, TrayAttributeId(asked.slot, kTrayPaperLength), &length) != S_OK)
      length = 0;
    // The first form near enough in either orientation wins, not the nearest one, so the order of
    // the list decides.
    for (const FormListEntry& form : forms) {
      const int32_t w = form.width / kMicrometresPerTenth;
      const int32_t l = form.length / kMicrometresPerTenth;
      if ((Within(w, width) && Within(l, length)) || (Within(w, length) && Within(l, width)))
        return WriteDdmOption(*m_manager, devmode, devmodeSize, feature, form.name.c_str());
    }
    // The dimensions came from 32-bit micrometres divided by 100, so multiplying back fits a
    // 32-bit long again. 2100 by 2970 gives "*Size:210000,297000".
    char text[64];
    std::snprintf(text, sizeof text, "*Size:%ld,%ld", static_cast<long>(width) * kMicrometresPerTenth,
                  static_cast<long>(length) * kMicrometresPerTenth);
    return WriteDdmOption(*m_manager, devmode, devmodeSize, feature, text);
  }
  if ((value >= kFormCodesLow && value < kFormCodesLow + 5) || (value >= kFormCodesHigh && value <= kFormCodesHighEnd)) {
    // Reverses the two ranges: 264 is position 2, 287 is position 5 and 301 is position 19.
    const size_t position = static_cast<size_t>(value < kFormCodesHigh ? value - kFormCodesLow : value - (kFormCodesHigh - 5));
    // A position past the end of the list is accepted without a write, so the tray keeps its size.
    if (position >= forms.size()) return S_OK;
    return WriteDdmOption(*m_manager, devmode, devmodeSize, feature, forms[position].name.c_str());
  }
  if (value == kUndefinedSize) return WriteDdmOption(*m_manager, devmode, devmodeSize, feature, kUndefined);
  // 0 is what a slot without a size reads, and writing it back changes nothing.
  if (value == kNoValue) return S_OK;
  std::string option;
  if (!OptionOfCode(*m_manager, kOutputPaperSize, value, true, option)) return E_FAIL;
  return WriteDdmOption(*m_manager, devmode, devmodeSize, feature, option.c_str());
}

HRESULT CDdmAdpt_PaperInDevice::SetTrayPaperDirection(DEVMODEW* devmode, DWORD devmodeSize,
                                                      const TrayAttributeRow& row, int32_t value) {
  if (row.feature.empty()) return S_OK;
  const bool feedFB = IsFeedDirectionFB(devmode, devmodeSize);
  // Stays for values other than 1 and 2, so writing back the 0 of an unknown direction stores
  // "*Undefined".
  const char* option = kUndefined;
  if (value == 1) option = feedFB ? "SEF" : "LEF";
  if (value == 2) option = feedFB ? "LEF" : "SEF";
  return WriteDdmOption(*m_manager, devmode, devmodeSize, row.feature.c_str(), option);
}

HRESULT CDdmAdpt_PaperInDevice::SetTrayPaperType(DEVMODEW* devmode, DWORD devmodeSize, const TrayAttributeRow& row,
                                                 int32_t value) {
  if (row.feature.empty()) return S_OK;
  // Taken before the lookup, so 28 means undefined even if a paper type had that code.
  if (value == kUndefinedType) return WriteDdmOption(*m_manager, devmode, devmodeSize, row.feature.c_str(), kUndefined);
  std::string option;
  if (!OptionOfCode(*m_manager, kPaperType, value, false, option)) return E_FAIL;
  return WriteDdmOption(*m_manager, devmode, devmodeSize, row.feature.c_str(), option.c_str());
}

HRESULT CDdmAdpt_PaperInDevice::SetTrayPaperDimension(DEVMODEW* devmode, DWORD devmodeSize, WORD requested,
                                                      const TrayAttributeRow& row, int32_t value) {
  if (row.feature.empty()) return S_OK;
  // Micrometres must fit the 32-bit number the feature is read back into.
  const int64_t micrometres = static_cast<int64_t>(value) * kMicrometresPerTenth;
  // The largest value accepted is 21474836, which gives 2147483600; 21474837 is refused before
  // anything is written.
  if (micrometres > std::numeric_limits<int32_t>::max() || micrometres < std::numeric_limits<int32_t>::min())
    return E_FAIL;
  // Must come before the size is set again below, because SetTrayPaperSize reads the width and
  // length back.
  const HRESULT hr = WriteDdmOption(*m_manager, devmode, devmodeSize, row.feature.c_str(),
                                    IntToString(static_cast<int32_t>(micrometres)).c_str());
  // A size given by the tray's dimensions follows them.
  TrayAttributeRow asked;
  if (LookupTrayAttribute(requested, asked)) {
    const WORD sizeId = TrayAttributeId(asked.slot, kTrayPaperSize);
    int32_t size = 0;
    // Setting 275 anew makes SetTrayPaperSize choose again between a form and a size text. That
    // call only reads the dimensions, so the two setters do not keep calling each other.
    if (m_manager->GetValue(devmode, devmodeSize, sizeId, &size) == S_OK && size == kSizeByDimensions)
      m_manager->SetValue(devmode, devmodeSize, sizeId, kSizeByDimensions);
  }
  // The result is that of the dimension's own write; the outcome of the size update is not
  // reported.
  return hr;
}

HRESULT CDdmAdpt_PaperInDevice::SetTrayPaperColor(DEVMODEW* devmode, DWORD devmodeSize, const TrayAttributeRow& row,
                                                  int32_t value) {
  if (row.feature.empty()) return S_OK;
  std::string option;
  // There is no special case for 0 as there is for type 28, so 0 is refused unless a colour has
  // that code.
  if (!OptionOfCode(*m_manager, kPaperColor, value, false, option)) return E_FAIL;
  return WriteDdmOption(*m_manager, devmode, devmodeSize, row.feature.c_str(), option.c_str());
}

// The caller owns the adapter, which works through the manager pointer on reads and writes, so the
// manager has to outlive it.
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_PaperInDevice(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_PaperInDevice>(manager, kind, size);
}

}  // namespace Kppf
