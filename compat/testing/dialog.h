// Dialog templates as the stand-in reads them (the format of
// compat/dialog.h): the parsed template, the parser, and the reason the last
// dialog of this thread could not be made.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compat/dialog.h"
#include "compat/testing/ui_script.h"

namespace compat {

// Bounds of the format.
constexpr size_t kMaxDialogItems = 1024;
constexpr size_t kMaxDialogText = 4096;  // UTF-16 units of a caption or item text
constexpr size_t kMaxDialogFaceName = 31;
constexpr size_t kMaxDialogClassName = 255;

// A place and size in dialog units.
struct DialogUnits {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct DialogItemTemplate {
  int id = 0;
  std::u16string className;
  std::u16string text;
  DWORD style = 0;  // WS_CHILD | WS_VISIBLE and the STYLE terms
  DWORD exStyle = 0;
  DialogUnits units;
  int line = 0;  // where it was written
};

struct DialogTemplate {
  DialogUnits units;
  std::u16string caption;
  DWORD style = 0;  // DS_SETFONT added when there is a font
  DWORD exStyle = 0;
  bool hasFont = false;
  int pointSize = 0;
  std::u16string faceName;
  std::vector<DialogItemTemplate> items;
};

// Parses the payload of a DIALOG resource. False, with "line N: what" in
// `error`, when it breaks a rule of the format; nothing outside `text` is
// read.
KP_API bool ParseDialogTemplate(std::string_view text, DialogTemplate& out, std::string& error);

// Why the last dialog that this thread's CreateDialogParamW, DialogBoxParamW
// or PropertySheetW could not make failed: "dialog 101: line 3: what",
// "dialog 101: no item class \"Fancy\" (line 7)". Empty when none failed yet.
KP_API std::string LastDialogTemplateError();

// A property sheet that runs (PropertySheetW or the common sheet of
// compat/testing/common_sheet.h), as a test sees it from inside an action.
struct SheetPageState : testing::ModalRecord::Page {
  HWND window = nullptr;  // null until the page's dialog is made
};

struct SheetSnapshot {
  int current = -1;  // the current page's index, -1 before the first
  bool applied = false;  // an apply went through
  bool applyEnabled = false;
  std::vector<SheetPageState> pages;
};

// The state of the sheet whose window is `sheet`; nullopt for a window that
// is no running sheet.
KP_API std::optional<SheetSnapshot> SheetState(HWND sheet);

}  // namespace compat
