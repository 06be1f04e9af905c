// How tests and the host answer message boxes (compat/message_box.h): each
// System keeps a desk (System::messageBoxes()) that answers every box from
// scripted replies, or from a standing reply that a host sets, and records
// every box it showed.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compat/message_box.h"

namespace compat {

// How the user answers one box.
struct MessageBoxReply {
  int button = IDOK;
  bool tickDontShowAgain = false;  // only read by SHMessageBoxCheckW
};

// One box that was shown.
struct MessageBoxRecord {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
  bool withCheck = false;         // SHMessageBoxCheckW
  std::u16string registryValue;   // SHMessageBoxCheckW only
  int result = 0;
};

// The replies and the record of one System's boxes; thread-safe.
class KP_API MessageBoxDesk {
 public:
  // Replies used one per box, in order, before the standing reply.
  void QueueReply(MessageBoxReply reply);
  void QueueReply(int button, bool tickDontShowAgain = false) { QueueReply(MessageBoxReply{button, tickDontShowAgain}); }
  // The reply of every box when nothing is queued (a host's setting);
  // nullopt (the default) leaves such boxes unshown.
  void SetStandingReply(std::optional<MessageBoxReply> reply);
  // The boxes shown so far, oldest first.
  std::vector<MessageBoxRecord> Shown() const;
  // Drops the record and the queued replies (the standing reply stays).
  void Clear();
  size_t PendingReplies() const;
  // Called as each box is shown, before its reply is recorded: what a test
  // does while the box is up (the user's focus is on the box then). Null
  // (the default) for nothing.
  void SetOnShow(std::function<void(const MessageBoxRecord&)> onShow);

  // Used by the box functions: the next reply, or nullopt when none.
  std::optional<MessageBoxReply> TakeReply();
  // Runs the SetOnShow callback, if any, with the box about to be answered.
  void Showing(const MessageBoxRecord& record) const;
  void Record(MessageBoxRecord record);

 private:
  mutable std::mutex mutex_;
  std::deque<MessageBoxReply> queued_;
  std::optional<MessageBoxReply> standing_;
  std::vector<MessageBoxRecord> shown_;
  std::function<void(const MessageBoxRecord&)> onShow_;
};

// A reply written as text, as a host takes it from its setting (the
// environment variable KP_MESSAGE_BOX_REPLY, read when a System is made):
// a button word "ok", "cancel", "abort", "retry", "ignore", "yes" or "no"
// (any case), optionally followed by "+dontshow" to tick the check box.
// nullopt for any other text.
KP_API std::optional<MessageBoxReply> ParseMessageBoxReply(std::string_view text);

}  // namespace compat
