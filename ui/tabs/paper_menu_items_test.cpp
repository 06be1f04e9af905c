#include "ui/tabs/paper_menu_items.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/dialogs/dsp_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// The scripted model with paper form types and the selections the
// constraint engine was asked for.
class MenuDataMgr : public testing::ScriptedDataMgr {
 public:
  HRESULT GetOptionAttributeA(const char* feature, const char* option, const char* attribute, DWORD* type,
                              const void** data, DWORD* size) override {
    if (std::string(attribute) != "FormType")
      return ScriptedDataMgr::GetOptionAttributeA(feature, option, attribute, type, data, size);
    const auto it = formTypes.find(option);
    if (std::string(feature) != "PaperSize" || it == formTypes.end()) return E_FAIL;
    *type = 0;
    *data = &it->second;
    *size = sizeof(int32_t);
    return S_OK;
  }
  bool ExecuteConstraintAction(const std::string& feature, const std::string& option, Kppf::ICstHandler*,
                               Kppf::CCstMessageCreator* creator) override {
    selections.push_back(feature + "=" + option);
    withMessages.push_back(creator != nullptr);
    current[feature] = option;
    return true;
  }

  std::map<std::string, int32_t> formTypes;
  std::vector<std::string> selections;
  std::vector<bool> withMessages;
};

// The paper-size entry with its option actions recorded.
class PaperSizeItems : public CMenuItems_PaperSize {
 public:
  using CMenuItems_PaperSize::CMenuItems_PaperSize;
  INT_PTR RunOptionAction(uint32_t index) override {
    actions.push_back(index);
    return 0;
  }
  std::vector<uint32_t> actions;
};

struct Option {
  const char* name;
  int32_t formType;  // -1: none readable
  int32_t state;
};

class PaperSizeMenuTest : public ::testing::Test {
 protected:
  // An entry over `options` (ids from 100), built.
  void Build(const std::vector<Option>& options) {
    dm_->itemFeatures["MI_PaperSize"] = "PaperSize";
    for (const Option& o : options) {
      dm_->AddOption("PaperSize", o.name, Kppf::Utf8ToWide(std::string(o.name) + " name"));
      if (o.formType >= 0) dm_->formTypes[o.name] = o.formType;
    }
    dm_->current["PaperSize"] = options.front().name;
    items_ = std::make_unique<PaperSizeItems>(nullptr, dm_.get(), nullptr, "MI_PaperSize", 100);
    auto* info = dynamic_cast<CDspInfo_Select*>(items_->GetDspInfo());
    ASSERT_NE(info, nullptr);
    info->ClearOptions();
    for (const Option& o : options)
      info->AddOption(o.name, Kppf::Utf8ToWide(std::string(o.name) + " name"), o.state);
    items_->Update();
  }
  // The items as "text" or "-" for a separator, with their ids.
  std::vector<std::pair<UINT, std::string>> Items() const {
    std::vector<std::pair<UINT, std::string>> out;
    for (const auto& item : items_->GetItems())
      out.emplace_back(item->wID, item->fType & MFT_SEPARATOR ? "-" : Kppf::WideToUtf8(item->dwTypeData));
    return out;
  }

  // A fresh model and no entry.
  void Reset() {
    items_.reset();
    dm_ = std::make_unique<MenuDataMgr>();
  }

  std::unique_ptr<MenuDataMgr> dm_ = std::make_unique<MenuDataMgr>();
  std::unique_ptr<PaperSizeItems> items_;
};

// One separator after the last standard size before a form; the commands
// after it map to the options they show.
TEST_F(PaperSizeMenuTest, OneSeparatorBetweenSizesAndForms) {
  Build({{"A3", 0, 0}, {"A4", 0, 0}, {"Form1", 2, 0}, {"Letter", 0, 0}, {"Form2", 1, 0}});
  using Row = std::pair<UINT, std::string>;
  EXPECT_EQ(Items(), (std::vector<Row>{{100, "A3 name"},
                                       {101, "A4 name"},
                                       {102, "-"},
                                       {103, "Form1 name"},
                                       {104, "Letter name"},
                                       {105, "Form2 name"}}));
  EXPECT_EQ(items_->GetSeparatorId(), 102);
  for (const auto& [id, option] : std::vector<std::pair<UINT, std::string>>{
           {101, "A4"}, {103, "Form1"}, {104, "Letter"}, {105, "Form2"}, {100, "A3"}}) {
    EXPECT_TRUE(items_->OnCommand(id));
    EXPECT_EQ(dm_->selections.back(), "PaperSize=" + option) << id;
  }
  EXPECT_EQ(dm_->withMessages, std::vector<bool>(5, true));
  EXPECT_TRUE(items_->actions.empty());
  EXPECT_FALSE(items_->OnCommand(99));
  EXPECT_FALSE(items_->OnCommand(106));
  EXPECT_EQ(dm_->selections.size(), 5u);
}

// Hidden sizes are skipped both when looking for the next size and when
// mapping the commands.
TEST_F(PaperSizeMenuTest, HiddenSizesCountNowhere) {
  Build({{"A3", 0, 0}, {"A4", 0, 0}, {"B5", 0, kOptionStateHidden}, {"Form1", 3, 0}, {"Form9", 2, kOptionStateHidden}});
  using Row = std::pair<UINT, std::string>;
  EXPECT_EQ(Items(), (std::vector<Row>{{100, "A3 name"}, {101, "A4 name"}, {102, "-"}, {103, "Form1 name"}}));
  EXPECT_TRUE(items_->OnCommand(103));
  EXPECT_EQ(dm_->selections.back(), "PaperSize=Form1");
}

// No separator without a form after a standard size, after a form, after
// the last size, or where a form type cannot be read.
TEST_F(PaperSizeMenuTest, NoSeparatorWithoutAStandardSizeBeforeAForm) {
  const std::vector<std::vector<Option>> menus = {
      {{"A3", 0, 0}, {"A4", 0, 0}},
      {{"Form1", 1, 0}, {"Form2", 2, 0}},
      {{"A3", 0, 0}, {"Odd", 4, 0}},
      {{"A3", -1, 0}, {"Form1", 2, 0}},
      {{"A3", 0, 0}, {"Form1", -1, 0}},
      {{"A3", 0, 0}, {"Form1", 2, kOptionStateHidden}},
  };
  for (const auto& menu : menus) {
    Reset();
    Build(menu);
    EXPECT_EQ(items_->GetSeparatorId(), 0) << menu.front().name << " " << menu.back().name;
    for (const auto& [id, text] : Items()) EXPECT_NE(text, "-");
    // Without a separator the ids map straight to the shown sizes.
    if (menu.back().state == kOptionStateHidden) continue;
    EXPECT_TRUE(items_->OnCommand(101));
    ASSERT_FALSE(dm_->selections.empty());
    EXPECT_EQ(dm_->selections.back(), std::string("PaperSize=") + menu.back().name);
  }
}

// The custom size shows the custom width and length in millimetres and
// runs its action when chosen, without being selected.
TEST_F(PaperSizeMenuTest, TheCustomSizeShowsItsSizeAndOpensItsDialog) {
  dm_->current["CustomPageWidth"] = "2100";
  dm_->current["CustomPageLength"] = "2979";
  Build({{"A4", 0, 0}, {"SpecifySize", 0, 0}});
  auto* info = dynamic_cast<CDspInfo_Select*>(items_->GetDspInfo());
  const struct {
    const char16_t* text;
    const char* shown;
  } cases[] = {
      {u"Custom (%s x %s mm)", "Custom (210 x 297 mm)"},
      {u"Custom %s", "Custom 210"},
      {u"Custom", "Custom"},
      {u"%s%n%d %x%% %s %s", "210%n%d %x% 297 "},
  };
  for (const auto& c : cases) {
    info->ClearOptions();
    info->AddOption("A4", u"A4", 0);
    info->AddOption("SpecifySize", c.text, 0);
    EXPECT_EQ(Kppf::WideToUtf8(items_->GetItemText(1)), c.shown);
  }
  EXPECT_EQ(Kppf::WideToUtf8(items_->GetItemText(0)), "A4");
  EXPECT_TRUE(items_->OnCommand(101));
  EXPECT_EQ(items_->actions, std::vector<uint32_t>{1});
  EXPECT_TRUE(dm_->selections.empty());
  EXPECT_EQ(dm_->current["PaperSize"], "A4");
}

// A long custom-size text is cut to the item's 255 characters.
TEST_F(PaperSizeMenuTest, TheCustomSizeTextIsCut) {
  dm_->current["CustomPageWidth"] = "99999999";
  Build({{"SpecifySize", 0, 0}});
  auto* info = dynamic_cast<CDspInfo_Select*>(items_->GetDspInfo());
  info->ClearOptions();
  info->AddOption("SpecifySize", std::u16string(250, u'x') + u"%s", 0);
  const std::u16string text = items_->GetItemText(0);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(250), u"99999");
}

// The tray items: plain names for the automatic and bypass trays, the
// device tray's details after the others.
class InputBinMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dm_.strings[35089] = u"LEF";
    dm_.strings[35090] = u"SEF";
    dm_.strings[35091] = u"()";
    dm_.strings[35092] = u"[]";
    dm_.current["TrayComposition"] = "Standard";
    dm_.current["pfsst_FeedDirection"] = "Normal";
    dm_.wideOptionAttributes[{"PaperSize", "A4", "DisplayNameBase"}] = u"A4 (210 x 297 mm)";
    dm_.wideOptionAttributes[{"PaperSize", "Odd", "DisplayNameBase"}] = u"unknown";
    dm_.optionNames[{"PaperType", "Plain"}] = u"Plain [64 gsm]";
    dm_.optionNames[{"PaperColor", "White"}] = u"White";
    dm_.itemFeatures["MI_InputBin"] = "InputBin";
  }
  std::vector<std::string> Texts(const std::vector<Option>& trays) {
    dm_.options.erase("InputBin");
    for (const Option& t : trays) dm_.AddOption("InputBin", t.name);
    dm_.current["InputBin"] = trays.front().name;
    CMenuItems_InputBin items(nullptr, &dm_, nullptr, "MI_InputBin", 1);
    auto* info = dynamic_cast<CDspInfo_Select*>(items.GetDspInfo());
    EXPECT_NE(info, nullptr);
    if (!info) return {};
    info->ClearOptions();
    for (const Option& t : trays) info->AddOption(t.name, Kppf::Utf8ToWide(std::string(t.name) + " name"), t.state);
    items.Update();
    std::vector<std::string> texts;
    for (const auto& item : items.GetItems()) texts.push_back(Kppf::WideToUtf8(item->dwTypeData));
    return texts;
  }

  MenuDataMgr dm_;
};

TEST_F(InputBinMenuTest, DeviceTraysShowTheirPaper) {
  dm_.current["PaperSize_Tray1"] = "A4";
  dm_.current["PaperDirection_Tray1"] = "LEF";
  dm_.current["PaperType_Tray1"] = "Plain";
  dm_.current["PaperColor_Tray1"] = "White";
  dm_.current["PaperSize_Tray2"] = "Odd";
  dm_.current["PaperDirection_Tray2"] = "";
  dm_.current["PaperSize_Tray3"] = "*Size:100000,148000";
  dm_.featureAttributes[{"Units", "DefaultOption"}] = {"Millimeter"};
  dm_.current["PaperDirection_Tray3"] = "SEF";
  EXPECT_EQ(Texts({{"Auto", 0, 0}, {"Tray1", 0, 0}, {"Tray2", 0, 0}, {"Tray3", 0, 0}, {"Bypass", 0, 0}}),
            (std::vector<std::string>{"Auto name", "Tray1 name - A4, LEF, Plain, White", "Tray2 name",
                                      "Tray3 name - 100x148mm, SEF", "Bypass name"}));
  // The colour-and-type bin takes no device tray; hidden trays do not count.
  EXPECT_EQ(Texts({{"Auto", 0, 0},
                   {"Auto_Type_Color", 0, 0},
                   {"Tray1", 0, 0},
                   {"Hidden", 0, kOptionStateHidden},
                   {"Tray2", 0, 0}}),
            (std::vector<std::string>{"Auto name", "Auto_Type_Color name", "Tray1 name - A4, LEF, Plain, White",
                                      "Tray2 name"}));
  // The feed direction turns with a front-to-back feeding device.
  dm_.current["pfsst_FeedDirection"] = "FB";
  EXPECT_EQ(Texts({{"Auto", 0, 0}, {"Tray1", 0, 0}})[1], "Tray1 name - A4, SEF, Plain, White");
}

// The device's tray numbering: with "4TrayHC" the third shown tray is the
// device's fifth.
TEST_F(InputBinMenuTest, TrayNumbersFollowTheTrayComposition) {
  dm_.current["TrayComposition"] = "4TrayHC";
  dm_.current["PaperSize_Tray5"] = "A4";
  dm_.current["PaperSize_Tray3"] = "*Size:1,1";
  EXPECT_EQ(Texts({{"Auto", 0, 0}, {"Tray1", 0, 0}, {"Tray2", 0, 0}, {"Tray3", 0, 0}})[3], "Tray3 name - A4");
}

}  // namespace
}  // namespace sheetui
