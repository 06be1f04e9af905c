/*
 * Turns one button click into a form print and, if the user agrees, a new overlay setting.
 * OnCommand drives it: SelectFormFile sets up and shows the dialog, the path goes to a register
 * command, and after a successful print the completion message decides whether the overlay name is
 * stored. The dialog class overrides its base's folder creation and both preparation routes, so
 * the shell and the classic dialog take their OK label from the same method. The data manager is
 * the shared state, supplying texts and start folder and receiving the overlay name.
 */
#include "ui/paper/form_register.h"

#include <new>
#include <optional>
#include <utility>

#include "compat/shlwapi.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/host_detection.h"
#include "ui/controls/form_address_controls.h"
#include "ui/controls/resource_patterns.h"
#include "ui/dialogs/msg_info.h"
#include "ui/paper/form_printer.h"
#include "ui/watermark/watermark_selection.h"

namespace sheetui {

namespace {

constexpr UINT kActionSuffix = 4;

std::u16string DisplayName(Kppf::IDataMgr* dataMgr, const char* feature) {
  std::u16string name;
  if (!dataMgr || !dataMgr->GetFeatureDisplayName(feature, name)) name.clear();
  return name;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

// Expects a bare file name: a dot in a folder part would count too, so "C:\a.b\form" would be cut
// to "C:\a".
std::u16string FormOverlayNameOf(const std::u16string& file) {
  const size_t dot = file.rfind(u'.');
  return dot == std::u16string::npos ? file : file.substr(0, dot);
}

// Judges the text alone and never looks at the disk. The size tests come first so that the index
// reads stay in range.
bool IsCreatableFormFolder(const std::u16string& folder) {
  // The separator after the colon is required: "C:Forms" has 'F' there and is relative to the
  // drive's current folder.
  const bool drive = folder.size() >= 3 && ((folder[0] >= u'A' && folder[0] <= u'Z') ||
                                            (folder[0] >= u'a' && folder[0] <= u'z')) &&
                     folder[1] == u':' && IsSeparator(folder[2]);
  const bool network = folder.size() >= 3 && IsSeparator(folder[0]) && IsSeparator(folder[1]) && !IsSeparator(folder[2]);
  if (!drive && !network) return false;
  // No ".." part anywhere.
  size_t start = 0;
  // The bound is inclusive so that an empty last part is handled too. For "C:\.." the parts are
  // "C:" and then start 3, end 5, which matches and refuses; "a..b" is compared whole and passes.
  while (start <= folder.size()) {
    size_t end = start;
    while (end < folder.size() && !IsSeparator(folder[end])) ++end;
    if (folder.compare(start, end - start, u"..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// ---------------------------------------------------------------------------
// CCommOpenFileDlg_SubmitForm

CCommOpenFileDlg_SubmitForm::CCommOpenFileDlg_SubmitForm(HWND owner, Kppf::IDataMgr* dataMgr)
    : CCommOpenFileDlg(owner, dataMgr, true) {}

CCommOpenFileDlg_SubmitForm::~CCommOpenFileDlg_SubmitForm() = default;

bool CCommOpenFileDlg_SubmitForm::EnsureFolder(std::u16string& folder) {
  // An existing folder is accepted as it stands, even a relative one; the creation rule applies to
  // missing folders.
  if (PathIsDirectoryW(folder.c_str())) return true;
  if (!IsCreatableFormFolder(folder)) {
    folder = CurrentDirectory();
    return false;
  }
  return CCommOpenFileDlg::EnsureFolder(folder);
}

std::u16string CCommOpenFileDlg_SubmitForm::OkButtonLabel() const {
  std::u16string label;
  if (!m_dataMgr || !m_dataMgr->LoadString(kFormOkLabelString, label)) label.clear();
  return label;
}

bool CCommOpenFileDlg_SubmitForm::FillOpenFileName(CClassicFileDialogArea& area) {
  if (!CCommOpenFileDlg::FillOpenFileName(area)) return false;
  // Added with |= to keep the base's flags. Windows ignores lpfnHook without the hook flag, and a
  // hook without the Explorer flag brings up the old-style dialog.
  area.record.Flags |= kSubmitFormHookFlags;
  // A raw pointer to this object, so it must outlive the dialog that uses the record.
  area.record.lCustData = reinterpret_cast<LPARAM>(this);
  area.record.lpfnHook = &CCommOpenFileDlg_SubmitForm::HookProc;
  return true;
}

bool CCommOpenFileDlg_SubmitForm::PrepareFileDialog(IFileDialog* dialog) {
  if (!CCommOpenFileDlg::PrepareFileDialog(dialog)) return false;
  const std::u16string label = OkButtonLabel();
  if (label.empty()) return true;
  return dialog->SetOkButtonLabel(label.c_str()) == S_OK;
}

// A static function has no object, so the first message stores it in the window and later ones
// fetch it from there.
UINT_PTR CCommOpenFileDlg_SubmitForm::HookProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* record = reinterpret_cast<const OPENFILENAMEW*>(lParam);
    if (record) SetWindowLongPtrW(window, DWLP_USER, record->lCustData);
    return 0;
  }
  if (message == WM_NOTIFY && lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code != kFileDialogInitDone) return 0;
    const auto* self = reinterpret_cast<const CCommOpenFileDlg_SubmitForm*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!self) return 0;
    const std::u16string label = self->OkButtonLabel();
    // An Explorer-style hook window is a child of the real dialog, so the OK button belongs to its
    // parent.
    if (!label.empty()) SetDlgItemTextW(GetParent(window), IDOK, label.c_str());
  }
  return 0;
}

// ---------------------------------------------------------------------------
// CButton_OpenRegisterForm

std::u16string CButton_OpenRegisterForm::LoadTitleText() {
  SetStringID(kActionSuffix);
  return CCtrlBase::LoadTitleText();
}

std::unique_ptr<CCommOpenFileDlg> CButton_OpenRegisterForm::CreateFileDialog() {
  return std::unique_ptr<CCommOpenFileDlg>(new (std::nothrow) CCommOpenFileDlg_SubmitForm(GetWindow(), m_dataMgr));
}

std::unique_ptr<CUICommand> CButton_OpenRegisterForm::CreateRegisterCommand(const std::u16string& path) {
  return std::unique_ptr<CUICommand>(new (std::nothrow) CUICmd_RegisterForm(m_dataMgr, GetDialogWindow(), path));
}

int CButton_OpenRegisterForm::ShowCompleted(const std::u16string& file) {
  return Kppf::CCstMessage_Completed(m_dataMgr, StringModuleNames(m_dataMgr), GetDialogWindow()).ShowWith(file);
}

bool CButton_OpenRegisterForm::SelectFormFile(std::u16string& path, std::u16string& file) {
  std::unique_ptr<CCommOpenFileDlg> dialog = CreateFileDialog();
  if (!dialog) return false;
  AddFormFileFilter(*dialog, m_dataMgr);
  std::u16string start;
  if (FAILED(m_dataMgr->GetCurrentOptionW("FormFolder", start))) start.clear();
  dialog->SetStartFolder(start);
  dialog->SetTitle(DisplayName(m_dataMgr, "FormBrowseTitle"));
  // "|" binds tighter than "?:", so the hide flag joins the pre-Vista branch alone: 0x1800 from
  // Vista on, 0x1804 before.
  dialog->SetOptions(Kppf::IsWindowsVistaOrLater() ? kSubmitFormOptions : kSubmitFormOptions | OFN_HIDEREADONLY);

  std::u16string folder;
  std::u16string name;
  if (!dialog->Show(folder, name)) return false;
  // No separator is inserted, so the folder must arrive with its trailing one. The outputs are
  // written after Show succeeds, which leaves the caller's strings untouched on cancel.
  path = folder + name;
  file = name;
  return true;
}

LRESULT CButton_OpenRegisterForm::OnCommand(CMsgInfo& message) {
  std::u16string path;
  std::u16string file;
  if (!SelectFormFile(path, file)) return 0;
  std::unique_ptr<CUICommand> command = CreateRegisterCommand(path);
  if (!command) return 0;
  // The order of the two tests matters: a failed print returns 0 from Execute and the completion
  // message is not shown.
  if (command->Execute() && ShowCompleted(file) == IDOK) {
    m_dataMgr->SetCurrentOptionW("FormOverlayName", FormOverlayNameOf(file));
    message.PostRefresh();
  }
  return 0;
}

}  // namespace sheetui
