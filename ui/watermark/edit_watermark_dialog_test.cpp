#include "ui/watermark/edit_watermark_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compat/print_core.h"
#include "compat/testing/dialog_fixture.h"
#include "compat/testing/message_box.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/watermark/water_mark_list.h"

namespace sheetui {
namespace {

constexpr int kNameItem = CDlgEditWatermark::kNameItem;
constexpr int kBitmapItem = CDlgEditWatermark::kBitmapItem;
constexpr int kOtherItem = 3060;

// The editor's window: the name, the bitmap file and one more item that
// holds the focus before OK.
constexpr char kTemplates[] =
    "KPRESOURCE 1\n"
    "RESOURCE DIALOG 114 LINES END_DIALOG\n"
    "DIALOG 0 0 200 100\n"
    "CAPTION \"Edit Watermark\"\n"
    "STYLE WS_POPUP | WS_CAPTION | WS_VISIBLE\n"
    "CONTROL 41002 Edit \"\" 10 10 100 12 STYLE WS_TABSTOP\n"
    "CONTROL 41011 Edit \"\" 10 30 100 12 STYLE WS_TABSTOP\n"
    "CONTROL 3060 Edit \"\" 10 50 100 12 STYLE WS_TABSTOP\n"
    "CONTROL 1 Button \"OK\" 90 80 50 14 STYLE WS_TABSTOP\n"
    "END_DIALOG\n";

// A list with the predefined "Draft", the user watermarks `users` and a
// capacity the test sets; it records what it was asked to select and save.
class Watermarks : public Kppf::CWaterMarkList {
 public:
  Watermarks() : CWaterMarkList(nullptr, nullptr) {}
  bool IsPreDefined(const std::u16string& name) override { return name == u"Draft"; }
  bool IsUserDefined(const std::u16string& name) override {
    for (const std::u16string& user : users)
      if (user == name) return true;
    return false;
  }
  DWORD GetTotalCount() override { return 1 + static_cast<DWORD>(users.size()); }
  DWORD GetCapacity(Kppf::IDataMgr*) override { return 1 + maxUsers; }
  DWORD GetMaxUserCount(Kppf::IDataMgr*) override { return maxUsers; }
  HRESULT Select(Kppf::IDataMgr* dataMgr, const std::u16string& name) override {
    selected.push_back(name);
    dataMgr->SetCurrentOption("wmType", "Text");
    return S_OK;
  }
  HRESULT SaveAsUser(Kppf::IDataMgr*, const std::u16string& name) override {
    saved.push_back(name);
    return saveResult;
  }

  std::vector<std::u16string> users;
  DWORD maxUsers = 3;
  std::vector<std::u16string> selected;
  std::vector<std::u16string> saved;
  HRESULT saveResult = S_OK;
};

// The scripted data manager that also answers the font's default and
// records the changes made through the constraint engine.
class EditorDataMgr : public testing::ScriptedDataMgr {
 public:
  HRESULT GetFeatureAttributeA(const char* feature, const char* attribute, DWORD* type, const void** data,
                               DWORD* size) override {
    if (std::string(feature) != "wmLogfont" || std::string(attribute) != "DefaultOption" || fontDefault.empty())
      return E_FAIL;
    *type = fontDefaultType;
    *data = fontDefault.data();
    *size = static_cast<DWORD>(fontDefault.size());
    return S_OK;
  }
  bool ExecuteConstraintActionWithMessages(const std::string& feature, const std::string& option,
                                           Kppf::ICstHandler*, HWND owner) override {
    changed.push_back(feature + "=" + option);
    owners.push_back(owner);
    return true;
  }
  std::vector<BYTE> fontDefault;
  DWORD fontDefaultType = kADT_BINARY;
  std::vector<std::string> changed;
  std::vector<HWND> owners;
};

// The editor with its controls' validation answered by the test.
class Editor : public CDlgEditWatermark {
 public:
  Editor(Kppf::IDataMgr* dataMgr, Kppf::CWaterMarkList* list)
      : CDlgEditWatermark(nullptr, dataMgr, "DLG_D026_EditWatermark", true, list) {}
  bool CanClose() override { return controlsAccept; }
  bool controlsAccept = true;
};

class EditWatermarkDialogTest : public compat::testing::DialogTest {
 protected:
  void SetUp() override {
    module_ = LoadTemplates(kTemplates);
    ASSERT_NE(module_, nullptr);
    dm_.dllStrings = {{4018, u"m29"}, {4019, u"at most %2 %1 watermarks"}, {4020, u"m30"}, {4021, u"replace %2?"},
                      {4071, u"m81"}, {4073, u"m80"}, {4095, u"m96"}, {4096, u"%1: at most %2"},
                      {21089, u"New watermark"}, {21091, u"Watermark text"}};
    dm_.strings = {{21091, u"Watermark text"}};
    dm_.featureNames = {{"Watermark", u"Watermark"}, {"wmName", u"Name"}};
    dm_.featureAttributes[{"wmName", "*MaxLength:"}] = {"63"};
    dm_.current = {{"wmName", "Mine"},        {"IsNewWatermark", "False"}, {"wmType", "Text"},
                   {"wmText", "SECRET"},      {"wmBitmap", ""},            {"wmScale", "150"},
                   {"wmTimeFormat", "Date"},  {"wmBorder", "Circle"},      {"wmAngle", "45"},
                   {"wmColor", "255"},        {"PDLKind", "PCLXL"},        {"WatermarkOptions", "Transparency"},
                   {"PaperSize", "A4"},       {"Orientation", "Landscape"}};
    list_.users = {u"Mine", u"Other"};
    // Any box not answered otherwise is answered OK.
    system_->messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
  }
  void TearDown() override {
    Close();
    DialogTest::TearDown();
  }
  // The window goes, then the editor, as after a modal run.
  void Close() {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    window_ = nullptr;
    editor_.reset();
  }

  // The editor made as the factory makes it (the name it starts from
  // remembered), shown on its window with the focus on the third item.
  void Open() {
    editor_ = std::make_unique<Editor>(&dm_, &list_);
    window_ = Show(*editor_);
    ASSERT_NE(window_, nullptr);
    SetFocus(GetDlgItem(window_, kOtherItem));
    system_->messageBoxes().Clear();
  }
  // The modeless window of `editor`, made from the template with the
  // dialog's own procedure (WM_INITDIALOG runs its initialisation).
  HWND Show(CDlgEditWatermark& editor) {
    return CreateDialogParamW(module_, MAKEINTRESOURCEW(114), nullptr, &DspDialogProc,
                              reinterpret_cast<LPARAM>(static_cast<CDspBasic*>(&editor)));
  }
  // OK pressed: true when the dialog ended (with IDOK).
  bool PressOk() {
    CMsgInfo ok(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0, window_);
    const LRESULT result = editor_->OnOK(ok);
    EXPECT_EQ(result != 0, !IsWindowVisible(window_));
    return result != 0;
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (const compat::MessageBoxRecord& box : system_->messageBoxes().Shown())
      captions.push_back(Kppf::WideToUtf8(box.caption));
    return captions;
  }
  // The dialog item that has the focus: its id, 0 for another window.
  int FocusedItem() {
    const HWND focus = GetFocus();
    return focus && GetParent(focus) == window_ ? GetDlgCtrlID(focus) : 0;
  }
  std::string Current(const std::string& feature) {
    const auto it = dm_.current.find(feature);
    return it == dm_.current.end() ? "(none)" : it->second;
  }

  HMODULE module_ = nullptr;
  HWND window_ = nullptr;
  EditorDataMgr dm_;
  Watermarks list_;
  std::unique_ptr<Editor> editor_;
};

TEST_F(EditWatermarkDialogTest, OkChecksTheNameAndTheFileBeforeItStores) {
  struct Case {
    const char* what;
    const char* isNew;
    const char* oldName;
    const char* name;
    std::vector<std::u16string> users;  // besides "Mine"
    bool accept;                        // the controls' validation
    const char* type;
    const char* bitmap;
    int reply;  // to a question
    std::vector<std::string> boxes;
    int focus;  // the item with the focus afterwards
    bool closes;
  };
  const std::vector<std::u16string> full = {u"Mine", u"B", u"C"};  // with "Draft", 4 of 1 + 3
  const std::vector<std::u16string> room = {u"Mine", u"B"};
  const Case cases[] = {
      {"a control refuses", "False", "Mine", "Mine", room, false, "Text", "", IDOK, {}, kOtherItem, false},
      {"a predefined name", "False", "Draft", "Draft", room, true, "Text", "", IDOK, {"m81"}, kOtherItem, false},
      {"a predefined name, new", "True", "", "Draft", room, true, "Text", "", IDOK, {"m81"}, kOtherItem, false},
      {"edited, kept name, full", "False", "Mine", "Mine", full, true, "Text", "", IDOK, {}, 0, true},
      {"edited, renamed, full", "False", "Mine", "Fresh", full, true, "Text", "", IDOK, {"m29"}, kNameItem, false},
      {"edited, renamed to a stored name, full", "False", "Mine", "B", full, true, "Text", "", IDOK, {"m30"}, 0,
       true},
      {"edited, renamed to a stored name, OK", "False", "Mine", "B", room, true, "Text", "", IDOK, {"m30"}, 0, true},
      {"edited, renamed to a stored name, Cancel", "False", "Mine", "B", room, true, "Text", "", IDCANCEL, {"m30"},
       kNameItem, false},
      {"edited, renamed to a free name", "False", "Mine", "Fresh", room, true, "Text", "", IDOK, {}, 0, true},
      {"new and full", "True", "", "Fresh", full, true, "Text", "", IDOK, {"m29"}, kOtherItem, false},
      {"new under a stored name, OK", "True", "", "Mine", room, true, "Text", "", IDOK, {"m30"}, 0, true},
      {"new under a stored name, Cancel", "True", "", "Mine", room, true, "Text", "", IDCANCEL, {"m30"}, kNameItem,
       false},
      {"new", "True", "", "Fresh", room, true, "Text", "", IDOK, {}, 0, true},
      {"a bitmap without a file", "True", "", "Fresh", room, true, "Bitmap", "", IDOK, {"m80"}, kBitmapItem, false},
      {"a bitmap with a file", "True", "", "Fresh", room, true, "Bitmap", "C:\\a.bmp", IDOK, {}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dm_.current["IsNewWatermark"] = c.isNew;
    dm_.current["wmName"] = c.oldName;
    dm_.changed.clear();
    list_.users = c.users;
    list_.saved.clear();
    ASSERT_NO_FATAL_FAILURE(Open());
    dm_.current["wmType"] = c.type;
    dm_.current["wmBitmap"] = c.bitmap;
    editor_->controlsAccept = c.accept;
    dm_.current["wmName"] = c.name;
    system_->messageBoxes().QueueReply(c.reply);
    const bool closed = PressOk();
    EXPECT_EQ(Captions(), c.boxes);
    EXPECT_EQ(closed, c.closes);
    if (!c.closes) {
      EXPECT_EQ(FocusedItem(), c.focus);
      EXPECT_TRUE(list_.saved.empty());
      EXPECT_TRUE(dm_.changed.empty());
      EXPECT_EQ(Current("IsOpenWatermarkDialog"), "True");
    } else {
      EXPECT_EQ(list_.saved, std::vector<std::u16string>{Kppf::Utf8ToWide(c.name)});
      EXPECT_EQ(dm_.changed, std::vector<std::string>{"Watermark=None"});
      ASSERT_EQ(dm_.owners.size(), 1u);
      EXPECT_EQ(dm_.owners[0], window_);
      EXPECT_EQ(Current("IsOpenWatermarkDialog"), "False");
    }
    dm_.owners.clear();
    Close();
  }
}

// The limit message names the feature and the user limit; the question
// names the watermark.
TEST_F(EditWatermarkDialogTest, TheMessagesNameTheLimitAndTheName) {
  list_.users = {u"Mine", u"B", u"C"};
  ASSERT_NO_FATAL_FAILURE(Open());
  dm_.current["wmName"] = "Fresh";
  EXPECT_FALSE(PressOk());
  dm_.current["wmName"] = "B";
  system_->messageBoxes().QueueReply(IDCANCEL);
  EXPECT_FALSE(PressOk());
  const std::vector<compat::MessageBoxRecord> boxes = system_->messageBoxes().Shown();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].text.find(u"at most 3 Watermark watermarks"), std::u16string::npos);
  EXPECT_NE(boxes[1].text.find(u"replace B?"), std::u16string::npos);
  EXPECT_EQ(boxes[0].owner, window_);
}

// A limit the list cannot reach (a store without a limit makes the
// capacity saturate) never reports a full list, however many are stored.
TEST_F(EditWatermarkDialogTest, AnUnlimitedStoreIsNeverFull) {
  list_.maxUsers = 0xFFFFFFFE;
  list_.users = {u"Mine", u"B", u"C"};
  ASSERT_NO_FATAL_FAILURE(Open());
  dm_.current["wmName"] = "Fresh";
  EXPECT_TRUE(PressOk());
  EXPECT_TRUE(Captions().empty());
}

// What the kind does not use goes back to a neutral value before the
// watermark is stored.
TEST_F(EditWatermarkDialogTest, EachKindIsStoredWithoutWhatItDoesNotUse) {
  const std::vector<BYTE> font(92, 0x11);
  dm_.fontDefault = font;
  struct Case {
    const char* type;
    std::vector<std::pair<std::string, std::string>> expected;
    bool fontReset;
  };
  const Case cases[] = {
      {"Text",
       {{"wmText", "SECRET"}, {"wmBitmap", ""}, {"wmScale", "100"}, {"wmTimeFormat", "DateAndTime"},
        {"wmBorder", "Circle"}, {"wmAngle", "45"}, {"wmColor", "255"}},
       false},
      {"TimeStamp",
       {{"wmText", "Watermark text"}, {"wmBitmap", ""}, {"wmScale", "100"}, {"wmTimeFormat", "Date"},
        {"wmBorder", "Circle"}, {"wmAngle", "45"}, {"wmColor", "255"}},
       false},
      {"Bitmap",
       {{"wmText", "Watermark text"}, {"wmBitmap", "C:\\a.bmp"}, {"wmScale", "150"}, {"wmTimeFormat", "DateAndTime"},
        {"wmBorder", "Off"}, {"wmAngle", "0"}, {"wmColor", "0"}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_NO_FATAL_FAILURE(Open());
    dm_.current["wmType"] = c.type;
    dm_.current["wmText"] = "SECRET";
    dm_.current["wmBitmap"] = "C:\\a.bmp";
    dm_.current["wmScale"] = "150";
    dm_.current["wmTimeFormat"] = "Date";
    dm_.current["wmBorder"] = "Circle";
    dm_.current["wmAngle"] = "45";
    dm_.current["wmColor"] = "255";
    dm_.stored["wmLogfont"] = std::vector<BYTE>(92, 0x22);
    ASSERT_TRUE(PressOk());
    for (const auto& [feature, value] : c.expected) EXPECT_EQ(Current(feature), value) << feature;
    EXPECT_EQ(dm_.stored["wmLogfont"], c.fontReset ? font : std::vector<BYTE>(92, 0x22));
    Close();
  }
}

// A description that gives the font's default as text: that text becomes
// the font's value, as the dialog's defaults write it.
TEST_F(EditWatermarkDialogTest, AFontDefaultGivenAsTextIsWrittenAsTheOption) {
  dm_.fontDefault = {'0', '\0'};
  dm_.fontDefaultType = kADT_ASCII;
  dm_.current["wmType"] = "Bitmap";
  dm_.current["wmBitmap"] = "C:\\a.bmp";
  dm_.current["wmLogfont"] = "ff00";
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(PressOk());
  EXPECT_EQ(Current("wmLogfont"), "0");
  EXPECT_EQ(dm_.stored.count("wmLogfont"), 0u);
}

// Under PostScript a bitmap watermark drawn with "Transparency" leaves in
// the "Background"; nothing else changes the drawing mode.
TEST_F(EditWatermarkDialogTest, APostScriptBitmapLeavesTransparencyForTheBackground) {
  struct Case {
    const char* pdl;
    const char* mode;
    const char* type;
    const char* after;
  } cases[] = {
      {"PS", "Transparency", "Bitmap", "Background"}, {"PS", "Transparency", "Text", "Transparency"},
      {"PCLXL", "Transparency", "Bitmap", "Transparency"}, {"PS", "Foreground", "Bitmap", "Foreground"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pdl) + " " + c.mode + " " + c.type);
    dm_.current["PDLKind"] = c.pdl;
    dm_.current["WatermarkOptions"] = c.mode;
    dm_.current["wmType"] = c.type;
    dm_.current["wmBitmap"] = "C:\\a.bmp";
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(Current("WatermarkOptions"), c.after);
    Close();
  }
}

// A name the store refuses is not reported as saved: message 96 for the
// name, the focus on it, the dialog open and nothing run after the save.
TEST_F(EditWatermarkDialogTest, ANameTheStoreRefusesKeepsTheDialogOpen) {
  list_.saveResult = E_FAIL;
  ASSERT_NO_FATAL_FAILURE(Open());
  dm_.current["wmName"] = "Fresh";
  EXPECT_FALSE(PressOk());
  EXPECT_EQ(Captions(), std::vector<std::string>{"m96"});
  EXPECT_NE(system_->messageBoxes().Shown()[0].text.find(u"Name: at most 63"), std::u16string::npos);
  EXPECT_EQ(FocusedItem(), kNameItem);
  EXPECT_TRUE(dm_.changed.empty());
  EXPECT_EQ(Current("IsOpenWatermarkDialog"), "True");
}

// Made: the name it starts from is remembered and the dialog marks itself
// open; deleted, however it ended, the mark goes.
TEST_F(EditWatermarkDialogTest, TheOpenMarkLastsAsLongAsTheDialog) {
  dm_.current["wmName"] = "Other";
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(Current("wmOldName"), "Other");
  EXPECT_EQ(Current("IsOpenWatermarkDialog"), "True");
  // A backup restored on Cancel brings the "True" back; the deletion ends it.
  dm_.current["IsOpenWatermarkDialog"] = "True";
  Close();
  EXPECT_EQ(Current("IsOpenWatermarkDialog"), "False");
}

// Opening a new watermark starts from the defaults with the default text
// and name; an edited one keeps its values. Either way the preview takes
// the job's paper.
TEST_F(EditWatermarkDialogTest, ANewWatermarkStartsFromTheDefaults) {
  struct Case {
    const char* isNew;
    std::vector<std::u16string> selected;
    const char* name;
    const char* text;
  } cases[] = {
      {"True", {u""}, "New watermark", "Watermark text"},
      {"False", {}, "Mine", "SECRET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.isNew);
    dm_.current["IsNewWatermark"] = c.isNew;
    dm_.current["wmName"] = "Mine";
    dm_.current["wmText"] = "SECRET";
    dm_.current["wmPreviewPaperSize"] = "Letter";
    list_.selected.clear();
    Editor editor(&dm_, &list_);
    const HWND window = Show(editor);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(list_.selected, c.selected);
    EXPECT_EQ(Current("wmName"), c.name);
    EXPECT_EQ(Current("wmText"), c.text);
    EXPECT_EQ(Current("wmOldName"), "Mine");
    EXPECT_EQ(Current("wmPreviewPaperSize"), "A4");
    EXPECT_EQ(Current("CurrentDisplay"), "DLG_D026_EditWatermark");
    DestroyWindow(window);
  }
}

}  // namespace
}  // namespace sheetui
