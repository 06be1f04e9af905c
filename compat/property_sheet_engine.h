// The property-sheet engine that PropertySheetW and the print system's
// common sheet (compat/testing/common_sheet.h) share; not for callers
// outside this library.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/prsht.h"
#include "compat/testing/dialog.h"

namespace compat::sheet {

// One page of a sheet: what makes its dialog.
class Page {
 public:
  virtual ~Page() = default;
  // Finds what the page is made from (its template) before the sheet is
  // made; false with the reason in `why` when the page cannot be shown.
  virtual bool Prepare(std::string& why) = 0;
  // The tab's title.
  virtual std::u16string Title() const = 0;
  // The page's size in dialog units.
  virtual DialogUnits Units() const = 0;
  // Made when the sheet is made rather than at its first activation.
  virtual bool Premature() const { return false; }
  // Makes the page's dialog as a child of `sheet` with its top left corner
  // at `position` (pixels); null when it cannot (the reason in `why`).
  virtual HWND Make(HWND sheet, POINT position, std::string& why) = 0;
  // The handle a caller knows the page by (PSM_SETCURSEL's lParam), if any.
  virtual HPROPSHEETPAGE handle() const { return nullptr; }
};

// A page made from a PROPSHEETPAGEW (a copy the page takes over).
std::unique_ptr<Page> MakeTemplatePage(HPROPSHEETPAGE page);

struct SheetSpec {
  std::string who;  // names the sheet in failure records: "PropertySheetW \"Paper\""
  std::u16string caption;
  HWND owner = nullptr;
  bool noApply = false;
  size_t startPage = 0;
  std::optional<std::u16string> startTitle;  // PSH_USEPSTARTPAGE
  PFNPROPSHEETCALLBACK callback = nullptr;
  std::vector<std::unique_ptr<Page>> pages;
};

// Runs a modal sheet (compat/prsht.h tells how) and answers what
// PropertySheetW answers.
INT_PTR Run(SheetSpec spec);

// Sends a page a property-sheet notification from `sheet`; the page's answer.
LRESULT Notify(HWND sheet, HWND page, UINT code, LPARAM lParam);

}  // namespace compat::sheet
