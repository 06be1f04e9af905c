/*
 * Runs a named dialog over the job's settings and turns its outcome into an answer for the caller.
 * A confirmed dialog leads to a save of the settings, unless the process turns out to be a
 * protected-mode one; every other outcome shows a message first. Exceptions while the dialog is
 * made or run count as a cancel.
 */
#include "ui/docevents/user_details_prompt.h"

#include <exception>
#include <memory>
#include <string>

#include "compat/module.h"
#include "compat/version.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/proc_address.h"
#include "framework/platform/system_ui_info.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/ui_command.h"
#include "ui/entry/dsp_creator.h"

namespace sheetui {
namespace {

using IsProtectedModeFunction = HRESULT(BOOL* isProtected);

bool IsWindowsVistaOrLater() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExW(&version) && version.dwMajorVersion >= 6;
}

void ShowNotEntered(Kppf::IDataMgr* dataMgr, HWND owner) {
  std::u16string dlls;
  try {
    // A failed or throwing lookup leaves the name empty, and the message is shown all the same.
    if (!dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
  } catch (const std::exception&) {
    dlls.clear();
  }
  Kppf::CCstMessage_76(dataMgr, dlls, owner).Show();
}

}  // namespace

bool IsProtectedModeProcess() {
  if (!IsWindowsVistaOrLater()) return false;
  const HMODULE library =
      LoadLibraryExW(reinterpret_cast<LPCWSTR>(u"ieframe.dll"), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) return false;
  bool isProtected = false;
  // The entry is called while the library is still loaded; the library is let go only after the
  // answer has been copied out.
  if (const auto ask = Kppf::ProcAs<IsProtectedModeFunction>(GetProcAddress(library, "IEIsProtectedModeProcess"))) {
    BOOL answer = FALSE;
    isProtected = SUCCEEDED(ask(&answer)) && answer;
  }
  FreeLibrary(library);
  return isProtected;
}

INT_PTR ShowEnterUserDetailsDialog(Kppf::IDataMgr* dataMgr, HWND owner) {
  if (!dataMgr) return IDCANCEL;
  INT_PTR answer = IDCANCEL;
  try {
    Kppf::CSystemUIInfo info(dataMgr->GetPrinter());
    // The job's user enters his details: the prompt's controls take entries.
    info.SetPermission(true);
    // The dialog is declared after the info object it is given, so it is destroyed first. If the
    // name yields nothing, or something other than a CDspDlg, the answer stays IDCANCEL.
    std::unique_ptr<CDspBase> made = CreateDialogByName(&info, dataMgr, true, kEnterUserDetailsDialog);
    if (auto* dialog = dynamic_cast<CDspDlg*>(made.get())) {
      dialog->SetParentInfo(owner);
      answer = CUICmd_OpenDlg(dialog, dataMgr).Execute();
    }
  } catch (const std::exception&) {
    answer = IDCANCEL;
  }
  if (answer == IDOK) {
    if (!IsProtectedModeProcess()) dataMgr->SaveSettings(dataMgr->GetPrinter(), kUserDetailsSettingsType);
    return IDOK;
  }
  ShowNotEntered(dataMgr, owner);
  return answer;
}

}  // namespace sheetui
