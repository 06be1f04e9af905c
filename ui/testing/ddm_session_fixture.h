// Test fixture of the settings-by-id escape sessions: the sample installed
// under the stand-in Unidrv core, its default DEVMODE stored as the
// printer's, and an application that holds the settings mutex while it
// makes a printer DC and sends DdmEscapeRecords with ExtEscape.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compat/kernel.h"
#include "compat/spooler.h"
#include "ui/docevents/ddm_session.h"
#include "ui/docevents/doc_event_dispatch.h"
#include "ui/testing/doc_event_fixture.h"
#include "ui/watermark/water_mark_pre_def.h"
#include "ui/watermark/water_mark_user_def.h"

namespace sheetui::testing {

// The result field of a record no handler wrote.
inline constexpr int32_t kUnanswered = 0x5A5A5A5A;

// A request and what came back of it.
struct DdmRequest {
  DdmRequest(uint16_t c, uint16_t s, uint32_t f, std::vector<BYTE> d = {}, std::optional<uint32_t> sz = std::nullopt,
             std::optional<int> in = std::nullopt)
      : command(c), subCommand(s), flags(f), data(std::move(d)), size(sz), inputSize(in) {}
  uint16_t command;
  uint16_t subCommand;
  uint32_t flags;
  std::vector<BYTE> data;
  std::optional<uint32_t> size;  // the size field (else the data's length)
  std::optional<int> inputSize;  // cjInput (else 16 + the data's length)
};

struct DdmAnswer {
  int32_t result = kUnanswered;
  uint32_t size = 0;
  std::vector<BYTE> data;    // the data area as it came back
  std::vector<BYTE> record;  // the whole buffer, input and what follows it
};

// One entry of a settings block read back.
struct DdmValue {
  uint16_t external = 0;
  uint16_t type = 0;
  uint32_t size = 0;
  std::vector<BYTE> value;
  int32_t Int() const {
    int32_t v = 0;
    if (value.size() >= 4) std::memcpy(&v, value.data(), 4);
    return v;
  }
};

class DdmSessionTest : public DocEventTest {
 protected:
  // The process-wide watermark stores belong to one test's system.
  DdmSessionTest() { ReleaseWatermarkStores(); }
  ~DdmSessionTest() override {
    if (dc_) DeleteDC(dc_);
    if (mutex_) CloseHandle(mutex_);
    ReleaseWatermarkStores();
  }
  static void ReleaseWatermarkStores() {
    Kppf::CWaterMarkPreDef::ReleaseInstances();
    Kppf::CWaterMarkUserDef::ReleaseInstances();
  }

  // The sample under the Unidrv (or PostScript) core; its default DEVMODE stored as the
  // printer-wide default unless `storeDefault` is false.
  void SetUpPrinter(bool storeDefault = true, const std::string& extraDescription = "", bool postScript = false) {
    Prepare(postScript, extraDescription);
    if (storeDefault) StorePrinterDevmode(devmode_);
    mutex_ = CreateMutexA(nullptr, FALSE, postScript ? kPostScriptProbeMutex : kUnidrvProbeMutex);
    ASSERT_NE(mutex_, nullptr);
    dc_ = Create();
    ASSERT_NE(dc_, nullptr);
  }
  void StorePrinterDevmode(std::vector<BYTE> devmode) {
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(devmode.data())};
    ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&info), 0));
  }
  // The printer's stored DEVMODE of level 8 or 9 (empty when none).
  std::vector<BYTE> StoredDevmode(DWORD level) {
    DWORD needed = 0;
    GetPrinterW(printer_, level, nullptr, 0, &needed);
    if (needed == 0) return {};
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer_, level, buffer.data(), needed, &needed)) return {};
    const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_8W*>(buffer.data())->pDevMode;
    if (!dm) return {};
    const auto* bytes = reinterpret_cast<const BYTE*>(dm);
    return {bytes, bytes + dm->dmSize + dm->dmDriverExtra};
  }

  // Sends `request` (the record in a buffer with 32 guard bytes after its
  // input) and answers what came back.
  DdmAnswer Send(const DdmRequest& request) {
    const int input = request.inputSize.value_or(static_cast<int>(16 + request.data.size()));
    std::vector<BYTE> buffer(std::max<size_t>(16 + request.data.size(), static_cast<size_t>(input)) + 32, 0xEE);
    DdmEscapeHeader header{kUnanswered, request.command, request.subCommand, request.flags,
                           request.size.value_or(static_cast<uint32_t>(request.data.size()))};
    std::memcpy(buffer.data(), &header, sizeof header);
    std::copy(request.data.begin(), request.data.end(), buffer.begin() + 16);
    ExtEscape(dc_, kDdmEscape, input, reinterpret_cast<LPCSTR>(buffer.data()), 0, nullptr);
    DdmAnswer answer;
    std::memcpy(&answer.result, buffer.data(), 4);
    std::memcpy(&answer.size, buffer.data() + 12, 4);
    answer.data.assign(buffer.begin() + 16, buffer.begin() + 16 + request.data.size());
    answer.record = buffer;
    return answer;
  }
  int32_t Control(uint16_t sub, uint32_t flags = 0) { return Send({0, sub, flags, {}}).result; }
  // Create with `scope`, then open; both must answer 1.
  void CreateAndOpen(uint32_t scope = 0) {
    ASSERT_EQ(Control(kDdmCreate, scope), kDdmDone);
    ASSERT_EQ(Control(kDdmOpen), kDdmDone);
  }

  // The block's size (1/1) and the block (2/1 of that size).
  std::vector<BYTE> GetBlock() {
    const DdmAnswer query = Send({1, 1, 0, {}});
    EXPECT_EQ(query.result, kDdmDone);
    const DdmAnswer block = Send({2, 1, 0, std::vector<BYTE>(query.size)});
    EXPECT_EQ(block.result, kDdmDone);
    return block.data;
  }
  static std::vector<DdmValue> Decode(const std::vector<BYTE>& block) {
    std::vector<DdmValue> values;
    if (block.size() < 8) return values;
    uint16_t count = 0;
    uint32_t length = 0;
    std::memcpy(&count, block.data(), 2);
    std::memcpy(&length, block.data() + 4, 4);
    const size_t area = 8 + 12 * size_t{count};
    EXPECT_EQ(area + length, block.size());
    for (size_t i = 0; i < count; ++i) {
      DdmBlockEntry entry;
      std::memcpy(&entry, block.data() + 8 + 12 * i, sizeof entry);
      DdmValue v{static_cast<uint16_t>(entry.id), entry.type, entry.size, {}};
      EXPECT_LE(uint64_t{entry.offset} + entry.size, length);
      v.value.assign(block.begin() + area + entry.offset, block.begin() + area + entry.offset + entry.size);
      values.push_back(v);
    }
    return values;
  }
  // A settings block of integer entries {external id, value}.
  static std::vector<BYTE> IntBlock(const std::vector<std::pair<uint16_t, int32_t>>& entries) {
    std::vector<BYTE> block(8 + 16 * entries.size());
    const auto count = static_cast<uint16_t>(entries.size());
    const auto length = static_cast<uint32_t>(4 * entries.size());
    std::memcpy(block.data(), &count, 2);
    std::memcpy(block.data() + 4, &length, 4);
    for (size_t i = 0; i < entries.size(); ++i) {
      DdmBlockEntry entry{static_cast<int16_t>(entries[i].first), kDdmTypeInt, 4, static_cast<uint32_t>(4 * i)};
      std::memcpy(block.data() + 8 + 12 * i, &entry, sizeof entry);
      std::memcpy(block.data() + 8 + 12 * entries.size() + 4 * i, &entries[i].second, 4);
    }
    return block;
  }

  HANDLE mutex_ = nullptr;
  HDC dc_ = nullptr;
};

}  // namespace sheetui::testing
