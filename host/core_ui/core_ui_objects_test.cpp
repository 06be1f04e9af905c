/*
 * Tests the objects a plug-in gets from the core driver: which interfaces are answered and
 * refused, what is logged, and that references balance. The helper is filled from a feature file
 * in the source tree, so the first test needs that sample to be there; the other tests use no
 * file.
 */
#include "host/core_ui/core_ui_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"

namespace kphost {
namespace {

CoreTables SampleTables() {
  CoreTables tables;
  std::string error;
  // EXPECT and not ASSERT, which cannot be used in a function that returns a value; after a failed
  // load the test goes on with what `tables` holds.
  EXPECT_TRUE(LoadCoreTables(compat::testing::SourceDir() / "data/sample/KPSAMPLE_PSCRIPT.features", tables, error))
      << error;
  return tables;
}

// What the core driver's object answers, by what it offers and what it is
// asked; every question is recorded.
TEST(CoreDriverObjectTest, AnswersWhatItOffers) {
  StandInCoreHelperPS helper(SampleTables());
  RecordingCoreUI coreUI;
  const struct {
    const char* what;
    bool offerHelper;
    bool offerCoreUI;
    IID iid;
    HRESULT hr;
    void* expected;
  } kCases[] = {
      {"the helper", true, true, IID_IPrintCoreHelperPS, S_OK, static_cast<IPrintCoreHelperPS*>(&helper)},
      {"the helper, not offered", false, true, IID_IPrintCoreHelperPS, E_NOINTERFACE, nullptr},
      {"another core's helper", true, true, IID_IPrintCoreHelperUni, E_NOINTERFACE, nullptr},
      {"the core UI", true, true, IID_IPrintCoreUI2, S_OK, static_cast<IPrintCoreUI2*>(&coreUI)},
      {"the core UI, not offered", true, false, IID_IPrintCoreUI2, E_NOINTERFACE, nullptr},
  };
  for (const auto& c : kCases) {
    // A new object for each case keeps its list of asked ids at one entry. The helper and the core
    // UI are shared, so a missing release would show in the counts at the end.
    CoreDriverObject core(&helper, &coreUI);
    core.offerHelper = c.offerHelper;
    core.offerCoreUI = c.offerCoreUI;
    int sentinel = 0;
    // Starts non-null, so a refused query passes only if it sets the pointer to null.
    void* object = &sentinel;
    EXPECT_EQ(core.QueryInterface(c.iid, &object), c.hr) << c.what;
    EXPECT_EQ(object, c.expected) << c.what;
    ASSERT_EQ(core.asked().size(), 1u) << c.what;
    EXPECT_EQ(CoreInterfaceName(core.asked()[0]), CoreInterfaceName(c.iid)) << c.what;
    if (object) static_cast<IUnknown*>(object)->Release();
  }
  EXPECT_EQ(helper.References(), 1u);
  EXPECT_EQ(coreUI.references(), 1u);
}

// The core UI keeps each settings list byte for byte, NULs included, and
// answers as scripted.
TEST(RecordingCoreUITest, KeepsEverySettingsListAsGiven) {
  RecordingCoreUI coreUI;
  // The literal is split because \016 would be read as one octal escape. It has 14 bytes with its
  // own closing NUL: 9 for the name, 1 NUL, 2 digits and 2 NULs.
  static const char kList[] = "%PSMemory\0" "16\0";
  DWORD result = 99;
  auto* object = reinterpret_cast<POEMUIOBJ>(static_cast<uintptr_t>(0x1234));
  EXPECT_EQ(coreUI.SetOptions(object, SETOPTIONS_FLAG_KEEP_CONFLICT, kList, 14, &result), S_OK);
  EXPECT_EQ(result, SETOPTIONS_RESULT_NO_CONFLICT);
  coreUI.answer = E_INVALIDARG;
  result = 99;
  EXPECT_EQ(coreUI.SetOptions(nullptr, 0, nullptr, 0, &result), E_INVALIDARG);
  EXPECT_EQ(result, 99u);
  ASSERT_EQ(coreUI.setOptionsCalls().size(), 2u);
  EXPECT_EQ(coreUI.setOptionsCalls()[0].object, object);
  EXPECT_EQ(coreUI.setOptionsCalls()[0].flags, SETOPTIONS_FLAG_KEEP_CONFLICT);
  EXPECT_EQ(coreUI.setOptionsCalls()[0].settings, std::string("%PSMemory\0" "16\0\0", 14));
  EXPECT_EQ(coreUI.setOptionsCalls()[1].settings, "");
  EXPECT_EQ(coreUI.EnumFeatures(nullptr, 0, nullptr, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(coreUI.otherCalls(), 1);
}

TEST(CoreInterfaceNameTest, NamesTheCoreInterfacesAndSpellsOthers) {
  EXPECT_EQ(CoreInterfaceName(IID_IPrintCoreHelperPS), "IPrintCoreHelperPS");
  EXPECT_EQ(CoreInterfaceName(IID_IPrintCoreUI2), "IPrintCoreUI2");
  // IClassFactory has no name in the function, so its id comes out as hex digits padded with
  // zeros.
  EXPECT_EQ(CoreInterfaceName(IID_IClassFactory), "{00000001-0000-0000-C000-000000000046}");
}

}  // namespace
}  // namespace kphost
