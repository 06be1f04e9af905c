/*
 * Keeps the shared record of a scripted user interface run: failures, traced messages, queued and
 * used answers, modal records and the pump bound. One mutex guards this state, and the getters
 * return copies, so a caller can go through a result while other threads keep recording. Answers
 * are queued in order and handed out through the index next_, which moves past an answer only when
 * the kind asked for matches. A request that cannot be met becomes a failure text for the test to
 * collect.
 */
#include "compat/testing/ui_script.h"

#include <algorithm>
#include <utility>

namespace compat::testing {

void UiScript::AddFailure(std::string text) {
  std::lock_guard lock(mutex_);
  failures_.push_back(std::move(text));
}

std::vector<std::string> UiScript::Failures() const {
  std::lock_guard lock(mutex_);
  return failures_;
}

std::vector<std::string> UiScript::TakeFailures() {
  std::lock_guard lock(mutex_);
  return std::exchange(failures_, {});
}

void UiScript::SetTracing(bool on) {
  std::lock_guard lock(mutex_);
  tracing_ = on;
}

// Reads the atomic flag without the mutex, which makes it a cheap hint. Record checks the flag
// again under the lock.
bool UiScript::tracing() const { return tracing_.load(std::memory_order_relaxed); }

std::vector<TracedMessage> UiScript::Trace() const {
  std::lock_guard lock(mutex_);
  return trace_;
}

size_t UiScript::CountTraced(MessageKind kind, UINT message, HWND window) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(trace_.begin(), trace_.end(), [&](const TracedMessage& m) {
    // A null `window` matches messages of every window.
    return m.kind == kind && m.message == message && (!window || m.window == window);
  }));
}

void UiScript::ClearTrace() {
  std::lock_guard lock(mutex_);
  trace_.clear();
}

void UiScript::Record(const TracedMessage& message) {
  std::lock_guard lock(mutex_);
  if (tracing_) trace_.push_back(message);
}

void UiScript::QueueAnswer(ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  queued_.push_back(std::move(answer));
}

size_t UiScript::PendingAnswers() const {
  std::lock_guard lock(mutex_);
  // Answers stay in queued_ after they are taken, so the ones left are those from next_ on: 3
  // queued and 1 taken leave 2.
  return queued_.size() - next_;
}

std::optional<ScriptedAnswer> UiScript::PeekAnswer() const {
  std::lock_guard lock(mutex_);
  if (next_ == queued_.size()) return std::nullopt;
  return queued_[next_];
}

std::optional<ScriptedAnswer> UiScript::TakeAnswer(std::string_view kind, std::string_view takenBy) {
  std::lock_guard lock(mutex_);
  if (next_ == queued_.size()) {
    // Written straight to failures_ because the mutex is already held here, and AddFailure would
    // lock it again.
    failures_.push_back(std::string(takenBy) + ": the script has no answer left (a " + std::string(kind) +
                        " answer was needed)");
    return std::nullopt;
  }
  const ScriptedAnswer& first = queued_[next_];
  // On a mismatch next_ stays where it is, so the answer remains for a later request of its own
  // kind.
  if (first.kind != kind) {
    failures_.push_back(std::string(takenBy) + ": needed a " + std::string(kind) +
                        " answer, but the script's next answer is a " + first.kind + " answer");
    return std::nullopt;
  }
  ++next_;
  used_.push_back(UsedAnswer{first, std::string(takenBy)});
  return first;
}

std::vector<UsedAnswer> UiScript::UsedAnswers() const {
  std::lock_guard lock(mutex_);
  return used_;
}

void UiScript::ClearAnswers() {
  std::lock_guard lock(mutex_);
  queued_.clear();
  // Must be reset together with the queue, or PendingAnswers would subtract an old index from a
  // size of 0.
  next_ = 0;
  used_.clear();
}

void UiScript::RecordModal(ModalRecord record) {
  std::lock_guard lock(mutex_);
  modals_.push_back(std::move(record));
}

std::vector<ModalRecord> UiScript::Modals() const {
  std::lock_guard lock(mutex_);
  return modals_;
}

void UiScript::ClearModals() {
  std::lock_guard lock(mutex_);
  modals_.clear();
}

void UiScript::SetPumpBound(size_t messages) {
  std::lock_guard lock(mutex_);
  // A bound of 0 is raised to 1.
  pumpBound_ = std::max<size_t>(messages, 1);
}

size_t UiScript::pumpBound() const {
  std::lock_guard lock(mutex_);
  return pumpBound_;
}

}  // namespace compat::testing
