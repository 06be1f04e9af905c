/*
 * Shows the stored forms in a list control and runs the save and delete buttons. Refresh reads
 * both stores and has Refill rebuild the rows only after a change; Refill then selects the row
 * named by the CustomFormListView option, and OnItemChanged loads that form as it would for a
 * click. The buttons never touch the rows: they work on the stores through the same CForm pointer
 * type and post a refresh.
 */
#include "ui/paper/custom_form_list.h"

#include "compat/icon.h"
#include "framework/constraints/cst_messages.h"
#include "framework/model/forms_database.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/paper/custom_form_controls.h"
#include "ui/paper/custom_form_store.h"
#include "ui/paper/custom_form_texts.h"

namespace sheetui {
namespace {

constexpr char kListView[] = "CustomFormListView";
constexpr DWORD kBothStores = Kppf::kFormsLocal | Kppf::kFormsCommon;
constexpr int kIconSize = 13;
// The image of a shared form's row; per-user rows name the next one, which
// the one-icon list leaves blank.
constexpr int kSharedImage = 0;
constexpr int kNoImage = 1;

// A failed lookup gives an empty text, so a missing string leaves a column title blank and does
// not stop the list from being set up.
std::u16string LoadString(Kppf::IDataMgr* dataMgr, UINT id) {
  std::u16string dlls, text;
  if (!dataMgr->GetResourceDllName("String", dlls) || !dataMgr->LoadStringFromDlls(dlls, id, text)) text.clear();
  return text;
}

void InsertColumn(HWND list, int column, const std::u16string& title) {
  LVCOLUMNW record{};
  record.mask = LVCF_FMT | LVCF_TEXT | LVCF_SUBITEM;
  record.fmt = LVCFMT_LEFT;
  // The structure wants a non-const pointer, but inserting a column only reads the text. The
  // caller's string has to live just until SendMessageW returns.
  record.pszText = const_cast<LPWSTR>(title.c_str());
  record.iSubItem = column;
  SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&record));
}

// The message takes the row in wParam and the column from iSubItem, which is why iItem is not set.
// The row must exist already.
void SetItemText(HWND list, int row, int column, const std::u16string& text) {
  LVITEMW record{};
  record.iSubItem = column;
  record.pszText = const_cast<LPWSTR>(text.c_str());
  SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&record));
}

// Only the bits in mask change; a bit that is in mask but not in state is cleared.
void SetItemState(HWND list, int row, UINT state, UINT mask) {
  LVITEMW record{};
  record.state = state;
  record.stateMask = mask;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&record));
}

// Starting at -1 makes the search include row 0. The result is -1 when no row is selected.
int SelectedRow(HWND list) {
  return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

}  // namespace

// ---------------------------------------------------------------- list

CListView_FormList::CListView_FormList(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                       const std::string& name, UINT stringId, Kppf::CForm* forms)
    : CListView(owner, dataMgr, dialog, name, stringId), m_forms(forms) {}

CListView_FormList::~CListView_FormList() {
  if (m_images) {
    // The control lets go of the images before they are destroyed, so that it cannot draw from a
    // freed list.
    if (m_window && IsWindow(m_window)) SendMessageW(m_window, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
    ImageList_Destroy(m_images);
  }
}

bool CListView_FormList::Initialize(CToolTip*) { return CListView::Initialize(nullptr); }

void CListView_FormList::SetColumnWidths() {
  RECT client{};
  GetClientRect(m_window, &client);
  const int width = client.right - client.left;
  // Integer division rounds down, so the columns never add up to more than the client width: 333
  // gives 33, 166 and 133, together 332.
  const int widths[] = {width / 10, width * 5 / 10, width * 4 / 10};
  for (int column = 0; column < 3; ++column)
    SendMessageW(m_window, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), widths[column]);
}

LRESULT CListView_FormList::InitDisplay(CMsgInfo* message) {
  if (m_window) {
    SetWindowLongPtrW(m_window, GWL_STYLE, GetWindowLongPtrW(m_window, GWL_STYLE) | LVS_REPORT);
    const LPARAM extended = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT;
    // The same bits serve as mask and value, so other extended styles keep their setting.
    SendMessageW(m_window, LVM_SETEXTENDEDLISTVIEWSTYLE, static_cast<WPARAM>(extended), extended);
    InsertColumn(m_window, 0, u"");
    InsertColumn(m_window, 1, LoadString(m_dataMgr, kFormListNameTitleId));
    InsertColumn(m_window, 2, LoadString(m_dataMgr, kFormListSizeTitleId));
    SetColumnWidths();
  }
  return Refresh(message);
}

LRESULT CListView_FormList::Refresh(CMsgInfo*) {
  if (!m_forms) return 0;
  std::vector<Kppf::FormRecord> stored;
  // On a failed read the rows and m_shown stay as they were.
  if (!m_forms->GetForms(stored, kBothStores, false)) return 0;
  // Refilling deletes every row and with it the selection, so it is kept for a real difference
  // between the stores and m_shown.
  if (CustomFormListChanged(m_shown, stored)) {
    m_shown = std::move(stored);
    Refill();
  }
  if (m_window) {
    const LONG_PTR style = GetWindowLongPtrW(m_window, GWL_STYLE);
    if (m_shown.empty()) {
      SetWindowLongPtrW(m_window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    } else {
      if (SelectedRow(m_window) < 0) {
        m_filling = true;  // the focus mark is no choice of the user's
        // The mask 0xF also covers the selected, cut and drop-highlight bits, which are cleared.
        // The control sends its notification during this call, so m_filling must be set around it.
        SetItemState(m_window, 0, LVIS_FOCUSED, 0xF);
        m_filling = false;
      }
      SetWindowLongPtrW(m_window, GWL_STYLE, style | WS_TABSTOP);
    }
  }
  if (HasDspInfo()) UpdateState();
  return 1;
}

void CListView_FormList::Refill() {
  if (!m_window) return;
  SendMessageW(m_window, LVM_DELETEALLITEMS, 0, 0);
  if (!m_shown.empty()) {
    HIMAGELIST images = ImageList_Create(kIconSize, kIconSize, ILC_COLOR32 | ILC_MASK, 1, 0);
    std::u16string dlls;
    if (images && m_dataMgr->GetResourceDllName("Layout", dlls)) {
      if (HMODULE module = m_dataMgr->LoadResourceModule(dlls, kSharedFormIconId, RT_GROUP_ICON, 0)) {
        // LR_SHARED leaves the icon's lifetime to the system, so no DestroyIcon follows. The image
        // list takes its own copy, as image 0.
        if (HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(kSharedFormIconId), IMAGE_ICON, kIconSize, kIconSize,
                                     LR_SHARED))
          ImageList_AddIcon(images, static_cast<HICON>(icon));
      }
    }
    if (images) {
      // The new list is attached before the old one is destroyed, so the control never holds a
      // freed handle. If creation failed, the old images stay in use.
      SendMessageW(m_window, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
      if (m_images) ImageList_Destroy(m_images);
      m_images = images;
    }
    // Rows go in by their index in m_shown, and OnItemChanged uses the selected row as an index
    // into that vector. Sorting the rows in the control alone would load the wrong form.
    for (size_t i = 0; i < m_shown.size(); ++i) {
      const Kppf::FormRecord& record = m_shown[i];
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_IMAGE;
      item.iItem = static_cast<int>(i);
      // The first column carries the icon; name and size follow as subitems 1 and 2 once the row
      // exists.
      item.pszText = const_cast<LPWSTR>(u"");
      item.iImage = record.FormType == Kppf::kFormTypeCommon ? kSharedImage : kNoImage;
      const int row = static_cast<int>(SendMessageW(m_window, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
      if (row < 0) continue;
      SetItemText(m_window, row, 1, record.FormName);
      SetItemText(m_window, row, 2, CustomFormSizeColumnText(record.DisplayText));
    }
  }
  // Measured again with the rows in place, because a vertical scroll bar narrows the client area.
  SetColumnWidths();
  // The key is copied before the selection is set, since OnItemChanged puts the option to "None"
  // while it runs.
  std::string key;
  if (m_dataMgr->GetCurrentOption(kListView, key) == S_OK && key != "None") {
    // The selection loads the form as a click does (its size text with it).
    for (size_t i = 0; i < m_shown.size(); ++i) {
      if (m_shown[i].OptionName != key) continue;
      // m_filling stays off here, so the notification is handled in full. A key that matches no
      // row selects nothing.
      SetItemState(m_window, static_cast<int>(i), LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
      SetFocus(m_window);
      break;
    }
  }
}

LRESULT CListView_FormList::OnItemChanged(CMsgInfo& message) {
  if (m_filling || !m_window) return 1;
  // Only a change of the selection loads or resets the boxes (a row that
  // only gains the focus mark changes nothing).
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(message.GetLParam());
  // The XOR leaves the bits that differ. From focused (1) to focused and selected (3) it gives 2,
  // the selected bit, and the code goes on; from 0 to 1 it gives 1, and the code returns.
  if (change && (!(change->uChanged & LVIF_STATE) || !((change->uOldState ^ change->uNewState) & LVIS_SELECTED)))
    return 1;
  // Cleared ahead of both branches, so the former key is gone before the boxes are reset or
  // loaded.
  m_dataMgr->SetCurrentOption(kListView, "None");
  const int row = SelectedRow(m_window);
  SetFocus(m_window);
  // The range check also covers a row number that m_shown does not reach; it is treated like no
  // selection.
  if (row < 0 || static_cast<size_t>(row) >= m_shown.size()) {
    ResetCustomFormForNew(m_dataMgr);
  } else {
    LoadCustomFormFromRecord(m_dataMgr, m_shown[static_cast<size_t>(row)]);
  }
  message.PostRefresh();
  return 1;
}

// ---------------------------------------------------------------- save

CButton_SaveCustomForm::CButton_SaveCustomForm(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                               const std::string& name, const std::string& page, Kppf::CForm* forms)
    : CButton(owner, dataMgr, dialog, name, page), m_forms(forms) {}

LRESULT CButton_SaveCustomForm::OnCommand(CMsgInfo& message) {
  if (!m_forms) return 0;
  const CustomFormSaveOutcome outcome = SaveCustomForm(m_dataMgr, m_forms, IsCustomFormDeviceMode(m_owner), m_dialog);
  // Zero means that the outcome names no box, and the focus stays where the save left it.
  if (outcome.focusItem != 0) {
    if (HWND item = GetDlgItem(m_dialog, outcome.focusItem)) SetFocus(item);
  }
  message.PostRefresh();
  return 1;
}

// ---------------------------------------------------------------- delete

CButton_DeleteCustomForm::CButton_DeleteCustomForm(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                   HWND dialog, const std::string& name, const std::string& page,
                                                   Kppf::CForm* forms)
    : CButton(owner, dataMgr, dialog, name, page), m_forms(forms) {}

// The display information refers to the handler: it goes first.
CButton_DeleteCustomForm::~CButton_DeleteCustomForm() { SetDspInfo(nullptr); }

bool CButton_DeleteCustomForm::Initialize(CToolTip* toolTip) {
  // A second call must not build a new handler: assigning m_handler would free the one that the
  // existing display information refers to.
  if (HasDspInfo()) return true;
  m_handler = std::make_unique<CCstHandler_DeleteCustomForm>(m_dataMgr->GetConstraintSide(), m_dataMgr, m_forms);
  return InitializeWithHandler(*this, m_dataMgr, m_handler.get(), toolTip);
}

LRESULT CButton_DeleteCustomForm::OnCommand(CMsgInfo& message) {
  std::string key;
  if (!m_forms || m_dataMgr->GetCurrentOption(kListView, key) != S_OK || key == "None") return 0;
  // The rules of the button run inside this callback, so the delete routine decides when, or
  // whether, they run. The message creator lives only for that one run.
  const bool deleted = DeleteSelectedCustomForm(m_dataMgr, m_forms, m_dialog, [this] {
    std::u16string dlls;
    if (!m_dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
    Kppf::CCstMessageCreator creator(m_dataMgr, dlls, m_dialog);
    m_dataMgr->ExecuteConstraintAction(GetFeatureName(), "", m_handler.get(), &creator);
  });
  if (deleted) {
    std::vector<Kppf::FormRecord> left;
    // The stores are read afresh, as the button has no access to the list's rows. If the read
    // fails, the focus stays. FALSE asks for the next control, not the previous one.
    if (m_forms->GetForms(left, kBothStores, false) && left.empty() && m_window) {
      if (HWND next = GetNextDlgTabItem(m_dialog, m_window, FALSE)) SetFocus(next);
    }
    message.PostRefresh();
  }
  return 1;
}

}  // namespace sheetui
