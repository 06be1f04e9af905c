/*
 * Runs the tree page of document settings on top of the base tree tab. Creation first puts the
 * item filter and the copies unit in place, because the base step then builds the items from them.
 * The first activation that has a page window attaches a subclass, which owns three real buttons
 * below the tree. From then on the sheet's callbacks go to the tab, while the page's window
 * messages go to the subclass, which hands its buttons' messages to their objects. Both sides
 * share one data manager, so code that changes an option outside the tree has to have the items
 * read again.
 */
#include "ui/tabs/advanced_tab.h"

#include <algorithm>
#include <list>
#include <stdexcept>
#include <vector>

#include "compat/common_controls.h"
#include "compat/prsht.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/doc_monitor_library.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/title_text.h"
#include "ui/tabs/advanced_tab_rules.h"

namespace sheetui {

// The records carry these constants in cbSize, so a packing change that altered a size has to stop
// the build.
static_assert(sizeof(OPTITEM) == kOptItemSize && sizeof(OPTTYPE) == kOptTypeSize && sizeof(OPTPARAM) == kOptParamSize,
              "the common UI's records have their 64-bit sizes");

namespace {

constexpr char kTabName[] = "TAB_T007_Advanced";
constexpr char kDocumentOptionNode[] = "ND_T007_DocumentOption";
constexpr char kDetailNode[] = "ND_T007_Detail";
constexpr char kHelpTopic[] = "*HelpTopic:";
constexpr char kOffsetStacking[] = "OffsetStacking";
constexpr char kOffsetPerPage[] = "OffsetPerPage";
constexpr char kOffsetPerCollate[] = "OffsetPerCollate";
constexpr char kSpecifyPageDialog[] = "DLG_D043_SpecifyPage";
constexpr char kSpecifyCollateDialog[] = "DLG_D044_SpecifyCollate";
constexpr char kTraySelection[] = "PaperTraySelectionMethod";
constexpr char kCopies[] = "Copies";
constexpr char kHelp[] = "Help";
constexpr char kDefaults[] = "Defaults";
constexpr char kOpenVersions[] = "OpenVersions";
constexpr char kSetupLabel[] = "ActSetup";
constexpr char16_t kButtonClass[] = u"Button";
constexpr UINT kCopiesUnitString = 8235;
constexpr ULONG_PTR kDocumentOptionIcon = 64066;
// The room the button row takes below the tree, in vertical dialog units.
constexpr int kButtonRowRoom = 7 + 14;
// The sheet's "page changed" message.
constexpr UINT kPageChanged = 0x0468;
static_assert(kPageChanged == PSM_CHANGED);

// A failed read gives an empty string, which matches no option name. In a test such as != "PS" a
// failure therefore counts as "not PS".
std::string CurrentOption(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::string option;
  if (FAILED(dataMgr->GetCurrentOption(feature, option))) option.clear();
  return option;
}

// The screen point of a WM_CONTEXTMENU; (-1, -1), from the keyboard, is
// the window's top-left corner.
POINT ContextMenuPoint(HWND window, LPARAM lParam) {
  // The 16-bit casts keep the sign: on a monitor left of the primary one, 0xFFF6 has to become -10
  // and not 65526.
  POINT at{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
  if (at.x == -1 && at.y == -1) {
    at = POINT{0, 0};
    ClientToScreen(window, &at);
  }
  return at;
}

}  // namespace

// ---------------------------------------------------------------- the filter

CCstHandler_Hubline::CCstHandler_Hubline(Kppf::ICstHandler* main, bool documentMonitor)
    : CCstHandler_Override(main), m_documentMonitor(documentMonitor) {}

int32_t CCstHandler_Hubline::GetFeatureState(const std::string& feature) {
  // A hidden feature is answered here without asking the wrapped side, so that side's own state
  // for it has no effect.
  if (IsHiddenOnAdvancedTab(feature, m_documentMonitor)) return kHiddenFeatureState;
  return CCstHandler_Override::GetFeatureState(feature);
}

// ---------------------------------------------------------------- buttons

CButton_Advanced::CButton_Advanced(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND page,
                                   const std::string& name, const std::string& pageName, HWND button, UINT id)
    : CButton(owner, dataMgr, page, name, pageName), m_button(button), m_id(id) {
  // The base's fields get the same handle and id that the overriding getters return, so both ways
  // of asking agree. They are set in the body because a base's members cannot stand in this
  // initialiser list.
  m_window = button;
  m_controlId = id;
  m_titleWindow = button;
  m_titleId = id;
}

std::u16string PushButtonLabel(Kppf::IDataMgr& dataMgr, bool setup, const std::u16string& itemText) {
  if (!setup) return itemText;
  std::u16string label;
  // A name that cannot be read gives an empty label; it does not fall back to itemText.
  if (!dataMgr.GetFeatureDisplayName(kSetupLabel, label)) label.clear();
  return label;
}

void AttachButtonLabels(HWND page, CButtonSubClass& buttons, const CTreeTabSubClass* subClass) {
  if (!page) return;
  // Passing the last child back continues the search after it, so the loop visits the direct
  // children and not deeper ones. It runs again on later focus changes, so Attach can meet a
  // window it was given before.
  for (HWND child = FindWindowExW(page, nullptr, kButtonClass, nullptr); child;
       child = FindWindowExW(page, child, kButtonClass, nullptr)) {
    if (subClass && subClass->IsOwnWindow(child)) continue;
    buttons.Attach(child);
  }
}

// ---------------------------------------------------------------- the page subclass

CAdvancedTabSubClass::CAdvancedTabSubClass(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                           const std::string& layoutName, HWND page)
    : CTreeTabSubClass(layoutName), m_owner(owner), m_dataMgr(dataMgr), m_page(page) {}

// Each object goes before its window, so that it does not outlive the handle it holds. IsWindow is
// asked because a page that is already destroyed has taken its child windows with it.
CAdvancedTabSubClass::~CAdvancedTabSubClass() {
  for (auto& [window, button] : m_buttons) {
    button.reset();
    if (IsWindow(window)) DestroyWindow(window);
  }
  m_buttons.clear();
}

std::u16string CAdvancedTabSubClass::BuildButtonText(const std::string& name, const std::u16string& text) const {
  return SelectTitleVariant(text, name);
}

// The returned pointer is borrowed: m_buttons owns the object, keyed by its window, until the
// subclass is destroyed.
CButton_Advanced* CAdvancedTabSubClass::CreateButton(const std::string& name, int x, int y, int width, int height,
                                                     UINT id) {
  // For a child window the menu argument carries the control id. WS_EX_NOPARENTNOTIFY keeps the
  // button's creation and destruction from sending WM_PARENTNOTIFY to the page.
  HWND window = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kButtonClass, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y,
                                width, height, m_page, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr,
                                nullptr);
  if (!window) return nullptr;
  SendMessageW(window, WM_SETFONT, static_cast<WPARAM>(SendMessageW(m_page, WM_GETFONT, 0, 0)), FALSE);
  try {
    auto button = std::make_unique<CButton_Advanced>(m_owner, m_dataMgr, m_page, name, GetLayoutName(), window, id);
    // Taken before the move below, which leaves `button` empty.
    CButton_Advanced* made = button.get();
    m_buttons[window] = std::move(button);
    return made;
  } catch (const std::exception&) {
    // The destructor destroys just the windows in the map, and this one did not get there, so it
    // has to go here.
    DestroyWindow(window);
    return nullptr;
  }
}

void CAdvancedTabSubClass::CreateButtons() {
  // Right and bottom are used as sizes, not as edges. With base units of 8 x 16 pixels, 68 becomes
  // 136 pixels wide and 14 becomes 28 high.
  RECT standard{kButtonMargin, kButtonMargin, kButtonRight, kButtonHeight};
  MapDialogRect(m_page, &standard);
  const int standardWidth = standard.right;
  const int height = standard.bottom;
  // MapDialogRect converts in one direction, so 1000 units are mapped as a yardstick for the way
  // back; the large number keeps its rounding error small. With 8 x 16 base units it gives 2000
  // pixels, and a client area 600 pixels wide is 300 units.
  RECT thousand{0, 0, 1000, 1000};
  MapDialogRect(m_page, &thousand);
  RECT client{};
  GetClientRect(m_page, &client);
  const int widthDu = PixelsToDialogUnits(client.right - client.left, thousand.right);
  const int heightDu = PixelsToDialogUnits(client.bottom - client.top, thousand.bottom);

  // The new ids count on from the largest child id, or from 0 on a page without children. With
  // 1040 as the largest, the buttons get 1041, 1042 and 1043.
  std::vector<UINT> ids;
  for (HWND child = ::GetWindow(m_page, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    ids.push_back(static_cast<UINT>(GetDlgCtrlID(child)));
  std::sort(ids.begin(), ids.end());
  const UINT largest = ids.empty() ? 0 : ids.back();

  // The Versions button is as wide as its text.
  std::u16string versions;
  if (!m_dataMgr->GetFeatureDisplayName(kOpenVersions, versions)) versions.clear();
  versions = BuildButtonText("BTN_T007_Versions", versions);
  int textWidth = 0;
  // Measured in the page's font, since CreateButton gives the button the same one. Without a
  // device context the width stays 0 and the button falls back to the standard width.
  if (HDC dc = GetDC(m_page)) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(m_page, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    RECT text{};
    DrawTextW(dc, versions.c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE);
    textWidth = text.right - text.left;
    if (old) SelectObject(dc, old);
    ReleaseDC(m_page, dc);
  }

  for (const AdvancedTabButton& place : PlaceAdvancedTabButtons(widthDu, heightDu, largest)) {
    RECT at{place.x, place.y, place.x, place.y};
    MapDialogRect(m_page, &at);
    // Versions is recognised by its id, the first of the three new ones.
    const bool isVersions = place.id == largest + 1;
    const int width = isVersions ? VersionsButtonWidth(standardWidth, textWidth) : standardWidth;
    CreateButton(place.name, at.left, at.top, width, height, place.id);
  }
  // The map is sorted by window handle, so this order need not be left to right. A button whose
  // Initialize fails is not refreshed but stays on the page. A null m_owner counts as having no
  // permission.
  for (auto& [window, button] : m_buttons) {
    CMsgInfo none(0, 0, 0, m_page);
    if (button->Initialize(nullptr)) button->Refresh(&none);
    // Without the right to change settings the defaults cannot be restored
    // (after the refresh, which would enable the button again).
    if (button->GetName() == "BTN_T007_Defaults" && !(m_owner && m_owner->HasPermission()))
      EnableWindow(window, FALSE);
  }
}

LRESULT CAdvancedTabSubClass::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CONTEXTMENU: {
      CMsgInfo info(message, wParam, lParam, window);
      // DefWindowProc passes a child's unhandled WM_CONTEXTMENU up to its parent, so the target
      // may be a control and not the page.
      const auto it = m_buttons.find(info.GetTargetWindow());
      if (it != m_buttons.end()) return it->second->OnContextMenu(info);
      const std::string topic = m_dataMgr->GetLayoutAttrID(kHelpTopic, kTabName);
      try {
        CContextMenu menu(m_owner, m_dataMgr, window, kTreeContextMenuName, topic);
        menu.Update();
        menu.Track(ContextMenuPoint(window, lParam));
      } catch (const std::invalid_argument&) {
        // A layout without the menu shows none.
      }
      return 1;
    }
    case WM_COMMAND: {
      // lParam is the control's window, and null for a menu or accelerator command, which
      // therefore matches no button and goes on to the previous procedure.
      const auto it = m_buttons.find(reinterpret_cast<HWND>(lParam));
      if (it == m_buttons.end()) break;
      CMsgInfo info(message, wParam, lParam, window);
      const LRESULT answer = it->second->OnCommand(info);
      if (it->second->GetFeatureName() != kDefaults) return answer;
      // The sheet reloads every item from the restored settings.
      NMHDR header{};
      // The notification is made up here and handed straight to the previous procedure, after the
      // command has run. Its result replaces the command's own answer.
      header.hwndFrom = window;
      header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
      header.code = PSN_SETACTIVE;
      return CSubClassBase::WindowProc(window, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }
    default: break;
  }
  return CSubClassBase::WindowProc(window, message, wParam, lParam);
}

// ---------------------------------------------------------------- the tab

CDspAdvanced::~CDspAdvanced() {
  // The page's subclass (and its buttons) go before the filter they may ask.
  m_dialogSubClass.reset();
}

bool CDspAdvanced::OnCreate() {
  // The library is started just to learn whether it can be, and ended at once. Afterwards the
  // handle serves for a null test alone.
  void* monitor = Kppf::JobLensInitialize(0);
  if (monitor) Kppf::JobLensUninitialize(monitor);
  m_filter = std::make_unique<CCstHandler_Hubline>(m_dataMgr->GetConstraintSide(), monitor != nullptr);
  SetConstraintSide(m_filter.get());
  // The items are built by the base step: the copies counter needs its unit
  // before.
  if (!m_dataMgr->LoadString(kCopiesUnitString, m_copiesUnit)) m_copiesUnit.clear();
  CDspTreeTab::OnCreate();
  m_tabTitle = LoadItemName(m_name);
  return true;
}

std::unique_ptr<COptTypeData> CDspAdvanced::CreateRangeOptType(const std::string& feature) {
  std::unique_ptr<COptTypeData> data = CDspTreeTab::CreateRangeOptType(feature);
  if (data && feature == kCopies && !data->params.empty()) {
    // pData points into the string that `data` itself holds, so it is taken after the assignment.
    // Changing texts later would leave it dangling.
    data->texts.assign(1, m_copiesUnit);
    data->params[0].pData = data->texts.front().data();
  }
  return data;
}

bool CDspAdvanced::AddNodeItem(const std::string& name, bool includeAll) {
  if (name == kDocumentOptionNode) {
    OPTITEM item{};
    item.cbSize = kOptItemSize;
    // The layout level less 2, kept within a BYTE: level 3 gives 1, and level 1 gives 0 instead of
    // wrapping to 255.
    item.Level = static_cast<BYTE>(std::clamp(m_dataMgr->GetLayoutLevel(name) - 2, 0, 255));
    item.Flags = OPTIF_CALLBACK;
    // pOptType stays null, which makes this a header item, and for such an item Sel holds the icon
    // id.
    item.Sel = static_cast<LONG>(kDocumentOptionIcon);
    auto record = std::make_unique<CNodeRecord>();
    record->displayName = Kppf::StripAccelerators(LoadItemName(name));
    // The header has to be added before its children, since the tree is formed from the order of
    // the items and their levels.
    AddOptItem(item, std::move(record));
    std::list<std::string> children;
    m_dataMgr->EnumLayout(name, children, true);
    for (const std::string& child : children) AddChildNodeItem(child, false);
    return true;
  }
  const bool added = CDspTreeTab::AddNodeItem(name, includeAll);
  // The extra features follow whatever the base added, and the result remains the base's.
  if (name == kDetailNode) {
    std::list<std::string> features;
    CollectDetailFeatures(features);
    AddDetailItems(features);
  }
  return added;
}

// The 0 for other options is neither IDOK nor IDCANCEL, so both callers take it as nothing to do.
INT_PTR CDspAdvanced::OpenOffsetDialog(HWND page) {
  const std::string option = CurrentOption(m_dataMgr, kOffsetStacking);
  if (option == kOffsetPerPage) return OpenDialog(kSpecifyPageDialog, page);
  if (option == kOffsetPerCollate) return OpenDialog(kSpecifyCollateDialog, page);
  return 0;
}

LONG CDspAdvanced::OnSelChanged(PCPSUICBPARAM param) {
  // The base step goes first because it writes the new option, and OpenOffsetDialog picks its
  // dialog from the current one.
  CDspTreeTab::OnSelChanged(param);
  OPTITEM* item = param->pCurItem;
  const CNodeRecord* record = item ? RecordOf(*item) : nullptr;
  const std::string feature = record ? record->feature : std::string();
  if (feature == kOffsetStacking) {
    if (OpenOffsetDialog(param->hDlg) == IDCANCEL) {
      std::vector<std::string> options;
      // OldSel is the index of the choice before this change, so the list has to be in the order
      // of the item's choices: with OldSel 1 the second option is put back. An index outside the
      // list leaves the new option set.
      if (SUCCEEDED(m_dataMgr->EnumOptions(kOffsetStacking, options, 0)) && param->OldSel >= 0 &&
          static_cast<size_t>(param->OldSel) < options.size()) {
        m_dataMgr->SetCurrentOption(kOffsetStacking, options[static_cast<size_t>(param->OldSel)]);
      }
      UpdateItems();
    }
  } else if (feature == kTraySelection && CurrentOption(m_dataMgr, "PDLKind") != "PS" && m_owner) {
    m_owner->SetOwnerWindow(param->hDlg);
    if (m_owner->GetUIContext(param->hDlg) == Kppf::CSystemUIInfo::kApplicationDocumentProperties &&
        CurrentOption(m_dataMgr, "DefaultSource") == "FormSource" &&
        CurrentOption(m_dataMgr, kTraySelection) == "Application") {
      // InputBin is not the item being changed, so its own item shows the new value only after the
      // items are read again.
      m_dataMgr->SetCurrentOption("InputBin", "Auto");
      UpdateItems();
    }
  }
  return CPSUICB_ACTION_REINIT_ITEMS;
}

LONG CDspAdvanced::OnExtPush(PCPSUICBPARAM param) {
  OPTITEM* item = param->pCurItem;
  const CNodeRecord* record = item ? RecordOf(*item) : nullptr;
  if (!record || record->feature != kOffsetStacking) return CDspTreeTab::OnExtPush(param);
  // The dialog changes settings without a new selection in the tree, so the sheet is told that the
  // page has changed. Another answer leaves the sheet's state alone.
  if (OpenOffsetDialog(param->hDlg) == IDOK)
    SendMessageW(GetParent(param->hDlg), kPageChanged, reinterpret_cast<WPARAM>(param->hDlg), 0);
  return CPSUICB_ACTION_NONE;
}

LONG CDspAdvanced::OnSetActive(PCPSUICBPARAM param) {
  const HWND tree = param->hDlg ? FindWindowExW(param->hDlg, nullptr, u"SysTreeView32", nullptr) : nullptr;
  if (tree) {
    AttachTreeHelp(tree);
    const HWND parent = GetParent(tree);
    RECT w{}, p{}, c{};
    if (parent && GetWindowRect(tree, &w) && GetWindowRect(parent, &p) && GetClientRect(parent, &c)) {
      RECT room{0, 0, 0, kButtonRowRoom};
      MapDialogRect(parent, &room);
      // The tree keeps equal margins on both sides. With a client area of 600 x 400, an offset of
      // 10 and 12 and a room of 42 pixels, it becomes 580 x 334. Working from the client area, not
      // from the tree's own size, keeps repeated activations from shrinking it.
      const int dx = w.left - p.left;
      const int dy = w.top - p.top;
      MoveWindow(tree, dx, dy, c.right - 2 * dx, c.bottom - 2 * dy - room.bottom, TRUE);
    }
  }
  // This waits for activation because the buttons need the page's window; the test keeps later
  // activations from adding a second row.
  if (!m_dialogSubClass && param->hDlg) CreateDialogSubClass(param->hDlg);
  if (!UpdateItems()) return 0;
  if (tree) {
    // Selecting the item that is already selected would change nothing, so the selection is
    // cleared first. The new selection is posted, not sent, so that it is handled after this
    // callback has returned.
    const auto selected = static_cast<LPARAM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (selected) {
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, 0);
      PostMessageW(tree, TVM_SELECTITEM, TVGN_CARET, selected);
    }
  }
  return 1;
}

LONG CDspAdvanced::OnItemFocus(PCPSUICBPARAM param) {
  // Cleared first, so that an item without a push button does not keep the label of the one
  // before.
  m_buttonSubClass.SetCaption(u"");
  OPTITEM* item = param->pCurItem;
  const CNodeRecord* record = item ? RecordOf(*item) : nullptr;
  if (!record || !item->pOptType || item->pOptType->Type != TVOT_PUSHBUTTON) return CDspTreeTab::OnItemFocus(param);
  m_buttonSubClass.SetCaption(PushButtonLabel(*m_dataMgr, IsSetupLabelledItem(record->feature), record->displayName));
  // The cast gives null before the subclass exists, and then no button is left out.
  AttachButtonLabels(param->hDlg, m_buttonSubClass, dynamic_cast<CTreeTabSubClass*>(m_dialogSubClass.get()));
  if (record->feature == kHelp) return CPSUICB_ACTION_NONE;
  return CDspTreeTab::OnItemFocus(param);
}

void CDspAdvanced::CreateDialogSubClass(HWND dialog) {
  auto subClass = std::make_unique<CAdvancedTabSubClass>(m_owner, m_dataMgr, m_name, dialog);
  // The buttons are made before Attach, so messages sent meanwhile still go to the page's earlier
  // procedure. Ownership passes to the tab last; if a step throws, the local pointer destroys the
  // buttons made so far.
  subClass->CreateButtons();
  subClass->Attach(dialog);
  SetDialogSubClass(std::move(subClass));
}

}  // namespace sheetui
