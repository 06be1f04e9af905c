// kp-fuzz-link: kphost_standin
// This target guards host/'s stand-in core driver only, no product code.
// Any bytes as a stand-in core driver's feature tables: the reader either
// refuses them with a line number, or gives tables from which both helpers
// are built. The same bytes are then a DEVMODE given to the helpers: every
// read and write stays inside it, and a DEVMODE the helper made itself
// reads back the default option of every feature.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/standin/core_helper.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

template <class Helper>
void Exercise(Helper& helper, const uint8_t* data, size_t size) {
  const kphost::CoreTables& tables = helper.Tables();
  std::vector<BYTE> foreign(data, data + size);
  std::vector<BYTE> own = helper.MakeDevmode();
  for (const kphost::CoreFeature& feature : tables.features) {
    const char* option = nullptr;
    Check(helper.GetOption(reinterpret_cast<DEVMODEW*>(own.data()), static_cast<DWORD>(own.size()),
                           feature.keyword.c_str(), &option) == S_OK);
    Check(option == feature.options[feature.defaultOption].keyword);
    if (helper.GetOption(reinterpret_cast<DEVMODEW*>(foreign.data()), static_cast<DWORD>(foreign.size()),
                         feature.keyword.c_str(), &option) == S_OK)
      Check(tables.FindOption(tables.FindFeature(feature.keyword), option) != kphost::CoreTables::npos);
    const PRINT_FEATURE_OPTION pair{feature.keyword.c_str(), feature.options.back().keyword.c_str()};
    DWORD written = 0, result = 0;
    helper.SetOptions(reinterpret_cast<DEVMODEW*>(foreign.data()), static_cast<DWORD>(foreign.size()), TRUE, &pair, 1,
                      &written, &result);
    Check(helper.SetOptions(nullptr, 0, TRUE, &pair, 1, &written, &result) == S_OK && written == 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kphost::CoreTables tables;
  std::string error;
  if (!kphost::ParseCoreTables(text, tables, error)) {
    Check(error.rfind("line ", 0) == 0);
    return 0;
  }
  kphost::StandInCoreHelperUni uni(tables);
  kphost::StandInCoreHelperPS ps(tables);
  Exercise(uni, data, size);
  Exercise(ps, data, size);
  return 0;
}
