// The dialog manager's own parts, shared by the files that implement
// dialogs and property sheets (dialog*.cpp, property_sheet.cpp,
// common_sheet.cpp); not for callers outside this library, which use
// compat/dialog.h and compat/prsht.h.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "compat/dialog.h"
#include "compat/testing/dialog.h"
#include "compat/testing/ui_script.h"

namespace compat::dialog {

// How a modal dialog ended; shared with its loop, so it outlives the window.
struct ModalEnd {
  bool ended = false;
  INT_PTR result = 0;
};

// "dialog 101" or "dialog \"NAME\"": how failure texts name a template.
std::string TemplateLabel(LPCWSTR templateName);

// Finds and parses the template `templateName` of `instance`. False with
// the last error set (and LastDialogTemplateError() saying why, under
// `label`) when there is none or it breaks the format.
bool LoadTemplate(HINSTANCE instance, LPCWSTR templateName, const std::string& label, DialogTemplate& out);

// Records why a dialog could not be made (LastDialogTemplateError()).
void SetTemplateError(std::string text);

struct CreateOptions {
  std::string label;  // for LastDialogTemplateError()
  // The style in place of the template's (a property page's), and the
  // place in pixels in the parent's client coordinates in place of the
  // template's x and y.
  std::optional<DWORD> style;
  std::optional<POINT> position;
  // Not shown even with WS_VISIBLE (the caller shows it).
  bool hidden = false;
  // Set for a modal dialog: where EndDialog writes.
  std::shared_ptr<ModalEnd> end;
};

// Makes a dialog from a parsed template (CreateDialogParamW's steps 1 to 5).
// Null, the last error set, when it cannot.
HWND Create(const DialogTemplate& t, HINSTANCE instance, HWND parent, DLGPROC dialogProc, LPARAM initParam,
            const CreateOptions& options);

// The top-level window of `owner` that a modal window disables (null for
// none or the desktop), and whether it did.
struct OwnerLock {
  explicit OwnerLock(HWND owner);
  ~OwnerLock();
  OwnerLock(const OwnerLock&) = delete;
  OwnerLock& operator=(const OwnerLock&) = delete;
  // Enables the owner again (once).
  void Release();
  HWND top = nullptr;
  bool disabled = false;
};

// What a modal loop runs on.
struct ModalLoop {
  std::string kind;  // the kind of its steps: "dialog", "sheet"
  std::string who;   // names it in failure records: "DialogBoxParamW: dialog 101"
  std::function<bool()> ended;
  std::function<testing::ModalTarget()> target;
  // Whether a step of its kind is meant for it; `describe` names what the
  // step asks for in the failure record.
  std::function<bool(const testing::ScriptedAnswer&)> accepts;
  std::function<std::string(const testing::ScriptedAnswer&)> describe;
};

// Pumps, then runs the script's next step of the loop's kind until the
// loop ends. True when it ended; false, with a failure record, when the
// script has no step for it or the step's actions ran out first.
bool RunModal(const ModalLoop& loop);

// Ends a property sheet's loop with `result` (compat/property_sheet.cpp);
// false when `window` is no property sheet.
bool CloseSheet(HWND window, INT_PTR result);

}  // namespace compat::dialog
