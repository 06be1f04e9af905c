// kp-fuzz-link: kp_compat
// UuidFromStringW on arbitrary UTF-16 text: it must never read past the NUL,
// and whatever it accepts must format back to the same text (lower-cased).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compat/rpc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  // Cut at the first NUL so the heap copy ends exactly where the text does.
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  std::u16string copy = text;
  UUID uuid{};
  if (UuidFromStringW(copy.data(), &uuid) != RPC_S_OK) return 0;
  RPC_WSTR back = nullptr;
  if (UuidToStringW(&uuid, &back) != RPC_S_OK) abort();
  std::u16string lower = text;
  for (auto& c : lower)
    if (c >= u'A' && c <= u'F') c = static_cast<char16_t>(c + 0x20);
  if (lower != back) abort();
  RpcStringFreeW(&back);
  return 0;
}
