// The colour profile page over the sample: the stored paths tested when
// the page becomes active and when the profiles come into use, the browse
// buttons' dialog and its loop, and the profile lists with the chosen
// file's name.
#include "ui/paper/profile_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compat/testing/file_dialog.h"
#include "framework/constraints/cst_handler.h"
#include "ui/paper/icc_profile_check.h"
#include "ui/testing/profile_page_fixture.h"

namespace sheetui {
namespace {

using compat::testing::CancelFileDialog;
using compat::testing::ChooseFile;
using testing::kInputImageBrowse;
using testing::kInputImageCombo;
using testing::kMonitorBrowse;
using testing::kMonitorCombo;
using testing::kProfileChoiceFiles;

class ProfilePageTest : public testing::ProfilePageTest {
 protected:
  // What the profiles' two slots hold after a step.
  struct Slot {
    std::string option;
    std::u16string path;
    bool operator==(const Slot&) const = default;
  };
  Slot Monitor() { return {Current("ProfileMonitor"), Path("MonitorICCSetting")}; }
  Slot InputImage() { return {Current("ProfileInputImage"), Path("InputImageICCSetting")}; }

  std::u16string Valid() { return WriteProfile(u"Valid.icc", testing::MakeIccProfile()); }
  std::u16string Short() { return WriteProfile(u"Short.icc", testing::MakeIccProfile().substr(0, 131)); }
  std::u16string Printer() { return WriteProfile(u"Printer.icc", testing::MakeIccProfile(cmsSigOutputClass)); }
  std::u16string Missing() { return ColorFolder() + u"\\Missing.icc"; }
};

// On activation, while profile files are in use, each stored path whose
// profile uses its file is tested: one that fails is cleared, its profile
// falls back (the monitor to "None", the input image to "Monitor") and its
// error names the file. Paths of profiles that do not use them, and any
// path while the files are off, are left alone.
TEST_F(ProfilePageTest, ActivationRetestsTheStoredPaths) {
  enum Kind { kValid, kShort, kPrinter, kMissing };
  struct Case {
    const char* name;
    const char* use;
    const char* monitorOption;
    Kind monitorFile;
    const char* inputOption;
    Kind inputFile;
    bool monitorDropped;
    bool inputDropped;
    std::vector<std::u16string> boxes;  // caption|text of each error
  } cases[] = {
      {"missing monitor file", "ICCFile", "FileName", kMissing, "FileName", kValid, true, false,
       {u"Color Profile|The color profile Missing.icc cannot be opened."}},
      {"short input-image file", "ICCFile", "FileName", kValid, "FileName", kShort, false, true,
       {u"Cannot Use File|The file Short.icc cannot be used."}},
      {"both refused, monitor first", "ICCFile", "FileName", kPrinter, "FileName", kMissing, true, true,
       {u"Cannot Use File|The file Printer.icc cannot be used.",
        u"Color Profile|The color profile Missing.icc cannot be opened."}},
      {"both valid", "ICCFile", "FileName", kValid, "FileName", kValid, false, false, {}},
      {"files off", "Driver", "FileName", kMissing, "FileName", kShort, false, false, {}},
      {"profiles not using their files", "ICCFile", "sRGB", kMissing, "sRGB", kPrinter, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pathOf = [this](Kind kind) {
      switch (kind) {
        case kValid: return Valid();
        case kShort: return Short();
        case kPrinter: return Printer();
        case kMissing: break;
      }
      return Missing();
    };
    const std::u16string monitorPath = pathOf(c.monitorFile);
    const std::u16string inputPath = pathOf(c.inputFile);
    Set("ProFileSettings", c.use);
    Set("ProfileMonitor", c.monitorOption);
    SetPath("MonitorICCSetting", monitorPath);
    Set("ProfileInputImage", c.inputOption);
    SetPath("InputImageICCSetting", inputPath);
    sys_->messageBoxes().Clear();
    for (size_t i = 0; i < c.boxes.size(); ++i) sys_->messageBoxes().QueueReply(IDOK);
    ASSERT_NO_FATAL_FAILURE(OpenProfilePage());
    Activate();

    EXPECT_EQ(Monitor(), (c.monitorDropped ? Slot{"None", u""} : Slot{c.monitorOption, monitorPath}));
    EXPECT_EQ(InputImage(), (c.inputDropped ? Slot{"Monitor", u""} : Slot{c.inputOption, inputPath}));
    std::vector<std::u16string> shown;
    for (const compat::MessageBoxRecord& box : Boxes()) {
      shown.push_back(box.caption + u"|" + box.text);
      EXPECT_EQ(box.owner, window_);
      EXPECT_EQ(box.type & (MB_ICONWARNING | MB_OKCANCEL), static_cast<UINT>(MB_ICONWARNING | MB_OK));
    }
    EXPECT_EQ(shown, c.boxes);
    DestroyWindow(window_);
    window_ = nullptr;
    page_.reset();
  }
}

// Browse offers the two profile types from the system's colour folder
// under the title of "ProFileBrowseTitle"; a file that is no usable
// profile shows its error and the dialog again; the valid file then chosen
// becomes the monitor's profile, whose list shows the file's name.
TEST_F(ProfilePageTest, BrowseReopensAfterAnInvalidFileAndKeepsTheValidOne) {
  const std::u16string printer = Printer();
  const std::u16string valid = Valid();
  Set("ProFileSettings", "ICCFile");
  ASSERT_NO_FATAL_FAILURE(OpenProfilePage());
  Activate();
  EXPECT_EQ(ItemText(kMonitorBrowse), u"&Browse...");

  sys_->uiScript().QueueAnswer(ChooseFile(printer));
  sys_->uiScript().QueueAnswer(ChooseFile(valid));
  sys_->messageBoxes().QueueReply(IDOK);
  ASSERT_TRUE(compat::testing::user::Click(Item(kMonitorBrowse)));
  Pump();

  const std::vector<compat::FileDialogCall> calls = sys_->fileDialogs().Calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const compat::FileDialogCall& call : calls) {
    EXPECT_EQ(call.title, u"Choose a Color Profile");
    EXPECT_EQ(call.folder, sys_->systemDirectory() + u"\\Spool\\Drivers\\Color");
    ASSERT_EQ(call.filters.size(), 2u);
    EXPECT_EQ(call.filters[0].description, u"ICC profiles (*.icc)");
    EXPECT_EQ(call.filters[0].pattern, u"*.icc");
    EXPECT_EQ(call.filters[1].description, u"ICM profiles (*.icm)");
    EXPECT_EQ(call.filters[1].pattern, u"*.icm");
  }
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"The file Printer.icc cannot be used.");
  EXPECT_EQ(Monitor(), (Slot{"FileName", valid}));
  EXPECT_EQ(InputImage(), (Slot{"Monitor", u""}));

  EXPECT_EQ(ComboRows(kMonitorCombo), (std::vector<std::u16string>{u"None", u"sRGB", u"Valid.icc"}));
  EXPECT_EQ(ComboSelection(kMonitorCombo), 2);
  auto* combo = Control<CComboBox_ProFile>("CMB_C002_PRO_MONITOR");
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetCurrentOptionText(), u"Valid.icc");
  // The input image's list has no file to show.
  EXPECT_EQ(ComboRows(kInputImageCombo), (std::vector<std::u16string>{u"Same as Monitor", u"sRGB"}));
}

// A cancelled dialog changes nothing; so does a cancel after an invalid
// file, whose path is not kept.
TEST_F(ProfilePageTest, ACancelledBrowseChangesNothing) {
  const std::u16string valid = Valid();
  const std::u16string shortFile = Short();
  Set("ProFileSettings", "ICCFile");
  Set("ProfileInputImage", "FileName");
  SetPath("InputImageICCSetting", valid);
  ASSERT_NO_FATAL_FAILURE(OpenProfilePage());
  Activate();

  sys_->uiScript().QueueAnswer(CancelFileDialog());
  ASSERT_TRUE(compat::testing::user::Click(Item(kInputImageBrowse)));
  Pump();
  EXPECT_EQ(InputImage(), (Slot{"FileName", valid}));

  sys_->uiScript().QueueAnswer(ChooseFile(shortFile));
  sys_->uiScript().QueueAnswer(CancelFileDialog());
  sys_->messageBoxes().QueueReply(IDOK);
  ASSERT_TRUE(compat::testing::user::Click(Item(kInputImageBrowse)));
  Pump();
  EXPECT_EQ(sys_->fileDialogs().Calls().size(), 3u);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"The file Short.icc cannot be used.");
  EXPECT_EQ(InputImage(), (Slot{"FileName", valid}));
  EXPECT_EQ(Monitor(), (Slot{"None", u""}));
  EXPECT_EQ(ComboRows(kInputImageCombo), (std::vector<std::u16string>{u"Same as Monitor", u"sRGB", u"Valid.icc"}));
}

// Switching the profile files on tests both stored paths in use: the
// failing one is cleared, its error shown by the page, and its profile goes
// back to its default; a valid one stays.
TEST_F(ProfilePageTest, SwitchingProfileFilesOnTestsTheStoredPaths) {
  const std::u16string valid = Valid();
  Set("ProfileMonitor", "FileName");
  SetPath("MonitorICCSetting", Missing());
  Set("ProfileInputImage", "FileName");
  SetPath("InputImageICCSetting", valid);
  ASSERT_NO_FATAL_FAILURE(OpenProfilePage());
  Activate();
  EXPECT_TRUE(Boxes().empty());

  sys_->messageBoxes().QueueReply(IDOK);
  ASSERT_TRUE(compat::testing::user::Click(Item(kProfileChoiceFiles)));
  Pump();
  EXPECT_EQ(Current("ProFileSettings"), "ICCFile");
  EXPECT_EQ(Monitor(), (Slot{"None", u""}));
  EXPECT_EQ(InputImage(), (Slot{"FileName", valid}));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"The color profile Missing.icc cannot be opened.");
  EXPECT_EQ(Boxes()[0].owner, window_);
}

// The rules of the two controls, asked directly: only the change that
// brings a path into use tests it; a failing path makes the change silent
// and its solution is the profile's default, the path cleared.
TEST_F(ProfilePageTest, TheRulesTestOnlyThePathsTheChangeBringsIntoUse) {
  SetPath("MonitorICCSetting", Printer());
  SetPath("InputImageICCSetting", Missing());
  struct Case {
    const char* name;
    bool usingFiles;  // both profiles' options are "FileName" before the change
    bool radio;
    const char* feature;
    const char* option;
    bool silent;
    std::vector<Kppf::CstSolution> added;  // beyond the main handler's
  } cases[] = {
      {"files on", true, true, "ProFileSettings", "ICCFile", true,
       {{"ProfileMonitor", "None"}, {"ProfileInputImage", "Monitor"}}},
      {"files on, profiles not using them", false, true, "ProFileSettings", "ICCFile", false, {}},
      {"files off", true, true, "ProFileSettings", "Driver", false, {}},
      {"radio, monitor file", true, true, "ProfileMonitor", "FileName", false, {}},
      {"combo, monitor file", false, false, "ProfileMonitor", "FileName", true, {{"ProfileMonitor", "None"}}},
      {"combo, input file", false, false, "ProfileInputImage", "FileName", true, {{"ProfileInputImage", "Monitor"}}},
      {"combo, other option", true, false, "ProfileMonitor", "sRGB", false, {}},
  };
  const std::u16string printer = Path("MonitorICCSetting");
  const std::u16string missing = Path("InputImageICCSetting");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPath("MonitorICCSetting", printer);
    SetPath("InputImageICCSetting", missing);
    Set("ProfileMonitor", c.usingFiles ? "FileName" : "sRGB");
    Set("ProfileInputImage", c.usingFiles ? "FileName" : "sRGB");
    sys_->messageBoxes().Clear();
    for (size_t i = 0; i < c.added.size(); ++i) sys_->messageBoxes().QueueReply(IDOK);
    std::unique_ptr<CCstHandler_ProFile> handler;
    if (c.radio) {
      handler = std::make_unique<CCstHandler_ProFile_RadioButtons>(pageData_.GetConstraintSide(), &pageData_, nullptr);
    } else {
      handler = std::make_unique<CCstHandler_ProFile_ComboBox>(pageData_.GetConstraintSide(), &pageData_, nullptr);
    }
    Kppf::CWhyCstInfo plain;
    ASSERT_TRUE(pageData_.GetConstraintSide()->ApplyRulesAndClear(nullptr, 0, c.feature, c.option, plain));
    Kppf::CWhyCstInfo why;
    ASSERT_TRUE(handler->ApplyRulesAndClear(nullptr, 0, c.feature, c.option, why));
    EXPECT_EQ(why.GetKind(), c.silent ? Kppf::kCstSilentChange : plain.GetKind());

    Kppf::CFinalSolutionsInfo main;
    ASSERT_TRUE(pageData_.GetConstraintSide()->Solve(nullptr, 0, c.feature, c.option, main));
    Kppf::CFinalSolutionsInfo solutions;
    ASSERT_TRUE(handler->Solve(nullptr, 0, c.feature, c.option, solutions));
    // The fallbacks replace the main solve's answer for their features.
    Kppf::CFinalSolutionsInfo expected = main;
    for (const Kppf::CstSolution& fallback : c.added) expected.SetSolution(fallback.feature, fallback.option);
    EXPECT_EQ(solutions.GetSolutions(), expected.GetSolutions());
    for (const Kppf::CstSolution& fallback : c.added)
      EXPECT_TRUE(solutions.Contains(fallback.feature, fallback.option)) << fallback.feature;
    EXPECT_EQ(Boxes().size(), c.added.size());
    const bool monitorTested = c.silent && std::string(c.feature) != "ProfileInputImage";
    const bool inputTested = c.silent && std::string(c.feature) != "ProfileMonitor";
    EXPECT_EQ(Path("MonitorICCSetting"), monitorTested ? u"" : printer);
    EXPECT_EQ(Path("InputImageICCSetting"), inputTested ? u"" : missing);
  }
}

// The file's row of a profile list chooses "FileName" again, which tests
// the path: while the file is there it is kept; once it is gone the choice
// shows the error, the path is cleared and the profile keeps its default.
TEST_F(ProfilePageTest, ChoosingTheFilesRowTestsThePathAgain) {
  const std::u16string valid = Valid();
  Set("ProFileSettings", "ICCFile");
  Set("ProfileMonitor", "FileName");
  SetPath("MonitorICCSetting", valid);
  ASSERT_NO_FATAL_FAILURE(OpenProfilePage());
  Activate();
  ASSERT_EQ(ComboRows(kMonitorCombo), (std::vector<std::u16string>{u"None", u"sRGB", u"Valid.icc"}));

  ASSERT_TRUE(compat::testing::user::Select(Item(kMonitorCombo), 1));
  Pump();
  EXPECT_EQ(Monitor(), (Slot{"sRGB", valid}));
  ASSERT_TRUE(compat::testing::user::Select(Item(kMonitorCombo), 2));
  Pump();
  EXPECT_EQ(Monitor(), (Slot{"FileName", valid}));
  EXPECT_EQ(ComboSelection(kMonitorCombo), 2);
  EXPECT_TRUE(Boxes().empty());

  ASSERT_TRUE(compat::testing::user::Select(Item(kMonitorCombo), 0));
  Pump();
  ASSERT_TRUE(DeleteFileW(valid.c_str()));
  sys_->messageBoxes().QueueReply(IDOK);
  ASSERT_TRUE(compat::testing::user::Select(Item(kMonitorCombo), 2));
  Pump();
  EXPECT_EQ(Monitor(), (Slot{"None", u""}));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"The color profile Valid.icc cannot be opened.");
  EXPECT_EQ(ComboRows(kMonitorCombo), (std::vector<std::u16string>{u"None", u"sRGB"}));
  EXPECT_EQ(ComboSelection(kMonitorCombo), 0);
}

}  // namespace
}  // namespace sheetui
