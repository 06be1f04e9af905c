#include "ui/dialogs/node_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compat/common_controls.h"
#include "ui/dialogs/sub_class_base.h"
#include "ui/testing/tree_page_fixture.h"

namespace sheetui {
namespace {

// An item of a tree-view window read back: its text and its children.
struct Shown {
  std::u16string text;
  std::vector<Shown> children;
  bool operator==(const Shown&) const = default;
};

std::vector<Shown> ReadTree(HWND tree, HTREEITEM parent = nullptr) {
  std::vector<Shown> shown;
  auto item = reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
  while (item) {
    WCHAR text[128] = {};
    TVITEMW record{};
    record.mask = TVIF_TEXT;
    record.hItem = item;
    record.pszText = text;
    record.cchTextMax = 128;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&record));
    shown.push_back({text, ReadTree(tree, item)});
    item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  }
  return shown;
}

// A tree window that refuses to insert one text.
class RefusingTree : public CSubClassBase {
 public:
  explicit RefusingTree(std::u16string refused) : refused_(std::move(refused)) {}
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == TVM_INSERTITEMW) {
      const auto* insert = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
      if (insert && insert->item.pszText && refused_ == insert->item.pszText) return 0;
    }
    return CSubClassBase::WindowProc(window, message, wParam, lParam);
  }

 private:
  std::u16string refused_;
};

// A tree that always reports a change: its refresh rebuilds it.
class ChangingTree : public CTreeView {
 public:
  using CTreeView::CTreeView;
  uint32_t CollectChanges() override { return 1; }
};

class NodeItemTest : public testing::TreePageTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadTree());
    page_ = OpenPage("TAB_T095_Nodes", false);
    ASSERT_NE(page_->GetWindow(), nullptr);
    tree_ = GetDlgItem(page_->GetWindow(), 971);
    ASSERT_NE(tree_, nullptr);
  }
  void TearDown() override {
    ClosePage(page_);
    TreePageTest::TearDown();
  }

  template <class Tree = CTreeView>
  std::unique_ptr<Tree> MakeTree(const std::string& name = "TV_T095_Nodes") {
    return std::make_unique<Tree>(owner_.get(), &pageData_, page_->GetWindow(), name);
  }

  // The layout's nodes as the tree shows them: groups only with children,
  // display names without access keys, unknown features left out.
  const std::vector<Shown> kExpected = {
      {u"Document Options", {{u"Finish", {}}, {u"Staple", {{u"Staple Always", {}}}}}},
      {u"Copies", {}},
  };

  std::unique_ptr<testing::TestPage> page_;
  HWND tree_ = nullptr;
};

// The page's control factory makes the tree for a "*Tree:" item: the nodes
// are inserted nested as in the layout; a tree without a node the model
// knows is hidden and dropped.
TEST_F(NodeItemTest, ThePagesTreeShowsTheNodesNestedAsInTheLayout) {
  ClosePage(page_);
  page_ = OpenPage("TAB_T095_Nodes");
  ASSERT_NE(page_->GetWindow(), nullptr);
  EXPECT_EQ(ReadTree(GetDlgItem(page_->GetWindow(), 971)), kExpected);
  ASSERT_EQ(page_->GetControlCount(), 1u);
  EXPECT_NE(dynamic_cast<CTreeView*>(page_->GetControl(0)), nullptr);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page_->GetWindow(), 971)));
  const HWND empty = GetDlgItem(page_->GetWindow(), 972);
  EXPECT_FALSE(IsWindowVisible(empty));
  EXPECT_TRUE(ReadTree(empty).empty());
}

TEST_F(NodeItemTest, NodesKeepTheirHandlesAndChildren) {
  auto tree = MakeTree();
  ASSERT_TRUE(tree->Initialize(nullptr));
  EXPECT_EQ(tree->GetTreeWindow(), tree_);
  EXPECT_EQ(tree->InitDisplay(nullptr), 1);
  const auto& top = tree->GetChildren();
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0]->GetText(), u"Document Options");
  EXPECT_EQ(top[0]->GetTreeWindow(), tree_);
  ASSERT_EQ(top[0]->GetChildren().size(), 2u);
  const HTREEITEM group = top[0]->GetTreeItem();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_PARENT,
                                                     reinterpret_cast<LPARAM>(top[0]->GetChildren()[1]->GetTreeItem()))),
            group);
  EXPECT_EQ(top[1]->GetText(), u"Copies");
  tree->DeleteChildren();
  EXPECT_TRUE(tree->GetChildren().empty());
}

// The plain tree never reports a change: its refresh leaves the tree as it
// is. A tree that reports one is rebuilt.
TEST_F(NodeItemTest, OnlyATreeThatReportsChangesIsRebuiltOnRefresh) {
  auto plain = MakeTree();
  ASSERT_TRUE(plain->Initialize(nullptr));
  plain->InitDisplay(nullptr);
  const HTREEITEM first = plain->GetChildren()[0]->GetTreeItem();
  EXPECT_EQ(plain->CollectChanges(), 0u);
  EXPECT_EQ(plain->Refresh(nullptr), 0);
  EXPECT_EQ(plain->GetChildren()[0]->GetTreeItem(), first);
  EXPECT_EQ(ReadTree(tree_), kExpected);
  plain.reset();

  SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  auto changing = MakeTree<ChangingTree>();
  ASSERT_TRUE(changing->Initialize(nullptr));
  changing->InitDisplay(nullptr);
  EXPECT_EQ(changing->Refresh(nullptr), 0);
  // Deleted and made again: once, not twice.
  EXPECT_EQ(ReadTree(tree_), kExpected);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 5);
}

// A node the tree refuses to insert takes its children with it: none of
// them lands at the root.
TEST_F(NodeItemTest, ChildrenOfARefusedNodeAreNotInserted) {
  RefusingTree refusing(u"Document Options");
  ASSERT_TRUE(refusing.Attach(tree_));
  auto tree = MakeTree();
  ASSERT_TRUE(tree->Initialize(nullptr));
  tree->InitDisplay(nullptr);
  EXPECT_EQ(ReadTree(tree_), (std::vector<Shown>{{u"Copies", {}}}));
  EXPECT_EQ(tree->GetChildren()[0]->GetTreeItem(), nullptr);
  EXPECT_EQ(tree->GetChildren()[0]->GetChildren()[0]->GetTreeItem(), nullptr);
}

// A tree whose nodes are all unknown, or groups without nodes, is hidden.
TEST_F(NodeItemTest, ATreeWithoutNodesIsHidden) {
  const HWND empty = GetDlgItem(page_->GetWindow(), 972);
  ShowWindow(empty, SW_SHOW);
  auto tree = MakeTree("TV_T096_Empty");
  EXPECT_FALSE(tree->Initialize(nullptr));
  EXPECT_FALSE(IsWindowVisible(empty));
  EXPECT_TRUE(tree->GetChildren().empty());
  // A single node: a group without children, a node of an unknown feature.
  CNodeItem group(owner_.get(), &pageData_, page_->GetWindow(), "ND_T096_EmptyGroup");
  EXPECT_FALSE(group.Initialize(nullptr));
  EXPECT_EQ(group.GetText(), u"Lost Group");
  CNodeItem unknown(owner_.get(), &pageData_, page_->GetWindow(), "ND_T096_Unknown");
  EXPECT_FALSE(unknown.Initialize(nullptr));
}

}  // namespace
}  // namespace sheetui
