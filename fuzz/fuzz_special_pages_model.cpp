// kp-fuzz-link: sheetui_core
// Any bytes as the "SpecialPagesSummary" value: through the record parser
// both plug-ins use, into the special-pages list model's elements and
// their texts, and written back. The parse gives one element per record
// and a terminator, or nothing; a value of at most 8283 bytes (what the
// setting holds) written from its elements fits the 8283 bytes, parses back
// to the same elements and writes the same bytes again.
#include <cstdint>
#include <iterator>
#include <vector>

#include "framework/settings/special_page_records.h"
#include "fuzz/fuzz_support.h"
#include "ui/specialpages/sp_list_view_display_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/special_pages_helpers.h"

namespace {

sheetui::testing::ScriptedDataMgr& Model() {
  static sheetui::testing::ScriptedDataMgr* dm = [] {
    auto* m = new sheetui::testing::ScriptedDataMgr;
    sheetui::testing::AddSpecialPageOptions(*m);
    // A twin that renames a number, and a twin that gives a name a second
    // number.
    m->AddOption("SPPaperSize2nd", "BackA4", u"Back A4", "9");
    m->AddOption("SPPaperColor2nd", "Blue", u"Blue", "3");
    m->strings = {{54435, u"Front"}, {54436, u"Back"}, {54437, u"Cover"}, {54438, u"Sheets "},
                  {54439, u"Insert"}, {54440, u"Exception"}, {54444, u"Custom "}, {54445, u"Custom "}};
    m->featureNames = {{"SPTray8Inserter", u"Inserter"}, {"Parentheses_Left", u"("}, {"Parentheses_Right", u")"}};
    m->current = {{"DecimalComma", ","}, {"NumberInSequence", "12"}};
    return m;
  }();
  return *dm;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2 * Kppf::kSpecialPagesSummarySize) return 0;
  sheetui::testing::ScriptedDataMgr& dm = Model();
  const std::vector<BYTE> value(data, data + size);

  Kppf::SpecialPageRecordList records;
  const int32_t count = Kppf::ParseSpecialPageRecords(records, value.data(), static_cast<uint32_t>(value.size()));
  kpfuzz::Check(count >= 0 && records.cursor == 0 && records.count == count);
  if (!records.entries.empty()) {
    kpfuzz::Check(records.entries.size() == static_cast<size_t>(count) + 1);
    kpfuzz::Check(records.entries.back().type == Kppf::kSPRecordEnd);
    for (size_t i = 0; i + 1 < records.entries.size(); ++i) {
      const Kppf::SpecialPageEntry& e = records.entries[i];
      kpfuzz::Check(e.type >= Kppf::kSPRecordFrontCover && e.type <= Kppf::kSPRecordException);
      kpfuzz::Check((e.type == Kppf::kSPRecordException) == (e.tray == Kppf::kSPExceptionTray));
    }
  } else {
    kpfuzz::Check(count == 0);
  }

  sheetui::CSP_ListViewDisplayInfo model;
  kpfuzz::Check(model.ParseSummary(&dm, value));
  const size_t elements = model.Elements().size();
  kpfuzz::Check(elements == (size > 4 ? static_cast<size_t>(count) : 0));
  for (const auto& element : model.Elements()) {
    (void)element->GetPagesText(&dm);
    (void)element->GetKindText(&dm);
    (void)element->GetSettingsText(&dm);
    kpfuzz::Check(!element->IsDifferent(element->Clone().get()));
  }

  DWORD builtSize = 0;
  const BYTE* built = model.BuildSummary(builtSize);
  kpfuzz::Check(builtSize == Kppf::kSpecialPagesSummarySize);
  const std::vector<BYTE> written(built, built + builtSize);
  if (size > Kppf::kSpecialPagesSummarySize) return 0;

  // Each record written is no longer than the one read, so all fit.
  sheetui::CSP_ListViewDisplayInfo again;
  kpfuzz::Check(again.ParseSummary(&dm, written));
  kpfuzz::Check(again.Elements().size() == elements);
  auto a = model.Elements().begin();
  for (const auto& b : again.Elements()) {
    kpfuzz::Check(!(*a)->IsDifferent(b.get()));
    ++a;
  }
  DWORD rewrittenSize = 0;
  const BYTE* rewritten = again.BuildSummary(rewrittenSize);
  kpfuzz::Check(std::vector<BYTE>(rewritten, rewritten + rewrittenSize) == written);
  return 0;
}
