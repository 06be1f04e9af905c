/*
 * Moves messages between callers, thread queues and window procedures, and supplies the default
 * procedure and the timers. A message is either sent, which calls the procedure at once, or posted
 * to a queue. PeekMessageW, GetMessageW and PumpMessages all draw from NextMessage, which also
 * makes up quit, paint and timer messages from state in the shared window table. DispatchMessageW
 * then hands the result to a procedure. Procedures are looked up under the table's lock but called
 * after it is released, because they call back into these functions.
 */
#include "compat/window_message.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "compat/handle_table.h"
#include "compat/icon.h"
#include "compat/system_metrics.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "compat/timeapi.h"
#include "compat/window.h"
#include "compat/window_geometry.h"
#include "compat/window_manager.h"
#include "compat/window_state.h"
#include "compat/window_timer.h"

namespace {

using compat::testing::MessageKind;
using compat::window::Table;
using compat::window::ThreadQueue;
using compat::window::Timer;
using compat::window::Window;
using compat::window::WindowTable;

// As a filter this value selects only messages that belong to no window; a null filter lets
// everything through.
const HWND kNoWindowFilter = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

void Trace(HWND window, UINT message, WPARAM wParam, LPARAM lParam, MessageKind kind) {
  compat::testing::UiScript& script = compat::System::Current().uiScript();
  if (script.tracing()) script.Record({window, message, wParam, lParam, kind});
}

uint64_t Now() { return compat::System::Current().clock().TickMs(); }

// Two zeros mean no filter; otherwise both ends are included.
bool InRange(UINT message, UINT filterMin, UINT filterMax) {
  return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

// Whether a message of `window` passes the window filter; the lock is held.
bool PassesWindow(WindowTable& table, HWND window, HWND filter) {
  if (!filter) return true;
  if (filter == kNoWindowFilter) return window == nullptr;
  return window && table.IsWithin(window, filter);
}

// A window shows only if it and each ancestor up to the top level have WS_VISIBLE. An unknown
// handle counts as not visible.
bool VisibleLocked(WindowTable& table, HWND h) {
  for (const Window* w = table.Find(h); w; w = table.Find(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->parent) return true;
  }
  return false;
}

// A timer that fired during one pump: it does not fire again in it.
using FiredTimers = std::vector<std::pair<HWND, UINT_PTR>>;

// The next message of `thread`'s queue that passes the filter (see
// PeekMessageW); the lock is held. With `remove` a posted message leaves the
// queue, WM_QUIT is cleared and a timer starts its next period. `fired`,
// when given, holds timers that are skipped, and takes those removed.
bool NextMessage(WindowTable& table, DWORD thread, HWND filter, UINT filterMin, UINT filterMax, bool remove,
                 MSG& out, uint64_t now, FiredTimers* fired) {
  // The order of the blocks is the priority: posted messages, then quit, then paint, then timers.
  // A timer is therefore reached only when nothing before it matches.
  ThreadQueue& queue = table.Queue(thread);
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!InRange(it->message, filterMin, filterMax) || !PassesWindow(table, it->hwnd, filter)) continue;
    out = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  // Quit ignores both filters, but waits until no posted message passes them.
  if (queue.quit) {
    out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<LONG_PTR>(queue.quitCode)), 0,
              static_cast<DWORD>(now), {0, 0}};
    if (remove) queue.quit = false;
    return true;
  }
  if (InRange(WM_PAINT, filterMin, filterMax)) {
    // Handles follow creation: parents first.
    for (HWND h : table.invalidWindows()) {
      const Window* w = table.Find(h);
      // The lookup needs no null check because Erase also takes a window out of the invalid list.
      // Removing has no effect on paint: the message comes back for as long as the window stays in
      // that list.
      if (w->thread != thread || !PassesWindow(table, h, filter) || !VisibleLocked(table, h)) continue;
      out = MSG{h, WM_PAINT, 0, 0, static_cast<DWORD>(now), {0, 0}};
      return true;
    }
  }
  if (InRange(WM_TIMER, filterMin, filterMax)) {
    Timer* due = nullptr;
    for (Timer& t : table.timers()) {
      if (t.thread != thread || t.due > now) continue;
      // A timer without a window passes only a null filter or the one for messages without a
      // window.
      if (t.window ? !PassesWindow(table, t.window, filter) : (filter && filter != kNoWindowFilter)) continue;
      if (fired && std::find(fired->begin(), fired->end(), std::make_pair(t.window, t.id)) != fired->end()) continue;
      // The most overdue timer wins, and on a tie the one earlier in the list.
      if (!due || t.due < due->due) due = &t;
    }
    if (due) {
      // The procedure travels in lParam, where DispatchMessageW looks for it.
      out = MSG{due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), static_cast<DWORD>(now), {0, 0}};
      if (remove) {
        // The next period counts from now, not from the old due time, so missed periods are not
        // made up. With a period of 50, due at 100 and taken at 230, it is next due at 280.
        due->due = now + due->elapse;
        if (fired) fired->emplace_back(due->window, due->id);
      }
      return true;
    }
  }
  return false;
}

// The earliest due time of the thread's timers that pass the filter, 0
// when there is none.
uint64_t NextTimerDue(WindowTable& table, DWORD thread, HWND filter) {
  uint64_t next = 0;
  for (const Timer& t : table.timers()) {
    if (t.thread != thread) continue;
    if (t.window ? !PassesWindow(table, t.window, filter) : (filter && filter != kNoWindowFilter)) continue;
    if (!next || t.due < next) next = t.due;
  }
  return next;
}

// A window's own thread overrides the thread passed in, so the message reaches the queue of the
// thread that made the window. Without a window the given thread is used.
BOOL Post(DWORD thread, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto now = static_cast<DWORD>(Now());
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    if (window) {
      const Window* w = table.Find(window);
      if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
      thread = w->thread;
    }
    table.Queue(thread).posted.push_back(MSG{window, message, wParam, lParam, now, {0, 0}});
  }
  // All waiters share one condition variable, so all are woken and each checks its own queue
  // again.
  Table().posted().notify_all();
  Trace(window, message, wParam, lParam, MessageKind::Posted);
  return TRUE;
}

template <class Char>
int CopyText(const std::basic_string<Char>& text, Char* buffer, int size) {
  // The size counts the terminator: "hello" into a buffer of 4 copies 3 characters and returns 3.
  if (!buffer || size < 1) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n * sizeof(Char));
  buffer[n] = 0;
  return static_cast<int>(n);
}

}  // namespace

namespace compat::testing {

// Dispatches until the calling thread's queue has nothing to give, a quit comes up or the bound is
// reached, and never waits for a timer. A bound of zero means the script's own. The list of fired
// timers lets each timer fire at most once per call, so a short periodic timer cannot keep the
// loop alive.
size_t PumpMessages(size_t bound) {
  if (bound == 0) bound = System::Current().uiScript().pumpBound();
  const DWORD thread = GetCurrentThreadId();
  FiredTimers fired;
  size_t dispatched = 0;
  for (;;) {
    MSG msg{};
    {
      WindowTable& table = Table();
      auto lock = table.Lock();
      const uint64_t now = Now();
      // This first look removes nothing, so a pending quit stays for the caller's own loop, and a
      // message beyond the bound stays available too.
      if (!NextMessage(table, thread, nullptr, 0, 0, false, msg, now, &fired) || msg.message == WM_QUIT) break;
      if (dispatched >= bound) {
        // The lock is given up before the failure is recorded; its destructor then has nothing
        // left to release.
        lock.unlock();
        System::Current().uiScript().AddFailure("PumpMessages: stopped after " + std::to_string(bound) +
                                                " messages with more to come; the next is " +
                                                window::DescribeMessage(msg));
        break;
      }
      // Under the same lock and with the same time this picks the message just seen, now taking it
      // and noting a fired timer.
      NextMessage(table, thread, nullptr, 0, 0, true, msg, now, &fired);
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    ++dispatched;
  }
  return dispatched;
}

size_t LiveWindows() {
  WindowTable& table = Table();
  auto lock = table.Lock();
  return table.windows().size();
}

}  // namespace compat::testing

extern "C" {

// The procedure runs directly on the calling thread, whichever thread made the window, and its
// result is returned as is. An unknown window gives 0 and sets the last error.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    const Window* w = table.Find(window);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
    proc = w->proc;
  }
  Trace(window, message, wParam, lParam, MessageKind::Sent);
  return proc(window, message, wParam, lParam);
}

LRESULT CallWindowProcW(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return previous ? previous(window, message, wParam, lParam) : 0;
}

// Several defaults send further messages, so a procedure that swallows a message also loses what
// follows from it. Each case that needs the table locks it for the lookup only and releases it
// before sending.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<LPCWSTR>(lParam);
      WindowTable& table = Table();
      auto lock = table.Lock();
      Window* w = table.Find(window);
      if (!w) return FALSE;
      // Null text clears the title.
      w->title = text ? text : u"";
      return TRUE;
    }
    case WM_GETTEXT: {
      std::u16string title;
      {
        WindowTable& table = Table();
        auto lock = table.Lock();
        const Window* w = table.Find(window);
        if (!w) return 0;
        title = w->title;
      }
      // The title was copied, so the caller's buffer is written without the lock. Capping the
      // count keeps the conversion to int from turning negative.
      return CopyText(title, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
    }
    case WM_GETTEXTLENGTH: {
      WindowTable& table = Table();
      auto lock = table.Lock();
      const Window* w = table.Find(window);
      return w ? static_cast<LRESULT>(w->title.size()) : 0;
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SYSCOMMAND:
      // The low four bits are not part of the command, so 0xF063 still matches SC_CLOSE, 0xF060.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageW(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // A procedure that ignores WM_PAINT still needs this pair: BeginPaint validates the update
      // region, and without that NextMessage would offer the same paint again.
      if (BeginPaint(window, &paint)) EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND: return GetClassLongPtrW(window, GCLP_HBRBACKGROUND) ? 1 : 0;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!pos) return 0;
      // The flags say what did not change, so each message is sent only for a real move or resize.
      // The coordinates are cut to 16 bits: -3 travels as 0xFFFD and reads back as -3 through
      // GET_X_LPARAM.
      if (!(pos->flags & SWP_NOCLIENTMOVE))
        SendMessageW(window, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(pos->x), static_cast<WORD>(pos->y)));
      if (!(pos->flags & SWP_NOCLIENTSIZE))
        SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(pos->cx), static_cast<WORD>(pos->cy)));
      return 0;
    }
    case WM_SETCURSOR: {
      HWND parent = nullptr;
      {
        WindowTable& table = Table();
        auto lock = table.Lock();
        const Window* w = table.Find(window);
        if (!w) return FALSE;
        parent = w->parent;
      }
      // The parent is asked first, and if it also uses this default it asks its own parent, so the
      // outermost window decides first. TRUE from above stops the child from setting its class
      // cursor.
      if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      // The low word is the hit-test code; outside the client area the class cursor does not
      // apply.
      if (static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))) != HTCLIENT) return FALSE;
      const auto cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrW(window, GCLP_HCURSOR));
      if (!cursor) return FALSE;
      SetCursor(cursor);
      return TRUE;
    }
    case WM_CONTEXTMENU:
    case WM_HELP: {
      HWND up = nullptr;
      {
        WindowTable& table = Table();
        auto lock = table.Lock();
        const Window* w = table.Find(window);
        if (!w) return 0;
        // Both messages climb from child to parent. At a top-level window only WM_HELP goes on to
        // the owner; WM_CONTEXTMENU stops there.
        up = w->parent ? w->parent : (message == WM_HELP ? w->owner : nullptr);
      }
      if (up) SendMessageW(up, message, wParam, lParam);
      return message == WM_HELP ? TRUE : 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default: return 0;
  }
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Post(GetCurrentThreadId(), window, message, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  return Post(threadId, nullptr, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    ThreadQueue& queue = table.Queue(GetCurrentThreadId());
    // Quit is a flag and not a queue entry, so messages already posted are still delivered first.
    // A second call before it is read only replaces the exit code.
    queue.quit = true;
    queue.quitCode = exitCode;
  }
  Table().posted().notify_all();
}

BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  const uint64_t now = Now();
  WindowTable& table = Table();
  auto lock = table.Lock();
  // The filter is checked before the search, so FALSE can mean a bad handle as well as an empty
  // queue; only the former sets the last error here.
  if (window && window != kNoWindowFilter && !table.Find(window)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  return NextMessage(table, GetCurrentThreadId(), window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, *msg,
                     now, nullptr)
             ? TRUE
             : FALSE;
}

// Blocks until a message passes the filter. The result has three outcomes: -1 for a bad argument,
// 0 for quit and TRUE for anything else, so a plain test for non-zero takes an error for a
// message.
BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  if (!msg) return SetLastError(ERROR_INVALID_PARAMETER), -1;
  compat::Clock& clock = compat::System::Current().clock();
  const DWORD thread = GetCurrentThreadId();
  WindowTable& table = Table();
  auto lock = table.Lock();
  if (window && window != kNoWindowFilter && !table.Find(window)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), -1;
  for (;;) {
    const uint64_t now = clock.TickMs();
    if (NextMessage(table, thread, window, filterMin, filterMax, true, *msg, now, nullptr))
      return msg->message == WM_QUIT ? FALSE : TRUE;
    const uint64_t due = NextTimerDue(table, thread, window);
    // The inner minimum keeps the unsigned difference from wrapping: due 100 at time 130 gives 0,
    // and at time 40 gives 60. The outer cap keeps a long wait from being read as INFINITE, which
    // is used only when there is no timer.
    const DWORD wait = due == 0 ? INFINITE : static_cast<DWORD>(std::min<uint64_t>(due - std::min(due, now), 0x7FFFFFFF));
    clock.WaitFor(lock, table.posted(), wait, [&] {
      MSG ignored;
      // The condition only peeks; the message is taken by the next turn of the loop, so nothing is
      // lost if the wait ends for another reason.
      return NextMessage(table, thread, window, filterMin, filterMax, false, ignored, clock.TickMs(), nullptr);
    });
  }
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only the procedure of a live timer of that window and id is called.
    const auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    {
      WindowTable& table = Table();
      auto lock = table.Lock();
      const auto& timers = table.timers();
      // A timer message may be fetched before KillTimer and dispatched after it. The id and
      // procedure must still match an entry, or the call is dropped.
      if (std::none_of(timers.begin(), timers.end(), [&](const Timer& t) {
            return t.window == msg->hwnd && t.id == msg->wParam && t.proc == proc;
          }))
        return 0;
    }
    Trace(msg->hwnd, msg->message, msg->wParam, msg->lParam, MessageKind::Dispatched);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  // Messages posted to a thread have no procedure to go to, so they are ignored here and the loop
  // that fetched them must handle them.
  if (!msg->hwnd) return 0;
  WNDPROC proc = nullptr;
  {
    WindowTable& table = Table();
    auto lock = table.Lock();
    const Window* w = table.Find(msg->hwnd);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
    proc = w->proc;
  }
  Trace(msg->hwnd, msg->message, msg->wParam, msg->lParam, MessageKind::Dispatched);
  return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Key messages produce no character messages; the call is there so that ordinary message loops
// work unchanged.
BOOL TranslateMessage(const MSG*) { return FALSE; }

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
  // An interval of zero becomes the minimum, so a timer is not due at the moment it is set.
  elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  const uint64_t now = Now();
  WindowTable& table = Table();
  auto lock = table.Lock();
  auto& timers = table.timers();
  DWORD thread = GetCurrentThreadId();
  if (window) {
    const Window* w = table.Find(window);
    if (!w) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
    // The timer belongs to the window's thread, not the caller's, so that thread's message loop
    // delivers it.
    thread = w->thread;
  } else {
    // Without a window the caller's id counts only if it names an existing timer of this thread.
    // Otherwise a free one is chosen from 0x7FFF upwards, so the caller must keep the returned
    // value for KillTimer.
    const bool known = id && std::any_of(timers.begin(), timers.end(), [&](const Timer& t) {
      return !t.window && t.thread == thread && t.id == id;
    });
    if (!known) {
      // A new id that no thread timer of this thread has.
      id = 0x7FFF;
      while (std::any_of(timers.begin(), timers.end(),
                         [&](const Timer& t) { return !t.window && t.thread == thread && t.id == id; }))
        ++id;
    }
  }
  for (Timer& t : timers) {
    // Setting an existing timer again changes it in place and restarts its period, so one window
    // and id never have two entries.
    if (t.window == window && t.id == id && (window || t.thread == thread)) {
      t.elapse = elapse;
      t.proc = procedure;
      t.due = now + elapse;
      // Zero would read as failure, so a window timer with id 0 answers 1. The stored id is still
      // 0, and KillTimer has to be given 0.
      return window && id == 0 ? 1 : id;
    }
  }
  timers.push_back(Timer{window, id, elapse, procedure, thread, now + elapse});
  return window && id == 0 ? 1 : id;
}

// Timer messages are made on demand from this list, so erasing the entry is enough to stop new
// ones. Timers without a window can be killed only from the thread that set them.
BOOL KillTimer(HWND window, UINT_PTR id) {
  const DWORD thread = GetCurrentThreadId();
  WindowTable& table = Table();
  auto lock = table.Lock();
  auto& timers = table.timers();
  const auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) {
    return t.window == window && t.id == id && (window || t.thread == thread);
  });
  if (it == timers.end()) return FALSE;
  timers.erase(it);
  return TRUE;
}

}  // extern "C"
