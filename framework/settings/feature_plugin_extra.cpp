/*
 * Adapts plug-in features whose value or default depends on something besides their own stored
 * option: the InputSlot, the public DEVMODE, another feature, a folder path, string resources or
 * the node's data type. Each class overrides a few read or write methods of CFeature_PlugIn and
 * leaves the rest to it. Pointers to computed defaults lead into members of the feature, so they
 * depend on its lifetime. The tray feature also writes during reads, and the log font feature
 * builds its default on first use and shares it between its text and binary forms.
 */
#include "framework/settings/feature_plugin_extra.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <list>
#include <new>

#include "compat/print_core.h"
#include "framework/constraints/cst_handler.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/accounting_tool.h"
#include "framework/platform/shared_folder_path.h"
#include "framework/platform/text_conv.h"

namespace Kppf {
namespace {

constexpr char kDefaultOption[] = "DefaultOption";
constexpr char kInputBin[] = "InputBin";
constexpr char kInputSlot[] = "InputSlot";
constexpr char kHcfTrayMacro[] = "@CM_InputBin_CannotSelectWhen_HCFTray";

// A null attribute name is not the default, so such a request takes the base class's path.
bool IsDefaultOption(const char* attribute) { return attribute && std::strcmp(attribute, kDefaultOption) == 0; }

// The decimal number at the start of `text` (after blanks), 0 when there is
// none, when it is negative or when it does not fit 32 bits.
DWORD LeadingDecimal(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  uint64_t value = 0;
  bool any = false;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - u'0');
    // Checked after every digit, so value is at most 0xFFFFFFFF before the next multiplication and
    // the 64-bit sum cannot wrap. "4294967295" is accepted, and "4294967296" gives 0.
    if (value > 0xFFFFFFFFull) return 0;
    any = true;
  }
  return any ? static_cast<DWORD>(value) : 0;
}

// Widens character by character, which is enough here because only blanks and ASCII digits matter
// to the parser.
DWORD LeadingDecimal(const std::string& text) { return LeadingDecimal(std::u16string(text.begin(), text.end())); }

}  // namespace

// ---- InputBin

CFeature_InputBin::CFeature_InputBin(CDeviceModelMgr* manager, CDeviceModelContainer* models, const char* name,
                                     DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {
  // The tray map is needed also when the feature mirrors no core feature.
  ReadKeywordMap(models);
}

CFeature_InputBin::~CFeature_InputBin() = default;

// Without a model container the feature behaves as under Unidrv, and the slot is left alone.
bool CFeature_InputBin::IsPostScript() const { return m_models != nullptr && !m_models->IsUnidrv(); }

// The result points into m_optionMap, so it holds only as long as that entry does. Null means
// there is no slot to enforce.
const std::string* CFeature_InputBin::MappedSlot(const char* tray) const {
  if (!tray) return nullptr;
  auto it = m_optionMap.find(tray);
  return it == m_optionMap.end() ? nullptr : &it->second;
}

// Returns the map's own copy of the name, which outlasts changes to the settings stores.
const char* CFeature_InputBin::TrayKey(const char* tray) const {
  if (!tray) return nullptr;
  auto it = m_optionMap.find(tray);
  return it == m_optionMap.end() ? nullptr : it->first.c_str();
}

// Evaluates the exclusion macro once, then scans the map in key order. If Tray2 and Tray3 map to
// Lower, the answer is Tray2, or Tray3 if the macro names Tray2, or null if it names both.
const char* CFeature_InputBin::ChooseTray(const std::string& slot) {
  std::vector<std::string> excluded;
  CDeviceDescription_PlugIn* description = m_manager ? m_manager->GetDeviceDescription() : nullptr;
  EvaluateConstraintMacro(description, m_manager, kHcfTrayMacro, kInputBin, excluded);
  for (const auto& [tray, mapped] : m_optionMap) {
    if (mapped == slot && std::find(excluded.begin(), excluded.end(), tray) == excluded.end()) return tray.c_str();
  }
  return nullptr;
}

// A read that can write: when tray and slot disagree, the slot wins if a permitted tray exists for
// it, otherwise the stored tray wins. With Tray1 mapped to Upper and the slot at Lower, a tray for
// Lower is stored; without one the slot becomes Upper.
HRESULT CFeature_InputBin::ReadOption(const char** option) {
  const HRESULT hr = CFeature_PlugIn::ReadOption(option);
  if (hr != S_OK || !IsPostScript() || !option || !m_manager) return hr;
  // The answer may point into a store that the writes below change: from
  // here on only the tray map's own keys are answered.
  const char* tray = TrayKey(*option);
  const std::string* traySlot = MappedSlot(tray);
  std::string slot;
  // An unmapped tray, an unreadable slot or a matching pair ends here with the base class's
  // answer, before anything is written.
  if (!traySlot || m_manager->GetCurrentOption(kInputSlot, slot) != S_OK || *traySlot == slot) return S_OK;
  if (const char* chosen = ChooseTray(slot)) {
    *option = chosen;
    DWORD result = 0;
    // Calls the override, so the slot is written again with the value it already has. The outcome
    // is not passed on; the chosen tray is answered either way.
    WriteOption(chosen, &result);
  } else {
    *option = tray;
    m_manager->SetCurrentOption(kInputSlot, *traySlot);
  }
  return S_OK;
}

// Applies the same rule to the settings in the DEVMODE, but answers the tray as it was before the
// repair. A second read of the same DEVMODE can therefore return a different tray.
HRESULT CFeature_InputBin::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  const HRESULT hr = CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
  if (hr != S_OK || !IsPostScript() || !option || !m_manager) return hr;
  const char* tray = TrayKey(*option);
  const std::string* traySlot = MappedSlot(tray);
  const char* slot = nullptr;
  // The slot comes from the same DEVMODE as the tray, so the current settings play no part when
  // one is given.
  if (!traySlot || m_manager->GetOptionFromDevmode(devmode, size, kInputSlot, &slot) != S_OK || !slot ||
      *traySlot == slot)
    return S_OK;
  // The settings of the DEVMODE the caller handed over are brought in line.
  DEVMODEW* target = const_cast<DEVMODEW*>(devmode);
  *option = tray;
  DWORD written = 0, result = 0;
  if (const char* chosen = ChooseTray(slot)) {
    const PRINT_FEATURE_OPTION pair{GetName(), chosen};
    // The override writes the tray and then its slot into the same DEVMODE.
    WriteOptions(target, size, FALSE, &pair, 1, &written, &result);
  } else {
    const PRINT_FEATURE_OPTION pair{kInputSlot, traySlot->c_str()};
    m_manager->SetOptions(target, size, FALSE, &pair, 1, &written, &result);
  }
  return S_OK;
}

// The slot follows only after the base class has returned S_OK; any other result, even another
// success code, leaves it alone. Just the first pair decides the slot.
HRESULT CFeature_InputBin::WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                                        DWORD count, DWORD* written, DWORD* result) {
  const HRESULT hr = CFeature_PlugIn::WriteOptions(devmode, size, resolve, pairs, count, written, result);
  if (hr != S_OK || !IsPostScript() || !m_manager || !pairs || count == 0) return hr;
  if (const std::string* slot = MappedSlot(pairs[0].pszOption)) {
    const PRINT_FEATURE_OPTION pair{kInputSlot, slot->c_str()};
    // Kept apart from written and result, so the caller sees the counts of its own pairs and not
    // those of the slot update.
    DWORD slotWritten = 0, slotResult = 0;
    m_manager->SetOptions(devmode, size, FALSE, &pair, 1, &slotWritten, &slotResult);
  }
  return hr;
}

HRESULT CFeature_InputBin::WriteOption(const char* option, DWORD* result) {
  const HRESULT hr = CFeature_PlugIn::WriteOption(option, result);
  if (hr != S_OK || !IsPostScript() || !m_manager) return hr;
  // Writes the slot through the manager and not through this feature, so the update does not come
  // back here.
  if (const std::string* slot = MappedSlot(option)) m_manager->SetCurrentOption(kInputSlot, *slot);
  return hr;
}

// ---- DefaultSource

CFeature_DefaultSource::CFeature_DefaultSource(CDeviceModelMgr* manager, CDeviceModelContainer* models,
                                               const char* name, DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_DefaultSource::~CFeature_DefaultSource() = default;

// Reports whether the DEVMODE settles the answer. On false *option is untouched and the callers go
// on to the stored value.
bool CFeature_DefaultSource::AnswerFormSource(const DEVMODEW* devmode, DWORD size, const char** option) {
  // One past the last byte of dmDefaultSource, 88 + 2 = 90. A size of 89 would cut the field in
  // half and is refused; 0 means unknown and is let through.
  constexpr DWORD kFieldEnd = offsetof(DEVMODEW, dmDefaultSource) + sizeof(devmode->dmDefaultSource);
  if (!devmode || !option || (size != 0 && size < kFieldEnd)) return false;
  if (devmode->dmDefaultSource != DMBIN_FORMSOURCE) return false;
  *option = m_formSource;
  return true;
}

HRESULT CFeature_DefaultSource::ReadOption(const char** option) {
  if (AnswerFormSource(m_manager ? m_manager->GetPublicDevmode() : nullptr, 0, option)) return S_OK;
  return CFeature_PlugIn::ReadOption(option);
}

HRESULT CFeature_DefaultSource::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  // The public DEVMODE is a substitute for a null argument, not a second chance: a given DEVMODE
  // with another source goes straight to the stored value.
  const bool answered = devmode ? AnswerFormSource(devmode, size, option)
                                : AnswerFormSource(m_manager ? m_manager->GetPublicDevmode() : nullptr, 0, option);
  if (answered) return S_OK;
  return CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
}

// ---- AccountingSystem

CFeature_AccountingSystem::CFeature_AccountingSystem(CDeviceModelMgr* manager, CDeviceModelContainer* models,
                                                     const char* name, DescriptionNodeRef node,
                                                     bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_AccountingSystem::~CFeature_AccountingSystem() = default;

// Replaces the default option unless the feature set is "KP" and the accounting tool is installed.
// The base class runs first, so the type and the return code remain its own; only the value and
// size are exchanged.
HRESULT CFeature_AccountingSystem::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value,
                                                        DWORD* size) {
  const HRESULT hr = CFeature_PlugIn::ReadFeatureAttribute(attribute, type, value, size);
  if (!IsDefaultOption(attribute) || !m_manager) return hr;
  const char* featureSet = nullptr;
  // When the feature set cannot be read, the default from the description stands.
  if (m_manager->GetCurrentOptionA("pfsst_FeatureSet", &featureSet) != S_OK || !featureSet) return hr;
  if (std::strcmp(featureSet, "KP") == 0 && IsAccountingToolInstalled()) return hr;
  if (value) *value = m_alternativeDefault.c_str();
  // Counts the terminating zero, as the form folder's default below does too.
  if (size) *size = static_cast<DWORD>(m_alternativeDefault.size() + 1);
  return hr;
}

// ---- FormFolder

CFeature_FormFolder::CFeature_FormFolder(CDeviceModelMgr* manager, CDeviceModelContainer* models, const char* name,
                                         DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_FormFolder::~CFeature_FormFolder() = default;

// Answers the default with a shared folder path looked up on first request, without asking the
// base class for that attribute.
HRESULT CFeature_FormFolder::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value,
                                                  DWORD* size) {
  if (!IsDefaultOption(attribute)) return CFeature_PlugIn::ReadFeatureAttribute(attribute, type, value, size);
  // An empty cache means not looked up yet, so an empty path is looked up again on the next
  // request. Once filled it is not assigned again here, which keeps pointers handed out earlier
  // valid.
  if (m_defaultCache.empty()) {
    CSharedFolderPath folder(m_manager ? m_manager->GetDeviceDescription() : nullptr, kFormFolderStringId);
    m_defaultCache = WideToUtf8(folder.GetCommonPath());
  }
  if (type) *type = kADT_ASCII;
  if (value) *value = m_defaultCache.c_str();
  if (size) *size = static_cast<DWORD>(m_defaultCache.size() + 1);
  return S_OK;
}

// ---- LogFont

namespace {

constexpr UINT kCharSetStringId = 21090;
constexpr UINT kFaceNameStringId = 50109;

// Empty, or nothing but "0" characters.
bool IsUnsetText(const char* text) {
  // Null counts as unset as well. "0000" is unset, while "00A0" is a real value because of the A.
  if (!text) return true;
  for (; *text; ++text)
    if (*text != '0') return false;
  return true;
}

// The binary counterpart of IsUnsetText; a count of 0 also counts as unset.
bool IsUnsetBytes(const BYTE* bytes, DWORD count) {
  if (!bytes) return true;
  return std::all_of(bytes, bytes + count, [](BYTE b) { return b == 0; });
}

}  // namespace

// Both buffers start zeroed. The text buffer has two characters for each byte of the font and one
// for the terminator.
CFeature_LogFont::CFeature_LogFont(CDeviceModelMgr* manager, CDeviceModelContainer* models, const char* name,
                                   DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate),
      m_defaultLogFont(new BYTE[kLogFontSize]()),
      m_defaultText(new char[2 * kLogFontSize + 1]()) {
  // Without a description there is no resource handler, and BuildDefault then works with empty
  // strings.
  if (CDeviceDescription_PlugIn* description = manager ? manager->GetDeviceDescription() : nullptr)
    m_resources = std::make_unique<CResourceHandler>(description->GetBaseDirectory());
}

CFeature_LogFont::~CFeature_LogFont() = default;

// Fills both buffers once, from the character set and face name strings in the resources. The flag
// is set last, so a build that is cut short by an exception is repeated on the next call.
void CFeature_LogFont::BuildDefault() {
  if (m_defaultBuilt) return;
  std::u16string charSet, faceName;
  CDeviceDescription_PlugIn* description = m_manager ? m_manager->GetDeviceDescription() : nullptr;
  if (m_resources && description) {
    m_resources->LoadDefaultString(description, kCharSetStringId, charSet);
    m_resources->LoadDefaultString(description, kFaceNameStringId, faceName);
  }
  LOGFONTW font{};
  font.lfHeight = 72;
  font.lfWeight = 400;
  // The resource holds the character set as text: "128" becomes 128, and text without a leading
  // number becomes 0.
  font.lfCharSet = static_cast<BYTE>(LeadingDecimal(charSet));
  font.lfQuality = 2;
  // Leaves at least one element of lfFaceName untouched. The structure was zeroed, so a name cut
  // to 31 characters still ends in a zero.
  const size_t length = std::min<size_t>(faceName.size(), LF_FACESIZE - 1);
  std::copy_n(faceName.begin(), length, font.lfFaceName);
  std::memcpy(m_defaultLogFont.get(), &font, kLogFontSize);
  const std::string hex = BytesToHex2(m_defaultLogFont.get(), kLogFontSize);
  // The copy is capped at the buffer's text length, which keeps the last place free for the
  // terminator.
  std::memcpy(m_defaultText.get(), hex.c_str(), std::min<size_t>(hex.size(), 2 * kLogFontSize));
  m_defaultText[2 * kLogFontSize] = '\0';
  m_defaultBuilt = true;
}

const LOGFONTW& CFeature_LogFont::DefaultLogFont() {
  BuildDefault();
  return *reinterpret_cast<const LOGFONTW*>(m_defaultLogFont.get());
}

const char* CFeature_LogFont::DefaultText() {
  BuildDefault();
  return m_defaultText.get();
}

// The default is handed out in binary form; callers that want text get it from the option reads
// instead.
HRESULT CFeature_LogFont::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) {
  if (!IsDefaultOption(attribute)) return CFeature_PlugIn::ReadFeatureAttribute(attribute, type, value, size);
  BuildDefault();
  if (type) *type = kADT_BINARY;
  if (value) *value = m_defaultLogFont.get();
  if (size) *size = m_logFontSize;
  return S_OK;
}

HRESULT CFeature_LogFont::ReadBinaryValue(BYTE* buffer, DWORD* size) {
  // The capacity has to be saved first, because the base class uses the same variable to report
  // how much it returned.
  const DWORD capacity = size ? *size : 0;
  const HRESULT hr = CFeature_PlugIn::ReadBinaryValue(buffer, size);
  if (FAILED(hr) || !buffer || !size) return hr;
  // Looks at no more bytes than the buffer can hold, even if the reported size is larger.
  if (!IsUnsetBytes(buffer, std::min(*size, capacity))) return hr;
  BuildDefault();
  // A buffer shorter than the font receives just the leading part, and *size then reports that
  // shorter count.
  const DWORD count = std::min(capacity, m_logFontSize);
  std::memcpy(buffer, m_defaultLogFont.get(), count);
  *size = count;
  return hr;
}

HRESULT CFeature_LogFont::ReadOption(const char** option) {
  const HRESULT hr = CFeature_PlugIn::ReadOption(option);
  // The default is only answered, not stored, so the setting itself stays unset until something is
  // written.
  if (!FAILED(hr) && option && IsUnsetText(*option)) *option = DefaultText();
  return hr;
}

HRESULT CFeature_LogFont::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  const HRESULT hr = CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
  if (!FAILED(hr) && option && IsUnsetText(*option)) *option = DefaultText();
  return hr;
}

// An unset first value is replaced by the default's text before the write, so the font itself is
// stored in place of zeros. Other pairs pass through as given.
HRESULT CFeature_LogFont::WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                                       DWORD count, DWORD* written, DWORD* result) {
  if (!pairs || count == 0 || !IsUnsetText(pairs[0].pszOption))
    return CFeature_PlugIn::WriteOptions(devmode, size, resolve, pairs, count, written, result);
  // The caller's array is const, so the change is made in a copy that lives until the base class
  // returns.
  std::vector<PRINT_FEATURE_OPTION> replaced(pairs, pairs + count);
  replaced[0].pszOption = DefaultText();
  return CFeature_PlugIn::WriteOptions(devmode, size, resolve, replaced.data(), count, written, result);
}

HRESULT CFeature_LogFont::WriteBinaryValue(const BYTE* data, DWORD size) {
  // The size limit keeps the base class from being told to read past the default's buffer. Larger
  // data is passed on unchanged, even if it is all zero.
  if (size <= m_logFontSize && IsUnsetBytes(data, size)) {
    BuildDefault();
    return CFeature_PlugIn::WriteBinaryValue(m_defaultLogFont.get(), size);
  }
  return CFeature_PlugIn::WriteBinaryValue(data, size);
}

// Null, empty and all-zero text are written as the default font; other text goes through as it is.
HRESULT CFeature_LogFont::WriteOption(const char* option, DWORD* result) {
  return CFeature_PlugIn::WriteOption(IsUnsetText(option) ? DefaultText() : option, result);
}

// ---- SpecialPageSummary

CFeature_SpecialPageSummary::CFeature_SpecialPageSummary(CDeviceModelMgr* manager, CDeviceModelContainer* models,
                                                         const char* name, DescriptionNodeRef node,
                                                         bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {
  CDeviceDescription_PlugIn* description = manager ? manager->GetDeviceDescription() : nullptr;
  DescriptionNodeRef dataType;
  // The second item of the node's data type list gives the size of the value. The base class's
  // m_node is used, so this has to run in the body, after the base has been constructed.
  if (description && description->FindNthChild(&m_node, &dataType, "*DataType:", 0) == S_OK) {
    std::list<std::string> items;
    const char* text = description->GetNodeValue(&dataType);
    if (text && description->SplitList(text, items) && items.size() >= 2)
      m_valueSize = LeadingDecimal(*std::next(items.begin()));
  }
  // Covers a size that was given as 0 or could not be parsed, since LeadingDecimal returns 0 for
  // both.
  if (m_valueSize == 0) m_valueSize = kFallbackSize;
  // A failed allocation does not stop construction. The default is left empty and its length no
  // longer equals m_valueSize, which ReadFeatureAttribute checks for.
  try {
    m_defaultValue.assign(m_valueSize, 0);
  } catch (const std::bad_alloc&) {
    m_defaultValue.clear();
  }
}

CFeature_SpecialPageSummary::~CFeature_SpecialPageSummary() = default;

HRESULT CFeature_SpecialPageSummary::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value,
                                                          DWORD* size) {
  if (!IsDefaultOption(attribute)) return CFeature_PlugIn::ReadFeatureAttribute(attribute, type, value, size);
  // Fails only requests for the default; other attributes have already gone to the base class and
  // do not need the buffer.
  if (m_defaultValue.size() != m_valueSize) return E_OUTOFMEMORY;
  if (type) *type = kADT_BINARY;
  if (value) *value = m_defaultValue.data();
  if (size) *size = m_valueSize;
  return S_OK;
}

}  // namespace Kppf
