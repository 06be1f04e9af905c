/*
 * Runs the exported functions on a test System and compares their results with the counts and
 * records that System keeps. One test follows a single context through nested activations until
 * its last reference goes; the other feeds in records that lack something and checks that nothing
 * stays alive.
 */
#include "compat/activation_context.h"

#include <gtest/gtest.h>

#include "compat/testing/activation_context.h"
#include "compat/testing/test_system.h"

namespace {

class ActivationContextTest : public ::testing::Test {
 protected:
  compat::ActivationContexts& contexts() { return sys_->activationContexts(); }
  // The record the plug-in's pages make: flag 8 and manifest 2 of its module.
  ACTCTXW Record(LPCWSTR source = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\sheetui.dll") {
    // Zeroed first, so hModule is null and lpSource is the only source unless a test adds a
    // module.
    ACTCTXW ctx{};
    ctx.cbSize = sizeof ctx;
    ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    ctx.lpSource = source;
    ctx.lpResourceName = MAKEINTRESOURCEW(ISOLATIONAWARE_MANIFEST_RESOURCE_ID);
    return ctx;
  }
  compat::testing::TestSystem sys_;
};

TEST_F(ActivationContextTest, ContextsAreCountedUntilTheLastReferenceGoes) {
  const ACTCTXW record = Record();
  HANDLE ctx = CreateActCtxW(&record);
  ASSERT_NE(ctx, INVALID_HANDLE_VALUE);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(contexts().Live(), 1u);
  const auto made = contexts().Made();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].flags, ACTCTX_FLAG_RESOURCE_NAME_VALID);
  EXPECT_EQ(made[0].resourceName, u"#2");
  EXPECT_EQ(made[0].source, record.lpSource);

  ULONG_PTR outer = 0, inner = 0;
  // The count goes from 1 at creation to 3 with both activations and to 4 with GetCurrentActCtx.
  // The two releases bring it back to 2, one for each activation.
  ASSERT_TRUE(ActivateActCtx(ctx, &outer));
  ASSERT_TRUE(ActivateActCtx(ctx, &inner));
  EXPECT_EQ(contexts().ActiveDepth(), 2u);
  HANDLE current = nullptr;
  ASSERT_TRUE(GetCurrentActCtx(&current));
  EXPECT_EQ(current, ctx);
  ReleaseActCtx(current);
  ReleaseActCtx(ctx);  // the activations still hold it
  EXPECT_EQ(contexts().Live(), 1u);
  EXPECT_FALSE(DeactivateActCtx(0, outer));  // not the last one
  EXPECT_EQ(GetLastError(), ERROR_SXS_EARLY_DEACTIVATION);
  // The refused call above popped nothing, so both cookies still work when given back in reverse
  // order.
  EXPECT_TRUE(DeactivateActCtx(0, inner));
  EXPECT_TRUE(DeactivateActCtx(0, outer));
  EXPECT_FALSE(DeactivateActCtx(0, outer));
  EXPECT_EQ(GetLastError(), ERROR_SXS_INVALID_DEACTIVATION);
  EXPECT_EQ(contexts().Live(), 0u);
  EXPECT_EQ(contexts().ActiveDepth(), 0u);
  ASSERT_TRUE(GetCurrentActCtx(&current));
  EXPECT_EQ(current, nullptr);
  ULONG_PTR cookie = 0;
  // The variable still has the old value, but the table entry was erased with the last reference.
  EXPECT_FALSE(ActivateActCtx(ctx, &cookie));  // gone
}

TEST_F(ActivationContextTest, RefusesIncompleteRecords) {
  ACTCTXW wrongSize = Record();
  wrongSize.cbSize = sizeof wrongSize - 8;
  ACTCTXW noSource = Record(nullptr);
  ACTCTXW noName = Record();
  noName.lpResourceName = nullptr;
  ACTCTXW byModule = Record(nullptr);
  byModule.dwFlags |= ACTCTX_FLAG_HMODULE_VALID;
  // The handle is only stored in the record, so a made-up value will do.
  byModule.hModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x10000000));
  // The module case has no path and still passes, which shows that either source is enough by
  // itself.
  const std::pair<const ACTCTXW*, bool> cases[] = {
      {&wrongSize, false}, {&noSource, false}, {&noName, false}, {&byModule, true}, {nullptr, false}};
  for (const auto& [record, ok] : cases) {
    HANDLE ctx = CreateActCtxW(record);
    EXPECT_EQ(ctx != INVALID_HANDLE_VALUE, ok);
    if (ctx != INVALID_HANDLE_VALUE) {
      ReleaseActCtx(ctx);
    } else {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
  }
  // Refused records never reach the table, and the accepted one was released in the loop.
  EXPECT_EQ(contexts().Live(), 0u);
  ULONG_PTR cookie = 0;
  EXPECT_FALSE(ActivateActCtx(INVALID_HANDLE_VALUE, &cookie));
  EXPECT_FALSE(GetCurrentActCtx(nullptr));
}

}  // namespace
