// The custom paper-size dialog of the sample opened as a page with the
// controls the factory makes: its boxes, range text, preview, check boxes,
// stored-form list and buttons, over the stand-in spooler's forms and the
// current user's registry.
#include "ui/paper/custom_form_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/testing/registry.h"
#include "framework/model/forms_database.h"
#include "framework/platform/text_conv.h"
#include "ui/paper/custom_form_list.h"
#include "ui/paper/custom_form_store.h"
#include "ui/testing/custom_form_fixture.h"

namespace sheetui {
namespace {

constexpr char kDialog[] = "DLG_D052_CustomForm";
// Items of the sample's template.
constexpr int kName = kCustomFormNameItem;
constexpr int kWidth = kCustomFormWidthItem;
constexpr int kLength = kCustomFormLengthItem;
constexpr int kList = kCustomFormListItem;
constexpr int kMillimetre = 3302;
constexpr int kInches = 3303;
constexpr int kRange = 3311;
constexpr int kAdd = 3312;
constexpr int kShare = 3313;
constexpr int kPreview = 3314;
constexpr int kSizeInfo = 3315;
constexpr int kSave = 3316;
constexpr int kDelete = 3317;

class CustomFormDialogTest : public testing::CustomFormStoreTest {
 protected:
  // The sample's own variables and ranges.
  std::string ExtraEntries() const override { return {}; }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CustomFormStoreTest::SetUp());
    shared_ = Kppf::CForm::GetInstance(pageData_.GetDeviceModelMgr());
    ASSERT_NE(shared_, nullptr);
    sys_->messageBoxes().SetStandingReply(std::nullopt);
  }
  void TearDown() override {
    ClosePage(page_);
    Kppf::CForm::ReleaseInstance();
    CustomFormStoreTest::TearDown();
  }
  // The dialog as it opens for the job's paper.
  void OpenDialog(bool documentMode = true) {
    PrepareCustomFormModel(&pageData_, shared_, documentMode);
    // The unit buttons put "Units" back to its default as they open; the
    // unit set before is chosen again, as a user does.
    const std::string units = Current("Units");
    ClosePage(page_);
    page_ = OpenPage(kDialog);
    ASSERT_NE(page_->GetWindow(), nullptr);
    ShowWindow(page_->GetWindow(), SW_SHOW);
    Pump();
    if (Current("Units") == units) return;
    const int button = kMillimetre + (units == "Inches" ? 1 : units == "Point" ? 2 : 0);
    ASSERT_TRUE(compat::testing::user::Click(Item(button)));
    Pump();
    ASSERT_EQ(Current("Units"), units);
  }
  // Leaves the box `id` for the name box (or the width box when it is the
  // name box).
  void Leave(int id) {
    FocusOn(id == kName ? kWidth : kName);
    Pump();
  }
  std::u16string Model(const char* feature) {
    std::u16string text;
    if (FAILED(pageData_.GetCurrentOptionW(feature, text))) return u"<none>";
    return text;
  }
  int Rows() { return static_cast<int>(SendMessageW(Item(kList), LVM_GETITEMCOUNT, 0, 0)); }
  std::u16string Cell(int row, int column) {
    WCHAR buffer[128] = {};
    LVITEMW get{};
    get.iSubItem = column;
    get.pszText = buffer;
    get.cchTextMax = 128;
    SendMessageW(Item(kList), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&get));
    return buffer;
  }
  int Image(int row) {
    LVITEMW get{};
    get.mask = LVIF_IMAGE;
    get.iItem = row;
    SendMessageW(Item(kList), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
    return get.iImage;
  }
  int RowOf(const std::u16string& name) {
    for (int row = 0; row < Rows(); ++row)
      if (Cell(row, 1) == name) return row;
    return -1;
  }
  int Selected() {
    return static_cast<int>(SendMessageW(Item(kList), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  }
  bool Enabled(int id) { return IsWindowEnabled(Item(id)) != FALSE; }
  // Types `name` and saves it, shared or for the user only.
  void SaveAs(const std::u16string& name, bool shared) {
    Retype(kName, name);
    Leave(kName);
    if ((IsDlgButtonChecked(page_->GetWindow(), kShare) == BST_CHECKED) != shared) {
      ASSERT_TRUE(compat::testing::user::Click(Item(kShare)));
      Pump();
    }
    ASSERT_TRUE(compat::testing::user::Click(Item(kSave)));
    Pump();
  }

  Kppf::CForm* shared_ = nullptr;
};

// A new form opens with the default name and A4 in millimetres; the range
// text follows the unit the user chooses, and so do the boxes.
TEST_F(CustomFormDialogTest, ANewFormOpensInTheUnitsTheUserChooses) {
  SetOption("PaperSize", "A4");
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  EXPECT_EQ(Text(kName), u"New Form");
  EXPECT_EQ(Text(kWidth), u"210.0");
  EXPECT_EQ(Text(kLength), u"297.0");
  EXPECT_EQ(Text(kRange), u"Width 100.0 to 297.0 mm, length 148.0 to 420.0 mm");
  // The spooler's postcard is the one stored form, a shared one.
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(Cell(0, 1), u"Postcard");
  EXPECT_EQ(Image(0), 0);
  EXPECT_EQ(Selected(), -1);
  EXPECT_EQ(Current("AddCustomForm"), "On");

  ASSERT_TRUE(compat::testing::user::Click(Item(kInches)));
  Pump();
  ASSERT_EQ(Current("Units"), "Inches");
  EXPECT_EQ(Text(kWidth), u"8.27");
  EXPECT_EQ(Text(kLength), u"11.69");
  EXPECT_EQ(Text(kRange), u"Width 3.94 to 11.69 in, length 5.83 to 16.54 in");
}

// The list marks its first row as focused while none is selected; that is
// no choice of the user's and leaves the size in the boxes as it was.
TEST_F(CustomFormDialogTest, TheListsFocusMarkLeavesTheBoxes) {
  PrepareCustomFormModel(&pageData_, shared_, true);
  ASSERT_EQ(pageData_.SetCurrentOptionInt("CustomFormWidth", 1500), S_OK);
  ClosePage(page_);
  page_ = OpenPage(kDialog);
  ASSERT_NE(page_->GetWindow(), nullptr);
  Pump();
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(SendMessageW(Item(kList), LVM_GETITEMSTATE, 0, LVIS_FOCUSED), static_cast<LRESULT>(LVIS_FOCUSED));
  EXPECT_EQ(Selected(), -1);
  EXPECT_EQ(CurrentInt("CustomFormWidth"), 1500);
  EXPECT_EQ(Current("CustomFormListView"), "None");
}

// The name box: a name the form rule refuses brings message 96 and the
// last accepted name back (none before the first).
TEST_F(CustomFormDialogTest, ARefusedNameBringsTheLastAcceptedOneBack) {
  // The dialog's own unit: no click leaves the name box before the test.
  SetOption("Units", "Inches");
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  const struct {
    std::u16string typed;
    bool accepted;
    std::u16string after;
  } cases[] = {
      {u"", false, u""},         {u" Wide", false, u""},  {u"\\Share", false, u""},
      {u"Wide", true, u"Wide"},  {u" x", false, u"Wide"}, {u"Tall (A)", true, u"Tall (A)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    sys_->messageBoxes().Clear();
    if (!c.accepted) sys_->messageBoxes().QueueReply(IDOK);
    Retype(kName, c.typed);
    Leave(kName);
    EXPECT_EQ(Boxes().size(), c.accepted ? 0u : 1u);
    if (!c.accepted && !Boxes().empty()) EXPECT_EQ(Boxes()[0].caption, u"Invalid Entry");
    EXPECT_EQ(Text(kName), c.after);
    EXPECT_EQ(Model("CustomFormName"), c.after);
  }
  // Typing in the box makes the form one to save.
  SetOption("SaveCustomForm", "Disable");
  Retype(kName, u"Other");
  EXPECT_EQ(Current("SaveCustomForm"), "Enable");
}

// A job size outside the range stays in the model until the user leaves the
// box with a text it refuses: the nearer end of the range comes, with
// message 86, and the form is one to save.
TEST_F(CustomFormDialogTest, ARefusedSizeBringsTheNearerEndOfTheRange) {
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  // Within the range: the typed size is taken.
  Retype(kWidth, u"150.5");
  Leave(kWidth);
  EXPECT_EQ(CurrentInt("CustomFormWidth"), 1505);
  EXPECT_TRUE(Boxes().empty());

  // A model value beyond the maximum and a text the box refuses.
  ASSERT_EQ(pageData_.SetCurrentOptionInt("CustomFormLength", 4500), S_OK);
  SetOption("SaveCustomForm", "Disable");
  sys_->messageBoxes().QueueReply(IDOK);
  Retype(kLength, u"abc");
  Leave(kLength);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"Value Out of Range");
  EXPECT_NE(Boxes()[0].text.find(u"450.0: 420.0"), std::u16string::npos) << std::string(Boxes()[0].text.begin(),
                                                                                        Boxes()[0].text.end());
  EXPECT_EQ(Text(kLength), u"420.0");
  EXPECT_EQ(CurrentInt("CustomFormLength"), 4200);
  EXPECT_EQ(Current("SaveCustomForm"), "Enable");
}

// Saving a new shared form and then a per-user one: both are stored where
// the share box says and listed, the shared one with the icon; the last
// saved is selected and nothing is left to save.
TEST_F(CustomFormDialogTest, SavedFormsAreStoredAndListed) {
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  ASSERT_NO_FATAL_FAILURE(SaveAs(u"Wide", true));
  ASSERT_NO_FATAL_FAILURE(SaveAs(u"Mine", false));
  EXPECT_TRUE(Boxes().empty());

  const std::vector<std::u16string> spooler = SpoolerUserForms();
  EXPECT_NE(std::find(spooler.begin(), spooler.end(), u"Wide"), spooler.end());
  EXPECT_EQ(std::find(spooler.begin(), spooler.end(), u"Mine"), spooler.end());
  Kppf::FormRecord mineStored;
  EXPECT_TRUE(shared_->FindFormByName(u"Mine", Kppf::kFormKindLocal, mineStored));
  EXPECT_TRUE(sys_->registry().KeyExists(HKEY_CURRENT_USER,
                                          static_cast<const Kppf::CFormLocal*>(shared_->GetStores()[1].get())
                                                  ->GetKeyPath() + u"\\" + Kppf::WideToHex4(u"Mine")));

  ASSERT_EQ(Rows(), 3);
  const int wide = RowOf(u"Wide"), mine = RowOf(u"Mine");
  ASSERT_GE(wide, 0);
  ASSERT_GE(mine, 0);
  EXPECT_EQ(Image(wide), 0);
  EXPECT_EQ(Image(mine), 1);
  EXPECT_EQ(Cell(wide, 0), u"");
  // The user's measure is in inches.
  EXPECT_EQ(Cell(wide, 2), u"8.2 x 11.6 in");
  EXPECT_EQ(Selected(), mine);
  EXPECT_EQ(Text(kSizeInfo), u"Mine (8.2 x 11.6 in)");
  EXPECT_EQ(Current("SaveCustomForm"), "Disable");
  EXPECT_EQ(Current("AddCustomForm"), "Off");

  // The columns share the width one, five and four tenths.
  RECT client{};
  GetClientRect(Item(kList), &client);
  const int width = client.right - client.left;
  EXPECT_EQ(SendMessageW(Item(kList), LVM_GETCOLUMNWIDTH, 0, 0), width / 10);
  EXPECT_EQ(SendMessageW(Item(kList), LVM_GETCOLUMNWIDTH, 1, 0), width * 5 / 10);
  EXPECT_EQ(SendMessageW(Item(kList), LVM_GETCOLUMNWIDTH, 2, 0), width * 4 / 10);
}

// Choosing a stored form loads it; saving under its name asks message 97
// and updates it in its store.
TEST_F(CustomFormDialogTest, ChoosingAFormLoadsItAndItsNameOverwritesIt) {
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  ASSERT_NO_FATAL_FAILURE(SaveAs(u"Wide", true));
  Retype(kWidth, u"200.0");
  Leave(kWidth);
  ASSERT_NO_FATAL_FAILURE(SaveAs(u"Other", true));
  ASSERT_TRUE(compat::testing::user::ClickListItem(Item(kList), RowOf(u"Wide")));
  Pump();
  EXPECT_EQ(Text(kName), u"Wide");
  EXPECT_EQ(Text(kWidth), u"210.0");
  EXPECT_EQ(Current("ShareCustomForm"), "On");

  Retype(kLength, u"300.0");
  Leave(kLength);
  sys_->messageBoxes().QueueReply(IDYES);
  ASSERT_TRUE(compat::testing::user::Click(Item(kSave)));
  Pump();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"Stored Forms");
  Kppf::FormRecord stored;
  ASSERT_TRUE(shared_->FindFormByName(u"Wide", Kppf::kFormKindCommon, stored));
  EXPECT_EQ(stored.PaperDimension.length, 300000);
  bool found = false;
  for (const compat::SpoolerForm& f : sys_->spooler().Forms()) {
    if (f.name != u"Wide") continue;
    found = true;
    EXPECT_EQ(f.size.cy, 300000);
  }
  EXPECT_TRUE(found);
}

// Deleting asks message 97; a Yes removes the form from its store and the
// list and resets the boxes; with the last form gone the focus moves on.
TEST_F(CustomFormDialogTest, DeletingRemovesTheFormEverywhere) {
  // Without the spooler's postcard the user's form is the only one.
  Kppf::FormRecord postcard;
  ASSERT_TRUE(shared_->FindFormByName(u"Postcard", Kppf::kFormKindCommon, postcard));
  ASSERT_TRUE(shared_->DeleteForm(postcard));
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  ASSERT_NO_FATAL_FAILURE(SaveAs(u"Mine", false));
  ASSERT_EQ(Rows(), 1);
  ASSERT_EQ(Current("CustomFormListView") == "None", false);

  sys_->messageBoxes().QueueReply(IDNO);
  ASSERT_TRUE(compat::testing::user::Click(Item(kDelete)));
  Pump();
  EXPECT_EQ(Rows(), 1);
  Kppf::FormRecord kept;
  EXPECT_TRUE(shared_->FindFormByName(u"Mine", Kppf::kFormKindLocal, kept));

  sys_->messageBoxes().QueueReply(IDYES);
  ASSERT_TRUE(compat::testing::user::Click(Item(kDelete)));
  Pump();
  EXPECT_EQ(Rows(), 0);
  Kppf::FormRecord gone;
  EXPECT_FALSE(shared_->FindFormByName(u"Mine", Kppf::kFormKindLocal, gone));
  EXPECT_EQ(Text(kName), u"New Form");
  EXPECT_EQ(Text(kWidth), u"210.0");
  EXPECT_EQ(Text(kLength), u"297.0");
  EXPECT_NE(GetFocus(), Item(kDelete));
  // Nothing selected: the button does nothing.
  sys_->messageBoxes().Clear();
  ASSERT_TRUE(compat::testing::user::Click(Item(kDelete)));
  Pump();
  EXPECT_TRUE(Boxes().empty());
}

// Turning "add" on clears the list's selection and names a new form.
TEST_F(CustomFormDialogTest, TurningAddOnStartsANewForm) {
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  ASSERT_NO_FATAL_FAILURE(SaveAs(u"Wide", true));
  ASSERT_EQ(Selected(), RowOf(u"Wide"));
  ASSERT_EQ(Current("AddCustomForm"), "Off");
  ASSERT_TRUE(compat::testing::user::Click(Item(kAdd)));
  Pump();
  EXPECT_EQ(Current("AddCustomForm"), "On");
  EXPECT_EQ(Current("CustomFormListView"), "None");
  EXPECT_EQ(Model("CustomFormName"), u"New Form");
  EXPECT_EQ(Selected(), -1);
  EXPECT_EQ(IsDlgButtonChecked(page_->GetWindow(), kAdd), static_cast<UINT>(BST_CHECKED));
}

// In the printer's settings the dialog has no OK and its Cancel closes.
TEST_F(CustomFormDialogTest, ThePrintersSettingsHaveNoOkAndAClose) {
  MakeOwner(Kppf::CSystemUIInfo::kDeviceSettings, true);
  ASSERT_NO_FATAL_FAILURE(OpenDialog(false));
  EXPECT_FALSE(IsWindowVisible(Item(IDOK)));
  EXPECT_EQ(Text(IDCANCEL), u"Close");
  EXPECT_EQ(Current("AddCustomForm"), "Off");
}

// The preview's outline follows the size, scaled against the largest form.
TEST_F(CustomFormDialogTest, ThePreviewOutlinesTheSize) {
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  auto* preview = Control<CBitmapCtrl_CustomFormPreview>("BMP_D052_CustomFormPreview");
  ASSERT_NE(preview, nullptr);
  RECT client{};
  GetClientRect(Item(kPreview), &client);
  ASSERT_GT(client.right, 0);
  int32_t right = 0, bottom = 0;
  // The sample's largest form is 297 x 420 mm.
  ASSERT_TRUE(CustomFormPreviewOutline(2970, 4200, 2100, 2970, client.right, client.bottom, right, bottom));
  ASSERT_LT(bottom + 5, client.bottom);
  HDC screen = GetDC(Item(kPreview));
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = SelectObject(dc, bitmap);
  preview->Draw(dc);
  // A black frame from the corner to the outline's far corner (give or
  // take its last pixel), filled, on the dialog's background.
  EXPECT_EQ(GetPixel(dc, right / 2, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, bottom / 2), RGB(0, 0, 0));
  EXPECT_NE(GetPixel(dc, right / 2, bottom / 2), RGB(0, 0, 0));
  EXPECT_NE(GetPixel(dc, right + 2, bottom / 2), RGB(0, 0, 0));
  EXPECT_NE(GetPixel(dc, right / 2, bottom + 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, right + 2, bottom + 2), GetPixel(dc, client.right - 1, client.bottom - 1));
  // A larger form, a larger outline.
  ASSERT_EQ(pageData_.SetCurrentOptionInt("CustomFormLength", 4200), S_OK);
  preview->Draw(dc);
  EXPECT_EQ(GetPixel(dc, 0, bottom + 5), RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(Item(kPreview), screen);
}

}  // namespace
}  // namespace sheetui
