/*
 * Keeps a table of context handles with reference counts and a stack of activations for each
 * thread, and puts the exported C functions on top. An export checks its arguments, goes to the
 * table of the current System, and turns the outcome into a return value and a last-error code.
 * Creating a context, activating it and asking for the current one each take a reference, and an
 * entry leaves the table when its count reaches zero. One mutex guards the table, the stacks and
 * the log of made contexts.
 */
#include "compat/activation_context.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "compat/codepage.h"
#include "compat/handle_table.h"
#include "compat/testing/activation_context.h"
#include "compat/testing/system.h"

namespace compat {
namespace {

// Context handles of every System come from one counter; they are odd, so
// they never look like a kernel handle of this process.
std::atomic<uintptr_t> g_nextContext{0x7A0001};

}  // namespace

size_t ActivationContexts::Live() const {
  std::lock_guard lock(mutex_);
  return live_.size();
}

// Looks the thread up with find, so that asking adds no empty stack for it.
size_t ActivationContexts::ActiveDepth() const {
  std::lock_guard lock(mutex_);
  auto it = stacks_.find(GetCurrentThreadId());
  return it == stacks_.end() ? 0 : it->second.size();
}

std::vector<ActivationContextRecord> ActivationContexts::Made() const {
  std::lock_guard lock(mutex_);
  return made_;
}

HANDLE ActivationContexts::Create(ActivationContextRecord record) {
  // The step of two keeps the handles odd: 0x7A0001, then 0x7A0003.
  const auto handle = reinterpret_cast<HANDLE>(g_nextContext.fetch_add(2));
  record.references = 1;
  std::lock_guard lock(mutex_);
  // The log gets its copy before the move below empties the record, and keeps it after the context
  // is gone.
  made_.push_back(record);
  live_[handle] = std::move(record);
  return handle;
}

bool ActivationContexts::AddRef(HANDLE context) {
  std::lock_guard lock(mutex_);
  auto it = live_.find(context);
  if (it == live_.end()) return false;
  ++it->second.references;
  return true;
}

// The caller must hold mutex_; this lets Deactivate pop and release in one locked step. An unknown
// handle is ignored.
void ActivationContexts::ReleaseLocked(HANDLE context) {
  auto it = live_.find(context);
  if (it == live_.end()) return;
  if (--it->second.references == 0) live_.erase(it);
}

void ActivationContexts::Release(HANDLE context) {
  std::lock_guard lock(mutex_);
  ReleaseLocked(context);
}

bool ActivationContexts::Activate(HANDLE context, ULONG_PTR& cookie) {
  std::lock_guard lock(mutex_);
  auto it = live_.find(context);
  if (it == live_.end()) return false;
  // The activation's own reference keeps the context in the table even if its creator releases it
  // meanwhile.
  ++it->second.references;
  cookie = nextCookie_++;
  stacks_[GetCurrentThreadId()].push_back(Activation{cookie, context});
  return true;
}

DWORD ActivationContexts::Deactivate(ULONG_PTR cookie) {
  std::lock_guard lock(mutex_);
  std::vector<Activation>& stack = stacks_[GetCurrentThreadId()];
  // The whole stack is searched to tell the two errors apart. With cookies 5 and 6 on it, 5 is
  // early, 6 is popped and 7 is invalid.
  const auto at = std::find_if(stack.begin(), stack.end(), [cookie](const Activation& a) { return a.cookie == cookie; });
  if (at == stack.end()) return ERROR_SXS_INVALID_DEACTIVATION;
  if (at + 1 != stack.end()) return ERROR_SXS_EARLY_DEACTIVATION;
  // Copied first, because pop_back destroys the element that `at` points to.
  const HANDLE context = at->context;
  stack.pop_back();
  ReleaseLocked(context);
  return ERROR_SUCCESS;
}

HANDLE ActivationContexts::Current() {
  std::lock_guard lock(mutex_);
  auto it = stacks_.find(GetCurrentThreadId());
  if (it == stacks_.end() || it->second.empty()) return nullptr;
  const HANDLE context = it->second.back().context;
  ++live_[context].references;
  return context;
}

}  // namespace compat

namespace {

compat::ActivationContexts& Contexts() { return compat::System::Current().activationContexts(); }

// An integer id has no string behind it, so it must be told apart before the pointer is read. It
// becomes "#" and its decimal digits: id 2 gives u"#2".
std::u16string ResourceName(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) {
    const std::string digits = std::to_string(reinterpret_cast<ULONG_PTR>(name));
    return u"#" + std::u16string(digits.begin(), digits.end());
  }
  return name;
}

}  // namespace

extern "C" {

HANDLE CreateActCtxW(PCACTCTXW context) {
  if (!context || context->cbSize != sizeof(ACTCTXW)) return SetLastError(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  // A module counts only with both its flag and a handle, a path only if it is not empty. One of
  // them is enough, and both are recorded when both are given.
  const bool byModule = (context->dwFlags & ACTCTX_FLAG_HMODULE_VALID) && context->hModule;
  const bool bySource = context->lpSource && *context->lpSource;
  if (!byModule && !bySource) return SetLastError(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  if ((context->dwFlags & ACTCTX_FLAG_RESOURCE_NAME_VALID) && !context->lpResourceName)
    return SetLastError(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  compat::ActivationContextRecord record;
  record.flags = context->dwFlags;
  if (bySource) record.source = context->lpSource;
  if (context->dwFlags & ACTCTX_FLAG_RESOURCE_NAME_VALID) record.resourceName = ResourceName(context->lpResourceName);
  if (byModule) record.module = context->hModule;
  return Contexts().Create(std::move(record));
}

void AddRefActCtx(HANDLE context) { Contexts().AddRef(context); }

void ReleaseActCtx(HANDLE context) { Contexts().Release(context); }

BOOL ActivateActCtx(HANDLE context, ULONG_PTR* cookie) {
  if (!cookie) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return Contexts().Activate(context, *cookie) ? TRUE : (SetLastError(ERROR_INVALID_PARAMETER), FALSE);
}

BOOL DeactivateActCtx(DWORD, ULONG_PTR cookie) {
  const DWORD error = Contexts().Deactivate(cookie);
  if (error != ERROR_SUCCESS) return SetLastError(error), FALSE;
  return TRUE;
}

BOOL GetCurrentActCtx(HANDLE* context) {
  if (!context) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *context = Contexts().Current();
  return TRUE;
}

}  // extern "C"
