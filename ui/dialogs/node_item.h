// The tree-view control of a page: a "*Tree:" item (CTreeView, the root)
// whose items are its "*Node:" children (CNodeItem), nested as in the
// layout. Each node is a control bound to the feature of its layout item
// and shows that feature's display name; a node without a feature is a
// group, which exists only while it has child nodes. The plain tree is a
// static outline of the names: it never reports a change, so it is built
// once; a derived tree that reports changes is rebuilt as a whole on
// refresh.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/windows.h"
#include "ui/dialogs/ctrl_base.h"

namespace sheetui {

class CNodeItem : public CCtrlBase {
 public:
  // As every control; the title suffix is string 3. The tree window is set
  // by the parent (SetTreeWindow).
  CNodeItem(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);
  // Deletes the children.
  ~CNodeItem() override;

  // The node's text (GetItemText); then, unless it is bound to a feature
  // the model does not know, its children. True when it has a feature or
  // at least one child; false when it is to be dropped. The tooltip is not
  // used.
  bool Initialize(CToolTip* toolTip) override;

  // Inserts the node as the last item below `parent` (TVM_INSERTITEMW with
  // its text) and keeps the handle; then its children below it, in order.
  // A node the tree refuses inserts no children.
  virtual void InsertItem(HTREEITEM parent);
  // A node for every direct "*Node:" child of the layout item, in
  // description order, over the same owner, data manager, dialog and tree
  // window; a child whose Initialize is false is deleted.
  virtual void CreateChildren();
  // The feature's display name (the variant for this control) or, without
  // a feature, the string of the item's "Name" resource, with access-key
  // marks removed; empty when there is none.
  virtual std::u16string GetItemText();
  virtual void SetItemText(const std::u16string& text);
  virtual HWND GetTreeWindow();
  virtual void SetTreeWindow(HWND window);
  virtual const std::vector<std::unique_ptr<CNodeItem>>& GetChildren();
  virtual void DeleteChildren();
  // Null until the node is inserted.
  virtual HTREEITEM GetTreeItem();

  const std::u16string& GetText() const { return m_text; }

 protected:
  HTREEITEM m_treeItem = nullptr;
  HWND m_treeWindow = nullptr;
  std::u16string m_text;
  std::vector<std::unique_ptr<CNodeItem>> m_children;
  // How deep below the tree this node lies (bounds a layout that links a
  // run into itself).
  int m_depth = 0;
};

class CTreeView : public CNodeItem {
 public:
  CTreeView(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);

  // The control window is the tree window; with a feature it is registered
  // with `toolTip` (when given). Then the nodes: true when there is at
  // least one, else the control is hidden and the answer is false.
  bool Initialize(CToolTip* toolTip) override;
  // Every node is inserted at the root. 1.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // When CollectChanges reports a change: the nodes and every tree item
  // deleted, the nodes made again (the control hidden when there are none)
  // and shown (InitDisplay). 0.
  LRESULT Refresh(CMsgInfo* message) override;
  // 0: the plain tree never changes.
  uint32_t CollectChanges() override;
};

}  // namespace sheetui
