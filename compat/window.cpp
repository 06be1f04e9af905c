/*
 * Implements the Win32 calls for window classes, windows, their text, extra bytes, properties and
 * dialog items on top of one shared table. A class is registered first, windows are then made from
 * it, and its count of live windows holds back unregistering until the last one is gone. Functions
 * look a handle up while holding the table's lock. Those that send messages or call a callback
 * release the lock first and, where they still need the window, look it up again, because the
 * called code may change or destroy it. The desktop handle has no record in the table, so
 * functions that accept it test for it separately.
 */
#include "compat/window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "compat/codepage.h"
#include "compat/handle_table.h"
#include "compat/resource.h"
#include "compat/window_manager.h"
#include "compat/window_state.h"

namespace {

using compat::window::Desktop;
using compat::window::Table;
using compat::window::Window;
using compat::window::WindowClass;
using compat::window::WindowTable;

// The desktop has no class record either, so GetClassNameW answers for it from this constant.
constexpr char16_t kDesktopClass[] = u"#32769";

// Copies what fits, ends it with a zero and returns the count without that zero. "Button" into a
// buffer of 4 gives "But" and returns 3. A null buffer or a size below 1 writes nothing and
// returns 0.
template <class Char>
int CopyText(const std::basic_string<Char>& text, Char* buffer, int size) {
  if (!buffer || size < 1) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n * sizeof(Char));
  buffer[n] = 0;
  return static_cast<int>(n);
}

// The class named by a name or an atom (MAKEINTATOM); the lock is held.
WindowClass* LookUpClass(WindowTable& table, LPCWSTR name) {
  // Must come before the atom test: a null pointer also passes IS_INTRESOURCE and would be
  // searched for as atom 0.
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    // The map is keyed by folded class name, so an atom can only be found by going through the
    // records.
    for (auto& [key, cls] : table.classes())
      if (cls.atom == atom) return &cls;
    return nullptr;
  }
  return table.FindClass(compat::UpcaseText(name));
}

// Maps a property name to its key in `props`. An atom becomes "#" and its decimal value, so
// MAKEINTATOM(49) and the string "#49" share one entry; other names are folded by UpcaseText, so
// set, get and remove agree on the key.
std::u16string PropKey(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return u"#" + compat::Utf8ToUtf16(std::to_string(reinterpret_cast<ULONG_PTR>(name)));
  return compat::UpcaseText(name);
}

// The common end of RegisterClassW and RegisterClassExW. It refuses an atom or an empty string as
// the class name, a missing procedure and negative extra sizes; the last matter because the sizes
// are later cast to size_t, where -1 would become a huge allocation. The duplicate check and the
// insertion happen under one lock, so two threads cannot both register the same name.
ATOM Register(const WNDCLASSEXW& wc) {
  if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !*wc.lpszClassName || !wc.lpfnWndProc ||
      wc.cbClsExtra < 0 || wc.cbWndExtra < 0)
    return SetLastError(ERROR_INVALID_PARAMETER), 0;
  WindowTable& table = Table();
  auto lock = table.Lock();
  const std::u16string key = compat::UpcaseText(wc.lpszClassName);
  if (table.FindClass(key)) return SetLastError(ERROR_CLASS_ALREADY_EXISTS), 0;
  WindowClass cls;
  cls.name = wc.lpszClassName;
  cls.atom = table.NewAtom();
  cls.style = wc.style;
  cls.proc = wc.lpfnWndProc;
  cls.windowExtra = wc.cbWndExtra;
  // The class's own extra bytes start as zeros; Get/SetClassLongPtrW reach them through
  // non-negative indexes.
  cls.extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
  cls.instance = wc.hInstance;
  cls.icon = wc.hIcon;
  cls.smallIcon = wc.hIconSm;
  cls.cursor = wc.hCursor;
  cls.background = wc.hbrBackground;
  // Only the pointer is kept, not the text, so the caller's menu name string has to outlive the
  // class.
  cls.menuName = wc.lpszMenuName;
  const ATOM atom = cls.atom;
  table.classes()[key] = std::move(cls);
  return atom;
}

// Removes a window whose WM_NCDESTROY was sent; the lock is held.
void RemoveLocked(WindowTable& table, HWND h) {
  Window* found = table.Find(h);
  if (!found) return;
  Window& w = *found;
  // The handle must leave the sibling list together with the record, since other functions
  // dereference table.Find() of a listed handle without a null test.
  if (std::vector<HWND>* siblings = table.SiblingsOf(w))
    siblings->erase(std::remove(siblings->begin(), siblings->end(), h), siblings->end());
  // Pairs with the increment in CreateWindowExW; UnregisterClassW refuses while the count is above
  // zero.
  if (WindowClass* cls = table.ClassOf(w)) --cls->windows;
  // Windows still owned by this one become unowned, so that no owner chain leads to a handle that
  // is gone.
  for (const auto& [other, o] : table.windows())
    if (o->owner == h) o->owner = nullptr;
  // Comes last because `w` refers to the record that is erased here.
  table.Erase(h);
}

// `h` and what is below it, children before parents.
void PostOrder(WindowTable& table, HWND h, std::vector<HWND>& out) {
  const Window* w = table.Find(h);
  if (!w) return;
  // For a window P with children A and B, where A has a child C, the order is C, A, B, P.
  for (HWND child : w->children) PostOrder(table, child, out);
  out.push_back(h);
}

// Reads `size` bytes at `index` of `bytes`; false when they are not all
// inside.
bool ReadExtra(const std::vector<BYTE>& bytes, int index, void* out, size_t size) {
  // The tests run in this order so that the subtraction cannot wrap: by then index is known to be
  // between 0 and the size. With 12 bytes and a size of 8, index 4 passes (12 - 4 = 8) and index 5
  // fails (7 < 8).
  if (index < 0 || static_cast<size_t>(index) > bytes.size() || bytes.size() - static_cast<size_t>(index) < size)
    return false;
  // memcpy rather than a typed read, because the index need not be aligned.
  std::memcpy(out, bytes.data() + index, size);
  return true;
}

// Swaps a value into the extra bytes. ReadExtra does the bounds check while fetching the old
// value, so on failure neither `bytes` nor `old` is changed.
bool WriteExtra(std::vector<BYTE>& bytes, int index, const void* in, size_t size, void* old) {
  if (!ReadExtra(bytes, index, old, size)) return false;
  std::memcpy(bytes.data() + index, in, size);
  return true;
}

// Sets GWL_STYLE or GWL_EXSTYLE through WM_STYLECHANGING/WM_STYLECHANGED.
LONG_PTR SetStyle(HWND window, int index, DWORD value) {
  // The old style is read in a locked block of its own, so that the lock is free while the window
  // procedure runs and calls back into these functions.
  DWORD old = 0;
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    Window* w = table.Find(window);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
    old = index == GWL_STYLE ? w->style : w->exStyle;
  }
  STYLESTRUCT change{old, value};
  // The procedure gets a pointer to `change` and may alter styleNew; whatever it leaves there is
  // what gets stored below.
  SendMessageW(window, WM_STYLECHANGING, static_cast<WPARAM>(static_cast<LONG_PTR>(index)),
               reinterpret_cast<LPARAM>(&change));
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    // Looked up again because the WM_STYLECHANGING handler may have destroyed the window; then
    // nothing is stored and the old style is still returned.
    Window* w = table.Find(window);
    if (!w) return static_cast<LONG_PTR>(old);
    (index == GWL_STYLE ? w->style : w->exStyle) = change.styleNew;
  }
  SendMessageW(window, WM_STYLECHANGED, static_cast<WPARAM>(static_cast<LONG_PTR>(index)),
               reinterpret_cast<LPARAM>(&change));
  return static_cast<LONG_PTR>(old);
}

// Accepts blanks, an optional minus when signed, digits and blanks again, and nothing else: "12a",
// "+5" and an empty text all fail. `out` is written only on success. A negative result is handed
// back as its 32-bit pattern, so " -12 " gives 0xFFFFFFF4.
bool ParseInt(const std::u16string& text, bool isSigned, UINT& out) {
  size_t i = 0;
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (i < text.size() && blank(text[i])) ++i;
  bool negative = false;
  if (isSigned && i < text.size() && text[i] == u'-') {
    negative = true;
    ++i;
  }
  const size_t digits = i;
  uint64_t value = 0;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
    value = value * 10 + static_cast<uint64_t>(text[i] - u'0');
    // Testing after each digit keeps value below 2^32, so the multiplication by 10 cannot overflow
    // 64 bits however long the text is.
    if (value > 0xFFFFFFFFull) return false;
    ++i;
  }
  // No digit was read, as with "" or a lone "-".
  if (i == digits) return false;
  while (i < text.size() && blank(text[i])) ++i;
  if (i != text.size()) return false;
  if (isSigned) {
    // The negative range reaches one further: "-2147483648" passes and gives 0x80000000, while
    // "2147483648" fails when signed but passes when unsigned.
    if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull) return false;
    const int64_t v = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    out = static_cast<UINT>(static_cast<int32_t>(v));
  } else {
    out = static_cast<UINT>(value);
  }
  return true;
}

}  // namespace

extern "C" {

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  if (!windowClass) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  const WNDCLASSW& c = *windowClass;
  // Filled by position in the field order of WNDCLASSEXW; the closing nullptr is the small icon,
  // which WNDCLASSW does not have.
  const WNDCLASSEXW ex{sizeof(WNDCLASSEXW), c.style,         c.lpfnWndProc,   c.cbClsExtra,
                       c.cbWndExtra,        c.hInstance,     c.hIcon,         c.hCursor,
                       c.hbrBackground,     c.lpszMenuName,  c.lpszClassName, nullptr};
  return Register(ex);
}

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
  if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXW)) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  return Register(*windowClass);
}

// The instance is ignored, as classes are kept by name alone. Refusing while windows exist also
// protects the class pointer that CreateWindowExW stores in each window.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  WindowClass* cls = LookUpClass(table, className);
  if (!cls) return SetLastError(ERROR_CANNOT_FIND_WND_CLASS), FALSE;
  if (cls->windows > 0) return SetLastError(ERROR_CLASS_HAS_WINDOWS), FALSE;
  // The key is rebuilt from the stored name, as Register built it, because className may be an
  // atom.
  table.classes().erase(compat::UpcaseText(cls->name));
  return TRUE;
}

// Fills the whole record, including cbSize, whatever it held before. The name and menu pointers
// are borrowed, not copied for the caller.
BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* out) {
  if (!out) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  WindowTable& table = Table();
  auto lock = table.Lock();
  const WindowClass* cls = LookUpClass(table, className);
  if (!cls) return SetLastError(ERROR_CANNOT_FIND_WND_CLASS), FALSE;
  *out = WNDCLASSEXW{sizeof(WNDCLASSEXW),
                     cls->style,
                     cls->proc,
                     static_cast<int>(cls->extra.size()),
                     cls->windowExtra,
                     cls->instance,
                     cls->icon,
                     cls->cursor,
                     cls->background,
                     cls->menuName,
                     cls->name.c_str(),  // valid while the class is registered
                     cls->smallIcon};
  return TRUE;
}

// Makes the record under the lock, then sends WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE, and
// WM_SHOWWINDOW if WS_VISIBLE was asked for. The window is already in the table when the first
// message arrives, so its procedure can use the handle at once. Returns null when the class or
// parent is unknown, when the procedure refuses creation, or when the window was destroyed by the
// time the messages are done.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // Keeps the caller's own value for CREATESTRUCTW, because a desktop parent is turned into null
  // for the table.
  const HWND given = parent;
  if (parent == Desktop()) parent = nullptr;
  const auto orZero = [](int v) { return v == CW_USEDEFAULT ? 0 : v; };
  HWND h = nullptr;
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    WindowClass* cls = LookUpClass(table, className);
    if (!cls) return SetLastError(ERROR_CANNOT_FIND_WND_CLASS), nullptr;
    // A child window needs a parent found in the table; other windows may go without one, and a
    // parent they do give becomes their owner below.
    if ((style & WS_CHILD) && !table.Find(parent)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    if (parent && !table.Find(parent)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    auto w = std::make_unique<Window>();
    w->handle = table.NewHandle();
    w->classKey = compat::UpcaseText(cls->name);
    w->windowClass = cls;
    // The procedure is copied into the window, so a later change to the class procedure does not
    // reach windows that already exist.
    w->proc = cls->proc;
    w->title = windowName ? windowName : u"";
    w->style = style;
    w->exStyle = exStyle;
    w->id = reinterpret_cast<LONG_PTR>(menu);
    w->instance = instance;
    w->thread = GetCurrentThreadId();
    const int left = orZero(x), top = orZero(y);
    // CW_USEDEFAULT counts as 0 and negative sizes are raised to 0: x = 10 with width = -5 gives
    // left = right = 10, so right never falls below left here.
    w->rect = RECT{left, top, left + std::max(orZero(width), 0), top + std::max(orZero(height), 0)};
    w->extra.assign(static_cast<size_t>(cls->windowExtra), 0);
    // Taken now because `w` is moved into the table before the handle is used for the messages.
    h = w->handle;
    if (style & WS_CHILD) {
      w->parent = parent;
      table.Find(parent)->children.push_back(h);
    } else {
      w->owner = parent ? table.RootOf(parent) : nullptr;  // an owner is always top-level
      table.topLevels().push_back(h);
    }
    ++cls->windows;
    table.Insert(std::move(w));
  }
  // Filled by position: the structure wants height before width and y before x. The coordinates
  // are the caller's raw ones, so the procedure can still see CW_USEDEFAULT.
  CREATESTRUCTW cs{param, instance, menu, given, height, width, y, x, static_cast<LONG>(style), windowName, className,
                   exStyle};
  // A zero from WM_NCCREATE skips WM_CREATE. In both failing cases DestroyWindow takes the window
  // out again, so the procedure still receives WM_DESTROY and WM_NCDESTROY.
  if (!SendMessageW(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      SendMessageW(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  RECT rect{};
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    const Window* w = table.Find(h);
    if (!w) return nullptr;  // the procedure destroyed it
    // Read back rather than computed from the arguments, because the procedure may have moved or
    // sized the window while handling the creation messages.
    rect = w->rect;
  }
  SendMessageW(h, WM_SIZE, SIZE_RESTORED,
               MAKELPARAM(static_cast<WORD>(rect.right - rect.left), static_cast<WORD>(rect.bottom - rect.top)));
  SendMessageW(h, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(rect.left), static_cast<WORD>(rect.top)));
  if (style & WS_VISIBLE) {
    SendMessageW(h, WM_SHOWWINDOW, TRUE, 0);
    InvalidateRect(h, nullptr, TRUE);
  }
  return IsWindow(h) ? h : nullptr;
}

// Works in stages: owned windows are destroyed first, then WM_DESTROY goes through the subtree
// from the top down, then WM_NCDESTROY from the bottom up, each window being removed after its
// own. The lock is released around each message, so every stage gathers the windows afresh.
BOOL DestroyWindow(HWND window) {
  if (window == Desktop()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  WindowTable& table = Table();
  HWND parent = nullptr;
  std::vector<HWND> owned;
  {
    auto lock = table.Lock();
    Window* w = table.Find(window);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    // Makes a nested call harmless, such as a procedure calling DestroyWindow on its own window in
    // WM_DESTROY: the outer call finishes the work.
    if (w->destroying) return TRUE;
    w->destroying = true;
    parent = w->parent;
    // The owned windows are collected first and destroyed after the lock is released, since
    // destroying them changes the list being walked.
    for (HWND top : table.topLevels())
      if (const Window* o = table.Find(top); o && o->owner == window) owned.push_back(top);
  }
  for (HWND o : owned) DestroyWindow(o);
  std::vector<HWND> doomed;
  {
    auto lock = table.Lock();
    table.Subtree(window, doomed);
    // Marks the children too, so a DestroyWindow on one of them from a handler returns at once and
    // leaves it to the loops below.
    for (HWND h : doomed) table.Find(h)->destroying = true;
  }
  compat::window::MoveFocusOutOf(window, parent);
  // WM_DESTROY parents first; windows a procedure made below meanwhile get
  // theirs too.
  for (;;) {
    // Each turn picks one window that has not had WM_DESTROY and marks it before sending, so none
    // gets the message twice. The loop ends when a fresh look at the subtree finds no unmarked
    // window.
    HWND next = nullptr;
    {
      auto lock = table.Lock();
      doomed.clear();
      table.Subtree(window, doomed);
      for (HWND h : doomed) {
        Window* w = table.Find(h);
        w->destroying = true;
        if (!w->destroySent) {
          w->destroySent = true;
          next = h;
          break;
        }
      }
    }
    if (!next) break;
    SendMessageW(next, WM_DESTROY, 0, 0);
  }
  for (;;) {
    HWND next = nullptr;
    {
      auto lock = table.Lock();
      // The first entry in post order is a window without children. `window` itself comes last,
      // and once it is removed the order is empty and the loop ends.
      std::vector<HWND> order;
      PostOrder(table, window, order);
      if (!order.empty()) next = order.front();
    }
    if (!next) break;
    SendMessageW(next, WM_NCDESTROY, 0, 0);
    {
      auto lock = table.Lock();
      // A window made below `next` during its WM_NCDESTROY goes first.
      if (const Window* w = table.Find(next); w && !w->children.empty()) continue;
      RemoveLocked(table, next);
    }
    compat::window::ForgetWindowMessages(next);
  }
  return TRUE;
}

// The answer holds only for the moment of the call: once the lock is released, another thread may
// destroy the window.
BOOL IsWindow(HWND window) {
  if (window == Desktop()) return TRUE;
  WindowTable& table = Table();
  auto lock = table.Lock();
  return table.Find(window) ? TRUE : FALSE;
}

// The thread is the one that called CreateWindowExW. On a bad handle processId is left unwritten.
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  DWORD thread = 0;
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    const Window* w = table.Find(window);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
    thread = w->thread;
  }
  if (processId) *processId = GetCurrentProcessId();
  return thread;
}

// Asks the window procedure through WM_GETTEXT instead of reading the stored title, so a control
// can supply its own text. The buffer is emptied first, so a call that fails later still leaves a
// valid empty string.
int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
  if (!buffer || size < 1) return 0;
  buffer[0] = 0;
  if (!IsWindow(window) || window == Desktop()) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window) { return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (!IsWindow(window) || window == Desktop()) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetClassNameW(HWND window, LPWSTR buffer, int size) {
  if (window == Desktop()) return CopyText(std::u16string(kDesktopClass), buffer, size);
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  const WindowClass* cls = table.ClassOf(*w);
  // If no class record is found, the folded key saved at creation stands in for the name. The copy
  // is made under the lock because the name is read in place.
  return CopyText(cls ? cls->name : w->classKey, buffer, size);
}

HWND GetParent(HWND window) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(window);
  if (!w) return window == Desktop() ? nullptr : (SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr);
  // A child window answers with its parent, any other with its owner; WS_CHILD is read from the
  // current style, which SetWindowLongPtrW can change.
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND GetAncestor(HWND window, UINT flags) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(window);
  if (!w) return window == Desktop() ? nullptr : (SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr);
  switch (flags) {
    // Unlike GetParent, this does not fall back to the owner.
    case GA_PARENT: return w->parent;
    case GA_ROOT: return table.RootOf(window);
    case GA_ROOTOWNER: {
      HWND root = table.RootOf(window);
      // Owners are top-level windows; the chain ends because an owner
      // exists before the windows it owns.
      while (const Window* r = table.Find(root)) {
        if (!r->owner) break;
        root = r->owner;
      }
      return root;
    }
    default: return nullptr;
  }
}

HWND GetWindow(HWND window, UINT relation) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(window);
  if (!w) return window == Desktop() ? nullptr : (SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr);
  switch (relation) {
    case GW_OWNER: return w->owner;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      // The four relations share the sibling list, to which CreateWindowExW appends new windows.
      // In the list A, B, C the next of B is C and the previous is A; going past either end gives
      // null.
      const std::vector<HWND>* siblings = table.SiblingsOf(*w);
      if (!siblings || siblings->empty()) return nullptr;
      if (relation == GW_HWNDFIRST) return siblings->front();
      if (relation == GW_HWNDLAST) return siblings->back();
      auto at = std::find(siblings->begin(), siblings->end(), window);
      if (at == siblings->end()) return nullptr;
      if (relation == GW_HWNDNEXT) return at + 1 == siblings->end() ? nullptr : *(at + 1);
      return at == siblings->begin() ? nullptr : *(at - 1);
    }
    default: return nullptr;
  }
}

BOOL IsChild(HWND parent, HWND window) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(window);
  // The search starts at the parent, so a window does not count as its own child.
  return w && w->parent && table.IsWithin(w->parent, parent) ? TRUE : FALSE;
}

HWND GetDesktopWindow() { return Desktop(); }

HWND GetDlgItem(HWND dialog, int id) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(dialog);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  // Searches direct children only, and with duplicate ids the first in the list wins. Ids are
  // compared as int, so only the low 32 bits of the stored value count.
  for (HWND child : w->children)
    if (static_cast<int>(table.Find(child)->id) == id) return child;
  return SetLastError(ERROR_CONTROL_ID_NOT_FOUND), nullptr;
}

int GetDlgCtrlID(HWND window) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  return static_cast<int>(w->id);
}

// Walks a snapshot of all descendants, taken under the lock, and calls back without it. Windows
// destroyed meanwhile are skipped and windows made meanwhile are not visited. The result is TRUE
// even when the callback stops the walk early.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lParam) {
  if (!callback) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::vector<HWND> walk;
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    if (!parent || parent == Desktop()) {
      for (HWND top : table.topLevels()) table.Subtree(top, walk);
    } else {
      const Window* w = table.Find(parent);
      if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
      for (HWND child : w->children) table.Subtree(child, walk);
    }
  }
  for (HWND h : walk) {
    if (!IsWindow(h)) continue;
    if (!callback(h, lParam)) break;
  }
  return TRUE;
}

// Searches one level only: the direct children of the parent, or the top-level windows for a null
// or desktop parent. Passing the last match as childAfter continues behind it; a childAfter that
// is not in that list is an error.
HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  const std::vector<HWND>* list = nullptr;
  if (!parent || parent == Desktop()) {
    list = &table.topLevels();
  } else {
    const Window* w = table.Find(parent);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    list = &w->children;
  }
  auto it = list->begin();
  if (childAfter) {
    it = std::find(list->begin(), list->end(), childAfter);
    if (it == list->end()) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    ++it;
  }
  const WindowClass* wanted = nullptr;
  if (className) {
    wanted = LookUpClass(table, className);
    if (!wanted) return nullptr;
  }
  // A null windowName matches any title, while an empty one matches only windows with an empty
  // title. The stored title is compared and no WM_GETTEXT is sent.
  const std::u16string title = windowName ? compat::UpcaseText(windowName) : std::u16string();
  for (; it != list->end(); ++it) {
    const Window* w = table.Find(*it);
    // Comparing class records rather than names makes a class given by atom and one given by name
    // work alike.
    if (wanted && table.ClassOf(*w) != wanted) continue;
    if (windowName && compat::UpcaseText(w->title) != title) continue;
    return *it;
  }
  return nullptr;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: {
      LONG_PTR value = 0;
      // Any index not named above is an offset into the window's extra bytes and needs room for a
      // full LONG_PTR: with 8 extra bytes only index 0 is valid.
      if (!ReadExtra(w->extra, index, &value, sizeof value)) return SetLastError(ERROR_INVALID_INDEX), 0;
      return value;
    }
  }
}

// Returns the previous value, so 0 can mean either a failure or an old value of zero. The styles
// are handed over before the lock is taken, because SetStyle locks for itself and sends messages.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE) return SetStyle(window, index, static_cast<DWORD>(value));
  if (index == GWLP_WNDPROC && value == 0) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  WindowTable& table = Table();
  auto lock = table.Lock();
  Window* w = table.Find(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT: {
      if (w->style & WS_CHILD) return SetLastError(ERROR_INVALID_PARAMETER), 0;
      const auto owner = reinterpret_cast<HWND>(value);
      if (owner && owner != Desktop() && !table.Find(owner)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
      old = reinterpret_cast<LONG_PTR>(w->owner);
      // The owner is raised to its top-level window, and null or the desktop means no owner. If B
      // is owned by A, making B the owner of A walks from B to A, meets the window itself and is
      // refused, which keeps the loop in GetAncestor finite.
      const HWND root = owner && owner != Desktop() ? table.RootOf(owner) : nullptr;
      // An owner chain never loops back to the window itself.
      for (HWND o = root; o; o = table.Find(o)->owner)
        if (o == window) return SetLastError(ERROR_INVALID_PARAMETER), 0;
      w->owner = root;
      return old;
    }
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    default:
      if (!WriteExtra(w->extra, index, &value, sizeof value, &old)) return SetLastError(ERROR_INVALID_INDEX), 0;
      return old;
  }
}

// The 32-bit form: the procedure, instance and parent are refused because a pointer does not fit
// in a LONG. The id and user data are cut to their low 32 bits.
LONG GetWindowLongW(HWND window, int index) {
  switch (index) {
    case GWLP_WNDPROC:
    case GWLP_HINSTANCE:
    case GWLP_HWNDPARENT:
      return IsWindow(window) ? (SetLastError(ERROR_INVALID_INDEX), 0) : (SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0);
    case GWL_STYLE:
    case GWL_EXSTYLE:
    case GWL_ID:
    case GWL_USERDATA:
      return static_cast<LONG>(GetWindowLongPtrW(window, index));
    default: {
      WindowTable& table = Table();
      auto lock = table.Lock();
      const Window* w = table.Find(window);
      if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
      LONG value = 0;
      // Reads 4 bytes where the LONG_PTR form reads 8, so with 8 extra bytes index 4 is valid here
      // but not there.
      if (!ReadExtra(w->extra, index, &value, sizeof value)) return SetLastError(ERROR_INVALID_INDEX), 0;
      return value;
    }
  }
}

LONG SetWindowLongW(HWND window, int index, LONG value) {
  switch (index) {
    case GWLP_WNDPROC:
    case GWLP_HINSTANCE:
    case GWLP_HWNDPARENT:
      return IsWindow(window) ? (SetLastError(ERROR_INVALID_INDEX), 0) : (SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0);
    case GWL_STYLE:
    case GWL_EXSTYLE:
      return static_cast<LONG>(SetWindowLongPtrW(window, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
    case GWL_ID:
    case GWL_USERDATA:
      // The value is sign-extended: storing -1 as user data makes GetWindowLongPtrW return -1 too,
      // not 0xFFFFFFFF.
      return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
    default: {
      WindowTable& table = Table();
      auto lock = table.Lock();
      Window* w = table.Find(window);
      if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
      LONG old = 0;
      if (!WriteExtra(w->extra, index, &value, sizeof value, &old)) return SetLastError(ERROR_INVALID_INDEX), 0;
      return old;
    }
  }
}

ULONG_PTR GetClassLongPtrW(HWND window, int index) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  const WindowClass* cls = table.ClassOf(*w);
  if (!cls) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  switch (index) {
    case GCL_STYLE: return cls->style;
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(cls->proc);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(cls->cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(cls->icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(cls->smallIcon);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(cls->background);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(cls->instance);
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(cls->menuName);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(cls->windowExtra);
    case GCL_CBCLSEXTRA: return cls->extra.size();
    case GCW_ATOM: return cls->atom;
    default: {
      ULONG_PTR value = 0;
      if (!ReadExtra(cls->extra, index, &value, sizeof value)) return SetLastError(ERROR_INVALID_INDEX), 0;
      return value;
    }
  }
}

// Changes the record shared by all windows of the class, not just the one given, and returns the
// previous value.
ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  WindowClass* cls = table.ClassOf(*w);
  if (!cls) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  // Exchanges any of the pointer-like fields; the cast takes its target type from the field
  // itself, so one lambda serves them all.
  const auto swap = [&](auto& field) {
    const auto old = reinterpret_cast<ULONG_PTR>(field);
    field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(value);
    return old;
  };
  switch (index) {
    case GCL_STYLE: {
      const ULONG_PTR old = cls->style;
      cls->style = static_cast<UINT>(value);
      return old;
    }
    case GCLP_WNDPROC:
      if (!value) return SetLastError(ERROR_INVALID_PARAMETER), 0;
      // Affects only windows created afterwards, since existing ones carry their own copy of the
      // procedure.
      return swap(cls->proc);
    case GCLP_HCURSOR: return swap(cls->cursor);
    case GCLP_HICON: return swap(cls->icon);
    case GCLP_HICONSM: return swap(cls->smallIcon);
    case GCLP_HBRBACKGROUND: return swap(cls->background);
    case GCLP_MENUNAME: return swap(cls->menuName);
    default: {
      ULONG_PTR old = 0;
      // Negative indexes without a case above, such as GCW_ATOM, can be read by GetClassLongPtrW
      // but end here as ERROR_INVALID_INDEX.
      if (index < 0 || !WriteExtra(cls->extra, index, &value, sizeof value, &old))
        return SetLastError(ERROR_INVALID_INDEX), 0;
      return old;
    }
  }
}

BOOL SetPropW(HWND window, LPCWSTR name, HANDLE data) {
  if (!name) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  WindowTable& table = Table();
  auto lock = table.Lock();
  Window* w = table.Find(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  // Setting a name again replaces its value. A stored null looks the same to GetPropW as a
  // property that is not there.
  w->props[PropKey(name)] = data;
  return TRUE;
}

HANDLE GetPropW(HWND window, LPCWSTR name) {
  if (!name) return nullptr;
  WindowTable& table = Table();
  auto lock = table.Lock();
  const Window* w = table.Find(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  auto it = w->props.find(PropKey(name));
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropW(HWND window, LPCWSTR name) {
  if (!name) return nullptr;
  WindowTable& table = Table();
  auto lock = table.Lock();
  Window* w = table.Find(window);
  if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  auto it = w->props.find(PropKey(name));
  if (it == w->props.end()) return nullptr;
  const HANDLE data = it->second;
  w->props.erase(it);
  return data;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  const HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
  // Emptied before the lookup, so the caller finds an empty string even when the dialog has no
  // such control.
  if (buffer && size > 0) buffer[0] = 0;
  const HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(GetWindowTextW(item, buffer, size)) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The same bits print differently: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when
  // not.
  const std::string digits = isSigned ? std::to_string(static_cast<int32_t>(value)) : std::to_string(value);
  const std::u16string text(digits.begin(), digits.end());
  return SetDlgItemTextW(dialog, id, text.c_str());
}

// Returns 0 for a missing control or unreadable text as well as for a real 0; only `translated`
// tells them apart.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  const HWND item = GetDlgItem(dialog, id);
  if (!item) return 0;
  const int length = GetWindowTextLengthW(item);
  // One more than the length, for the terminating zero, and a negative answer from the procedure
  // counts as 0. For "42" the buffer holds 3 characters, and the resize then cuts it to the 2 that
  // were copied, so ParseInt does not meet the zero.
  std::u16string text(static_cast<size_t>(std::max(length, 0)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
  UINT value = 0;
  if (!ParseInt(text, isSigned != FALSE, value)) return 0;
  if (translated) *translated = TRUE;
  return value;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND item = GetDlgItem(dialog, id);
  // The 0 for a missing control cannot be told from a 0 answered by the control, except through
  // the last error GetDlgItem sets.
  return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

}  // extern "C"
