/*
 * Runs the plug-in's device model against one small printer description and checks each answer's
 * result code, type, size and contents. The fixture puts two resource modules into the driver
 * directory, registers and opens a printer, and parses the description. Each test then builds its
 * own model, which borrows that description and printer handle, so both must outlive it. Small
 * helpers call the model's attribute queries and gather the out-parameters into one value the
 * tests compare. Several tests ask twice and compare data pointers, because an equal address shows
 * that the answer came from the model's cache. Out-parameters are often preset to marker values,
 * so that a failing call which wrote to them is noticed.
 */
#include "framework/settings/device_model_plugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "framework/model/description_cache.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/attribute_cache.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/settings/printer_driver_settings.h"
#include "framework/testing/description_helpers.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using compat::testing::TestSystem;
using compat::testing::WriteHostFile;

// Strings live in two modules searched left to right; "pics.dll" is only
// named (bitmap answers do not load it).
const char kModelStrings[] =
    "KPRESOURCE 1\nSTRINGTABLE\n"
    "1000 \"Two-sided \xC3\xA9\"\n2000 \"Long edge\"\n3000 \"Confidential\"\n4000 \"Courier Device\"\n"
    "4001 \"Courier New\"\nEND\n";
// Id 2000 is also in model.dll, which the description's module list names first, so "Shadowed"
// must not appear in any answer. Id 2001 exists here alone and shows that the search goes on to
// the second module.
const char kSharedStrings[] = "KPRESOURCE 1\nSTRINGTABLE\n2000 \"Shadowed\"\n2001 \"LongEdgeReg\"\nEND\n";

// Each feature sets up one case. Duplex has working references, Broken refers to an id that no
// module holds and to the malformed number 12x, and Late needs late.dll, which SetUp does not
// write. Nameless has neither a name nor a default option, Bare has no options at all, and Copies
// is an Integer feature without listed options. Alpha, Beta, Mode and Admin hold values in
// different stores. The enumeration test lists the features, options and fonts in this order, so
// adding or moving one changes its expectations.
const char kDescription[] =
    "*RegSubKey: \"Kp\\Model\"\n"
    "*ColorDevice: False\n"
    "*Product: \"KP 3000\"\n"
    "*Feature: RESDLL\n{\n"
    "*Option: StringRes\n{\n*Name: \"model.dll,shared.dll,late.dll\"\n}\n"
    "*Option: Pics\n{\n*Name: \"pics.dll\"\n}\n"
    "*Option: Empty\n}\n"
    "*Feature: Duplex\n{\n*rcNameID: RESDLL.StringRes.1000\n*InputType: PickOne\n*DefaultOption: Long\n"
    "*Bitmap: RESDLL.Pics.7\n*Legacy: RESDLL.Pics.8\n"
    "*Option: None\n{\n*Name: \"Off\"\n*Icon: RESDLL.Pics.12\n}\n"
    "*Option: Long\n{\n*rcNameID: RESDLL.StringRes.2000\n*rcRegisterNameID: RESDLL.StringRes.2001\n}\n"
    "*Option: Short\n}\n"
    "*Feature: Copies\n{\n*Name: \"Copies\"\n*InputType: Integer\n*DefaultOption: 1\n}\n"
    "*Feature: Nameless\n{\n*Bitmap: nodots\n*Option: First\n{\n*Bitmap: RESDLL.Missing.3\n}\n"
    "*Option: Second\n}\n"
    "*Feature: Broken\n{\n*rcNameID: RESDLL.StringRes.9999\n*Name: \"Broken fallback\"\n*Odd: RESDLL.StringRes.12x\n"
    "*Option: A\n{\n*rcNameID: RESDLL.StringRes.9999\n}\n}\n"
    "*Feature: Late\n{\n*rcNameID: RESDLL.StringRes.5000\n}\n"
    "*Feature: Bare\n{\n*InputType: PickOne\n}\n"
    "*Feature: PageSize\n{\n"
    "*Option: A4\n{\n*ImageableArea: \"1,2,3,4\"\n*HWMargins: \"5\"\n}\n"
    "*Option: CustomPageSize\n{\n*ImageableArea: \"9,9,9,9\"\n*PaperDimension: \"8,8\"\n*HWMargins: \"7\"\n}\n}\n"
    "*Feature: WaterMarkDefaultList\n{\n"
    "*Option: Draft\n{\n*Name: \"Dr\xC3\xA4" "ft\"\n*Text: RESDLL.StringRes.3000\n*Angle: 45\n}\n}\n"
    "*Feature: Alpha\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n*DefaultOption: \"a0\"\n}\n"
    "*Feature: Beta\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n*DefaultOption: \"b0\"\n}\n"
    "*Feature: Mode\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 1\n*DataType: BYTE\n*DefaultOption: 0\n}\n"
    "*Feature: Admin\n{\n*OEMDataType: PRINTERDATA\n*DataType: STR(16)\n*DefaultOption: \"x\"\n}\n"
    "*DeviceFont: Courier\n{\n*rcNameID: RESDLL.StringRes.4000\n*Pitch: 10\n"
    "*SubstFont: Arial\n{\n*rcNameID: RESDLL.StringRes.4001\n}\n}\n"
    "*DeviceFont: Plain\n{\n*Pitch: 12\n}\n";

// The description and the resource modules sit in the driver directory, the
// only folder modules load from; the printer's driver names the description.
class PlugInModelTest : public ::Kppf::testing::FrameworkTest {
 protected:
  // The order matters: the printer refers to the driver by name, so the driver is added first, and
  // the printer must exist before it can be opened. The modules are written before any model
  // exists. The trailing backslash in dir_ lets file names be appended directly.
  void SetUp() override {
    dir_ = sys_->driverDirectory() + u"\\";
    WriteHostFile(sys_.Host(dir_ + u"model.dll"), kModelStrings);
    WriteHostFile(sys_.Host(dir_ + u"shared.dll"), kSharedStrings);
    WriteHostFile(sys_.Host(dir_ + u"model.dxd"), kDescription);
    compat::SpoolerDriver driver;
    driver.name = u"Model Driver";
    driver.dependentFiles = {dir_ + u"model.dxd"};
    ASSERT_TRUE(sys_->spooler().AddDriver(driver));
    compat::SpoolerPrinter printer;
    printer.name = u"Model Printer";
    printer.driverName = u"Model Driver";
    printer.attributes = PRINTER_ATTRIBUTE_LOCAL;
    ASSERT_TRUE(sys_->spooler().AddPrinter(printer));
    // OpenPrinterW takes a pointer to non-const text, hence the separate copy of the name.
    std::u16string name = printer.name;
    // Full access is requested because one test saves printer data through this handle with
    // SaveSettings.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
    // The parsed description comes from the same text that was written as model.dxd, so the one
    // the driver entry names and the one the models read agree.
    description_ = Describe(kDescription);
  }
  // Models are locals of the test bodies and are gone by the time this runs, so no model still
  // holds the handle when it is closed.
  void TearDown() override {
    ClosePrinter(printer_);
  }

  // Builds a description from text alone and gives it the path of model.dxd as its base. Without
  // that base the model's resource handler would have no driver directory to load model.dll and
  // shared.dll from, and the string references would not resolve.
  std::unique_ptr<CDeviceDescription_PlugIn_bin> Describe(const std::string& text) {
    auto description = testing::MakeDescription(sys_, text);
    description->SetBaseDirectory(dir_ + u"model.dxd");
    return description;
  }
  // The model keeps a plain pointer to description_. A test that wants another description must
  // replace description_ while no model made from the old one is still in use, and then call this
  // again.
  std::unique_ptr<CDeviceModel_PlugIn> Model(PluginDevmodeHeader* section = nullptr) {
    return std::make_unique<CDeviceModel_PlugIn>(description_.get(), section, printer_);
  }
  // The node is an index into the current description_, so it means nothing after that is
  // replaced. A failed search is reported with the feature's name, but the test goes on with a
  // default node.
  DescriptionNodeRef Feature(const char* name) {
    DescriptionNodeRef node;
    EXPECT_EQ(description_->FindChildByValue(nullptr, &node, "*Feature:", name), S_OK) << name;
    return node;
  }
  // Forgets every loaded or missing module and points the process at the
  // driver directory again, as a fresh process would find it.
  void ReloadModules() {
    CResourceAccess::ReleaseModules();
    CResourceHandler restore(dir_);
  }
  // A private section with room for the DEVMODE store's data.
  static std::vector<BYTE> Section(DWORD dataSize) {
    // The size written into the header covers header and data together. The data bytes start as
    // zero, which is what the container test reads back as "0" for Mode. Models borrow the
    // section, so the vector has to stay in place while values are read or written through it.
    std::vector<BYTE> bytes(kPluginDevmodeHeaderSize + dataSize, 0);
    WriteNewPluginHeader(reinterpret_cast<PluginDevmodeHeader*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    return bytes;
  }
  // A DEVMODE with a Unidrv private part of 16 bytes and then the section.
  static std::vector<BYTE> Devmode(DWORD dataSize) {
    // The layout is DEVMODEW, then 16 private bytes, then the section from Section(). With a data
    // size of 1 the extra part is 16 + kPluginDevmodeHeaderSize + 1 bytes.
    const DWORD core = 16;
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + core, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmSize = sizeof(DEVMODEW);
    // dmDriverExtra counts everything behind the public DEVMODEW, the section included, although
    // the section is appended further down. The field is a WORD, so the sum has to stay below
    // 65536.
    dm->dmDriverExtra = static_cast<WORD>(core + kPluginDevmodeHeaderSize + dataSize);
    // Byte 8 of the private part carries that part's own size, 16, which tells where the section
    // begins.
    bytes[sizeof(DEVMODEW) + 8] = static_cast<BYTE>(core);
    const std::vector<BYTE> section = Section(dataSize);
    // The insertion may move the buffer, after which dm would point to freed memory. All writes
    // through dm therefore come before it.
    bytes.insert(bytes.end(), section.begin(), section.end());
    return bytes;
  }

  std::u16string dir_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
};

// One attribute answer, its data read as the type says.
struct Answer {
  // Starting from E_UNEXPECTED keeps an answer that was never filled in from passing as S_OK or as
  // one of the failures the tests expect.
  HRESULT hr = E_UNEXPECTED;
  DWORD type = 0;
  const void* data = nullptr;
  DWORD size = 0;

  // Reads up to the NUL and ignores size, so the tests check size separately. It suits narrow
  // texts alone: a binary answer does not count its terminator and is read with its size instead.
  std::string Narrow() const { return data ? std::string(static_cast<const char*>(data)) : "<null>"; }
  std::u16string Wide() const { return data ? std::u16string(static_cast<const char16_t*>(data)) : u"<null>"; }
  // The number of values follows from the size: 16 bytes give the four numbers of a rectangle, 8
  // bytes the two of a size and 4 bytes a single one. Copying with memcpy avoids assuming that the
  // block is aligned for LONG.
  std::vector<LONG> Longs() const {
    std::vector<LONG> v(size / sizeof(LONG));
    if (data) std::memcpy(v.data(), data, v.size() * sizeof(LONG));
    return v;
  }
};

// The data pointer in the result belongs to the model, so an Answer must not be read after the
// model it came from is destroyed.
Answer FeatureAttribute(CDeviceModel& m, const char* feature, const char* attribute) {
  Answer a;
  a.hr = m.GetFeatureAttribute(feature, attribute, &a.type, &a.data, &a.size);
  return a;
}
Answer OptionAttribute(CDeviceModel& m, const char* feature, const char* option, const char* attribute) {
  Answer a;
  a.hr = m.GetOptionAttribute(feature, option, attribute, &a.type, &a.data, &a.size);
  return a;
}
// Folds a failure and a missing text into "<fail>", so that a test can compare the current value
// in one expectation. No default in the description has that text.
std::string Option(CDeviceModel& m, const char* feature) {
  const char* text = nullptr;
  if (m.GetOption(feature, &text) != S_OK || text == nullptr) return "<fail>";
  return text;
}
// Copies the texts, because the callers reuse the same list and count variables for the next
// enumeration.
std::vector<std::string> List(const char** items, DWORD count) {
  std::vector<std::string> v;
  for (DWORD i = 0; i < count; ++i) v.emplace_back(items[i]);
  return v;
}
// Size in bytes of a wide answer with its NUL: "unknown" has 7 characters and gives (7 + 1) * 2 =
// 16.
DWORD WideSize(const std::u16string& text) { return static_cast<DWORD>((text.size() + 1) * 2); }

TEST_F(PlugInModelTest, ANullDescriptionIsRefused) {
  // The refusal has to come from the constructor as this exact type. Any other exception passes
  // the handler by and fails the test as well.
  try {
    CDeviceModel_PlugIn model(nullptr, nullptr, printer_);
    FAIL() << "constructed without a description";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "CDeviceModel_PlugIn");
  }
}

TEST_F(PlugInModelTest, FeaturesOptionsAndFontsAreEnumeratedInDescriptionOrder) {
  auto model = Model();
  const char** list = nullptr;
  DWORD count = 0;
  ASSERT_EQ(model->EnumFeatures(&list, &count), S_OK);
  const std::vector<std::string> features = List(list, count);
  EXPECT_EQ(features, (std::vector<std::string>{"RESDLL", "Duplex", "Copies", "Nameless", "Broken", "Late", "Bare",
                                                "PageSize", "WaterMarkDefaultList", "Alpha", "Beta", "Mode",
                                                "Admin"}));
  std::vector<DescriptionNodeRef> nodes{DescriptionNodeRef{99}};  // appended to
  EXPECT_EQ(model->EnumFeatureNodes(nodes), S_OK);
  // One more than the number of features, because the marker node 99 put in beforehand must
  // survive at index 0. The loop below therefore compares feature i with node i + 1.
  ASSERT_EQ(nodes.size(), features.size() + 1);
  EXPECT_EQ(nodes[0].index, 99u);
  for (size_t i = 0; i < features.size(); ++i) {
    EXPECT_STREQ(description_->GetNodeValue(&nodes[i + 1]), features[i].c_str());
  }

  ASSERT_EQ(model->EnumOptions("Duplex", &list, &count), S_OK);
  EXPECT_EQ(List(list, count), (std::vector<std::string>{"None", "Long", "Short"}));
  ASSERT_EQ(model->EnumOptionsOfNode(Feature("PageSize"), &list, &count), S_OK);
  EXPECT_EQ(List(list, count), (std::vector<std::string>{"A4", "CustomPageSize"}));
  // A feature without options is a success with a count of zero, unlike an unknown feature, which
  // fails.
  ASSERT_EQ(model->EnumOptions("Copies", &list, &count), S_OK);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(model->EnumDeviceFonts(&list, &count), S_OK);
  EXPECT_EQ(List(list, count), (std::vector<std::string>{"Courier", "Plain"}));

  // The marker 77 shows that the failing calls below leave the caller's count alone. The codes
  // differ by operation: the option enumerations answer E_FAIL for a missing pointer, while
  // features and fonts answer E_INVALIDARG.
  count = 77;
  EXPECT_EQ(model->EnumOptions("Nope", &list, &count), E_FAIL);
  EXPECT_EQ(model->EnumOptions(nullptr, &list, &count), E_FAIL);
  EXPECT_EQ(model->EnumOptionsOfNode(Feature("Duplex"), nullptr, &count), E_FAIL);
  EXPECT_EQ(model->EnumFeatures(nullptr, &count), E_INVALIDARG);
  EXPECT_EQ(model->EnumFeatures(&list, nullptr), E_INVALIDARG);
  EXPECT_EQ(model->EnumDeviceFonts(&list, nullptr), E_INVALIDARG);
  EXPECT_EQ(count, 77u);
}

TEST_F(PlugInModelTest, DisplayNamesResolveStringsFallBackToNamesAndOtherwiseAnswerUnknown) {
  auto model = Model();
  struct Row {
    const char* feature;
    const char* option;  // null: the feature's own display name
    const char* attribute;
    std::u16string expected;
  };
  // The rows follow the fallback order: the string reference first, then "*Name:", then the
  // constant "unknown". Broken has a reference to id 9999, which no module holds, and so lands on
  // its "*Name:", while its option A has no name to fall back on. An option that does not exist,
  // such as Duplex/Missing, still answers S_OK with "unknown" rather than an error.
  const Row rows[] = {
      {"Duplex", nullptr, "DisplayName", u"Two-sided \u00e9"},  // RESDLL.StringRes.1000
      {"Copies", nullptr, "DisplayName", u"Copies"},             // *Name:
      {"Broken", nullptr, "DisplayName", u"Broken fallback"},    // string missing: *Name:
      {"Nameless", nullptr, "DisplayName", u"unknown"},
      {"Duplex", "None", "DisplayName", u"Off"},
      {"Duplex", "Long", "DisplayName", u"Long edge"},  // the first module that has it
      {"Duplex", "Short", "DisplayName", u"unknown"},
      {"Duplex", "Missing", "DisplayName", u"unknown"},
      {"Broken", "A", "DisplayName", u"unknown"},
      {"Nameless", "First", "DisplayName", u"unknown"},
      // An Integer feature's options are numbers the description does not
      // list: their keyword is their name.
      {"Copies", "5", "DisplayName", u"5"},
      {"Copies", "120", "DisplayName", u"120"},
      {"Duplex", "Long", "*rcRegisterNameID:", u"LongEdgeReg"},  // only the second module has it
      {"Duplex", "None", "*rcRegisterNameID:", u"unknown"},
  };
  for (int pass = 0; pass < 2; ++pass) {  // the second pass is answered from the cache where one was kept
    for (const Row& row : rows) {
      const Answer a = row.option ? OptionAttribute(*model, row.feature, row.option, row.attribute)
                                  : FeatureAttribute(*model, row.feature, row.attribute);
      const std::string where = std::string(row.feature) + "/" + (row.option ? row.option : "") + " pass " +
                                std::to_string(pass);
      ASSERT_EQ(a.hr, S_OK) << where;
      EXPECT_EQ(a.type, kADT_UNICODE) << where;
      EXPECT_EQ(a.Wide(), row.expected) << where;
      EXPECT_EQ(a.size, WideSize(row.expected)) << where;
    }
  }
  // An Integer option's keyword is interned: one copy, kept by the model.
  const Answer five = OptionAttribute(*model, "Copies", "5", "DisplayName");
  // Interning an equal text returns the stored copy, so the same address shows that the answer
  // itself was taken from there and not built for this call.
  EXPECT_EQ(five.data, model->InternText(u"5"));
  // Device fonts follow the same rule.
  Answer font;
  EXPECT_EQ(model->GetDeviceFontAttribute("Courier", "DisplayName", &font.type, &font.data, &font.size), S_OK);
  EXPECT_EQ(font.Wide(), u"Courier Device");
  EXPECT_EQ(font.type, kADT_UNICODE);
  EXPECT_EQ(model->GetDeviceFontAttribute("Plain", "DisplayName", &font.type, &font.data, &font.size), S_OK);
  EXPECT_EQ(font.Wide(), u"unknown");
  // The size of the constant "unknown": seven characters and the NUL, two bytes each.
  EXPECT_EQ(font.size, 16u);
}

// The steps depend on their order. The name is asked for while late.dll is absent, again after the
// file is written, and once more after it is removed. The module list in the description names
// late.dll from the start, so nothing but the file changes in between.
TEST_F(PlugInModelTest, UnknownIsNotCachedWhileAResolvedNameIs) {
  auto model = Model();
  // "late.dll" is not installed yet: the name cannot be read.
  EXPECT_EQ(FeatureAttribute(*model, "Late", "DisplayName").Wide(), u"unknown");
  // Asking a second time shows that a repeated failure gives the same answer, before the module
  // arrives.
  EXPECT_EQ(FeatureAttribute(*model, "Late", "DisplayName").Wide(), u"unknown");

  // Once the module is there the next question reads it: "unknown" was not
  // kept.
  WriteHostFile(sys_.Host(dir_ + u"late.dll"), "KPRESOURCE 1\nSTRINGTABLE\n5000 \"Arrived late\"\nEND\n");
  // Needed because the process remembers modules it could not find; without forgetting them the
  // new file would not be looked for.
  ReloadModules();
  const Answer first = FeatureAttribute(*model, "Late", "DisplayName");
  EXPECT_EQ(first.Wide(), u"Arrived late");

  // A resolved name is kept: the module may go, the same text stays.
  ASSERT_TRUE(std::filesystem::remove(sys_.Host(dir_ + u"late.dll")));
  // Drops the loaded copy as well as the file's absence from memory, so the text asked for next
  // can no longer come from the module. The equal data pointer below then proves that it came from
  // the model's cache.
  ReloadModules();
  const Answer again = FeatureAttribute(*model, "Late", "DisplayName");
  EXPECT_EQ(again.Wide(), u"Arrived late");
  EXPECT_EQ(again.data, first.data);
}

TEST_F(PlugInModelTest, StringReferencesResolveThroughTheResourceFeature) {
  auto model = Model();
  const DescriptionNodeRef duplex = Feature("Duplex");

  // Narrow answers: UTF-8, cached under the reference text.
  Answer a;
  ASSERT_EQ(model->GetNodeAttribute(&duplex, "*rcNameID:", &a.type, &a.data, &a.size), S_OK);
  EXPECT_EQ(a.type, kADT_ASCII);
  EXPECT_EQ(a.Narrow(), "Two-sided \xC3\xA9");
  // "Two-sided " takes 10 bytes and the accented letter 2 in UTF-8, which makes 12, while the wide
  // form counts 11 characters.
  EXPECT_EQ(a.size, 13u);  // 12 bytes and the NUL
  Answer b;
  ASSERT_EQ(model->GetNodeAttribute(&duplex, "*rcNameID:", &b.type, &b.data, &b.size), S_OK);
  EXPECT_EQ(b.data, a.data);

  // Wide answers: a new block for the caller on every call.
  ModelBlock first, second;
  DWORD type = 0, size = 0;
  ASSERT_EQ(model->GetNodeAttributeW(&duplex, "*rcNameID:", &type, first, &size), S_OK);
  EXPECT_EQ(type, kADT_UNICODE);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(first.get())), u"Two-sided \u00e9");
  EXPECT_EQ(size, WideSize(u"Two-sided \u00e9"));
  // The type pointer is optional for the wide read, so null is accepted here. A plain value is
  // converted just as a resolved reference is: "PickOne" gives (7 + 1) * 2 = 16 bytes.
  ASSERT_EQ(model->GetNodeAttributeW(&duplex, "*InputType:", nullptr, second, &size), S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(second.get())), u"PickOne");
  EXPECT_EQ(size, 16u);
  EXPECT_NE(first.get(), second.get());

  // Only references through the option StringRes are strings; any other
  // value, a reference through another option included, is the text itself
  // inside the description.
  ASSERT_EQ(model->GetNodeAttribute(&duplex, "*Legacy:", &a.type, &a.data, &a.size), S_OK);
  EXPECT_EQ(a.Narrow(), "RESDLL.Pics.8");
  EXPECT_EQ(a.size, 14u);
  const char* inside = nullptr;
  // Finds the same node directly in the description in order to compare addresses. Equal pointers
  // mean that the plain value was handed out in place, with no copy made and no cache entry
  // needed.
  DescriptionNodeRef legacy;
  ASSERT_EQ(description_->FindNthChild(&duplex, &legacy, "*Legacy:", 0), S_OK);
  description_->GetNodeText(&legacy, &inside, nullptr);
  EXPECT_EQ(a.data, inside);

  // References that do not resolve fail, narrow and wide alike.
  const DescriptionNodeRef broken = Feature("Broken");
  // Clearing the answer drops the pointer left by the earlier reads. The check after the loop that
  // data is still null then proves that the failed reads wrote nothing.
  a = Answer{};
  // Two different causes with one result: id 9999 is well formed but in none of the modules, while
  // "12x" is not an unsigned decimal and is refused during parsing.
  for (const char* keyword : {"*rcNameID:", "*Odd:"}) {
    EXPECT_EQ(model->GetNodeAttribute(&broken, keyword, &a.type, &a.data, &a.size), E_FAIL) << keyword;
    ModelBlock none;
    EXPECT_EQ(model->GetNodeAttributeW(&broken, keyword, &type, none, &size), E_FAIL) << keyword;
    EXPECT_EQ(none, nullptr);
  }
  EXPECT_EQ(a.data, nullptr);
  // The codes tell the causes apart: a keyword that is absent or empty gives E_INVALIDARG, while a
  // null keyword, data or size pointer gives E_FAIL.
  EXPECT_EQ(model->GetNodeAttribute(&broken, "*Missing:", &a.type, &a.data, &a.size), E_INVALIDARG);
  EXPECT_EQ(model->GetNodeAttribute(&broken, "", &a.type, &a.data, &a.size), E_INVALIDARG);
  EXPECT_EQ(model->GetNodeAttribute(&broken, nullptr, &a.type, &a.data, &a.size), E_FAIL);
  EXPECT_EQ(model->GetNodeAttribute(&broken, "*Name:", &a.type, nullptr, &a.size), E_FAIL);
  EXPECT_EQ(model->GetNodeAttribute(&broken, "*Name:", &a.type, &a.data, nullptr), E_FAIL);
  EXPECT_EQ(model->GetNodeAttributeW(&broken, "", &type, first, &size), E_INVALIDARG);
  EXPECT_EQ(model->GetNodeAttributeW(&broken, nullptr, &type, first, &size), E_FAIL);
}

TEST_F(PlugInModelTest, ResourceReferencesAreParsedIntoModuleListAndNumber) {
  auto model = Model();
  struct Row {
    const char* text;
    bool ok;
    std::u16string module;
    UINT number;
  };
  // The reference may stand behind other text, as in "see RESDLL.Pics.7". An option that exists
  // but names no modules still parses, giving an empty list and the number 5, whereas an option
  // that does not exist fails. The last rows lack the number, have a malformed one, lack the
  // RESDLL part, or have no text.
  const Row rows[] = {
      {"RESDLL.StringRes.1000", true, u"model.dll,shared.dll,late.dll", 1000},
      {"see RESDLL.Pics.7", true, u"pics.dll", 7},
      {"RESDLL.Empty.5", true, u"", 5},  // an option without *Name:
      {"RESDLL.Missing.5", false, u"", 0},
      {"RESDLL.StringRes", false, u"", 0},
      {"RESDLL.StringRes.12x", false, u"", 0},
      {"StringRes.5", false, u"", 0},
      {nullptr, false, u"", 0},
  };
  for (const Row& row : rows) {
    // Both outputs start with leftovers, so a success has to overwrite them. The row for
    // RESDLL.Empty shows it best: its module must turn from "stale" into an empty text.
    std::u16string module = u"stale";
    UINT number = 123;
    const char* text = row.text ? row.text : "(null)";
    EXPECT_EQ(model->ParseResourceReference(row.text, module, number), row.ok) << text;
    // After a failure the outputs are unspecified, so they are not compared.
    if (!row.ok) continue;
    EXPECT_EQ(module, row.module) << text;
    EXPECT_EQ(number, row.number) << text;
  }
  // Without the resource feature nothing resolves.
  auto other = Describe("*Feature: Duplex\n{\n*rcNameID: RESDLL.StringRes.1000\n}\n");
  auto bare = std::make_unique<CDeviceModel_PlugIn>(other.get(), nullptr, printer_);
  std::u16string module;
  UINT number = 0;
  EXPECT_FALSE(bare->ParseResourceReference("RESDLL.StringRes.1000", module, number));
  EXPECT_EQ(FeatureAttribute(*bare, "Duplex", "DisplayName").Wide(), u"unknown");
}

TEST_F(PlugInModelTest, PageSizeAnswersFixedValuesWhateverTheDescriptionSays) {
  auto model = Model();
  // Left, top, right and bottom in micrometres: a page 210 mm wide and 297 mm high.
  const std::vector<LONG> page{0, 0, 210000, 297000};
  struct Row {
    const char* option;
    const char* attribute;
    HRESULT hr;
    DWORD type;
    std::vector<LONG> values;  // empty: a text of the description
    std::string text;
  };
  // The fixed answers belong to the bare names, and which names count depends on the option:
  // "HWMargins" is fixed for A4 but not for CustomPageSize. The keyword spelling "*HWMargins:"
  // goes to the description instead. So CustomPageSize answers "7" for "*HWMargins:" and fails for
  // "HWMargins", since no child has that name as its keyword.
  const Row rows[] = {
      {"CustomPageSize", "ImageableArea", S_OK, kADT_RECT, page, ""},
      {"CustomPageSize", "PaperDimension", S_OK, kADT_SIZE, {210000, 297000}, ""},
      {"A4", "HWMargins", S_OK, kADT_RECT, page, ""},
      {"A4", "MaxMediaHeight", S_OK, kADT_DWORD, {1116000}, ""},
      {"A4", "MaxMediaWidth", S_OK, kADT_DWORD, {840000}, ""},
      {"Letter", "HWMargins", S_OK, kADT_RECT, page, ""},  // not looked up in the description
      // Every other pair is asked of the description, the name as given.
      {"A4", "ImageableArea", E_INVALIDARG, 0, {}, ""},
      {"A4", "*ImageableArea:", S_OK, kADT_ASCII, {}, "1,2,3,4"},
      {"CustomPageSize", "*ImageableArea:", S_OK, kADT_ASCII, {}, "9,9,9,9"},
      {"CustomPageSize", "HWMargins", E_INVALIDARG, 0, {}, ""},
      {"CustomPageSize", "*HWMargins:", S_OK, kADT_ASCII, {}, "7"},
      {"Letter", "ImageableArea", E_INVALIDARG, 0, {}, ""},
  };
  // The second pass repeats each question, so the fixed answers are checked both when first stored
  // and when read back from the cache.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Row& row : rows) {
      const Answer a = OptionAttribute(*model, "PageSize", row.option, row.attribute);
      const std::string where = std::string(row.option) + " " + row.attribute;
      ASSERT_EQ(a.hr, row.hr) << where;
      if (row.hr != S_OK) continue;
      EXPECT_EQ(a.type, row.type) << where;
      // Empty values mark a row answered from the description, whose size includes the NUL:
      // "1,2,3,4" gives 7 + 1 = 8. Otherwise the size is four bytes for each number, 16 for the
      // rectangle.
      if (row.values.empty()) {
        EXPECT_EQ(a.Narrow(), row.text) << where;
        EXPECT_EQ(a.size, row.text.size() + 1) << where;
      } else {
        EXPECT_EQ(a.size, row.values.size() * 4) << where;
        EXPECT_EQ(a.Longs(), row.values) << where;
      }
    }
  }
  // Each fixed answer is allocated once and then served from the cache.
  Answer a, b;
  ASSERT_EQ(model->GetMaxMediaWidth("PageSize", "A4", &a.type, &a.data, &a.size), S_OK);
  ASSERT_EQ(model->GetMaxMediaWidth("PageSize", "A4", &b.type, &b.data, &b.size), S_OK);
  EXPECT_EQ(a.data, b.data);
  // The general attribute query and the direct operation must build the same cache key, (PageSize,
  // A4, MaxMediaWidth); otherwise this would be a second block at another address.
  EXPECT_EQ(OptionAttribute(*model, "PageSize", "A4", "MaxMediaWidth").data, a.data);
}

TEST_F(PlugInModelTest, ColorDeviceIsFalseOnlyForTheTwoSpellingsAndProductIsBinary) {
  struct Row {
    const char* value;  // null: no *ColorDevice:
    HRESULT hr;
    BYTE expected;
  };
  // The comparison is exact and sees case, so "false" and "0" count as true. A missing entry is an
  // error and does not become a false value.
  const Row rows[] = {
      {"True", S_OK, 1},  {"False", S_OK, 0}, {"FALSE", S_OK, 0},
      {"false", S_OK, 1}, {"0", S_OK, 1},     {nullptr, E_INVALIDARG, 0},
  };
  for (const Row& row : rows) {
    std::string text = "*Product: \"KP 3000\"\n";
    if (row.value) text += std::string("*ColorDevice: ") + row.value + "\n";
    // The model of the previous round has already been destroyed at the end of its loop body, so
    // nothing refers to the description replaced here.
    description_ = Describe(text);
    auto model = Model();
    Answer a;
    a.hr = model->GetGlobalAttribute("ColorDevice", &a.type, &a.data, &a.size);
    const char* value = row.value ? row.value : "(absent)";
    ASSERT_EQ(a.hr, row.hr) << value;
    if (row.hr != S_OK) continue;
    EXPECT_EQ(a.type, kADT_BOOL) << value;
    EXPECT_EQ(a.size, 1u) << value;
    EXPECT_EQ(*static_cast<const BYTE*>(a.data), row.expected) << value;
  }
  // This model reads the description of the last row, which holds "*Product:" and no
  // "*ColorDevice:".
  auto model = Model();
  Answer a;
  ASSERT_EQ(model->GetGlobalAttribute("Product", &a.type, &a.data, &a.size), S_OK);
  EXPECT_EQ(a.type, kADT_BINARY);
  EXPECT_EQ(a.size, 7u);  // no terminator
  // The text is built with the reported size, because a binary answer excludes the terminator: 7
  // bytes here, against 8 for the same value read as text below.
  EXPECT_EQ(std::string(static_cast<const char*>(a.data), a.size), "KP 3000");
  // Any other name is the keyword as given.
  ASSERT_EQ(model->GetGlobalAttribute("*Product:", &a.type, &a.data, &a.size), S_OK);
  EXPECT_EQ(a.type, kADT_ASCII);
  EXPECT_EQ(a.size, 8u);
  EXPECT_EQ(model->GetGlobalAttribute("ModelName", &a.type, &a.data, &a.size), E_INVALIDARG);
  EXPECT_EQ(model->GetGlobalAttribute("Product", nullptr, &a.data, &a.size), E_FAIL);
  const char* text = nullptr;
  DWORD size = 0;
  ASSERT_EQ(model->GetGlobalText("*Product:", &text, &size), S_OK);
  EXPECT_STREQ(text, "KP 3000");
}

TEST_F(PlugInModelTest, DefaultOptionFallsBackToTheFirstOption) {
  auto model = Model();
  struct Row {
    const char* feature;
    HRESULT hr;
    const char* expected;
  };
  // Duplex names its default, "Long", although "None" is its first option. Nameless and PageSize
  // have no "*DefaultOption:" and fall back to their first "*Option:". Bare has neither, so the
  // failed search comes back as E_INVALIDARG.
  const Row rows[] = {
      {"Duplex", S_OK, "Long"},
      {"Nameless", S_OK, "First"},
      {"PageSize", S_OK, "A4"},
      {"Bare", E_INVALIDARG, nullptr},  // neither
  };
  for (const Row& row : rows) {
    const Answer a = FeatureAttribute(*model, row.feature, "DefaultOption");
    ASSERT_EQ(a.hr, row.hr) << row.feature;
    if (row.hr != S_OK) continue;
    EXPECT_EQ(a.type, kADT_ASCII) << row.feature;
    EXPECT_EQ(a.Narrow(), row.expected) << row.feature;
  }
}

TEST_F(PlugInModelTest, BitmapsNameTheModuleOfTheirResourceOptionAndTheNumber) {
  auto model = Model();
  struct Row {
    const char* option;  // null: the feature's "*Bitmap:"
    const char* feature;
    const char* attribute;
    HRESULT hr;
    const char* expected;
  };
  // "RESDLL.Pics.7" is read as feature RESDLL, option Pics and number 7; the option's "*Name:" is
  // pics.dll, hence "pics.dll=7". A value without two dots, a missing value and an unknown option
  // all end in E_FAIL, whatever the underlying search returned.
  const Row rows[] = {
      {nullptr, "Duplex", "*Bitmap:", S_OK, "pics.dll=7"},
      {"None", "Duplex", "*Icon:", S_OK, "pics.dll=12"},
      {"Long", "Duplex", "*Icon:", E_FAIL, nullptr},       // no value
      {nullptr, "Nameless", "*Bitmap:", E_FAIL, nullptr},  // "nodots"
      {"First", "Nameless", "*Bitmap:", E_FAIL, nullptr},  // no such resource option
  };
  for (const Row& row : rows) {
    const Answer a = row.option ? OptionAttribute(*model, row.feature, row.option, row.attribute)
                                : FeatureAttribute(*model, row.feature, row.attribute);
    const std::string where = std::string(row.feature) + "/" + (row.option ? row.option : "");
    ASSERT_EQ(a.hr, row.hr) << where;
    if (row.hr != S_OK) continue;
    EXPECT_EQ(a.type, kADT_ASCII) << where;
    EXPECT_EQ(a.Narrow(), row.expected) << where;
    EXPECT_EQ(a.size, std::strlen(row.expected) + 1) << where;
    // Asks the same question again: the answer text is composed by the model, so an equal address
    // means the stored block was served.
    EXPECT_EQ((row.option ? OptionAttribute(*model, row.feature, row.option, row.attribute)
                          : FeatureAttribute(*model, row.feature, row.attribute))
                  .data,
              a.data)
        << where << ": cached";
  }
  // The resolve operation itself hands a new block to the caller.
  ModelBlock block;
  DWORD type = 0, size = 0;
  const DescriptionNodeRef duplex = Feature("Duplex");
  ASSERT_EQ(model->ResolveFeatureBitmap(&duplex, &type, block, &size), S_OK);
  EXPECT_STREQ(reinterpret_cast<const char*>(block.get()), "pics.dll=7");
  // The block from the resolve operation belongs to the caller and is freed with its ModelBlock,
  // so it must not be the one kept in the cache.
  EXPECT_NE(static_cast<const void*>(block.get()), FeatureAttribute(*model, "Duplex", "*Bitmap:").data);
}

TEST_F(PlugInModelTest, WatermarkListTextsAreWideAndCached) {
  auto model = Model();
  struct Row {
    const char* attribute;
    HRESULT hr;
    DWORD type;
    std::u16string expected;
  };
  // For this feature the attribute name decides the width: the four display texts are wide, and
  // anything else is narrow. "*Text:" is a reference to id 3000 and is resolved on the way.
  // "DisplayName" gets no special treatment here and is searched for as a keyword, which no child
  // has.
  const Row rows[] = {
      {"*Name:", S_OK, kADT_UNICODE, u"Dr\u00e4ft"},
      {"*Text:", S_OK, kADT_UNICODE, u"Confidential"},
      {"*Angle:", S_OK, kADT_ASCII, u"45"},              // narrow, as written
      {"DisplayName", E_INVALIDARG, 0, u""},             // not a display name here
      {"*FontFaceName:", E_INVALIDARG, 0, u""},
  };
  for (const Row& row : rows) {
    const Answer a = OptionAttribute(*model, "WaterMarkDefaultList", "Draft", row.attribute);
    ASSERT_EQ(a.hr, row.hr) << row.attribute;
    if (row.hr != S_OK) continue;
    EXPECT_EQ(a.type, row.type) << row.attribute;
    if (row.type == kADT_UNICODE) {
      EXPECT_EQ(a.Wide(), row.expected) << row.attribute;
      EXPECT_EQ(a.size, WideSize(row.expected)) << row.attribute;
      // Wide texts are converted copies, so the same address on a second query shows that the
      // first copy was cached.
      EXPECT_EQ(OptionAttribute(*model, "WaterMarkDefaultList", "Draft", row.attribute).data, a.data);
    } else {
      EXPECT_EQ(a.Narrow(), WideToUtf8(row.expected)) << row.attribute;
    }
  }
  // An unknown watermark option returns the failure of the option search, unlike the display name
  // of an unknown option in other features, which is "unknown".
  EXPECT_EQ(OptionAttribute(*model, "WaterMarkDefaultList", "Final", "*Name:").hr, E_INVALIDARG);
}

TEST_F(PlugInModelTest, DeviceFontsAnswerAttributesAndNodes) {
  auto model = Model();
  Answer a;
  ASSERT_EQ(model->GetDeviceFontAttribute("Courier", "*Pitch:", &a.type, &a.data, &a.size), S_OK);
  EXPECT_EQ(a.Narrow(), "10");
  EXPECT_EQ(a.type, kADT_ASCII);
  // A font that is not in the description gives the search's E_INVALIDARG; null arguments, as in
  // the next two calls, give E_FAIL.
  EXPECT_EQ(model->GetDeviceFontAttribute("Nope", "*Pitch:", &a.type, &a.data, &a.size), E_INVALIDARG);
  EXPECT_EQ(model->GetDeviceFontAttribute("Courier", "*Pitch:", &a.type, nullptr, &a.size), E_FAIL);
  EXPECT_EQ(model->GetDeviceFontAttribute(nullptr, "DisplayName", &a.type, &a.data, &a.size), E_FAIL);

  // "*SubstFont:" is a node with children of its own inside the font's entry. Its "*rcNameID:" is
  // a reference to id 4001, and reading it through the bound node has to give the loaded string
  // "Courier New".
  CDDAttribute subst;
  ASSERT_EQ(model->GetDeviceFontAttributeNode("Courier", "*SubstFont:", subst), S_OK);
  std::vector<std::u16string> names;
  EXPECT_EQ(subst.GetStrings("*rcNameID:", names), S_OK);
  EXPECT_EQ(names, std::vector<std::u16string>{u"Courier New"});
  EXPECT_EQ(model->GetDeviceFontAttributeNode("Plain", "*SubstFont:", subst), E_INVALIDARG);
  EXPECT_EQ(model->GetDeviceFontAttributeNode("Courier", nullptr, subst), E_FAIL);
  EXPECT_EQ(model->GetDeviceFontAttributeNode(nullptr, "*SubstFont:", subst), E_FAIL);

  ModelBlock text;
  DWORD size = 0;
  ASSERT_EQ(model->GetDeviceFontTextW("Plain", "*Pitch:", text, &size), S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text.get())), u"12");
  // Two digits and the NUL, two bytes each.
  EXPECT_EQ(size, 6u);
}

TEST_F(PlugInModelTest, AttributeNodesBindTheFirstChildWithTheKeyword) {
  auto model = Model();
  // Reads the raw value of the bound node from the description, so a reference shows up
  // unresolved, as in "RESDLL.Pics.7". That makes it clear which node was bound.
  auto value = [&](const CDDAttribute& node) {
    const DescriptionNodeRef ref = node.Node();
    const char* text = description_->GetNodeValue(&ref);
    return std::string(text ? text : "<none>");
  };
  CDDAttribute node;
  ASSERT_EQ(model->GetGlobalAttributeNode("*Product:", node), S_OK);
  EXPECT_EQ(value(node), "KP 3000");
  ASSERT_EQ(model->GetFeatureAttributeNode("Duplex", "*Option:", node), S_OK);
  EXPECT_EQ(value(node), "None");
  ASSERT_EQ(model->GetFeatureNodeAttributeNode(Feature("Duplex"), "*Bitmap:", node), S_OK);
  EXPECT_EQ(value(node), "RESDLL.Pics.7");
  ASSERT_EQ(model->GetOptionAttributeNode("Duplex", "Long", "*rcRegisterNameID:", node), S_OK);
  EXPECT_EQ(value(node), "RESDLL.StringRes.2001");
  ASSERT_EQ(model->GetOptionNodeAttributeNode(Feature("PageSize"), "A4", "*HWMargins:", node), S_OK);
  EXPECT_EQ(value(node), "5");
  // The bound node reads its own children, strings resolved.
  ASSERT_EQ(model->GetOptionAttributeNode("RESDLL", "StringRes", "*Name:", node), S_OK);
  // Binds the same variable again, now to the first option, "None". The failing calls further down
  // must leave exactly this binding in place.
  ASSERT_EQ(model->GetFeatureAttributeNode("Duplex", "*Option:", node), S_OK);
  std::string name;
  EXPECT_EQ(node.GetValue("*Name:", name), S_OK);
  EXPECT_EQ(name, "Off");

  struct Row {
    const char* what;
    HRESULT got;
    HRESULT expected;
  };
  // The calls run while the array is being initialised, from top to bottom and all on the same
  // node. An unknown feature gives E_FAIL, but an unknown option returns the search's
  // E_INVALIDARG.
  const Row rows[] = {
      {"global, no keyword", model->GetGlobalAttributeNode(nullptr, node), E_FAIL},
      {"global, empty keyword", model->GetGlobalAttributeNode("", node), E_INVALIDARG},
      {"global, absent", model->GetGlobalAttributeNode("*Nothing:", node), E_INVALIDARG},
      {"feature, no name", model->GetFeatureAttributeNode(nullptr, "*Option:", node), E_FAIL},
      {"feature, unknown", model->GetFeatureAttributeNode("Nope", "*Option:", node), E_FAIL},
      {"feature node, no keyword", model->GetFeatureNodeAttributeNode(Feature("Duplex"), nullptr, node), E_FAIL},
      {"option, unknown", model->GetOptionAttributeNode("Duplex", "Nope", "*Name:", node), E_INVALIDARG},
      {"option, no option", model->GetOptionAttributeNode("Duplex", nullptr, "*Name:", node), E_FAIL},
      {"option, unknown feature", model->GetOptionAttributeNode("Nope", "None", "*Name:", node), E_FAIL},
      {"option node, no keyword", model->GetOptionNodeAttributeNode(Feature("Duplex"), "None", nullptr, node),
       E_FAIL},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got, row.expected) << row.what;
  EXPECT_EQ(value(node), "None");  // failures leave the last binding
}

TEST_F(PlugInModelTest, AttributeQueriesRefuseMissingArguments) {
  auto model = Model();
  const DescriptionNodeRef duplex = Feature("Duplex");
  DWORD type = 0, size = 0;
  // An address no query would hand out serves as the marker; the check after the loop shows that
  // none of the refused calls replaced it.
  const void* data = &size;
  struct Row {
    const char* what;
    HRESULT got;
  };
  // The queries run as the array is initialised, each with a single thing wrong, so every row
  // tests one check on its own.
  const Row rows[] = {
      {"feature, no name", model->GetFeatureAttribute(nullptr, "DisplayName", &type, &data, &size)},
      {"feature, unknown", model->GetFeatureAttribute("Nope", "DisplayName", &type, &data, &size)},
      {"feature, no attribute", model->GetFeatureAttribute("Duplex", nullptr, &type, &data, &size)},
      {"feature, no type", model->GetFeatureNodeAttribute(duplex, "DisplayName", nullptr, &data, &size)},
      {"feature, no size", model->GetFeatureNodeAttribute(duplex, "*Bitmap:", &type, &data, nullptr)},
      {"option, no feature", model->GetOptionAttribute(nullptr, "None", "DisplayName", &type, &data, &size)},
      {"option, unknown feature", model->GetOptionAttribute("Nope", "None", "DisplayName", &type, &data, &size)},
      {"option, no option", model->GetOptionAttribute("Duplex", nullptr, "DisplayName", &type, &data, &size)},
      {"option, no data", model->GetOptionNodeAttribute(duplex, "None", "DisplayName", &type, nullptr, &size)},
      {"option, no attribute", model->GetOptionNodeAttribute(duplex, "None", nullptr, &type, &data, &size)},
      {"global, no data", model->GetGlobalAttribute("ColorDevice", &type, nullptr, &size)},
      {"font, no attribute", model->GetDeviceFontAttribute("Courier", nullptr, &type, &data, &size)},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got, E_FAIL) << row.what;
  EXPECT_EQ(data, &size);
  // The same unknown option gives different codes by attribute: "*Icon:" takes the bitmap path,
  // which turns any missing part into E_FAIL, while "*Other:" returns the option search's own
  // failure.
  EXPECT_EQ(model->GetOptionAttribute("Duplex", "Nope", "*Icon:", &type, &data, &size), E_FAIL);
  EXPECT_EQ(model->GetOptionAttribute("Duplex", "Nope", "*Other:", &type, &data, &size), E_INVALIDARG);
}

TEST_F(PlugInModelTest, SetOptionsStoresOnlyTheFirstPair) {
  const PRINT_FEATURE_OPTION pairs[] = {{"Alpha", "a1"}, {"Beta", "b1"}};
  struct Row {
    BOOL resolve;
    DWORD count;
    HRESULT hr;
    DWORD written;  // 55: untouched
    DWORD result;   // 66: untouched
    const char* alpha;
  };
  // With resolve set the count must be exactly 1, so both 2 and 0 are refused before anything is
  // stored. Without it a count of 2 succeeds, yet written is 1 and Beta keeps "b0". A count of 0
  // fails in either case.
  const Row rows[] = {
      {TRUE, 2, E_FAIL, 55, 66, "a0"},  // conflict resolution takes exactly one pair
      {TRUE, 0, E_FAIL, 55, 66, "a0"},
      {FALSE, 2, S_OK, 1, 0, "a1"},     // the second pair is not stored
      {TRUE, 1, S_OK, 1, 0, "a1"},
      {FALSE, 0, E_FAIL, 55, 66, "a0"},  // no pair to store
  };
  for (const Row& row : rows) {
    // A new model for each row starts again from the defaults "a0" and "b0", so a value stored by
    // one row cannot satisfy the next.
    auto model = Model();
    DWORD written = 55, result = 66;
    const std::string where = "resolve " + std::to_string(row.resolve) + " count " + std::to_string(row.count);
    EXPECT_EQ(model->SetOptions(nullptr, 0, row.resolve, pairs, row.count, &written, &result), row.hr) << where;
    EXPECT_EQ(written, row.written) << where;
    EXPECT_EQ(result, row.result) << where;
    EXPECT_EQ(Option(*model, "Alpha"), row.alpha) << where;
    EXPECT_EQ(Option(*model, "Beta"), "b0") << where;
  }
  auto model = Model();
  EXPECT_EQ(model->SetOptions(nullptr, 0, FALSE, nullptr, 1, nullptr, nullptr), E_FAIL);
  // Starting at the second element makes Beta the first pair of the call, which is why it is
  // stored this time.
  EXPECT_EQ(model->SetOptions(nullptr, 0, FALSE, pairs + 1, 1, nullptr, nullptr), S_OK);  // outs optional
  EXPECT_EQ(Option(*model, "Beta"), "b1");
  // The count rule is met here, so the failure comes from the settings, which do not know the
  // feature; written must stay untouched in that case too.
  const PRINT_FEATURE_OPTION unknown{"Nowhere", "1"};
  DWORD written = 55;
  EXPECT_EQ(model->SetOptions(nullptr, 0, TRUE, &unknown, 1, &written, nullptr), E_FAIL);
  EXPECT_EQ(written, 55u);
}

TEST_F(PlugInModelTest, ValuesGoThroughTheSettingsStores) {
  auto model = Model();
  DWORD result = 66;
  const PRINT_FEATURE_OPTION alpha{"Alpha", "set"};
  // Has to be asked before anything reads or sets Alpha, since the state changes to kStateChanged
  // once the value is set.
  EXPECT_EQ(model->GetStoreState(kStoreTemp, "Alpha"), kStateNotLoaded);
  EXPECT_EQ(model->SetOption(&alpha, &result), S_OK);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(Option(*model, "Alpha"), "set");
  EXPECT_EQ(model->GetStoreState(kStoreTemp, "Alpha"), kStateChanged);
  // Store kinds run from 0 to 8, so 9 is out of range and gives the same answer as a value that
  // has not been loaded.
  EXPECT_EQ(model->GetStoreState(9, "Alpha"), kStateNotLoaded);
  EXPECT_EQ(model->SetOption(nullptr, &result), E_FAIL);
  const PRINT_FEATURE_OPTION unknown{"Nowhere", "1"};
  // Reset because the successful call above set it to 0; a failed one must leave the 66.
  result = 66;
  EXPECT_EQ(model->SetOption(&unknown, &result), E_FAIL);
  EXPECT_EQ(result, 66u);
  EXPECT_EQ(Option(*model, "Nowhere"), "<fail>");

  const BYTE bytes[] = {0x01, 0xAB};
  EXPECT_EQ(model->SetBinaryValue("Beta", bytes, 2), S_OK);
  // Binary data is kept as lower-case hex text, two digits a byte, so 0x01 0xAB reads back as
  // "01ab" through the text query.
  EXPECT_EQ(Option(*model, "Beta"), "01ab");
  BYTE out[4] = {};
  // The size goes in as the room in the buffer, 4 bytes, and comes back as the bytes written, 2.
  DWORD size = sizeof out;
  EXPECT_EQ(model->GetBinaryValue("Beta", out, &size), S_OK);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(out[1], 0xAB);

  // A printer-data value saved by one model is what the next one loads.
  const PRINT_FEATURE_OPTION admin{"Admin", "kept"};
  EXPECT_EQ(model->SetOption(&admin, nullptr), S_OK);
  EXPECT_TRUE(model->SaveSettings(printer_, 0));
  // The second model has its own settings and shares just the description and the printer with the
  // first, so "kept" can reach it through the printer's stored data alone; the default would be
  // "x".
  auto next = Model();
  EXPECT_TRUE(next->LoadSettings(printer_, 0));
  EXPECT_EQ(Option(*next, "Admin"), "kept");
}

TEST_F(PlugInModelTest, TheContainerCreatesTheModelOnceAndAttachesEachSection) {
  CDeviceModelContainer container;
  // Without a model yet, a null description is refused and no half-made model is left in the
  // container.
  EXPECT_EQ(container.CreatePlugInModel(nullptr, nullptr, printer_), E_INVALIDARG);
  EXPECT_EQ(container.GetModel(kModelPlugIn), nullptr);

  ASSERT_EQ(container.CreatePlugInModel(description_.get(), nullptr, printer_), S_OK);
  auto* model = static_cast<CDeviceModel_PlugIn*>(container.GetModel(kModelPlugIn));
  ASSERT_NE(model, nullptr);
  // The sections are sized by what the store itself asks for. At least one byte is needed, because
  // the checks below look at the first data byte behind the header.
  const DWORD dataSize = model->Settings().Store(kStoreDevmode)->GetDataSize();
  ASSERT_GE(dataSize, 1u);
  std::vector<BYTE> first = Section(dataSize), second = Section(dataSize);

  // The model already exists, so this call attaches the section to it instead of building another;
  // the unchanged pointer below confirms that.
  ASSERT_EQ(container.CreatePlugInModel(description_.get(), reinterpret_cast<PluginDevmodeHeader*>(first.data()),
                                        printer_),
            S_OK);
  EXPECT_EQ(container.GetModel(kModelPlugIn), model);
  const PRINT_FEATURE_OPTION mode7{"Mode", "7"}, mode9{"Mode", "9"};
  EXPECT_EQ(model->SetOption(&mode7, nullptr), S_OK);
  // Mode is a BYTE in first place of the DEVMODE store, so the value "7" is written as the number
  // 7 to the first byte after the header.
  EXPECT_EQ(first[kPluginDevmodeHeaderSize], 7);

  // The description is only needed to create the model.
  ASSERT_EQ(container.CreatePlugInModel(nullptr, reinterpret_cast<PluginDevmodeHeader*>(second.data()), printer_),
            S_OK);
  EXPECT_EQ(container.GetModel(kModelPlugIn), model);
  // The new section holds a zero byte, so the 7 set before was not carried over from the first
  // section.
  EXPECT_EQ(Option(*model, "Mode"), "0");
  EXPECT_EQ(model->SetOption(&mode9, nullptr), S_OK);
  EXPECT_EQ(second[kPluginDevmodeHeaderSize], 9);
  // After the switch writes go to the second section alone, and the first one keeps its 7.
  EXPECT_EQ(first[kPluginDevmodeHeaderSize], 7);

  // A whole DEVMODE carries its own section.
  std::vector<BYTE> dm = Devmode(dataSize);
  auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
  const DWORD dmSize = static_cast<DWORD>(dm.size());
  DWORD result = 66;
  const PRINT_FEATURE_OPTION mode3{"Mode", "3"};
  EXPECT_EQ(model->SetOptionInDevmode(devmode, dmSize, &mode3, &result), S_OK);
  EXPECT_EQ(result, 0u);
  const char* text = nullptr;
  ASSERT_EQ(model->GetOptionFromDevmode(devmode, dmSize, "Mode", &text), S_OK);
  EXPECT_STREQ(text, "3");
  // The 3 went into the DEVMODE that was passed in; the model's attached section still holds 9.
  EXPECT_EQ(Option(*model, "Mode"), "9");
  const PRINT_FEATURE_OPTION mode4{"Mode", "4"};
  // Conflict resolution is allowed here because exactly one pair is given, and the DEVMODE
  // argument directs the value into that block.
  EXPECT_EQ(model->SetOptions(devmode, dmSize, TRUE, &mode4, 1, nullptr, nullptr), S_OK);
  ASSERT_EQ(model->GetOptionFromDevmode(devmode, dmSize, "Mode", &text), S_OK);
  EXPECT_STREQ(text, "4");
}

TEST(PlugInModelNames, KeywordsAndCacheKeys) {
  EXPECT_EQ(CDeviceModel_PlugIn::MakeKeyword("ColorDevice"), "*ColorDevice:");
  // Null and empty differ: an empty name still gets its star and colon, while null gives an empty
  // keyword.
  EXPECT_EQ(CDeviceModel_PlugIn::MakeKeyword(""), "*:");
  EXPECT_EQ(CDeviceModel_PlugIn::MakeKeyword(nullptr), "");
  struct Row {
    const char* feature;
    const char* option;
    const char* attribute;
    const char* key;
  };
  // A key has four "*%*" separators around three parts, so three null parts leave the four
  // standing side by side. A null and an empty option give the same key. In the third row the
  // attribute brings its own star, which is why "*%*" is followed directly by "*Bitmap:".
  const Row rows[] = {
      {"PageSize", "A4", "HWMargins", "*%*PageSize*%*A4*%*HWMargins*%*"},
      {"Duplex", nullptr, "DisplayName", "*%*Duplex*%**%*DisplayName*%*"},
      {"Duplex", "", "*Bitmap:", "*%*Duplex*%**%**Bitmap:*%*"},
      {nullptr, nullptr, nullptr, "*%**%**%**%*"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CDeviceModel_PlugIn::MakeCacheKey(row.feature, row.option, row.attribute), row.key);
  }
}

TEST_F(PlugInModelTest, InternedTextsAreSharedAndKeepTheirAddress) {
  auto model = Model();
  const WCHAR* first = model->InternText(u"12");
  EXPECT_EQ(std::u16string(first), u"12");
  // A thousand further texts would force a growing array to move its elements. The "x" suffix
  // keeps each of them different from "12", so the pointer taken first must survive on the
  // strength of the container's stable nodes.
  for (int i = 0; i < 1000; ++i) model->InternText(Utf8ToWide(std::to_string(i) + "x"));
  EXPECT_EQ(model->InternText(u"12"), first);
  EXPECT_EQ(std::u16string(first), u"12");
  EXPECT_NE(model->InternText(u"13"), first);
}

// The bundled sample model: its display names are string references that
// resolve through the resource modules it names, the model-specific module
// before the shared one.
TEST_F(PlugInModelTest, TheSampleModelsDisplayNamesResolveThroughItsResourceModules) {
  // The sample files are found through this environment variable, so the test fails at once when
  // it is not set.
  const char* source = std::getenv("KP_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::filesystem::path sample = std::filesystem::path(source) / "data" / "sample";
  // The description and its two include files go to a folder of their own, while the resource
  // modules must go to the driver directory, the one place modules load from.
  for (const char* file : {"KPSAMPLE.dxd", "KPSAMPLE_PAPER.dxi", "KPSAMPLE_MARGINS.dxi"})
    std::filesystem::copy_file(sample / file, sys_.Host(u"C:\\desc\\" + Utf8ToWide(file)));
  for (const char* file : {"KPSMPRES.DLL", "KPSAMPLE.DLL"})
    std::filesystem::copy_file(sample / file, sys_.Host(dir_ + Utf8ToWide(file)));
  CDxdTree tree(u"C:\\desc\\KPSAMPLE.dxd");
  // Unlike the other tests, which build from a text in memory, this one reads the tree from disk
  // and converts it to the binary form. That form is then moved into the description and must not
  // be used afterwards.
  DeviceDescriptionBinary binary;
  ASSERT_TRUE(binary.Build(tree));
  description_ = std::make_unique<CDeviceDescription_PlugIn_bin>(std::move(binary));
  // The base is set to the driver directory although the description was read from C:\desc;
  // otherwise the modules would be looked for beside the description, where they were not copied.
  description_->SetBaseDirectory(dir_ + u"KPSAMPLE.dxd");
  auto model = Model();
  EXPECT_EQ(FeatureAttribute(*model, "Duplex", "DisplayName").Wide(), u"Duplex Printing");  // overridden
  EXPECT_EQ(OptionAttribute(*model, "Duplex", "None", "DisplayName").Wide(), u"Off");       // shared module
}

}  // namespace
}  // namespace Kppf
