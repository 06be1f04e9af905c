// The headless window manager's own state, shared by the files that
// implement the window functions (window*.cpp); not for callers outside
// this library, which use the functions of compat/window*.h.
//
// One table holds every window, class, thread queue and timer of the
// process under one mutex. Code takes the mutex only to read or change the
// table and never while it calls a window procedure: it copies what it
// needs (the procedure, a list of windows) and lets go first.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "compat/light_mutex.h"
#include "compat/window.h"
#include "compat/window_timer.h"

namespace compat::window {

struct WindowClass {
  std::u16string name;  // as registered
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int windowExtra = 0;      // cbWndExtra
  std::vector<BYTE> extra;  // cbClsExtra bytes
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCWSTR menuName = nullptr;
  int windows = 0;
};

struct Window {
  HWND handle = nullptr;
  std::u16string classKey;  // upper-cased class name
  // Its class, which stays registered while it has windows.
  WindowClass* windowClass = nullptr;
  WNDPROC proc = nullptr;
  std::u16string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;  // GWLP_ID: a child's id, a top-level window's menu
  HWND parent = nullptr;  // WS_CHILD
  HWND owner = nullptr;   // top-level windows; always a top-level window
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  DWORD thread = 0;  // the thread that made it: its queue gets the posts
  // Left, top, right, bottom: in the parent's client coordinates for a
  // child, in screen coordinates for a top-level window. There are no
  // frames: the client area is the whole window.
  RECT rect{};
  std::vector<BYTE> extra;  // cbWndExtra bytes
  // Upper-cased property names ("#n" for an atom) and their data.
  std::map<std::u16string, HANDLE> props;
  std::vector<HWND> children;  // top first: the creation order, then SetWindowPos
  // The update region, kept as one rectangle in client coordinates;
  // `invalid` changes only through WindowTable::SetInvalid.
  bool invalid = false;
  bool erase = false;
  RECT update{};
  bool destroying = false;
  bool destroySent = false;  // WM_DESTROY
};

struct Timer {
  HWND window = nullptr;  // null: a thread timer
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  DWORD thread = 0;
  uint64_t due = 0;  // tick count (ms) of the System's clock
};

struct ThreadQueue {
  std::deque<MSG> posted;
  bool quit = false;
  int quitCode = 0;
  HWND focus = nullptr;
  HWND active = nullptr;
};

class WindowTable {
 public:
  std::unique_lock<LightMutex> Lock() { return std::unique_lock<LightMutex>(mutex_); }

  // The following are called with the lock held.
  Window* Find(HWND h) {
    const size_t slot = SlotOf(h);
    return slot < slots_.size() ? slots_[slot] : nullptr;
  }
  WindowClass* FindClass(const std::u16string& key);
  WindowClass* ClassOf(const Window& w) { return w.windowClass; }
  // The top-level window above `h` (itself when it is one).
  HWND RootOf(HWND h);
  // Whether `h` is `ancestor` or below it.
  bool IsWithin(HWND h, HWND ancestor);
  // `h` and every window below it, parents before children, each parent's
  // children in order.
  void Subtree(HWND h, std::vector<HWND>& out);
  // The siblings `h` is among: its parent's children, or the top-level
  // windows.
  std::vector<HWND>* SiblingsOf(const Window& w);
  ThreadQueue& Queue(DWORD thread) { return queues_[thread]; }

  // Classes, windows and their order.
  std::map<std::u16string, WindowClass>& classes() { return classes_; }
  const std::map<HWND, std::unique_ptr<Window>>& windows() const { return windows_; }
  // Takes in a window made with a handle of NewHandle, and lets one go.
  void Insert(std::unique_ptr<Window> w);
  void Erase(HWND h);
  // Marks the window's update region as (not) empty.
  void SetInvalid(Window& w, bool invalid);
  // The windows whose update region is not empty, by handle: parents
  // before children.
  const std::vector<HWND>& invalidWindows() const { return invalid_; }
  std::vector<HWND>& topLevels() { return topLevels_; }
  std::vector<Timer>& timers() { return timers_; }
  std::map<DWORD, ThreadQueue>& queues() { return queues_; }
  HWND NewHandle() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000 + 2 * nextWindow_++)); }
  ATOM NewAtom() { return static_cast<ATOM>(0xC000 + (nextAtom_++ & 0x3FFF)); }
  // Woken when a message is posted or a quit asked for.
  std::condition_variable_any& posted() { return posted_; }

 private:
  // Handles of windows are 0x10000 + 2 * n for n = 1, 2, ... (NewHandle):
  // n - 1 is the window's slot; SIZE_MAX for any other value.
  static size_t SlotOf(HWND h) {
    const auto value = reinterpret_cast<uintptr_t>(h);
    if (value < 0x10002 || (value & 1)) return SIZE_MAX;
    return static_cast<size_t>((value - 0x10002) / 2);
  }

  LightMutex mutex_;
  std::map<std::u16string, WindowClass> classes_;
  std::map<HWND, std::unique_ptr<Window>> windows_;
  // windows_ by the number in a window's handle, for Find; null once the
  // window is gone (a pointer for each window the process ever made).
  std::vector<Window*> slots_;
  std::vector<HWND> invalid_;  // sorted; a few at a time
  std::vector<HWND> topLevels_;  // creation order
  std::vector<Timer> timers_;
  std::map<DWORD, ThreadQueue> queues_;
  std::condition_variable_any posted_;
  uintptr_t nextWindow_ = 1;
  unsigned nextAtom_ = 0;
};

// The process's table; it lives until the process ends (windows may outlive
// static destructors).
WindowTable& Table();

// The desktop window: a handle of its own that is no entry of the table.
HWND Desktop();

// Sends WM_KILLFOCUS and WM_SETFOCUS when the calling thread's focus lies in
// the subtree of `h` that is going away (hidden, disabled or destroyed):
// the focus moves to `to` (may be null).
void MoveFocusOutOf(HWND h, HWND to);
// Drops what the queues and timers hold for a window that is gone.
void ForgetWindowMessages(HWND h);
// Makes the whole client area of `h` invalid where it is visible, and with
// `descendants` that of every window below it.
void InvalidateShown(HWND h, bool descendants);

// The text of a message for a failure record: "WM_APP+1 (0x8001) to window
// 0x10002".
std::string DescribeMessage(const MSG& msg);

}  // namespace compat::window
