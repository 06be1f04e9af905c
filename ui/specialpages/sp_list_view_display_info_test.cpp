#include "ui/specialpages/sp_list_view_display_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/peers.h"
#include "compat/testing/source_tree.h"
#include "framework/platform/text_conv.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/testing/special_pages_helpers.h"

namespace sheetui {
namespace {

using Bytes = std::vector<BYTE>;
using testing::ScriptedDataMgr;

const std::filesystem::path kFixtureScript = "framework/settings/testdata/special_pages_summary.py";

// The value the script beside it packed from the record tables: a front
// cover, an insert after page 3, an exception over pages 5 to 7.
Bytes Fixture() {
  std::ifstream in(compat::testing::SourceDir() / "framework/settings/testdata/special_pages_summary.bin",
                   std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The elements of the fixture, in its order.
void AddFixtureElements(SPElementList& list) {
  list.push_back(std::make_unique<CSP_CoverElement>("FrontOnly", "SpecifySize", "Blue", "Plain", "Printed", "Off",
                                                    "Millimeter", 2970, 2100, kSPKindFrontCover, kSPSelected));
  list.push_back(std::make_unique<CSP_InsertElement>("After", "A4", "Custom1", "Tab2", "On", "Inches", 2, 3, 1000, 900,
                                                     kSPNotSelected));
  auto exception = std::make_unique<CSP_ExceptionElement>("A3", "White", "Custom1", "Point", 1234, 567, kSPNotSelected);
  exception->SetExceptionDuplex("Simplex");
  exception->SetFirstPage(5);
  exception->SetLastPage(7);
  list.push_back(std::move(exception));
}

Bytes Built(CSP_ListViewDisplayInfo& model) {
  DWORD size = 0;
  const BYTE* data = model.BuildSummary(size);
  return Bytes(data, data + size);
}

uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

class SPListViewDisplayInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::AddSpecialPageOptions(dm_); }
  ScriptedDataMgr dm_;
  CSP_ListViewDisplayInfo model_;
};

// ---- writing

TEST_F(SPListViewDisplayInfoTest, WritesTheBytesOfTheRecordTables) {
  const Bytes fixture = Fixture();
  ASSERT_EQ(fixture.size(), Kppf::kSpecialPagesSummarySize);
  model_.LoadOptionValueMaps(&dm_);
  AddFixtureElements(model_.Elements());
  DWORD size = 0;
  const BYTE* data = model_.BuildSummary(size);
  EXPECT_EQ(size, 8283u);
  EXPECT_EQ(Bytes(data, data + size), fixture);
  // The value built is the model's copy of the last value.
  EXPECT_EQ(model_.HeldValue(), fixture);
}

// The fixture is what its script packs (python3 is the independent packer).
TEST_F(SPListViewDisplayInfoTest, TheFixtureIsWhatItsScriptPacks) {
  if (kp_testing::FindProgram("python3").empty()) KP_MISSING_PEER() << "python3 is not on PATH";
  const std::string command = "python3 '" + (compat::testing::SourceDir() / kFixtureScript).string() + "' -";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string hex;
  char chunk[4096];
  while (std::fgets(chunk, sizeof chunk, pipe)) hex += chunk;
  const int status = pclose(pipe);
  if (status != 0) KP_MISSING_PEER() << "python3 could not run the fixture's script (" << status << ")";
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
  EXPECT_EQ(hex, Kppf::BytesToHex2(Fixture().data(), Fixture().size()));
}

// An enumerated field holds the option's "*Value:" number, not its place
// in the list: the smallest number that names the option, 0 when none does.
TEST_F(SPListViewDisplayInfoTest, EnumeratedFieldsHoldTheSmallestValueNumber) {
  ScriptedDataMgr dm;
  dm.AddOption("SPPaperSize", "A4", {}, "300");
  dm.AddOption("SPPaperSize2nd", "A4", {}, "-7");  // the same option under a second number
  dm.AddOption("SPPaperColor", "Blue", {}, "12");
  dm.AddOption("SPPaperColor", "Red", {}, "4");
  dm.AddOption("SPPaperColor", "Unnumbered");  // no "*Value:": not in the map
  dm.AddOption("SPPaperType", "Plain", {}, "x7");  // not a number: not in the map
  dm.AddOption("Units", "Millimeter", {}, "258");  // cut to 8 bits: 2
  model_.LoadOptionValueMaps(&dm);
  model_.Elements().push_back(
      std::make_unique<CSP_ExceptionElement>("A4", "Blue", "Plain", "Millimeter", 0, 0, kSPNotSelected));
  model_.Elements().push_back(
      std::make_unique<CSP_ExceptionElement>("Letter", "Unnumbered", "Plain", "Millimeter", 0, 0, kSPNotSelected));
  const Bytes value = Built(model_);
  // First exception at 4.
  EXPECT_EQ(static_cast<int16_t>(U16(value, 4 + 2)), -7);
  EXPECT_EQ(value[4 + 4], 12);
  EXPECT_EQ(value[4 + 5], 0);
  EXPECT_EQ(value[4 + 7], 2);
  // Second at 20: names no map holds are 0.
  EXPECT_EQ(U16(value, 20 + 2), 0);
  EXPECT_EQ(value[20 + 4], 0);
  EXPECT_EQ(model_.ValueOfOption8(CSP_ListViewDisplayInfo::kPaperColorMap, "Red"), 4);
  EXPECT_EQ(model_.OptionOfValue8(CSP_ListViewDisplayInfo::kUnitsMap, 2), "Millimeter");
}

// Pages, quantities and sizes keep their low 16 bits.
TEST_F(SPListViewDisplayInfoTest, NumbersAreCutToSixteenBits) {
  model_.LoadOptionValueMaps(&dm_);
  model_.Elements().push_back(
      std::make_unique<CSP_InsertElement>("After", "A4", "Blue", "Plain", "Off", "Millimeter", -1, 65536 + 3, 70000,
                                          -2, kSPNotSelected));
  const Bytes value = Built(model_);
  EXPECT_EQ(U16(value, 4 + 9), 0xFFFF);  // quantity -1
  EXPECT_EQ(U16(value, 4 + 11), 3);      // page 65539
  EXPECT_EQ(U16(value, 4 + 13), 70000 - 65536);
  EXPECT_EQ(U16(value, 4 + 15), 0xFFFE);
}

TEST_F(SPListViewDisplayInfoTest, TheLargestListFillsTheValueExactly) {
  model_.LoadOptionValueMaps(&dm_);
  SPElementList& list = model_.Elements();
  list.push_back(std::make_unique<CSP_CoverElement>("Both", "A4", "Blue", "Plain", "Printed", "Off", "Millimeter",
                                                    0, 0, kSPKindFrontCover, kSPNotSelected));
  for (int i = 1; i <= 250; ++i)
    list.push_back(
        std::make_unique<CSP_InsertElement>("After", "A4", "Blue", "Plain", "Off", "Millimeter", 1, i, 0, 0, 0));
  for (int i = 1; i <= 250; ++i) {
    auto e = std::make_unique<CSP_ExceptionElement>("A3", "White", "Plain", "Point", 0, 0, kSPNotSelected);
    e->SetFirstPage(1000 + i);
    e->SetLastPage(1000 + i);
    list.push_back(std::move(e));
  }
  list.push_back(std::make_unique<CSP_CoverElement>("Both", "A4", "Blue", "Plain", "PrintOnBack", "Off", "Millimeter",
                                                    0, 0, kSPKindBackCover, kSPNotSelected));
  const Bytes value = Built(model_);
  ASSERT_EQ(value.size(), 8283u);
  EXPECT_EQ(U16(value, 0), 502);
  // The back cover's record ends just before the last byte, the terminator.
  EXPECT_EQ(value[8283 - 1 - 14], Kppf::kSPRecordBackCover);
  EXPECT_EQ(value[8283 - 1 - 14 + 1], 14);
  EXPECT_EQ(value.back(), 0);
  Kppf::SpecialPageRecordList records;
  EXPECT_EQ(Kppf::ParseSpecialPageRecords(records, value.data(), static_cast<uint32_t>(value.size())), 502);
}

// More elements than the value holds: the records that would not fit are
// left out rather than written past the buffer.
TEST_F(SPListViewDisplayInfoTest, ElementsBeyondTheValuesRoomAreLeftOut) {
  model_.LoadOptionValueMaps(&dm_);
  SPElementList& list = model_.Elements();
  for (int i = 0; i < 600; ++i)
    list.push_back(
        std::make_unique<CSP_InsertElement>("After", "A4", "Blue", "Plain", "Off", "Millimeter", 1, i, 0, 0, 0));
  const Bytes value = Built(model_);
  ASSERT_EQ(value.size(), 8283u);
  const uint32_t fit = (8283 - 4 - 1) / 17;
  EXPECT_EQ(U16(value, 0), fit);
  Kppf::SpecialPageRecordList records;
  EXPECT_EQ(Kppf::ParseSpecialPageRecords(records, value.data(), static_cast<uint32_t>(value.size())),
            static_cast<int32_t>(fit));
}

// ---- reading

TEST_F(SPListViewDisplayInfoTest, ParsesTheValueIntoElementsInValueOrder) {
  EXPECT_TRUE(model_.ParseSummary(&dm_, Fixture()));
  const SPElementList& list = model_.Elements();
  ASSERT_EQ(list.size(), 3u);
  SPElementList expected;
  AddFixtureElements(expected);
  auto e = expected.begin();
  for (const std::unique_ptr<CSPElement>& element : list) {
    SCOPED_TRACE(element->GetKind());
    EXPECT_FALSE(element->IsDifferent(e->get()));
    // Elements made from records are not selected.
    EXPECT_EQ(element->GetSelectionState(), kSPNotSelected);
    ++e;
  }
  EXPECT_EQ(list.front()->GetCoverOptions(), "FrontOnly");
  EXPECT_EQ(model_.Records().count, 3);
}

TEST_F(SPListViewDisplayInfoTest, ParsingAWrittenValueWritesTheSameBytes) {
  const Bytes fixture = Fixture();
  ASSERT_TRUE(model_.ParseSummary(&dm_, fixture));
  EXPECT_EQ(Built(model_), fixture);

  // Also for the largest list, written by the model itself.
  CSP_ListViewDisplayInfo writer;
  writer.LoadOptionValueMaps(&dm_);
  for (int i = 0; i < 250; ++i) {
    writer.Elements().push_back(std::make_unique<CSP_InsertElement>("Before", "A3", "Custom1", "Tab2", "On", "Point",
                                                                    i, 0, 100 + i, 200 + i, 0));
    auto e = std::make_unique<CSP_ExceptionElement>("SpecifySize", "Blue", "Custom1", "Inches", 3000, 4000, 0);
    e->SetExceptionDuplex("Simplex");
    e->SetFirstPage(2 * i);
    e->SetLastPage(2 * i + 1);
    writer.Elements().push_back(std::move(e));
  }
  const Bytes written = Built(writer);
  CSP_ListViewDisplayInfo reader;
  ASSERT_TRUE(reader.ParseSummary(&dm_, written));
  EXPECT_EQ(reader.Elements().size(), 500u);
  EXPECT_EQ(Built(reader), written);
}

// A cover is front or back by its record's type, and keeps the
// "CoverOptions" choice that made it.
TEST_F(SPListViewDisplayInfoTest, ACoversKindComesFromItsType) {
  Bytes value = Fixture();
  value[4] = Kppf::kSPRecordBackCover;
  value[4 + 2] = 4;  // BothDifferent
  ASSERT_TRUE(model_.ParseSummary(&dm_, value));
  const CSPElement& cover = *model_.Elements().front();
  EXPECT_EQ(cover.GetKind(), kSPKindBackCover);
  EXPECT_EQ(cover.GetCoverOptions(), "BothDifferent");
  // And writes back as a back cover.
  EXPECT_EQ(Built(model_), value);
}

// Where a feature and its twin give one number two names, the twin's
// stands.
TEST_F(SPListViewDisplayInfoTest, TheTwinFeaturesNameWinsForASharedNumber) {
  dm_.AddOption("SPPaperSize2nd", "BackA4", {}, "9");
  dm_.AddOption("BackCoverPrintingOptions", "PrintedOutside", {}, "66");
  ASSERT_TRUE(model_.ParseSummary(&dm_, Fixture()));
  const CSPElement& insert = **std::next(model_.Elements().begin());
  EXPECT_EQ(insert.GetPaperSize(), "BackA4");
  EXPECT_EQ(model_.Elements().front()->GetPrintingOptions(), "PrintedOutside");
}

// Filling the maps again adds and replaces names, never removes one.
TEST_F(SPListViewDisplayInfoTest, MapsAreRefilledByAddingAndReplacing) {
  model_.LoadOptionValueMaps(&dm_);
  ScriptedDataMgr other;
  other.AddOption("SPPaperSize", "Renamed", {}, "9");
  other.AddOption("SPPaperSize", "Postcard", {}, "-4");
  model_.LoadOptionValueMaps(&other);
  EXPECT_EQ(model_.OptionOfValue16(9), "Renamed");
  EXPECT_EQ(model_.OptionOfValue16(-4), "Postcard");
  EXPECT_EQ(model_.OptionOfValue16(8), "A3");  // not in the second model, kept
  EXPECT_EQ(model_.OptionOfValue8(CSP_ListViewDisplayInfo::kUnitsMap, 113), "Inches");
  EXPECT_EQ(model_.OptionOfValue16(77), "");
  EXPECT_EQ(model_.ValueOfOption16("A4"), 0);  // its number now names another option
}

// A number no option carries reads as an empty option, which writes back
// as 0.
TEST_F(SPListViewDisplayInfoTest, AnUnknownNumberReadsAsAnEmptyOption) {
  Bytes value = Fixture();
  value[4 + 5] = 200;  // the cover's colour
  ASSERT_TRUE(model_.ParseSummary(&dm_, value));
  EXPECT_EQ(model_.Elements().front()->GetPaperColor(), "");
  EXPECT_EQ(Built(model_)[4 + 5], 0);
}

TEST_F(SPListViewDisplayInfoTest, AValueEqualToTheHeldCopyChangesNothing) {
  ASSERT_TRUE(model_.ParseSummary(&dm_, Fixture()));
  CSPElement* first = model_.Elements().front().get();
  first->SetSelectionState(kSPSelected);
  model_.UndoSnapshot().push_back(first->Clone());
  EXPECT_FALSE(model_.ParseSummary(&dm_, Fixture()));
  EXPECT_EQ(model_.Elements().front().get(), first);
  EXPECT_EQ(first->GetSelectionState(), kSPSelected);
  EXPECT_EQ(model_.UndoSnapshot().size(), 1u);

  // The value the model has just built is its held copy too.
  const Bytes built = Built(model_);
  EXPECT_FALSE(model_.ParseSummary(&dm_, built));
  EXPECT_EQ(model_.Elements().front().get(), first);

  // Another value, or the same one cut shorter, rebuilds the list and
  // empties the undo snapshot.
  Bytes shorter = built;
  shorter.resize(100);
  EXPECT_TRUE(model_.ParseSummary(&dm_, shorter));
  EXPECT_EQ(model_.Elements().size(), 3u);
  EXPECT_NE(model_.Elements().front().get(), first);
  EXPECT_TRUE(model_.UndoSnapshot().empty());
  EXPECT_EQ(model_.HeldValue(), shorter);
}

TEST_F(SPListViewDisplayInfoTest, AMalformedOrShortValueGivesAnEmptyList) {
  Bytes typeFive = Fixture();
  typeFive[4 + 14 + 17] = 5;  // the exception's type
  struct Case {
    const char* what;
    Bytes value;
  } cases[] = {
      {"a record of type 5", typeFive},
      {"four bytes", Bytes{3, 0, 0, 0}},
      {"nothing", Bytes{}},
      {"all zeros", Bytes(8283, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSP_ListViewDisplayInfo model;
    ASSERT_TRUE(model.ParseSummary(&dm_, Fixture()));
    EXPECT_TRUE(model.ParseSummary(&dm_, c.value));
    EXPECT_TRUE(model.Elements().empty());
    EXPECT_EQ(model.Records().count, 0);
    // Written back, an empty list is all zeros.
    EXPECT_EQ(Built(model), Bytes(8283, 0));
  }
}

}  // namespace
}  // namespace sheetui
