/*
 * Each test starts a model from a description, puts an option in place, and then reads or writes
 * by DDM id to compare the number with the option text. Most tests share one description that has
 * all the features; the failure tests build a smaller one that lacks a feature or locks it. The
 * page language and imager type given at the start decide which ids are served, so tests of the
 * negative image, colour matching and gradation also check whether an id is listed. The last test
 * covers the DEVMODE handed over by the caller.
 */
#include "framework/ddm/ddm_adpt_image_quality.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/testing/ddm_adapter_fixture.h"

namespace Kppf {
namespace {

using testing::DescriptionBuilder;

// Used to add the twelve features to the description; the tests name the features themselves next
// to their ids.
const char* const kDensities[] = {
    "LowDensity_Cyan",    "MiddleDensity_Cyan",    "HighDensity_Cyan",    "LowDensity_Magenta",
    "MiddleDensity_Magenta", "HighDensity_Magenta", "LowDensity_Yellow",  "MiddleDensity_Yellow",
    "HighDensity_Yellow", "LowDensity_Black",      "MiddleDensity_Black", "HighDensity_Black",
};

class ImageQualityDdmTest : public testing::DdmAdapterTest {
 protected:
  // Adds the features the adapters read. Many carry an extra option "Weird" that no adapter knows,
  // so that the handling of unmapped options can be tested. The last argument of Feature is the
  // starting option; without it the first in the list is used.
  static void Imaging(DescriptionBuilder& d, const std::string& pdl, const std::string& imager = "Mono") {
    d.Feature("PDLKind", {"PCL", "PS", "QWL", "TRNL"}, pdl);
    d.Feature("pfsst_ImagerType", {"Mono", "Color"}, imager);
    d.Feature("TonerSave", {"Off", "On", "Light", "Lighter", "Lightest", "Weird"});
    d.Feature("pfsst_TonerSave", {"On", "Off"});
    // The Pro and RGB features start with different options, so a read from the wrong one of a
    // pair gives a different number.
    d.Feature("ProColorTemperature", {"5000K", "6500K", "9300K", "Weird"}, "6500K");
    d.Feature("RGBColorTemperature", {"5000K", "6500K", "9300K", "Weird"}, "9300K");
    d.Feature("ProGammaCorrection", {"Lightest", "Light", "Standard", "Dark", "Darkest", "Weird"}, "Dark");
    d.Feature("RGBGammaCorrection", {"Lightest", "Light", "Standard", "Dark", "Darkest", "Weird"}, "Light");
    d.Feature("NegativeImage", {"False", "True", "Weird"});
    d.Feature("GraphicsMode", {"General", "Expert", "Weird"});
    d.Feature("ImageAdjustmentMode",
              {"CMSAdjustment", "ICMAdjustment", "ComplementaryColorConversion", "Weird"});
    d.Feature("GradationCorrection", {"Off", "On", "Weird"});
    // The densities have no option list, which lets tests put in free text such as "0x2" or "-7".
    for (const char* density : kDensities) d.Feature(density, {}, "0");
  }
  // An empty model id leaves the attribute out altogether, which is the case of an unreadable
  // model. Calling this again within a test replaces the model.
  void StartImaging(const std::string& pdl = "PCL", const std::string& modelId = {},
                    const std::string& imager = "Mono") {
    DescriptionBuilder d;
    if (!modelId.empty()) d.Global("*ModelID:", modelId);
    Imaging(d, pdl, imager);
    StartDdm(d);
  }
};

// ---- toner saving

TEST_F(ImageQualityDdmTest, TonerSaveReads) {
  StartImaging();
  // Columns are the option, the on/off answer and the level. "On" reads as level 2, and "Weird"
  // counts as saving but has no level.
  const char* rows[][3] = {{"Off", "0", "0"},     {"On", "1", "2"},       {"Light", "1", "1"},
                           {"Lighter", "1", "2"}, {"Lightest", "1", "3"}, {"Weird", "1", "0"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    Put("TonerSave", row[0]);
    EXPECT_EQ(ReadId(1320), row[1]);
    EXPECT_EQ(ReadId(29199), row[2]);
  }
  EXPECT_EQ(List(1320), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(List(29199), (std::vector<int32_t>{0, 1, 2, 3}));
  // The adapter is asked directly, as an id it does not serve would not reach it through the
  // manager.
  CDdmAdapter* adapter = Ddm().FindAdapter(1320);
  ASSERT_NE(adapter, nullptr);
  std::vector<int32_t> other;
  EXPECT_TRUE(adapter->GetValueList(331, other));
  EXPECT_TRUE(other.empty());
}

TEST_F(ImageQualityDdmTest, TonerSaveWrites) {
  StartImaging();
  // Every case sets both features before the write, so the rows do not depend on each other. The
  // value -4 shows that any non-zero number turns saving on.
  struct Case {
    const char* levels;  // pfsst_TonerSave
    const char* start;
    WORD id;
    int32_t value;
    const char* after;
  } cases[] = {
      {"Off", "Off", 1320, 1, "On"},
      {"Off", "On", 1320, 0, "Off"},
      {"Off", "Off", 1320, -4, "On"},
      {"On", "Off", 1320, 1, "Lighter"},
      {"On", "Light", 1320, 1, "Light"},  // saving already on: nothing written
      {"On", "Lightest", 1320, 0, "Off"},
      {"On", "Off", 29199, 1, "Light"},
      {"On", "Off", 29199, 2, "Lighter"},
      {"On", "Off", 29199, 3, "Lightest"},
      {"On", "Light", 29199, 0, "Off"},
      {"On", "Light", 29199, 4, "Off"},
      {"Off", "Off", 29199, 3, "Off"},  // a device without levels ignores them
      {"Off", "On", 29199, 0, "On"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.levels) + " " + c.start + " " + std::to_string(c.id) + "=" +
                 std::to_string(c.value));
    Put("pfsst_TonerSave", c.levels);
    Put("TonerSave", c.start);
    // Success is expected in each row, also where nothing is written; the option below tells the
    // cases apart.
    EXPECT_EQ(WriteId(c.id, c.value), S_OK);
    EXPECT_EQ(Now("TonerSave"), c.after);
  }
}

TEST_F(ImageQualityDdmTest, TonerSaveWritesWithoutTheLevelSwitch) {
  // Unreadable pfsst_TonerSave: 1320 chooses Lighter, 29199 writes nothing.
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  d.Feature("TonerSave", {"Off", "On", "Light", "Lighter", "Lightest"});
  StartDdm(d);
  EXPECT_EQ(WriteId(1320, 1), S_OK);
  EXPECT_EQ(Now("TonerSave"), "Lighter");
  // The option is "Lighter" from the write before, so a level write that took effect would show as
  // "Light".
  EXPECT_EQ(WriteId(29199, 1), S_OK);
  EXPECT_EQ(Now("TonerSave"), "Lighter");
}

// Callers by id are not told that the write was refused.
TEST_F(ImageQualityDdmTest, TonerSaveReportsSuccessForARefusedWrite) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  // Fixed by the administrator's customisation.
  DescriptionBuilder::Lock(d.Feature("TonerSave", {"Off", "On", "Light", "Lighter", "Lightest"}), "Off");
  d.Feature("pfsst_TonerSave", {"On", "Off"});
  d.Customized();
  StartDdm(d);
  // Proves first that the lock really refuses a write. Otherwise the two S_OK below could come
  // from writes that went through.
  ASSERT_NE(Ddm().SetOptionToDevmode(nullptr, 0, "TonerSave", "Lighter"), S_OK);
  EXPECT_EQ(WriteId(1320, 1), S_OK);
  EXPECT_EQ(WriteId(29199, 3), S_OK);
  EXPECT_EQ(Now("TonerSave"), "Off");
}

TEST_F(ImageQualityDdmTest, TonerSaveWithoutItsFeatureFailsToRead) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  StartDdm(d);
  EXPECT_EQ(ReadId(1320), "E_FAIL");
  EXPECT_EQ(ReadId(29199), "E_FAIL");
  // Reading a missing feature fails, yet writing it reports success, because the result of the
  // write is dropped.
  EXPECT_EQ(WriteId(1320, 1), S_OK);
}

// ---- colour temperature and gamma

TEST_F(ImageQualityDdmTest, ColourFeaturesFollowThePdlKindOfTheSettings) {
  // The steps build on each other: values written under one page language are checked again after
  // the change to another, to show that each pair of features is kept apart.
  StartImaging("PCL");
  EXPECT_EQ(ReadId(287), "1");  // ProColorTemperature 6500K
  EXPECT_EQ(ReadId(288), "3");  // ProGammaCorrection Dark
  EXPECT_EQ(WriteId(287, 0), S_OK);
  EXPECT_EQ(WriteId(288, 4), S_OK);
  EXPECT_EQ(Now("ProColorTemperature"), "5000K");
  EXPECT_EQ(Now("ProGammaCorrection"), "Darkest");
  // The RGB features still hold their starting options after the writes under PCL.
  EXPECT_EQ(Now("RGBColorTemperature"), "9300K");
  EXPECT_EQ(Now("RGBGammaCorrection"), "Light");
  Put("PDLKind", "PS");
  EXPECT_EQ(ReadId(287), "2");  // RGBColorTemperature 9300K
  EXPECT_EQ(ReadId(288), "1");  // RGBGammaCorrection Light
  EXPECT_EQ(WriteId(287, 1), S_OK);
  EXPECT_EQ(WriteId(288, 2), S_OK);
  EXPECT_EQ(Now("RGBColorTemperature"), "6500K");
  EXPECT_EQ(Now("RGBGammaCorrection"), "Standard");
  EXPECT_EQ(Now("ProColorTemperature"), "5000K");
  // Back to the Pro feature, which still holds the "5000K" written under PCL, hence position 0. It
  // also shows that only PS uses the RGB features.
  Put("PDLKind", "QWL");
  EXPECT_EQ(ReadId(287), "0");
}

TEST_F(ImageQualityDdmTest, ColourValuesAndRefusals) {
  StartImaging("PCL");
  const char* temperatures[][2] = {{"5000K", "0"}, {"6500K", "1"}, {"9300K", "2"}, {"Weird", "E_FAIL"}};
  for (const auto& row : temperatures) {
    SCOPED_TRACE(row[0]);
    Put("ProColorTemperature", row[0]);
    EXPECT_EQ(ReadId(287), row[1]);
  }
  const char* gammas[][2] = {{"Lightest", "0"}, {"Light", "1"}, {"Standard", "2"},
                             {"Dark", "3"},     {"Darkest", "4"}, {"Weird", "E_FAIL"}};
  for (const auto& row : gammas) {
    SCOPED_TRACE(row[0]);
    Put("ProGammaCorrection", row[0]);
    EXPECT_EQ(ReadId(288), row[1]);
  }
  // The loops above end on "Weird". Known options are put back so that a refused write can be seen
  // to change nothing.
  Put("ProColorTemperature", "6500K");
  Put("ProGammaCorrection", "Dark");
  // The first position past the end and a negative one are refused; there are three temperatures
  // and five gammas.
  EXPECT_EQ(WriteId(287, 3), E_FAIL);
  EXPECT_EQ(WriteId(287, -1), E_FAIL);
  EXPECT_EQ(WriteId(288, 5), E_FAIL);
  EXPECT_EQ(Now("ProColorTemperature"), "6500K");
  EXPECT_EQ(Now("ProGammaCorrection"), "Dark");
  EXPECT_EQ(List(287), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(List(288), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(ImageQualityDdmTest, ColourFeaturesNeedThePdlKind) {
  // Without "PDLKind" no feature can be chosen, so even the existing Pro features are out of reach
  // for both directions.
  DescriptionBuilder d;
  d.Feature("ProColorTemperature", {"5000K", "6500K"});
  d.Feature("ProGammaCorrection", {"Lightest", "Light"});
  StartDdm(d);
  EXPECT_EQ(ReadId(287), "E_FAIL");
  EXPECT_EQ(ReadId(288), "E_FAIL");
  EXPECT_EQ(WriteId(287, 1), E_FAIL);
  EXPECT_EQ(Now("ProColorTemperature"), "5000K");
}

// ---- negative image

TEST_F(ImageQualityDdmTest, NegativeImageOnlyForMonochromeModels) {
  // On a colour model the id is missing from the list, and the read fails although the description
  // has the feature.
  StartImaging("PS", {}, "Color");
  EXPECT_FALSE(Lists(29215));
  EXPECT_EQ(ReadId(29215), "E_FAIL");
  StartImaging("PS", {}, "Mono");
  EXPECT_TRUE(Lists(29215));
  const char* rows[][2] = {{"False", "0"}, {"True", "1"}, {"Weird", "0"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    Put("NegativeImage", row[0]);
    EXPECT_EQ(ReadId(29215), row[1]);
  }
  // The values are ordered so that each write changes the option. The second 1 sets "True" again,
  // so that 2 can be seen to turn it to "False".
  const std::pair<int32_t, const char*> writes[] = {{1, "True"}, {0, "False"}, {1, "True"}, {2, "False"}};
  for (const auto& [value, after] : writes) {
    SCOPED_TRACE(value);
    EXPECT_EQ(WriteId(29215, value), S_OK);
    EXPECT_EQ(Now("NegativeImage"), after);
  }
  EXPECT_EQ(List(29215), (std::vector<int32_t>{1, 0}));
  // Not created for the other page languages.
  StartImaging("PCL", {}, "Mono");
  // The model is monochrome here, so the page language is the reason the id is missing.
  EXPECT_FALSE(Lists(29215));
}

// ---- colour-matching mode

TEST_F(ImageQualityDdmTest, ColourMatchingModeReads) {
  StartImaging("QWL");
  // General is paired with an unknown adjustment to show that the adjustment plays no part there,
  // and the unknown mode with a valid adjustment for the same reason.
  struct Case {
    const char* mode;
    const char* adjustment;
    const char* value;  // -12345: left as it was
  } cases[] = {
      {"General", "Weird", "2"},
      {"Expert", "CMSAdjustment", "1"},
      {"Expert", "ICMAdjustment", "3"},
      {"Expert", "ComplementaryColorConversion", "4"},
      {"Expert", "Weird", "-12345"},
      {"Weird", "CMSAdjustment", "-12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.adjustment);
    Put("GraphicsMode", c.mode);
    Put("ImageAdjustmentMode", c.adjustment);
    EXPECT_EQ(ReadId(293), c.value);
  }
  EXPECT_EQ(List(293), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(ImageQualityDdmTest, ColourMatchingModeWrites) {
  StartImaging("QWL");
  struct Case {
    int32_t value;
    const char* mode;
    const char* adjustment;
  } cases[] = {
      {1, "Expert", "CMSAdjustment"},
      {3, "Expert", "ICMAdjustment"},
      {4, "Expert", "ComplementaryColorConversion"},
      {2, "General", "Weird"},
      {0, "General", "Weird"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Starting both features on "Weird" shows which were written: 2 and 0 change the mode but
    // leave the adjustment at "Weird".
    Put("GraphicsMode", "Weird");
    Put("ImageAdjustmentMode", "Weird");
    EXPECT_EQ(WriteId(293, c.value), S_OK);
    EXPECT_EQ(Now("GraphicsMode"), c.mode);
    EXPECT_EQ(Now("ImageAdjustmentMode"), c.adjustment);
  }
}

TEST_F(ImageQualityDdmTest, ColourMatchingModeOnlyUnderQwlAndKeepsExpertWhenTheAdjustmentFails) {
  StartImaging("PCL");
  EXPECT_FALSE(Lists(293));
  // Has no "ImageAdjustmentMode", so the first of the two writes can succeed while the second
  // fails.
  DescriptionBuilder d;
  d.Feature("PDLKind", {"QWL"});
  d.Feature("GraphicsMode", {"General", "Expert"});
  StartDdm(d);
  EXPECT_EQ(ReadId(293), "2");
  Put("GraphicsMode", "Expert");
  EXPECT_EQ(ReadId(293), "E_FAIL");  // no adjustment feature
  // Put back to General, so that "Expert" at the end must come from the failed call.
  Put("GraphicsMode", "General");
  EXPECT_NE(WriteId(293, 3), S_OK);
  EXPECT_EQ(Now("GraphicsMode"), "Expert");
}

// ---- density balance

TEST_F(ImageQualityDdmTest, DensityLevelsReadAsOneBitInTheirByte) {
  StartImaging();
  std::vector<WORD> ids;
  CDdmAdapter* adapter = Ddm().FindAdapter(392);
  ASSERT_NE(adapter, nullptr);
  // One adapter serves all twelve densities, so asking the one found for 392 gives the full list.
  adapter->GetIds(ids);
  EXPECT_EQ(ids, (std::vector<WORD>{392, 393, 394, 395, 396, 397, 398, 399, 400, 401, 402, 403}));
  // The value is 1 shifted by level + 3 and then by 0, 8 or 16. For 396 at level 1 that is 0x10
  // moved by 8, which is 0x1000 or 4096. A level out of range and text that is no number both end
  // at the bit of level 0.
  struct Case {
    WORD id;
    const char* feature;
    const char* level;
    const char* value;
  } cases[] = {
      {402, "MiddleDensity_Black", "-2", "512"},   // 0x0200
      {392, "LowDensity_Cyan", "-3", "1"},
      {392, "LowDensity_Cyan", "0", "8"},
      {392, "LowDensity_Cyan", "3", "64"},
      {396, "MiddleDensity_Magenta", "1", "4096"},  // 0x1000
      {400, "HighDensity_Yellow", "-1", "262144"},  // 0x040000
      {403, "HighDensity_Black", "3", "4194304"},   // 0x400000
      {394, "HighDensity_Cyan", "4", "524288"},     // out of range: level 0
      {394, "HighDensity_Cyan", "-7", "524288"},
      {399, "MiddleDensity_Yellow", "0x2", "8192"},  // hexadecimal text
      {401, "LowDensity_Black", "text", "8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "=" + c.level);
    Put(c.feature, c.level);
    EXPECT_EQ(ReadId(c.id), c.value);
  }
}

TEST_F(ImageQualityDdmTest, DensityWritesTakeOnlyASingleBitOfTheirByte) {
  StartImaging();
  // Each value is moved down to the low byte before it is compared, so lower bits are lost and
  // higher ones spoil the match: 0x0202 is "-2" for 402 but "0" for 401.
  struct Case {
    WORD id;
    int32_t value;
    const char* feature;
    const char* level;
  } cases[] = {
      {402, 0x4000, "MiddleDensity_Black", "3"},
      {401, 0x0202, "LowDensity_Black", "0"},  // two bits
      {402, 0x0202, "MiddleDensity_Black", "-2"},  // the low byte is shifted out
      {392, 0x01, "LowDensity_Cyan", "-3"},
      {392, 0x04, "LowDensity_Cyan", "-1"},
      {392, 0x08, "LowDensity_Cyan", "0"},
      {392, 0x10, "LowDensity_Cyan", "1"},
      {392, 0x20, "LowDensity_Cyan", "2"},
      {392, 0x80, "LowDensity_Cyan", "0"},
      {392, 0x0100, "LowDensity_Cyan", "0"},  // a bit of the next byte
      {397, 0x010000, "HighDensity_Magenta", "-3"},
      {397, 0x01000000, "HighDensity_Magenta", "0"},
      {403, static_cast<int32_t>(0x80400000u), "HighDensity_Black", "0"},  // the sign bit stays out
      {403, -1, "HighDensity_Black", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + "=" + std::to_string(c.value));
    // A start other than "0" makes the fallback visible as a real write.
    Put(c.feature, "2");
    // A value that is no single level bit is not refused; it succeeds and writes "0".
    EXPECT_EQ(WriteId(c.id, c.value), S_OK);
    EXPECT_EQ(Now(c.feature), c.level);
  }
  // Seven bits each from level -3 to 3, in the low, middle and high byte in turn.
  EXPECT_EQ(List(392), (std::vector<int32_t>{1, 2, 4, 8, 16, 32, 64}));
  EXPECT_EQ(List(396), (std::vector<int32_t>{256, 512, 1024, 2048, 4096, 8192, 16384}));
  EXPECT_EQ(List(403), (std::vector<int32_t>{65536, 131072, 262144, 524288, 1048576, 2097152, 4194304}));
  CDdmAdapter* adapter = Ddm().FindAdapter(392);
  ASSERT_NE(adapter, nullptr);
  int32_t value = 0;
  // 404 and 391 lie just outside the table at either end. The adapter is called directly, since
  // the manager would not choose it for them.
  EXPECT_EQ(adapter->GetValue(nullptr, 0, 404, &value), E_FAIL);
  EXPECT_EQ(adapter->SetValue(nullptr, 0, 391, 8), E_FAIL);
}

TEST_F(ImageQualityDdmTest, DensityWithoutItsFeatureFails) {
  DescriptionBuilder d;
  d.Feature("PDLKind", {"PCL"});
  StartDdm(d);
  EXPECT_EQ(ReadId(395), "E_FAIL");
  EXPECT_NE(WriteId(395, 8), S_OK);
  // The size is that of a 32-bit number and does not depend on the feature being there.
  EXPECT_EQ(Ddm().GetValueSize(395, nullptr), 4u);
}

// ---- gradation enhancement

TEST_F(ImageQualityDdmTest, GradationIsInvertedForSomeModelFamilies) {
  // The first two rows of cases hold both ends of several families, as the last hexadecimal digit
  // is ignored. "2048" is decimal for 0x800, and the empty id leaves the model unknown, which is
  // not inverted.
  struct Case {
    const char* modelId;
    bool inverted;
  } cases[] = {
      {"0x7B3", true}, {"0x7C0", true}, {"0x7DF", true},  {"0x800", true},  {"0x815", true},
      {"0x820", true}, {"0x83A", true}, {"0x840", true},  {"0x851", true},  {"0x86F", true},
      {"0x7E0", false}, {"0x870", false}, {"0x7A0", false}, {"2048", true}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modelId);
    StartImaging("PCL", c.modelId);
    Put("GradationCorrection", "On");
    EXPECT_EQ(ReadId(1366), c.inverted ? "0" : "1");
    Put("GradationCorrection", "Off");
    EXPECT_EQ(ReadId(1366), c.inverted ? "1" : "0");
    // An unknown option reads like "Off" on either kind of model.
    Put("GradationCorrection", "Weird");
    EXPECT_EQ(ReadId(1366), c.inverted ? "1" : "0");
    // On an inverted model 0 turns the correction on and 1 turns it off.
    EXPECT_EQ(WriteId(1366, 0), S_OK);
    EXPECT_EQ(Now("GradationCorrection"), c.inverted ? "On" : "Off");
    EXPECT_EQ(WriteId(1366, 1), S_OK);
    EXPECT_EQ(Now("GradationCorrection"), c.inverted ? "Off" : "On");
    // 7 matches neither number, so it ends at "Off" for both kinds; it is not treated as non-zero.
    EXPECT_EQ(WriteId(1366, 7), S_OK);
    EXPECT_EQ(Now("GradationCorrection"), "Off");
    EXPECT_EQ(List(1366), (std::vector<int32_t>{0, 1}));
  }
}

TEST_F(ImageQualityDdmTest, GradationOnlyOutsidePostScript) {
  // The same model id is used twice, so the page language alone makes the difference.
  StartImaging("PS", "0x7E0");
  EXPECT_FALSE(Lists(1366));
  StartImaging("TRNL", "0x7E0");
  EXPECT_TRUE(Lists(1366));
}

// ---- the DEVMODE of the call

TEST_F(ImageQualityDdmTest, ReadsAndWritesTheCallersDevmode) {
  // Started under QWL because the colour-matching id is served there. The negative image is absent
  // from the lists below, as it belongs to PostScript.
  StartImaging("QWL", "0x7E0");
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  // Covers each remaining adapter: both toner ids, and one density for all twelve, since they
  // share their code.
  const std::pair<WORD, int32_t> writes[] = {{1320, 1}, {29199, 2}, {287, 1}, {288, 2},
                                             {293, 3},  {392, 8},   {1366, 1}};
  for (const auto& [id, value] : writes) {
    SCOPED_TRACE(std::to_string(id) + "=" + std::to_string(value));
    // Structured bindings are captured by copy: clang 14 cannot capture them.
    EXPECT_TRUE(PassesDevmode(devmode, [&, id = id, value = value](DEVMODEW* dm, DWORD size) {
      // The result of the call is not looked at here; the values themselves are covered by the
      // tests above.
      Ddm().SetValue(dm, size, id, value);
    }));
  }
  // The same ids are read with the DEVMODE from the caller, so that reads are checked as well as
  // writes.
  for (WORD id : {1320, 29199, 287, 288, 293, 392, 1366}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(PassesDevmode(devmode, [&](DEVMODEW* dm, DWORD size) {
      int32_t value = 0;
      Ddm().GetValue(dm, size, id, &value);
    }));
  }
}

}  // namespace
}  // namespace Kppf
