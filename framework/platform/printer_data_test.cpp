/*
 * Checks the printer-data helpers against a simulated spooler holding one driver and one printer.
 * Tests write through a helper or, for shapes the helpers do not produce, through Raw; they then
 * read back through a helper or look at the spooler's own copy through Stored. Outputs are usually
 * preloaded with a marker such as "stale" or 99, so a test can tell an untouched output from a
 * cleared or assigned one. Rights are changed through Deny to reach the failure paths.
 */
#include "framework/platform/printer_data.h"

#include <gtest/gtest.h>

#include <cstring>

#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"
#include "framework/testing/framework_fixture.h"

namespace {

using namespace Kppf;

// Each test gets a newly added printer and an administrator handle, printer_, which TearDown
// closes. Handles from further Open calls are closed by the test itself.
class PrinterDataTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override {
    compat::SpoolerDriver d;
    d.name = u"Test Driver";
    // The driver goes in before the printer that names it, since the identity tests expect this
    // driver's name to be readable through the printer.
    ASSERT_TRUE(sys_->spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = u"Test Printer";
    p.driverName = u"Test Driver";
    ASSERT_TRUE(sys_->spooler().AddPrinter(p));
    printer_ = Open(PRINTER_ALL_ACCESS);
  }
  void TearDown() override { ClosePrinter(printer_); }

  HANDLE Open(DWORD access) {
    // OpenPrinterW takes a non-const name, so a local string supplies a writable buffer.
    std::u16string name = u"Test Printer";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, &defaults));
    return h;
  }

  // Writes raw bytes, bypassing the helpers.
  void Raw(const char16_t* key, const char16_t* name, DWORD type, const void* data, DWORD size) {
    // A failed ASSERT leaves just this helper; the calling test goes on and fails again at its own
    // checks.
    ASSERT_EQ(SetPrinterDataExW(printer_, key, name, type, static_cast<LPBYTE>(const_cast<void*>(data)), size),
              ERROR_SUCCESS);
  }
  // The stored value as the spooler holds it.
  const compat::TreeValue* Stored(std::u16string_view key, std::u16string_view name) {
    // The tree is copied into a member so that the returned pointer outlives this call. The next
    // Stored call replaces the copy, so use the pointer before calling again.
    snapshot_ = sys_->spooler().FindPrinter(u"Test Printer")->data;
    return snapshot_.Find(key, name);
  }
  void Deny() {
    compat::PrinterRights rights;
    // This takes away the right on the printer, so even the full-access handle that is already
    // open fails to write.
    rights.setPrinterData = false;
    ASSERT_TRUE(sys_->spooler().SetRights(u"Test Printer", rights));
  }

  HANDLE printer_ = nullptr;
  compat::ValueTree snapshot_;
};

TEST_F(PrinterDataTest, KeyName) {
  EXPECT_EQ(PrinterDataKey(u""), u"PrinterDriverData");
  EXPECT_EQ(PrinterDataKey(u"DriverSettings"), u"PrinterDriverData\\DriverSettings");
}

TEST_F(PrinterDataTest, StringRoundTripsAcrossTheStackBufferLimit) {
  // Buffer sizes are the value's bytes plus 2: 2048 is the last on the stack.
  for (size_t units : {0u, 1u, 1022u, 1023u, 1024u, 5000u}) {
    std::u16string value(units, u'x');
    // A repeating alphabet, rather than one letter, makes shifted or misplaced text show up in the
    // comparison.
    for (size_t i = 0; i < units; ++i) value[i] = static_cast<char16_t>(u'a' + i % 26);
    // 1022 units need 2046 + 2 = 2048 bytes and use the stack; 1023 units need 2050 and are the
    // first to use the heap.
    ASSERT_TRUE(SetPrinterDataString(printer_, u"Sub", u"Text", value));
    const compat::TreeValue* v = Stored(u"PrinterDriverData\\Sub", u"Text");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, REG_SZ);
    EXPECT_EQ(v->data.size(), (units + 1) * 2);  // with its NUL
    // With 0 units the stored value is a single NUL, 2 bytes, so the read succeeds and must
    // replace "old" with an empty text.
    std::u16string out = u"old";
    ASSERT_TRUE(GetPrinterDataString(printer_, u"Sub", u"Text", out)) << units;
    EXPECT_EQ(out, value) << units;
  }
}

TEST_F(PrinterDataTest, StringWithoutTerminatorOrWithInnerNul) {
  // An array is used because a string literal would add the NUL that this case must lack.
  const char16_t noNul[] = {u'a', u'b', u'c'};
  Raw(u"PrinterDriverData", u"NoNul", REG_SZ, noNul, sizeof noNul);
  // The value is 12 bytes long, yet the text ends at the NUL in unit 2, giving "ab".
  const char16_t inner[] = {u'a', u'b', 0, u'c', u'd', 0};
  Raw(u"PrinterDriverData", u"Inner", REG_SZ, inner, sizeof inner);
  // 2100 bytes without a NUL: read on the heap, still terminated.
  std::u16string big(1050, u'q');
  Raw(u"PrinterDriverData", u"Big", REG_SZ, big.data(), static_cast<DWORD>(big.size() * 2));

  std::u16string out;
  ASSERT_TRUE(GetPrinterDataString(printer_, u"", u"NoNul", out));
  EXPECT_EQ(out, u"abc");
  ASSERT_TRUE(GetPrinterDataString(printer_, u"", u"Inner", out));
  EXPECT_EQ(out, u"ab");
  ASSERT_TRUE(GetPrinterDataString(printer_, u"", u"Big", out));
  EXPECT_EQ(out, big);
}

TEST_F(PrinterDataTest, StringOfAnotherTypeOrAbsentLeavesTheOutputUnchanged) {
  ASSERT_TRUE(SetPrinterDataDword(printer_, u"", u"Number", 42));
  Raw(u"PrinterDriverData", u"Empty", REG_SZ, nullptr, 0);
  // The 4 bytes are "x" and its NUL: well-formed text, refused purely for its type.
  Raw(u"PrinterDriverData", u"Expand", REG_EXPAND_SZ, u"x", 4);
  // Number and Expand fail on the type, Empty on its zero size and Absent on the lookup.
  for (const char16_t* name : {u"Number", u"Empty", u"Expand", u"Absent"}) {
    std::u16string out = u"unchanged";
    EXPECT_FALSE(GetPrinterDataString(printer_, u"", name, out));
    EXPECT_EQ(out, u"unchanged");
  }
}

TEST_F(PrinterDataTest, MultiSzRoundTripAndEmptyList) {
  const std::vector<std::u16string> list = {u"one", u"two words", u"3"};
  ASSERT_TRUE(SetPrinterDataMultiSz(printer_, u"", u"List", list));
  std::vector<std::u16string> out = {u"stale"};
  ASSERT_TRUE(GetPrinterDataMultiSz(printer_, u"", u"List", out));
  EXPECT_EQ(out, list);

  // The empty list is a valid value of one NUL, so reading it gives true, unlike the absent value
  // further down.
  ASSERT_TRUE(SetPrinterDataMultiSz(printer_, u"", u"None", {}));
  const compat::TreeValue* v = Stored(u"PrinterDriverData", u"None");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, REG_MULTI_SZ);
  EXPECT_EQ(v->data, (std::vector<BYTE>{0, 0}));  // one NUL unit
  out = {u"stale"};
  EXPECT_TRUE(GetPrinterDataMultiSz(printer_, u"", u"None", out));
  EXPECT_TRUE(out.empty());

  out = {u"stale"};
  EXPECT_FALSE(GetPrinterDataMultiSz(printer_, u"", u"Absent", out));
  EXPECT_TRUE(out.empty());
  // REG_SZ and REG_MULTI_SZ both hold text, but the reader does not convert one into the other.
  ASSERT_TRUE(SetPrinterDataString(printer_, u"", u"Single", u"text"));
  out = {u"stale"};
  EXPECT_FALSE(GetPrinterDataMultiSz(printer_, u"", u"Single", out));
  EXPECT_TRUE(out.empty());
}

TEST_F(PrinterDataTest, MultiSzSplitRules) {
  // The lengths are given explicitly because a string built from the bare literal would stop at
  // its first NUL and lose the rest of the case.
  struct Case {
    std::u16string data;
    std::vector<std::u16string> want;
  } cases[] = {
      {std::u16string(u"a\0\0b\0\0", 6), {u"a"}},              // an empty text ends the list
      {std::u16string(u"a\0bc", 4), {u"a", u"bc"}},            // the last text needs no NUL
      {std::u16string(u"\0a\0\0", 4), {}},                     // empty at once
      {std::u16string(u"x\0y\0", 4), {u"x", u"y"}},            // no final NUL
  };
  for (const auto& c : cases) {
    Raw(u"PrinterDriverData", u"Raw", REG_MULTI_SZ, c.data.data(), static_cast<DWORD>(c.data.size() * 2));
    std::vector<std::u16string> out;
    // Even the list that is empty at once counts as a successful read, because the value itself
    // has data.
    EXPECT_TRUE(GetPrinterDataMultiSz(printer_, u"", u"Raw", out));
    EXPECT_EQ(out, c.want);
  }
}

TEST_F(PrinterDataTest, DwordTakesAnyTypeOfUpToFourBytes) {
  // A value with its top bit set shows that the full 32 bits survive the round trip.
  ASSERT_TRUE(SetPrinterDataDword(printer_, u"Sub", u"N", 0xDEADBEEF));
  const compat::TreeValue* v = Stored(u"PrinterDriverData\\Sub", u"N");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, REG_DWORD);
  EXPECT_EQ(v->data.size(), 4u);

  DWORD out = 0;
  ASSERT_TRUE(GetPrinterDataDword(printer_, u"Sub", u"N", out));
  EXPECT_EQ(out, 0xDEADBEEFu);

  const BYTE four[4] = {1, 0, 0, 0};
  Raw(u"PrinterDriverData", u"Bin4", REG_BINARY, four, 4);
  ASSERT_TRUE(GetPrinterDataDword(printer_, u"", u"Bin4", out));
  EXPECT_EQ(out, 1u);
  // The low byte comes first, so 34 12 reads as 0x1234.
  const BYTE two[2] = {0x34, 0x12};
  Raw(u"PrinterDriverData", u"Bin2", REG_BINARY, two, 2);
  // All bits are set beforehand: leftovers would give 0xFFFF1234, so the result proves that the
  // missing upper bytes read as zero.
  out = 0xFFFFFFFF;
  ASSERT_TRUE(GetPrinterDataDword(printer_, u"", u"Bin2", out));
  EXPECT_EQ(out, 0x1234u);
  const BYTE eight[8] = {};
  // Eight bytes do not fit into a DWORD. The read fails instead of returning the first four,
  // although they are all zero here, and 77 stays in place.
  Raw(u"PrinterDriverData", u"Bin8", REG_BINARY, eight, 8);
  out = 77;
  EXPECT_FALSE(GetPrinterDataDword(printer_, u"", u"Bin8", out));
  EXPECT_FALSE(GetPrinterDataDword(printer_, u"", u"Absent", out));
  EXPECT_EQ(out, 77u);
}

TEST_F(PrinterDataTest, BinaryRoundTripAndTypeCheck) {
  // 3000 bytes exceed the 2048-byte stack buffer, so this round trip takes the heap path.
  std::vector<BYTE> blob(3000);
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<BYTE>(i * 31);
  // The writer empties the vector it is given, so a copy is passed and blob stays available for
  // the comparison.
  std::vector<BYTE> input = blob;
  ASSERT_TRUE(SetPrinterDataBinary(printer_, u"Sub", u"Blob", input));
  EXPECT_TRUE(input.empty());
  EXPECT_EQ(input.capacity(), 0u);  // storage released
  std::vector<BYTE> out = {9};
  ASSERT_TRUE(GetPrinterDataBinary(printer_, u"Sub", u"Blob", out));
  EXPECT_EQ(out, blob);

  ASSERT_TRUE(SetPrinterDataDword(printer_, u"Sub", u"Number", 5));
  out = {9};
  EXPECT_FALSE(GetPrinterDataBinary(printer_, u"Sub", u"Number", out));
  EXPECT_TRUE(out.empty());

  std::vector<BYTE> none;
  // Writing no bytes still creates a value, as Stored shows, so a false read does not prove that
  // the value is missing.
  ASSERT_TRUE(SetPrinterDataBinary(printer_, u"Sub", u"Zero", none));
  const compat::TreeValue* v = Stored(u"PrinterDriverData\\Sub", u"Zero");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, REG_BINARY);
  EXPECT_TRUE(v->data.empty());
  out = {9};
  EXPECT_FALSE(GetPrinterDataBinary(printer_, u"Sub", u"Zero", out));  // an empty value reads as absent
  EXPECT_TRUE(out.empty());
}

TEST_F(PrinterDataTest, DeniedWritesFailAndKeepTheCallersBytes) {
  Deny();
  std::vector<BYTE> blob = {1, 2, 3};
  EXPECT_FALSE(SetPrinterDataBinary(printer_, u"", u"Blob", blob));
  // The release of the storage depends on a successful write; after a refusal the caller can still
  // retry with these bytes.
  EXPECT_EQ(blob, (std::vector<BYTE>{1, 2, 3}));
  EXPECT_FALSE(SetPrinterDataString(printer_, u"", u"S", u"x"));
  EXPECT_FALSE(SetPrinterDataMultiSz(printer_, u"", u"M", {u"x"}));
  EXPECT_FALSE(SetPrinterDataDword(printer_, u"", u"D", 1));
  EXPECT_EQ(Stored(u"PrinterDriverData", u"Blob"), nullptr);
  EXPECT_EQ(Stored(u"PrinterDriverData", u"S"), nullptr);
  EXPECT_EQ(Stored(u"PrinterDriverData", u"D"), nullptr);

  // A handle without administration cannot write either.
  HANDLE user = Open(PRINTER_ACCESS_USE);
  compat::PrinterRights all;
  // Default rights replace the denied ones. The write through printer_ below then succeeds, so the
  // refusal of the user handle comes from the access it was opened with.
  ASSERT_TRUE(sys_->spooler().SetRights(u"Test Printer", all));
  EXPECT_FALSE(SetPrinterDataDword(user, u"", u"D", 1));
  EXPECT_TRUE(SetPrinterDataDword(printer_, u"", u"D", 1));
  DWORD out = 0;
  // Reading needs less access than writing: the user handle sees the value that printer_ stored.
  EXPECT_TRUE(GetPrinterDataDword(user, u"", u"D", out));
  EXPECT_EQ(out, 1u);
  ClosePrinter(user);
}

TEST_F(PrinterDataTest, ValueNamesIgnoreCase) {
  std::vector<BYTE> section = {0x4B, 0x50, 0x50, 0x46};
  ASSERT_TRUE(SetPrinterDataBinary(printer_, u"", u"Default OEM Devmode", section));
  std::vector<BYTE> out;
  // The name differs from the written one in the case of a single letter, "Devmode" against
  // "DevMode".
  ASSERT_TRUE(GetPrinterDataBinary(printer_, u"", u"Default OEM DevMode", out));
  EXPECT_EQ(out, (std::vector<BYTE>{0x4B, 0x50, 0x50, 0x46}));
  // Here both the sub key and the value name change case between the write and the read.
  ASSERT_TRUE(SetPrinterDataString(printer_, u"driversettings", u"Name", u"v"));
  std::u16string s;
  EXPECT_TRUE(GetPrinterDataString(printer_, u"DriverSettings", u"NAME", s));
  EXPECT_EQ(s, u"v");
}

TEST_F(PrinterDataTest, ReadPrinterDataBlobTakesAnyTypeDirectlyUnderTheKey) {
  ASSERT_TRUE(SetPrinterDataString(printer_, u"", u"Text", u"abc"));
  ASSERT_TRUE(SetPrinterDataDword(printer_, u"Sub", u"Deeper", 1));
  Raw(u"PrinterDriverData", u"Empty", REG_BINARY, nullptr, 0);

  DWORD size = 99;
  // A REG_SZ is returned as raw bytes, its NUL included: (3 + 1) * 2 = 8. The upper-case name also
  // finds the value.
  const std::unique_ptr<BYTE[]> blob = ReadPrinterDataBlob(printer_, u"TEXT", size);
  ASSERT_NE(blob, nullptr);
  ASSERT_EQ(size, 8u);
  EXPECT_EQ(std::memcmp(blob.get(), u"abc", 8), 0);

  // Deeper exists, but below Sub, and this reader looks directly under the main key. The marker 99
  // must become 0 for each of the three names.
  for (const char16_t* name : {u"Deeper", u"Empty", u"Absent"}) {
    size = 99;
    EXPECT_EQ(ReadPrinterDataBlob(printer_, name, size), nullptr);
    EXPECT_EQ(size, 0u);
  }
  // A handle value that no Open returned gives null like any other failed read.
  EXPECT_EQ(ReadPrinterDataBlob(reinterpret_cast<HANDLE>(0x999), u"Text", size), nullptr);
}

TEST_F(PrinterDataTest, PrinterIdIsCreatedOnceAsDriverColonUuid) {
  std::u16string first, second;
  ASSERT_TRUE(GetOrCreatePrinterId(printer_, &first));
  const std::u16string prefix = u"Test Driver:";
  // The UUID text has 32 hex digits and 4 hyphens, 36 characters in all.
  ASSERT_EQ(first.size(), prefix.size() + 36);
  EXPECT_EQ(first.substr(0, prefix.size()), prefix);
  const std::u16string uuid = first.substr(prefix.size());
  for (size_t i = 0; i < uuid.size(); ++i) {
    // The groups are 8, 4, 4, 4 and 12 digits long, which puts the hyphens at 8, 13, 18 and 23.
    if (i == 8 || i == 13 || i == 18 || i == 23)
      EXPECT_EQ(uuid[i], u'-');
    else
      EXPECT_TRUE((uuid[i] >= u'0' && uuid[i] <= u'9') || (uuid[i] >= u'a' && uuid[i] <= u'f'));
  }
  const compat::TreeValue* stored = Stored(u"PrinterDriverData", u"PRNID");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->type, REG_SZ);
  EXPECT_EQ(stored->data.size(), (first.size() + 1) * 2);

  // The second call finds the stored text; a newly made UUID would differ from the first.
  ASSERT_TRUE(GetOrCreatePrinterId(printer_, &second));
  EXPECT_EQ(second, first);
  EXPECT_TRUE(GetOrCreatePrinterId(printer_, nullptr));
  std::u16string read;
  ASSERT_TRUE(GetPrinterDataString(printer_, u"", u"PRNID", read));
  EXPECT_EQ(read, first);

  // A handle that cannot write still reads the existing identity.
  HANDLE user = Open(PRINTER_ACCESS_USE);
  // The read succeeds first, so no write is attempted and the missing right does not matter.
  ASSERT_TRUE(GetOrCreatePrinterId(user, &second));
  EXPECT_EQ(second, first);
  ClosePrinter(user);
}

TEST_F(PrinterDataTest, PrinterIdKeepsAnExistingValueAndFailsWhenItCannotBeStored) {
  // The stored name is not the current driver's. The text must come back as it is, not rebuilt for
  // "Test Driver".
  ASSERT_TRUE(SetPrinterId(printer_, u"Old Driver:00000000-0000-0000-0000-000000000001"));
  std::u16string out;
  ASSERT_TRUE(GetOrCreatePrinterId(printer_, &out));
  EXPECT_EQ(out, u"Old Driver:00000000-0000-0000-0000-000000000001");

  // Emptying the data makes the read fail, so the call goes on to create an identity and meets the
  // denied write.
  ASSERT_TRUE(sys_->spooler().EditPrinter(u"Test Printer", [](compat::SpoolerPrinter& p) { p.data = {}; }));
  Deny();
  out = u"unchanged";
  EXPECT_FALSE(GetOrCreatePrinterId(printer_, &out));
  EXPECT_EQ(out, u"unchanged");
  EXPECT_EQ(Stored(u"PrinterDriverData", u"PRNID"), nullptr);
}

TEST_F(PrinterDataTest, PrinterIdWithAnUnreadableDriverName) {
  // The printer now names a driver that was not added, so the name part is empty and the length is
  // 0 + 1 + 36 = 37.
  ASSERT_TRUE(sys_->spooler().EditPrinter(u"Test Printer",
                                          [](compat::SpoolerPrinter& p) { p.driverName = u"Not Installed"; }));
  std::u16string out;
  ASSERT_TRUE(GetOrCreatePrinterId(printer_, &out));
  ASSERT_EQ(out.size(), 37u);
  EXPECT_EQ(out[0], u':');
}

}  // namespace
