/*
 * Drives the adapters by id through the manager, as a caller would, against a description started
 * by the fixture. Get and Set pass the test's own DEVMODE with its size, while the inherited
 * Value, SetValue and Text run without one and so reach the manager's DEVMODE, if it has one. Most
 * checks pair a call with a look at the raw field, to show what a write changed and what it left
 * alone. The packing of the version code is also tested directly, without a manager.
 */
#include "framework/ddm/ddm_adpt_devmode_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/platform/text_conv.h"
#include "framework/testing/ddm_model_fixture.h"

namespace Kppf::testing {
namespace {

// Starts from all zeros, so that a field which a test finds non-zero was written by that test.
DEVMODEW MakeDevmode() {
  DEVMODEW dm;
  std::memset(&dm, 0, sizeof(dm));
  dm.dmSize = sizeof(DEVMODEW);
  return dm;
}

class DevmodeFieldsTest : public DdmIdAdapterTest {
 protected:
  // The base fixture is set up first, then a description with the model number and the address
  // option is started. Tests that need either one missing call Start again with another
  // description.
  void SetUp() override {
    DdmIdAdapterTest::SetUp();
    DescriptionBuilder d;
    d.Global("*ModelID:", "0x7E3");
    TextFeature(d, "NetworkAddress");
    Start(d);
    dm_ = MakeDevmode();
  }
  int32_t Get(WORD id, HRESULT* hr = nullptr) {
    // The odd start value makes a read that stored nothing stand out, even for callers that don't
    // ask for the result code.
    int32_t value = -12345;
    const HRESULT r = Manager().GetValue(&dm_, sizeof(dm_), id, &value);
    if (hr != nullptr) *hr = r;
    return value;
  }
  HRESULT Set(WORD id, int32_t value) { return Manager().SetValue(&dm_, sizeof(dm_), id, value); }

  DEVMODEW dm_;
};

TEST_F(DevmodeFieldsTest, PackedPrintQualityReadsBothFieldsAndWritesOnlyTheQuality) {
  dm_.dmPrintQuality = 600;
  dm_.dmYResolution = 1200;
  EXPECT_EQ(Get(14), 600 * 65536 + 1200);

  // The low half differs from the stored 1200, so the check on dmYResolution below would catch a
  // write that set both fields.
  EXPECT_EQ(Set(14, 600 * 65536 + 300), S_OK);
  EXPECT_EQ(dm_.dmPrintQuality, 600);
  EXPECT_EQ(dm_.dmYResolution, 1200);

  // Both halves are sign-extended before they are combined.
  dm_.dmPrintQuality = -3;
  dm_.dmYResolution = -1;
  // The expected value is -196609: the negative low half lowers the sum by one.
  EXPECT_EQ(Get(14), -3 * 65536 - 1);
  // A positive low half under a negative upper half: the shift must give -2, with the 5 dropped.
  EXPECT_EQ(Set(14, -2 * 65536 + 5), S_OK);
  EXPECT_EQ(dm_.dmPrintQuality, -2);
}

TEST_F(DevmodeFieldsTest, SixteenBitFieldsReadWithTheirSignednessAndWriteTheLowHalf) {
  struct Case {
    WORD id;
    SHORT stored;
    int32_t read;
  };
  // The same kind of bit pattern is expected to read differently by id: -1 in the paper width
  // gives 65535, while -3 in the print quality stays -3.
  const Case cases[] = {
      {20, -3, -3},        // a draft quality code stays negative
      {21, -4, -4},        {20, 600, 600},
      {9, -2, 65534},      // paper length and width are unsigned
      {10, 2970, 2970},    {10, -1, 65535},
  };
  for (const Case& c : cases) {
    // A fresh DEVMODE for each case keeps an earlier case's value from satisfying a later one.
    dm_ = MakeDevmode();
    (c.id == 20 ? dm_.dmPrintQuality : c.id == 21 ? dm_.dmYResolution : c.id == 9 ? dm_.dmPaperLength
                                                                                 : dm_.dmPaperWidth) = c.stored;
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Get(c.id, &hr), c.read) << c.id << " " << c.stored;
    EXPECT_EQ(hr, S_OK);
  }

  dm_ = MakeDevmode();
  // The upper halves of these values are non-zero on purpose, to show that they are dropped:
  // 0x7FFF0258 must leave 0x0258, which is 600.
  EXPECT_EQ(Set(9, 0x12342970), S_OK);
  EXPECT_EQ(dm_.dmPaperLength, 0x2970);
  EXPECT_EQ(Set(10, 0x0001FFFF), S_OK);
  EXPECT_EQ(dm_.dmPaperWidth, -1);
  EXPECT_EQ(Set(21, 0x7FFF0258), S_OK);
  EXPECT_EQ(dm_.dmYResolution, 600);
  EXPECT_EQ(Set(20, -4), S_OK);
  EXPECT_EQ(dm_.dmPrintQuality, -4);
  EXPECT_EQ(dm_.dmPaperWidth, -1) << "a write touches its own field only";
}

TEST_F(DevmodeFieldsTest, FieldMaskAndDriverVersion) {
  // Bit 31 is set, so the value comes back negative and is compared after a cast to unsigned.
  dm_.dmFields = 0x80000013u;
  EXPECT_EQ(static_cast<uint32_t>(Get(6)), 0x80000013u);
  EXPECT_EQ(Set(6, 0x00010002), S_OK);
  EXPECT_EQ(dm_.dmFields, 0x00010002u);

  dm_.dmDriverVersion = 0xFEDC;
  EXPECT_EQ(Get(3), 0xFEDC);
  EXPECT_EQ(Set(3, 7), S_OK) << "read only: success without a change";
  EXPECT_EQ(dm_.dmDriverVersion, 0xFEDC);
}

TEST_F(DevmodeFieldsTest, WithoutADevmodeTheCallsPublicDevmodeIsUsedAndWithoutThatTheyFail) {
  HRESULT hr = S_OK;
  for (WORD id : {3, 6, 9, 10, 14, 20, 21}) {
    Value(id, &hr);
    EXPECT_EQ(hr, E_FAIL) << id;
    // Id 3 is the exception because its setter checks only the id and never looks for a DEVMODE.
    EXPECT_EQ(SetValue(id, 1), id == 3 ? S_OK : E_FAIL) << id;
  }
  EXPECT_EQ(Text(19), u"<error>");

  DEVMODEW current = MakeDevmode();
  current.dmFields = 0x42;
  current.dmPaperWidth = 2100;
  // The manager keeps the pointer, not a copy: the write through id 21 below shows up in this
  // local structure.
  Manager().SetPublicDevmode(&current);
  EXPECT_EQ(Value(6), 0x42);
  EXPECT_EQ(Value(10), 2100);
  EXPECT_EQ(SetValue(21, 300), S_OK);
  EXPECT_EQ(current.dmYResolution, 300);
  // The pointer is withdrawn before the local structure goes out of scope.
  Manager().SetPublicDevmode(nullptr);
}

TEST_F(DevmodeFieldsTest, ADevmodeTooSmallForTheFieldIsRefused) {
  dm_.dmFields = 5;
  int32_t value = 0;
  // dmFields occupies bytes 72 to 75, so 64 bytes end before it and 76 are just enough.
  EXPECT_EQ(Manager().GetValue(&dm_, 64, 6, &value), E_FAIL);
  EXPECT_EQ(Manager().GetValue(&dm_, 76, 6, &value), S_OK);
  EXPECT_EQ(value, 5);
  // dmPrintQuality starts at byte 90 and dmYResolution ends at 98, so the packed id is refused and
  // nothing is written.
  EXPECT_EQ(Manager().SetValue(&dm_, 90, 14, 1 << 16), E_FAIL);
  EXPECT_EQ(dm_.dmPrintQuality, 0);
  const WCHAR* text = nullptr;
  // The name runs from byte 102 to 166, so 150 bytes would cut it in the middle.
  EXPECT_EQ(Manager().GetStringPtr(&dm_, 150, 19, &text), E_FAIL);
}

TEST_F(DevmodeFieldsTest, FormNameTakesAtMost31Characters) {
  const std::u16string a4 = u"A4";
  // The 13 units are the 12 characters and the terminator.
  std::memcpy(dm_.dmFormName, u"Letter Extra", 13 * sizeof(WCHAR));
  const WCHAR* text = nullptr;
  ASSERT_EQ(Manager().GetStringPtr(&dm_, sizeof(dm_), 19, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"Letter Extra");

  // A field without a terminator reads its 32 units.
  for (int i = 0; i < CCHFORMNAME; ++i) dm_.dmFormName[i] = u'x';
  ASSERT_EQ(Manager().GetStringPtr(&dm_, sizeof(dm_), 19, &text), S_OK);
  EXPECT_EQ(std::u16string(text), std::u16string(32, u'x'));

  // The longest name that fits: 31 characters, with the terminator in the last unit.
  const std::string longest(31, 'F');
  EXPECT_EQ(Manager().SetStringA(&dm_, sizeof(dm_), 19, longest.c_str(), 31), S_OK);
  EXPECT_EQ(std::u16string(dm_.dmFormName), std::u16string(31, u'F'));
  EXPECT_EQ(dm_.dmFormName[31], 0);

  // 32 characters pass the base's limit but not the field's.
  const std::string tooLong(32, 'G');
  EXPECT_EQ(Manager().SetStringA(&dm_, sizeof(dm_), 19, tooLong.c_str(), 32), E_FAIL);
  // The earlier name must survive the refused write, which holds because the length is checked
  // before the field is cleared.
  EXPECT_EQ(std::u16string(dm_.dmFormName), std::u16string(31, u'F'));

  EXPECT_EQ(Manager().SetStringA(&dm_, sizeof(dm_), 19, "A4", 2), S_OK);
  EXPECT_EQ(std::u16string(dm_.dmFormName), a4);
  // Index 2 holds the terminator, which the comparison above relies on; from index 3 on, the F's
  // of the earlier name must be gone.
  for (int i = 3; i < CCHFORMNAME; ++i) EXPECT_EQ(dm_.dmFormName[i], 0) << "rest of the field cleared, " << i;
}

TEST_F(DevmodeFieldsTest, VersionIdsReadThePackedDriverVersion) {
  // 24837 is 0x6105. Id 258 computes it, and the other three get it by a nested read of 258. The
  // write of 1 must succeed without changing what is read next.
  for (WORD id : {257, 258, 8204, 1793}) {
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Value(id, &hr), 24837) << id;
    EXPECT_EQ(hr, S_OK) << id;
    EXPECT_EQ(SetValue(id, 1), S_OK) << id;
    EXPECT_EQ(Value(id), 24837) << id;
  }
}

TEST(DriverVersionCode, PacksMajorMinorAndBuild) {
  struct Case {
    const char* text;
    WORD code;
  };
  // Covers missing numbers, which count as 0, an ignored fourth number, and both six-bit parts at
  // their maximum: 0x1000 + 0x0FC0 + 0x003F = 0x1FFF. In "0.1.2" the minor adds 64 and the build
  // 2, giving 0x42.
  const Case cases[] = {
      {"6.4.5.1", 0x6105}, {"6.4.5", 0x6105}, {"6.4", 0x6100}, {"6", 0x6000},
      {"", 0},             {"1.63.63.9", 0x1FFF}, {"0.1.2", 0x0042},
  };
  for (const Case& c : cases) EXPECT_EQ(PackDriverVersionCode(c.text), c.code) << c.text;
  EXPECT_EQ(PackDriverVersionCode(nullptr), 0);
}

TEST_F(DevmodeFieldsTest, ModelIdReadsTheDescriptionNumber) {
  EXPECT_EQ(Value(5137), 0x7E3);
  EXPECT_EQ(SetValue(5137, 5), S_OK);
  EXPECT_EQ(Value(5137), 0x7E3);

  DescriptionBuilder decimal;
  decimal.Global("*ModelID:", "1985");
  Start(decimal);
  EXPECT_EQ(Value(5137), 1985);

  // This description has no model number, so the read must fail rather than give 0.
  DescriptionBuilder none;
  none.Feature("Other", {"A"});
  Start(none);
  HRESULT hr = S_OK;
  Value(5137, &hr);
  EXPECT_EQ(hr, E_FAIL);
}

TEST_F(DevmodeFieldsTest, NetworkAddressIsSplitAtTheColon) {
  struct Case {
    const char* address;
    const char16_t* v4;
    const char16_t* v6;
  };
  // For each address exactly one of the two ids shows the text. The host name goes with the
  // addresses that hold no colon.
  const Case cases[] = {
      {"192.168.0.12", u"192.168.0.12", u""},
      {"printer.example", u"printer.example", u""},
      {"fe80::1", u"", u"fe80::1"},
      {"2001:db8::10", u"", u"2001:db8::10"},
  };
  for (const Case& c : cases) {
    SetCurrent("NetworkAddress", c.address);
    EXPECT_EQ(Text(8209), c.v4) << c.address;
    EXPECT_EQ(Text(8213), c.v6) << c.address;
  }

  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 8209, "10.0.0.7", 8), S_OK);
  EXPECT_EQ(Current("NetworkAddress"), "10.0.0.7");
  // The second write goes through the other id and replaces the same option, so there is one
  // stored address, not one for each id.
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 8213, "::1", 3), S_OK);
  EXPECT_EQ(Current("NetworkAddress"), "::1");

  // An empty text keeps the address, through either id.
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 8209, "", 0), S_OK);
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 8213, "", 0), S_OK);
  EXPECT_EQ(Current("NetworkAddress"), "::1");

  int32_t typeCode = -1;
  EXPECT_EQ(Manager().GetValueSize(8209, &typeCode), 42u);
  EXPECT_EQ(typeCode, 1);
}

TEST_F(DevmodeFieldsTest, NetworkAddressFailsWithoutTheFeature) {
  // With no such option in the description, the lookup fails before the colon is considered, so
  // both ids report an error instead of one reading empty.
  DescriptionBuilder d;
  d.Feature("Other", {"A"});
  Start(d);
  EXPECT_EQ(Text(8209), u"<error>");
  EXPECT_EQ(Text(8213), u"<error>");
}

TEST_F(DevmodeFieldsTest, DriverNameOfThePrinterUpTo32Characters) {
  // Tests both sides of the limit: 32 characters are returned whole, and 33 give an error instead
  // of a shortened name.
  const std::u16string name32(32, u'D');
  UsePrinterOfDriver(name32);
  EXPECT_EQ(Text(259), name32);
  EXPECT_EQ(Manager().SetStringA(nullptr, 0, 259, "x", 1), S_OK);
  EXPECT_EQ(Text(259), name32);

  UsePrinterOfDriver(name32 + u"E");
  EXPECT_EQ(Text(259), u"<error>");

  UsePrinterOfDriver(u"Kp Universal");
  EXPECT_EQ(Text(259), u"Kp Universal");
  Manager().SetPrinter(nullptr);
  EXPECT_EQ(Text(259), u"<error>") << "no printer to read";
}

TEST_F(DevmodeFieldsTest, NoValueLists) {
  // Holds every id that these adapters hand out, so an id added to one of them belongs here too.
  for (WORD id : {3, 6, 9, 10, 14, 19, 20, 21, 257, 258, 259, 1793, 5137, 8204, 8209, 8213}) {
    EXPECT_EQ(List(id), std::vector<int32_t>{-999}) << id;
  }
}

}  // namespace
}  // namespace Kppf::testing
