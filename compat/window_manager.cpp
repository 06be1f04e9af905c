/*
 * Keeps the bookkeeping behind the window functions: lookup by handle, walks through the window
 * tree, and the clean-up when a window is hidden or goes away. The table owns each window once,
 * and a slot array and a sorted list of invalid handles mirror that ownership, so Insert, Erase
 * and SetInvalid must keep all three in step. The table's methods expect the caller to hold the
 * lock, while ForgetWindowMessages and MoveFocusOutOf take it themselves.
 */
#include "compat/window_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "compat/handle_table.h"

namespace compat::window {

// The slot keeps a raw pointer, which stays good after the move because the Window object itself
// does not change address.
void WindowTable::Insert(std::unique_ptr<Window> w) {
  const HWND h = w->handle;
  const size_t slot = SlotOf(h);
  if (slot >= slots_.size()) slots_.resize(slot + 1, nullptr);
  slots_[slot] = w.get();
  if (w->invalid) invalid_.insert(std::lower_bound(invalid_.begin(), invalid_.end(), h, std::less<>()), h);
  windows_[h] = std::move(w);
}

// Only the table's own indexes are cleared; the parent's child list and the top-level list are not
// touched here.
void WindowTable::Erase(HWND h) {
  const size_t slot = SlotOf(h);
  if (slot < slots_.size()) slots_[slot] = nullptr;
  invalid_.erase(std::remove(invalid_.begin(), invalid_.end(), h), invalid_.end());
  windows_.erase(h);
}

void WindowTable::SetInvalid(Window& w, bool invalid) {
  // Returning early on no change keeps the list free of duplicates, and ensures that the handle is
  // present when it is to be erased.
  if (w.invalid == invalid) return;
  w.invalid = invalid;
  const auto at = std::lower_bound(invalid_.begin(), invalid_.end(), w.handle, std::less<>());
  if (invalid) {
    invalid_.insert(at, w.handle);
  } else {
    invalid_.erase(at);
  }
}

WindowClass* WindowTable::FindClass(const std::u16string& key) {
  auto it = classes_.find(key);
  return it == classes_.end() ? nullptr : &it->second;
}

// An unknown handle comes back unchanged, so the result alone does not prove that the window
// exists.
HWND WindowTable::RootOf(HWND h) {
  const Window* w = Find(h);
  while (w && w->parent) {
    h = w->parent;
    w = Find(h);
  }
  return h;
}

bool WindowTable::IsWithin(HWND h, HWND ancestor) {
  for (const Window* w = Find(h); w; w = Find(w->parent)) {
    if (w->handle == ancestor) return true;
    if (!w->parent) break;
  }
  return false;
}

void WindowTable::Subtree(HWND h, std::vector<HWND>& out) {
  const Window* w = Find(h);
  if (!w) return;
  out.push_back(h);
  for (HWND child : w->children) Subtree(child, out);
}

std::vector<HWND>* WindowTable::SiblingsOf(const Window& w) {
  if (!w.parent) return &topLevels_;
  Window* parent = Find(w.parent);
  return parent ? &parent->children : nullptr;
}

WindowTable& Table() {
  static WindowTable* table = new WindowTable;  // windows may outlive static destructors
  return *table;
}

// Window handles are even; this one is odd, so no window ever has it.
HWND Desktop() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10001)); }

void ForgetWindowMessages(HWND h) {
  WindowTable& table = Table();
  auto lock = table.Lock();
  for (auto& [thread, queue] : table.queues()) {
    auto& posted = queue.posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(), [h](const MSG& m) { return m.hwnd == h; }),
                 posted.end());
    if (queue.focus == h) queue.focus = nullptr;
    if (queue.active == h) queue.active = nullptr;
  }
  auto& timers = table.timers();
  timers.erase(std::remove_if(timers.begin(), timers.end(), [h](const Timer& t) { return t.window == h; }),
               timers.end());
}

void MoveFocusOutOf(HWND h, HWND to) {
  HWND old = nullptr;
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    ThreadQueue& queue = table.Queue(GetCurrentThreadId());
    // Nothing is sent when the focus lies elsewhere, so callers need not check first.
    if (!queue.focus || !table.IsWithin(queue.focus, h)) return;
    // A target that is gone, or lies inside the subtree being left, cannot take the focus, so it
    // goes to no window.
    if (to && (!table.Find(to) || table.IsWithin(to, h))) to = nullptr;
    old = queue.focus;
    queue.focus = to;
  }
  // The messages go out after the lock is released and the focus already changed, so a handler
  // that asks sees the new state.
  SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
  if (to) SendMessageW(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

std::string DescribeMessage(const MSG& msg) {
  char text[96];
  // For example, 0x0401 reads WM_USER+1, while 0xC000 and above falls through to the plain form.
  if (msg.message >= WM_APP && msg.message <= 0xBFFF) {
    std::snprintf(text, sizeof text, "WM_APP+%u (0x%04X)", msg.message - WM_APP, msg.message);
  } else if (msg.message >= WM_USER && msg.message < WM_APP) {
    std::snprintf(text, sizeof text, "WM_USER+%u (0x%04X)", msg.message - WM_USER, msg.message);
  } else {
    std::snprintf(text, sizeof text, "message 0x%04X", msg.message);
  }
  std::string out = text;
  if (msg.hwnd) {
    std::snprintf(text, sizeof text, " to window 0x%llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(msg.hwnd)));
  } else {
    std::snprintf(text, sizeof text, " to no window");
  }
  return out + text;
}

}  // namespace compat::window
