#include <gtest/gtest.h>

#include <string>

#include "ui/tabs/document_tabs.h"
#include "ui/testing/favorites_fixture.h"

namespace sheetui {
namespace {

class PreviousSettingsTest : public testing::FavoriteStoreTest {};

// Applying a document tab keeps the current saved settings as "Previous"
// (shown "Last Used"), the defaults left out.
TEST_F(PreviousSettingsTest, TheCurrentSettingsBecomeThePreviousFavorite) {
  dm_.current["PDLKind"] = "PCL";
  dm_.current["Copies"] = "3";
  dm_.current["OwnerName"] = "ann";
  SavePreviousSettings(&dm_);
  const std::string store = Dump();
  const size_t previous = store.find("[Last Used]");
  ASSERT_NE(previous, std::string::npos) << store;
  const std::string line = store.substr(previous, store.find('\n', previous) - previous);
  EXPECT_NE(line.find("Copies=3"), std::string::npos) << line;
  EXPECT_NE(line.find("OwnerName=ann"), std::string::npos) << line;
  EXPECT_EQ(line.find("Duplex"), std::string::npos) << line;
  // The other built-ins hold no values.
  const size_t standard = store.find("[Standard]");
  ASSERT_NE(standard, std::string::npos);
  EXPECT_EQ(store.substr(standard, store.find('\n', standard) - standard).find("Copies"), std::string::npos);
}

// Under PostScript the store is not touched (not even made).
TEST_F(PreviousSettingsTest, PostScriptLeavesTheStoreUntouched) {
  dm_.current["PDLKind"] = "PS";
  dm_.current["Copies"] = "3";
  SavePreviousSettings(&dm_);
  EXPECT_EQ(Dump(), "(no store)");
}

}  // namespace
}  // namespace sheetui
