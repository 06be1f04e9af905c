// The forms database: user-defined paper forms of two kinds, each handed out
// as a FormRecord.
//  - shared forms: the print spooler's forms database, visible to every user
//    of the printer's server (CFormCommon over CFormDBAccess); option names
//    "KPC_<FormID>";
//  - per-user custom forms in the current user's registry (CFormLocal),
//      HKCU\<driver registry root>\CustomForms\<WideToHex4(form name)>
//    with REG_DWORD "FormWidth" and "FormLength" in micrometres; option names
//    "KPL_<n>", n counting 1, 2, ... in load order. The key is per user and
//    per driver, not per printer.
// CForm is the one process-wide object over both stores. Every access goes
// through it under the forms lock; records handed out are copies. Failures
// give false and report nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "framework/model/form_record.h"

namespace Kppf {

class IDataMgr;
class IDeviceModelMgr;
class CCriticalSection2;
class CCurrentUserRegAccess;

// The store kinds (CAbstractForm's kind, CForm's `kind` arguments).
enum : DWORD {
  kFormKindCommon = 1,
  kFormKindLocal = 2,
};

// CForm::GetForms `which` bits.
enum : DWORD {
  kFormsLocal = 0x1,
  kFormsCommon = 0x2,
};

// Levels of CForm::GetDatabaseAccessLevel: what the current user may do with
// the spooler's forms database.
enum : DWORD {
  kFormAccessNotProbed = 0,
  kFormAccessNone = 1,
  kFormAccessAddOnly = 2,
  kFormAccessAddAndChange = 3,
};

// Printer forms (FORM_PRINTER) are offered as shared forms only when their
// names are among the strings kPrinterFormNameFirstId and the 19 after it.
inline constexpr UINT kPrinterFormNameFirstId = 20110;
inline constexpr int kPrinterFormNameCount = 20;

// CForm::EnumForms `flags` bits and the kinds of its entries. Beware: the
// kinds are not FormRecord::FormType's (there 1 is a shared form).
enum : DWORD {
  kFormListShared = 0x1,
  kFormListPerUser = 0x2,
};
enum : int32_t {
  kFormListKindPerUser = 1,
  kFormListKindShared = 2,
};

// One form of the list that the settings-by-id adapters read.
struct FormListEntry {
  int32_t width = 0;   // micrometres
  int32_t length = 0;  // micrometres
  int32_t kind = 0;    // kFormListKindPerUser or kFormListKindShared
  std::string name;    // UTF-8
  std::u16string wideName;
};

// The process-wide forms lock.
CCriticalSection2& FormsLock();

// A thin wrapper of the spooler's forms functions on one printer handle (not
// owned), at level 1. Each returns the spooler function's result.
class CFormDBAccess {
 public:
  explicit CFormDBAccess(HANDLE printer) : printer_(printer) {}
  virtual ~CFormDBAccess() = default;
  CFormDBAccess(const CFormDBAccess&) = delete;
  CFormDBAccess& operator=(const CFormDBAccess&) = delete;

  virtual bool AddForm(const FORM_INFO_1W& form);
  virtual bool DeleteForm(const std::u16string& formName);
  virtual bool EnumForms(BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned);
  virtual bool SetForm(const std::u16string& formName, const FORM_INFO_1W& form);
  virtual bool GetForm(const std::u16string& formName, BYTE* buffer, DWORD size, DWORD* needed);
  virtual void SetPrinter(HANDLE printer) { printer_ = printer; }

 private:
  HANDLE printer_;
};

// A store of forms: the records it hands out, the decimal-comma text (the
// current option of "DecimalComma", for the display texts), its kind and the
// maximum number of forms it lists.
class CAbstractForm {
 public:
  CAbstractForm(DWORD kind, DWORD maxCount, std::u16string decimalComma, HANDLE printer);
  virtual ~CAbstractForm();
  CAbstractForm(const CAbstractForm&) = delete;
  CAbstractForm& operator=(const CAbstractForm&) = delete;

  virtual bool Add(const FormRecord& record) = 0;
  virtual bool Update(const FormRecord& record) = 0;
  virtual bool Delete(const FormRecord& record) = 0;
  // A copy of the first listed record with that FormName (case-sensitive).
  virtual bool FindByName(const std::u16string& formName, FormRecord& out);
  // The same by OptionName (byte-wise).
  virtual bool FindByOptionName(const std::string& optionName, FormRecord& out);
  // Appends GetRecords(other) to `out`; true.
  virtual bool AppendRecords(std::vector<FormRecord>& out, bool other);
  // The record's FormType is this store's kind.
  virtual bool HandlesType(const FormRecord& record);
  virtual bool Reload() = 0;
  // Whether a form of that name and kind exists; `flags` gets its spooler
  // flags.
  virtual bool Exists(const std::u16string& formName, DWORD kind, DWORD& flags) = 0;
  // Whether a user with `accessLevel` may change or delete the form.
  virtual bool CanModify(const FormRecord& record, DWORD accessLevel) = 0;
  virtual void SetPrinter(HANDLE printer);
  virtual void SetDecimalComma(const std::u16string& text);
  // The record list (the base ignores `other`).
  virtual const std::vector<FormRecord>& GetRecords(bool other);
  // Replaces the record list by copies of `records`.
  virtual void SetRecords(const std::vector<FormRecord>& records);
  // The option keyword of form number `number`.
  virtual std::string MakeOptionName(DWORD number) = 0;
  virtual DWORD GetMaxCount();
  virtual const std::u16string& GetDecimalComma();

  DWORD GetKind() const { return kind_; }
  HANDLE GetPrinterHandle() const { return printer_; }

 protected:
  HANDLE printer_;
  std::vector<FormRecord> records_;
  std::u16string decimalComma_;
  DWORD kind_;
  DWORD maxCount_;
};

// Shared forms: the spooler's forms of the printer's server. Offered (the
// record list) are at most the maximum of the forms that are not built-in,
// whose printer forms are named in the resource strings and whose user forms
// do not begin with a backslash; the other spooler forms make the second list
// (GetRecords(true)).
class CFormCommon : public CAbstractForm {
 public:
  // Reads the printer-form names from the string resources of the folder of
  // the printer's device description (an unloadable string gives "").
  CFormCommon(DWORD maxCount, std::u16string decimalComma, HANDLE printer);
  ~CFormCommon() override;

  bool Add(const FormRecord& record) override;
  bool Update(const FormRecord& record) override;
  bool Delete(const FormRecord& record) override;
  bool Reload() override;
  // Kind 1 only; looks at the live spooler list, ASCII case-insensitive.
  bool Exists(const std::u16string& formName, DWORD kind, DWORD& flags) override;
  // Level 3 only: user forms, and printer forms named in the resources.
  bool CanModify(const FormRecord& record, DWORD accessLevel) override;
  void SetPrinter(HANDLE printer) override;
  const std::vector<FormRecord>& GetRecords(bool other) override;
  std::string MakeOptionName(DWORD number) override;

  const std::vector<std::u16string>& GetPrinterFormNames() const { return printerFormNames_; }
  // Replaces the spooler access (it is given the store's printer).
  void SetDBAccess(std::unique_ptr<CFormDBAccess> access);

 private:
  bool IsPrinterFormName(const std::u16string& name) const;
  // The spooler's forms (two-call size protocol); false when the needed
  // size is 0 or the enumeration fails.
  bool EnumerateSpoolerForms(std::vector<BYTE>& buffer, DWORD& count);

  std::vector<FormRecord> otherRecords_;
  std::unique_ptr<CFormDBAccess> dbAccess_;
  std::vector<std::u16string> printerFormNames_;
};

// Per-user custom forms below the CustomForms key of the driver registry
// root. Loading takes sub keys in enumeration order up to the maximum and
// stops at the first key lacking "FormLength" or "FormWidth".
class CFormLocal : public CAbstractForm {
 public:
  CFormLocal(DWORD maxCount, std::u16string decimalComma, HANDLE printer);
  ~CFormLocal() override;

  // Add and Update both write the key of the record's FormName.
  bool Add(const FormRecord& record) override;
  bool Update(const FormRecord& record) override;
  bool Delete(const FormRecord& record) override;
  bool Reload() override;
  // Kind 2 only; looks at the loaded list, case-sensitive; flags 0.
  bool Exists(const std::u16string& formName, DWORD kind, DWORD& flags) override;
  // Always true.
  bool CanModify(const FormRecord& record, DWORD accessLevel) override;
  std::string MakeOptionName(DWORD number) override;

  // "<driver registry root>\CustomForms".
  const std::u16string& GetKeyPath() const { return keyPath_; }

 private:
  std::u16string keyPath_;
  std::unique_ptr<CCurrentUserRegAccess> regAccess_;
};

// The forms database of the process: the shared store, then the per-user
// store. GetInstance hands out the process-wide object; other instances are
// independent (tests).
class CForm {
 public:
  CForm();
  virtual ~CForm();
  CForm(const CForm&) = delete;
  CForm& operator=(const CForm&) = delete;

  // The process-wide instance (made on first use, destroyed at exit), bound
  // to `mgr`'s printer: the stores work for the printer of the last caller.
  static CForm* GetInstance(IDeviceModelMgr* mgr);
  // Frees the process-wide instance (the module's unload,
  // ReleaseFrameworkAtUnload), so that a GetInstance after it makes and loads
  // new stores.
  static void ReleaseInstance();

  // Through the store whose kind is the record's FormType; false when none.
  virtual bool AddForm(const FormRecord& record);
  virtual bool UpdateForm(const FormRecord& record);
  virtual bool DeleteForm(const FormRecord& record);
  virtual bool ReloadAll();
  virtual bool FindFormByName(const std::u16string& formName, DWORD kind, FormRecord& out);
  virtual bool FindFormByOptionName(const std::string& optionName, FormRecord& out);
  // `which`: kFormsCommon appends the shared store's records (its second
  // list when `other`), then kFormsLocal the per-user ones.
  virtual bool GetForms(std::vector<FormRecord>& out, DWORD which, bool other);
  // Replaces `list` by the per-user forms (kFormListPerUser) followed by
  // the offered shared forms (kFormListShared), in their stores' order.
  // `reserved` is ignored. True.
  virtual bool EnumForms(std::vector<FormListEntry>& list, DWORD flags, DWORD reserved);
  virtual bool FormExists(const std::u16string& formName, DWORD kind, DWORD& flags);
  virtual bool CanModifyForm(const FormRecord& record, DWORD accessLevel);
  // kFormAccessNone, kFormAccessAddOnly or kFormAccessAddAndChange, probed
  // once per object with a temporary shared form.
  virtual DWORD GetDatabaseAccessLevel();
  virtual DWORD CountLocalForms();
  virtual DWORD CountCommonForms();
  // Decimal values of "*MaxLocalForm:" and "*MaxCommonForm:", 0 when absent.
  virtual DWORD GetMaxLocalForms(IDataMgr* dataMgr);
  virtual DWORD GetMaxCommonForms(IDataMgr* dataMgr);
  // Creates and loads the stores on the first call; later calls only pass
  // on the printer and the decimal-comma text.
  virtual bool Bind(IDeviceModelMgr* mgr);

  // The stores in order (shared, per-user); empty before the first Bind.
  const std::vector<std::unique_ptr<CAbstractForm>>& GetStores() const { return stores_; }

 private:
  CAbstractForm* StoreFor(const FormRecord& record);

  std::vector<std::unique_ptr<CAbstractForm>> stores_;
  DWORD accessLevel_ = kFormAccessNotProbed;
};

}  // namespace Kppf
