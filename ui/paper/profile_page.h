// The colour profile page ("CTAB_C002_ProFileSettings") and its controls:
// the monitor profile ("ProfileMonitor", its file in "MonitorICCSetting")
// and the input-image profile ("ProfileInputImage", its file in
// "InputImageICCSetting"), used while "ProFileSettings" is "ICCFile". Each
// option "FileName" uses the file its path variable names.
//
// Every stored path is tested (CCommCheckICCProFile) when the page becomes
// active, when the profiles are switched on and when "FileName" is chosen;
// every path the user browses to is tested before it is kept. A path that
// fails is cleared, its option falls back and the user is told which file
// failed and why (ShowProfileError).
//
//   CDlgProFileSettings              the page: re-tests the stored paths on
//                                    activation (monitor back to "None",
//                                    input image back to "Monitor")
//   CRadioButtons_ProFileSettings    "ProFileSettings", with
//                                    CCstHandler_ProFile_RadioButtons
//   CComboBox_ProFile                the two profile choices, the chosen
//                                    file's name as the last item, with
//                                    CCstHandler_ProFile_ComboBox
//   CButton_BrowseProFile            the file dialog for a profile file,
//                                    shown again after an invalid choice
//   CCstHandler_ProFile_RadioButtons the tests of switching profiles on
//   CCstHandler_ProFile_ComboBox     the test of choosing "FileName"
//
// The rule handlers' fallback is the option's "*DefaultOption:"; the page's
// is the fixed "None" and "Monitor".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_handler_override.h"
#include "framework/constraints/cst_rule.h"
#include "ui/controls/ctrl_with_cst_handler.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/dsp_prop_page.h"
#include "ui/dialogs/radio_buttons.h"

namespace sheetui {

class CCommOpenFileDlg;

// The browse dialog's options: the file and its path must exist, the
// read-only box hidden (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
// OFN_HIDEREADONLY).
inline constexpr DWORD kProfileBrowseOptions = 0x1804;
// The browse dialog's filters: the description strings (each with one "%s"
// that takes the pattern) and the pattern strings.
inline constexpr UINT kProfileFilterTexts[2] = {20375, 20376};
inline constexpr UINT kProfileFilterPatterns[2] = {20377, 20378};
// Below the system directory: where the system keeps colour profiles.
inline constexpr char16_t kProfileFolderBelowSystem[] = u"\\Spool\\Drivers\\Color";

// One of the page's two profiles: its option feature, its path variable
// and the option the page falls back to.
struct ProfileSlot {
  const char* feature;
  const char* pathVariable;
  const char* fallback;
};
inline constexpr ProfileSlot kMonitorProfile = {"ProfileMonitor", "MonitorICCSetting", "None"};
inline constexpr ProfileSlot kInputImageProfile = {"ProfileInputImage", "InputImageICCSetting", "Monitor"};

// The slot whose option feature is `feature`; null for any other.
const ProfileSlot* ProfileSlotOf(const std::string& feature);

// The test of the slot's stored path while its option is "FileName" and
// the path is not empty: the result code (negative for a path that
// failed); 0 when nothing was tested. `path` answers the path read.
int32_t TestStoredProfile(Kppf::IDataMgr* dataMgr, const ProfileSlot& slot, std::u16string& path);
// The same test whatever the slot's option: for a change to "FileName",
// which is not made yet while its rules are asked.
int32_t TestProfilePath(Kppf::IDataMgr* dataMgr, const ProfileSlot& slot, std::u16string& path);

class CDlgProFileSettings : public CDspPropPage {
 public:
  using CDspPropPage::CDspPropPage;

  // While "ProFileSettings" is "ICCFile", each stored path whose option is
  // "FileName" is tested; one that fails is cleared, its option set to the
  // slot's fallback ("None", "Monitor") and its error shown, the page as
  // owner. Then the page's activation.
  LRESULT OnSetActive(CMsgInfo& message) override;
};

// The rules of the two profile controls around the main handler. `owner`
// (may be null) owns the error messages.
class CCstHandler_ProFile : public Kppf::CCstHandler_Override {
 public:
  CCstHandler_ProFile(Kppf::ICstHandler* main, Kppf::IDataMgr* dataMgr, HWND owner)
      : CCstHandler_Override(main), m_dataMgr(dataMgr), m_owner(owner) {}

  // The main handler's answer (false is passed on); then, when the change
  // is one that tests paths, a failing stored path makes the change a
  // silent one (its solution applied without asking). True.
  bool ApplyRulesAndClear(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                          const std::string& option, Kppf::CWhyCstInfo& why) override;
  // The main handler's solve (false is passed on); then, for a change that
  // tests paths, each failing path is cleared, its error shown and its
  // option's "*DefaultOption:" (when it can be read) added as a solution.
  // True.
  bool Solve(const DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
             Kppf::CFinalSolutionsInfo& solutions) override;

  HWND GetOwnerWindow() const { return m_owner; }

 protected:
  // Whether the change (feature, option) tests the slot's path (when it
  // is not empty).
  virtual bool TestsSlot(const std::string& feature, const std::string& option, const ProfileSlot& slot) = 0;

  Kppf::IDataMgr* m_dataMgr;
  HWND m_owner;
};

// Switching "ProFileSettings" to "ICCFile" tests both stored paths.
class CCstHandler_ProFile_RadioButtons : public CCstHandler_ProFile {
 public:
  using CCstHandler_ProFile::CCstHandler_ProFile;

 protected:
  bool TestsSlot(const std::string& feature, const std::string& option, const ProfileSlot& slot) override;
};

// Choosing "FileName" for a profile tests that profile's stored path.
class CCstHandler_ProFile_ComboBox : public CCstHandler_ProFile {
 public:
  using CCstHandler_ProFile::CCstHandler_ProFile;

 protected:
  bool TestsSlot(const std::string& feature, const std::string& option, const ProfileSlot& slot) override;
};

class CRadioButtons_ProFileSettings
    : public CCtrlWithCstHandler<CRadioButtons, CCstHandler_ProFile_RadioButtons> {
 public:
  using CCtrlWithCstHandler::CCtrlWithCstHandler;

 protected:
  // The handler over the data manager's constraint side, the page window
  // owning its messages.
  std::unique_ptr<Kppf::ICstHandler> CreateCstHandler() override;
};

class CComboBox_ProFile : public CCtrlWithCstHandler<CComboBox, CCstHandler_ProFile_ComboBox> {
 public:
  using CCtrlWithCstHandler::CCtrlWithCstHandler;

  // The list holds the texts of the options that are not hidden and not
  // empty, then the chosen file's name (ProfileFileName of the feature)
  // when there is one, which stands for "FileName" (that option's own text
  // is not listed: "FileName" is the feature's last option). It is filled anew when the feature or the option
  // states changed, when the option is "FileName" and the selected item's
  // text is not the file name, or when `synced`; with
  // "pfsst_UseComboBoxExtension" "On" the dropped list is widened to the
  // file name. The current option's row is selected when anything changed;
  // then the control base and the tooltip.
  void ApplyChanges(uint32_t flags, bool synced) override;
  // "FileName": the chosen file's name; otherwise the option's display
  // name.
  std::u16string GetCurrentOptionText() override;

 protected:
  std::unique_ptr<Kppf::ICstHandler> CreateCstHandler() override;
};

class CButton_BrowseProFile : public CButton {
 public:
  using CButton::CButton;

  // Browse, then the page's refresh posted. 1.
  LRESULT OnCommand(CMsgInfo& message) override;
  // The title with string 4 after it.
  std::u16string LoadTitleText() override;

  // The file dialog (the two profile filters, the system's colour folder,
  // the title of "ProFileBrowseTitle") until the user cancels or chooses a
  // valid profile: an invalid one shows its error and the dialog again. A
  // valid path goes to the button's path variable ("MonitorICCSetting" for
  // "BTN_C002_Pro_BrowseMonitor", "InputImageICCSetting" for
  // "BTN_C002_InputImage") and its option becomes "FileName". Nothing for
  // a button of another name.
  virtual void Browse();

 protected:
  // The dialog Browse shows (a test gives its own).
  virtual std::unique_ptr<CCommOpenFileDlg> CreateFileDialog();
};

// The slot a browse button's layout name serves; null for any other.
const ProfileSlot* ProfileSlotOfBrowseButton(const std::string& name);

}  // namespace sheetui
