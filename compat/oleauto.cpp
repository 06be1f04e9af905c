/*
 * Allocates, measures and frees BSTRs, and resets VARIANTs that may own one. SysAllocStringLen
 * lays out the block and hands out a pointer past its prefix; the length and free functions step
 * back through BlockOf to reach it. That is why they accept just null or a pointer from these
 * allocators.
 */
#include "compat/oleauto.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The block behind a BSTR: the byte length, the characters, the terminator.
constexpr size_t kPrefix = sizeof(uint32_t);

uint32_t* BlockOf(BSTR text) { return reinterpret_cast<uint32_t*>(reinterpret_cast<BYTE*>(text) - kPrefix); }

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  const uint64_t bytes = static_cast<uint64_t>(length) * sizeof(OLECHAR);
  // Leaves room for the 4-byte prefix and 2-byte terminator within 32 bits. The product is taken
  // in 64 bits so that it can't wrap before this test.
  if (bytes > UINT32_MAX - kPrefix - sizeof(OLECHAR)) return nullptr;
  auto* block = static_cast<BYTE*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  const uint32_t byteLength = static_cast<uint32_t>(bytes);
  std::memcpy(block, &byteLength, kPrefix);
  auto* chars = reinterpret_cast<BSTR>(block + kPrefix);
  if (text) {
    std::memcpy(chars, text, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  chars[length] = 0;
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  UINT length = 0;
  while (text[length]) ++length;
  return SysAllocStringLen(text, length);
}

UINT SysStringByteLen(BSTR text) {
  if (!text) return 0;
  uint32_t bytes = 0;
  std::memcpy(&bytes, BlockOf(text), kPrefix);
  return bytes;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

void SysFreeString(BSTR text) {
  if (text) std::free(BlockOf(text));
}

void VariantInit(VARIANTARG* value) {
  if (!value) return;
  std::memset(value, 0, sizeof *value);
  value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* value) {
  if (!value) return E_INVALIDARG;
  switch (value->vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_BOOL:
    case VT_UI4:
    case VT_INT:
      break;
    case VT_BSTR:
      SysFreeString(value->bstrVal);
      break;
    case VT_UNKNOWN:
      if (value->punkVal) value->punkVal->Release();
      break;
    // Returns ahead of VariantInit, so an unknown type keeps its tag and contents.
    default:
      return E_INVALIDARG;
  }
  // Drops the freed pointer along with the tag, so a second clear finds VT_EMPTY and frees
  // nothing.
  VariantInit(value);
  return S_OK;
}
