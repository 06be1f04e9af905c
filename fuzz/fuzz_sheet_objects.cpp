// kp-fuzz-link: kphost_lib
// This target guards host/'s teardown check of `kphost sheet` only, no
// product code.
// Any bytes as the plug-in's debugger lines of a sheet (UTF-16, split at
// line feeds): each line either is refused or gives the counts its digits
// spell, and the counts printed back give the same counts; reading and
// comparing never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/sheet_teardown.h"
#include "ui/entry/prop_sheet.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::u16string Spelled(const char16_t* stage, const kphost::PluginObjectCounts& c) {
  std::u16string line = sheetui::kSheetObjectsTrace;
  line += stage;
  line += u": ";
  for (char ch : std::to_string(c.controls)) line += static_cast<char16_t>(ch);
  line += u" controls, ";
  for (char ch : std::to_string(c.cstHandlers)) line += static_cast<char16_t>(ch);
  line += u" per-control constraint handlers\n";
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  for (const std::u16string& line : lines) {
    for (const char16_t* stage : {u"INIT", u"DESTROY"}) {
      if (const auto counts = kphost::ParseSheetObjects(line, stage)) {
        Check(counts->controls >= 0 && counts->cstHandlers >= 0);
        const auto again = kphost::ParseSheetObjects(Spelled(stage, *counts), stage);
        Check(again && again->controls == counts->controls && again->cstHandlers == counts->cstHandlers);
      }
    }
  }
  kphost::SheetTeardown teardown;
  teardown.canUnload = S_OK;
  teardown.ReadPluginLines(lines, 0);
  std::ostringstream out;
  teardown.Print(out);
  const std::vector<std::string> left = teardown.Leftovers();
  Check(!teardown.atInit || !teardown.atDestroy || (teardown.atInit->controls == teardown.atDestroy->controls &&
                                                    teardown.atInit->cstHandlers == teardown.atDestroy->cstHandlers) ==
                                                       left.empty());
  return 0;
}
