// kp-fuzz-link: kppf
// The DEVMODE-emulation loader on arbitrary section bytes: nothing crashes,
// the table is well formed (six items in their fixed order, pair counts
// within what was allocated, the differs flag consistent with the pair),
// and the bin map lists exactly the differing bin pairs.
#include <cstdint>
#include <string>
#include <string_view>

#include "compat/memory.h"
#include "compat/testing/system.h"
#include "framework/settings/devmode_emulation.h"
#include "fuzz/fuzz_support.h"

namespace {

using kpfuzz::Check;
using kpfuzz::WriteFile;

constexpr char16_t kCfg[] = u"C:\\cfg\\model.cfg";

compat::System& FuzzSystem() { return kpfuzz::RunSystem("dme", {u"C:\\cfg"}); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSystem();
  std::string text = "[DME,1]\n";
  text.append(reinterpret_cast<const char*>(data), size);
  Check(WriteFile(kCfg, text));
  Kppf::DmeConfigPtr table(Kppf::LoadDmeConfig(kCfg));
  Check(table != nullptr);
  Check(table->sectionPresent == 1);
  Check(table->itemCount == Kppf::kDmeItemCount && table->items != nullptr);
  const int16_t ids[] = {Kppf::kDmeItemIdFields, Kppf::kDmeItemIdCollate, Kppf::kDmeItemIdResolution,
                         Kppf::kDmeItemIdBin,    Kppf::kDmeItemIdMedia,   Kppf::kDmeItemIdColor};
  DWORD differingBins = 0;
  for (int i = 0; i < Kppf::kDmeItemCount; ++i) {
    const Kppf::DmeItem& item = table->items[i];
    Check(item.id == ids[i]);
    Check(item.pairCount <= item.pairCapacity);
    Check(item.pairCount == 0 || item.pairs != nullptr);
    for (uint16_t p = 0; p < item.pairCount; ++p) {
      const Kppf::DmeValuePair& pair = item.pairs[p];
      Check(pair.differs == 0 || pair.differs == 1);
      if (i == Kppf::kDmeItemBin && pair.differs) ++differingBins;
    }
  }
  DWORD count = 0;
  Kppf::DmeBinMapEntry* pairs = nullptr;
  Check(Kppf::GetDmeBinMap(table.get(), &count, &pairs) == Kppf::kDmeOk);
  Check(count == differingBins);
  Check((count == 0) == (pairs == nullptr));
  if (pairs) GlobalFree(pairs);
  return 0;
}
