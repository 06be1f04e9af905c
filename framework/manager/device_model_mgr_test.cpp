/*
 * Tests how a CDeviceModelMgr builds its feature list, picks its core model, and copes with failed
 * or repeated initialisation. Tests usually ask the fixture for a manager, initialised through
 * Ready or merely set up through Prepare, and then inspect its names, objects and models. KindOf
 * reduces a registered object to a short class label, so that expectations fit into tables. A
 * manager borrows the helpers and the DEVMODE it is given, so a test that lends its own locals
 * clears managers_ before they go out of scope.
 */
#include "framework/manager/device_model_mgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/settings/device_model_gpdppd.h"
#include "framework/settings/feature.h"
#include "framework/settings/feature_system.h"
#include "framework/testing/device_model_mgr_fixture.h"

namespace Kppf {
namespace {

static_assert(std::is_abstract_v<IDeviceModelMgr>);
// Deleting a manager through an interface pointer is defined behaviour only with a virtual
// destructor.
static_assert(std::has_virtual_destructor_v<IDeviceModelMgr>);
static_assert(std::is_base_of_v<IDeviceModelMgr, CDeviceModelMgr>);
static_assert(!std::is_abstract_v<CDeviceModelMgr>, "the manager implements the whole interface");
// Features are handed over as unique_ptr and built with the address of their manager, so a copied
// manager could not share them.
static_assert(!std::is_copy_constructible_v<CDeviceModelMgr>);

using testing::Core;
using testing::CoreName;
using testing::InspectableManager;
using testing::ManagerListedFeatures;

using ManagerInitTest = testing::ManagerTest;

// The class a registered name got, or "none".
std::string KindOf(CDeviceModelMgr& m, const char* name) {
  CFeature* f = m.FindFeature(name);
  if (f == nullptr) return "none";
  // Catches an object filed under a name other than the one it reports, which a plain null check
  // would miss.
  if (std::strcmp(f->GetName(), name) != 0) return "misnamed";
  // The system classes are tried first, so an object that also derived from a class tested below
  // would still be labelled "system".
  if (dynamic_cast<CFeature_OSType*>(f) || dynamic_cast<CFeature_CPUType*>(f) ||
      dynamic_cast<CFeature_PluginType*>(f)) {
    return "system";
  }
  if (dynamic_cast<CFeature_PlugIn*>(f)) return "plugin";
  if (dynamic_cast<CFeature_GpdPpd*>(f)) return "core";
  // What is left is labelled by its model number: a ModelKind() of 2 gives "plain2", as expected
  // for Orientation and InputBin.
  return "plain" + std::to_string(f->ModelKind());
}

TEST_F(ManagerInitTest, ListsPluginFeaturesThenCoreOnlyOnesAndRegistersTheRestUnlisted) {
  struct Row {
    const char* name;
    const char* kind;
  };
  const Row rows[] = {
      {"Color", "plugin"},
      {"Duplex", "plugin"},     // mirrors the core Duplex, which gets no object of its own
      {"RESDLL", "plugin"},     // the plug-in's own: only the core keyword is skipped
      {"Stapler", "none"},      // maps to a core feature the core driver lacks
      {"Resolution", "core"},
      {"Option1", "core"},
      {"%PageOrder", "none"},
      {"Orientation", "plain2"},  // public-DEVMODE fields: reachable, not listed
      {"InputBin", "plain2"},
      {"OSType", "system"},
      {"CPUType", "system"},
      {"PluginType", "system"},
      {"duplex", "none"},  // names are compared exactly
  };
  // The same table serves both cores, so the class behind a name must not depend on the core
  // driver.
  for (Core core : {Core::kUni, Core::kPS}) {
    InspectableManager& m = Ready(core);
    EXPECT_EQ(m.Listed(), ManagerListedFeatures()) << CoreName(core);
    EXPECT_EQ(m.PluginFeatureCount(), 8u) << CoreName(core);
    for (const Row& row : rows) EXPECT_EQ(KindOf(m, row.name), row.kind) << CoreName(core) << " " << row.name;
    // A listed name without an object could be offered to a caller but not looked up, so the list
    // itself is walked too.
    for (const std::string& name : m.Listed()) EXPECT_NE(m.FindFeature(name.c_str()), nullptr) << name;
    EXPECT_EQ(m.FindFeature(nullptr), nullptr);
  }
}

TEST_F(ManagerInitTest, CoreResourceAndGroupKeywordsNeverBecomeFeatures) {
  // Without a plug-in RESDLL or Duplex, the core Duplex is core-only while
  // the core RESDLL and %PageOrder stay unknown.
  UseDescription("*Feature: Only\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(8)\n*DefaultOption: x\n}\n");
  for (Core core : {Core::kUni, Core::kPS}) {
    InspectableManager& m = Ready(core);
    // "Only" comes from the plug-in and stands first. Duplex turns up among the core names here
    // because no plug-in entry of that name takes its place.
    EXPECT_EQ(m.Listed(), (std::vector<std::string>{"Only", "Duplex", "Resolution", "PageRegion", "Option1"}))
        << CoreName(core);
    EXPECT_EQ(KindOf(m, "Duplex"), "core") << CoreName(core);
    EXPECT_EQ(KindOf(m, "RESDLL"), "none") << CoreName(core);
    EXPECT_EQ(KindOf(m, "%PageOrder"), "none") << CoreName(core);
    // One of the five listed names is the plug-in's, so the count must stop before the four core
    // names.
    EXPECT_EQ(m.PluginFeatureCount(), 1u);
  }
}

TEST_F(ManagerInitTest, TheFirstCoreHelperFixesTheCoreModelWhileTheFlagFollowsTheLastOne) {
  struct Row {
    Core core;
    DWORD flag;
    bool unidrv;
    bool ppdModel;
  };
  // The kBoth row separates the two rules: the flag reads kCoreUnidrv while the container holds
  // the Ppd model and answers false to IsUnidrv().
  const Row rows[] = {
      {Core::kUni, kCoreUnidrv, true, false},
      {Core::kPS, kCorePostScript, false, true},
      {Core::kBoth, kCoreUnidrv, false, true},
  };
  for (const Row& row : rows) {
    // The flag lives outside the manager and keeps its value between rows. Starting from the wrong
    // value makes the kUni and kPS rows fail if nothing sets it.
    PostScriptCoreFlag = row.core == Core::kUni ? kCorePostScript : kCoreUnidrv;  // the opposite of most rows
    InspectableManager& m = Ready(row.core);
    EXPECT_EQ(PostScriptCoreFlag.load(), row.flag) << CoreName(row.core);
    EXPECT_EQ(m.GetModelContainer().IsUnidrv(), row.unidrv) << CoreName(row.core);
    CDeviceModel* model = m.GetModelContainer().GetModel(kModelCoreDriver);
    // Both casts are checked so that a missing model cannot pass: a null pointer gives false
    // twice, while each row expects exactly one true.
    EXPECT_EQ(dynamic_cast<CDeviceModel_Ppd*>(model) != nullptr, row.ppdModel) << CoreName(row.core);
    EXPECT_EQ(dynamic_cast<CDeviceModel_Gpd*>(model) != nullptr, !row.ppdModel) << CoreName(row.core);
  }
}

// A Unidrv helper that passes every call on, except that it can refuse to
// list the features.
class ListRefusingHelper : public IPrintCoreHelperUni {
 public:
  explicit ListRefusingHelper(IPrintCoreHelperUni& inner) : m_inner(inner) {}
  // Starts out refusing; a test clears it to let the same helper object succeed on a later
  // attempt.
  bool refuse = true;

  // Answered by the inner helper, so an interface obtained this way bypasses the refusal below.
  HRESULT QueryInterface(REFIID iid, void** object) override { return m_inner.QueryInterface(iid, object); }
  // The counts are constant because the object lives on the test's stack and is not destroyed by
  // Release().
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetOption(const DEVMODEW* devmode, DWORD size, const char* feature, const char** option) override {
    return m_inner.GetOption(devmode, size, feature, option);
  }
  HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                     DWORD* written, DWORD* result) override {
    return m_inner.SetOptions(devmode, size, resolve, pairs, count, written, result);
  }
  HRESULT EnumFeatures(const char*** features, DWORD* count) override {
    return refuse ? E_FAIL : m_inner.EnumFeatures(features, count);
  }
  HRESULT EnumOptions(const char* feature, const char*** options, DWORD* count) override {
    return m_inner.EnumOptions(feature, options, count);
  }
  HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) override {
    return m_inner.GetFontSubstitution(trueTypeFont, deviceFont);
  }
  HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) override {
    return m_inner.SetFontSubstitution(trueTypeFont, deviceFont);
  }
  HRESULT CreateInstanceOfMSXMLObject(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                                      void** object) override {
    return m_inner.CreateInstanceOfMSXMLObject(clsid, outer, context, iid, object);
  }

 private:
  IPrintCoreHelperUni& m_inner;
};

TEST_F(ManagerInitTest, AFailedInitializeBuildsNoFeatureAndTheNextOneStartsAgain) {
  ListRefusingHelper refusing(*uni_);
  struct Row {
    const char* name;
    Core core;
    bool withDescription;
    // Runs after Prepare and before the first Initialize; an empty function means that Prepare
    // alone leaves the manager incomplete.
    std::function<void(InspectableManager&)> breakIt;  // may be null
    std::function<void(InspectableManager&)> repair;
  };
  // Each row withholds one thing initialisation needs and then supplies it. The last repair does
  // not set a helper again, it only clears the flag, so the retry has to ask the same helper once
  // more.
  const Row rows[] = {
      {"no description", Core::kPS, false, nullptr,
       [this](InspectableManager& m) { m.SetDeviceDescription(description_.get()); }},
      {"no core helper", Core::kNone, true, nullptr,
       [this](InspectableManager& m) { m.SetCoreHelperUni(uni_.get()); }},
      {"core features cannot be listed", Core::kNone, true,
       [&refusing](InspectableManager& m) { m.SetCoreHelperUni(&refusing); },
       [&refusing](InspectableManager&) { refusing.refuse = false; }},
  };
  for (const Row& row : rows) {
    InspectableManager& m = Prepare(row.core, row.withDescription);
    if (row.breakIt) row.breakIt(m);
    EXPECT_EQ(m.Initialize(true), E_FAIL) << row.name;
    // A failure must leave nothing half built: no registered object, no listed name and no Vlk()
    // object.
    EXPECT_FALSE(m.Initialized()) << row.name;
    EXPECT_EQ(m.RegisteredCount(), 0u) << row.name;
    EXPECT_TRUE(m.Listed().empty()) << row.name;
    EXPECT_EQ(m.Vlk(), nullptr) << row.name;
    // Reinitialize is no way round a failed Initialize; it fails as well until an Initialize has
    // succeeded.
    EXPECT_EQ(m.Reinitialize(true), E_FAIL) << row.name;
    row.repair(m);
    EXPECT_EQ(m.Initialize(true), S_OK) << row.name;
    EXPECT_TRUE(m.Initialized()) << row.name;
    EXPECT_EQ(m.Listed(), ManagerListedFeatures()) << row.name;
    EXPECT_NE(m.Vlk(), nullptr) << row.name;
  }
  managers_.clear();  // before the refusing helper
}

TEST_F(ManagerInitTest, AnUninitialisedManagerNeverAsksTheCoreModelItHas) {
  // The PostScript core model exists, but without a description the
  // initialisation fails and the current options stay out of reach.
  InspectableManager& m = Prepare(Core::kPS, false);
  EXPECT_EQ(m.Initialize(true), E_FAIL);
  CDeviceModel* core = m.GetModelContainer().GetModel(kModelCoreDriver);
  ASSERT_NE(core, nullptr);
  const char* option = nullptr;
  // The model answers when asked directly, so the E_FAIL below comes from the manager's own state
  // and not from a missing value.
  EXPECT_EQ(core->GetOption("%PageOrder", &option), S_OK);
  // Cleared again so that the check after the manager's call shows that it wrote nothing.
  option = nullptr;
  EXPECT_EQ(m.GetCurrentOptionA("%PageOrder", &option), E_FAIL);
  EXPECT_EQ(option, nullptr);
  DWORD result = 0;
  EXPECT_EQ(m.SetCurrentOptionA("%PageOrder", "BackToFront", &result), E_FAIL);
  EXPECT_EQ(m.Reinitialize(false), E_FAIL);
  EXPECT_EQ(m.GetCurrentOptionA("%PageOrder", &option), E_FAIL);

  // A manager that was given nothing at all must also refuse politely: calls fail and the getters
  // answer null.
  InspectableManager fresh;
  EXPECT_EQ(fresh.Reinitialize(true), E_FAIL);
  EXPECT_FALSE(fresh.Initialized());
  EXPECT_EQ(fresh.GetPrinter(), nullptr);
  EXPECT_EQ(fresh.GetDeviceDescription(), nullptr);
  EXPECT_EQ(fresh.GetPublicDevmode(), nullptr);
  EXPECT_EQ(fresh.GetCurrentOptionA("Color", &option), E_FAIL);
}

TEST_F(ManagerInitTest, LaterInitialisationsOnlyRepointTheModels) {
  InspectableManager& m = Ready(Core::kPS);
  EXPECT_EQ(m.GetPrinter(), printer_);
  EXPECT_EQ(m.GetDeviceDescription(), description_.get());
  const std::vector<std::string> names = m.Listed();
  const char** list = nullptr;
  DWORD count = 0;
  ASSERT_EQ(m.EnumFeaturesA(&list, &count), S_OK);
  // Copies the pointers, not the text. The later comparison is by address, so name pointers a
  // caller obtained earlier must still be the ones handed out.
  const std::vector<const char*> pointers(list, list + count);
  std::vector<CFeature*> objects;
  // One name of each kind: plug-in, core, public DEVMODE and system.
  for (const char* name : {"Color", "Resolution", "Orientation", "OSType"}) objects.push_back(m.FindFeature(name));
  const size_t registered = m.RegisteredCount();
  CDeviceModel* publicModel = m.GetModelContainer().GetModel(kModelPublicDevmode);
  CVlkInfo* vlk = m.Vlk();
  const char* option = nullptr;
  ASSERT_EQ(m.GetCurrentOptionA("Orientation", &option), S_OK);
  EXPECT_STREQ(option, "Portrait");

  // The plug-in model keeps this in memory: a rebuilt model would not.
  ASSERT_EQ(m.SetCurrentOption("Color", "Color"), S_OK);

  // A new public DEVMODE through Initialize, then a new helper through
  // Reinitialize; the old helper is gone afterwards.
  DEVMODEW second = publicDevmode_;
  second.dmOrientation = DMORIENT_LANDSCAPE;
  m.SetPublicDevmode(&second);
  ASSERT_EQ(m.Initialize(false), S_OK);
  ASSERT_EQ(m.GetCurrentOptionA("Orientation", &option), S_OK);
  EXPECT_STREQ(option, "Landscape");

  kphost::CoreTables tables;
  std::string error;
  ASSERT_TRUE(kphost::ParseCoreTables(testing::kManagerCoreTables, tables, error)) << error;
  kphost::StandInCoreHelperPS other(tables);
  const PRINT_FEATURE_OPTION pair{"Resolution", "300dpi"};
  DWORD written = 0, result = 0;
  // Set on the new helper alone, before the manager sees it, so reading "300dpi" later proves that
  // the core model was moved to it.
  ASSERT_EQ(other.SetOptions(nullptr, 0, FALSE, &pair, 1, &written, &result), S_OK);
  m.SetCoreHelperPS(&other);
  ASSERT_EQ(m.Reinitialize(true), S_OK);
  // Destroyed before the next read, so a model still pointing at the old helper would touch freed
  // memory.
  ps_.reset();
  ASSERT_EQ(m.GetCurrentOptionA("Resolution", &option), S_OK);
  EXPECT_STREQ(option, "300dpi");

  ASSERT_EQ(m.EnumFeaturesA(&list, &count), S_OK);
  EXPECT_EQ(std::vector<const char*>(list, list + count), pointers);
  EXPECT_EQ(m.Listed(), names);
  std::vector<CFeature*> after;
  for (const char* name : {"Color", "Resolution", "Orientation", "OSType"}) after.push_back(m.FindFeature(name));
  // Compares addresses: the feature objects must be the same ones, not equal replacements.
  EXPECT_EQ(after, objects);
  EXPECT_EQ(m.RegisteredCount(), registered);
  EXPECT_EQ(m.GetModelContainer().GetModel(kModelPublicDevmode), publicModel);
  EXPECT_EQ(m.Vlk(), vlk);
  // The helper present when this feature was created is gone, so its name must not point into that
  // helper.
  EXPECT_STREQ(m.FindFeature("Resolution")->GetName(), "Resolution");
  std::string color;
  EXPECT_EQ(m.GetCurrentOption("Color", color), S_OK);
  EXPECT_EQ(color, "Color");
  managers_.clear();  // before the helper and the DEVMODE it borrows
}

TEST_F(ManagerInitTest, TheCustomisedBuildIsDecidedBeforeTheFeaturesReadTheirCustomisation) {
  struct Row {
    const char* global;
    bool customized;
    const char* paper;  // Paper is fixed to Letter in a customised build
  };
  // The value is matched by case: "True" switches the customised build on and "true" does not. A
  // *PDCTID entry does so by itself.
  const Row rows[] = {
      {"", false, "A4"},
      {"*CustomizedDriver: True\n", true, "Letter"},
      {"*CustomizedDriver: true\n", false, "A4"},
      {"*PDCTID: \"X1\"\n", true, "Letter"},
  };
  for (const Row& row : rows) {
    // The global line goes in front of the usual description, so the rows differ in nothing else.
    UseDescription(std::string(row.global) + testing::kManagerDescription);
    InspectableManager& m = Ready(Core::kUni);
    EXPECT_EQ(m.CustomizedFlag(), row.customized) << row.global;
    const char* option = nullptr;
    ASSERT_EQ(m.GetCurrentOptionA("Paper", &option), S_OK) << row.global;
    EXPECT_STREQ(option, row.paper) << row.global;
  }
}

// Counts its own destruction.
class CountedFeature : public CFeature {
 public:
  CountedFeature(CDeviceModelMgr* m, const char* name, int& deaths)
      : CFeature(m, &m->GetModelContainer(), name, kModelPublicDevmode, false), m_deaths(deaths) {}
  ~CountedFeature() override { ++m_deaths; }

 private:
  int& m_deaths;
};

TEST_F(ManagerInitTest, RegistrationKeepsTheFirstObjectOfAName) {
  // Declared outside the block because the features hold a reference to it and the last one dies
  // with the manager.
  int deaths = 0;
  {
    InspectableManager m;
    auto first = std::make_unique<CountedFeature>(&m, "Extra", deaths);
    // Taken before the move, since the unique_ptr is empty afterwards.
    CFeature* kept = first.get();
    EXPECT_TRUE(m.RegisterFeature("Extra", std::move(first)));
    EXPECT_FALSE(m.RegisterFeature("Extra", std::make_unique<CountedFeature>(&m, "Extra", deaths)));
    EXPECT_EQ(deaths, 1);  // the later object is destroyed at once
    EXPECT_EQ(m.FindFeature("Extra"), kept);
    EXPECT_EQ(m.FindFeature("extra"), nullptr);
    // A null object leaves nothing to destroy, whereas the nameless one below is refused and
    // destroyed, which takes the count from 1 to 2.
    EXPECT_FALSE(m.RegisterFeature("Null", nullptr));
    EXPECT_FALSE(m.RegisterFeature(nullptr, std::make_unique<CountedFeature>(&m, "Nameless", deaths)));
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(m.RegisteredCount(), 1u);
    EXPECT_TRUE(m.Listed().empty());  // registered, never listed
    // Added out of alphabetical order to show that insertion order is kept; the null name is
    // dropped.
    m.AddSpecialFeatureName("B");
    m.AddSpecialFeatureName("A");
    m.AddSpecialFeatureName(nullptr);
    EXPECT_EQ(m.SpecialNames(), (std::vector<std::string>{"B", "A"}));
  }
  // The three are the duplicate, the nameless one and the kept first object.
  EXPECT_EQ(deaths, 3);  // the manager destroys what it keeps
}

}  // namespace
}  // namespace Kppf
