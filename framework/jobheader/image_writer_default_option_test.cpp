// What the image-quality writers read when a setting has no current option
// but its feature names a default: the screen key takes the default, the
// resolution key reads current options only.
#include <gtest/gtest.h>

#include <string>

#include "framework/jobheader/job_header_test_fixture.h"
#include "framework/jobheader/resolution_writer.h"
#include "framework/jobheader/screen_writer.h"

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

}  // namespace
}  // namespace Kppf
