// The special pages' list, buttons and pictures on a special-pages tab of
// the test's, over the job's list model.
#include "ui/controls/special_pages_controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/icon.h"
#include "compat/testing/gdi.h"
#include "compat/testing/ui_actions.h"
#include "ui/controls/control_classes.h"
#include "ui/dialogs/control_window_proc.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/testing/special_pages_controls_fixture.h"

namespace sheetui {
namespace {

using compat::testing::MessageKind;
using compat::testing::ModalScript;
using testing::BackCover;
using testing::DescribeSPList;
using testing::Exception;
using testing::FrontCover;
using testing::Insert;
using testing::Selected;
namespace user = compat::testing::user;

using Elements = std::vector<std::unique_ptr<CSPElement>>;

template <class... E>
Elements Elems(E... e) {
  Elements list;
  (list.push_back(std::move(e)), ...);
  return list;
}

// A display information whose state the test sets.
class ScriptedState : public CDspInfo {
 public:
  ScriptedState(Kppf::IDataMgr* dataMgr, const int32_t* state) : CDspInfo(dataMgr, nullptr), state_(state) {}
  bool UpdateState() override {
    const bool changed = m_state != *state_;
    m_state = *state_;
    return changed;
  }

 private:
  const int32_t* state_;
};

class SpecialPagesControls : public testing::SpecialPagesControlsTest {
 protected:
  CListView_SP_Summary* Summary() { return Control<CListView_SP_Summary>("LST_T010_SpecialPagesSummary"); }
  size_t Refreshes() { return sys_->uiScript().CountTraced(MessageKind::Posted, kMsgRefresh, page_->GetWindow()); }
  std::string Selection() {
    std::string text;
    int index = 0;
    for (const auto& e : model_->Elements()) {
      if (e->GetSelectionState() == kSPSelected) text += std::to_string(index) + " ";
      ++index;
    }
    return text;
  }
  std::string SelectedRows() {
    std::string text;
    const int count = static_cast<int>(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row)
      if (SendMessageW(List(), LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED)
        text += std::to_string(row) + " ";
    return text;
  }
  void SetLastOperation(int32_t code) { model_->SetLastOperation(&code); }
  POINT RowMiddle(int row) {
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessageW(List(), LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The list's own tooltip asks it for the tip at the mouse.
  LRESULT AskTip(NMTTDISPINFOW& info) {
    info = NMTTDISPINFOW{};
    info.hdr.hwndFrom = nullptr;
    info.hdr.code = TTN_GETDISPINFOW;
    info.lpszText = info.szText;
    return SendMessageW(List(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  }
  // The colour of the button `id`'s pixel at (x, y) of its client area.
  COLORREF Pixel(int id, int x, int y) {
    const compat::PixelSurface surface = sys_->display().WindowSurface(Item(id));
    if (x < 0 || y < 0 || x >= surface.width || y >= surface.height) return CLR_INVALID;
    return surface.pixels[static_cast<size_t>(y) * static_cast<size_t>(surface.width) + static_cast<size_t>(x)];
  }
  // The top-left corner of the arrow drawn centred in the button `id`.
  POINT ArrowCorner(int id) {
    RECT client{};
    GetClientRect(Item(id), &client);
    return POINT{(client.right - testing::kArrowWidth) / 2, (client.bottom - testing::kArrowHeight) / 2};
  }
};

// The factory makes the list, buttons and pictures by their layout names;
// the list is a report view with its three titled columns.
TEST_F(SpecialPagesControls, TheFactoryMakesTheListButtonsAndPictures) {
  ASSERT_NO_FATAL_FAILURE(OpenTab());
  const struct {
    const char* name;
    const char* className;
  } cases[] = {
      {"LST_T010_SpecialPagesSummary", "CListView_SP_Summary"},
      {"BTN_T010_SpecialPagesEdit", "CButton_SP_Edit"},
      {"BTN_T010_SpecialPagesDelete", "CButton_SP_Delete"},
      {"BTN_T010_SpecialPagesDeleteAll", "CButton_SP_DeleteAll"},
      {"BTN_T010_SpecialPagesUndo", "CButton_SP_Undo"},
      {"BTN_T010_IncreasePageOrder", "CButton_SP_Move"},
      {"BTN_T010_DecreasePageOrder", "CButton_SP_Move"},
      {"BTN_T010_AddCovers", "CButton_SP_AddCovers"},
      {"BTN_T010_AddInserts", "CButton_SP_AddInserts"},
      {"BTN_T010_AddExceptions", "CButton_SP_AddExceptions"},
      {"BTN_T010_SpecialPagesHelp", "CButton_SP_Help"},
      {"BMP_T010_AddCovers", "CActionBitmap_Covers"},
      {"BMP_T010_AddInserts", "CActionBitmap_Inserts"},
      {"BMP_T010_AddExceptions", "CActionBitmap_Exceptions"},
  };
  for (const auto& c : cases) {
    CCtrlBase* control = Control<CCtrlBase>(c.name);
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(ControlClassName(*control), c.className) << c.name;
  }
  EXPECT_EQ(Control<CButton_SP_Move>("BTN_T010_IncreasePageOrder")->GetDirection(), 0);
  EXPECT_EQ(Control<CButton_SP_Move>("BTN_T010_DecreasePageOrder")->GetDirection(), 1);

  CListView_SP_Summary* list = Summary();
  EXPECT_EQ(list->GetStringID(), 3u);
  EXPECT_TRUE(list->IsSubclassed());
  EXPECT_EQ(GetWindowLongPtrW(List(), GWL_STYLE) & LVS_TYPEMASK, static_cast<LONG_PTR>(LVS_REPORT));
  EXPECT_EQ(SendMessageW(List(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), 0x21);
  const char* titles[] = {"Pages", "Kind", "Settings"};
  for (int i = 0; i < 3; ++i) {
    WCHAR text[64] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = text;
    column.cchTextMax = 64;
    ASSERT_TRUE(SendMessageW(List(), LVM_GETCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column)));
    EXPECT_EQ(Kppf::WideToUtf8(text), titles[i]);
    EXPECT_EQ(column.fmt, LVCFMT_LEFT);
    if (i < 2) EXPECT_EQ(column.cx, 90);
  }
}

// An empty list has no rows and is no tab stop; with rows, each mirrors its
// element, and row 0 is focused (not selected) while none is selected.
TEST_F(SpecialPagesControls, TheRowsMirrorTheElements) {
  ASSERT_NO_FATAL_FAILURE(OpenTab());
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(GetWindowLongPtrW(List(), GWL_STYLE) & WS_TABSTOP, 0);
  const LRESULT emptyWidth = SendMessageW(List(), LVM_GETCOLUMNWIDTH, 2, 0);

  SetList(Elems(FrontCover(), Insert(3), Exception(5, 7), BackCover()));
  Refresh();
  std::vector<std::string> expected;
  for (const auto& e : model_->Elements()) expected.push_back(RowOf(*e));
  expected[0] += " ^";
  EXPECT_EQ(Rows(), expected);
  EXPECT_EQ(Rows()[0].rfind("Front Cover | Cover | ", 0), 0u);
  EXPECT_EQ(Rows()[1].rfind("3 | Insert | ", 0), 0u);
  EXPECT_NE(GetWindowLongPtrW(List(), GWL_STYLE) & WS_TABSTOP, 0);
  EXPECT_FALSE(model_->IsListChanged());
  EXPECT_NE(SendMessageW(List(), LVM_GETCOLUMNWIDTH, 2, 0), emptyWidth);

  // A selected element selects its row; no row is focused for it.
  SetList(Elems(FrontCover(), Selected(Insert(3))));
  Refresh();
  ASSERT_EQ(Rows().size(), 2u);
  EXPECT_EQ(SelectedRows(), "1 ");
  EXPECT_EQ(Rows()[0].find('^'), std::string::npos);

  // Emptied: no rows, no tab stop, the settings column keeps its width.
  SetList({});
  const LRESULT width = SendMessageW(List(), LVM_GETCOLUMNWIDTH, 2, 0);
  Refresh();
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(GetWindowLongPtrW(List(), GWL_STYLE) & WS_TABSTOP, 0);
  EXPECT_EQ(SendMessageW(List(), LVM_GETCOLUMNWIDTH, 2, 0), width);
}

// After a move the rows are rewritten in place (the focused row stays);
// after any other change they are rebuilt.
TEST_F(SpecialPagesControls, AfterAMoveTheRowsAreRewrittenInPlace) {
  ASSERT_NO_FATAL_FAILURE(OpenTab());
  SetList(Elems(Insert(3, 1), Selected(Insert(3, 2))));
  Refresh();
  LVITEMW focus{};
  focus.state = LVIS_FOCUSED;
  focus.stateMask = LVIS_FOCUSED;
  SendMessageW(List(), LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&focus));

  ASSERT_TRUE(user::Click(Item(976)));  // up
  EXPECT_EQ(model_->GetLastOperation(), kSPOperationMove);
  const std::vector<std::string> moved = Rows();
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0], RowOf(*model_->Elements().front()) + " *");
  EXPECT_EQ(moved[1], RowOf(*model_->Elements().back()) + " ^");
  EXPECT_EQ(model_->Elements().front()->GetInsertQuantity(), 2);

  // Another change rebuilds them: the focus goes with the old rows.
  SendMessageW(List(), LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&focus));
  model_->SetListChanged(true);
  SetLastOperation(kSPOperationEdit);
  Refresh();
  EXPECT_EQ(Rows()[1].find('^'), std::string::npos);

  // In place needs one row per element: a list that grew is not rewritten.
  Summary()->UpdateRows();
  model_->Elements().push_back(Insert(9));
  Summary()->UpdateRows();
  EXPECT_EQ(Rows().size(), 2u);
}

// A click copies each row's selection into its element; a front cover and
// the back cover that ends the list are selected together.
TEST_F(SpecialPagesControls, AClickSelectsElementsAndPairsTheCovers) {
  ASSERT_NO_FATAL_FAILURE(OpenTab());
  const struct {
    int row;
    const char* elements;
  } cases[] = {
      {0, "0 2 "},  // the front cover brings the back cover
      {2, "0 2 "},  // and the reverse
      {1, "1 "},
  };
  for (const auto& c : cases) {
    SetList(Elems(FrontCover("Both"), Insert(3), BackCover("Both")));
    Refresh();
    sys_->uiScript().ClearTrace();
    ASSERT_TRUE(user::ClickListItem(List(), c.row)) << c.row;
    Pump();
    EXPECT_EQ(Selection(), c.elements) << c.row;
    EXPECT_EQ(SelectedRows(), c.elements) << c.row;
    EXPECT_GE(Refreshes(), 1u);
  }
}

// Only the navigation keys make the next refresh read the rows' selection;
// the others leave it to the elements.
TEST_F(SpecialPagesControls, OnlyNavigationKeysReadTheRowsSelection) {
  ASSERT_NO_FATAL_FAILURE(OpenTab());
  const struct {
    UINT key;
    bool reads;
  } cases[] = {
      {VK_SPACE, true}, {VK_PRIOR, true}, {VK_NEXT, true}, {VK_END, true},    {VK_HOME, true},
      {VK_UP, true},    {VK_DOWN, true},  {VK_LEFT, false}, {VK_RIGHT, false},
  };
  for (const auto& c : cases) {
    SetList(Elems(Insert(1), Insert(2), Insert(3)));
    Refresh();
    // The row is selected in the list view alone, as a key would.
    LVITEMW select{};
    select.state = LVIS_SELECTED;
    select.stateMask = LVIS_SELECTED;
    SendMessageW(List(), LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&select));
    sys_->uiScript().ClearTrace();
    ASSERT_TRUE(user::Key(List(), c.key)) << c.key;
    Pump();
    EXPECT_EQ(Refreshes() > 0, c.reads) << c.key;
    // A refresh gives the rows the elements' selection again.
    Refresh();
    EXPECT_EQ(Selection(), SelectedRows()) << c.key;
    EXPECT_EQ(Selection().empty(), !c.reads) << c.key;
    EXPECT_FALSE(Summary()->IsKeyboardSelectionPending()) << c.key;
  }

  // In an empty list no key posts a refresh.
  SetList({});
  Refresh();
  sys_->uiScript().ClearTrace();
  ASSERT_TRUE(user::Key(List(), VK_DOWN));
  EXPECT_EQ(Refreshes(), 0u);
}

// The list's own tip names the row under the mouse; the page's tooltip
// shows nothing for it, and there is no tip below the rows.
TEST_F(SpecialPagesControls, TheTipSummarisesTheRowUnderTheMouse) {
  ASSERT_NO_FATAL_FAILURE(OpenTab());
  SetList(Elems(FrontCover(), Insert(3)));
  Refresh();
  const std::vector<std::u16string> pageTips = user::HoverAt(List(), RowMiddle(1));
  for (const std::u16string& tip : pageTips) EXPECT_TRUE(tip.empty());
  NMTTDISPINFOW info{};
  ASSERT_EQ(AskTip(info), 0);
  ASSERT_NE(info.lpszText, nullptr);
  const CSPElement& insert = *model_->Elements().back();
  EXPECT_EQ(Kppf::WideToUtf8(info.lpszText),
            "Pages 3;  Insert;  " + Kppf::WideToUtf8(insert.GetSettingsText(&pageData_)));
  EXPECT_EQ(info.lpszText, Summary()->GetToolTipText().c_str());

  RECT client{};
  GetClientRect(List(), &client);
  user::HoverAt(List(), POINT{10, client.bottom - 2});
  EXPECT_EQ(AskTip(info), 1);
  EXPECT_EQ(info.lpszText[0], 0);

  EXPECT_EQ(Summary()->GetRowSummary(2), u"");
  EXPECT_EQ(Summary()->GetRowSummary(-1), u"");
}

// A double click edits the selection in the dialog of its kind (context 4),
// and OK sets the last operation 4 even without a change; mixed kinds and
// no selection open nothing.
TEST_F(SpecialPagesControls, ADoubleClickEditsTheSelectionInItsDialog) {
  ASSERT_NO_FATAL_FAILURE(OpenTab());
  const struct {
    std::function<Elements()> list;
    int row;
    int templateId;  // 0: nothing opens
  } cases[] = {
      {[] { return Elems(FrontCover("Both"), Insert(3), BackCover("Both")); }, 0, 990},
      {[] { return Elems(FrontCover("Both"), Insert(3), BackCover("Both")); }, 1, 991},
      {[] { return Elems(Insert(3), Exception(5, 6)); }, 1, 992},
  };
  for (const auto& c : cases) {
    SetList(c.list());
    Refresh();
    SetLastOperation(kSPOperationAddInserts);
    int32_t context = -1;
    sys_->uiScript().QueueAnswer(
        ModalScript::Dialog(c.templateId).Do("look", [&](HWND) { context = model_->GetDialogContext(); }).PressOK());
    const size_t before = ModalsRun();
    ASSERT_TRUE(user::ClickListItem(List(), c.row, true)) << c.templateId;
    Pump();
    ASSERT_EQ(ModalsRun(), before + 1) << c.templateId;
    EXPECT_EQ(context, kSPDialogEdit) << c.templateId;
    EXPECT_EQ(model_->GetDialogContext(), kSPDialogNone) << c.templateId;
    EXPECT_EQ(model_->GetLastOperation(), kSPOperationEdit) << c.templateId;
  }

  // Cancelled: the code stays.
  SetList(Elems(Insert(3)));
  Refresh();
  SetLastOperation(kSPOperationDelete);
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(991).PressCancel());
  ASSERT_TRUE(user::ClickListItem(List(), 0, true));
  Pump();
  EXPECT_EQ(model_->GetLastOperation(), kSPOperationDelete);
  EXPECT_EQ(model_->GetDialogContext(), kSPDialogNone);

  // Mixed kinds: nothing opens.
  SetList(Elems(Selected(Insert(3)), Selected(Exception(5, 6))));
  Refresh();
  const size_t before = ModalsRun();
  NMITEMACTIVATE activate{};
  activate.hdr.hwndFrom = List();
  activate.hdr.idFrom = 971;
  activate.hdr.code = NM_DBLCLK;
  SendMessageW(page_->GetWindow(), WM_NOTIFY, 971, reinterpret_cast<LPARAM>(&activate));
  Pump();
  EXPECT_EQ(ModalsRun(), before);
  EXPECT_EQ(model_->GetDialogContext(), kSPDialogNone);
}

// Every button's enable rule over the list and the last operation.
TEST_F(SpecialPagesControls, EachButtonIsEnabledByItsRule) {
  ASSERT_NO_FATAL_FAILURE(OpenTab());
  auto inserts = [](int n) {
    Elements list;
    for (int i = 0; i < n; ++i) list.push_back(Insert(i + 1));
    return list;
  };
  auto exceptions = [](int n) {
    Elements list;
    for (int i = 0; i < n; ++i) list.push_back(Exception(2 * i + 1, 2 * i + 1));
    return list;
  };
  // Edit, Delete, DeleteAll, Undo, Up, Down, Add covers, inserts, exceptions.
  const struct {
    const char* what;
    std::function<Elements()> list;
    int32_t lastOperation;
    std::string enabled;
  } cases[] = {
      {"empty", [] { return Elements{}; }, kSPOperationNone, "000000111"},
      {"a selected cover", [] { return Elems(Selected(FrontCover())); }, kSPOperationNone, "111000111"},
      {"nothing selected", [] { return Elems(Insert(3)); }, kSPOperationNone, "001000111"},
      {"the second of two at a page", [] { return Elems(Insert(3), Selected(Insert(3))); }, kSPOperationNone,
       "111010111"},
      {"the first of two at a page", [] { return Elems(Selected(Insert(3)), Insert(3)); }, kSPOperationNone,
       "111001111"},
      {"two kinds selected", [] { return Elems(Selected(Insert(3)), Selected(Exception(5, 6))); },
       kSPOperationNone, "011000111"},
      {"after a delete", [] { return Elems(Insert(3)); }, kSPOperationDelete, "001100111"},
      {"after an undo", [] { return Elems(Insert(3)); }, kSPOperationUndo, "001000111"},
      {"249 inserts", [&] { return inserts(249); }, kSPOperationNone, "001000111"},
      {"250 inserts", [&] { return inserts(250); }, kSPOperationNone, "001000101"},
      {"250 exceptions", [&] { return exceptions(250); }, kSPOperationNone, "001000110"},
  };
  const int ids[] = {972, 973, 974, 975, 976, 977, 978, 979, 980};
  for (const auto& c : cases) {
    SetList(c.list());
    // An undo snapshot for the cases that can undo.
    model_->SaveUndoSnapshot();
    SetLastOperation(c.lastOperation);
    Refresh();
    std::string enabled;
    for (int id : ids) enabled += Enabled(id) ? '1' : '0';
    EXPECT_EQ(enabled, c.enabled) << c.what;
  }
}

// Delete asks first: No changes nothing and posts no refresh; Yes deletes
// the selection, writes the list back and keeps the focus on Delete while
// elements remain. After the last one the Undo button takes the focus.
TEST_F(SpecialPagesControls, DeleteAsksThenDeletesTheSelection) {
  ASSERT_NO_FATAL_FAILURE(OpenTab());
  SetList(Elems(Insert(1), Selected(Insert(2)), Insert(3)));
  Refresh();

  sys_->messageBoxes().QueueReply(IDNO);
  sys_->uiScript().ClearTrace();
  ASSERT_TRUE(user::Click(Item(973)));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"Delete Special Pages");
  EXPECT_EQ(Boxes()[0].text, u"Delete the selected special pages?");
  EXPECT_EQ(Boxes()[0].type & 0xF, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(DescribeSPList(model_->Elements()), "I1 I2* I3");
  EXPECT_EQ(Refreshes(), 0u);

  sys_->messageBoxes().QueueReply(IDYES);
  ASSERT_TRUE(user::Click(Item(973)));
  Pump();
  EXPECT_EQ(DescribeSPList(model_->Elements()), "I1 I3*");
  EXPECT_EQ(model_->GetLastOperation(), kSPOperationDelete);
  EXPECT_EQ(StoredList(), "I1 I3");
  EXPECT_EQ(GetFocus(), Item(973));
  EXPECT_EQ(Rows().size(), 2u);

  // One by one to the end: Delete keeps the focus, then Undo takes it.
  sys_->messageBoxes().QueueReply(IDYES);
  ASSERT_TRUE(user::Click(Item(973)));
  Pump();
  EXPECT_EQ(DescribeSPList(model_->Elements()), "I1*");
  EXPECT_EQ(GetFocus(), Item(973));
  sys_->messageBoxes().QueueReply(IDYES);
  ASSERT_TRUE(user::Click(Item(973)));
  Pump();
  EXPECT_TRUE(model_->Elements().empty());
  EXPECT_EQ(StoredList(), "");
  EXPECT_FALSE(Enabled(973));
  EXPECT_TRUE(Enabled(975));
  EXPECT_EQ(GetFocus(), Item(975));
}

// Delete all, then Undo: the list comes back, the Undo button is disabled
// and the Help button takes the focus once.
TEST_F(SpecialPagesControls, DeleteAllThenUndoHandsTheFocusOn) {
  ASSERT_NO_FATAL_FAILURE(OpenTab());
  SetList(Elems(FrontCover(), Insert(3)));
  Refresh();
  sys_->messageBoxes().QueueReply(IDNO);
  ASSERT_TRUE(user::Click(Item(974)));
  EXPECT_EQ(model_->Elements().size(), 2u);

  sys_->messageBoxes().QueueReply(IDYES);
  ASSERT_TRUE(user::Click(Item(974)));
  Pump();
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].caption, u"Delete All Special Pages");
  EXPECT_EQ(Boxes()[1].text, u"Delete all special pages?");
  EXPECT_TRUE(model_->Elements().empty());
  EXPECT_EQ(model_->GetLastOperation(), kSPOperationDeleteAll);
  EXPECT_EQ(StoredList(), "");
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(GetFocus(), Item(975));

  ASSERT_TRUE(user::Click(Item(975)));
  Pump();
  EXPECT_EQ(DescribeSPList(model_->Elements()), "F I3");
  EXPECT_EQ(model_->GetLastOperation(), kSPOperationUndo);
  EXPECT_EQ(StoredList(), "F I3");
  EXPECT_EQ(Rows().size(), 2u);
  EXPECT_FALSE(Enabled(975));
  EXPECT_EQ(GetFocus(), Item(981));
  EXPECT_TRUE(Control<CButton_SP_Help>("BTN_T010_SpecialPagesHelp")->HasTakenFocus());
  // Once: a later refresh leaves the focus where the user put it.
  SetFocus(Item(978));
  Refresh();
  EXPECT_EQ(GetFocus(), Item(978));
  // Another change clears the flag.
  SetLastOperation(kSPOperationMove);
  Refresh();
  EXPECT_FALSE(Control<CButton_SP_Help>("BTN_T010_SpecialPagesHelp")->HasTakenFocus());
}

// The Add and Edit buttons open their dialog in their context and keep the
// last operation right: the covers' and Edit's OK only when the dialog
// changed the list, the inserts' and exceptions' always; a cancel keeps
// the previous code and puts the dialog's settings back.
TEST_F(SpecialPagesControls, AddAndEditKeepTheLastOperationRight) {
  ASSERT_NO_FATAL_FAILURE(OpenTab());
  const struct {
    const char* what;
    int button;
    int templateId;
    bool changeList;  // the dialog changes the list
    bool ok;
    int32_t context;
    int32_t operation;  // afterwards; the previous one is kSPOperationDelete
  } cases[] = {
      {"covers, OK unchanged", 978, 990, false, true, kSPDialogAddCovers, kSPOperationDelete},
      {"covers, OK changed", 978, 990, true, true, kSPDialogAddCovers, kSPOperationAddCovers},
      {"covers, cancelled", 978, 990, true, false, kSPDialogAddCovers, kSPOperationDelete},
      {"inserts, OK unchanged", 979, 991, false, true, kSPDialogAddInserts, kSPOperationAddInserts},
      {"inserts, cancelled", 979, 991, true, false, kSPDialogAddInserts, kSPOperationDelete},
      {"exceptions, OK unchanged", 980, 992, false, true, kSPDialogAddExceptions, kSPOperationAddExceptions},
      {"exceptions, cancelled", 980, 992, false, false, kSPDialogAddExceptions, kSPOperationDelete},
      {"edit, OK unchanged", 972, 991, false, true, kSPDialogEdit, kSPOperationDelete},
      {"edit, OK changed", 972, 991, true, true, kSPDialogEdit, kSPOperationEdit},
      {"edit, cancelled", 972, 991, true, false, kSPDialogEdit, kSPOperationDelete},
  };
  for (const auto& c : cases) {
    SetList(Elems(Insert(3), Selected(Insert(5))));
    Refresh();
    SetLastOperation(kSPOperationDelete);
    // A setting no Add dialog reads at OK shows that the settings are kept
    // or put back.
    ASSERT_EQ(pageData_.SetCurrentOption("DecimalComma", ","), S_OK);
    int32_t context = -1;
    ModalScript script = ModalScript::Dialog(c.templateId);
    script.Do("add", [&](HWND) {
      context = model_->GetDialogContext();
      pageData_.SetCurrentOption("DecimalComma", ";");
      if (c.changeList) {
        model_->Elements().push_back(Insert(9));
        model_->SetListChanged(true);
      }
    });
    if (c.ok) {
      script.PressOK();
    } else {
      script.PressCancel();
    }
    sys_->uiScript().QueueAnswer(script);
    const size_t before = ModalsRun();
    ASSERT_TRUE(user::Click(Item(c.button))) << c.what;
    Pump();
    ASSERT_EQ(ModalsRun(), before + 1) << c.what;
    EXPECT_EQ(context, c.context) << c.what;
    EXPECT_EQ(model_->GetDialogContext(), kSPDialogNone) << c.what;
    EXPECT_EQ(model_->GetLastOperation(), c.operation) << c.what;
    std::string comma;
    pageData_.GetCurrentOption("DecimalComma", comma);
    EXPECT_EQ(comma, c.ok ? ";" : ",") << c.what;
  }
}

// A dialog that cannot be opened opens nothing: the code is put back and
// the context is 0 again.
TEST_F(SpecialPagesControls, ADialogThatCannotOpenChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenTab());
  SetLastOperation(kSPOperationMove);
  const SpecialPageDialogContext context{owner_.get(), &pageData_, page_->GetWindow()};
  EXPECT_EQ(OpenSpecialPageDialog(context, ""), 0);
  EXPECT_EQ(OpenSpecialPageDialog(context, "DLG_D099_NotInTheLayout"), 0);
  // A tab is no modal dialog.
  EXPECT_EQ(OpenSpecialPageDialog(context, kTab), 0);
  EXPECT_EQ(OpenSpecialPageDialogFor(context, model_, "DLG_D099_NotInTheLayout", kSPDialogAddCovers,
                                     kSPOperationAddCovers, SPDialogOk::kAlways),
            0);
  EXPECT_EQ(model_->GetLastOperation(), kSPOperationMove);
  EXPECT_EQ(model_->GetDialogContext(), kSPDialogNone);
  EXPECT_EQ(ModalsRun(), 0u);

  // An Add button opens only its own dialog.
  auto* covers = Control<CButton_SP_AddCovers>("BTN_T010_AddCovers");
  covers->OpenDialogOrSheet("DLG_D036_AddInserts");
  EXPECT_EQ(ModalsRun(), 0u);
}

// The move buttons draw their arrow, magenta transparent, greyed where they
// cannot move; a move that leaves the focused button unable to go on hands
// the focus to the other. Twice, over two lists one after the other: the
// hand-over flag is the process's.
TEST_F(SpecialPagesControls, TheMoveButtonsDrawTheirArrowsAndHandTheFocusOn) {
  for (int round = 0; round < 2; ++round) {
    ASSERT_NO_FATAL_FAILURE(OpenTab());
    SetList(Elems(Insert(3, 1), Insert(3, 2), Selected(Insert(3, 3))));
    Refresh();
    auto* up = Control<CButton_SP_Move>("BTN_T010_IncreasePageOrder");
    auto* down = Control<CButton_SP_Move>("BTN_T010_DecreasePageOrder");
    EXPECT_EQ(up->GetShownPicture(), 54446u) << round;
    EXPECT_EQ(down->GetShownPicture(), 54449u) << round;
    EXPECT_TRUE(Enabled(976));
    EXPECT_FALSE(Enabled(977));
    // The pixels: red inside, the button's own pixels at the magenta
    // corners.
    const POINT at = ArrowCorner(976);
    EXPECT_EQ(Pixel(976, at.x + 3, at.y + 3), testing::kArrowRed) << round;
    EXPECT_EQ(Pixel(976, at.x, at.y), Pixel(976, at.x - 1, at.y)) << round;
    EXPECT_NE(Pixel(976, at.x, at.y), testing::kMagenta) << round;
    const POINT down_at = ArrowCorner(977);
    EXPECT_EQ(Pixel(977, down_at.x + 3, down_at.y + 3), testing::kArrowGrey) << round;
    EXPECT_NE(Pixel(977, down_at.x + testing::kArrowWidth - 1, down_at.y), testing::kMagenta) << round;

    // A paint draws the arrow again, and drawing keeps no GDI object.
    const size_t bitmaps = sys_->display().LiveBitmaps();
    const size_t contexts = sys_->display().LiveDeviceContexts();
    sys_->display().ClearDrawn();
    InvalidateRect(Item(976), nullptr, TRUE);
    UpdateWindow(Item(976));
    EXPECT_EQ(Pixel(976, at.x + 3, at.y + 3), testing::kArrowRed) << round;
    Refresh();
    EXPECT_EQ(sys_->display().LiveBitmaps(), bitmaps) << round;
    EXPECT_EQ(sys_->display().LiveDeviceContexts(), contexts) << round;

    // Up twice with the focus on it: the second move takes the selection to
    // the head, Up can go no further, and Down takes the focus.
    ASSERT_TRUE(user::Focus(Item(976)));
    ASSERT_TRUE(user::Click(Item(976)));
    Pump();
    EXPECT_FALSE(CButton_SP_Move::IsMoveFocusPending());
    EXPECT_EQ(GetFocus(), Item(976));
    ASSERT_TRUE(user::Click(Item(976)));
    Pump();
    EXPECT_EQ(model_->GetLastOperation(), kSPOperationMove);
    EXPECT_EQ(model_->Elements().front()->GetInsertQuantity(), 3) << round;
    EXPECT_EQ(StoredList(), "I3 I3 I3");
    EXPECT_FALSE(Enabled(976));
    EXPECT_TRUE(Enabled(977));
    EXPECT_EQ(up->GetShownPicture(), 54448u);
    EXPECT_EQ(down->GetShownPicture(), 54447u);
    EXPECT_EQ(GetFocus(), Item(977)) << round;
    EXPECT_FALSE(CButton_SP_Move::IsMoveFocusPending()) << round;
    // A disabled button's click moves nothing.
    const std::string before = DescribeSPList(model_->Elements());
    CMsgInfo click(WM_COMMAND, MAKEWPARAM(976, BN_CLICKED), reinterpret_cast<LPARAM>(Item(976)), page_->GetWindow());
    EXPECT_EQ(up->OnCommand(click), 0);
    EXPECT_EQ(DescribeSPList(model_->Elements()), before);
    ClosePage(page_);
    EXPECT_TRUE(model_->Elements().empty()) << round;
  }
}

// The inserts and exceptions pictures react, with the hand cursor, only
// below their limits; the covers picture always. A picture sets neither the
// context nor the last operation.
TEST_F(SpecialPagesControls, ThePicturesReactBelowTheirLimits) {
  ASSERT_NO_FATAL_FAILURE(OpenTab());
  auto inserts = [](int n) {
    Elements list;
    for (int i = 0; i < n; ++i) list.push_back(Insert(i + 1));
    return list;
  };
  const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);

  SetList(inserts(250));
  Refresh();
  SendMessageW(Item(983), WM_SETCURSOR, reinterpret_cast<WPARAM>(Item(983)), HTCLIENT);
  EXPECT_EQ(GetCursor(), arrow);
  ASSERT_TRUE(user::Click(Item(983)));
  Pump();
  EXPECT_EQ(ModalsRun(), 0u);

  // One deleted: the picture and the button come back at the refresh.
  model_->Elements().pop_back();
  model_->SetListChanged(true);
  Refresh();
  EXPECT_TRUE(Enabled(979));
  SendMessageW(Item(983), WM_SETCURSOR, reinterpret_cast<WPARAM>(Item(983)), HTCLIENT);
  EXPECT_EQ(GetCursor(), hand);
  SetLastOperation(kSPOperationDelete);
  int32_t context = -1;
  sys_->uiScript().QueueAnswer(
      ModalScript::Dialog(991).Do("look", [&](HWND) { context = model_->GetDialogContext(); }).PressOK());
  ASSERT_TRUE(user::Click(Item(983)));
  Pump();
  ASSERT_EQ(ModalsRun(), 1u);
  EXPECT_EQ(context, kSPDialogNone);
  EXPECT_EQ(model_->GetLastOperation(), kSPOperationDelete);

  // The covers picture, and the exceptions picture below its limit.
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(990).PressOK());
  ASSERT_TRUE(user::Click(Item(982)));
  sys_->uiScript().QueueAnswer(ModalScript::Dialog(992).PressOK());
  ASSERT_TRUE(user::Click(Item(984)));
  Pump();
  EXPECT_EQ(ModalsRun(), 3u);

  // The pictures' own opening is the Add buttons': context and code.
  context = -1;
  sys_->uiScript().QueueAnswer(
      ModalScript::Dialog(992).Do("look", [&](HWND) { context = model_->GetDialogContext(); }).PressOK());
  Control<CActionBitmap_Exceptions>("BMP_T010_AddExceptions")->OnOpenDialog("DLG_D037_AddExceptions");
  EXPECT_EQ(context, kSPDialogAddExceptions);
  EXPECT_EQ(model_->GetLastOperation(), kSPOperationAddExceptions);
}

// Disabled, the list shows no rows; enabled again, they are rebuilt though
// the list did not change.
TEST_F(SpecialPagesControls, ADisabledListIsEmptiedAndRebuiltWhenEnabled) {
  ASSERT_NO_FATAL_FAILURE(OpenTab());
  SetList(Elems(FrontCover(), Insert(3)));
  Refresh();
  int32_t state = kDspStateDisabled;
  CListView_SP_Summary* list = Summary();
  auto info = std::make_unique<ScriptedState>(&pageData_, &state);
  info->SetFeature("SPSummaryList");
  list->SetDspInfo(std::move(info));
  Refresh();
  EXPECT_TRUE(Rows().empty());
  EXPECT_FALSE(IsWindowEnabled(List()));
  EXPECT_EQ(GetWindowLongPtrW(List(), GWL_STYLE) & WS_TABSTOP, 0);

  state = kDspStateNormal;
  ASSERT_FALSE(model_->IsListChanged());
  Refresh();
  EXPECT_EQ(Rows().size(), 2u);
  EXPECT_TRUE(IsWindowEnabled(List()));
}

// A new number in sequence re-texts the settings of the tab-stock rows
// only.
TEST_F(SpecialPagesControls, ANewSequenceNumberRetextsTheTabStockRows) {
  ASSERT_NO_FATAL_FAILURE(OpenTab());
  auto tab = std::make_unique<CSP_InsertElement>("After", "A4", "White", "Tab2", "Off", "Millimeter", 1, 3, 0, 0,
                                                 kSPNotSelected);
  SetList(Elems(std::move(tab), Insert(5)));
  Refresh();
  // The rows' settings as the user last saw them.
  for (int row = 0; row < 2; ++row) {
    std::u16string stale = u"stale";
    LVITEMW item{};
    item.iSubItem = 2;
    item.pszText = stale.data();
    SendMessageW(List(), LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  Refresh();  // the same number: nothing re-texted
  EXPECT_EQ(Rows()[0], "3 | Insert | stale ^");

  ASSERT_EQ(pageData_.SetCurrentOption("NumberInSequence", "4"), S_OK);
  Refresh();
  const std::vector<std::string> rows = Rows();
  EXPECT_EQ(rows[0], RowOf(*model_->Elements().front()) + " ^");
  EXPECT_NE(rows[0].find("4"), std::string::npos);
  EXPECT_EQ(rows[1], "5 | Insert | stale");
}

// The list's end: its window's procedure back, the job's list reset. (A
// new list shows the elements though their last change was a move: the
// rows it has are none of theirs to rewrite.)
TEST_F(SpecialPagesControls, TheListGivesItsWindowBackAndResetsTheJobsList) {
  page_ = OpenPage(kTab, false);
  ASSERT_NE(page_->GetWindow(), nullptr);
  const LONG_PTR own = GetWindowLongPtrW(List(), GWLP_WNDPROC);
  SetList(Elems(FrontCover(), Insert(3)));
  SetLastOperation(kSPOperationMove);
  auto list = std::make_unique<CListView_SP_Summary>(owner_.get(), &pageData_, page_->GetWindow(),
                                                     "LST_T010_SpecialPagesSummary");
  ASSERT_TRUE(list->Initialize(nullptr));
  list->InitDisplay(nullptr);
  EXPECT_EQ(GetWindowLongPtrW(List(), GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ControlWindowProc));
  EXPECT_EQ(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0), 2);
  list.reset();
  EXPECT_EQ(GetWindowLongPtrW(List(), GWLP_WNDPROC), own);
  EXPECT_EQ(GetWindowLongPtrW(List(), GWLP_USERDATA), 0);
  EXPECT_TRUE(model_->Elements().empty());
  EXPECT_EQ(model_->GetLastOperation(), kSPOperationNone);
  EXPECT_FALSE(model_->IsListChanged());
  EXPECT_FALSE(model_->HoldsValue());
}

}  // namespace
}  // namespace sheetui
