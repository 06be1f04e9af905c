/*
 * Checks that the special pages saved with a favorite are decoded into a list of their own, apart
 * from the list of the open sheet. Both lists live in one global registry under different keys, 0
 * for the sheet and 1 for the favorite, so the fixture releases the registry before and after each
 * test. The tests store a summary in the fake model, call LoadFavoriteSpecialPages and compare
 * both lists.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "ui/favorites/favorite_node_values.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/special_pages_helpers.h"

namespace sheetui {
namespace {

using testing::ScriptedDataMgr;

// A file that cannot be opened gives an empty vector, which the caller must rule out before
// relying on the data.
std::vector<BYTE> SummaryFixture() {
  std::ifstream in(compat::testing::SourceDir() / "framework/settings/testdata/special_pages_summary.bin",
                   std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FavoriteSpecialPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseSPDisplayInfoRegistry();
    testing::AddSpecialPageOptions(dm_);
    // The sheet's own special pages.
    static constexpr int32_t kSheet = 0;
    sheet_ = GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &kSheet);
    // One known element in the sheet's list makes a load into the wrong list visible.
    sheet_->Elements().push_back(testing::Insert(4));
  }
  void TearDown() override { ReleaseSPDisplayInfoRegistry(); }

  ScriptedDataMgr dm_;
  // Borrowed from the registry and not valid after TearDown releases it.
  CSP_ListViewDisplayInfo* sheet_ = nullptr;
};

TEST_F(FavoriteSpecialPagesTest, TheSavedSpecialPagesFillTheFavoritesModelOnly) {
  const std::vector<BYTE> summary = SummaryFixture();
  ASSERT_FALSE(summary.empty());
  dm_.stored["SpecialPagesSummary"] = summary;
  const SPElementList& shown = LoadFavoriteSpecialPages(&dm_);
  EXPECT_EQ(testing::DescribeSPList(shown), "F I3 E5-7:A3");
  static constexpr int32_t kFavorite = 1;
  // Compares addresses, not contents: the returned reference is the registry's own list, so the
  // next load changes what shown refers to.
  EXPECT_EQ(&shown, &GetSPDisplayInfo(GetSPDisplayInfoRegistry(), &kFavorite)->Elements());
  EXPECT_EQ(testing::DescribeSPList(sheet_->Elements()), "I4");

  // The element texts join pages, kind and settings.
  dm_.strings[kSPStringCoverKind] = u"Cover";
  dm_.strings[kSPStringInsertKind] = u"Insert";
  dm_.strings[kSPStringExceptionKind] = u"Exception";
  // In the order of the loaded elements, one name for each of the three described above.
  const char16_t* kinds[] = {u"Cover", u"Insert", u"Exception"};
  size_t i = 0;
  for (const auto& element : shown) {
    const std::u16string text = GetFavoriteSpecialPageText(*element, &dm_);
    EXPECT_EQ(text, element->GetPagesText(&dm_) + u" : " + kinds[i] + u" : " + element->GetSettingsText(&dm_)) << i;
    ++i;
  }

  // A saved setting without special pages empties the list again.
  dm_.stored.erase("SpecialPagesSummary");
  EXPECT_TRUE(LoadFavoriteSpecialPages(&dm_).empty());
  EXPECT_EQ(testing::DescribeSPList(sheet_->Elements()), "I4");
}

TEST_F(FavoriteSpecialPagesTest, AMalformedSummaryShowsNoSpecialPages) {
  dm_.stored["SpecialPagesSummary"] = {0x05, 0x00, 0x01, 0xFF, 0xFF};
  EXPECT_TRUE(LoadFavoriteSpecialPages(&dm_).empty());
  // A value that is present but empty is a different case from the erased one and gives an empty
  // list as well.
  dm_.stored["SpecialPagesSummary"] = {};
  EXPECT_TRUE(LoadFavoriteSpecialPages(&dm_).empty());
}

}  // namespace
}  // namespace sheetui
