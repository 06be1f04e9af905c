// The image-quality writers over a scripted model: what they read when a
// setting has no current option but its feature names a default (the screen
// key takes the default, the resolution key reads current options only), and
// where their lines stand in a whole header.
#include <gtest/gtest.h>

#include <string>

#include "framework/jobheader/job_header_generator.h"
#include "framework/jobheader/resolution_writer.h"
#include "framework/jobheader/screen_writer.h"
#include "framework/testing/job_header_fixture.h"

namespace Kppf {
namespace {

class ImageWriterDefaultOptionTest : public testing::JobHeaderTest {
 protected:
  void SetUp() override {
    model.current = {{"pfsst_ImagerType", "Perrin"}, {"pfsst_DevicePF", "Tamsin"}, {"ImageAdjustmentMode", "Recommended"},
                     {"ImageQuality", "Standard"}, {"ImageType", "Standard"},    {"Screen", "Auto"},
                     {"GuaranteePrint", "Off"},    {"HalftonePrint", "On"},      {"BitmapTextSmoothing", "Off"}};
    model.featureAttributes[{"OutputColor", "DefaultOption"}] = {"Auto", "Gray"};
  }
};

std::string Screens(const std::string& value) {
  return "@PJL SET JOBATTR=\"@TSCR=" + value + "\"\n@PJL SET JOBATTR=\"@GSCR=" + value +
         "\"\n@PJL SET JOBATTR=\"@ISCR=" + value + "\"\n";
}

TEST_F(ImageWriterDefaultOptionTest, ScreenKeyTakesTheFirstDefaultOption) {
  // Under the CMS adjustment only colour jobs have rules (Perrin rule 55).
  model.current["ImageAdjustmentMode"] = "CMSAdjustment";
  EXPECT_EQ(Run<CJobAttrWriter_TSCR>(kPdlKindPCL), Screens("5"));
  // The default of a colour the table does not know gives Colour 0.
  model.featureAttributes[{"OutputColor", "DefaultOption"}] = {"Color"};
  EXPECT_EQ(Run<CJobAttrWriter_TSCR>(kPdlKindPCL), "");
  // No current option and no default: Gray, which has no CMS rule ...
  model.featureAttributes.clear();
  EXPECT_EQ(Run<CJobAttrWriter_TSCR>(kPdlKindPCL), "");
  // ... but a rule under the recommended adjustment (Perrin rule 1).
  model.current["ImageAdjustmentMode"] = "Recommended";
  EXPECT_EQ(Run<CJobAttrWriter_TSCR>(kPdlKindPCL), Screens("5"));
}

TEST_F(ImageWriterDefaultOptionTest, ResolutionKeyIgnoresDefaults) {
  // Unreadable colour is Gray whatever the default: the Mono table has rules
  // for gray jobs only (rule 1).
  model.current["pfsst_ImagerType"] = "Mono";
  EXPECT_EQ(Run<CJobAttrWriter_RESOLUTION>(kPdlKindPCL),
            "@PJL SET RESOLUTION=600\n@PJL SET BITSPERPIXEL=1\n@PJL SET IMAGEADAPT=ON\n"
            "@PJL SET JOBATTR=\"@DRDM=RASTER\"\n");
  model.featureAttributes[{"HalftonePrint", "DefaultOption"}] = {"On"};
  model.current.erase("HalftonePrint");
  EXPECT_EQ(Run<CJobAttrWriter_RESOLUTION>(kPdlKindPCL), "");
}

TEST_F(ImageWriterDefaultOptionTest, LinesStandBeforeTheLanguageSwitchOfPclXlHeadersOnly) {
  model.current["OutputColor"] = "Auto";
  model.current["GraphicsMode"] = "General";  // the adjustment of QWL jobs
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"PS", ""}, {"PCL", "PCLXL"}, {"QWL", "QWL"}, {"TRNL", "TRNL"}};
  for (const auto& [kind, language] : kinds) {
    model.current["PDLKind"] = kind;
    CJobHeaderGenerator generator(&model, &table, nullptr);
    std::string header;
    ASSERT_TRUE(generator.BuildHeader(header));
    const size_t resolution = header.find("@PJL SET RESOLUTION=600\n");
    const size_t screen = header.find("@PJL SET JOBATTR=\"@TSCR=5\"\n");
    const size_t enter = header.find("@PJL ENTER LANGUAGE=");
    if (kind == "PS" || kind == "TRNL") {
      // PostScript has neither position; TRNL jobs have no adjustment.
      EXPECT_EQ(screen, std::string::npos) << kind;
    }
    if (kind == "PS") {
      EXPECT_EQ(resolution, std::string::npos);
      continue;
    }
    ASSERT_NE(resolution, std::string::npos) << kind;
    EXPECT_LT(resolution, enter) << kind;
    EXPECT_EQ(header.substr(enter), "@PJL ENTER LANGUAGE=" + language + "\n") << kind;
    if (kind != "TRNL") {
      ASSERT_NE(screen, std::string::npos) << kind;
      EXPECT_LT(resolution, screen) << kind;
      EXPECT_LT(screen, enter) << kind;
    }
  }
}

}  // namespace
}  // namespace Kppf
