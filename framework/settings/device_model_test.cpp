/*
 * Pins down two contracts: what a device model answers when a subclass overrides nothing, and how
 * the container owns models by kind. The base tests call an empty subclass through a CDeviceModel
 * reference and check both the returned value and that the caller's variables keep their starting
 * contents. The container tests add small subclasses that report a tag, count their destruction or
 * record the section they receive, which makes ownership and routing visible from outside. Such
 * counters belong to the test body and must outlive the models pointing at them.
 */
#include "framework/settings/device_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <type_traits>

namespace Kppf {
namespace {

// BaseOnlyModel overrides nothing and can still be created, so no pure virtual is involved: the
// trait is false because the default constructor is not accessible from here.
static_assert(!std::is_constructible_v<CDeviceModel>, "models are made only as derived classes");
// Models are deleted through std::unique_ptr<CDeviceModel>; without a virtual destructor, deleting
// a derived model that way is undefined behaviour.
static_assert(std::has_virtual_destructor_v<CDeviceModel>);
static_assert(std::has_virtual_destructor_v<CFeatureDataCache>);

// A model that keeps every base answer.
class BaseOnlyModel : public CDeviceModel {};

// Sentinels written into every out-parameter before a call: the base answers
// must leave them as they are.
struct Outs {
  // Only compared, never dereferenced, so the address need not be valid.
  const char** list = reinterpret_cast<const char**>(0x1111);
  DWORD count = 77;
  const char* option = "unchanged";
  const WCHAR* wide = u"unchanged";
  BYTE buffer[4] = {1, 2, 3, 4};
  DWORD size = 4;
  DWORD type = 99;
  // Points into the same object, so a copy of Outs would still refer to the original's count and
  // fail Untouched. Rows therefore work on the object by reference.
  const void* data = &count;
  DWORD written = 55;
  DWORD result = 66;
  // One element reveals a clear and an append alike, since either moves the size away from 1; an
  // overwritten element shows in its index of 5.
  std::vector<DescriptionNodeRef> nodes{DescriptionNodeRef{5}};
  CDDAttribute attribute;

  // Text is compared by content, because equal literals need not share an address. The buffer is
  // judged by its first and last bytes.
  bool Untouched() const {
    return list == reinterpret_cast<const char**>(0x1111) && count == 77 && std::string(option) == "unchanged" &&
           std::u16string(wide) == u"unchanged" && buffer[0] == 1 && buffer[3] == 4 && size == 4 && type == 99 &&
           data == &count && written == 55 && result == 66 && nodes.size() == 1 && nodes[0].index == 5 &&
           attribute.Node().index == 0;
  }
};

struct BaseAnswer {
  const char* operation;
  // A std::function is used because some rows capture locals, which a plain function pointer
  // cannot hold; the common signature lets operations with different parameters share one table.
  std::function<HRESULT(CDeviceModel&, Outs&)> call;
  HRESULT expected;
};

// The expected codes fall into two groups. Calls that hand out an attribute node, and those about
// device fonts, give E_FAIL; the remaining queries and setters give S_OK although they deliver
// nothing.
TEST(DeviceModelTest, BaseAnswersOfEveryQuery) {
  // This and the next two locals are captured by reference and used only when the loop runs the
  // rows, so they must live as long as the table.
  const DescriptionNodeRef node{3};
  DEVMODEW devmode{};
  const PRINT_FEATURE_OPTION pair{"Duplex", "None"};
  const std::vector<BaseAnswer> table = {
      {"EnumFeatureNodes", [](CDeviceModel& m, Outs& o) { return m.EnumFeatureNodes(o.nodes); }, S_OK},
      {"EnumFeatures", [](CDeviceModel& m, Outs& o) { return m.EnumFeatures(&o.list, &o.count); }, S_OK},
      {"EnumOptionsOfNode",
       [&](CDeviceModel& m, Outs& o) { return m.EnumOptionsOfNode(node, &o.list, &o.count); }, S_OK},
      {"EnumOptions", [](CDeviceModel& m, Outs& o) { return m.EnumOptions("Duplex", &o.list, &o.count); }, S_OK},
      {"GetFontSubstitution", [](CDeviceModel& m, Outs& o) { return m.GetFontSubstitution(u"Arial", &o.wide); },
       S_OK},
      {"GetBinaryValue", [](CDeviceModel& m, Outs& o) { return m.GetBinaryValue("Pin", o.buffer, &o.size); }, S_OK},
      {"GetOption", [](CDeviceModel& m, Outs& o) { return m.GetOption("Duplex", &o.option); }, S_OK},
      {"GetOptionFromDevmode",
       [&](CDeviceModel& m, Outs& o) { return m.GetOptionFromDevmode(&devmode, sizeof devmode, "Duplex", &o.option); },
       S_OK},
      {"SetFontSubstitution", [](CDeviceModel& m, Outs&) { return m.SetFontSubstitution(u"Arial", u"Helv"); },
       S_OK},
      {"SetBinaryValue", [](CDeviceModel& m, Outs& o) { return m.SetBinaryValue("Pin", o.buffer, 4); }, S_OK},
      {"SetOption", [&](CDeviceModel& m, Outs& o) { return m.SetOption(&pair, &o.result); }, S_OK},
      {"SetOptionInDevmode",
       [&](CDeviceModel& m, Outs& o) { return m.SetOptionInDevmode(&devmode, sizeof devmode, &pair, &o.result); },
       S_OK},
      {"SetOptions",
       [&](CDeviceModel& m, Outs& o) {
         // The single pair is passed as an array of one. Because written starts at 55 and result
         // at 66, even storing 0 in either would fail the row.
         return m.SetOptions(&devmode, sizeof devmode, TRUE, &pair, 1, &o.written, &o.result);
       },
       S_OK},
      {"GetFeatureNodeAttribute",
       [&](CDeviceModel& m, Outs& o) {
         // After this S_OK the type is still 99 and data still points at count, so success from
         // the base does not tell a caller that an attribute was found.
         return m.GetFeatureNodeAttribute(node, "*Name:", &o.type, &o.data, &o.size);
       },
       S_OK},
      {"GetFeatureAttribute",
       [](CDeviceModel& m, Outs& o) {
         return m.GetFeatureAttribute("Duplex", "DisplayName", &o.type, &o.data, &o.size);
       },
       S_OK},
      {"GetGlobalAttribute",
       [](CDeviceModel& m, Outs& o) { return m.GetGlobalAttribute("ColorDevice", &o.type, &o.data, &o.size); },
       S_OK},
      {"GetOptionNodeAttribute",
       [&](CDeviceModel& m, Outs& o) {
         return m.GetOptionNodeAttribute(node, "None", "DisplayName", &o.type, &o.data, &o.size);
       },
       S_OK},
      {"GetOptionAttribute",
       [](CDeviceModel& m, Outs& o) {
         return m.GetOptionAttribute("Duplex", "None", "DisplayName", &o.type, &o.data, &o.size);
       },
       S_OK},
      {"GetGlobalAttributeNode",
       [](CDeviceModel& m, Outs& o) { return m.GetGlobalAttributeNode("*ModelName:", o.attribute); }, E_FAIL},
      {"GetFeatureNodeAttributeNode",
       [&](CDeviceModel& m, Outs& o) { return m.GetFeatureNodeAttributeNode(node, "*Action:", o.attribute); },
       E_FAIL},
      {"GetFeatureAttributeNode",
       [](CDeviceModel& m, Outs& o) { return m.GetFeatureAttributeNode("Duplex", "*Action:", o.attribute); },
       E_FAIL},
      {"GetOptionNodeAttributeNode",
       [&](CDeviceModel& m, Outs& o) {
         return m.GetOptionNodeAttributeNode(node, "None", "*Action:", o.attribute);
       },
       E_FAIL},
      {"GetOptionAttributeNode",
       [](CDeviceModel& m, Outs& o) {
         return m.GetOptionAttributeNode("Duplex", "None", "*Action:", o.attribute);
       },
       E_FAIL},
      {"EnumDeviceFonts", [](CDeviceModel& m, Outs& o) { return m.EnumDeviceFonts(&o.list, &o.count); }, E_FAIL},
      {"GetDeviceFontAttribute",
       [](CDeviceModel& m, Outs& o) {
         // Takes the same three out-parameters as the attribute queries above that give S_OK, yet
         // fails, so the parameter list does not predict the base's code.
         return m.GetDeviceFontAttribute("Courier", "DisplayName", &o.type, &o.data, &o.size);
       },
       E_FAIL},
      {"GetDeviceFontAttributeNode",
       [](CDeviceModel& m, Outs& o) { return m.GetDeviceFontAttributeNode("Courier", "*SubstFont:", o.attribute); },
       E_FAIL},
  };

  BaseOnlyModel derived;
  CDeviceModel& model = derived;
  for (const BaseAnswer& row : table) {
    // Fresh for each row, so a stray write by one operation cannot be blamed on the next.
    Outs outs;
    EXPECT_EQ(row.call(model, outs), row.expected) << row.operation;
    EXPECT_TRUE(outs.Untouched()) << row.operation;
  }
}

TEST(DeviceModelTest, StoreStateOfTheBaseIsNotLoadedForEveryKind) {
  BaseOnlyModel derived;
  CDeviceModel& model = derived;
  // Ties the constant to its number, since the checks below compare with a literal 3.
  EXPECT_EQ(kStoreStateNotLoaded, 3);
  // The mix of small, larger and negative kinds shows that the base does not tell them apart.
  for (int32_t kind : {0, 5, 8, 9, -1}) EXPECT_EQ(model.GetStoreState(kind, "Duplex"), 3) << kind;
  EXPECT_EQ(model.GetStoreState(0, ""), 3);
}

TEST(DeviceModelTest, SettingsAndPointerOperationsOfTheBaseDoNothing) {
  BaseOnlyModel derived;
  CDeviceModel& model = derived;
  EXPECT_FALSE(model.SaveSettings(nullptr, 0));
  EXPECT_FALSE(model.LoadSettings(nullptr, 4));

  // Nothing the base is given is read or kept: the arguments may be any
  // pointer, and the later queries still give the base answers.
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  // Copied after dmSize is set, so the later memcmp reports only changes made by the calls in
  // between.
  const DEVMODEW before = devmode;
  model.SetPublicDevmode(&devmode);
  model.AttachPrivateDevmode(nullptr);
  model.SetCoreHelperPS(nullptr);
  model.SetCoreHelperUni(nullptr);
  std::u16string name = u"Favorite";
  model.SaveFavorite(nullptr, name);
  // The name is given away here, so this call has to come after SaveFavorite, which still needs
  // it.
  model.LoadFavorite(nullptr, std::move(name));
  EXPECT_EQ(std::memcmp(&before, &devmode, sizeof devmode), 0);
  const char* option = "kept";
  EXPECT_EQ(model.GetOption("Orientation", &option), S_OK);
  EXPECT_STREQ(option, "kept");
}

// A model that reports its kind through GetStoreState and its destruction
// through a counter.
class CountedModel : public CDeviceModel {
 public:
  // The counter is borrowed, not owned; it is written in the destructor and so must still exist
  // then.
  CountedModel(int32_t tag, int* destroyed) : m_tag(tag), m_destroyed(destroyed) {}
  ~CountedModel() override { ++*m_destroyed; }
  // Ignores both arguments, so a call with any kind and name identifies the object by its tag.
  int32_t GetStoreState(int32_t, const std::string&) override { return m_tag; }

 private:
  int32_t m_tag;
  int* m_destroyed;
};

TEST(DeviceModelContainerTest, EmptyContainerHasNoModelAndIsNotUnidrv) {
  CDeviceModelContainer container;
  // The last two values are not among the named kinds; 3 also finds nothing in the next test,
  // where all three named kinds are filled.
  for (int32_t kind : {kModelPlugIn, kModelCoreDriver, kModelPublicDevmode, 3, -1})
    EXPECT_EQ(container.GetModel(kind), nullptr) << kind;
  EXPECT_FALSE(container.IsUnidrv());
  container.DeleteAllModels();
  EXPECT_EQ(container.GetModel(kModelPlugIn), nullptr);
}

TEST(DeviceModelContainerTest, ModelsAreFoundByKindAndDestroyedWithTheContainer) {
  int destroyed = 0;
  {
    CDeviceModelContainer container;
    // Added in a different order from the lookups below, with tags 20, 0 and 10, so a lookup by
    // position of insertion would return the wrong tag.
    EXPECT_TRUE(container.AddModel(kModelPublicDevmode, std::make_unique<CountedModel>(20, &destroyed)));
    EXPECT_TRUE(container.AddModel(kModelPlugIn, std::make_unique<CountedModel>(0, &destroyed)));
    EXPECT_TRUE(container.AddModel(kModelCoreDriver, std::make_unique<CountedModel>(10, &destroyed)));
    // ASSERT stops the test here on a null, because the lines below dereference these pointers.
    ASSERT_NE(container.GetModel(kModelPlugIn), nullptr);
    ASSERT_NE(container.GetModel(kModelCoreDriver), nullptr);
    ASSERT_NE(container.GetModel(kModelPublicDevmode), nullptr);
    EXPECT_EQ(container.GetModel(kModelPlugIn)->GetStoreState(0, ""), 0);
    EXPECT_EQ(container.GetModel(kModelCoreDriver)->GetStoreState(0, ""), 10);
    EXPECT_EQ(container.GetModel(kModelPublicDevmode)->GetStoreState(0, ""), 20);
    EXPECT_EQ(container.GetModel(3), nullptr);
    EXPECT_FALSE(container.IsUnidrv());
    EXPECT_EQ(destroyed, 0);
  }
  // The container has gone out of scope: one destruction per model, none missed and none doubled.
  EXPECT_EQ(destroyed, 3);
}

TEST(DeviceModelContainerTest, OccupiedKindLeavesTheOfferedModelWithTheCaller) {
  int destroyed = 0;
  CDeviceModelContainer container;
  ASSERT_TRUE(container.AddModel(kModelCoreDriver, std::make_unique<CountedModel>(1, &destroyed)));
  CDeviceModel* first = container.GetModel(kModelCoreDriver);

  std::unique_ptr<CDeviceModel> second = std::make_unique<CountedModel>(2, &destroyed);
  CDeviceModel* secondAddress = second.get();
  // std::move is only a cast, so a refusing AddModel can leave the pointer filled. Were the model
  // taken before the refusal, second would be null afterwards and the offered model already
  // destroyed.
  EXPECT_FALSE(container.AddModel(kModelCoreDriver, std::move(second)));
  EXPECT_EQ(second.get(), secondAddress);  // still the caller's
  EXPECT_EQ(container.GetModel(kModelCoreDriver), first);
  EXPECT_EQ(destroyed, 0);

  second.reset();
  EXPECT_EQ(destroyed, 1);
  // Tag 1 shows that the first model survived both the refused offer and the deletion of the
  // second.
  EXPECT_EQ(container.GetModel(kModelCoreDriver)->GetStoreState(0, ""), 1);
}

TEST(DeviceModelContainerTest, NullModelLeavesTheKindEmpty) {
  int destroyed = 0;  // outlives the container, whose model counts into it
  CDeviceModelContainer container;
  EXPECT_FALSE(container.AddModel(kModelPlugIn, nullptr));
  EXPECT_EQ(container.GetModel(kModelPlugIn), nullptr);
  // Succeeds only because the refused null did not occupy the kind.
  EXPECT_TRUE(container.AddModel(kModelPlugIn, std::make_unique<CountedModel>(0, &destroyed)));
}

TEST(DeviceModelContainerTest, DeleteAllModelsEmptiesEveryKindAndAllowsNewModels) {
  int destroyed = 0;
  CDeviceModelContainer container;
  for (int32_t kind : {kModelPlugIn, kModelCoreDriver, kModelPublicDevmode})
    ASSERT_TRUE(container.AddModel(kind, std::make_unique<CountedModel>(kind, &destroyed)));

  container.DeleteAllModels();
  EXPECT_EQ(destroyed, 3);
  for (int32_t kind : {kModelPlugIn, kModelCoreDriver, kModelPublicDevmode})
    EXPECT_EQ(container.GetModel(kind), nullptr) << kind;
  EXPECT_FALSE(container.IsUnidrv());

  // The kinds are free again; a second delete or the destructor does not
  // touch the models already gone.
  EXPECT_TRUE(container.AddModel(kModelCoreDriver, std::make_unique<CountedModel>(7, &destroyed)));
  EXPECT_EQ(container.GetModel(kModelCoreDriver)->GetStoreState(0, ""), 7);
  container.DeleteAllModels();
  container.DeleteAllModels();
  // Three models from the first round plus the one added later; the repeated delete adds nothing.
  EXPECT_EQ(destroyed, 4);
}

// Records the private sections it is handed.
class SectionRecordingModel : public CDeviceModel {
 public:
  void AttachPrivateDevmode(PluginDevmodeHeader* section) override {
    ++calls;
    last = section;
  }
  int calls = 0;
  // Starts non-null so that a null section received can be told from no call at all. The address
  // is never dereferenced.
  PluginDevmodeHeader* last = reinterpret_cast<PluginDevmodeHeader*>(0x1);
};

TEST(DeviceModelContainerTest, PrivateSectionGoesToThePlugInModelOnly) {
  BYTE buffer[64] = {};
  auto* section = reinterpret_cast<PluginDevmodeHeader*>(buffer);

  CDeviceModelContainer container;
  container.SetPluginDevmode(section);  // no plug-in model: nothing to reach

  auto core = std::make_unique<SectionRecordingModel>();
  auto pub = std::make_unique<SectionRecordingModel>();
  // Raw pointers are taken before the moves, which leave the unique_ptrs empty. They stay usable
  // while the container holds the models.
  SectionRecordingModel* coreModel = core.get();
  SectionRecordingModel* publicModel = pub.get();
  ASSERT_TRUE(container.AddModel(kModelCoreDriver, std::move(core)));
  ASSERT_TRUE(container.AddModel(kModelPublicDevmode, std::move(pub)));
  container.SetPluginDevmode(section);
  EXPECT_EQ(coreModel->calls, 0);
  EXPECT_EQ(publicModel->calls, 0);

  auto plugIn = std::make_unique<SectionRecordingModel>();
  SectionRecordingModel* plugInModel = plugIn.get();
  ASSERT_TRUE(container.AddModel(kModelPlugIn, std::move(plugIn)));
  container.SetPluginDevmode(section);
  // Exactly 1: the two sections offered before this model was added are not replayed to it.
  EXPECT_EQ(plugInModel->calls, 1);
  EXPECT_EQ(plugInModel->last, section);
  // A null section is passed on too: the model decides what it means.
  container.SetPluginDevmode(nullptr);
  EXPECT_EQ(plugInModel->calls, 2);
  EXPECT_EQ(plugInModel->last, nullptr);
  EXPECT_EQ(coreModel->calls + publicModel->calls, 0);
}

}  // namespace
}  // namespace Kppf
