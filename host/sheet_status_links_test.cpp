// kphost sheet through the Paper/Output tab's status and web links (the
// status tool the button and the printer-link picture start, the picture
// following the registry value the tool writes as the clock moves on, the
// web address the web-site picture opens) and the About dialog its About
// button opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sheet_command_fixture.h"

namespace {

// The Paper/Output tab's place among the pages of the sample's
// printing-preferences sheet.
constexpr char kPaperOutputPage[] = "8";

// What the status tool's start and the web-site picture print.
const std::string kToolStart =
    "shell execute: verb \"\", file \"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KPSTATUS.EXE\", parameters "
    "\"\"KP Sample\" -u\", show 5";
const std::string kWebSite =
    "shell execute: verb \"open\", file \"https://www.kp-sample.example/support/\", parameters \"\", show 5";

class SheetStatusLinksTest : public kphost::testing::SheetCommandTest {
 protected:
  // What was printed from the action line `action` up to the next action.
  static std::string After(const std::string& out, const std::string& action) {
    const size_t at = out.find("\n> " + action + "\n");
    if (at == std::string::npos) return {};
    const size_t end = out.find("\n> ", at + 1);
    return out.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
  }
  static bool Has(const std::string& text, const std::string& line) {
    return text.find("\n" + line + "\n") != std::string::npos;
  }
};

// The button starts the status tool with the printer's name and " -u". The
// picture stays hidden until a tick of its 5-second timer reads "BidiLink"
// 1 (written before the tick, the value shows nothing yet), then shows and
// takes clicks, which start the tool too; a 2 read at the next tick hides
// it, and so does a deleted value. The web-site picture has its bitmap's
// size and opens string 8311.
TEST_F(SheetStatusLinksTest, TheButtonStartsTheToolAndThePictureFollowsTheLink) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", kPaperOutputPage, "--click", "BTN_T003_InvokeEWS", "--bidi-link", "1", "--wait", "5000",
                 "--click", "BMP_T003_BidiLink", "--bidi-link", "2", "--wait", "5000", "--bidi-link", "1", "--wait",
                 "5000", "--bidi-link", "none", "--wait", "5000", "--click", "BMP_T003_Corporation"},
                out, err),
            0)
      << out << err;
  const std::string hidden = "    Static #3841 \"\" disabled hidden";
  const std::string hiddenAfterDrawing =
      "    Static #3841 \"\" disabled hidden tip: \"Printer Link\" picture 38450 drawn 16x16";
  const std::string shown = "    Static #3841 \"\" enabled visible tip: \"Printer Link\" picture 38450 drawn 16x16";
  const std::string corporation = "    Static #3842 \"\" enabled visible tip: \"Web Site\" picture 38451 drawn 40x20";

  const std::string page = After(out, std::string("--page ") + kPaperOutputPage);
  EXPECT_TRUE(Has(page, "    Button #3840 \"Printer Status\" enabled visible tip: \"Printer Status\"")) << page;
  EXPECT_TRUE(Has(page, hidden)) << page;
  EXPECT_TRUE(Has(page, corporation)) << page;
  EXPECT_EQ(page.find("shell execute:"), std::string::npos) << page;

  const std::string button = After(out, "--click BTN_T003_InvokeEWS");
  EXPECT_TRUE(Has(button, kToolStart)) << button;
  EXPECT_TRUE(Has(button, hidden)) << button;

  const std::vector<std::string> actions = {"--bidi-link 1", "--wait 5000", "--click BMP_T003_BidiLink",
                                            "--bidi-link 2", "--wait 5000", "--bidi-link 1",
                                            "--wait 5000", "--bidi-link none", "--wait 5000"};
  // The picture's line after each of `actions`, in order.
  const std::vector<std::string> pictures = {hidden, shown, shown, shown, hiddenAfterDrawing, hiddenAfterDrawing,
                                             shown, shown, hiddenAfterDrawing};
  size_t from = out.find("\n> --click BTN_T003_InvokeEWS\n");
  ASSERT_NE(from, std::string::npos) << out;
  for (size_t i = 0; i < actions.size(); ++i) {
    SCOPED_TRACE(actions[i] + " (action " + std::to_string(i + 1) + ")");
    const size_t at = out.find("\n> " + actions[i] + "\n", from);
    ASSERT_NE(at, std::string::npos) << out;
    const size_t end = out.find("\n> ", at + 1);
    const std::string after = out.substr(at + 1, end - at);
    EXPECT_TRUE(Has(after, pictures[i])) << after;
    from = at + 1;
  }
  // The value goes under the printer's own key, as the tool writes it.
  for (const auto& [action, said] : {std::pair<std::string, std::string>{"--bidi-link 2", " BidiLink = 2 (REG_DWORD)"},
                                     {"--bidi-link none", " BidiLink deleted"}}) {
    const std::string after = After(out, action);
    const size_t line = after.find("\nregistry: HKCU\\Software\\");
    ASSERT_NE(line, std::string::npos) << after;
    const std::string text = after.substr(line + 1, after.find('\n', line + 1) - line - 1);
    EXPECT_NE(text.find(" Driver:"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - said.size() - 13), "\\Printer Bidi" + said) << text;
  }
  EXPECT_TRUE(Has(After(out, "--click BMP_T003_BidiLink"), kToolStart)) << out;
  const std::string web = After(out, "--click BMP_T003_Corporation");
  EXPECT_TRUE(Has(web, kWebSite)) << web;
  EXPECT_EQ(web.find("KPSTATUS.EXE"), std::string::npos) << web;
}

// The Job tab has the printer-status button too: it starts the tool the
// same way, and the page alone starts nothing.
TEST_F(SheetStatusLinksTest, TheJobTabsButtonStartsTheTool) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", "9", "--click", "BTN_T013_InvokeEWS"}, out, err), 0) << out << err;
  const std::string page = After(out, "--page 9");
  EXPECT_TRUE(Has(page, "    Button #4010 \"Printer Status\" enabled visible tip: \"Printer Status\"")) << page;
  EXPECT_EQ(page.find("shell execute:"), std::string::npos) << page;
  const std::string button = After(out, "--click BTN_T013_InvokeEWS");
  EXPECT_TRUE(Has(button, kToolStart)) << button;
}

// --wait takes milliseconds from 1 and --bidi-link a number or none.
TEST_F(SheetStatusLinksTest, TheClockAndLinkStepsAreCheckedFirst) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--wait"}, "--wait needs a value (MS)"},
      {{"--wait", "0"}, "--wait takes milliseconds from 1, not '0'"},
      {{"--wait", "5s"}, "--wait takes milliseconds from 1, not '5s'"},
      {{"--wait", "99999999999"}, "--wait takes milliseconds from 1, not '99999999999'"},
      {{"--bidi-link"}, "--bidi-link needs a value (N or none)"},
      {{"--bidi-link", "-1"}, "--bidi-link takes a number or none, not '-1'"},
      {{"--bidi-link", "on"}, "--bidi-link takes a number or none, not 'on'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string out, err;
    EXPECT_EQ(Run(c.args, out, err), 2);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

// The About dialog's four texts: the model name, the version (8307, then
// 8303 filled with the plug-in's product version, the language id and the
// sheet's context, then 8305), the comment (empty: the sample has no
// product id) and the legal notice: under Unidrv after two empty lines,
// under PostScript followed by the core configuration module's version and
// notice. Its button opens the web address as the tab's picture does.
TEST_F(SheetStatusLinksTest, TheAboutDialogShowsItsTexts) {
  const std::string own = "Copyright (C) 2026 KP Sample Systems. All rights reserved.";
  struct Case {
    std::vector<std::string> core;
    std::string legal;
  };
  const Case cases[] = {
      {{}, "\\n\\n" + own},
      {{"--core", "ps"},
       own + "\\nCore driver version 10.0.0.1\\nStand-in core driver of the kpdriver host; no rights reserved."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.core.empty() ? "Unidrv" : "PostScript");
    std::vector<std::string> args = c.core;
    for (const char* arg : {"--page", kPaperOutputPage, "--click", "BTN_T003_About", "--click",
                            "BTN_D029_ExecuteWebSite", "--ok"})
      args.push_back(arg);
    std::string out, err;
    ASSERT_EQ(Run(args, out, err), 0) << out << err;
    const std::string dialog = After(out, "--click BTN_T003_About");
    ExpectInOrder(dialog, {"dialog \"About\"", "    Static #3844 \"\" enabled visible picture 38452 drawn 120x40",
                           "    Static #3802 \"KP Sample 3000\" enabled visible",
                           "    Static #3807 \"\" enabled visible",
                           "    Static #3846 \"KP Sample Printer Driver\\nVersion 3.1.0.25 (language 1033, context 2) "
                           "User Interface\" enabled visible",
                           "    Static #3805 \"" + c.legal + "\" enabled visible"});
    EXPECT_EQ(dialog.find("shell execute:"), std::string::npos) << dialog;
    EXPECT_TRUE(Has(After(out, "--click BTN_D029_ExecuteWebSite"), kWebSite)) << out;
  }
}

}  // namespace
