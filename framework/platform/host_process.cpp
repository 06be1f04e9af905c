/*
 * Takes the host's name from the process command line and compares it with the two accepted
 * spellings of the print proxy; when no name can be had, the answer is that the host is not the
 * proxy.
 */
#include "framework/platform/host_process.h"

#include <memory>
#include <string_view>

#include "compat/windows.h"

namespace Kppf {
namespace {

bool EqualsNoCaseAscii(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool GetHostExecutableName(std::u16string& name) {
  int count = 0;
  // CommandLineToArgvW returns one block that must be released with LocalFree; the unique_ptr does
  // that on every return below.
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> args(CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
  if (!args || count < 1 || !args.get()[0]) return false;
  std::u16string first = args.get()[0];
  const size_t slash = first.rfind(u'\\');
  if (slash != std::u16string::npos) first.erase(0, slash + 1);
  if (first.empty()) return false;
  // The output is written only here, after the last check, so a failure leaves it as it was.
  name = std::move(first);
  return true;
}

bool IsRunningInSplwow64() {
  std::u16string name;
  if (!GetHostExecutableName(name)) return false;
  return EqualsNoCaseAscii(name, u"splwow64") || EqualsNoCaseAscii(name, u"splwow64.exe");
}

}  // namespace Kppf
