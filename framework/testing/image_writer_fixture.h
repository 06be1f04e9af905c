// Test fixture of the image-quality writers of the job header: a real
// device-model manager over a built description that holds the image
// settings these writers read, a job-information table, and runners of one
// writer. Every feature can be left out of the description, so that reading
// it fails.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/jobheader/job_attr_writer.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/testing/cst_fixture.h"

namespace Kppf::testing {

// The settings of the image-quality writers and their options; the last
// option of several is one that no writer knows.
inline const std::map<std::string, std::vector<std::string>>& ImageSettingFeatures() {
  static const std::map<std::string, std::vector<std::string>> features = {
      {"pfsst_ImagerType", {"Perrin", "PerrinV2", "DVHLED", "DVHLaser", "ZERO", "Mono", "SelvaneTRC", "Laser"}},
      {"pfsst_DevicePF", {"Tamsin", "Selvane"}},
      {"pfsst_RedTitle", {"Off", "On"}},
      {"BarcodeMode", {"Off", "On"}},
      {"OutputColor", {"Auto", "Gray", "Color"}},
      {"ImageQuality", {"Standard", "HighQuality", "HighResolution", "HalfSpeed", "Draft"}},
      {"GuaranteePrint", {"Off", "On", "Partly"}},
      {"HalftonePrint", {"On", "Off", "Partly"}},
      {"BitmapTextSmoothing", {"Off", "On", "Partly"}},
      {"ImageAdjustmentMode",
       {"Recommended", "ICMAdjustment", "CMSAdjustment", "ComplementaryColorConversion", "Manual"}},
      {"GraphicsMode", {"General", "Expert", "Custom"}},
      {"ICMIntent", {"Saturate", "Contrast", "ColorIMetric", "AbsColorIMetric", "Perceptual"}},
      {"ImageType", {"Standard", "Photo", "Presentation", "Web", "CAD", "POP", "Off", "Poster"}},
      {"Screen", {"Auto", "Fineness", "Standard", "Gradation", "Coarse"}},
      {"LeafwisePrint", {"Off", "On"}},
      {"ImageType_RedTitle", {"RT1", "RT2", "RT3", "RT4", "RT5", "RT6", "RT7", "RT8", "RT9", "RT10", "RT11"}},
  };
  return features;
}

class ImageWriterTest : public CstModelTest {
 protected:
  void SetUp() override {
    CstModelTest::SetUp();
    StartWithout({});
  }

  // A model of every image setting except those in `missing`.
  void StartWithout(const std::set<std::string>& missing) {
    DescriptionBuilder d;
    for (const auto& [name, options] : ImageSettingFeatures()) {
      if (missing.count(name) == 0) d.Feature(name, options);
    }
    Start(d);
    table_.SetModel(manager_.get());
  }

  // Sets several options; the test fails when one is refused.
  void Set(const std::map<std::string, std::string>& options) {
    for (const auto& [feature, option] : options) SetCurrent(feature, option);
  }

  void SetJobType(const char* type) { ASSERT_TRUE(table_.SetString(kJobInfoJobType, type)); }

  // Runs a fresh writer for `pdlKind` and answers what it wrote.
  template <class W>
  std::string Run(int32_t pdlKind = kPdlKindPCL) {
    W writer(manager_.get(), &table_);
    std::string out;
    writer.RunWithLineEnd(out, pdlKind);
    return out;
  }

  CJobInfoTable table_;
};

// The header lines of the writers: a PJL variable and a short attribute,
// with the LF line end of PCL XL jobs.
inline std::string SetLine(const std::string& name, const std::string& value) {
  return "@PJL SET " + name + "=" + value + "\n";
}
inline std::string AttrLine(const std::string& code, const std::string& value) {
  return "@PJL SET JOBATTR=\"@" + code + "=" + value + "\"\n";
}

}  // namespace Kppf::testing
