#include "compat/window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "compat/codepage.h"

namespace {

struct WindowClass {
  std::u16string name;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  int windows = 0;
};

struct Window {
  HWND handle = nullptr;
  std::u16string className;  // upper-cased key
  WNDPROC proc = nullptr;
  std::u16string title;
  DWORD style = 0;
  HWND parent = nullptr;  // WS_CHILD
  HWND owner = nullptr;   // top-level
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
};

class WindowManager {
 public:
  ATOM Register(const WNDCLASSW& wc) {
    std::lock_guard<std::mutex> g(mutex_);
    const std::u16string key = compat::UpcaseText(wc.lpszClassName);
    if (classes_.count(key)) return SetLastError(ERROR_CLASS_ALREADY_EXISTS), 0;
    classes_[key] = WindowClass{wc.lpszClassName, wc.lpfnWndProc, wc.hInstance, 0};
    return static_cast<ATOM>(0xC000 + (nextAtom_++ & 0x3FFF));
  }

  BOOL Unregister(LPCWSTR name) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = classes_.find(compat::UpcaseText(name));
    if (it == classes_.end()) return SetLastError(ERROR_CANNOT_FIND_WND_CLASS), FALSE;
    if (it->second.windows > 0) return SetLastError(ERROR_CLASS_HAS_WINDOWS), FALSE;
    classes_.erase(it);
    return TRUE;
  }

  HWND Create(LPCWSTR className, LPCWSTR title, DWORD style, HWND parent, HINSTANCE instance) {
    std::lock_guard<std::mutex> g(mutex_);
    auto cls = classes_.find(compat::UpcaseText(className));
    if (cls == classes_.end()) return SetLastError(ERROR_CANNOT_FIND_WND_CLASS), nullptr;
    if ((style & WS_CHILD) && !Find(parent)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    if (parent && !Find(parent)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    auto w = std::make_unique<Window>();
    w->handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000 + 2 * nextWindow_++));
    w->className = cls->first;
    w->proc = cls->second.proc;
    w->title = title ? title : u"";
    w->style = style;
    if (style & WS_CHILD) {
      w->parent = parent;
    } else {
      w->owner = parent ? RootOf(parent) : nullptr;  // an owner is always top-level
    }
    w->instance = instance;
    ++cls->second.windows;
    const HWND h = w->handle;
    windows_[h] = std::move(w);
    return h;
  }

  // The windows to destroy for `h`, children before their parent.
  std::vector<HWND> Subtree(HWND h) {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<HWND> out;
    Collect(h, out);
    return out;
  }

  void Remove(HWND h) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = windows_.find(h);
    if (it == windows_.end()) return;
    if (auto cls = classes_.find(it->second->className); cls != classes_.end()) --cls->second.windows;
    for (auto& [other, w] : windows_)
      if (w->owner == h) w->owner = nullptr;
    windows_.erase(it);
  }

  // A copy of the window's state; false when `h` names no window.
  bool Get(HWND h, Window& out) {
    std::lock_guard<std::mutex> g(mutex_);
    const Window* w = Find(h);
    if (!w) return false;
    out = *w;
    return true;
  }

  // The class name as registered (its key is upper-cased).
  std::u16string ClassName(const std::u16string& key) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = classes_.find(key);
    return it == classes_.end() ? key : it->second.name;
  }

  template <class F>
  bool Update(HWND h, F f) {
    std::lock_guard<std::mutex> g(mutex_);
    Window* w = Find(h);
    if (!w) return false;
    f(*w);
    return true;
  }

  HWND Ancestor(HWND h, UINT flags) {
    std::lock_guard<std::mutex> g(mutex_);
    const Window* w = Find(h);
    if (!w) return nullptr;
    switch (flags) {
      case GA_PARENT: return w->parent;
      case GA_ROOT: return RootOf(h);
      case GA_ROOTOWNER: {
        HWND root = RootOf(h);
        // Owners are top-level windows; the chain ends because an owner
        // exists before the windows it owns.
        while (const Window* r = Find(root)) {
          if (!r->owner) break;
          root = r->owner;
        }
        return root;
      }
      default: return nullptr;
    }
  }

 private:
  Window* Find(HWND h) {
    auto it = windows_.find(h);
    return it == windows_.end() ? nullptr : it->second.get();
  }

  HWND RootOf(HWND h) {
    const Window* w = Find(h);
    while (w && w->parent) {
      h = w->parent;
      w = Find(h);
    }
    return h;
  }

  void Collect(HWND h, std::vector<HWND>& out) {
    if (!Find(h)) return;
    for (const auto& [child, w] : windows_)
      if (w->parent == h) Collect(child, out);
    out.push_back(h);
  }

  std::mutex mutex_;
  std::map<std::u16string, WindowClass> classes_;
  std::map<HWND, std::unique_ptr<Window>> windows_;
  uintptr_t nextWindow_ = 1;
  unsigned nextAtom_ = 0;
};

WindowManager& Manager() {
  static WindowManager* manager = new WindowManager;  // windows may outlive static destructors
  return *manager;
}

template <class Char>
int CopyText(const std::basic_string<Char>& text, Char* buffer, int size) {
  if (!buffer || size < 1) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n * sizeof(Char));
  buffer[n] = 0;
  return static_cast<int>(n);
}

}  // namespace

extern "C" {

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || !*windowClass->lpszClassName || !windowClass->lpfnWndProc)
    return SetLastError(ERROR_INVALID_PARAMETER), 0;
  return Manager().Register(*windowClass);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  if (!className) return SetLastError(ERROR_CANNOT_FIND_WND_CLASS), FALSE;
  return Manager().Unregister(className);
}

HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR windowName, DWORD style, int, int, int, int, HWND parent,
                     HMENU, HINSTANCE instance, LPVOID) {
  if (!className) return SetLastError(ERROR_CANNOT_FIND_WND_CLASS), nullptr;
  const HWND h = Manager().Create(className, windowName, style, parent, instance);
  if (!h) return nullptr;
  if (!SendMessageW(h, WM_NCCREATE, 0, 0) || SendMessageW(h, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  return h;
}

BOOL DestroyWindow(HWND window) {
  const std::vector<HWND> doomed = Manager().Subtree(window);
  if (doomed.empty()) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  for (HWND h : doomed) {
    SendMessageW(h, WM_DESTROY, 0, 0);
    SendMessageW(h, WM_NCDESTROY, 0, 0);
    Manager().Remove(h);
  }
  return TRUE;
}

BOOL IsWindow(HWND window) {
  Window w;
  return Manager().Get(window, w) ? TRUE : FALSE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window w;
  if (!Manager().Get(window, w)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  return w.proc(window, message, wParam, lParam);
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<LPCWSTR>(lParam);
      return Manager().Update(window, [&](Window& w) { w.title = text ? text : u""; }) ? TRUE : FALSE;
    }
    case WM_GETTEXT: {
      Window w;
      if (!Manager().Get(window, w)) return 0;
      return CopyText(w.title, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
    }
    case WM_GETTEXTLENGTH: {
      Window w;
      return Manager().Get(window, w) ? static_cast<LRESULT>(w.title.size()) : 0;
    }
    default: return 0;
  }
}

int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
  if (!buffer || size < 1) return 0;
  buffer[0] = 0;
  if (!IsWindow(window)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window) { return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (!IsWindow(window)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetClassNameW(HWND window, LPWSTR buffer, int size) {
  Window w;
  if (!Manager().Get(window, w)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  return CopyText(Manager().ClassName(w.className), buffer, size);
}

HWND GetParent(HWND window) {
  Window w;
  if (!Manager().Get(window, w)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  return (w.style & WS_CHILD) ? w.parent : w.owner;
}

HWND GetAncestor(HWND window, UINT flags) {
  if (!IsWindow(window)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  return Manager().Ancestor(window, flags);
}

HWND GetWindow(HWND window, UINT relation) {
  Window w;
  if (!Manager().Get(window, w)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  return relation == GW_OWNER ? w.owner : nullptr;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  Window w;
  if (!Manager().Get(window, w)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w.proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w.instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w.owner);
    case GWL_STYLE: return static_cast<LONG_PTR>(w.style);
    case GWLP_USERDATA: return w.userData;
    default: return SetLastError(ERROR_INVALID_PARAMETER), 0;
  }
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  if (index != GWLP_WNDPROC && index != GWLP_USERDATA) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  if (index == GWLP_WNDPROC && value == 0) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  LONG_PTR old = 0;
  const bool found = Manager().Update(window, [&](Window& w) {
    if (index == GWLP_WNDPROC) {
      old = reinterpret_cast<LONG_PTR>(w.proc);
      w.proc = reinterpret_cast<WNDPROC>(value);
    } else {
      old = w.userData;
      w.userData = value;
    }
  });
  if (!found) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  return old;
}
}
