/*
 * Turns the two supported descriptor texts into a small tagged block, which IsOwnerOnly later
 * recognises behind a SECURITY_ATTRIBUTES.
 */
#include "compat/sddl.h"

#include <cstring>
#include <string_view>

#include "compat/memory.h"

namespace {

// The stand-in's self-relative descriptor.
struct OwnerOnlyDescriptor {
  // Tells a block made here from other data behind the untyped descriptor pointer.
  DWORD magic;
  DWORD ownerOnly;
};
constexpr DWORD kDescriptorMagic = 0x4453504B;  // "KPSD"

}  // namespace

BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR text, DWORD revision,
                                                          PSECURITY_DESCRIPTOR* descriptor, PULONG size) {
  if (!text || !descriptor || revision != SDDL_REVISION_1) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *descriptor = nullptr;
  const std::u16string_view given(reinterpret_cast<const char16_t*>(text));
  // The match is exact: another order, spacing or letter case is refused, and `*descriptor` is
  // already null by then.
  if (given != u"D:P(A;;FA;;;OW)" && given != u"D:P(A;;GA;;;OW)") return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  auto* block = static_cast<OwnerOnlyDescriptor*>(LocalAlloc(LMEM_FIXED, sizeof(OwnerOnlyDescriptor)));
  if (!block) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), FALSE;
  block->magic = kDescriptorMagic;
  block->ownerOnly = 1;
  *descriptor = block;
  if (size) *size = sizeof(OwnerOnlyDescriptor);
  return TRUE;
}

namespace compat {

bool IsOwnerOnly(const SECURITY_ATTRIBUTES* security) {
  if (!security || !security->lpSecurityDescriptor) return false;
  OwnerOnlyDescriptor d;
  // Copies the full structure before testing the magic, so the descriptor must point to at least
  // that many readable bytes.
  std::memcpy(&d, security->lpSecurityDescriptor, sizeof d);
  return d.magic == kDescriptorMagic && d.ownerOnly == 1;
}

}  // namespace compat
