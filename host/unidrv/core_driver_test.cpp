// The stand-in Unidrv core driver walking its protocol on the recording
// plug-in (host/unidrv/testing/recording_plugin.cpp), which writes what it
// received to a log and checks what it was handed.
#include "host/unidrv/core_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "compat/testing/graphics_engine.h"
#include "host/unidrv/testing/recording_plugin_fixture.h"

namespace {

using kphost::UnidrvCoreDriver;

constexpr const char16_t* kPrinter = kphost::testing::kRecordingPrinter;
constexpr const char16_t* kPluginFile = kphost::testing::kRecordingPluginFile;

using UnidrvCoreDriverTest = kphost::testing::RecordingPluginTest;

std::string Text(const std::vector<BYTE>& bytes) { return {bytes.begin(), bytes.end()}; }

// The whole log is compared with one expected list, so an extra, missing or reordered call to the
// plug-in fails the test just as a wrong argument does. A change in the driver's call order has to
// be made in that list too.
TEST_F(UnidrvCoreDriverTest, WalksTheProtocolInTheCoreDriversOrder) {
  // Just these two hooks are set, so BitBlt and LineTo are the drawing calls that show up in the
  // log.
  SetHooks(HOOK_BITBLT | HOOK_LINETO);
  {
    // The driver lives in an inner block so that it is destroyed before the helper's references
    // are counted at the end; a reference still held after that would raise the count above 1.
    UnidrvCoreDriver driver(kPrinter, helper_);
    EnableUpToPdev(driver);
    ASSERT_TRUE(driver.StartDoc(u"Report"));
    // The id is read once the document has been started, and goes into both the expected log line
    // of DrvStartDoc and the expected spool output.
    const std::string job = std::to_string(driver.jobId());
    ASSERT_TRUE(driver.StartPage());
    RECTL target{0, 0, 10, 10};
    EXPECT_TRUE(driver.BitBlt(nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, nullptr, nullptr, 0xF0F0));
    EXPECT_TRUE(driver.LineTo(nullptr, nullptr, 1, 2, 30, 40, nullptr, 13));
    ASSERT_TRUE(driver.SendPage());
    // The reset falls between two pages, so the second page is drawn on a new PDEV within the same
    // document.
    ASSERT_EQ(driver.ResetPdev(), S_OK);
    ASSERT_TRUE(driver.StartPage());
    ASSERT_TRUE(driver.SendPage());
    ASSERT_TRUE(driver.EndDoc());
    driver.Teardown();
    EXPECT_EQ(driver.canUnload(), S_OK);

    // The structure sizes are computed, so the expected text follows the layout of the build under
    // test.
    const std::string gdi = std::to_string(sizeof(GDIINFO)), dev = std::to_string(sizeof(DEVINFO));
    const std::string enable = "EnablePDEV printer=Recording Printer patterns=6 gdiinfo=" + gdi + " devinfo=" + dev +
                               " zeroed=yes devobj=ok core-table=yes";
    // The reset shows as three lines: the new PDEV is enabled, ResetPDEV sees old and new side by
    // side, and only then is the old one disabled. Disabling first would leave ResetPDEV nothing
    // to carry over. The second DisablePDEV belongs to the new PDEV and comes from the teardown,
    // which undoes the setup in reverse: PDEV, driver, object, module.
    const std::vector<std::string> want = {
        "DllMain attach",
        "DllGetClassObject render",
        "CreateInstance IPrintOemUni3",
        "GetInfo 1",
        "GetInfo 3",
        "GetInfo 5",
        "PublishDriverInterface core-helper=yes driver-helper=yes refuses-others=yes",
        "DevMode 1 cbSize=" + std::to_string(sizeof(OEMDMPARAM)) + " printer=yes",
        "DevMode 2 cbSize=" + std::to_string(sizeof(OEMDMPARAM)) + " printer=yes buf=16 placed=yes",
        "EnableDriver 0x10000 " + std::to_string(sizeof(DRVENABLEDATA)),
        "DriverDMS 4 devobj=yes",
        enable,
        "DrvStartDoc pdev=ok Report " + job,
        "DrvStartPage pdev=ok device=yes",
        "DrvBitBlt pdev=ok rop4=0xF0F0",
        "DrvLineTo pdev=ok 1,2-30,40",
        "DrvSendPage pdev=ok device=yes",
        enable,
        "ResetPDEV old=ok new=ok",
        "DisablePDEV pdev=ok",
        "DrvStartPage pdev=ok device=yes",
        "DrvSendPage pdev=ok device=yes",
        "DrvEndDoc pdev=ok 0x0",
        "DisablePDEV pdev=ok",
        "DisableDriver",
        "Release last",
        "DllCanUnloadNow yes",
        "DllMain detach",
    };
    EXPECT_EQ(Log(), want);

    // The plug-in's output went to the document's spool job, one write per
    // DrvWriteSpoolBuf; the page count went on across ResetPDEV.
    const std::string output = "start Report " + job + "\npage 1\npage 2\nend 0x0\n";
    EXPECT_EQ(Text(driver.JobBytes()), output);
    const auto spooled = sys_->spooler().FindJob(kPrinter, driver.jobId());
    ASSERT_TRUE(spooled.has_value());
    // The four writes are the four lines of the output: start, page 1, page 2 and end.
    EXPECT_EQ(spooled->writeSizes.size(), 4u);
    EXPECT_EQ(spooled->totalPages, 2u);
    EXPECT_EQ(spooled->pagesEnded, 2u);
    EXPECT_TRUE(spooled->documentEnded);
    EXPECT_EQ(driver.spoolWrites(), 4);
    EXPECT_EQ(driver.spoolBytes(), output.size());
  }
  // Everything the plug-in took of the helper it gave back.
  EXPECT_EQ(helper_.References(), 1u);
}

// Checks how the surface, the device object and the devmode pointers refer to one another after
// enabling, and again after a reset.
TEST_F(UnidrvCoreDriverTest, TheSurfaceAndPdevTheHooksSee) {
  UnidrvCoreDriver driver(kPrinter, helper_);
  EnableUpToPdev(driver);
  const SURFOBJ* so = driver.surface();
  PDEVOBJ devobj = driver.devobj();
  ASSERT_NE(devobj, nullptr);
  // The core PDEV begins with the device object the surface names.
  EXPECT_EQ(reinterpret_cast<void*>(so->dhpdev), static_cast<void*>(devobj));
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  // The recording plug-in answers an A4 page at 300 dpi.
  EXPECT_EQ(so->sizlBitmap.cx, 2480);
  // A4 is 210 by 297 mm: 210 / 25.4 * 300 is 2480.3 and 297 / 25.4 * 300 is 3507.9, which round to
  // 2480 and 3508.
  EXPECT_EQ(so->sizlBitmap.cy, 3508);
  EXPECT_EQ(driver.gdiInfo().ulLogPixelsX, 300u);
  EXPECT_NE(devobj->pdevOEM, nullptr);
  EXPECT_EQ(devobj->dwSize, sizeof(DEVOBJ));
  EXPECT_NE(devobj->hPrinter, nullptr);
  // The devmode is one block of three parts: the public DEVMODEW, the helper's private bytes, then
  // the plug-in's section. pOEMDM must therefore lie exactly the first two lengths past pPublicDM.
  EXPECT_EQ(reinterpret_cast<BYTE*>(devobj->pOEMDM),
            reinterpret_cast<BYTE*>(devobj->pPublicDM) + sizeof(DEVMODEW) + helper_.PrivateLength());
  // A reset gives a new core PDEV; the surface follows it.
  ASSERT_EQ(driver.ResetPdev(), S_OK);
  // Both pointers are fetched again, because `so` and `devobj` were taken before the reset.
  EXPECT_EQ(reinterpret_cast<void*>(driver.surface()->dhpdev), static_cast<void*>(driver.devobj()));
}

// Builds the default devmode without enabling a PDEV, then sends altered copies of it through
// convert and merge.
TEST_F(UnidrvCoreDriverTest, DevmodeSizesAndTheSectionThroughDefaultConvertAndMerge) {
  UnidrvCoreDriver driver(kPrinter, helper_);
  ASSERT_TRUE(driver.Load(kPluginFile));
  ASSERT_EQ(driver.CreatePlugin(), S_OK);
  ASSERT_EQ(driver.Publish(), S_OK);
  ASSERT_EQ(driver.BuildDevmode(), S_OK);
  // The recording plug-in's section: signature, size, value, merge count.
  ASSERT_EQ(driver.sectionSize(), 16u);
  // `dm` refers to the driver's own buffer, so everything below works on copies; a write through
  // it would spoil the default for the later cases.
  const std::vector<BYTE>& dm = driver.devmode();
  const auto* pub = reinterpret_cast<const DEVMODEW*>(dm.data());
  EXPECT_EQ(pub->dmSize, sizeof(DEVMODEW));
  // dmDriverExtra counts all that follows the public part, so it covers the private bytes and the
  // plug-in's 16 together.
  EXPECT_EQ(pub->dmDriverExtra, helper_.PrivateLength() + 16);
  EXPECT_EQ(dm.size(), sizeof(DEVMODEW) + helper_.PrivateLength() + 16);

  // Reads a section as four DWORDs. The copy avoids reading DWORDs through a byte pointer that may
  // not be aligned for them. Without a section it records a failure and returns four zeros, so the
  // test goes on without touching a null pointer.
  auto section = [&](std::vector<BYTE>& d) {
    DWORD v[4] = {};
    const BYTE* s = driver.SectionOf(d);
    EXPECT_NE(s, nullptr);
    if (s) std::memcpy(v, s, sizeof v);
    return std::vector<DWORD>(v, v + 4);
  };
  std::vector<BYTE> current = dm;
  EXPECT_EQ(section(current), (std::vector<DWORD>{0x434553, 16, 7, 0}));

  struct Case {
    const char* what;
    bool merge;
    bool breakInput;
    std::vector<DWORD> want;
  };
  // A valid section keeps its 42 and a broken one falls back to the default 7. The count rises
  // only when a valid section is merged: the last case is a merge too, yet stays at 0.
  const Case cases[] = {
      {"convert keeps the value", false, false, {0x434553, 16, 42, 0}},
      {"merge keeps it and counts", true, false, {0x434553, 16, 42, 1}},
      {"convert of a broken section gives the default", false, true, {0x434553, 16, 7, 0}},
      {"merge of a broken section gives the default", true, true, {0x434553, 16, 7, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the default with 42 written in, so a result of 42 can only come from
    // the input and a 7 only from the default.
    std::vector<BYTE> in = dm;
    BYTE* s = driver.SectionOf(in);
    ASSERT_NE(s, nullptr);
    const DWORD value = 42;
    std::memcpy(s + 8, &value, 4);
    // Clears the signature alone. The size and the 42 stay in place, so getting 7 back shows that
    // the signature decides whether the section is used.
    if (c.breakInput) std::memset(s, 0, 4);
    std::vector<BYTE> out;
    ASSERT_EQ(c.merge ? driver.MergeDevmode(in, out) : driver.ConvertDevmode(in, out), S_OK);
    EXPECT_EQ(out.size(), dm.size());
    EXPECT_EQ(section(out), c.want);
  }
  const std::vector<std::string> log = Log();
  // The last log line belongs to the last case, the merge of a broken section. The size check
  // keeps the index below from wrapping on an empty log.
  ASSERT_GE(log.size(), 4u);
  EXPECT_NE(log[log.size() - 1].find("in=invalid"), std::string::npos) << log.back();
  EXPECT_NE(log[log.size() - 1].find("placed=yes"), std::string::npos) << log.back();
}

// Runs the same thirteen drawing calls under four hook masks and compares three records of each
// run: the driver's routes, the plug-in's log and the engine's calls.
TEST_F(UnidrvCoreDriverTest, OnlyHookedDrawingCallsReachThePlugin) {
  struct Case {
    const char* what;
    FLONG flags;
  };
  // 0x24EB leaves out PlgBlt, LineTo, TransparentBlt, AlphaBlend and GradientFill, all of which
  // have an engine function, so that case expects five engine calls. With no hooks it is nine,
  // with every hook none, and with block transfers only six.
  const Case cases[] = {
      {"none", 0},
      {"the flags of an ordinary host", 0x24EB},
      {"every drawing call", 0x3A5EF},
      {"block transfers only", HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS},
  };
  struct Call {
    const char* name;
    FLONG flag;
    bool engineFunction;  // the engine has a function for it (else it draws it itself)
  };
  // The order must match the order of the driver calls below, because the routes are compared with
  // this table by index.
  const Call calls[] = {
      {"DrvBitBlt", HOOK_BITBLT, true},           {"DrvCopyBits", HOOK_COPYBITS, true},
      {"DrvStretchBlt", HOOK_STRETCHBLT, true},   {"DrvStretchBltROP", HOOK_STRETCHBLTROP, true},
      {"DrvPlgBlt", HOOK_PLGBLT, true},           {"DrvTextOut", HOOK_TEXTOUT, false},
      {"DrvStrokePath", HOOK_STROKEPATH, false},  {"DrvFillPath", HOOK_FILLPATH, false},
      {"DrvStrokeAndFillPath", HOOK_STROKEANDFILLPATH, false}, {"DrvLineTo", HOOK_LINETO, true},
      {"DrvTransparentBlt", HOOK_TRANSPARENTBLT, true}, {"DrvAlphaBlend", HOOK_ALPHABLEND, true},
      {"DrvGradientFill", HOOK_GRADIENTFILL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetHooks(c.flags);
    // The log and the engine's call list outlive each driver. Lines left by the previous case
    // would make an unhooked call look as if it had reached the plug-in, and old engine calls
    // would spoil the count.
    ClearLog();
    sys_->graphicsEngine().ClearCalls();
    UnidrvCoreDriver driver(kPrinter, helper_);
    EnableUpToPdev(driver);
    ASSERT_EQ(driver.hookFlags(), c.flags);
    RECTL r{0, 0, 4, 4};
    POINTL pt{0, 0};
    POINTFIX plg[3] = {};
    BLENDOBJ blend{};
    TRIVERTEX v[2] = {};
    driver.BitBlt(nullptr, nullptr, nullptr, nullptr, &r, &pt, nullptr, nullptr, nullptr, 0xCCCC);
    driver.CopyBits(nullptr, nullptr, nullptr, &r, &pt);
    driver.StretchBlt(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &r, &r, nullptr, 3);
    driver.StretchBltROP(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &r, &r, nullptr, 3, nullptr, 0xCCCC);
    driver.PlgBlt(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, plg, &r, nullptr, 3);
    driver.TextOut(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 13);
    driver.StrokePath(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 13);
    driver.FillPath(nullptr, nullptr, nullptr, nullptr, 13, FP_WINDINGMODE);
    driver.StrokeAndFillPath(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 13, FP_ALTERNATEMODE);
    driver.LineTo(nullptr, nullptr, 0, 0, 3, 3, &r, 13);
    driver.TransparentBlt(nullptr, nullptr, nullptr, &r, &r, 0xFFFFFF);
    driver.AlphaBlend(nullptr, nullptr, nullptr, &r, &r, &blend);
    driver.GradientFill(nullptr, nullptr, v, 2, nullptr, 0, &r, &pt, 0);

    const auto& routes = driver.Routes();
    // This has to be an ASSERT: the loop indexes `routes` by the table's length.
    ASSERT_EQ(routes.size(), std::size(calls));
    const std::vector<std::string> log = Log();
    size_t engineCalls = 0;
    for (size_t i = 0; i < std::size(calls); ++i) {
      const bool hooked = (c.flags & calls[i].flag) != 0;
      EXPECT_EQ(routes[i].call, calls[i].name);
      EXPECT_EQ(routes[i].hooked, hooked) << calls[i].name;
      bool seen = false;
      // The trailing space makes the prefix match a whole name, so a DrvStretchBltROP line does
      // not count as DrvStretchBlt.
      for (const std::string& line : log) seen = seen || line.rfind(std::string(calls[i].name) + " ", 0) == 0;
      EXPECT_EQ(seen, hooked) << calls[i].name << " reached the plug-in: " << seen;
      // Text and the three path calls have no engine function, so when unhooked they must add
      // nothing to the engine's count.
      if (!hooked && calls[i].engineFunction) ++engineCalls;
    }
    // The unhooked calls with an engine function went to the engine, each
    // drawing on the device surface.
    const auto engine = sys_->graphicsEngine().Calls();
    EXPECT_EQ(engine.size(), engineCalls);
    for (const auto& call : engine) EXPECT_EQ(call.target, driver.surface());
  }
}

TEST_F(UnidrvCoreDriverTest, UnhookedCallsGetTheEnginesResult) {
  SetHooks(0);
  UnidrvCoreDriver driver(kPrinter, helper_);
  EnableUpToPdev(driver);
  RECTL r{0, 0, 4, 4};
  POINTL pt{1, 2};
  // CopyBits goes to the engine as a BitBlt, so BitBlt's result is the one to set for it. FALSE
  // comes first to show that a failure is passed on to the caller.
  sys_->graphicsEngine().SetResult(compat::EngineFunction::BitBlt, FALSE);
  EXPECT_FALSE(driver.CopyBits(nullptr, nullptr, nullptr, &r, &pt));
  sys_->graphicsEngine().SetResult(compat::EngineFunction::BitBlt, TRUE);
  EXPECT_TRUE(driver.BitBlt(nullptr, nullptr, nullptr, nullptr, &r, &pt, nullptr, nullptr, nullptr, 0x5A5A));
  const auto calls = sys_->graphicsEngine().CallsOf(compat::EngineFunction::BitBlt);
  ASSERT_EQ(calls.size(), 2u);
  // A copy is a source-copy block transfer.
  EXPECT_EQ(calls[0].rop4, 0xCCCCu);
  EXPECT_EQ(calls[1].rop4, 0x5A5Au);
  ASSERT_TRUE(calls[0].sourcePoint.has_value());
  // The y of 2 comes from `pt`, which shows that the caller's source point went along with the
  // copy.
  EXPECT_EQ(calls[0].sourcePoint->y, 2);
}

// Stops the setup at different depths and checks that the teardown undoes just the steps that were
// taken, in reverse order.
TEST_F(UnidrvCoreDriverTest, TeardownOfAPartWalkUnloadsThePlugin) {
  struct Case {
    const char* what;
    int steps;  // how far the walk goes before the teardown
    std::vector<std::string> tail;
  };
  const Case cases[] = {
      {"loaded only", 1, {"DllCanUnloadNow yes", "DllMain detach"}},
      {"object made", 2, {"Release last", "DllCanUnloadNow yes", "DllMain detach"}},
      {"driver enabled", 4, {"DisableDriver", "Release last", "DllCanUnloadNow yes", "DllMain detach"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counts of attach and detach below hold for one case only if the previous case's lines
    // are gone.
    ClearLog();
    UnidrvCoreDriver driver(kPrinter, helper_);
    ASSERT_TRUE(driver.Load(kPluginFile));
    if (c.steps >= 2) {
      ASSERT_EQ(driver.CreatePlugin(), S_OK);
    }
    if (c.steps >= 3) {
      ASSERT_EQ(driver.Publish(), S_OK);
    }
    if (c.steps >= 4) {
      ASSERT_EQ(driver.EnableDriver(), S_OK);
    }
    driver.Teardown();
    EXPECT_EQ(driver.canUnload(), S_OK);
    const std::vector<std::string> log = Log();
    // Guards the subtraction from the log's end below, which would otherwise reach before its
    // beginning.
    ASSERT_GE(log.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<ptrdiff_t>(c.tail.size()), log.end()), c.tail);
    EXPECT_EQ(std::count(log.begin(), log.end(), "DllMain attach"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "DllMain detach"), 1);
    // A second teardown has nothing left to do.
    driver.Teardown();
    // `log` is a copy from before the second teardown, so equal sizes mean the plug-in was not
    // called again.
    EXPECT_EQ(Log().size(), log.size());
  }
  EXPECT_EQ(helper_.References(), 1u);
}

TEST_F(UnidrvCoreDriverTest, AMissingPluginIsNamed) {
  UnidrvCoreDriver driver(kPrinter, helper_);
  EXPECT_FALSE(driver.Load(u"absent.dll"));
  ASSERT_FALSE(driver.Steps().empty());
  EXPECT_NE(driver.Steps().back().find("absent.dll"), std::string::npos) << driver.Steps().back();
  // Creating the object after a failed load has to answer with an error. The empty log then shows
  // that no plug-in code ran at all.
  EXPECT_NE(driver.CreatePlugin(), S_OK);
  EXPECT_TRUE(Log().empty());
}

TEST(UnidrvCoreDriverTexts, NamesOfAnswers) {
  // The value is also given as characters, high byte first, when its bytes are printable: 0x4B
  // 0x50 0x50 0x46 is KPPF. In 0x64050001 the lower bytes are not printable, so only the number is
  // shown.
  EXPECT_EQ(kphost::DwordText(0x4B505046), "0x4B505046 'KPPF'");
  EXPECT_EQ(kphost::DwordText(0x64050001), "0x64050001");
  EXPECT_EQ(kphost::HookFlagsText(0x24EB),
            "HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH | "
            "HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP");
  EXPECT_EQ(kphost::HookFlagsText(0), "0");
  // Bits without a name follow the named ones, gathered as a hex number.
  EXPECT_EQ(kphost::HookFlagsText(0x10 | HOOK_LINETO), "HOOK_LINETO | 0x10");
  EXPECT_EQ(kphost::DrvFunctionName(71), "DrvAlphaBlend");
  EXPECT_EQ(kphost::DrvFunctionName(18), "DrvBitBlt");
  EXPECT_EQ(kphost::DrvFunctionName(24), "DrvEscape");
  // An index outside the known functions gives a readable fallback, and so does an HRESULT without
  // a listed name.
  EXPECT_EQ(kphost::DrvFunctionName(999), "index 999");
  EXPECT_EQ(kphost::HresultText(E_NOTIMPL), "E_NOTIMPL");
  EXPECT_EQ(kphost::HresultText(static_cast<HRESULT>(0x80070005)), "0x80070005");
}

}  // namespace
