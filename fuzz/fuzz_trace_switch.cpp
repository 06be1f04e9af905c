// kp-fuzz-link: renderhook_core
// Any text as the render plug-in's trace switch file (KP6KLAL.CFG beside the
// module): byte 0 picks the ANSI code page (bits 0-1: 1252, 932, 65001,
// 1252) and whether a file stands where the debug-log folder goes (bit 2);
// the rest is the file. The switch is read and a few trace lines written
// with the file's text as their arguments. Checks: the DDM id list holds at
// most 256 ids, each once; the bits are those of the "Log" value when it is
// a number of at most 10 characters (decimal, or "0x" hexadecimal, up to
// 32 bits), else 0 with no ids; the trace calls answer 0 or 1 (1 whenever
// tracing is off, and for every dump); nothing reaches the debugger or the
// file unless the bits say so, and every line in the file keeps to its
// limit.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/profile.h"
#include "compat/testing/debug_output.h"
#include "compat/testing/module.h"
#include "compat/testing/system.h"
#include "fuzz/fuzz_support.h"
#include "render/entry/trace_log.h"

namespace {

using kpfuzz::Check;

constexpr char16_t kSwitchFile[] = u"C:\\Driver\\KP6KLAL.CFG";
constexpr char16_t kLogRoot[] = u"C:\\DEBUG_LOG";
constexpr char16_t kLogFile[] = u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt";
// The lines one input writes at most, each with at most two LFs.
constexpr size_t kLinesPerInput = 8;

compat::System& FuzzSystem() {
  compat::System& system = kpfuzz::RunSystem("trace_switch", {u"C:\\Driver"});
  system.modules().setProgramPath(u"C:\\Driver\\kphost.exe");
  return system;
}

bool IsDecimal(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHex(char16_t c) { return IsDecimal(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// The value as a short number: "0x"/"0X" and 1 to 8 hexadecimal digits, or
// decimal digits up to 4294967295; at most 10 characters either way.
bool ShortNumber(const std::u16string& value, uint32_t& number) {
  if (value.empty() || value.size() > 10) return false;
  uint64_t n = 0;
  if (value.size() > 2 && value[0] == u'0' && (value[1] == u'x' || value[1] == u'X')) {
    for (size_t i = 2; i < value.size(); ++i) {
      if (!IsHex(value[i])) return false;
      n = n * 16 + (IsDecimal(value[i]) ? value[i] - u'0' : (value[i] | 0x20) - u'a' + 10);
    }
  } else {
    for (char16_t c : value) {
      if (!IsDecimal(c)) return false;
      n = n * 10 + static_cast<uint64_t>(c - u'0');
    }
    if (n > 0xFFFFFFFFu) return false;
  }
  number = static_cast<uint32_t>(n);
  return true;
}

void CheckSwitch(uint32_t& bits) {
  const render::TraceSwitchState state = render::GetTraceSwitchState();
  Check(state.read);
  Check(state.ddmIds.size() <= render::kTraceDdmIdLimit);
  std::vector<int32_t> sorted = state.ddmIds;
  std::sort(sorted.begin(), sorted.end());
  Check(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());

  WCHAR value[261] = {};
  const DWORD n = GetPrivateProfileStringW(u"LOG", u"Log", u"0", value, 261, kSwitchFile);
  uint32_t number = 0;
  if (ShortNumber(std::u16string(value, n), number)) {
    Check(state.bits == number);
  } else {
    Check(state.bits == 0 && state.ddmIds.empty());
  }
  bits = state.bits;
}

bool OneOrZero(int result) { return result == 0 || result == 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  compat::System& system = FuzzSystem();
  static constexpr UINT kPages[] = {1252, 932, 65001, 1252};
  system.setAnsiCodePage(kPages[data[0] & 3]);
  const bool blocked = (data[0] & 4) != 0;
  const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);

  render::ForgetTraceState();
  std::error_code ec;
  std::filesystem::remove_all(system.MapPath(kLogRoot), ec);
  if (blocked) Check(kpfuzz::WriteFile(kLogRoot, "in the way"));
  system.debugOutput().Clear();
  Check(kpfuzz::WriteFile(kSwitchFile, file));

  render::ReadTraceSwitch();
  uint32_t bits = 0;
  CheckSwitch(bits);

  // The file's text as the lines' arguments, long and short.
  const std::u16string text = compat::AnsiToWide(file);
  const std::u16string shortText = text.substr(0, 40);
  const DEVMODEW devmode{};
  std::vector<int> results = {
      render::TraceIn(text.c_str()),
      render::TraceIn(shortText.c_str()),
      render::TracePrintf(u"%s", text.c_str()),
      render::TracePrintf(u"DrvBitBlt RetValue = %d [%S]", static_cast<int>(size), file.c_str()),
      render::TraceWrite(u"%s", text.c_str()),
  };
  if (render::OpenTraceLog()) {
    results.push_back(render::TraceIn(shortText.c_str()));
    render::CloseTraceLog();
  }
  for (DWORD category : {render::kTraceAtEnablePdev, render::kTraceAtStartPage})
    Check(render::TraceDevmode(category, shortText.c_str(), &devmode) == 1);
  for (int result : results) Check(OneOrZero(result));

  const bool on = (bits & render::kTraceOn) != 0;
  const bool calls = on && (bits & render::kTraceCalls) != 0;
  if (!on) {
    for (int result : results) Check(result == 1);
  }
  if (calls && text.find(u'\0') == std::u16string::npos && text.size() > render::kTraceTextLimit) {
    Check(results[0] == 0 && results[2] == 0);  // too long
  }
  const auto log = system.MapPath(kLogFile);
  const bool logExists = std::filesystem::exists(log, ec);
  if (!on || blocked || (bits & render::kTraceToDebugger)) Check(!logExists);
  if (!on || !(bits & render::kTraceToDebugger)) Check(system.debugOutput().Texts().empty());
  if (logExists) {
    // Dumps write three lines each: 2 of them, plus the call lines.
    const uintmax_t bytes = std::filesystem::file_size(log, ec);
    Check(bytes <= (kLinesPerInput + 6) * (render::kTraceLineBytes + 2));
  }
  render::ForgetTraceState();
  return 0;
}
