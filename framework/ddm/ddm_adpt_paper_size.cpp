/*
 * Translates numeric DDM ids for paper sizes into options of the printer description and entries
 * of the forms list. The output size and guided selection adapters read an option name from the
 * DEVMODE and look up its code; a write goes the other way and takes the first option that has the
 * wanted code. The two form adapters ignore the DEVMODE and use the id's offset as a position in
 * the forms list, which they fetch again on each read. The adapters add no state of their own to
 * the base class, and the factories at the end create them for the registration.
 */
#include "framework/ddm/ddm_adpt_paper_size.h"

#include <memory>

#include "framework/ddm/ddm_adapter_registration.h"
#include "framework/ddm/ddm_option_io.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/model/forms_database.h"
#include "framework/platform/text_conv.h"

namespace Kppf {
namespace {

constexpr WORD kOutputPaperId = 262;
constexpr WORD kWayfindId = 1883;
// The three runs of 20 ids follow each other without a gap: 5889 + 20 = 5909 and 5909 + 20 = 5929.
// Changing a start or the count breaks the single loop that registers widths and lengths together.
constexpr WORD kFormWidthFirst = 5889;
constexpr WORD kFormLengthFirst = 5909;
constexpr WORD kFormNameFirst = 5929;
constexpr WORD kFormIdCount = 20;

constexpr int32_t kSameAsPaperSize = 267;
constexpr int32_t kUncodedPaperSize = 256;
// Form sizes are divided by this as integers, so a fraction is dropped: 150050 becomes 1500 tenths
// of a millimetre.
constexpr int32_t kMicrometresPerTenth = 100;

constexpr char kFitToNewPage[] = "FitToNewPage";
constexpr char kOutputPaperSize[] = "OutputPaperSize";
constexpr char kBookletFit[] = "BookletFitToNewPage";
constexpr char kBookletOutput[] = "BookletOutputPaperSize";
constexpr char kPaperSize[] = "PaperSize";
constexpr char kWayfindPaperSize[] = "WayfindPaperSize";
constexpr char kSameAsPaperSizeOption[] = "SameAsPaperSize";
constexpr char kDdmMap[] = "*DdmMap:";

// The "*DdmMap:" code of an option of `feature` and the status of the
// lookup. For "PaperSize" too the "*DdmMap:" counts, not its "FormID".
HRESULT OptionCode(IDeviceModelMgr& manager, const char* feature, const std::string& option, int32_t& code) {
  // The name is compared by its text, not by its pointer. A "PaperSize" option without the
  // attribute ends in E_FAIL below, which leaves the caller to choose between skipping it and
  // reporting 256.
  if (std::string(feature) != kPaperSize) return OptionDdmValue(manager, feature, option, code) ? S_OK : E_FAIL;
  std::vector<std::string> values;
  if (manager.GetOptionAttribute(feature, option, kDdmMap, values) != S_OK || values.empty()) return E_FAIL;
  code = ParseIntAutoBase(values.front());
  return S_OK;
}

// For each option of `feature` but "SameAsPaperSize", the code of the
// "PaperSize" option of the same name (none: skipped).
bool PaperCodesOf(IDeviceModelMgr& manager, const char* feature, std::vector<int32_t>& values) {
  // Codes are added to the end of the caller's list, which is not cleared, and two options with
  // one code give it twice. False means that the options could not be enumerated; a list without
  // codes still returns true.
  std::vector<std::string> options;
  if (manager.EnumOptions(feature, options, 0) != S_OK) return false;
  for (const std::string& option : options) {
    if (option == kSameAsPaperSizeOption) continue;
    int32_t code = 0;
    if (OptionCode(manager, kPaperSize, option, code) == S_OK) values.push_back(code);
  }
  return true;
}

// A missing database and a failed enumeration both give an empty list, and partial results are
// dropped. Callers therefore treat these cases like a position past the end and not as an error.
std::vector<FormListEntry> ListForms(CDeviceModelMgrDdm* manager) {
  std::vector<FormListEntry> forms;
  if (CForm* database = CForm::GetInstance(manager)) {
    if (!database->EnumForms(forms, kFormListShared | kFormListPerUser, 0)) forms.clear();
  }
  return forms;
}

}  // namespace

// ---- CDdmAdpt_OutputPaperSize_PS

CDdmAdpt_OutputPaperSize_PS::CDdmAdpt_OutputPaperSize_PS(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdapter(manager, kind, size) {}

void CDdmAdpt_OutputPaperSize_PS::GetIds(std::vector<WORD>& ids) { ids.push_back(kOutputPaperId); }

// The result starts as 267 and is replaced only when a fit switch is "On" and its size can be
// read. Failed option reads are thus not reported: only a null pointer gives E_FAIL.
HRESULT CDdmAdpt_OutputPaperSize_PS::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD, int32_t* value) {
  if (value == nullptr) return E_FAIL;
  *value = kSameAsPaperSize;
  std::string fit, output;
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kBookletFit, fit) == S_OK && fit == "On" &&
      ReadDdmOption(*m_manager, devmode, devmodeSize, kBookletOutput, output) == S_OK) {
    // A booklet size without a code does not end the read. Control falls through to the page's own
    // fit switch, so booklet "B_None" with page size "Letter" can still give 1.
    int32_t code = 0;
    if (OptionCode(*m_manager, kBookletOutput, output, code) == S_OK) {
      *value = code;
      return S_OK;
    }
  }
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kFitToNewPage, fit) == S_OK && fit == "On" &&
      ReadDdmOption(*m_manager, devmode, devmodeSize, kOutputPaperSize, output) == S_OK) {
    // Here a missing code does give a value, 256, because an output size is in force even though
    // it has no number. "SameAsPaperSize" ends up here as well when "PaperSize" has no option of
    // that name.
    int32_t code = 0;
    *value = OptionCode(*m_manager, kPaperSize, output, code) == S_OK ? code : kUncodedPaperSize;
  }
  return S_OK;
}

// The booklet switch decides which pair of options is written. Unlike GetValue, a failed read of
// it ends the call, and any option other than "Off" counts as on.
HRESULT CDdmAdpt_OutputPaperSize_PS::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD, int32_t value) {
  std::string booklet;
  const HRESULT read = ReadDdmOption(*m_manager, devmode, devmodeSize, kBookletFit, booklet);
  if (read != S_OK) return read;
  const bool bookletOn = booklet != "Off";
  // 267 is handled before the search because it stands for a switch and not for a size. The chosen
  // output size stays stored and applies again once fitting is turned back on.
  if (value == kSameAsPaperSize)
    return WriteDdmOption(*m_manager, devmode, devmodeSize, bookletOn ? kBookletFit : kFitToNewPage, "Off");
  const char* feature = bookletOn ? kBookletOutput : kOutputPaperSize;
  std::vector<std::string> options;
  HRESULT hr = m_manager->EnumOptions(feature, options, 0);
  if (hr != S_OK) return hr;
  for (const std::string& option : options) {
    int32_t code = 0;
    hr = OptionCode(*m_manager, feature, option, code);
    // An option without a code is passed over and does not stop the search.
    if (hr != S_OK || code != value) continue;
    if (bookletOn) return WriteDdmOption(*m_manager, devmode, devmodeSize, kBookletOutput, option.c_str());
    // The size has an effect on reads only while this switch is "On", so both are written. The
    // status returned is that of the size write.
    WriteDdmOption(*m_manager, devmode, devmodeSize, kFitToNewPage, "On");
    return WriteDdmOption(*m_manager, devmode, devmodeSize, kOutputPaperSize, option.c_str());
  }
  // With no options at all, this is still the S_OK of the enumeration.
  return hr;
}

bool CDdmAdpt_OutputPaperSize_PS::GetValueList(WORD, std::vector<int32_t>& values) {
  return PaperCodesOf(*m_manager, kOutputPaperSize, values);
}

// ---- CDdmAdpt_WayfindPaperSize

CDdmAdpt_WayfindPaperSize::CDdmAdpt_WayfindPaperSize(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdapter(manager, kind, size) {}

void CDdmAdpt_WayfindPaperSize::GetIds(std::vector<WORD>& ids) { ids.push_back(kWayfindId); }

HRESULT CDdmAdpt_WayfindPaperSize::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD, int32_t* value) {
  if (value == nullptr) return E_FAIL;
  std::string option;
  // There is no fallback to 267 here: an option that cannot be read is an error and leaves the
  // caller's value untouched.
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kWayfindPaperSize, option) != S_OK) return E_FAIL;
  *value = ParseIntAutoBase(PaperSizeToDdmCode(*m_manager, option));
  return S_OK;
}

HRESULT CDdmAdpt_WayfindPaperSize::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD, int32_t value) {
  if (value == kSameAsPaperSize) return E_FAIL;
  std::vector<std::string> papers;
  const HRESULT hr = m_manager->EnumOptions(kPaperSize, papers, 0);
  if (hr != S_OK) return hr;
  for (const std::string& paper : papers) {
    // Names are converted in the same way as in GetValue, so a code that was written reads back
    // the same. When several papers share a code, the first one is taken.
    if (ParseIntAutoBase(PaperSizeToDdmCode(*m_manager, paper)) == value)
      return WriteDdmOption(*m_manager, devmode, devmodeSize, kWayfindPaperSize, paper.c_str());
  }
  // An unknown code also returns S_OK, so the status alone does not tell a caller whether the
  // option changed.
  return S_OK;
}

// Papers without a "*DdmMap:" code are skipped, so the list can be shorter than the set of
// options.
bool CDdmAdpt_WayfindPaperSize::GetValueList(WORD, std::vector<int32_t>& values) {
  return PaperCodesOf(*m_manager, kWayfindPaperSize, values);
}

// ---- CDdmAdpt_CustomPaperSize

CDdmAdpt_CustomPaperSize::CDdmAdpt_CustomPaperSize(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdapter(manager, kind, size) {}

void CDdmAdpt_CustomPaperSize::GetIds(std::vector<WORD>& ids) {
  // Offset 0 gives 5889, the first width, offset 20 gives 5909, the first length, and offset 39
  // gives 5928, the last one.
  for (WORD i = 0; i < 2 * kFormIdCount; ++i) ids.push_back(static_cast<WORD>(kFormWidthFirst + i));
}

HRESULT CDdmAdpt_CustomPaperSize::GetValue(const DEVMODEW*, DWORD, WORD id, int32_t* value) {
  if (value == nullptr) return E_FAIL;
  bool width = true;
  size_t n = 0;
  // The range decides between width and length, and the offset is the position: 5911 is the length
  // at position 2, the third form. The upper bounds are exclusive, so 5929 is refused.
  if (id >= kFormWidthFirst && id < kFormWidthFirst + kFormIdCount) {
    n = id - kFormWidthFirst;
  } else if (id >= kFormLengthFirst && id < kFormLengthFirst + kFormIdCount) {
    n = id - kFormLengthFirst;
    width = false;
  } else {
    return E_FAIL;
  }
  // Positions are not fixed to a form. Since per-user forms come first, adding one moves the
  // shared forms up by one id.
  const std::vector<FormListEntry> forms = ListForms(m_manager);
  *value = n < forms.size() ? (width ? forms[n].width : forms[n].length) / kMicrometresPerTenth : 0;
  return S_OK;
}

// Accepts any id and value and stores nothing, so S_OK here does not mean a change.
HRESULT CDdmAdpt_CustomPaperSize::SetValue(DEVMODEW*, DWORD, WORD, int32_t) { return S_OK; }

// ---- CDdmAdpt_CustomPaperName

CDdmAdpt_CustomPaperName::CDdmAdpt_CustomPaperName(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
    : CDdmAdapter(manager, kind, size) {}

void CDdmAdpt_CustomPaperName::GetIds(std::vector<WORD>& ids) {
  for (WORD i = 0; i < kFormIdCount; ++i) ids.push_back(static_cast<WORD>(kFormNameFirst + i));
}

HRESULT CDdmAdpt_CustomPaperName::GetString(const DEVMODEW*, DWORD, WORD id, std::u16string& text) {
  // An id outside the range fails and leaves the text as it was, whereas an id in the range with
  // no form behind it succeeds with an empty text.
  if (id < kFormNameFirst || id >= kFormNameFirst + kFormIdCount) return E_FAIL;
  const size_t n = id - kFormNameFirst;
  const std::vector<FormListEntry> forms = ListForms(m_manager);
  text = n < forms.size() ? forms[n].wideName : std::u16string();
  return S_OK;
}

HRESULT CDdmAdpt_CustomPaperName::SetString(DEVMODEW*, DWORD, WORD, const std::u16string&) { return S_OK; }

// ---- factories of the registration

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_OutputPaperSize_PS(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  // The caller owns the adapter, but the manager is held as a plain pointer and has to outlive it.
  return std::make_unique<CDdmAdpt_OutputPaperSize_PS>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_WayfindPaperSize(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_WayfindPaperSize>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_CustomPaperSize(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_CustomPaperSize>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_CustomPaperName(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_CustomPaperName>(manager, kind, size);
}

}  // namespace Kppf
