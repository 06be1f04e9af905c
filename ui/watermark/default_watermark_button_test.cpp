/*
 * Runs the Defaults button against a scripted data manager and a list that records its selections.
 * The tests set the current options, call OnDefault once on a new button, and compare the selected
 * name and the resulting options. They cover both ways of restoring values and a job that lacks
 * paper and orientation.
 */
#include "ui/watermark/default_watermark_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/ui_fixture.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/watermark/water_mark_list.h"

namespace sheetui {
namespace {

// A list with one predefined watermark, "Confidential", that records what
// was selected.
class Watermarks : public Kppf::CWaterMarkList {
 public:
  Watermarks() : CWaterMarkList(nullptr, nullptr) {}
  bool IsPreDefined(const std::u16string& name) override { return name == u"Confidential"; }
  // Writes a wmText that depends on the name, so the tests can tell the list's text from one the
  // button sets afterwards.
  HRESULT Select(Kppf::IDataMgr* dataMgr, const std::u16string& name) override {
    selected.push_back(name);
    dataMgr->SetCurrentOptionW("wmText", name.empty() ? u"(default)" : u"CONFIDENTIAL");
    return S_OK;
  }
  std::vector<std::u16string> selected;
};

class DefaultWatermarkTest : public compat::testing::UiScriptTest {
 protected:
  void SetUp() override {
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    model_.dllStrings[21091] = u"Watermark text";
    // The default name of a new watermark is present as a decoy: a button that loaded 21089
    // instead of 21091 would show "New watermark" in wmName.
    model_.dllStrings[21089] = u"New watermark";
    model_.current["wmName"] = "My copy";
    model_.current["wmText"] = "typed";
    model_.current["PaperSize"] = "A4";
    model_.current["Orientation"] = "LANDSCAPE";
    // Differs from the job's A4 and LANDSCAPE, so a copy that did not happen is visible.
    model_.current["wmPreviewPaperSize"] = "Letter";
    model_.current["wmPreviewOrientation"] = "PORTRAIT";
  }

  HWND dialog_ = nullptr;
  Kppf::CSystemUIInfo owner_{nullptr};
  testing::ScriptedDataMgr model_;
  Watermarks list_;
};

TEST_F(DefaultWatermarkTest, EachOpeningGetsItsDefaults) {
  struct Case {
    const char* name;
    const char* oldName;
    const char* isNew;
    std::u16string selected;
    const char* wmName;
    const char* wmText;
  };
  const Case cases[] = {
      // A copy of a predefined watermark: its values back, the typed name kept.
      {"edited predefined", "Confidential", "False", u"Confidential", "My copy", "CONFIDENTIAL"},
      // Anything else: the defaults, and the name becomes the default text.
      {"new from a predefined", "Confidential", "True", u"", "Watermark text", "Watermark text"},
      {"edited user watermark", "Mine", "False", u"", "Watermark text", "Watermark text"},
      {"new", "", "True", u"", "Watermark text", "Watermark text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The button changes these options and the model is shared by the cases, so they are set again
    // before the next one.
    model_.current["wmName"] = "My copy";
    model_.current["wmOldName"] = c.oldName;
    model_.current["IsNewWatermark"] = c.isNew;
    model_.current["wmPreviewPaperSize"] = "Letter";
    list_.selected.clear();
    CButton_DefaultWatermark button(&owner_, &model_, dialog_, "BTN_D026_Defaults", "DLG_D026_EditWatermark", &list_);
    button.OnDefault();
    // Exactly one selection is expected; the empty name stands for the defaults.
    EXPECT_EQ(list_.selected, std::vector<std::u16string>{c.selected});
    EXPECT_EQ(model_.current["wmName"], c.wmName);
    // In the first case the list's own text must remain. In the others "(default)" from Select
    // must have been replaced by string 21091.
    EXPECT_EQ(model_.current["wmText"], c.wmText);
    EXPECT_EQ(model_.current["wmPreviewPaperSize"], "A4");
    EXPECT_EQ(model_.current["wmPreviewOrientation"], "LANDSCAPE");
  }
}

TEST_F(DefaultWatermarkTest, ThePreviewKeepsWhatTheJobDoesNotSay) {
  // Erased rather than emptied, so that reading them fails and the copy is skipped.
  model_.current.erase("PaperSize");
  model_.current.erase("Orientation");
  model_.current["wmOldName"] = "";
  model_.current["IsNewWatermark"] = "True";
  CButton_DefaultWatermark button(&owner_, &model_, dialog_, "BTN_D026_Defaults", "DLG_D026_EditWatermark", &list_);
  button.OnDefault();
  // The preview keeps its earlier values instead of being cleared.
  EXPECT_EQ(model_.current["wmPreviewPaperSize"], "Letter");
  EXPECT_EQ(model_.current["wmPreviewOrientation"], "PORTRAIT");
}

}  // namespace
}  // namespace sheetui
