/*
 * Shows and edits favorites held in one CFavoriteDataCache, whose selected entry ties the list box
 * and the two edits together. Picking a row moves that selection and posts a refresh; the edits'
 * display information takes its text from the newly selected entry in SyncFromModel. A typed name
 * is judged by ApplyFavoriteName, both when the focus leaves and in Validate, while a comment is
 * written straight into the entry. Initialize has to run first, because it creates the display
 * information that the other methods ask for.
 */
#include "ui/favorites/edit_setting_controls.h"

#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/hot_key_event.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/tool_tip.h"
#include "ui/favorites/edit_setting_dialog.h"
#include "ui/favorites/favorite_data_cache.h"
#include "ui/favorites/select_favorite_name.h"
#include "ui/watermark/watermark_selection.h"

namespace sheetui {

namespace {

constexpr char kNameEditFeature[] = "FavoriteNameEdit";
constexpr char kCategory[] = "Favorites";

// A missing list counts as having no selection, so callers test one pointer for both cases. The
// entry still belongs to the list.
FavoriteEntry* SelectedEntry(CFavoriteDataCache* list) { return list ? list->GetSelectedEntry() : nullptr; }

}  // namespace

// ---------------------------------------------------------------- display information

CDspInfo_FavoriteNameEdit::CDspInfo_FavoriteNameEdit(Kppf::IDataMgr* dataMgr, Kppf::ICstHandler* cstHandler,
                                                     CFavoriteDataCache* list)
    : CDspInfo_Text(dataMgr, cstHandler), m_list(list) {}

bool CDspInfo_FavoriteNameEdit::SyncFromModel() {
  const FavoriteEntry* entry = SelectedEntry(m_list);
  const std::u16string name = entry ? entry->name : std::u16string();
  // The model gets the entry's own name on each call, even when a different typed text is left in
  // the edit below.
  m_dataMgr->SetCurrentOptionW(kNameEditFeature, name);
  // A name typed over the entry's stays while the entry and its name do:
  // another entry's name is refused, but left in the edit.
  if (entry == m_shownEntry && name == m_shownName) return false;
  // The pointer is kept only for comparison and is never followed. With "Draft" selected and
  // "Photo" typed, entry and name both still match and "Photo" stays; once the entry is renamed,
  // the name differs and the text is replaced.
  m_shownEntry = entry;
  m_shownName = name;
  // The new entry and name are remembered even if the text happens to be equal already; the answer
  // tells only whether the text changed.
  if (m_text == name) return false;
  m_text = name;
  return true;
}

CDspInfo_FavoriteCommentEdit::CDspInfo_FavoriteCommentEdit(Kppf::IDataMgr* dataMgr, Kppf::ICstHandler* cstHandler,
                                                           CFavoriteDataCache* list)
    : CDspInfo_Text(dataMgr, cstHandler), m_list(list) {}

// Unlike the name, a comment typed over the entry's is not kept: whatever differs from the entry
// is replaced.
bool CDspInfo_FavoriteCommentEdit::SyncFromModel() {
  const FavoriteEntry* entry = SelectedEntry(m_list);
  const std::u16string comment = entry ? entry->comment : std::u16string();
  if (m_text == comment) return false;
  m_text = comment;
  return true;
}

bool CDspInfo_FavoriteCommentEdit::ApplyToModel() {
  // The base's answer is kept because the entry may need no change while the model did, and either
  // one has to be reported.
  const bool model = CDspInfo_Text::ApplyToModel();
  // The model may hold this text already from another entry: the entry is
  // compared on its own.
  FavoriteEntry* entry = SelectedEntry(m_list);
  if (!entry || entry->comment == m_text) return model;
  entry->comment = m_text;
  return true;
}

// ---------------------------------------------------------------- the list

CListBox_FavoriteList::CListBox_FavoriteList(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                             const std::string& name, CFavoriteDataCache* list)
    : CListBox(owner, dataMgr, dialog, name), m_list(list) {}

CListBox_FavoriteList::~CListBox_FavoriteList() = default;

bool CListBox_FavoriteList::Initialize(CToolTip* toolTip) {
  // Existing display information marks the set-up as done, so a repeated call neither replaces it
  // nor registers the window twice.
  if (GetDspInfo()) return true;
  SetDspInfo(std::make_unique<CDspInfo_SelectFavoriteList>(m_dataMgr, nullptr, m_list));
  if (toolTip && m_window) toolTip->AddWindow(m_window);
  if (!IsInLayout()) {
    UpdateState();
    return false;
  }
  return true;
}

LRESULT CListBox_FavoriteList::OnSelChange(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info || !m_window) return 0;
  const LRESULT position = SendMessageW(m_window, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL answers LB_ERR, which is -1, when no row is selected.
  if (position < 0) return 0;
  {
    Kppf::CCstMessageCreator creator(m_dataMgr, StringModuleNames(m_dataMgr), m_dialog);
    info->SelectIndex(&creator, static_cast<uint32_t>(position));
  }
  // SelectIndex takes the row as it stands, but the working list is indexed by entry, so the row
  // is translated first.
  const uint32_t index = info->VisibleToIndex(static_cast<uint32_t>(position));
  // The index is checked against the entries before it is cast to signed; one out of range leaves
  // the selection as it was.
  if (m_list && index < m_list->GetEntries().size()) m_list->SetSelectedIndex(static_cast<int32_t>(index));
  message.PostRefresh();
  return 1;
}

void CListBox_FavoriteList::ApplyChanges(uint32_t flags, bool synced) {
  CListBox::ApplyChanges(flags, synced);
  if (!m_window) return;
  InvalidateRect(m_window, nullptr, TRUE);
  TraceEntries();
  // Repainting and tracing happen for any flags; only the scroll bar depends on a change of
  // feature, options or state.
  if ((flags & (kChangedFeature | kChangedOptions | kChangedState)) == 0) return;
  ShowScrollBarForRows(m_window, m_rowHeight);
}

// Builds the whole text and then compares it with the last one. With a built-in "Draft" and a
// selected user entry "Mine", the lines after the heading are "  Draft (built-in)" and "* Mine
// (user)".
void CListBox_FavoriteList::TraceEntries() {
  if (!m_list) return;
  std::u16string text = kFavoriteListTrace;
  text += Kppf::Utf8ToWide(GetName());
  text += u", item ";
  text += Kppf::Utf8ToWide(std::to_string(GetDlgCtrlID(m_window)));
  text += u":";
  const auto& entries = m_list->GetEntries();
  for (size_t i = 0; i < entries.size(); ++i) {
    // The selected index is signed; a negative one equals no position, so no line gets the star.
    text += static_cast<int32_t>(i) == m_list->GetSelectedIndex() ? u"\n* " : u"\n  ";
    text += entries[i]->name;
    text += m_list->GetStore().ContainsName(entries[i]->name) ? u" (built-in)" : u" (user)";
  }
  // ApplyChanges comes here each time it has a window, so an unchanged text is not sent again.
  if (text == m_traced) return;
  m_traced = text;
  OutputDebugStringW(text.c_str());
}

void CListBox_FavoriteList::DrawStateIcon(DRAWITEMSTRUCT* item) { DrawItemIcon(item); }

void CListBox_FavoriteList::DrawItemIcon(DRAWITEMSTRUCT* item) {
  CDspInfo* info = GetDspInfo();
  if (!item || !info || !m_list) return;
  const uint32_t option = OptionOfRow(item);
  // Checked before GetOptionText is asked, so a row that stands for no option draws nothing.
  if (option >= info->GetOptionCount()) return;
  // The icon is looked up by the option's text, not through the entry's position in the list.
  const HICON icon =
      LoadFavoriteIcon(m_dataMgr, FavoriteIconId(m_dataMgr, m_list->GetStore(), info->GetOptionText(option)));
  if (!icon) return;
  DrawIconEx(item->hDC, item->rcItem.left - 2, item->rcItem.top - 2, icon, GetSystemMetrics(SM_CXICON),
             GetSystemMetrics(SM_CYICON), 0, nullptr, DI_NORMAL);
}

void CListBox_FavoriteList::DrawItemText(DRAWITEMSTRUCT* item) {
  CDspInfo* info = GetDspInfo();
  if (!item || !info) return;
  const uint32_t option = OptionOfRow(item);
  if (option >= info->GetOptionCount()) return;
  // The mode is put back at the end because the device context belongs to the list box's drawing.
  // SetBkMode answers 0 on failure, and then there is no old mode to restore.
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  const std::u16string& text = info->GetOptionText(option);
  RECT rect = item->rcItem;
  // The left edge is set outright, not added to the row's: with small icons 16 pixels wide the
  // text starts at 17.
  rect.left = GetSystemMetrics(SM_CXSMICON) + 1;
  // DT_NOPREFIX draws an ampersand in a name such as "Black & White" as typed instead of
  // underlining the next character.
  DrawTextW(item->hDC, text.c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (oldMode != 0) SetBkMode(item->hDC, oldMode);
}

// ---------------------------------------------------------------- the edits

CEditBox_FavoriteText::CEditBox_FavoriteText(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                             const std::string& name, CFavoriteDataCache* list)
    : CEditBoxMBCS(owner, dataMgr, dialog, name), m_list(list) {}

// Members go before the base class is destroyed, so without this step `m_handler` would be gone
// while the base still held display information that points to it.
CEditBox_FavoriteText::~CEditBox_FavoriteText() {
  // The display information asks the handler: it goes first.
  SetDspInfo(nullptr);
}

bool CEditBox_FavoriteText::Initialize(CToolTip* toolTip) {
  if (GetDspInfo()) return true;
  // The handler is made first because the display information receives it as a plain pointer; this
  // control keeps the ownership.
  m_handler = std::make_unique<CCstHandler_EditSetting>(m_dataMgr->GetConstraintSide(), m_dataMgr, m_list);
  SetDspInfo(MakeDspInfo(m_handler.get()));
  if (toolTip && m_window) toolTip->AddWindow(m_window);
  if (!IsInLayout()) {
    UpdateState();
    return false;
  }
  return true;
}

LRESULT CEditBox_FavoriteText::WindowProc(CMsgInfo& message) {
  CHotKeyEvent_DeleteAction hotKeys(message, m_dataMgr, this, m_window, m_dialog);
  if (hotKeys.Process()) return 0;
  // Window and procedure are copied before Unsubclass can change the members, so WM_NCDESTROY
  // still reaches the edit's own procedure.
  const HWND window = m_window;
  const WNDPROC previous = m_previous;
  if (message.GetMessage() == WM_NCDESTROY) Unsubclass();  // the window goes: its own procedure back first
  if (!previous) return static_cast<LRESULT>(E_FAIL);
  return CallWindowProcW(previous, window, message.GetMessage(), message.GetWParam(), message.GetLParam());
}

std::unique_ptr<CDspInfo> CEditBox_SettingName::MakeDspInfo(Kppf::ICstHandler* handler) {
  return std::make_unique<CDspInfo_FavoriteNameEdit>(m_dataMgr, handler, m_list);
}

std::u16string CEditBox_SettingName::SelectedName() {
  const FavoriteEntry* entry = SelectedEntry(m_list);
  return entry ? entry->name : std::u16string();
}

bool CEditBox_SettingName::IsTextValid(const std::u16string& text) {
  CDspInfo* info = GetDspInfo();
  if (!info || !CheckCharacters(text)) return false;
  return IsFavoriteNameText(text, info->GetMinLength(), info->GetMaxLength());
}

void CEditBox_SettingName::ShowNameInUse(const std::u16string& name) {
  // The message box takes the focus from the edit; the flag keeps that loss from starting the name
  // check again while the message is up.
  m_checkSuppressed = true;
  Kppf::CCstMessage_57(m_dataMgr, StringModuleNames(m_dataMgr), m_dialog, kCategory, name).Show();
  m_checkSuppressed = false;
}

LRESULT CEditBox_SettingName::OnKillFocus(CMsgInfo& message) {
  if (!ShouldCheck(&message) || !m_list) return 1;
  const std::u16string text = GetText();
  // Judging and renaming are one step: for kRenamed the entry already has its new name, and only
  // the control and its display information are left to follow.
  switch (ApplyFavoriteName(*m_list, text, IsTextValid(text))) {
    case FavoriteNameResult::kRefused:
      // Window and display information both get the entry's name back, so they agree before the
      // message is shown.
      SetText(SelectedName());
      if (CDspInfo* info = GetDspInfo()) info->SetText(SelectedName());
      m_checkSuppressed = true;
      ShowError();
      m_checkSuppressed = false;
      if (m_window) SetFocus(m_window);
      break;
    case FavoriteNameResult::kOtherEntry:
      // Nothing is reset here. The typed name remains for correction, and SyncFromModel leaves it
      // alone while the same entry stays selected.
      ShowNameInUse(text);
      if (m_window) SetFocus(m_window);
      break;
    case FavoriteNameResult::kOwnName: break;
    case FavoriteNameResult::kRenamed:
      m_lastAccepted = text;
      if (CDspInfo* info = GetDspInfo()) info->SetText(text);
      message.PostRefresh();
      break;
  }
  return 1;
}

bool CEditBox_SettingName::Validate() {
  CDspInfo* info = GetDspInfo();
  // An edit that is not in the normal state cannot be corrected by the user, so it does not hold
  // up OK.
  if (!info || info->GetState() != kDspStateNormal || !m_list) return true;
  const std::u16string text = GetText();
  // This can rename the entry too, so a name typed just before OK takes effect without an earlier
  // loss of focus.
  const FavoriteNameResult result = ApplyFavoriteName(*m_list, text, IsTextValid(text));
  if (result == FavoriteNameResult::kOwnName || result == FavoriteNameResult::kRenamed) return true;
  if (result == FavoriteNameResult::kOtherEntry) {
    ShowNameInUse(text);
    if (m_window) SetFocus(m_window);
    return false;
  }
  // The check stays off through the message, the focus change and the restored text, and is turned
  // on again only when window and display information hold the entry's name.
  m_checkSuppressed = true;
  ShowError();
  if (m_window) SetFocus(m_window);
  SetText(SelectedName());
  info->SetText(SelectedName());
  m_checkSuppressed = false;
  return false;
}

std::unique_ptr<CDspInfo> CEditBox_CommentEdit::MakeDspInfo(Kppf::ICstHandler* handler) {
  return std::make_unique<CDspInfo_FavoriteCommentEdit>(m_dataMgr, handler, m_list);
}

LRESULT CEditBox_CommentEdit::InitDisplay(CMsgInfo* message) {
  const LRESULT result = CEditBoxMBCS::InitDisplay(message);
  const FavoriteEntry* entry = SelectedEntry(m_list);
  m_shownEntry = entry;
  m_lastAccepted = entry ? entry->comment : std::u16string();
  return result;
}

void CEditBox_CommentEdit::UpdateAppearance() {
  const FavoriteEntry* entry = SelectedEntry(m_list);
  // Only a change of entry reloads the fallback text; refreshes for the same entry keep what was
  // last accepted. This comes before the base's update, which then works with the right fallback.
  if (entry != m_shownEntry) {
    m_shownEntry = entry;
    m_lastAccepted = entry ? entry->comment : std::u16string();
  }
  CEditBoxMBCS::UpdateAppearance();
}

LRESULT CEditBox_CommentEdit::OnKillFocus(CMsgInfo& message) {
  // The last accepted text is written, not what the window holds now, because the base has yet to
  // check the typed text.
  if (FavoriteEntry* entry = SelectedEntry(m_list)) entry->comment = m_lastAccepted;
  return CEditBoxMBCS::OnKillFocus(message);
}

}  // namespace sheetui
