/*
 * Builds the tree that shows the settings saved in the selected favorite.
 * CTreeView_Favorite::Refresh puts the saved values into the model for a while, creates one node
 * per tab of the document properties, and restores the model when it leaves. Each node lists its
 * layout children as records, and CFavNodeCreator turns each record into a special node, a generic
 * one or none. A node's text is made from the model and the favorite's cache, and a marked text
 * makes the node's parents expand as the items are inserted. Nodes must therefore be created while
 * the saved values are in the model.
 */
#include "ui/favorites/favorite_tree_view.h"

#include <list>
#include <new>
#include <utility>

#include "framework/model/dxd_tree.h"
#include "framework/platform/doc_monitor_library.h"
#include "framework/platform/host_detection.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/ui_command.h"
#include "ui/specialpages/sp_element.h"

namespace sheetui {

namespace {

// Layouts can refer to other layouts through their actions, so the depth limit also ends a chain
// that leads back to itself.
constexpr int kMaxDepth = Kppf::CDxdTree::kMaxBlockDepth;
constexpr int32_t kComponentColors[] = {1, 2, 3};
// Unlike the colours, the font's parts are shown in the order 1, 3, 2; the numbers select the
// part's text and are not positions.
constexpr int32_t kComponentFont[] = {1, 3, 2};

// A feature without a saved value gives an empty string unless the cache supplies one, so callers
// that compare with "Off" treat a missing value as not off.
std::string Saved(CFavoriteDataCache* cache, const std::string& feature) {
  std::string value;
  bool usedDefault = true;
  cache->GetValueUtf8(feature, value, usedDefault);
  return value;
}

// The factory's nodes are initialised and kept, or deleted.
void AppendInitialised(std::vector<std::unique_ptr<CNodeItem>>& children, std::unique_ptr<CNodeItem_Favorite> node,
                       int depth) {
  // A null node is a normal result: the creator returns it for records that have no place in the
  // tree.
  if (!node) return;
  // The depth has to be set before Initialize, because creating the children happens there and
  // CreateChildren compares and passes on m_depth.
  node->SetDepth(depth);
  if (node->Initialize(nullptr)) children.push_back(std::move(node));
}

}  // namespace

// ---------------------------------------------------------------- CNodeItem_Favorite

CNodeItem_Favorite::CNodeItem_Favorite(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                       const std::string& name, HWND treeWindow, CFavoriteDataCache* cache)
    : CNodeItem(owner, dataMgr, dialog, name),
      m_cache(cache),
      m_preConfig(std::make_unique<Kppf::CPreConfigInfo>(dataMgr->GetPrinter())) {
  SetTreeWindow(treeWindow);
}

CNodeItem_Favorite::~CNodeItem_Favorite() = default;

// The base inserts the items first, since the expand message needs m_treeItem. A marked child then
// marks this node as well, so the mark climbs one level with each return and opens the whole path
// from the root to a marked setting.
void CNodeItem_Favorite::InsertItem(HTREEITEM parent) {
  CNodeItem::InsertItem(parent);
  bool childMarked = false;
  for (const auto& child : m_children) {
    // A child of another node class carries no mark and is passed over.
    const auto* node = dynamic_cast<const CNodeItem_Favorite*>(child.get());
    if (node && node->IsMarked()) childMarked = true;
  }
  if (!childMarked) return;
  if (m_treeItem)
    SendMessageW(m_treeWindow, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(m_treeItem));
  SetMarked(true);
}

// Turns the child records into nodes one level deeper. A node at kMaxDepth stays a leaf; records
// the creator rejects or whose Initialize fails leave no gap, as they are simply not added.
void CNodeItem_Favorite::CreateChildren() {
  if (m_depth >= kMaxDepth) return;
  std::vector<FavNodeRecord> records;
  EnumChildRecords(records);
  CFavNodeCreator creator(m_owner, m_dataMgr, m_cache);
  for (const FavNodeRecord& record : records)
    AppendInitialised(m_children, creator.CreateNode(m_dialog, record, m_treeWindow), m_depth + 1);
}

// Takes the name made for the favorites tree if there is one, otherwise the ordinary name. A
// resource that is found but cannot be loaded also leads on to the next kind, and an empty text is
// returned when both fail.
std::u16string CNodeItem_Favorite::GetItemText() {
  std::u16string module;
  UINT id = 0;
  std::u16string text;
  for (const char* kind : {"FavoriteName", "Name"}) {
    if (m_dataMgr->GetResource(m_name, kind, module, id) && m_dataMgr->LoadStringFromDlls(module, id, text))
      return Clean(text);
  }
  return {};
}

bool CNodeItem_Favorite::IsMarked() const { return m_marked; }
void CNodeItem_Favorite::SetMarked(bool marked) { m_marked = marked; }

// Collects the layout's children and says where each one leads. The pages of a property sheet come
// from EnumLayoutTree, all other layouts from EnumLayout, and the finished list is filtered once
// at the end.
void CNodeItem_Favorite::EnumChildRecords(std::vector<FavNodeRecord>& records) {
  std::list<std::string> names;
  const bool sheet = m_dataMgr->GetLayoutTypeID(m_name) == kFavLayoutPropSheet;
  if (sheet) {
    m_dataMgr->EnumLayoutTree(m_name, names, false);
  } else {
    m_dataMgr->EnumLayout(m_name, names, true);
  }
  for (const std::string& name : names) {
    FavNodeRecord record;
    record.layoutType = m_dataMgr->GetLayoutTypeID(name);
    record.itemName = name;
    // A failed lookup must leave the feature empty, as the code below and the creator take an
    // empty feature to mean a plain layout item.
    if (!m_dataMgr->GetFeature(name, record.feature)) record.feature.clear();
    // A child of a sheet is itself the layout to descend into, so its name is also its target.
    if (sheet) {
      record.target = name;
    } else if (!record.feature.empty()) {
      // For a control that opens something, the target is what it opens: an action of "OpenDialog"
      // followed by a dialog name gives that name, so its settings appear below this item. Other
      // actions, or one without a second part, leave the target empty.
      std::vector<std::string> action;
      if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(record.feature, "*Action:", action)) && action.size() >= 2 &&
          (action[0] == "OpenDialog" || action[0] == "OpenMenu"))
        record.target = action[1];
    }
    records.push_back(std::move(record));
  }
  // Filtering needs the complete list and two facts the records do not hold: whether a feature is
  // stored in a favorite, and whether independent scaling is shown in this configuration.
  FilterFavoriteChildRecords(
      records, [this](const std::string& feature) { return IsStoredFeature(feature); },
      m_preConfig->IsShown("IndependentScaling"));
}

bool CNodeItem_Favorite::IsStoredFeature(const std::string& feature) {
  return IsFavoriteStoredFeature(m_dataMgr, feature);
}

// An empty string means the item has no feature; callers pass it on without a check of their own,
// and DisplayName returns an empty text for it.
std::string CNodeItem_Favorite::Feature() {
  std::string feature;
  if (!m_dataMgr->GetFeature(m_name, feature)) return {};
  return feature;
}

// The item's own favorite name wins over the feature's display name. The text is returned as
// loaded; cleaning is left to the object that Texts makes.
std::u16string CNodeItem_Favorite::GetNameText(const std::string& feature) {
  std::u16string module;
  UINT id = 0;
  std::u16string text;
  if (m_dataMgr->GetResource(m_name, "FavoriteName", module, id) && m_dataMgr->LoadStringFromDlls(module, id, text))
    return text;
  return DisplayName(feature);
}

std::u16string CNodeItem_Favorite::DisplayName(const std::string& feature) {
  std::u16string text;
  if (feature.empty() || !m_dataMgr->GetFeatureDisplayName(feature, text)) return {};
  return text;
}

// Builds the title form first and then removes the accelerator marks, which have no use in a tree
// item.
std::u16string CNodeItem_Favorite::Clean(const std::u16string& text) {
  return Kppf::StripAccelerators(BuildTitleText(text));
}

// The returned object calls back into this node to clean its texts, so it must be used while the
// node is alive. The getters use it as a temporary within one statement.
CFavoriteNodeValueTexts CNodeItem_Favorite::Texts() {
  return CFavoriteNodeValueTexts(m_dataMgr, m_cache, [this](const std::u16string& text) { return Clean(text); });
}

// Getting the text is also what marks the node: the mark comes with the text and is copied here.
// It is only ever set, so asking again for a text without a mark does not remove it.
std::u16string CNodeItem_Favorite::Shown(const FavoriteNodeText& shown) {
  if (shown.marked) SetMarked(true);
  return shown.text;
}

// ---------------------------------------------------------------- setting kinds

std::u16string CNodeItem_Favorite_PickOne::GetItemText() {
  // The pattern of the setting kinds: find the feature, choose its name, let Texts join name and
  // saved value, and pass the result through Shown so the mark is kept. Kinds that call
  // DisplayName instead of GetNameText skip the item's own favorite name.
  const std::string feature = Feature();
  return Shown(Texts().PickOne(feature, GetNameText(feature)));
}
std::u16string CNodeItem_Favorite_Text::GetItemText() {
  const std::string feature = Feature();
  return Shown(Texts().Text(feature, GetNameText(feature)));
}
std::u16string CNodeItem_Favorite_Number::GetItemText() {
  const std::string feature = Feature();
  return Shown(Texts().Number(feature, GetNameText(feature)));
}
std::u16string CNodeItem_Favorite_HFFont::GetItemText() { return Shown(Texts().HFFont(GetNameText(Feature()))); }
std::u16string CNodeItem_Favorite_SeparatorLocations::GetItemText() {
  return Shown(Texts().SeparatorLocations(DisplayName(Feature())));
}
std::u16string CNodeItem_Favorite_MixPageSize::GetItemText() {
  return Shown(Texts().MixPageSize(GetNameText(Feature())));
}
std::u16string CNodeItem_Favorite_DelayedPrintTime::GetItemText() {
  return Shown(Texts().DelayedPrintTime(DisplayName(Feature())));
}
std::u16string CNodeItem_Favorite_ProfileName::GetItemText() {
  const std::string feature = Feature();
  return Shown(Texts().ProfileName(feature, GetNameText(feature)));
}
std::u16string CNodeItem_Favorite_ImageOrder::GetItemText() {
  return Shown(Texts().ImageOrder(GetNameText(Feature())));
}
std::u16string CNodeItem_Favorite_AppSpecifiedColorWhenOutputColorGray::GetItemText() {
  return Shown(Texts().AppSpecifiedColorWhenOutputColorGray(GetNameText(Feature())));
}

// Leaves the node out when the saved favorite has the margins switched off, has them off for this
// paper size, or holds "NotDefined" for this entry. Returning false makes AppendInitialised drop
// the node. A missing value does not hide it, since only these exact words are compared.
bool CNodeItem_Favorite_MarginsEntry::Initialize(CToolTip* toolTip) {
  if (Saved(m_cache, "SpecifyMargins") == "Off" || Saved(m_cache, "SpecifyMarginsPaperSize") == "Off" ||
      Saved(m_cache, Feature()) == "NotDefined")
    return false;
  return CNodeItem::Initialize(toolTip);
}
std::u16string CNodeItem_Favorite_MarginsEntry::GetItemText() { return Shown(Texts().MarginsEntry(Feature())); }

// Only the main margin switch hides this node; the switch for the paper size changes its text
// instead.
bool CNodeItem_Favorite_MarginsEntryOtherSize::Initialize(CToolTip* toolTip) {
  if (Saved(m_cache, "SpecifyMargins") == "Off") return false;
  return CNodeItem::Initialize(toolTip);
}
// With the paper size switch saved as "On" the node takes the name of the "MarginsEntry_OtherSize"
// feature, otherwise the item's ordinary name.
std::u16string CNodeItem_Favorite_MarginsEntryOtherSize::GetItemText() {
  if (Saved(m_cache, "SpecifyMarginsPaperSize") != "On") return CNodeItem_Favorite::GetItemText();
  const std::u16string name = DisplayName("MarginsEntry_OtherSize");
  return name.empty() ? std::u16string() : BuildTitleText(name);
}

// ---------------------------------------------------------------- colour and font

CNodeItem_Favorite_Color::CNodeItem_Favorite_Color(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                                   const std::string& name, HWND treeWindow,
                                                   CFavoriteDataCache* cache, int32_t component)
    : CNodeItem_Favorite(owner, dataMgr, dialog, name, treeWindow, cache), m_component(component) {}

// Overridden by the font node, so that CreateChildren serves both classes with their own order of
// parts.
std::vector<int32_t> CNodeItem_Favorite_Color::ChildComponents() const {
  return {std::begin(kComponentColors), std::end(kComponentColors)};
}

// Component 0 is the heading and has one child per part. The children are made from the same
// record and name, so without this test each child would create the same children again without
// end.
void CNodeItem_Favorite_Color::CreateChildren() {
  if (m_component != 0) return;
  const FavNodeRecord record{m_dataMgr->GetLayoutTypeID(m_name), m_name, Feature(), ""};
  CFavNodeCreator creator(m_owner, m_dataMgr, m_cache);
  // The address of the loop variable is passed only because null stands for no component; the
  // creator copies the number into the node before the next round.
  for (const int32_t component : ChildComponents())
    AppendInitialised(m_children, creator.CreateNode(m_dialog, record, m_treeWindow, &component), m_depth + 1);
}

// The heading shows just the feature's name and sets no mark; the parts show the saved values and
// can be marked, which then opens the heading.
std::u16string CNodeItem_Favorite_Color::GetItemText() {
  if (m_component == 0) {
    const std::u16string name = DisplayName(Feature());
    return name.empty() ? std::u16string() : Clean(name);
  }
  return Shown(Texts().ColorComponent(m_component));
}

std::vector<int32_t> CNodeItem_Favorite_Font::ChildComponents() const {
  return {std::begin(kComponentFont), std::end(kComponentFont)};
}

// The heading is the same as for a colour; only the parts have their text from FontComponent.
std::u16string CNodeItem_Favorite_Font::GetItemText() {
  if (m_component == 0) return CNodeItem_Favorite_Color::GetItemText();
  return Shown(Texts().FontComponent(m_component));
}

// ---------------------------------------------------------------- special pages

CNodeItem_Favorite_SpecialPages::CNodeItem_Favorite_SpecialPages(Kppf::CSystemUIInfo* owner,
                                                                 Kppf::IDataMgr* dataMgr, HWND dialog,
                                                                 const std::string& name, HWND treeWindow,
                                                                 CFavoriteDataCache* cache,
                                                                 const CSPElement* element)
    : CNodeItem_Favorite(owner, dataMgr, dialog, name, treeWindow, cache), m_element(element) {}

// Replaces the base's Initialize, so the tooltip is not used. The text is stored in m_text while
// the element it comes from is at hand. The layout test applies only to a node that has a feature.
bool CNodeItem_Favorite_SpecialPages::Initialize(CToolTip*) {
  m_text = GetItemText();
  if (!Feature().empty() && !IsInLayout()) return false;
  CreateChildren();
  return true;
}

// Only the group node has children, one per special page saved in the favorite; a page node stops
// here.
void CNodeItem_Favorite_SpecialPages::CreateChildren() {
  if (!IsGroup() || m_depth >= kMaxDepth) return;
  // The own name goes into the target because the creator names special-page nodes after the
  // target, not the item. Each child thus has the group's name and differs by its element.
  const FavNodeRecord record{m_dataMgr->GetLayoutTypeID(m_name), "", "", m_name};
  CFavNodeCreator creator(m_owner, m_dataMgr, m_cache);
  // The list is returned by reference and keeps its elements; the nodes get plain pointers, which
  // hold only until the list is loaded again.
  for (const auto& element : LoadFavoriteSpecialPages(m_dataMgr))
    AppendInitialised(m_children, creator.CreateNode(m_dialog, record, m_treeWindow, nullptr, element.get()),
                      m_depth + 1);
}

std::u16string CNodeItem_Favorite_SpecialPages::GetItemText() {
  if (IsGroup()) return CNodeItem_Favorite::GetItemText();
  // A special page in the list is a setting by itself, so it is marked in every case and the group
  // above it opens.
  SetMarked(true);
  return GetFavoriteSpecialPageText(*m_element, m_dataMgr);
}

// ---------------------------------------------------------------- CFavNodeCreator

CFavNodeCreator::CFavNodeCreator(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, CFavoriteDataCache* cache)
    : m_owner(owner), m_dataMgr(dataMgr), m_cache(cache) {}

CFavNodeCreator::~CFavNodeCreator() = default;

// Decides first whether the record gets a node at all, then tries the special kinds and last the
// generic ones. The tests for single items come before any node is allocated. Null means no node,
// and AppendInitialised accepts that.
std::unique_ptr<CNodeItem_Favorite> CFavNodeCreator::CreateNode(HWND dialog, const FavNodeRecord& record,
                                                                HWND treeWindow, const int32_t* component,
                                                                const CSPElement* element) {
  if (IsExcludedFavoriteRecord(record)) return nullptr;
  // The watermark items are shown only when a watermark name is set. It is read from the model,
  // which holds the favorite's values during Refresh.
  if (record.target == "MN_SelectWatermark" || record.itemName == "ND_T014_OpenEditWatermark") {
    std::u16string watermark;
    if (FAILED(m_dataMgr->GetCurrentOptionW("wmName", watermark)) || watermark.empty()) return nullptr;
  }
  if (record.itemName == "ND_T007_UseDocumentMonitor_Favorite" && record.feature == "UseDocumentMonitor") {
    // Only a test for whether the monitor library can be started: it is shut down at once, and
    // afterwards the pointer is compared with null but not used.
    void* monitor = Kppf::JobLensInitialize(0);
    Kppf::JobLensUninitialize(monitor);
    if (!monitor) return nullptr;
  }
  // The buffer check has no node from Windows Vista on.
  if (record.itemName == "ND_T007_CheckBufferSize_Favorite" && record.feature == "CheckBufferSize" &&
      Kppf::IsWindowsVistaOrLater())
    return nullptr;
  auto node = CreateSpecialNode(dialog, record, treeWindow, component, element);
  // Reached for a record without a special kind, and also when allocating the special node failed,
  // as both give null.
  if (!node) node = CreateGenericNode(dialog, record, treeWindow);
  return node;
}

// Maps the record's special kind to its node class. Allocation does not throw, so a failure shows
// as null like an unknown kind, and the unique_ptr at the end takes over the node.
std::unique_ptr<CNodeItem_Favorite> CFavNodeCreator::CreateSpecialNode(HWND dialog, const FavNodeRecord& record,
                                                                       HWND treeWindow, const int32_t* component,
                                                                       const CSPElement* element) {
  const std::string& name = record.itemName;
  auto* o = m_owner;
  auto* d = m_dataMgr;
  auto* c = m_cache;
  CNodeItem_Favorite* node = nullptr;
  switch (GetSpecialFavNodeKind(record)) {
    case FavNodeKind::kColor:
      // A null component means the heading, number 0, which then creates the nodes of its parts;
      // the font below works the same way.
      node = new (std::nothrow) CNodeItem_Favorite_Color(o, d, dialog, name, treeWindow, c, component ? *component : 0);
      break;
    case FavNodeKind::kFont:
      node = new (std::nothrow) CNodeItem_Favorite_Font(o, d, dialog, name, treeWindow, c, component ? *component : 0);
      break;
    case FavNodeKind::kDelayedPrintTime:
      node = new (std::nothrow) CNodeItem_Favorite_DelayedPrintTime(o, d, dialog, name, treeWindow, c);
      break;
    case FavNodeKind::kSeparatorLocations:
      node = new (std::nothrow) CNodeItem_Favorite_SeparatorLocations(o, d, dialog, name, treeWindow, c);
      break;
    case FavNodeKind::kPickOne:
      node = new (std::nothrow) CNodeItem_Favorite_PickOne(o, d, dialog, name, treeWindow, c);
      break;
    case FavNodeKind::kSpecialPages:
      // This kind takes its name from record.target, unlike the others, which use the item name. A
      // null element makes it the group.
      node = new (std::nothrow) CNodeItem_Favorite_SpecialPages(o, d, dialog, record.target, treeWindow, c, element);
      break;
    case FavNodeKind::kMixPageSize:
      node = new (std::nothrow) CNodeItem_Favorite_MixPageSize(o, d, dialog, name, treeWindow, c);
      break;
    case FavNodeKind::kMarginsEntry:
      node = new (std::nothrow) CNodeItem_Favorite_MarginsEntry(o, d, dialog, name, treeWindow, c);
      break;
    case FavNodeKind::kMarginsEntryOtherSize:
      node = new (std::nothrow) CNodeItem_Favorite_MarginsEntryOtherSize(o, d, dialog, name, treeWindow, c);
      break;
    case FavNodeKind::kProfileName:
      node = new (std::nothrow) CNodeItem_Favorite_ProfileName(o, d, dialog, name, treeWindow, c);
      break;
    case FavNodeKind::kImageOrder:
      node = new (std::nothrow) CNodeItem_Favorite_ImageOrder(o, d, dialog, name, treeWindow, c);
      break;
    case FavNodeKind::kHFFont:
      node = new (std::nothrow) CNodeItem_Favorite_HFFont(o, d, dialog, name, treeWindow, c);
      break;
    case FavNodeKind::kAppSpecifiedColorWhenOutputColorGray:
      node = new (std::nothrow) CNodeItem_Favorite_AppSpecifiedColorWhenOutputColorGray(o, d, dialog, name,
                                                                                         treeWindow, c);
      break;
    default:
      break;
  }
  return std::unique_ptr<CNodeItem_Favorite>(node);
}

std::unique_ptr<CNodeItem_Favorite> CFavNodeCreator::CreateGenericNode(HWND dialog, const FavNodeRecord& record,
                                                                       HWND treeWindow) {
  std::vector<std::string> inputType;
  // The input type is asked for only when it can matter, for a record with a feature and no
  // target. A failed query counts as no input type, and only the first value is used.
  if (!record.feature.empty() && record.target.empty() &&
      FAILED(m_dataMgr->GetFeatureAttribute(record.feature, "*InputType:", inputType)))
    inputType.clear();
  const FavNodeKind kind = GetGenericFavNodeKind(record, inputType.empty() ? std::string() : inputType.front());
  auto* o = m_owner;
  auto* d = m_dataMgr;
  auto* c = m_cache;
  CNodeItem_Favorite* node = nullptr;
  switch (kind) {
    case FavNodeKind::kGeneric: {
      std::string name = record.itemName;
      // A record with a target becomes a node for the layout it opens, so its children are those
      // of the target. The target's "*FavoriteID:" attribute can name another layout to use in the
      // tree; without one the target itself is used.
      if (!record.target.empty()) {
        name = m_dataMgr->GetLayoutAttrID("*FavoriteID:", record.target);
        if (name.empty()) name = record.target;
      }
      node = new (std::nothrow) CNodeItem_Favorite(o, d, dialog, name, treeWindow, c);
      break;
    }
    case FavNodeKind::kNumber:
      node = new (std::nothrow) CNodeItem_Favorite_Number(o, d, dialog, record.itemName, treeWindow, c);
      break;
    case FavNodeKind::kPickOne:
      node = new (std::nothrow) CNodeItem_Favorite_PickOne(o, d, dialog, record.itemName, treeWindow, c);
      break;
    // Any other kind is shown as plain text, so an unknown input type still gives a node.
    default:
      node = new (std::nothrow) CNodeItem_Favorite_Text(o, d, dialog, record.itemName, treeWindow, c);
      break;
  }
  return std::unique_ptr<CNodeItem_Favorite>(node);
}

// ---------------------------------------------------------------- CTreeView_Favorite

CTreeView_Favorite::CTreeView_Favorite(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                       const std::string& name, CFavoriteDataCache* cache)
    : CTreeView(owner, dataMgr, dialog, name), m_cache(cache) {}

LRESULT CTreeView_Favorite::InitDisplay(CMsgInfo* message) {
  UpdateTitle();
  Refresh(message);
  return 1;
}

// Compares the selected favorite with the one shown and remembers the new name, so a second call
// without a new selection returns 0. With nothing selected the name is empty and the result is 1
// each time, so the tree is then always rebuilt.
uint32_t CTreeView_Favorite::CollectChanges() {
  const FavoriteEntry* entry = m_cache ? m_cache->GetSelectedEntry() : nullptr;
  const std::u16string name = entry ? entry->storedName : std::u16string();
  if (name == m_shownName && !name.empty()) return 0;
  m_shownName = name;
  return 1;
}

// Rebuilds the tree when the selection has changed, in a fixed order: back up the model, load the
// saved values, delete the old nodes and items, create the new nodes, display them, restore the
// model. The result is 0 in both cases.
LRESULT CTreeView_Favorite::Refresh(CMsgInfo* message) {
  if (CollectChanges() == 0) return 0;
  CUICmd_SettingsBackup backup(m_dataMgr);
  backup.Execute();
  // The model holds the saved setting only while the tree is built: it is
  // put back on every way out of this scope.
  struct Restore {
    CUICmd_SettingsBackup& backup;
    // The guard is declared after backup and so destroyed before it; the reference is still valid
    // when Restore runs.
    ~Restore() { backup.Restore(); }
  } restore{backup};
  if (m_cache) {
    for (const std::string& feature : m_cache->GetStore().GetSavedFeatures()) {
      std::u16string value;
      bool usedDefault = true;
      // Only values the cache can supply are written; for the others the model keeps its current
      // value while the tree is built.
      if (m_cache->GetValue(feature, value, usedDefault)) m_dataMgr->SetCurrentOptionW(feature, value);
    }
  }
  DeleteChildren();
  if (m_treeWindow) SendMessageW(m_treeWindow, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  CreateChildren();
  // A tree without a single tab node has nothing to show, so the control is hidden.
  if (m_children.empty()) SetState(kDspStateHidden, nullptr);
  // The base is named explicitly because this class's InitDisplay calls Refresh. With no favorite
  // selected CollectChanges never returns 0, and the two would call each other without end.
  CTreeView::InitDisplay(message);
  if (m_treeWindow) {
    const LRESULT root = SendMessageW(m_treeWindow, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    // Expanding marked branches can scroll the view. TVGN_FIRSTVISIBLE brings the first item back
    // to the top and selects nothing.
    if (root) SendMessageW(m_treeWindow, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, root);
  }
  return 0;
}

// Joins the control's name with the text of m_stringId, if there is one. A name that cannot be
// loaded counts as empty, so the suffix can still appear alone.
std::u16string CTreeView_Favorite::LoadTitleText() {
  std::u16string module;
  UINT id = 0;
  std::u16string name;
  if (!m_dataMgr->GetResource(m_name, "Name", module, id) || !m_dataMgr->LoadStringFromDlls(module, id, name))
    name.clear();
  std::u16string text = BuildTitleText(name);
  std::u16string suffix;
  if (m_stringId != 0 && m_dataMgr->LoadString(m_stringId, suffix)) text += suffix;
  SetTitleText(text);
  return text;
}

// The top level comes from the tabs of "DOCPROP", not from child records. Each tab is only a
// target, without an item name or feature, and starts at depth 1, from which kMaxDepth is counted.
void CTreeView_Favorite::CreateChildren() {
  std::list<std::string> tabs;
  m_dataMgr->EnumTabs("DOCPROP", tabs);
  CFavNodeCreator creator(m_owner, m_dataMgr, m_cache);
  for (const std::string& tab : tabs) {
    const FavNodeRecord record{kFavLayoutTop, "", "", tab};
    AppendInitialised(m_children, creator.CreateNode(m_dialog, record, m_treeWindow), 1);
  }
}

}  // namespace sheetui
