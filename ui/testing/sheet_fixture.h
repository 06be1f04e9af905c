// Test fixture of the dialogs, property sheets, tabs and UI commands: the
// page fixture (ui/testing/page_fixture.h) with a layout of its own
// appended: new hierarchies of both sheets, a tab with a dialog below it, a
// device tab with a property sheet of two pages below it (a dialog listed
// before the pages) and one whose page has no template, the job-type and paper-size dialogs the controls open
// by name, the pages of the extra features of the defaults, and the
// features all of them show. Their templates and strings are in a resource
// module of the test's (KPSHEET.DLL).
//
// The pages and commands use the fixture's data manager, which records
// the changes made through the constraint engine and can be told the
// consequences that a change or a solve has.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compat/testing/common_sheet.h"
#include "framework/constraints/cst_handler.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/dsp_tab.h"
#include "ui/dialogs/static_text.h"
#include "ui/testing/page_fixture.h"

namespace sheetui::testing {

using Log = std::vector<std::string>;
using Setting = std::pair<std::string, std::string>;

// The pages' data manager: the plug-in's own; it records the constrained
// changes and the solves, and plays the consequences the test scripts.
class SheetDataMgr : public CountingDataMgr {
 public:
  // After a change through the constraint engine without messages: what
  // the engine changes with it.
  std::map<Setting, std::vector<Setting>> consequences;
  // The solutions a solve finds (when scripted; otherwise the engine's).
  std::map<Setting, std::vector<Setting>> solutions;

  // Each entry is added before the engine runs, so a change the engine then refuses is listed as
  // well. Repeated requests are kept in call order with their duplicates.
  std::vector<Setting> solved;     // TrySolveConstraintAction
  std::vector<Setting> executed;   // ExecuteConstraintActionWithMessages
  // Filled in step with executed: messageOwners[i] is the window passed along with executed[i].
  std::vector<HWND> messageOwners;  // its owner windows
  // A question is noted whether its answer comes from solutions or from the engine, so this list
  // alone does not tell which of the two replied.
  std::vector<Setting> asked;      // SolveWithLayoutRules

  // The engine's own work comes first and the scripted consequences are laid over it. With
  // consequences[{"DefColor", "Color"}] = {{"DefBelow", "High"}}, a call for DefColor Color
  // records that pair, lets the base class act and then sets DefBelow to High. The caller gets the
  // engine's verdict; the script has no influence on it.
  bool TrySolveConstraintAction(const std::string& feature, const std::string& option,
                                Kppf::ICstHandler* handler) override {
    // Recording before the call keeps the order right if the base class comes back into this
    // object while it works.
    solved.emplace_back(feature, option);
    // The qualified name calls the base version directly; an unqualified call would dispatch back
    // to this override and recurse without end.
    const bool result = CountingDataMgr::TrySolveConstraintAction(feature, option, handler);
    // The key is the feature together with its option, so a script for DefColor Color stays silent
    // when DefColor is set to Mono.
    auto it = consequences.find({feature, option});
    if (it != consequences.end()) {
      // Consequences are written in the order of the script, so a later pair for the same feature
      // comes last. They are set even when the engine returned false, and the result of each set
      // is dropped: a test that depends on one should read it back with Option.
      for (const auto& [f, o] : it->second) SetCurrentOption(f, o);
    }
    // This is the value from before the consequences were played.
    return result;
  }
  // The scripted consequences are not looked up here; this override only records and passes the
  // call on. A test that wants a follow-up change after a request with messages cannot get it from
  // this method's own code.
  bool ExecuteConstraintActionWithMessages(const std::string& feature, const std::string& option,
                                           Kppf::ICstHandler* handler, HWND owner) override {
    executed.emplace_back(feature, option);
    messageOwners.push_back(owner);
    return CountingDataMgr::ExecuteConstraintActionWithMessages(feature, option, handler, owner);
  }
  // A scripted answer takes the place of the engine altogether: devmode and size are then not
  // looked at, and the base class is not called. The solutions are only reported through `found`;
  // this method leaves the current options as they are.
  bool SolveWithLayoutRules(const DEVMODEW* devmode, DWORD size, const std::string& feature,
                            const std::string& option, Kppf::CFinalSolutionsInfo& found) override {
    // Noted ahead of the lookup, so that the early return for unscripted questions below does not
    // skip it.
    asked.emplace_back(feature, option);
    auto it = solutions.find({feature, option});
    // Without a script the real engine answers, so a test needs to script just the questions whose
    // outcome it wants to fix.
    if (it == solutions.end()) return CountingDataMgr::SolveWithLayoutRules(devmode, size, feature, option, found);
    // `found` is not cleared first, so the scripted pairs join whatever the caller already had in
    // it.
    for (const auto& [f, o] : it->second) found.SetSolution(f, o);
    // A scripted question counts as solved even when its list is empty. An entry with an empty
    // vector therefore stands for a solve that succeeds without proposing a change, which differs
    // from having no entry.
    return true;
  }

  // The current option, "<none>" when it cannot be read.
  std::string Option(const std::string& feature) {
    // An option that reads successfully but is empty comes back as "", so a test can tell an empty
    // text feature from one that could not be read.
    std::string option;
    return SUCCEEDED(GetCurrentOption(feature, option)) ? option : "<none>";
  }
};

// A static text whose leaving, validation and refresh go into the test's
// log; the test says whether it accepts its entry.
class LoggedControl : public CStaticText {
 public:
  // The log is held by reference and must outlive the control. The rest goes to the static text
  // unchanged, so the probe carries the name it is given, and that name appears in its log
  // entries.
  LoggedControl(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                const std::string& page, Log& log)
      : CStaticText(owner, dataMgr, dialog, name, page, 0), log_(log) {}

  // The base validation is not consulted: the answer is whatever the test last put in `valid`. The
  // entry is written for refusals too, so the log shows that the control was asked, not that it
  // agreed.
  bool Validate() override {
    Note("Validate");
    return valid;
  }
  // The base handling of leaving is replaced, not extended, and the message is unused. A probe
  // therefore does nothing on leaving except leave its trace.
  LRESULT OnLeave(CMsgInfo*) override {
    Note("OnLeave");
    return 0;
  }
  // Unlike Validate and OnLeave, this one still does the static text's real work. The entry comes
  // before it, so it is in the log whatever the base call returns.
  LRESULT InitDisplay(CMsgInfo* message) override {
    Note("InitDisplay");
    return CStaticText::InitDisplay(message);
  }
  // Logged first and then passed on, as in InitDisplay, with the static text's own result
  // returned.
  LRESULT Refresh(CMsgInfo* message) override {
    Note("Refresh");
    return CStaticText::Refresh(message);
  }

  // Read afresh on each Validate, so a test can have a page refused first and accepted later by
  // changing this between the two attempts. Probes accept until told otherwise.
  bool valid = true;

 private:
  // An entry is the method name, a space and the control name, for example "OnLeave
  // ST_T092_Probe1". Tests compare these strings exactly, so a change of the format breaks their
  // expectations.
  void Note(const char* what) { log_.push_back(std::string(what) + " " + GetName()); }
  // Shared by reference with whoever else writes to the same log, which is what makes the order of
  // calls across several controls visible.
  Log& log_;
};

// A page or dialog class with two logged controls added after the ones its
// layout makes: the probes `first` and `second` (the layout names of two
// static texts of the page). The test reaches them through probes.
template <class Base>
class Probed : public Base {
 public:
  // Base is constructed before log_ and names_ exist. A CreateControls call made from a Base
  // constructor would run Base's version, so the probes appear only when CreateControls is called
  // on the finished object.
  Probed(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, Log& log, std::string first,
         std::string second)
      : Base(owner, dataMgr, name, true), log_(log), names_{std::move(first), std::move(second)} {}

  // The base call must come first: it puts the layout's controls in place, and the probes then
  // follow them in the order of names_. Members of Base are reached through `this->` because Base
  // is a template parameter, and the compiler would not look up the bare names there.
  void CreateControls() override {
    Base::CreateControls();
    for (const std::string& name : names_) {
      // The window and the page name are read at this point, so the page needs its window by the
      // time its controls are created.
      auto probe = std::make_unique<LoggedControl>(this->GetOwner(), this->GetDataMgr(), this->GetWindow(), name,
                                                   this->GetName(), log_);
      // The plain pointer is taken before the move, since `probe` is empty once ownership has been
      // handed over.
      LoggedControl* kept = probe.get();
      // The count is compared around AddControl to learn whether the page took the probe. If it
      // goes from 15 to 16, the pointer is kept; if it stays at 15, the control is not in the page
      // and a kept pointer would outlive its object.
      const size_t before = this->GetControlCount();
      this->AddControl(std::move(probe));
      if (this->GetControlCount() > before) probes.push_back(kept);
    }
  }

  // Non-owning pointers, valid while the page keeps its controls. The indexes follow the probes
  // that were accepted: probes[0] is `first` normally, but `second` if only that one was taken, so
  // check the size before indexing.
  std::vector<LoggedControl*> probes;

 private:
  // Handed on to each probe, so the log must outlive the page as well.
  Log& log_;
  // Holds `first` and then `second`; this order is the order in which the probes are added.
  std::vector<std::string> names_;
};

// The description entries of the sheets.
inline const char kSheetFixtureEntries[] = R"kp(
*Feature: RESDLL
{
    *Option: SheetRes
    {
        *Name: "KPSHEET.DLL"
    }
}
*Feature: CurrentDisplay
{
    *OEMDataType: TEMPORARY
    *DataType: STR(64)
    *DefaultOption: ""
}
*Feature: JobType
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: NormalPrint
    *Option: NormalPrint
    {
        *Value: 0
    }
    *Option: SecurePrint
    {
        *Value: 1
    }
    *Option: SamplePrint
    {
        *Value: 2
    }
}
*Feature: SecurePrintUserID
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: ""
}
*Feature: FormName
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: ""
}
*Feature: EMailAddress
{
    *OEMDataType: TEMPORARY
    *DataType: STR(64)
    *DefaultOption: ""
}
*Feature: SpecifyURL
{
    *OEMDataType: TEMPORARY
    *DataType: STR(64)
    *DefaultOption: ""
}
*Feature: MailNotify
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Off
    *Option: Off
    {
        *Value: 0
    }
    *Option: On
    {
        *Value: 1
    }
}
*Feature: LaunchWebBrowser
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Off
    *Option: Off
    {
        *Value: 0
    }
    *Option: On
    {
        *Value: 1
    }
}
*Feature: IsCustomDlgReadyToClose
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *DefaultOption: False
    *Option: False
    {
        *Value: 0
    }
    *Option: True
    {
        *Value: 1
    }
}
*Feature: OutputPaperSize
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Same
    *Option: Same
    {
        *Value: 0
    }
    *Option: Letter
    {
        *Value: 1
    }
}
*Feature: IsEnableChangeHF
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *DefaultOption: False
    *Option: False
    {
        *Value: 0
    }
    *Option: True
    {
        *Value: 1
    }
}
*Feature: DecimalComma
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *DefaultOption: False
    *Option: False
    {
        *Value: 0
    }
    *Option: True
    {
        *Value: 1
    }
}
*Feature: PDLKind
{
    *Option: QWL
    {
        *Value: 3
    }
}
*Feature: SpecialPagesSummary
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE(8283)
    *DefaultOption: ""
}
*Feature: OpenSheet
{
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D095_Sheet
        *ActivePage: CTAB_C091_Second
    }
}
*Feature: OpenSheetAtUnknown
{
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D095_Sheet
        *ActivePage: CTAB_C099_Missing
    }
}
*Feature: OpenSheetPlain
{
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D095_Sheet
    }
}
*% The features the defaults reset: two options each, the first the
*% default, unless stated.
*Feature: DefColor
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Mono
    *Option: Mono
    {
        *Value: 0
    }
    *Option: Color
    {
        *Value: 1
    }
}
*Feature: DefBelow
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Low
    *Option: Low
    {
        *Value: 0
    }
    *Option: High
    {
        *Value: 1
    }
}
*Feature: DefText
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: "abc"
}
*Feature: DefNoData
{
    *OEMDataType: NODATA
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Low
    *Option: Low
    {
        *Value: 0
    }
    *Option: High
    {
        *Value: 1
    }
}
*Feature: DefPrinterProp
{
    *OEMDataType: TEMPORARY
    *Featuretype: PRINTER_PROPERTY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Low
    *Option: Low
    {
        *Value: 0
    }
    *Option: High
    {
        *Value: 1
    }
}
*Feature: DefExternal
{
    *OEMDataType: EXTERNAL
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Low
    *Option: Low
    {
        *Value: 0
    }
    *Option: High
    {
        *Value: 1
    }
}
*Feature: DefInvocation
{
    *OEMDataType: TEMPORARY
    *InvocationFeature: True
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Low
    *Option: Low
    {
        *Value: 0
    }
    *Option: High
    {
        *Value: 1
    }
}
*Feature: DefCaseA
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Low
    *Option: Low
    {
        *Value: 0
    }
    *Option: High
    {
        *Value: 1
    }
}
*Feature: DefCaseB
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Low
    *Option: Low
    {
        *Value: 0
    }
    *Option: High
    {
        *Value: 1
    }
}
*Feature: DefMenuItem
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Low
    *Option: Low
    {
        *Value: 0
    }
    *Option: High
    {
        *Value: 1
    }
}
*Feature: PrintPositionBitmap
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Low
    *Option: Low
    {
        *Value: 0
    }
    *Option: High
    {
        *Value: 1
    }
}
*Feature: HFUserNameToPrint
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Off
    *Option: Off
    {
        *Value: 0
    }
    *Option: On
    {
        *Value: 1
    }
}
*Feature: HFFontColor
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Black
    *Option: Black
    {
        *Value: 0
    }
    *Option: Red
    {
        *Value: 1
    }
}
*Feature: SeparatorLocation01
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Low
    *Option: Low
    {
        *Value: 0
    }
    *Option: High
    {
        *Value: 1
    }
}
*Feature: SeparatorLocation20
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Low
    *Option: Low
    {
        *Value: 0
    }
    *Option: High
    {
        *Value: 1
    }
}
*Feature: wmColor
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Low
    *Option: Low
    {
        *Value: 0
    }
    *Option: High
    {
        *Value: 1
    }
}
*Feature: wmName
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Low
    *Option: Low
    {
        *Value: 0
    }
    *Option: High
    {
        *Value: 1
    }
}

*LayoutHierarchy: DOCPROP
{
    *Tab: TAB_T092_Sheet
    {
        *Dialog: DLG_D094_Options
        {
        }
    }
    *Tab: TAB_T004_Layout
    {
    }
}
*LayoutHierarchy: DEVPROP
{
    *Tab: TAB_T093_Device
    {
        *PropSheet: DLG_D095_Sheet
        {
            *Dialog: DLG_D096_Inner
            {
            }
            *PropPage: CTAB_C090_First
            {
            }
            *PropPage: CTAB_C091_Second
            {
            }
        }
        *PropSheet: DLG_D098_Broken
        {
            *PropPage: CTAB_C092_Broken
            {
            }
        }
    }
}

*Tab: TAB_T092_Sheet
{
    *Resource: RESDLL.SheetRes.950
    *rcNameID: RESDLL.SheetRes.7001
    *StaticText: ST_T092_Probe1
    {
        *Resource: RESDLL.SheetRes.951
        *Feature: LabelText
    }
    *StaticText: ST_T092_Probe2
    {
        *Resource: RESDLL.SheetRes.952
        *Feature: LabelText
    }
    *ComboBox: CMB_T092_Color
    {
        *Feature: DefColor
    }
    *ComboBox: CMB_T092_Text
    {
        *Feature: DefText
    }
    *ComboBox: CMB_T092_NoData
    {
        *Feature: DefNoData
    }
    *ComboBox: CMB_T092_Printer
    {
        *Feature: DefPrinterProp
    }
    *ComboBox: CMB_T092_External
    {
        *Feature: DefExternal
    }
    *ComboBox: CMB_T092_Invocation
    {
        *Feature: DefInvocation
    }
    *ComboBox: CMB_T092_Switch
    {
        *Switch: DefColor
        {
            *Case: Color
            {
                *Feature: DefCaseA
            }
            *Default: Any
            {
                *Feature: DefCaseB
            }
        }
    }
    *Bitmap: BMP_T092_Position
    {
        *Feature: PrintPositionBitmap
    }
    *ComboBox: CMB_T092_HFName
    {
        *Feature: HFUserNameToPrint
    }
    *ComboBox: CMB_T092_HFColor
    {
        *Feature: HFFontColor
    }
    *Menu: MN_T092_Menu
    {
        *MenuItem: MI_T092_Item
        {
            *Feature: DefMenuItem
        }
    }
}
*Dialog: DLG_D094_Options
{
    *Resource: RESDLL.SheetRes.960
    *rcNameID: RESDLL.SheetRes.7002
    *StaticText: ST_D094_Probe1
    {
        *Resource: RESDLL.SheetRes.961
        *Feature: LabelText
    }
    *StaticText: ST_D094_Probe2
    {
        *Resource: RESDLL.SheetRes.962
        *Feature: LabelText
    }
    *ComboBox: CMB_D094_Below
    {
        *Feature: DefBelow
    }
}
*Tab: TAB_T093_Device
{
    *Resource: RESDLL.SheetRes.950
    *rcNameID: RESDLL.SheetRes.7006
    *ComboBox: CMB_T093_Printer
    {
        *Feature: DefPrinterProp
    }
    *ComboBox: CMB_T093_Color
    {
        *Feature: DefColor
    }
}
*PropSheet: DLG_D095_Sheet
{
    *Resource: RESDLL.SheetRes.950
    *rcNameID: RESDLL.SheetRes.7003
}
*Dialog: DLG_D096_Inner
{
    *Resource: RESDLL.SheetRes.960
}
*PropPage: CTAB_C090_First
{
    *Resource: RESDLL.SheetRes.950
    *rcNameID: RESDLL.SheetRes.7004
    *StaticText: ST_C090_Probe1
    {
        *Resource: RESDLL.SheetRes.951
        *Feature: LabelText
    }
    *StaticText: ST_C090_Probe2
    {
        *Resource: RESDLL.SheetRes.952
        *Feature: LabelText
    }
}
*PropPage: CTAB_C091_Second
{
    *Resource: RESDLL.SheetRes.950
    *rcNameID: RESDLL.SheetRes.7005
}
*PropSheet: DLG_D098_Broken
{
    *Resource: RESDLL.SheetRes.950
    *rcNameID: RESDLL.SheetRes.7003
}
*PropPage: CTAB_C092_Broken
{
    *Resource: RESDLL.SheetRes.999
}
*Dialog: DLG_D002_SecurePrint
{
    *Resource: RESDLL.SheetRes.960
    *rcNameID: RESDLL.SheetRes.7007
}
*Dialog: DLG_D052_CustomForm
{
    *Resource: RESDLL.SheetRes.960
}
*Dialog: DLG_D097_NoTemplate
{
    *Resource: RESDLL.SheetRes.999
}
*Dialog: DLG_D008_SeparatorsCovers
{
    *Resource: RESDLL.SheetRes.960
}
*Dialog: DLG_D026_EditWatermark
{
    *Resource: RESDLL.SheetRes.960
}
*Tab: TAB_T014_WatermarkForm
{
    *Resource: RESDLL.SheetRes.950
}
)kp";

// The test module: the pages' template (950), the dialogs' (960, with OK
// and Cancel), and the titles.
inline const char kSheetFixtureModule[] = R"kp(KPRESOURCE 1
STRINGTABLE
  7001 "Sheet Tab"
  7002 "Options"
  7003 "Sheet"
  7004 "First"
  7005 "Second"
  7006 "Device Tab"
  7007 "Secure Print"
END

RESOURCE DIALOG 950 LINES END_DIALOG
DIALOG 0 0 250 200
STYLE DS_CONTROL | WS_CHILD | WS_CAPTION
FONT 9 "Segoe UI"
CONTROL 951 Static "first" 7 7 100 8
CONTROL 952 Static "second" 7 20 100 8
END_DIALOG

RESOURCE DIALOG 960 LINES END_DIALOG
DIALOG 0 0 220 90
CAPTION "template caption"
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
FONT 9 "Segoe UI"
CONTROL 961 Static "first" 7 7 100 8
CONTROL 962 Static "second" 7 20 100 8
CONTROL 1 Button "OK" 109 69 50 14 STYLE BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL 2 Button "Cancel" 163 69 50 14 STYLE WS_TABSTOP
END_DIALOG
)kp";

// Adds to the page fixture a second data manager, data_, that records and scripts. LoadSheets has
// to run first, because it creates the collaborators data_ points to; after it a test fills the
// scripts in data_, makes a context with SheetOwner and builds its pages or commands over both.
// Objects given another data manager leave no trace in data_'s lists.
class SheetTest : public PageTest {
 protected:
  // The page fixture with the sheets' layout, its module, and `extra`
  // appended; the sheets' data manager over the same collaborators.
  void LoadSheets(const std::string& extra = "") {
    // A fatal assertion inside LoadPages ends only LoadPages. The wrapper ends this method too,
    // which keeps the lines below from handing data_ collaborators that were never made.
    // LoadSheets itself returns in the same way, so its callers need the same wrapper to stop.
    ASSERT_NO_FATAL_FAILURE(LoadPages(std::string(kSheetFixtureEntries) + extra));
    // The entries name this file under RESDLL.SheetRes, so references such as RESDLL.SheetRes.950
    // and RESDLL.SheetRes.7001 lead here. It has to be in the driver directory before the first
    // page or title is asked for. Its content is the text form of the module, and resource 999,
    // used by the broken pages, is deliberately absent from it.
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPSHEET.DLL"), kSheetFixtureModule);
    // data_ receives plain pointers while the fixture keeps ownership, so it must not be used once
    // the fixture has released these objects. Calling this before LoadPages would pass pointers
    // that are still null.
    data_.SetDeviceModelMgr(manager_.get());
    data_.SetConstraintHandler(cstHandler_.get());
    data_.SetLayoutHandler(layout_.get());
    data_.SetResourceHandler(resources_.get());
    // Connects data_ to the page fixture's log. A test that gives its probes log_ too gets their
    // entries in the same sequence.
    data_.log = &log_;
  }

  // A UI context of `mode` with the common sheet `host`'s callback, over
  // the sample printer, with permission.
  std::unique_ptr<Kppf::CSystemUIInfo> SheetOwner(compat::testing::CommonSheetHost& host, int32_t mode) {
    // Starting from zeros clears what an earlier call left. It also leaves the flags at 0, so the
    // no-permission flag is not set and the context counts as permitted to change settings.
    sheetParams_ = OEMUIPSPARAM{};
    // The structure carries its own size, by the usual Windows convention that lets the receiver
    // check which layout it was given.
    sheetParams_.cbSize = sizeof sheetParams_;
    // The printer must already be open, which is another reason to load the sheets before asking
    // for a context.
    sheetParams_.hPrinter = printer_;
    // The context is given the host's handle and the address of sheetParams_, so keep the host and
    // the fixture alive as long as the context. Each call reuses the one sheetParams_, so a second
    // context is made over the same structure as the first.
    return std::make_unique<Kppf::CSystemUIInfo>(host.handle(), &sheetParams_, &compat::testing::CommonSheetHost::Callback,
                                                 mode);
  }

  // Sets each (feature, option), failing the test when one is refused.
  void Set(const std::vector<Setting>& settings) {
    // The pairs are set in the given order, and the first one refused ends the method with the
    // later ones unset. Only S_OK passes; another success code fails as well. The values go
    // straight through SetCurrentOption and not through the recorded constraint calls. The
    // assertion ends this method alone, so the test goes on unless it checks for the failure.
    for (const auto& [feature, option] : settings)
      ASSERT_EQ(data_.SetCurrentOption(feature, option), S_OK) << feature << " " << option;
  }

  SheetDataMgr data_;
  // A member and not a local of SheetOwner, because the returned context is built with its address
  // and is used after that method has returned.
  OEMUIPSPARAM sheetParams_{};
};

}  // namespace sheetui::testing
