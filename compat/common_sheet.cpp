/*
 * Plays the host side of a common property sheet: the plug-in under test hands it pages through
 * one callback with a function code, and Run shows them as one modal sheet. Pages are collected as
 * entries, either a property page handle or one DLGPAGE of a COMPROPSHEETUI, and once Run has
 * started no entry can be added or deleted. During the run, scripted actions find the tree page
 * behind a window in a process-wide map, check that a user could reach the item, change the
 * caller's OPTITEM in place and call the record's callback. Calls, results and item callbacks are
 * logged under the host's mutex for reading afterwards.
 */
#include "compat/testing/common_sheet.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "compat/codepage.h"
#include "compat/dialog_manager.h"
#include "compat/property_sheet_engine.h"
#include "compat/testing/system.h"

namespace compat::testing {
namespace {

constexpr char16_t kTreeViewClass[] = u"SysTreeView32";
// The id of a tree page's tree view.
constexpr int kTreeViewId = 0x0100;
// A tree page's size in dialog units.
constexpr DialogUnits kTreePageUnits{0, 0, 252, 218};
constexpr DWORD kTreeViewStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0001 | 0x0002 | 0x0004 | 0x0020;
// TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS

void Fail(const std::string& text) { System::Current().uiScript().AddFailure(text); }

// The addresses of the hosts that exist at the moment. Callback looks a handle up here before it
// dereferences it.
struct Hosts {
  std::mutex mutex;
  std::set<const CommonSheetHost*> living;
};

// Allocated once and not deleted, so that a host destroyed during static destruction still finds a
// usable set and mutex.
Hosts& AllHosts() {
  static auto* hosts = new Hosts;
  return *hosts;
}

}  // namespace

// A COMPROPSHEETUI kept by the host: its copy, whose items are the caller's.
struct KeptTree {
  // One handle for the whole record; the entries of all its DLGPAGEs share it.
  HANDLE handle = nullptr;
  // A shallow copy: pDlgPage and the tab names also stay in the caller's memory, which therefore
  // has to live until the sheet has closed.
  COMPROPSHEETUI record{};
};

// The methods lock mutex themselves, except NewHandle and OwnsPage, which expect the caller to
// hold it. std::mutex is not recursive, so a method that locks must not be called with it held.
struct CommonSheetHost::Impl {
  // Until Run, exactly one of page and tree is set, and a set page is owned by the entry. Run
  // hands the page over and nulls it.
  struct PageEntry {
    HANDLE handle = nullptr;
    HPROPSHEETPAGE page = nullptr;  // a property page, or
    KeptTree* tree = nullptr;     // a tree page of this record
    WORD dlgPage = 0;               // ... and its DLGPAGE
  };

  mutable std::mutex mutex;
  std::vector<PageEntry> pages;
  // Held by pointer so that a record keeps its address while the vector grows: entries and
  // TreePage objects point at it. Delete removes page entries only, so a record stays here until
  // the host goes.
  std::vector<std::unique_ptr<KeptTree>> trees;
  std::vector<CommonSheetCall> calls;
  std::vector<CommonSheetResult> results;
  std::vector<ItemCallbackRecord> itemCallbacks;
  // How many of the next CPSFUNC_SET_RESULT calls for a known page are still to be answered with
  // -1.
  int refuse = 0;
  // Set by Run and not reset, which is what makes a host good for one run.
  bool ran = false;
  uintptr_t nextHandle = 0x7E000010;

  // Steps before it answers, so the first handle is 0x7E000020 and the second 0x7E000030. The
  // value is a mere key and is not dereferenced. Handles are not reused after a delete.
  HANDLE NewHandle() {
    nextHandle += 0x10;
    return reinterpret_cast<HANDLE>(nextHandle);
  }

  bool OwnsPage(HANDLE h) const {
    return std::any_of(pages.begin(), pages.end(), [h](const PageEntry& p) { return p.handle == h; });
  }

  // Takes over the page only when the answer is not 0. After a refusal the page still belongs to
  // whoever passed it.
  LONG_PTR AddPage(HPROPSHEETPAGE page) {
    std::lock_guard lock(mutex);
    if (ran) return 0;
    PageEntry entry;
    entry.handle = NewHandle();
    entry.page = page;
    pages.push_back(entry);
    return reinterpret_cast<LONG_PTR>(entry.handle);
  }

  // Checks the record completely before changing anything, so a refusal leaves no half-added pages
  // behind. A record with two DLGPAGEs becomes two entries with the same handle, raises the page
  // count by 2 and stores 2 in *added.
  LONG_PTR AddTree(const COMPROPSHEETUI* ui, LONG* added) {
    // TreePage later uses pDlgPage, pfnCallBack and, when there are items, pOptItem without
    // testing them, and relies on these checks.
    if (!ui || ui->cbSize != sizeof(COMPROPSHEETUI) || !ui->pDlgPage || ui->cDlgPage == 0 || !ui->pfnCallBack ||
        (ui->cOptItem > 0 && !ui->pOptItem))
      return 0;
    for (WORD i = 0; i < ui->cDlgPage; ++i)
      if (ui->pDlgPage[i].DlgTemplateID != DP_STD_TREEVIEWPAGE) return 0;
    std::lock_guard lock(mutex);
    if (ran) return 0;
    auto tree = std::make_unique<KeptTree>();
    tree->handle = NewHandle();
    tree->record = *ui;
    for (WORD i = 0; i < ui->cDlgPage; ++i) {
      PageEntry entry;
      entry.handle = tree->handle;
      entry.tree = tree.get();
      entry.dlgPage = i;
      pages.push_back(entry);
    }
    if (added) *added = ui->cDlgPage;
    // Read now, because the move on the next line leaves tree null.
    const HANDLE handle = tree->handle;
    trees.push_back(std::move(tree));
    return reinterpret_cast<LONG_PTR>(handle);
  }

  // Removes every entry with the handle, so for a tree record all of its pages go at once. FALSE
  // for an unknown handle and after Run has started.
  LONG_PTR Delete(HANDLE handle) {
    std::vector<HPROPSHEETPAGE> dropped;
    {
      std::lock_guard lock(mutex);
      if (ran || !OwnsPage(handle)) return FALSE;
      for (const PageEntry& p : pages)
        if (p.handle == handle && p.page) dropped.push_back(p.page);
      const auto ofHandle = [handle](const PageEntry& p) { return p.handle == handle; };
      pages.erase(std::remove_if(pages.begin(), pages.end(), ofHandle), pages.end());
    }
    // Done outside the lock: destroying a page can run that page's own callback, and if it called
    // the host again it would block on the mutex.
    for (HPROPSHEETPAGE page : dropped) DestroyPropertySheetPage(page);
    return TRUE;
  }

  // An unknown page gets -1 without using up a refusal. With refuse at 1, the first call for a
  // known page gets -1 and the next gets 1. Refused calls are recorded as well.
  LONG_PTR SetResult(HANDLE page, LPARAM result) {
    std::lock_guard lock(mutex);
    LONG_PTR answer = 1;
    if (!OwnsPage(page)) {
      answer = -1;
    } else if (refuse > 0) {
      --refuse;
      answer = -1;
    }
    results.push_back(CommonSheetResult{page, result, answer});
    return answer;
  }

  // The helpers lock for themselves, so nothing may be locked around the switch. A call is logged
  // after it was carried out, together with its answer; an unknown function is logged with 0.
  LONG_PTR Handle(UINT function, LPARAM lParam1, LPARAM lParam2) {
    LONG_PTR answer = 0;
    switch (function) {
      case CPSFUNC_ADD_PROPSHEETPAGEW:
        if (auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam1)) {
          if (HPROPSHEETPAGE page = CreatePropertySheetPageW(record)) {
            answer = AddPage(page);
            // The host created this page from the caller's record, so nobody else could free it
            // after a refusal.
            if (!answer) DestroyPropertySheetPage(page);
          }
        }
        break;
      case CPSFUNC_ADD_HPROPSHEETPAGE:
        // Here the caller created the page and keeps it when the answer is 0.
        if (lParam1) answer = AddPage(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
        break;
      case CPSFUNC_ADD_PCOMPROPSHEETUIW:
        answer = AddTree(reinterpret_cast<const COMPROPSHEETUI*>(lParam1), reinterpret_cast<LONG*>(lParam2));
        break;
      case CPSFUNC_DELETE_HCOMPROPSHEET:
        answer = Delete(reinterpret_cast<HANDLE>(lParam1));
        break;
      case CPSFUNC_GET_PAGECOUNT: {
        // The braces of this case release the lock before the one below is taken; without them the
        // function would lock the same mutex twice.
        std::lock_guard lock(mutex);
        answer = static_cast<LONG_PTR>(pages.size());
        break;
      }
      case CPSFUNC_SET_RESULT:
        answer = SetResult(reinterpret_cast<HANDLE>(lParam1), lParam2);
        break;
      default:
        break;
    }
    std::lock_guard lock(mutex);
    calls.push_back(CommonSheetCall{function, lParam1, lParam2, answer});
    return answer;
  }

  void RecordItemCallback(ItemCallbackRecord record) {
    std::lock_guard lock(mutex);
    itemCallbacks.push_back(std::move(record));
  }
};

namespace {

class TreePage;

// Leads from a page window to its TreePage. Proc and the scripted actions are given only a window,
// so the map has to be global.
struct TreePages {
  std::mutex mutex;
  std::map<HWND, TreePage*> pages;
};

TreePages& AllTreePages() {
  static auto* pages = new TreePages;
  return *pages;
}

// A DP_STD_TREEVIEWPAGE of a kept COMPROPSHEETUI.
class TreePage : public sheet::Page {
 public:
  TreePage(CommonSheetHost::Impl* host, KeptTree* tree, WORD dlgPage) : host_(host), tree_(tree), dlgPage_(dlgPage) {}
  // Covers a page whose window did not get as far as WM_NCDESTROY; after a normal close the entry
  // is already gone and this does nothing.
  ~TreePage() override { Forget(); }

  bool Prepare(std::string&) override { return true; }
  std::u16string Title() const override {
    const LPWSTR name = tree_->record.pDlgPage[dlgPage_].pTabName;
    return name ? std::u16string(name) : std::u16string();
  }
  DialogUnits Units() const override { return kTreePageUnits; }

  // Creates the page hidden and passes `this` as the creation parameter, from which Proc fills the
  // map at WM_INITDIALOG. On failure it returns null and puts the reason in `why`.
  HWND Make(HWND sheet, POINT position, std::string& why) override {
    DialogTemplate t;
    t.units = kTreePageUnits;
    t.style = WS_CHILD | DS_CONTROL | WS_TABSTOP;
    WNDCLASSEXW info{};
    // Without a registered tree view class the page is an empty dialog. The scripted actions still
    // work, as they act on the record's items and not on the control.
    if (GetClassInfoExW(nullptr, kTreeViewClass, &info)) {
      DialogItemTemplate item;
      item.id = kTreeViewId;
      item.className = kTreeViewClass;
      item.style = kTreeViewStyle;
      item.units = kTreePageUnits;
      t.items.push_back(item);
    }
    dialog::CreateOptions options;
    options.label = "tree page \"" + Utf16ToUtf8(Title()) + "\"";
    options.position = position;
    options.hidden = true;
    // window_ is set only when Create returns, so it is still null while WM_INITDIALOG is handled.
    window_ = dialog::Create(t, tree_->record.hInstCaller, sheet, &TreePage::Proc, reinterpret_cast<LPARAM>(this),
                             options);
    if (!window_) why = LastDialogTemplateError();
    return window_;
  }

  // The lock is released on return, so the pointer is good only as long as the page itself lives.
  static TreePage* Find(HWND page) {
    auto& all = AllTreePages();
    std::lock_guard lock(all.mutex);
    auto it = all.pages.find(page);
    return it == all.pages.end() ? nullptr : it->second;
  }

  // Calls the record's callback for `item` (-1: none) and takes its answer.
  LONG Callback(WORD reason, int item, LONG oldSel) {
    COMPROPSHEETUI& ui = tree_->record;
    CPSUICBPARAM param{};
    param.cbSize = sizeof(CPSUICBPARAM);
    param.Reason = reason;
    param.hDlg = window_;
    param.pOptItem = ui.pOptItem;
    param.cOptItem = ui.cOptItem;
    param.pCurItem = item >= 0 ? &ui.pOptItem[item] : nullptr;
    param.OldSel = oldSel;
    param.UserData = ui.UserData;
    // No mutex of this file is held here, so the record's callback is free to call the host.
    const LONG answer = ui.pfnCallBack(&param);
    ItemCallbackRecord record;
    record.reason = reason;
    record.item = item;
    record.oldSel = oldSel;
    record.answer = answer;
    for (WORD i = 0; i < ui.cOptItem; ++i) {
      OPTITEM& it = ui.pOptItem[i];
      // CPSUICB_ACTION_REINIT_ITEMS takes in every item, CPSUICB_ACTION_OPTIF_CHANGED only those
      // flagged: with the flag on item 1 alone, refreshed becomes {1}. Clearing the flag keeps an
      // item from being counted again at the next answer.
      const bool reread = answer == CPSUICB_ACTION_REINIT_ITEMS ||
                          (answer == CPSUICB_ACTION_OPTIF_CHANGED && (it.Flags & OPTIF_CHANGED));
      if (reread) {
        it.Flags &= ~OPTIF_CHANGED;
        record.refreshed.push_back(i);
      }
    }
    host_->RecordItemCallback(std::move(record));
    return answer;
  }

  // The item `index` for an action `what`; null, with a failure record,
  // when the user cannot reach it.
  OPTITEM* Reach(int index, const std::string& what) {
    COMPROPSHEETUI& ui = tree_->record;
    if (index < 0 || index >= ui.cOptItem) {
      Fail(what + ": the tree page has no item " + std::to_string(index) + " (it has " + std::to_string(ui.cOptItem) +
           ")");
      return nullptr;
    }
    OPTITEM& item = ui.pOptItem[index];
    // An item that is both hidden and disabled is reported as hidden.
    if (item.Flags & (OPTIF_HIDE | OPTIF_DISABLED)) {
      Fail(what + ": the item " + std::to_string(index) + " is " + ((item.Flags & OPTIF_HIDE) ? "hidden" : "disabled"));
      return nullptr;
    }
    return &item;
  }

  // Items without OPTIF_CALLBACK change silently. The index must have passed Reach, since it is
  // not checked again.
  void ItemChanged(int index, WORD reason, LONG oldSel) {
    if (tree_->record.pOptItem[index].Flags & OPTIF_CALLBACK) Callback(reason, index, oldSel);
  }

  void Select(int index, LONG sel, const std::string& what) {
    OPTITEM* item = Reach(index, what);
    if (!item) return;
    const OPTTYPE* type = item->pOptType;
    // A type that claims options but has no array would be dereferenced below. A Count of 0 passes
    // here and then offers nothing.
    if (!type || (type->Count > 0 && !type->pOptParam)) {
      Fail(what + ": the item " + std::to_string(index) + " has no options to choose from");
      return;
    }
    bool offered = false;
    switch (type->Type) {
      case TVOT_COMBOBOX:
      case TVOT_LISTBOX:
      case TVOT_NSTATES_EX:
      case TVOT_2STATES:
      case TVOT_3STATES: {
        // The state kinds cap the count: a TVOT_2STATES type with Count 5 offers only 0 and 1, and
        // one with Count 1 offers only 0.
        const LONG count = type->Type == TVOT_2STATES ? std::min<LONG>(2, type->Count)
                           : type->Type == TVOT_3STATES ? std::min<LONG>(3, type->Count)
                                                        : type->Count;
        // The range test has to come first, since sel indexes pOptParam right after it.
        offered = sel >= 0 && sel < count &&
                  !(type->pOptParam[sel].Flags & (OPTPF_HIDE | OPTPF_DISABLED));
        break;
      }
      case TVOT_UDARROW:
      case TVOT_TRACKBAR:
      case TVOT_SCROLLBAR:
        // The second parameter holds the limits, IconID the lowest and lParam the highest. IconID
        // is unsigned, so the cast brings a stored -5 back; with lParam 20 the selections -5 to 20
        // are offered.
        offered = type->Count >= 2 && sel >= static_cast<LONG>(type->pOptParam[1].IconID) &&
                  sel <= static_cast<LONG>(type->pOptParam[1].lParam);
        break;
      default:
        Fail(what + ": the item " + std::to_string(index) + " is of a kind (" + std::to_string(type->Type) +
             ") that takes no selection");
        return;
    }
    if (!offered) {
      Fail(what + ": the item " + std::to_string(index) + " does not offer " + std::to_string(sel));
      return;
    }
    const LONG oldSel = item->Sel;
    // Written before the callback, which thus sees the new value in the item and the old one in
    // OldSel.
    item->Sel = sel;
    // The user changed the item at least once.
    if (sel != oldSel) item->Flags |= OPTIF_CHANGEONCE;
    // Also called when the same value is selected again; only OPTIF_CHANGEONCE depends on a real
    // change.
    ItemChanged(index, CPSUICB_REASON_SEL_CHANGED, oldSel);
  }

  void CheckExtension(int index, bool checked, const std::string& what) {
    OPTITEM* item = Reach(index, what);
    if (!item) return;
    const bool unreachable = (item->Flags & (OPTIF_EXT_HIDE | OPTIF_EXT_DISABLED)) != 0;
    // OPTIF_EXT_IS_EXTPUSH tells which kind of extension the item carries, so it is tested before
    // the pointer.
    if ((item->Flags & OPTIF_EXT_IS_EXTPUSH) || !item->pExtChkBox || unreachable) {
      Fail(what + ": the item " + std::to_string(index) + " has no extension check box the user can reach");
      return;
    }
    if (checked) item->Flags |= OPTIF_ECB_CHECKED;
    else item->Flags &= ~OPTIF_ECB_CHECKED;
    // The selection is not touched by the check box, so the current one is passed as the old one.
    ItemChanged(index, CPSUICB_REASON_ECB_CHANGED, item->Sel);
  }

  // A push changes nothing in the item; its whole effect is the callback, and that depends on
  // OPTIF_CALLBACK.
  void Push(int index, const std::string& what) {
    OPTITEM* item = Reach(index, what);
    if (!item) return;
    if (!item->pOptType || item->pOptType->Type != TVOT_PUSHBUTTON) {
      Fail(what + ": the item " + std::to_string(index) + " is no push button");
      return;
    }
    ItemChanged(index, CPSUICB_REASON_PUSHBUTTON, item->Sel);
  }

  void PushExtension(int index, const std::string& what) {
    OPTITEM* item = Reach(index, what);
    if (!item) return;
    const bool unreachable = (item->Flags & (OPTIF_EXT_HIDE | OPTIF_EXT_DISABLED)) != 0;
    if (!(item->Flags & OPTIF_EXT_IS_EXTPUSH) || !item->pExtPush || unreachable) {
      Fail(what + ": the item " + std::to_string(index) + " has no extension push button the user can reach");
      return;
    }
    ItemChanged(index, CPSUICB_REASON_EXTPUSH, item->Sel);
  }

  const COMPROPSHEETUI& Record() const { return tree_->record; }

  void Focus(int index, const std::string& what) {
    if (Reach(index, what)) ItemChanged(index, CPSUICB_REASON_OPTITEM_SETFOCUS, tree_->record.pOptItem[index].Sel);
  }

 private:
  // Messages that arrive before WM_INITDIALOG find no page in the map and get FALSE, which leaves
  // them to the default handling.
  static INT_PTR Proc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      auto* page = reinterpret_cast<TreePage*>(lParam);
      auto& all = AllTreePages();
      std::lock_guard lock(all.mutex);
      all.pages[window] = page;
      return TRUE;
    }
    TreePage* page = Find(window);
    if (!page) return FALSE;
    if (message == WM_NCDESTROY) {
      // From here on Find returns null for this window, even though the TreePage object may live a
      // little longer.
      page->Forget();
      return FALSE;
    }
    if (message != WM_NOTIFY || !lParam) return FALSE;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Reasons that concern the whole page name the first item as current, or none when the record
    // has no items.
    const int first = page->tree_->record.cOptItem > 0 ? 0 : -1;
    switch (header->code) {
      case PSN_SETACTIVE: page->Callback(CPSUICB_REASON_SETACTIVE, first, 0); return FALSE;
      case PSN_KILLACTIVE: page->Callback(CPSUICB_REASON_KILLACTIVE, first, 0); return FALSE;
      case PSN_APPLY:
        if (page->Callback(CPSUICB_REASON_APPLYNOW, first, 0) == CPSUICB_ACTION_NO_APPLY_EXIT) {
          // A dialog procedure returns a notification's result through DWLP_MSGRESULT together
          // with TRUE. This result refuses the apply, so the sheet stays open on its page.
          SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
          return TRUE;
        }
        return FALSE;
      default: return FALSE;
    }
  }

  // Searches by page and not by window_, which is null if creation failed after WM_INITDIALOG.
  // Calling it twice does no harm.
  void Forget() {
    auto& all = AllTreePages();
    std::lock_guard lock(all.mutex);
    for (auto it = all.pages.begin(); it != all.pages.end();) {
      if (it->second == this) it = all.pages.erase(it);
      else ++it;
    }
  }

  // Both pointers refer to objects of the host, which has to outlive the sheet run.
  CommonSheetHost::Impl* host_;
  KeptTree* tree_;
  WORD dlgPage_;
  HWND window_ = nullptr;
};

// An action on the tree page that is the sheet's current page.
UiAction TreeAction(std::string what, std::function<void(TreePage&, const std::string&)> act) {
  // The page is looked up when the script reaches the action, not when the action is built, so it
  // is the page current at that time.
  return UiAction{what, [what, act = std::move(act)](const ModalTarget& target) {
                    TreePage* page = target.page ? TreePage::Find(target.page) : nullptr;
                    if (!page) {
                      Fail(what + ": the current page is no tree page");
                      return;
                    }
                    act(*page, what);
                  }};
}

}  // namespace

const COMPROPSHEETUI* TreePageRecord(HWND page) {
  const TreePage* tree = page ? TreePage::Find(page) : nullptr;
  return tree ? &tree->Record() : nullptr;
}

CommonSheetHost::CommonSheetHost() : impl_(std::make_unique<Impl>()) {
  auto& hosts = AllHosts();
  std::lock_guard lock(hosts.mutex);
  hosts.living.insert(this);
}

// Leaves the living set first, so that a late Callback with this handle gets 0 and does not reach
// a dying host.
CommonSheetHost::~CommonSheetHost() {
  {
    auto& hosts = AllHosts();
    std::lock_guard lock(hosts.mutex);
    hosts.living.erase(this);
  }
  // Run nulls the pages it hands over, so this frees only those that no sheet took.
  for (const Impl::PageEntry& p : impl_->pages)
    if (p.page) DestroyPropertySheetPage(p.page);
}

PROPSHEETUI_INFO CommonSheetHost::Info(WORD reason, LPARAM lParamInit) const {
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof(PROPSHEETUI_INFO);
  info.Version = PROPSHEETUI_INFO_VERSION;
  info.Flags = PSUIINFO_UNICODE;
  info.Reason = reason;
  info.hComPropSheet = handle();
  info.pfnComPropSheet = &CommonSheetHost::Callback;
  info.lParamInit = lParamInit;
  return info;
}

// The handle is the host's own address, which Callback casts back. The const_cast is needed
// because HANDLE is a pointer to non-const.
HANDLE CommonSheetHost::handle() const { return const_cast<CommonSheetHost*>(this); }

LONG_PTR CommonSheetHost::Callback(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
  auto* host = static_cast<CommonSheetHost*>(hComPropSheet);
  {
    auto& hosts = AllHosts();
    std::lock_guard lock(hosts.mutex);
    // Only the address is compared here, so any value may be passed. The set's lock is released
    // before Handle runs, and the host must not be destroyed during the call.
    if (!hosts.living.count(host)) return 0;
  }
  return host->impl_->Handle(function, lParam1, lParam2);
}

// Adds to refusals still pending: calls with 1 and 2 refuse three results.
void CommonSheetHost::RefuseSetResult(int count) {
  std::lock_guard lock(impl_->mutex);
  impl_->refuse += count;
}

std::vector<CommonSheetCall> CommonSheetHost::Calls() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->calls;
}

std::vector<CommonSheetResult> CommonSheetHost::Results() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->results;
}

std::vector<ItemCallbackRecord> CommonSheetHost::ItemCallbacks() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->itemCallbacks;
}

// Counts each DLGPAGE of a tree record, and stays the same after Run because the entries are kept.
size_t CommonSheetHost::PageCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->pages.size();
}

// The pointer stays valid until the host is destroyed.
const COMPROPSHEETUI* CommonSheetHost::TreeRecord(HANDLE handle) const {
  std::lock_guard lock(impl_->mutex);
  for (const auto& tree : impl_->trees)
    if (tree->handle == handle) return &tree->record;
  return nullptr;
}

LONG_PTR CommonSheetHost::Run(std::u16string caption, HWND owner, UINT startPage) {
  sheet::SheetSpec spec;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->ran) return SetLastError(ERROR_INVALID_PARAMETER), -1;
    // Set before the sheet opens, so that a page cannot add or delete pages while it is running.
    impl_->ran = true;
    spec.who = "CommonSheetHost \"" + Utf16ToUtf8(caption) + "\"";
    spec.caption = std::move(caption);
    spec.owner = owner;
    spec.startPage = startPage;
    // The order in which pages were added becomes the order in the sheet.
    for (Impl::PageEntry& p : impl_->pages) {
      if (p.page) {
        spec.pages.push_back(sheet::MakeTemplatePage(p.page));
        p.page = nullptr;  // the sheet has it now
      } else {
        spec.pages.push_back(std::make_unique<TreePage>(impl_.get(), p.tree, p.dlgPage));
      }
    }
  }
  // The mutex has to be free here, because pages report results and item callbacks to the host
  // while the sheet is open.
  const INT_PTR result = sheet::Run(std::move(spec));
  if (result < 0) return -1;
  // A cancelled sheet ends with 0 and becomes CPSUI_CANCEL; a positive result, such as that of OK,
  // is passed on.
  return result == 0 ? CPSUI_CANCEL : result;
}

UiAction SelectOptItem(int item, LONG sel) {
  // This text opens each failure message of the action, and tests compare it word for word.
  return TreeAction("selectOptItem(" + std::to_string(item) + ", " + std::to_string(sel) + ")",
                    [item, sel](TreePage& page, const std::string& what) { page.Select(item, sel, what); });
}

UiAction CheckOptItemExtension(int item, bool checked) {
  return TreeAction("checkOptItemExtension(" + std::to_string(item) + ", " + (checked ? "true" : "false") + ")",
                    [item, checked](TreePage& page, const std::string& what) {
                      page.CheckExtension(item, checked, what);
                    });
}

UiAction PushOptItem(int item) {
  return TreeAction("pushOptItem(" + std::to_string(item) + ")",
                    [item](TreePage& page, const std::string& what) { page.Push(item, what); });
}

UiAction PushOptItemExtension(int item) {
  return TreeAction("pushOptItemExtension(" + std::to_string(item) + ")",
                    [item](TreePage& page, const std::string& what) { page.PushExtension(item, what); });
}

UiAction FocusOptItem(int item) {
  return TreeAction("focusOptItem(" + std::to_string(item) + ")",
                    [item](TreePage& page, const std::string& what) { page.Focus(item, what); });
}

}  // namespace compat::testing
