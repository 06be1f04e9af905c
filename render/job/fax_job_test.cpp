// Fax jobs on a PDEV of their own: the settings, the send list taken by
// escape 0x5024 or from the printer data, the destination records read
// from it (inside the list only), the fax DDM block, the destination
// page's A4 paper from the device data, and the fax data file deleted only
// in the temporary folder.
#include "render/job/fax_job.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "compat/fileapi.h"
#include "compat/memory.h"
#include "compat/spooler.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/windows.h"
#include "render/entry/render_pdev.h"
#include "render/job/render_escape.h"
#include "render/pclxl/output_channel.h"
#include "render/testing/ddm_pdev_fixture.h"
#include "render/testing/device_data_fixture.h"
#include "render/testing/device_data_source.h"

namespace render {
namespace {

using Bytes = std::vector<BYTE>;

// UTF-16 text, low byte first, without a NUL: the terminator comes from the zeros already in the
// buffer, so a shorter text written over a longer one keeps the old tail. at() throws instead of
// writing past the end.
void PutText(Bytes& bytes, size_t at, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    bytes.at(at + 2 * i) = static_cast<BYTE>(text[i]);
    bytes.at(at + 2 * i + 1) = static_cast<BYTE>(text[i] >> 8);
  }
}
void PutWord(Bytes& bytes, size_t at, WORD value) {
  bytes.at(at) = static_cast<BYTE>(value);
  bytes.at(at + 1) = static_cast<BYTE>(value >> 8);
}
// The shift binds before the OR: the bytes 02 01 read as 0x0102. The pointer carries no length, so
// the caller must keep at + 1 inside its buffer.
WORD Word(const BYTE* bytes, size_t at) { return static_cast<WORD>(bytes[at] | bytes[at + 1] << 8); }
// The UTF-16 text at `at`, to its NUL but no further than `most` units.
std::u16string TextAt(const BYTE* bytes, size_t at, size_t most) {
  std::u16string text;
  for (size_t i = 0; i < most; ++i) {
    const WORD c = Word(bytes, at + 2 * i);
    if (c == 0) break;
    text.push_back(static_cast<char16_t>(c));
  }
  return text;
}

// A send list of `entries` destinations (each entry's bytes a pattern of
// its number) whose header says `count`, with the two header texts.
Bytes SendList(WORD count, size_t entries, const std::u16string& sender = u"Sender",
               const std::u16string& note = u"Note") {
  // Zero-filled, so each text shorter than its field ends with a NUL. `entries` alone sets the
  // size (three give 1442 + 3 * 742 = 3668 bytes); `count` is only written into the header, so a
  // test can make the two disagree.
  Bytes list(kFaxSendListHeaderBytes + entries * kFaxDestinationEntryBytes, 0);
  PutText(list, 0, u"QFAX001");
  PutWord(list, kFaxSendListCountOffset, count);
  PutText(list, kFaxSendListSenderOffset, sender);
  PutText(list, kFaxSendListNoteOffset, note);
  // Entry 0 holds the bytes 1 to 7 over and over, entry 1 the bytes 17 to 23: no byte is 0 and no
  // two entries share a value, so a record copied from the wrong entry shows. This holds up to 15
  // entries, after which the byte wraps.
  for (size_t i = 0; i < entries; ++i)
    for (size_t b = 0; b < kFaxDestinationEntryBytes; ++b)
      list[kFaxSendListHeaderBytes + i * kFaxDestinationEntryBytes + b] = static_cast<BYTE>(i * 16 + b % 7 + 1);
  return list;
}

// Drives the fax operations either directly on the fixture's PDEV or through the escape dispatcher
// by way of a surface. The settings come from the model's values by DDM id; the send list lands in
// the PDEV's job resources, where the tests look at it and the destructor frees it.
class FaxJobTest : public testing::DdmPdevTest {
 protected:
  // Links surface to device object to owner to PDEV, the chain by which an escape on the surface
  // reaches this PDEV. DirectFax makes it the fax variant; the test for other PDEVs clears it
  // again.
  FaxJobTest() {
    devobj_.pdevOEM = Pdev()->Owner;
    Pdev()->Owner->RenderPdev = Pdev();
    surface_.dhpdev = reinterpret_cast<DHPDEV>(&devobj_);
    Pdev()->JobControl.DirectFax = 1;
  }
  // The channel's printer is cleared before the channel is freed, so the handle stays with
  // printer_ and is closed once, here. The body runs before the members are destroyed, so the test
  // system still exists when ClosePrinter is called.
  ~FaxJobTest() override {
    if (Pdev()->JobResources.FaxSendList) GlobalFree(Pdev()->JobResources.FaxSendList);
    Pdev()->JobResources.FaxSendList = nullptr;
    if (PclXlOutputChannel* channel = Pdev()->Output) {
      channel->printer = nullptr;
      FreeOutputChannel(channel);
      Pdev()->Output = nullptr;
    }
    if (printer_) ClosePrinter(printer_);
  }

  // Empty input goes in as a null pointer with length 0. The answer is cast to LONG so that a
  // failure compares equal to -1.
  LONG Esc(ULONG code, const Bytes& in) {
    return static_cast<LONG>(HandleRenderEscape(&surface_, code, static_cast<ULONG>(in.size()),
                                                in.empty() ? nullptr : const_cast<BYTE*>(in.data()), 0, nullptr));
  }
  // A copy, so it can still be compared after a later escape has replaced the list. An empty
  // result stands for no list held.
  Bytes Held() {
    const RenderJobResources& r = Pdev()->JobResources;
    return r.FaxSendList ? Bytes(r.FaxSendList, r.FaxSendList + r.FaxSendListSize) : Bytes();
  }
  // The fax variant's usual settings: a destination page with the
  // document's name, one job per destination, three destinations.
  void FaxSettingsOf(int count) {
    // Only the model changes here; the PDEV's settings follow when FetchFaxSettings next runs, on
    // its own or through the escape. A job per destination results only for a count above 1.
    Model().values[376] = 1;
    Model().values[377] = 1;
    Model().values[379] = 0;
    Model().values[380] = count;
    Model().values[381] = 0;
    Model().values[1800] = 0;
  }

  // A printer of the test's system whose printer data holds `bytes` as the
  // fax send list, in its pieces, with the output channel on it.
  void PrinterDataHolds(const Bytes& bytes) {
    printer_ = sys_.OpenNewLocalPrinter(u"KP Fax", u"KP Fax Driver");
    ASSERT_NE(printer_, nullptr);
    // The total length is stored as a value of its own, four raw bytes, next to the numbered
    // pieces.
    DWORD size = static_cast<DWORD>(bytes.size());
    std::u16string name = u"FaxSendListSize";
    ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_BINARY, reinterpret_cast<BYTE*>(&size), 4),
              static_cast<DWORD>(ERROR_SUCCESS));
    // Pieces of 768 bytes numbered from 1, the last one holding the rest: 3668 bytes make four
    // full pieces and one of 596.
    for (size_t at = 0, piece = 1; at < bytes.size(); at += 768, ++piece) {
      const std::string number = std::to_string(piece);
      name = u"FaxSendList" + std::u16string(number.begin(), number.end());
      const DWORD length = static_cast<DWORD>(std::min<size_t>(768, bytes.size() - at));
      ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_BINARY, const_cast<BYTE*>(bytes.data() + at), length),
                static_cast<DWORD>(ERROR_SUCCESS));
    }
    Pdev()->Output = NewOutputChannel(nullptr);
    ASSERT_NE(Pdev()->Output, nullptr);
    // The channel borrows the handle; printer_ remains the one that is closed.
    Pdev()->Output->printer = printer_;
  }

  // Declared before the other members and so destroyed after them.
  compat::testing::TestSystem sys_;
  DEVOBJ devobj_{};
  SURFOBJ surface_{};
  HANDLE printer_ = nullptr;
};

TEST_F(FaxJobTest, SendListIsTakenOnlyWithItsSignatureAndWholeHeader) {
  FaxSettingsOf(2);
  const Bytes good = SendList(2, 2);
  // The escape answers 1 for a list that was taken, where the operations themselves answer 0.
  ASSERT_EQ(Esc(0x5024, good), 1);
  EXPECT_EQ(Held(), good) << "a copy of the escape's bytes";

  // Clears the 16 signature bytes first, so nothing of the good signature remains behind the new
  // one. Eight characters fill all 16 bytes and leave no room for the NUL; the count at byte 16
  // stays as it was.
  auto withSignature = [&](const std::u16string& signature) {
    Bytes list = good;
    std::fill(list.begin(), list.begin() + 16, 0);
    PutText(list, 0, signature);
    return list;
  };
  // The last case is taken although its count says 2 and no entry follows: taking a list checks
  // the header only, and the entries are checked when a destination is read.
  struct Case {
    const char* what;
    Bytes list;
    LONG answer;
  } cases[] = {
      {"the signature in lower case", withSignature(u"qfax001"), -1},
      {"one letter in lower case", withSignature(u"QFAx001"), -1},
      {"another version", withSignature(u"QFAX002"), -1},
      {"no NUL after the signature", withSignature(u"QFAX0010"), -1},
      {"one byte short of the header", Bytes(good.begin(), good.begin() + kFaxSendListHeaderBytes - 1), -1},
      {"the signature alone", Bytes(good.begin(), good.begin() + 16), -1},
      {"a header without entries", Bytes(good.begin(), good.begin() + kFaxSendListHeaderBytes), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each escape drops the list before: a refused one leaves none.
    ASSERT_EQ(Esc(0x5024, good), 1);
    EXPECT_EQ(Esc(0x5024, c.list), c.answer);
    if (c.answer == 1) {
      EXPECT_EQ(Held(), c.list);
    } else {
      // Pointer and size are cleared together, so no stale length outlives the refused list.
      EXPECT_EQ(Pdev()->JobResources.FaxSendList, nullptr);
      EXPECT_EQ(Pdev()->JobResources.FaxSendListSize, 0u);
    }
  }
  // No bytes: nothing is done, the list stays.
  ASSERT_EQ(Esc(0x5024, good), 1);
  // The escape without bytes does not turn to the printer data, unlike FetchFaxSendList called
  // without data.
  EXPECT_EQ(Esc(0x5024, {}), 0);
  EXPECT_EQ(Held(), good);
}

TEST_F(FaxJobTest, PdevThatIsNotTheFaxVariantTakesNoList) {
  Pdev()->JobControl.DirectFax = 0;
  FaxSettingsOf(3);
  // The list and the settings would be good for a fax PDEV, so only DirectFax decides here. The
  // escape still answers 1, though nothing was taken.
  EXPECT_EQ(Esc(0x5024, SendList(3, 3)), 1);
  EXPECT_EQ(Pdev()->JobResources.FaxSendList, nullptr);
  EXPECT_EQ(Pdev()->JobControl.Fax.faxDestinationCount, 0) << "its settings are not read either";
  // Ten bytes that are no send list give 0 and not -1: the variant is checked before the list is
  // looked at.
  EXPECT_EQ(HandleFaxSendListEscape(Pdev(), 10, Bytes(10, 1).data()), 0);
  EXPECT_EQ(Pdev()->JobResources.FaxSendList, nullptr);
}

TEST_F(FaxJobTest, SettingsFollowTheirIds) {
  // `expected` is in the order of FaxSettings: cover only, page on, page kind, count, job per
  // destination, DDM 1800. In the case without a page, kind is 0 although DDM 377 is 1, and a DDM
  // 1800 of 2 counts as off. In the cover page case, three destinations with DDM 379 at 0 still
  // give no job per destination, and the fax mode becomes 1.
  struct Case {
    const char* what;
    std::map<WORD, int32_t> values;
    FaxSettings expected;
    int32_t faxMode;
  } cases[] = {
      {"one job per destination", {{376, 1}, {377, 3}, {379, 0}, {380, 3}, {381, 0}, {1800, 1}}, {0, 1, 2, 3, 1, 1}, 0},
      {"the device's resource file", {{376, 1}, {377, 0}, {379, 0}, {380, 2}, {381, 0}, {1800, 0}}, {0, 1, 1, 2, 1, 0},
       0},
      {"no destination page", {{376, 0}, {377, 1}, {379, 0}, {380, 3}, {381, 0}, {1800, 2}}, {0, 0, 0, 3, 0, 0}, 0},
      {"one job for all", {{376, 1}, {377, 1}, {379, 1}, {380, 3}, {381, 0}, {1800, 0}}, {0, 1, 2, 3, 0, 0}, 0},
      {"one destination", {{376, 1}, {377, 1}, {379, 0}, {380, 1}, {381, 0}, {1800, 0}}, {0, 1, 2, 1, 0, 0}, 0},
      {"the cover page alone", {{376, 1}, {377, 1}, {379, 0}, {380, 3}, {381, 1}, {1800, 0}}, {1, 1, 2, 3, 0, 0}, 1},
      {"settings without values", {}, {0, 0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model().values = c.values;
    // Values that no case expects, so a field the fetch leaves unwritten fails the comparison,
    // also when the model has no values at all.
    Pdev()->JobControl.Fax = FaxSettings{9, 9, 9, 9, 9, 9};
    Pdev()->JobControl.FaxMode = 7;
    ASSERT_EQ(FetchFaxSettings(Pdev()), 0);
    const FaxSettings& fax = Pdev()->JobControl.Fax;
    EXPECT_EQ(fax.faxCoverOnly, c.expected.faxCoverOnly);
    EXPECT_EQ(fax.faxPageOn, c.expected.faxPageOn);
    EXPECT_EQ(fax.faxPageKind, c.expected.faxPageKind);
    EXPECT_EQ(fax.faxDestinationCount, c.expected.faxDestinationCount);
    EXPECT_EQ(fax.faxJobPerDestination, c.expected.faxJobPerDestination);
    EXPECT_EQ(fax.faxDdm1800On, c.expected.faxDdm1800On);
    EXPECT_EQ(Pdev()->JobControl.FaxMode, c.faxMode);
  }
  // The escape reads them again.
  FaxSettingsOf(4);
  // The last case left the count at 0 and FaxSettingsOf touched only the model, so the 4 can come
  // only from the escape's own fetch.
  ASSERT_EQ(Esc(0x5024, SendList(4, 4)), 1);
  EXPECT_EQ(Pdev()->JobControl.Fax.faxDestinationCount, 4);
}

TEST_F(FaxJobTest, DestinationRecordIsTheEntryAndTheHeaderTexts) {
  // The sender's text fills its field to the note's without a NUL; the
  // note runs to the header's end, a unit longer than the record's field.
  const std::u16string longSender(41, u'S');
  // 671 units are 1342 bytes, exactly the header from byte 100 to its end at 1442. The sender's 41
  // units likewise fill bytes 18 to 99.
  const std::u16string longNote(671, u'N');
  Bytes list = SendList(2, 2, longSender, longNote);
  // Placed in the job's resources directly, without the escape. It has to be a GlobalAlloc block
  // because the list is released with GlobalFree.
  Pdev()->JobResources.FaxSendList = static_cast<BYTE*>(GlobalAlloc(GPTR, list.size()));
  std::memcpy(Pdev()->JobResources.FaxSendList, list.data(), list.size());
  Pdev()->JobResources.FaxSendListSize = static_cast<DWORD>(list.size());

  // Filled with a byte other than 0, so the NULs checked below must have been written by the call.
  Bytes record(kFaxDestinationRecordBytes, 0xEE);
  ASSERT_EQ(GetFaxDestination(Pdev(), 1, record.data()), 0);
  // Destination 1 starts at 1442 + 742 = 2184.
  const size_t entry = kFaxSendListHeaderBytes + kFaxDestinationEntryBytes;
  EXPECT_EQ(Bytes(record.begin(), record.begin() + kFaxDestinationEntryBytes),
            Bytes(list.begin() + entry, list.begin() + entry + kFaxDestinationEntryBytes));
  // Each text is cut to end with its NUL inside its field.
  EXPECT_EQ(TextAt(record.data(), kFaxRecordSenderText, 100), std::u16string(40, u'S'));
  // The last unit of the sender's field, bytes 822 and 823: the 41st character gives way to the
  // NUL and does not run on into the note.
  EXPECT_EQ(Word(record.data(), kFaxRecordNoteText - 2), 0);
  EXPECT_EQ(TextAt(record.data(), kFaxRecordNoteText, 2000), longNote.substr(0, 670));
  EXPECT_EQ(Word(record.data(), kFaxDestinationRecordBytes - 2), 0) << "the record is filled whole";

  // 2 is the first index not below the count. 65536 would turn into 0, a valid destination, if the
  // index were cut to 16 bits before the comparison.
  for (int index : {2, 3, -1, 65536}) EXPECT_EQ(GetFaxDestination(Pdev(), index, record.data()), -1) << index;
  EXPECT_EQ(GetFaxDestination(Pdev(), 0, nullptr), -1);
  GlobalFree(Pdev()->JobResources.FaxSendList);
  // Cleared so that the destructor does not free the block a second time. The size keeps its old
  // value, so the refusal below rests on the pointer alone.
  Pdev()->JobResources.FaxSendList = nullptr;
  EXPECT_EQ(GetFaxDestination(Pdev(), 0, record.data()), -1) << "without a list";
}

TEST_F(FaxJobTest, DestinationsAreReadOnlyWhereTheListHoldsThem) {
  // The settings' count stays 5 in every case, while the list's own header count and length decide
  // what can be read.
  FaxSettingsOf(5);
  struct Case {
    const char* what;
    WORD count;
    size_t entries;
    size_t cut;  // bytes taken off the list's end
    std::vector<int> readable;
  } cases[] = {
      {"a count of 5 over 2 entries", 5, 2, 0, {0, 1}},
      {"a count of 1 over 3 entries", 1, 3, 0, {0}},
      {"the last entry one byte short", 3, 3, 1, {0, 1}},
      {"a count of 65535 over no entries", 0xFFFF, 0, 0, {}},
  };
  // With two entries the list ends at 1442 + 2 * 742 = 2926, just where entry 2 would begin, so a
  // count of 5 still yields only 0 and 1. With three entries less one byte, entry 2 needs 3668
  // bytes and finds 3667.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes list = SendList(c.count, c.entries);
    list.resize(list.size() - c.cut);
    // Each of these lists is taken, even the one whose count of 65535 has no entry behind it.
    ASSERT_EQ(Esc(0x5024, list), 1);
    Bytes record(kFaxDestinationRecordBytes);
    std::vector<int> readable;
    // Runs past the largest number of entries, so an index answered wrongly beyond the list shows
    // up too.
    for (int i = 0; i < 8; ++i)
      if (GetFaxDestination(Pdev(), i, record.data()) == 0) readable.push_back(i);
    EXPECT_EQ(readable, c.readable);
  }
}

TEST_F(FaxJobTest, SendListComesFromThePrinterDataWithoutBytes) {
  const Bytes list = SendList(3, 3);  // 3,668 bytes: five pieces
  PrinterDataHolds(list);
  ASSERT_EQ(FetchFaxSendList(Pdev(), 0, nullptr), 0);
  EXPECT_EQ(Held(), list);
  Bytes record(kFaxDestinationRecordBytes);
  // Entry 2 covers bytes 2926 to 3667 and so spans the fourth and fifth pieces: it is right only
  // when they are joined in order.
  EXPECT_EQ(GetFaxDestination(Pdev(), 2, record.data()), 0);

  // A list of the wrong signature is refused from there as well.
  Bytes other = list;
  PutText(other, 0, u"QFAX009");
  std::u16string name = u"FaxSendList1";
  // Only the first piece is replaced; the size and the other pieces still fit, so the refusal is
  // due to the signature.
  ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_BINARY, other.data(), 768), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(FetchFaxSendList(Pdev(), 0, nullptr), -1);
  // The list fetched before is gone as well: a failed fetch does not fall back to it.
  EXPECT_EQ(Pdev()->JobResources.FaxSendList, nullptr);
  // And without a printer there is nothing to read.
  Pdev()->Output->printer = nullptr;
  EXPECT_EQ(FetchFaxSendList(Pdev(), 0, nullptr), -1);
}

TEST_F(FaxJobTest, DdmBlockHoldsEachFieldInItsPlace) {
  Model().values = {{1804, 1}, {379, 1}, {1807, 2}, {1808, 0x0102}, {1809, 1}};
  Model().texts = {{1805, u"ABCDEFGH"},
                   {1806, u"Sender"},
                   {1820, u"Kesto"},
                   {1821, std::u16string(300, u'x')},
                   {1822, u"0123"},
                   {1823, u"4567"}};
  // Set in the job's settings and not in the model: the block's DDM 379 field depends on this
  // count.
  Pdev()->JobControl.Fax.faxDestinationCount = 2;
  Bytes block(kFaxDdmBlockBytes, 0xEE);
  ASSERT_EQ(ReadJobDdmBlock(Pdev(), block.data()), 0);
  EXPECT_EQ(Word(block.data(), 0), 1);
  // The limit of 5 units matters: the text fills its field without a NUL, and DDM 379 follows
  // directly at byte 12.
  EXPECT_EQ(TextAt(block.data(), 2, 5), u"ABCDE") << "the first 10 bytes, without a NUL";
  EXPECT_EQ(Word(block.data(), 12), 1);
  EXPECT_EQ(TextAt(block.data(), 14, 29), u"Sender");
  EXPECT_EQ(Word(block.data(), 72), 2);
  // Different bytes in the two halves, so a swapped byte order would show.
  EXPECT_EQ(Word(block.data(), 74), 0x0102);
  EXPECT_EQ(Word(block.data(), 76), 1);
  EXPECT_EQ(TextAt(block.data(), 78, 41), u"Kesto");
  // 418 bytes hold 209 units; the other 91 of the 300 are dropped and do not reach DDM 1822 at
  // byte 578.
  EXPECT_EQ(TextAt(block.data(), 160, 209), std::u16string(209, u'x')) << "cut to its field";
  EXPECT_EQ(TextAt(block.data(), 578, 31), u"0123");
  EXPECT_EQ(TextAt(block.data(), 640, 31), u"4567");

  // One destination writes 0 for DDM 379; texts the model lacks are zeros.
  Pdev()->JobControl.Fax.faxDestinationCount = 1;
  Model().texts.erase(1806);
  ASSERT_EQ(ReadJobDdmBlock(Pdev(), block.data()), 0);
  EXPECT_EQ(Word(block.data(), 12), 0);
  // The block still held "Sender" here from the first read, so the zeros show that a missing text
  // clears its field and does not merely skip it.
  EXPECT_EQ(Bytes(block.begin() + 14, block.begin() + 72), Bytes(58, 0));
  EXPECT_EQ(ReadJobDdmBlock(Pdev(), nullptr), -1);
}

TEST_F(FaxJobTest, FaxDataFileIsDeletedOnlyInTheTemporaryFolder) {
  WCHAR folder[MAX_PATH] = {};
  // The call fills `folder` and returns the length without the NUL; both arguments are evaluated
  // before the constructor copies the characters. The path ends with a backslash, so names are
  // appended to it directly.
  const std::u16string temp(folder, GetTempPathW(MAX_PATH, folder));
  ASSERT_FALSE(temp.empty());
  const std::u16string inTemp = temp + u"kpfax.dat";
  const std::u16string windows = u"C:\\Windows\\win.ini";
  const std::u16string below = temp + u"sub\\kpfax.dat";
  auto make = [&](const std::u16string& path) { compat::testing::WriteHostFile(sys_.Host(path), "fax"); };
  auto exists = [](const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
  std::u16string upper = temp;
  // Changes ASCII letters only, enough to show that the folder is compared without regard to case.
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  struct Case {
    const char* what;
    std::u16string name;
    int result;
    bool deleted;
  } cases[] = {
      {"a bare name", u"kpfax.dat", 0, true},
      {"a path in the temporary folder", inTemp, 0, true},
      {"that path in other case", upper + u"kpfax.dat", 0, true},
      {"a system file", windows, -1, false},
      {"a folder below it", below, -1, false},
      {"a name going up", u"..\\kpfax.dat", -1, false},
      {"a path going up and back", temp + u"..\\" + temp.substr(3) + u"kpfax.dat", -1, false},
      {"a name with a drive", u"C:kpfax.dat", -1, false},
      {"forward slashes", u"sub/kpfax.dat", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All three files are made anew each round, since a case that succeeds deletes the one in the
    // temporary folder.
    for (const std::u16string& path : {inTemp, windows, below}) make(path);
    Model().texts[375] = c.name;
    EXPECT_EQ(DeleteFaxDataFile(Pdev()), c.result);
    // Checked for refused names too: "C:kpfax.dat" must not be reduced to its last part and then
    // delete the file of that name in the temporary folder.
    EXPECT_EQ(exists(inTemp), !c.deleted);
    EXPECT_TRUE(exists(windows));
    EXPECT_TRUE(exists(below));
  }
  // A name whose file is not there fails; no name at all is nothing to do.
  Model().texts[375] = u"missing.dat";
  // A bare name passes the folder check, so this -1 comes from the deletion itself.
  EXPECT_EQ(DeleteFaxDataFile(Pdev()), -1);
  Model().texts[375] = u"";
  EXPECT_EQ(DeleteFaxDataFile(Pdev()), 0);
  Model().texts.erase(375);
  EXPECT_EQ(DeleteFaxDataFile(Pdev()), 0);
}

// The destination page's paper from the A4 record (id 9) of a device-data
// pair written for the test.
class FaxPaperTest : public testing::DeviceDataTest {
 protected:
  // Puts the common header in front of the test's records, parses the text into writer_ and opens
  // the result. A parse error is reported but does not stop the test; callers assert on the
  // returned status.
  WORD OpenSource(const std::string& records) {
    std::string error;
    const std::string source = "header first \"KP device data\"\nheader version \"V:1.0.0\"\n"
                               "header second \"KP Fax\"\nheader format 0x2000\n" +
                               records;
    EXPECT_TRUE(testing::ParseDeviceDataSource(source, writer_, error)) << error;
    return Open();
  }
  // Attaches both readers again at each call; everything else in the PDEV stays zero, so the paper
  // can come only from the device data.
  RenderPdev* Pdev() {
    pdev_.DddFile = &ddd_;
    pdev_.CddFile = &cdd_;
    return &pdev_;
  }
  RenderPdev pdev_{};
};

// Records 109 and 110 are size blocks: the first pair is the nominal size, the second the
// printable area. Record 200 holds the margins, four different values so that a mix-up of sides
// shows. Record 110 leaves odd differences, 2101 - 2000 = 101 and 2970 - 2871 = 99.
constexpr char kPaperRecords[] =
    "record 17 109\n a1 = 2100\n b1 = 2970\n a2 = 2000\n b2 = 2870\nend\n"
    "record 17 110\n a1 = 2101\n b1 = 2970\n a2 = 2000\n b2 = 2871\nend\n"
    "record 17 200\n a1 = 10\n b1 = 20\n a2 = 30\n b2 = 40\nend\n";

TEST_F(FaxPaperTest, A4PaperIsCentredWithItsMargins) {
  // The Letter record links to size block 110, so a lookup that took the wrong paper would give a
  // width of 2101. The media value 0x0207 has a high byte that must be dropped, leaving 7.
  ASSERT_EQ(OpenSource(std::string(kPaperRecords) +
                       "record 10 9\n name = \"A4\"\n sizeLink = 109\n extraLink = 109\n marginLink = 200\n s = 0x0207\nend\n"
                       "record 10 1\n name = \"Letter\"\n sizeLink = 110\n extraLink = 109\n marginLink = 200\n s = 1\nend\n"),
            kDeviceDataOk);
  PaperLayout paper{};
  // Both fields start with odd values: fitsDevice has to survive the call, paperCode has to be
  // overwritten with 9.
  paper.fitsDevice = 3;
  paper.paperCode = 77;
  int mediaCode = -1;
  float size[2] = {7, 7};
  ASSERT_EQ(FillPaperSizeRecord(Pdev(), &paper, &mediaCode, size), 0);
  EXPECT_EQ(paper.paperCode, 9);
  EXPECT_EQ(paper.width, 2100);
  EXPECT_EQ(paper.height, 2970);
  EXPECT_EQ(paper.printableWidth, 2000);
  EXPECT_EQ(paper.printableHeight, 2870);
  // (2100 - 2000) / 2, and below (2970 - 2870) / 2: the same border on each side.
  EXPECT_EQ(paper.offsetX, 50);
  EXPECT_EQ(paper.offsetY, 50);
  EXPECT_EQ(paper.marginLeft, 10);
  EXPECT_EQ(paper.marginRight, 30);
  EXPECT_EQ(paper.marginTop, 40) << "the second pair's second value";
  EXPECT_EQ(paper.marginBottom, 20) << "the first pair's second value";
  EXPECT_EQ(paper.fitsDevice, 3) << "kept";
  EXPECT_EQ(mediaCode, 7) << "the media code as a byte";
  EXPECT_EQ(size[0], 0);
  EXPECT_EQ(size[1], 0);
  // Without both outs they are left alone.
  mediaCode = -1;
  // One out without the other counts as none: the paper is still filled and the answer is 0.
  ASSERT_EQ(FillPaperSizeRecord(Pdev(), &paper, &mediaCode, nullptr), 0);
  EXPECT_EQ(mediaCode, -1);
}

TEST_F(FaxPaperTest, OddDifferencesRoundTowardZero) {
  ASSERT_EQ(OpenSource(std::string(kPaperRecords) +
                       "record 10 9\n name = \"A4\"\n sizeLink = 110\n extraLink = 109\n marginLink = 200\nend\n"),
            kDeviceDataOk);
  PaperLayout paper{};
  ASSERT_EQ(FillPaperSizeRecord(Pdev(), &paper, nullptr, nullptr), 0);
  // One is added before the division: 101 gives 51 and 99 gives 50, while an even difference is
  // unaffected, as (100 + 1) / 2 is still 50.
  EXPECT_EQ(paper.offsetX, 51);  // (101 + 1) / 2
  EXPECT_EQ(paper.offsetY, 50);  // (99 + 1) / 2
}

TEST_F(FaxPaperTest, PaperWithoutA4OrMarginsFails) {
  struct Case {
    const char* what;
    std::string records;
  } cases[] = {
      {"no A4 record", "record 10 1\n name = \"Letter\"\n sizeLink = 109\n extraLink = 109\n marginLink = 200\nend\n"},
      {"A4 without margins", "record 10 9\n name = \"A4\"\n sizeLink = 109\n extraLink = 109\nend\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh writer, so the A4 record of one round is not carried into the next, and both readers
    // closed before they are opened on the new pair.
    writer_ = testing::DeviceDataWriter();
    CloseDeviceDataReader(&cdd_);
    CloseDeviceDataReader(&ddd_);
    ASSERT_EQ(OpenSource(std::string(kPaperRecords) + c.records), kDeviceDataOk);
    PaperLayout paper{};
    paper.width = 5;
    EXPECT_EQ(FillPaperSizeRecord(Pdev(), &paper, nullptr, nullptr), -1);
  }
  PaperLayout paper{};
  // The paper is valid here, so the missing PDEV alone causes the failure.
  EXPECT_EQ(FillPaperSizeRecord(nullptr, &paper, nullptr, nullptr), -1);
}

}  // namespace
}  // namespace render
