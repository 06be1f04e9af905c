// The "SysTreeView32" class (compat/common_controls.h).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "compat/codepage.h"
#include "compat/controls_internal.h"
#include "compat/window_state.h"

namespace compat::controls {
namespace {

// Pixels a text moves to the right for each level, used by TextRect.
constexpr int kIndent = 19;

// Item handles of every tree view come from one counter: a handle is never
// reused, also by another tree view.
std::atomic<uintptr_t> g_nextItem{1};

// One item. The parent and children pointers do not own anything; the nodes_ map of the tree view
// does, except for the root, which is a member of its own.
struct Node {
  HTREEITEM handle = nullptr;
  Node* parent = nullptr;  // the tree's root for a top item
  std::vector<Node*> children;
  std::u16string text;
  // Set by Read, which leaves the text empty for such an item.
  bool callback = false;  // LPSTR_TEXTCALLBACKW
  LPARAM param = 0;
  UINT state = 0;
  // Answers TVIF_CHILDREN only while the item has no real children.
  int declaredChildren = 0;  // TVIF_CHILDREN
  // True from the moment Delete unlinks the item until nodes_ drops it. Lookup and TVM_GETCOUNT
  // treat the item as gone meanwhile.
  bool deleting = false;
};

// Keeps the items as a tree of Node pointers and answers messages by turning handles into nodes
// with Lookup. Rows, hit tests and painting are worked out anew from the expanded states at each
// call, so no layout needs updating after a change. Notify runs the parent's code, which may
// delete items or destroy the window. Code that goes on after a notice therefore checks alive, and
// finds its node again by handle instead of using an old pointer.
class TreeView : public Control {
 public:
  using Control::Control;
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  Node* Lookup(HTREEITEM item) const;
  // The rows: the items whose parents are all expanded, top to bottom.
  std::vector<Node*> Rows() const;
  void AddRows(const Node& parent, std::vector<Node*>& out) const;
  int RowHeight() const { return LineHeight() + 2; }
  int Depth(const Node* node) const;
  RECT RowRect(int row) const;
  RECT TextRect(const Node* node, int row) const;
  int RowOf(const Node* node) const;
  Node* HitTest(POINT point, UINT* flags) const;
  static TVITEMW ItemOf(const Node* node);
  HTREEITEM Insert(const TVINSERTSTRUCTW& insert);
  void Read(Node& node, const TVITEMW& item);
  BOOL Delete(Node* node);
  void DeleteAll();
  BOOL Select(HTREEITEM item, UINT action);
  BOOL Expand(Node* node, UINT action);
  void Paint();

  // Stands above the top items. It has a null handle and is not in nodes_, so it is neither
  // counted nor found by Lookup, and loops up the parents stop at its address.
  Node root_;
  // Owns the items. Each Node is allocated by itself, so the pointers held in children and parent
  // stay good while the map grows.
  std::map<HTREEITEM, std::unique_ptr<Node>> nodes_;
  // Kept as a handle, null for no selection, so that a deleted item is noticed by Lookup instead
  // of leaving a dangling pointer.
  HTREEITEM selected_ = nullptr;
  // Set by a button press and cleared by its release, so a release without a press here sends no
  // click.
  bool pressed_ = false;
  bool rightPressed_ = false;
};

// Null for a null or unknown handle and for an item being deleted, so callers need only one test.
Node* TreeView::Lookup(HTREEITEM item) const {
  auto it = nodes_.find(item);
  return it == nodes_.end() || it->second->deleting ? nullptr : it->second.get();
}

// Goes depth first, so an item's open subtree comes directly below it. The state of the parent
// passed in is not looked at, which is why the top items always have rows.
void TreeView::AddRows(const Node& parent, std::vector<Node*>& out) const {
  for (Node* child : parent.children) {
    out.push_back(child);
    if (child->state & TVIS_EXPANDED) AddRows(*child, out);
  }
}

std::vector<Node*> TreeView::Rows() const {
  std::vector<Node*> rows;
  AddRows(root_, rows);
  return rows;
}

// Counts the ancestors below the root: 0 for a top item, 1 for its child.
int TreeView::Depth(const Node* node) const {
  int depth = 0;
  for (const Node* n = node->parent; n && n != &root_; n = n->parent) ++depth;
  return depth;
}

// Row 0 starts at the top of the client area; there is no scroll offset in the sum.
RECT TreeView::RowRect(int row) const {
  const int height = RowHeight();
  return RECT{0, row * height, ClientSize().cx, (row + 1) * height};
}

// With TVS_LINESATROOT a child of a top item has 2 levels, so its text starts at 3 + 19 * 2 = 41.
// The width assumes the same CharWidth for every UTF-16 unit and adds 4 pixels.
RECT TreeView::TextRect(const Node* node, int row) const {
  RECT r = RowRect(row);
  const int levels = Depth(node) + ((Style() & TVS_LINESATROOT) ? 1 : 0);
  r.left = 3 + kIndent * levels;
  r.right = r.left + CharWidth() * static_cast<LONG>(node->text.size()) + 4;
  return r;
}

// Gives -1 for an item below a collapsed parent, since that has no row.
int TreeView::RowOf(const Node* node) const {
  const std::vector<Node*> rows = Rows();
  auto it = std::find(rows.begin(), rows.end(), node);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

Node* TreeView::HitTest(POINT point, UINT* flags) const {
  const std::vector<Node*> rows = Rows();
  // At least 1, because the height is a divisor below.
  const int height = std::max(RowHeight(), 1);
  UINT where = 0;
  Node* hit = nullptr;
  // Must come before the division: it rounds towards zero, so a point slightly above the client
  // area would otherwise land in row 0.
  if (point.y < 0) {
    where = TVHT_ABOVE;
  } else if (point.y / height >= static_cast<int>(rows.size())) {
    where = TVHT_NOWHERE;
  } else {
    const int row = point.y / height;
    hit = rows[static_cast<size_t>(row)];
    // The whole width of the row counts as a hit; the text rectangle only decides between indent,
    // label and the space to the right.
    const RECT text = TextRect(hit, row);
    where = point.x < text.left ? TVHT_ONITEMINDENT : (point.x < text.right ? TVHT_ONITEMLABEL : TVHT_ONITEMRIGHT);
  }
  if (flags) *flags = where;
  return hit;
}

TVITEMW TreeView::ItemOf(const Node* node) {
  TVITEMW item{};
  // No item gives an all-zero record, which is how a selection notice says that nothing was or
  // will be selected.
  if (!node) return item;
  item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  item.hItem = node->handle;
  item.state = node->state;
  item.stateMask = 0xFFFF;
  item.lParam = node->param;
  return item;
}

// Shared by insert and TVM_SETITEMW: fields not named in the mask keep their value.
void TreeView::Read(Node& node, const TVITEMW& item) {
  if (item.mask & TVIF_TEXT) {
    node.callback = item.pszText == LPSTR_TEXTCALLBACKW;
    // A null text pointer becomes an empty text, since a string cannot be built from null.
    node.text = node.callback || !item.pszText ? std::u16string() : std::u16string(item.pszText);
  }
  if (item.mask & TVIF_PARAM) node.param = item.lParam;
  if (item.mask & TVIF_STATE) {
    // Only bits in stateMask change: state 0x02 with 0x10 set under mask 0x10 becomes 0x12.
    node.state = (node.state & ~item.stateMask) | (item.state & item.stateMask);
  }
  if (item.mask & TVIF_CHILDREN) node.declaredChildren = item.cChildren;
}

// Places the new item among its siblings and returns its handle. If the parent, or the item to
// insert after, cannot be used, it returns null and the tree stays as it was; the node is then
// freed by its unique_ptr.
HTREEITEM TreeView::Insert(const TVINSERTSTRUCTW& insert) {
  Node* parent = (!insert.hParent || insert.hParent == TVI_ROOT) ? &root_ : Lookup(insert.hParent);
  if (!parent) return nullptr;
  auto node = std::make_unique<Node>();
  // The first handle is 0x100010, the next 0x100020.
  node->handle = reinterpret_cast<HTREEITEM>(0x100000 + 16 * g_nextItem.fetch_add(1));
  node->parent = parent;
  Read(*node, insert.item);
  std::vector<Node*>& siblings = parent->children;
  size_t at = siblings.size();
  const HTREEITEM after = insert.hInsertAfter;
  if (after == TVI_FIRST) {
    at = 0;
  } else if (after == TVI_SORT) {
    // Compares upper-cased texts and stops at the first greater sibling, so the result is sorted
    // only if the siblings already were. An equal text goes after those present.
    const std::u16string key = compat::UpcaseText(node->text);
    at = 0;
    while (at < siblings.size() && compat::UpcaseText(siblings[at]->text) <= key) ++at;
  } else if (after && after != TVI_LAST) {
    // The item to insert after must be a child of this same parent, not just exist somewhere in
    // the tree.
    const Node* previous = Lookup(after);
    auto it = std::find(siblings.begin(), siblings.end(), previous);
    if (!previous || it == siblings.end()) return nullptr;
    at = static_cast<size_t>(it - siblings.begin()) + 1;
  }
  // Taken now because node is empty once it has moved into the map; the sibling list also needs
  // its pointer before that.
  const HTREEITEM handle = node->handle;
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), node.get());
  nodes_[handle] = std::move(node);
  Invalidate();
  return handle;
}

BOOL TreeView::Delete(Node* node) {
  // The subtree, children before parents, leaves the tree at once; each
  // item is told while its handle still answers.
  std::vector<Node*> doomed;
  // Adds an item after its children: for "Source" holding "Tray 1" the list is "Tray 1", "Source".
  // It is a std::function so that it can call itself.
  const std::function<void(Node*)> collect = [&](Node* n) {
    for (Node* child : n->children) collect(child);
    doomed.push_back(n);
  };
  collect(node);
  // Only the top of the subtree is unlinked. The items below hang from it and so can no longer be
  // reached from the root.
  std::vector<Node*>& siblings = node->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  // Copies of the records, made before the first notice, so that the loop below needs no Node
  // pointer while the parent's code runs.
  std::vector<TVITEMW> told;
  for (Node* n : doomed) {
    // The whole subtree is marked before anyone is told, so a handler that tries to delete one of
    // these items again gets FALSE.
    n->deleting = true;
    // The selection is dropped without a TVN_SELCHANGED notice.
    if (n->handle == selected_) selected_ = nullptr;
    told.push_back(ItemOf(n));
  }
  for (const TVITEMW& item : told) {
    NMTREEVIEWW record{};
    record.itemOld = item;
    Notify(record.hdr, TVN_DELETEITEMW);
    if (!alive) return TRUE;
  }
  // Frees the nodes, after the last notice and by handle.
  for (const TVITEMW& item : told) nodes_.erase(item.hItem);
  Invalidate();
  return TRUE;
}

void TreeView::DeleteAll() {
  // A copy, because each Delete takes an entry out of root_.children.
  const std::vector<Node*> top = root_.children;
  for (Node* n : top)
    if (alive && !n->deleting) Delete(n);
}

// A null item clears the selection. Selecting what is selected already succeeds without a notice;
// a nonzero answer to TVN_SELCHANGING refuses the change.
BOOL TreeView::Select(HTREEITEM item, UINT action) {
  if (item && !Lookup(item)) return FALSE;
  if (item == selected_) return TRUE;
  NMTREEVIEWW record{};
  record.action = action;
  record.itemOld = ItemOf(Lookup(selected_));
  record.itemNew = ItemOf(Lookup(item));
  if (Notify(record.hdr, TVN_SELCHANGINGW) != 0 || !alive) return FALSE;
  // Both nodes are looked up again, since the handler may have deleted either of them.
  Node* target = Lookup(item);
  if (item && !target) return FALSE;  // gone meanwhile
  Node* old = Lookup(selected_);
  if (old) old->state &= ~TVIS_SELECTED;
  if (target) {
    target->state |= TVIS_SELECTED;
    // Opens the ancestors so that the selected item has a row. This sends no expanding notices.
    for (Node* n = target->parent; n && n != &root_; n = n->parent) n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  }
  // Set before TVN_SELCHANGED, so a handler asking for the caret gets the new item.
  selected_ = item;
  Invalidate();
  // Filled again because the states have changed: itemNew now carries TVIS_SELECTED.
  record = NMTREEVIEWW{};
  record.action = action;
  record.itemOld = ItemOf(old);
  record.itemNew = ItemOf(target);
  Notify(record.hdr, TVN_SELCHANGEDW);
  return TRUE;
}

// Returns TRUE without a notice if the item is already as wanted, and FALSE if it is null, has no
// children or the parent refuses.
BOOL TreeView::Expand(Node* node, UINT action) {
  if (!node || node->children.empty()) return FALSE;
  const bool expanded = (node->state & TVIS_EXPANDED) != 0;
  bool wanted = expanded;
  // The low two bits hold the action; further flags in the value are ignored.
  switch (action & 0x3) {
    case TVE_EXPAND: wanted = true; break;
    case TVE_COLLAPSE: wanted = false; break;
    case TVE_TOGGLE: wanted = !expanded; break;
    default: return FALSE;
  }
  if (wanted == expanded) return TRUE;
  const HTREEITEM handle = node->handle;
  NMTREEVIEWW record{};
  // Tells the real direction, so a toggle is reported as an expand or a collapse.
  record.action = wanted ? TVE_EXPAND : TVE_COLLAPSE;
  record.itemNew = ItemOf(node);
  if (Notify(record.hdr, TVN_ITEMEXPANDINGW) != 0 || !alive) return FALSE;
  node = Lookup(handle);
  if (!node) return FALSE;
  // TVIS_EXPANDEDONCE remains after a collapse.
  node->state = wanted ? (node->state | TVIS_EXPANDED | TVIS_EXPANDEDONCE) : (node->state & ~TVIS_EXPANDED);
  Invalidate();
  record.itemNew = ItemOf(node);
  Notify(record.hdr, TVN_ITEMEXPANDEDW);
  return TRUE;
}

void TreeView::Paint() {
  PAINTSTRUCT ps{};
  const HDC dc = BeginPaint(hwnd, &ps);
  if (dc && font && GetObjectType(font) == OBJ_FONT) SelectObject(dc, font);
  const std::vector<Node*> rows = Rows();
  const LONG height = ClientSize().cy;
  for (size_t row = 0; row < rows.size(); ++row) {
    const RECT r = TextRect(rows[row], static_cast<int>(row));
    // Rows run downwards, so the first one below the client area ends the drawing.
    if (r.top >= height) break;
    if (!rows[row]->text.empty()) DrawLabel(dc, rows[row]->text, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  EndPaint(hwnd, &ps);
}

LRESULT TreeView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The items are deleted one by one here so that the parent still gets TVN_DELETEITEM for them.
    case WM_DESTROY: DeleteAll(); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case TVM_INSERTITEMW: {
      const auto* insert = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
      return insert ? reinterpret_cast<LRESULT>(Insert(*insert)) : 0;
    }
    case TVM_DELETEITEM: {
      const auto item = reinterpret_cast<HTREEITEM>(lParam);
      if (!item || item == TVI_ROOT) {
        DeleteAll();
        return TRUE;
      }
      Node* node = Lookup(item);
      return node ? Delete(node) : FALSE;
    }
    case TVM_GETCOUNT:
      return static_cast<LRESULT>(std::count_if(nodes_.begin(), nodes_.end(),
                                                [](const auto& entry) { return !entry.second->deleting; }));
    case TVM_GETNEXTITEM: {
      const auto item = reinterpret_cast<HTREEITEM>(lParam);
      // Null or TVI_ROOT stands for the root level, while a handle that names no item answers 0
      // for every relation.
      const bool none = !item || item == TVI_ROOT;
      Node* node = none ? nullptr : Lookup(item);
      if (!none && !node) return 0;
      const auto handleOf = [](const Node* n) { return reinterpret_cast<LRESULT>(n ? n->handle : nullptr); };
      const auto sibling = [](const Node* n, int step) -> const Node* {
        const std::vector<Node*>& siblings = n->parent->children;
        auto it = std::find(siblings.begin(), siblings.end(), n);
        if (it == siblings.end()) return nullptr;
        if (step > 0) return it + 1 == siblings.end() ? nullptr : *(it + 1);
        return it == siblings.begin() ? nullptr : *(it - 1);
      };
      switch (wParam) {
        case TVGN_ROOT: return handleOf(root_.children.empty() ? nullptr : root_.children.front());
        case TVGN_CHILD: {
          // Without an item this gives the first top item, the same as TVGN_ROOT.
          const Node& of = node ? *node : root_;
          return handleOf(of.children.empty() ? nullptr : of.children.front());
        }
        case TVGN_NEXT: return node ? handleOf(sibling(node, 1)) : 0;
        case TVGN_PREVIOUS: return node ? handleOf(sibling(node, -1)) : 0;
        // A top item answers 0, as the root is not an item.
        case TVGN_PARENT: return node && node->parent != &root_ ? handleOf(node->parent) : 0;
        case TVGN_CARET: return reinterpret_cast<LRESULT>(selected_);
        case TVGN_FIRSTVISIBLE: {
          const std::vector<Node*> rows = Rows();
          return handleOf(rows.empty() ? nullptr : rows.front());
        }
        case TVGN_LASTVISIBLE: {
          const std::vector<Node*> rows = Rows();
          return handleOf(rows.empty() ? nullptr : rows.back());
        }
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
          const std::vector<Node*> rows = Rows();
          auto it = std::find(rows.begin(), rows.end(), node);
          if (!node || it == rows.end()) return 0;
          if (wParam == TVGN_NEXTVISIBLE) return it + 1 == rows.end() ? 0 : handleOf(*(it + 1));
          return it == rows.begin() ? 0 : handleOf(*(it - 1));
        }
        default: return 0;
      }
    }
    case TVM_SELECTITEM:
      if (wParam == TVGN_CARET) return Select(reinterpret_cast<HTREEITEM>(lParam), TVC_UNKNOWN);
      return wParam == TVGN_FIRSTVISIBLE || wParam == TVGN_DROPHILITE ? TRUE : FALSE;
    case TVM_EXPAND: return Expand(Lookup(reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam));
    case TVM_GETITEMW: {
      auto* item = reinterpret_cast<TVITEMW*>(lParam);
      const Node* node = item ? Lookup(item->hItem) : nullptr;
      if (!node) return FALSE;
      // A negative size is taken as 0; cast to size_t unchanged it would become a huge buffer
      // length.
      if (item->mask & TVIF_TEXT)
        CopyOut(node->text, item->pszText, static_cast<size_t>(std::max(item->cchTextMax, 0)));
      if (item->mask & TVIF_PARAM) item->lParam = node->param;
      if (item->mask & TVIF_STATE) item->state = node->state & item->stateMask;
      if (item->mask & TVIF_CHILDREN) item->cChildren = node->children.empty() ? node->declaredChildren : 1;
      return TRUE;
    }
    case TVM_SETITEMW: {
      const auto* item = reinterpret_cast<const TVITEMW*>(lParam);
      Node* node = item ? Lookup(item->hItem) : nullptr;
      if (!node) return FALSE;
      Read(*node, *item);
      Invalidate();
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      const Node* node = Lookup(reinterpret_cast<HTREEITEM>(wParam));
      return node ? static_cast<LRESULT>(node->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return FALSE;
      // The caller passes the handle in the first bytes of the rectangle, so it has to be copied
      // out before the result overwrites it.
      HTREEITEM item = nullptr;
      std::memcpy(&item, rect, sizeof item);
      const Node* node = Lookup(item);
      const int row = node ? RowOf(node) : -1;
      if (row < 0) return FALSE;
      *rect = wParam ? TextRect(node, row) : RowRect(row);
      return TRUE;
    }
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!info) return 0;
      const Node* hit = HitTest(info->pt, &info->flags);
      info->hItem = hit ? hit->handle : nullptr;
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_GETITEMHEIGHT: return RowHeight();
    case WM_LBUTTONDOWN: {
      // Taking the focus runs other window code, hence the check of alive before going on.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (!alive) return 0;
      pressed_ = true;
      if (const Node* hit = HitTest(PointOf(lParam), nullptr)) Select(hit->handle, TVC_BYMOUSE);
      return 0;
    }
    case WM_LBUTTONUP:
      if (pressed_) {
        // Cleared before the notice, so a nested release sends no second click.
        pressed_ = false;
        NMHDR record{};
        Notify(record, NM_CLICK);
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      // The release after a double click must not send another NM_CLICK.
      pressed_ = false;
      const Node* hit = HitTest(PointOf(lParam), nullptr);
      // The handle is kept, not the node, because the notices from Select and NM_DBLCLK may delete
      // the item. A nonzero answer to NM_DBLCLK stops the toggle.
      const HTREEITEM item = hit ? hit->handle : nullptr;
      if (item) Select(item, TVC_BYMOUSE);
      if (!alive) return 0;
      NMHDR record{};
      if (Notify(record, NM_DBLCLK) == 0 && alive && item) Expand(Lookup(item), TVE_TOGGLE);
      return 0;
    }
    case WM_RBUTTONDOWN: rightPressed_ = true; return 0;
    case WM_RBUTTONUP:
      if (rightPressed_) {
        rightPressed_ = false;
        NMHDR record{};
        Notify(record, NM_RCLICK);
      }
      return 0;
    case WM_KEYDOWN: {
      NMTVKEYDOWN key{};
      key.wVKey = static_cast<WORD>(wParam);
      Notify(key.hdr, TVN_KEYDOWN);
      if (!alive) return 0;
      // Collected after the notice, as its handler may change the tree.
      const std::vector<Node*> rows = Rows();
      if (rows.empty()) return 0;
      Node* current = Lookup(selected_);
      // Without a selection this finds the end: the down key then selects the first row and the up
      // key does nothing.
      auto it = std::find(rows.begin(), rows.end(), current);
      switch (wParam) {
        case VK_DOWN:
          if (it == rows.end()) {
            Select(rows.front()->handle, TVC_BYKEYBOARD);
          } else if (it + 1 != rows.end()) {
            Select((*(it + 1))->handle, TVC_BYKEYBOARD);
          }
          break;
        case VK_UP:
          if (it != rows.end() && it != rows.begin()) Select((*(it - 1))->handle, TVC_BYKEYBOARD);
          break;
        case VK_RIGHT: Expand(current, TVE_EXPAND); break;
        case VK_LEFT: Expand(current, TVE_COLLAPSE); break;
        default: break;
      }
      return 0;
    }
    case WM_KILLFOCUS: pressed_ = rightPressed_ = false; return 0;
    case WM_PAINT: Paint(); return 0;
    default: return Control::Handle(message, wParam, lParam);
  }
}

}  // namespace

// Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK and so never toggle by mouse.
void RegisterTreeView() { RegisterBuiltIn(WC_TREEVIEWW, &ClassProc<TreeView>, CS_DBLCLKS); }

}  // namespace compat::controls
