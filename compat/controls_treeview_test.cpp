/*
 * Builds small trees in a tree view through its messages and checks their order, fields and
 * selection, along with the notices sent to the parent. The helpers wrap the message calls, so a
 * test reads as a list of items and relations. Notices are collected by the fixture and cleared
 * before the action whose notices are compared. One test also installs an answer function, which
 * lets it refuse a selection while the notice is being handled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/testing/controls_fixture.h"
#include "compat/testing/ui_actions.h"
#include "compat/window_state.h"

namespace {

using compat::testing::ControlsTest;
using compat::testing::Notice;
namespace user = compat::testing::user;

class TreeViewTest : public ControlsTest {
 protected:
  // Every test starts with an empty tree of 200 by 200 pixels, large enough for the few rows the
  // click test needs.
  void SetUp() override { tree_ = Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT, 1100, RECT{10, 10, 210, 210}); }
  // The param comes back in the notices, which lets a test recognize an item after its handle has
  // stopped working. The cast is needed because TVITEMW has no const text pointer.
  HTREEITEM Insert(HTREEITEM parent, HTREEITEM after, LPCWSTR text, LPARAM param = 0) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<LPWSTR>(text);
    insert.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  }
  // With no item given, the relation is asked of the root level, or of the whole tree for the
  // caret.
  HTREEITEM Next(UINT relation, HTREEITEM item = nullptr) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
  }
  std::u16string Text(HTREEITEM item, int size = 64) {
    // Filled with '#' so that characters the control did not write would show in the result.
    std::u16string buffer(static_cast<size_t>(size), u'#');
    TVITEMW get{};
    get.mask = TVIF_TEXT;
    get.hItem = item;
    get.pszText = buffer.data();
    get.cchTextMax = size;
    // A refused request gives a marker text, which keeps a deleted item apart from one with an
    // empty text.
    if (!SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get))) return u"<no item>";
    return std::u16string(buffer.c_str());
  }
  // The texts of an item's children, in order.
  std::vector<std::u16string> Children(HTREEITEM item) {
    // A null item lists the top items. The loop ends when TVGN_NEXT answers null after the last
    // sibling.
    std::vector<std::u16string> out;
    for (HTREEITEM c = Next(TVGN_CHILD, item); c; c = Next(TVGN_NEXT, c)) out.push_back(Text(c));
    return out;
  }
  HWND tree_ = nullptr;
};

TEST_F(TreeViewTest, ItemsAreInsertedWhereAskedAndDeletedWithTheirChildren) {
  const HTREEITEM paper = Insert(TVI_ROOT, TVI_LAST, u"Paper", 1);
  const HTREEITEM finishing = Insert(TVI_ROOT, TVI_LAST, u"Finishing", 2);
  const HTREEITEM basic = Insert(TVI_ROOT, TVI_FIRST, u"Basic", 3);
  ASSERT_TRUE(paper && finishing && basic);
  const HTREEITEM size = Insert(paper, TVI_LAST, u"Size", 11);
  // "Type" is greater than "Size", so sorting puts it last, and "Source" then goes between the
  // two.
  const HTREEITEM type = Insert(paper, TVI_SORT, u"Type", 12);
  const HTREEITEM source = Insert(paper, size, u"Source", 13);  // after "Size"
  Insert(paper, TVI_SORT, u"Color", 14);
  const HTREEITEM tray = Insert(source, TVI_LAST, u"Tray 1", 131);
  EXPECT_EQ(Children(nullptr), (std::vector<std::u16string>{u"Basic", u"Paper", u"Finishing"}));
  EXPECT_EQ(Children(paper), (std::vector<std::u16string>{u"Color", u"Size", u"Source", u"Type"}));
  EXPECT_EQ(Next(TVGN_ROOT), basic);
  EXPECT_EQ(Next(TVGN_PARENT, tray), source);
  EXPECT_EQ(Next(TVGN_PARENT, paper), nullptr);
  EXPECT_EQ(Next(TVGN_PREVIOUS, type), source);
  // Three top items, four under "Paper" and one under "Source".
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 8);
  // An insert under or after an item that names none is refused.
  EXPECT_EQ(Insert(reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(0x7777)), TVI_LAST, u"x"), nullptr);
  EXPECT_EQ(Insert(basic, tray, u"x"), nullptr);  // tray is no child of basic
  // Deleting an item tells it and its children, children first.
  notices.clear();
  EXPECT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(source)));
  std::vector<LPARAM> told;
  // The items are told apart by their lParam: "Tray 1" has 131 and its parent "Source" 13.
  for (const Notice& n : Of(WM_NOTIFY, static_cast<int>(TVN_DELETEITEMW))) told.push_back(n.tree.itemOld.lParam);
  EXPECT_EQ(told, (std::vector<LPARAM>{131, 13}));
  EXPECT_EQ(Text(tray), u"<no item>");
  EXPECT_EQ(Text(source), u"<no item>");
  // A second delete fails, since the handle no longer names an item.
  EXPECT_FALSE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(source)));
  EXPECT_EQ(Children(paper), (std::vector<std::u16string>{u"Color", u"Size", u"Type"}));
  // "Source" and "Tray 1" are gone: 8 - 2 = 6.
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 6);
  // TVI_ROOT deletes everything; handles are not used again.
  notices.clear();
  EXPECT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_EQ(Of(WM_NOTIFY, static_cast<int>(TVN_DELETEITEMW)).size(), 6u);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Next(TVGN_ROOT), nullptr);
  const HTREEITEM again = Insert(TVI_ROOT, TVI_LAST, u"Again");
  // Handles come from a counter that only goes up, so even an emptied tree must not hand out an
  // old one.
  for (HTREEITEM old : {paper, finishing, basic, size, type, source, tray}) EXPECT_NE(again, old);
}

TEST_F(TreeViewTest, ItemsAnswerTheirFieldsWithinTheCallersBuffer) {
  const HTREEITEM item = Insert(TVI_ROOT, TVI_LAST, u"Printing Preferences", 77);
  EXPECT_EQ(Text(item, 9), u"Printing");  // 8 units and a NUL
  TVITEMW set{};
  // The mask leaves out TVIF_PARAM, so the lParam of 77 has to survive this change.
  set.mask = TVIF_STATE | TVIF_TEXT;
  set.hItem = item;
  set.state = TVIS_BOLD;
  set.stateMask = TVIS_BOLD;
  set.pszText = const_cast<LPWSTR>(u"Layout");
  EXPECT_TRUE(SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
  TVITEMW get{};
  get.mask = TVIF_STATE | TVIF_PARAM;
  get.hItem = item;
  // Only state bits within this mask are answered, and the bold bit is expected to be the only one
  // set.
  get.stateMask = 0xFF;
  EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
  EXPECT_EQ(get.state, TVIS_BOLD);
  EXPECT_EQ(get.lParam, 77);
  EXPECT_EQ(Text(item), u"Layout");
  EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_BOLD), TVIS_BOLD);
}

TEST_F(TreeViewTest, SelectingTellsBeforeAndAfterAndMayBeRefused) {
  const HTREEITEM paper = Insert(TVI_ROOT, TVI_LAST, u"Paper", 1);
  const HTREEITEM size = Insert(paper, TVI_LAST, u"Size", 2);
  const HTREEITEM layout = Insert(TVI_ROOT, TVI_LAST, u"Layout", 3);
  bool refuse = false;
  // Captures refuse by reference, so changing the variable later changes the answer. For other
  // notices it gives no answer of its own.
  answer = [&](const Notice& n, LPARAM) -> std::optional<LRESULT> {
    if (n.message == WM_NOTIFY && n.code == static_cast<int>(TVN_SELCHANGINGW)) return refuse ? 1 : 0;
    return std::nullopt;
  };
  notices.clear();
  EXPECT_TRUE(SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(layout)));
  EXPECT_EQ(Next(TVGN_CARET), layout);
  EXPECT_EQ(Codes(WM_NOTIFY, tree_),
            (std::vector<int>{static_cast<int>(TVN_SELCHANGINGW), static_cast<int>(TVN_SELCHANGEDW)}));
  const Notice changed = Of(WM_NOTIFY, static_cast<int>(TVN_SELCHANGEDW))[0];
  // A selection by message is reported as TVC_UNKNOWN, unlike the later one by mouse.
  EXPECT_EQ(changed.tree.action, TVC_UNKNOWN);
  // Nothing was selected before, so the old item is an empty record.
  EXPECT_EQ(changed.tree.itemOld.hItem, nullptr);
  EXPECT_EQ(changed.tree.itemNew.hItem, layout);
  EXPECT_EQ(changed.tree.itemNew.lParam, 3);
  EXPECT_TRUE(changed.tree.itemNew.state & TVIS_SELECTED);
  refuse = true;
  // A refused change answers FALSE and the caret stays on "Layout".
  EXPECT_FALSE(SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(paper)));
  EXPECT_EQ(Next(TVGN_CARET), layout);
  refuse = false;
  // A collapsed child is not shown: it cannot be clicked until its parent
  // is expanded.
  EXPECT_FALSE(user::ClickTreeItem(tree_, size));
  // Takes the one failure that the refused click left behind.
  EXPECT_EQ(script().TakeFailures().size(), 1u);
  notices.clear();
  EXPECT_TRUE(SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(paper)));
  EXPECT_EQ(Codes(WM_NOTIFY, tree_),
            (std::vector<int>{static_cast<int>(TVN_ITEMEXPANDINGW), static_cast<int>(TVN_ITEMEXPANDEDW)}));
  notices.clear();
  // Pressing the button selects the item and releasing it sends the click, hence NM_CLICK comes
  // last.
  ASSERT_TRUE(user::ClickTreeItem(tree_, size));
  EXPECT_EQ(Codes(WM_NOTIFY, tree_), (std::vector<int>{static_cast<int>(TVN_SELCHANGINGW),
                                                      static_cast<int>(TVN_SELCHANGEDW), static_cast<int>(NM_CLICK)}));
  const Notice clicked = Of(WM_NOTIFY, static_cast<int>(TVN_SELCHANGEDW))[0];
  EXPECT_EQ(clicked.tree.action, TVC_BYMOUSE);
  EXPECT_EQ(clicked.tree.itemOld.hItem, layout);
  EXPECT_EQ(clicked.tree.itemNew.hItem, size);
  // The press also gives the tree the focus.
  EXPECT_EQ(GetFocus(), tree_);
  // Deleting the selection leaves none.
  SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(paper));
  // The selected "Size" was a child of the deleted "Paper", so the selection went with the
  // subtree.
  EXPECT_EQ(Next(TVGN_CARET), nullptr);
  // The function refers to the local refuse, so it is removed before that variable ends; a later
  // notice would otherwise read a dead variable.
  answer = nullptr;
}

}  // namespace
