// The About dialog: its texts composed without a window, the version
// resources of the package and of the core driver's configuration module,
// and the banner's layout and painting on a headless dialog.
#include "ui/tabs/about_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/gdi.h"
#include "compat/testing/resource.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/testing/version_block.h"
#include "ui/dialogs/msg_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

using compat::testing::BuildVersionBlock;
using compat::testing::VersionBlockSpec;

// A data manager whose "String" modules are files of the driver directory.
class Data : public testing::ScriptedDataMgr {
 public:
  // An empty `stringModule` stands for a package that names no string module. `list` is then left
  // as it was and the caller gets false.
  bool GetResourceDllName(const std::string& kind, std::u16string& list) override {
    if (kind != "String" || stringModule.empty()) return false;
    list = stringModule;
    return true;
  }
  // Treats `list` as one file name and maps it as data, so its resources can be read without
  // running its code. The other arguments play no part. A failed load returns null and is not
  // recorded.
  HMODULE LoadResourceModule(const std::u16string& list, UINT, LPCWSTR, DWORD) override {
    HMODULE module = LoadLibraryExW(list.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module) loaded.push_back(module);
    return module;
  }
  // LoadLibraryExW counts references, so a module loaded twice is listed twice and freed twice.
  ~Data() override {
    for (HMODULE module : loaded) FreeLibrary(module);
  }
  std::u16string stringModule;
  std::vector<HMODULE> loaded;
};

// "Edition: " and "Core driver " end in a space because the composed texts put nothing between
// title and value. The suffix and the mark have none: GetAboutVersionText adds the space before
// each of them.
void AboutStrings(testing::ScriptedDataMgr& data) {
  data.strings[kAboutVersionTitle] = u"KP Printer Driver";
  // Six arguments in this order: the four halves of the product version, the language id as text,
  // then the context number.
  data.strings[kAboutVersionFormat] = u"Version %d.%d.%d.%d (%s/%d)";
  data.strings[kAboutVersionSuffix] = u"Build";
  data.strings[kAboutLanguageId] = u"0409";
  data.strings[kAboutCustomisedMark] = u"Custom";
  data.strings[kAboutCommentTitle] = u"Edition: ";
  data.strings[kAboutCoreVersionTitle] = u"Core driver ";
}

TEST(AboutTextTest, VersionAndCommentFollowTheProductId) {
  AboutVersionInfo own;
  own.productVersionMS = 0x00030002;
  own.productVersionLS = 0x0001000A;
  struct Case {
    const char* name;
    const char* productId;  // null: missing
    const char* comment;    // null: missing
    const char16_t* version;
    const char16_t* commentText;
  };
  // An empty id counts as no id, and without an id the comment is ignored even when it is set.
  // With an id but no comment the title still appears alone. Each "&" is doubled by itself, so the
  // three in "R&D && more" become six; text drawing would otherwise take a single "&" as a
  // mnemonic prefix.
  const std::vector<Case> cases = {
      {"no id", nullptr, "Ignored", u"KP Printer Driver\nVersion 3.2.1.10 (0409/1) Build", u""},
      {"empty id", "", "Ignored", u"KP Printer Driver\nVersion 3.2.1.10 (0409/1) Build", u""},
      {"id", "X1", nullptr, u"KP Printer Driver\nVersion 3.2.1.10 (0409/1) Build Custom", u"Edition: "},
      {"ampersands", "X1", "R&D && more", u"KP Printer Driver\nVersion 3.2.1.10 (0409/1) Build Custom",
       u"Edition: R&&D &&&& more"},
  };
  for (const Case& c : cases) {
    testing::ScriptedDataMgr data;
    AboutStrings(data);
    // A null leaves the key out of the map, which keeps "missing" distinct from "empty".
    if (c.productId) data.globals["*PDCTID:"] = c.productId;
    if (c.comment) data.globals["*AdditionalVersionComment:"] = c.comment;
    EXPECT_EQ(GetAboutVersionText(&data, own, 1), c.version) << c.name;
    EXPECT_EQ(GetAboutCommentText(&data), c.commentText) << c.name;
  }
}

// The version line's format comes from a resource module: a format that
// asks for other or more arguments than the six is not used.
TEST(AboutTextTest, TheVersionFormatIsCheckedBeforeItIsUsed) {
  // The fifth argument is the one text. The mismatch cases below depend on that position.
  const std::vector<FormatArg> args = {{false, 3, {}}, {false, 2, {}}, {false, 1, {}},
                                       {false, 0, {}}, {true, 0, u"0409"}, {false, 7, {}}};
  struct Case {
    const char16_t* format;
    const char16_t* text;
  };
  // A refused format gives an empty text, not the part formatted so far: "%d.%d.%d.%d %d %d" has
  // four good numbers before the fifth conversion meets the text. In the second row "%02d" pads 2
  // to "02", "%.2s" keeps the first two units of "0409", and "%%" uses up no argument, so "%X"
  // still gets the 7.
  const std::vector<Case> cases = {
      {u"%d.%d.%d.%d %s %d", u"3.2.1.0 0409 7"},
      {u"%u.%02d.%x.%lu [%.2s] %X 100%%", u"3.02.1.0 [04] 7 100%"},
      {u"v%d", u"v3"},                          // fewer placeholders are fine
      {u"%-4d|%4d|", u"3   |   2|"},
      {u"%d.%d.%d.%d %d %d", u""},               // a number for the text
      {u"%s", u""},                              // a text for a number
      {u"%d.%d.%d.%d %s %d %d", u""},            // a seventh argument
      {u"%n", u""},
      {u"%p", u""},
      {u"trailing %", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatWithArgs(c.format, args, kAboutVersionLineMax), c.text) << std::u16string(c.format).size();
  }
  // A width larger than the line is cut to it.
  EXPECT_EQ(FormatWithArgs(u"%999999999d", args, kAboutVersionLineMax).size(), kAboutVersionLineMax);
  // The limit holds for literal text as well: 300 units without any conversion are cut to 128.
  EXPECT_EQ(FormatWithArgs(std::u16string(300, u'x'), args, kAboutVersionLineMax).size(), kAboutVersionLineMax);
}

TEST(AboutTextTest, LogoTextColourIsBlackOnlyForBlack) {
  struct Case {
    const char* value;  // null: missing
    COLORREF color;
  };
  // The comparison is case-sensitive, so "black" falls to white just as a missing attribute does.
  for (const Case& c : {Case{"Black", RGB(0, 0, 0)}, Case{"White", RGB(255, 255, 255)},
                        Case{"black", RGB(255, 255, 255)}, Case{nullptr, RGB(255, 255, 255)}}) {
    testing::ScriptedDataMgr data;
    if (c.value) data.featureAttributes[{"CorporateLogo", "*FontColor:"}] = {c.value};
    EXPECT_EQ(GetLogoTextColor(&data), c.color) << (c.value ? c.value : "missing");
  }
}

class AboutVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = sys_->driverDirectory() + u"\\";
    AboutStrings(data_);
  }
  // Writes a module file whose sole resource is the given version block. It has to be in the
  // driver directory before the code under test loads it.
  void Place(const std::u16string& file, const std::vector<BYTE>& block) {
    compat::testing::WriteHostFile(sys_.Host(dir_ + file),
                                   "KPRESOURCE 1\n" + compat::testing::VersionResourceText(block));
  }
  // A printer whose driver's configuration module is `config`.
  HANDLE Printer(const std::u16string& config) {
    // The printer refers to its driver by name, so the two names must match, and the driver is
    // registered first. The caller owns the returned handle and closes it with ClosePrinter.
    // EXPECT is used because the ASSERT macros need a function that returns void.
    compat::SpoolerDriver driver;
    driver.name = u"KP Core Driver";
    driver.configFile = config;
    EXPECT_TRUE(sys_->spooler().AddDriver(driver));
    compat::SpoolerPrinter printer;
    printer.name = u"KP About";
    printer.driverName = u"KP Core Driver";
    EXPECT_TRUE(sys_->spooler().AddPrinter(printer));
    HANDLE handle = nullptr;
    // OpenPrinterW takes a non-const name, hence the local string in place of a literal.
    std::u16string name = u"KP About";
    EXPECT_TRUE(OpenPrinterW(name.data(), &handle, nullptr));
    return handle;
  }
  // `version` fills just the "ProductVersion" text. The numeric product version stays 0x00050001,
  // so a test that passes another text can tell which of the two was read.
  static VersionBlockSpec Spec(const std::u16string& version, const std::u16string& legal) {
    VersionBlockSpec spec;
    spec.productVersionMS = 0x00050001;
    // The table's key is the translation pair in hex: 0x0409 and 0x04b0 give "040904b0". Changing
    // one without the other makes the table unreachable.
    spec.tables = {{u"040904b0", {{u"ProductVersion", version}, {u"LegalCopyRight", legal}}}};
    spec.translations = {{0x0409, 0x04b0}};
    return spec;
  }

  // Declared before `data_` and so destroyed after it: the destructor of `data_` still frees its
  // modules while the test system exists.
  compat::testing::TestSystem sys_;
  std::u16string dir_;
  Data data_;
};

TEST_F(AboutVersionTest, TheOwnVersionComesFromTheStringModule) {
  Place(u"KPSTR.DLL", BuildVersionBlock(Spec(u"5.1", u"(c) Own")));
  AboutVersionInfo own;
  // `own` is reused for the successful read below.
  EXPECT_FALSE(ReadOwnVersionInfo(&data_, own));  // no string module named
  data_.stringModule = u"KPSTR.DLL";
  ASSERT_TRUE(ReadOwnVersionInfo(&data_, own));
  EXPECT_EQ(own.productVersionMS, 0x00050001u);
  EXPECT_EQ(own.legal, u"(c) Own");
  // The first translation names the table: another table is not read.
  VersionBlockSpec other = Spec(u"5.1", u"(c) Own");
  // The pair now asks for table "040704b0", which the block does not have.
  other.translations = {{0x0407, 0x04b0}};
  Place(u"KPOTHER.DLL", BuildVersionBlock(other));
  data_.stringModule = u"KPOTHER.DLL";
  AboutVersionInfo none;
  // False here means no legal text, not an unread block: the numeric version sits outside the
  // string tables and is filled in all the same.
  EXPECT_FALSE(ReadOwnVersionInfo(&data_, none));
  EXPECT_EQ(none.productVersionMS, 0x00050001u);
  EXPECT_EQ(none.legal, u"");
}

TEST_F(AboutVersionTest, LegalTextByTheCoreDriver) {
  // The text "6.3.9600" differs from the numeric 5.1 of the same block, so the expected line
  // proves that the core version comes from the string table.
  Place(u"KPCORE.DLL", BuildVersionBlock(Spec(u"6.3.9600", u"(c) Core")));
  data_.printer = Printer(u"KPCORE.DLL");
  AboutVersionInfo own;
  own.legal = u"(c) Own";
  own.hasLegal = true;
  data_.current["PDLKind"] = "PCL";
  // The core driver's printer is already set at this point; "PCL" alone keeps its version and
  // notice out.
  EXPECT_EQ(GetAboutLegalText(&data_, own), u"\n\n(c) Own");
  data_.current["PDLKind"] = "PS";
  EXPECT_EQ(GetAboutLegalText(&data_, own), u"(c) Own\nCore driver 6.3.9600\n(c) Core");
  // Without an own notice the core driver's still shows.
  EXPECT_EQ(GetAboutLegalText(&data_, AboutVersionInfo{}), u"\nCore driver 6.3.9600\n(c) Core");
  ClosePrinter(data_.printer);
}

TEST_F(AboutVersionTest, AConfigurationModuleWithoutVersionAddsOnlyTheLineFeed) {
  // A loadable module with a string table but no version resource. The title 8309 is dropped
  // together with the version it would introduce.
  compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPBARE.DLL"), "KPRESOURCE 1\nSTRINGTABLE\n1 \"a\"\nEND\n");
  data_.printer = Printer(u"KPBARE.DLL");
  data_.current["PDLKind"] = "PS";
  AboutVersionInfo own;
  own.legal = u"(c) Own";
  own.hasLegal = true;
  EXPECT_EQ(GetAboutLegalText(&data_, own), u"(c) Own\n");
  ClosePrinter(data_.printer);
}

// The banner on a headless dialog: 300 x 200, the banner 340 x 120 at the
// top left, item 30081 100 high.
class AboutLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys_->clock().SetVirtual();
    // A plain STATIC window plays the dialog. Its position away from the origin lets a test notice
    // when growing also moves it.
    dialog_ = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 50, 60, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog_, nullptr);
    // Item 30081 is left out on purpose: a test that needs the frame creates it itself. The
    // comment's bottom at 140 lies below the legal text's top at 130, an overlap the painting test
    // relies on.
    Item(kLogo, {0, 0, 340, 120});
    Item(kModelItem, {10, 10, 110, 30});
    Item(kCommentItem, {10, 40, 110, 140});
    Item(kLegalItem, {10, 130, 210, 170});
    Item(kVersionItem, {200, 40, 280, 60});
    Item(IDOK, {220, 170, 290, 190});
    // Ties the layout name to the item id, so that the control under test finds its window.
    data_.resources["BMP_D029_CORPORATELOGO"] = kLogo;
  }
  // Destroying the parent also destroys the child items.
  void TearDown() override { DestroyWindow(dialog_); }
  // `r` holds edges in the dialog's client coordinates, while CreateWindowExW wants a width and a
  // height. For a child window the menu argument carries the item id.
  HWND Item(int id, RECT r) {
    return CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, dialog_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                           nullptr);
  }
  // An `id` of 0 measures the dialog itself. The probe is built just to borrow GetChildRect;
  // InitDisplay is not called on it, so measuring moves nothing.
  RECT Rect(int id) {
    RECT r{};
    CBitmapCtrl_CorporationLogo probe(nullptr, &data_, dialog_, "BMP_D029_CORPORATELOGO", u"");
    probe.GetChildRect(id ? GetDlgItem(dialog_, id) : dialog_, r);
    return r;
  }
  static RECT Sized(RECT r) { return {0, 0, r.right - r.left, r.bottom - r.top}; }

  static constexpr int kLogo = 3651;
  static constexpr int kModelItem = kAboutModelItem;
  static constexpr int kCommentItem = kAboutCommentItem;
  static constexpr int kLegalItem = kAboutLegalItem;
  static constexpr int kVersionItem = kAboutVersionItem;
  compat::testing::TestSystem sys_;
  testing::ScriptedDataMgr data_;
  HWND dialog_ = nullptr;
};

// RECT has no comparison operator of its own.
bool Same(RECT a, RECT b) { return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom; }

// The overhang is the banner's size less the frame item's. Without the frame there is nothing to
// compare with, so neither the dialog nor its items change, although the banner is wider than the
// dialog.
TEST_F(AboutLayoutTest, AMissingFrameItemLeavesTheTemplateSize) {
  CBitmapCtrl_CorporationLogo logo(nullptr, &data_, dialog_, "BMP_D029_CORPORATELOGO", u"");
  logo.InitDisplay(nullptr);
  RECT window{};
  GetWindowRect(dialog_, &window);
  EXPECT_EQ(window.right - window.left, 300);
  EXPECT_EQ(window.bottom - window.top, 200);
  EXPECT_TRUE(Same(Rect(kModelItem), RECT{10, 10, 110, 30}));
  EXPECT_TRUE(Same(Rect(IDOK), RECT{220, 170, 290, 190}));
}

TEST_F(AboutLayoutTest, TheDialogGrowsToTheBannerAndTheItemsFollow) {
  Item(kAboutFrameItem, {0, 0, 300, 100});
  // Two vertical distances, 20 and 30 dialog units, converted in one call. Their pixel values
  // depend on the dialog's base units, so the expectations are written with `t` and `b` instead of
  // fixed numbers.
  RECT units{0, 20, 0, 30};
  MapDialogRect(dialog_, &units);  // at 96 dpi
  const int t = units.top;
  const int b = units.bottom;
  CBitmapCtrl_CorporationLogo logo(nullptr, &data_, dialog_, "BMP_D029_CORPORATELOGO", u"");
  logo.InitDisplay(nullptr);
  // dx = 340 - 300, dy = 120 - 100.
  RECT window{};
  GetWindowRect(dialog_, &window);
  // The top left corner stays; the growth goes right and down.
  EXPECT_EQ(window.left, 50);
  EXPECT_EQ(window.top, 60);
  EXPECT_EQ(window.right - window.left, 340);
  EXPECT_EQ(window.bottom - window.top, 220);
  // The item moves down by t and grows by dx in width and by dy + t in height: the top is 10 + t,
  // the height 20 + 20 + t, so the bottom is 50 + 2t. The comment item follows the same rule.
  EXPECT_TRUE(Same(Rect(kModelItem), RECT{10, 10 + t, 150, 50 + 2 * t}));
  EXPECT_TRUE(Same(Rect(kCommentItem), RECT{10, 40 + t, 150, 160 + 2 * t}));
  // As above with b for t: the height goes from 40 to 60 + b, which puts the bottom at 190 + 2b.
  EXPECT_TRUE(Same(Rect(kLegalItem), RECT{10, 130 + b, 250, 190 + 2 * b}));
  // This item and the OK button keep their size and shift by the full overhang, 40 right and 20
  // down.
  EXPECT_TRUE(Same(Rect(kVersionItem), RECT{240, 60, 320, 80}));
  EXPECT_TRUE(Same(Rect(IDOK), RECT{260, 190, 330, 210}));
}

TEST_F(AboutLayoutTest, TheCommentIsDrawnOverTheBannerAboveTheLegalText) {
  data_.featureAttributes[{"CorporateLogo", "*FontColor:"}] = {"Black"};
  CBitmapCtrl_CorporationLogo logo(nullptr, &data_, dialog_, "BMP_D029_CORPORATELOGO", u"Edition: R&&D");
  // Empties the record of drawn texts, so the count below covers OnPaint alone. InitDisplay is not
  // called, which leaves the items at their template places.
  sys_->display().ClearDrawn();
  EXPECT_TRUE(logo.OnPaint());
  std::vector<compat::TextDrawing> drawn = sys_->display().TextsDrawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, u"Edition: R&&D");
  // Item 3807 reaches below item 3805's top: it ends one pixel above it.
  EXPECT_TRUE(Same(drawn[0].rect, RECT{10, 40, 110, 129}));
  // DT_NOPREFIX is absent, so the doubled "&" is shown as a single one.
  EXPECT_EQ(drawn[0].format, static_cast<UINT>(DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS));
  EXPECT_EQ(drawn[0].textColor, RGB(0, 0, 0));
  // An opaque background would cover the banner behind the letters.
  EXPECT_EQ(drawn[0].backMode, TRANSPARENT);
}

// The static texts: their texts and fonts by layout name, and their
// colours by "pfsst_NewCI".
TEST_F(AboutLayoutTest, VersionTextsTakeTheirTextAndFontByName) {
  AboutStrings(data_);
  data_.globals["*ModelName:"] = "KP Sample 5000";
  data_.globals["*PDCTID:"] = "X1";
  data_.globals["*AdditionalVersionComment:"] = "A&B";
  data_.current["PDLKind"] = "PCL";
  struct Case {
    const char* name;
    std::u16string text;
    LONG height;
    LONG weight;
    const char16_t* face;
  };
  const std::vector<Case> cases = {
      {"TXT_D029_AboutModelName", u"KP Sample 5000", 18, FW_BOLD, u"Arial"},
      {"TXT_D029_VersionInfo", u"KP Printer Driver\nVersion 0.0.0.0 (0409/7) Build Custom", 10, FW_BOLD, u"Arial"},
      {"TXT_D029_CommentInfo", u"Edition: A&&B", 10, FW_NORMAL, u"MS Shell Dlg"},
      {"TXT_D029_CopyRightInfo", u"\n\n", 10, FW_NORMAL, u"Arial"},
      {"TXT_D029_Other", u"", 10, FW_NORMAL, u"Arial"},
  };
  for (const Case& c : cases) {
    CStaticText_VersionInfo text(nullptr, &data_, dialog_, c.name, "DLG_D029_About", 0);
    EXPECT_EQ(text.GetText(), c.text) << c.name;
    EXPECT_EQ(text.GetLogFont().lfHeight, c.height) << c.name;
    EXPECT_EQ(text.GetLogFont().lfWeight, c.weight) << c.name;
    EXPECT_EQ(std::u16string(text.GetLogFont().lfFaceName), c.face) << c.name;
  }
}

TEST_F(AboutLayoutTest, NewIdentityTextsAreTransparentInTheLogoColour) {
  CStaticText_VersionInfo text(nullptr, &data_, dialog_, "TXT_D029_VersionInfo", "DLG_D029_About", 0);
  // WM_CTLCOLORSTATIC carries the device context in wParam, and the handler sets its colours on
  // that context, so the test can read them back from it.
  HDC dc = GetDC(dialog_);
  // Anything but "On" gives 0, which leaves the colours to the dialog. The null entry erases the
  // key that the passes before it set.
  for (const char* option : std::vector<const char*>{"Off", "", nullptr}) {
    if (option) data_.current["pfsst_NewCI"] = option;
    else data_.current.erase("pfsst_NewCI");
    CMsgInfo message(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0, dialog_);
    EXPECT_EQ(text.OnCtlColorStatic(message), 0) << (option ? option : "missing");
  }
  data_.current["pfsst_NewCI"] = "On";
  CMsgInfo message(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0, dialog_);
  // The null brush paints nothing, so the banner under the text stays visible.
  EXPECT_EQ(text.OnCtlColorStatic(message), reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
  EXPECT_EQ(GetTextColor(dc), RGB(255, 255, 255));  // no *FontColor:: white
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  ReleaseDC(dialog_, dc);
}

}  // namespace
}  // namespace sheetui
