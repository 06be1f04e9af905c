// Test fixture of the favorites combo of the tabs: the favorites store
// fixture with a few more saved features (header/footer, resolution,
// output bin, warning display), the messages' captions and texts as short
// words ("m112", "m59", "m60": the message number), and a combo box whose
// window a test may give (none by default) and whose tooltip is a recorder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "ui/dialogs/tool_tip.h"
#include "ui/favorites/select_favorite_name.h"
#include "ui/testing/favorites_fixture.h"

namespace sheetui::testing {

// A tooltip that only notes what it was given.
class NotedToolTip : public CToolTip {
 public:
  bool AddWindowTool(HWND window, LPCWSTR text) override {
    log.push_back("add " + Kppf::WideToUtf8(text ? std::u16string(text) : std::u16string()));
    (void)window;
    return true;
  }
  void SetToolText(HWND, LPCWSTR text) override {
    log.push_back("set " + Kppf::WideToUtf8(text ? std::u16string(text) : std::u16string()));
  }
  std::vector<std::string> log;
};

// The combo with a window of the test's choosing.
class TestFavoriteCombo : public CComboBox_SelectFavoriteName {
 public:
  explicit TestFavoriteCombo(Kppf::IDataMgr* dataMgr, HWND window = nullptr)
      : CComboBox_SelectFavoriteName(nullptr, dataMgr, nullptr, "CMB_T003_SelectFavoriteName") {
    m_window = window;
  }
};

class FavoriteComboTest : public FavoriteStoreTest {
 protected:
  void SetUp() override {
    FavoriteStoreTest::SetUp();
    for (const char* f : {"HFDateToPrint", "HFDatePosition", "HFFont", "Resolution", "OutputBin", "WarningDisplaying"})
      AddFeature(f, "OEMDM", "");
    dm_.featureAttributes[{"HFDateToPrint", "DefaultOption"}] = {"Off"};
    dm_.featureAttributes[{"HFDatePosition", "DefaultOption"}] = {"TopLeft"};
    dm_.featureAttributes[{"Resolution", "DefaultOption"}] = {"600"};
    dm_.featureAttributes[{"OutputBin", "DefaultOption"}] = {"Auto"};
    dm_.featureAttributes[{"WarningDisplaying", "DefaultOption"}] = {"On"};
    dm_.current.insert({{"HFDateToPrint", "Off"}, {"HFDatePosition", "TopLeft"}, {"HFFont", ""}, {"Resolution", "600"},
                        {"OutputBin", "Auto"}, {"WarningDisplaying", "On"}, {"PDLKind", "PCL"},
                        {"DriverResolution", "600"}});
    dm_.featureNames = {{"Copies", u"Copies"}, {"PaperSize", u"Paper Size"}, {"Duplex", u"2-Sided"},
                        {"HFDatePosition", u"Date Position"}, {"DeviceCollate", u"Collate"}};
    dm_.dllStrings = {{4166, u"m112"}, {4167, u"fixed"},      {4139, u"m59"},  {4140, u"%2 changed"},
                      {4141, u"keep %1?"}, {4142, u"m60"},     {4143, u"%2 changed"}, {4106, u"%1"}};
    dm_.strings[kFavoriteChangedMarker] = u"*";
    dm_.strings[kDefaultHeaderFooterFont] = u"Arial";
  }

  // A user entry with a comment and values (through the store, so a secret
  // one is protected).
  void AddUserEntry(const std::u16string& name, const std::u16string& comment,
                    const std::vector<std::pair<std::string, std::u16string>>& values) {
    CUICmd_Favorite store(&dm_);
    ASSERT_TRUE(store.AddEntry(name));
    ASSERT_TRUE(store.SetComment(name, comment));
    for (const auto& [feature, value] : values) ASSERT_TRUE(store.WriteValue(name, feature, value)) << feature;
  }
  std::string EntryValues(const std::u16string& name) { return Values(StorePath() + u"\\" + Kppf::WideToHex4(name)); }
  // The captions of the boxes shown so far.
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (const compat::MessageBoxRecord& box : sys_->messageBoxes().Shown())
      captions.push_back(Kppf::WideToUtf8(box.caption));
    return captions;
  }
  std::string Current(const std::string& feature) {
    const auto it = dm_.current.find(feature);
    return it == dm_.current.end() ? "(none)" : it->second;
  }
};

}  // namespace sheetui::testing
