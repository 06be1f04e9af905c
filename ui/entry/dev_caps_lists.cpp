/*
 * Answers device capability queries for papers, bins, resolutions and paper extents from the
 * driver model's options, the spooler's forms and an emulation bin map. In each class compute
 * first has a load method fill a member list, which is reused while it has entries, and then
 * derives the answer from that list. List classes write into the caller's buffer if there is one
 * and return the entry count; the extent class packs its answer into the result itself. The fill
 * methods read only the member list, so loading has to come first. Papers share one base class,
 * whose virtual steps let the Unidrv and PostScript variants differ in how they add spooler forms
 * and which name they list.
 */
#include "ui/entry/dev_caps_lists.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "framework/constraints/cst_handler.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/devmode_emulation.h"

namespace sheetui {
namespace {

// Listing modes of EnumOptions: the papers the lists offer, the papers the
// extents measure, and the default selection.
constexpr DWORD kListPapers = 23;
constexpr DWORD kListExtentPapers = 1;
constexpr DWORD kListDefault = 0;

constexpr char kPaperSize[] = "PaperSize";
constexpr char kInputBin[] = "InputBin";
constexpr char kResolution[] = "Resolution";

// Writes `value` as entry `index` of an array of `T` at `output` (no
// alignment assumed).
template <class T>
void PutEntry(PVOID output, size_t index, T value) {
  // `index` counts values of `T`, not capability entries, so callers with two values per entry
  // pass 2 * i and 2 * i + 1. As 16-bit ids, index 3 lands on bytes 6 and 7.
  std::memcpy(static_cast<BYTE*>(output) + index * sizeof(T), &value, sizeof(T));
}

// `text` as field `index` of `units` UTF-16 units: at most units - 1 of it,
// then zeros to the end of the field.
void PutName(PVOID output, size_t index, DWORD units, const std::u16string& text) {
  // Fields have a fixed width whatever the text length: with 64 units, field 2 starts at byte 2 *
  // 64 * 2 = 256.
  BYTE* field = static_cast<BYTE*>(output) + index * units * sizeof(WCHAR);
  const size_t kept = std::min<size_t>(text.size(), units - 1);
  // Clearing the whole field first supplies the terminator and the zero tail, because the copy
  // below writes only the text. A 10-unit name in a 64-unit field leaves 54 zero units.
  std::memset(field, 0, units * sizeof(WCHAR));
  std::memcpy(field, text.data(), kept * sizeof(WCHAR));
}

// The first value of an option attribute's text answer.
bool FirstValue(Kppf::IDeviceModelMgr* manager, const std::string& feature, const std::string& option,
                const char* attribute, std::string& value) {
  std::vector<std::string> values;
  // An answer without values counts as a failure, which keeps front() below valid. `value` is left
  // unchanged whenever this returns false.
  if (!manager || FAILED(manager->GetOptionAttribute(feature, option, attribute, values)) || values.empty()) {
    return false;
  }
  value = values.front();
  return true;
}

// An option attribute's raw answer of exactly `size` bytes, copied.
bool RawValue(Kppf::IDeviceModelMgr* manager, const std::string& option, const char* attribute, void* out,
              DWORD size) {
  DWORD type = 0;
  DWORD got = 0;
  const void* data = nullptr;
  // The size has to match exactly: a shorter answer would make the copy read past its end, and a
  // longer one would be a different layout. `type` is received but not checked.
  if (!manager ||
      FAILED(manager->GetOptionAttributeA(kPaperSize, option.c_str(), attribute, &type, &data, &got)) || !data ||
      got != size) {
    return false;
  }
  std::memcpy(out, data, size);
  return true;
}

// The "PaperDimension" of a paper option: two 32-bit values, micrometres.
bool RawDimension(Kppf::IDeviceModelMgr* manager, const std::string& option, Kppf::FormSize& size) {
  int32_t dimension[2] = {0, 0};
  // Only an 8-byte answer is accepted, and `size` keeps its old content otherwise.
  if (!RawValue(manager, option, "PaperDimension", dimension, sizeof dimension)) return false;
  size = {dimension[0], dimension[1]};
  return true;
}

// A spooler form size in micrometres.
Kppf::FormSize SizeOf(const FORM_INFO_1W& form) { return {form.Size.cx, form.Size.cy}; }

}  // namespace

// ---- CDevCap_PaperCaps

CDevCap_PaperCaps::CDevCap_PaperCaps(Kppf::IDeviceModelMgr* manager, CDevCapsCache* cache, HANDLE printer,
                                     bool postScript)
    : CDevCaps(manager, cache, kDevCapsFullReplacement), postScript_(postScript), printer_(printer) {}

CDevCap_PaperCaps::~CDevCap_PaperCaps() = default;

bool CDevCap_PaperCaps::isHandled(WORD capability) {
  return capability == DC_PAPERS || capability == DC_PAPERSIZE || capability == DC_PAPERNAMES;
}

bool CDevCap_PaperCaps::compute(WORD capability, PVOID output, DWORD, DWORD* result) {
  // `*result` is written only on success, so a caller must look at the return value before using
  // the count.
  if (!loadPaperList()) return false;
  fillOutput(capability, output);
  *result = static_cast<DWORD>(papers_.size());
  return true;
}

// Each capability has its own key because the same papers are stored in different layouts of 2, 8
// or 128 bytes per entry. `name` is untouched for any other capability.
bool CDevCap_PaperCaps::getCacheKeyName(WORD capability, std::u16string& name) {
  switch (capability) {
    case DC_PAPERS:
      name = u"DC_PAPERS";
      return true;
    case DC_PAPERSIZE:
      name = u"DC_PAPERSIZE";
      return true;
    case DC_PAPERNAMES:
      name = u"DC_PAPERNAMES";
      return true;
    default:
      return false;
  }
}

uint64_t CDevCap_PaperCaps::getDataSize(WORD capability, DWORD count) {
  switch (capability) {
    case DC_PAPERS:
      // The count is widened before multiplying so that the product cannot wrap: 33,554,432 names
      // of 128 bytes make 4,294,967,296, which would be 0 in 32 bits.
      return uint64_t{count} * kPaperIdBytes;
    case DC_PAPERSIZE:
      return uint64_t{count} * kPaperSizeBytes;
    case DC_PAPERNAMES:
      return uint64_t{count} * kPaperNameBytes;
    default:
      return 0;
  }
}

// The pName pointers in the records point into `buffer` itself, so the buffer must stay alive and
// unresized for as long as the records are read.
DWORD CDevCap_PaperCaps::EnumSpoolerForms(std::vector<BYTE>& buffer) {
  buffer.clear();
  DWORD needed = 0;
  DWORD returned = 0;
  // The call without a buffer is expected to fail and only reports the bytes needed; a zero size
  // means there is nothing to fetch.
  EnumFormsW(printer_, 1, nullptr, 0, &needed, &returned);
  if (needed == 0) return 0;
  buffer.resize(needed);
  // The list can grow between the two calls. The second one then fails, and the result is an empty
  // buffer and a count of 0 rather than a partial list.
  if (!EnumFormsW(printer_, 1, buffer.data(), needed, &needed, &returned)) {
    buffer.clear();
    return 0;
  }
  // Never more records than the buffer holds.
  return static_cast<DWORD>(std::min<size_t>(returned, buffer.size() / sizeof(FORM_INFO_1W)));
}

bool CDevCap_PaperCaps::loadOptionPapers() {
  std::vector<std::string> options;
  if (!manager_ || FAILED(manager_->EnumOptions(kPaperSize, options, kListPapers))) return false;
  // The options go in first because addDevmodeForm compares its id with the entries already
  // present. Swapping the two calls could list the same paper id twice.
  addOptionForms(options, papers_);
  addDevmodeForm(papers_);
  return true;
}

void CDevCap_PaperCaps::addOptionForms(const std::vector<std::string>& options,
                                       std::vector<Kppf::FormRecord>& list) {
  // A paper whose attributes cannot be read is left out and the loop goes on with the next option.
  for (const std::string& option : options) addOptionForm(option, list);
}

bool CDevCap_PaperCaps::addOptionForm(const std::string& option, std::vector<Kppf::FormRecord>& list) {
  Kppf::FormRecord entry;
  // The values are collected in a local entry and appended only once all four reads succeed, so
  // the list never receives a half-filled record from here.
  if (!getFormId(option, entry.FormID) || !getDisplayName(option, entry.DisplayText) ||
      !getFormName(option, entry.FormName) || !getPaperDimension(option, entry.PaperDimension)) {
    return false;
  }
  // A missing form type is stored as 0, which is also the value that lets the PostScript variant
  // look for an additional spooler form.
  if (!getFormType(option, entry.FormType)) entry.FormType = 0;
  entry.OptionName = option;
  list.push_back(std::move(entry));
  return true;
}

void CDevCap_PaperCaps::addDevmodeForm(std::vector<Kppf::FormRecord>& list) {
  if (postScript_ || !manager_) return;
  const DEVMODEW* devmode = manager_->GetPublicDevmode();
  int32_t paper = 0;
  // A DEVMODE may be shorter than the structure known here, so dmPaperSize is read only when
  // dmSize reaches past it, meaning at least 80 bytes. Otherwise `paper` stays 0 and no form is
  // added.
  if (devmode && devmode->dmSize >= offsetof(DEVMODEW, dmPaperSize) + sizeof devmode->dmPaperSize) {
    paper = devmode->dmPaperSize;
  }
  // A paper the options already list needs no second entry. Both sides are compared as 32-bit
  // values, so a negative code cannot match an ordinary 16-bit id.
  if (paper != 0 && std::any_of(list.begin(), list.end(), [&](const Kppf::FormRecord& entry) {
        return entry.FormID == static_cast<uint32_t>(paper);
      })) {
    return;
  }
  // dmPaperSize is signed: a negative code names no form.
  if (!spoolerFormsLoaded_ || paper < 1 || paper == static_cast<int32_t>(kCustomPaperId) ||
      static_cast<DWORD>(paper) > spoolerFormCount_) {
    return;
  }
  // The paper code is a one-based position in the spooler's form list: code 9 selects record 8.
  // The range check above keeps the index within the loaded records.
  const FORM_INFO_1W& form = reinterpret_cast<const FORM_INFO_1W*>(spoolerForms_.data())[paper - 1];
  Kppf::FormRecord entry;
  entry.FormID = static_cast<uint32_t>(paper);
  entry.PaperDimension = toTenthsMm(SizeOf(form));
  if (form.pName) entry.FormName = form.pName;
  // A spooler form has no option display text of its own, so its form name serves for both.
  // DC_PAPERNAMES under Unidrv lists DisplayText and would otherwise show an empty name.
  entry.DisplayText = entry.FormName;
  entry.FormType = 0;
  // The added form is tied to the paper option that is current now; when that cannot be read, the
  // entry is dropped.
  if (FAILED(manager_->GetCurrentOption(kPaperSize, entry.OptionName))) return;
  list.push_back(std::move(entry));
}

void CDevCap_PaperCaps::fillOutput(WORD capability, PVOID output) {
  if (!output) return;
  if (capability == DC_PAPERS) {
    fillPaperIds(output);
  } else if (capability == DC_PAPERNAMES) {
    fillPaperNames(output);
  } else {
    // Of the three capabilities that isHandled accepts, only DC_PAPERSIZE reaches this branch.
    fillPaperSizes(output);
  }
}

void CDevCap_PaperCaps::fillPaperIds(PVOID output) {
  // Ids are held as 32 bits but reported as 16, so only the low 16 bits go out.
  for (size_t i = 0; i < papers_.size(); ++i) PutEntry(output, i, static_cast<uint16_t>(papers_[i].FormID));
}

void CDevCap_PaperCaps::fillPaperNames(PVOID output) {
  for (size_t i = 0; i < papers_.size(); ++i) PutName(output, i, kPaperNameUnits, getListedName(papers_[i]));
}

void CDevCap_PaperCaps::fillPaperSizes(PVOID output) {
  for (size_t i = 0; i < papers_.size(); ++i) {
    // Each paper takes two consecutive 32-bit values: paper 3 uses values 6 and 7, which are bytes
    // 24 to 31.
    PutEntry(output, 2 * i, papers_[i].PaperDimension.width);
    PutEntry(output, 2 * i + 1, papers_[i].PaperDimension.length);
  }
}

// A tenth of a millimetre is 100 micrometres, so 215900 x 279400 becomes 2159 x 2794. Option
// dimensions and spooler forms both pass through here, which keeps the list in one unit.
Kppf::FormSize CDevCap_PaperCaps::toTenthsMm(Kppf::FormSize size) { return {size.width / 100, size.length / 100}; }

bool CDevCap_PaperCaps::getFormName(const std::string& option, std::u16string& name) {
  DWORD type = 0;
  DWORD size = 0;
  const void* data = nullptr;
  if (!manager_ || FAILED(manager_->GetOptionAttributeA(kPaperSize, option.c_str(), "FormName", &type, &data, &size)) ||
      !data) {
    return false;
  }
  if (type == kADT_UNICODE) {
    // Bounded by the answer's size; a NUL ends the name earlier.
    std::u16string text(size / sizeof(WCHAR), u'\0');
    // Copying into an own string avoids assuming that the answer is aligned or terminated. An odd
    // last byte is ignored, since the length was rounded down to whole units.
    std::memcpy(text.data(), data, text.size() * sizeof(WCHAR));
    // Without a NUL, find gives npos and substr keeps the full text.
    name = text.substr(0, text.find(u'\0'));
    return true;
  }
  const char* narrow = static_cast<const char*>(data);
  // Any other type is read as UTF-8, up to the first NUL or the end of the answer, whichever comes
  // first.
  name = Kppf::Utf8ToWide(std::string(narrow, std::find(narrow, narrow + size, '\0')));
  return true;
}

bool CDevCap_PaperCaps::getDisplayName(const std::string& option, std::u16string& name) {
  return manager_ && manager_->GetOptionDisplayText(kPaperSize, option, name);
}

bool CDevCap_PaperCaps::getPaperDimension(const std::string& option, Kppf::FormSize& size) {
  Kppf::FormSize micrometres;
  if (!RawDimension(manager_, option, micrometres)) return false;
  size = toTenthsMm(micrometres);
  return true;
}

bool CDevCap_PaperCaps::getFormId(const std::string& option, uint32_t& id) {
  std::string text;
  // The id arrives as text, unlike the binary "FormType" and "PaperDimension", so an answer that
  // does not parse as a number also fails and takes the whole paper out of the list.
  return FirstValue(manager_, kPaperSize, option, "FormID", text) && Kppf::ParseUnsignedDecimal(text.c_str(), id);
}

bool CDevCap_PaperCaps::getFormType(const std::string& option, uint32_t& type) {
  return RawValue(manager_, option, "FormType", &type, sizeof type);
}

// ---- CDevCap_PaperCaps_Uni

bool CDevCap_PaperCaps_Uni::loadPaperList() {
  if (!papers_.empty()) return true;
  if (!spoolerFormsLoaded_) {
    spoolerFormCount_ = EnumSpoolerForms(spoolerForms_);
    // The flag is set only when forms arrived, so an empty or failed query is repeated at the next
    // list build. The build continues without them; only the DEVMODE's form is then missing.
    spoolerFormsLoaded_ = !spoolerForms_.empty();
  }
  return loadOptionPapers();
}

bool CDevCap_PaperCaps_Uni::getOptionPaperSize(const std::string& option, Kppf::FormSize& size) {
  if (!getPaperDimension(option, size)) return false;
  if (option != kSpecifySize || !manager_) return true;
  std::string current;
  // When the current paper cannot be read or is a different one, the dimension already obtained
  // from the option stands and the call still succeeds.
  if (FAILED(manager_->GetCurrentOption(kPaperSize, current)) || current != kSpecifySize) return true;
  int32_t width = 0;
  int32_t length = 0;
  manager_->GetCurrentOptionInt("PaperWidth", width);
  manager_->GetCurrentOptionInt("PaperLength", length);
  size = {width, length};
  return true;
}

// ---- CDevCap_PaperCaps_PS

CDevCap_PaperCaps_PS::CDevCap_PaperCaps_PS(Kppf::IDeviceModelMgr* manager, CDevCapsCache* cache, HANDLE printer)
    : CDevCap_PaperCaps(manager, cache, printer, true) {
  std::vector<BYTE> buffer;
  const DWORD count = EnumSpoolerForms(buffer);
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    // Names are copied because the records point into the local buffer, which ends with the
    // constructor. A form without a name still gets an entry, so that list position plus one
    // remains the form number.
    spoolerFormList_.push_back({forms[i].pName ? std::u16string(forms[i].pName) : std::u16string(), SizeOf(forms[i])});
  }
}

bool CDevCap_PaperCaps_PS::loadPaperList() {
  if (!papers_.empty()) return true;
  // The option papers come first, which puts the custom size at the end of the list.
  if (!loadOptionPapers()) return false;
  return addCustomSize(papers_);
}

bool CDevCap_PaperCaps_PS::addOptionForm(const std::string& option, std::vector<Kppf::FormRecord>& list) {
  if (!CDevCap_PaperCaps::addOptionForm(option, list)) return false;
  // This is a copy because addSpoolerForm appends to the same list, and growth would invalidate a
  // reference into it.
  const Kppf::FormRecord entry = list.back();
  if (entry.FormType != 0) return true;
  std::string text;
  uint32_t number = 0;
  // A missing or unreadable number becomes 0, which addSpoolerForm refuses because form numbers
  // start at 1.
  if (!FirstValue(manager_, kPaperSize, option, "*dmPaperSize:", text) ||
      !Kppf::ParseUnsignedDecimal(text.c_str(), number)) {
    number = 0;
  }
  if (number == entry.FormID) return true;
  // With id 9 and "*dmPaperSize:" 11, the list gets entry 9 and then entry 11, which has the size
  // and name of the eleventh form but the display name and option of entry 9. A false answer does
  // not take back the base entry.
  return addSpoolerForm(number, entry, list);
}

void CDevCap_PaperCaps_PS::addDevmodeForm(std::vector<Kppf::FormRecord>&) {}

bool CDevCap_PaperCaps_PS::addSpoolerForm(uint32_t number, const Kppf::FormRecord& like,
                                          std::vector<Kppf::FormRecord>& list) {
  // Form numbers are one-based, so 0 has to be refused before the subtraction below, which would
  // wrap.
  if (number < 1 || number > spoolerFormList_.size()) return false;
  const SpoolerForm& form = spoolerFormList_[number - 1];
  Kppf::FormRecord entry;
  entry.FormID = number;
  entry.PaperDimension = toTenthsMm(form.size);
  entry.FormName = form.name;
  entry.DisplayText = like.DisplayText;
  entry.OptionName = like.OptionName;
  entry.FormType = like.FormType;
  list.push_back(std::move(entry));
  return true;
}

bool CDevCap_PaperCaps_PS::addCustomSize(std::vector<Kppf::FormRecord>& list) {
  std::vector<std::string> defaults;
  if (!manager_ || FAILED(manager_->GetFeatureAttribute(kPaperSize, "DefaultOption", defaults)) ||
      defaults.empty()) {
    return false;
  }
  Kppf::FormRecord entry;
  // The display text goes into FormName because that is the field getListedName returns under
  // PostScript.
  if (!getPaperDimension(defaults.front(), entry.PaperDimension) || !getDisplayName(kSpecifySize, entry.FormName)) {
    return false;
  }
  entry.FormID = kCustomPaperId;
  entry.DisplayText = entry.FormName;
  entry.OptionName = kSpecifySize;
  list.push_back(std::move(entry));
  return true;
}

// ---- CDevCap_InputBinCaps

bool CDevCap_InputBinCaps::compute(WORD capability, PVOID output, DWORD, DWORD* result) {
  if (!loadBins()) return false;
  // As with papers, a null output skips the writing and the query only counts.
  fillOutput(capability, output);
  *result = static_cast<DWORD>(bins_.size());
  return true;
}

bool CDevCap_InputBinCaps::getCacheKeyName(WORD capability, std::u16string& name) {
  if (capability == DC_BINS) {
    name = u"DC_BINS";
  } else if (capability == DC_BINNAMES) {
    name = u"DC_BINNAMES";
  } else {
    return false;
  }
  return true;
}

uint64_t CDevCap_InputBinCaps::getDataSize(WORD capability, DWORD count) {
  if (capability == DC_BINS) return uint64_t{count} * kBinIdBytes;
  if (capability == DC_BINNAMES) return uint64_t{count} * kBinNameBytes;
  return 0;
}

bool CDevCap_InputBinCaps::loadBins() {
  if (!bins_.empty()) return true;
  std::vector<std::string> options;
  if (!manager_ || FAILED(manager_->EnumOptions(kInputBin, options, kListDefault))) return false;
  buildBinList(options, bins_);
  return true;
}

// Builds the list in stages: the form-source entry, the option bins in `work` under their device
// ids, the emulation map applied to them, and finally the removal of hidden bins.
void CDevCap_InputBinCaps::buildBinList(const std::vector<std::string>& options, std::vector<BinEntry>& bins) {
  if (!manager_) return;
  const auto cut = [](std::u16string name) {
    // Trimming to 23 units here keeps the limit that BinEntry promises, so PutName has nothing
    // left to cut.
    if (name.size() > kBinNameUnits - 1) name.resize(kBinNameUnits - 1);
    return name;
  };
  const char* method = nullptr;
  if (SUCCEEDED(manager_->GetOptionFromDevmode(nullptr, 0, "PaperTraySelectionMethod", &method)) && method &&
      std::strcmp(method, "Application") != 0) {
    std::u16string name;
    // A missing display name does not suppress the entry; it is listed with an empty name.
    if (!manager_->GetOptionDisplayText("DefaultSource", "FormSource", name)) name.clear();
    bins.push_back({static_cast<uint16_t>(DMBIN_FORMSOURCE), cut(std::move(name))});
  }
  std::vector<BinPair> map;
  const bool mapped = loadDmeBinMap(map);
  std::vector<BinEntry> work;
  for (const std::string& option : options) {
    BinEntry entry;
    std::u16string name;
    // A bin needs both a number and a display name; an option lacking either is skipped without
    // ending the loop.
    if (!getBinId(option, entry.id) || !manager_->GetOptionDisplayText(kInputBin, option, name)) continue;
    entry.name = cut(std::move(name));
    work.push_back(std::move(entry));
  }
  if (mapped) {
    // The merge looks bins up by device id, so `work` must still hold the unmapped numbers at this
    // point.
    mergeDmeBins(map, work, bins);
  } else {
    bins.insert(bins.end(), work.begin(), work.end());
  }
  // This comes after both branches because the list is complete only then.
  removeHiddenBins(bins);
}

void CDevCap_InputBinCaps::fillOutput(WORD capability, PVOID output) {
  if (!output) return;
  if (capability == DC_BINS) {
    fillBinIds(output);
  } else if (capability == DC_BINNAMES) {
    fillBinNames(output);
  }
}

void CDevCap_InputBinCaps::fillBinIds(PVOID output) {
  for (size_t i = 0; i < bins_.size(); ++i) PutEntry(output, i, bins_[i].id);
}

void CDevCap_InputBinCaps::fillBinNames(PVOID output) {
  for (size_t i = 0; i < bins_.size(); ++i) PutName(output, i, kBinNameUnits, bins_[i].name);
}

bool CDevCap_InputBinCaps::getBinId(const std::string& option, uint16_t& id) {
  std::string text;
  if (!FirstValue(manager_, kInputBin, option, "*DdmMap:", text)) return false;
  // Only the low 16 bits are kept: "0x0102" gives 258, and "0x10102" gives 258 as well.
  id = static_cast<uint16_t>(Kppf::ParseIntAutoBase(text));
  return true;
}

bool CDevCap_InputBinCaps::loadDmeBinMap(std::vector<BinPair>& map) {
  map.clear();
  if (!manager_) return false;
  const Kppf::DmeConfigPtr table(Kppf::LoadDmeConfigForPrinter(manager_->GetPrinter()));
  if (!table) return false;
  std::string emulation;
  // Having an emulation table is not enough: the option must read exactly "On", otherwise the bins
  // keep their own ids.
  if (FAILED(manager_->GetCurrentOption("DevmodeEmulation", emulation)) || emulation != "On") return false;
  DWORD count = 0;
  Kppf::DmeBinMapEntry* pairs = nullptr;
  if (Kppf::GetDmeBinMap(table.get(), &count, &pairs) != Kppf::kDmeOk) return false;
  for (DWORD i = 0; i < count; ++i) map.push_back({pairs[i].value, pairs[i].windowsValue});
  // The pair array is handed over by GetDmeBinMap and has to be released here with GlobalFree,
  // after its values have been copied into `map`.
  if (pairs) GlobalFree(pairs);
  return !map.empty();
}

// Example with bins 1, 2, 3 and the pairs 1 to 2 and 2 to 1: the first loop keeps only 3, and the
// second adds id 2 with the name of bin 1 and id 1 with the name of bin 2.
void CDevCap_InputBinCaps::mergeDmeBins(const std::vector<BinPair>& map, const std::vector<BinEntry>& bins,
                                        std::vector<BinEntry>& out) {
  for (const BinEntry& bin : bins) {
    const bool reported = std::any_of(map.begin(), map.end(), [&](const BinPair& pair) {
      return pair.reportedId == static_cast<int32_t>(bin.id);
    });
    if (!reported) out.push_back(bin);
  }
  for (const BinPair& pair : map) {
    // The search runs over `bins`, not `out`, so a bin left out by the first loop can still give
    // its name to a reported id. A pair whose device id matches no bin adds nothing.
    const auto bin = std::find_if(bins.begin(), bins.end(), [&](const BinEntry& entry) {
      return static_cast<int32_t>(entry.id) == pair.deviceId;
    });
    if (bin != bins.end()) out.push_back({static_cast<uint16_t>(pair.reportedId), bin->name});
  }
}

void CDevCap_InputBinCaps::removeHiddenBins(std::vector<BinEntry>& bins) {
  if (!manager_) return;
  std::unique_ptr<Kppf::ICstHandler> handler = Kppf::CCstHandler::Create(manager_->GetDeviceDescription(), manager_);
  // Without a constraint handler nothing can be judged hidden, and the list stays as it is.
  if (!handler) return;
  Kppf::CCstOptionsInfo info;
  handler->GetConstrainedOptions(nullptr, 0, kInputBin, info);
  for (const Kppf::CstOptionState& state : info.GetList()) {
    uint16_t hidden = 0;
    // An option without a readable bin number is skipped, since there is no id to match against
    // the list.
    if (state.state != Kppf::kCstActionHide || !getBinId(state.option, hidden)) continue;
    // Every entry with this id goes, not just the first, because several options or pairs may
    // share a number.
    bins.erase(std::remove_if(bins.begin(), bins.end(), [&](const BinEntry& entry) { return entry.id == hidden; }),
               bins.end());
  }
}

// ---- CDevCap_EnumResolutions

bool CDevCap_EnumResolutions::compute(WORD, PVOID output, DWORD, DWORD* result) {
  if (!loadResolutions()) return false;
  if (output) fillResolutions(output);
  *result = static_cast<DWORD>(resolutions_.size());
  return true;
}

bool CDevCap_EnumResolutions::getCacheKeyName(WORD capability, std::u16string& name) {
  if (capability != DC_ENUMRESOLUTIONS) return false;
  name = u"DC_ENUMRESOLUTIONS";
  return true;
}

uint64_t CDevCap_EnumResolutions::getDataSize(WORD capability, DWORD count) {
  return capability == DC_ENUMRESOLUTIONS ? uint64_t{count} * kResolutionBytes : 0;
}

bool CDevCap_EnumResolutions::loadResolutions() {
  if (!resolutions_.empty()) return true;
  std::vector<std::string> options;
  if (!manager_ || FAILED(manager_->EnumOptions(kResolution, options, kListDefault))) return false;
  static constexpr struct {
    const char* name;
    int32_t dpi;
  } kKnown[] = {{"DPI600", 600}, {"DPI1200", 1200}, {"DPI300", 300}, {"DPI400", 400}, {"DPI200", 200}};
  // Declared outside the loop so that it carries over from one option to the next. The options
  // "DPI600", an unlisted name and "DPI1200" give 600, 600 and 1200.
  Resolution previous;
  for (const std::string& option : options) {
    for (const auto& known : kKnown) {
      if (option == known.name) {
        previous = {known.dpi, known.dpi};
        break;
      }
    }
    // One entry is added per option, known or not, so the reported count equals the number of
    // options.
    resolutions_.push_back(previous);
  }
  return true;
}

void CDevCap_EnumResolutions::fillResolutions(PVOID output) {
  for (size_t i = 0; i < resolutions_.size(); ++i) {
    PutEntry(output, 2 * i, resolutions_[i].x);
    PutEntry(output, 2 * i + 1, resolutions_[i].y);
  }
}

// ---- CDevCap_xxxExtentCaps

bool CDevCap_xxxExtentCaps::compute(WORD capability, PVOID, DWORD, DWORD* result) {
  // The output pointer is unused: both extents travel in `*result`, and the one loaded size list
  // serves either capability.
  if (!loadSizes()) return false;
  *result = capability == DC_MAXEXTENT ? maxExtent() : minExtent();
  return true;
}

bool CDevCap_xxxExtentCaps::getCacheKeyName(WORD capability, std::u16string& name) {
  if (capability == DC_MINEXTENT) {
    name = u"DC_MINEXTENT";
  } else if (capability == DC_MAXEXTENT) {
    name = u"DC_MAXEXTENT";
  } else {
    return false;
  }
  return true;
}

// The packed extent is a single 32-bit value, so the size does not depend on the count.
uint64_t CDevCap_xxxExtentCaps::getDataSize(WORD, DWORD) { return kExtentBytes; }

bool CDevCap_xxxExtentCaps::loadSizes() {
  if (!sizes_.empty()) return true;
  std::vector<std::string> options;
  if (!manager_ || FAILED(manager_->EnumOptions(kPaperSize, options, kListExtentPapers))) return false;
  addOptionSizes(options, sizes_);
  return true;
}

void CDevCap_xxxExtentCaps::addOptionSizes(const std::vector<std::string>& options,
                                           std::vector<Kppf::FormSize>& sizes) {
  for (const std::string& option : options) {
    Kppf::FormSize size;
    // Papers without a readable dimension are left out, so they cannot pull the minimum down to 0.
    if (getPaperSize(option, size)) sizes.push_back(size);
  }
}

bool CDevCap_xxxExtentCaps::getPaperSize(const std::string& option, Kppf::FormSize& size) {
  Kppf::FormSize micrometres;
  if (!RawDimension(manager_, option, micrometres)) return false;
  size = {micrometres.width / 100, micrometres.length / 100};
  return true;
}

// Width and height are tracked separately, so the answer may match no single paper: 2970 x 4200
// and 3000 x 2000 give 3000 x 4200, packed as 4200 * 65536 + 3000 = 275254200.
DWORD CDevCap_xxxExtentCaps::maxExtent() {
  uint16_t width = 0;
  uint16_t height = 0;
  for (const Kppf::FormSize& size : sizes_) {
    if (size.width > static_cast<int32_t>(width)) width = static_cast<uint16_t>(size.width);
    if (size.length > static_cast<int32_t>(height)) height = static_cast<uint16_t>(size.length);
  }
  // The cast to DWORD comes before the shift because a 16-bit value would be promoted to signed
  // int, which a height of 0x8000 or more would overflow.
  return (static_cast<DWORD>(height) << 16) | width;
}

// Starting from the largest 16-bit value lets the first ordinary paper replace it. The papers 2970
// x 4200 and 3000 x 2000 give 2970 x 2000, again taken from two different papers.
DWORD CDevCap_xxxExtentCaps::minExtent() {
  uint16_t width = 0xFFFF;
  uint16_t height = 0xFFFF;
  for (const Kppf::FormSize& size : sizes_) {
    if (size.width < static_cast<int32_t>(width)) width = static_cast<uint16_t>(size.width);
    if (size.length < static_cast<int32_t>(height)) height = static_cast<uint16_t>(size.length);
  }
  return (static_cast<DWORD>(height) << 16) | width;
}

}  // namespace sheetui
