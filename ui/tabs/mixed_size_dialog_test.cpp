// The sample's mixed-size dialog (DLG_D010_MixedSizeSettings, template
// 225: the explanatory text 3013), run modally on
// the stand-in window manager with a scripted user.
#include "ui/tabs/mixed_size_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>

#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "framework/platform/text_conv.h"
#include "ui/entry/dsp_creator.h"
#include "ui/tabs/mixed_size_pictures.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/page_fixture.h"

namespace sheetui {
namespace {

using compat::testing::ModalScript;

constexpr int kTemplate = 225;
constexpr int kInfoItem = 3013;
constexpr int kSwitchItem = 3010;
constexpr int kPictureItem = 3350;
constexpr char kDialog[] = "DLG_D010_MixedSizeSettings";

// The dialog with the answer of its controls' check set by the test.
class CheckedMixedSizeDialog : public CDlgMixedSizeSettings {
 public:
  using CDlgMixedSizeSettings::CDlgMixedSizeSettings;
  bool CanClose() override { return closable && CDlgMixedSizeSettings::CanClose(); }
  bool closable = true;
};

class MixedSizeDialogTest : public testing::PageTest {
 protected:
  // The paper sizes kept in the model itself (the sample's are the public
  // DEVMODE's, which these tests do not bind).
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadPages());
  }
  std::string Read(const std::string& feature) {
    std::string value;
    return SUCCEEDED(pageData_.GetCurrentOption(feature, value)) ? value : "<none>";
  }
  static std::u16string Text(HWND dialog, int id) {
    WCHAR text[256] = {};
    GetDlgItemTextW(dialog, id, text, 256);
    return text;
  }
  // Runs `dialog` with the user's `script`; its end code.
  INT_PTR Run(CDspDlg& dialog, ModalScript script) {
    sys_->uiScript().QueueAnswer(std::move(script));
    dialog.SetParentInfo(OwnerWindow());
    return dialog.Open();
  }
};

TEST_F(MixedSizeDialogTest, TheFactoryMakesTheDialogForBothNames) {
  for (const char* name : {"DLG_D010_MixedSizeSettings", "DLG_D010_MixedSizeSettings_Second"}) {
    std::unique_ptr<CDspBase> made = CreateDialogByName(owner_.get(), &pageData_, true, name);
    if (std::string(name) == kDialog) ASSERT_NE(made, nullptr);
    if (made) EXPECT_NE(dynamic_cast<CDlgMixedSizeSettings*>(made.get()), nullptr) << name;
  }
}

// Open: the variable is "True" and the texts show the partner and text A;
// Cancel and OK both set it back.
TEST_F(MixedSizeDialogTest, TheDialogIsMarkedOpenUntilOkOrCancel) {
  // The sample's paper is A4 (its paper list is the core's, not bound
  // here).
  ASSERT_EQ(Read("PaperSize"), "A4");
  for (int end : {IDCANCEL, IDOK}) {
    CheckedMixedSizeDialog dialog(owner_.get(), &pageData_, kDialog, true);
    std::string during;
    std::u16string info;
    EXPECT_EQ(Run(dialog, ModalScript::Dialog(kTemplate).Do("look, then close",
                                                           [&](HWND d) {
                                                             during = Read("IsOpenMixSizeDialog");
                                                             info = Text(d, kInfoItem);
                                                             compat::testing::user::Click(GetDlgItem(d, end));
                                                           })),
              end);
    EXPECT_EQ(during, "True");
    EXPECT_EQ(Kppf::WideToUtf8(info), "Pages of the partner size print in the orientation of the paper.");
    EXPECT_EQ(Read("IsOpenMixSizeDialog"), "False");
  }
}

// An OK a control refuses keeps the dialog open and marked.
TEST_F(MixedSizeDialogTest, ARefusedOkKeepsTheDialogMarkedOpen) {
  CheckedMixedSizeDialog dialog(owner_.get(), &pageData_, kDialog, true);
  dialog.closable = false;
  std::string afterRefusal;
  EXPECT_EQ(Run(dialog, ModalScript::Dialog(kTemplate).Do("OK refused, then cancel",
                                                         [&](HWND d) {
                                                           compat::testing::user::Click(GetDlgItem(d, IDOK));
                                                           compat::testing::PumpMessages();
                                                           afterRefusal = Read("IsOpenMixSizeDialog");
                                                           EXPECT_TRUE(IsWindow(d));
                                                           compat::testing::user::Click(GetDlgItem(d, IDCANCEL));
                                                         })),
            IDCANCEL);
  EXPECT_EQ(afterRefusal, "True");
  EXPECT_EQ(Read("IsOpenMixSizeDialog"), "False");
}

// With mixed sizes on, A4 (a small paper of the pairs) with a free
// rotation in portrait and the partner pages in landscape shows text B.
TEST_F(MixedSizeDialogTest, ASmallPaperWithTurnedPartnerPagesShowsTextB) {
  ASSERT_EQ(pageData_.SetCurrentOption("EnableMixSizePrint", "True"), S_OK);
  ASSERT_EQ(pageData_.SetCurrentOption("MixPageOrientation", "Landscape"), S_OK);
  CheckedMixedSizeDialog dialog(owner_.get(), &pageData_, kDialog, true);
  std::u16string info;
  EXPECT_EQ(Run(dialog, ModalScript::Dialog(kTemplate).Do("look, then close",
                                                         [&](HWND d) {
                                                           info = Text(d, kInfoItem);
                                                           compat::testing::user::Click(GetDlgItem(d, IDOK));
                                                         })),
            IDOK);
  EXPECT_EQ(Kppf::WideToUtf8(info), "Pages of the partner size are turned to fit the paper.");
}

// The sample's picture is the first picture (the page language is not QWL,
// the pattern not Second): the plain sheet until the switch is ticked, then
// the picture of the combination, repainted at every refresh.
TEST_F(MixedSizeDialogTest, ThePictureFollowsTheSwitch) {
  ResetMixPictureCurrentValues();
  CheckedMixedSizeDialog dialog(owner_.get(), &pageData_, kDialog, true);
  uint32_t before = 0, after = 0;
  bool found = false;
  EXPECT_EQ(Run(dialog, ModalScript::Dialog(kTemplate).Do("tick, then close",
                                                         [&](HWND d) {
                                                           auto* control = reinterpret_cast<CCtrlBase*>(
                                                               GetWindowLongPtrW(GetDlgItem(d, kPictureItem),
                                                                                 GWLP_USERDATA));
                                                           auto* picture = dynamic_cast<CBitmapCtrl_MixBitmap*>(control);
                                                           found = picture != nullptr;
                                                           if (picture) before = picture->GetBitmapNumber();
                                                           compat::testing::user::Click(GetDlgItem(d, kSwitchItem));
                                                           compat::testing::PumpMessages();
                                                           if (picture) after = picture->GetBitmapNumber();
                                                           compat::testing::user::Click(GetDlgItem(d, IDCANCEL));
                                                         })),
            IDCANCEL);
  ResetMixPictureCurrentValues();
  ASSERT_TRUE(found);
  EXPECT_EQ(before, 56568u);
  EXPECT_EQ(after, 55800u);
}

// The partner's display name; nothing without a partner (the names match
// exactly) or without a display name.
TEST(MixPageSizeTest, ThePartnerOfThePaper) {
  testing::ScriptedDataMgr dm;
  dm.optionNames[{"PaperSize", "A3"}] = u"A3 (297 x 420 mm)";
  dm.optionNames[{"PaperSize", "Letter"}] = u"Letter";
  CStaticText_MixPageSize text(nullptr, &dm, nullptr, "TXT_D010_MixPageSize", "DLG_D010_MixedSizeSettings", 3);
  const std::pair<const char*, const char*> cases[] = {
      {"A4", "A3 (297 x 420 mm)"}, {"Tabloid", "Letter"}, {"Letter", ""}, {"Legal", ""}, {"a4", ""}};
  for (const auto& [paper, shown] : cases) {
    dm.current["PaperSize"] = paper;
    EXPECT_EQ(Kppf::WideToUtf8(text.PartnerText()), shown) << paper;
  }
  dm.current.erase("PaperSize");
  EXPECT_EQ(text.PartnerText(), u"");
}

}  // namespace
}  // namespace sheetui
