// kp-fuzz-link: kp_compat
// Texts the platform stand-in takes apart: command lines, environment
// references and message templates. Nothing crashes, every size protocol
// agrees with itself and every allocated block is released.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compat/environment.h"
#include "compat/format_message.h"
#include "compat/memory.h"
#include "compat/testing/system.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CommandLine(const std::u16string& text) {
  int count = -1;
  LPWSTR* argv = CommandLineToArgvW(text.c_str(), &count);
  // Even an empty command line must give at least one argument, and the array must end with a null
  // pointer at index count.
  Check(argv != nullptr && count >= 1 && argv[count] == nullptr);
  size_t units = 0;
  for (int i = 0; i < count; ++i) units += std::char_traits<char16_t>::length(argv[i]);
  // Empty text is left out because the call then answers with the program's own path, which is
  // longer than the text.
  if (!text.empty()) Check(units <= text.size());  // splitting only drops characters
  // One LocalFree releases the pointer array and its strings together.
  Check(LocalFree(argv) == nullptr);
}

// Asks for the size first, NUL included, then fills exactly that much: "%A%" becomes "value", so
// needed is 6 and out[5] is the NUL.
void Expand(const std::u16string& text) {
  const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  Check(needed >= 1);
  std::vector<char16_t> out(needed);
  Check(ExpandEnvironmentStringsW(text.c_str(), out.data(), needed) == needed);
  Check(out[needed - 1] == 0 && std::char_traits<char16_t>::length(out.data()) == needed - 1);
  // One unit too few must fail; at needed == 1 the size passed would be 0.
  if (needed > 1) Check(!ExpandEnvironmentStringsForUserW(nullptr, text.c_str(), out.data(), needed - 1));
}

void Format(const std::u16string& text) {
  static const char16_t kInsert[] = u"ins";
  // Inserts run from %1 to %99 and the array carries no count, so every slot needs a valid string.
  std::vector<DWORD_PTR> args(99, reinterpret_cast<DWORD_PTR>(kInsert));
  for (DWORD extra : {DWORD(0), FORMAT_MESSAGE_IGNORE_INSERTS}) {
    LPWSTR out = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY | extra,
        text.c_str(), 0, 0, reinterpret_cast<LPWSTR>(&out), 0, reinterpret_cast<va_list*>(args.data()));
    if (!out) continue;
    Check(std::char_traits<char16_t>::length(out) == n);
    // Holds only with inserts ignored: otherwise "%1", two units, becomes "ins", three.
    if (extra) Check(n <= text.size());  // no escape is longer than its source
    Check(LocalFree(out) == nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    compat::System::Current().setEnvironmentVariable(u"A", u"value");
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  std::u16string text;
  for (size_t i = 1; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    // The calls stop at a NUL, so text ends there too and text.size() stays comparable with their
    // results.
    if (c == 0) break;
    text += c;
  }
  switch (data[0] % 3) {
    case 0:
      CommandLine(text);
      break;
    case 1:
      Expand(text);
      break;
    default:
      Format(text);
      break;
  }
  return 0;
}
