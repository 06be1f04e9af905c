// CDspPropSheet: a dialog whose layout item ("*PropSheet:") lists pages
// below it in the layout hierarchy, run as a modal property sheet of its
// own. The dialog factory makes it and its pages (CreatePages); the opener
// may choose the page shown first (SelectStartPage) and runs it with Open.
// Like a dialog, the sheet writes no settings: its pages' controls change
// the model as the user edits, and the opener keeps or undoes the changes
// by the answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs/dsp_dlg.h"

namespace sheetui {

class CDspPropPage;

class CDspPropSheet : public CDspDlg {
 public:
  // The sheet of the layout item `name`, without pages (see CDspBasic).
  CDspPropSheet(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission);
  // Deletes the pages in the order they were made, then the dialog part.
  ~CDspPropSheet() override;

  // Runs the sheet modally (PropertySheetW, no Apply button) with the
  // pages in the order they were made, starting at the start page, owned by
  // GetParentInfo, with the sheet's title as caption and the instance of
  // its "Resource", inside the plug-in module's activation context. IDOK
  // when the pages' changes were applied (OK), IDCANCEL otherwise, also
  // when the sheet could not be shown.
  INT_PTR Open() override;

  // The start page becomes the position of the page named `name` among the
  // pages made; 0 when no page has that name.
  virtual void SelectStartPage(const std::string& name);
  // Start page 0; then, for every item below the sheet in the layout
  // hierarchy (depth first), the page the custom-page factory makes for it
  // (with the owner's permission) is appended; items it makes none for (no
  // page items) are skipped.
  virtual void CreatePages();

  size_t GetPageCount() const { return m_pages.size(); }
  CDspPropPage* GetPage(size_t index) const { return index < m_pages.size() ? m_pages[index].get() : nullptr; }
  uint32_t GetStartPage() const { return m_startPage; }

 private:
  std::vector<std::unique_ptr<CDspPropPage>> m_pages;
  uint32_t m_startPage = 0;
};

}  // namespace sheetui
