// Saving and deleting stored forms from the custom paper-size dialog, and
// the checks before them. The forms change in their stores at once (the
// spooler's forms database or the user's registry), independent of the
// dialog's OK. The routines show their messages themselves (owned by
// `dialog`) and tell the dialog which of its boxes to focus; posting the
// refresh is the dialog's.
#pragma once

#include <cstdint>
#include <functional>

#include "compat/win_types.h"
#include "framework/model/form_record.h"

namespace Kppf {
class CForm;
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// Dialog items the routines name for the focus.
inline constexpr int32_t kCustomFormListItem = 20484;
inline constexpr int32_t kCustomFormWidthItem = 20464;
inline constexpr int32_t kCustomFormLengthItem = 20466;
inline constexpr int32_t kCustomFormNameItem = 20491;

// True when "CustomFormLength" is not smaller than "CustomFormWidth".
// Otherwise message 87, the two values swapped in the model, and false (also
// when either cannot be read, without a message).
bool CheckCustomFormPortrait(Kppf::IDataMgr* dataMgr, HWND owner);

// True when the job's margins leave no room for `record`'s size (message
// 51 shown, `focusItem` the width or length box). The margins are those of
// the margin entry (1 to 6) whose paper's display name, without its size in
// parentheses, is the record's name, else those of the other sizes (entry
// 7). Never in device mode nor for "PDLKind" "PS".
bool CheckCustomFormMargins(Kppf::IDataMgr* dataMgr, const Kppf::FormRecord& record, bool deviceMode, HWND owner,
                            int32_t& focusItem);

enum class CustomFormSaveResult {
  kNotPortrait,      // message 87, nothing stored
  kAdded,
  kUpdated,
  kNotOverwritable,  // message 98, focus on the name box
  kDeclined,         // the overwrite was not confirmed (message 97)
  kNoRoom,           // message 51, focus on the width or length box
  kStoreFailed,      // the store refused the add or update
};
struct CustomFormSaveOutcome {
  CustomFormSaveResult result = CustomFormSaveResult::kStoreFailed;
  int32_t focusItem = 0;  // 0: leave the focus
};

// The form in the boxes into the store "ShareCustomForm" chooses: a new
// name is added; a name the store holds is overwritten after message 97
// and the margins check, when the user may change that form. After a save
// the stored form is selected ("CustomFormListView" its key), "add" is off
// and there is nothing left to save.
CustomFormSaveOutcome SaveCustomForm(Kppf::IDataMgr* dataMgr, Kppf::CForm* forms, bool deviceMode, HWND dialog);

// Deletes the selected stored form after message 97 and resets the boxes
// for a new form. False (nothing asked) when no stored form is selected or
// it cannot be found, or when the user declines. The store's answer is not
// examined: the list shows what the stores hold afterwards. `confirmed`
// (when given) runs once the user said Yes, before the delete.
bool DeleteSelectedCustomForm(Kppf::IDataMgr* dataMgr, Kppf::CForm* forms, HWND dialog,
                              const std::function<void()>& confirmed = {});

}  // namespace sheetui
