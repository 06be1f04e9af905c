/*
 * Checks the printer and driver records and the font substitution table that
 * render/job/printer_info.h reads from the spooler. The fixture registers a driver and then a
 * printer that uses it, and opens the printer with rights to change its data. The record tests
 * compare the strings inside the returned blocks and free them with GlobalFree. The table test
 * rewrites two printer data values for each row, then calls GetFontSubTableData and compares its
 * result, size and bytes.
 */
#include "render/job/printer_info.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"

namespace {

// Owns the test system and the printer handle shared by the helper and the tests.
class PrinterInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    compat::SpoolerDriver d;
    d.name = u"KP Render Driver";
    d.driverPath = u"C:\\Drivers\\UNIDRV.DLL";
    d.dataFile = u"model.gpd";
    d.configFile = u"sheetui.dll";
    d.dependentFiles = {u"model.ddd", u"model.cdd"};
    // The driver goes in first because the printer added next refers to it by name.
    ASSERT_TRUE(sys_->spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = u"Office Printer";
    p.driverName = d.name;
    p.portName = u"IP_127.0.0.1";
    ASSERT_TRUE(sys_->spooler().AddPrinter(p));
    // Full access is asked for because SetData writes and deletes printer data, which a handle
    // opened with default rights may not do.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(p.name.data(), &printer_, &defaults));
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }

  // Sets or removes (nullopt) a printer data value.
  void SetData(const char16_t* name, DWORD type, std::optional<std::string> bytes) {
    // A writable copy, since the spooler calls take a non-const LPWSTR.
    std::u16string n = name;
    if (!bytes) {
      // The result is ignored: the value may already be absent, which is the state wanted.
      DeletePrinterDataW(printer_, n.data());
      return;
    }
    ASSERT_EQ(SetPrinterDataW(printer_, n.data(), type,
                              reinterpret_cast<LPBYTE>(bytes->data()), static_cast<DWORD>(bytes->size())),
              ERROR_SUCCESS);
  }

  compat::testing::TestSystem sys_;
  HANDLE printer_ = nullptr;
};

TEST_F(PrinterInfoTest, PrinterInfo5IsReadIntoAGlobalBlock) {
  PRINTER_INFO_5W* info = render::GetPrinterInfo5(printer_);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::u16string(info->pPrinterName), u"Office Printer");
  EXPECT_EQ(std::u16string(info->pPortName), u"IP_127.0.0.1");
  // SetUp gives no timeout, so this is the value the test spooler supplies itself.
  EXPECT_EQ(info->TransmissionRetryTimeout, 45000u);
  // A live block of GlobalAlloc: its free answers null.
  EXPECT_EQ(GlobalFree(info), nullptr);
}

TEST_F(PrinterInfoTest, DriverInfoAtLevelsTwoAndThree) {
  BYTE* block2 = render::GetPrinterDriverInfo(printer_, 2);
  ASSERT_NE(block2, nullptr);
  const auto* info2 = reinterpret_cast<const DRIVER_INFO_2W*>(block2);
  EXPECT_EQ(std::u16string(info2->pName), u"KP Render Driver");
  EXPECT_EQ(std::u16string(info2->pDriverPath), u"C:\\Drivers\\UNIDRV.DLL");
  EXPECT_EQ(std::u16string(info2->pEnvironment), u"Windows x64");
  EXPECT_EQ(GlobalFree(block2), nullptr);

  BYTE* block3 = render::GetPrinterDriverInfo(printer_, 3);
  ASSERT_NE(block3, nullptr);
  const auto* info3 = reinterpret_cast<const DRIVER_INFO_3W*>(block3);
  ASSERT_NE(info3->pDependentFiles, nullptr);
  std::vector<std::u16string> files;
  // The list is a run of terminated strings closed by an empty one, so each step skips a name and
  // its NUL: "model.ddd" with its folder, then "model.cdd", then the lone NUL that stops the loop.
  for (const WCHAR* f = info3->pDependentFiles; *f; f += files.back().size() + 1) files.emplace_back(f);
  // The files were registered by bare name and come back with the driver directory in front.
  const std::u16string folder = sys_->driverDirectory() + u"\\";
  EXPECT_EQ(files, (std::vector<std::u16string>{folder + u"model.ddd", folder + u"model.cdd"}));
  EXPECT_EQ(GlobalFree(block3), nullptr);
}

TEST_F(PrinterInfoTest, RecordsThatCannotBeReadGiveNull) {
  HANDLE closed = nullptr;
  std::u16string name = u"Office Printer";
  ASSERT_TRUE(OpenPrinterW(name.data(), &closed, nullptr));
  ASSERT_TRUE(ClosePrinter(closed));
  // A null name opens the print server: the handle is valid, but no printer or driver record
  // stands behind it.
  HANDLE server = nullptr;
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
  // HANDLE{nullptr} gives the list a single element type; a bare nullptr would not compile beside
  // the two handles.
  for (HANDLE h : {HANDLE{nullptr}, closed, server}) {
    EXPECT_EQ(render::GetPrinterInfo5(h), nullptr);
    EXPECT_EQ(render::GetPrinterDriverInfo(h, 2), nullptr);
    EXPECT_EQ(render::GetPrinterDriverInfo(h, 3), nullptr);
  }
  ClosePrinter(server);
  // A level the spooler does not have.
  EXPECT_EQ(render::GetPrinterDriverInfo(printer_, 7), nullptr);
}

// The size query, the read, and each way they fail.
TEST_F(PrinterInfoTest, FontSubTableSizeQueryAndRead) {
  // The length is passed because the text has NULs inside: 5 + 1 + 9 + 1 = 16 bytes. Without it
  // the string would end after "Arial".
  const std::string kTable("Arial\0Helvetica\0", 16);
  const auto sizeOf = [](DWORD n) { return std::string(reinterpret_cast<const char*>(&n), sizeof(n)); };
  const std::string tableSize = sizeOf(static_cast<DWORD>(kTable.size()));
  // `given` is the buffer size passed in and `size` what comes back. The stored size is a limit
  // and not a promise: with 40 stored and a 16-byte table the read succeeds and reports 16, but
  // with 4 stored the read is capped at 4 bytes and fails, although the buffer has 64. One byte
  // short means 15 for 16, which fails before the table is read. The size value must be exactly 4
  // bytes, so both 2 and 8 fail.
  const struct {
    const char* what;
    std::optional<std::string> sizeValue;
    std::optional<std::string> table;
    bool withBuffer;
    DWORD given;
    BOOL result;
    DWORD size;           // *size afterwards
    std::string content;  // the buffer's first `size` bytes
  } kCases[] = {
      {"size query", tableSize, kTable, false, 0, TRUE, DWORD(kTable.size()), ""},
      {"size query without a table", tableSize, std::nullopt, false, 0, TRUE, DWORD(kTable.size()), ""},
      {"empty table", sizeOf(0), std::nullopt, false, 0, TRUE, 0, ""},
      {"read into a buffer of the size", tableSize, kTable, true, DWORD(kTable.size()), TRUE, DWORD(kTable.size()),
       kTable},
      {"read into a larger buffer", tableSize, kTable, true, 64, TRUE, DWORD(kTable.size()), kTable},
      {"table shorter than its size", sizeOf(40), kTable, true, 40, TRUE, DWORD(kTable.size()), kTable},
      {"buffer one byte short", tableSize, kTable, true, DWORD(kTable.size() - 1), FALSE, 0, ""},
      {"no size value, query", std::nullopt, kTable, false, 0, FALSE, 0, ""},
      {"no size value, read", std::nullopt, kTable, true, 64, FALSE, 0, ""},
      {"size value of two bytes", std::string("\x10\x00", 2), kTable, false, 0, FALSE, 0, ""},
      {"size value of eight bytes", tableSize + tableSize, kTable, false, 0, FALSE, 0, ""},
      {"size but no table", tableSize, std::nullopt, true, 64, FALSE, 0, ""},
      {"table longer than its size", sizeOf(4), kTable, true, 64, FALSE, 0, ""},
  };
  for (const auto& c : kCases) {
    // Both values are set or removed for each row, so nothing is left over from the row before.
    SetData(render::kFontSubTableSizeValue, REG_BINARY, c.sizeValue);
    SetData(render::kFontSubTableValue, REG_BINARY, c.table);
    // One byte more than the call is told about, so that buffer[size] exists even when the read
    // fills all `given` bytes.
    std::vector<BYTE> buffer(c.given + 1, 0xEE);
    DWORD size = c.given;
    EXPECT_EQ(render::GetFontSubTableData(printer_, c.withBuffer ? buffer.data() : nullptr, &size), c.result)
        << c.what;
    EXPECT_EQ(size, c.size) << c.what;
    // Failed reads are held to their size of 0 only; the buffer's content is not checked for them.
    if (c.withBuffer && c.result) {
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + size), c.content) << c.what;
      // Nothing past what was read is touched.
      EXPECT_EQ(buffer[size], 0xEE) << c.what;
    }
  }
  DWORD size = 0;
  EXPECT_FALSE(render::GetFontSubTableData(printer_, nullptr, nullptr));
  // A null printer handle fails at the first read of printer data.
  EXPECT_FALSE(render::GetFontSubTableData(nullptr, nullptr, &size));
  EXPECT_EQ(size, 0u);
}

}  // namespace
