/*
 * Runs the special pages of a print job: a three-column list, the buttons that edit, delete, undo,
 * add and move its entries, and pictures that open the same dialogs. The controls share one model,
 * which JobSpecialPages fetches afresh at each use. A successful delete, undo or move records its
 * operation in the model, stores the summary and posts a refresh; the controls then derive rows,
 * state and focus from the model and its last operation. Dialogs go through
 * OpenSpecialPageDialogFor, which sets the model's dialog context around them. The list and the
 * move buttons subclass their windows and undo that on destruction.
 */
#include "ui/controls/special_pages_controls.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "compat/common_controls.h"
#include "compat/icon.h"
#include "compat/window_state.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/ui_command.h"
#include "ui/entry/dsp_creator.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/specialpages/sp_list_view_display_info.h"

namespace sheetui {

namespace {

constexpr char kSummaryFeature[] = "SpecialPagesSummary";
constexpr char kAddCoversDialog[] = "DLG_D035_AddCovers";
constexpr char kAddInsertsDialog[] = "DLG_D036_AddInserts";
constexpr char kAddExceptionsDialog[] = "DLG_D037_AddExceptions";
constexpr char kBitmap[] = "*Bitmap:";

// The columns' titles and first width.
constexpr UINT kPagesTitle = 54432;
constexpr UINT kKindTitle = 54433;
constexpr UINT kSettingsTitle = 54434;
constexpr int kColumnWidth = 90;

// The delete questions: caption, text.
constexpr UINT kDeleteCaption = 4057;
constexpr UINT kDeleteText = 4058;
constexpr UINT kDeleteAllCaption = 4059;
constexpr UINT kDeleteAllText = 4060;

// The see-through colour of the move buttons' pictures. DrawPicture compares for this exact
// colour, so a near shade is drawn as it is.
constexpr COLORREF kTransparent = RGB(255, 0, 255);

// The move-focus flag of the process.
std::atomic<bool> g_moveFocusPending{false};

// The match is exact and covers the tab exceptions too. UpdateTabRows uses it to pick the rows to
// rewrite when the number in sequence changes.
bool IsTabStock(const std::string& paperType) {
  static constexpr std::array<const char*, 6> kTabs = {"Tab1", "Tab2", "Tab3", "Tab4", "Tab1Exception", "Tab2Exception"};
  for (const char* tab : kTabs)
    if (paperType == tab) return true;
  return false;
}

// The one state the buttons below apply: the computed one while `enabled`,
// else disabled.
void ApplyEnabledWhen(CCtrlBase& control, bool enabled) {
  control.SetState(enabled ? control.ComputeState() : kDspStateDisabled, nullptr);
}

SpecialPageDialogContext ContextOf(CCtrlBase& control) {
  return SpecialPageDialogContext{control.GetOwner(), control.GetDataMgr(), control.GetDialogWindow()};
}

// Asks the delete question over `control`'s dialog: true for Yes.
bool ConfirmDelete(CCtrlBase& control, UINT caption, UINT text) {
  Kppf::IDataMgr* dataMgr = control.GetDataMgr();
  std::u16string dlls;
  // If the name lookup fails the question is still asked, with an empty module name. An answer
  // other than Yes leaves the list alone.
  if (!dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
  Kppf::CCstMessage_94 question(dataMgr, dlls, control.GetDialogWindow());
  return question.ShowWith(caption, text) == IDYES;
}

}  // namespace

// The registry is asked on each call and may give null, so callers test the result and do not keep
// it between messages.
CSP_ListViewDisplayInfo* JobSpecialPages() {
  const int32_t key = 0;
  return GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &key);
}

// Stores the model's summary bytes as the option's value. The buffer stays the model's and is not
// freed here; a null argument gives E_POINTER and a summary that cannot be built gives E_FAIL, in
// both cases with nothing stored.
HRESULT WriteSpecialPagesSummary(Kppf::IDataMgr* dataMgr, CSP_ListViewDisplayInfo* model) {
  if (!dataMgr || !model) return E_POINTER;
  DWORD size = 0;
  const BYTE* bytes = model->BuildSummary(size);
  if (!bytes) return E_FAIL;
  return dataMgr->SetStoredOption(kSummaryFeature, bytes, size);
}

// Gives the dialog's result, or 0 when the name is empty, no dialog is made for it, or what is
// made is not a CDspDlg. As 0 differs from IDOK, OpenSpecialPageDialogFor treats these cases like
// a cancelled dialog.
INT_PTR OpenSpecialPageDialog(const SpecialPageDialogContext& context, const std::string& name) {
  if (name.empty() || !context.dataMgr) return 0;
  const bool permission = context.owner && context.owner->HasPermission();
  // `made` owns the dialog while `dialog` only points into it, so it has to live until Execute has
  // returned.
  std::unique_ptr<CDspBase> made = CreateDialogByName(context.owner, context.dataMgr, permission, name);
  auto* dialog = dynamic_cast<CDspDlg*>(made.get());
  if (!dialog) return 0;
  dialog->SetParentInfo(context.parent);
  return CUICmd_OpenDlg(dialog, context.dataMgr).Execute();
}

// Opens a dialog on the model with `context` in force and settles the model's last operation
// afterwards. `when` decides whether an OK that changed nothing still counts as the operation
// `okOperation`.
INT_PTR OpenSpecialPageDialogFor(const SpecialPageDialogContext& dialog, CSP_ListViewDisplayInfo* model,
                                 const std::string& name, int32_t context, int32_t okOperation, SPDialogOk when) {
  if (!model) return 0;
  // Kept because the last operation may be altered while the dialog is open; a result other than
  // OK puts this value back.
  const int32_t before = model->GetLastOperation();
  // The value the list was last built into: a dialog that changes the list
  // writes it anew, and the page's refresh it posts may clear the
  // list-changed flag before the dialog is over.
  const std::vector<BYTE> valueBefore = model->HeldValue();
  model->SetDialogContext(&context);
  const INT_PTR result = OpenSpecialPageDialog(dialog, name);
  if (result == IDOK) {
    // Either sign is enough: the flag catches a change not yet shown, the compared value one whose
    // flag a refresh has already cleared.
    const bool changed = model->IsListChanged() || model->HeldValue() != valueBefore;
    if (when == SPDialogOk::kAlways || changed) model->SetLastOperation(&okOperation);
  } else {
    model->SetLastOperation(&before);
  }
  // The context is cleared after OK and cancel alike. Left set, it would make later queries such
  // as IsEditingSeveral answer as if the dialog were still open.
  const int32_t none = kSPDialogNone;
  model->SetDialogContext(&none);
  return result;
}

// Both covers share one dialog. A kind outside the four cases gives an empty name, for which
// OpenSpecialPageDialog opens nothing.
std::string SpecialPageEditDialog(int32_t kind) {
  switch (kind) {
    case kSPKindFrontCover:
    case kSPKindBackCover: return kAddCoversDialog;
    case kSPKindInsert: return kAddInsertsDialog;
    case kSPKindException: return kAddExceptionsDialog;
    default: return {};
  }
}

// ---------------------------------------------------------------- CListView_SP_Summary
//
// The refresh, after the change flags and the title:
//   disabled (6)   no rows, the state applied;
//   otherwise      when the model changed, or the list was disabled and is
//                  normal (0) again, the rows are rebuilt (after a move
//                  rewritten in place, when the rows are those of the
//                  elements moved) and the model's change flag
//                  cleared; when it did not change, the selection goes
//                  from the rows to the elements after a navigation key,
//                  else from the elements to the rows, and a new number in
//                  sequence re-texts the tab-stock rows. Then the settings
//                  column fits its texts (when there are elements) and the
//                  state is applied.
// Then the tab stop and the focused row, and the state is remembered.

CListView_SP_Summary::CListView_SP_Summary(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                           const std::string& name)
    : CListView(owner, dataMgr, dialog, name, 3) {
  // Without a window there is nothing to set up; the other methods test m_window for the same
  // reason.
  if (!m_window) return;
  const LONG_PTR style = GetWindowLongPtrW(m_window, GWL_STYLE);
  SetWindowLongPtrW(m_window, GWL_STYLE, style | LVS_REPORT);
  const DWORD extended = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT;
  // The first value is the mask: these two styles are switched on and other extended styles stay
  // as they are.
  SendMessageW(m_window, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  const UINT titles[] = {kPagesTitle, kKindTitle, kSettingsTitle};
  for (int i = 0; i < 3; ++i) {
    std::u16string title;
    if (!m_dataMgr->LoadString(titles[i], title)) title.clear();
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = kColumnWidth;
    column.pszText = title.data();
    column.iSubItem = i;
    SendMessageW(m_window, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  // For the last column this width means the rest of the list's width, so the three columns fill
  // the window while there are no rows to fit.
  SendMessageW(m_window, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
}

// The window procedure goes back first, so that later messages no longer reach this object. The
// shared model is then reset, which affects the other special pages controls too, since they read
// the same one.
CListView_SP_Summary::~CListView_SP_Summary() {
  Unsubclass();
  if (CSP_ListViewDisplayInfo* model = JobSpecialPages()) model->Reset();
}

void CListView_SP_Summary::Unsubclass() {
  if (!m_previous) return;
  // The old procedure goes back only while ControlWindowProc is still the current one; otherwise a
  // procedure installed later would be cut out. Clearing m_previous in both cases makes a second
  // call harmless.
  if (m_window && IsWindow(m_window) &&
      GetWindowLongPtrW(m_window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ControlWindowProc)) {
    SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
  }
  m_previous = nullptr;
}

LRESULT CListView_SP_Summary::Refresh(CMsgInfo*) {
  if (!m_dspInfo) return 0;
  const uint32_t flags = CollectChanges();
  UpdateContent(flags, false);
  const int32_t state = m_dspInfo->GetState();
  Subclass();
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  if (state == kDspStateDisabled) {
    DeleteRows();
    SetState(kDspStateDisabled, nullptr);
  } else if (model) {
    const bool changed = model->IsListChanged();
    // Disabling deletes the rows but leaves m_rowsBuilt true, so the return from disabled to
    // normal needs its own test; without it the list would stay empty until the model changed.
    if (changed || !m_rowsBuilt || (m_previousState == kDspStateDisabled && state == kDspStateNormal)) {
      // In place only over the rows of the same elements: a list whose
      // rows are not those of the elements moved (a new list window) is
      // filled, or it would show nothing of them.
      if (changed && model->GetLastOperation() == kSPOperationMove &&
          static_cast<size_t>(RowCount()) == model->Elements().size()) {
        UpdateRows();
      } else {
        FillRows();
      }
      m_rowsBuilt = true;
      // Cleared once the rows show the change. This can happen while a dialog is still open, which
      // is why OpenSpecialPageDialogFor also compares the held value.
      model->SetListChanged(false);
    } else {
      size_t index = 0;
      for (const std::unique_ptr<CSPElement>& element : model->Elements()) {
        const int row = static_cast<int>(index++);
        // After a navigation key the window holds the newer selection and the elements follow it.
        // Otherwise the elements hold it, for instance after OnClick has linked the covers, and
        // the rows follow.
        if (m_keyboardSelection) {
          if (!m_window || row >= RowCount()) break;
          const auto selected =
              static_cast<UINT>(SendMessageW(m_window, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED));
          element->SetSelectionState(static_cast<int32_t>(selected & LVIS_SELECTED));
        } else {
          SetRowSelection(row, element->GetSelectionState());
        }
      }
      // The flag serves a single refresh; left set, the next one would overwrite the elements'
      // selection with that of the rows.
      m_keyboardSelection = false;
      if (model->RefreshNumberInSequence(m_dataMgr)) UpdateTabRows();
    }
    if (!model->Elements().empty() && m_window)
      SendMessageW(m_window, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(LVSCW_AUTOSIZE, 0));
    UpdateState();
  }
  if (m_window) {
    const LONG_PTR style = GetWindowLongPtrW(m_window, GWL_STYLE);
    // An empty list gives up its tab stop, so the Tab key passes it by.
    if (RowCount() == 0) {
      SetWindowLongPtrW(m_window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    } else {
      SetWindowLongPtrW(m_window, GWL_STYLE, style | WS_TABSTOP);
      // With no row selected, the first row gets the focus so that the arrow keys have a place to
      // start. The mask covers the other low state bits as well, which clears them on that row.
      if (SendMessageW(m_window, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) < 0) {
        LVITEMW item{};
        item.state = LVIS_FOCUSED;
        item.stateMask = 0xF;
        SendMessageW(m_window, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
      }
    }
  }
  m_previousState = state;
  return static_cast<LRESULT>(flags);
}

// Answers with an empty text that points into the structure's own buffer. The real row text comes
// from AnswerToolTip, which WindowProc calls for the request that reaches the list window itself.
LRESULT CListView_SP_Summary::OnGetToolTipText(CMsgInfo& message) {
  if (auto* info = reinterpret_cast<NMTTDISPINFOW*>(message.GetLParam())) {
    info->szText[0] = 0;
    info->lpszText = info->szText;
  }
  return 1;
}

LRESULT CListView_SP_Summary::OnClick(CMsgInfo& message) {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  if (!model) return 1;
  if (m_window) {
    const int rows = RowCount();
    int row = 0;
    // Row and element are matched by position, and the walk stops at the shorter of the two.
    // Elements without a row keep their selection state.
    for (const std::unique_ptr<CSPElement>& element : model->Elements()) {
      if (row >= rows) break;
      const auto state =
          static_cast<UINT>(SendMessageW(m_window, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED));
      element->SetSelectionState(static_cast<int32_t>(state & LVIS_SELECTED));
      ++row;
    }
  }
  // Runs on the selection just read, and may change it for the covers. The posted refresh then
  // carries the result from the elements back to the rows.
  model->LinkCoverSelection();
  message.PostRefresh();
  return 1;
}

LRESULT CListView_SP_Summary::OnDoubleClick(CMsgInfo&) {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  if (!model) return 1;
  int32_t count = 0;
  // A selection with no single kind yields an empty name, so the double click does nothing.
  const std::string name = SpecialPageEditDialog(model->GetSelectionKind(count));
  if (!name.empty()) OpenEditDialog(name);
  return 1;
}

LRESULT CListView_SP_Summary::OnKeyDown(CMsgInfo& message) {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(message.GetLParam());
  if (!model || !key || model->Elements().empty()) return 1;
  switch (key->wVKey) {
    case VK_SPACE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_UP:
    case VK_DOWN:
      // The list reports the key before it has moved its own selection, so the rows are not read
      // here. The flag tells the posted refresh to read them once the key has taken effect.
      m_keyboardSelection = true;
      message.PostRefresh();
      break;
    default: break;
  }
  return 1;
}

LRESULT CListView_SP_Summary::WindowProc(CMsgInfo& message) {
  if (message.GetMessage() == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(message.GetLParam());
    // The tooltip sends its request to the list window, so it is caught here, ahead of the list's
    // own procedure; other messages pass through.
    if (header && header->code == TTN_GETDISPINFOW) return AnswerToolTip(reinterpret_cast<NMTTDISPINFOW*>(header));
  }
  return CallOriginalProc(message);
}

LRESULT CListView_SP_Summary::AnswerToolTip(NMTTDISPINFOW* info) {
  POINT point{};
  RECT frame{};
  int row = -1;
  if (m_window && GetCursorPos(&point) && GetWindowRect(m_window, &frame)) {
    LVHITTESTINFO hit{};
    hit.pt = POINT{point.x - frame.left, point.y - frame.top};
    hit.flags = LVHT_ONITEM;
    row = static_cast<int>(SendMessageW(m_window, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // A point on the list but not on an item counts as no row and gets the empty text.
    if ((hit.flags & LVHT_ONITEM) == 0) row = -1;
  }
  if (row < 0) {
    info->szText[0] = 0;
    info->lpszText = info->szText;
    return 1;
  }
  // Held in a member because the tooltip reads the text through the pointer after this method has
  // returned; a local string would be gone by then.
  m_toolTipText = GetRowSummary(row);
  info->lpszText = m_toolTipText.data();
  return 0;
}

void CListView_SP_Summary::Subclass() {
  // Refresh calls this each time, so it must act once. Subclassing again would store
  // ControlWindowProc as its own predecessor, and a message would then circle without end.
  if (m_previous || !m_window) return;
  m_previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWindowProc)));
  // Stored as a CCtrlBase pointer because ControlWindowProc is shared between control classes; the
  // cast fixes the address of that base.
  SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<CCtrlBase*>(this)));
}

LRESULT CListView_SP_Summary::CallOriginalProc(CMsgInfo& message) {
  // Copied before Unsubclass, which clears m_previous; the final WM_NCDESTROY still has to reach
  // the list's own procedure.
  const WNDPROC previous = m_previous;
  const HWND window = m_window;
  const UINT msg = message.GetMessage();
  if (msg == WM_NCDESTROY) Unsubclass();  // the window goes: its own procedure back first
  if (!previous) return static_cast<LRESULT>(E_FAIL);
  return CallWindowProcW(previous, window, msg, message.GetWParam(), message.GetLParam());
}

int CListView_SP_Summary::RowCount() {
  if (!m_window) return 0;
  return static_cast<int>(SendMessageW(m_window, LVM_GETITEMCOUNT, 0, 0));
}

void CListView_SP_Summary::SetRowText(int row, int subItem, const std::u16string& text) {
  // LVITEMW wants a writable pointer, hence the copy. The list takes its own copy during the call.
  std::u16string copy = text;
  LVITEMW item{};
  item.iSubItem = subItem;
  item.pszText = copy.data();
  SendMessageW(m_window, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void CListView_SP_Summary::SetRowSelection(int row, int32_t selection) {
  if (!m_window) return;
  LVITEMW item{};
  item.state = static_cast<UINT>(selection) & LVIS_SELECTED;
  // The mask limits the change to the selected bit, so the row's focus is kept.
  item.stateMask = LVIS_SELECTED;
  SendMessageW(m_window, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void CListView_SP_Summary::DeleteRows() {
  if (m_window) SendMessageW(m_window, LVM_DELETEALLITEMS, 0, 0);
}

void CListView_SP_Summary::FillRows() {
  if (!m_window) return;
  DeleteRows();
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  if (!model) return;
  int place = 0;
  for (const std::unique_ptr<CSPElement>& element : model->Elements()) {
    std::u16string pages = element->GetPagesText(m_dataMgr);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = place++;
    item.pszText = pages.data();
    // The remaining cells use the index the list returns, which is where the row really went. A
    // row that could not be inserted is left out and the walk goes on.
    const int row = static_cast<int>(SendMessageW(m_window, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) continue;
    SetRowText(row, 1, element->GetKindText(m_dataMgr));
    SetRowText(row, 2, element->GetSettingsText(m_dataMgr));
    SetRowSelection(row, element->GetSelectionState());
  }
}

void CListView_SP_Summary::UpdateRows() {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  // The rows are addressed by the element's position, so differing counts would put texts on the
  // wrong rows; in that case nothing is written.
  if (!model || !m_window || static_cast<size_t>(RowCount()) != model->Elements().size()) return;
  int row = 0;
  for (const std::unique_ptr<CSPElement>& element : model->Elements()) {
    SetRowText(row, 0, element->GetPagesText(m_dataMgr));
    SetRowText(row, 1, element->GetKindText(m_dataMgr));
    SetRowText(row, 2, element->GetSettingsText(m_dataMgr));
    SetRowSelection(row, element->GetSelectionState());
    ++row;
  }
}

void CListView_SP_Summary::UpdateTabRows() {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  if (!model || !m_window || static_cast<size_t>(RowCount()) != model->Elements().size()) return;
  int row = 0;
  for (const std::unique_ptr<CSPElement>& element : model->Elements()) {
    if (IsTabStock(element->GetPaperType())) {
      SetRowText(row, 2, element->GetSettingsText(m_dataMgr));
      SetRowSelection(row, element->GetSelectionState());
    }
    // Counts the skipped elements too, since the row number must stay the element's position in
    // the list.
    ++row;
  }
}

std::u16string CListView_SP_Summary::GetRowSummary(int row) {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  if (!model || row < 0) return {};
  // The elements as they stand now: the texts below read the model, and
  // nothing they do may move the list under the walk.
  std::vector<CSPElement*> order;
  order.reserve(model->Elements().size());
  for (const std::unique_ptr<CSPElement>& element : model->Elements()) order.push_back(element.get());
  // A row past the elements gives an empty text; this can occur while the window still shows rows
  // of an older list.
  if (static_cast<size_t>(row) >= order.size()) return {};
  const CSPElement* element = order[static_cast<size_t>(row)];
  std::u16string title;
  if (!m_dataMgr->LoadString(kPagesTitle, title)) title.clear();
  return title + u" " + element->GetPagesText(m_dataMgr) + u";  " + element->GetKindText(m_dataMgr) + u";  " +
         element->GetSettingsText(m_dataMgr);
}

void CListView_SP_Summary::OpenEditDialog(const std::string& name) {
  // An OK after a double click counts as an edit even if the list did not change, whereas the Edit
  // button records one only after a change.
  OpenSpecialPageDialogFor(ContextOf(*this), JobSpecialPages(), name, kSPDialogEdit, kSPOperationEdit,
                           SPDialogOk::kAlways);
}

// ---------------------------------------------------------------- buttons

void CButton_SP_Edit::UpdateState() {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  ApplyEnabledWhen(*this, model && model->CanEdit());
}

LRESULT CButton_SP_Edit::OnCommand(CMsgInfo&) {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  int32_t count = 0;
  // Without a model the name does not matter, because OpenSpecialPageDialogFor returns at once for
  // a null model.
  OpenDialogOrSheet(SpecialPageEditDialog(model ? model->GetSelectionKind(count) : kSPSelectionMixed));
  return 1;
}

void CButton_SP_Edit::OpenDialogOrSheet(const std::string& name) {
  OpenSpecialPageDialogFor(ContextOf(*this), JobSpecialPages(), name, kSPDialogEdit, kSPOperationEdit,
                           SPDialogOk::kWhenListChanged);
}

void CButton_SP_Delete::UpdateState() {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  ApplyEnabledWhen(*this, model && model->CanDelete());
}

LRESULT CButton_SP_Delete::OnCommand(CMsgInfo& message) {
  if (!ConfirmDelete(*this, kDeleteCaption, kDeleteText)) return 1;
  // The operation is recorded and the summary stored only when the delete succeeded; the refresh
  // is posted either way.
  if (CSP_ListViewDisplayInfo* model = JobSpecialPages(); model && model->DeleteSelectedCommand(m_dataMgr)) {
    const int32_t operation = kSPOperationDelete;
    model->SetLastOperation(&operation);
    WriteSpecialPagesSummary(m_dataMgr, model);
    // The message box took the focus, so it returns to this button while entries remain. When the
    // list is now empty this button becomes disabled, and the Undo button takes the focus in its
    // UpdateState.
    if (!model->Elements().empty() && m_window) SetFocus(m_window);
  }
  message.PostRefresh();
  return 1;
}

void CButton_SP_DeleteAll::UpdateState() {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  ApplyEnabledWhen(*this, model && model->CanDeleteAll());
}

LRESULT CButton_SP_DeleteAll::OnCommand(CMsgInfo& message) {
  if (!ConfirmDelete(*this, kDeleteAllCaption, kDeleteAllText)) return 1;
  // The focus is not set here: kSPOperationDeleteAll as the last operation makes
  // CButton_SP_Undo::UpdateState claim it.
  if (CSP_ListViewDisplayInfo* model = JobSpecialPages(); model && model->DeleteAllCommand(m_dataMgr)) {
    const int32_t operation = kSPOperationDeleteAll;
    model->SetLastOperation(&operation);
    WriteSpecialPagesSummary(m_dataMgr, model);
  }
  message.PostRefresh();
  return 1;
}

void CButton_SP_Undo::UpdateState() {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  const bool canUndo = model && model->CanUndo(m_dataMgr);
  const int32_t state = ComputeState();
  SetState(canUndo ? state : kDspStateDisabled, nullptr);
  // The focus moves only to a button that is in its normal state and has something to undo, as a
  // disabled window should not receive it. SetState has to come first for that.
  if (!model || state != kDspStateNormal || !canUndo || !m_window) return;
  const int32_t last = model->GetLastOperation();
  // The Delete or Delete-all button that had the focus has just emptied
  // the list and is disabled now.
  if ((last == kSPOperationDelete && model->Elements().empty()) || last == kSPOperationDeleteAll) SetFocus(m_window);
}

LRESULT CButton_SP_Undo::OnCommand(CMsgInfo& message) {
  if (CSP_ListViewDisplayInfo* model = JobSpecialPages(); model && model->Undo(m_dataMgr)) {
    // This operation is also the signal for CButton_SP_Help::UpdateState to take the focus.
    const int32_t operation = kSPOperationUndo;
    model->SetLastOperation(&operation);
    WriteSpecialPagesSummary(m_dataMgr, model);
  }
  message.PostRefresh();
  return 0;
}

void CButton_SP_AddCovers::OpenDialogOrSheet(const std::string& name) {
  // The other Add buttons and the pictures make the same test: a name that is not their own
  // dialog's is ignored, because the context and operation passed on belong to that one dialog.
  if (name != kAddCoversDialog) return;
  OpenSpecialPageDialogFor(ContextOf(*this), JobSpecialPages(), name, kSPDialogAddCovers, kSPOperationAddCovers,
                           SPDialogOk::kWhenListChanged);
}

void CButton_SP_AddInserts::UpdateState() {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  ApplyEnabledWhen(*this, model && model->CanAddInserts());
}

void CButton_SP_AddInserts::OpenDialogOrSheet(const std::string& name) {
  if (name != kAddInsertsDialog) return;
  // An OK is recorded as an added insert without looking for a change in the list, unlike for
  // covers.
  OpenSpecialPageDialogFor(ContextOf(*this), JobSpecialPages(), name, kSPDialogAddInserts, kSPOperationAddInserts,
                           SPDialogOk::kAlways);
}

void CButton_SP_AddExceptions::UpdateState() {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  ApplyEnabledWhen(*this, model && model->CanAddExceptions());
}

void CButton_SP_AddExceptions::OpenDialogOrSheet(const std::string& name) {
  if (name != kAddExceptionsDialog) return;
  OpenSpecialPageDialogFor(ContextOf(*this), JobSpecialPages(), name, kSPDialogAddExceptions,
                           kSPOperationAddExceptions, SPDialogOk::kAlways);
}

// Takes the focus once after an undo. m_focusTaken keeps later refreshes from pulling it back
// while the undo is still the last operation, and another operation arms it again. The button's
// state is not touched here.
void CButton_SP_Help::UpdateState() {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  if (!model) return;
  if (model->GetLastOperation() != kSPOperationUndo) {
    m_focusTaken = false;
    return;
  }
  if (m_focusTaken) return;
  if (m_window) SetFocus(m_window);
  m_focusTaken = true;
}

// ---------------------------------------------------------------- CButton_SP_Move

CButton_SP_Move::CButton_SP_Move(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                 const std::string& name, const std::string& page, int32_t direction)
    : CButton(owner, dataMgr, dialog, name, page), m_direction(direction) {}

// Takes the window procedure back so that the window no longer calls into a destroyed object.
CButton_SP_Move::~CButton_SP_Move() { Unsubclass(); }

// The flag belongs to the process and not to a button, because the button that sets it in
// OnCommand hands the focus to its counterpart, which finds it in UpdateState.
bool CButton_SP_Move::IsMoveFocusPending() { return g_moveFocusPending.load(); }
void CButton_SP_Move::SetMoveFocusPending(bool pending) { g_moveFocusPending.store(pending); }

LRESULT CButton_SP_Move::Refresh(CMsgInfo*) {
  if (!m_dspInfo) return 0;
  const uint32_t flags = CollectChanges();
  const bool synced = m_dspInfo->SyncFromModel();
  ApplyChanges(flags, synced);
  Subclass();
  // The redraw is asked for after the changes are applied and the window is subclassed, so that
  // the resulting WM_PAINT already reaches this class.
  if (NeedsRedraw(flags, synced)) Redraw();
  return 0;
}

bool CButton_SP_Move::NeedsRedraw(uint32_t flags, bool synced) { return flags != 0 || synced; }

RECT CButton_SP_Move::GetRectInParent() {
  RECT rect{};
  if (!m_window) return rect;
  GetWindowRect(m_window, &rect);
  // Mapped as two points, the corners of the rectangle, from the screen to the dialog's client
  // area, which is what Redraw passes to RedrawWindow.
  MapWindowPoints(nullptr, m_dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

bool CButton_SP_Move::Redraw() {
  if (!m_window) return false;
  const RECT rect = GetRectInParent();
  // Invalidates the dialog's area under the button along with its child windows. The erased
  // background matters because the picture leaves its see-through parts unpainted.
  return RedrawWindow(m_dialog, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME) != FALSE;
}

bool CButton_SP_Move::CanMove() {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  if (!model) return false;
  // Direction 0 is up and 1 is down; another value can neither move nor, through UpdateState,
  // become enabled.
  switch (m_direction) {
    case 0: return model->CanMoveUp(m_dataMgr);
    case 1: return model->CanMoveDown(m_dataMgr);
    default: return false;
  }
}

bool CButton_SP_Move::DoMove() {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  if (!model) return false;
  switch (m_direction) {
    case 0: return model->MoveUp();
    case 1: return model->MoveDown();
    default: return false;
  }
}

LRESULT CButton_SP_Move::OnCommand(CMsgInfo& message) {
  if (!CanMove()) return 0;
  if (DoMove()) {
    CSP_ListViewDisplayInfo* model = JobSpecialPages();
    // This operation lets CListView_SP_Summary rewrite its rows in place instead of filling the
    // list again.
    const int32_t operation = kSPOperationMove;
    model->SetLastOperation(&operation);
    WriteSpecialPagesSummary(m_dataMgr, model);
    // The entry has reached the end of its way and this button will be disabled. If it had the
    // focus, the flag passes it to the next move button whose UpdateState finds itself active.
    if (!CanMove() && m_window && GetFocus() == m_window) SetMoveFocusPending(true);
  }
  message.PostRefresh();
  return 0;
}

void CButton_SP_Move::UpdateState() {
  std::vector<std::string> values;
  // Two values are needed, the module and the picture's number. With another count the method
  // returns before the state is touched.
  if (FAILED(m_dataMgr->GetFeatureAttribute(GetFeatureName(), kBitmap, values)) || values.size() != 2) return;
  const bool canMove = CanMove();
  const int32_t state = ComputeState();
  SetState(canMove ? state : kDspStateDisabled, nullptr);
  uint32_t number = 0;
  // The inactive picture is chosen by direction from fixed numbers, while the active one comes
  // from the attribute; both are loaded from the same module.
  if (!canMove || state == kDspStateDisabled || state == kDspStateHidden) {
    number = m_direction == 0 ? kInactiveUpPicture : kInactiveDownPicture;
  } else {
    number = static_cast<uint32_t>(ParseDecimal(values[1]));
    if (IsMoveFocusPending()) {
      if (m_window) SetFocus(m_window);
      // Cleared as soon as one button has taken its turn, so a later refresh does not move the
      // focus again.
      SetMoveFocusPending(false);
    }
  }
  DrawPicture(Kppf::Utf8ToWide(values[0]), number);
}

// Draws the bitmap centred on the button with its magenta parts left out. It returns false when a
// step fails, and m_shownPicture then keeps the number last drawn.
bool CButton_SP_Move::DrawPicture(const std::u16string& module, uint32_t number) {
  // A resource number has to fit in 16 bits for MAKEINTRESOURCEW, and zero names no picture.
  if (!m_window || number == 0 || number > 0xFFFF) return false;
  const HMODULE instance = m_dataMgr->LoadResourceModule(module, number, RT_BITMAP, 0);
  if (!instance) return false;
  const auto picture = static_cast<HBITMAP>(
      LoadImageW(instance, MAKEINTRESOURCEW(static_cast<WORD>(number)), IMAGE_BITMAP, 0, 0, 0));
  if (!picture) return false;
  BITMAP info{};
  bool drawn = GetObjectW(picture, sizeof info, &info) == static_cast<int>(sizeof info);
  const int width = info.bmWidth;
  const int height = info.bmHeight;
  // From here on each handle is made only if the one before it succeeded and is null otherwise, so
  // the release at the end can test them one by one after a failure at any step.
  const HDC pictureDc = drawn ? CreateCompatibleDC(nullptr) : nullptr;
  const HGDIOBJ oldPicture = pictureDc ? SelectObject(pictureDc, picture) : nullptr;
  // White exactly where the picture is magenta.
  const HBITMAP mono = oldPicture ? CreateBitmap(width, height, 1, 1, nullptr) : nullptr;
  const HDC monoDc = mono ? CreateCompatibleDC(nullptr) : nullptr;
  const HGDIOBJ oldMono = monoDc ? SelectObject(monoDc, mono) : nullptr;
  drawn = oldMono != nullptr;
  if (drawn) {
    // In a copy from colour to monochrome, pixels equal to the source's background colour become
    // white and the others black, so this must be set before the copy.
    SetBkColor(pictureDc, kTransparent);
    drawn = BitBlt(monoDc, 0, 0, width, height, pictureDc, 0, 0, SRCCOPY) != FALSE;
  }
  // The mask: black where magenta, white elsewhere.
  const HBITMAP mask = drawn ? CreateCompatibleBitmap(pictureDc, width, height) : nullptr;
  const HDC maskDc = mask ? CreateCompatibleDC(nullptr) : nullptr;
  const HGDIOBJ oldMask = maskDc ? SelectObject(maskDc, mask) : nullptr;
  // Take a red pixel (255, 0, 0): it is black in the mono bitmap and white in the mask.
  // MERGEPAINT, which ORs the inverted mask into the picture, then adds nothing and it stays red;
  // a magenta pixel has a black mask, so it gets 255 in each channel.
  drawn = oldMask != nullptr && BitBlt(maskDc, 0, 0, width, height, monoDc, 0, 0, NOTSRCCOPY) != FALSE;
  // The picture's magenta turns white.
  if (drawn) drawn = BitBlt(pictureDc, 0, 0, width, height, maskDc, 0, 0, MERGEPAINT) != FALSE;
  if (drawn) {
    RECT client{};
    GetClientRect(m_window, &client);
    // A client area 40 wide and a picture 16 wide give x = 12. A picture larger than the button
    // gives a negative offset and is cut evenly on both sides.
    const int x = (client.right - client.left - width) / 2;
    const int y = (client.bottom - client.top - height) / 2;
    const HDC dc = GetDC(m_window);
    drawn = dc != nullptr;
    if (dc) {
      // The mask whitens where the picture goes and leaves the rest; the
      // picture, white where it was magenta, then keeps the rest.
      drawn = BitBlt(dc, x, y, width, height, maskDc, 0, 0, SRCPAINT) != FALSE &&
              BitBlt(dc, x, y, width, height, pictureDc, 0, 0, SRCAND) != FALSE;
      ReleaseDC(m_window, dc);
    }
  }
  // The contexts first: a bitmap selected into one cannot be deleted.
  if (oldMask) SelectObject(maskDc, oldMask);
  if (maskDc) DeleteDC(maskDc);
  if (mask) DeleteObject(mask);
  if (oldMono) SelectObject(monoDc, oldMono);
  if (monoDc) DeleteDC(monoDc);
  if (mono) DeleteObject(mono);
  if (oldPicture) SelectObject(pictureDc, oldPicture);
  if (pictureDc) DeleteDC(pictureDc);
  DeleteObject(picture);
  if (drawn) m_shownPicture = number;
  return drawn;
}

LRESULT CButton_SP_Move::CallOriginalProc(CMsgInfo& message) {
  // Read before Unsubclass clears m_previous, so that WM_NCDESTROY can still be passed on.
  const WNDPROC previous = m_previous;
  const HWND window = m_window;
  const UINT msg = message.GetMessage();
  if (msg == WM_NCDESTROY) Unsubclass();  // the window goes: its own procedure back first
  if (!previous) return static_cast<LRESULT>(E_FAIL);
  return CallWindowProcW(previous, window, msg, message.GetWParam(), message.GetLParam());
}

LRESULT CButton_SP_Move::WindowProc(CMsgInfo& message) {
  // The button paints first and the picture goes on top; in the other order the button's own
  // painting would cover it.
  const LRESULT result = CallOriginalProc(message);
  if (message.GetMessage() == WM_PAINT) OnPaint();
  return result;
}

void CButton_SP_Move::OnPaint() {
  const std::string feature = GetFeatureName();
  std::vector<std::string> values;
  // The values read here only decide whether to go on: UpdateState reads the attribute again for
  // itself, sets the state and draws the picture.
  if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(feature, kBitmap, values))) {
    UpdateState();
    return;
  }
  std::string option;
  values.clear();
  if (SUCCEEDED(m_dataMgr->GetCurrentOption(feature, option)) &&
      SUCCEEDED(m_dataMgr->GetOptionAttribute(feature, option, kBitmap, values))) {
    UpdateState();
  }
}

// ---------------------------------------------------------------- pictures

void CActionBitmap_Covers::OnOpenDialog(const std::string& name) {
  if (name != kAddCoversDialog) return;
  OpenSpecialPageDialogFor(ContextOf(*this), JobSpecialPages(), name, kSPDialogAddCovers, kSPOperationAddCovers,
                           SPDialogOk::kWhenListChanged);
}

namespace {

// The picture's cursor: the hand while it reacts, the arrow otherwise.
LRESULT PictureCursor(CClickBitmap& picture, bool reacts) {
  const HWND window = picture.GetWindow();
  // A disabled or hidden picture gets the arrow even when the model would allow the action.
  if (reacts && window && IsWindowEnabled(window) && IsWindowVisible(window)) {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
  } else {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  }
  return 1;
}

}  // namespace

LRESULT CActionBitmap_Inserts::SetHandCursor() {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  // Asks the same question as OnClick and the Add inserts button, so the hand appears just where a
  // click can lead to the dialog.
  return PictureCursor(*this, model && model->CanAddInserts());
}

LRESULT CActionBitmap_Inserts::OnClick(CMsgInfo& message) {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  // A refused click ends here with 0 and does not reach the base class, which would go on to open
  // the dialog.
  if (!model || !model->CanAddInserts()) return 0;
  return CActionBitmap::OnClick(message);
}

void CActionBitmap_Inserts::OnOpenDialog(const std::string& name) {
  if (name != kAddInsertsDialog) return;
  OpenSpecialPageDialogFor(ContextOf(*this), JobSpecialPages(), name, kSPDialogAddInserts, kSPOperationAddInserts,
                           SPDialogOk::kAlways);
}

LRESULT CActionBitmap_Exceptions::SetHandCursor() {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  return PictureCursor(*this, model && model->CanAddExceptions());
}

LRESULT CActionBitmap_Exceptions::OnClick(CMsgInfo& message) {
  CSP_ListViewDisplayInfo* model = JobSpecialPages();
  // The limit is checked at the click itself, since the model may have changed after the cursor
  // was last set.
  if (!model || !model->CanAddExceptions()) return 0;
  return CActionBitmap::OnClick(message);
}

void CActionBitmap_Exceptions::OnOpenDialog(const std::string& name) {
  if (name != kAddExceptionsDialog) return;
  // Passes the same context, operation and OK rule as the Add exceptions button, so both ways in
  // leave the model in the same condition.
  OpenSpecialPageDialogFor(ContextOf(*this), JobSpecialPages(), name, kSPDialogAddExceptions,
                           kSPOperationAddExceptions, SPDialogOk::kAlways);
}

}  // namespace sheetui
