/*
 * Keeps lists of paper forms from two places, the spooler's forms database and the current user's
 * registry, behind one process-wide CForm. The first Bind with a manager creates and loads one
 * store for each place; before that, adding, changing, deleting and finding forms returns false. A
 * record's FormType picks the store, which writes to its own place and then rereads it, so the
 * lists follow what was really stored. The CForm methods that use the stores hold g_formsLock and
 * call each other while holding it, so one thread must be able to take it repeatedly.
 */
#include "framework/model/forms_database.h"

#include <cstring>

#include "framework/model/description_cache.h"
#include "framework/model/description_resources.h"
#include "framework/model/device_description_plugin.h"
#include "framework/model/device_model_mgr.h"
#include "framework/model/paper_size_text.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/critical_section2.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

// Made when the module loads. The process-wide CForm is made later, so it is
// destroyed first at exit and can still take the lock.
CCriticalSection2 g_formsLock;
// Created and dropped under g_formsLock. Callers get a raw pointer to it, which is valid only
// until ReleaseInstance.
std::unique_ptr<CForm> g_instance;

// Each per-user form is a subkey of CustomForms that holds its width and length as two DWORD
// values in micrometres.
constexpr char16_t kCustomFormsKey[] = u"CustomForms";
constexpr char16_t kFormWidth[] = u"FormWidth";
constexpr char16_t kFormLength[] = u"FormLength";

// The probe form of the database access level.
constexpr char16_t kProbeFormName[] = u"FormForTryDBAccess";
// In micrometres: the probe starts at 210 by 297 mm and is changed to 212 by 299 mm, so the update
// has a real difference to write.
constexpr int32_t kProbeWidth = 210000, kProbeLength = 297000;
constexpr int32_t kProbeChangedWidth = 212000, kProbeChangedLength = 299000;

// Folds A to Z only; an accented letter, for example, is returned as it is.
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EqualAsciiNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// A null name pointer becomes the empty text, since building a string from null is undefined
// behaviour.
std::u16string NameOf(const FORM_INFO_1W& form) { return form.pName ? std::u16string(form.pName) : std::u16string(); }

// The record's fields in the spooler's form layout; `name` must outlive it.
FORM_INFO_1W ToFormInfo(const FormRecord& record, std::u16string& name) {
  // The text is copied before its pointer is taken, because the assignment can move the string's
  // storage.
  name = record.FormName;
  FORM_INFO_1W info{};
  info.Flags = record.FormFlags;
  info.pName = name.data();
  info.Size.cx = record.PaperDimension.width;
  info.Size.cy = record.PaperDimension.length;
  info.ImageableArea.left = record.ImageableArea.left;
  info.ImageableArea.top = record.ImageableArea.top;
  info.ImageableArea.right = record.ImageableArea.right;
  info.ImageableArea.bottom = record.ImageableArea.bottom;
  return info;
}

// Gives 0 for a null manager, an unreadable attribute or a text that is not a number. With 0 as
// its limit a store offers no form, since even an empty list has reached it.
DWORD GlobalDecimal(IDeviceModelMgr* mgr, const char* keyword) {
  std::string text;
  uint32_t value = 0;
  if (!mgr || mgr->GetGlobalAttribute(keyword, text) != S_OK || !ParseUnsignedDecimal(text.c_str(), value)) return 0;
  return value;
}

}  // namespace

CCriticalSection2& FormsLock() { return g_formsLock; }

// ---------------------------------------------------------------------------
// CFormDBAccess

bool CFormDBAccess::AddForm(const FORM_INFO_1W& form) {
  // The spooler function takes a writable pointer, hence the copy. It is shallow: pName still
  // points to the caller's text, which has to live until the call returns.
  FORM_INFO_1W copy = form;
  return AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&copy)) != FALSE;
}

bool CFormDBAccess::DeleteForm(const std::u16string& formName) {
  std::u16string name = formName;
  return DeleteFormW(printer_, name.data()) != FALSE;
}

bool CFormDBAccess::EnumForms(BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
  // Called with no buffer and size 0, this fails but reports the bytes needed, which
  // EnumerateSpoolerForms relies on.
  return EnumFormsW(printer_, 1, buffer, size, needed, returned) != FALSE;
}

bool CFormDBAccess::SetForm(const std::u16string& formName, const FORM_INFO_1W& form) {
  std::u16string name = formName;
  FORM_INFO_1W copy = form;
  return SetFormW(printer_, name.data(), 1, reinterpret_cast<LPBYTE>(&copy)) != FALSE;
}

bool CFormDBAccess::GetForm(const std::u16string& formName, BYTE* buffer, DWORD size, DWORD* needed) {
  std::u16string name = formName;
  return GetFormW(printer_, name.data(), 1, buffer, size, needed) != FALSE;
}

// ---------------------------------------------------------------------------
// CAbstractForm

CAbstractForm::CAbstractForm(DWORD kind, DWORD maxCount, std::u16string decimalComma, HANDLE printer)
    : printer_(printer), decimalComma_(std::move(decimalComma)), kind_(kind), maxCount_(maxCount) {}

CAbstractForm::~CAbstractForm() = default;

// The first exact match wins; without one, out is left as it was.
bool CAbstractForm::FindByName(const std::u16string& formName, FormRecord& out) {
  for (const FormRecord& r : records_) {
    if (r.FormName == formName) {
      out = r;
      return true;
    }
  }
  return false;
}

bool CAbstractForm::FindByOptionName(const std::string& optionName, FormRecord& out) {
  for (const FormRecord& r : records_) {
    if (r.OptionName == optionName) {
      out = r;
      return true;
    }
  }
  return false;
}

bool CAbstractForm::AppendRecords(std::vector<FormRecord>& out, bool other) {
  // Going through GetRecords lets the shared store hand out its second list. The records are added
  // behind what out already holds.
  const std::vector<FormRecord>& list = GetRecords(other);
  out.insert(out.end(), list.begin(), list.end());
  return true;
}

// Routes records to stores, so a store's kind must have the same value as the FormType of its
// records. Fixed and custom-size records match neither store.
bool CAbstractForm::HandlesType(const FormRecord& record) { return record.FormType == kind_; }

void CAbstractForm::SetPrinter(HANDLE printer) { printer_ = printer; }

void CAbstractForm::SetDecimalComma(const std::u16string& text) { decimalComma_ = text; }

const std::vector<FormRecord>& CAbstractForm::GetRecords(bool) { return records_; }

// Replaces the list in memory only; the next successful Reload overwrites it.
void CAbstractForm::SetRecords(const std::vector<FormRecord>& records) { records_ = records; }

DWORD CAbstractForm::GetMaxCount() { return maxCount_; }

const std::u16string& CAbstractForm::GetDecimalComma() { return decimalComma_; }

// ---------------------------------------------------------------------------
// CFormCommon

CFormCommon::CFormCommon(DWORD maxCount, std::u16string decimalComma, HANDLE printer)
    : CAbstractForm(kFormKindCommon, maxCount, std::move(decimalComma), printer),
      dbAccess_(std::make_unique<CFormDBAccess>(printer)) {
  CDeviceDescription_PlugIn* description = CDXDSingleton::Instance().GetDescription(printer);
  std::unique_ptr<CResourceHandler> handler;
  // The handler exists only if a description was found, so the handler test in the loop also
  // covers a null description.
  if (description) handler = std::make_unique<CResourceHandler>(description->GetBaseDirectory());
  for (int i = 0; i < kPrinterFormNameCount; ++i) {
    std::u16string name;
    if (!handler || !LoadDefaultString(*handler, description, kPrinterFormNameFirstId + static_cast<UINT>(i), name))
      name.clear();
    // An entry is added even when its text could not be loaded, so entry i still belongs to
    // resource kPrinterFormNameFirstId + i.
    printerFormNames_.push_back(std::move(name));
  }
}

CFormCommon::~CFormCommon() = default;

// Compares exactly, case included. The answer decides whether Reload offers a FORM_PRINTER form
// and whether CanModify lets it be changed.
bool CFormCommon::IsPrinterFormName(const std::u16string& name) const {
  for (const std::u16string& n : printerFormNames_)
    if (n == name) return true;
  return false;
}

// Asks for the size first, then reads. If the forms outgrow the buffer between the two calls, the
// second call fails and so does this method. The record check multiplies in 64 bits, since a
// 32-bit product could wrap and pass.
bool CFormCommon::EnumerateSpoolerForms(std::vector<BYTE>& buffer, DWORD& count) {
  DWORD needed = 0, returned = 0;
  dbAccess_->EnumForms(nullptr, 0, &needed, &returned);
  if (needed == 0) return false;
  buffer.assign(needed, 0);  // new[] storage: aligned for the records
  returned = 0;
  if (!dbAccess_->EnumForms(buffer.data(), needed, &needed, &returned)) return false;
  // Never more records than the buffer holds.
  if (static_cast<uint64_t>(returned) * sizeof(FORM_INFO_1W) > needed) return false;
  count = returned;
  return true;
}

// Builds both lists aside and moves them in at the end, so a failed enumeration leaves the old
// lists in place.
bool CFormCommon::Reload() {
  std::vector<BYTE> buffer;
  DWORD count = 0;
  if (!EnumerateSpoolerForms(buffer, count)) return false;
  std::vector<FormRecord> offered, other;
  // The names are pointers into buffer, so it must stay alive and unchanged while the records are
  // read.
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  for (DWORD j = 0; j < count; ++j) {
    const FORM_INFO_1W& form = forms[j];
    FormRecord r;
    // The position counts all spooler forms, offered or not, so offered forms can have gaps: if
    // two built-in forms come first and a user form third, that one gets ID 3 and option name
    // KPC_3.
    r.FormID = j + 1;
    r.PaperDimension = {form.Size.cx, form.Size.cy};
    r.ImageableArea = {form.ImageableArea.left, form.ImageableArea.bottom, form.ImageableArea.right,
                       form.ImageableArea.top};
    r.FormType = kFormTypeCommon;
    r.OptionName = MakeOptionName(r.FormID);
    r.FormName = NameOf(form);
    r.FormFlags = form.Flags;
    r.DisplayText = FormatPaperSizeText(printer_, r.FormName, decimalComma_, static_cast<DWORD>(form.Size.cx),
                                        static_cast<DWORD>(form.Size.cy));
    // Forms that are not offered go to the other list instead of being dropped. With maxCount_ 2
    // and three forms that qualify, the third ends up there.
    bool offer = offered.size() < maxCount_ && form.Flags != FORM_BUILTIN;
    if (offer && form.Flags == FORM_PRINTER) offer = IsPrinterFormName(r.FormName);
    // User forms whose name starts with a backslash are not offered. The flags are compared for
    // equality because FORM_USER is 0, which no bit test could find.
    if (offer && form.Flags == FORM_USER) offer = r.FormName.empty() || r.FormName[0] != u'\\';
    (offer ? offered : other).push_back(std::move(r));
  }
  records_ = std::move(offered);
  otherRecords_ = std::move(other);
  return true;
}

// Asks the spooler afresh instead of the loaded lists, and ignores the case of ASCII letters.
// flags is written only on a match; a failed enumeration also reads as not found.
bool CFormCommon::Exists(const std::u16string& formName, DWORD kind, DWORD& flags) {
  if (kind != kFormKindCommon) return false;
  std::vector<BYTE> buffer;
  DWORD count = 0;
  if (!EnumerateSpoolerForms(buffer, count)) return false;
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  for (DWORD j = 0; j < count; ++j) {
    if (EqualAsciiNoCase(NameOf(forms[j]), formName)) {
      flags = forms[j].Flags;
      return true;
    }
  }
  return false;
}

// True means that the spooler took the form. If the Reload after it fails, the lists keep their
// former content and the result is still true.
bool CFormCommon::Add(const FormRecord& record) {
  std::u16string name;
  if (!dbAccess_->AddForm(ToFormInfo(record, name))) return false;
  Reload();
  return true;
}

// The record's own name selects the form, so a record with a new name cannot rename an existing
// one.
bool CFormCommon::Update(const FormRecord& record) {
  std::u16string name;
  if (!dbAccess_->SetForm(record.FormName, ToFormInfo(record, name))) return false;
  Reload();
  return true;
}

bool CFormCommon::Delete(const FormRecord& record) {
  if (!dbAccess_->DeleteForm(record.FormName)) return false;
  Reload();
  return true;
}

// Needs the full access level first. Then user forms may be changed, printer forms only under one
// of the loaded names, and forms with other flags not at all.
bool CFormCommon::CanModify(const FormRecord& record, DWORD accessLevel) {
  if (accessLevel != kFormAccessAddAndChange) return false;
  switch (record.FormFlags) {
    case FORM_USER: return true;
    case FORM_PRINTER: return IsPrinterFormName(record.FormName);
    default: return false;
  }
}

// The handle is kept twice, here for the display texts and in dbAccess_ for the spooler calls;
// both must change together.
void CFormCommon::SetPrinter(HANDLE printer) {
  CAbstractForm::SetPrinter(printer);
  dbAccess_->SetPrinter(printer);
}

// Takes ownership. Null is ignored because the other methods use dbAccess_ without a check.
void CFormCommon::SetDBAccess(std::unique_ptr<CFormDBAccess> access) {
  if (!access) return;
  dbAccess_ = std::move(access);
  dbAccess_->SetPrinter(printer_);
}

const std::vector<FormRecord>& CFormCommon::GetRecords(bool other) { return other ? otherRecords_ : records_; }

// The prefix differs from the per-user store's KPL_, so names made by the two stores cannot
// collide.
std::string CFormCommon::MakeOptionName(DWORD number) { return "KPC_" + std::to_string(number); }

// ---------------------------------------------------------------------------
// CFormLocal

CFormLocal::CFormLocal(DWORD maxCount, std::u16string decimalComma, HANDLE printer)
    : CAbstractForm(kFormKindLocal, maxCount, std::move(decimalComma), printer),
      keyPath_(DriverRegistryRootFor(printer) + u"\\" + kCustomFormsKey),
      regAccess_(std::make_unique<CCurrentUserRegAccess>(keyPath_)) {}

CFormLocal::~CFormLocal() = default;

// The old list is cleared only after the keys could be listed, so a failed listing leaves it
// intact.
bool CFormLocal::Reload() {
  std::vector<std::u16string> keys;
  if (!regAccess_->EnumKeys(keys)) return false;
  records_.clear();
  for (const std::u16string& key : keys) {
    if (records_.size() >= maxCount_) break;
    const std::u16string path = keyPath_ + u"\\" + key;
    DWORD length = 0, width = 0;
    if (!GetCurrentUserDword(path, kFormLength, length) || !GetCurrentUserDword(path, kFormWidth, width)) break;
    FormRecord r;
    r.FormID = kUserFormId;
    r.PaperDimension = {static_cast<int32_t>(width), static_cast<int32_t>(length)};
    // The whole sheet is printable: 210000 wide and 297000 long gives left 0, bottom 297000, right
    // 210000, top 0.
    r.ImageableArea = {0, static_cast<int32_t>(length), static_cast<int32_t>(width), 0};
    r.FormType = kFormTypeLocal;
    // Numbered by place in the list, not by a stored ID. If the first of KPL_1 to KPL_3 is deleted
    // and the keys keep their order, the others become KPL_1 and KPL_2.
    r.OptionName = MakeOptionName(static_cast<DWORD>(records_.size() + 1));
    // Add and Delete build the subkey name with WideToHex4, so the two conversions must stay
    // inverse.
    r.FormName = Hex4ToWide(key);
    r.FormFlags = 0;
    r.DisplayText = FormatPaperSizeText(printer_, r.FormName, decimalComma_, width, length);
    records_.push_back(std::move(r));
  }
  return true;
}

bool CFormLocal::Add(const FormRecord& record) {
  // An empty name would put the values on the CustomForms key itself.
  if (record.FormName.empty()) return false;
  const std::u16string path = keyPath_ + u"\\" + WideToHex4(record.FormName);
  if (!SetCurrentUserDword(path, kFormLength, static_cast<DWORD>(record.PaperDimension.length)) ||
      !SetCurrentUserDword(path, kFormWidth, static_cast<DWORD>(record.PaperDimension.width))) {
    return false;
  }
  Reload();
  return true;
}

// The form name is the key, so an existing form gets the new size and a missing one is created.
bool CFormLocal::Update(const FormRecord& record) { return Add(record); }

bool CFormLocal::Delete(const FormRecord& record) {
  if (record.FormName.empty()) return false;
  if (!regAccess_->DeleteKey(WideToHex4(record.FormName))) return false;
  Reload();
  return true;
}

// Searches the loaded list with exact case, unlike the shared store, which asks the spooler.
bool CFormLocal::Exists(const std::u16string& formName, DWORD kind, DWORD& flags) {
  if (kind != kFormKindLocal) return false;
  for (const FormRecord& r : records_) {
    if (r.FormName == formName) {
      flags = 0;
      return true;
    }
  }
  return false;
}

bool CFormLocal::CanModify(const FormRecord&, DWORD) { return true; }

std::string CFormLocal::MakeOptionName(DWORD number) { return "KPL_" + std::to_string(number); }

// ---------------------------------------------------------------------------
// CForm

CForm::CForm() = default;

CForm::~CForm() {
  CCriticalSection2::Lock lock(g_formsLock);
  stores_.clear();
}

// Binds on each call, so the printer and decimal comma are those of the latest manager. A null
// manager changes nothing, and the instance is still returned.
CForm* CForm::GetInstance(IDeviceModelMgr* mgr) {
  CCriticalSection2::Lock lock(g_formsLock);
  if (!g_instance) g_instance = std::make_unique<CForm>();
  g_instance->Bind(mgr);
  return g_instance.get();
}

// The destructor takes the lock again on this thread. Pointers from earlier GetInstance calls
// dangle afterwards.
void CForm::ReleaseInstance() {
  CCriticalSection2::Lock lock(g_formsLock);
  g_instance.reset();
}

// Callers must hold g_formsLock and handle null, which comes back for a type without a store and
// before the first Bind.
CAbstractForm* CForm::StoreFor(const FormRecord& record) {
  for (auto& store : stores_)
    if (store->HandlesType(record)) return store.get();
  return nullptr;
}

bool CForm::AddForm(const FormRecord& record) {
  CCriticalSection2::Lock lock(g_formsLock);
  CAbstractForm* store = StoreFor(record);
  return store && store->Add(record);
}

bool CForm::UpdateForm(const FormRecord& record) {
  CCriticalSection2::Lock lock(g_formsLock);
  CAbstractForm* store = StoreFor(record);
  return store && store->Update(record);
}

bool CForm::DeleteForm(const FormRecord& record) {
  CCriticalSection2::Lock lock(g_formsLock);
  CAbstractForm* store = StoreFor(record);
  return store && store->Delete(record);
}

// A store that fails to load keeps its old list and does not stop the other; the result is true
// all the same.
bool CForm::ReloadAll() {
  CCriticalSection2::Lock lock(g_formsLock);
  for (auto& store : stores_) store->Reload();
  return true;
}

bool CForm::FindFormByName(const std::u16string& formName, DWORD kind, FormRecord& out) {
  CCriticalSection2::Lock lock(g_formsLock);
  // StoreFor looks only at FormType, so out serves as the lookup key, and its type changes even
  // when nothing is found.
  out.FormType = kind;
  CAbstractForm* store = StoreFor(out);
  return store && store->FindByName(formName, out);
}

bool CForm::FindFormByOptionName(const std::string& optionName, FormRecord& out) {
  CCriticalSection2::Lock lock(g_formsLock);
  for (auto& store : stores_)
    if (store->FindByOptionName(optionName, out)) return true;
  return false;
}

// Adds to out without clearing it, shared forms before per-user ones. The flag other concerns the
// shared store only and picks the forms that are not offered.
bool CForm::GetForms(std::vector<FormRecord>& out, DWORD which, bool other) {
  CCriticalSection2::Lock lock(g_formsLock);
  for (auto& store : stores_) {
    if ((which & kFormsCommon) && store->GetKind() == kFormKindCommon) store->AppendRecords(out, other);
  }
  for (auto& store : stores_) {
    if ((which & kFormsLocal) && store->GetKind() == kFormKindLocal) store->AppendRecords(out, false);
  }
  return true;
}

// Unlike GetForms, this clears the list first and puts per-user forms ahead of shared ones.
bool CForm::EnumForms(std::vector<FormListEntry>& list, DWORD flags, DWORD) {
  CCriticalSection2::Lock lock(g_formsLock);
  list.clear();
  auto append = [&](DWORD storeKind, int32_t entryKind) {
    for (auto& store : stores_) {
      if (store->GetKind() != storeKind) continue;
      for (const FormRecord& r : store->GetRecords(false)) {
        list.push_back({r.PaperDimension.width, r.PaperDimension.length, entryKind, WideToUtf8(r.FormName),
                        r.FormName});
      }
    }
  };
  if (flags & kFormListPerUser) append(kFormKindLocal, kFormListKindPerUser);
  if (flags & kFormListShared) append(kFormKindCommon, kFormListKindShared);
  return true;
}

bool CForm::FormExists(const std::u16string& formName, DWORD kind, DWORD& flags) {
  CCriticalSection2::Lock lock(g_formsLock);
  for (auto& store : stores_)
    if (store->Exists(formName, kind, flags)) return true;
  return false;
}

bool CForm::CanModifyForm(const FormRecord& record, DWORD accessLevel) {
  CCriticalSection2::Lock lock(g_formsLock);
  CAbstractForm* store = StoreFor(record);
  return store && store->CanModify(record, accessLevel);
}

DWORD CForm::GetDatabaseAccessLevel() {
  CCriticalSection2::Lock lock(g_formsLock);
  // Probing writes to the spooler, so the answer is kept for later calls.
  if (accessLevel_ != kFormAccessNotProbed) return accessLevel_;
  // A name that no shared form has yet: the counters are appended one after
  // the other ("...", "...0", "...01", ...).
  std::u16string name = kProbeFormName;
  DWORD flags = 0;
  for (unsigned counter = 0; FormExists(name, kFormKindCommon, flags); ++counter)
    name += Utf8ToWide(std::to_string(counter));
  FormRecord probe;
  probe.FormName = name;
  probe.PaperDimension = {kProbeWidth, kProbeLength};
  probe.ImageableArea = {0, kProbeLength, kProbeWidth, 0};
  probe.FormType = kFormTypeCommon;
  probe.FormFlags = FORM_USER;
  if (!AddForm(probe)) {
    accessLevel_ = kFormAccessNone;
    return accessLevel_;
  }
  // Only the sheet grows; the printable area of 210000 by 297000 still fits inside it.
  probe.PaperDimension = {kProbeChangedWidth, kProbeChangedLength};
  accessLevel_ = UpdateForm(probe) ? kFormAccessAddAndChange : kFormAccessAddOnly;
  // Deletion goes by name, so it addresses the probe whether or not the size change succeeded.
  DeleteForm(probe);
  return accessLevel_;
}

DWORD CForm::CountLocalForms() {
  std::vector<FormRecord> list;
  GetForms(list, kFormsLocal, false);
  return static_cast<DWORD>(list.size());
}

// Counts offered forms only; built-in ones are in the other list.
DWORD CForm::CountCommonForms() {
  std::vector<FormRecord> list;
  GetForms(list, kFormsCommon, false);
  return static_cast<DWORD>(list.size());
}

// Reads the same keyword as Bind, but from the data manager. 0 stands for a null manager, an
// unreadable attribute and a text that is not a number.
DWORD CForm::GetMaxLocalForms(IDataMgr* dataMgr) {
  std::string text;
  uint32_t value = 0;
  if (!dataMgr || dataMgr->GetGlobalAttribute("*MaxLocalForm:", text) != S_OK ||
      !ParseUnsignedDecimal(text.c_str(), value))
    return 0;
  return value;
}

DWORD CForm::GetMaxCommonForms(IDataMgr* dataMgr) {
  std::string text;
  uint32_t value = 0;
  if (!dataMgr || dataMgr->GetGlobalAttribute("*MaxCommonForm:", text) != S_OK ||
      !ParseUnsignedDecimal(text.c_str(), value))
    return 0;
  return value;
}

// The stores keep the limits they were created with. Later calls pass on only the printer and the
// decimal comma and reload nothing, so the lists and display texts follow at the next Reload.
bool CForm::Bind(IDeviceModelMgr* mgr) {
  if (!mgr) return false;
  CCriticalSection2::Lock lock(g_formsLock);
  std::u16string decimalComma;
  if (mgr->GetCurrentOptionW("DecimalComma", decimalComma) != S_OK) decimalComma.clear();
  const HANDLE printer = mgr->GetPrinter();
  if (stores_.empty()) {
    stores_.push_back(std::make_unique<CFormCommon>(GlobalDecimal(mgr, "*MaxCommonForm:"), decimalComma, printer));
    stores_.push_back(std::make_unique<CFormLocal>(GlobalDecimal(mgr, "*MaxLocalForm:"), decimalComma, printer));
    ReloadAll();
    return true;
  }
  for (auto& store : stores_) {
    store->SetPrinter(printer);
    store->SetDecimalComma(decimalComma);
  }
  return true;
}

}  // namespace Kppf
