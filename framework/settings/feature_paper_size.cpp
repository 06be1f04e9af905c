/*
 * Builds the paper size choices of a printer and moves the chosen one in and out of a DEVMODE. The
 * sizes live in two record lists, one joining the printer model's options with the spooler's
 * forms, the other read from the forms database; both are filled on demand, the model list first
 * because merging spooler forms into the database list looks names up in it. Listing, attribute
 * queries, reading and writing then work by finding a record in these lists. Callers receive
 * pointers into the records, so rebuilding a list ends the life of what was handed out from it.
 * Record dimensions are in micrometres, while the DEVMODE and the custom page options count tenths
 * of a millimetre, hence the factors of 100.
 */
#include "framework/settings/feature_paper_size.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "compat/locale.h"
#include "framework/model/forms_database.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/feature_owner.h"

namespace Kppf {
namespace {

constexpr char kDefaultOption[] = "DefaultOption";
constexpr char kPaperSizeFeature[] = "PaperSize";
constexpr char kSelectedFormName[] = "SelectedFormName";
constexpr char kSelectedFormType[] = "SelectedFormType";
constexpr char kCustomPageWidth[] = "CustomPageWidth";
constexpr char kCustomPageLength[] = "CustomPageLength";
constexpr char kFixedCannotOutputMacro[] = "@CM_PaperSize_Fixed_CannotOutput";

// Public-DEVMODE model fields.
constexpr char kDmPaperSize[] = "dmPaperSize";
constexpr char kDmPaperLength[] = "PaperLength";
constexpr char kDmPaperWidth[] = "PaperWidth";
constexpr char kDmFormName[] = "dmFormName";
constexpr char kDmFields[] = "DMFields";

// Spooler forms the system predefines come first; the ones users add
// follow from this position on and win over a predefined one of the same
// name.
constexpr DWORD kFirstAddedFormPosition = 118;
// dmFormName holds at most this many characters.
constexpr size_t kMaxFormNameLength = 256;

// Only text may be null, and a null text matches nothing; expected goes straight to strcmp and
// must be a real string.
bool Is(const char* text, const char* expected) { return text != nullptr && std::strcmp(text, expected) == 0; }

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Equal without regard to the case of ASCII letters.
bool EqualsIgnoringAsciiCase(const char16_t* a, const std::u16string& b) {
  if (a == nullptr) return false;
  size_t i = 0;
  for (; i < b.size(); ++i) {
    // Testing for the terminator first keeps the loop from reading past the end of a when it is
    // the shorter string.
    if (a[i] == 0 || AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  // Here b is used up, so a must end as well; otherwise "A4 Small" would equal "A4".
  return a[i] == 0;
}

// micrometres from tenths of a millimetre, or the reverse; false when the
// result leaves the 32-bit range.
bool TimesHundred(int64_t value, int32_t& out) {
  // The product is formed in 64 bits so that the range test sees the true value: 21474836 still
  // fits as 2147483600, 21474837 does not. The input is taken by value, so a caller may pass the
  // same variable as input and output, and the output is left alone on failure.
  const int64_t scaled = value * 100;
  if (scaled < std::numeric_limits<int32_t>::min() || scaled > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(scaled);
  return true;
}

int32_t Clamp32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The first value of a feature attribute as a decimal number.
bool ReadLimit(IDeviceModelMgr* manager, const char* feature, const char* attribute, int32_t& value) {
  // An attribute may carry several values; an absent one, an empty list or a first value that is
  // not a number counts as no limit found.
  std::vector<std::string> values;
  if (manager->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty()) return false;
  return ParseSignedDecimal(values.front().c_str(), value);
}

// Hands out a pointer to the characters of the given string, not a copy, so it must be a member of
// a living record and never a temporary.
HRESULT AnswerWide(const std::u16string& text, DWORD* type, const void** value, DWORD* size) {
  if (type) *type = kADT_UNICODE;
  *value = text.c_str();
  *size = static_cast<DWORD>(text.size() * sizeof(char16_t));
  return S_OK;
}

}  // namespace

// The limits come from the model in tenths of a millimetre and are returned in micrometres, ready
// to compare with record dimensions. The four outputs are written only after all values have been
// read and scaled, so on false the caller's variables are untouched.
bool GetCustomSizeLimits(IDeviceModelMgr* manager, int32_t& maxWidth, int32_t& minWidth, int32_t& maxLength,
                         int32_t& minLength) {
  if (manager == nullptr) return false;
  // Both arrays keep the order maximum length, minimum length, maximum width, minimum width, which
  // differs from the parameter order; the assignments at the end depend on it.
  int32_t raw[4] = {};
  if (!ReadLimit(manager, kCustomPageLength, "*MaxValue:", raw[0])) return false;
  if (!ReadLimit(manager, kCustomPageLength, "*MinValue:", raw[1])) return false;
  if (!ReadLimit(manager, kCustomPageWidth, "*MaxValue:", raw[2])) return false;
  if (!ReadLimit(manager, kCustomPageWidth, "*MinValue:", raw[3])) return false;
  int32_t scaled[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (!TimesHundred(raw[i], scaled[i])) return false;
  }
  maxLength = scaled[0];
  minLength = scaled[1];
  maxWidth = scaled[2];
  minWidth = scaled[3];
  return true;
}

// ----------------------------------------------- CFeature_PaperSize_Common

CFeature_PaperSize_Common::CFeature_PaperSize_Common(IFeatureOwner* manager, CDeviceModelContainer* models,
                                                     const char* name, DescriptionNodeRef node,
                                                     bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate) {}

CFeature_PaperSize_Common::~CFeature_PaperSize_Common() = default;

// Only the default option is answered here, from the user's region instead of the model; other
// attributes go to the base class. The pointer refers to a string literal and so stays valid, and
// the size counts the terminator, 7 for "Letter".
HRESULT CFeature_PaperSize_Common::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value,
                                                        DWORD* size) {
  if (!Is(attribute, kDefaultOption)) return CFeature_PlugIn::ReadFeatureAttribute(attribute, type, value, size);
  if (value == nullptr || size == nullptr) return E_FAIL;
  const char* paper = GetRegionalDefaultPaper();
  if (type) *type = kADT_ASCII;
  *value = paper;
  *size = static_cast<DWORD>(std::strlen(paper) + 1);
  return S_OK;
}

const char* CFeature_PaperSize_Common::GetRegionalDefaultPaper() {
  // With LOCALE_RETURN_NUMBER the call writes a binary number in place of text, so the DWORD
  // serves as the buffer and its length is given in WCHARs, which is 2.
  DWORD country = 0;
  const int written = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER,
                                     reinterpret_cast<LPWSTR>(&country), sizeof country / sizeof(WCHAR));
  // Zero means the call failed and country holds nothing usable.
  if (written == 0) return "A4";
  // The ranges have deliberate gaps: 55 and 593 lie between Letter countries but yield A4. A code
  // of 1 gives Letter, 49 gives A4.
  const bool letter = (country >= 1 && country <= 2) || (country >= 50 && country <= 54) ||
                      (country >= 56 && country <= 59) || (country >= 500 && country <= 592) ||
                      (country >= 594 && country <= 599);
  return letter ? "Letter" : "A4";
}

// ------------------------------------------------------ CFeature_PaperSize

CFeature_PaperSize::CFeature_PaperSize(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                                       DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PaperSize_Common(manager, models, name, node, needOptionUpdate) {}

CFeature_PaperSize::~CFeature_PaperSize() = default;

// ---- The record lists.

void CFeature_PaperSize::EnsureModelForms() {
  // An operation of a variant that asks this feature again while the list
  // is being built finds it empty instead of building it twice.
  if (!m_modelForms.empty() || m_buildingModelForms) return;
  m_buildingModelForms = true;
  // A build that gives up early leaves the list empty, so the next call tries again.
  BuildModelForms();
  m_buildingModelForms = false;
}

// Walks the model's options in their own order and makes a record for each one that has a spooler
// form, plus one for the custom size. The list is assembled in a local vector and moved into place
// at the end, so a nested query never sees it half built.
void CFeature_PaperSize::BuildModelForms() {
  const char** options = nullptr;
  DWORD optionCount = 0;
  if (EnumOptionsFromModel(&options, &optionCount) != S_OK || options == nullptr || optionCount == 0) return;

  HANDLE printer = m_manager != nullptr ? m_manager->GetPrinter() : nullptr;
  DWORD needed = 0;
  DWORD returned = 0;
  // The first call passes no buffer and only serves to learn the number of bytes needed.
  EnumFormsW(printer, 1, nullptr, 0, &needed, &returned);
  if (needed == 0) return;
  // The elements are FORM_INFO_1W rather than bytes to get the right alignment, with the byte
  // count rounded up: 100 bytes at 40 per record give 3 elements. The names that pName points to
  // are in the same block, so it must outlive the loop below.
  std::vector<FORM_INFO_1W> buffer((needed + sizeof(FORM_INFO_1W) - 1) / sizeof(FORM_INFO_1W));
  if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed, &returned)) return;
  // Never more records than the buffer holds.
  const DWORD count = static_cast<DWORD>(std::min<size_t>(returned, buffer.size()));
  const FORM_INFO_1W* forms = buffer.data();

  std::vector<FormRecord> built;
  for (DWORD i = 0; i < optionCount; ++i) {
    const char* option = options[i];
    if (option == nullptr) continue;
    // An index at or beyond count means no form. That covers both a failed name search and a paper
    // code that lies past the end of the spooler's list.
    const DWORD index = FindSpoolerFormIndex(option, forms, count);
    if (index < count) {
      const FORM_INFO_1W& form = forms[index];
      FormRecord record;
      // Form IDs are positions counted from 1, the reverse of the code - 1 in
      // FindSpoolerFormIndex, so the ID can be compared with and written as dmPaperSize. Position
      // 8 becomes ID 9, which is A4.
      record.FormID = index + 1;
      if (form.pName != nullptr) record.FormName = form.pName;
      record.FormType = kFormTypeFixed;
      record.OptionName = option;
      FormSize dimension;
      // The size stated by the model takes precedence; the spooler's own size, already in
      // thousandths of a millimetre, only fills in when the model gives none.
      if (GetModelPaperDimension(option, dimension) == S_OK) {
        record.PaperDimension = dimension;
      } else {
        record.PaperDimension = {form.Size.cx, form.Size.cy};
      }
      record.ImageableArea = ToFormImageableArea(form.ImageableArea);
      built.push_back(std::move(record));
    } else if (Is(option, kSpecifySize)) {
      // The custom size has no fixed dimension, so the record is left without one;
      // GetOptionAttribute works out the current size each time it is asked.
      FormRecord record;
      std::u16string formName;
      if (GetOptionFormName(kSpecifySize, formName)) record.FormName = std::move(formName);
      record.FormID = GetCustomPaperCode();
      record.FormType = kFormTypeCustom;
      record.OptionName = kSpecifySize;
      built.push_back(std::move(record));
    }
    // Any other option matches no spooler form and is not offered.
  }
  m_modelForms = std::move(built);
}

// Reads the database list if that has not happened yet, or again when forced. EnsureModelForms has
// to run first, because in the DEVMODE emulation the merge checks names against the model list.
void CFeature_PaperSize::EnsureDatabaseForms(bool force) {
  // A database read once (even an empty one) is read again only when forced.
  if ((m_databaseFormsRead || !m_databaseForms.empty()) && !force) return;
  std::vector<FormRecord> previous;
  // The old records are kept aside rather than destroyed, so that they can be put back if the
  // fresh read turns out the same.
  previous.swap(m_databaseForms);
  CForm* database = CForm::GetInstance(m_manager);
  if (database != nullptr) {
    database->GetForms(m_databaseForms, kFormsCommon | kFormsLocal, false);
    m_databaseFormsRead = true;
    if (m_manager != nullptr && m_manager->IsDevmodeEmulation()) {
      std::vector<FormRecord> spoolerForms;
      database->GetForms(spoolerForms, kFormsCommon, true);
      MergeSpoolerForms(spoolerForms);
    }
  }
  // An unchanged database keeps the records (and the texts handed out).
  const bool unchanged = std::equal(previous.begin(), previous.end(), m_databaseForms.begin(), m_databaseForms.end(),
                                    [](const FormRecord& a, const FormRecord& b) {
                                      return a == b && a.DisplayText == b.DisplayText;
                                    });
  // Swapping the old vector back, instead of keeping the equal new one, preserves the addresses of
  // the strings that callers may still hold.
  if (unchanged) m_databaseForms.swap(previous);
}

// Avoids offering a form twice: if the model list already has a record of exactly that name, only
// its display text is taken over; otherwise the form joins the database list.
void CFeature_PaperSize::MergeSpoolerForms(const std::vector<FormRecord>& spoolerForms) {
  for (const FormRecord& spoolerForm : spoolerForms) {
    auto model = std::find_if(m_modelForms.begin(), m_modelForms.end(),
                              [&](const FormRecord& r) { return r.FormName == spoolerForm.FormName; });
    if (model != m_modelForms.end()) {
      model->DisplayText = spoolerForm.DisplayText;
    } else {
      m_databaseForms.push_back(spoolerForm);
    }
  }
}

// The model list is searched first and so wins if both lists have the option. The result points
// into a vector and is good only until that list is rebuilt; a caller that goes on to do more work
// should copy the record, as WriteOptions does.
FormRecord* CFeature_PaperSize::FindFormByOption(const char* option) {
  if (option == nullptr) return nullptr;
  EnsureModelForms();
  EnsureDatabaseForms(false);
  for (std::vector<FormRecord>* list : {&m_modelForms, &m_databaseForms}) {
    for (FormRecord& record : *list) {
      if (record.OptionName == option) return &record;
    }
  }
  return nullptr;
}

FormRecord* CFeature_PaperSize::FindFormByName(const std::u16string& name, bool local) {
  EnsureModelForms();
  EnsureDatabaseForms(false);
  // Model records are never local, so a search for a local form skips them.
  if (!local) {
    for (FormRecord& record : m_modelForms) {
      if (record.FormName == name) return &record;
    }
  }
  for (FormRecord& record : m_databaseForms) {
    // A local form and a common one may share a name; the user form ID tells them apart, so a
    // record counts only if it is of the kind asked for.
    if (record.FormName == name && (record.FormID == kUserFormId) == local) return &record;
  }
  return nullptr;
}

// Decides whether a record describes the paper in the DEVMODE. The paper code must be marked as
// set and equal the record's ID; for the custom and user codes, which do not identify one size,
// length and width are compared as well.
bool CFeature_PaperSize::MatchesDevmode(const DEVMODEW* devmode, DWORD size, const FormRecord& record) {
  if (!IsDmFieldSet(devmode, size, DM_PAPERSIZE)) return false;
  const DWORD code = GetDevmodePaperCode(devmode, size);
  if (record.FormID != code) return false;
  // An ordinary code names exactly one form, so nothing further needs comparing.
  if (code != GetCustomPaperCode() && code != GetUserPaperCode()) return true;
  // The custom record stands for whatever size the DEVMODE holds and therefore matches on its code
  // alone.
  if (record.FormType == kFormTypeCustom) return true;
  int32_t length = 0;
  int32_t width = 0;
  // If the size cannot be read there is nothing to tell the records apart by, and the matching
  // code is accepted.
  if (GetDevmodePaperLength(devmode, size, length) != S_OK || GetDevmodePaperWidth(devmode, size, width) != S_OK) {
    return true;
  }
  // Micrometres are cut to tenths of a millimetre by the same division that WriteUserSizeToDevmode
  // uses, so a stored size is recognised again: 215900 by 279400 compares as 2159 by 2794.
  // Rounding in only one of the two places would break the match.
  return record.PaperDimension.length / 100 == length && record.PaperDimension.width / 100 == width;
}

const FormRecord* CFeature_PaperSize::FindFormForDevmode(const DEVMODEW* devmode, DWORD size) {
  EnsureModelForms();
  EnsureDatabaseForms(false);
  const FormRecord* custom = nullptr;
  for (const FormRecord& record : m_modelForms) {
    if (record.FormType == kFormTypeCustom) {
      // The custom record is held back until both lists have been tried. It accepts any size under
      // its code, so testing it in turn could hide a named form with exactly these dimensions.
      custom = &record;
      continue;
    }
    if (MatchesDevmode(devmode, size, record)) return &record;
  }
  for (const FormRecord& record : m_databaseForms) {
    if (MatchesDevmode(devmode, size, record)) return &record;
  }
  if (custom != nullptr && MatchesDevmode(devmode, size, *custom)) return custom;
  return nullptr;
}

// ---- Listing.

HRESULT CFeature_PaperSize::EnumOptions(const char*** options, DWORD* count, DWORD flags) {
  if (options == nullptr || count == nullptr) return E_FAIL;
  // Zero is shorthand for the full listing, not a request for nothing.
  if (flags == 0) flags = kPaperListAll;
  EnsureModelForms();
  // Listing is where the database is read again, so that forms added or changed since the last
  // time show up; the lookups elsewhere make do with what has been read.
  EnsureDatabaseForms(true);
  // The caller gets the array of this member, not a copy, so a listing is valid only until the
  // next call. Its entries in turn point to the option names inside the records.
  m_listed.clear();
  AddModelFormOptions(flags, m_listed);
  std::string displayUserSize;
  // Common forms, emulated or not, appear only while this setting is "On"; if it cannot be read
  // they are left out. Local forms do not depend on it.
  const bool userSizes = m_manager != nullptr &&
                         m_manager->GetCurrentOption("pfsst_DisplayUserSize", displayUserSize) == S_OK &&
                         displayUserSize == "On";
  if ((flags & kPaperListCommon) && userSizes) AddFormOptions(kFormTypeCommon, true, false, m_listed);
  if (flags & kPaperListLocal) AddFormOptions(kFormTypeLocal, true, false, m_listed);
  // The custom entry is not checked against the size limits, since its record carries no dimension
  // to check.
  if (flags & kPaperListCustom) AddFormOptions(kFormTypeCustom, false, false, m_listed);
  if ((flags & kPaperListEmulatedForms) && userSizes) AddFormOptions(kFormTypeCommon, true, true, m_listed);
  *options = m_listed.empty() ? nullptr : m_listed.data();
  *count = static_cast<DWORD>(m_listed.size());
  return S_OK;
}

void CFeature_PaperSize::AddModelFormOptions(DWORD flags, std::vector<const char*>& out) {
  if (!(flags & kPaperListFixed)) return;
  std::vector<std::string> hidden;
  if (IsOversizedPaperHidden()) {
    // When oversized paper is to be hidden but the list of what to hide cannot be obtained, no
    // fixed size is added at all.
    if (m_manager == nullptr || !m_manager->EvaluateMacro(kFixedCannotOutputMacro, kPaperSizeFeature, hidden)) return;
  }
  // A separate vector lets the macro filter work on the fixed sizes alone, without touching
  // entries already in out.
  std::vector<const char*> fixed;
  for (const FormRecord& record : m_modelForms) {
    if (record.FormType != kFormTypeFixed) continue;
    if (std::find(hidden.begin(), hidden.end(), record.OptionName) != hidden.end()) continue;
    fixed.push_back(record.OptionName.c_str());
  }
  if (!(flags & kPaperListNoMacroFilter)) FilterOptionsByMacro(m_name, fixed);
  out.insert(out.end(), fixed.begin(), fixed.end());
}

// Appends the records of one type from both lists. With limited set, a form must fit the printer's
// custom size range, and emulatedForms picks which of two separate groups is wanted: forms that
// are among the spooler's, or the rest.
void CFeature_PaperSize::AddFormOptions(uint32_t formType, bool limited, bool emulatedForms,
                                        std::vector<const char*>& out) {
  int32_t maxWidth = 0, minWidth = 0, maxLength = 0, minLength = 0;
  std::vector<FormRecord> spoolerForms;
  if (limited) {
    // Without known limits no form can be shown to fit, so none is added.
    if (!GetCustomSizeLimits(m_manager, maxWidth, minWidth, maxLength, minLength)) return;
    // Outside the emulation spoolerForms stays empty. A request for emulated forms then adds
    // nothing, and a request for the others adds each one that fits.
    if (m_manager != nullptr && m_manager->IsDevmodeEmulation()) {
      if (CForm* database = CForm::GetInstance(m_manager)) database->GetForms(spoolerForms, kFormsCommon, true);
    }
  }
  for (const std::vector<FormRecord>* list : {&m_modelForms, &m_databaseForms}) {
    for (const FormRecord& record : *list) {
      if (record.FormType != formType) continue;
      if (limited) {
        const FormSize& d = record.PaperDimension;
        // The bounds are inclusive and in micrometres on both sides: with widths from 76000 to
        // 297000, a form 297000 wide is kept and one of 297100 is dropped.
        if (d.width < minWidth || d.width > maxWidth || d.length < minLength || d.length > maxLength) continue;
        const bool isSpoolerForm = std::find(spoolerForms.begin(), spoolerForms.end(), record) != spoolerForms.end();
        if (isSpoolerForm != emulatedForms) continue;
      }
      out.push_back(record.OptionName.c_str());
    }
  }
}

// ---- Attributes.

HRESULT CFeature_PaperSize::GetOptionAttribute(const char* option, const char* attribute, DWORD* type,
                                               const void** value, DWORD* size) {
  // These attributes are answered from the record lists; names not in this table go to the base
  // class, so a new attribute handled below must be added here too.
  static constexpr const char* kRecordAttributes[] = {"FormID",        "FormType",    "FormName",       "PaperDimension",
                                                      "ImageableArea", "DisplayName", "DisplayNameBase"};
  const bool ofRecord = std::any_of(std::begin(kRecordAttributes), std::end(kRecordAttributes),
                                    [&](const char* name) { return Is(attribute, name); });
  if (!ofRecord) return CFeature_PlugIn::GetOptionAttribute(option, attribute, type, value, size);
  if (value == nullptr || size == nullptr) return E_FAIL;
  // The answers below mostly point into this record, so they last only as long as the list it
  // belongs to.
  FormRecord* record = FindFormByOption(option);
  if (record == nullptr) return E_FAIL;

  if (Is(attribute, "FormID")) {
    if (type) *type = kADT_DWORD;
    *value = &record->FormID;
    *size = sizeof record->FormID;
    return S_OK;
  }
  if (Is(attribute, "FormType")) {
    if (type) *type = kADT_INT;
    *value = &record->FormType;
    *size = sizeof record->FormType;
    return S_OK;
  }
  if (Is(attribute, "FormName")) return AnswerWide(record->FormName, type, value, size);
  const bool specifySize = Is(option, kSpecifySize);
  if (Is(attribute, "PaperDimension")) {
    const FormSize* dimension = &record->PaperDimension;
    // The custom option has no stored size, so the current one is read into a member and that is
    // handed out; the next such query overwrites it.
    if (specifySize) {
      if (!UpdateCustomSize()) return E_FAIL;
      dimension = &m_customSize;
    }
    if (type) *type = kADT_SIZE;
    *value = dimension;
    *size = sizeof(FormSize);
    return S_OK;
  }
  if (Is(attribute, "ImageableArea")) {
    const FormArea* area = &record->ImageableArea;
    if (specifySize) {
      if (!UpdateCustomSize()) return E_FAIL;
      area = &m_customImageableArea;
    } else {
      // Margins and the user's margin settings may have changed since the
      // last query.
      if (record->FormType == kFormTypeFixed) {
        ComputeModelFormImageableArea(*record);
      } else {
        ComputeDatabaseFormImageableArea(*record);
      }
      ApplyMarginsSetting(*record);
      ApplyUserMargins(*record);
    }
    if (type) *type = kADT_RECT;
    *value = area;
    *size = sizeof(FormArea);
    return S_OK;
  }
  // In the emulation, fixed and common forms are shown under their spooler form name instead of a
  // display text.
  const bool emulatedName = Is(attribute, "DisplayName") && m_manager != nullptr && m_manager->IsDevmodeEmulation() &&
                            (record->FormType == kFormTypeFixed || record->FormType == kFormTypeCommon);
  if (emulatedName) return AnswerWide(record->FormName, type, value, size);
  // "DisplayNameBase", or "DisplayName" outside the emulation.
  if (record->FormType == kFormTypeCommon || record->FormType == kFormTypeLocal) {
    return AnswerWide(record->DisplayText, type, value, size);
  }
  // Fixed and custom options take their text from the base class, which is asked for "DisplayName"
  // even if the caller wanted "DisplayNameBase".
  return CFeature_PlugIn::GetOptionAttribute(option, "DisplayName", type, value, size);
}

// ---- The option of a DEVMODE.

HRESULT CFeature_PaperSize::ReadOption(const char** option) { return ReadOptionFromDevmode(nullptr, 0, option); }

// Chooses between the DEVMODE and the stored selection. A DEVMODE passed in is always read itself;
// without one, the selected form name is tried first, and the current DEVMODE serves when no name
// is stored or no record bears it.
HRESULT CFeature_PaperSize::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  if (option == nullptr) return E_FAIL;
  const int32_t settingsType = m_manager != nullptr ? m_manager->GetLastSettingsType() : 7;
  // For these settings types, and without a manager, which counts as 7, the record lists are not
  // consulted and the base class maps the DEVMODE to an option.
  if (settingsType == 0 || settingsType == 7) return GetMappedOptionFromDevmode(devmode, size, option);
  // Tries the records first and falls back to the base class mapping when none matches.
  auto fromDevmode = [&](const DEVMODEW* dm, DWORD dmSize) {
    if (const FormRecord* record = FindFormForDevmode(dm, dmSize)) {
      *option = record->OptionName.c_str();
      return S_OK;
    }
    return GetMappedOptionFromDevmode(dm, dmSize, option);
  };
  if (devmode != nullptr) return fromDevmode(devmode, size);
  // For these two types the stored name is not used until WriteOptions of this object has
  // succeeded once; up to then the DEVMODE decides.
  if (!m_selectionStored && (settingsType == 3 || settingsType == 4)) return fromDevmode(nullptr, 0);
  if (const FormRecord* record = FindSelectedForm(nullptr, 0)) {
    *option = record->OptionName.c_str();
    return S_OK;
  }
  return fromDevmode(nullptr, 0);
}

const FormRecord* CFeature_PaperSize::FindSelectedForm(const DEVMODEW* devmode, DWORD size) {
  std::u16string name;
  GetSelectedFormName(name, devmode, size);
  if (name.empty()) return nullptr;
  return FindFormByName(name, IsSelectedFormLocal());
}

// Leaves name empty on failure, which FindSelectedForm takes to mean that nothing is selected.
void CFeature_PaperSize::GetSelectedFormName(std::u16string& name, const DEVMODEW* devmode, DWORD size) {
  name.clear();
  const char* text = nullptr;
  if (m_manager == nullptr || m_manager->GetOptionFromDevmode(devmode, size, kSelectedFormName, &text) != S_OK ||
      text == nullptr) {
    return;
  }
  name = Utf8ToWide(text);
}

// Reads the type that StoreSelectedForm saved next to the name; a missing type counts as not
// local.
bool CFeature_PaperSize::IsSelectedFormLocal() {
  std::string type;
  return m_manager != nullptr && m_manager->GetCurrentOption(kSelectedFormType, type) == S_OK && type == "Local";
}

HRESULT CFeature_PaperSize::GetMappedOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  // The base class is named explicitly because an unqualified call would land in the override
  // above, which calls this method, and recurse without end.
  return CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
}

// ---- Storing.

HRESULT CFeature_PaperSize::WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve,
                                         const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                         DWORD* result) {
  if (pairs == nullptr || count == 0) return E_FAIL;
  // The pair of this feature, else the first.
  const PRINT_FEATURE_OPTION* pair = &pairs[0];
  for (DWORD i = 0; i < count; ++i) {
    if (Is(pairs[i].pszFeature, m_name)) {
      pair = &pairs[i];
      break;
    }
  }
  const FormRecord* found = FindFormByOption(pair->pszOption);
  if (found == nullptr) return E_FAIL;
  // A copy, because the calls below go through the manager and may cause a list to be rebuilt,
  // which would leave the pointer dangling.
  const FormRecord record = *found;

  StoreSelectedForm(record.FormName, record.FormType);

  HRESULT hr = E_FAIL;
  switch (record.FormType) {
    case kFormTypeFixed:
      // A fixed size is an ordinary model option, so the complete set of pairs goes to the base
      // class, not just the one picked above.
      hr = CFeature_PlugIn::WriteOptions(devmode, size, resolve, pairs, count, written, result);
      break;
    case kFormTypeCustom: {
      // The custom size is not part of the pair; it comes from the two custom page options. They
      // hold tenths of a millimetre, so 2100 becomes 210000 here, and text that is no number or a
      // value that overflows ends the write.
      const char* widthText = nullptr;
      const char* lengthText = nullptr;
      int32_t width = 0, length = 0;
      if (m_manager == nullptr ||
          m_manager->GetOptionFromDevmode(devmode, size, kCustomPageWidth, &widthText) != S_OK ||
          m_manager->GetOptionFromDevmode(devmode, size, kCustomPageLength, &lengthText) != S_OK ||
          !ParseSignedDecimal(widthText, width) || !ParseSignedDecimal(lengthText, length) ||
          !TimesHundred(width, width) || !TimesHundred(length, length)) {
        return E_FAIL;
      }
      hr = SetCustomSizeToDevmode(devmode, size, width, length, result);
      break;
    }
    case kFormTypeCommon:
      if (m_manager == nullptr) return E_FAIL;
      // A common form is known to the spooler, so its ID alone names the paper.
      hr = m_manager->SetOptionToDevmode(devmode, size, kDmPaperSize,
                                         IntToString(static_cast<int32_t>(record.FormID)).c_str());
      // Length and width marked as set would override the paper code, and a leftover form name
      // could contradict it, so their bits are cleared.
      UpdateDmFields(devmode, size, DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME, false);
      break;
    case kFormTypeLocal:
      // A local form has no spooler code of its own; the DEVMODE gets the shared user code
      // together with the actual size.
      hr = WriteUserSizeToDevmode(devmode, size, record.PaperDimension.width, record.PaperDimension.length, result);
      break;
    default:
      return E_FAIL;
  }
  // From now on ReadOptionFromDevmode may rely on the stored form name for settings types 3 and 4
  // as well.
  if (SUCCEEDED(hr)) m_selectionStored = true;
  return hr;
}

HRESULT CFeature_PaperSize::WriteOption(const char* option, DWORD* result) {
  // Wraps the option as a single pair under this feature's name; the null DEVMODE is passed on
  // with size 0.
  const PRINT_FEATURE_OPTION pair{m_name, option};
  DWORD written = 0;
  return WriteOptions(nullptr, 0, FALSE, &pair, 1, &written, result);
}

HRESULT CFeature_PaperSize::StoreSelectedForm(const std::u16string& name, uint32_t formType) {
  if (m_manager == nullptr) return E_FAIL;
  const HRESULT hr = m_manager->SetCurrentOptionW(kSelectedFormName, name);
  if (hr != S_OK) return hr;
  const char* typeName = FormTypeName(formType);
  if (typeName == nullptr) return hr;
  return m_manager->SetCurrentOption(kSelectedFormType, typeName);
}

// Reads the field mask, changes only the given bits and writes it back, so other fields keep their
// state. Setting the bits 2, 4 and 8 in a mask of 1 gives 15; clearing 65536 in 65550 gives 14.
HRESULT CFeature_PaperSize::UpdateDmFields(DEVMODEW* devmode, DWORD size, DWORD bits, bool set) {
  CDeviceModel* model = Model(kModelPublicDevmode);
  if (model == nullptr) return E_FAIL;
  const char* text = nullptr;
  int32_t fields = 0;
  if (model->GetOptionFromDevmode(devmode, size, kDmFields, &text) != S_OK || !ParseSignedDecimal(text, fields)) {
    return E_FAIL;
  }
  // The mask travels as signed decimal text but is changed as unsigned; the casts carry the top
  // bit through, which appears as a negative number in the text.
  DWORD value = static_cast<DWORD>(fields);
  value = set ? (value | bits) : (value & ~bits);
  const std::string updated = IntToString(static_cast<int32_t>(value));
  const PRINT_FEATURE_OPTION pair{kDmFields, updated.c_str()};
  DWORD written = 0, result = 0;
  return model->SetOptions(devmode, size, FALSE, &pair, 1, &written, &result) == S_OK ? S_OK : E_FAIL;
}

HRESULT CFeature_PaperSize::WriteUserSizeToDevmode(DEVMODEW* devmode, DWORD size, int32_t width, int32_t length,
                                                   DWORD* /*reserved*/) {
  CDeviceModel* model = Model(kModelPublicDevmode);
  if (model == nullptr) return E_FAIL;
  // A failure is noted but does not stop the sequence; the remaining fields and mask bits are
  // still attempted.
  bool ok = true;
  // The pairs below hold bare pointers into these strings, so they have to be named variables that
  // outlive the loop.
  const std::string code = IntToString(static_cast<int32_t>(GetUserPaperCode()));
  // Back to tenths of a millimetre, with the remainder dropped: 210000 becomes "2100".
  const std::string lengthText = IntToString(length / 100);
  const std::string widthText = IntToString(width / 100);
  for (const PRINT_FEATURE_OPTION& pair : {PRINT_FEATURE_OPTION{kDmPaperSize, code.c_str()},
                                           PRINT_FEATURE_OPTION{kDmPaperLength, lengthText.c_str()},
                                           PRINT_FEATURE_OPTION{kDmPaperWidth, widthText.c_str()}}) {
    DWORD written = 0, result = 0;
    if (model->SetOptions(devmode, size, FALSE, &pair, 1, &written, &result) != S_OK) ok = false;
  }
  // Writing the values is not enough; a DEVMODE field counts only when its bit is set, and
  // MatchesDevmode rejects one without the paper size bit.
  if (UpdateDmFields(devmode, size, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, true) != S_OK) ok = false;
  // The form name bit is cleared so that an earlier form's name does not compete with the size
  // just written.
  if (UpdateDmFields(devmode, size, DM_FORMNAME, false) != S_OK) ok = false;
  // A size the DEVMODE could not take is reported, not stored as chosen.
  return ok ? S_OK : E_FAIL;
}

// This is the ID that marks local forms in FindFormByName. Since such forms share it,
// MatchesDevmode has to compare dimensions for this code.
DWORD CFeature_PaperSize::GetUserPaperCode() { return kUserFormId; }

// ---- Description and spooler forms.

DWORD CFeature_PaperSize::GetOptionDmPaperCode(const char* option) {
  // Zero stands for no code, whether the option is null, has no such attribute or its value is not
  // a number.
  if (m_manager == nullptr || option == nullptr) return 0;
  std::vector<std::string> values;
  if (m_manager->GetOptionAttribute(kPaperSizeFeature, option, "*dmPaperSize:", values) != S_OK || values.empty()) {
    return 0;
  }
  uint32_t code = 0;
  return ParseUnsignedDecimal(values.front().c_str(), code) ? code : 0;
}

DWORD CFeature_PaperSize::FindSpoolerFormIndex(const char* option, const FORM_INFO_1W* forms, DWORD count) {
  const DWORD code = GetOptionDmPaperCode(option);
  // Codes count from 1 and positions from 0. The result is not checked against count here, so the
  // caller must do that before using it as an index.
  if (code != 0) return code - 1;
  std::u16string name;
  if (forms == nullptr || !GetOptionFormName(option, name)) return count;
  for (DWORD i = kFirstAddedFormPosition; i < count; ++i) {
    if (EqualsIgnoringAsciiCase(forms[i].pName, name)) return i;
  }
  // The predefined forms are searched only after the added ones; the second condition covers a
  // spooler list shorter than that range.
  for (DWORD i = 0; i < kFirstAddedFormPosition && i < count; ++i) {
    if (EqualsIgnoringAsciiCase(forms[i].pName, name)) return i;
  }
  return count;
}

// Copies edge by edge by name, so it does not depend on both structures ordering their members
// alike. The values are not converted.
FormArea CFeature_PaperSize::ToFormImageableArea(const RECTL& rect) {
  FormArea area;
  area.left = rect.left;
  area.bottom = rect.bottom;
  area.right = rect.right;
  area.top = rect.top;
  return area;
}

bool CFeature_PaperSize::IsOversizedPaperHidden() {
  std::string option;
  // Only an explicit "Off" hides oversized paper; a setting that cannot be read leaves it visible.
  return m_manager != nullptr && m_manager->GetCurrentOption("DisplayOversizedPaper", option) == S_OK &&
         option == "Off";
}

// ---- Conversions.

int32_t CFeature_PaperSize::MicrometresToPoints(int32_t value, int32_t divisor, bool round) {
  if (divisor == 0) return 0;
  // With a divisor of 1000 this turns micrometres into tenths of a millimetre, 254 to the inch.
  // Widening first keeps the multiplication from overflowing.
  const int64_t v = static_cast<int64_t>(value) * 10 / divisor;
  // Works in tenths of a point so that adding 5 rounds to the nearest: 297000 gives 2970, then
  // 8418, and so 842, or 841 without rounding. Using the magnitude and restoring the sign later
  // makes negative values round the same way.
  const int64_t magnitude = ((v < 0 ? -v : v) * 720 / 254 + (round ? 5 : 0)) / 10;
  return Clamp32(v < 0 ? -magnitude : magnitude);
}

int32_t CFeature_PaperSize::PointsToMicrometres(int32_t value, int32_t multiplier, bool round) {
  const int64_t v = value;
  // The reverse passes through whole tenths of a millimetre, so a round trip is not exact: 595
  // points give 2099, and with a multiplier of 1000 the result is 209900, although 210000
  // micrometres convert to 595 points.
  const int64_t magnitude = ((v < 0 ? -v : v) * 2540 / 72 + (round ? 5 : 0)) / 10;
  return Clamp32((v < 0 ? -magnitude : magnitude) * multiplier / 10);
}

// ---- DEVMODE readers.

DWORD CFeature_PaperSize::GetDevmodePaperCode(const DEVMODEW* devmode, DWORD size) {
  CDeviceModel* model = Model(kModelPublicDevmode);
  const char* text = nullptr;
  int32_t code = 0;
  if (model == nullptr || model->GetOptionFromDevmode(devmode, size, kDmPaperSize, &text) != S_OK ||
      !ParseSignedDecimal(text, code)) {
    return 0;
  }
  return static_cast<DWORD>(code);
}

namespace {

HRESULT ReadPublicNumber(CDeviceModel* model, const DEVMODEW* devmode, DWORD size, const char* field,
                         int32_t& value) {
  const char* text = nullptr;
  if (model == nullptr || model->GetOptionFromDevmode(devmode, size, field, &text) != S_OK ||
      !ParseSignedDecimal(text, value)) {
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace

// Returned in the DEVMODE's own tenths of a millimetre; callers either scale it up or divide the
// record's size down before comparing.
HRESULT CFeature_PaperSize::GetDevmodePaperLength(const DEVMODEW* devmode, DWORD size, int32_t& length) {
  return ReadPublicNumber(Model(kModelPublicDevmode), devmode, size, kDmPaperLength, length);
}

HRESULT CFeature_PaperSize::GetDevmodePaperWidth(const DEVMODEW* devmode, DWORD size, int32_t& width) {
  return ReadPublicNumber(Model(kModelPublicDevmode), devmode, size, kDmPaperWidth, width);
}

HRESULT CFeature_PaperSize::GetDevmodeFormName(std::u16string& name) {
  name.clear();
  CDeviceModel* model = Model(kModelPublicDevmode);
  const char* text = nullptr;
  if (model == nullptr || model->GetOptionFromDevmode(nullptr, 0, kDmFormName, &text) != S_OK || text == nullptr) {
    return E_FAIL;
  }
  // The model hands the field's units out as single bytes; widen them back.
  for (const char* p = text; *p != '\0' && name.size() < kMaxFormNameLength; ++p) {
    // The step through unsigned char prevents sign extension: where char is signed, the byte 0xE4
    // would otherwise become 0xFFE4.
    name.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
  }
  return S_OK;
}

// ---- The custom size.

bool CFeature_PaperSize::UpdateCustomSize() { return ReadCustomSize() && ComputeCustomImageableArea(); }

bool CFeature_PaperSize::ReadCustomSize() {
  int32_t width = 0, length = 0;
  // While the manager reports its init mode, the size comes from the custom page options;
  // otherwise it comes from the current DEVMODE.
  const bool userInterface = m_manager != nullptr && m_manager->GetInitMode();
  const bool ok = userInterface ? GetCustomSizeFeatures(width, length) : GetDevmodeCustomSize(width, length);
  // Replaced only after a complete read, so a failure leaves the previous size in place.
  if (ok) m_customSize = {width, length};
  return ok;
}

bool CFeature_PaperSize::GetCustomSizeFeatures(int32_t& width, int32_t& length) {
  if (m_manager == nullptr) return false;
  int32_t w = 0, l = 0;
  if (m_manager->GetCurrentOptionInt(kCustomPageWidth, w) != S_OK ||
      m_manager->GetCurrentOptionInt(kCustomPageLength, l) != S_OK) {
    return false;
  }
  // The width may already be written when the length overflows, so on false neither output may be
  // used.
  return TimesHundred(w, width) && TimesHundred(l, length);
}

bool CFeature_PaperSize::GetDevmodeCustomSize(int32_t& width, int32_t& length) {
  int32_t w = 0, l = 0;
  if (GetDevmodePaperLength(nullptr, 0, l) != S_OK || GetDevmodePaperWidth(nullptr, 0, w) != S_OK) return false;
  return TimesHundred(w, width) && TimesHundred(l, length);
}

bool CFeature_PaperSize::ComputeDatabaseFormImageableArea(FormRecord& /*record*/) { return true; }
bool CFeature_PaperSize::ComputeModelFormImageableArea(FormRecord& /*record*/) { return true; }
bool CFeature_PaperSize::ApplyMarginsSetting(FormRecord& /*record*/) { return true; }
bool CFeature_PaperSize::ApplyUserMargins(FormRecord& /*record*/) { return true; }

}  // namespace Kppf
