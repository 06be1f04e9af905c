/*
 * Writes pairs of .ddd and .cdd files through the fixture's writer_, opens them, and checks what
 * the reader calls return and what state they leave behind. Most tests change writer_, call Open()
 * to fill ddd_ and cdd_, and then read properties, records or raw bytes at the cursor. Tests that
 * loop over cases use local readers a and b instead and close both at the end of a pass, because a
 * loaded reader refuses another open. The .cdd reader is closed first, while the .ddd reader,
 * which owns the pool they share, is still loaded. Status 0 is success throughout, 1 a refused or
 * failed call, 2 a record that is not found and 4 a pool with no buffer free.
 */
#include "render/entry/device_data_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/memory.h"
#include "render/entry/device_data_records.h"
#include "render/testing/device_data_fixture.h"

namespace {

using namespace render;
using namespace render::testing;

using ReaderTest = DeviceDataTest;

// Built from a list of four characters, so zero bytes are kept; a C string would end at the first
// of them.
std::string FormatBytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  return std::string{static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3)};
}

// Compares the pointers, size and pool ownership with those of a zeroed reader. After a failed
// open nothing may be left here that a later close would have to release.
void ExpectUnloaded(const DeviceDataReader& r) {
  EXPECT_EQ(r.loaded, nullptr);
  EXPECT_EQ(r.copy, nullptr);
  EXPECT_EQ(r.size, 0u);
  EXPECT_EQ(r.pool, nullptr);
  EXPECT_EQ(r.ownsPool, 0u);
  EXPECT_EQ(r.fileName, nullptr);
}

// The match takes the text after the last dot, ignores case and wants exactly three letters, so
// "model.dddd" and "model.ddd.bak" are both refused.
TEST_F(ReaderTest, OpensAPathEndingInDddInAnyCaseOnly) {
  const struct {
    std::u16string file;
    WORD status;
  } kCases[] = {
      {u"model.ddd", 0}, {u"model.DDD", 0}, {u"model.Ddd", 0}, {u"model.dDd", 0},
      {u"model.ddd.bak", 1}, {u"model.dd", 1}, {u"model.dddd", 1}, {u"model", 1}, {u"model.", 1},
  };
  const std::string ddd = writer_.Ddd();
  const std::string cdd = writer_.Cdd();
  for (const auto& c : kCases) {
    // The file and the companion its name would give are both there: only
    // the extension decides.
    WriteFile(c.file, ddd);
    // Mirrors how the companion's name is formed: cut at the last dot, then add ".cdd".
    // "model.ddd.bak" gives "model.ddd.cdd", and "model", which has no dot, gives "model.cdd".
    const size_t dot = c.file.rfind(u'.');
    WriteFile((dot == std::u16string::npos ? c.file : c.file.substr(0, dot)) + u".cdd", cdd);
    DeviceDataReader a{}, b{};
    EXPECT_EQ(OpenDeviceDataFiles(PathOf(c.file).c_str(), &a, &b), c.status) << std::string(c.file.begin(), c.file.end());
    if (c.status == 0) {
      EXPECT_NE(a.loaded, nullptr);
      EXPECT_NE(b.loaded, nullptr);
    } else {
      ExpectUnloaded(a);
      ExpectUnloaded(b);
    }
    // Runs for refused cases too. Closing an unloaded reader only answers 1, so the status is not
    // checked here.
    CloseDeviceDataReader(&b);
    CloseDeviceDataReader(&a);
  }
}

TEST_F(ReaderTest, RefusesNullArgumentsAndReadersInUse) {
  WritePair(writer_.Ddd(), writer_.Cdd());
  const std::u16string path = PathOf(u"model.ddd");
  DeviceDataReader a{}, b{};
  EXPECT_EQ(OpenDeviceDataFiles(nullptr, &a, &b), 1);
  EXPECT_EQ(OpenDeviceDataFiles(path.c_str(), nullptr, &b), 1);
  EXPECT_EQ(OpenDeviceDataFiles(path.c_str(), &a, nullptr), 1);
  // The two readers must be distinct, since each holds the copy of its own file.
  EXPECT_EQ(OpenDeviceDataFiles(path.c_str(), &a, &a), 1);
  ASSERT_EQ(OpenDeviceDataFiles(path.c_str(), &a, &b), 0);
  // A second open into loaded readers would lose what they hold.
  const BYTE* copy = a.copy;
  EXPECT_EQ(OpenDeviceDataFiles(path.c_str(), &a, &b), 1);
  // The same pointer as before shows that the refused open left the loaded reader as it was.
  EXPECT_EQ(a.copy, copy);
  EXPECT_EQ(CloseDeviceDataReader(&b), 0);
  EXPECT_EQ(CloseDeviceDataReader(&a), 0);
}

TEST_F(ReaderTest, AMissingOrMalformedCddLeavesBothReadersUnloaded) {
  // Only the .ddd is written, so the open fails on the absent companion.
  WriteFile(u"model.ddd", writer_.Ddd());
  EXPECT_EQ(OpenModel(), 1);
  ExpectUnloaded(ddd_);
  ExpectUnloaded(cdd_);

  // "V:2.10" ends after the minor number, with no separator or build, which the version parser
  // refuses. The .ddd is still well formed, so the .cdd alone causes the failure.
  writer_.cddHeader = DdHeader{"cdd", "V:2.10", "cdd", 0x400};
  EXPECT_EQ(Open(), 1);
  ExpectUnloaded(ddd_);
  ExpectUnloaded(cdd_);
}

// The two headers get different versions and formats, so a value taken from the wrong file would
// show.
TEST_F(ReaderTest, OpenFillsBothReadersAndSharesThePool) {
  writer_.header.versionText = "V:3.4.5";
  writer_.header.formatVersion = 0x500;
  writer_.cddHeader = DdHeader{"c", "V:1.2.3", "c2", 0x200};
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(ddd_.fileNumber, kDddFileNumber);
  EXPECT_EQ(cdd_.fileNumber, kCddFileNumber);
  EXPECT_EQ(ddd_.size, writer_.Ddd().size());
  EXPECT_EQ(cdd_.size, writer_.Cdd().size());
  EXPECT_EQ(std::memcmp(ddd_.copy, writer_.Ddd().data(), ddd_.size), 0);
  // The cursor starts right after the header, which is 0xA0 bytes long.
  EXPECT_EQ(ddd_.cursor, 0xA0u);
  // Major 3, minor 4 and build 5 are packed as 3 << 24 | 4 << 16 | 5.
  EXPECT_EQ(ddd_.dataVersion, 0x03040005u);
  EXPECT_EQ(cdd_.dataVersion, 0x01020003u);
  EXPECT_EQ(ddd_.formatVersion, 0x500u);
  EXPECT_EQ(cdd_.formatVersion, 0x200u);
  // The global takes the .ddd's format, 0x500, and not the 0x200 of the .cdd.
  EXPECT_EQ(DeviceDataFormatVersion.load(), 0x500u);
  // Both readers name the .cdd.
  EXPECT_EQ(Wide(ddd_.fileName), u"model.cdd");
  EXPECT_EQ(Wide(cdd_.fileName), u"model.cdd");
  // The link runs one way, from the .cdd reader to the .ddd reader.
  EXPECT_EQ(ddd_.partner, nullptr);
  EXPECT_EQ(cdd_.partner, &ddd_);
  ASSERT_NE(ddd_.pool, nullptr);
  EXPECT_EQ(cdd_.pool, ddd_.pool);
  // Just one of the two readers owns the shared pool, so closing both releases it once.
  EXPECT_EQ(ddd_.ownsPool, 1u);
  EXPECT_EQ(cdd_.ownsPool, 0u);
  EXPECT_EQ(ddd_.pool->referencesEnabled, 1u);
  // No string DLL is loaded by the open itself; the module appears once a text reference has been
  // resolved.
  EXPECT_EQ(ddd_.pool->mainStringModule, nullptr);
}

// The first close of each reader resets it, so a second close finds nothing loaded and answers 1,
// as it does for null.
TEST_F(ReaderTest, CloseAnswersWhetherTheReaderWasLoaded) {
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(CloseDeviceDataReader(&cdd_), 0);
  EXPECT_EQ(CloseDeviceDataReader(&ddd_), 0);
  ExpectUnloaded(ddd_);
  ExpectUnloaded(cdd_);
  EXPECT_EQ(CloseDeviceDataReader(&ddd_), 1);
  EXPECT_EQ(CloseDeviceDataReader(nullptr), 1);
}

// The number is packed as 8 bits major, 8 bits minor and 16 bits build. 2, 10 and 305 become 0x02,
// 0x0A and 0x0131, so 0x020A0131. A part that is too large for its bits fails the open instead of
// spilling into its neighbour.
TEST_F(ReaderTest, VersionTextGivesMajorMinorAndBuild) {
  const struct {
    std::string text;
    WORD status;
    // Compared only where status is 0; the zeros in the refused cases are placeholders.
    DWORD version;
  } kCases[] = {
      {"V:2.10.305", 0, 0x020A0131},
      {"Version:0.0.0", 0, 0},
      {"V:255.255.65535", 0, 0xFFFFFFFF},
      {"V:2-10-305", 0, 0x020A0131},   // any separator
      {"V:2.10.x", 0, 0x020A0000},     // no build digits: build 0
      {"V:2.10.3x", 0, 0x020A0003},    // digits up to the first non-digit
      {"V::10.3", 0, 0x000A0003},      // no major digits: 0, the second ':' the separator
      {"V:2.10.", 1, 0},
      {"V:2.10", 1, 0},                // NUL bytes after the minor number
      {"V:2.", 1, 0},
      {"V:2", 1, 0},
      {"2.10.305", 1, 0},              // no colon
      {"V:256.0.0", 1, 0},
      {"V:0.256.0", 1, 0},
      {"V:0.0.65536", 1, 0},
      {"V:9999999999999.0.0", 1, 0},
      {"", 1, 0},
  };
  for (const auto& c : kCases) {
    writer_.header.versionText = c.text;
    DeviceDataReader a{}, b{};
    WritePair(writer_.Ddd(), writer_.Cdd());
    // The .cdd's version text is the same (no header of its own): both read.
    EXPECT_EQ(OpenDeviceDataFiles(PathOf(u"model.ddd").c_str(), &a, &b), c.status) << c.text;
    if (c.status == 0) {
      EXPECT_EQ(a.dataVersion, c.version) << c.text;
    }
    CloseDeviceDataReader(&b);
    CloseDeviceDataReader(&a);
  }
}

TEST_F(ReaderTest, VersionTextFillingItsFieldEndsAtTheFieldWithoutANul) {
  // 24 characters and no NUL: the text ends with the field.
  writer_.header.versionText = "Version number:12.34.567";
  // Guards the premise of the test: a shorter text would be followed by NUL bytes in the field and
  // would not reach its end.
  ASSERT_EQ(writer_.header.versionText.size(), 24u);
  ASSERT_EQ(Open(), 0);
  // Everything up to the colon is skipped, and the last build digit, 7, is the last byte of the
  // field. The result is 0x0C220237.
  EXPECT_EQ(ddd_.dataVersion, (12u << 24) | (34u << 16) | 567u);
}

// The total is multiplied by 256 before each signed byte is added, so a byte of 0x80 or more
// subtracts. Four bytes of 0xFF give -1, -257, -65793 and finally -16843009.
TEST_F(ReaderTest, FormatVersionTakesEachByteAsASignedValue) {
  const struct {
    std::string bytes;  // at 0x5C, most significant first
    DWORD format;
  } kCases[] = {
      {FormatBytes(0x00, 0x00, 0x04, 0x00), 0x400},
      {FormatBytes(0x00, 0x00, 0x20, 0x00), 0x2000},
      {FormatBytes(0x01, 0x02, 0x03, 0x04), 0x01020304},
      // 1 * 256 + (-1)
      {FormatBytes(0x00, 0x00, 0x01, 0xFF), 0xFF},
      // (1 * 256 + (-128)) * 256
      {FormatBytes(0x00, 0x01, 0x80, 0x00), 0x8000},
      {FormatBytes(0xFF, 0xFF, 0xFF, 0xFF), static_cast<DWORD>(-16843009)},
  };
  for (const auto& c : kCases) {
    std::string ddd = writer_.Ddd();
    // The finished file is patched so that the four bytes are exactly those of the case, whatever
    // way the writer encodes a format number.
    ddd.replace(0x5C, 4, c.bytes);
    DeviceDataReader a{}, b{};
    WritePair(ddd, writer_.Cdd());
    ASSERT_EQ(OpenDeviceDataFiles(PathOf(u"model.ddd").c_str(), &a, &b), 0);
    EXPECT_EQ(a.formatVersion, c.format);
    // The global follows each successful open, so it holds the value of the current case and not
    // of the one before.
    EXPECT_EQ(DeviceDataFormatVersion.load(), c.format);
    CloseDeviceDataReader(&b);
    CloseDeviceDataReader(&a);
  }
}

TEST_F(ReaderTest, AFileShorterThanItsHeaderIsRefused) {
  // 0x9F bytes is one short of the 0xA0-byte header.
  EXPECT_EQ(OpenBytes(writer_.Ddd().substr(0, 0x9F), writer_.Cdd()), 1);
  ExpectUnloaded(ddd_);
  // Here the .ddd is complete and only the .cdd is short, yet neither reader may stay loaded.
  EXPECT_EQ(OpenBytes(writer_.Ddd(), writer_.Cdd().substr(0, 0x9F)), 1);
  ExpectUnloaded(ddd_);
  ExpectUnloaded(cdd_);
  EXPECT_EQ(OpenBytes("", ""), 1);
}

TEST_F(ReaderTest, IntegerPropertiesAndTheirIndexBound) {
  // Properties of every shape before the ones read, so that the walk steps
  // over counts and lengths from the file.
  writer_.SetProperty(1, DdProperty::Int(0x1234));
  writer_.SetProperty(3, DdProperty::Ints({1, 2, 3, 4}));
  writer_.SetProperty(13, DdProperty::Text(DdText::Plain("thirteen")));
  writer_.SetProperty(14, DdProperty::Ints({9, 8, 7}));
  writer_.SetProperty(28, DdProperty::Texts({DdText::Plain("a"), DdText::Plain("bcd")}));
  writer_.SetProperty(35, DdProperty::Texts({DdText::Plain("x.dll")}));
  writer_.SetProperty(39, DdProperty::Ints({0xDEADBEEF, 7}));
  writer_.SetProperty(41, DdProperty::Int(0xBEEF));
  ASSERT_EQ(Open(), 0);

  // A bad index, element size or property id reads as 0, which the caller cannot tell from a
  // stored 0. Property 39 holds the bytes EF BE AD DE first, so reading it with size 2 takes the
  // low half, 0xBEEF.
  const struct {
    WORD id, size, index;
    DWORD value;
  } kReads[] = {
      {1, 2, 0, 0x1234}, {1, 2, 1, 0},           // index equal to the count
      {3, 2, 3, 4},      {3, 2, 4, 0},
      {14, 1, 2, 7},     {14, 1, 3, 0},
      {39, 4, 0, 0xDEADBEEF}, {39, 4, 1, 7}, {39, 4, 2, 0},
      {41, 2, 0, 0xBEEF},
      {39, 2, 0, 0xBEEF},                        // a smaller element size reads fewer bytes
      {39, 5, 0, 0},     {39, 0, 0, 0},          // element sizes outside 1 to 4
      {42, 2, 0, 0},                             // no property 42
  };
  for (const auto& r : kReads) {
    EXPECT_EQ(ReadDeviceDataInt(&ddd_, r.id, r.size, r.index), r.value) << r.id << "/" << r.index;
  }
  BYTE bytes[8] = {};
  // Property 39 has two elements, so index 2 is refused. Unlike ReadDeviceDataInt, this call
  // reports the failure in its status.
  EXPECT_EQ(ReadDevicePropertyBytes(&ddd_, 39, 4, 2, bytes), 1);
  EXPECT_EQ(ReadDevicePropertyBytes(&ddd_, 39, 8, 0, bytes), 0);  // the stride is the caller's
  // One 8-byte read from index 0 covers both 4-byte values in their little-endian file order.
  EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 8), (std::vector<BYTE>{0xEF, 0xBE, 0xAD, 0xDE, 7, 0, 0, 0}));
  EXPECT_EQ(ReadDevicePropertyBytes(&ddd_, 39, 4, 0, nullptr), 1);
}

TEST_F(ReaderTest, TextPropertiesAreComplementedAnsiText) {
  // The literal is split before "e" because a hex escape takes as many hex digits as follow;
  // joined, \xDF and e would be read as one escape.
  writer_.SetProperty(28, DdProperty::Texts({DdText::Plain("form.kpf"), DdText::Plain("Gr\xF6\xDF" "e"),
                                             DdText::Empty(), DdText::Plain("")}));
  ASSERT_EQ(Open(), 0);
  WCHAR* text = ReadDeviceDataString(&ddd_, 28, 0);
  EXPECT_EQ(Wide(text), u"form.kpf");
  // The returned text is a global memory block that belongs to the caller.
  GlobalFree(text);
  text = ReadDeviceDataString(&ddd_, 28, 1);
  EXPECT_EQ(Wide(text), u"Gr\u00F6\u00DFe");  // code page 1252
  GlobalFree(text);
  // A non-null start value shows that the call itself writes null for a text of length 0.
  WCHAR* out = reinterpret_cast<WCHAR*>(1);
  EXPECT_EQ(ReadDevicePropertyText(&ddd_, 28, 2, &out), 0);
  EXPECT_EQ(out, nullptr);  // a length of 0 holds no text
  EXPECT_EQ(ReadDevicePropertyText(&ddd_, 28, 3, &out), 0);
  // This element stores a NUL, so its length is not 0 and it comes back as an allocated empty
  // string, unlike the element before it.
  EXPECT_EQ(Wide(out), u"");
  GlobalFree(out);
  // Index 4 is one past the four elements. This call has only null to report that with.
  EXPECT_EQ(ReadDeviceDataString(&ddd_, 28, 4), nullptr);
}

TEST_F(ReaderTest, ATextWhoseWideSizeDoesNotFitSixteenBitsIsRefused) {
  // 32,766 characters and a NUL are 65,534 bytes wide; one more does not fit.
  writer_.SetProperty(28, DdProperty::Texts({DdText::Plain(std::string(32766, 'a')),
                                             DdText::Plain(std::string(32767, 'a'))}));
  ASSERT_EQ(Open(), 0);
  WCHAR* text = nullptr;
  EXPECT_EQ(ReadDevicePropertyText(&ddd_, 28, 0, &text), 0);
  EXPECT_EQ(Wide(text).size(), 32766u);
  GlobalFree(text);
  // 32,767 characters and a NUL need 65,536 bytes, one more than a WORD can hold.
  EXPECT_EQ(ReadDevicePropertyText(&ddd_, 28, 1, &text), 1);
  EXPECT_EQ(text, nullptr);
}

// Reaching a property means stepping over all those before it, so a bad count or length spoils the
// later ones and leaves the earlier ones readable.
TEST_F(ReaderTest, PropertyLengthsPastTheFileFailTheRead) {
  writer_.SetProperty(1, DdProperty::Int(0x1234));
  writer_.SetProperty(27, DdProperty::Ints({5}));
  writer_.SetProperty(28, DdProperty::Texts({DdText::Plain("form.kpf")}));
  // A value other than 0, so that the 0 expected below can only come from a failed read.
  writer_.SetProperty(40, DdProperty::Int(5));
  // The property starts with its 16-bit count, and the length of the first element follows 2 bytes
  // later.
  const uint32_t at28 = writer_.PropertyOffset(28);
  const struct {
    const char* name;
    size_t at;  // 16-bit field patched to 0xFFFF
  } kCases[] = {
      {"count of property 28", at28},
      {"length of its element", at28 + 2},
  };
  for (const auto& c : kCases) {
    std::string ddd = writer_.Ddd();
    // The cut keeps the remaining bytes few, so that stepping 0xFFFF on from property 28 leaves
    // the file and cannot land in later data.
    ddd.resize(writer_.PropertyOffset(41) + 2);  // the file ends inside the property block
    PutLe16(ddd, c.at, 0xFFFF);
    DeviceDataReader a{}, b{};
    WritePair(ddd, writer_.Cdd());
    // The open does not walk the properties, so the damage shows only when one is read.
    ASSERT_EQ(OpenDeviceDataFiles(PathOf(u"model.ddd").c_str(), &a, &b), 0) << c.name;
    EXPECT_EQ(ReadDeviceDataInt(&a, 40, 2, 0), 0u) << c.name;
    EXPECT_EQ(ReadDeviceDataString(&a, 35, 0), nullptr) << c.name;
    // What lies before the patch is still read.
    EXPECT_EQ(ReadDeviceDataInt(&a, 1, 2, 0), 0x1234u) << c.name;
    EXPECT_EQ(ReadDeviceDataInt(&a, 27, 2, 0), 5u) << c.name;
    CloseDeviceDataReader(&b);
    CloseDeviceDataReader(&a);
  }
}

TEST_F(ReaderTest, StringReferencesResolveFromTheDllsOfProperty35) {
  writer_.SetProperty(35, DdProperty::Texts({DdText::Plain("kpstr.dll"), DdText::Plain("kpextra.dll")}));
  // A reference gives a DLL by its position in property 35, counted from 1, and then a string id.
  // Ref(2, 7) is string 7 of kpextra.dll. Id 999 is in neither DLL.
  writer_.SetProperty(28, DdProperty::Texts({DdText::Ref(1, 100), DdText::Ref(2, 7), DdText::Ref(1, 101, "filler"),
                                             DdText::Ref(1, 999)}));
  WriteStringModule(u"kpstr.dll", "100 \"Letter\"\n101 \"Legal\"\n");
  WriteStringModule(u"kpextra.dll", "7 \"Zweiter Schacht\"\n");
  ASSERT_EQ(Open(), 0);
  const std::u16string kExpected[] = {u"Letter", u"Zweiter Schacht", u"Legal", u""};
  for (WORD i = 0; i < 4; ++i) {
    WCHAR* text = nullptr;
    // An id the DLL does not hold is no failure: the status is 0 and the text is empty.
    EXPECT_EQ(ReadDevicePropertyText(&ddd_, 28, i, &text), 0) << i;
    EXPECT_EQ(Wide(text), kExpected[i]) << i;
    GlobalFree(text);
  }
  // The main DLL stays loaded with the pool; the others are freed after use.
  EXPECT_NE(ddd_.pool->mainStringModule, nullptr);
  EXPECT_EQ(ddd_.pool->referencesEnabled, 1u);
  EXPECT_NE(GetModuleHandleW((folder_ + u"kpstr.dll").c_str()), nullptr);
  EXPECT_EQ(GetModuleHandleW((folder_ + u"kpextra.dll").c_str()), nullptr);
}

// Each of the first seven elements is wrong in one way, and the eighth is good. A bad reference
// must cost only its own text and leave the others resolvable.
TEST_F(ReaderTest, MalformedReferencesFailWithoutSwitchingReferencesOff) {
  writer_.SetProperty(35, DdProperty::Texts({DdText::Plain("kpstr.dll"), DdText::Plain("..\\kpstr.dll"),
                                             DdText::Plain("sub\\kpstr.dll"), DdText::Plain("missing.dll")}));
  writer_.SetProperty(28, DdProperty::Texts({
      DdText::Ref(1, 0),                  // string id 0
      DdText::Ref(0, 100),                // DLL index 0
      DdText::Ref(1, 100, ""),            // 5 bytes
      DdText::Ref(2, 100),                // a name that climbs out of the folder
      DdText::Ref(3, 100),                // a name with a folder
      DdText::Ref(4, 100),                // a DLL that is not there
      DdText::Ref(9, 100),                // no such element of property 35
      DdText::Ref(1, 100),
  }));
  WriteStringModule(u"kpstr.dll", "100 \"Letter\"\n");
  // The DLL in the subfolder does exist, so element 4 is refused for its name and not for a
  // missing file.
  WriteStringModule(u"sub\\kpstr.dll", "100 \"Other\"\n");
  ASSERT_EQ(Open(), 0);
  for (WORD i = 0; i < 7; ++i) {
    // Starts as non-null to show that a failure sets the pointer to null.
    WCHAR* text = reinterpret_cast<WCHAR*>(1);
    EXPECT_EQ(ReadDevicePropertyText(&ddd_, 28, i, &text), 1) << i;
    EXPECT_EQ(text, nullptr) << i;
    EXPECT_EQ(ddd_.pool->referencesEnabled, 1u) << i;
  }
  // Resolving the good reference after seven failures proves that references still work, beyond
  // what the flag says.
  WCHAR* text = ReadDeviceDataString(&ddd_, 28, 7);
  EXPECT_EQ(Wide(text), u"Letter");
  GlobalFree(text);
}

// Failing to load the first DLL of property 35 switches references off for the pool. From then on
// a final 0 byte no longer marks a reference, so the same stored bytes give a different result.
TEST_F(ReaderTest, AfterTheMainDllFailsTextsEndingInZeroAreReadAsPlainText) {
  writer_.SetProperty(35, DdProperty::Texts({DdText::Plain("missing.dll")}));
  // "AB" complemented and a 0 byte: too short for a reference, and as plain
  // text "AB" and the complement of 0, 0xFF.
  const std::string stored = std::string{static_cast<char>(~'A'), static_cast<char>(~'B'), '\0'};
  writer_.SetProperty(28, DdProperty::Texts({DdText::Stored(stored), DdText::Ref(1, 100)}));
  ASSERT_EQ(Open(), 0);
  WCHAR* text = nullptr;
  // References are still on, so the 3 bytes are taken for a reference and refused as too short.
  // This does not switch references off.
  EXPECT_EQ(ReadDevicePropertyText(&ddd_, 28, 0, &text), 1);
  // This one is well formed and needs the main DLL, which is not there; that is what clears the
  // flag.
  EXPECT_EQ(ReadDevicePropertyText(&ddd_, 28, 1, &text), 1);
  EXPECT_EQ(ddd_.pool->referencesEnabled, 0u);
  // The same element that failed above is now read as plain text.
  ASSERT_EQ(ReadDevicePropertyText(&ddd_, 28, 0, &text), 0);
  EXPECT_EQ(Wide(text), u"AB\u00FF");
  GlobalFree(text);
  // The reference's own bytes, complemented: a 0xFF filler, 01 00, 64 00 and
  // the 0 byte.
  ASSERT_EQ(ReadDevicePropertyText(&ddd_, 28, 1, &text), 0);
  EXPECT_EQ(Wide(text), u"\u00FF\u00FE\u00FF\u203A\u00FF\u00FF");  // 0x9B is U+203A in 1252
  GlobalFree(text);
}

TEST_F(ReaderTest, AReferenceInTheCddTakesItsDllNameFromTheDdd) {
  writer_.header.formatVersion = 0x400;
  // The DLL names are set in the .ddd, while the record that refers to them is placed in the .cdd.
  writer_.SetProperty(35, DdProperty::Texts({DdText::Plain("kpstr.dll"), DdText::Plain("kpextra.dll")}));
  writer_.Add(19, 1, DdTextRecord{DdText::Ref(2, 7), 3, DdText::Ref(1, 100)}, DdFile::Cdd);
  WriteStringModule(u"kpstr.dll", "100 \"Letter\"\n");
  WriteStringModule(u"kpextra.dll", "7 \"Zweiter Schacht\"\n");
  ASSERT_EQ(Open(), 0);
  DeviceDataRecordPtr<> record;
  ASSERT_EQ(LoadById(19, 1, record), 0);
  const auto* r = DeviceDataRecordAs<DeviceDataTextRecord>(record.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->reader, &cdd_);
  EXPECT_EQ(Wide(r->text.text), u"Zweiter Schacht");
  // The size is in bytes and counts the NUL: (15 + 1) * 2 = 32.
  EXPECT_EQ(r->text.size, 32);
  EXPECT_EQ(Wide(r->secondText.text), u"Letter");
  EXPECT_EQ(r->value, 3);
}

TEST_F(ReaderTest, KindsOutsideTheDirectoryAreNotFound) {
  writer_.Add(17, 1, DdSizes{1, 2, 3, 4});
  ASSERT_EQ(Open(), 0);
  for (WORD kind : {0, 1, 2, 26, 100}) {
    // Starts at 9 to show that a failed seek clears the file number.
    WORD file = 9;
    EXPECT_EQ(SeekRecord(kSeekById, &ddd_, &cdd_, kind, 1, &file), 2) << kind;
    EXPECT_EQ(file, 0) << kind;
    DeviceDataRecordPtr<> record;
    EXPECT_EQ(Load(kind, 1, record), 2) << kind;
    EXPECT_EQ(record, nullptr);
  }
  WORD file = 0;
  EXPECT_EQ(SeekRecord(kSeekById, &ddd_, &cdd_, 17, 1, &file), 0);
  EXPECT_EQ(file, kDddFileNumber);
  // An unknown mode is a bad argument and answers 1, although the record exists; 2 is kept for
  // records that are not found.
  EXPECT_EQ(SeekRecord(2, &ddd_, &cdd_, 17, 1, &file), 1);  // no such mode
}

// One index covers the records of both files. A search by id stops at the first match, while
// positions count from 1 and reach each entry, duplicates included.
TEST_F(ReaderTest, DuplicateIdsGiveTheFirstByIdAndEachByPosition) {
  writer_.Add(17, 5, DdSizes{1, 1, 1, 1});
  const DdRecordRef second = writer_.Add(17, 5, DdSizes{2, 2, 2, 2}, DdFile::Cdd);
  writer_.Add(17, 6, DdSizes{3, 3, 3, 3});
  ASSERT_EQ(Open(), 0);
  auto a1 = [](const DeviceDataRecordPtr<>& r) { return DeviceDataRecordAs<DeviceDataSizeRecord>(r.get())->pair1.a; };
  DeviceDataRecordPtr<> record;
  ASSERT_EQ(LoadById(17, 5, record), 0);
  EXPECT_EQ(a1(record), 1);
  ASSERT_EQ(Load(17, 2, record), 0);
  EXPECT_EQ(a1(record), 2);
  EXPECT_EQ(record->fileNumber, kCddFileNumber);
  EXPECT_EQ(cdd_.cursor, writer_.RecordOffset(second) + 14);  // past the id and four 16-bit values
  ASSERT_EQ(Load(17, 3, record), 0);
  EXPECT_EQ(a1(record), 3);
  EXPECT_EQ(Load(17, 4, record), 2);  // one past the count
  // Position 0 is invalid and answers 1, unlike a position past the count, which answers 2.
  EXPECT_EQ(Load(17, 0, record), 1);
  EXPECT_EQ(LoadById(17, 7, record), 2);
  // The failed load also clears the pointer that still held the record of position 3.
  EXPECT_EQ(record, nullptr);
}

// Each case damages one offset or count in finished files. The open still succeeds because these
// are checked only when a record is looked up.
TEST_F(ReaderTest, IndexAndRecordOffsetsOutsideTheirFileAreRefused) {
  writer_.Add(17, 1, DdSizes{1, 2, 3, 4});
  writer_.Add(17, 2, DdSizes{1, 2, 3, 4}, DdFile::Cdd);
  const struct {
    const char* name;
    void (*patch)(const DeviceDataWriter& w, std::string& ddd, std::string& cdd);
    // The record to ask for. The count case uses id 3, which does not exist, so the search runs
    // past the two real entries until it meets the end of the file.
    WORD kind, id;
  } kCases[] = {
      {"record offset past the .ddd",
       [](const DeviceDataWriter& w, std::string& d, std::string&) { PutLe32(d, w.IndexEntryOffset(17, 1) + 3, 0x7FFFFFF0); },
       17, 1},
      {"record offset 3 bytes before the end",
       [](const DeviceDataWriter& w, std::string& d, std::string&) {
         // The offset itself lies inside the file, but only 3 bytes follow it, too few for the
         // record.
         PutLe32(d, w.IndexEntryOffset(17, 1) + 3, static_cast<uint32_t>(d.size() - 3));
       },
       17, 1},
      {"record offset past the .cdd",
       [](const DeviceDataWriter& w, std::string& d, std::string& c) {
         // The index entry is in the .ddd but points into the .cdd, so the offset is tested
         // against the .cdd's size.
         PutLe32(d, w.IndexEntryOffset(17, 2) + 3, static_cast<uint32_t>(c.size()));
       },
       17, 2},
      {"index offset past the end",
       [](const DeviceDataWriter& w, std::string& d, std::string&) { PutLe32(d, w.DirectorySlotOffset(17) + 3, 0xFFFFFFFF); },
       17, 1},
      {"index count past the end",
       [](const DeviceDataWriter& w, std::string& d, std::string&) { PutLe16(d, w.IndexOffset(17) + 4, 0xFFFF); },
       17, 3},
      {"directory past the end",
       [](const DeviceDataWriter&, std::string& d, std::string&) { PutLe32(d, 0xE0, 0xFFFFFFF0); },
       17, 1},
  };
  for (const auto& c : kCases) {
    std::string ddd = writer_.Ddd();
    std::string cdd = writer_.Cdd();
    c.patch(writer_, ddd, cdd);
    DeviceDataReader a{}, b{};
    WritePair(ddd, cdd);
    ASSERT_EQ(OpenDeviceDataFiles(PathOf(u"model.ddd").c_str(), &a, &b), 0) << c.name;
    DeviceDataRecord* record = reinterpret_cast<DeviceDataRecord*>(1);
    // The answer is 1 and not 2: a damaged file must not look like a record that is merely absent.
    EXPECT_EQ(LoadDeviceDataRecordById(1, &a, &b, c.kind, c.id, &record), 1) << c.name;
    EXPECT_EQ(record, nullptr) << c.name;
    CloseDeviceDataReader(&b);
    CloseDeviceDataReader(&a);
  }
  // By position, an index whose count runs past the file.
  std::string ddd = writer_.Ddd();
  PutLe16(ddd, writer_.IndexOffset(17) + 4, 0xFFFF);
  ASSERT_EQ(OpenBytes(ddd, writer_.Cdd()), 0);
  DeviceDataRecordPtr<> record;
  EXPECT_EQ(Load(17, 1, record), 0);
  // Position 0xFFFF is within the patched count, so the count check lets it through and the file's
  // end has to stop it.
  EXPECT_EQ(Load(17, 0xFFFF, record), 1);
}

TEST_F(ReaderTest, AnyFileNumberButTwoNamesTheCdd) {
  writer_.Add(17, 1, DdSizes{7, 0, 0, 0}, DdFile{7});
  ASSERT_EQ(Open(), 0);
  DeviceDataRecordPtr<> record;
  ASSERT_EQ(LoadById(17, 1, record), 0);
  EXPECT_EQ(record->reader, &cdd_);
  // The record keeps the number from the index and does not change it to kCddFileNumber. The
  // reader pointer is what tells which file it came from.
  EXPECT_EQ(record->fileNumber, 7);
  EXPECT_EQ(DeviceDataRecordAs<DeviceDataSizeRecord>(record.get())->pair1.a, 7);
}

TEST_F(ReaderTest, CursorReadsStopAtTheEndOfTheCopyAndLeaveTheCursor) {
  ASSERT_EQ(Open(), 0);
  const DWORD size = ddd_.size;
  BYTE byte = 0;
  WORD word = 0;
  DWORD dword = 0;
  const BYTE* bytes = nullptr;
  WCHAR* text = nullptr;
  WORD textSize = 0;
  TypedValue value{};

  // One byte is left, so a 2-byte read has to fail without taking that byte.
  ddd_.cursor = size - 1;
  EXPECT_EQ(ReadCursorWord(&ddd_, &word), 1);
  EXPECT_EQ(ddd_.cursor, size - 1);
  // Three bytes are left, so each 4-byte request is refused and the cursor must stay put for all
  // of them.
  ddd_.cursor = size - 3;
  EXPECT_EQ(ReadCursorDword(&ddd_, &dword), 1);
  EXPECT_EQ(SkipCursorBytes(&ddd_, 4), 1);
  EXPECT_EQ(PointCursorBytes(&ddd_, 4, &bytes), 1);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(ReadDataText(&ddd_, 4, &text, &textSize), 1);
  EXPECT_EQ(ddd_.cursor, size - 3);
  // Skipping exactly what is left is allowed: a cursor equal to the size is valid, but nothing
  // more can be read there.
  EXPECT_EQ(SkipCursorBytes(&ddd_, 3), 0);
  EXPECT_EQ(ddd_.cursor, size);
  EXPECT_EQ(ReadCursorByte(&ddd_, &byte), 1);
  EXPECT_EQ(ReadTypedValue(&ddd_, &value), 1);
  EXPECT_EQ(ddd_.cursor, size);
  // A cursor past the end (set by hand) reads nothing.
  ddd_.cursor = size + 10;
  // Past the end even a request for 0 bytes is refused. A check on cursor plus length alone is not
  // enough if it subtracts the cursor from the size, as the unsigned result would wrap.
  EXPECT_EQ(SkipCursorBytes(&ddd_, 0), 1);
  EXPECT_EQ(ReadCursorBytes(&ddd_, 0, nullptr), 1);
  // An unloaded reader reads nothing.
  DeviceDataReader none{};
  EXPECT_EQ(ReadCursorByte(&none, &byte), 1);
  EXPECT_EQ(ReadDataText(&none, 1, &text, &textSize), 1);
}

TEST_F(ReaderTest, ATypedValueWhoseValuePassesTheEndIsRefused) {
  // A kind-18 record is its data's length and bytes: here a typed value's
  // head that promises 100 bytes at the very end of the file.
  const std::string head = std::string{'\x04', '\x64', '\x00'};
  const DdRecordRef ref = writer_.Add(18, 1, DdAttachment{head});
  ASSERT_EQ(Open(), 0);
  // Steps over the record's 2-byte length to stand on the typed value's head.
  ddd_.cursor = writer_.RecordFieldsOffset(ref) + 2;
  ASSERT_EQ(ddd_.cursor + 3, ddd_.size);
  TypedValue value{};
  EXPECT_EQ(ReadTypedValue(&ddd_, &value), 1);
  EXPECT_EQ(value.value, nullptr);
  // The three head bytes do fit, yet the cursor is back in front of them after the refusal.
  EXPECT_EQ(ddd_.cursor + 3, ddd_.size);
}

// Types 1 and 10 are copied into a 4-byte block of their own, and their stored size matters only
// for being 0 or not. The other types shown in the table stay in the reader's copy of the file, so
// they are usable only while that copy is.
TEST_F(ReaderTest, TypedValuesAreHeldByTheirType) {
  const struct {
    const char* name;
    DdValue stored;
    WORD type, size;
    DWORD owned;
    std::vector<BYTE> bytes;  // the value as held
  } kCases[] = {
      {"boolean", DdValue::Bool(true), 1, 4, 1, {1, 0, 0, 0}},
      {"boolean of any byte", DdValue::Raw(1, "\x07"), 1, 4, 1, {1, 0, 0, 0}},
      {"boolean false", DdValue::Bool(false), 1, 4, 1, {0, 0, 0, 0}},
      // One byte is read whatever non-zero size the file gives.
      {"boolean with size 5", DdValue::Bool(true).WithSize(5), 1, 4, 1, {1, 0, 0, 0}},
      {"int32 of type 10", DdValue::Int(-2), 10, 4, 1, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"type 10 with size 1", DdValue::Int(0x01020304).WithSize(1), 10, 4, 1, {4, 3, 2, 1}},
      {"int16 in place", DdValue::I16(-3), 2, 2, 0, {0xFD, 0xFF}},
      {"uint32 in place", DdValue::U32(0x11223344), 5, 4, 0, {0x44, 0x33, 0x22, 0x11}},
      {"raw block", DdValue::Raw(9, std::string(92, '\x5A')), 9, 92, 0, std::vector<BYTE>(92, 0x5A)},
      {"absent", DdValue::Absent(4), 4, 0, 0, {}},
  };
  WORD id = 1;
  // Ids run from 1 in table order; the text value then takes the next one.
  for (const auto& c : kCases) writer_.Add(14, id++, DdOption{DdText::Plain("o"), 0, 0, 0, {}, {}, c.stored, 0});
  writer_.Add(14, id, DdOption{DdText::Plain("t"), 0, 0, 0, {}, {}, DdValue::Text("Tray 2"), 0});
  ASSERT_EQ(Open(), 0);
  // The second loop counts through the same ids and leaves id at the text value's record.
  id = 1;
  for (const auto& c : kCases) {
    DeviceDataRecordPtr<> record;
    ASSERT_EQ(LoadById(14, id++, record), 0) << c.name;
    const auto* o = DeviceDataRecordAs<DeviceDataOptionRecord>(record.get());
    EXPECT_EQ(o->valueType, c.type) << c.name;
    EXPECT_EQ(o->valueSize, c.size) << c.name;
    EXPECT_EQ(o->valueOwned, c.owned) << c.name;
    // An empty list marks the absent value: the size is 0 and the pointer null, but the type is
    // kept.
    if (c.bytes.empty()) {
      EXPECT_EQ(o->value, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(o->value, nullptr) << c.name;
    const auto* held = static_cast<const BYTE*>(o->value);
    EXPECT_EQ(std::vector<BYTE>(held, held + c.bytes.size()), c.bytes) << c.name;
    // A value that is not its own block lies in the reader's copy.
    const bool inCopy = held >= ddd_.copy && held < ddd_.copy + ddd_.size;
    // Ownership and location must agree: freeing a pointer into the copy, or not freeing a
    // separate block, would be an error.
    EXPECT_EQ(inCopy, c.owned == 0) << c.name;
  }
  DeviceDataRecordPtr<> record;
  ASSERT_EQ(LoadById(14, id, record), 0);
  const auto* o = DeviceDataRecordAs<DeviceDataOptionRecord>(record.get());
  EXPECT_EQ(o->valueType, 6);
  EXPECT_EQ(o->valueSize, 14);  // 6 characters and the NUL
  EXPECT_EQ(o->valueOwned, 1u);
  EXPECT_EQ(Wide(static_cast<const WCHAR*>(o->value)), u"Tray 2");
}

// Requests below 1024 bytes are raised to 1024, and larger ones get the size asked for.
TEST_F(ReaderTest, ScratchPoolLendsFourBuffersOfAtLeast1024Bytes) {
  ASSERT_EQ(Open(), 0);
  DeviceDataScratchPool* pool = ddd_.pool;
  BYTE* taken[4] = {};
  const WORD kRequests[4] = {0, 10, 1024, 5000};
  const WORD kCapacities[4] = {1024, 1024, 1024, 5000};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(TakeScratchBuffer(pool, kRequests[i], &taken[i]), 0);
    EXPECT_EQ(pool->buffers[i].capacity, kCapacities[i]);
    EXPECT_EQ(pool->buffers[i].inUse, 1u);
  }
  BYTE* fifth = reinterpret_cast<BYTE*>(1);
  // With all four lent the pool answers 4 and does not make a fifth.
  EXPECT_EQ(TakeScratchBuffer(pool, 1, &fifth), 4);
  EXPECT_EQ(fifth, nullptr);
  ReleaseScratchBuffer(pool, taken[1]);
  EXPECT_EQ(pool->buffers[1].inUse, 0u);
  // The free buffer is grown for a larger request.
  BYTE* again = nullptr;
  // Buffer 1 is the only free one, and its 1024 bytes are too few, so it has to grow to 2000.
  ASSERT_EQ(TakeScratchBuffer(pool, 2000, &again), 0);
  EXPECT_EQ(pool->buffers[1].capacity, 2000);
  std::memset(again, 0xA5, 2000);  // the whole capacity is the caller's
  // The list uses again in place of taken[1], since growing the buffer may have moved it.
  for (BYTE* b : {taken[0], again, taken[2], taken[3]}) ReleaseScratchBuffer(pool, b);
  EXPECT_EQ(TakeScratchBuffer(nullptr, 1, &again), 1);
}

TEST_F(ReaderTest, ATextCannotBeReadWhileEveryScratchBufferIsLent) {
  writer_.SetProperty(28, DdProperty::Text(DdText::Plain("x")));
  ASSERT_EQ(Open(), 0);
  BYTE* taken[4] = {};
  for (BYTE*& b : taken) ASSERT_EQ(TakeScratchBuffer(ddd_.pool, 0, &b), 0);
  WCHAR* text = nullptr;
  // Reading a text borrows a scratch buffer, and the pool's status 4 is passed on to the caller.
  EXPECT_EQ(ReadDevicePropertyText(&ddd_, 28, 0, &text), 4);
  // One returned buffer is enough for the read, which gives it back: taken[0] is released once
  // more at the end with the others.
  ReleaseScratchBuffer(ddd_.pool, taken[0]);
  EXPECT_EQ(ReadDevicePropertyText(&ddd_, 28, 0, &text), 0);
  EXPECT_EQ(Wide(text), u"x");
  GlobalFree(text);
  for (BYTE* b : taken) ReleaseScratchBuffer(ddd_.pool, b);
}

TEST_F(ReaderTest, HeaderInfoGivesTheTextsAndVersions) {
  writer_.header = DdHeader{"Erste", "V:1.2.3", "KP Sample 3000", 0x400};
  ASSERT_EQ(Open(), 0);
  DeviceDataHeaderInfo info{};
  ASSERT_EQ(ReadDeviceDataHeaderInfo(&ddd_, true, &info), 0);
  EXPECT_EQ(Wide(info.firstText), u"Erste");
  EXPECT_EQ(Wide(info.secondText), u"KP Sample 3000");
  EXPECT_EQ(info.major, 1);
  EXPECT_EQ(info.minor, 2);
  EXPECT_EQ(info.build, 3);
  EXPECT_EQ(info.formatVersion, 0x400u);
  // Both texts belong to the caller and are freed before info is used again, as the next read
  // overwrites the pointers.
  GlobalFree(info.firstText);
  GlobalFree(info.secondText);
  // 64 characters and no NUL: the text ends with its field.
  writer_.header.firstDescription = std::string(64, 'q');
  // Loaded readers refuse an open, so both are closed before the changed header is written and
  // read.
  CloseDeviceDataReader(&cdd_);
  CloseDeviceDataReader(&ddd_);
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(ReadDeviceDataHeaderInfo(&ddd_, true, &info), 0);
  EXPECT_EQ(Wide(info.firstText), std::u16string(64, u'q'));
  GlobalFree(info.firstText);
  GlobalFree(info.secondText);
}

}  // namespace
