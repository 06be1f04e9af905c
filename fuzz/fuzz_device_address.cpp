// kp-fuzz-link: sheetui_core kppf
// Any device answer as the network address the status button opens: it is
// refused (the output untouched) or the address is exactly "http://" + the
// answer (UTF-8 to UTF-16) + "/" with the answer a host name or an IP
// address, and the result passes the web-address check that guards
// ShellExecuteW. Any text as a web address: an accepted one begins with
// "http://" or "https://" and holds no blank, control character or quote.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "framework/platform/text_conv.h"
#include "ui/tabs/status_links.h"

namespace {

using kpfuzz::Check;

bool AllowedHostByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c >= 0x80;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string answer(reinterpret_cast<const char*>(data), size);
  std::u16string url = u"untouched";
  if (!sheetui::MakeDeviceWebAddress(answer, url)) {
    Check(url == u"untouched");
  } else {
    Check(!answer.empty());
    Check(url == u"http://" + Kppf::Utf8ToWide(answer) + u"/");
    const bool bracketed = answer.front() == '[' && answer.back() == ']';
    for (size_t i = 0; i < answer.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(answer[i]);
      if (bracketed && (i == 0 || i + 1 == answer.size())) continue;
      Check(bracketed ? (c == ':' || c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                         (c >= 'A' && c <= 'F'))
                      : AllowedHostByte(c));
    }
    Check(sheetui::IsWebAddress(url));
  }
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  if (sheetui::IsWebAddress(text)) {
    std::u16string lower = text.substr(0, 8);
    for (char16_t& c : lower) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
    Check(lower.rfind(u"http://", 0) == 0 || lower.rfind(u"https://", 0) == 0);
    for (char16_t c : text) Check(c > 0x20 && c != 0x7F && c != u'"');
  }
  return 0;
}
