/*
 * Zeroes a buffer in place, then shows it to an optional process-wide hook.
 */
#include "ui/docevents/secret_memory.h"

#include <atomic>

#include "compat/memory.h"

namespace sheetui {

namespace {
std::atomic<SecretReleaseHook> g_hook{nullptr};
}  // namespace

void SetSecretReleaseHookForTesting(SecretReleaseHook hook) { g_hook.store(hook); }

void WipeForRelease(void* bytes, size_t size) {
  if (!bytes || size == 0) return;
  SecureZeroMemory(bytes, size);
  // Loaded once into a local, so a hook reset on another thread cannot turn null between the test
  // and the call.
  if (const SecretReleaseHook hook = g_hook.load()) hook(static_cast<const BYTE*>(bytes), size);
}

}  // namespace sheetui
