// kphost sheet on the custom paper size dialog the sample's Job tab opens:
// OK keeps the width no larger than the length, swapping the two with a
// message when the width typed is the larger, and selects the custom size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sheet_command_fixture.h"

namespace {

constexpr int kJobPage = 9;

class SheetCustomPaperSizeTest : public kphost::testing::SheetCommandTest {
 protected:
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
  }
};

// 297 x 210 mm is stored as 210 x 297 after message 87, once; a width that
// is not larger than the length is stored as typed, without a message.
// Each time the Job tab's paper size becomes the custom size, the dialog
// opened again (in millimetres) shows what was stored, and the applied
// settings (the Last Used favorite) hold it in tenths of a millimetre.
TEST_F(SheetCustomPaperSizeTest, OkKeepsTheWidthNoLargerThanTheLength) {
  struct Case {
    const char* width;
    const char* length;
    const char* shownWidth;
    const char* shownLength;
    const char* storedWidth;
    const char* storedLength;
    bool swapped;
  };
  const std::string swap =
      "message box \"Custom Paper Size\": \"The width was larger than the length: the two values have been "
      "swapped.\" -> ok";
  for (const Case& c : {Case{"297", "210", "210.0", "297.0", "2100", "2970", true},
                        Case{"210", "297", "210.0", "297.0", "2100", "2970", false},
                        Case{"250", "250", "250.0", "250.0", "2500", "2500", false}}) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.length);
    std::vector<std::string> args = {"--page", std::to_string(kJobPage), "--click", "BTN_T013_CustomPaperSize",
                                     "--set", "RBN_D034_CustomPageUnits_Millimeter=on", "--set",
                                     std::string("SPN_D034_CustomPageWidth=") + c.width, "--set",
                                     std::string("SPN_D034_CustomPageLength=") + c.length};
    if (c.swapped) args.insert(args.end(), {"--answer", "ok"});
    args.insert(args.end(), {"--ok", "--click", "BTN_T013_CustomPaperSize", "--set",
                             "RBN_D034_CustomPageUnits_Millimeter=on", "--cancel", "--apply"});
    std::string out, err;
    ASSERT_EQ(Run(args, out, err), 0) << out << err;
    EXPECT_EQ(Count(out, "message box "), c.swapped ? 1u : 0u) << out;
    std::vector<std::string> want = {"> --click BTN_T013_CustomPaperSize", "dialog \"Custom Paper Size\"",
                                     std::string("> --set SPN_D034_CustomPageLength=") + c.length, "> --ok"};
    if (c.swapped) want.push_back(swap);
    for (const std::string& line :
         {PageLine(kJobPage, "Job") + " changed",
          std::string("    ComboBox #2957 \"Custom Size\" enabled visible items: \"A4\", \"Letter\", \"A3\", "
                      "*\"Custom Size\""),
          std::string("> --click BTN_T013_CustomPaperSize"), std::string("> --set RBN_D034_CustomPageUnits_Millimeter=on"),
          std::string("    Edit #3175 \"") + c.shownWidth + "\" enabled visible tip: \"Custom Width:\"",
          std::string("    Edit #3179 \"") + c.shownLength + "\" enabled visible tip: \"Custom Length:\"",
          std::string("> --cancel"), std::string("after the sheet: favorite"), std::string("  PaperSize: SpecifySize"),
          std::string("  CustomPageWidth: ") + c.storedWidth, std::string("  CustomPageLength: ") + c.storedLength})
      want.push_back(line);
    ExpectInOrder(out, want);
  }
}

}  // namespace
