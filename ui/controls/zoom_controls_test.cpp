/*
 * Drives the zoom text, the custom paper size entry, the paper list and the application zoom
 * slider against a scripted model, and checks what real windows show afterwards. A test changes
 * the settings in the model, calls the control's refresh, state update or message handler, then
 * reads back the window's text, visibility or enabled state, or the calls that the model recorded.
 * The model also answers which window belongs to which control name, so a test's windows have to
 * be made with the ids it gives out. Loops over cases mostly keep one control or display info
 * alive, so text left over from an earlier case would be noticed.
 */
#include "ui/controls/zoom_controls.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/testing/ui_fixture.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_handler_override.h"
#include "framework/constraints/cst_rule.h"
#include "framework/model/paper_info.h"
#include "framework/platform/system_ui_info.h"
#include "framework/testing/fake_model_mgr.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// Model::GetResource gives these ids out by the control's name, and the tests make their windows
// with the same ones; a window made with another id would not be found by its control.
constexpr UINT kTextId = 701;
constexpr UINT kSliderId = 702;
constexpr UINT kSliderTitleId = 703;
constexpr UINT kListId = 704;

// The papers' sizes (A3, A4 and Letter; "Unknown" has none), the zoom
// strings and the items of the controls.
class Model : public testing::ScriptedDataMgr {
 public:
  // The starting point of the tests: an A3 document fitted onto A4, no N-up, no booklet, PCL. The
  // percentage string begins with a space because nothing else parts the number from the paper
  // name, while the N-up string has none and therefore sits directly against it.
  Model() {
    AddPaper("A3", 297000, 420000);
    AddPaper("A4", 210000, 297000);
    AddPaper("Letter", 215900, 279400);
    // The base class gets the address of a member, so a Model has to stay where it was built.
    modelMgr = &papers;
    strings[kZoomPaperSeparatorString] = u" -> ";
    strings[kZoomNotAppliedString] = u"(N-up)";
    strings[kZoomPercentString] = u" %d%%";
    optionNames[{"PaperSize", "A3"}] = u"A3 (297 x 420 mm)";
    optionNames[{"OutputPaperSize", "A4"}] = u"A4 (210 x 297 mm)";
    optionNames[{"OutputPaperSize", "Letter"}] = u"Letter (8.5 x 11 in)";
    current = {{"PaperSize", "A3"},  {"OutputPaperSize", "A4"}, {"FitToNewPage", "On"},
               {"MultipleUp", "None"}, {"PageLayout", "Standard"}, {"PDLKind", "PCL"}};
  }
  // Registers one size, in micrometres (A4 is 210000 x 297000), under both features, because the
  // document's paper and the output paper are looked up separately.
  void AddPaper(const std::string& name, int32_t w, int32_t h) {
    for (const char* feature : {"PaperSize", "OutputPaperSize"}) {
      papers.optionAttributes[{feature, name, "PaperDimension"}] = {std::to_string(w), std::to_string(h)};
      // The printable area keeps 5000 free at each edge: A4 gives 292000, 5000, 205000, 5000.
      papers.optionAttributes[{feature, name, "ImageableArea"}] = {std::to_string(h - 5000), "5000",
                                                                   std::to_string(w - 5000), "5000"};
    }
  }
  // The prefix of the name picks the id. A slider has a window and a title, everything else only a
  // window, so asking for the "Title" of a "CMB_" item falls through to false. The module name is
  // filled in even then.
  bool GetResource(const std::string& item, const std::string& kind, std::u16string& module, UINT& id) override {
    module = u"KPTEST.DLL";
    if (kind != "Resource" && kind != "Title") return false;
    if (item.rfind("SLD_", 0) == 0) id = kind == "Resource" ? kSliderId : kSliderTitleId;
    else if (item.rfind("CMB_", 0) == 0 && kind == "Resource") id = kListId;
    else if (kind == "Resource") id = kTextId;
    else return false;
    return true;
  }
  // An empty list counts as a failure, so only a test that fills `features` has any to enumerate.
  HRESULT EnumFeaturesToList(std::list<std::string>& list) override {
    if (features.empty()) return E_FAIL;
    list.insert(list.end(), features.begin(), features.end());
    return S_OK;
  }
  // Only names entered in `bound` have a feature; for others the output string is left untouched.
  bool GetFeature(const std::string& item, std::string& feature) override {
    const auto it = bound.find(item);
    if (it == bound.end()) return false;
    feature = it->second;
    return true;
  }

  // The constraint engine's answer about a custom size: whether it
  // answers, and the kind of its explanation.
  bool ApplyRulesAndClear(const DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                          Kppf::CWhyCstInfo& why) override {
    // The question is noted whatever the answer will be, so that a test can tell "not asked" from
    // "asked and refused".
    asked.push_back(feature + "=" + option);
    why.SetKind(whyKind);
    return rulesAnswer;
  }
  // Stands in for the engine by writing the option straight into the settings. A test can
  // therefore see from `current` as well as from `executed` whether a selection went through.
  bool ExecuteConstraintAction(const std::string& feature, const std::string& option, Kppf::ICstHandler*,
                               Kppf::CCstMessageCreator*) override {
    executed.push_back(feature + "=" + option);
    current[feature] = option;
    return true;
  }
  bool GetResourceDllName(const std::string&, std::u16string& list) override {
    list = u"KPTEST.DLL";
    return true;
  }

  Kppf::testing::ScriptedModelMgr papers;
  // Control name to feature name, as GetFeature answers it.
  std::map<std::string, std::string> bound;
  // What ApplyRulesAndClear returns and the kind it puts into the explanation; the two are set
  // independently, so a failed answer can still carry a kind.
  bool rulesAnswer = true;
  int32_t whyKind = 0;
  // Both logs hold "feature=option" in call order and grow until a test clears them.
  std::vector<std::string> asked;
  std::vector<std::string> executed;
};

// The constraint engine's answer for every feature.
class Rules : public Kppf::CCstHandler_Override {
 public:
  Rules() : CCstHandler_Override(nullptr) {}
  int32_t GetFeatureState(const std::string&) override { return action; }
  // Read at each query, so a test can change it between two state updates without making a new
  // handler.
  int32_t action = Kppf::kCstActionNone;
};

// Each test gets its own dialog, text window and model, so settings changed in one do not reach
// the next.
class ZoomControlsTest : public compat::testing::UiScriptTest {
 protected:
  // The dialog has to be visible itself: IsWindowVisible is false for a child of a hidden parent,
  // whatever the child's own style says.
  void SetUp() override {
    dialog_ = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    text_ = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kTextId);
  }
  // Reads at most 511 characters and the terminator; a window without text gives an empty string.
  std::u16string Shown(HWND window) {
    WCHAR text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
  }
  // Expected percentages come from the same function that computes fitting zooms, so the tests
  // check which papers and settings a control uses, not the arithmetic itself.
  int32_t Zoom(const char* from, const char* to) { return Kppf::ComputeFitZoomPercent(model_.papers, from, to); }
  static std::u16string Percent(int32_t zoom) { return Kppf::Utf8ToWide(std::to_string(zoom)) + u"%"; }

  HWND dialog_ = nullptr;
  HWND text_ = nullptr;
  Model model_;
};

// The general form: the zoom that fits the document's paper onto the
// output paper, or onto itself without "FitToNewPage"; string 13501 while
// N-up or a booklet is in force; nothing when a paper cannot be read.
TEST_F(ZoomControlsTest, TheGeneralFormShowsTheFittingZoom) {
  // These checks keep the cases below meaningful: if the reduction came out as 0 or 100, its text
  // could not be told from the "0%" or "100%" of other cases.
  const int32_t down = Zoom("A3", "A4");
  const int32_t up = Zoom("A4", "A3");
  ASSERT_GT(down, 0);
  ASSERT_LT(down, 100);
  ASSERT_GT(up, 100);
  ASSERT_EQ(Zoom("A3", "A3"), 100);
  // A setting without a value is erased from the model, which is not the same as one that says
  // "Off" or "None".
  struct Case {
    std::map<std::string, std::optional<std::string>> settings;
    std::u16string text;
  };
  // A missing "MultipleUp" counts as N-up, while a missing "PageLayout" does not count as a
  // booklet. An output paper without a size gives "0%", but one that is not set at all gives no
  // text, unless fitting is off: then it is not needed and the zoom is 100%.
  const std::vector<Case> cases = {
      {{}, Percent(down)},
      {{{"PaperSize", "A4"}, {"OutputPaperSize", "A3"}}, Percent(up)},
      {{{"FitToNewPage", "Off"}}, u"100%"},
      {{{"FitToNewPage", std::nullopt}}, u"100%"},
      {{{"MultipleUp", "2Up"}}, u"(N-up)"},
      {{{"MultipleUp", "2Up"}, {"PageLayout", "Booklet"}}, u"(N-up)"},
      {{{"MultipleUp", std::nullopt}}, u"(N-up)"},
      {{{"PageLayout", "Booklet"}}, u"(N-up)"},
      {{{"PageLayout", std::nullopt}}, Percent(down)},
      {{{"OutputPaperSize", "Unknown"}}, u"0%"},
      {{{"PaperSize", std::nullopt}}, u""},
      {{{"OutputPaperSize", std::nullopt}}, u""},
      {{{"OutputPaperSize", std::nullopt}, {"FitToNewPage", "Off"}}, u"100%"},
  };
  CStaticText_ZoomInfo_AdvancePaperSelection info(nullptr, &model_, dialog_, "TXT_D007_ZoomInfo", "DLG_D007", 0);
  // Every case starts from this copy, so its changes do not add up with those of the case before.
  const auto base = model_.current;
  for (const Case& c : cases) {
    model_.current = base;
    std::string what;
    for (const auto& [feature, value] : c.settings) {
      if (value) model_.current[feature] = *value;
      else model_.current.erase(feature);
      what += feature + "=" + value.value_or("(none)") + " ";
    }
    info.Refresh(nullptr);
    EXPECT_EQ(Shown(text_), c.text) << what;
    // The stored text must agree with the window's, since the tooltip test compares the tip with
    // GetZoomText.
    EXPECT_EQ(info.GetZoomText(), c.text) << what;
  }
}

// The QWL form: the trimmed paper names, the output paper's only when it
// is not the document's own, then the percentage through string 13502
// (the application's zoom when it is on) or string 13501.
TEST_F(ZoomControlsTest, TheQwlFormNamesThePapers) {
  const int32_t down = Zoom("A3", "A4");
  struct Case {
    std::map<std::string, std::optional<std::string>> settings;
    std::u16string text;
  };
  // "FitToNewPage" has no influence here: "Off" still shows the reduction. The application's zoom
  // counts only while "ApplicationZoom" is "On"; when it is on without a value, the names stand
  // alone with no percentage. With "SameAsPaperSize" the separator and the second name both go.
  const std::vector<Case> cases = {
      {{}, u"A3 -> A4 " + Percent(down)},
      {{{"FitToNewPage", "Off"}}, u"A3 -> A4 " + Percent(down)},
      {{{"OutputPaperSize", "Letter"}, {"ApplicationZoom", "On"}, {"SpecifyZoomValue", "150"}},
       u"A3 -> Letter 150%"},
      {{{"ApplicationZoom", "On"}}, u"A3 -> A4"},
      {{{"ApplicationZoom", "Off"}, {"SpecifyZoomValue", "150"}}, u"A3 -> A4 " + Percent(down)},
      {{{"OutputPaperSize", "SameAsPaperSize"}, {"ApplicationZoom", "On"}, {"SpecifyZoomValue", "80"}}, u"A3 80%"},
      {{{"MultipleUp", "4Up"}}, u"A3 -> A4(N-up)"},
      {{{"PageLayout", "Booklet"}, {"OutputPaperSize", "SameAsPaperSize"}}, u"A3(N-up)"},
      {{{"OutputPaperSize", std::nullopt}}, u""},
      {{{"PaperSize", std::nullopt}}, u""},
  };
  CStaticText_ZoomInfo_AdvancePaperSelection info(nullptr, &model_, dialog_, "TXT_T013_PaperSizeZoomInfo",
                                                  "TAB_T013", 0);
  // Set before the copy is taken, so that restoring the settings keeps the QWL form.
  model_.current["PDLKind"] = "QWL";
  const auto base = model_.current;
  for (const Case& c : cases) {
    model_.current = base;
    std::string what;
    for (const auto& [feature, value] : c.settings) {
      if (value) model_.current[feature] = *value;
      else model_.current.erase(feature);
      what += feature + "=" + value.value_or("(none)") + " ";
    }
    info.Refresh(nullptr);
    EXPECT_EQ(Shown(text_), c.text) << what;
  }
}

// String 13502 is the resource module's: it is used only when it holds one
// "%d"; anything else shows the plain percentage. The piece is at most 9
// characters.
TEST_F(ZoomControlsTest, TheZoomPatternIsUsedOnlyWhenItHoldsOneNumber) {
  struct Case {
    std::u16string pattern;
    std::u16string piece;
  };
  // A width as in "%5d%%" is refused just like a wrong letter or a second number. "%d" alone is
  // accepted and shows no percent sign. "Zoom: %d percent" becomes "Zoom: 150", exactly 9
  // characters, and the rest is cut.
  const Case cases[] = {
      {u"%s%s", u"150%"},      {u"%d", u"150"},         {u"=%d%%", u"=150%"},   {u"%5d%%", u"150%"},
      {u"%d%d", u"150%"},      {u"%n", u"150%"},        {u"%", u"150%"},        {u"no number", u"150%"},
      {u"%%", u"150%"},        {u"Zoom: %d percent", u"Zoom: 150"},            {u"%x", u"150%"},
  };
  CStaticText_ZoomInfo_AdvancePaperSelection info(nullptr, &model_, dialog_, "TXT_T013_PaperSizeZoomInfo",
                                                  "TAB_T013", 0);
  model_.current["PDLKind"] = "QWL";
  // One paper and a fixed application zoom leave only "A3" in front of the piece under test.
  model_.current["OutputPaperSize"] = "SameAsPaperSize";
  model_.current["ApplicationZoom"] = "On";
  model_.current["SpecifyZoomValue"] = "150";
  for (const Case& c : cases) {
    model_.strings[kZoomPercentString] = c.pattern;
    info.Refresh(nullptr);
    EXPECT_EQ(Shown(text_), u"A3" + c.piece) << Kppf::WideToUtf8(c.pattern);
  }
  // Without the string the plain percentage follows the name directly, because the parting space
  // belongs to the pattern.
  model_.strings.erase(kZoomPercentString);
  info.Refresh(nullptr);
  EXPECT_EQ(Shown(text_), u"A3150%");
  // The smallest 32-bit number gives "-2147483648%", 12 characters; the plain form is cut to 9 as
  // well, which leaves "-21474836".
  model_.current["SpecifyZoomValue"] = "-2147483648";
  info.Refresh(nullptr);
  EXPECT_EQ(Shown(text_), u"A3-21474836");
}

// A name is cut at its first bracket together with the spaces before it, so "B5  (x) (y)" gives
// "B5". A name without a bracket keeps its trailing space, and when only spaces precede the
// bracket they stay.
TEST_F(ZoomControlsTest, PaperNamesLoseWhatTheBracketsAdd) {
  struct Case {
    std::u16string name;
    std::u16string trimmed;
  };
  const Case cases[] = {
      {u"A4 (210 x 297 mm)", u"A4"}, {u"Letter (8.5 x 11 in)", u"Letter"}, {u"   (custom)", u"   "},
      {u"Plain", u"Plain"},          {u"(x)", u""},                        {u"B5  (x) (y)", u"B5"},
      {u"", u""},                    {u"A4 ", u"A4 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CStaticText_ZoomInfo_AdvancePaperSelection::TrimPaperName(c.name), c.trimmed)
        << Kppf::WideToUtf8(c.name);
  }
}

// The tip is the whole zoom text; under QWL the paper tabs' and dialogs'
// texts always show it, everything else follows the user's setting.
TEST_F(ZoomControlsTest, TheTooltipShowsTheWholeText) {
  struct Case {
    const char* name;
    const char* language;
    const char* userTips;  // "pfsst_UseToolTip"
    bool enabled;
  };
  // The exemption from the user's setting needs both the right name and QWL: "TXT_D007_ZoomInfo"
  // under QWL and "TXT_T013_PaperSizeZoomInfo" under PCL both obey "Off".
  const Case cases[] = {
      {"TXT_T013_PaperSizeZoomInfo", "QWL", "Off", true},  {"TXT_T016_PaperSizeZoomInfo", "QWL", "Off", true},
      {"TXT_D060_PaperSizeZoomInfo", "QWL", "Off", true},  {"TXT_D061_PaperSizeZoomInfo", "QWL", "Off", true},
      {"TXT_D007_ZoomInfo", "QWL", "Off", false},          {"TXT_D007_ZoomInfo", "QWL", "On", true},
      {"TXT_T013_PaperSizeZoomInfo", "PCL", "Off", false}, {"TXT_T013_PaperSizeZoomInfo", "PS", "On", true},
  };
  for (const Case& c : cases) {
    model_.current["PDLKind"] = c.language;
    model_.current["pfsst_UseToolTip"] = c.userTips;
    // The name is given at construction, so each case needs a control of its own; IsToolTipEnabled
    // is asked without a refresh before it.
    CStaticText_ZoomInfo_AdvancePaperSelection info(nullptr, &model_, dialog_, c.name, "TAB_T013", 0);
    EXPECT_EQ(info.IsToolTipEnabled(), c.enabled) << c.name << " " << c.language << " " << c.userTips;
  }
  model_.current["PDLKind"] = "QWL";
  CStaticText_ZoomInfo_AdvancePaperSelection info(nullptr, &model_, dialog_, "TXT_T013_PaperSizeZoomInfo",
                                                  "TAB_T013", 0);
  info.Refresh(nullptr);
  NMTTDISPINFOW record{};
  // The handler finds the record through lParam, as in a real tooltip notification, and leaves the
  // text pointer in it.
  CMsgInfo message(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&record), dialog_);
  EXPECT_EQ(info.OnGetToolTipText(message), 0);
  // Ends the test here on a null pointer, from which the strings below could not be built.
  ASSERT_NE(record.lpszText, nullptr);
  EXPECT_EQ(std::u16string(record.lpszText), info.GetZoomText());
  EXPECT_EQ(std::u16string(record.lpszText), u"A3 -> A4 " + Percent(Zoom("A3", "A4")));
}

// The "SpecifySize" entry shows the custom size in millimetres through the
// two "%s" of its display text, afresh at each request; a display text
// without exactly two shows the plain size; other entries are as listed.
TEST_F(ZoomControlsTest, TheCustomSizeEntryShowsTheCurrentSize) {
  // The order of adding fixes the positions used below: 0 is A4, 1 is the custom size.
  model_.AddOption("PaperSize", "A4", u"A4");
  model_.AddOption("PaperSize", "SpecifySize", u"Custom (%s x %s mm)");
  CDspInfo_PaperSize info(&model_, nullptr);
  ASSERT_TRUE(info.SetFeature("PaperSize"));
  ASSERT_EQ(info.GetOptionCount(), 2u);
  struct Case {
    const char* width;  // nullptr: not readable
    const char* length;
    std::u16string display;
    std::u16string text;
  };
  // The settings hold tenths of a millimetre and the division drops the remainder towards zero:
  // 2109 gives 210, -15 gives -1 and 9 gives 0. A width that cannot be read counts as 0. "%%" in
  // an accepted display text comes out as one "%".
  const Case cases[] = {
      {"2100", "2970", u"Custom (%s x %s mm)", u"Custom (210 x 297 mm)"},
      {"2109", "2979", u"Custom (%s x %s mm)", u"Custom (210 x 297 mm)"},
      {"-15", "9", u"%s/%s 100%%", u"-1/0 100%"},
      {nullptr, "2970", u"Custom (%s x %s mm)", u"Custom (0 x 297 mm)"},
      {"2100", "2970", u"Custom (%s mm)", u"210 x 297"},
      {"2100", "2970", u"Custom (%s x %s x %s)", u"210 x 297"},
      {"2100", "2970", u"Custom (%d x %d)", u"210 x 297"},
      {"2100", "2970", u"Custom size", u"210 x 297"},
  };
  for (const Case& c : cases) {
    model_.optionNames[{"PaperSize", "SpecifySize"}] = c.display;
    // The display text is the list's, loaded when the feature binds.
    info.ClearOptions();
    ASSERT_TRUE(info.ReloadOptions());
    // The size changes only after the options were loaded, so the expected text can appear only if
    // it is built at the request. Erasing first makes the width unreadable in the null case.
    model_.current.erase("CustomPageWidth");
    if (c.width) model_.current["CustomPageWidth"] = c.width;
    model_.current["CustomPageLength"] = c.length;
    EXPECT_EQ(info.GetOptionText(1), c.text) << Kppf::WideToUtf8(c.display);
    EXPECT_EQ(info.GetOptionText(0), u"A4");
  }
}

// The application zoom's slider: the five items that belong to it take
// its state with it.
TEST_F(ZoomControlsTest, TheSliderCarriesItsItems) {
  HWND slider = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kSliderId);
  HWND title = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, kSliderTitleId);
  std::vector<HWND> items;
  // Ids 10533 to 10537 are the slider's items. 10538 is the next one up and has to stay visible
  // and enabled throughout, which would reveal a range that runs one too far.
  for (int id = 10533; id <= 10537; ++id) items.push_back(MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, id));
  HWND other = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE, 10538);
  model_.features = {"AppZoomValue"};
  model_.bound["SLD_T005_AppZoomValue"] = "AppZoomValue";
  Rules rules;
  Kppf::CSystemUIInfo owner(nullptr);
  owner.SetPermission(true);
  CSliderCtrl_AppZoomValue zoom(&owner, &model_, dialog_, "SLD_T005_AppZoomValue");
  ASSERT_EQ(zoom.GetWindow(), slider);
  auto info = std::make_unique<CDspInfo>(&model_, &rules);
  // The control takes ownership with the move; this plain pointer is kept to drive the display
  // info and is good only while the control holds it.
  CDspInfo* held = info.get();
  zoom.SetDspInfo(std::move(info));
  held->SetFeature("AppZoomValue");
  struct Case {
    int32_t action;
    bool visible;
    bool enabled;
  };
  // Hiding comes first so that the later rows also prove the way back: the windows have to
  // reappear dimmed, then become usable again.
  const Case cases[] = {
      {Kppf::kCstActionHide, false, false},
      {Kppf::kCstActionDimOut, true, false},
      {Kppf::kCstActionNone, true, true},
  };
  for (const Case& c : cases) {
    rules.action = c.action;
    // The display info has to take in the new action before the control passes the state on to its
    // windows; in the other order the windows would lag one case behind.
    held->UpdateState();
    zoom.UpdateState();
    std::vector<HWND> windows = items;
    windows.push_back(slider);
    windows.push_back(title);
    for (HWND window : windows) {
      EXPECT_EQ(IsWindowVisible(window) != FALSE, c.visible) << c.action << " " << GetDlgCtrlID(window);
      EXPECT_EQ(IsWindowEnabled(window) != FALSE, c.enabled) << c.action << " " << GetDlgCtrlID(window);
    }
    EXPECT_TRUE(IsWindowVisible(other));
    EXPECT_TRUE(IsWindowEnabled(other));
  }
}

// Choosing "SpecifySize" asks the rules first: an answer of at most a
// selection change marks it chosen and runs its action without writing the
// setting (the custom size dialog does); any other answer, and any other
// paper, go the list's own way.
TEST_F(ZoomControlsTest, TheCustomSizeIsAskedOfTheRulesFirst) {
  HWND window = MakeWindow(dialog_, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, kListId, RECT{10, 10, 110, 100}, u"",
                           u"ComboBox");
  struct Case {
    int position;  // 0 A4, 1 SpecifySize
    bool answers;
    int32_t kind;
    std::vector<std::string> asked;
    std::vector<std::string> executed;
    const char* paper;  // "PaperSize" afterwards
  };
  // The third row is the first kind beyond the limit, and the fourth shows that a kind of 0 does
  // not help when the rules give no answer. Choosing A4 must not ask at all.
  const Case cases[] = {
      {1, true, 0, {"PaperSize=SpecifySize"}, {}, "A4"},
      {1, true, Kppf::kCstSelectionChange, {"PaperSize=SpecifySize"}, {}, "A4"},
      {1, true, Kppf::kCstSelectionChange + 1, {"PaperSize=SpecifySize"}, {"PaperSize=SpecifySize"}, "SpecifySize"},
      {1, false, 0, {"PaperSize=SpecifySize"}, {"PaperSize=SpecifySize"}, "SpecifySize"},
      {0, true, 0, {}, {"PaperSize=A4"}, "A4"},
  };
  model_.AddOption("PaperSize", "A4", u"A4");
  model_.AddOption("PaperSize", "SpecifySize", u"Custom (%s x %s mm)");
  for (const Case& c : cases) {
    // Starts from the other paper, so that a setting that was written differs from one left alone.
    model_.current["PaperSize"] = c.position == 0 ? "SpecifySize" : "A4";
    model_.rulesAnswer = c.answers;
    model_.whyKind = c.kind;
    model_.asked.clear();
    model_.executed.clear();
    model_.bound["CMB_D007_PaperSize"] = "PaperSize";
    CComboBox_PaperSize list(nullptr, &model_, dialog_, "CMB_D007_PaperSize");
    ASSERT_EQ(list.GetWindow(), window);
    auto info = std::make_unique<CDspInfo_PaperSize>(&model_, nullptr);
    CDspInfo* held = info.get();
    list.SetDspInfo(std::move(info));
    held->SetFeature("PaperSize");
    held->SyncFromModel();
    // The window's list is filled by hand in the order of the options, so that a position in the
    // box is also the index of the option.
    SendMessageW(window, CB_RESETCONTENT, 0, 0);
    for (const char16_t* text : {u"A4", u"Custom"}) SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(c.position), 0);
    // CB_SETCURSEL sends no notification to the parent, so the message of a user's choice is built
    // here and handed over directly.
    CMsgInfo message(WM_COMMAND, MAKEWPARAM(kListId, CBN_SELENDOK), reinterpret_cast<LPARAM>(window), dialog_);
    EXPECT_EQ(list.OnSelEndOk(message), 1);
    // Taking the posted message out of the queue also keeps it from satisfying the same check in
    // the next case.
    MSG posted{};
    EXPECT_TRUE(PeekMessageW(&posted, dialog_, WM_APP + 1, WM_APP + 1, PM_REMOVE));
    EXPECT_EQ(model_.asked, c.asked) << c.position << " " << c.answers << " " << c.kind;
    EXPECT_EQ(model_.executed, c.executed) << c.position << " " << c.answers << " " << c.kind;
    EXPECT_EQ(model_.current["PaperSize"], c.paper);
    // The choice is marked even where the setting was not written: in the first row the paper
    // stays A4 while index 1 is selected.
    EXPECT_EQ(held->GetSelectedIndex(), static_cast<uint32_t>(c.position));
  }
}

}  // namespace
}  // namespace sheetui
