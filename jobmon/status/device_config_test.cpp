/*
 * Checks one port's value table: the binding tick and its age, exact name matching, and the size
 * of the tray row. The tests write the record and the binding directly instead of applying a
 * status block, so only the table's own logic is at work.
 */
#include "jobmon/status/device_config.h"

#include <gtest/gtest.h>

#include <cstring>

#include "compat/timeapi.h"
#include "jobmon/testing/status_fixture.h"

namespace jobmon::testing {
namespace {

using DeviceConfigTest = StatusTest;

TEST_F(DeviceConfigTest, BindingTickAndAge) {
  DWORD tick = 0;
  ASSERT_EQ(ReadLmValue(*port_, "GetTime", reinterpret_cast<BYTE*>(&tick), sizeof tick, nullptr), LmRead::kCopied);
  EXPECT_EQ(tick, 0xFFFFFFFFu);  // never bound
  EXPECT_TRUE(LmValuesStale(*port_));

  Sleep(5000);
  BindLmValueTable(*port_);
  ReadLmValue(*port_, "GetTime", reinterpret_cast<BYTE*>(&tick), sizeof tick, nullptr);
  // Equality holds only while the tick count stands still between the binding and this call.
  EXPECT_EQ(tick, GetTickCount());
  EXPECT_FALSE(LmValuesStale(*port_));
  // An age of exactly the maximum is already stale.
  Sleep(kLmValueMaxAgeMs);
  EXPECT_TRUE(LmValuesStale(*port_));

  // A binding that lies ahead of the tick count: the count wrapped.
  BindLmValueTable(*port_);
  port_->device.lmBinding.tick = GetTickCount() + 10;
  EXPECT_TRUE(LmValuesStale(*port_));
}

TEST_F(DeviceConfigTest, RowsAreFoundByTheirExactNames) {
  std::memcpy(port_->device.config.systemName, "Model", 6);
  BYTE out[8] = {};
  // 7 is a marker that a name without a row must leave in place.
  DWORD returned = 7;
  for (const char* name : {"lm_SysName", "LM_SysName ", "LM_Sys", ""}) {
    EXPECT_EQ(ReadLmValue(*port_, name, out, sizeof out, &returned), LmRead::kNoRow) << name;
    EXPECT_EQ(returned, 7u) << name;
  }
  EXPECT_EQ(ReadLmValue(*port_, "LM_SysName", nullptr, 8, &returned), LmRead::kSizeQuery);
  EXPECT_EQ(returned, 32u);
  // Only 8 of the row's 32 bytes are copied; "Model" and its terminator need 6.
  EXPECT_EQ(ReadLmValue(*port_, "LM_SysName", out, sizeof out, &returned), LmRead::kCopied);
  EXPECT_STREQ(reinterpret_cast<const char*>(out), "Model");
}

TEST_F(DeviceConfigTest, InputTraySizeFollowsTheTrayCountOnceBound) {
  DWORD size = 0;
  ReadLmValue(*port_, "LM_InputTray", nullptr, 0, &size);
  EXPECT_EQ(size, kLmInputTrayUnboundSize);
  port_->device.config.trayCount = 3;
  BindLmValueTable(*port_);
  ReadLmValue(*port_, "LM_InputTray", nullptr, 0, &size);
  // Three trays: 4 + 96 = 100 bytes.
  EXPECT_EQ(size, 4u + 3 * 32);
  // A count beyond the records never reaches past them.
  port_->device.config.trayCount = 9;
  ReadLmValue(*port_, "LM_InputTray", nullptr, 0, &size);
  EXPECT_EQ(size, kLmInputTrayUnboundSize);
}

}  // namespace
}  // namespace jobmon::testing
