// The favorites store over the bundled sample model: its built-ins from the
// description and the resource modules, and its saved features as the real
// device model answers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "framework/platform/text_conv.h"
#include "ui/favorites/favorite_data_cache.h"
#include "ui/favorites/ui_cmd_favorite.h"
#include "ui/testing/sample_model_fixture.h"

namespace sheetui {
namespace {

// The saved-feature list outlives the store objects, so it would carry over from one test to the
// next. Dropping it both before and after a test makes each test work the list out from the sample
// model and leaves nothing behind for other suites.
class FavoriteSampleTest : public testing::SampleModelTest {
 protected:
  void SetUp() override {
    CUICmd_Favorite::ForgetSavedFeatures();
    Load();
  }
  void TearDown() override {
    CUICmd_Favorite::ForgetSavedFeatures();
    SampleModelTest::TearDown();
  }
};

bool Has(const FeatureList& list, const std::string& feature) {
  return std::find(list.begin(), list.end(), feature) != list.end();
}

TEST_F(FavoriteSampleTest, BuiltInsComeFromTheDescription) {
  CUICmd_Favorite store(&dataMgr_);
  FavoriteNameList names;
  ASSERT_TRUE(store.ReadNames(names));
  EXPECT_EQ(names, (FavoriteNameList{u"Standard", u"Last Used", u"Two-Sided"}));
  EXPECT_EQ(store.GetPreviousName(), u"Last Used");
  std::u16string value;
  bool usedDefault = true;
  ASSERT_TRUE(store.ReadValue(u"Two-Sided", "Duplex", value, usedDefault));
  EXPECT_EQ(value, u"DuplexLongEdge");
  EXPECT_FALSE(usedDefault);
  ASSERT_TRUE(store.ReadValue(u"Two-Sided", "Resolution", value, usedDefault));
  EXPECT_EQ(value, u"1200dpi");
  // False here means that the entry exists but names no value for the feature. The outputs are
  // filled all the same, with the feature's default and usedDefault set.
  EXPECT_FALSE(store.ReadValue(u"Standard", "Duplex", value, usedDefault));
  EXPECT_EQ(value, u"None");
  EXPECT_TRUE(usedDefault);
  std::u16string comment;
  ASSERT_TRUE(store.GetComment(u"Two-Sided", comment));
  EXPECT_EQ(comment, u"Both sides of the paper, turned on the long edge");
  FeatureList features;
  ASSERT_TRUE(store.GetEntryFeatures(u"Two-Sided", features));
  // The order of the features is not part of what is checked here, so both sides are compared
  // sorted.
  std::sort(features.begin(), features.end());
  EXPECT_EQ(features, (FeatureList{"Duplex", "Resolution"}));
}

TEST_F(FavoriteSampleTest, SavedFeaturesOfTheSample) {
  CUICmd_Favorite store(&dataMgr_);
  const FeatureList& saved = store.GetSavedFeatures();
  // The special pages are a document setting kept outside the DEVMODE, as
  // the secure-print password is.
  for (const char* feature :
       {"Duplex", "Resolution", "Orientation", "PaperSize", "SecurePrintPassword", "SpecialPagesSummary"})
    EXPECT_TRUE(Has(saved, feature)) << feature;
  // External, unmapped temporary, and the favorites' own features are not
  // saved.
  for (const char* feature : {"JobOwnerName_User", "FavoriteDefaultList", "FavoriteNameEdit", "MoreSettingsDialog"})
    EXPECT_FALSE(Has(saved, feature)) << feature;
  EXPECT_TRUE(store.IsSecureFeature("SecurePrintPassword"));
  EXPECT_FALSE(store.IsSecureFeature("Duplex"));
}

TEST_F(FavoriteSampleTest, DefaultsAndSecretsThroughTheRealModel) {
  CUICmd_Favorite store(&dataMgr_);
  // A byte array's default is its zero bytes in hexadecimal (an empty
  // special-pages list).
  const std::u16string summary = store.GetDefaultValue("SpecialPagesSummary");
  // Two digits for each of the 8283 bytes, so 16566 zeros.
  EXPECT_EQ(summary, std::u16string(2 * 8283, u'0'));
  std::vector<BYTE> bytes(8283);
  const DWORD size = static_cast<DWORD>(bytes.size());
  EXPECT_TRUE(store.IsDefaultValue("SpecialPagesSummary", Kppf::Utf8ToWide(Kppf::BytesToHex2(bytes.data(), size))));
  // A single byte other than zero is enough for the value to stop being the default.
  bytes[4] = 1;
  EXPECT_FALSE(store.IsDefaultValue("SpecialPagesSummary", Kppf::Utf8ToWide(Kppf::BytesToHex2(bytes.data(), size))));
  EXPECT_TRUE(store.IsDefaultValue("Duplex", u"None"));

  ASSERT_TRUE(store.AddEntry(u"Mine"));
  // An empty comment still counts as a comment: the upgrade of an old store keeps a user entry
  // that has one and drops one that has none.
  ASSERT_TRUE(store.SetComment(u"Mine", u""));
  ASSERT_TRUE(store.WriteValue(u"Mine", "SecurePrintPassword", u"s3cret"));
  ASSERT_TRUE(store.WriteValue(u"Mine", "Duplex", u"DuplexShortEdge"));
  CFavoriteDataCache cache(&dataMgr_);
  // The cache selects by position, so the name is turned into an index before the values are asked
  // for.
  cache.SetSelectedIndex(cache.IndexOf(u"Mine"));
  std::map<std::string, std::u16string> values;
  ASSERT_TRUE(cache.GetSelectedValues(values));
  // Only the two written features come back. Order and Comment are not features, and features left
  // at their default are not filled in. The password arrives as it was written, so reading undoes
  // the protection that secure features get in the registry.
  EXPECT_EQ(values, (std::map<std::string, std::u16string>{{"Duplex", u"DuplexShortEdge"},
                                                           {"SecurePrintPassword", u"s3cret"}}));
}

}  // namespace
}  // namespace sheetui
