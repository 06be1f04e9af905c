/*
 * Reads a printer's installed options and loaded trays from the device and writes them into the
 * driver's data model as feature options. GetResult runs Execute, which picks a local or a network
 * interface, gathers the connection settings, opens the device, reads the address back, applies
 * the options and closes the device again. The mapping methods turn device values into option
 * names with the help of the tables at the top, and share m_results, where a later mapping can
 * look up what an earlier one found. Installable options have to be mapped before the trays,
 * because the tray numbering depends on the tray composition in m_results.
 * LaunchLocalStatusMonitor stands apart from that run: it needs the model, the printer and the
 * registry, but no open device.
 */
#include "ui/entry/adc_information_control.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/constraints/cst_rule.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/customize_info.h"

namespace sheetui {
namespace {

using Kppf::IDataMgr;
using Kppf::TrayInfoRecord;
using Self = CADCInfomationControl;

// The model's spelling of a boolean option. It is also compared exactly with text read from the
// model, so "true" or "1" would not count as set.
constexpr char kTrue[] = "True";
constexpr char kFalse[] = "False";
const char* TrueFalse(bool set) { return set ? kTrue : kFalse; }

// 0 and 8 (success with a warning) are success.
bool IsSuccess(LONG code) { return code == Self::kSuccess || code == Self::kSuccessWithWarning; }

// The most trays a run walks: the interface asks for a tray by a 16-bit
// index.
constexpr DWORD kMaxTrays = 0x10000;
// Bytes of a tray record's media names.
constexpr size_t kMediaNameField = sizeof(TrayInfoRecord::mediaName);
// A ROM limit text longer than this is unreadable.
constexpr size_t kMaxRomLimitText = 31;
// Sizes and the paper-size options that match a tray's paper may differ
// by this much (thousandths of a millimetre).
constexpr int64_t kSizeTolerance = 1000;

// Device media names and the options they stand for (names compared
// exactly). The paper-type table and the colour table both know "xxxxx".
struct MediaRow {
  // The text that is looked up: a media name in the two tables below, a boolean device key where
  // MapHcfTray reuses the type.
  const char* name;
  // The model option chosen for that text. Rows may share one: "letterhead" and
  // "stationery(letterhead)" both give "LetterHead".
  const char* option;
};
// Names are matched whole, so a variant such as "recycled(reverse)" needs a row of its own.
// MapTrayMedia cuts the bracket off beforehand for names that begin with "customPaper", which is
// why those rows have none.
constexpr MediaRow kPaperTypes[] = {
    {"", "None"},
    {"fineQuality", "Bond"},
    {"fineQuality(reverse)", "BondBackside"},
    {"fineQuality(heavyWeight2)", "FineThick2"},
    {"stationery", "Plain"},
    {"stationeryS1", "PlainS1"},
    {"reverse", "PlainBackside"},
    {"stationeryS1(reverse)", "PlainBacksideS1"},
    {"recycled", "Recycled"},
    {"recycledS1", "RecycledS1"},
    {"recycled(reverse)", "RecycledBackside"},
    {"lightWeight", "Thin"},
    {"heavyWeight", "Thick1"},
    {"heavyWeight(reverse)", "Thick1Backside"},
    {"heavyWeightS1", "Thick1S1"},
    {"heavyWeightA", "Thick1A"},
    {"heavyWeightA(reverse)", "Thick1ABackside"},
    {"heavyWeightB", "Thick1B"},
    {"heavyWeightB(reverse)", "Thick1BBackside"},
    {"heavyWeightC", "Thick1C"},
    {"heavyWeightC(reverse)", "Thick1CBackside"},
    {"heavyWeightS", "Thick1S"},
    {"heavyWeightS(reverse)", "Thick1SBackside"},
    {"heavyWeight2", "Thick2"},
    {"heavyWeight2(reverse)", "Thick2Backside"},
    {"heavyWeight2S1", "Thick2S1"},
    {"heavyWeight2A", "Thick2A"},
    {"heavyWeight2A(reverse)", "Thick2ABackside"},
    {"heavyWeight2B", "Thick2B"},
    {"heavyWeight2B(reverse)", "Thick2BBackside"},
    {"heavyWeight2C", "Thick2C"},
    {"heavyWeight2C(reverse)", "Thick2CBackside"},
    {"heavyWeight2D", "Thick2D"},
    {"heavyWeight2D(reverse)", "Thick2DBackside"},
    {"heavyWeight2S", "Thick2S"},
    {"heavyWeight2S(reverse)", "Thick2SBackside"},
    {"heavyWeight3", "Thick3"},
    {"heavyWeight3(reverse)", "Thick3Backside"},
    {"heavyWeight1F", "Thick_F"},
    {"heavyWeightFA", "Thick_FA"},
    {"heavyWeightFB", "Thick_FB"},
    {"heavyWeightFC", "Thick_FC"},
    {"heavyWeightFS", "Thick_FS"},
    {"transparency", "OHP"},
    {"pre-punched", "Punched"},
    {"letterhead", "LetterHead"},
    {"stationery(letterhead)", "LetterHead"},
    {"preprinted", "PrePrinted"},
    {"labels", "Label"},
    {"labels1", "Label1"},
    {"labels2", "Label2"},
    {"labels3", "Label3"},
    {"tabHeavyWeight1", "Tab1"},
    {"tabHeavyWeight2", "Tab2"},
    {"coated", "Coated1"},
    {"coated(reverse)", "Coated1Backside"},
    {"coatedA", "Coated1A"},
    {"coatedB", "Coated1B"},
    {"coated2", "Coated2"},
    {"coated2(reverse)", "Coated2Backside"},
    {"coated3", "Coated3"},
    {"coated3(reverse)", "Coated3Backside"},
    {"coated1F", "Coated_F"},
    {"tackFilm", "TackFilm"},
    {"envelope", "Envelope"},
    {"postCard", "Hagaki"},
    {"postCard(reverse)", "HagakiBackside"},
    {"xxxxx", "Glossy"},
    {"stationery(color)", "Colored"},
    {"stationery(color reverse)", "ColoredBackside"},
    {"special", "Special"},
    {"customPaper", "Custom_PaperType01"},
    {"customPaper2", "Custom_PaperType02"},
    {"customPaper3", "Custom_PaperType03"},
    {"customPaper4", "Custom_PaperType04"},
    {"customPaper5", "Custom_PaperType05"},
    {"preprintedS1", "PlainS1_PrePrinted"},
    {"preprintedLightWeight", "Thin_PrePrinted"},
    {"preprintedHeavyWeight1", "Thick1_PrePrinted"},
    {"preprintedHeavyWeight2", "Thick2_PrePrinted"},
    {"preprintedHeavyWeight1S1", "Thick1S1_PrePrinted"},
    {"preprintedHeavyWeight2S1", "Thick2S1_PrePrinted"},
    {"other", "Other"},
};
// A custom option added here or to the paper types also needs its "_CustomName" entry in
// kCustomNameFeatures; otherwise a display name stored by one run would survive the next.
constexpr MediaRow kPaperColors[] = {
    {"white", "White"},
    {"blue", "Blue"},
    {"yellow", "Yellow"},
    {"green", "Green"},
    {"pink", "Pink"},
    {"transparent", "Clear"},
    {"ivory", "Ivory"},
    {"gray", "Gray"},
    {"buff", "Buff"},
    {"goldenrod", "Goldenrod"},
    {"red", "Red"},
    {"orange", "Orange"},
    {"custom1", "Custom01"},
    {"custom2", "Custom02"},
    {"custom3", "Custom03"},
    {"custom4", "Custom04"},
    {"custom5", "Custom05"},
    {"other", "Other"},
    {"xxxxx", "Auto"},
};

// A linear search in which the first matching row wins. Null sends MapTrayMedia on to the options'
// own "*OrrinName:" attributes.
const char* FindMedia(const MediaRow* begin, const MediaRow* end, const std::string& name) {
  for (const MediaRow* row = begin; row != end; ++row)
    if (name == row->name) return row->option;
  return nullptr;
}

// Installable options read as one boolean of the device.
struct BooleanRule {
  // The feature's name in the model, as "InstallableOptionList" gives it.
  const char* feature;
  // The device's name for the same thing, which may differ: "CoilPunch" is read from "GBCPuncher".
  const char* key;
};
// A feature listed here or in kIntegerRules counts as known in MapInstallableOptions even when its
// read fails, so it does not reach the special cases there.
constexpr BooleanRule kBooleanRules[] = {
    {"HardDisk", "HardDisk"},
    {"RamDisk", "RamDisk"},
    {"DuplexOption", "DuplexModule"},
    {"SeparatorsCoversTray", "FinisherInterposer"},
    {"SideOutputTray", "OutTraySide"},
    {"BookletTray", "FinisherBooklet"},
    {"TriFoldOutputTray", "FinisherFolder"},
    {"TrimmerSquareFold", "TrimmerSquareFold"},
    {"CoilPunch", "GBCPuncher"},
    {"InnerOutputTray", "OutTrayCenter2"},
    {"MailboxTray", "OutTrayMailBox"},
    {"FaxModule", "FAXUnit"},
    {"Stacker", "OutTrayHCS"},
};

// Installable options read as one integer of the device and mapped to an
// option; nullopt adds nothing.
using IntegerMap = std::optional<std::string> (*)(LONG value);
// The map function runs after a successful read only, so the 0 that ReadInteger leaves behind on
// failure is not mistaken for a device value.
struct IntegerRule {
  const char* feature;
  const char* key;
  IntegerMap map;
};

std::optional<std::string> OneIsTrue(LONG v) { return TrueFalse(v == 1); }
std::optional<std::string> TwoIsTrue(LONG v) { return TrueFalse(v == 2); }
std::optional<std::string> NonZeroIsTrue(LONG v) { return TrueFalse(v != 0); }
// 999 gives "True" and 998 gives "False".
std::optional<std::string> AboveNineNinetyEight(LONG v) { return TrueFalse(v > 998); }
std::optional<std::string> RegionalPaper(LONG v) {
  switch (v) {
    case 1: return "Mm";
    case 2: return "Inch";
    case 3: return "Legal13";
    case 4: return "Kai";
    case 5: return "Legal";
    // An unlisted number adds no result, so the model keeps the option it has.
    default: return std::nullopt;
  }
}
// Any value but 1, unexpected ones included, gives "GCO"; unlike RegionalPaper, this map does not
// leave the option alone.
std::optional<std::string> PaperSize8K(LONG v) { return v == 1 ? "Taiwan" : "GCO"; }
std::optional<std::string> AccountingId(LONG v) {
  switch (v) {
    case 0: return "None";
    case 1: return "UserID";
    case 2: return "AccountID";
    // Values other than 0, 1 and 2 all end up here, negative ones too.
    default: return "Both";
  }
}
// The option names hold at most three digits of the booklet count and two
// of the password length; a value that does not fit adds nothing.
std::optional<std::string> BookletCount(LONG v) {
  // 15 becomes "MaxBookletNum_15"; 1000 or -1 leaves the current option as it is.
  if (v < 0 || v > 999) return std::nullopt;
  return std::string("MaxBookletNum_") + std::to_string(v);
}
std::optional<std::string> PasswordLength(LONG v) {
  if (v < 0 || v > 99) return std::nullopt;
  return std::to_string(v);
}

constexpr IntegerRule kIntegerRules[] = {
    {"EnvelopeTraySetting", "EnvelopeTraySetting", &OneIsTrue},
    {"EnvelopeFuser", "UseEnvelopeAsPaperType", &OneIsTrue},
    {"SmallSizeFeederSetting", "SmallTraySetting", &OneIsTrue},
    {"MaxBookletNumber", "FinisherBookletImpression", &BookletCount},
    {"FaxKit2", "FAXType", &TwoIsTrue},
    {"PhonebookExpansion", "FAXMaxSpeedDial", &AboveNineNinetyEight},
    {"CancelGlossLimitation", "PrintLimitedOffCoating1", &NonZeroIsTrue},
    {"RegionalPaperSetting", "PaperSizeGroupSetting", &RegionalPaper},
    {"SwitchPaperSize", "PaperSize8KSetting", &PaperSize8K},
    {"SpeedModeSetting", "SpeedModeSetting", &NonZeroIsTrue},
    {"MinDigitPasscode", "MinPasswordLength", &PasswordLength},
    {"SelectAccountingID", "UserPromptSetting", &AccountingId},
};

// The mailbox of "PermissionMailbox1" .. "PermissionMailbox10"; 0 for any
// other name.
int MailboxNumber(const std::string& feature) {
  constexpr std::string_view kPrefix = "PermissionMailbox";
  if (feature.rfind(kPrefix, 0) != 0) return 0;
  const std::string rest = feature.substr(kPrefix.size());
  // The whole remainder has to equal the number, so "PermissionMailbox3" gives 3 while
  // "PermissionMailbox03" and "PermissionMailbox11" give 0.
  for (int n = 1; n <= 10; ++n)
    if (rest == std::to_string(n)) return n;
  return 0;
}

// "a.b.c" as a × 65536 + b × 256 + c; 0 when it does not read.
int64_t ParseRomLimit(const std::string& text) {
  // Since 0 stands for "does not read", a limit of "0.0.0" cannot be told from a broken one;
  // MapRomVersion treats both as missing.
  if (text.empty() || text.size() > kMaxRomLimitText) return 0;
  uint32_t parts[3] = {};
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t dot = text.find('.', start);
    if ((i < 2) != (dot != std::string::npos)) return 0;
    const std::string part = text.substr(start, i < 2 ? dot - start : std::string::npos);
    if (part.empty() || !Kppf::ParseUnsignedDecimal(part.c_str(), parts[i])) return 0;
    start = dot + 1;
  }
  // "1.2.3" gives 65536 + 512 + 3 = 66051. The sum is made in 64 bits because a first part of
  // 65536 or more would overflow 32 bits once multiplied.
  return int64_t{parts[0]} * 65536 + int64_t{parts[1]} * 256 + int64_t{parts[2]};
}

// The device's feature number of tray number `o`.
DWORD TrayFeatureNumber(DWORD o, bool fourTrayHc) {
  if (o == 0) return 1;
  if (fourTrayHc) {
    if (o <= 2) return o;
    if (o <= 4) return o + 2;
    return o + 1;
  }
  // Number 5 is left out in this numbering: tray 4 has feature number 4, tray 5 has 6 and tray 6
  // has 7.
  return o <= 4 ? o : o + 1;
}

// The features ClearCustomNames empties. They have to cover each name MapTrayMedia can build from
// a custom option plus "_CustomName": five colours and five paper types.
constexpr const char* kCustomNameFeatures[] = {
    "Custom01_CustomName",           "Custom02_CustomName",           "Custom03_CustomName",
    "Custom04_CustomName",           "Custom05_CustomName",           "Custom_PaperType01_CustomName",
    "Custom_PaperType02_CustomName", "Custom_PaperType03_CustomName", "Custom_PaperType04_CustomName",
    "Custom_PaperType05_CustomName",
};

// A text in the system's ANSI code page from the model's UTF-8, and back.
std::string ModelToAnsi(const std::string& utf8) { return Kppf::WideToAnsi(Kppf::Utf8ToWide(utf8)); }
std::string AnsiToModel(const std::string& ansi) { return Kppf::AnsiToUtf8(ansi); }

// The spooler's records may hold null for a name, and building a string from a null pointer is
// undefined; null becomes an empty text here.
std::u16string Units(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

// The window handle travels to the base class as an integer, because the same value may carry a
// mode instead of a window.
CADCInfomationControl::CADCInfomationControl(HWND owner, IDataMgr* dataMgr)
    : Kppf::CADCInfomationControl(reinterpret_cast<UINT_PTR>(owner), dataMgr) {}

CADCInfomationControl::~CADCInfomationControl() = default;

// The caller owns the new object through its base type. The data manager is handed on as a plain
// pointer and has to outlive the object, since later calls go through it.
std::unique_ptr<Kppf::CADCInfomationControl> CADCInfomationControl::Make(UINT_PTR ownerOrMode, IDataMgr* dataMgr) {
  return std::make_unique<CADCInfomationControl>(reinterpret_cast<HWND>(ownerOrMode), dataMgr);
}

// ---------------------------------------------------------------- helpers

std::string Self::CurrentOption(const std::string& feature) {
  // A missing manager and a failed read both give an empty text, so callers cannot tell them from
  // an option that is empty. The text is cleared after a failure in case the call had already
  // written to it.
  std::string option;
  if (!m_dataMgr || FAILED(m_dataMgr->GetCurrentOption(feature, option))) option.clear();
  return option;
}

std::string Self::GlobalAttribute(const std::string& keyword) {
  // Follows the same rule as CurrentOption. IsLocalConnection relies on it: with no manager the
  // text is empty and the method returns before it would use the pointer.
  std::string value;
  if (!m_dataMgr || FAILED(m_dataMgr->GetGlobalAttribute(keyword, value))) value.clear();
  return value;
}

std::string Self::FirstDefaultOption(const std::string& feature) {
  // Serves as the fallback of MapTrayComposition and MapPaperCreep when the device gives no usable
  // value. The result is empty when the attribute is missing or has no values.
  std::vector<std::string> values;
  if (!m_dataMgr || FAILED(m_dataMgr->GetFeatureAttribute(feature, "DefaultOption", values)) || values.empty())
    return {};
  return values.front();
}

std::vector<std::string> Self::HiddenOptions(const std::string& feature) {
  // When the constraint query fails the list is empty, so callers treat all options as shown.
  std::vector<std::string> hidden;
  Kppf::CCstOptionsInfo info;
  if (m_dataMgr && m_dataMgr->GetConstrainedOptions(nullptr, 0, feature, info))
    for (const Kppf::CstOptionState& state : info.GetList())
      if (state.state == Kppf::kCstHide) hidden.push_back(state.option);
  return hidden;
}

// Needs a data manager; the public entry points test for one first. A refused option does not stop
// the run: the result code goes to the observer and nowhere else.
void Self::Set(const std::string& feature, const std::string& option) {
  const HRESULT hr = m_dataMgr->SetCurrentOption(feature, option);
  if (m_observer) m_observer->OnFeatureSet(feature, option, hr);
}

// The wide form, used for localized messages and custom display names. The observer still receives
// UTF-8, so it sees both forms alike.
void Self::SetW(const std::string& feature, const std::u16string& option) {
  const HRESULT hr = m_dataMgr->SetCurrentOptionW(feature, option);
  if (m_observer) m_observer->OnFeatureSet(feature, Kppf::WideToUtf8(option), hr);
}

void Self::CloseDevice() {
  // May be called again after a failure has already closed the device, which is why Execute can
  // call it unconditionally at its end.
  if (m_device == 0) return;
  m_interface->CloseDevice(m_device);
  m_device = 0;
}

bool Self::ReadBoolean(const char* key, bool& set, LONG* code) {
  // A failed read leaves `set` false and returns false. Callers for whom "not installed" and "not
  // readable" differ must look at the return value; the observer gets an empty text in that case.
  WORD value = 0;
  const LONG c = m_interface->GetValueBoolean(m_device, key, 0, &value);
  const bool ok = IsSuccess(c);
  set = ok && value != 0;
  if (code) *code = c;
  if (m_observer) m_observer->OnValueRead(key, c, ok ? TrueFalse(set) : "");
  return ok;
}

bool Self::ReadInteger(const char* key, LONG& value, LONG* code) {
  // The value is forced to 0 on failure, so a number the device wrote along with an error does not
  // leak out. `code` carries the exact answer for MapRomVersion, which tells 0 from 8.
  LONG v = 0;
  const LONG c = m_interface->GetValueInteger(m_device, key, 0, &v);
  const bool ok = IsSuccess(c);
  value = ok ? v : 0;
  if (code) *code = c;
  if (m_observer) m_observer->OnValueRead(key, c, ok ? std::to_string(v) : "");
  return ok;
}

// The text is read into a field of its size and one byte more that stays
// zero: whatever the device wrote, the text ends inside the field.
bool Self::ReadText(const char* key, DWORD field, std::string& text) {
  std::vector<char> buffer(field + 1, 0);
  const LONG c = m_interface->GetValueString(m_device, key, 0, buffer.data(), field);
  const bool ok = IsSuccess(c);
  // strnlen drops the unused rest of the field, and the ANSI text becomes UTF-8, so it can be
  // compared with and stored in the model directly.
  text = ok ? AnsiToModel(std::string(buffer.data(), strnlen(buffer.data(), field))) : std::string();
  if (m_observer) m_observer->OnValueRead(key, c, text);
  return ok;
}

// ---------------------------------------------------------------- the run

bool Self::IsLocalConnection() {
  // Once Execute has chosen an interface the answer is frozen, even if it was a false that came
  // from a failed read. Before that, early failures are not remembered and the next call tries
  // again.
  if (m_interface || m_localKnown) return m_local;
  if (GlobalAttribute("*CapSupport_LOCAL_ADC:") != kTrue) return false;
  Kppf::CPrinterInfoBuffer info(m_dataMgr->GetPrinter(), 2);
  if (!info.Refresh()) return false;
  const PRINTER_INFO_2W* printer = info.As<PRINTER_INFO_2W>();
  // Without bidirectional support the printer is handled as a network device, whatever its port is
  // called.
  if ((printer->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI) == 0) return false;
  const std::u16string port = Units(printer->pPortName);
  // The parallel ports must match exactly, colon included, while a USB port needs only the prefix:
  // "USB001" is local, "LPT4:" is not.
  m_local = port == u"LPT1:" || port == u"LPT2:" || port == u"LPT3:" || port.rfind(u"USB", 0) == 0;
  m_localKnown = true;
  return m_local;
}

int Self::Execute(int mode, std::string& text) {
  if (!m_dataMgr) return kFailed;
  // The interface is chosen once for the object's life.
  if (!m_interface) {
    if (IsLocalConnection()) {
      // m_interface is a plain pointer into whichever of m_localDevice and m_net owns the object,
      // so that owner must not be reset while the pointer is in use.
      m_localDevice = std::make_unique<Kppf::CADCIFLocal>(m_dataMgr->GetPrinter());
      m_interface = m_localDevice.get();
    } else {
      m_net = std::make_unique<Kppf::CADCIFNet>();
      m_interface = m_net.get();
    }
  }
  // Narrowed to 16 bits because ConnectDevice passes the address of this member to the device as
  // the mode attribute.
  m_mode = static_cast<WORD>(mode);
  // Reset on each run, or a failed read-back of an earlier run would turn this one into a failure.
  m_readBackFailed = false;
  int result = CollectConnectionSettings() ? ConnectDevice() : kFailed;
  // In kModePageInit the address is the model's own and the device is not asked for it. In the
  // other modes a failed read-back leaves the caller's text untouched.
  if (m_mode == kModePageInit || ReadBackAddress(result)) text = m_networkAddress;
  // The library's device was closed by the failed read-back: nothing more
  // can be read from it. The printer data needs no open device.
  if (m_readBackFailed && !m_local && IsSuccess(result)) result = kFailed;
  if (IsSuccess(result) && m_mode != kModeAddress && !ApplyOptions()) result = kFailed;
  // Reached on success and failure alike, so no device handle stays open from one run to the next.
  CloseDevice();
  return result;
}

int Self::GetResult(std::string& text) {
  const int code = Execute(kModeGetInformation, text);
  // Without a manager there is nowhere to store the outcome, so the code is returned before
  // anything is set.
  if (!m_dataMgr) return code;
  const bool on = IsSuccess(code);
  std::string bidi;
  // A warning still counts as connected here but not for the message below: code 8 sets the
  // feature to "On" and then stores the kResultWarnedOrFailed text.
  if (SUCCEEDED(Kppf::GetBidiFeatureName(*m_dataMgr, bidi))) Set(bidi, on ? "On" : "Off");
  std::u16string message;
  if (m_dataMgr->LoadString(code == kSuccess ? kResultSucceeded : kResultWarnedOrFailed, message))
    SetW("ADCResult", message);
  return code;
}

// The resource modules of the kind "String", the current address, the
// language id (the decimal number of string 8308; 0 when it is none or
// above 16 bits), the printer's driver and port, the library path (the
// folder of the driver's first dependent file and "*DriverADCDLL:"), then
// the description's "*AddResoDLL:", "*DeviceDLL:", "*SysObjectID:" and the
// current community name. False when the modules, the printer or the
// driver cannot be read.
bool Self::CollectConnectionSettings() {
  std::u16string dlls;
  if (!m_dataMgr->GetResourceDllName("String", dlls)) return false;
  m_networkAddress = CurrentOption("NetworkAddress");
  m_languageId = 0;
  std::u16string language;
  uint32_t id = 0;
  if (m_dataMgr->LoadStringFromDlls(dlls, kLanguageIdString, language) &&
      Kppf::ParseUnsignedDecimal(Kppf::WideToUtf8(language).c_str(), id) && id <= 0xFFFF)
    m_languageId = static_cast<WORD>(id);
  if (!ReadPrinterInfo()) return false;

  Kppf::CDriverInfo3 driver(m_dataMgr->GetPrinter());
  if (!driver.Record()) return false;
  // pDependentFiles is a run of null-terminated names with an empty one at the end; Units stops at
  // the first null and so yields the first file.
  const std::u16string first = Units(driver.Record()->pDependentFiles);
  WCHAR drive[_MAX_DRIVE] = {};
  WCHAR folder[_MAX_DIR] = {};
  // Drive and folder are kept, file name and extension dropped. With "C:\drv\a.dll" as first file
  // and "b.dll" as library, the path becomes "C:\drv\b.dll".
  if (_wsplitpath_s(first.c_str(), drive, _MAX_DRIVE, folder, _MAX_DIR, nullptr, 0, nullptr, 0) != 0) return false;
  const std::u16string library = Kppf::Utf8ToWide(GlobalAttribute("*DriverADCDLL:"));
  m_libraryPath = Kppf::WideToAnsi(std::u16string(drive) + folder + library);
  m_resourceDll = ModelToAnsi(GlobalAttribute("*AddResoDLL:"));
  m_deviceDll = ModelToAnsi(GlobalAttribute("*DeviceDLL:"));
  m_sysObjectId = ModelToAnsi(GlobalAttribute("*SysObjectID:"));
  m_communityName = CurrentOption("CommunityName");
  return true;
}

// The driver and port names of the printer's PRINTER_INFO_2; false when it
// cannot be read.
bool Self::ReadPrinterInfo() {
  Kppf::CPrinterInfoBuffer info(m_dataMgr->GetPrinter(), 2);
  if (!info.Refresh()) return false;
  const PRINTER_INFO_2W* printer = info.As<PRINTER_INFO_2W>();
  // The names are converted into strings of this object because the record points into a buffer
  // that is gone when `info` leaves scope.
  m_driverName = Kppf::WideToAnsi(Units(printer->pDriverName));
  m_portName = Kppf::WideToAnsi(Units(printer->pPortName));
  return true;
}

// Opens the device and sets its attributes: the language id (when not 0),
// the mode, in modes 2 and 3 an address to try (when there is one), the
// community name; then selects the device of this port and driver. The
// first answer that is not 0 or 8 closes the device and is the result;
// otherwise the device stays open with the last answer.
int Self::ConnectDevice() {
  if (!m_interface->Initialize(m_libraryPath.c_str())) return kFailed;
  m_device = m_interface->OpenDevice(m_resourceDll.c_str(), m_deviceDll.c_str(), 0);
  if (m_device == 0) return kFailed;
  LONG code = kSuccess;
  // Records the latest answer and tells whether to go on. With the && chain below, the first
  // failing call stops the rest and its code is what the method returns.
  auto step = [&](LONG answer) {
    code = answer;
    return IsSuccess(answer);
  };
  const std::string address = ModelToAnsi(m_networkAddress);
  const std::string community = ModelToAnsi(m_communityName);
  // The attributes go in before SelectDevice, the last step, because they describe how the device
  // is to be reached. A step that is skipped leaves `code` at the previous answer.
  const bool ok =
      (m_languageId == 0 || step(m_interface->SetAttribute(m_device, "_KPZADC_LangId", &m_languageId))) &&
      step(m_interface->SetAttribute(m_device, "_KPZADC_Mode", &m_mode)) &&
      ((m_mode != kModeAddress && m_mode != kModePageInit) || address.empty() ||
       step(m_interface->SetAttribute(m_device, "_KPZADC_EWSTryAddress", address.c_str()))) &&
      step(m_interface->SetAttribute(m_device, "_KPZADC_CommunityName", community.c_str())) &&
      step(m_interface->SelectDevice(m_device, static_cast<DWORD>(m_ownerOrMode), m_portName.c_str(),
                                     m_driverName.c_str(), m_sysObjectId.c_str()));
  // Closing resets m_device to 0, so the later CloseDevice in Execute does nothing after a failed
  // connection.
  if (!ok) CloseDevice();
  return static_cast<int>(code);
}

bool Self::ReadBackAddress(int connectionResult) {
  const bool connected = IsSuccess(connectionResult);
  // When only an address was wanted and the connection failed there is nothing to read, and the
  // caller's text stays as it was.
  if (m_mode == kModeAddress && !connected) return false;
  std::string address;
  if (m_mode != kModeGetInformation || connected) {
    // On failure the device is closed at once and the flag is raised; Execute uses the flag to
    // keep ApplyOptions from reading through a closed network device.
    if (!ReadText("_KPZADC_NetworkAddress", kAddressField, address)) {
      CloseDevice();
      m_readBackFailed = true;
      return false;
    }
    // Outside kModeGetInformation the address found is kept for Execute to return, and the model's
    // "NetworkAddress" is not changed.
    if (m_mode != kModeGetInformation) {
      m_networkAddress = address;
      return true;
    }
    std::string community;
    if (!ReadText("_KPZADC_CommunityName", kCommunityField, community)) {
      CloseDevice();
      m_readBackFailed = true;
      return false;
    }
    // Both texts are UTF-8 by now. The model is written only if the device settled on a different
    // name, which spares the observer a needless change.
    if (community != m_communityName) {
      m_communityName = community;
      Set("CommunityName", community);
    }
  }
  // Written last, after both reads have succeeded, so a failed community read changes neither
  // feature. After a failed connection in kModeGetInformation the address is still empty, which
  // clears the one in the model.
  Set("NetworkAddress", address);
  m_networkAddress = address;
  return true;
}

bool Self::ApplyOptions() {
  std::list<std::string> features;
  if (FAILED(m_dataMgr->EnumOptionsToList("InstallableOptionList", features, 0))) features.clear();
  m_results.clear();
  MapInstallableOptions(features);

  Kppf::CCustomizeInfo customize(m_dataMgr->GetDeviceModelMgr(), nullptr);
  // All results are checked before the first is set, so one conflict leaves the installable
  // options unchanged. A conflict is a locked feature whose fixed option differs from the one
  // found; a lock on that same option passes.
  for (const auto& [feature, option] : m_results) {
    if (!customize.IsNotChangeable(feature) || customize.IsFixedToOption(feature, option)) continue;
    int answer = 0;
    std::u16string dlls;
    if (m_dataMgr->GetResourceDllName("String", dlls)) {
      Kppf::CCstMessage_116 message(m_dataMgr, dlls, Owner());
      // The message needs the string modules. If they cannot be found, the conflict still ends the
      // run and the observer receives 0 as the answer.
      answer = message.Show();
    }
    if (m_observer) m_observer->OnLockConflict(feature, option, answer);
    m_results.clear();
    return false;
  }
  for (const auto& [feature, option] : m_results) Set(feature, option);

  std::map<std::string, std::string> trays;
  // A failure while reading trays is not a failure of the run: the tray features and custom names
  // keep their present values and the method still returns true.
  if (MapTraySettings(trays) == S_OK) {
    // Names are found for the media loaded now, so old ones are emptied first; otherwise the name
    // of a paper no longer in any tray would remain.
    ClearCustomNames();
    for (const auto& [feature, name] : m_customNames) SetW(feature, name);
    for (const auto& [feature, option] : trays) Set(feature, option);
  }

  // The layout rules are solved after the device's values have been stored, and their solutions
  // are then written over them. In other modes the values stay as read.
  if (m_mode == kModeGetInformation) {
    Kppf::CFinalSolutionsInfo solutions;
    if (m_dataMgr->SolveWithLayoutRules(nullptr, 0, "AllProp", "OPEN", solutions))
      for (const Kppf::CstSolution& s : solutions.GetSolutions()) Set(s.feature, s.option);
  }
  return true;
}

// ---------------------------------------------------------------- mapping

void Self::MapInstallableOptions(const std::list<std::string>& features) {
  for (const std::string& feature : features) {
    std::optional<std::string> option;
    // Set as soon as a table names the feature, before its read. A failed read then adds nothing
    // instead of falling through to the special cases.
    bool known = false;
    for (const BooleanRule& rule : kBooleanRules) {
      if (feature != rule.feature) continue;
      known = true;
      bool set = false;
      if (ReadBoolean(rule.key, set)) option = TrueFalse(set);
    }
    for (const IntegerRule& rule : kIntegerRules) {
      if (feature != rule.feature) continue;
      known = true;
      LONG value = 0;
      if (ReadInteger(rule.key, value)) option = rule.map(value);
    }
    if (!known) {
      if (const int mailbox = MailboxNumber(feature)) {
        LONG bins = 0;
        // A set bit n - 1 makes mailbox n "False". With 5, binary 101, mailboxes 1 and 3 give
        // "False" and mailbox 2 gives "True".
        if (ReadInteger("MonopolyMailboxBin", bins))
          option = TrueFalse((static_cast<DWORD>(bins) & (DWORD{1} << (mailbox - 1))) == 0);
      } else if (feature == "ROMVersion") {
        option = MapRomVersion();
      } else if (feature == "InstalledMemory") {
        option = MapInstalledMemory();
      } else if (feature == "TrayComposition") {
        option = MapTrayComposition();
      } else if (feature == "OffsetCatchTray") {
        // Two values decide this option and both must be readable. It is "True" only with an
        // offset catch and no finisher; an unreadable finisher gives "False", as its absence is
        // not known.
        bool offsetCatch = false, finisher = false;
        const bool catchRead = ReadBoolean("OffsetCatch", offsetCatch);
        const bool finisherRead = ReadBoolean("Finisher", finisher);
        option = TrueFalse(catchRead && offsetCatch && finisherRead && !finisher);
      } else if (feature == "HCFTray") {
        option = MapHcfTray();
      } else if (feature == "Finisher") {
        option = MapFinisher();
      } else if (feature == "HolePunchingSettings") {
        option = MapHolePunching();
      } else if (feature == "NormalPaperCreepSize") {
        option = MapPaperCreep(feature, "TrimmingShiftValueStationaryPaper");
      } else if (feature == "ThickPaperCreepSize") {
        option = MapPaperCreep(feature, "TrimmingShiftValueThickPaper");
      }
    }
    // A feature without a result is left out of m_results, so ApplyOptions neither checks nor sets
    // it and its current option stands.
    if (option) m_results[feature] = *option;
  }
}

// The version read as three integers (a first read that does not answer 0
// is repeated once, and the repeat must answer 8), as major × 65536 +
// minor × 256 + revision. The options of "ROMVersion" in order: every one
// but the last has the limit "*Orrin_ROMLimit:" ("a.b.c"); the first
// option whose limit the version is below is taken, the last when it passes
// them all. A version of 0, or a limit that is missing or does not read,
// adds nothing.
std::optional<std::string> Self::MapRomVersion() {
  constexpr const char* kKeys[] = {"PrinterRomVersionMajor", "PrinterRomVersionMinor", "PrinterRomVersionRevision"};
  LONG parts[3] = {};
  for (int i = 0; i < 3; ++i) {
    LONG code = 0;
    ReadInteger(kKeys[i], parts[i], &code);
    if (code == kSuccess) continue;
    ReadInteger(kKeys[i], parts[i], &code);
    if (code != kSuccessWithWarning) return std::nullopt;
  }
  const int64_t version = int64_t{parts[0]} * 65536 + int64_t{parts[1]} * 256 + int64_t{parts[2]};
  if (version == 0) return std::nullopt;
  std::vector<std::string> options;
  if (FAILED(m_dataMgr->EnumOptions("ROMVersion", options, 0)) || options.empty()) return std::nullopt;
  // With limits "1.2.0" (66048) and "2.0.0" (131072) on the first two of three options, version
  // 1.2.3 (66051) is not below the first but is below the second, so the second is taken. The
  // limits therefore have to rise in the order of the options.
  for (size_t i = 0; i + 1 < options.size(); ++i) {
    std::vector<std::string> values;
    int64_t limit = 0;
    if (SUCCEEDED(m_dataMgr->GetOptionAttribute("ROMVersion", options[i], "*Orrin_ROMLimit:", values)) &&
        !values.empty())
      limit = ParseRomLimit(values.front());
    // Stops instead of moving on to the next option: with one limit unknown, the version might
    // belong to the option that was passed over.
    if (limit == 0) return std::nullopt;
    if (version < limit) return options[i];
  }
  return options.back();
}

// The first option of "InstalledMemory" whose "*DdmMap:" is the device's
// "MemorySizeInMByte".
std::optional<std::string> Self::MapInstalledMemory() {
  LONG megabytes = 0;
  if (!ReadInteger("MemorySizeInMByte", megabytes)) return std::nullopt;
  std::vector<std::string> options;
  if (FAILED(m_dataMgr->EnumOptions("InstalledMemory", options, 0))) return std::nullopt;
  for (const std::string& option : options) {
    std::vector<std::string> values;
    int32_t map = 0;
    // The sizes must be equal; there is no rounding to the nearest option. An option whose map is
    // missing or unreadable is passed over.
    if (SUCCEEDED(m_dataMgr->GetOptionAttribute("InstalledMemory", option, "*DdmMap:", values)) &&
        !values.empty() && Kppf::ParseSignedDecimal(values.front().c_str(), map) && map == megabytes)
      return option;
  }
  return std::nullopt;
}

std::string Self::MapHcfTray() {
  // Asked in this order, and the first unit that is present wins. A key that cannot be read counts
  // as absent, so the answer is "None" when all five fail.
  constexpr MediaRow kUnits[] = {{"InTrayHCF", "HCF1"},
                                 {"InTrayHCF2", "HCF2"},
                                 {"InTrayHCFA3", "HCF1A3"},
                                 {"InTrayHCFA3_2", "HCF2A3"},
                                 {"InTrayHCF3_1", "HCF1A3_31"}};
  for (const MediaRow& unit : kUnits) {
    bool set = false;
    if (ReadBoolean(unit.name, set) && set) return unit.option;
  }
  return "None";
}

// The finisher of "FinisherType"; with an option "DFinisherFold" the fold
// ("FinisherFolder") is read too, chooses between "DFinisher" and
// "DFinisherFold" and is added as "TriFoldOutputTray".
std::optional<std::string> Self::MapFinisher() {
  LONG type = 0;
  if (!ReadInteger("FinisherType", type)) return std::nullopt;
  std::vector<std::string> options;
  bool foldRead = false, fold = false;
  if (SUCCEEDED(m_dataMgr->EnumOptions("Finisher", options, 0)) &&
      std::find(options.begin(), options.end(), "DFinisherFold") != options.end())
    foldRead = ReadBoolean("FinisherFolder", fold);
  // Stored for any finisher type as long as the fold could be read. It comes from the same device
  // key as the "TriFoldOutputTray" row of kBooleanRules, so the two agree whichever is mapped
  // first.
  if (foldRead) m_results["TriFoldOutputTray"] = TrueFalse(fold);
  switch (type) {
    case 2: return "BFinisher";
    case 4: return "CFinisher";
    // If the model has no "DFinisherFold" or the fold read failed, `fold` is still false and the
    // plain "DFinisher" is chosen.
    case 5: return fold ? "DFinisherFold" : "DFinisher";
    case 6:
    case 8: return "AFinisher";
    case 7: return "SBFinisher";
    default: return "None";
  }
}

std::string Self::MapHolePunching() {
  // The return values are not needed here: a failed read leaves its flag false, which means the
  // same as a punch that is not fitted.
  bool h2 = false, h3 = false, h4 = false, h24 = false, h23 = false;
  ReadBoolean("FinisherPunchHole2", h2);
  ReadBoolean("FinisherPunchHole3", h3);
  ReadBoolean("FinisherPunchHole4", h4);
  ReadBoolean("FinisherPunchHole2_4", h24);
  ReadBoolean("FinisherPunchHole2_3", h23);
  std::string option;
  // The combined keys outrank the single ones. Without them the flags are joined: holes 2 and 3
  // give "2_3_Holes" whatever 4 says, while 3 and 4 without 2 give "3_4Holes".
  if (h24) {
    option = "2_4_Holes";
  } else if (h23) {
    option = "2_3_Holes";
  } else if (!h2) {
    option = h3 ? (h4 ? "3_4Holes" : "3_Holes") : h4 ? "4_Holes" : "None";
  } else {
    option = h3 ? "2_3_Holes" : h4 ? "2_4_Holes" : "2_Holes";
  }
  // The finisher found in this run is used if it was mapped before this feature; otherwise the
  // model's current one decides. So the order of the installable option list matters here.
  if (option == "2_3_Holes" && GetEffectiveOption("Finisher") == "CFinisher") option = "3_Holes";
  return option;
}

std::string Self::MapTrayComposition() {
  if (CurrentOption("pfsst_DevicePF") == "Selvane") {
    DWORD count = 0;
    const LONG code = m_interface->GetNumberOfInputTrayInfo(m_device, &count);
    if (m_observer) m_observer->OnTrayCount(code, count);
    if (IsSuccess(code)) {
      // The count is one higher than the number in the option name: 3 gives "2Tray". Other counts,
      // like a failed read, lead to the default option.
      switch (count) {
        case 2: return "1Tray";
        case 3: return "2Tray";
        case 4: return "3Tray";
        case 5: return "4Tray";
        default: break;
      }
    }
    return FirstDefaultOption("TrayComposition");
  }
  bool ex1 = false, ex2 = false, ex2Hcf = false, ex3 = false, ex3Hcf = false;
  ReadBoolean("InTrayEx1", ex1);
  ReadBoolean("InTrayEx2", ex2);
  ReadBoolean("InTrayEx2HCF", ex2Hcf);
  ReadBoolean("InTrayEx3", ex3);
  ReadBoolean("InTrayEx3HCF", ex3Hcf);
  // Tested from the largest arrangement down, because a device with the third extension may report
  // the smaller ones as well; with Ex1, Ex2 and Ex3 all set the answer is "4Tray".
  if (ex2Hcf || ex3Hcf) return "4TrayHC";
  if (ex3) return "4Tray";
  if (ex2) {
    std::vector<std::string> options;
    if (FAILED(m_dataMgr->EnumOptions("TrayComposition", options, 0))) options.clear();
    const std::vector<std::string> hidden = HiddenOptions("TrayComposition");
    // "3Tray" is chosen only if the model has it and no constraint hides it; models that do not
    // offer it get "4Tray" for the same device flag.
    const bool threeTrayShown = std::find(options.begin(), options.end(), "3Tray") != options.end() &&
                                std::find(hidden.begin(), hidden.end(), "3Tray") == hidden.end();
    return threeTrayShown ? "3Tray" : "4Tray";
  }
  if (!ex1) return FirstDefaultOption("TrayComposition");
  return "2Tray";
}

std::string Self::MapPaperCreep(const std::string& feature, const char* deviceKey) {
  // The creep value is asked for only with the trimmer set in the model. Without it, or when the
  // read fails, the feature's default option is used.
  if (CurrentOption("TrimmerSquareFold") == kTrue) {
    LONG value = 0;
    // Read with the same device handle but not through ReadInteger, so the observer has to be told
    // here.
    const LONG code = Kppf::DevConfigGetValueInteger(m_device, deviceKey, 0, &value);
    if (m_observer) m_observer->OnValueRead(deviceKey, code, IsSuccess(code) ? std::to_string(value) : "");
    if (IsSuccess(code)) return std::to_string(value);
  }
  return FirstDefaultOption(feature);
}

std::string Self::GetEffectiveOption(const std::string& feature) {
  // Results of this run come first because they may not be in the model yet: the mapping methods
  // run before ApplyOptions sets anything. An empty result counts as none.
  const auto it = m_results.find(feature);
  if (it != m_results.end() && !it->second.empty()) return it->second;
  return CurrentOption(feature);
}

void Self::ClearCustomNames() {
  for (const char* feature : kCustomNameFeatures) SetW(feature, u"");
}

// Tray numbers: tray index i is tray i + 1; on "Selvane" the index 4 is not
// asked, a tray whose id is 5 is tray 5 and the others are numbered 1, 2,
// 3, 4, 6, 7, ... in order. The feature number follows the tray number as
// MapTrayNumber has it for the tray composition found.
HRESULT Self::MapTraySettings(std::map<std::string, std::string>& trays) {
  trays.clear();
  m_customNames.clear();
  const bool fourTrayHc = GetEffectiveOption("TrayComposition") == "4TrayHC";
  const bool selvane = CurrentOption("pfsst_DevicePF") == "Selvane";
  DWORD count = 0;
  const LONG code = m_interface->GetNumberOfInputTrayInfo(m_device, &count);
  if (m_observer) m_observer->OnTrayCount(code, count);
  // The limit keeps the index within the 16-bit argument below: with 65536 trays the last index is
  // 65535.
  if (!IsSuccess(code) || count > kMaxTrays) return E_FAIL;
  DWORD next = 1;
  for (DWORD i = 0; i < count; ++i) {
    // Skipping an index does not use up a number. If index 3 has the id 5, the indexes 0, 1, 2, 3
    // and 5 become trays 1, 2, 3, 5 and 4.
    if (selvane && i == 4) continue;
    TrayInfoRecord record{};
    const LONG answer = m_interface->GetInputTrayInfo(m_device, static_cast<WORD>(i), &record);
    if (m_observer) m_observer->OnTrayRead(static_cast<WORD>(i), answer, record);
    if (!IsSuccess(answer)) {
      // Trays already read are dropped, so ApplyOptions does not store a mixture of new and old
      // trays.
      trays.clear();
      m_customNames.clear();
      return E_FAIL;
    }
    DWORD tray = i + 1;
    if (selvane) {
      if (record.trayId == 5) {
        tray = 5;
      } else {
        tray = next;
        // Number 5 is kept free for the tray whose id is 5.
        next = next == 4 ? 6 : next + 1;
      }
    }
    const std::string number = std::to_string(TrayFeatureNumber(tray, fourTrayHc));
    // Taken as signed 32-bit and widened to 64, so the difference of two extreme values below
    // cannot overflow.
    const int64_t width = static_cast<LONG>(record.paperWidth);
    const int64_t height = static_cast<LONG>(record.paperHeight);
    const std::string size = MapTrayPaperSize(record);
    // 297000 by 210000 is "SEF" and 210000 by 297000 is "LEF". For a size with no matching option,
    // sides at most 1000 apart count as equal, so 200000 by 200800 is "SEF" although it is
    // narrower than high.
    const bool shortEdge = (size.rfind("*Size:", 0) == 0 && std::llabs(width - height) < kSizeTolerance + 1) ||
                           width >= height;
    trays["PaperSize_Tray" + number] = size;
    trays["PaperDirection_Tray" + number] = shortEdge ? "SEF" : "LEF";
    trays["PaperType_Tray" + number] = MapTrayPaperType(record);
    trays["PaperColor_Tray" + number] = MapTrayPaperColor(record);
    trays["PaperWidth_Tray" + number] = std::to_string(width);
    trays["PaperLength_Tray" + number] = std::to_string(height);
  }
  return S_OK;
}

std::string Self::MapTrayPaperSize(const TrayInfoRecord& record) {
  const int64_t width = static_cast<LONG>(record.paperWidth);
  const int64_t height = static_cast<LONG>(record.paperHeight);
  if (width <= 0 || height <= 0) return kUndefined;
  // Sorting the sides makes the match independent of how the paper lies in the tray; the direction
  // is worked out separately in MapTraySettings.
  const int64_t shorter = std::min(width, height);
  const int64_t longer = std::max(width, height);
  std::vector<std::string> options;
  if (FAILED(m_dataMgr->EnumOptions("PaperSize", options, 0))) return kUndefined;
  const std::vector<std::string> hidden = HiddenOptions("PaperSize");
  for (const std::string& option : options) {
    if (option == "SpecifySize") continue;
    std::vector<std::string> dimension;
    int32_t w = 0, h = 0;
    if (FAILED(m_dataMgr->GetOptionAttribute("PaperSize", option, "PaperDimension", dimension)) ||
        dimension.size() < 2 || !Kppf::ParseSignedDecimal(dimension[0].c_str(), w) ||
        !Kppf::ParseSignedDecimal(dimension[1].c_str(), h))
      continue;
    // The option's first dimension is held against the short side and the second against the long
    // one. For a short side of 210000, an option of 209000 still fits and 208999 does not. The
    // first option that fits wins, even if a later one is closer.
    if (std::llabs(w - shorter) > kSizeTolerance || std::llabs(h - longer) > kSizeTolerance) continue;
    // A hidden option is passed over, not taken as the answer, so a visible one of nearly the same
    // size can still match.
    if (std::find(hidden.begin(), hidden.end(), option) != hidden.end()) continue;
    return option;
  }
  // No option fits, so the measurements themselves become the value, short side first, as in
  // "*Size:200000,250000". MapTraySettings recognises such a size by its prefix.
  return std::string("*Size:") + std::to_string(shorter) + "," + std::to_string(longer);
}

std::string Self::MapTrayPaperType(const TrayInfoRecord& record) {
  return MapTrayMedia(record.mediaName, kMediaNameField, false);
}

std::string Self::MapTrayPaperColor(const TrayInfoRecord& record) {
  return MapTrayMedia(record.secondName, kMediaNameField, true);
}

// A media name of at most `field` bytes (it need not end inside the
// field). A custom name, "customPaper..." (colours: "custom...") with a
// "(", is looked up without the part from that "(" on; the text up to the
// last ")" is its display name, kept for the option's "_CustomName" feature
// in the model's code page. A name not in the table is looked for among
// the options' "*OrrinName:".
std::string Self::MapTrayMedia(const char* name, size_t field, bool colour) {
  std::string text(name, strnlen(name, field));
  std::string custom;
  // "customPaper2(My Stock)" is looked up as "customPaper2" and gives "Custom_PaperType02", with
  // "My Stock" as its display name. Other names keep their brackets, since "stationery(color)" is
  // itself a table entry.
  if (text.rfind(colour ? "custom" : "customPaper", 0) == 0) {
    const size_t open = text.find('(');
    if (open != std::string::npos) {
      // Searching from the end lets the display name contain brackets of its own. An empty or
      // unclosed pair yields no display name, but the text is still cut at the "(".
      const size_t close = text.rfind(')');
      if (close != std::string::npos && close > open + 1) custom = text.substr(open + 1, close - open - 1);
      text.erase(open);
    }
  }
  const char* found = colour ? FindMedia(std::begin(kPaperColors), std::end(kPaperColors), text)
                             : FindMedia(std::begin(kPaperTypes), std::end(kPaperTypes), text);
  if (found) {
    if (!custom.empty()) {
      Kppf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
      // The name was kept as raw bytes until now, because the model's code page may differ from
      // the system's, which is used when there is no device model manager.
      const UINT codePage = manager ? Kppf::GetModelCodePage(*manager) : GetACP();
      // Kept for ApplyOptions, which writes it after clearing the old names. If two trays hold the
      // same custom medium, the one read later supplies the name.
      m_customNames[std::string(found) + "_CustomName"] = Kppf::MultiByteToWide(custom, codePage);
    }
    return found;
  }
  const char* feature = colour ? "PaperColor" : "PaperType";
  std::vector<std::string> options;
  if (SUCCEEDED(m_dataMgr->EnumOptions(feature, options, 0))) {
    for (const std::string& option : options) {
      std::vector<std::string> values;
      if (SUCCEEDED(m_dataMgr->GetOptionAttribute(feature, option, "*OrrinName:", values)) && !values.empty() &&
          values.front() == text)
        return option;
    }
  }
  return kUndefined;
}

// ---------------------------------------------------------------- monitor

bool Self::LaunchLocalStatusMonitor() {
  if (!m_dataMgr) return false;
  std::string key, printerPart, valueName;
  if (FAILED(m_dataMgr->GetGlobalAttribute("*LEWSMonitorRegKey:", key)) ||
      FAILED(m_dataMgr->GetGlobalAttribute("*LEWSMonitorRegPrn:", printerPart)) ||
      FAILED(m_dataMgr->GetGlobalAttribute("*LEWSMonitorRegVal:", valueName)))
    return false;
  // The first key, the printer part and the driver name are simply joined below, so the separators
  // between them must already be in the attributes.
  const std::u16string k = Kppf::Utf8ToWide(key);
  const std::u16string p = Kppf::Utf8ToWide(printerPart);
  const std::u16string v = Kppf::Utf8ToWide(valueName);

  Kppf::CPrinterInfoBuffer info(m_dataMgr->GetPrinter(), 2);
  if (!info.Refresh()) return false;
  const PRINTER_INFO_2W* record = info.As<PRINTER_INFO_2W>();
  // Both names are needed: the driver's completes the registry path and the printer's goes on the
  // command line.
  if (!record->pDriverName || !record->pPrinterName) return false;
  const std::u16string driver = record->pDriverName;
  const std::u16string printer = record->pPrinterName;
  // The name is the monitor's last argument: a quote in it would end the
  // argument and let the rest of the name be read as more arguments.
  if (printer.find(u'"') != std::u16string::npos) return false;

  HKEY handle = nullptr;
  // This key is opened only to learn whether it exists for this driver; nothing is read from it.
  // The program path comes from the parent key opened next.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (k + p + driver).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return false;
  RegCloseKey(handle);
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, k.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  std::u16string program;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(handle, v.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0 &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // One unit more than asked for, left zero: the text ends inside.
    std::vector<WCHAR> text(size / sizeof(WCHAR) + 1, 0);
    // The value may change between the two queries. The second call gets the size measured by the
    // first as its limit, and its result is used only if it still fits.
    DWORD got = size;
    if (RegQueryValueExW(handle, v.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &got) ==
            ERROR_SUCCESS &&
        got <= size)
      program.assign(text.data(), std::char_traits<WCHAR>::length(text.data()));
  }
  RegCloseKey(handle);
  if (program.empty()) return false;

  std::u16string commandLine = u"\"" + program + u"\" /L:" + printer;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write to its command line, so it gets the string's own modifiable buffer.
  // The program path is quoted because it may contain spaces.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  // Closing the two handles does not end the monitor. It runs on by itself, and true means that it
  // was started, not that it has finished.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace sheetui
