// kphost sheet on the watermark tab's list and its New, Edit, Delete and
// Defaults buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sheet_command_fixture.h"

namespace {

// The watermark tab's place among the pages of the sample's
// printing-preferences sheet.
constexpr char kWatermarkPage[] = "4";

class SheetWatermarkButtonsTest : public kphost::testing::SheetCommandTest {
 protected:
  // What was printed from the action line `action` up to the next action
  // (the first such line at or after `from`).
  static std::string After(const std::string& out, const std::string& action, size_t from = 0) {
    const size_t at = out.find("\n> " + action + "\n", from);
    if (at == std::string::npos) return {};
    const size_t end = out.find("\n> ", at + 1);
    return out.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
  }
  static std::string Delete(bool enabled, bool focused) {
    return std::string("    Button #2405 \"&Delete\" ") + (enabled ? "enabled" : "disabled") + " visible " +
           (focused ? "focused " : "") + "tip: \"Delete\"";
  }
  // The list's line: its entries after no watermark, `selected` starred
  // (0: no watermark).
  static std::string List(const std::vector<std::string>& names, size_t selected, bool focused) {
    std::string line = std::string("    ListBox #2402 \"\" enabled visible ") + (focused ? "focused " : "") + "items: ";
    for (size_t k = 0; k <= names.size(); ++k) {
      if (k) line += ", ";
      line += (k == selected ? "*\"" : "\"") + (k ? names[k - 1] : std::string("None")) + "\"";
    }
    return line + " tip: \"Watermark:\"";
  }
};

// New opens the editor for a new watermark, which OK stores; Edit opens it
// on that watermark; Delete asks, keeps the watermark on Cancel and deletes
// it on OK, after which the user's store holds none and the list, which
// takes the focus, shows no watermark.
TEST_F(SheetWatermarkButtonsTest, TheButtonsCreateEditAndDeleteAUserWatermark) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", kWatermarkPage, "--click", "BTN_T014_NewWatermark", "--set", "EDT_D026_wmName=Mine", "--ok",
                 "--click", "BTN_T014_EditWatermark", "--cancel", "--click", "BTN_T014_DeleteWatermark", "--answer",
                 "cancel", "--click", "BTN_T014_DeleteWatermark", "--answer", "ok", "--watermarks"},
                out, err),
            0)
      << out << err;
  ExpectInOrder(After(out, std::string("--page ") + kWatermarkPage),
                {"    Button #2404 \"&Edit...\" enabled visible tip: \"Edit...\"", Delete(true, false),
                 "    Button #2406 \"De&faults\" enabled visible tip: \"Defaults\""});
  ExpectInOrder(out, {"> --click BTN_T014_NewWatermark",
                      "watermark editor: a new watermark, name \"New Watermark\" (opened as \"\"), kind Text, "
                      "text \"Watermark\"; IsOpenWatermarkDialog True",
                      "> --ok", "watermark editor: stored \"Mine\" (Text) as a user watermark; the list holds 3 of 7",
                      List({"Draft", "Confidential", "Mine"}, 3, false), Delete(true, false)});
  ExpectInOrder(After(out, "--click BTN_T014_EditWatermark"),
                {"watermark editor: editing, name \"Mine\" (opened as \"Mine\"), kind Text, text \"Watermark\"; "
                 "IsOpenWatermarkDialog True"});
  const size_t first = out.find("\n> --click BTN_T014_DeleteWatermark\n");
  ASSERT_NE(first, std::string::npos) << out;
  ExpectInOrder(After(out, "--click BTN_T014_DeleteWatermark", first),
                {"message box \"Delete Setting\": \"Delete the saved setting 'Mine'?\" -> cancel",
                 List({"Draft", "Confidential", "Mine"}, 3, false), Delete(true, true)});
  ExpectInOrder(After(out, "--click BTN_T014_DeleteWatermark", first + 1),
                {"message box \"Delete Setting\": \"Delete the saved setting 'Mine'?\" -> ok",
                 List({"Draft", "Confidential"}, 0, true), Delete(true, false)});
  // Nothing of it is left in the user's store.
  ExpectInOrder(out, {"watermarks after the sheet:", "predefined 1: \"Draft\"", "predefined 2: \"Confidential\"",
                      "user watermarks: none"});
}

// The list shows no watermark, the predefined watermarks and the user's:
// choosing a predefined one disables Delete, a double click opens the
// editor on the selected watermark (as Edit does), and so it does on a user
// watermark, for which Delete is enabled again.
TEST_F(SheetWatermarkButtonsTest, TheListChoosesAWatermarkAndADoubleClickEditsIt) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", kWatermarkPage, "--set", "LST_T014_Watermark=Confidential", "--double-click",
                 "LST_T014_Watermark", "--cancel", "--click", "BTN_T014_NewWatermark", "--set", "EDT_D026_wmName=Mine",
                 "--ok", "--double-click", "LST_T014_Watermark", "--cancel"},
                out, err),
            0)
      << out << err;
  ExpectInOrder(After(out, std::string("--page ") + kWatermarkPage),
                {List({"Draft", "Confidential"}, 0, false), Delete(true, false)});
  ExpectInOrder(After(out, "--set LST_T014_Watermark=Confidential"),
                {List({"Draft", "Confidential"}, 2, true), Delete(false, false)});
  ExpectInOrder(After(out, "--double-click LST_T014_Watermark"),
                {"watermark editor: editing, name \"Confidential\" (opened as \"Confidential\"), kind Text, text "
                 "\"CONFIDENTIAL\"; IsOpenWatermarkDialog True"});
  const size_t stored = out.find("\n> --ok\n");
  ASSERT_NE(stored, std::string::npos) << out;
  ExpectInOrder(out.substr(stored), {List({"Draft", "Confidential", "Mine"}, 3, false), Delete(true, false),
                                     "> --double-click LST_T014_Watermark",
                                     "watermark editor: editing, name \"Mine\" (opened as \"Mine\"), kind Text, "
                                     "text \"Watermark\"; IsOpenWatermarkDialog True"});
}

}  // namespace
