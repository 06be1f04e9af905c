/*
 * Saves the current settings as a named favorite and runs the name box and comment field of the
 * dialog for it. The name box passes its text through its display information to the data manager,
 * and Save reads name, comment and feature values back from there. OK only checks the controls and
 * raises m_save; the writing happens when the dialog is destroyed. A CUICmd_Favorite is made
 * afresh for each operation, so the stored favorites are what the parts share.
 */
#include "ui/favorites/favorite_save_dialog.h"

#include <new>
#include <vector>

#include "framework/constraints/cst_messages.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/msg_info.h"
#include "ui/favorites/ui_cmd_favorite.h"

namespace sheetui {

namespace {

constexpr char kNameSelect[] = "FavoriteNameSelect";
constexpr char kCommentSave[] = "FavoriteCommentSave";
constexpr char kCurrentSelName[] = "FavoriteCurrentSelName";
// Only the number of this feature's options matters here: it is the most favorites a user may
// have.
constexpr char kMaxUserFavorites[] = "SelectFavoriteName";
constexpr char kCategory[] = "Favorites";
// The most characters the comment field hands on.
constexpr size_t kCommentLimit = 1023;

// A failed read gives an empty text, which callers cannot tell from an option that is really
// empty.
std::u16string ReadW(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::u16string value;
  if (FAILED(dataMgr->GetCurrentOptionW(feature, value))) value.clear();
  return value;
}

void LogSaveFailure(const std::u16string& name, const char* step) {
  const std::u16string line = u"[favorites] the save of \"" + name + u"\" failed at " + Kppf::Utf8ToWide(step) +
                              u"\n";
  OutputDebugStringW(line.c_str());
}

}  // namespace

// ---------------------------------------------------------------- the dialog

CDlgFavoriteSaveSetting::CDlgFavoriteSaveSetting(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                 const std::string& name, bool permission)
    : CDspDlg(owner, dataMgr, name, permission) {}

// A control that refuses keeps the dialog open with nothing marked for saving. The flag has to be
// up before EndDialog, because OnDestroy reads it.
LRESULT CDlgFavoriteSaveSetting::OnOK(CMsgInfo&) {
  if (!CanClose()) return 0;
  m_save = true;
  return EndDialog(m_window, IDOK);
}

LRESULT CDlgFavoriteSaveSetting::OnDestroy(CMsgInfo& message) {
  // Runs before the base class handles the destruction. Lowering the flag afterwards keeps a
  // repeated call from saving twice.
  if (m_save) {
    Save();
    m_save = false;
  }
  return CDspBasic::OnDestroy(message);
}

std::unique_ptr<CUICmd_Favorite> CDlgFavoriteSaveSetting::CreateFavoriteCommand() {
  // A failed allocation gives null instead of an exception, and Save then returns false without
  // touching the store.
  return std::unique_ptr<CUICmd_Favorite>(new (std::nothrow) CUICmd_Favorite(m_dataMgr));
}

bool CDlgFavoriteSaveSetting::Save() {
  std::unique_ptr<CUICmd_Favorite> store = CreateFavoriteCommand();
  if (!store) return false;
  const std::u16string name = ReadW(m_dataMgr, kNameSelect);
  // Noted before anything is written, because the failure path below needs to know whether the
  // entry was there beforehand.
  const bool existed = store->HasEntry(name);
  if (existed) {
    // Clearing first keeps values of features that are no longer saved from surviving in the
    // entry. A failure here is only logged and the save goes on, whereas an entry that cannot be
    // created ends it.
    if (!store->ClearEntryValues(name)) LogSaveFailure(name, "clearing the old values");
  } else if (!store->AddEntry(name)) {
    LogSaveFailure(name, "creating the entry");
    return false;
  }
  // A new entry that is not written whole goes again; an overwritten one
  // keeps what was written.
  auto failed = [&](const std::string& step) {
    LogSaveFailure(name, step.c_str());
    if (!existed && !store->DeleteEntry(name)) LogSaveFailure(name, "deleting the unfinished entry");
    return false;
  };
  if (!store->SetComment(name, ReadW(m_dataMgr, kCommentSave))) return failed("the comment");
  for (const std::string& feature : store->GetSavedFeatures()) {
    if (!store->WriteValue(name, feature, ReadW(m_dataMgr, feature))) return failed("the value of " + feature);
  }
  // Reached only after every value was written, so an unfinished favorite never becomes the
  // current selection.
  m_dataMgr->SetCurrentOptionW(kCurrentSelName, name);
  return true;
}

// ---------------------------------------------------------------- the name box's display information

bool CDspInfo_SaveSettings_EditComboBox::SetFeature(const std::string& name) {
  if (!CDspInfo_SelectText::SetFeature(name)) return false;
  // Whatever options the base class set up are replaced by the stored names, and the text starts
  // out empty.
  ClearOptions();
  FillOptions();
  m_text.clear();
  return true;
}

void CDspInfo_SaveSettings_EditComboBox::FillOptions() {
  CUICmd_Favorite store(m_dataMgr);
  FavoriteNameList names;
  store.CollectNames(names);
  // The option's own name stays empty; the favorite's name is carried as display text, which is
  // what OnSelEndOk reads back.
  for (const std::u16string& name : names) AddOption(std::string(), name, kOptionStateNormal);
}

bool CDspInfo_SaveSettings_EditComboBox::UpdateOptions() {
  CUICmd_Favorite store(m_dataMgr);
  FavoriteNameList names;
  store.CollectNames(names);
  // Compares the count and then each position, so a mere change of order counts as well: A, B
  // turning into B, A refills the list and returns true. An unchanged list is left alone.
  bool same = names.size() == m_options.size();
  for (size_t i = 0; same && i < names.size(); ++i) same = names[i] == m_options[i].text;
  if (same) return false;
  ClearOptions();
  FillOptions();
  return true;
}

// ---------------------------------------------------------------- the name box

bool CEditComboBox_Favoriate_PCLQWL::Initialize(CToolTip* toolTip) {
  // A repeated call keeps the existing display information and changes nothing.
  if (HasDspInfo()) return true;
  if (!m_dataMgr->GetResourceDllName("String", m_stringDlls)) m_stringDlls.clear();
  SetDspInfo(std::unique_ptr<CDspInfo>(new (std::nothrow) CDspInfo_SaveSettings_EditComboBox(m_dataMgr, nullptr)));
  SetToolTip(toolTip);
  if (!IsInLayout()) {
    SetState(kDspStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CEditComboBox_Favoriate_PCLQWL::InitDisplay(CMsgInfo* message) {
  const LRESULT result = CEditComboBox::InitDisplay(message);
  std::u16string name = ReadW(m_dataMgr, kCurrentSelName);
  // A current name for which ContainsName is true is not proposed, since Validate would refuse it
  // with message 24. The text is then set in both the display information and the field so that
  // the two agree.
  if (CUICmd_Favorite(m_dataMgr).ContainsName(name)) name.clear();
  if (CDspInfo* info = GetDspInfo()) info->SetText(name);
  SetDlgItemTextW(m_dialog, static_cast<int>(m_controlId), name.c_str());
  return result;
}

void CEditComboBox_Favoriate_PCLQWL::UpdateContent(uint32_t, bool) { CreateStringChecker(GetFeatureName()); }

LRESULT CEditComboBox_Favoriate_PCLQWL::OnEditUpdate(CMsgInfo&) {
  CDspInfo* info = GetDspInfo();
  if (!info) return TRUE;
  const std::u16string text = GetText();
  info->SetText(text);
  const std::u16string cut = TruncateText(text);
  // The field is rewritten only when the text was too long, so normal typing is not disturbed.
  if (cut != text) {
    info->SetText(cut);
    SetText(cut);
  }
  return TRUE;
}

LRESULT CEditComboBox_Favoriate_PCLQWL::OnSelEndOk(CMsgInfo& message) {
  CDspInfo* info = GetDspInfo();
  if (!info || !m_window) return 0;
  const LRESULT position = SendMessageW(m_window, CB_GETCURSEL, 0, 0);
  // A negative position means that nothing is selected. Otherwise the list position still has to
  // be mapped by VisibleToIndex, because it need not equal the option's index.
  if (position < 0) return 0;
  CComboBox::OnSelEndOk(message);
  const std::u16string text = info->GetOptionText(info->VisibleToIndex(static_cast<uint32_t>(position)));
  info->SetText(text);
  info->ApplyToModel();
  message.PostRefresh();
  return 1;
}

LRESULT CEditComboBox_Favoriate_PCLQWL::OnEditKillFocus(CMsgInfo& message) {
  if (!ShouldValidateOnKillFocus(message)) return TRUE;
  CDspInfo* info = GetDspInfo();
  const std::u16string text = GetText();
  // An empty field may be left without a message; any other text has to pass the check.
  if (!text.empty() && !IsTextValid(text, true)) {
    // The message box takes the focus itself, so the flag marks the time during which it is up.
    m_flags |= kEditComboMessageShown;
    Kppf::CCstMessage_24(m_dataMgr, m_stringDlls, m_dialog, GetFeatureName()).Show();
    m_flags &= ~kEditComboMessageShown;
    if (m_edit) SendMessageW(m_edit, EM_UNDO, 0, 0);
    Refocus();
  } else if (info) {
    info->SetText(text);
    if (info->ApplyToModel()) {
      message.PostRefresh();
      // Kept only when the model took the text, so that Validate has a good name to put back.
      m_lastAccepted = text;
    }
  }
  // A later EM_UNDO can then only take back what is typed after this point.
  if (m_edit) SendMessageW(m_edit, EM_EMPTYUNDOBUFFER, 0, 0);
  return TRUE;
}

bool CEditComboBox_Favoriate_PCLQWL::Validate() {
  // A disabled or hidden box must not keep the dialog from closing.
  if (GetFeatureState() != kDspStateNormal) return true;
  const std::u16string text = GetText();
  CUICmd_Favorite store(m_dataMgr);
  FavoriteNameList users;
  store.CollectNames(users);
  std::vector<std::string> limit;
  // If the options cannot be listed, no limit applies.
  const bool limited = SUCCEEDED(m_dataMgr->EnumOptions(kMaxUserFavorites, limit, 0));

  const std::string feature = GetFeatureName();
  auto refuse = [&](Kppf::CCstMessage&& box) {
    m_flags |= kEditComboMessageShown;
    box.Show();
    m_flags &= ~kEditComboMessageShown;
    Refocus();
    return false;
  };
  if (!IsTextValid(text, true)) {
    refuse(Kppf::CCstMessage_24(m_dataMgr, m_stringDlls, m_dialog, feature));
    // Only an invalid text is replaced by the last accepted one. The refusals below leave the
    // typed name in the field, where it can be edited.
    SetText(m_lastAccepted);
    return false;
  }
  if (store.ContainsName(text)) return refuse(Kppf::CCstMessage_24(m_dataMgr, m_stringDlls, m_dialog, feature));
  if (store.HasEntry(text)) return refuse(Kppf::CCstMessage_57(m_dataMgr, m_stringDlls, m_dialog, kCategory, text));
  // At or above: a list already past the limit does not grow.
  if (limited && users.size() >= limit.size()) {
    return refuse(
        Kppf::CCstMessage_29(m_dataMgr, m_stringDlls, m_dialog, feature, static_cast<int32_t>(limit.size())));
  }
  // The name checked is the name saved.
  if (CDspInfo* info = GetDspInfo()) {
    // Pressing Enter triggers OK without moving the focus, so OnEditKillFocus may not have stored
    // this text yet.
    info->SetText(text);
    info->ApplyToModel();
  }
  return true;
}

uint32_t CEditComboBox_Favoriate_PCLQWL::GetMaxLength() {
  CDspInfo* info = GetDspInfo();
  return info ? info->GetMaxLength() : 0;
}

uint32_t CEditComboBox_Favoriate_PCLQWL::GetMinLength() {
  CDspInfo* info = GetDspInfo();
  return info ? info->GetMinLength() : 0;
}

void CEditComboBox_Favoriate_PCLQWL::Refocus() {
  if (m_window) SetFocus(m_window);
}

// ---------------------------------------------------------------- the comment

LRESULT CEditBox_CommentSave::InitDisplay(CMsgInfo* message) {
  const std::u16string name = ReadW(m_dataMgr, kCurrentSelName);
  // Without a current favorite the comment in the model stays as it is. With one, its stored
  // comment replaces it, or an empty text if it cannot be read. This comes before the base call,
  // so the field is set up with the new value.
  if (!name.empty()) {
    std::u16string comment;
    if (!CUICmd_Favorite(m_dataMgr).GetComment(name, comment)) comment.clear();
    m_dataMgr->SetCurrentOptionW(kCommentSave, comment);
  }
  return CEditBoxMBCS::InitDisplay(message);
}

LRESULT CEditBox_CommentSave::StoreText(CMsgInfo&) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 1;
  std::u16string text = GetText();
  // The character limit comes first and the byte limit second: of 2000 characters, LimitBytes sees
  // only the first 1023 and may shorten them further.
  if (text.size() > kCommentLimit) text.resize(kCommentLimit);
  info->SetText(text);
  std::u16string cut = text;
  LimitBytes(cut);
  if (info->GetText() != cut) {
    info->SetText(cut);
    SetText(cut);
  }
  return 1;
}

}  // namespace sheetui
