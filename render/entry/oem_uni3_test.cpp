// The render plug-in object: its class factory, the plug-in object's COM
// answers, GetInfo, the hook tables and flags, the published helpers, the
// private DEVMODE section and the page-size adjustment. The protocol runs
// through the stand-in Unidrv core driver on the built module; what needs a
// look inside runs on the code linked into the test.
#include "render/entry/oem_uni3.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/print_oem.h"
#include "compat/windows.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/settings/devmode_handler.h"
#include "framework/settings/plugin_devmode_section.h"
#include "host/unidrv/core_driver.h"
#include "render/entry/ddi_hooks.h"
#include "render/entry/dll_entry.h"
#include "render/entry/host_process.h"
#include "render/testing/plugin_fixture.h"

namespace {

using render::testing::RenderPluginTest;
using render::testing::TestPdev;

// Adds nothing to RenderPluginTest; the name groups the tests. Helpers such as InstallSample,
// Plugin and CoreObject, and state such as plugin_, printer_ and sys_, come from the base.
class PluginObjectTest : public RenderPluginTest {};

// The names of a hook table's functions, in table order.
std::vector<std::string> Names(const DRVFN* table, ULONG count) {
  // Looks at iFunc alone and keeps the table's order, so comparing two results checks membership,
  // count and order, but not whether the function pointers are set.
  std::vector<std::string> names;
  for (ULONG i = 0; i < count; ++i) names.push_back(kphost::DrvFunctionName(table[i].iFunc));
  return names;
}

// Walks one factory through its refusals first and then through a successful creation, watching
// the module's live object count to see that nothing is left behind on either path.
TEST_F(PluginObjectTest, FactoryMakesOnlyTheRenderObjectWithoutAnOuterObject) {
  // Starts as its own address, a value that is certainly not null. A later null therefore proves
  // that the callee cleared the out pointer instead of leaving it alone.
  void* object = &object;
  // An interface id stands here in the place of the class id, which makes it a class the module
  // does not know.
  EXPECT_EQ(DllGetClassObject(IID_IPrintOemUni3, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, nullptr), E_POINTER);

  void* factoryObject = nullptr;
  ASSERT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, &factoryObject), S_OK);
  auto* factory = static_cast<IClassFactory*>(factoryObject);
  // Made non-null again, since the refused class request above has already cleared it and the next
  // null check would otherwise prove nothing.
  object = &object;
  // Any object will do as the outer one.
  EXPECT_EQ(factory->CreateInstance(factory, IID_IPrintOemUni3, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUni3, nullptr), E_POINTER);
  object = &object;
  // By now the arguments are acceptable and the refusal comes from the new object's own
  // QueryInterface. The creation reference has to be dropped on this path, or the live count
  // checked below would stay at 1.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(render::LiveObjectCount(), 0) << "an object refused its interface is freed";

  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUni3, &object), S_OK);
  auto* plugin = static_cast<IPrintOemUni3*>(object);
  EXPECT_EQ(render::LiveObjectCount(), 1);
  // The rows pair each id with its expected answer; a refusal also has to clear the out pointer,
  // which the loop checks per row.
  const struct {
    const char* what;
    IID iid;
    HRESULT hr;
  } kInterfaces[] = {
      {"IUnknown", IID_IUnknown, S_OK},
      {"IPrintOemUni3", IID_IPrintOemUni3, S_OK},
      {"the first version of the interface", IID_IPrintOemUni, E_NOINTERFACE},
      {"IClassFactory", IID_IClassFactory, E_NOINTERFACE},
      {"the core helper", IID_IPrintCoreHelperUni, E_NOINTERFACE},
  };
  for (const auto& c : kInterfaces) {
    void* out = &out;
    EXPECT_EQ(plugin->QueryInterface(c.iid, &out), c.hr) << c.what;
    if (c.hr == S_OK) {
      // The same address is expected for both accepted ids, so a caller can compare IUnknown
      // pointers to recognise the object.
      EXPECT_EQ(out, static_cast<void*>(plugin)) << c.what;
      // A successful query adds a reference: 1 from creation plus 1 is 2, and this Release brings
      // it back to 1. Without it the final count of 0 below would not be reached.
      EXPECT_EQ(plugin->Release(), 1u) << c.what;
    } else {
      EXPECT_EQ(out, nullptr) << c.what;
    }
  }
  EXPECT_EQ(plugin->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  // Gives back the creation reference. The object is destroyed here, so plugin must not be used
  // after this line.
  EXPECT_EQ(plugin->Release(), 0u);
  EXPECT_EQ(render::LiveObjectCount(), 0);
  EXPECT_EQ(factory->Release(), 0u);
}

// Unloading depends on two independent counts, live plug-in objects and server locks. The steps
// bring them down one at a time, so that S_OK appears only when both are 0.
TEST_F(PluginObjectTest, ModuleCanUnloadOnlyWithoutObjectsAndLocks) {
  void* factoryObject = nullptr;
  ASSERT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, &factoryObject), S_OK);
  auto* factory = static_cast<IClassFactory*>(factoryObject);
  EXPECT_EQ(DllCanUnloadNow(), S_OK) << "a factory alone";

  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUni3, &first), S_OK);
  // Asks for IUnknown rather than the plug-in interface, to show that the object counts whichever
  // interface it was created through.
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, &second), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  // Locks twice because the lock is a count and not a flag: after one unlock the module must still
  // refuse to unload.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  // The casts from void* work because both accepted interfaces share one address, as the factory
  // test checks.
  static_cast<IUnknown*>(first)->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "one object left";
  static_cast<IUnknown*>(second)->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "two locks held";
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "one lock held";
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  factory->Release();
}

// Drives GetInfo with a table of modes and sizes and checks five things per row: the result, the
// needed size, the last error, the DWORD written and the memory behind it.
TEST_F(PluginObjectTest, GetInfoAnswersFourBytesOfTheThreeItsCoreDriverAsksFor) {
  InstallSample();
  IPrintOemUni3* plugin = Plugin();
  ASSERT_NE(plugin, nullptr);
  // A row with needed 99 expects *pcbNeeded to stay at its preset, which separates an unknown mode
  // from the publisher mode, where 0 is written. The signature value is the four characters K, P,
  // P, F with the first in the highest byte.
  const struct {
    const char* what;
    DWORD mode;
    DWORD size;
    bool buffer;
    HRESULT hr;
    DWORD needed;  // 99: not written
    DWORD error;   // 0: not set
    DWORD value;   // written when hr is S_OK
  } kCases[] = {
      {"signature", OEMGI_GETSIGNATURE, 4, true, S_OK, 4, 0, 0x4B505046},
      {"signature, more room", OEMGI_GETSIGNATURE, 16, true, S_OK, 4, 0, 0x4B505046},
      {"version", OEMGI_GETVERSION, 4, true, S_OK, 4, 0, Kppf::GetPluginVersion()},
      {"helpers", OEMGI_GETREQUESTEDHELPERINTERFACES, 4, true, S_OK, 4, 0, 1},
      {"signature in 3 bytes", OEMGI_GETSIGNATURE, 3, true, E_FAIL, 4, ERROR_INSUFFICIENT_BUFFER, 0},
      {"no buffer", OEMGI_GETVERSION, 4, false, E_FAIL, 4, ERROR_INSUFFICIENT_BUFFER, 0},
      {"publisher", OEMGI_GETPUBLISHERINFO, 4, true, E_FAIL, 0, ERROR_NOT_SUPPORTED, 0},
      {"mode 2", 2, 4, true, E_FAIL, 99, ERROR_INVALID_PARAMETER, 0},
      {"mode 6", 6, 4, true, E_FAIL, 99, ERROR_INVALID_PARAMETER, 0},
  };
  for (const auto& c : kCases) {
    // The last error outlives a call, so it is reset for every row; otherwise a failing row would
    // leak its code into a later one that expects 0.
    SetLastError(0);
    // Sixteen patterned bytes, as large as the biggest size passed. In the row that offers 16
    // bytes, a write beyond the first DWORD would show up in buffer[1].
    DWORD buffer[4] = {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA};
    DWORD needed = 99;
    EXPECT_EQ(plugin->GetInfo(c.mode, c.buffer ? buffer : nullptr, c.size, &needed), c.hr) << c.what;
    EXPECT_EQ(needed, c.needed) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    // On failure the pattern has to survive, so a caller's buffer is not half filled when E_FAIL
    // comes back.
    EXPECT_EQ(buffer[0], c.hr == S_OK ? c.value : 0xAAAAAAAA) << c.what;
    EXPECT_EQ(buffer[1], 0xAAAAAAAAu) << c.what << ": four bytes only";
  }
  SetLastError(0);
  DWORD value = 0;
  // Mode, buffer and size are all valid here, which leaves the null pcbNeeded as the sole reason
  // for the failure.
  EXPECT_EQ(plugin->GetInfo(OEMGI_GETSIGNATURE, &value, 4, nullptr), E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Passes null for nearly everything: these methods must answer before they look at an argument.
// The few result variables that are passed hold 7 to reveal a stray write.
TEST_F(PluginObjectTest, MethodsLeftToTheCoreDriverAnswerNotImplemented) {
  IPrintOemUni3* plugin = Plugin();
  ASSERT_NE(plugin, nullptr);
  DWORD result = 7;
  INT intResult = 7;
  EXPECT_EQ(plugin->ImageProcessing(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->Compression(nullptr, nullptr, nullptr, 0, 0, &intResult), E_NOTIMPL);
  EXPECT_EQ(plugin->HalftonePattern(nullptr, nullptr, 0, 0, 0, 0, nullptr, 0), E_NOTIMPL);
  EXPECT_EQ(plugin->MemoryUsage(nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->DownloadFontHeader(nullptr, nullptr, &result), E_NOTIMPL);
  EXPECT_EQ(plugin->DownloadCharGlyph(nullptr, nullptr, 0, nullptr, &result), E_NOTIMPL);
  EXPECT_EQ(plugin->TTDownloadMethod(nullptr, nullptr, &result), E_NOTIMPL);
  EXPECT_EQ(plugin->OutputCharStr(nullptr, nullptr, 0, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->SendFontCmd(nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->TextOutAsBitmap(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    0),
            E_NOTIMPL);
  EXPECT_EQ(plugin->TTYGetInfo(nullptr, 0, nullptr, 0, &result), E_NOTIMPL);
  EXPECT_EQ(plugin->ReservedMethod26(), E_NOTIMPL);
  EXPECT_EQ(plugin->ReservedMethod27(), E_NOTIMPL);
  EXPECT_EQ(plugin->ReservedMethod29(), E_NOTIMPL);
  // Still 7 after all the calls above: E_NOTIMPL comes without an output, so the core driver
  // cannot mistake a leftover value for an answer.
  EXPECT_EQ(result, 7u);
  EXPECT_EQ(intResult, 7);
  char method[] = "OEMStartDoc";
  EXPECT_EQ(plugin->GetImplementedMethod(method), S_FALSE);
  // CommandCallback differs from the methods above: it reports success and does write its result,
  // turning the 7 into 0.
  EXPECT_EQ(plugin->CommandCallback(nullptr, 1, 0, nullptr, &intResult), S_OK);
  EXPECT_EQ(intResult, 0);
}

// Follows both helpers through publish, publish again, disable, publish and the final release. The
// core object's log of requested ids and the reference counts show what was asked for and what is
// held.
TEST_F(PluginObjectTest, PublishTakesTheRenderCoreHelperAndTheDriverHelperOnce) {
  InstallSample();
  render::testing::TestCoreObject& core = CoreObject();
  // Preset to the opposite value, so that the later kCoreUnidrv can only come from the publish
  // call.
  Kppf::PostScriptCoreFlag.store(Kppf::kCorePostScript);
  IPrintOemUni3* plugin = Plugin(&core);
  ASSERT_NE(plugin, nullptr);
  auto* object = static_cast<render::COemUni3*>(plugin);
  // The log also fixes the order: core helper first, driver helper second.
  ASSERT_EQ(core.asked.size(), 2u);
  EXPECT_TRUE(IsEqualGUID(core.asked[0], IID_IPrintCoreHelperUniRender)) << "the render id, not the UI plug-in's";
  EXPECT_TRUE(IsEqualGUID(core.asked[1], IID_IPrintOemDriverUni));
  EXPECT_EQ(object->coreHelper(), static_cast<IPrintCoreHelperUni*>(&Helper()));
  EXPECT_EQ(object->driverHelper(), &core);
  EXPECT_EQ(Kppf::PostScriptCoreFlag.load(), Kppf::kCoreUnidrv);
  // One reference belongs to the test's own helper and one to the plug-in; the same holds for the
  // core object below.
  EXPECT_EQ(Helper().References(), 2u);
  EXPECT_EQ(core.references, 2u);

  // Held helpers are not asked for again.
  EXPECT_EQ(plugin->PublishDriverInterface(&core), S_OK);
  // The count stays at 2 although the call returned S_OK, because a held driver helper is reported
  // as success without a new query. A second query would add a reference that nobody gives back.
  EXPECT_EQ(core.asked.size(), 2u);
  EXPECT_EQ(plugin->DisableDriver(), S_OK);
  EXPECT_EQ(core.references, 1u) << "DisableDriver gives the driver helper back";
  EXPECT_EQ(object->driverHelper(), nullptr);
  // The core helper survived DisableDriver, so this publish has just the driver helper to fetch,
  // and the log grows from 2 entries to 3.
  EXPECT_EQ(plugin->PublishDriverInterface(&core), S_OK);
  ASSERT_EQ(core.asked.size(), 3u) << "only the driver helper is asked for again";
  EXPECT_TRUE(IsEqualGUID(core.asked[2], IID_IPrintOemDriverUni));
  // Releases the fixture's reference by hand to observe the counts afterwards. plugin_ is cleared
  // next because the object is gone, and plugin and object dangle from here on.
  plugin_->Release();
  plugin_ = nullptr;
  EXPECT_EQ(core.references, 1u);
  EXPECT_EQ(Helper().References(), 1u) << "the last Release gives the core helper back";
}

// The PostScript mark changes only when the core object hands out a core helper. With that query
// refused, the mark stays, yet the driver helper is still taken.
TEST_F(PluginObjectTest, PublishWithoutACoreHelperKeepsThePostScriptMark) {
  InstallSample();
  render::testing::TestCoreObject& core = CoreObject();
  core.answerHelper = false;
  Kppf::PostScriptCoreFlag.store(Kppf::kCorePostScript);
  IPrintOemUni3* plugin = Plugin(&core);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(static_cast<render::COemUni3*>(plugin)->coreHelper(), nullptr);
  EXPECT_EQ(Kppf::PostScriptCoreFlag.load(), Kppf::kCorePostScript);
  EXPECT_EQ(static_cast<render::COemUni3*>(plugin)->driverHelper(), &core);
  // The flag is a global that other tests in the process share, so the value set above must not
  // remain.
  Kppf::PostScriptCoreFlag.store(Kppf::kCoreUnidrv);
}

TEST_F(PluginObjectTest, FilterGraphicsPassesTheBytesToTheDriverHelper) {
  IPrintOemUni3* plugin = Plugin();
  ASSERT_NE(plugin, nullptr);
  // The zero in the middle matters: these are counted bytes, not a string, and code that stopped
  // at a terminator would pass on 3 of the 5.
  BYTE bytes[] = {'P', 'C', 'L', 0, 0x1B};
  EXPECT_EQ(plugin->FilterGraphics(nullptr, bytes, sizeof bytes), S_OK);
  EXPECT_EQ(CoreObject().spooled, std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
  // The helper now takes 2 of the 5 bytes. A short write must surface as S_FALSE, not as an error
  // code and not as success.
  CoreObject().takeLimit = 2;
  EXPECT_EQ(plugin->FilterGraphics(nullptr, bytes, sizeof bytes), S_FALSE) << "not every byte was taken";
  // Drops the driver helper, which leaves FilterGraphics nothing to write to; it has to notice the
  // null pointer and answer S_FALSE.
  plugin->DisableDriver();
  EXPECT_EQ(plugin->FilterGraphics(nullptr, bytes, sizeof bytes), S_FALSE) << "no driver helper";
}

// The same plug-in object serves all the hosts in turn, so the table must be chosen from the
// command line at each EnableDriver and not remembered from the first.
TEST_F(PluginObjectTest, EnableDriverHandsOutTheTableOfTheHost) {
  IPrintOemUni3* plugin = Plugin();
  ASSERT_NE(plugin, nullptr);
  const std::vector<std::string> normal = {
      "DrvAlphaBlend",     "DrvBitBlt",       "DrvCopyBits",           "DrvFillPath",     "DrvGetGlyphMode",
      "DrvQueryAdvanceWidths", "DrvQueryFont", "DrvQueryFontData",     "DrvQueryFontTree", "DrvRealizeBrush",
      "DrvStretchBlt",     "DrvStretchBltROP", "DrvStrokeAndFillPath", "DrvStrokePath",   "DrvTextOut",
      "DrvTransparentBlt", "DrvStartDoc",     "DrvEndDoc",             "DrvStartPage",    "DrvSendPage",
      "DrvEscape",
  };
  // The normal table's 21 functions plus DrvDitherColor, DrvGradientFill, DrvLineTo and DrvPlgBlt,
  // 25 in all. A function added to or moved in either hook table needs the same change here, since
  // the order is compared too.
  const std::vector<std::string> extended = {
      "DrvAlphaBlend",    "DrvBitBlt",        "DrvCopyBits",      "DrvDitherColor",       "DrvFillPath",
      "DrvGetGlyphMode",  "DrvGradientFill",  "DrvLineTo",        "DrvPlgBlt",            "DrvQueryAdvanceWidths",
      "DrvQueryFont",     "DrvQueryFontData", "DrvQueryFontTree", "DrvRealizeBrush",      "DrvStretchBlt",
      "DrvStretchBltROP", "DrvStrokeAndFillPath", "DrvStrokePath", "DrvTextOut",          "DrvTransparentBlt",
      "DrvStartDoc",      "DrvEndDoc",        "DrvStartPage",     "DrvSendPage",          "DrvEscape",
  };
  // The rows cover quoted paths, arguments, letter case and near misses. KPIMAGERX matches on its
  // first 8 characters with case ignored, while kpimage has just 7 characters and falls back to
  // the normal table.
  const struct {
    const char* host;
    const std::vector<std::string>& names;
  } kHosts[] = {
      {"\"C:\\Program Files\\App\\app.exe\" /p", normal},
      {"\"C:\\Tools\\kpimager.exe\"", extended},
      {"\"D:\\KPIMAGERX.EXE\"", extended},  // the first 8 characters count
      {"\"C:\\Tools\\kpimage.exe\"", normal},
      {"\"C:\\Windows\\splwow64.exe\"", normal},
  };
  for (const auto& c : kHosts) {
    SCOPED_TRACE(c.host);
    // Widens the text character by character, which is enough because the paths are plain ASCII.
    sys_->setCommandLine(std::u16string(c.host, c.host + std::strlen(c.host)));
    DRVENABLEDATA ded{};
    ASSERT_EQ(plugin->EnableDriver(0x10000, sizeof ded, &ded), S_OK);
    EXPECT_EQ(ded.iDriverVersion, 0x10000u);
    ASSERT_NE(ded.pdrvfn, nullptr);
    EXPECT_EQ(Names(ded.pdrvfn, ded.c), c.names);
    // Names reads the index of an entry and not its pointer, so a null function would pass the
    // comparison above and has to be looked for separately.
    for (ULONG i = 0; i < ded.c; ++i) EXPECT_NE(ded.pdrvfn[i].pfn, nullptr) << i;
  }
  EXPECT_EQ(plugin->EnableDriver(0x10000, sizeof(DRVENABLEDATA), nullptr), E_POINTER);
}

// Covers the size negotiation: too little room or no buffer gives E_NOTIMPL with the needed size,
// and a null pcbNeeded is accepted both on failure and on success.
TEST_F(PluginObjectTest, DriverDmsAsksForFourBytes) {
  IPrintOemUni3* plugin = Plugin();
  ASSERT_NE(plugin, nullptr);
  DWORD flags = 0xAAAA;
  DWORD needed = 0;
  EXPECT_EQ(plugin->DriverDMS(nullptr, &flags, 2, &needed), E_NOTIMPL);
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(flags, 0xAAAAu);
  needed = 0;
  EXPECT_EQ(plugin->DriverDMS(nullptr, nullptr, 4, &needed), E_NOTIMPL);
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(plugin->DriverDMS(nullptr, &flags, 3, nullptr), E_NOTIMPL);
  // With no device object there is no model to ask for a transparency setting, so the plain flags
  // come back unchanged.
  EXPECT_EQ(plugin->DriverDMS(nullptr, &flags, 4, nullptr), S_OK);
  EXPECT_EQ(flags, render::kRenderHookFlags);
}

// The sample description with the feature that chooses how transparency is
// drawn.
constexpr char kTransparencyFeature[] = R"(*Feature: TransparentProcessMethod
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *InputType: PickOne
    *DMOrder: 40
    *DefaultOption: Type0
    *Option: Type0
    {
        *Value: 0
    }
    *Option: Type1
    {
        *Value: 1
    }
    *Option: Type2
    {
        *Value: 2
    }
    *Option: Type3
    {
        *Value: 3
    }
}
)";

// Changes the option on the model of a live PDEV and asks for the flags again, which shows that
// DriverDMS reads the setting at each query.
TEST_F(PluginObjectTest, DriverDmsHooksTransparencyByThePdevsSetting) {
  InstallSample({kTransparencyFeature});
  kphost::UnidrvCoreDriver& driver = Driver(KP_RENDERHOOK_PATH);
  EnableUpToPdev(driver);
  // An ASSERT inside the helper returns from the helper alone, so the test has to check for its
  // failure and stop here itself.
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(driver.hookFlags(), 0x24EBu) << "asked before the PDEV";
  render::COemPdev* owner = OemPdevOfDriver(driver);
  ASSERT_NE(owner, nullptr);
  ASSERT_NE(owner->Model, nullptr);
  // From the base 0x24EB, Type1 adds 0x10000 (alpha blend) to give 0x124EB, Type3 adds 0x8000
  // (transparent blt) to give 0xA4EB, and Type2 adds both to give 0x1A4EB. The special host's
  // 0x3A5EF already contains both bits, so its two rows expect the option to make no difference.
  const struct {
    const char* host;
    const char* option;
    DWORD flags;
  } kCases[] = {
      {"app.exe", "Type0", 0x24EB},   {"app.exe", "Type1", 0x124EB},
      {"app.exe", "Type2", 0x1A4EB},  {"app.exe", "Type3", 0xA4EB},
      {"kpimager.exe", "Type0", 0x3A5EF}, {"kpimager.exe", "Type2", 0x3A5EF},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.host) + " " + c.option);
    sys_->setCommandLine(u"C:\\Tools\\" + std::u16string(c.host, c.host + std::strlen(c.host)));
    ASSERT_EQ(owner->Model->SetCurrentOption("TransparentProcessMethod", c.option), S_OK);
    ASSERT_EQ(driver.QueryHooks(), S_OK);
    EXPECT_EQ(driver.hookFlags(), c.flags) << kphost::HookFlagsText(driver.hookFlags());
  }
}

// Exercises the size cache over its whole life: empty after EnablePDEV, filled by the first
// question, kept although the paper changes, and emptied by the next EnablePDEV.
TEST_F(PluginObjectTest, PdevAdjustmentIsComputedOnceUntilTheNextEnablePdev) {
  InstallSample();
  IPrintOemUni3* plugin = Plugin();
  ASSERT_NE(plugin, nullptr);
  TestPdev& first = EnableTestPdev();
  ASSERT_NE(first.pdev(), nullptr);
  auto* object = static_cast<render::COemUni3*>(plugin);
  // Enabling a PDEV does not measure anything; the sizes are worked out when the first adjustment
  // is asked for.
  EXPECT_FALSE(object->sizeCache().valid);

  // The core driver asks on a device object of its own; A4 at the sample's
  // 600 dpi: 4961 x 7016 pixels of paper.
  DEVOBJ devobj = first.devobj;
  // Without the plug-in's own PDEV pointer, the sizes must be obtainable from the remaining
  // members of the device object.
  devobj.pdevOEM = nullptr;
  // Zeros differ from any real page size, so the first answer has to count as a change and set
  // done.
  LONG area[4] = {0, 0, 0, 0};
  BOOL done = FALSE;
  ASSERT_EQ(plugin->GetPDEVAdjustment(&devobj, 8, area, sizeof area, &done), S_OK);
  EXPECT_TRUE(done);
  // The printable area must agree with the resolution fields in the GDIINFO that EnablePDEV
  // filled, or the core driver would work with two different page sizes.
  EXPECT_EQ(area[2], static_cast<LONG>(first.gdiInfo.ulHorzRes));
  EXPECT_EQ(area[3], static_cast<LONG>(first.gdiInfo.ulVertRes));
  EXPECT_TRUE(object->sizeCache().valid);
  LONG paper[2] = {0, 0};
  done = FALSE;
  ASSERT_EQ(plugin->GetPDEVAdjustment(&devobj, 16, paper, sizeof paper, &done), S_OK);
  EXPECT_TRUE(done);
  // A4 is 210 x 297 mm: 210 / 25.4 * 600 is 4960.6 and 297 / 25.4 * 600 is 7015.7, which round to
  // 4961 and 7016.
  EXPECT_EQ(paper[0], 4961);
  EXPECT_EQ(paper[1], 7016);
  // Unchanged values are not reported as an adjustment.
  done = FALSE;
  // paper still holds the previous answer, so the comparison finds nothing to change. done reports
  // a difference from the caller's values, not that the question was answered.
  ASSERT_EQ(plugin->GetPDEVAdjustment(&devobj, 16, paper, sizeof paper, &done), S_OK);
  EXPECT_FALSE(done);

  // The paper changes to A3; the second question is answered from the first
  // computation.
  first.publicDevmode()->dmPaperSize = 8;
  done = FALSE;
  ASSERT_EQ(plugin->GetPDEVAdjustment(&devobj, 8, area, sizeof area, &done), S_OK);
  // Were the sizes measured again, A3 would replace the values in area and done would be set.
  EXPECT_FALSE(done);
  EXPECT_EQ(area[2], static_cast<LONG>(first.gdiInfo.ulHorzRes));
  ASSERT_EQ(plugin->GetPDEVAdjustment(&devobj, 16, paper, sizeof paper, &done), S_OK);
  EXPECT_FALSE(done);
  EXPECT_EQ(paper[0], 4961);

  // A new PDEV clears the cache: the next question measures A3.
  EnableTestPdev(first.devmode);
  EXPECT_FALSE(object->sizeCache().valid);
  done = FALSE;
  ASSERT_EQ(plugin->GetPDEVAdjustment(&devobj, 16, paper, sizeof paper, &done), S_OK);
  EXPECT_TRUE(done);
  // A3 is 297 x 420 mm: the width becomes the 7016 that was A4's height, and 420 / 25.4 * 600 is
  // 9921.3, giving 9921.
  EXPECT_EQ(paper[0], 7016);
  EXPECT_EQ(paper[1], 9921);
}

// Each row spoils one argument of an otherwise valid call. Besides S_FALSE, a refusal has to leave
// the buffer, the done flag and the cache as they were.
TEST_F(PluginObjectTest, PdevAdjustmentRefusesWhatItCannotAnswer) {
  InstallSample();
  IPrintOemUni3* plugin = Plugin();
  ASSERT_NE(plugin, nullptr);
  TestPdev& pdev = EnableTestPdev();
  LONG values[4] = {1, 2, 3, 4};
  BOOL done = FALSE;
  // Type 8 needs four LONGs, 16 bytes, so 12 is one value short; type 16 needs two LONGs, 8 bytes,
  // so 4 is one short.
  const struct {
    const char* what;
    PDEVOBJ devobj;
    DWORD type;
    PVOID buffer;
    DWORD size;
    BOOL* done;
  } kCases[] = {
      {"no device object", nullptr, 8, values, sizeof values, &done},
      {"no buffer", &pdev.devobj, 8, nullptr, sizeof values, &done},
      {"no done flag", &pdev.devobj, 8, values, sizeof values, nullptr},
      {"type 4", &pdev.devobj, 4, values, sizeof values, &done},
      {"type 24", &pdev.devobj, 24, values, sizeof values, &done},
      {"three values for the area", &pdev.devobj, 8, values, 12, &done},
      {"one value for the paper", &pdev.devobj, 16, values, 4, &done},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(plugin->GetPDEVAdjustment(c.devobj, c.type, c.buffer, c.size, c.done), S_FALSE) << c.what;
  }
  // 1 + 2 + 3 + 4 is 10, so a changed sum means that a refused call wrote into the buffer.
  EXPECT_EQ(values[0] + values[1] + values[2] + values[3], 10);
  EXPECT_FALSE(done);
  EXPECT_FALSE(static_cast<render::COemUni3*>(plugin)->sizeCache().valid);
}

TEST_F(PluginObjectTest, PdevAdjustmentWithoutDeviceDataChangesNothing) {
  InstallSample({.deviceData = false});
  IPrintOemUni3* plugin = Plugin();
  ASSERT_NE(plugin, nullptr);
  TestPdev& pdev = EnableTestPdev();
  LONG values[4] = {1, 2, 3, 4};
  BOOL done = FALSE;
  // A valid question whose sizes cannot be computed still returns S_OK, unlike the refused
  // arguments above; a clear done flag tells the caller that its values stand.
  EXPECT_EQ(plugin->GetPDEVAdjustment(&pdev.devobj, 8, values, sizeof values, &done), S_OK);
  EXPECT_FALSE(done);
  EXPECT_EQ(values[2], 3);
  // A failed computation must not mark the cache valid, or its empty sizes would be handed out as
  // real ones until the next EnablePDEV.
  EXPECT_FALSE(static_cast<render::COemUni3*>(plugin)->sizeCache().valid);
}

// --- The private DEVMODE section ---------------------------------------------

TEST_F(PluginObjectTest, SectionIsSizedDefaultedConvertedAndMergedThroughTheCoreDriver) {
  // The calls below keep the protocol's order: load the module, create the object, publish the
  // helpers, then build the DEVMODE, which needs the core helper already in place.
  InstallSample();
  kphost::UnidrvCoreDriver& driver = Driver(KP_RENDERHOOK_PATH);
  ASSERT_TRUE(driver.Load(render::testing::kPluginFileName));
  ASSERT_EQ(driver.CreatePlugin(), S_OK);
  ASSERT_EQ(driver.Publish(), S_OK);
  ASSERT_EQ(driver.BuildDevmode(), S_OK);
  // A handler of the test's own works out the expected section size, independently of the size
  // that the driver got from the plug-in.
  Kppf::CDevmodeHandler handler(printer_, Kppf::kPluginKindRender);
  EXPECT_EQ(driver.sectionSize(), handler.GetPrivateDevmodeSize());
  std::vector<BYTE> devmode = driver.devmode();
  // Points into devmode's storage, so devmode must not be resized while section is in use.
  const BYTE* section = driver.SectionOf(devmode);
  ASSERT_NE(section, nullptr);
  EXPECT_TRUE(Kppf::IsCurrentPluginSection(reinterpret_cast<const Kppf::PluginDevmodeHeader*>(section),
                                           driver.sectionSize()));

  // A section of this plug-in converts and merges to itself.
  std::vector<BYTE> converted, merged;
  EXPECT_EQ(driver.ConvertDevmode(devmode, converted), S_OK);
  EXPECT_EQ(driver.MergeDevmode(devmode, merged), S_OK);
  // Kept as an offset because converted and merged are separate buffers, where the section is
  // expected at the same distance from the start.
  const size_t at = section - devmode.data();
  const size_t end = at + driver.sectionSize();
  // The merge rewrites the header's copies; the feature values stay.
  const size_t values = at + Kppf::kPluginDevmodeHeaderSize;
  EXPECT_EQ(std::vector<BYTE>(converted.begin() + values, converted.begin() + end),
            std::vector<BYTE>(devmode.begin() + values, devmode.begin() + end));
  EXPECT_EQ(std::vector<BYTE>(merged.begin() + values, merged.begin() + end),
            std::vector<BYTE>(devmode.begin() + values, devmode.begin() + end));
  EXPECT_TRUE(Kppf::IsCurrentPluginSection(reinterpret_cast<const Kppf::PluginDevmodeHeader*>(merged.data() + at),
                                           driver.sectionSize()));

  // An application's DEVMODE without the section: the output is a section
  // of this plug-in all the same.
  std::vector<BYTE> foreign = Helper().MakeDevmode(driver.sectionSize());
  EXPECT_EQ(driver.MergeDevmode(foreign, merged), S_OK);
  EXPECT_TRUE(Kppf::IsCurrentPluginSection(reinterpret_cast<const Kppf::PluginDevmodeHeader*>(merged.data() + at),
                                           driver.sectionSize()));
}

TEST_F(PluginObjectTest, DevModeWithoutParametersOrWithAnotherModeDoesNothing) {
  InstallSample();
  IPrintOemUni3* plugin = Plugin();
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->DevMode(OEMDM_SIZE, nullptr), E_FAIL);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer_;
  // An unknown mode yields 0, which equals S_OK. The return value therefore does not tell the
  // caller that nothing was done.
  EXPECT_EQ(plugin->DevMode(5, &param), 0);
  EXPECT_EQ(plugin->DevMode(0, &param), 0);
  // A merge into nothing reports the handler's failure.
  EXPECT_NE(plugin->DevMode(OEMDM_MERGE, &param), S_OK);
}

// A device-model manager that writes down how it is set up, in order.
std::vector<std::string>* g_setup = nullptr;

// Each override writes one line and then calls the real method, so the model works as usual while
// its setup is recorded. Pointers are noted as present or null, because their addresses differ
// from run to run.
class SetupRecordingModel : public Kppf::CDeviceModelMgrDdm {
 public:
  void SetPrinter(HANDLE printer) override {
    Note(std::string("SetPrinter ") + (printer ? "printer" : "null"));
    Kppf::CDeviceModelMgrDdm::SetPrinter(printer);
  }
  void SetPrivateDevmode(Kppf::PluginDevmodeHeader* section) override {
    Note(std::string("SetPrivateDevmode ") + (section ? "section" : "null"));
    Kppf::CDeviceModelMgrDdm::SetPrivateDevmode(section);
  }
  void SetPublicDevmode(DEVMODEW* devmode) override {
    Note(std::string("SetPublicDevmode ") + (devmode ? "devmode" : "null"));
    Kppf::CDeviceModelMgrDdm::SetPublicDevmode(devmode);
  }
  void SetCoreHelperUni(IPrintCoreHelperUni* helper) override {
    Note(std::string("SetCoreHelperUni ") + (helper ? "helper" : "null"));
    Kppf::CDeviceModelMgrDdm::SetCoreHelperUni(helper);
  }
  void SetDeviceDescription(Kppf::CDeviceDescription_PlugIn* description) override {
    Note(std::string("SetDeviceDescription ") + (description ? "description" : "null"));
    Kppf::CDeviceModelMgrDdm::SetDeviceDescription(description);
  }
  HRESULT Initialize(bool mode) override {
    Note(std::string("Initialize ") + (mode ? "1" : "0"));
    return Kppf::CDeviceModelMgrDdm::Initialize(mode);
  }
  // The line holds the printer, the type and the mark: LoadSettings(printer, 4, false) becomes
  // "LoadSettings printer 4 0".
  void LoadSettings(HANDLE printer, int32_t type, bool mark) override {
    Note("LoadSettings " + std::string(printer ? "printer " : "null ") + std::to_string(type) + (mark ? " 1" : " 0"));
    Kppf::CDeviceModelMgrDdm::LoadSettings(printer, type, mark);
  }

 private:
  // Writes nothing while no list is installed, so a recording model still alive after the fixture
  // cleared g_setup cannot touch a destroyed vector.
  static void Note(std::string line) {
    if (g_setup) g_setup->push_back(std::move(line));
  }
};

// Swaps the function that makes device models for one that makes SetupRecordingModel, for the
// length of one test.
class ModelSetupTest : public RenderPluginTest {
 protected:
  ModelSetupTest() {
    g_setup = &setup_;
    // The maker captures nothing and so reaches the list through g_setup, which is why that is set
    // first. The former maker is kept for the destructor.
    previous_ = render::SetDeviceModelMaker([]() -> Kppf::CDeviceModelMgrDdm* { return new SetupRecordingModel(); });
  }
  // Runs before setup_ and the base fixture are destroyed. Anything the base still tears down
  // finds the former maker and no list to write to.
  ~ModelSetupTest() override {
    render::SetDeviceModelMaker(previous_);
    g_setup = nullptr;
  }
  std::vector<std::string> setup_;
  render::DeviceModelMaker previous_ = nullptr;
};

TEST_F(ModelSetupTest, DefaultSectionIsBuiltFromATemporaryModelUntilOneIsStored) {
  // A plug-in feature in the section: a stored default needs a byte of
  // feature data.
  InstallSample({kTransparencyFeature});
  IPrintOemUni3* plugin = Plugin();
  ASSERT_NE(plugin, nullptr);
  const std::vector<BYTE> devmode = DefaultDevmode();
  // The exact order is part of the expectation. The two DEVMODE pointers are null because the
  // section is still being built, and LoadSettings comes last, after Initialize, with type 0.
  const std::vector<std::string> built = {
      "SetPrinter printer",     "SetPrivateDevmode null", "SetPublicDevmode null", "SetCoreHelperUni helper",
      "SetDeviceDescription description", "Initialize 0", "LoadSettings printer 0 0",
  };
  EXPECT_EQ(setup_, built);
  // The plug-in's section lies behind the public DEVMODEW and the core driver's private part, so
  // both lengths are skipped.
  const BYTE* section = devmode.data() + sizeof(DEVMODEW) + Helper().PrivateLength();
  Kppf::CDevmodeHandler handler(printer_, Kppf::kPluginKindRender);
  EXPECT_TRUE(Kppf::IsCurrentPluginSection(reinterpret_cast<const Kppf::PluginDevmodeHeader*>(section),
                                           handler.GetPrivateDevmodeSize()));

  // The default was stored with the printer: a new plug-in object takes it
  // without a model.
  plugin_->Release();
  plugin_ = nullptr;
  // Without this the list would still hold the first run's seven lines, and the emptiness check
  // below would fail.
  setup_.clear();
  const std::vector<BYTE> again = DefaultDevmode();
  EXPECT_EQ(setup_, std::vector<std::string>{});
  EXPECT_EQ(again, devmode);
}

// Sets up a PDEV's model, where both DEVMODE parts already exist, in contrast to the temporary
// model used for a default section.
TEST_F(ModelSetupTest, PdevModelIsSetUpFromTheDeviceObjectAndLoadsThePrintersSettings) {
  InstallSample();
  IPrintOemUni3* plugin = Plugin();
  ASSERT_NE(plugin, nullptr);
  std::vector<BYTE> devmode = DefaultDevmode();
  // DefaultDevmode may have built a temporary model of its own; its lines must go before the
  // PDEV's are compared.
  setup_.clear();
  TestPdev& pdev = EnableTestPdev(devmode);
  ASSERT_NE(pdev.owner(), nullptr);
  // Compared with the temporary model, the DEVMODE parts are now present and come first, the
  // printer is set just before Initialize, and the settings are loaded with type 4 instead of 0.
  const std::vector<std::string> enabled = {
      "SetPublicDevmode devmode", "SetPrivateDevmode section", "SetDeviceDescription description",
      "SetCoreHelperUni helper",  "SetPrinter printer",        "Initialize 0",
      "LoadSettings printer 4 0",
  };
  EXPECT_EQ(setup_, enabled);
}

}  // namespace
