/*
 * Checks the paper-size texts end to end: a host file plays the driver's string module, the
 * simulated locale picks metric or inch, and the results are compared as whole strings. Each test
 * writes its own string table and sets the measure before formatting through the shared
 * description. The decimal formatter is also called directly, with a handler over the driver
 * folder, to reach values and failures that the full text does not show.
 */
#include "framework/model/paper_size_text.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/testing/test_system.h"
#include "framework/model/description_cache.h"
#include "framework/platform/resource_handler.h"
#include "framework/testing/description_cache_helpers.h"
#include "framework/testing/description_helpers.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using compat::testing::WriteHostFile;

// The printer's shared description names "strings.dll" beside it in the
// driver directory (the only folder modules load from), whose paper-size
// templates the tests choose.
const std::u16string kDriverDir = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
class PaperSizeTextTest : public ::Kppf::testing::FrameworkTest {
 protected:
  // Reports false and leaves its output alone, so no pre-configuration text is supplied during
  // these tests.
  static bool NoPreConfig(HANDLE, const std::u16string&, std::u16string&) { return false; }

  void SetUp() override {
    // The writer is process-wide state, so the previous one is kept and put back in TearDown;
    // otherwise it would leak into later tests.
    previous_ = CDXDSingleton::SetPreConfigWriter(&NoPreConfig);
    WriteHostFile(sys_.Host(kDriverDir + u"model.dxd"),
                  "*DefaultStringDLL: Strings\n"
                  "*Feature: RESDLL\n{\n*Option: Strings\n{\n*Name: \"strings.dll\"\n}\n}\n");
    testing::InstallTestDriver(sys_, {kDriverDir + u"model.dxd"}, printer_);
  }
  void TearDown() override {
    CDXDSingleton::SetPreConfigWriter(previous_);
    if (printer_) ClosePrinter(printer_);
  }

  void Strings(const std::string& table) {
    WriteHostFile(sys_.Host(kDriverDir + u"strings.dll"), "KPRESOURCE 1\nSTRINGTABLE\n" + table + "END\n");
  }
  void Measure(DWORD measure) {
    // The settings are copied, changed and written back whole, so the other locale fields keep
    // their values.
    compat::LocaleSettings locale = sys_->locale();
    locale.measure = measure;
    sys_->setLocale(locale);
  }

  HANDLE printer_ = nullptr;
  CDXDSingleton::PreConfigWriter previous_ = nullptr;
};

// The bytes C3 97 are the UTF-8 form of U+00D7, the multiplication sign expected in the metric
// text. The space after them ends the hex escape.
constexpr char kTemplates[] =
    "50126 \"%1: %2 \xC3\x97 %3 mm\"\n"
    "50127 \"%1: %2 / %3 in\"\n"
    "50128 \"%1.%2\"\n";

TEST_F(PaperSizeTextTest, MetricShowsWholeMillimetres) {
  Strings(kTemplates);
  Measure(0);
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u",", 210000, 297000), u"A4: 210 \u00D7 297 mm");
  // Only whole millimetres: 210.9 mm is shown as 210.
  EXPECT_EQ(FormatPaperSizeText(printer_, u"Odd", u",", 210999, 99), u"Odd: 210 \u00D7 0 mm");
}

TEST_F(PaperSizeTextTest, InchesInTenthsWithTheCallersSeparator) {
  Strings(kTemplates);
  Measure(1);
  // The rounding term lands after the cut to hundredths: 8.27 in shows 8.2.
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u".", 210000, 297000), u"A4: 8.2 / 11.6 in");
  // Only the separator differs from the call above, so the comma must come from the caller and not
  // from the locale.
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u",", 210000, 297000), u"A4: 8,2 / 11,6 in");
  // Letter, 215.9 by 279.4 mm: whole inches have no decimal part.
  EXPECT_EQ(FormatPaperSizeText(printer_, u"Letter", u",", 215900, 279400), u"Letter: 8,5 / 11 in");
}

TEST_F(PaperSizeTextTest, MissingTemplatesGiveEmptyOrPartialText) {
  Strings("50126 \"%1: %2 x %3 mm\"\n");
  Measure(1);
  // The table has only the metric template, so the inch text is empty as a whole.
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u",", 210000, 297000), u"");
  Measure(0);
  // Metric values have no tenths, so the absent decimal template does not matter here.
  EXPECT_EQ(FormatPaperSizeText(printer_, u"A4", u",", 210000, 297000), u"A4: 210 x 297 mm");
  // Without the decimal template a dimension with tenths comes out empty.
  CResourceHandler handler(kDriverDir);
  // 82 has a tenths digit and needs the absent template, while 80 below is a whole 8 and does not.
  EXPECT_EQ(FormatTenthsValue(&handler, u"strings.dll", u",", 82), u"");
  EXPECT_EQ(FormatTenthsValue(&handler, u"strings.dll", u",", 80), u"8");
}

TEST_F(PaperSizeTextTest, TenthsValueReplacesOnlyTheFirstDot) {
  Strings("50128 \"%1.%2 (.)\"\n");
  CResourceHandler handler(kDriverDir);
  // 1234 splits into 123 and 4. The dot in the brackets is the template's second one and stays.
  EXPECT_EQ(FormatTenthsValue(&handler, u"strings.dll", u" dot ", 1234), u"123 dot 4 (.)");
  EXPECT_EQ(FormatTenthsValue(&handler, u"strings.dll", u",", 0), u"0");
  EXPECT_EQ(FormatTenthsValue(&handler, u"strings.dll", u",", 7), u"0,7 (.)");
  // The tenths digit is 7, so the null handler is reached and gives an empty text.
  EXPECT_EQ(FormatTenthsValue(nullptr, u"strings.dll", u",", 7), u"");
}

}  // namespace
}  // namespace Kppf
