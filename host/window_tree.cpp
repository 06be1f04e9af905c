/*
 * Turns live windows into indented text by asking each control about itself with window messages.
 * PrintWindowTree gathers the tooltip texts once, then Print walks down the children; for each
 * window LineOf fills a WindowLine with the common facts, lets the describer of its class add
 * details, and FormatWindowLine writes the result. The items of a property sheet's tree page come
 * from the page's record through FormatTreeItem, not from the tree view. The describer table
 * outlives single calls and is shared by all threads, so each lookup and change takes its mutex.
 */
#include "host/window_tree.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>

#include "compat/codepage.h"
#include "compat/testing/common_sheet.h"
#include "compat/testing/gdi.h"
#include "compat/testing/system.h"

namespace kphost {
namespace {

std::string Utf8(const std::u16string& text) { return compat::Utf16ToUtf8(text); }

std::string Hex(ULONG_PTR value) {
  // The longest result is "0x", 16 digits and the terminator, 19 characters in all.
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)); }

void DescribeEdit(HWND window, WindowLine& line) {
  const DWORD style = StyleOf(window);
  // Only the flag is set here: line.text still holds the title, and FormatWindowLine writes the
  // stars in its place.
  if (style & ES_PASSWORD) line.masked = true;
  if (style & ES_READONLY) line.notes.push_back("read-only");
}

void DescribeButton(HWND window, WindowLine& line) {
  // The button kinds are numbers within the masked bits, not separate flags, so they must be
  // compared as whole values.
  switch (StyleOf(window) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      const LRESULT check = SendMessageW(window, BM_GETCHECK, 0, 0);
      // The third state does not fit a bool, so it becomes a note and `checked` stays empty;
      // otherwise the line would also say "unchecked".
      if (check == BST_INDETERMINATE) {
        line.notes.push_back("indeterminate");
      } else {
        line.checked = check == BST_CHECKED;
      }
      break;
    }
    case BS_DEFPUSHBUTTON: line.notes.push_back("default"); break;
    default: break;
  }
}

// The items of a combo box or list box: their texts (item data for an
// owner-drawn one without strings) and the selection.
void DescribeItems(HWND window, WindowLine& line, bool combo, bool withStrings) {
  const UINT countMessage = combo ? CB_GETCOUNT : LB_GETCOUNT;
  const UINT lengthMessage = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
  const UINT textMessage = combo ? CB_GETLBTEXT : LB_GETTEXT;
  const UINT dataMessage = combo ? CB_GETITEMDATA : LB_GETITEMDATA;
  const LRESULT count = SendMessageW(window, countMessage, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const auto index = static_cast<WPARAM>(i);
    if (!withStrings) {
      line.items.push_back("data " + Hex(static_cast<ULONG_PTR>(SendMessageW(window, dataMessage, index, 0))));
      continue;
    }
    const LRESULT length = SendMessageW(window, lengthMessage, index, 0);
    // The extra unit is for the terminator the control writes. A negative length means an error:
    // the buffer then has one unit and no text is requested.
    std::u16string text(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
    const LRESULT copied = length >= 0 ? SendMessageW(window, textMessage, index, reinterpret_cast<LPARAM>(text.data())) : 0;
    // Cuts off the terminator. For "A4" the length is 2, the buffer 3 units and the final text 2.
    // A failed or oversized count gives an empty text, but the item is still added so that later
    // indexes keep matching the control's.
    text.resize(static_cast<size_t>(copied > 0 && copied <= length ? copied : 0));
    line.items.push_back(Utf8(text));
  }
  const LRESULT selection = SendMessageW(window, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
  // With nothing selected the control answers -1, which leaves `selected` empty and no item
  // starred.
  if (selection >= 0 && selection < count) line.selected = static_cast<size_t>(selection);
}

std::string Quote(const std::string& text);

// What an owner-drawn combo box last drew in its selection field: the text,
// and the resource id of the icon it drew there (when it drew one).
void AddDrawnField(HWND window, WindowLine& line) {
  compat::DisplayDevice& display = compat::System::Current().display();
  const compat::TextDrawing* text = nullptr;
  // Kept in a local because `text` points into this vector until the note is built; the same holds
  // for `icons` below.
  const std::vector<compat::TextDrawing> texts = display.TextsDrawn();
  // The search runs on after a match, so the last entry for this window wins.
  for (const compat::TextDrawing& drawn : texts)
    if (drawn.window == window) text = &drawn;
  if (!text) return;
  std::string note = "drawn: " + Quote(Utf8(text->text));
  const std::vector<compat::IconDrawing> icons = display.IconsDrawn();
  const compat::IconDrawing* icon = nullptr;
  for (const compat::IconDrawing& drawn : icons)
    if (drawn.window == window) icon = &drawn;
  // An icon without a resource id is left out. With id 5 at 16 by 16 the note ends in " icon 5
  // 16x16".
  if (icon && icon->source.id != 0) {
    note += " icon " + std::to_string(icon->source.id) + " " + std::to_string(icon->cx) + "x" +
            std::to_string(icon->cy);
  }
  line.notes.push_back(note);
}

void DescribeComboBox(HWND window, WindowLine& line) {
  const DWORD style = StyleOf(window);
  const bool ownerDrawn = (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
  // An owner-drawn box without CBS_HASSTRINGS stores only item data, so asking it for text would
  // not yield a string.
  const bool withStrings = !ownerDrawn || (style & CBS_HASSTRINGS);
  DescribeItems(window, line, true, withStrings);
  if (SendMessageW(window, CB_GETDROPPEDSTATE, 0, 0)) line.notes.push_back("dropped");
  if (ownerDrawn) AddDrawnField(window, line);
}

// The text an owner-drawn list last drew into each of its rows, in row
// order; nothing when it drew none.
void AddDrawnRows(HWND window, WindowLine& line) {
  const std::vector<compat::TextDrawing> drawn = compat::System::Current().display().TextsDrawn();
  const LRESULT count = SendMessageW(window, LB_GETCOUNT, 0, 0);
  std::string rows;
  bool any = false;
  for (LRESULT i = 0; i < count; ++i) {
    RECT row{};
    if (SendMessageW(window, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&row)) == LB_ERR) break;
    const compat::TextDrawing* last = nullptr;
    for (const compat::TextDrawing& text : drawn) {
      // A drawing belongs to the row that contains its top edge, with the bottom excluded. With
      // rows 0..16 and 16..32, a text whose top is 16 counts for the second row only. Later
      // entries replace earlier ones.
      if (text.window == window && text.rect.top >= row.top && text.rect.top < row.bottom) last = &text;
    }
    if (i > 0) rows += ", ";
    // A row without a drawing is written as "" to keep the positions readable; the note as a whole
    // is dropped when no row had one.
    rows += Quote(last ? Utf8(last->text) : std::string());
    any = any || last;
  }
  if (any) line.notes.push_back("drawn: " + rows);
}

void DescribeListBox(HWND window, WindowLine& line) {
  const DWORD style = StyleOf(window);
  const bool ownerDrawn = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  DescribeItems(window, line, false, !ownerDrawn || (style & LBS_HASSTRINGS));
  if (ownerDrawn) AddDrawnRows(window, line);
}

void DescribeUpDown(HWND window, WindowLine& line) {
  int low = 0, high = 0;
  // The message returns both limits through the pointers, the lower one in wParam and the upper
  // one in lParam.
  SendMessageW(window, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  line.notes.push_back("position " + std::to_string(SendMessageW(window, UDM_GETPOS32, 0, 0)));
  line.notes.push_back("range " + std::to_string(low) + ".." + std::to_string(high));
}

void DescribeTrackbar(HWND window, WindowLine& line) {
  line.notes.push_back("position " + std::to_string(SendMessageW(window, TBM_GETPOS, 0, 0)));
  line.notes.push_back("range " + std::to_string(SendMessageW(window, TBM_GETRANGEMIN, 0, 0)) + ".." +
                       std::to_string(SendMessageW(window, TBM_GETRANGEMAX, 0, 0)));
}

void DescribeDateTime(HWND window, WindowLine& line) {
  SYSTEMTIME time{};
  if (SendMessageW(window, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) == static_cast<LRESULT>(GDT_NONE))
    line.notes.push_back("no time");
}

// Each item of a tree view as its path ("Paper > Size"), depth first.
void AddTreeItems(HWND window, HTREEITEM parent, const std::string& prefix, HTREEITEM selection, WindowLine& line) {
  for (auto item = reinterpret_cast<HTREEITEM>(
           SendMessageW(window, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
       item; item = reinterpret_cast<HTREEITEM>(SendMessageW(window, TVM_GETNEXTITEM, TVGN_NEXT,
                                                             reinterpret_cast<LPARAM>(item)))) {
    WCHAR text[260] = {};
    TVITEMW get{};
    get.mask = TVIF_TEXT;
    get.hItem = item;
    get.pszText = text;
    // The size includes the terminator, so a label is cut after 259 characters.
    get.cchTextMax = 260;
    SendMessageW(window, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
    const std::string path = prefix + Utf8(text);
    // Taken before the push, so the size is the index this item is about to get: with "Paper" at
    // 0, "Paper > Size" gets 1.
    if (item == selection) line.selected = line.items.size();
    line.items.push_back(path);
    // Going into the children before the next sibling gives the depth-first order, and the longer
    // prefix carries the path down.
    AddTreeItems(window, item, path + " > ", selection, line);
  }
}

void DescribeTreeView(HWND window, WindowLine& line) {
  const auto selection = reinterpret_cast<HTREEITEM>(SendMessageW(window, TVM_GETNEXTITEM, TVGN_CARET, 0));
  // The null parent and empty prefix start the walk at the top-level items, which are written
  // without a separator.
  AddTreeItems(window, nullptr, "", selection, line);
}

// Each row of a list view as its columns' texts joined by " | ".
void DescribeListView(HWND window, WindowLine& line) {
  int columns = 0;
  // Counts the columns by asking for one after another until the request fails. The width is
  // requested only because the call needs some field.
  for (;;) {
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    if (!SendMessageW(window, LVM_GETCOLUMNW, static_cast<WPARAM>(columns), reinterpret_cast<LPARAM>(&column))) break;
    ++columns;
  }
  const LRESULT rows = SendMessageW(window, LVM_GETITEMCOUNT, 0, 0);
  for (LRESULT row = 0; row < rows; ++row) {
    std::string text;
    // A view without columns still has its item text as subitem 0, so at least one text is read
    // for each row.
    for (int sub = 0; sub < std::max(columns, 1); ++sub) {
      WCHAR buffer[260] = {};
      LVITEMW get{};
      get.iSubItem = sub;
      get.pszText = buffer;
      get.cchTextMax = 260;
      SendMessageW(window, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&get));
      if (sub) text += " | ";
      text += Utf8(buffer);
    }
    line.items.push_back(text);
  }
  // Every selected row is starred.
  for (LRESULT row = -1;;) {
    // The search begins after the given row, so starting at -1 includes row 0 and each answer is
    // the start of the next search. With rows 1 and 3 selected, `selected` becomes 1 and
    // `alsoSelected` holds 3.
    row = SendMessageW(window, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED);
    if (row < 0 || row >= rows) break;
    if (!line.selected)
      line.selected = static_cast<size_t>(row);
    else
      line.alsoSelected.push_back(static_cast<size_t>(row));
  }
}

void DescribeTooltip(HWND window, WindowLine& line) {
  line.notes.push_back("tools " + std::to_string(SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0)));
}

void DescribeStatic(HWND window, WindowLine& line) {
  const compat::PixelSurface surface = compat::System::Current().display().WindowSurface(window);
  // A static control that shows plain text has no picture and gets no note.
  if (surface.pictures.empty()) return;
  std::string ids;
  for (uint32_t id : surface.pictures) {
    if (!ids.empty()) ids += ',';
    ids += std::to_string(id);
  }
  line.notes.push_back("picture " + ids + " drawn " + std::to_string(surface.drawnWidth) + "x" +
                       std::to_string(surface.drawnHeight));
}

// The describers by window class. The keys are upper-cased on insertion and on lookup alike, which
// makes the match ignore case; a key stored in another form would not be found.
struct DescriberTable {
  std::mutex mutex;
  // Upper-cased class name -> describer.
  std::map<std::u16string, WindowDescriber> byClass;
};

// Builds the table on the first call and never frees it, so it stays usable while other static
// objects are destroyed at exit. The built-in entries go in without the mutex, because other
// callers wait until the initialization of the static is complete.
DescriberTable& Describers() {
  // The classes the stand-in knows; the common controls add theirs.
  static DescriberTable* table = [] {
    auto* t = new DescriberTable;
    const std::pair<const char16_t*, WindowDescriber> builtIn[] = {
        {WC_EDITW, &DescribeEdit},           {WC_BUTTONW, &DescribeButton},       {WC_COMBOBOXW, &DescribeComboBox},
        {WC_LISTBOXW, &DescribeListBox},     {UPDOWN_CLASSW, &DescribeUpDown},    {TRACKBAR_CLASSW, &DescribeTrackbar},
        {DATETIMEPICK_CLASSW, &DescribeDateTime}, {WC_TREEVIEWW, &DescribeTreeView}, {WC_LISTVIEWW, &DescribeListView},
        {TOOLTIPS_CLASSW, &DescribeTooltip},      {WC_STATICW, &DescribeStatic},
    };
    for (const auto& [name, describer] : builtIn) t->byClass[compat::UpcaseText(name)] = describer;
    return t;
  }();
  return *table;
}

// Works on bytes. They are read as unsigned so that UTF-8 bytes from 0x80 up pass unchanged
// instead of counting as negative and being escaped as control characters. A bell character, 0x07,
// becomes \x07.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::u16string TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  // Trims to the count actually copied, which drops the terminator and allows for a title shorter
  // than the announced length.
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

// The tip texts of the tools that are windows (TTF_IDISHWND), from every
// tooltip of the process: what a tooltip shows or last showed for them.
using Tips = std::map<HWND, std::string>;

// Called once for each enumerated window, with a pointer to the Tips map in `out`. It returns TRUE
// for windows of other classes too, since FALSE would end the enumeration.
BOOL CollectTips(HWND window, LPARAM out) {
  WCHAR name[64];
  const int n = GetClassNameW(window, name, 64);
  if (!compat::EqualNoCase(std::u16string_view(name, static_cast<size_t>(n > 0 ? n : 0)), TOOLTIPS_CLASSW)) return TRUE;
  Tips& tips = *reinterpret_cast<Tips*>(out);
  const LRESULT count = SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    if (!SendMessageW(window, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tool))) break;
    // Only with this flag is uId a window handle; otherwise it is a plain number and could not
    // serve as a key.
    if (!(tool.uFlags & TTF_IDISHWND)) continue;
    WCHAR text[1024] = {};
    tool.lpszText = text;
    SendMessageW(window, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
    const auto target = reinterpret_cast<HWND>(tool.uId);
    // The first non-empty tip found for a window is kept, even when a second tooltip also serves
    // it.
    if (text[0] && !tips.count(target)) tips[target] = Utf8(text);
  }
  return TRUE;
}

Tips AllTips() {
  Tips tips;
  // With a null parent this enumerates like EnumWindows. The map is complete once the call
  // returns, so passing the address of a local is enough.
  EnumChildWindows(nullptr, &CollectTips, reinterpret_cast<LPARAM>(&tips));
  return tips;
}

// Gathers what every window has before calling the describer, which can therefore read or replace
// those values.
WindowLine LineOf(HWND window, const Tips& tips) {
  WindowLine line;
  WCHAR name[256];
  const int n = GetClassNameW(window, name, 256);
  line.className = compat::Utf16ToUtf8(std::u16string_view(name, static_cast<size_t>(n > 0 ? n : 0)));
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  // In a window that is not a child the same slot holds a menu handle, so no id is read there.
  if (style & WS_CHILD) line.id = GetDlgCtrlID(window);
  line.text = compat::Utf16ToUtf8(TextOf(window));
  line.enabled = IsWindowEnabled(window) != FALSE;
  // IsWindowVisible would also ask about the parents and report everything on a hidden page as
  // hidden.
  line.visible = (style & WS_VISIBLE) != 0;
  line.focused = GetFocus() == window;
  // The function is copied out under the lock and called after its release. The mutex is not
  // recursive, so a describer that called SetWindowDescriber while it was held would deadlock.
  WindowDescriber describer;
  {
    DescriberTable& table = Describers();
    std::lock_guard lock(table.mutex);
    auto it = table.byClass.find(compat::UpcaseText(std::u16string_view(name, static_cast<size_t>(n > 0 ? n : 0))));
    if (it != table.byClass.end()) describer = it->second;
  }
  if (auto tip = tips.find(window); tip != tips.end()) line.tooltip = tip->second;
  if (describer) describer(window, line);
  return line;
}

// The tree page whose items `window` shows: a tree view's page, or a tree
// page that has no tree view; null for any other window.
const COMPROPSHEETUI* TreeItemsOf(HWND window) {
  WCHAR name[64] = {};
  const int n = GetClassNameW(window, name, 64);
  // The record belongs to the page, which is the tree view's parent.
  if (compat::EqualNoCase(std::u16string_view(name, static_cast<size_t>(n > 0 ? n : 0)), WC_TREEVIEWW))
    return compat::testing::TreePageRecord(GetParent(window));
  const COMPROPSHEETUI* record = compat::testing::TreePageRecord(window);
  // The items of a page with a tree view are written below that view, so returning null for the
  // page keeps them from appearing twice.
  if (record && FindWindowExW(window, nullptr, WC_TREEVIEWW, nullptr)) return nullptr;
  return record;
}

// Writes the window, then its option items, then its children, the last two one level deeper. With
// indent 1 the window gets two spaces and what is below it four.
void Print(HWND window, std::ostream& out, int indent, const Tips& tips) {
  out << std::string(static_cast<size_t>(indent) * 2, ' ') << FormatWindowLine(LineOf(window, tips)) << '\n';
  if (const COMPROPSHEETUI* record = TreeItemsOf(window); record && record->pOptItem) {
    for (WORD i = 0; i < record->cOptItem; ++i)
      out << std::string(static_cast<size_t>(indent + 1) * 2, ' ') << FormatTreeItem(record->pOptItem[i], i) << '\n';
  }
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    Print(child, out, indent + 1, tips);
}

// The user item id of a tree page's font-substitution items.
constexpr BYTE kFontItemId = 102;

// A text of the common UI's records: a string, or a resource id ("#N").
std::string ItemText(LPCWSTR text) {
  // The pointer may really be a small number, as MAKEINTRESOURCE makes it, so its value is tested
  // before it is read as a string: 102 gives #102, null gives "".
  const auto value = reinterpret_cast<ULONG_PTR>(text);
  if (value == 0) return Quote("");
  if (value < 0x10000) {
    std::string id = "#";
    id += std::to_string(value);
    return id;
  }
  return Quote(Utf8(text));
}

}  // namespace

// A describer that is already running is not affected, because LineOf calls its own copy.
void SetWindowDescriber(const std::u16string& className, WindowDescriber describer) {
  DescriberTable& table = Describers();
  std::lock_guard lock(table.mutex);
  if (describer) {
    table.byClass[compat::UpcaseText(className)] = std::move(describer);
  } else {
    table.byClass.erase(compat::UpcaseText(className));
  }
}

std::string FormatWindowLine(const WindowLine& line) {
  std::string out = line.className;
  // Tests whether there is an id, not its value, so a child with id 0 is still written as #0.
  if (line.id) {
    out += " #";
    out += std::to_string(*line.id);
  }
  out += ' ';
  out += line.masked ? std::string("***") : Quote(line.text);
  out += line.enabled ? " enabled" : " disabled";
  out += line.visible ? " visible" : " hidden";
  if (line.focused) out += " focused";
  if (line.checked) out += *line.checked ? " checked" : " unchecked";
  if (!line.items.empty()) {
    out += " items:";
    for (size_t i = 0; i < line.items.size(); ++i) {
      out += i ? ", " : " ";
      // Both places are searched for the star: `selected` 0 and `alsoSelected` {2} give *"a", "b",
      // *"c".
      if ((line.selected && *line.selected == i) ||
          std::find(line.alsoSelected.begin(), line.alsoSelected.end(), i) != line.alsoSelected.end())
        out += '*';
      out += Quote(line.items[i]);
    }
  }
  if (line.tooltip) {
    out += " tip: ";
    out += Quote(*line.tooltip);
  }
  // Notes are written without quoting or escaping, so a describer has to quote any window text it
  // puts into one.
  for (const std::string& note : line.notes) {
    out += ' ';
    out += note;
  }
  return out;
}

void PrintWindowTree(HWND root, std::ostream& out, int indent) {
  // Collected before the walk and for the whole process, because the tooltip that serves a window
  // can lie outside the tree being printed.
  const Tips tips = AllTips();
  if (!root) {
    // Passing the previous window as the starting point moves on to the next top-level one; null
    // begins the search.
    for (HWND top = FindWindowExW(nullptr, nullptr, nullptr, nullptr); top;
         top = FindWindowExW(nullptr, top, nullptr, nullptr))
      Print(top, out, indent, tips);
    return;
  }
  // The desktop's handle prints nothing although it is a valid window; a null root is the way to
  // get all top-level windows.
  if (!IsWindow(root) || root == GetDesktopWindow()) return;
  Print(root, out, indent, tips);
}

std::string FormatTreeItem(const OPTITEM& item, size_t index) {
  std::string out = "item " + std::to_string(index) + " level " + std::to_string(item.Level) + " " + ItemText(item.pName);
  if (item.Flags & OPTIF_HIDE) out += " hidden";
  if (item.Flags & OPTIF_DISABLED) out += " disabled";
  if (item.Flags & OPTIF_COLLAPSE) out += " collapsed";
  if (item.Flags & OPTIF_CHANGEONCE) out += " changed once";
  const OPTTYPE* type = item.pOptType;
  // Null when there is no type or no option, so the code below tests `params` before it indexes
  // the array.
  const OPTPARAM* params = type && type->Count > 0 ? type->pOptParam : nullptr;
  if (!type) {
    out += " header";
    // The icon of the selection field, when it is not the common UI's own.
    if (item.Sel != 0 && item.Sel != 64077) out += " icon " + std::to_string(item.Sel);
  } else if (item.UserItemID == kFontItemId && type->Type == TVOT_COMBOBOX) {
    // A font item: the device font it is printed with, of the choices.
    const bool chosen = params && item.Sel >= 0 && item.Sel < static_cast<LONG>(type->Count);
    // A selection outside the choices is written as "none": with three choices, Sel 1 names the
    // second, while -1 or 3 gives "none of 3".
    out += " font substitute " + (chosen ? ItemText(params[item.Sel].pData) : std::string("none")) + " of " +
           std::to_string(type->Count);
  } else {
    switch (type->Type) {
      case TVOT_UDARROW:
      case TVOT_TRACKBAR:
      case TVOT_SCROLLBAR:
        // For these kinds Sel is the value itself, not an index into the options.
        out += " number " + std::to_string(item.Sel);
        // The limits are in the second parameter, the lower in IconID and the upper in lParam.
        // IconID is unsigned, so without the signed cast a lower limit of -10 would print as a
        // huge number.
        if (params && type->Count >= 2)
          out += " range " + std::to_string(static_cast<LONG_PTR>(params[1].IconID)) + ".." +
                 std::to_string(params[1].lParam);
        // The unit shown after the value.
        if (params && reinterpret_cast<ULONG_PTR>(params[0].pData) >= 0x10000)
          out += " unit " + ItemText(params[0].pData);
        break;
      case TVOT_PUSHBUTTON: out += " push button"; break;
      case TVOT_EDITBOX: out += " text"; break;
      case TVOT_CHKBOX: out += item.Sel ? " check box checked" : " check box unchecked"; break;
      case TVOT_2STATES:
      case TVOT_3STATES:
      case TVOT_LISTBOX:
      case TVOT_COMBOBOX:
      case TVOT_NSTATES_EX: {
        out += " list:";
        // A list without parameters ends after " list:", since the null pointer stops the loop
        // before its first step.
        for (WORD i = 0; params && i < type->Count; ++i) {
          const OPTPARAM& p = params[i];
          out += i ? ", " : " ";
          // A negative or too large Sel matches no option, and the list then has no star.
          if (item.Sel == static_cast<LONG>(i)) out += '*';
          out += ItemText(p.pData);
          if (p.Flags & OPTPF_HIDE) out += " (hidden)";
          if (p.Flags & OPTPF_DISABLED) out += " (disabled)";
          // With this flag IconID is a handle, whose value can differ from run to run, so only its
          // presence is written.
          if (p.Flags & OPTPF_ICONID_AS_HICON) {
            out += " (loaded icon)";
          } else if (p.IconID != 0 && p.IconID != 64072) {
            out += " (icon " + std::to_string(p.IconID) + ")";
          }
        }
        break;
      }
      default: out += " type " + std::to_string(type->Type); break;
    }
  }
  // The two extension pointers share a union, and this flag tells which one is valid. It must be
  // consulted before either pointer is used.
  const bool push = (item.Flags & OPTIF_EXT_IS_EXTPUSH) != 0;
  if (push ? item.pExtPush != nullptr : item.pExtChkBox != nullptr) {
    // The check state is kept in the item's own flags, not in the extension record; a push button
    // has none.
    out += push ? " extension push button " + ItemText(item.pExtPush->pTitle)
                : " extension check box " + ItemText(item.pExtChkBox->pTitle) +
                      ((item.Flags & OPTIF_ECB_CHECKED) ? " checked" : " unchecked");
    if (item.Flags & OPTIF_EXT_HIDE) out += " hidden";
    if (item.Flags & OPTIF_EXT_DISABLED) out += " disabled";
  }
  return out;
}

std::string WindowTreeText(HWND root) {
  // A handle that names no window leaves the stream untouched and gives an empty string.
  std::ostringstream out;
  PrintWindowTree(root, out);
  return out.str();
}

}  // namespace kphost
