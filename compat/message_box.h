// Message boxes without a screen: MessageBoxW and the shell's box with a
// "don't show this again" check box (SHMessageBoxCheckW). Nothing is drawn;
// each System keeps a desk (System::messageBoxes()) that answers every box
// from scripted replies, or from a standing reply that a host sets, and
// records every box it showed.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compat/win_types.h"

// Buttons (the low four bits of the type).
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
// Icons.
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;

// Button identifiers that the boxes answer.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The shell's per-user key (below HKEY_CURRENT_USER) of the boxes that the
// user chose not to see again: one value per registry value name.
inline constexpr char16_t kMessageBoxCheckKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain";

extern "C" {
// Shows a modal box of `text` (null: "") titled `caption` (null: "Error")
// with the buttons and icon of `type`, owned by `owner` (may be null), and
// answers the button pressed. 0 with ERROR_INVALID_PARAMETER when the box
// cannot be shown: unknown buttons in `type`, a reply that is not one of
// the box's buttons, or no reply at all (nothing scripted and no standing
// reply); a box that is not shown is not recorded.
KP_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The shell's box with a check box "Don't show this again". When the
// current user's value `registryValue` exists under kMessageBoxCheckKey, no
// box is shown and `defaultResult` is answered. Otherwise as MessageBoxW;
// when the reply ticks the check box and the button is not Cancel, the
// value is written ("no", REG_SZ) so that later calls answer the default.
// A null or empty `registryValue` shows the box every time and keeps
// nothing. -1 when the box cannot be shown.
KP_API int SHMessageBoxCheckW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, int defaultResult,
                              LPCWSTR registryValue);
}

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

  // Used by the box functions: the next reply, or nullopt when none.
  std::optional<MessageBoxReply> TakeReply();
  void Record(MessageBoxRecord record);

 private:
  mutable std::mutex mutex_;
  std::deque<MessageBoxReply> queued_;
  std::optional<MessageBoxReply> standing_;
  std::vector<MessageBoxRecord> shown_;
};

// A reply written as text, as a host takes it from its setting (the
// environment variable KP_MESSAGE_BOX_REPLY, read when a System is made):
// a button word "ok", "cancel", "abort", "retry", "ignore", "yes" or "no"
// (any case), optionally followed by "+dontshow" to tick the check box.
// nullopt for any other text.
KP_API std::optional<MessageBoxReply> ParseMessageBoxReply(std::string_view text);

}  // namespace compat
