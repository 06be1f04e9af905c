/*
 * Answers message boxes with prepared replies instead of a person and keeps a record of those it
 * answered. Both exported functions fill a record and hand it to ShowBox, which takes a reply,
 * checks that the box has that button, runs the callback and stores the record. Replies must be
 * set up before the call: without a fitting one the box is reported to the UI script as a failure.
 * The variant with a check box also consults the registry, before asking and after the answer. The
 * desk's state is guarded by one mutex.
 */
#include "compat/message_box.h"

#include <cctype>
#include <utility>

#include "compat/codepage.h"
#include "compat/registry.h"
#include "compat/testing/message_box.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"

namespace compat {

void MessageBoxDesk::QueueReply(MessageBoxReply reply) {
  std::lock_guard lock(mutex_);
  queued_.push_back(reply);
}

// A standing reply is not used up, and nullopt takes it away.
void MessageBoxDesk::SetStandingReply(std::optional<MessageBoxReply> reply) {
  std::lock_guard lock(mutex_);
  standing_ = reply;
}

// Returns a copy, so the caller can read it while other threads show boxes.
std::vector<MessageBoxRecord> MessageBoxDesk::Shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

// The standing reply and the callback stay in force.
void MessageBoxDesk::Clear() {
  std::lock_guard lock(mutex_);
  shown_.clear();
  queued_.clear();
}

size_t MessageBoxDesk::PendingReplies() const {
  std::lock_guard lock(mutex_);
  return queued_.size();
}

// Queued replies go first, in order. With "yes" queued and "ok" standing, three boxes get yes, ok,
// ok.
std::optional<MessageBoxReply> MessageBoxDesk::TakeReply() {
  std::lock_guard lock(mutex_);
  if (queued_.empty()) return standing_;
  const MessageBoxReply reply = queued_.front();
  queued_.pop_front();
  return reply;
}

void MessageBoxDesk::SetOnShow(std::function<void(const MessageBoxRecord&)> onShow) {
  std::lock_guard lock(mutex_);
  onShow_ = std::move(onShow);
}

void MessageBoxDesk::Showing(const MessageBoxRecord& record) const {
  std::function<void(const MessageBoxRecord&)> onShow;
  {
    std::lock_guard lock(mutex_);
    onShow = onShow_;
  }
  // Outside the lock: the callback may show boxes of its own.
  if (onShow) onShow(record);
}

void MessageBoxDesk::Record(MessageBoxRecord record) {
  std::lock_guard lock(mutex_);
  shown_.push_back(std::move(record));
}

std::optional<MessageBoxReply> ParseMessageBoxReply(std::string_view text) {
  std::string word(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  MessageBoxReply reply;
  static constexpr std::string_view kTick = "+dontshow";
  // "Yes+DontShow" has 12 characters; cutting the 9 of the suffix leaves "yes". The suffix alone
  // fails the strict size test, matches no button and gives nullopt.
  if (word.size() > kTick.size() && word.compare(word.size() - kTick.size(), kTick.size(), kTick) == 0) {
    reply.tickDontShowAgain = true;
    word.resize(word.size() - kTick.size());
  }
  static const std::pair<std::string_view, int> kButtons[] = {{"ok", IDOK},         {"cancel", IDCANCEL},
                                                               {"abort", IDABORT},   {"retry", IDRETRY},
                                                               {"ignore", IDIGNORE}, {"yes", IDYES},
                                                               {"no", IDNO}};
  for (const auto& [name, button] : kButtons) {
    if (word == name) {
      reply.button = button;
      return reply;
    }
  }
  return std::nullopt;
}

}  // namespace compat

namespace {

// Whether `button` is one of the buttons of `type`.
bool IsButtonOf(UINT type, int button) {
  // The mask drops icon, default button and modality flags, which share the same value.
  switch (type & MB_TYPEMASK) {
    case MB_OK:
      return button == IDOK;
    case MB_OKCANCEL:
      return button == IDOK || button == IDCANCEL;
    case MB_ABORTRETRYIGNORE:
      return button == IDABORT || button == IDRETRY || button == IDIGNORE;
    case MB_YESNOCANCEL:
      return button == IDYES || button == IDNO || button == IDCANCEL;
    case MB_YESNO:
      return button == IDYES || button == IDNO;
    case MB_RETRYCANCEL:
      return button == IDRETRY || button == IDCANCEL;
    default:
      return false;
  }
}

// Shows one box through the desk: the reply, or nullopt (error set) when
// the box cannot be shown.
std::optional<compat::MessageBoxReply> ShowBox(compat::MessageBoxRecord record) {
  // Checked before a reply is taken, so an invalid type uses none up.
  if ((record.type & MB_TYPEMASK) > MB_RETRYCANCEL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  compat::MessageBoxDesk& desk = compat::System::Current().messageBoxes();
  const std::optional<compat::MessageBoxReply> reply = desk.TakeReply();
  // A reply with the wrong button has already left the queue and is not offered to the next box.
  if (!reply || !IsButtonOf(record.type, reply->button)) {
    // The scripted user could not answer: a test that watches the failure
    // record fails.
    compat::System::Current().uiScript().AddFailure(
        std::string(record.withCheck ? "SHMessageBoxCheckW" : "MessageBoxW") +
        (reply ? ": the scripted reply " + std::to_string(reply->button) + " is no button of the box \""
               : ": no reply for the box \"") +
        compat::Utf16ToUtf8(record.caption) + "\": \"" + compat::Utf16ToUtf8(record.text) + "\"");
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  record.result = reply->button;
  // Runs before the record is stored, so boxes opened by the callback come earlier in Shown(). The
  // record is moved away only afterwards.
  desk.Showing(record);
  desk.Record(std::move(record));
  return reply;
}

// Only the existence of the value counts, not its content; a key that cannot be opened means not
// suppressed.
bool IsSuppressed(const std::u16string& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kMessageBoxCheckKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  const bool found = RegQueryValueExW(key, value.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

void Suppress(const std::u16string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kMessageBoxCheckKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  static const char16_t kNo[] = u"no";
  // The size is in bytes and includes the terminator: three units of two bytes make 6.
  RegSetValueExW(key, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kNo), sizeof(kNo));
  RegCloseKey(key);
}

}  // namespace

extern "C" {

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  compat::MessageBoxRecord record;
  record.owner = owner;
  record.text = text ? text : u"";
  record.caption = caption ? caption : u"Error";
  record.type = type;
  const std::optional<compat::MessageBoxReply> reply = ShowBox(std::move(record));
  // No button has the id 0, so it marks failure.
  return reply ? reply->button : 0;
}

int SHMessageBoxCheckW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, int defaultResult,
                       LPCWSTR registryValue) {
  const std::u16string value = registryValue ? registryValue : u"";
  // A suppressed box takes no reply and leaves no record.
  if (!value.empty() && IsSuppressed(value)) return defaultResult;
  compat::MessageBoxRecord record;
  record.owner = owner;
  record.text = text ? text : u"";
  record.caption = caption ? caption : u"Error";
  record.type = type;
  record.withCheck = true;
  record.registryValue = value;
  const std::optional<compat::MessageBoxReply> reply = ShowBox(std::move(record));
  if (!reply) return -1;
  // Cancel is not remembered even when ticked, so the box appears again next time.
  if (reply->tickDontShowAgain && reply->button != IDCANCEL && !value.empty()) Suppress(value);
  return reply->button;
}

}  // extern "C"
