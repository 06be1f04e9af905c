/*
 * Builds and runs a property page that shows a layout's tree of settings as the common UI's
 * standard tree view. OnCreate loads the settings and turns the nodes into option items; Create
 * then hands the item array to the sheet, after which AddOptItem adds nothing more. From there the
 * common UI drives the page through PageCallback, whose handlers write the user's choice to the
 * data manager and mostly finish with UpdateItems, which carries current options and constraint
 * states back into the items. Each item made here points through UserData at a record that owns
 * its texts and option type, so records must live as long as the items.
 */
#include "ui/dialogs/dsp_tree_tab.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

#include "compat/htmlhelp.h"
#include "compat/icon.h"
#include "compat/prsht.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/model/device_model_mgr.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/host_detection.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/customize_info.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/dialogs/ui_command.h"
#include "ui/entry/dll_entry.h"
#include "ui/entry/dsp_creator.h"

namespace sheetui {

namespace {

// Compared with the answers of GetLayoutTypeID: FindTree looks for 27, AddNodeItemAt accepts 28
// unless told to include all, and CreateNodeRecord takes a leading 29 as the extension of its
// parent.
constexpr int32_t kTypeTree = 27;
constexpr int32_t kTypeNode = 28;
constexpr int32_t kTypeSubNode = 29;

// The same numbers describe whole features and single options. For a feature only 0, 8 and 9
// change the item's flags; for an option 2 to 5 also choose an icon.
constexpr int32_t kStateNormal = 0;
constexpr int32_t kStateChanges = 2;       // 2 and 3: selectable with a warning
constexpr int32_t kStateSelectionChange = 3;
constexpr int32_t kStateSelection = 4;     // the warning icon
constexpr int32_t kStateNotAllowed = 5;
constexpr int32_t kStateLocked = 7;        // from here on the lock flags do not apply
constexpr int32_t kStateDimOut = 8;
constexpr int32_t kStateHide = 9;

constexpr char kAction[] = "*Action:";
constexpr char kOpenDialog[] = "OpenDialog";
constexpr char kHelpTopic[] = "*HelpTopic:";
constexpr char kMinValue[] = "*MinValue:";
constexpr char kMaxValue[] = "*MaxValue:";
constexpr char kDefaultOption[] = "DefaultOption";
constexpr char kDetailNode[] = "ND_T007_Detail";
constexpr char16_t kTreeViewClass[] = u"SysTreeView32";
// The feature of an item's string 4 suffix is not one of these.
constexpr char kOpenVersions[] = "OpenVersions";
constexpr char kDefaults[] = "Defaults";
constexpr char kHelp[] = "Help";
// The caption suffix of push-button items.
constexpr UINT kButtonSuffixString = 4;
constexpr DWORD kLockedFlags = OPTIF_DISABLED;
// The low flag bits of an option that its state decides.
constexpr BYTE kOptionStateFlags = 0x0F;
// The layout is a tree of items; a description that links a run into
// itself must not make the walks endless.
constexpr int kMaxNodeDepth = Kppf::CDxdTree::kMaxBlockDepth;

// An "*Action:" whose first value starts with "OpenDialog".
bool IsOpenDialog(const std::string& action) { return action.rfind(kOpenDialog, 0) == 0; }

// The comparison is exact, case included. An option that is neither on nor off by these two tests
// is never chosen by OnEcbChanged, and shows as an unchecked box in UpdateItems.
bool IsOn(const std::string& option) { return option == "On" || option == "True"; }
bool IsOff(const std::string& option) { return option == "Off" || option == "False"; }

// The window of class "SysTreeView32" below `dialog`, null when none.
HWND FindTreeWindow(HWND dialog) { return dialog ? FindWindowExW(dialog, nullptr, kTreeViewClass, nullptr) : nullptr; }

OPTPARAM NewParam() {
  OPTPARAM param{};
  param.cbSize = sizeof(OPTPARAM);
  return param;
}

// A new option type of `type` over the parameters it already holds.
void FinishType(COptTypeData& data, BYTE type) {
  // Call it only once the parameters are complete: pOptParam points into the vector's storage,
  // which a later push_back could move, and Count is fixed here.
  data.type.cbSize = sizeof(OPTTYPE);
  data.type.Type = type;
  // A WORD holds at most 65535, which is why CreateListOptType cuts longer lists before it gets
  // here.
  data.type.Count = static_cast<WORD>(data.params.size());
  data.type.pOptParam = data.params.empty() ? nullptr : data.params.data();
}

// The CNodeRecord's texts as the common UI's (never changed) strings.
LPWSTR Text(std::u16string& text) { return text.data(); }

}  // namespace

// ---------------------------------------------------------------- CButtonSubClass

void CButtonSubClass::SetCaption(const std::u16string& text) {
  m_caption = text;
  // A new caption starts without a suffix, so SetCaptionSuffix has to come after SetCaption, not
  // before it.
  m_suffix.clear();
}

void CButtonSubClass::SetCaptionSuffix(const std::u16string& text) { m_suffix = text; }

LRESULT CButtonSubClass::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      m_caption.clear();
      m_suffix.clear();
      break;
    case WM_SETTEXT: {
      const std::u16string caption = GetCaption();
      // The text the sender passed is replaced by our own caption, so the common UI cannot rename
      // the button while one is set. The local copy keeps the characters alive for the duration of
      // the call.
      if (!caption.empty()) return CSubClassBase::WindowProc(window, message, wParam, reinterpret_cast<LPARAM>(caption.c_str()));
      break;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      const std::u16string caption = GetCaption();
      // Only a change that shows the window is adjusted, and only when there is a caption of our
      // own to make room for.
      if (!pos || !(pos->flags & SWP_SHOWWINDOW) || caption.empty()) break;
      HDC dc = GetDC(window);
      if (!dc) break;
      // Measuring must use the button's own font; with the device context's default font the width
      // would not match what is drawn. The old font is selected back before the context is
      // released.
      const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
      HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
      RECT text{};
      DrawTextW(dc, caption.c_str(), -1, &text, DT_CALCRECT);
      if (old) SelectObject(dc, old);
      ReleaseDC(window, dc);
      const int width = text.right - text.left;
      // DT_CALCRECT measures without drawing. Text of 80 by 13 asks for 80 by 18, so a button of
      // 60 by 23 becomes 80 by 23: each side only grows, never shrinks.
      const int height = text.bottom - text.top + 5;
      if (pos->cx < width || pos->cy < height) {
        pos->cx = std::max(pos->cx, width);
        pos->cy = std::max(pos->cy, height);
        // With SWP_NOSIZE still set the system would ignore the new cx and cy. SWP_FRAMECHANGED
        // makes it recalculate the frame for them.
        pos->flags = (pos->flags & ~SWP_NOSIZE) | SWP_FRAMECHANGED;
      }
      break;
    }
    default: break;
  }
  return CSubClassBase::WindowProc(window, message, wParam, lParam);
}

// ---------------------------------------------------------------- CTreeViewSubClass

CTreeViewSubClass::CTreeViewSubClass() = default;
CTreeViewSubClass::~CTreeViewSubClass() = default;

void CTreeViewSubClass::SetContextMenu(std::unique_ptr<CContextMenu> menu) { m_menu = std::move(menu); }

LRESULT CTreeViewSubClass::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      // AttachTreeHelp made the menu for this very window, so it goes before the window does.
      m_menu.reset();
      // The tree's own clean-up still runs.
      CSubClassBase::WindowProc(window, message, wParam, lParam);
      return 0;
    // Swallowed, so the tree view's own right-click handling does not start; the menu is shown at
    // WM_CONTEXTMENU instead.
    case WM_RBUTTONDOWN: return 0;
    case WM_HELP:
      // An empty help string shows nothing, yet the message still ends here and is not passed on.
      if (!m_help.empty()) HtmlHelpW(GetDesktopWindow(), m_help.c_str(), HH_DISPLAY_TOPIC, 0);
      return 0;
    case WM_CONTEXTMENU:
      if (m_menu) {
        // The two halves of lParam are signed 16-bit screen coordinates. On a monitor left of the
        // primary one x may be 0xFFF6, which must become -10 and not 65526; hence the casts to
        // int16_t.
        const POINT at{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
        m_menu->Track(at);
      }
      return 0;
    default: return CSubClassBase::WindowProc(window, message, wParam, lParam);
  }
}

// ---------------------------------------------------------------- CDspTreeTab: life

CDspTreeTab::CDspTreeTab(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                         bool permission)
    : CDspBase(owner, dataMgr, name, permission), m_constraintSide(dataMgr ? dataMgr->GetConstraintSide() : nullptr) {}

CDspTreeTab::~CDspTreeTab() {
  // The page's subclass goes first: its window must not name it after.
  m_dialogSubClass.reset();
}

HANDLE CDspTreeTab::Printer() {
  if (m_owner && m_owner->GetPrinter()) return m_owner->GetPrinter();
  return m_dataMgr->GetPrinter();
}

// Works in two steps: the resource entry of the name gives a module list and a string ID, then the
// string is loaded from there. A failure of either step gives an empty text, which callers use as
// it is.
std::u16string CDspTreeTab::LoadItemName(const std::string& name) {
  std::u16string module;
  UINT id = 0;
  std::u16string text;
  if (m_dataMgr->GetResource(name, "Name", module, id) && m_dataMgr->LoadStringFromDlls(module, id, text)) return text;
  return {};
}

// A layout without a tree still makes a page, only with no items and an empty item name; the
// answer is true either way.
bool CDspTreeTab::OnCreate() {
  const bool tree = FindTree();
  m_tabTitle = LoadItemName(m_name);
  m_callerName.clear();
  m_optItemName = tree ? LoadItemName(m_treeName) : std::u16string();
  // Must come before BuildItems, whose closing UpdateItems reads the current options to set
  // selections and check boxes.
  m_dataMgr->LoadSettings(Printer(), 0, false);
  if (tree) BuildItems();
  return true;
}

// The first child of tree type wins and any later one is ignored. When there is none, m_treeName
// keeps its earlier value.
bool CDspTreeTab::FindTree() {
  std::list<std::string> children;
  m_dataMgr->EnumLayout(m_name, children, false);
  for (const std::string& child : children) {
    if (m_dataMgr->GetLayoutTypeID(child) == kTypeTree) {
      m_treeName = child;
      return true;
    }
  }
  return false;
}

void CDspTreeTab::BuildItems() {
  std::list<std::string> children;
  m_dataMgr->EnumLayout(m_treeName, children, true);
  // False admits only true nodes at the top. The answer is not looked at, so a refused child is
  // skipped and its siblings are still added.
  for (const std::string& child : children) AddNodeItem(child, false);
  UpdateItems();
}

bool CDspTreeTab::AddNodeItem(const std::string& name, bool includeAll) {
  return AddNodeItemAt(name, includeAll, m_nodeDepth);
}

// Goes back through AddNodeItem with the depth kept in m_nodeDepth instead of in a parameter. A
// tree child is added at depth 0, its child at 1, and so on; a child that would reach
// kMaxNodeDepth is refused, which ends a layout that loops.
bool CDspTreeTab::AddChildNodeItem(const std::string& name, bool includeAll) {
  if (m_nodeDepth + 1 >= kMaxNodeDepth) return false;
  // Restores the depth on every way out, exceptions included. Without that, a throw below would
  // leave the count too high and later nodes would be refused too early.
  struct Deeper {
    int& depth;
    explicit Deeper(int& d) : depth(d) { ++depth; }
    ~Deeper() { --depth; }
  } deeper(m_nodeDepth);
  return AddNodeItem(name, includeAll);
}

// Adds the item for one node and then, recursively, those of its children. False means the name
// gave no item because of depth, type or a missing record. The item goes in before its children
// because the common UI reads the hierarchy from array order together with Level.
bool CDspTreeTab::AddNodeItemAt(const std::string& name, bool includeAll, int depth) {
  if (depth >= kMaxNodeDepth) return false;
  if (!includeAll && m_dataMgr->GetLayoutTypeID(name) != kTypeNode) return false;
  OPTITEM item{};
  item.cbSize = sizeof(OPTITEM);
  // The two outer layout levels have no item, so layout level 2 becomes 0 and level 3 becomes 1.
  // The clamp keeps levels 0 and 1 from turning negative and large ones from wrapping in the BYTE.
  item.Level = static_cast<BYTE>(std::clamp(m_dataMgr->GetLayoutLevel(name) - 2, 0, 255));
  item.Flags = OPTIF_CALLBACK;
  std::unique_ptr<CNodeRecord> record = CreateNodeRecord(name);
  if (!record) return false;
  bool childrenAll = includeAll;
  std::string feature;
  if (m_dataMgr->GetFeature(name, feature) && !feature.empty()) {
    std::list<std::string> known;
    m_dataMgr->EnumFeaturesToList(known);
    // A feature the model does not list gives no item, and its whole subtree is left out with it.
    // The answer is still true.
    if (std::find(known.begin(), known.end(), feature) == known.end()) return true;
    record->optType = CreateOptType(feature);
    if (!record->extFeature.empty()) {
      std::vector<std::string> action;
      const bool hasAction =
          SUCCEEDED(m_dataMgr->GetFeatureAttribute(record->extFeature, kAction, action)) && !action.empty();
      // The extension's attributes decide its form: without an action it is a check box beside the
      // item, with one it is a push button. Its sub-node gets no item of its own, since the type
      // test refuses sub-nodes while childrenAll is false.
      if (!hasAction) {
        item.pExtChkBox = CreateExtCheckBox(*record);
      } else if (Kppf::CCustomizeInfo(m_dataMgr->GetDeviceModelMgr(), nullptr).IsNotChangeable(feature)) {
        // The sub-node then shows as an item of its own.
        childrenAll = true;
        // With the extension forgotten, the handlers and state updates of this item no longer
        // touch that feature; the sub-node's own item takes it over.
        record->extFeature.clear();
        record->extDisplayName.clear();
      } else {
        item.Flags |= OPTIF_EXT_IS_EXTPUSH;
        item.pExtPush = CreateExtPush(*record);
      }
    }
  }
  item.pOptType = record->optType ? &record->optType->type : nullptr;
  // Without an option type the item is a plain heading, and the common UI then reads Sel as its
  // icon ID and not as a selection.
  if (!item.pOptType) item.Sel = static_cast<LONG>(kTreeHeaderIcon);
  // The item already points into the record. Moving the unique_ptr does not move the record
  // itself, so those pointers stay good.
  AddOptItem(item, std::move(record));
  std::list<std::string> children;
  m_dataMgr->EnumLayout(name, children, true);
  for (const std::string& child : children) AddChildNodeItem(child, childrenAll);
  return true;
}

std::unique_ptr<CNodeRecord> CDspTreeTab::CreateFeatureRecord(const std::string& feature) {
  auto record = std::make_unique<CNodeRecord>();
  record->feature = feature;
  std::u16string display;
  if (m_dataMgr->GetFeatureDisplayName(feature, display)) record->displayName = Kppf::StripAccelerators(display);
  // The order kept here is what gives Sel its meaning: a combo box selection is an index into this
  // list. A failed enumeration leaves it empty, so no index is valid.
  if (FAILED(m_dataMgr->EnumOptions(feature, record->options, 0))) record->options.clear();
  return record;
}

std::unique_ptr<CNodeRecord> CDspTreeTab::CreateNodeRecord(const std::string& name) {
  std::string feature;
  // A node without a feature is a heading: it gets only a name, and the empty feature makes the
  // selection and reset code pass over it.
  if (!m_dataMgr->GetFeature(name, feature) || feature.empty()) {
    auto record = std::make_unique<CNodeRecord>();
    record->displayName = LoadItemName(name);
    return record;
  }
  std::unique_ptr<CNodeRecord> record = CreateFeatureRecord(feature);
  std::list<std::string> children;
  m_dataMgr->EnumLayout(name, children, true);
  std::string extension;
  // Only the first child is considered, and only if it is a sub-node with a feature. A sub-node
  // further down the list is not taken as the extension.
  if (!children.empty() && m_dataMgr->GetLayoutTypeID(children.front()) == kTypeSubNode &&
      m_dataMgr->GetFeature(children.front(), extension) && !extension.empty()) {
    record->extFeature = extension;
    if (!m_dataMgr->GetFeatureDisplayName(extension, record->extDisplayName)) record->extDisplayName.clear();
  }
  return record;
}

EXTCHKBOX* CDspTreeTab::CreateExtCheckBox(CNodeRecord& record) {
  record.extCheckBox = std::make_unique<EXTCHKBOX>();
  EXTCHKBOX& box = *record.extCheckBox;
  box.cbSize = sizeof(EXTCHKBOX);
  // Title and checked name share the record's string, so extDisplayName must not be changed or
  // cleared while the box is in use.
  box.pTitle = Text(record.extDisplayName);
  box.pCheckedName = Text(record.extDisplayName);
  box.pSeparator = reinterpret_cast<LPWSTR>(kTreeSeparatorString);
  return &box;
}

EXTPUSH* CDspTreeTab::CreateExtPush(CNodeRecord& record) {
  record.extPush = std::make_unique<EXTPUSH>();
  EXTPUSH& push = *record.extPush;
  push.cbSize = sizeof(EXTPUSH);
  push.pTitle = Text(record.extDisplayName);
  return &push;
}

// ---------------------------------------------------------------- option types

std::unique_ptr<COptTypeData> CDspTreeTab::CreateOptType(const std::string& feature) {
  // The input type is one of the common UI's TVOT values. Types not handled here give null, and
  // the callers then show the feature as a heading without a control.
  switch (m_dataMgr->GetInputType(feature)) {
    case TVOT_UDARROW: return CreateRangeOptType(feature);
    case TVOT_COMBOBOX: return CreateListOptType(feature);
    case TVOT_PUSHBUTTON: return CreatePushOptType(feature);
    default: return nullptr;
  }
}

std::unique_ptr<COptTypeData> CDspTreeTab::CreateListOptType(const std::string& feature) {
  std::vector<std::string> options;
  // A feature with no options gets no type at all, in place of an empty combo box.
  if (FAILED(m_dataMgr->EnumOptions(feature, options, 0)) || options.empty()) return nullptr;
  // The common UI counts parameters in a WORD.
  if (options.size() > 0xFFFF) options.resize(0xFFFF);
  auto data = std::make_unique<COptTypeData>();
  data->texts.reserve(options.size());
  for (const std::string& option : options) {
    const WCHAR* name = nullptr;
    if (SUCCEEDED(m_dataMgr->GetOptionDisplayNameA(feature.c_str(), option.c_str(), &name)) && name) {
      data->texts.emplace_back(name);
    } else {
      // An option without a display name shows its own keyword, so every entry has a text and the
      // indexes stay in step with the record's options.
      data->texts.push_back(Kppf::Utf8ToWide(option));
    }
  }
  data->params.reserve(options.size());
  // A second pass, run when all texts are in place. Short strings keep their characters inside the
  // string object, so growing the vector after taking these pointers would leave them dangling.
  for (std::u16string& text : data->texts) {
    OPTPARAM param = NewParam();
    param.pData = Text(text);
    data->params.push_back(param);
  }
  FinishType(*data, TVOT_COMBOBOX);
  return data;
}

std::unique_ptr<COptTypeData> CDspTreeTab::CreateRangeOptType(const std::string& feature) {
  const auto first = [&](const char* attribute) -> int32_t {
    std::vector<std::string> values;
    // A missing or unreadable limit counts as 0; a feature that names neither limit therefore gets
    // the range 0 to 0.
    if (FAILED(m_dataMgr->GetFeatureAttribute(feature, attribute, values)) || values.empty()) return 0;
    return ParseDecimal(values.front());
  };
  auto data = std::make_unique<COptTypeData>();
  data->params.assign(2, NewParam());
  // For an up-down control the common UI takes the low limit from the second parameter's IconID
  // and the high one from its lParam. The casts keep the sign: -5 stays -5 when widened to a
  // pointer-sized value.
  data->params[1].IconID = static_cast<ULONG_PTR>(static_cast<LONG_PTR>(first(kMinValue)));
  data->params[1].lParam = static_cast<LPARAM>(first(kMaxValue));
  FinishType(*data, TVOT_UDARROW);
  return data;
}

std::unique_ptr<COptTypeData> CDspTreeTab::CreatePushOptType(const std::string&) {
  auto data = std::make_unique<COptTypeData>();
  OPTPARAM param = NewParam();
  // This style tells the common UI that pData is a function to call and not a text, so a press
  // arrives at PageCallback.
  param.Style = PUSHBUTTON_TYPE_CALLBACK;
  param.pData = reinterpret_cast<LPWSTR>(&CDspTreeTab::PageCallback);
  data->params.push_back(param);
  FinishType(*data, TVOT_PUSHBUTTON);
  return data;
}

// ---------------------------------------------------------------- items

void CDspTreeTab::AddOptItem(const OPTITEM& item, std::unique_ptr<CNodeRecord> record) {
  // After Create the common UI holds the array: it must not move.
  if (m_sheetUi.cbSize) return;
  OPTITEM added = item;
  if (record) {
    // This link is how every later callback finds the record from the item. The record sits on the
    // heap, so m_records may grow without breaking UserData or pName.
    added.UserData = reinterpret_cast<ULONG_PTR>(record.get());
    added.pName = Text(record->displayName);
    m_records.push_back(std::move(record));
  }
  // The array may move as it grows, so no pointer to an item should be kept until building is
  // over.
  m_items.push_back(added);
}

// After Create the sheet holds a pointer to this storage: callers may then change items in place
// but must not add, remove or reorder them.
std::vector<OPTITEM>& CDspTreeTab::GetOptItems() { return m_items; }
const std::string& CDspTreeTab::GetTreeName() { return m_treeName; }
void CDspTreeTab::SetTreeName(const std::string& name) { m_treeName = name; }
void CDspTreeTab::SetOptItemName(std::u16string name) { m_optItemName = std::move(name); }
// The pointer is not owned. With null, UpdateItems treats each feature as being in the normal
// state.
void CDspTreeTab::SetConstraintSide(Kppf::ICstHandler* side) { m_constraintSide = side; }
CButtonSubClass& CDspTreeTab::GetButtonSubClass() { return m_buttonSubClass; }
CTreeViewSubClass& CDspTreeTab::GetTreeSubClass() { return m_treeSubClass; }
CSubClassBase* CDspTreeTab::GetDialogSubClass() { return m_dialogSubClass.get(); }
void CDspTreeTab::SetDialogSubClass(std::unique_ptr<CSubClassBase> subClass) { m_dialogSubClass = std::move(subClass); }

void CDspTreeTab::CollectLayoutFeatures(const std::string& name, std::list<std::string>& features) {
  CollectLayoutFeaturesAt(name, features, 0);
}

// Walks depth first and adds the features of everything below the name, but not the name's own.
// Repeats stay in the list, which does no harm where it only serves for lookups.
void CDspTreeTab::CollectLayoutFeaturesAt(const std::string& name, std::list<std::string>& features, int depth) {
  if (depth >= kMaxNodeDepth) return;
  std::list<std::string> children;
  m_dataMgr->EnumLayout(name, children, false);
  for (const std::string& child : children) {
    std::string feature;
    if (m_dataMgr->GetFeature(child, feature) && !feature.empty()) features.push_back(feature);
    CollectLayoutFeaturesAt(child, features, depth + 1);
  }
}

// Finds the features that have no place in the layout of the current sheet but belong to its mode.
// With A, B and C in the model, A placed and C of the other mode, only B is appended. Without an
// owner the document sheet is assumed.
void CDspTreeTab::CollectDetailFeatures(std::list<std::string>& features) {
  const int32_t mode = m_owner ? m_owner->GetUIMode() : Kppf::CSystemUIInfo::kDocumentSettings;
  const char* topLevel = mode == Kppf::CSystemUIInfo::kDocumentSettings ? "DOCPROP" : "DEVPROP";
  std::list<std::string> placed;
  std::list<std::string> items;
  m_dataMgr->EnumTopLevels(topLevel, items);
  for (const std::string& item : items) CollectLayoutFeatures(item, placed);
  std::list<std::string> all;
  m_dataMgr->EnumFeaturesToList(all);
  for (const std::string& feature : all) {
    if (std::find(placed.begin(), placed.end(), feature) != placed.end()) continue;
    if (m_dataMgr->GetFeatureType(feature) != mode) continue;
    features.push_back(feature);
  }
}

void CDspTreeTab::AddDetailItems(const std::list<std::string>& features) {
  // One level below the detail node's own item, which gets layout level minus 2. If that node is
  // at layout level 3, its item is at 1 and these at 2. They hang under it only when added right
  // after it, and get their selections at the next UpdateItems.
  const int32_t level = m_dataMgr->GetLayoutLevel(kDetailNode) - 1;
  for (const std::string& feature : features) {
    OPTITEM item{};
    item.cbSize = sizeof(OPTITEM);
    item.Level = static_cast<BYTE>(std::clamp(level, 0, 255));
    item.Flags = OPTIF_CALLBACK;
    std::unique_ptr<CNodeRecord> record = CreateFeatureRecord(feature);
    record->optType = CreateOptType(feature);
    item.pOptType = record->optType ? &record->optType->type : nullptr;
    if (!item.pOptType) item.Sel = static_cast<LONG>(kTreeHeaderIcon);
    AddOptItem(item, std::move(record));
  }
}

// ---------------------------------------------------------------- states

bool CDspTreeTab::UpdateItems() {
  // Comes first because the loop below reads feature states from the constraint side; otherwise
  // the items would show those from before the last change.
  if (m_constraintSide) m_constraintSide->RefreshFeatureStates();
  bool changed = false;
  for (OPTITEM& item : m_items) {
    // Each update runs in its own condition and is not joined by a logical or, which would skip
    // the rest once one had reported a change.
    if (UpdateItemState(item)) changed = true;
    CNodeRecord* record = RecordOf(item);
    if (!record) continue;
    if (SyncSelection(item)) changed = true;
    if (item.pExtChkBox && !record->extFeature.empty()) {
      std::string option;
      // An option that cannot be read counts as not on, so the box is cleared.
      if (FAILED(m_dataMgr->GetCurrentOption(record->extFeature, option))) option.clear();
      const bool checked = (item.Flags & OPTIF_ECB_CHECKED) != 0;
      if (!IsOn(option) && checked) {
        // OPTIF_CHANGED is what makes the common UI take up the new flags of this item; the value
        // answered by UpdateItems tells it to look for such items.
        item.Flags = (item.Flags & ~OPTIF_ECB_CHECKED) | OPTIF_CHANGED;
        changed = true;
      } else if (IsOn(option) && !checked) {
        item.Flags |= OPTIF_ECB_CHECKED | OPTIF_CHANGED;
        changed = true;
      }
      if (UpdateExtState(item)) changed = true;
    }
  }
  return changed;
}

// Moves the control to what the data manager holds, never the other way. OnSelChanged relies on
// this to take back a choice that was refused.
bool CDspTreeTab::SyncSelection(OPTITEM& item) {
  CNodeRecord* record = RecordOf(item);
  if (!record || record->feature.empty() || !item.pOptType) return false;
  LONG sel = item.Sel;
  switch (item.pOptType->Type) {
    case TVOT_UDARROW: {
      int32_t value = 0;
      if (FAILED(m_dataMgr->GetCurrentOptionInt(record->feature, value))) return false;
      // An up-down control holds the number itself in Sel, while a combo box holds the option's
      // index.
      sel = value;
      break;
    }
    case TVOT_COMBOBOX: {
      std::string option;
      if (FAILED(m_dataMgr->GetCurrentOption(record->feature, option))) return false;
      sel = m_dataMgr->GetOptionIndex(record->feature, option);
      break;
    }
    default: return false;
  }
  if (sel == item.Sel) return false;
  item.Sel = sel;
  item.Flags |= OPTIF_CHANGED;
  return true;
}

bool CDspTreeTab::UpdateItemState(OPTITEM& item) {
  CNodeRecord* record = RecordOf(item);
  const std::string feature = record ? record->feature : std::string();
  // An item without a record or feature, or a page without a constraint side, counts as normal.
  const int32_t state = m_constraintSide && !feature.empty() ? m_constraintSide->GetFeatureState(feature) : kStateNormal;
  bool changed = false;
  switch (state) {
    case kStateDimOut:
      if (!(item.Flags & OPTIF_DISABLED)) {
        item.Flags |= OPTIF_DISABLED;
        changed = true;
      }
      break;
    case kStateHide:
      if (!(item.Flags & OPTIF_HIDE)) {
        item.Flags |= OPTIF_HIDE;
        changed = true;
      }
      break;
    case kStateNormal:
      if (item.Flags & (OPTIF_DISABLED | OPTIF_HIDE)) {
        // Only the normal state clears these flags; states not listed here leave them as they are.
        item.Flags &= ~(OPTIF_DISABLED | OPTIF_HIDE);
        changed = true;
      }
      break;
    default: break;
  }
  if (item.pOptType && item.pOptType->Type == TVOT_COMBOBOX && UpdateOptionStates(item)) changed = true;
  if (changed) item.Flags |= OPTIF_CHANGED;
  // Must follow the switch: the normal state clears OPTIF_DISABLED, so a lock applied earlier
  // would be undone. For a user without permission it is therefore put on again at each update.
  if (m_owner && !m_owner->HasPermission() && item.pOptType)
    item.Flags |= GetLockFlags(feature, state, item.pOptType->Type);
  return changed;
}

DWORD CDspTreeTab::GetLockFlags(const std::string& feature, int32_t state, BYTE type) {
  // Dimmed and hidden items already carry their flag from the state, so nothing is added for them.
  if (state >= kStateLocked) return 0;
  if (feature.empty() || type != TVOT_PUSHBUTTON) return kLockedFlags;
  if (feature == kHelp) return 0;
  std::string dialog;
  // Without permission a button still works if it is the help button or opens a dialog, because
  // looking at settings stays possible. A Defaults button without such an action is disabled, as
  // is a combo box or an up-down control.
  return GetOpenDialogAction(feature, dialog) ? 0 : kLockedFlags;
}

bool CDspTreeTab::UpdateExtState(OPTITEM& item) {
  CNodeRecord* record = RecordOf(item);
  if (!record || record->extFeature.empty()) return false;
  const int32_t state = m_constraintSide ? m_constraintSide->GetFeatureState(record->extFeature) : kStateNormal;
  switch (state) {
    case kStateDimOut: item.Flags |= OPTIF_EXT_DISABLED; break;
    case kStateHide: item.Flags |= OPTIF_EXT_HIDE; break;
    case kStateNormal: item.Flags &= ~(OPTIF_EXT_DISABLED | OPTIF_EXT_HIDE); break;
    default: return false;
  }
  // Set for each of the three states even when no flag moved, so an item with an extension check
  // box usually reports a change.
  item.Flags |= OPTIF_CHANGED;
  return true;
}

bool CDspTreeTab::UpdateOptionStates(OPTITEM& item) {
  CNodeRecord* record = RecordOf(item);
  if (!record || !item.pOptType || !item.pOptType->pOptParam) return false;
  Kppf::CCstOptionsInfo states;
  if (m_constraintSide) m_constraintSide->GetConstrainedOptions(nullptr, 0, record->feature, states);
  Kppf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  // Parameter i and option i belong together because both lists come from EnumOptions in the same
  // order. The smaller count guards the case where one is shorter.
  const size_t count = std::min<size_t>(item.pOptType->Count, record->options.size());
  for (size_t i = 0; i < count; ++i) {
    OPTPARAM& param = item.pOptType->pOptParam[i];
    // Every pass starts from the plain icon, so a warning that no longer applies does not stay
    // behind.
    param.IconID = kTreeOptionIcon;
    const auto& list = states.GetList();
    const auto pair = std::find_if(list.begin(), list.end(),
                                   [&](const Kppf::CstOptionState& s) { return s.option == record->options[i]; });
    bool applied = false;
    if (pair != list.end()) {
      param.Flags = 0;
      switch (pair->state) {
        case kStateChanges:
        case kStateSelectionChange:
          // With warnings turned off, states 2 and 3 fall through to the plain look of an
          // unconstrained option.
          if (manager && Kppf::IsWarningDisplayOn(*manager)) {
            SetWarningIcon(param);
            applied = true;
          }
          break;
        case kStateSelection:
          SetWarningIcon(param);
          applied = true;
          break;
        case kStateNotAllowed:
          // Only the icon changes; no flag is set, so the option can still be picked and the
          // refusal comes from the constraint check in OnSelChanged.
          param.IconID = kTreeNotAllowedIcon;
          applied = true;
          break;
        case kStateDimOut:
          param.Flags = OPTPF_DISABLED;
          applied = true;
          break;
        case kStateHide:
          param.Flags = OPTPF_HIDE;
          applied = true;
          break;
        default: break;
      }
    }
    // The flag that marks IconID as an icon handle is among these bits. It must go together with
    // the old icon, or the plain resource ID set above would be read as a handle.
    if (!applied) param.Flags &= static_cast<BYTE>(~kOptionStateFlags);
  }
  // Answers whether there are options at all, not whether one changed, so an item with a filled
  // combo box is marked changed at each update.
  return item.pOptType->Count > 0;
}

void CDspTreeTab::SetWarningIcon(OPTPARAM& param) {
  const UINT id = Kppf::IsWindowsVistaOrLater() ? kTreeWarningIconVista : kTreeWarningIconOlder;
  std::u16string dlls;
  // When a step here fails, the option keeps the plain icon the caller set; the page works on
  // without the warning.
  if (!m_dataMgr->GetResourceDllName("Layout", dlls)) return;
  const HMODULE module = m_dataMgr->LoadResourceModule(dlls, id, RT_GROUP_ICON, 0);
  if (!module) return;
  // LR_SHARED leaves the icon to the system, so it must not be destroyed here however often it is
  // loaded.
  HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_SHARED);
  if (!icon) return;
  param.Flags |= OPTPF_ICONID_AS_HICON;
  param.IconID = reinterpret_cast<ULONG_PTR>(icon);
}

bool CDspTreeTab::ResetDefaults() {
  const auto reset = [this](const std::string& feature) {
    std::vector<std::string> values;
    // Only the first value counts, and a feature without the attribute keeps its current option.
    // The option is set directly, without the constraint messages that OnSelChanged can bring up.
    if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(feature, kDefaultOption, values)) && !values.empty())
      m_dataMgr->SetCurrentOption(feature, values.front());
  };
  for (const OPTITEM& item : m_items) {
    CNodeRecord* record = RecordOf(item);
    if (!record || record->feature.empty()) continue;
    reset(record->feature);
    // An extension shown beside the item has no item of its own, so it is reset together with its
    // parent.
    if ((item.pExtChkBox || item.pExtPush) && !record->extFeature.empty()) reset(record->extFeature);
  }
  return UpdateItems();
}

// ---------------------------------------------------------------- the sheet

INT_PTR CDspTreeTab::Create() {
  // Both structures are members because the common UI goes on using the pointers it is given here
  // after this call returns.
  m_dlgPage = DLGPAGE{};
  m_dlgPage.cbSize = sizeof(DLGPAGE);
  m_dlgPage.pTabName = Text(m_tabTitle);
  m_dlgPage.DlgTemplateID = DP_STD_TREEVIEWPAGE;
  m_sheetUi = COMPROPSHEETUI{};
  // A non-zero size is also the mark by which AddOptItem knows that the array has been handed
  // over.
  m_sheetUi.cbSize = sizeof(COMPROPSHEETUI);
  m_sheetUi.Flags = CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK;
  m_sheetUi.hInstCaller = ModuleHandle();
  m_sheetUi.pCallerName = Text(m_callerName);
  // Comes back in each callback's parameters, where PageCallback turns it into the object again.
  // The page must therefore outlive the sheet that holds it.
  m_sheetUi.UserData = reinterpret_cast<ULONG_PTR>(this);
  m_sheetUi.pfnCallBack = &CDspTreeTab::PageCallback;
  m_sheetUi.pOptItem = m_items.empty() ? nullptr : m_items.data();
  m_sheetUi.cOptItem = static_cast<WORD>(std::min<size_t>(m_items.size(), 0xFFFF));
  m_sheetUi.pDlgPage = &m_dlgPage;
  m_sheetUi.cDlgPage = 1;
  m_sheetUi.IconID = kTreePageIcon;
  m_sheetUi.pOptItemName = Text(m_optItemName);
  m_sheetUi.CallerVersion = 0x0100;
  m_sheetUi.OptItemVersion = 0x0100;
  LONG_PTR handle = 0;
  if (m_owner && m_owner->HasSheetParams()) {
    if (PFNCOMPROPSHEET callback = m_owner->GetComPropSheetCallback()) {
      LONG added = 0;
      handle = callback(m_owner->GetComPropSheet(), CPSFUNC_ADD_PCOMPROPSHEETUIW,
                        reinterpret_cast<LPARAM>(&m_sheetUi), reinterpret_cast<LPARAM>(&added));
    }
  }
  // OnApplyNow reports its result under this handle. It stays 0 when there is no owner, sheet or
  // callback.
  SetContext(handle);
  return handle;
}

// The common UI calls this as a plain function, so no standard exception may leave it; a failed
// handler counts as no action.
LONG CDspTreeTab::PageCallback(PCPSUICBPARAM param) {
  if (!param) return CPSUICB_ACTION_NONE;
  auto* page = reinterpret_cast<CDspTreeTab*>(param->UserData);
  if (!page) return CPSUICB_ACTION_NONE;
  try {
    return page->OnCallback(param);
  } catch (const std::exception&) {
    // A name the layout does not hold, or memory that ran out: nothing more
    // is done for this call.
    return CPSUICB_ACTION_NONE;
  }
}

LONG CDspTreeTab::OnCallback(PCPSUICBPARAM param) {
  switch (param->Reason) {
    case CPSUICB_REASON_SEL_CHANGED: return OnSelChanged(param);
    case CPSUICB_REASON_PUSHBUTTON: return OnPushButton(param);
    case CPSUICB_REASON_ECB_CHANGED: return OnEcbChanged(param);
    case CPSUICB_REASON_EXTPUSH: return OnExtPush(param);
    case CPSUICB_REASON_APPLYNOW: return OnApplyNow(param);
    case CPSUICB_REASON_OPTITEM_SETFOCUS: return OnItemFocus(param);
    case CPSUICB_REASON_SETACTIVE: {
      const HWND tree = FindTreeWindow(param->hDlg);
      // The model is prepared before OnSetActive, since that reads options and states into the
      // items. The tree's window is preferred, with the page itself as the substitute.
      InitializeModel(true, tree ? tree : param->hDlg);
      return OnSetActive(param);
    }
    default: return CPSUICB_ACTION_NONE;
  }
}

LONG CDspTreeTab::OnApplyNow(PCPSUICBPARAM) {
  // Without permission nothing is reported as applied and the sheet's result stays untouched.
  if (m_owner && !m_owner->HasPermission()) return CPSUICB_ACTION_NONE;
  if (m_owner && m_owner->HasSheetParams()) {
    PFNCOMPROPSHEET callback = m_owner->GetComPropSheetCallback();
    if (!callback) return CPSUICB_ACTION_NO_APPLY_EXIT;
    // The result has to reach the sheet before the items count as applied. If the callback answers
    // -1, the sheet is told not to close.
    if (callback(m_owner->GetComPropSheet(), CPSFUNC_SET_RESULT, static_cast<LPARAM>(GetContext()), CPSUI_OK) == -1)
      return CPSUICB_ACTION_NO_APPLY_EXIT;
  }
  UpdateItems();
  return CPSUICB_ACTION_ITEMS_APPLIED;
}

LONG CDspTreeTab::OnSelChanged(PCPSUICBPARAM param) {
  OPTITEM* item = param->pCurItem;
  CNodeRecord* record = item ? RecordOf(*item) : nullptr;
  if (!record || record->feature.empty() || !item->pOptType) return CPSUICB_ACTION_NONE;
  std::string value;
  if (item->pOptType->Type == TVOT_UDARROW) {
    // An up-down item gives its number as text; a combo box item gives the option at that index.
    // With options A, B and C, Sel 2 yields C, while Sel 3 or -1 leaves the value empty and
    // nothing is set.
    value = Kppf::IntToString(item->Sel);
  } else if (item->Sel >= 0 && static_cast<size_t>(item->Sel) < record->options.size()) {
    value = record->options[static_cast<size_t>(item->Sel)];
  }
  bool applied = false;
  if (!value.empty() &&
      m_dataMgr->ExecuteConstraintActionWithMessages(record->feature, value, m_constraintSide, param->hDlg)) {
    applied = true;
    std::vector<std::string> action;
    // An option may itself ask for a dialog, which opens once the option is in force. UpdateItems
    // runs after it closes, so the items also show what was changed there.
    if (SUCCEEDED(m_dataMgr->GetOptionAttribute(record->feature, value, kAction, action)) && !action.empty() &&
        IsOpenDialog(action.front())) {
      OpenDialog(action.size() > 1 ? action[1] : std::string(), param->hDlg);
    }
    UpdateItems();
  }
  // Runs after a refusal too. If the user picked index 2 but the model still holds index 0, Sel
  // goes back to 0 and the common UI is told to redraw.
  const bool corrected = SyncSelection(*item);
  return applied || corrected ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
}

LONG CDspTreeTab::OnEcbChanged(PCPSUICBPARAM param) {
  OPTITEM* item = param->pCurItem;
  CNodeRecord* record = item ? RecordOf(*item) : nullptr;
  if (!record || record->extFeature.empty()) return CPSUICB_ACTION_NONE;
  // The common UI has already switched the flag when this call arrives, so it holds the state the
  // user wants.
  const bool checked = (item->Flags & OPTIF_ECB_CHECKED) != 0;
  std::list<std::string> options;
  m_dataMgr->EnumOptionsToList(record->extFeature, options, 0);
  std::string chosen;
  for (const std::string& option : options) {
    // The search does not stop at the first hit: if several options match, the last one is used.
    if (checked ? IsOn(option) : IsOff(option)) chosen = option;
  }
  if (chosen.empty() || FAILED(m_dataMgr->SetCurrentOption(record->extFeature, chosen))) return CPSUICB_ACTION_NONE;
  UpdateItems();
  return CPSUICB_ACTION_OPTIF_CHANGED;
}

LONG CDspTreeTab::OnExtPush(PCPSUICBPARAM param) {
  OPTITEM* item = param->pCurItem;
  CNodeRecord* record = item ? RecordOf(*item) : nullptr;
  if (!record || record->extFeature.empty()) return CPSUICB_ACTION_NONE;
  std::string dialog;
  // PSM_CHANGED tells the sheet that this page has unsaved changes, which enables Apply. A dialog
  // left in any other way sends nothing.
  if (GetOpenDialogAction(record->extFeature, dialog) && OpenDialog(dialog, param->hDlg) == IDOK)
    SendMessageW(GetParent(param->hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(param->hDlg), 0);
  return CPSUICB_ACTION_NONE;
}

LONG CDspTreeTab::OnPushButton(PCPSUICBPARAM param) {
  OPTITEM* item = param->pCurItem;
  CNodeRecord* record = item ? RecordOf(*item) : nullptr;
  if (!record) return CPSUICB_ACTION_NONE;
  // Help and Defaults are told apart by feature name before any action attribute is read, so they
  // work without one.
  if (record->feature == kHelp) {
    std::u16string file;
    const std::string topic = GetPageHelpTopic();
    if (m_owner && m_owner->GetHelpFile(file) && !topic.empty()) {
      // HTML Help expects file and topic joined by two colons: a.chm and b.htm give a.chm::b.htm.
      const std::u16string target = file + u"::" + Kppf::Utf8ToWide(topic);
      HtmlHelpW(GetDesktopWindow(), target.c_str(), HH_DISPLAY_TOPIC, 0);
    }
    return CPSUICB_ACTION_NONE;
  }
  if (record->feature == kDefaults) return ResetDefaults() ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
  std::string dialog;
  if (!record->feature.empty() && GetOpenDialogAction(record->feature, dialog) &&
      OpenDialog(dialog, param->hDlg) == IDOK) {
    SendMessageW(GetParent(param->hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(param->hDlg), 0);
    // The dialog may have changed settings shown elsewhere in the tree, so all items are brought
    // up to date, not just this one.
    return UpdateItems() ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
  }
  return CPSUICB_ACTION_NONE;
}

LONG CDspTreeTab::OnSetActive(PCPSUICBPARAM param) {
  // Made at the first activation, when the page's window is known, and kept for later ones.
  if (!m_dialogSubClass && param->hDlg) CreateDialogSubClass(param->hDlg);
  if (const HWND tree = FindTreeWindow(param->hDlg)) {
    AttachTreeHelp(tree);
    const HWND parent = GetParent(tree);
    RECT w{}, p{}, c{};
    if (parent && GetWindowRect(tree, &w) && GetWindowRect(parent, &p) && GetClientRect(parent, &c)) {
      // Makes the right and bottom margins equal to the left and top ones. With the parent at
      // screen x 100, the tree at 110 and a client width of 400, the tree goes to x 10 with a
      // width of 400 + 200 - 220 = 380.
      MoveWindow(tree, w.left - p.left, w.top - p.top, c.right + 2 * p.left - 2 * w.left,
                 c.bottom + 2 * p.top - 2 * w.top, TRUE);
    }
  }
  // The value 1 equals CPSUICB_ACTION_OPTIF_CHANGED, so the common UI redraws the changed items.
  return UpdateItems() ? 1 : 0;
}

LONG CDspTreeTab::OnItemFocus(PCPSUICBPARAM param) {
  OPTITEM* item = param->pCurItem;
  CNodeRecord* record = item ? RecordOf(*item) : nullptr;
  if (!record || !item->pOptType || item->pOptType->Type != TVOT_PUSHBUTTON) return CPSUICB_ACTION_NONE;
  if (record->feature == kOpenVersions || record->feature == kDefaults) return CPSUICB_ACTION_NONE;
  std::u16string suffix;
  // If the string cannot be loaded, the suffix set before stays.
  if (m_dataMgr->LoadString(kButtonSuffixString, suffix)) m_buttonSubClass.SetCaptionSuffix(suffix);
  return CPSUICB_ACTION_NONE;
}

void CDspTreeTab::AttachTreeHelp(HWND tree) {
  // Runs at each activation, so the help target and menu follow the current state. Both are set
  // before the subclass is attached to the tree.
  std::u16string file;
  if (!m_owner || !m_owner->GetHelpFile(file)) file.clear();
  const std::string topic = GetPageHelpTopic();
  // Without a help file there is nothing to show a topic of.
  m_treeSubClass.SetHelpString(file.empty() || topic.empty() ? file : file + u"::" + Kppf::Utf8ToWide(topic));
  try {
    auto menu = std::make_unique<CContextMenu>(m_owner, m_dataMgr, tree, kTreeContextMenuName, topic);
    menu->Update();
    m_treeSubClass.SetContextMenu(std::move(menu));
  } catch (const std::invalid_argument&) {
    // A layout without the menu: the tree keeps the one it has.
  }
  m_treeSubClass.Attach(tree);
}

INT_PTR CDspTreeTab::OpenDialog(const std::string& name, HWND parent) {
  // Without an owner the dialog is made as for a user without permission.
  const bool permission = m_owner && m_owner->HasPermission();
  std::unique_ptr<CDspBase> made = CreateDialogByName(m_owner, m_dataMgr, permission, name);
  // The unique_ptr keeps ownership while the commands work with the plain pointer. It is declared
  // before the command, so the command is destroyed first. A name that gives no CDspDlg answers 0,
  // which callers never take for IDOK.
  auto* dialog = dynamic_cast<CDspDlg*>(made.get());
  if (!dialog) return 0;
  dialog->SetParentInfo(parent);
  std::unique_ptr<CUICommand> command;
  if (name == "DLG_D027_EMailJobConfirmation") {
    command.reset(new (std::nothrow) CUICmd_OpenDlg_EmailJobConfirmation(dialog, m_dataMgr));
  } else if (name == "DLG_D075_EnterURL") {
    command.reset(new (std::nothrow) CUICmd_OpenDlg_SpecifyURL(dialog, m_dataMgr));
  } else {
    command.reset(new (std::nothrow) CUICmd_OpenDlg(dialog, m_dataMgr));
  }
  // The non-throwing new gives null when memory runs out, and that also ends as 0.
  return command ? command->Execute() : 0;
}

std::string CDspTreeTab::GetPageHelpTopic() { return m_dataMgr->GetLayoutAttrID(kHelpTopic, m_name); }

bool CDspTreeTab::GetOpenDialogAction(const std::string& feature, std::string& dialog) {
  std::vector<std::string> values;
  if (FAILED(m_dataMgr->GetFeatureAttribute(feature, kAction, values)) || values.empty() ||
      !IsOpenDialog(values.front()))
    return false;
  // The attribute values are the action and then the dialog's name, such as OpenDialog followed by
  // DLG_D075_EnterURL. An action without a name still answers true with an empty name;
  // GetLockFlags uses only the answer.
  dialog = values.size() > 1 ? values[1] : std::string();
  return true;
}

}  // namespace sheetui
