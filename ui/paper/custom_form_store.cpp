/*
 * Adds, overwrites or deletes one stored form, taking its input from the data manager's named
 * options rather than from the dialog's controls. A save runs through the portrait check, a record
 * built from the options and a lookup by name and type, then either an add or a guarded update.
 * The options that select the saved form change only after the store has accepted it, so a refusal
 * by the store leaves the entries as they were. A delete starts from the selected list key and
 * asks before it touches the store.
 */
#include "ui/paper/custom_form_store.h"

#include <string>
#include <vector>

#include "framework/constraints/cst_messages.h"
#include "framework/model/forms_database.h"
#include "framework/platform/data_mgr.h"
#include "ui/paper/custom_form_rules.h"
#include "ui/paper/margins.h"
#include "ui/watermark/watermark_selection.h"

namespace sheetui {
namespace {

constexpr UINT kOverwriteCaption = 4075;
constexpr UINT kOverwriteText = 4076;
constexpr UINT kDeleteCaption = 4083;
constexpr UINT kDeleteText = 4084;
constexpr int32_t kOtherSizesEntry = 7;

// A paper's display name without its size: the text from one character
// before its last "(" on is dropped.
std::u16string NameWithoutSize(std::u16string name) {
  // The extra character dropped is the space before the bracket: in "A4 (210 x 297 mm)" the
  // bracket is at 3, so two characters stay. At 0 the subtraction would wrap around, hence the
  // separate case.
  const size_t open = name.rfind(u'(');
  if (open != std::u16string::npos) name.resize(open == 0 ? 0 : open - 1);
  return name;
}

}  // namespace

bool CheckCustomFormPortrait(Kppf::IDataMgr* dataMgr, HWND owner) {
  int32_t width = 0, length = 0;
  if (dataMgr->GetCurrentOptionInt("CustomFormWidth", width) != S_OK ||
      dataMgr->GetCurrentOptionInt("CustomFormLength", length) != S_OK) {
    return false;
  }
  if (length >= width) return true;
  Kppf::CCstMessage_87(dataMgr, StringModuleNames(dataMgr), owner).Show();
  // The swap makes a second call on the same options pass, but this call still fails, so the user
  // sees the turned values before anything is stored.
  dataMgr->SetCurrentOptionInt("CustomFormWidth", length);
  dataMgr->SetCurrentOptionInt("CustomFormLength", width);
  return false;
}

bool CheckCustomFormMargins(Kppf::IDataMgr* dataMgr, const Kppf::FormRecord& record, bool deviceMode, HWND owner,
                            int32_t& focusItem) {
  focusItem = 0;
  if (deviceMode || CurrentOptionOf(dataMgr, "PDLKind") == "PS") return false;
  const CMargins margins(dataMgr);
  int32_t entry = kOtherSizesEntry;
  for (int32_t i = 1; i < kOtherSizesEntry; ++i) {
    const std::string paper = margins.GetPaperSize(i);
    if (paper == "NotDefined") continue;
    std::u16string name;
    if (!dataMgr->GetOptionDisplayName("PaperSize", paper, name)) continue;
    if (NameWithoutSize(name) == record.FormName) {
      entry = i;
      break;
    }
  }
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  // Margins that cannot be read count as leaving room. A sum equal to the paper size already
  // fails: 71 + 72 = 143 leaves nothing of a width of 14300 micrometres. The sums are 64-bit so
  // that large margins cannot overflow, and the width is tested first, so it gets the focus when
  // both sides fail.
  if (!margins.GetMargins(entry, left, top, right, bottom)) return false;
  // Margins are tenths of a millimetre, the record micrometres.
  if (int64_t{left} + right >= record.PaperDimension.width / 100) {
    focusItem = kCustomFormWidthItem;
  } else if (int64_t{top} + bottom >= record.PaperDimension.length / 100) {
    focusItem = kCustomFormLengthItem;
  } else {
    return false;
  }
  Kppf::CCstMessage_51(dataMgr, StringModuleNames(dataMgr), owner).Show();
  return true;
}

CustomFormSaveOutcome SaveCustomForm(Kppf::IDataMgr* dataMgr, Kppf::CForm* forms, bool deviceMode, HWND dialog) {
  // The outcome starts as kStoreFailed, which is what the bare returns after a refused add or
  // update report.
  CustomFormSaveOutcome outcome;
  if (!CheckCustomFormPortrait(dataMgr, dialog)) {
    outcome.result = CustomFormSaveResult::kNotPortrait;
    return outcome;
  }
  Kppf::FormRecord record;
  BuildCustomFormRecord(dataMgr, record);
  const std::string add = CurrentOptionOf(dataMgr, "AddCustomForm");
  DWORD flags = 0;
  if (forms->FormExists(record.FormName, record.FormType, flags)) {
    // The record built from the options takes over the stored form's flags before the permission
    // check and the update use it.
    record.FormFlags = flags;
    if (!forms->CanModifyForm(record, forms->GetDatabaseAccessLevel())) {
      Kppf::CCstMessage_98(dataMgr, StringModuleNames(dataMgr), dialog).ShowWith(record.FormName);
      outcome.result = CustomFormSaveResult::kNotOverwritable;
      outcome.focusItem = kCustomFormNameItem;
      return outcome;
    }
    const int button = Kppf::CCstMessage_97(dataMgr, StringModuleNames(dataMgr), dialog)
                           .ShowWith(kOverwriteCaption, kOverwriteText, record.FormName);
    if (button != IDYES) {
      outcome.result = CustomFormSaveResult::kDeclined;
      return outcome;
    }
    // This runs after the confirmation, so a user can answer Yes and still be stopped here with
    // the stored form unchanged.
    if (CheckCustomFormMargins(dataMgr, record, deviceMode, dialog, outcome.focusItem)) {
      outcome.result = CustomFormSaveResult::kNoRoom;
      return outcome;
    }
    if (!forms->UpdateForm(record)) return outcome;
    outcome.result = CustomFormSaveResult::kUpdated;
  } else {
    if (!forms->AddForm(record)) return outcome;
    outcome.result = CustomFormSaveResult::kAdded;
  }
  Kppf::FormRecord stored;
  // The key is read back from the store because the selection below needs it; if the lookup fails,
  // the selection becomes empty, which DeleteSelectedCustomForm treats as nothing selected.
  if (!forms->FindFormByName(record.FormName, record.FormType, stored)) stored.OptionName.clear();
  // The paper sizes offered now include the stored form.
  std::vector<std::string> papers;
  dataMgr->EnumOptions("PaperSize", papers, 0);
  if (add == "On") dataMgr->SetCurrentOption("AddCustomForm", "Off");
  dataMgr->SetCurrentOption("CustomFormListView", stored.OptionName);
  dataMgr->SetCurrentOption("SaveCustomForm", "Disable");
  return outcome;
}

bool DeleteSelectedCustomForm(Kppf::IDataMgr* dataMgr, Kppf::CForm* forms, HWND dialog,
                              const std::function<void()>& confirmed) {
  const std::string key = CurrentOptionOf(dataMgr, "CustomFormListView");
  Kppf::FormRecord record;
  if (key.empty() || key == "None" || !forms->FindFormByOptionName(key, record)) return false;
  const int button = Kppf::CCstMessage_97(dataMgr, StringModuleNames(dataMgr), dialog)
                         .ShowWith(kDeleteCaption, kDeleteText, record.FormName);
  if (button != IDYES) return false;
  if (confirmed) confirmed();
  forms->DeleteForm(record);
  // The reset does not depend on the delete's result, so the boxes are cleared even when the store
  // kept the form.
  ResetCustomFormForNew(dataMgr);
  return true;
}

}  // namespace sheetui
