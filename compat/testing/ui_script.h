// The scripted user of the headless window manager: how tests and the host
// drive windows without a display and see what happened. Each System keeps
// one UiScript (System::uiScript()) with three parts:
//
// 1. The failure record: texts that any stand-in of the user interface adds
//    when it cannot go on as a user would: a script that ran out of
//    answers, an answer of the wrong kind, a message pump that hit its
//    bound, a message box without a reply. Nothing there stops the code
//    under test (the stand-in answers as the platform does when the user
//    cancels); a test that uses ExpectNoUiFailures or UiScriptTest
//    (compat/testing/ui_fixture.h) fails at its end when the record is
//    not empty.
// 2. The message trace: while it is on, every SendMessageW, PostMessageW and
//    PostThreadMessageW, and every message DispatchMessageW hands on, is
//    recorded {window, message, wParam, lParam, kind}, oldest first, so a
//    test can check that exactly one WM_APP+1 was posted to a page.
// 3. The scripted answers: an ordered queue of answers that the stand-ins
//    of modal user interface (dialogs, menus, file dialogs, ...) take one
//    by one, each of a kind that the stand-in names ("menu", "file", ...).
//    A stand-in that needs an answer takes the first one; when the queue is
//    empty or the first answer is of another kind, it gets none and the
//    failure record says so. Each answer taken is recorded with who took it.
//    A modal dialog or property sheet takes a step made with ModalScript:
//    an answer that holds the actions the user takes in it, which its loop
//    runs one by one with a pump after each (compat/dialog.h,
//    compat/prsht.h). Every dialog and sheet that ran is recorded
//    (Modals()).
//
// PumpMessages drains the calling thread's queue (compat/window_message.h)
// as a message loop would, messages posted while it runs included, up to a
// bound that turns an endless loop into a failure record. What the user
// does to windows and controls (clicks, typing, choosing, keys) is in
// compat/testing/ui_actions.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compat/window_message.h"

namespace compat::testing {

enum class MessageKind {
  Sent,        // SendMessageW, before the procedure runs
  Posted,      // PostMessageW, PostThreadMessageW
  Dispatched,  // DispatchMessageW, before the procedure runs
};

struct TracedMessage {
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  MessageKind kind = MessageKind::Sent;
};

// The windows that an action of a modal loop works on.
struct ModalTarget {
  HWND modal = nullptr;  // the dialog, or the property sheet
  HWND page = nullptr;   // a sheet's current page; null for a dialog
  // The window whose items the user sees: the page of a sheet (when one is
  // shown), else the dialog.
  HWND items() const { return page ? page : modal; }
};

// One thing the scripted user does inside a modal loop. `what` names it in
// failure records ("pressOK", "click 1001").
struct UiAction {
  std::string what;
  std::function<void(const ModalTarget&)> run;
};

// One scripted answer. `kind` says which stand-in takes it; `value` and
// `text` mean what that stand-in says (a command id, a button, an index;
// a path, a menu text). The steps of modal loops (kind "dialog": `value` a
// template id, `text` a caption, each 0 or empty for any; kind "sheet":
// `text` a caption or empty) carry the actions to run.
struct ScriptedAnswer {
  std::string kind;
  LONG_PTR value = 0;
  std::u16string text;
  std::vector<UiAction> actions{};
};

// What a dialog or property sheet that ran showed and answered.
struct ModalRecord {
  std::string kind;             // "dialog", "sheet"
  int templateId = 0;           // a dialog's integer template id, else 0
  std::u16string templateName;  // a dialog's named template
  std::u16string caption;       // the title when it ended
  INT_PTR result = 0;           // what DialogBoxParamW or PropertySheetW answered
  bool scripted = true;         // false when the script ran out (result -1)
  struct Page {
    std::u16string title;
    bool made = false;      // its dialog was made (first activation)
    int activations = 0;    // PSN_SETACTIVE sent
    int changedCount = 0;   // PSM_CHANGED received from it
    bool changed = false;   // changed, and neither applied nor PSM_UNCHANGED since
  };
  std::vector<Page> pages;  // a sheet's, in order
};

// An answer that was taken, and what took it (the stand-in's own words:
// "TrackPopupMenu", "GetOpenFileNameW: Open Favorites").
struct UsedAnswer {
  ScriptedAnswer answer;
  std::string takenBy;
};

// The default bound of one PumpMessages call, in messages dispatched.
constexpr size_t kDefaultPumpBound = 10000;

// One System's scripted user; thread-safe.
class KP_API UiScript {
 public:
  // --- The failure record.
  void AddFailure(std::string text);
  std::vector<std::string> Failures() const;
  // The record, emptied.
  std::vector<std::string> TakeFailures();

  // --- The message trace (off at first).
  void SetTracing(bool on);
  bool tracing() const;
  // The messages traced so far, oldest first.
  std::vector<TracedMessage> Trace() const;
  // How many traced messages are of `kind` and `message`, to `window`
  // (null: to any window or none).
  size_t CountTraced(MessageKind kind, UINT message, HWND window = nullptr) const;
  void ClearTrace();
  // Used by the message functions: records when tracing is on.
  void Record(const TracedMessage& message);

  // --- Scripted answers.
  void QueueAnswer(ScriptedAnswer answer);
  void QueueAnswer(std::string kind, LONG_PTR value, std::u16string text = {}) {
    QueueAnswer(ScriptedAnswer{std::move(kind), value, std::move(text)});
  }
  size_t PendingAnswers() const;
  // The first answer not taken yet, left in the queue; nullopt when none.
  std::optional<ScriptedAnswer> PeekAnswer() const;
  // Used by the stand-ins: the first answer when it is of `kind`, taken
  // from the queue and recorded as taken by `takenBy`. nullopt, with a
  // failure record naming `takenBy`, when the queue is empty or its first
  // answer is of another kind (which stays queued).
  std::optional<ScriptedAnswer> TakeAnswer(std::string_view kind, std::string_view takenBy);
  // The answers taken so far, oldest first.
  std::vector<UsedAnswer> UsedAnswers() const;
  // Drops the queued answers and the record of those taken.
  void ClearAnswers();

  // --- Dialogs and sheets that ran, oldest first (recorded when they end).
  void RecordModal(ModalRecord record);
  std::vector<ModalRecord> Modals() const;
  void ClearModals();

  // --- The pump's bound (kDefaultPumpBound unless set; at least 1).
  void SetPumpBound(size_t messages);
  size_t pumpBound() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> failures_;
  // Read without the lock: every message sent asks it.
  std::atomic<bool> tracing_ = false;
  std::vector<TracedMessage> trace_;
  std::vector<ScriptedAnswer> queued_;  // front first
  size_t next_ = 0;                     // first queued answer not taken
  std::vector<UsedAnswer> used_;
  std::vector<ModalRecord> modals_;
  size_t pumpBound_ = kDefaultPumpBound;
};

// A step for the next modal dialog or property sheet: what it must be (a
// template id or a caption; any when not given) and the actions the user
// takes in it, in order. The loop ends the step when the dialog ends; when
// the actions run out first, the dialog answers -1 and the failure record
// says so, and actions left when it ended are reported too. Each builder
// call appends one action and answers the script for chaining:
//
//   script.QueueAnswer(ModalScript::Dialog(101).Do("pick A4", pickA4).PressOK());
//
// Do() takes any callable on a window (the control helpers of the controls'
// stand-ins are such callables): it runs on ModalTarget::items(), the
// dialog or a sheet's current page.
class KP_API ModalScript {
 public:
  // A DialogBoxParamW of the template `templateId` (0: of any template).
  static ModalScript Dialog(int templateId = 0);
  // A DialogBoxParamW whose caption after WM_INITDIALOG is `caption`.
  static ModalScript DialogTitled(std::u16string caption);
  // A PropertySheetW or common sheet whose caption is `caption` (empty: any).
  static ModalScript Sheet(std::u16string caption = {});

  ModalScript& Do(std::string what, std::function<void(HWND)> action);
  ModalScript& Do(UiAction action);
  // Enter: WM_COMMAND (BN_CLICKED) of the default button (DM_GETDEFID; IDOK)
  // to the dialog or sheet, with the item's window. A default item that is
  // disabled or hidden is not pressed: a failure record.
  ModalScript& PressOK();
  // Escape: WM_COMMAND (IDCANCEL, BN_CLICKED) with the IDCANCEL item; a
  // failure record when that item is disabled or hidden.
  ModalScript& PressCancel();
  // A sheet's Apply button (a failure record when the sheet has none or it
  // is disabled: it is enabled once a page sent PSM_CHANGED).
  ModalScript& PressApply();
  // PSM_SETCURSEL of the page `index` (a failure record for a dialog or an
  // index beyond the pages; the current page may refuse to be left).
  ModalScript& SwitchPage(int index);
  // Ends the dialog or sheet as the test's way out: its loop answers
  // `result` at once, without the notifications of a button.
  ModalScript& Close(INT_PTR result);

  // A step is a scripted answer: UiScript::QueueAnswer takes it as it is.
  operator ScriptedAnswer() const { return answer_; }
  const ScriptedAnswer& answer() const { return answer_; }

 private:
  ScriptedAnswer answer_;
};

// Drains the calling thread's queue as a message loop does (PeekMessageW
// with PM_REMOVE, TranslateMessage, DispatchMessageW): posted messages in
// the order they were posted, those posted while it runs included, then
// windows that need painting, then each timer that is due, at most once
// per call (a due timer does not keep a pump going). It returns when
// nothing is left, leaving a WM_QUIT in the queue for the message loop it
// belongs to. After `bound` messages (0: the current System's pumpBound())
// it stops and adds a failure record naming the next message: messages
// that keep posting themselves end there, not in a hang. Answers the
// number of messages taken (a message of no window counts, though
// DispatchMessageW hands it to nobody).
KP_API size_t PumpMessages(size_t bound = 0);

// Windows that exist, the desktop not counted: a test can check that what
// it made is gone.
KP_API size_t LiveWindows();

}  // namespace compat::testing
