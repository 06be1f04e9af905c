// kphost print's sample text: the device-font line and the DejaVu Sans line
// as the job carries them, with the sample's TrueType handling (its device
// font in place of the face) and with TrueType fonts downloaded. The job is
// read back with the reader, apart from the plug-in's writer.
#include "host/print.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "host/pclxl_reader/testing/pclxl_helpers.h"
#include "host/unidrv/sample_page.h"

namespace kphost {
namespace {

using pclxl::Operator;

class PrintTextTest : public ::testing::Test {
 protected:
  PrintTextTest() {
    static int serial = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("kp-print-text-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~PrintTextTest() override { std::filesystem::remove_all(folder_); }

  // Prints the sample page with `settings` and reads the job back.
  pclxl::Job Print(const std::vector<std::string>& settings, int pages = 1) {
    PrintOptions options;
    options.root = folder_ / ("root" + std::to_string(++runs_));
    options.data = compat::testing::SourceDir() / "data";
    options.plugin = KP_RENDERHOOK_PATH;
    options.uiPlugin = KP_SHEETUI_PATH;
    options.settings = settings;
    options.pages = pages;
    options.out = folder_ / "job.prn";
    std::ostringstream out, err;
    EXPECT_EQ(RunPrint(options, out, err), 0) << out.str() << err.str();
    std::ifstream file(options.out, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    pclxl::Job job;
    pclxl::ReadError error;
    EXPECT_TRUE(pclxl::ReadJob(bytes, job, error)) << error.Text();
    EXPECT_EQ(pclxl::testing::StructureFaults(job), std::vector<std::string>{});
    return job;
  }

  // The Text operators of the page, and for each the last value of the
  // attribute setters before it.
  struct Run {
    const Operator* text = nullptr;
    std::string font;
    double boldValue = -1;
    double shearX = -1;
  };
  static std::vector<Run> Runs(const std::vector<const Operator*>& page) {
    std::vector<Run> runs;
    Run state;
    for (const Operator* op : page) {
      const std::string name = op->name;
      if (name == "SetFont") state.font = op->Text("FontName").value_or("?");
      if (name == "SetCharBoldValue") state.boldValue = op->Real("CharBoldValue").value_or(-2);
      if (name == "SetCharShear") state.shearX = op->XyOf("CharShear") ? op->XyOf("CharShear")->x : -2;
      if (name == "Text") {
        state.text = op;
        runs.push_back(state);
      }
    }
    return runs;
  }

  static std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  std::filesystem::path folder_;
  int runs_ = 0;
};

const std::u16string kTrueTypeText = kSamplePageTrueTypeText;
const std::u16string kDeviceText = kSamplePageText;

// The characters of a device-font run, as the Text operator carries them.
std::vector<double> Codes(const std::u16string& text) { return std::vector<double>(text.begin(), text.end()); }

TEST_F(PrintTextTest, BothLinesGoThroughDeviceFontsUnderTheSampleDefault) {
  const pclxl::Job job = Print({});
  const auto pages = job.Pages();
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<Run> runs = Runs(pages[0]);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(job.Count("BeginFontHeader"), 0u) << "nothing is downloaded while the device font stands in";
  // The device's first font, emboldened by the engine, upright.
  EXPECT_EQ(Trimmed(runs[0].font), "Courier");
  EXPECT_NEAR(runs[0].boldValue, 0.015, 1e-6);
  EXPECT_NEAR(runs[0].shearX, 0, 1e-6);
  EXPECT_EQ(runs[0].text->Array("TextData"), Codes(kDeviceText));
  // DejaVu Sans through the swiss device font the scores pick, slanted by
  // the italic simulation, not emboldened.
  EXPECT_EQ(Trimmed(runs[1].font), "Helvetica");
  EXPECT_NEAR(runs[1].boldValue, 0, 1e-6);
  EXPECT_NEAR(runs[1].shearX, 0.3162, 1e-4);
  EXPECT_EQ(runs[1].text->Array("TextData"), Codes(kTrueTypeText));
  // One advance per character, the last one 0.
  for (const Run& r : runs) {
    const auto spacing = r.text->Array("XSpacingData");
    ASSERT_TRUE(spacing.has_value());
    EXPECT_EQ(spacing->size(), r.text->Array("TextData")->size());
    EXPECT_EQ(spacing->back(), 0);
  }
}

TEST_F(PrintTextTest, DownloadingSendsTheFaceAndEachCharacterOnce) {
  const pclxl::Job job = Print({"TTOption=Download"}, 2);
  const auto pages = job.Pages();
  ASSERT_EQ(pages.size(), 2u);
  for (size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const std::vector<Run> runs = Runs(pages[p]);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(Trimmed(runs[0].font), "Courier") << "the device font's line stays a device font";
    // The downloaded face, named after the face and its italic.
    const std::string font = runs[1].font;
    EXPECT_EQ(font.rfind("DejaVu Sans:", 0), 0u) << font;
    EXPECT_EQ(font.substr(font.size() - 2), ":I") << font;
    const auto codes = runs[1].text->Array("TextData");
    ASSERT_TRUE(codes.has_value());
    ASSERT_EQ(codes->size(), kTrueTypeText.size());
    // Equal characters get equal codes, different ones different codes.
    for (size_t i = 0; i < kTrueTypeText.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        EXPECT_EQ((*codes)[i] == (*codes)[j], kTrueTypeText[i] == kTrueTypeText[j]) << i << " " << j;
  }
  // On each page: the header and the characters of the text, each once,
  // before the text that uses them and under the name SetFont selects; the
  // font is removed before the page ends (the next page downloads it again).
  const std::set<char16_t> distinct(kTrueTypeText.begin(), kTrueTypeText.end());
  for (size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    std::set<double> sent;
    std::string header, selected;
    int headers = 0, texts = 0;
    bool removed = false;
    for (const Operator* op : pages[p]) {
      const std::string name = op->name;
      if (name == "BeginFontHeader") {
        header = op->Text("FontName").value_or("?");
        ++headers;
      }
      if (name == "SetFont") selected = op->Text("FontName").value_or("?");
      if (name == "BeginChar") EXPECT_EQ(op->Text("FontName"), header);
      if (name == "ReadChar") {
        EXPECT_TRUE(sent.insert(*op->Int("CharCode")).second) << "code " << *op->Int("CharCode") << " sent twice";
        EXPECT_TRUE(op->hasData && op->data.size() == static_cast<size_t>(*op->Int("CharDataSize")));
      }
      if (name == "Text" && selected == header) {
        const std::vector<double> codes = op->Array("TextData").value_or(std::vector<double>{});
        EXPECT_FALSE(codes.empty());
        for (double code : codes) EXPECT_TRUE(sent.count(code)) << "code " << code << " not sent before";
        ++texts;
      }
      if (name == "RemoveFont") {
        EXPECT_EQ(op->Text("FontName"), header);
        removed = true;
      }
      if (name == "Text") EXPECT_FALSE(removed) << "text after its font was removed";
    }
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(sent.size(), distinct.size());
    EXPECT_EQ(texts, 1);
    EXPECT_TRUE(removed);
    EXPECT_EQ(header, Runs(pages[p])[1].font);
  }
}

}  // namespace
}  // namespace kphost
