#include "ui/dialogs/ui_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <typeinfo>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/testing/ui_script.h"
#include "framework/constraints/cst_handler.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/resource_handler.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/dsp_prop_page.h"
#include "ui/dialogs/dsp_prop_sheet.h"
#include "ui/dialogs/dsp_tab.h"
#include "ui/dialogs/layout_handler.h"
#include "framework/settings/special_page_records.h"
#include "ui/entry/dsp_creator.h"
#include "ui/entry/pending_dialog_services.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/testing/sheet_fixture.h"

namespace sheetui {
namespace {

using compat::testing::ModalScript;
using testing::Setting;
using testing::SheetDataMgr;
using Settings = std::vector<Setting>;

constexpr int32_t kDocument = Kppf::CSystemUIInfo::kDocumentSettings;
constexpr int32_t kDevice = Kppf::CSystemUIInfo::kDeviceSettings;

// Every feature the defaults tests watch, each set away from its default
// ("Low", "On" or "Red", or "Mono" and "abc") before a command runs. (A feature of no
// data holds no value: the filters' own test shows it is left out.)
const Settings kChanged = {
    {"DefColor", "Color"},          {"DefBelow", "High"},          {"DefText", "xyz"},
    {"DefPrinterProp", "High"},    {"DefExternal", "High"},
    {"DefInvocation", "High"},      {"DefCaseA", "High"},          {"DefCaseB", "High"},
    {"DefMenuItem", "High"},        {"PrintPositionBitmap", "High"}, {"HFFontColor", "Red"},
    {"HFUserNameToPrint", "On"},        {"SeparatorLocation01", "High"}, {"SeparatorLocation20", "High"},
    {"wmColor", "High"},            {"wmName", "High"},
};

class UICommandTest : public testing::SheetTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadSheets());
    JobSpecialPages()->Reset();
  }
  void TearDown() override {
    JobSpecialPages()->Reset();
    SheetTest::TearDown();
  }

  // The special-pages list of the settings being edited (key 0).
  static CSP_ListViewDisplayInfo* JobSpecialPages() {
    const int32_t key = 0;
    return GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &key);
  }

  // The options dialog, owned by the owner window.
  std::unique_ptr<CDspDlg> Options() {
    auto dialog = std::make_unique<CDspDlg>(owner_.get(), &data_, "DLG_D094_Options", true);
    dialog->SetParentInfo(OwnerWindow());
    return dialog;
  }
  // A dialog step in which the user makes `settings`, then presses OK or
  // Cancel.
  static ModalScript Changing(const Settings& settings, SheetDataMgr& data, bool ok) {
    ModalScript step = ModalScript::Dialog(960).Do("change", [settings, &data](HWND) {
      for (const auto& [feature, option] : settings) EXPECT_EQ(data.SetCurrentOption(feature, option), S_OK);
    });
    return ok ? step.PressOK() : step.PressCancel();
  }
  // The watched features that are at their default.
  std::set<std::string> AtDefault() {
    std::set<std::string> reset;
    for (const auto& [feature, changed] : kChanged) {
      const std::string option = data_.Option(feature);
      if (option != changed) reset.insert(feature);
    }
    return reset;
  }
};

// ---------------------------------------------------------------- dialogs

TEST_F(UICommandTest, CancelRestoresWhatChangedInsideAndOkKeepsIt) {
  auto dialog = Options();
  ASSERT_NO_FATAL_FAILURE(Set({{"DefColor", "Mono"}, {"DefText", "before"}}));
  CUICmd_OpenDlg command(dialog.get(), &data_);
  sys_->uiScript().QueueAnswer(Changing({{"DefColor", "Color"}, {"DefText", "inside"}}, data_, false));
  EXPECT_EQ(command.Execute(), IDCANCEL);
  EXPECT_EQ(data_.Option("DefColor"), "Mono");
  EXPECT_EQ(data_.Option("DefText"), "before");
  sys_->uiScript().QueueAnswer(Changing({{"DefColor", "Color"}, {"DefText", "inside"}}, data_, true));
  EXPECT_EQ(command.Execute(), IDOK);
  EXPECT_EQ(data_.Option("DefColor"), "Color");
  EXPECT_EQ(data_.Option("DefText"), "inside");
  // Without a dialog nothing is opened or changed.
  CUICmd_OpenDlg none(nullptr, &data_);
  EXPECT_EQ(none.Execute(), 0);
  EXPECT_EQ(sys_->uiScript().Modals().size(), 2u);
}

TEST_F(UICommandTest, TheBackupRestoresItsSnapshot) {
  CUICmd_SettingsBackup backup(&data_);
  EXPECT_EQ(backup.Restore(), 0);  // no snapshot yet
  ASSERT_NO_FATAL_FAILURE(Set({{"DefBelow", "Low"}}));
  EXPECT_EQ(backup.Execute(), 1);
  EXPECT_TRUE(backup.HasSnapshot());
  ASSERT_NO_FATAL_FAILURE(Set({{"DefBelow", "High"}}));
  EXPECT_EQ(backup.Restore(), 1);
  EXPECT_EQ(data_.Option("DefBelow"), "Low");
  backup.Reset();
  EXPECT_FALSE(backup.HasSnapshot());
}

// A cancelled job-type dialog falls back to normal printing when the input
// its job type needs is empty after the restore.
TEST_F(UICommandTest, ACancelledJobTypeDialogWithoutItsInputGivesNormalPrint) {
  struct Case {
    const char* dialog;
    Settings before;
    bool ok;
    const char* jobType;
  } cases[] = {
      {"DLG_D002_SecurePrint", {{"SecurePrintUserID", ""}}, false, "NormalPrint"},
      {"DLG_D002_SecurePrint", {{"SecurePrintUserID", "alice"}}, false, "SecurePrint"},
      {"DLG_D003_SamplePrint", {{"SecurePrintUserID", ""}}, false, "NormalPrint"},
      {"DLG_D047_CreateBackgroundForm", {{"FormName", ""}, {"SecurePrintUserID", "alice"}}, false, "NormalPrint"},
      {"DLG_D047_CreateBackgroundForm", {{"FormName", "letterhead"}}, false, "SecurePrint"},
      // Another dialog has no input to read: counts as empty.
      {"DLG_D094_Options", {{"SecurePrintUserID", "alice"}}, false, "NormalPrint"},
      // OK keeps what the dialog left.
      {"DLG_D002_SecurePrint", {{"SecurePrintUserID", ""}}, true, "SecurePrint"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    ASSERT_NO_FATAL_FAILURE(Set({{"JobType", "SecurePrint"}, {"SecurePrintUserID", ""}, {"FormName", ""}}));
    ASSERT_NO_FATAL_FAILURE(Set(c.before));
    auto dialog = Options();
    CUICmd_OpenDlg_JobType command(dialog.get(), &data_, c.dialog);
    // The user types an ID and a form name, then leaves.
    sys_->uiScript().QueueAnswer(Changing({{"SecurePrintUserID", "bob"}, {"FormName", "other"}}, data_, c.ok));
    EXPECT_EQ(command.Execute(), c.ok ? IDOK : IDCANCEL);
    EXPECT_EQ(data_.Option("JobType"), c.jobType);
  }
}

// A cancelled paper dialog applies the paper settings again through the
// constraint engine, its messages owned by the control's window.
TEST_F(UICommandTest, ACancelledPaperDialogAppliesThePaperAgain) {
  auto dialog = Options();
  const HWND control = OwnerWindow();
  ASSERT_NO_FATAL_FAILURE(Set({{"OutputPaperSize", "Letter"}}));
  const std::string paper = data_.Option("PaperSize");
  CUICmd_OpenDlg_CustomPaperSize command(dialog.get(), &data_, control);
  sys_->uiScript().QueueAnswer(Changing({{"OutputPaperSize", "Same"}}, data_, false));
  EXPECT_EQ(command.Execute(), IDCANCEL);
  EXPECT_EQ(data_.executed,
            (Settings{{"PaperSize", paper}, {"IsCustomDlgReadyToClose", "True"}, {"OutputPaperSize", "Letter"}}));
  EXPECT_EQ(data_.messageOwners, (std::vector<HWND>{control, control, control}));
  EXPECT_EQ(data_.Option("IsCustomDlgReadyToClose"), "False");
  EXPECT_EQ(data_.Option("OutputPaperSize"), "Letter");
  data_.executed.clear();
  sys_->uiScript().QueueAnswer(Changing({}, data_, true));
  EXPECT_EQ(command.Execute(), IDOK);
  EXPECT_TRUE(data_.executed.empty());
}

// A cancelled address dialog without an address turns its feature off with
// the consequences the engine finds.
TEST_F(UICommandTest, ACancelledAddressDialogWithoutAnAddressTurnsItsFeatureOff) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<CUICommand>(CDspDlg*)> make;
    const char* address;
    const char* value;
    Setting asked;
  } cases[] = {
      {"e-mail, empty", [&](CDspDlg* d) { return std::make_unique<CUICmd_OpenDlg_EmailJobConfirmation>(d, &data_); },
       "EMailAddress", "", {"MailNotify", "Off"}},
      {"e-mail, given",
       [&](CDspDlg* d) { return std::make_unique<CUICmd_OpenDlg_EmailJobConfirmation>(d, &data_); }, "EMailAddress",
       "me@example.com", {}},
      {"URL, empty", [&](CDspDlg* d) { return std::make_unique<CUICmd_OpenDlg_SpecifyURL>(d, &data_); }, "SpecifyURL",
       "", {"LaunchWebBrowser", "Off"}},
      {"URL, given", [&](CDspDlg* d) { return std::make_unique<CUICmd_OpenDlg_SpecifyURL>(d, &data_); }, "SpecifyURL",
       "http://example.com/", {}},
  };
  data_.solutions[{"MailNotify", "Off"}] = {{"MailNotify", "Off"}, {"DefBelow", "High"}};
  data_.solutions[{"LaunchWebBrowser", "Off"}] = {{"LaunchWebBrowser", "Off"}, {"DefBelow", "High"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Set({{"MailNotify", "On"}, {"LaunchWebBrowser", "On"}, {"DefBelow", "Low"}}));
    ASSERT_NO_FATAL_FAILURE(Set({{c.address, c.value}}));
    data_.asked.clear();
    auto dialog = Options();
    auto command = c.make(dialog.get());
    sys_->uiScript().QueueAnswer(Changing({{c.address, "typed"}}, data_, false));
    EXPECT_EQ(command->Execute(), IDCANCEL);
    const bool off = !c.asked.first.empty();
    EXPECT_EQ(data_.asked, off ? Settings{c.asked} : Settings{});
    EXPECT_EQ(data_.Option(off ? c.asked.first : "MailNotify"), off ? "Off" : "On");
    EXPECT_EQ(data_.Option("DefBelow"), off ? "High" : "Low");
  }
}

// A property sheet starts on the page its action names, and is undone as
// a dialog when cancelled.
TEST_F(UICommandTest, APropertySheetStartsOnThePageItsActionNames) {
  struct Case {
    const char* feature;
    bool onSecond;
  } cases[] = {{"OpenSheet", true}, {"OpenSheetAtUnknown", false}, {"OpenSheetPlain", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feature);
    std::unique_ptr<CDspBase> made = CreateDialogByName(owner_.get(), &data_, true, "DLG_D095_Sheet");
    auto* sheet = dynamic_cast<CDspPropSheet*>(made.get());
    ASSERT_NE(sheet, nullptr);
    sheet->SetParentInfo(OwnerWindow());
    ASSERT_NO_FATAL_FAILURE(Set({{"DefBelow", "Low"}}));
    HWND shown = nullptr;
    sys_->uiScript().QueueAnswer(ModalScript::Sheet(u"Sheet")
                                     .Do("change",
                                         [&](HWND page) {
                                           shown = page;
                                           data_.SetCurrentOption("DefBelow", "High");
                                         })
                                     .PressCancel());
    CUICmd_OpenPropSheet command(sheet, &data_, c.feature);
    EXPECT_EQ(command.Execute(), IDCANCEL);
    EXPECT_EQ(shown, sheet->GetPage(c.onSecond ? 1 : 0)->GetWindow());
    EXPECT_EQ(data_.Option("DefBelow"), "Low");
  }
}

// The dialogs a control opens run through the command of their name.
TEST_F(UICommandTest, TheDialogsNameChoosesItsCommand) {
  auto dialog = Options();
  struct Case {
    const char* name;
    const char* kind;
  } cases[] = {
      {"DLG_D002_SecurePrint", "job type"},
      {"DLG_D003_SamplePrint", "job type"},
      {"DLG_D047_CreateBackgroundForm", "job type"},
      {"DLG_D052_CustomForm", "paper"},
      {"DLG_D007_AdvancedPaperSelection", "paper"},
      {"DLG_D027_EMailJobConfirmation", "plain"},
      {"DLG_D094_Options", "plain"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CUICommand> command = CreateOpenDialogCommand(c.name, dialog.get(), &data_, nullptr);
    ASSERT_NE(command, nullptr);
    const CUICommand& made = *command;
    const char* kind = dynamic_cast<CUICmd_OpenDlg_JobType*>(command.get())           ? "job type"
                       : dynamic_cast<CUICmd_OpenDlg_CustomPaperSize*>(command.get()) ? "paper"
                       : typeid(made) == typeid(CUICmd_OpenDlg)                       ? "plain"
                                                                                      : "other";
    EXPECT_STREQ(kind, c.kind) << c.name;
  }
}

// A control opens a dialog by name through the dialog factory: a secure
// print cancelled without a user ID falls back to normal printing, a paper
// dialog's messages are owned by the control's window; a name that makes
// no dialog opens nothing.
TEST_F(UICommandTest, AControlOpensTheDialogOfItsNameThroughItsCommand) {
  testing::TestPage page(owner_.get(), &data_, "TAB_T092_Sheet", false);
  const HWND window = page.Open(OwnerWindow());
  ASSERT_NE(window, nullptr);
  CCtrlBase control(owner_.get(), &data_, window, "ST_T092_Probe1", 0);
  ASSERT_NE(control.GetWindow(), nullptr);

  ASSERT_NO_FATAL_FAILURE(Set({{"JobType", "SecurePrint"}, {"SecurePrintUserID", ""}}));
  sys_->uiScript().QueueAnswer(Changing({{"SecurePrintUserID", "bob"}}, data_, false));
  EXPECT_EQ(control.OpenDialog("DLG_D002_SecurePrint"), IDCANCEL);
  EXPECT_EQ(data_.Option("JobType"), "NormalPrint");
  auto modals = sys_->uiScript().Modals();
  ASSERT_EQ(modals.size(), 1u);
  EXPECT_EQ(modals[0].caption, u"Secure Print");

  sys_->uiScript().QueueAnswer(Changing({}, data_, false));
  EXPECT_EQ(control.OpenDialog("DLG_D052_CustomForm"), IDCANCEL);
  ASSERT_FALSE(data_.messageOwners.empty());
  EXPECT_EQ(data_.messageOwners.front(), control.GetWindow());

  sys_->uiScript().QueueAnswer(Changing({{"DefBelow", "High"}}, data_, true));
  EXPECT_EQ(control.OpenDialog("DLG_D094_Options"), IDOK);
  EXPECT_EQ(data_.Option("DefBelow"), "High");

  for (const char* name : {"TAB_T092_Sheet", "CTAB_C090_First", "DLG_D099_Missing", ""})
    EXPECT_EQ(control.OpenDialog(name), 0) << name;
  EXPECT_EQ(sys_->uiScript().Modals().size(), 3u);
  DestroyWindow(window);
}

// ---------------------------------------------------------------- defaults

// Which features each defaults command puts back, one row per case.
TEST_F(UICommandTest, EachDefaultsCommandResetsTheFeaturesOfItsPages) {
  using Make = std::function<std::unique_ptr<CUICommand>(int32_t mode, const std::string& page)>;
  const Make plain = [&](int32_t mode, const std::string& page) {
    return std::make_unique<CUICmd_Default>(&data_, mode, 0, page);
  };
  const Make funcId1646 = [&](int32_t mode, const std::string& page) {
    return std::make_unique<CUICmd_Default_FuncID1646>(&data_, mode, 0, page);
  };
  const Make printPosition = [&](int32_t mode, const std::string& page) {
    return std::make_unique<CUICmd_Default_PrintPosition>(&data_, mode, 0, page);
  };
  const Make t014 = [&](int32_t mode, const std::string& page) {
    return std::make_unique<CUICmd_Default_T014>(&data_, mode, 0, page);
  };
  const Make sp = [&](int32_t mode, const std::string& page) {
    return std::make_unique<CUICmd_Default_SP>(&data_, mode, 0, page);
  };
  // The tab's own features: every control's, both branches of its switch,
  // its menu's item; not the printer-property one.
  const std::set<std::string> tab = {"DefColor",   "DefText",     "DefExternal",         "DefInvocation",
                                     "DefCaseA",   "DefCaseB",    "DefMenuItem",         "PrintPositionBitmap",
                                     "HFUserNameToPrint", "HFFontColor"};
  auto with = [](std::set<std::string> s, std::initializer_list<const char*> more) {
    for (const char* f : more) s.insert(f);
    return s;
  };
  auto without = [](std::set<std::string> s, std::initializer_list<const char*> less) {
    for (const char* f : less) s.erase(f);
    return s;
  };
  struct Case {
    const char* what;
    Make make;
    int32_t mode;
    const char* page;
    Settings setup;
    std::set<std::string> reset;
  } cases[] = {
      {"a tab and the dialog below it", plain, kDocument, "TAB_T092_Sheet", {}, with(tab, {"DefBelow"})},
      {"QWL: the tab alone", plain, kDocument, "TAB_T092_Sheet", {{"PDLKind", "QWL"}}, tab},
      {"header and footer kept", plain, kDocument, "TAB_T092_Sheet", {{"IsEnableChangeHF", "True"}},
       without(with(tab, {"DefBelow"}), {"HFUserNameToPrint", "HFFontColor"})},
      {"a dialog alone", plain, kDocument, "DLG_D094_Options", {}, {"DefBelow"}},
      {"device sheet: printer properties only", plain, kDevice, "TAB_T093_Device", {}, {"DefPrinterProp"}},
      {"document sheet: no printer properties", plain, kDocument, "TAB_T093_Device", {}, {"DefColor"}},
      {"external features kept", funcId1646, kDocument, "TAB_T092_Sheet", {},
       without(with(tab, {"DefBelow"}), {"DefExternal"})},
      {"the print-position picture kept", printPosition, kDocument, "TAB_T092_Sheet", {},
       without(with(tab, {"DefBelow"}), {"PrintPositionBitmap"})},
      {"the separators' extra features", plain, kDocument, "DLG_D008_SeparatorsCovers", {},
       {"SeparatorLocation01", "SeparatorLocation20"}},
      {"the watermark editor's extra features", plain, kDocument, "DLG_D026_EditWatermark", {}, {"wmColor"}},
      {"the watermark tab's extra feature", plain, kDocument, "TAB_T014_WatermarkForm", {}, {"wmName"}},
      {"watermark editor defaults: the hierarchy whatever the language", t014, kDocument, "TAB_T092_Sheet",
       {{"PDLKind", "QWL"}}, with(tab, {"DefBelow"})},
      {"special pages on a tab: no external features, no header and footer match", sp, kDocument,
       "TAB_T092_Sheet", {{"IsEnableChangeHF", "True"}}, without(with(tab, {"DefBelow"}), {"DefExternal"})},
      {"special pages on a dialog", sp, kDocument, "DLG_D094_Options", {}, {"DefBelow"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Set({{"PDLKind", "PCL"}, {"IsEnableChangeHF", "False"}}));
    ASSERT_NO_FATAL_FAILURE(Set(kChanged));
    ASSERT_NO_FATAL_FAILURE(Set(c.setup));
    EXPECT_EQ(c.make(c.mode, c.page)->Execute(), 1);
    EXPECT_EQ(AtDefault(), c.reset);
  }
}

// Defaults are set with their constraint consequences, in at most two
// passes: what the first pass's consequences moved is reset by the second;
// what the second moves stays.
TEST_F(UICommandTest, DefaultsTakeAtMostTwoPasses) {
  ASSERT_NO_FATAL_FAILURE(Set({{"DefColor", "Color"}}));
  data_.consequences[{"DefColor", "Mono"}] = {{"DefBelow", "High"}};
  data_.consequences[{"DefBelow", "Low"}] = {{"DefCaseB", "High"}};
  CUICmd_Default command(&data_, kDocument, 0, "TAB_T092_Sheet");
  EXPECT_EQ(command.Execute(), 1);
  EXPECT_EQ(data_.solved, (Settings{{"DefColor", "Mono"}, {"DefBelow", "Low"}}));
  EXPECT_EQ(data_.Option("DefColor"), "Mono");
  EXPECT_EQ(data_.Option("DefBelow"), "Low");
  EXPECT_EQ(data_.Option("DefCaseB"), "High");
  // Everything at its default: nothing is set.
  ASSERT_NO_FATAL_FAILURE(Set({{"DefCaseB", "Low"}}));
  data_.solved.clear();
  EXPECT_EQ(command.Execute(), 1);
  EXPECT_TRUE(data_.solved.empty());
}

// Defaults of everything: no constraints, then the document-open actions.
TEST_F(UICommandTest, DefaultsOfEverythingResetWithoutConstraintsThenApplyTheOpenActions) {
  ASSERT_NO_FATAL_FAILURE(Set(kChanged));
  ASSERT_NO_FATAL_FAILURE(Set({{"IsEnableChangeHF", "True"}, {"DecimalComma", "True"}, {"JobType", "SecurePrint"}}));
  data_.solutions[{"DocProp", "OPEN"}] = {{"DefBelow", "High"}};
  CUICmd_DefaultAll all(&data_, kDocument, 1);
  EXPECT_EQ(all.Execute(), 1);
  EXPECT_TRUE(data_.solved.empty());
  EXPECT_EQ(data_.asked, (Settings{{"DocProp", "OPEN"}}));
  // The open action set DefBelow after its reset.
  EXPECT_EQ(AtDefault(), (std::set<std::string>{"DefColor", "DefText", "DefCaseA", "DefCaseB", "DefMenuItem",
                                                "PrintPositionBitmap", "SeparatorLocation01",
                                                "SeparatorLocation20", "wmColor", "wmName"}));
  EXPECT_EQ(data_.Option("JobType"), "NormalPrint");
  EXPECT_EQ(data_.Option("IsEnableChangeHF"), "True");
  EXPECT_EQ(data_.Option("DecimalComma"), "True");
}

TEST_F(UICommandTest, DefaultsOfEverythingOnTheDeviceSheetTouchOnlyPrinterProperties) {
  ASSERT_NO_FATAL_FAILURE(Set(kChanged));
  ASSERT_NO_FATAL_FAILURE(Set({{"JobType", "SecurePrint"}}));
  CUICmd_DefaultAll all(&data_, kDevice, 1);
  EXPECT_EQ(all.Execute(), 1);
  EXPECT_EQ(AtDefault(), (std::set<std::string>{"DefPrinterProp"}));
  EXPECT_EQ(data_.Option("JobType"), "SecurePrint");
  EXPECT_TRUE(data_.asked.empty());
}

// The special pages' summary is not set to a default: the job's list is
// emptied when it holds elements, and its empty summary stored.
TEST_F(UICommandTest, DefaultsEmptyTheSpecialPagesList) {
  CSP_ListViewDisplayInfo* list = JobSpecialPages();
  // A front cover, an insert and an exception.
  const std::string value =
      compat::testing::ReadFileBytes(compat::testing::SourceDir() / "framework/settings/testdata/special_pages_summary.bin");
  const std::vector<BYTE> stored(value.begin(), value.end());
  ASSERT_EQ(stored.size(), size_t{Kppf::kSpecialPagesSummarySize});
  ASSERT_EQ(data_.SetStoredOption("SpecialPagesSummary", stored.data(), static_cast<DWORD>(stored.size())), S_OK);
  CUICmd_Default command(&data_, kDocument, 0, "TAB_T092_Sheet");
  command.ApplyDefaults({"SpecialPagesSummary"}, true);
  EXPECT_EQ(list->GetLastOperation(), kSPOperationDeleteAll);
  EXPECT_TRUE(list->Elements().empty());
  std::vector<BYTE> now(Kppf::kSpecialPagesSummarySize, 0xFF);
  DWORD size = static_cast<DWORD>(now.size());
  ASSERT_EQ(data_.GetStoredOption("SpecialPagesSummary", now.data(), &size), S_OK);
  EXPECT_EQ(size, Kppf::kSpecialPagesSummarySize);
  EXPECT_EQ(now, std::vector<BYTE>(Kppf::kSpecialPagesSummarySize, 0));
  // An empty list is left as it is: nothing deleted, nothing to undo.
  list->Reset();
  command.ApplyDefaults({"SpecialPagesSummary"}, true);
  EXPECT_EQ(list->GetLastOperation(), kSPOperationNone);
  EXPECT_TRUE(list->Elements().empty());
}

// The filters read the attributes: a mapped or stored feature, the string
// and byte arrays with a size, the invocation features.
TEST_F(UICommandTest, TheFiltersReadTheFeaturesAttributes) {
  CUICmd_Default command(&data_, kDocument, 0, "TAB_T092_Sheet");
  struct Case {
    const char* feature;
    bool keywordMapped;
    bool storedWithData;
    bool stringArray;
    bool invocation;
  } cases[] = {
      {"Duplex", true, true, false, false},             // *GPDKeywordMap:
      {"DefColor", false, true, false, false},          // TEMPORARY
      {"DefNoData", true, false, false, false},         // NODATA
      {"DefText", false, true, true, false},            // STR(16)
      {"DefInvocation", false, true, false, true},
      {"JobOwnerName_User", true, true, true, false},  // EXTERNAL, STR(32)
      {"NoSuchFeature", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feature);
    EXPECT_EQ(command.IsKeywordMapped(c.feature), c.keywordMapped);
    EXPECT_EQ(command.IsStoredFeatureWithData(c.feature), c.storedWithData);
    EXPECT_EQ(command.IsStringArray(c.feature), c.stringArray);
    EXPECT_EQ(command.IsInvocationFeature(c.feature), c.invocation);
  }
  EXPECT_TRUE(command.IsByteArray("SpecialPagesSummary"));
  EXPECT_FALSE(command.IsByteArray("DefColor"));  // BYTE without a size
  FeatureList features = {"DefColor", "DefNoData", "DefText", "DefInvocation"};
  command.KeepStoredFeatures(features);
  EXPECT_EQ(features, (FeatureList{"DefNoData"}));
}

// A model of its own: the bundled sample as it ships, whose document sheet
// has the Basic tab with the More Settings dialog below it.
struct ShippedSample {
  void Load(compat::testing::TestSystem& sys, const std::u16string& dir, HANDLE printer,
            IPrintCoreHelperUni* core) {
    const std::filesystem::path source = compat::testing::SourceDir() / "data" / "sample" / "KPSAMPLE.dxd";
    const std::u16string path = dir + u"KPSHIPPED.dxd";
    compat::testing::WriteHostFile(sys.Host(path), compat::testing::ReadHostFile(source));
    Kppf::CDxdTree tree(path);
    Kppf::DeviceDescriptionBinary binary;
    ASSERT_TRUE(binary.Build(tree));
    description = std::make_unique<Kppf::CDeviceDescription_PlugIn_bin>(std::move(binary));
    description->SetBaseDirectory(path);
    devmode.dmSize = sizeof(DEVMODEW);
    manager.SetDeviceDescription(description.get());
    manager.SetPublicDevmode(&devmode);
    manager.SetPrinter(printer);
    manager.SetCoreHelperUni(core);
    ASSERT_EQ(manager.Initialize(true), S_OK);
    constraints = Kppf::CCstHandler::Create(description.get(), &manager);
    resources = std::make_unique<Kppf::CResourceHandler>(dir);
    ASSERT_TRUE(layout.Initialize(description.get(), &manager));
    dataMgr.SetDeviceModelMgr(&manager);
    dataMgr.SetConstraintHandler(constraints.get());
    dataMgr.SetLayoutHandler(&layout);
    dataMgr.SetResourceHandler(resources.get());
  }

  std::unique_ptr<Kppf::CDeviceDescription_PlugIn_bin> description;
  DEVMODEW devmode{};
  Kppf::CDeviceModelMgr manager;
  std::unique_ptr<Kppf::ICstHandler> constraints;
  std::unique_ptr<Kppf::CResourceHandler> resources;
  CLayoutHandler layout;
  SheetDataMgr dataMgr;
};

// Each data manager's defaults follow its own model's tabs: the fixture's
// model has no Basic tab, the shipped sample has, with its dialog below.
TEST_F(UICommandTest, TwoModelsDefaultTheirOwnTabs) {
  ShippedSample shipped;
  ASSERT_NO_FATAL_FAILURE(shipped.Load(sys_, dir_, printer_, uni_.get()));
  ASSERT_NO_FATAL_FAILURE(Set({{"DefBelow", "High"}}));
  ASSERT_EQ(shipped.dataMgr.SetCurrentOption("Resolution", "DPI1200"), S_OK);
  ASSERT_EQ(shipped.dataMgr.SetCurrentOptionW("JobOwnerName_User", u"owner"), S_OK);

  CUICmd_Default ours(&data_, kDocument, 0, "TAB_T092_Sheet");
  EXPECT_EQ(ours.Execute(), 1);
  EXPECT_EQ(data_.Option("DefBelow"), "Low");
  // The fixture's model has the Basic tab as an item, but not on a sheet.
  ASSERT_NO_FATAL_FAILURE(Set({{"JobOwnerName_User", "mine"}}));
  CUICmd_Default basicHere(&data_, kDocument, 0, "TAB_T002_Basic");
  EXPECT_EQ(basicHere.Execute(), 1);
  EXPECT_EQ(data_.Option("JobOwnerName_User"), "mine");

  CUICmd_Default theirs(&shipped.dataMgr, kDocument, 0, "TAB_T002_Basic");
  EXPECT_EQ(theirs.Execute(), 1);
  std::u16string owner = u"unread";
  ASSERT_EQ(shipped.dataMgr.GetCurrentOptionW("JobOwnerName_User", owner), S_OK);
  EXPECT_EQ(owner, u"");
  // The Layout tab's resolution is no feature of the Basic tab.
  EXPECT_EQ(shipped.dataMgr.Option("Resolution"), "DPI1200");
}

}  // namespace
}  // namespace sheetui
