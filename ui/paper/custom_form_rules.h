// The custom paper-size dialog's model and the rules that keep its add,
// share, delete and size controls within the limits and rights of the two
// form stores of CForm: shared forms (the spooler's, at most
// "*MaxCommonForm:") and per-user forms (at most "*MaxLocalForm:").
//
// Model variables (through IDataMgr): "CustomFormName" (wide), the sizes
// "CustomFormWidth" / "CustomFormLength" (tenths of a millimetre),
// "ShareCustomForm" and "AddCustomForm" ("On" / "Off"), "CustomFormListView"
// (the option name of the selected stored form, or "None"),
// "CustomFormSizeInfo" (its display text) and "SaveCustomForm" ("Enable" /
// "Disable"). Records hold micrometres: loading divides by 100, building
// multiplies by 100.
//
// Beware: a record's FormType 1 is a shared form, while the kinds of
// CForm::EnumForms count the other way round.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler_override.h"
#include "framework/constraints/cst_messages.h"
#include "framework/model/form_record.h"

namespace Kppf {
class CForm;
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// String 20504: the name a new form starts with.
inline constexpr UINT kNewCustomFormNameId = 20504;

// The current option of `feature`; empty when it cannot be read.
std::string CurrentOptionOf(Kppf::IDataMgr* dataMgr, const char* feature);

// The share text a reset puts into "ShareCustomForm": "On" from the start of
// the process; the add rule turns it "Off" when only the per-user store has
// room, the share state rule back "On" each time it runs.
const std::string& DefaultShareText();
void SetDefaultShareText(const std::string& text);

// The store counts, limits and access level the rules read afresh on every
// call.
struct CustomFormStores {
  DWORD local = 0;
  DWORD shared = 0;
  DWORD maxLocal = 0;
  DWORD maxShared = 0;
  DWORD accessLevel = 0;  // 1 no shared adds, 2 no shared updates, 3 all
};
CustomFormStores ReadCustomFormStores(Kppf::CForm* forms, Kppf::IDataMgr* dataMgr);

// The record's name, size, share setting, key and display text into the
// model; nothing to save, nothing to add.
void LoadCustomFormFromRecord(Kppf::IDataMgr* dataMgr, const Kppf::FormRecord& record);
// A new form: the default name, 2100 x 2970, the default share text, no
// selection, nothing to save ("AddCustomForm" is left as it is).
void ResetCustomFormForNew(Kppf::IDataMgr* dataMgr);
// The form in the boxes as a record: its name, the sizes x 100, the whole
// sheet as imageable area, shared (FormType 1) when "ShareCustomForm" is
// "On", else per user; index, flags and key empty.
void BuildCustomFormRecord(Kppf::IDataMgr* dataMgr, Kppf::FormRecord& record);

// Whether the stored-form list must be filled again: the counts differ or
// a record differs in any field, its display text included.
bool CustomFormListChanged(const std::vector<Kppf::FormRecord>& shown, const std::vector<Kppf::FormRecord>& stored);

// The name box's own rule for a form name (besides the edit box's length
// and character limits): not empty, and not beginning with a blank or "\".
bool IsAcceptableCustomFormName(const std::u16string& name);

// The model as the dialog opens: the stored form that is the job's paper
// size, or a new form of the job's custom size ("PaperSize" "SpecifySize")
// or of 2100 x 2970. A new form is to be added only in the document's
// settings and while the shared store has room, and is not shared at
// access level 1.
void PrepareCustomFormModel(Kppf::IDataMgr* dataMgr, Kppf::CForm* forms, bool documentMode);

// The rule of the add check box: turning "add" on must leave room in the
// store the share setting chooses (message 99 offers the per-user store,
// message 100 refuses), and at access level 1 turns sharing off silently.
class CCstHandler_AddCustomForm : public Kppf::CCstHandler_Override {
 public:
  CCstHandler_AddCustomForm(Kppf::ICstHandler* main, Kppf::IDataMgr* dataMgr, Kppf::CForm* forms);
  bool ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                          const std::string& option, Kppf::CWhyCstInfo& why) override;
  bool Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
             Kppf::CFinalSolutionsInfo& solutions) override;

 private:
  Kppf::IDataMgr* m_dataMgr;
  Kppf::CForm* m_forms;
};

// The share check box is dimmed (8) at access level 1 and while a new form
// can only go to the per-user store.
class CCstHandler_ShareCustomForm : public Kppf::CCstHandler_Override {
 public:
  CCstHandler_ShareCustomForm(Kppf::ICstHandler* main, Kppf::CForm* forms, Kppf::IDataMgr* dataMgr);
  int32_t GetFeatureState(const std::string& feature) override;

 private:
  Kppf::CForm* m_forms;
  Kppf::IDataMgr* m_dataMgr;
};

// The delete button is dimmed for a selected shared form at access level 1
// and for a selected printer form (flags 2) at level 2.
class CCstHandler_DeleteCustomForm : public Kppf::CCstHandler_Override {
 public:
  CCstHandler_DeleteCustomForm(Kppf::ICstHandler* main, Kppf::IDataMgr* dataMgr, Kppf::CForm* forms);
  int32_t GetFeatureState(const std::string& feature) override;

 private:
  Kppf::IDataMgr* m_dataMgr;
  Kppf::CForm* m_forms;
};

// The size boxes are dimmed while the selected stored form may not be
// overwritten.
class CCstHandler_Decimal_CustomForm : public Kppf::CCstHandler_Override {
 public:
  CCstHandler_Decimal_CustomForm(Kppf::ICstHandler* main, Kppf::CForm* forms, Kppf::IDataMgr* dataMgr);
  int32_t GetFeatureState(const std::string& feature) override;

 private:
  Kppf::CForm* m_forms;
  Kppf::IDataMgr* m_dataMgr;
};

// "WARNING_99" and "WARNING_100" are the dialog's own limit messages; every
// other key is the base creator's.
class CCstMessageCreator_AddCustomForm : public Kppf::CCstMessageCreator {
 public:
  using Kppf::CCstMessageCreator::CCstMessageCreator;
  std::unique_ptr<Kppf::CCstMessage> CreateByKind(int32_t kind, const std::string& extraKey) override;
};

}  // namespace sheetui
