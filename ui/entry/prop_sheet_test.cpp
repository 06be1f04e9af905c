#include "ui/entry/prop_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/testing/combase.h"
#include "compat/testing/common_sheet.h"
#include "compat/testing/debug_output.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "framework/constraints/cst_handler.h"
#include "framework/model/description_cache.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/vlk_info.h"
#include "host/standin/core_public.h"
#include "ui/controls/ctrl_with_cst_handler.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/dsp_base.h"
#include "ui/testing/oem_ui_fixture.h"
#include "ui/testing/sheet_fixture.h"

namespace sheetui {
namespace {

using compat::testing::CommonSheetHost;
using compat::testing::ModalScript;

// The sheets' features this file's tests read and write.
const char kHandlerEntries[] = R"kp(
*Feature: DocPropFileName
{
    *OEMDataType: TEMPORARY
    *DataType: STR(260)
    *DefaultOption: ""
}
*Feature: PrinterPreference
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
*Feature: OutputBin
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: CenterTray
    *Option: CenterTray
    {
        *Value: 0
    }
    *Option: SideTray
    {
        *Value: 1
    }
}
*Feature: ApplyZoomToApplication
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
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
*Feature: OutputMethod
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: Auto
    *Option: Auto
    {
        *Value: 0
    }
    *Option: FaceUp
    {
        *Value: 1
    }
}
)kp";

// The handlers' data manager: the sheets' own, with the tab list a test
// gives, and a record of what was saved.
class HandlerDataMgr : public testing::SheetDataMgr {
 public:
  bool EnumTabs(const std::string& topLevel, std::list<std::string>& names) override {
    hierarchies.push_back(topLevel);
    if (!tabs) return SheetDataMgr::EnumTabs(topLevel, names);
    names = *tabs;
    return true;
  }
  bool SaveSettings(HANDLE printer, int32_t settingsType) override {
    saved.push_back(settingsType);
    return SheetDataMgr::SaveSettings(printer, settingsType);
  }

  std::optional<std::list<std::string>> tabs;
  std::vector<std::string> hierarchies;
  std::vector<int32_t> saved;
};

// A handler whose output-bin solve finds what the test says.
template <class Handler>
class ScriptedBins : public Handler {
 public:
  using Handler::Handler;
  void SolveOutputBin(Kppf::CFinalSolutionsInfo& solutions) override {
    for (const auto& [feature, option] : bins) solutions.SetSolution(feature, option);
  }
  std::vector<testing::Setting> bins;
};

class PropSheetTest : public testing::SheetTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadSheets(kHandlerEntries));
    handlerData_.SetDeviceModelMgr(manager_.get());
    handlerData_.SetConstraintHandler(cstHandler_.get());
    handlerData_.SetLayoutHandler(layout_.get());
    handlerData_.SetResourceHandler(resources_.get());
  }

  // The sheet parameters of the sample printer with `flags`.
  OEMUIPSPARAM& Params(DWORD flags = DM_USER_DEFAULT) {
    params_ = OEMUIPSPARAM{};
    params_.cbSize = sizeof params_;
    params_.hPrinter = printer_;
    params_.pPrinterName = const_cast<PWSTR>(u"KP Sample");
    params_.dwFlags = flags;
    return params_;
  }

  // The core driver's record of one stage of the sheet of `host`.
  PROPSHEETUI_INFO Info(CommonSheetHost& host, WORD reason) {
    PROPSHEETUI_INFO info = host.Info(reason, reinterpret_cast<LPARAM>(&params_));
    info.Result = 77;
    return info;
  }

  // The handler's SET_RESULT with `result`; its answer.
  static LONG_PTR SetResult(CPropSheet& handler, PROPSHEETUI_INFO& info, LRESULT result) {
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    SETRESULT_INFO set{};
    set.cbSize = sizeof set;
    set.Result = result;
    return handler.Dispatch(&info, reinterpret_cast<LPARAM>(&set));
  }

  std::string Current(const std::string& feature) { return handlerData_.Option(feature); }

  DWORD OpenSheets() {
    DWORD count = 0;
    return Kppf::GetPerPrinterDword(printer_, kPrinterBidiKey, kReferenceCounterValue, count) ? count : 0xDEAD;
  }

  HandlerDataMgr handlerData_;
  OEMUIPSPARAM params_{};
};

// The stages: only a record of this version is acted on; the header names
// the page; a stage not acted on answers 0; the stage's value is the
// result.
TEST_F(PropSheetTest, DispatchAnswersEachStage) {
  CommonSheetHost host;
  CDevicePropSheet handler(host.handle(), &CommonSheetHost::Callback, &Params(), &handlerData_);
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  const struct Case {
    const char* what;
    WORD version;
    WORD reason;
    bool withHeader;
    ULONG_PTR result;  // info.Result afterwards (77 before)
    DWORD error;
  } cases[] = {
      {"another version", 0x0200, PROPSHEETUI_REASON_INIT, false, 77, ERROR_INVALID_PARAMETER},
      {"version 0", 0, PROPSHEETUI_REASON_GET_INFO_HEADER, true, 77, ERROR_INVALID_PARAMETER},
      {"header", PROPSHEETUI_INFO_VERSION, PROPSHEETUI_REASON_GET_INFO_HEADER, true, 0, 0},
      {"icon", PROPSHEETUI_INFO_VERSION, PROPSHEETUI_REASON_GET_ICON, false, 0, 0},
      {"unknown stage", PROPSHEETUI_INFO_VERSION, 9, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    header.pTitle = u"before";
    PROPSHEETUI_INFO info = Info(host, c.reason);
    info.Version = c.version;
    SetLastError(0);
    EXPECT_EQ(handler.Dispatch(&info, c.withHeader ? reinterpret_cast<LPARAM>(&header) : 0), 0);
    EXPECT_EQ(info.Result, c.result);
    EXPECT_EQ(GetLastError(), c.error);
    if (c.withHeader)
      EXPECT_EQ(std::u16string(header.pTitle), c.error ? u"before" : u"OEM UI Page");
  }
  SetLastError(0);
  EXPECT_EQ(handler.Dispatch(nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(handler.GetPageCount(), 0u);
  EXPECT_TRUE(host.Calls().empty());
}

// INIT asks the layout for the tabs of the mode's hierarchy and adds one
// page per tab, in list order; a name that is no tab gives no page and no
// error.
TEST_F(PropSheetTest, InitAddsOnePagePerTabOfTheModesHierarchy) {
  handlerData_.tabs = std::list<std::string>{"TAB_T092_Sheet", "DLG_D094_Options", "TAB_T099_Missing",
                                             "ST_T092_Probe1", "TAB_T004_Layout"};
  for (const bool document : {true, false}) {
    SCOPED_TRACE(document ? "document" : "device");
    CommonSheetHost host;
    handlerData_.hierarchies.clear();
    std::unique_ptr<CPropSheet> handler;
    if (document) {
      handler = std::make_unique<CDocumentPropSheet>(host.handle(), &CommonSheetHost::Callback, &Params(),
                                                     &handlerData_);
    } else {
      handler = std::make_unique<CDevicePropSheet>(host.handle(), &CommonSheetHost::Callback, &Params(0),
                                                   &handlerData_);
    }
    PROPSHEETUI_INFO info = Info(host, PROPSHEETUI_REASON_INIT);
    EXPECT_EQ(handler->Dispatch(&info, 0), 0);
    EXPECT_EQ(info.Result, 0u);
    EXPECT_EQ(handlerData_.hierarchies, (std::vector<std::string>{document ? "DOCPROP" : "DEVPROP"}));
    ASSERT_EQ(handler->GetPageCount(), 2u);
    EXPECT_EQ(handler->GetPage(0)->GetName(), "TAB_T092_Sheet");
    EXPECT_EQ(handler->GetPage(1)->GetName(), "TAB_T004_Layout");
    const auto calls = host.Calls();
    ASSERT_EQ(calls.size(), 2u);
    for (size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].function, CPSFUNC_ADD_PROPSHEETPAGEW);
      EXPECT_EQ(handler->GetPage(i)->GetContext(), calls[i].answer);
    }
    EXPECT_EQ(handler->GetPage(0)->GetPropertyKind(), true);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(handler->Dispatch(&info, 0), 0);
    EXPECT_EQ(handler->GetPageCount(), 0u);
  }
}

// Without permission the pages are made without it.
TEST_F(PropSheetTest, ThePagesTakeTheSheetsPermission) {
  handlerData_.tabs = std::list<std::string>{"TAB_T092_Sheet"};
  CommonSheetHost host;
  CDocumentPropSheet handler(host.handle(), &CommonSheetHost::Callback, &Params(DM_NOPERMISSION), &handlerData_);
  PROPSHEETUI_INFO info = Info(host, PROPSHEETUI_REASON_INIT);
  handler.Dispatch(&info, 0);
  ASSERT_EQ(handler.GetPageCount(), 1u);
  EXPECT_FALSE(handler.GetPage(0)->GetPropertyKind());
}

// COM is taken at INIT and given back at DESTROY, once each; an INIT whose
// CoInitialize failed gives back nothing (the thread's own initialisation
// stays).
TEST_F(PropSheetTest, ComIsInitialisedFromInitToDestroy) {
  handlerData_.tabs = std::list<std::string>{};
  compat::ComRuntime& com = sys_->com();
  CommonSheetHost host;
  CDevicePropSheet handler(host.handle(), &CommonSheetHost::Callback, &Params(0), &handlerData_);
  PROPSHEETUI_INFO info = Info(host, PROPSHEETUI_REASON_INIT);
  const int before = com.ThreadInitializeCount();
  handler.Dispatch(&info, 0);
  EXPECT_EQ(com.ThreadInitializeCount(), before + 1);
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  handler.Dispatch(&info, 0);
  EXPECT_EQ(com.ThreadInitializeCount(), before);
  // A second DESTROY gives back nothing more.
  handler.Dispatch(&info, 0);
  EXPECT_EQ(com.ThreadInitializeCount(), before);

  ASSERT_EQ(CoInitialize(nullptr), before == 0 ? S_OK : S_FALSE);  // the thread's own
  com.SetInitializeFailure(E_OUTOFMEMORY);
  info.Reason = PROPSHEETUI_REASON_INIT;
  handler.Dispatch(&info, 0);
  com.SetInitializeFailure(std::nullopt);
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  handler.Dispatch(&info, 0);
  EXPECT_EQ(com.ThreadInitializeCount(), before + 1);
  CoUninitialize();
}

// The open printing-preferences sheets of the printer: up at INIT, down at
// DESTROY, never below 0; a value that cannot be read counts as 0. The
// device sheet does not count.
TEST_F(PropSheetTest, TheDocumentSheetCountsTheOpenSheetsOfThePrinter) {
  handlerData_.tabs = std::list<std::string>{};
  CommonSheetHost host;
  CDocumentPropSheet first(host.handle(), &CommonSheetHost::Callback, &Params(), &handlerData_);
  CDocumentPropSheet second(host.handle(), &CommonSheetHost::Callback, &Params(), &handlerData_);
  PROPSHEETUI_INFO init = Info(host, PROPSHEETUI_REASON_INIT);
  PROPSHEETUI_INFO destroy = Info(host, PROPSHEETUI_REASON_DESTROY);
  EXPECT_EQ(OpenSheets(), 0xDEADu);  // no value yet
  first.Dispatch(&init, 0);
  EXPECT_EQ(OpenSheets(), 1u);
  second.Dispatch(&init, 0);
  EXPECT_EQ(OpenSheets(), 2u);
  second.Dispatch(&destroy, 0);
  first.Dispatch(&destroy, 0);
  EXPECT_EQ(OpenSheets(), 0u);
  // A count of 0 stays 0 when a sheet closes.
  first.Dispatch(&init, 0);
  ASSERT_TRUE(Kppf::SetPerPrinterDword(printer_, kPrinterBidiKey, kReferenceCounterValue, 0));
  first.Dispatch(&destroy, 0);
  EXPECT_EQ(OpenSheets(), 0u);
  // A value of another size cannot be read: it counts as 0.
  std::vector<BYTE> odd(8, 0x11);
  ASSERT_TRUE(Kppf::SetPerPrinterBinary(printer_, kPrinterBidiKey, kReferenceCounterValue, odd));
  first.Dispatch(&init, 0);
  EXPECT_EQ(OpenSheets(), 1u);
  // A sheet gone without DESTROY gives its count back.
  {
    CDocumentPropSheet unclosed(host.handle(), &CommonSheetHost::Callback, &Params(), &handlerData_);
    unclosed.Dispatch(&init, 0);
    EXPECT_EQ(OpenSheets(), 2u);
  }
  EXPECT_EQ(OpenSheets(), 1u);
  first.Dispatch(&destroy, 0);
  CDevicePropSheet device(host.handle(), &CommonSheetHost::Callback, &Params(0), &handlerData_);
  device.Dispatch(&init, 0);
  EXPECT_EQ(OpenSheets(), 0u);
  device.Dispatch(&destroy, 0);
}

// What an applied sheet stores, by who opened it: an application's
// document properties get a document-properties file unless they name an
// existing one, printing preferences from the printers folder set
// "PrinterPreference"; every sheet saves its settings for its context.
TEST_F(PropSheetTest, AnAppliedSheetCommitsByItsContext) {
  handlerData_.tabs = std::list<std::string>{};
  const std::u16string tempKey = Kppf::GetDriverRegistryRoot(printer_) + u"\\TempFile";
  const auto recorded = [&] {
    std::vector<std::u16string> names;
    Kppf::CCurrentUserRegAccess(tempKey).EnumValueNames(names);
    return names;
  };
  // A top-level window whose child carries the printing-defaults title, as
  // the system's printer folder shows the sheet.
  const HWND frame = CreateWindowExW(0, compat::testing::kPlainWindowClass, u"frame", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                     300, nullptr, nullptr, nullptr, nullptr);
  const HWND titled = CreateWindowExW(0, compat::testing::kPlainWindowClass, u"KP Sample Printing Defaults",
                                      WS_CHILD, 0, 0, 100, 100, frame, nullptr, nullptr, nullptr);
  const HWND inner = CreateWindowExW(0, compat::testing::kPlainWindowClass, u"page", WS_CHILD, 0, 0, 50, 50, titled,
                                     nullptr, nullptr, nullptr);
  const struct Case {
    const char* what;
    int32_t mode;
    DWORD flags;
    HWND window;  // the page window that classified the sheet, or none
    int32_t context;
    bool preference;
    bool file;
  } cases[] = {
      {"application's document properties", kUiModeDocument, 0, nullptr, 3, false, true},
      {"printing preferences (printers folder)", kUiModeDocument, DM_USER_DEFAULT, nullptr, 2, true, false},
      {"printing preferences (print UI title)", kUiModeDocument, DM_USER_DEFAULT, inner, 1, false, false},
      {"device properties", kUiModeDevice, 0, nullptr, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(handlerData_.SetCurrentOption("PrinterPreference", "False"), S_OK);
    ASSERT_EQ(handlerData_.SetCurrentOptionW("DocPropFileName", u""), S_OK);
    handlerData_.saved.clear();
    const size_t filesBefore = recorded().size();
    CommonSheetHost host;
    CPropSheet handler(host.handle(), &CommonSheetHost::Callback, &Params(c.flags), c.mode, &handlerData_);
    PROPSHEETUI_INFO info = Info(host, PROPSHEETUI_REASON_INIT);
    handler.Dispatch(&info, 0);
    // As the first page does when its window is made.
    if (c.window) handler.GetUIInfo().GetUIContext(c.window);
    EXPECT_EQ(SetResult(handler, info, CPSUI_OK), 0);
    EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(CPSUI_OK));
    EXPECT_EQ(handlerData_.saved, (std::vector<int32_t>{c.context}));
    EXPECT_EQ(Current("PrinterPreference"), c.preference ? "True" : "False");
    std::u16string file;
    ASSERT_EQ(handlerData_.GetCurrentOptionW("DocPropFileName", file), S_OK);
    EXPECT_EQ(!file.empty(), c.file);
    EXPECT_EQ(recorded().size(), filesBefore + (c.file ? 1 : 0));
    if (c.file) {
      // An empty file of the temporary folder, recorded under its path.
      EXPECT_TRUE(std::filesystem::is_regular_file(sys_.Host(file)));
      EXPECT_EQ(std::filesystem::file_size(sys_.Host(file)), 0u);
      const std::u16string name = file.substr(file.find_last_of(u'\\') + 1);
      EXPECT_EQ(name.substr(0, 2), u"kp");
      const auto names = recorded();
      EXPECT_NE(std::find(names.begin(), names.end(), file), names.end());

      // Applied again, the file it names is kept.
      handlerData_.saved.clear();
      EXPECT_EQ(SetResult(handler, info, CPSUI_OK), 0);
      std::u16string again;
      handlerData_.GetCurrentOptionW("DocPropFileName", again);
      EXPECT_EQ(again, file);
      EXPECT_EQ(recorded().size(), filesBefore + 1);
    }
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    handler.Dispatch(&info, 0);
  }
  DestroyWindow(frame);
}

// The security-marking data of the model is saved with the settings, in
// the store of the sheet's context (printing preferences: the user's); a
// cancelled sheet saves none.
TEST_F(PropSheetTest, TheSecurityMarkingDataIsSavedWithTheSettings) {
  handlerData_.tabs = std::list<std::string>{};
  Kppf::CVlkInfo* vlk = manager_->GetVlkInfo();
  ASSERT_NE(vlk, nullptr);
  vlk->SetData({1, 2, 3});
  const auto stored = [&] {
    std::vector<BYTE> bytes;
    Kppf::GetPerPrinterBinary(printer_, Kppf::kVlkStoreName, Kppf::kVlkDataValueName, bytes);
    return bytes;
  };
  for (const bool apply : {false, true}) {
    SCOPED_TRACE(apply ? "OK" : "Cancel");
    CommonSheetHost host;
    CDocumentPropSheet handler(host.handle(), &CommonSheetHost::Callback, &Params(), &handlerData_);
    PROPSHEETUI_INFO info = Info(host, PROPSHEETUI_REASON_INIT);
    handler.Dispatch(&info, 0);
    SetResult(handler, info, apply ? CPSUI_OK : CPSUI_CANCEL);
    EXPECT_EQ(stored(), apply ? std::vector<BYTE>({1, 2, 3}) : std::vector<BYTE>());
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    handler.Dispatch(&info, 0);
  }
}

// A sheet that was not applied stores nothing; its result is kept.
TEST_F(PropSheetTest, ACancelledSheetCommitsNothing) {
  handlerData_.tabs = std::list<std::string>{};
  CommonSheetHost host;
  CDocumentPropSheet handler(host.handle(), &CommonSheetHost::Callback, &Params(0), &handlerData_);
  PROPSHEETUI_INFO info = Info(host, PROPSHEETUI_REASON_INIT);
  handler.Dispatch(&info, 0);
  ASSERT_EQ(handlerData_.SetCurrentOption("OutputMethod", "FaceUp"), S_OK);
  EXPECT_EQ(SetResult(handler, info, CPSUI_CANCEL), 0);
  EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(CPSUI_CANCEL));
  EXPECT_TRUE(handlerData_.saved.empty());
  EXPECT_EQ(Current("OutputBin"), "CenterTray");
  std::u16string file;
  handlerData_.GetCurrentOptionW("DocPropFileName", file);
  EXPECT_TRUE(file.empty());
}

// The applied sheet brings the public DEVMODE's fields in line with the
// plug-in's features (the zoom the application applies is the public
// DM_SCALE); a cancelled one leaves them.
TEST_F(PropSheetTest, AnAppliedSheetBringsThePublicFieldsInLine) {
  handlerData_.tabs = std::list<std::string>{};
  for (const bool apply : {false, true}) {
    SCOPED_TRACE(apply ? "OK" : "Cancel");
    publicDevmode().dmFields = 0;
    CommonSheetHost host;
    CDocumentPropSheet handler(host.handle(), &CommonSheetHost::Callback, &Params(), &handlerData_);
    PROPSHEETUI_INFO info = Info(host, PROPSHEETUI_REASON_INIT);
    handler.Dispatch(&info, 0);
    ASSERT_EQ(handlerData_.SetCurrentOption("ApplyZoomToApplication", "On"), S_OK);
    SetResult(handler, info, apply ? CPSUI_OK : CPSUI_CANCEL);
    EXPECT_EQ((publicDevmode().dmFields & DM_SCALE) != 0, apply);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    handler.Dispatch(&info, 0);
  }
}

// The output bin the settings call for: none to change, one that is set
// before the settings are saved, or several, which stops the commit.
TEST_F(PropSheetTest, TheOutputBinIsSolvedBeforeTheSettingsAreSaved) {
  handlerData_.tabs = std::list<std::string>{};
  CommonSheetHost host;
  {
    // The model's own rule: face-up output goes to the side tray.
    CDevicePropSheet handler(host.handle(), &CommonSheetHost::Callback, &Params(0), &handlerData_);
    PROPSHEETUI_INFO info = Info(host, PROPSHEETUI_REASON_INIT);
    ASSERT_EQ(handlerData_.SetCurrentOption("OutputMethod", "FaceUp"), S_OK);
    EXPECT_EQ(SetResult(handler, info, CPSUI_OK), 0);
    EXPECT_EQ(Current("OutputBin"), "SideTray");
    EXPECT_EQ(handlerData_.saved.size(), 1u);
  }
  const struct Case {
    const char* what;
    std::vector<testing::Setting> bins;
    LONG_PTR answer;
    std::string bin;
    size_t saved;
  } cases[] = {
      {"none", {}, 0, "CenterTray", 1},
      {"one", {{"OutputBin", "SideTray"}}, 0, "SideTray", 1},
      {"several", {{"OutputBin", "SideTray"}, {"Finisher", "None"}}, E_FAIL, "CenterTray", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(handlerData_.SetCurrentOption("OutputBin", "CenterTray"), S_OK);
    handlerData_.saved.clear();
    ScriptedBins<CDocumentPropSheet> handler(host.handle(), &CommonSheetHost::Callback, &Params(), &handlerData_);
    handler.bins = c.bins;
    PROPSHEETUI_INFO info = Info(host, PROPSHEETUI_REASON_INIT);
    EXPECT_EQ(SetResult(handler, info, CPSUI_OK), c.answer);
    EXPECT_EQ(Current("OutputBin"), c.bin);
    EXPECT_EQ(handlerData_.saved.size(), c.saved);
    EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(CPSUI_OK));
  }
}

// A printer setting changed in the printer-properties sheet reaches the
// printer data when the sheet is applied, and not when it is cancelled.
TEST_F(PropSheetTest, ThePrinterDataKeepsWhatTheAppliedSheetChanged) {
  handlerData_.tabs = std::list<std::string>{"TAB_T093_Device"};
  const auto stored = [&] {
    std::u16string text;
    return Kppf::GetPrinterDataString(printer_, u"DriverSettings", u"PDLKind", text) ? text : u"<none>";
  };
  const std::u16string before = stored();
  for (const bool apply : {false, true}) {
    SCOPED_TRACE(apply ? "OK" : "Cancel");
    ASSERT_EQ(handlerData_.SetCurrentOption("PDLKind", "PCL"), S_OK);
    CommonSheetHost host;
    CDevicePropSheet handler(host.handle(), &CommonSheetHost::Callback, &Params(0), &handlerData_);
    PROPSHEETUI_INFO info = Info(host, PROPSHEETUI_REASON_INIT);
    handler.Dispatch(&info, 0);
    // The change a control of the page makes as the user chooses.
    ModalScript step = ModalScript::Sheet();
    step.Do("choose QWL", [&](HWND) { ASSERT_EQ(handlerData_.SetCurrentOption("PDLKind", "QWL"), S_OK); });
    if (apply) {
      step.PressOK();
    } else {
      step.PressCancel();
    }
    sys_->uiScript().QueueAnswer(step);
    const LONG_PTR result = host.Run(u"KP Sample Properties", OwnerWindow());
    EXPECT_EQ(result, apply ? CPSUI_OK : CPSUI_CANCEL);
    SetResult(handler, info, result);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    handler.Dispatch(&info, 0);
    EXPECT_EQ(stored(), apply ? u"QWL" : before);
  }
}

// Closing the sheet deletes every page, control and window it made, and
// the sheet tells the debugger the living controls before its pages are
// made and after they are deleted: the same counts.
TEST_F(PropSheetTest, DestroyDeletesEveryPageControlAndWindow) {
  OwnerWindow();
  const size_t windows = compat::testing::LiveWindows();
  const long controls = CCtrlBase::LiveControlCount();
  const size_t debugBefore = sys_->debugOutput().Texts().size();
  CommonSheetHost host;
  CDocumentPropSheet handler(host.handle(), &CommonSheetHost::Callback, &Params(), &handlerData_);
  PROPSHEETUI_INFO info = Info(host, PROPSHEETUI_REASON_INIT);
  handler.Dispatch(&info, 0);
  ASSERT_GE(handler.GetPageCount(), 2u);
  size_t windowsShown = 0;
  long controlsShown = 0;
  sys_->uiScript().QueueAnswer(ModalScript::Sheet()
                                   .SwitchPage(1)
                                   .Do("count",
                                       [&](HWND) {
                                         windowsShown = compat::testing::LiveWindows();
                                         controlsShown = CCtrlBase::LiveControlCount();
                                       })
                                   .PressOK());
  EXPECT_EQ(host.Run(u"KP Sample Printing Preferences", OwnerWindow()), CPSUI_OK);
  EXPECT_GT(windowsShown, windows);
  EXPECT_GT(controlsShown, controls);
  SetResult(handler, info, CPSUI_OK);
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  handler.Dispatch(&info, 0);
  EXPECT_EQ(compat::testing::LiveWindows(), windows);
  EXPECT_EQ(CCtrlBase::LiveControlCount(), controls);
  std::vector<std::u16string> objects;
  const std::vector<std::u16string>& texts = sys_->debugOutput().Texts();
  for (size_t i = debugBefore; i < texts.size(); ++i) {
    if (texts[i].starts_with(kSheetObjectsTrace)) objects.push_back(texts[i]);
  }
  const std::u16string counts = Kppf::Utf8ToWide(std::to_string(controls)) + u" controls, " +
                                Kppf::Utf8ToWide(std::to_string(COwnedCstHandler::LiveCount())) +
                                u" per-control constraint handlers\n";
  EXPECT_EQ(objects, (std::vector<std::u16string>{std::u16string(kSheetObjectsTrace) + u"INIT: " + counts,
                                                  std::u16string(kSheetObjectsTrace) + u"DESTROY: " + counts}));
}

// Through the plug-in object: one handler serves both kinds of call, and a
// second sheet runs INIT again in its own common sheet.
class SheetHandlerOemUiTest : public testing::OemUiTest {};

TEST_F(SheetHandlerOemUiTest, OneHandlerServesEverySheetOfThePluginObject) {
  InstallSample();
  IOemUI* plugin = Published(false);
  std::vector<BYTE> devmode = DefaultDevmode(false);
  OEMUIPSPARAM params{};
  params.cbSize = sizeof params;
  params.hPrinter = printer_;
  params.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode.data());
  params.pOEMDM = devmode.data() + SectionOffset(false);
  params.dwFlags = DM_USER_DEFAULT;

  CommonSheetHost first;
  PROPSHEETUI_INFO info = first.Info(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&params));
  EXPECT_EQ(plugin->DocumentPropertySheets(&info, 0), S_OK);
  CPropSheet* handler = plugin->sheetHandler();
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->GetUIMode(), kUiModeDocument);
  const size_t pages = first.PageCount();
  // The sample's printing-preferences tabs: Basic, Layout, Graphics,
  // Watermark, Special Pages, Color and Advanced.
  constexpr size_t kSampleDocumentTabs = 11;
  EXPECT_EQ(pages, kSampleDocumentTabs);
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  EXPECT_EQ(plugin->DevicePropertySheets(&info, reinterpret_cast<LPARAM>(&header)), S_OK);
  EXPECT_EQ(std::u16string(header.pTitle), u"OEM UI Page");
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  EXPECT_EQ(plugin->DevicePropertySheets(&info, 0), S_OK);
  EXPECT_EQ(plugin->sheetHandler(), handler);

  OEMUIPSPARAM again = params;
  CommonSheetHost second;
  info = second.Info(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&again));
  EXPECT_EQ(plugin->DocumentPropertySheets(&info, 0), S_OK);
  EXPECT_EQ(plugin->sheetHandler(), handler);
  EXPECT_EQ(second.PageCount(), pages);
  EXPECT_EQ(first.PageCount(), pages);
  EXPECT_EQ(handler->GetParams(), &again);
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  EXPECT_EQ(plugin->DocumentPropertySheets(&info, 0), S_OK);
}

// A paper size chosen in the printing-preferences sheet is in the public
// DEVMODE afterwards.
TEST_F(SheetHandlerOemUiTest, ThePaperChosenInTheSheetReachesThePublicDevmode) {
  InstallSample();
  // The core driver knows the paper codes of the system's forms and works
  // on the sheet's DEVMODE.
  Uni().SetForms(kphost::ReadForms(printer_));
  IOemUI* plugin = Published(false);
  std::vector<BYTE> devmode = DefaultDevmode(false);
  auto* publicPart = reinterpret_cast<DEVMODEW*>(devmode.data());
  ASSERT_EQ(publicPart->dmPaperSize, DMPAPER_A4);
  Uni().BindCurrentDevmode(publicPart, static_cast<DWORD>(devmode.size()));
  OEMUIPSPARAM params{};
  params.cbSize = sizeof params;
  params.hPrinter = printer_;
  params.pPublicDM = publicPart;
  params.pOEMDM = devmode.data() + SectionOffset(false);
  params.dwFlags = DM_USER_DEFAULT;
  CommonSheetHost host;
  PROPSHEETUI_INFO info = host.Info(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&params));
  ASSERT_EQ(plugin->DocumentPropertySheets(&info, 0), S_OK);
  // The change the paper control makes as the user chooses.
  sys_->uiScript().QueueAnswer(
      ModalScript::Sheet()
          .Do("choose A3", [&](HWND) { ASSERT_EQ(plugin->dataManager().SetCurrentOption("PaperSize", "A3"), S_OK); })
          .PressOK());
  const LONG_PTR result = host.Run(u"KP Sample Printing Preferences");
  EXPECT_EQ(result, CPSUI_OK);
  info.Reason = PROPSHEETUI_REASON_SET_RESULT;
  SETRESULT_INFO set{};
  set.cbSize = sizeof set;
  set.Result = result;
  EXPECT_EQ(plugin->DocumentPropertySheets(&info, reinterpret_cast<LPARAM>(&set)), S_OK);
  EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(CPSUI_OK));
  EXPECT_EQ(publicPart->dmPaperSize, DMPAPER_A3);
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  EXPECT_EQ(plugin->DocumentPropertySheets(&info, 0), S_OK);
  EXPECT_TRUE(sys_->uiScript().TakeFailures().empty());
  Uni().BindCurrentDevmode(nullptr, 0);
}

}  // namespace
}  // namespace sheetui
