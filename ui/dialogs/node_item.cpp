/*
 * Builds a tree of node objects from the layout and mirrors it into a tree-view window in two
 * passes. CreateChildren and Initialize call each other down the layout and keep the nodes worth
 * showing; InsertItem later sends them to the window, parents first, since a child needs its
 * parent's item handle. CTreeView starts both passes, so its Initialize must run before
 * InitDisplay.
 */
#include "ui/dialogs/node_item.h"

#include <list>
#include <new>

#include "framework/model/dxd_tree.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/tool_tip.h"

namespace sheetui {

namespace {

constexpr int32_t kTypeNode = 28;
constexpr UINT kNodeTitleString = 3;
// The layout is a tree of items; a description that links a run into
// itself must not make the walk endless.
constexpr int kMaxNodeDepth = Kppf::CDxdTree::kMaxBlockDepth;

}  // namespace

// ---------------------------------------------------------------- CNodeItem

CNodeItem::CNodeItem(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name)
    : CCtrlBase(owner, dataMgr, dialog, name, kNodeTitleString) {}

// A virtual call in a destructor runs this class's own version, not an override in a derived
// class.
CNodeItem::~CNodeItem() { DeleteChildren(); }

bool CNodeItem::Initialize(CToolTip*) {
  m_text = GetItemText();
  std::string feature;
  const bool bound = m_dataMgr->GetFeature(m_name, feature) && !feature.empty();
  // Returning before CreateChildren drops the whole branch, not just this node.
  if (bound && !IsInLayout()) return false;
  CreateChildren();
  return bound || !m_children.empty();
}

void CNodeItem::InsertItem(HTREEITEM parent) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = m_text.data();
  insert.item.cchTextMax = static_cast<int>(m_text.size());
  m_treeItem = reinterpret_cast<HTREEITEM>(
      SendMessageW(m_treeWindow, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  // Children of a node the tree refused would land at the root.
  if (!m_treeItem) return;
  for (const auto& child : m_children) child->InsertItem(m_treeItem);
}

void CNodeItem::CreateChildren() {
  // The tree itself has depth 0 and its direct nodes 1. A node at the limit gets no children, so
  // it stays only if it has a feature.
  if (m_depth >= kMaxNodeDepth) return;
  std::list<std::string> names;
  m_dataMgr->EnumLayout(m_name, names, true);
  for (const std::string& name : names) {
    if (m_dataMgr->GetLayoutTypeID(name) != kTypeNode) continue;
    std::unique_ptr<CNodeItem> child(new (std::nothrow) CNodeItem(m_owner, m_dataMgr, m_dialog, name));
    if (!child) continue;
    // Window and depth must be set before Initialize, which makes the grandchildren and hands both
    // on. With the depth left at 0, a layout linked into itself would never reach the limit.
    child->SetTreeWindow(m_treeWindow);
    child->m_depth = m_depth + 1;
    if (child->Initialize(nullptr)) m_children.push_back(std::move(child));
  }
}

std::u16string CNodeItem::GetItemText() {
  std::string feature;
  std::u16string text;
  if (m_dataMgr->GetFeature(m_name, feature) && !feature.empty()) {
    // A feature without a display name gives an empty text; the "Name" resource is not tried in
    // its place.
    if (!m_dataMgr->GetFeatureDisplayName(feature, text)) return {};
  } else {
    std::u16string module;
    UINT id = 0;
    if (!m_dataMgr->GetResource(m_name, "Name", module, id) || !m_dataMgr->LoadStringFromDlls(module, id, text))
      return {};
  }
  return Kppf::StripAccelerators(BuildTitleText(text));
}

// Changes the stored text only: an item already inserted keeps its old label.
void CNodeItem::SetItemText(const std::u16string& text) { m_text = text; }
HWND CNodeItem::GetTreeWindow() { return m_treeWindow; }
void CNodeItem::SetTreeWindow(HWND window) { m_treeWindow = window; }
const std::vector<std::unique_ptr<CNodeItem>>& CNodeItem::GetChildren() { return m_children; }
void CNodeItem::DeleteChildren() { m_children.clear(); }
HTREEITEM CNodeItem::GetTreeItem() { return m_treeItem; }

// ---------------------------------------------------------------- CTreeView

CTreeView::CTreeView(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name)
    : CNodeItem(owner, dataMgr, dialog, name) {}

bool CTreeView::Initialize(CToolTip* toolTip) {
  // Comes before CreateChildren, which copies this handle into each node.
  m_treeWindow = m_window;
  std::string feature;
  if (m_dataMgr->GetFeature(m_name, feature) && !feature.empty() && toolTip && m_window) toolTip->AddWindow(m_window);
  CreateChildren();
  if (m_children.empty()) {
    SetState(kDspStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CTreeView::InitDisplay(CMsgInfo*) {
  for (const auto& child : m_children) child->InsertItem(TVI_ROOT);
  return 1;
}

LRESULT CTreeView::Refresh(CMsgInfo* message) {
  if (CollectChanges() == 0) return 0;
  DeleteChildren();
  // Items go in at the end of their level, so without this the rebuilt nodes would follow the old
  // ones.
  if (m_treeWindow) SendMessageW(m_treeWindow, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  CreateChildren();
  if (m_children.empty()) SetState(kDspStateHidden, nullptr);
  InitDisplay(message);
  return 0;
}

uint32_t CTreeView::CollectChanges() { return 0; }

}  // namespace sheetui
