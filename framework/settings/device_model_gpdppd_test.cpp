/*
 * Checks the two core-driver models against table-driven helpers that count their calls and can be
 * told to fault, so a test sees both what a model answers and whether it asked the helper. Helper
 * tables are parsed from a small text of features, options, attributes, constraints and fonts, and
 * a model is built over the helper by pointer. Shared behaviour runs over both models in one loop,
 * while attribute rules are tested for each kind alone. The container tests cover which helper
 * kind wins, and the favorites tests go on to the per-user registry and read back what a save left
 * there.
 */
#include "framework/settings/device_model_gpdppd.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "compat/registry.h"
#include "compat/testing/test_system.h"
#include "compat/windows.h"
#include "framework/model/description_cache.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/printer_data.h"
#include "framework/settings/favorite_reg_info.h"
#include "framework/testing/favorite_fixture.h"
#include "host/standin/core_helper.h"

namespace Kppf {
namespace {

using kphost::CoreCall;
using kphost::CoreTables;
using kphost::StandInCoreHelperPS;
using kphost::StandInCoreHelperUni;

// Duplex is also a public-DEVMODE feature; Option1 is in the installable
// options group.
constexpr char kCoreFeatures[] =
    "feature Duplex\n"
    "option None\n"
    "option DuplexTumble\n"
    "feature Resolution\n"
    "feature-attribute DisplayName ascii Print Quality\n"
    "option 300dpi\n"
    "option 600dpi\n"
    "default 600dpi\n"
    "feature MediaType\n"
    "option Plain\n"
    "option Transparency\n"
    "feature %PageOrder\n"
    "feature-attribute OpenGroupType ascii General\n"
    "option FrontToBack\n"
    "option BackToFront\n"
    "feature Option1\n"
    "feature-attribute OpenGroupType ascii InstallableOptions\n"
    "option False\n"
    "option True\n"
    "constraint MediaType Transparency Duplex DuplexTumble\n"
    "font Arial = Helvetica\n";

// The parse check is a non-fatal expectation: a bad text marks the test as failed with the
// parser's message, yet the tables are still returned and the test goes on with whatever was read.
CoreTables Tables(const std::string& text = kCoreFeatures) {
  CoreTables t;
  std::string error;
  EXPECT_TRUE(kphost::ParseCoreTables(text, t, error)) << error;
  return t;
}

// A failed call and a null option both come back as "error", so a comparison with an expected
// option fails readably instead of building a string from a null pointer. No feature in the tables
// may therefore have an option of that name.
std::string CurrentOption(CDeviceModel& model, const char* feature) {
  const char* option = nullptr;
  const HRESULT hr = model.GetOption(feature, &option);
  return hr == S_OK && option ? option : "error";
}

// Both models over their helper, for the behaviour they share.
struct Models {
  // The helpers must stay declared before the models. Members are built in this order and
  // destroyed in reverse, so each model's borrowed pointer is valid for the model's whole life.
  // Each helper parses its own tables, so an option set through one model does not show in the
  // other.
  StandInCoreHelperUni uni{Tables()};
  StandInCoreHelperPS ps{Tables()};
  CDeviceModel_Gpd gpd{&uni};
  CDeviceModel_Ppd ppd{&ps};
  // Exactly one of `uni` and `ps` is set, and the methods choose by testing `uni`. This lets one
  // loop body drive two helper types that are reached through different pointers.
  struct Pair {
    const char* name;
    CDeviceModel_GpdPpd* model;
    kphost::StandInCoreHelper<IPrintCoreHelperUni>* uni;
    kphost::StandInCoreHelper<IPrintCoreHelperPS>* ps;
    int Calls(CoreCall call) const { return uni ? uni->Calls(call) : ps->Calls(call); }
    int TotalCalls() const { return uni ? uni->TotalCalls() : ps->TotalCalls(); }
    void Fault(CoreCall call) const { uni ? uni->RaiseAccessViolation(call) : ps->RaiseAccessViolation(call); }
    std::vector<BYTE> Devmode() const { return uni ? uni->MakeDevmode() : ps->MakeDevmode(); }
    // Both arms are cast to the common interface because a conditional expression needs one result
    // type, and the two pointer types do not convert to each other.
    IPrintCoreHelper* Helper() const {
      return uni ? static_cast<IPrintCoreHelper*>(uni) : static_cast<IPrintCoreHelper*>(ps);
    }
  };
  // The pairs point into this object, so they must not outlive it. The copy of the vector itself
  // is harmless, as it holds pointers only.
  std::vector<Pair> Both() { return {{"Gpd", &gpd, &uni, nullptr}, {"Ppd", &ppd, nullptr, &ps}}; }
};

// The stages build on one another: options set through SetOption are still in force when the
// DEVMODE stage checks the current settings, so reordering them changes the expected values.
TEST(CoreDeviceModelTest, PassesCallsAndResultsThroughToTheHelper) {
  Models m;
  for (const auto& p : m.Both()) {
    CDeviceModel& model = *p.model;
    const char** list = nullptr;
    const char** direct = nullptr;
    DWORD count = 0, directCount = 0;
    ASSERT_EQ(model.EnumFeatures(&list, &count), S_OK) << p.name;
    // The helper is asked directly as well, so that the pointers can be compared. Equal pointers
    // show that the model hands on the list itself and not a copy with the same contents.
    ASSERT_EQ(p.Helper()->EnumFeatures(&direct, &directCount), S_OK);
    EXPECT_EQ(list, direct) << p.name;  // the core driver's own list
    EXPECT_EQ(count, 5u) << p.name;
    ASSERT_EQ(model.EnumOptions("Resolution", &list, &count), S_OK) << p.name;
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(list[1], "600dpi");
    EXPECT_EQ(model.EnumOptions("Staple", &list, &count), E_INVALIDARG) << p.name;

    // 600dpi is the second option of Resolution but carries the "default" line in the tables. The
    // helper's count of 1 then shows that one question to the model is one question to the helper.
    EXPECT_EQ(CurrentOption(model, "Resolution"), "600dpi") << p.name;
    EXPECT_EQ(p.Calls(CoreCall::kGetOption), 1) << p.name;
    const char* option = nullptr;
    EXPECT_EQ(model.GetOption("Staple", &option), E_INVALIDARG) << p.name;

    // SetOption: the current settings, conflict resolution on, the
    // helper's conflict result passed back.
    DWORD result = 99;
    // MediaType is still Plain here, so DuplexTumble breaks no constraint. The next pair,
    // MediaType Transparency, does collide with it: resolution keeps the new option and sets
    // Duplex back to None.
    PRINT_FEATURE_OPTION pair{"Duplex", "DuplexTumble"};
    ASSERT_EQ(model.SetOption(&pair, &result), S_OK) << p.name;
    EXPECT_EQ(result, SETOPTIONS_RESULT_NO_CONFLICT);
    pair = {"MediaType", "Transparency"};
    ASSERT_EQ(model.SetOption(&pair, &result), S_OK) << p.name;
    EXPECT_EQ(result, SETOPTIONS_RESULT_CONFLICT_RESOLVED) << p.name;
    EXPECT_EQ(CurrentOption(model, "Duplex"), "None") << p.name;
    ASSERT_EQ(model.SetOption(&pair, nullptr), S_OK) << p.name;  // no result wanted
    pair = {"MediaType", "Glossy"};
    EXPECT_EQ(model.SetOption(&pair, &result), E_INVALIDARG) << p.name;
    // Earlier calls have already raised the counter, so it is noted first and compared afterwards.
    // An unchanged count proves that E_INVALIDARG came from the model; the refusal of "Glossy"
    // just before came from the helper.
    const int setCalls = p.Calls(CoreCall::kSetOptions);
    EXPECT_EQ(model.SetOption(nullptr, &result), E_INVALIDARG) << p.name;
    EXPECT_EQ(p.Calls(CoreCall::kSetOptions), setCalls) << p.name;

    // A DEVMODE of the caller's, as given, resolution as asked.
    std::vector<BYTE> dm = p.Devmode();
    auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
    const PRINT_FEATURE_OPTION pairs[] = {{"Duplex", "DuplexTumble"}, {"MediaType", "Transparency"}};
    DWORD written = 0;
    // The same two options as above, but with resolution off: both are written and the conflict
    // stays. Had the model forced resolution on here as SetOption does, Duplex would not read back
    // as DuplexTumble.
    ASSERT_EQ(model.SetOptions(devmode, static_cast<DWORD>(dm.size()), FALSE, pairs, 2, &written, &result), S_OK);
    EXPECT_EQ(written, 2u) << p.name;
    EXPECT_EQ(result, SETOPTIONS_RESULT_CONFLICT_REMAINED) << p.name;
    ASSERT_EQ(model.GetOptionFromDevmode(devmode, static_cast<DWORD>(dm.size()), "Duplex", &option), S_OK);
    EXPECT_STREQ(option, "DuplexTumble") << p.name;
    // A size of 100 is shorter than a DEVMODEW, although the buffer behind it is long enough. The
    // refusal shows that the caller's size reaches the helper.
    EXPECT_EQ(model.GetOptionFromDevmode(devmode, 100, "Duplex", &option), E_INVALIDARG) << p.name;
    EXPECT_EQ(CurrentOption(model, "Duplex"), "None") << p.name;  // the current settings are not touched

    const WCHAR* font = nullptr;
    // The tables already map Arial to Helvetica, so reading Courier afterwards can only come from
    // this call.
    ASSERT_EQ(model.SetFontSubstitution(u"Arial", u"Courier"), S_OK) << p.name;
    ASSERT_EQ(model.GetFontSubstitution(u"Arial", &font), S_OK) << p.name;
    EXPECT_EQ(std::u16string(font), u"Courier") << p.name;
    EXPECT_EQ(model.SetFontSubstitution(nullptr, u"Courier"), E_INVALIDARG) << p.name;
  }
}

TEST(CoreDeviceModelTest, WithoutHelperEveryHelperCallFails) {
  CDeviceModel_Gpd gpd(nullptr);
  CDeviceModel_Ppd ppd(nullptr);
  for (CDeviceModel_GpdPpd* model : {static_cast<CDeviceModel_GpdPpd*>(&gpd), static_cast<CDeviceModel_GpdPpd*>(&ppd)}) {
    const char** list = nullptr;
    // A recognisable start value: it must survive both failing reads, which shows that the out
    // parameter is not touched when there is no helper.
    const char* option = "unchanged";
    const WCHAR* font = nullptr;
    DWORD count = 0, type = 0, size = 0, written = 0, result = 0;
    const void* data = nullptr;
    PRINT_FEATURE_OPTION pair{"Duplex", "None"};
    std::vector<BYTE> dm(300, 0);
    auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
    EXPECT_EQ(model->EnumFeatures(&list, &count), E_FAIL);
    EXPECT_EQ(model->EnumOptions("Duplex", &list, &count), E_FAIL);
    EXPECT_EQ(model->GetFontSubstitution(u"Arial", &font), E_FAIL);
    EXPECT_EQ(model->SetFontSubstitution(u"Arial", u"Courier"), E_FAIL);
    EXPECT_EQ(model->GetOption("Duplex", &option), E_FAIL);
    EXPECT_EQ(model->GetOptionFromDevmode(devmode, 300, "Duplex", &option), E_FAIL);
    EXPECT_STREQ(option, "unchanged");
    EXPECT_EQ(model->SetOption(&pair, &result), E_FAIL);
    EXPECT_EQ(model->SetOptions(devmode, 300, TRUE, &pair, 1, &written, &result), E_FAIL);
    // The hardest case for the PostScript model, which could answer this display name from the
    // keyword alone. The missing helper takes precedence, so the answer is E_FAIL and `data` stays
    // null.
    EXPECT_EQ(model->GetFeatureAttribute("%PageOrder", "DisplayName", &type, &data, &size), E_FAIL);
    EXPECT_EQ(model->GetGlobalAttribute("LanguageLevel", &type, &data, &size), E_FAIL);
    EXPECT_EQ(model->GetOptionAttribute("%PageOrder", "FrontToBack", "DisplayName", &type, &data, &size), E_FAIL);
    EXPECT_EQ(data, nullptr);
    // The list starts filled to show that it is emptied even when the call fails, so a caller that
    // ignores the result does not work with old names.
    std::vector<std::string> features{"left over"};
    EXPECT_FALSE(model->GetFavoriteFeatures(features));
    EXPECT_TRUE(features.empty());
  }
}

TEST(CoreDeviceModelTest, GuardContainsAnAccessViolationOnlyInGetOptionAndSetOptions) {
  const char* option = nullptr;
  const char** list = nullptr;
  const WCHAR* font = nullptr;
  DWORD count = 0, written = 0, result = 0, type = 0, size = 0;
  const void* data = nullptr;
  PRINT_FEATURE_OPTION pair{"Duplex", "DuplexTumble"};
  std::vector<BYTE> dm;
  // Fetches the pointer at each call. `dm` is assigned anew for every model after the cases were
  // built, so a pointer taken once could be left dangling.
  auto devmode = [&] { return reinterpret_cast<DEVMODEW*>(dm.data()); };
  // A fixed size lets the cases name it before any buffer exists. The loop resizes each DEVMODE to
  // it, so size and buffer agree.
  const DWORD dmSize = 400;
  struct Case {
    const char* what;
    CoreCall call;
    bool guarded;
    std::function<HRESULT(CDeviceModel&)> run;
  } cases[] = {
      {"GetOption", CoreCall::kGetOption, true, [&](CDeviceModel& m) { return m.GetOption("Duplex", &option); }},
      {"GetOptionFromDevmode", CoreCall::kGetOption, true,
       [&](CDeviceModel& m) { return m.GetOptionFromDevmode(devmode(), dmSize, "Duplex", &option); }},
      {"SetOption", CoreCall::kSetOptions, true, [&](CDeviceModel& m) { return m.SetOption(&pair, &result); }},
      {"SetOptions", CoreCall::kSetOptions, true,
       [&](CDeviceModel& m) { return m.SetOptions(devmode(), dmSize, TRUE, &pair, 1, &written, &result); }},
      {"EnumFeatures", CoreCall::kEnumFeatures, false, [&](CDeviceModel& m) { return m.EnumFeatures(&list, &count); }},
      {"EnumOptions", CoreCall::kEnumOptions, false,
       [&](CDeviceModel& m) { return m.EnumOptions("Duplex", &list, &count); }},
      {"GetFontSubstitution", CoreCall::kGetFontSubstitution, false,
       [&](CDeviceModel& m) { return m.GetFontSubstitution(u"Arial", &font); }},
      {"SetFontSubstitution", CoreCall::kSetFontSubstitution, false,
       [&](CDeviceModel& m) { return m.SetFontSubstitution(u"Arial", u"Courier"); }},
      {"GetFeatureAttribute", CoreCall::kGetFeatureAttribute, false,
       [&](CDeviceModel& m) { return m.GetFeatureAttribute("Duplex", "DisplayName", &type, &data, &size); }},
      {"GetGlobalAttribute", CoreCall::kGetGlobalAttribute, false,
       [&](CDeviceModel& m) { return m.GetGlobalAttribute("LanguageLevel", &type, &data, &size); }},
      {"GetOptionAttribute", CoreCall::kGetOptionAttribute, false,
       [&](CDeviceModel& m) { return m.GetOptionAttribute("Duplex", "None", "DisplayName", &type, &data, &size); }},
  };
  for (const Case& c : cases) {
    // New helpers for each case, so that neither a fault set for one operation nor its call count
    // reaches the next case.
    Models m;
    for (const auto& p : m.Both()) {
      const bool attribute = c.call == CoreCall::kGetFeatureAttribute || c.call == CoreCall::kGetGlobalAttribute ||
                             c.call == CoreCall::kGetOptionAttribute;
      // That model answers E_FAIL without calling the helper, so the fault would never be raised
      // and the expected exception would not come.
      if (attribute && p.uni) continue;  // the Unidrv model asks no attribute
      dm = p.Devmode();
      dm.resize(dmSize);
      p.Fault(c.call);
      if (c.guarded) {
        EXPECT_EQ(c.run(*p.model), E_FAIL) << c.what << " " << p.name;
      } else {
        EXPECT_THROW(c.run(*p.model), compat::AccessViolation) << c.what << " " << p.name;
      }
      // Needed beside the result: a model that gave up before the call would answer E_FAIL too.
      // The count of 1 shows that the helper was reached and that the call was not retried after
      // the fault.
      EXPECT_EQ(p.Calls(c.call), 1) << c.what << " " << p.name;
    }
  }
}

TEST(CoreDeviceModelTest, PostScriptDisplayNameOfACoreFeatureIsItsWidenedKeyword) {
  StandInCoreHelperPS helper(Tables());
  CDeviceModel_Ppd model(&helper);
  // Arbitrary start values that no answer here would produce by chance, so an unwanted write to
  // `type` or `size` shows.
  DWORD type = 77, size = 88;
  const void* data = nullptr;
  ASSERT_EQ(model.GetFeatureAttribute("%PageOrder", "DisplayName", &type, &data, &size), S_OK);
  // Kept across the next two answers and read again below. The model must therefore hold a
  // separate copy for each answer; one reused buffer would make this pointer show later text or
  // dangle.
  const WCHAR* first = static_cast<const WCHAR*>(data);
  EXPECT_EQ(std::u16string(first), u"%PageOrder");
  EXPECT_EQ(type, 77u);  // type and size are left alone
  EXPECT_EQ(size, 88u);
  // The byte 0xE9 must become the unit 0x00E9. Where char is signed it is -23, and widening it
  // without going through unsigned char would give 0xFFE9. Decoding it as UTF-8 would fail, as the
  // byte is not a complete sequence.
  ASSERT_EQ(model.GetFeatureAttribute("%Caf\xE9", "DisplayName", &type, &data, &size), S_OK);
  // Byte by byte, not decoded; the helper does not even know the feature.
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(data)), u"%Caf\u00e9");
  // The '%' that matters is the feature's: the option keyword has none and is still the one that
  // is widened.
  ASSERT_EQ(model.GetOptionAttribute("%PageOrder", "BackToFront", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(data)), u"BackToFront");
  EXPECT_EQ(helper.Calls(CoreCall::kGetFeatureAttribute) + helper.Calls(CoreCall::kGetOptionAttribute), 0);
  EXPECT_EQ(std::u16string(first), u"%PageOrder");  // earlier answers stay valid

  // Other attributes, other features, and another spelling ask the helper.
  struct Case {
    const char* feature;
    const char* attribute;
    HRESULT want;
  } cases[] = {
      {"%PageOrder", "OpenGroupType", S_OK},
      {"%PageOrder", "displayname", E_INVALIDARG},
      {"Resolution", "DisplayName", S_OK},
      {"MediaType", "DisplayName", E_INVALIDARG},
  };
  // Each row misses one condition of the rule: another attribute, different letter case, or a
  // feature without '%'. The helper then decides, so MediaType, which has no DisplayName in the
  // tables, yields its E_INVALIDARG. Counters are reset per row so that 1 means this row's call.
  for (const Case& c : cases) {
    helper.ResetCalls();
    data = nullptr;
    EXPECT_EQ(model.GetFeatureAttribute(c.feature, c.attribute, &type, &data, &size), c.want) << c.feature;
    EXPECT_EQ(helper.Calls(CoreCall::kGetFeatureAttribute), 1) << c.feature << " " << c.attribute;
    if (c.want == S_OK) {
      // The value 77 is gone at last: when the helper answers, its type is passed on, unlike under
      // the display-name rule.
      EXPECT_EQ(type, kADT_ASCII);
    }
  }
  ASSERT_EQ(model.GetFeatureAttribute("Resolution", "DisplayName", &type, &data, &size), S_OK);
  // The helper's text is narrow here, whereas the display names made from keywords are UTF-16,
  // hence the different cast.
  EXPECT_STREQ(static_cast<const char*>(data), "Print Quality");
  helper.ResetCalls();
  // Without '%' in the feature keyword the option's name is the helper's matter as well, and the
  // tables hold no option attributes.
  EXPECT_EQ(model.GetOptionAttribute("Resolution", "300dpi", "DisplayName", &type, &data, &size), E_INVALIDARG);
  EXPECT_EQ(helper.Calls(CoreCall::kGetOptionAttribute), 1);
}

TEST(CoreDeviceModelTest, UnidrvModelAnswersNoAttribute) {
  StandInCoreHelperUni helper(Tables());
  CDeviceModel_Gpd model(&helper);
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  EXPECT_EQ(model.GetFeatureAttribute("%PageOrder", "DisplayName", &type, &data, &size), E_FAIL);
  EXPECT_EQ(model.GetGlobalAttribute("LanguageLevel", &type, &data, &size), E_FAIL);
  EXPECT_EQ(model.GetOptionAttribute("%PageOrder", "FrontToBack", "DisplayName", &type, &data, &size), E_FAIL);
  EXPECT_EQ(data, nullptr);
  // A helper is present this time, so the count of 0 separates a fixed refusal from an answer that
  // the helper gave.
  EXPECT_EQ(helper.TotalCalls(), 0);
}

TEST(CoreDeviceModelTest, FavoriteFeaturesLeaveOutPublicFeaturesAndInstallableOptions) {
  {
    // Duplex (public), Resolution, and one installable option.
    StandInCoreHelperPS helper(Tables(
        "feature Duplex\noption None\nfeature Resolution\noption 600dpi\n"
        "feature Option1\nfeature-attribute OpenGroupType ascii InstallableOptions\noption False\n"));
    CDeviceModel_Ppd model(&helper);
    std::vector<std::string> features{"left over"};
    ASSERT_TRUE(model.GetFavoriteFeatures(features));
    // Two different filters are at work: Duplex goes because of its name, Option1 because of its
    // OpenGroupType.
    EXPECT_EQ(features, std::vector<std::string>{"Resolution"});
  }
  // Every public name goes; the group is compared as a whole text, narrow
  // or wide.
  std::string text;
  // Built from the model's own array, so a name added there is covered without a change here. None
  // of these names may then remain in either result below.
  for (const char* name : CDeviceModel_GpdPpd::kPublicModelFeatures) text += "feature " + std::string(name) + "\noption X\n";
  text +=
      "feature Staple\noption None\n"
      "feature Memory\nfeature-attribute OpenGroupType unicode InstallableOptions\noption X\n"
      "feature Tray3\nfeature-attribute OpenGroupType ascii InstallableOptions2\noption X\n"
      "feature Tray4\nfeature-attribute OpenGroupType dword 1\noption X\n"
      "feature Finisher\nfeature-attribute OpenGroupType ascii InstallableOptions\noption X\n";
  StandInCoreHelperPS ps(Tables(text));
  StandInCoreHelperUni uni(Tables(text));
  CDeviceModel_Ppd ppd(&ps);
  CDeviceModel_Gpd gpd(&uni);
  std::vector<std::string> features;
  ASSERT_TRUE(ppd.GetFavoriteFeatures(features));
  // Memory and Finisher go, the group text matching in UTF-16 as well as in ASCII. Tray3 stays
  // because "InstallableOptions2" only begins with the text, and Tray4 because a DWORD is not a
  // text.
  EXPECT_EQ(features, (std::vector<std::string>{"Staple", "Tray3", "Tray4"}));
  ASSERT_TRUE(gpd.GetFavoriteFeatures(features));
  // The same tables keep all five here: this model cannot read OpenGroupType, so nothing is
  // recognised as installable. The vector still held the previous answer and is emptied by the
  // call.
  EXPECT_EQ(features, (std::vector<std::string>{"Staple", "Memory", "Tray3", "Tray4", "Finisher"}));
}

// A core driver that lists a feature twice (the fake's tables cannot).
class ListingHelper final : public IPrintCoreHelperUni {
 public:
  // Only the pointers are stored, so the keywords must outlive the helper; the test passes string
  // literals.
  explicit ListingHelper(std::vector<const char*> features) : features_(std::move(features)) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // A constant count is enough, since the model neither adds nor releases a reference.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetOption(const DEVMODEW*, DWORD, const char*, const char**) override { return E_NOTIMPL; }
  HRESULT SetOptions(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, DWORD*, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT EnumFeatures(const char*** features, DWORD* count) override {
    *features = features_.data();
    *count = static_cast<DWORD>(features_.size());
    // The list and count are filled in even when `result_` is a failure, so a model that looked at
    // them instead of the result would be caught.
    return result_;
  }
  HRESULT EnumOptions(const char*, const char***, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetFontSubstitution(const WCHAR*, const WCHAR**) override { return E_NOTIMPL; }
  HRESULT SetFontSubstitution(const WCHAR*, const WCHAR*) override { return E_NOTIMPL; }
  HRESULT CreateInstanceOfMSXMLObject(REFCLSID, IUnknown*, DWORD, REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOTIMPL;
  }
  std::vector<const char*> features_;
  HRESULT result_ = S_OK;
};

TEST(CoreDeviceModelTest, FavoriteFeaturesDropOnlyTheFirstOfARepeatedPublicName) {
  ListingHelper helper({"Copies", "Staple", "Copies", "Duplex", "Staple"});
  CDeviceModel_Gpd model(&helper);
  std::vector<std::string> features;
  ASSERT_TRUE(model.GetFavoriteFeatures(features));
  // The first Copies and the only Duplex are removed, while the second Copies stays. Staple is not
  // a public name, so both of its entries stay, in the helper's order.
  EXPECT_EQ(features, (std::vector<std::string>{"Staple", "Copies", "Staple"}));
  helper.result_ = E_FAIL;
  EXPECT_FALSE(model.GetFavoriteFeatures(features));
  EXPECT_TRUE(features.empty());
}

TEST(CoreDeviceModelContainerTest, FirstHelperFixesTheModelKind) {
  StandInCoreHelperPS ps(Tables());
  // A single feature instead of five, so the count alone tells which PostScript helper answered.
  StandInCoreHelperPS ps2(Tables("feature Staple\noption None\n"));
  StandInCoreHelperUni uni(Tables());
  const char** list = nullptr;
  DWORD count = 0, type = 0, size = 0;
  const void* data = nullptr;
  {
    CDeviceModelContainer container;
    container.SetCoreHelperPS(&ps);
    container.SetCoreHelperUni(&uni);
    CDeviceModel* model = container.GetModel(kModelCoreDriver);
    ASSERT_NE(dynamic_cast<CDeviceModel_Ppd*>(model), nullptr);
    EXPECT_FALSE(container.IsUnidrv());
    ASSERT_EQ(model->EnumFeatures(&list, &count), S_OK);
    EXPECT_EQ(ps.Calls(CoreCall::kEnumFeatures), 1);  // still the PostScript helper
    EXPECT_EQ(uni.TotalCalls(), 0);
    // Another PostScript helper replaces it.
    container.SetCoreHelperPS(&ps2);
    // The helper is exchanged inside the existing model. The model's address does not change, so
    // pointers that callers already hold keep working.
    EXPECT_EQ(container.GetModel(kModelCoreDriver), model);
    ASSERT_EQ(model->EnumFeatures(&list, &count), S_OK);
    EXPECT_EQ(count, 1u);
    // Create* leave an existing model alone.
    container.CreateGpdModel(&uni);
    EXPECT_EQ(container.GetModel(kModelCoreDriver), model);
    EXPECT_FALSE(container.IsUnidrv());
  }
  {
    CDeviceModelContainer container;
    container.SetCoreHelperUni(&uni);
    container.SetCoreHelperPS(&ps);
    CDeviceModel* model = container.GetModel(kModelCoreDriver);
    ASSERT_NE(dynamic_cast<CDeviceModel_Gpd*>(model), nullptr);
    EXPECT_TRUE(container.IsUnidrv());
    // The model stays a Unidrv one in its behaviour too: the PostScript helper offered second
    // would have answered this attribute.
    EXPECT_EQ(model->GetFeatureAttribute("Resolution", "DisplayName", &type, &data, &size), E_FAIL);
    // The first block already used this helper, so its counter has to be cleared before a total of
    // 0 can mean anything.
    ps.ResetCalls();
    ASSERT_EQ(model->EnumFeatures(&list, &count), S_OK);
    EXPECT_EQ(uni.Calls(CoreCall::kEnumFeatures), 1);
    EXPECT_EQ(ps.TotalCalls(), 0);
    container.CreatePpdModel(&ps);
    EXPECT_EQ(container.GetModel(kModelCoreDriver), model);
    container.DeleteAllModels();
    EXPECT_EQ(container.GetModel(kModelCoreDriver), nullptr);
    // Deleting the models does not clear the recorded kind; it changes only when the PostScript
    // model is created next.
    EXPECT_TRUE(container.IsUnidrv());
    // A model made without a helper gets one later.
    container.CreatePpdModel(nullptr);
    model = container.GetModel(kModelCoreDriver);
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(container.IsUnidrv());
    // The model exists but has nothing to ask. The same pointer works as soon as the container
    // receives a helper, without the model being fetched again.
    EXPECT_EQ(model->EnumFeatures(&list, &count), E_FAIL);
    container.SetCoreHelperPS(&ps);
    EXPECT_EQ(model->EnumFeatures(&list, &count), S_OK);
  }
  // No helper kept a reference.
  EXPECT_EQ(ps.References(), 1u);
  // Both counts are still at 1 after models were made, given new helpers and deleted, so no
  // reference was added and left behind.
  EXPECT_EQ(uni.References(), 1u);
}

// Two printers of a driver with favorites.
class CoreFavoriteTest : public testing::FavoritePrintersTest {
 protected:
  // The base set-up runs before the printers are added. Two are needed to show that what is saved
  // for one is not found under the other.
  void SetUp() override {
    FavoritePrintersTest::SetUp();
    p1_ = AddPrinter(u"P1");
    p2_ = AddPrinter(u"P2");
  }
  // The values of a favorite of `printer`, by name.
  std::map<std::u16string, std::u16string> Stored(HANDLE printer, const std::u16string& favorite) {
    // Reads the registry directly instead of through LoadFavorite, so a mistake made alike in
    // saving and loading cannot hide itself.
    CCurrentUserRegAccess access(FavoriteKey(printer, favorite));
    std::map<std::u16string, std::u16string> values;
    access.EnumValues(values);
    return values;
  }
  // Asks for the Favorite key rather than for one named favorite, so it also serves after a save
  // with an empty name.
  bool FavoritesKeyExists(HANDLE printer) {
    std::u16string key;
    EXPECT_TRUE(GetPerPrinterKeyPath(printer, key));
    return CCurrentUserRegAccess(key + u"\\Favorite").KeyExists();
  }

  HANDLE p1_ = nullptr;
  HANDLE p2_ = nullptr;
};

TEST_F(CoreFavoriteTest, SavesAndLoadsTheCoreOptionsPerPrinter) {
  StandInCoreHelperPS helper(Tables());
  CDeviceModel_Ppd model(&helper);
  // Resolution and %PageOrder move away from their starting options, so the stored values cannot
  // be mistaken for defaults. Duplex is changed as well, to show that even a changed public
  // feature is not saved.
  PRINT_FEATURE_OPTION pairs[] = {{"Resolution", "300dpi"}, {"%PageOrder", "BackToFront"}, {"Duplex", "DuplexTumble"}};
  for (const auto& pair : pairs) ASSERT_EQ(model.SetOption(&pair, nullptr), S_OK);
  model.SaveFavorite(p1_, u"Draft");
  // Duplex is the public model's, Option1 an installable option.
  const std::map<std::u16string, std::u16string> want{
      {u"Resolution", u"300dpi"}, {u"MediaType", u"Plain"}, {u"%PageOrder", u"BackToFront"}};
  EXPECT_EQ(Stored(p1_, u"Draft"), want);
  EXPECT_FALSE(FavoritesKeyExists(p2_));

  // Every option is set to something other than what it had at the save, otherwise a load that did
  // nothing would pass.
  for (const auto& pair : {PRINT_FEATURE_OPTION{"Resolution", "600dpi"}, PRINT_FEATURE_OPTION{"%PageOrder", "FrontToBack"},
                           PRINT_FEATURE_OPTION{"Duplex", "None"}})
    ASSERT_EQ(model.SetOption(&pair, nullptr), S_OK);
  model.LoadFavorite(p2_, u"Draft");  // another printer: nothing stored there
  EXPECT_EQ(CurrentOption(model, "Resolution"), "600dpi");
  model.LoadFavorite(p1_, u"Other");
  EXPECT_EQ(CurrentOption(model, "Resolution"), "600dpi");
  model.LoadFavorite(p1_, u"Draft");
  EXPECT_EQ(CurrentOption(model, "Resolution"), "300dpi");
  EXPECT_EQ(CurrentOption(model, "%PageOrder"), "BackToFront");
  // Duplex was DuplexTumble at the save. Had it been stored, the load would have brought that
  // back.
  EXPECT_EQ(CurrentOption(model, "Duplex"), "None");  // not kept in favorites

  // A stored option the core driver refuses leaves that feature and does
  // not stop the others.
  std::u16string key;
  ASSERT_TRUE(GetPerPrinterKeyPath(p1_, key));
  // "Glossy" is no option in the tables. MediaType comes before %PageOrder in the feature list, so
  // the refusal is met first and the later change of %PageOrder shows that the loop went on.
  ASSERT_TRUE(CCurrentUserRegAccess(key + u"\\" + MakeFavoriteSubKey(u"Draft")).SetString(u"MediaType", u"Glossy"));
  ASSERT_TRUE(SetPerPrinterString(p1_, MakeFavoriteSubKey(u"Draft"), u"%PageOrder", u"FrontToBack"));
  model.LoadFavorite(p1_, u"Draft");
  EXPECT_EQ(CurrentOption(model, "MediaType"), "Plain");
  EXPECT_EQ(CurrentOption(model, "%PageOrder"), "FrontToBack");
}

TEST_F(CoreFavoriteTest, SavesNothingWithoutNameOrFeaturesAndSkipsUnreadableOptions) {
  StandInCoreHelperUni helper(Tables());
  CDeviceModel_Gpd model(&helper);
  model.SaveFavorite(p1_, u"");
  model.SaveFavorite(nullptr, u"Draft");
  EXPECT_FALSE(FavoritesKeyExists(p1_));
  helper.ResetCalls();
  model.LoadFavorite(p1_, u"");
  // The empty name is rejected before the feature list is asked for, so not a single helper call
  // is made.
  EXPECT_EQ(helper.TotalCalls(), 0);

  CDeviceModel_Gpd noHelper(nullptr);
  // With no helper the feature list fails, and the save must end before it creates a key.
  noHelper.SaveFavorite(p1_, u"Draft");
  EXPECT_FALSE(FavoritesKeyExists(p1_));

  // An option the core driver cannot read (an index past the feature's
  // options in its current DEVMODE) is skipped; the others are saved.
  std::vector<BYTE>& current = helper.CurrentDevmode();
  const size_t mediaType = helper.Tables().FindFeature("MediaType");
  // The options follow the public DEVMODEW, two bytes per feature. MediaType, third in the tables,
  // has index 2, so the byte lies 14 + 2 * 2 = 18 past the structure. Its options are 0 and 1,
  // which puts 9 out of range.
  current[sizeof(DEVMODEW) + 14 + 2 * mediaType] = 9;
  model.SaveFavorite(p1_, u"Draft");
  // Option1 is saved here, unlike with the PostScript model, because the Unidrv model cannot tell
  // that it is installable. MediaType is missing because its read failed, Duplex because it is a
  // public feature.
  const std::map<std::u16string, std::u16string> want{
      {u"Resolution", u"600dpi"}, {u"%PageOrder", u"FrontToBack"}, {u"Option1", u"False"}};
  EXPECT_EQ(Stored(p1_, u"Draft"), want);
}

}  // namespace
}  // namespace Kppf
