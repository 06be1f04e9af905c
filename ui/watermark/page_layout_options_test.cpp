/*
 * Checks how the page layout and image order controls filter, select, write and relabel their
 * options, against a scripted data manager that plays the model. The fixture fills in the options
 * and the current values; each test then builds display information or controls over that one
 * shared manager and changes `current` to move the model. Selections and texts are read back
 * through the object, writes through the manager's `writes`. Binding with SetFeature comes before
 * any look at the entries, since that is when they are taken from the model.
 */
#include "ui/watermark/page_layout_options.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "framework/platform/text_conv.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// The scripted data manager that also lists the model's features as a list.
class ModelDataMgr : public testing::ScriptedDataMgr {
 public:
  // Fails on an empty feature list, which is how a test takes every feature out of the model and
  // makes the controls' initialisation fail. Otherwise it appends, so entries already in `list`
  // stay.
  HRESULT EnumFeaturesToList(std::list<std::string>& list) override {
    if (features.empty()) return E_FAIL;
    list.insert(list.end(), features.begin(), features.end());
    return S_OK;
  }
};

class PageLayoutOptionsTest : public ::testing::Test {
 protected:
  PageLayoutOptionsTest() {
    // Booklet sits between the other two, so leaving it out moves Poster from model position 2 to
    // entry 1.
    dm_.AddOption("PageLayout", "None", u"Normal");
    dm_.AddOption("PageLayout", "Booklet", u"Booklet");
    dm_.AddOption("PageLayout", "Poster", u"Poster");
    for (const char* order : {"Regular_Horz", "Regular_Vert", "Converse_Horz", "Converse_Vert"})
      dm_.AddOption("ImageOrder", order, Kppf::Utf8ToWide(std::string("order ") + order));
    dm_.current = {{"PageLayout", "Poster"}, {"BookletLayout", "Off"}, {"MultipleUp", "4Up"},
                   {"ImageOrder", "Regular_Horz"}};
  }
  static std::vector<std::string> Names(CDspInfo& info) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < info.GetOptionCount(); ++i) names.push_back(info.GetOptionName(i));
    return names;
  }
  ModelDataMgr dm_;
};

TEST_F(PageLayoutOptionsTest, TheButtonsNeverOfferTheBooklet) {
  CDspInfo_PageLayout info(&dm_, nullptr);
  EXPECT_TRUE(info.SetFeature("PageLayout"));
  EXPECT_EQ(Names(info), (std::vector<std::string>{"None", "Poster"}));
  EXPECT_EQ(info.GetOptionText(1), u"Poster");
  // Bound again: the entries stay as they are.
  dm_.AddOption("PageLayout", "Other", u"Other");
  EXPECT_FALSE(info.SetFeature("PageLayout"));
  EXPECT_EQ(info.GetOptionCount(), 2u);
  // A feature whose options cannot be read has none.
  CDspInfo_PageLayout unknown(&dm_, nullptr);
  // The answer is true even though no options were found, so it cannot be taken as a sign that the
  // feature exists.
  EXPECT_TRUE(unknown.SetFeature("Missing"));
  EXPECT_EQ(unknown.GetOptionCount(), 0u);
}

TEST_F(PageLayoutOptionsTest, SyncSelectsTheCurrentOptionOrTheFirst) {
  CDspInfo_PageLayout info(&dm_, nullptr);
  info.SetFeature("PageLayout");
  EXPECT_TRUE(info.SyncFromModel());
  EXPECT_EQ(info.GetSelectedIndex(), 1u);
  EXPECT_FALSE(info.SyncFromModel());
  dm_.current["PageLayout"] = "Booklet";
  // Booklet is current but not among the entries, so the selection falls back from 1 to entry 0,
  // None, and that move is reported as a change.
  EXPECT_TRUE(info.SyncFromModel());
  EXPECT_EQ(info.GetSelectedIndex(), 0u);
  dm_.current.erase("PageLayout");
  EXPECT_FALSE(info.SyncFromModel());
  // Syncing goes one way: even the fallback to None is not written back, so a Booklet in the model
  // outlives it.
  EXPECT_TRUE(dm_.writes.empty());
}

// ApplyToModel takes Booklet as its target when the switch is on and the selected entry otherwise,
// and writes only if the target differs from the current option. With the switch off, None current
// and entry 1 selected, it writes Poster.
TEST_F(PageLayoutOptionsTest, TheBookletSwitchDecidesWhatIsWritten) {
  struct Case {
    const char* name;
    const char* booklet;
    const char* current;
    // An index into the entries without Booklet: 0 is None, 1 is Poster.
    uint32_t selected;
    // The answer expected of ApplyToModel. It does not tell whether something was written: with
    // the switch on and Booklet current it is true with no write.
    bool changed;
    std::vector<testing::ScriptedDataMgr::Write> writes;
  };
  const Case cases[] = {
      {"booklet on writes Booklet over the selection", "On", "None", 1, true, {{"PageLayout", "Booklet"}}},
      {"booklet on with Booklet current writes nothing", "On", "Booklet", 0, true, {}},
      {"booklet off writes the selected option", "Off", "None", 1, true, {{"PageLayout", "Poster"}}},
      {"booklet off leaves the Booklet for the selection", "Off", "Booklet", 0, true, {{"PageLayout", "None"}}},
      {"the selected option current writes nothing", "Off", "Poster", 1, false, {}},
      {"an unreadable switch is off", "", "None", 1, true, {{"PageLayout", "Poster"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDspInfo_PageLayout info(&dm_, nullptr);
    info.SetFeature("PageLayout");
    dm_.current["PageLayout"] = c.current;
    if (*c.booklet) {
      dm_.current["BookletLayout"] = c.booklet;
    } else {
      dm_.current.erase("BookletLayout");
    }
    info.SetSelectedIndex(c.selected);
    // Cleared after the binding and the selection, so that only the writes of ApplyToModel are
    // compared.
    dm_.writes.clear();
    EXPECT_EQ(info.ApplyToModel(), c.changed);
    EXPECT_EQ(dm_.writes, c.writes);
  }
}

// The feature is bound once and the loop changes nothing but "MultipleUp", so GetOptionText has to
// consult that option on each call instead of keeping texts from the binding. Only entries 0 and
// 2, the horizontal orders, differ for 2Up.
TEST_F(PageLayoutOptionsTest, TwoPagesASideNameTheHorizontalOrdersApart) {
  CDspInfo_ImageOrder info(&dm_, nullptr, u"2-up left to right", u"2-up right to left");
  info.SetFeature("ImageOrder");
  ASSERT_EQ(info.GetOptionCount(), 4u);
  const std::vector<std::u16string> fourUp = {u"order Regular_Horz", u"order Regular_Vert", u"order Converse_Horz",
                                               u"order Converse_Vert"};
  const std::vector<std::u16string> twoUp = {u"2-up left to right", u"order Regular_Vert", u"2-up right to left",
                                              u"order Converse_Vert"};
  for (const auto& [count, texts] : {std::pair{"4Up", fourUp}, std::pair{"2Up", twoUp}, std::pair{"", fourUp}}) {
    SCOPED_TRACE(count);
    if (*count) {
      dm_.current["MultipleUp"] = count;
    } else {
      dm_.current.erase("MultipleUp");
    }
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(info.GetOptionText(i), texts[i]) << i;
  }
  dm_.current["MultipleUp"] = "2Up";
  EXPECT_EQ(info.GetOptionText(4), u"");
}

// The texts depend on "MultipleUp", not on the order's own options: an
// update reports a change whenever two pages a side begin or end, so the
// control lists the texts anew, and only then.
TEST_F(PageLayoutOptionsTest, TheOrdersAreUpdatedWhenTwoPagesASideBeginOrEnd) {
  CDspInfo_ImageOrder info(&dm_, nullptr, u"2-up left to right", u"2-up right to left");
  info.SetFeature("ImageOrder");
  dm_.current["MultipleUp"] = "4Up";
  EXPECT_FALSE(info.UpdateOptions());
  dm_.current["MultipleUp"] = "2Up";
  EXPECT_TRUE(info.UpdateOptions());
  // Each change is reported once: a caller that ignores the true above does not get it again.
  EXPECT_FALSE(info.UpdateOptions());
  dm_.current["MultipleUp"] = "None";
  // Leaving 2Up counts as a change just as entering it does, whatever the new value is.
  EXPECT_TRUE(info.UpdateOptions());
  EXPECT_FALSE(info.UpdateOptions());
}

// The controls hold their own display information once initialised, also
// when their feature is not in the model and the initialisation fails.
TEST_F(PageLayoutOptionsTest, TheControlsTakeTheirOwnDisplayInformation) {
  dm_.itemFeatures = {{"RBN_T006_PageLayout", "PageLayout"},
                      {"CMB_T006_ImageOrder", "ImageOrder"},
                      {"CMB_T013_ImageOrder", "ImageOrder"}};
  dm_.strings = {{13423, u"2-up left to right"}, {13424, u"2-up right to left"}};
  dm_.current["MultipleUp"] = "2Up";
  for (const bool inModel : {true, false}) {
    SCOPED_TRACE(inModel ? "in the model" : "not in the model");
    dm_.features = inModel ? std::vector<std::string>{"PageLayout", "ImageOrder"} : std::vector<std::string>{};
    CRadioButtons_PageLayout radios(nullptr, &dm_, nullptr, "RBN_T006_PageLayout");
    EXPECT_EQ(radios.Initialize(nullptr), inModel);
    EXPECT_NE(dynamic_cast<CDspInfo_PageLayout*>(radios.GetDspInfo()), nullptr);
    // A second call answers true even after a failed first one, so only the first answer tells
    // whether the feature is in the model.
    EXPECT_TRUE(radios.Initialize(nullptr)) << "bound already";

    CComboBox_ImageOrder combo(nullptr, &dm_, nullptr, "CMB_T006_ImageOrder");
    CIconicComboBox_ImageOrder iconic(nullptr, &dm_, nullptr, "CMB_T013_ImageOrder");
    for (CCtrlBase* box : {static_cast<CCtrlBase*>(&combo), static_cast<CCtrlBase*>(&iconic)}) {
      EXPECT_EQ(box->Initialize(nullptr), inModel);
      CDspInfo* info = box->GetDspInfo();
      // A missing or different object ends the test here, before `info` is used.
      ASSERT_NE(dynamic_cast<CDspInfo_ImageOrder*>(info), nullptr);
      // Binding by hand gives the object its orders even when the initialisation failed. The texts
      // of entries 0 and 2 then show that strings 13423 and 13424 reached it in both cases.
      info->SetFeature("ImageOrder");
      EXPECT_EQ(info->GetOptionText(0), u"2-up left to right");
      EXPECT_EQ(info->GetOptionText(2), u"2-up right to left");
    }
  }
}

}  // namespace
}  // namespace sheetui
