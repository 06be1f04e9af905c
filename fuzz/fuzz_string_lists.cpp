// kp-fuzz-link: kppf
// Double-NUL key/value lists as outside components return them: any bytes
// (made into a terminated list) are assigned, searched and walked; every
// answer points inside the list's buffer and agrees with the list's count.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/platform/string_lists.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Inside(const Kpps::CMultiSzA& list, const char* p) {
  return !p || (p >= list.Data() && p < list.Data() + Kpps::CMultiSzA::kCapacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char separator = static_cast<char>(data[0] & 1 ? '=' : '\0');
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  bytes.append(2, '\0');
  for (char sep : {separator, '='}) {
    Kpps::CMultiSzPairA pairs(sep);
    pairs.Assign(bytes.c_str());
    Check(pairs.Count() >= 0 && pairs.Count() % (sep ? 2 : 1) == 0);
    const int32_t pairCount = pairs.Count() / 2;
    for (int32_t i = -1; i <= pairCount; ++i) {
      const char* key = pairs.GetAt(i);
      Check(Inside(pairs, key));
      Check((key != nullptr) == (i < pairCount && pairs.Count() > 0));
      if (!key) continue;
      const std::string k(key, strnlen(key, Kpps::CMultiSzA::kCapacity));
      Check(Inside(pairs, pairs.Find(k.c_str())));
      const char* value = pairs.GetValue(k.c_str());
      Check(Inside(pairs, value));
      Check(pairs.ContainsKey(k.c_str()) || k.empty());
    }
    int steps = 0;
    while (const char* next = pairs.Next()) {
      Check(Inside(pairs, next));
      Check(++steps <= pairs.Count());
    }
  }
  // The same bytes added and appended to a plain list.
  Kpps::CMultiSzA list;
  list.Append(bytes.c_str());
  list.Add(bytes.c_str());
  for (int32_t i = 0; i < list.Count(); ++i) Check(Inside(list, list.GetAt(i)) && list.GetAt(i));
  Check(list.GetAt(list.Count()) == nullptr);
  return 0;
}
