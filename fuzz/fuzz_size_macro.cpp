// kp-fuzz-link: sheetui_core
// Any text as the value of a custom-size macro. The reader ends, changes no
// more than the limits record it is handed (the guards around it stay),
// leaves each operator one of ">=", ">", "<=", "<" or empty, and leaves the
// range as it was when the text has no "(" or no ")".
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "ui/specialpages/sp_constraint_checker.h"

namespace {

struct Guarded {
  uint64_t before = 0x5A5A5A5A5A5A5A5Aull;
  sheetui::SPSizeMacroLimits limits;
  uint64_t after = 0xA5A5A5A5A5A5A5A5ull;
};

bool IsOperator(const std::string& op) { return op.empty() || op == ">=" || op == ">" || op == "<=" || op == "<"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Guarded g;
  g.limits.range = {7, 8, 9, 10};
  sheetui::ParseSizeMacroText(text, g.limits);
  kpfuzz::Check(g.before == 0x5A5A5A5A5A5A5A5Aull && g.after == 0xA5A5A5A5A5A5A5A5ull);
  kpfuzz::Check(IsOperator(g.limits.widthOperator));
  kpfuzz::Check(IsOperator(g.limits.lengthOperator));
  if (text.find('(') == std::string::npos || text.find(')') == std::string::npos)
    kpfuzz::Check(g.limits.range == (std::array<int32_t, 4>{7, 8, 9, 10}));
  // A text that names no dimension sets no limit.
  if (text.find("WIDTH") == std::string::npos)
    kpfuzz::Check(g.limits.widthOperator.empty() && g.limits.widthLimit == 0);
  if (text.find("LENGTH") == std::string::npos)
    kpfuzz::Check(g.limits.lengthOperator.empty() && g.limits.lengthLimit == 0);

  // A record of zeros, as the rules hand in: the same.
  sheetui::SPSizeMacroLimits zero;
  sheetui::ParseSizeMacroText(text, zero);
  kpfuzz::Check(IsOperator(zero.widthOperator) && IsOperator(zero.lengthOperator));
  return 0;
}
