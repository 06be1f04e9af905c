#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/model/device_model_mgr.h"
#include "ui/testing/sample_model_fixture.h"
#include "ui/watermark/water_mark_list.h"
#include "ui/watermark/water_mark_pre_def.h"
#include "ui/watermark/water_mark_user_def.h"
#include "ui/watermark/watermark_info.h"

namespace {

// The sample model's watermark settings and predefined watermarks, through
// the plug-in's own data manager and device-model manager.
class SampleWatermarkTest : public sheetui::testing::SampleModelTest {
 protected:
  void SetUp() override {
    Kppf::CWaterMarkList::ReleaseInstances();
    Load();
  }
  void TearDown() override {
    Kppf::CWaterMarkList::ReleaseInstances();
    SampleModelTest::TearDown();
  }
};

TEST_F(SampleWatermarkTest, ThePredefinedWatermarksApplyAndReadAsRecords) {
  Kppf::CWaterMarkList* list = Kppf::CWaterMarkList::GetInstance(&dataMgr_);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetPreDefined()->GetNameList(), (std::vector<std::u16string>{u"Draft", u"Confidential"}));
  EXPECT_EQ(list->GetMaxUserCount(&dataMgr_), 5u);
  EXPECT_EQ(list->GetUser()->GetStorePath(), u"Software\\Kesto Palvane\\KP Sample\\WaterMark");

  Kppf::WatermarkRecord r{};
  Kppf::CWatermarkInfo info(dataMgr_.GetDeviceModelMgr());
  ASSERT_TRUE(info.GetInfo(&r));  // the defaults
  EXPECT_EQ(r.font.lfHeight, 72);  // the default font
  EXPECT_EQ(r.font.lfWeight, 400);

  ASSERT_EQ(list->Select(&dataMgr_, u"Confidential"), S_OK);
  ASSERT_TRUE(info.GetInfo(&r));
  EXPECT_EQ(std::u16string(r.text), u"CONFIDENTIAL");
  EXPECT_EQ(r.angle, 30);
  EXPECT_EQ(r.color, 255u);
  EXPECT_EQ(r.density, 80);
  EXPECT_EQ(r.scale, 100);  // missing: the default of wmScale
  EXPECT_EQ(r.position, Kppf::kPositionTop);
  EXPECT_EQ(r.vertical, 100);
  EXPECT_EQ(r.border, Kppf::kBorderCircle);
  EXPECT_EQ(r.repeatOnWholePage, 1);
  EXPECT_EQ(r.font.lfHeight, 48);
  EXPECT_EQ(r.font.lfItalic, 1);
  EXPECT_EQ(r.font.lfPitchAndFamily, 0x31);  // FIXED_PITCH|FF_MODERN
  EXPECT_EQ(std::u16string(r.font.lfFaceName), u"Courier New");

  ASSERT_EQ(list->SaveAsUser(&dataMgr_, u"Mine"), S_OK);
  ASSERT_EQ(list->Select(&dataMgr_, u"Draft"), S_OK);
  ASSERT_EQ(list->Select(&dataMgr_, u"Mine"), S_OK);
  EXPECT_FALSE(list->IsCurrentModified(&dataMgr_));
  Kppf::WatermarkRecord back{};
  ASSERT_TRUE(info.GetInfo(&back));
  EXPECT_EQ(std::u16string(back.text), u"CONFIDENTIAL");
  EXPECT_EQ(back.font.lfPitchAndFamily, 0x31);
}

}  // namespace
