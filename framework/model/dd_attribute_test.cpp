/*
 * Checks CDDAttribute on a description built from text, with two small resource modules written to
 * the driver directory. SetUp writes the files, builds the binary form and finds the Duplex
 * feature; the tests bind views to that node and query them for strings, plain values and child
 * views.
 */
#include "framework/model/dd_attribute.h"

#include <gtest/gtest.h>

#include "framework/testing/description_helpers.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using compat::testing::TestSystem;
using compat::testing::WriteHostFile;

// The description and its resource modules sit in the driver directory, the
// only folder modules load from.
class DDAttributeTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    const std::u16string dir = system_->driverDirectory() + u"\\";
    // Both modules hold id 1000 with different texts, which shows the module that is asked first;
    // id 2000 is in b.dll alone.
    WriteHostFile(system_.Host(dir + u"a.dll"), "KPRESOURCE 1\nSTRINGTABLE\n1000 \"Duplex from a\"\nEND\n");
    WriteHostFile(system_.Host(dir + u"b.dll"),
                  "KPRESOURCE 1\nSTRINGTABLE\n1000 \"Duplex from b\"\n2000 \"Long \\u00e9dge\"\nEND\n");
    const std::u16string path = dir + u"test.dxd";
    WriteHostFile(system_.Host(path),
                  "*Feature: RESDLL\n{\n*Option: Str\n{\n*Name: \" a.dll , b.dll\"\n}\n*Option: NoName\n}\n"
                  "*Feature: Duplex\n{\n*rcNameID: RESDLL.Str.1000\n"
                  "*Menu: RESDLL.Str.2000\n*Menu: RESDLL.Missing.1000\n*Menu: plain text\n*Menu: RESDLL.Str.x\n"
                  "*Menu: RESDLL.Str.9999\n*Menu: RESDLL.NoName.1000\n*Menu: \"see RESDLL.Str.1000\"\n"
                  "*Option: Long\n{\n*Name: L\n}\n}\n");
    CDxdTree tree(path);
    DeviceDescriptionBinary binary;
    ASSERT_TRUE(binary.Build(tree));
    description_ = std::make_unique<CDeviceDescription_PlugIn_bin>(std::move(binary));
    // Takes the path of the description file. It must come before a view is bound, because Bind
    // makes its resource handler from the base directory.
    description_->SetBaseDirectory(path);
    ASSERT_EQ(description_->FindChildByValue(nullptr, &duplex_, "*Feature:", "Duplex"), S_OK);
  }

  compat::testing::TestSystem& system_ = sys_;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
  DescriptionNodeRef duplex_;
};

TEST_F(DDAttributeTest, ResourceReferencesBecomeStrings) {
  CDDAttribute attribute(description_.get(), duplex_);
  std::vector<std::u16string> strings;
  EXPECT_EQ(attribute.GetStrings("*rcNameID:", strings), S_OK);
  // a.dll stands first in the module list, so its text for id 1000 wins over that of b.dll.
  EXPECT_EQ(strings, (std::vector<std::u16string>{u"Duplex from a"}));

  // In value order; references that do not resolve or whose string no
  // module has are skipped; the reference may sit inside the value.
  strings.clear();
  EXPECT_EQ(attribute.GetStrings("*Menu:", strings), S_OK);
  // Of the seven values five drop out: no option Missing, no prefix in "plain text", "x" is no
  // number, 9999 is in neither module, and NoName has no module list.
  EXPECT_EQ(strings, (std::vector<std::u16string>{u"Long \u00e9dge", u"Duplex from a"}));

  std::vector<std::string> narrow{"kept"};
  EXPECT_EQ(attribute.GetStringsA("*Menu:", narrow), S_OK);
  // "kept" shows that results are appended. The literal is split after \xA9 because the hex escape
  // would otherwise take in the "d" and "e" that follow.
  EXPECT_EQ(narrow, (std::vector<std::string>{"kept", "Long \xC3\xA9" "dge", "Duplex from a"}));

  strings.clear();
  // A key without children is no error here, whereas GetValue answers E_INVALIDARG for one.
  EXPECT_EQ(attribute.GetStrings("*Nothing:", strings), S_OK);
  EXPECT_TRUE(strings.empty());
  EXPECT_EQ(attribute.GetStrings(nullptr, strings), E_FAIL);
}

TEST_F(DDAttributeTest, ValuesAndSubAttributes) {
  CDDAttribute attribute(description_.get(), duplex_);
  std::string value = "unchanged";
  EXPECT_EQ(attribute.GetValue("*rcNameID:", value), S_OK);
  // GetValue hands back the reference as written; the string queries are the ones that resolve it.
  EXPECT_EQ(value, "RESDLL.Str.1000");
  EXPECT_EQ(attribute.GetValue("*Menu:", value), S_OK);
  EXPECT_EQ(value, "RESDLL.Str.2000");  // the first one
  value = "unchanged";
  EXPECT_EQ(attribute.GetValue("*Missing:", value), E_INVALIDARG);
  EXPECT_EQ(value, "unchanged");
  EXPECT_EQ(attribute.GetValue(nullptr, value), E_FAIL);

  CDDAttribute option;
  EXPECT_EQ(attribute.GetSubAttribute("*Option:", option), S_OK);
  EXPECT_EQ(option.GetValue("*Name:", value), S_OK);
  EXPECT_EQ(value, "L");
  CDDAttribute none;
  EXPECT_EQ(attribute.GetSubAttribute("*Missing:", none), E_INVALIDARG);
  // The failed search above did not call Bind, so this view still has no description.
  EXPECT_EQ(none.GetValue("*Name:", value), E_FAIL);  // never bound
  std::vector<std::u16string> strings;
  EXPECT_EQ(none.GetStrings("*Name:", strings), E_FAIL);
  EXPECT_EQ(none.GetSubAttribute("*Name:", option), E_FAIL);
}

}  // namespace
}  // namespace Kppf
