#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "framework/model/device_model_mgr.h"
#include "framework/settings/plugin_devmode_section.h"
#include "ui/testing/sample_model_fixture.h"
#include "ui/watermark/water_mark_list.h"
#include "ui/watermark/water_mark_pre_def.h"
#include "ui/watermark/water_mark_user_def.h"
#include "ui/watermark/watermark_info.h"
#include "ui/watermark/watermark_selection.h"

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

// The section holds a watermark's text and bitmap path as long as a record
// holds them (64 and 260 units): a job reads back what the preferences
// wrote.
TEST_F(SampleWatermarkTest, TheLongestTextAndPathTravelWhole) {
  Kppf::CDeviceModelMgr& model = *manager_;
  const std::u16string text = std::u16string(63, u'T') + u"\u00e9";
  const std::u16string path = u"C:\\" + std::u16string(253, u'p') + u".bmp";
  ASSERT_EQ(path.size(), Kppf::kWatermarkPathUnits - 1);
  ASSERT_EQ(model.SetCurrentOptionW("wmName", u"Long"), S_OK);
  ASSERT_EQ(model.SetCurrentOptionW("wmText", text), S_OK);
  ASSERT_EQ(model.SetCurrentOptionW("wmBitmap", path), S_OK);
  // Another model over the same DEVMODE, as the job makes one.
  Kppf::CDeviceModelMgr job;
  job.SetDeviceDescription(description_.get());
  job.SetPrinter(printer_);
  job.SetCoreHelperUni(uni_.get());
  job.SetPublicDevmode(&publicDevmode());
  job.SetPrivateDevmode(reinterpret_cast<Kppf::PluginDevmodeHeader*>(section_.data()));
  ASSERT_EQ(job.Initialize(true), S_OK);
  Kppf::WatermarkRecord r{};
  ASSERT_TRUE(Kppf::CWatermarkInfo(&job).GetInfo(&r));
  EXPECT_EQ(std::u16string(r.text), text);
  EXPECT_EQ(std::u16string(r.bitmapPath), path);
}

// A name that no store of this computer holds (settings from elsewhere) is
// stored as a user watermark the first time a watermark tab reconciles,
// once; with the user watermarks full it is dropped instead.
TEST_F(SampleWatermarkTest, TheReconcileStoresOrDropsAWatermarkFromElsewhere) {
  sys_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  Kppf::CDeviceModelMgr& model = *manager_;
  ASSERT_EQ(model.SetCurrentOptionW("wmName", u"Elsewhere"), S_OK);
  ASSERT_EQ(model.SetCurrentOptionW("wmText", u"FROM AFAR"), S_OK);
  sheetui::CheckCurrentWatermark(&dataMgr_, nullptr);
  ASSERT_EQ(sys_->messageBoxes().Shown().size(), 1u);
  sheetui::CheckCurrentWatermark(&dataMgr_, nullptr);
  EXPECT_EQ(sys_->messageBoxes().Shown().size(), 1u) << "the second reconcile asked again";

  // Read back from the registry by a new list.
  Kppf::CWaterMarkList::ReleaseInstances();
  Kppf::CWaterMarkList* list = Kppf::CWaterMarkList::GetInstance(&dataMgr_);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->IsUserDefined(u"Elsewhere"));
  ASSERT_EQ(list->Select(&dataMgr_, u"Draft"), S_OK);
  ASSERT_EQ(list->Select(&dataMgr_, u"Elsewhere"), S_OK);
  std::u16string text;
  ASSERT_EQ(model.GetCurrentOptionW("wmText", text), S_OK);
  EXPECT_EQ(text, u"FROM AFAR");

  // Fill the user watermarks up: the next stranger is dropped.
  for (const char16_t* name : {u"U2", u"U3", u"U4", u"U5"}) ASSERT_EQ(list->SaveAsUser(&dataMgr_, name), S_OK);
  ASSERT_EQ(list->GetTotalCount(), list->GetCapacity(&dataMgr_));
  ASSERT_EQ(model.SetCurrentOptionW("wmName", u"Stranger"), S_OK);
  ASSERT_EQ(model.SetCurrentOptionW("wmText", u"STRANGE"), S_OK);
  sheetui::CheckCurrentWatermark(&dataMgr_, nullptr);
  EXPECT_EQ(sys_->messageBoxes().Shown().size(), 2u);
  EXPECT_FALSE(list->IsExist(u"Stranger"));
  std::u16string name;
  ASSERT_EQ(model.GetCurrentOptionW("wmName", name), S_OK);
  EXPECT_EQ(name, u"");
  ASSERT_EQ(model.GetCurrentOptionW("wmText", text), S_OK);
  EXPECT_NE(text, u"STRANGE");
}

}  // namespace
