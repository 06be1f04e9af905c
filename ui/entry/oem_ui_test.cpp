#include "ui/entry/oem_ui.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/winddiui.h"
#include "framework/platform/printer_data.h"
#include "framework/settings/devmode_handler.h"
#include "framework/settings/plugin_devmode_section.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/doc_event_dispatch.h"
#include "ui/entry/font_substitute.h"
#include "ui/entry/prop_sheet.h"
#include "ui/testing/oem_ui_fixture.h"

namespace sheetui {
namespace {

using testing::OemUiTest;
using testing::kSamplePrinterName;

// A copy of the section header at `offset` (the section may start at any
// byte).
Kppf::PluginDevmodeHeader HeaderAt(const std::vector<BYTE>& devmode, size_t offset) {
  Kppf::PluginDevmodeHeader header{};
  std::memcpy(&header, devmode.data() + offset, sizeof header);
  return header;
}

// The bytes of the sample's own features in the section: the custom size
// (two WORDs) first, and last (their *DMOrder: sorts after the others) the
// job type and the driver's own job mark (a BYTE each), the application
// zoom, its value, the page layout and the poster mode (BYTEs but the value,
// a WORD), then the watermark's settings: name, text, bitmap path, font and six numbers in
// UTF-16 (64, 65, 261, 200 and 16 units each) and seven choices as BYTEs.
// Then the header and footer: six items on or off (BYTEs) with their
// places (WORDs), the font's face and size in UTF-16 (32 and 16 units) and
// three choices as BYTEs. The secure-print user ID and passcode are kept
// per user, outside the section.
constexpr DWORD kSampleSectionData = 4;
constexpr DWORD kSampleJobSectionData = 2;
constexpr DWORD kSamplePosterSectionData = 1 + 2 + 1 + 1;
constexpr DWORD kSampleWatermarkSectionData = 2 * (64 + 65 + 261 + 200 + 6 * 16) + 7;
constexpr DWORD kSampleHeaderFooterSectionData = 6 * (1 + 2) + 2 * (32 + 16) + 3;
// The section with the test's own one-byte feature between them.
constexpr DWORD kSectionSizeWithTestFeature =
    Kppf::kPluginDevmodeHeaderSize + kSampleSectionData + 1 + kSampleJobSectionData + kSamplePosterSectionData +
    kSampleWatermarkSectionData + kSampleHeaderFooterSectionData;

// A feature kept in the plug-in's section: one byte, default 1.
constexpr char kSectionFeature[] = R"(*Feature: TonerSave
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *InputType: PickOne
    *DMOrder: 40
    *DefaultOption: Level1
    *Option: Level0
    {
        *Value: 0
    }
    *Option: Level1
    {
        *Value: 1
    }
    *Option: Level2
    {
        *Value: 2
    }
}
)";

TEST_F(OemUiTest, GetInfoAnswersOneDwordPerMode) {
  const struct {
    const char* what;
    DWORD mode;
    DWORD size;
    bool buffer;
    HRESULT hr;
    DWORD needed;
    DWORD error;
    DWORD value;
  } kCases[] = {
      {"signature", OEMGI_GETSIGNATURE, 4, true, S_OK, 4, 0, 0x4B505046},
      {"signature, more room", OEMGI_GETSIGNATURE, 16, true, S_OK, 4, 0, 0x4B505046},
      {"version", OEMGI_GETVERSION, 4, true, S_OK, 4, 0, 0x64050000},
      {"helpers", OEMGI_GETREQUESTEDHELPERINTERFACES, 4, true, S_OK, 4, 0, 1},
      {"signature in 3 bytes", OEMGI_GETSIGNATURE, 3, true, E_FAIL, 4, ERROR_INSUFFICIENT_BUFFER, 0},
      {"no buffer", OEMGI_GETVERSION, 4, false, E_FAIL, 4, ERROR_INSUFFICIENT_BUFFER, 0},
      {"publisher", OEMGI_GETPUBLISHERINFO, 4, true, E_FAIL, 0, ERROR_NOT_SUPPORTED, 0},
      {"interface version", OEMGI_GETINTERFACEVERSION, 4, true, E_FAIL, 99, ERROR_INVALID_PARAMETER, 0},
      {"unknown mode", 77, 4, true, E_FAIL, 99, ERROR_INVALID_PARAMETER, 0},
  };
  for (const auto& c : kCases) {
    DWORD value = 0;
    DWORD needed = 99;
    SetLastError(0);
    EXPECT_EQ(Plugin()->GetInfo(c.mode, c.buffer ? &value : nullptr, c.size, &needed), c.hr) << c.what;
    EXPECT_EQ(needed, c.needed) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    EXPECT_EQ(value, c.value) << c.what;
  }
  DWORD value = 0;
  SetLastError(0);
  EXPECT_EQ(Plugin()->GetInfo(OEMGI_GETSIGNATURE, &value, 4, nullptr), E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The version is the one the private section carries.
  EXPECT_EQ(Kppf::GetPluginVersion(), 0x64050000u);
}

// The order of the questions, the answers and the process-wide kind, for
// both core drivers and for an object that offers nothing.
TEST_F(OemUiTest, PublishTakesTheHelperThenTheCoreUiThenRefuses) {
  const struct {
    const char* what;
    bool postScript;
    bool offerHelper;
    std::vector<std::vector<std::string>> asked;  // per call
    std::vector<HRESULT> answers;
    LONG kind;
  } kCases[] = {
      {"Unidrv",
       false,
       true,
       {{"IPrintCoreHelperPS", "IPrintCoreHelperUni"}, {"IPrintCoreUI2"}, {}},
       {S_OK, S_OK, E_FAIL},
       kCoreKindUnidrv},
      {"PostScript", true, true, {{"IPrintCoreHelperPS"}, {"IPrintCoreUI2"}, {}}, {S_OK, S_OK, E_FAIL},
       kCoreKindPostScript},
      // The core UI is taken from the first call; every later one asks for
      // a helper again and is refused.
      {"no helper offered",
       false,
       false,
       {{"IPrintCoreHelperPS", "IPrintCoreHelperUni", "IPrintCoreUI2"},
        {"IPrintCoreHelperPS", "IPrintCoreHelperUni"},
        {"IPrintCoreHelperPS", "IPrintCoreHelperUni"}},
       {S_OK, E_FAIL, E_FAIL},
       kCoreKindUnknown},
  };
  for (const auto& c : kCases) {
    ResetCoreDriverKindForTesting();
    kphost::RecordingCoreUI coreUI;
    kphost::CoreDriverObject core(c.postScript ? static_cast<IPrintCoreHelper*>(&PS())
                                               : static_cast<IPrintCoreHelper*>(&Uni()),
                                  &coreUI);
    core.offerHelper = c.offerHelper;
    void* object = nullptr;
    void* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, &factory), S_OK);
    ASSERT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IPrintOemUI2, &object), S_OK);
    static_cast<IClassFactory*>(factory)->Release();
    auto* plugin = static_cast<IOemUI*>(static_cast<IPrintOemUI2*>(object));
    for (size_t call = 0; call < c.answers.size(); ++call) {
      core.ClearAsked();
      EXPECT_EQ(plugin->PublishDriverInterface(&core), c.answers[call]) << c.what << " call " << call;
      std::vector<std::string> asked;
      for (const IID& iid : core.asked()) asked.push_back(kphost::CoreInterfaceName(iid));
      EXPECT_EQ(asked, c.asked[call]) << c.what << " call " << call;
    }
    EXPECT_EQ(CoreDriverKind(), c.kind) << c.what;
    EXPECT_EQ(plugin->postScript(), c.postScript && c.offerHelper) << c.what;
    // The core UI went to the object that asked; it is given back with the
    // object.
    EXPECT_EQ(coreUI.references(), 2u) << c.what;
    plugin->Release();
    EXPECT_EQ(coreUI.references(), 1u) << c.what;
    EXPECT_EQ(Uni().References(), 1u) << c.what;
    EXPECT_EQ(PS().References(), 1u) << c.what;
  }
  EXPECT_EQ(Plugin()->PublishDriverInterface(nullptr), E_FAIL);
}

// The last Release gives back the core driver's objects and frees the
// members in their order.
TEST_F(OemUiTest, LastReleaseFreesTheMembersInOrder) {
  InstallSample();
  IOemUI* plugin = Published(false);
  DefaultDevmode(false);
  std::vector<std::string> freed;
  plugin->SetReleaseObserver([&](std::string_view member) { freed.emplace_back(member); });
  EXPECT_EQ(Uni().References(), 2u);
  EXPECT_EQ(coreUI_.references(), 2u);
  EXPECT_EQ(plugin->AddRef(), 2u);
  EXPECT_EQ(plugin->Release(), 1u);
  EXPECT_TRUE(freed.empty());
  EXPECT_EQ(LiveObjectCount(), 1);
  plugin_ = nullptr;
  EXPECT_EQ(plugin->Release(), 0u);
  EXPECT_EQ(freed, (std::vector<std::string>{"core helper", "core UI", "sheet handler", "DEVMODE handler",
                                             "layout handler", "constraint handler", "resource handler",
                                             "capabilities handler"}));
  EXPECT_EQ(Uni().References(), 1u);
  EXPECT_EQ(coreUI_.references(), 1u);
  EXPECT_EQ(LiveObjectCount(), 0);
}

TEST_F(OemUiTest, DevModeBuildsTheDefaultSectionOnceAndThenUsesTheStoredOne) {
  InstallSample(kSectionFeature);
  for (bool postScript : {false, true}) {
    SCOPED_TRACE(postScript ? "PostScript" : "Unidrv");
    ResetCoreDriverKindForTesting();
    if (plugin_) plugin_->Release();
    plugin_ = nullptr;
    core_.reset();
    IOemUI* plugin = Published(postScript);

    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer_;
    ASSERT_EQ(plugin->DevMode(OEMDM_SIZE, &param), S_OK);
    const DWORD size = param.cbBufSize;
    // The sample's custom size (two WORDs, no *DMOrder:) first, then the
    // test's feature, then the sample's job settings.
    EXPECT_EQ(size, kSectionSizeWithTestFeature);
    const std::vector<BYTE> devmode = DefaultDevmode(postScript);
    const Kppf::PluginDevmodeHeader section = HeaderAt(devmode, SectionOffset(postScript));
    EXPECT_EQ(section.signature, Kppf::kPluginDevmodeSignature);
    EXPECT_EQ(section.version, Kppf::GetPluginVersion());
    EXPECT_EQ(section.size, size);
    EXPECT_EQ(devmode[SectionOffset(postScript) + Kppf::kPluginDevmodeHeaderSize + kSampleSectionData],
              1);  // the default
  }
  // The Unidrv object built the default and stored it; the PostScript one
  // found it stored and loaded no model for it.
  EXPECT_EQ(plugin_->modelLoads(), 0);

  // A DEFAULT into a buffer too small is refused and writes nothing.
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer_;
  ASSERT_EQ(plugin_->DevMode(OEMDM_SIZE, &param), S_OK);
  std::vector<BYTE> small = NewDevmode(true, param.cbBufSize);
  const std::vector<BYTE> untouched = small;
  param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(small.data());
  param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(small.data());
  param.pOEMDMOut = small.data() + SectionOffset(true);
  param.cbBufSize -= 1;
  EXPECT_NE(plugin_->DevMode(OEMDM_DEFAULT, &param), S_OK);
  EXPECT_EQ(small, untouched);
  EXPECT_EQ(plugin_->DevMode(OEMDM_SIZE, nullptr), E_FAIL);
  EXPECT_EQ(plugin_->DevMode(99, &param), 0);
}

// Default, convert into another DEVMODE, merge into a third: the section
// keeps its header and its settings all the way.
TEST_F(OemUiTest, DevModeRoundTripKeepsTheSection) {
  InstallSample(kSectionFeature);
  IOemUI* plugin = Published(false);
  std::vector<BYTE> first = DefaultDevmode(false);
  const size_t offset = SectionOffset(false);
  const DWORD size = HeaderAt(first, offset).size;
  ASSERT_EQ(size, kSectionSizeWithTestFeature);
  first[offset + Kppf::kPluginDevmodeHeaderSize + kSampleSectionData] = 2;  // not the default

  // The core driver converts into a DEVMODE that holds its default.
  std::vector<BYTE> converted = DefaultDevmode(false);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer_;
  param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(first.data()));
  param.pOEMDMIn = const_cast<BYTE*>(first.data()) + offset;
  param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(converted.data());
  param.pOEMDMOut = converted.data() + offset;
  param.cbBufSize = size;
  ASSERT_EQ(plugin->DevMode(OEMDM_CONVERT, &param), S_OK);

  std::vector<BYTE> merged = DefaultDevmode(false);
  param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(converted.data());
  param.pOEMDMIn = converted.data() + offset;
  param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(merged.data());
  param.pOEMDMOut = merged.data() + offset;
  ASSERT_EQ(plugin->DevMode(OEMDM_MERGE, &param), S_OK);

  for (const std::vector<BYTE>* devmode : {&converted, &merged}) {
    const Kppf::PluginDevmodeHeader section = HeaderAt(*devmode, offset);
    EXPECT_EQ(section.signature, Kppf::kPluginDevmodeSignature);
    EXPECT_EQ(section.version, Kppf::GetPluginVersion());
    EXPECT_EQ(section.size, size);
    EXPECT_EQ(std::memcmp(devmode->data() + offset + Kppf::kPluginDevmodeHeaderSize,
                          first.data() + offset + Kppf::kPluginDevmodeHeaderSize,
                          size - Kppf::kPluginDevmodeHeaderSize),
              0);
  }
}

TEST_F(OemUiTest, CommonUIPropAddsNoItem) {
  const struct {
    const char* what;
    DWORD mode;
    bool items;
    HRESULT hr;
    DWORD count;
    DWORD error;
  } kCases[] = {
      {"document, count asked", OEMCUIP_DOCPROP, false, S_OK, 0, 0},
      {"printer, count asked", OEMCUIP_PRNPROP, false, S_OK, 0, 0},
      {"document, items given", OEMCUIP_DOCPROP, true, S_OK, 5, 0},
      {"another mode", 3, false, E_FAIL, 5, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : kCases) {
    OPTITEM item{};
    OEMCUIPPARAM param{};
    param.cbSize = sizeof param;
    param.pOEMOptItems = c.items ? &item : nullptr;
    param.cOEMOptItems = 5;
    SetLastError(0);
    EXPECT_EQ(Plugin()->CommonUIProp(c.mode, &param), c.hr) << c.what;
    EXPECT_EQ(param.cOEMOptItems, c.count) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_EQ(Plugin()->CommonUIProp(OEMCUIP_DOCPROP, nullptr), E_FAIL);
}

TEST_F(OemUiTest, TheFirstSheetCallChoosesTheHandlerForBoth) {
  InstallSample();
  IOemUI* plugin = Published(false);
  std::vector<BYTE> devmode = DefaultDevmode(false);
  OEMUIPSPARAM params{};
  params.cbSize = sizeof params;
  params.hPrinter = printer_;
  params.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode.data());
  params.pOEMDM = devmode.data() + SectionOffset(false);
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.Version = PROPSHEETUI_INFO_VERSION;
  info.Reason = PROPSHEETUI_REASON_INIT;
  info.lParamInit = reinterpret_cast<LPARAM>(&params);

  const int loads = plugin->modelLoads();
  EXPECT_EQ(plugin->DocumentPropertySheets(&info, 0), S_OK);
  ASSERT_NE(plugin->sheetHandler(), nullptr);
  CPropSheet* handler = plugin->sheetHandler();
  EXPECT_EQ(handler->GetUIMode(), kUiModeDocument);
  EXPECT_EQ(handler->GetParams(), &params);
  EXPECT_EQ(handler->GetDataMgr(), &plugin->dataManager());
  EXPECT_NE(plugin->layoutHandler(), nullptr);
  // INIT made the document sheet's tabs (without a common sheet to add them
  // to); the device call's DESTROY deletes them.
  // The sample's printing-preferences tabs: Basic, Layout, Graphics,
  // Watermark, Special Pages, Color and Advanced.
  constexpr size_t kSampleDocumentTabs = 11;
  EXPECT_EQ(handler->GetPageCount(), kSampleDocumentTabs);
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  EXPECT_EQ(plugin->DevicePropertySheets(&info, 0), S_OK);
  EXPECT_EQ(plugin->sheetHandler(), handler);
  EXPECT_EQ(handler->GetPageCount(), 0u);
  EXPECT_EQ(plugin->modelLoads(), loads + 1);
  // The model was loaded from the sheet's DEVMODE.
  std::string option;
  EXPECT_EQ(plugin->dataManager().GetCurrentOption("Orientation", option), S_OK);

  SetLastError(0);
  EXPECT_EQ(plugin->DocumentPropertySheets(nullptr, 0), E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Without a description (the printer's driver lists none) the model cannot
// load: the sheets succeed with no handler, and every later call tries
// again.
TEST_F(OemUiTest, SheetsWithoutAModelSucceedWithoutPages) {
  compat::SpoolerDriver driver;
  driver.name = u"Empty Driver";
  ASSERT_TRUE(sys_->spooler().AddDriver(driver));
  compat::SpoolerPrinter printer;
  printer.name = u"Empty";
  printer.driverName = u"Empty Driver";
  ASSERT_TRUE(sys_->spooler().AddPrinter(printer));
  std::u16string name = u"Empty";
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));

  IOemUI* plugin = Published(false);
  OEMUIPSPARAM params{};
  params.cbSize = sizeof params;
  params.hPrinter = printer_;
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.lParamInit = reinterpret_cast<LPARAM>(&params);
  EXPECT_EQ(plugin->DevicePropertySheets(&info, 0), S_OK);
  EXPECT_EQ(plugin->DocumentPropertySheets(&info, 0), S_OK);
  EXPECT_EQ(plugin->sheetHandler(), nullptr);
}

TEST_F(OemUiTest, DeviceCapabilitiesAnswersOnlyForASectionOfThisRelease) {
  InstallSample();
  const struct {
    const char* what;
    bool postScript;
    WORD capability;
    DWORD versionDelta;  // added to the section's version
    bool sectionInside;
    HRESULT hr;
    DWORD result;
    int modelLoads;  // by the query
  } kCases[] = {
      // Unidrv's collate needs no model; PostScript's rule reads it (the
      // sample spools no metafile and has no electronic sort).
      {"collate, Unidrv", false, DC_COLLATE, 0, true, S_OK, 1, 0},
      {"collate, PostScript", true, DC_COLLATE, 0, true, S_OK, 0, 1},
      {"bins under PostScript", true, DC_BINS, 0, true, E_NOTIMPL, 77, 0},
      {"another version", false, DC_PAPERS, 1, true, E_NOTIMPL, 77, 0},
      {"collate, another version", false, DC_COLLATE, 0x10000, true, E_NOTIMPL, 77, 0},
      {"section outside its DEVMODE", false, DC_COLLATE, 0, false, E_NOTIMPL, 77, 0},
      {"not a capability it answers", false, 99, 0, true, E_NOTIMPL, 77, 0},
  };
  for (const auto& c : kCases) {
    ResetCoreDriverKindForTesting();
    if (plugin_) plugin_->Release();
    plugin_ = nullptr;
    core_.reset();
    IOemUI* plugin = Published(c.postScript);
    std::vector<BYTE> devmode = DefaultDevmode(c.postScript);
    BYTE* section = devmode.data() + SectionOffset(c.postScript);
    DWORD version = 0;
    std::memcpy(&version, section + 8, sizeof version);
    version += c.versionDelta;
    std::memcpy(section + 8, &version, sizeof version);
    std::vector<BYTE> elsewhere(devmode.begin() + static_cast<std::ptrdiff_t>(SectionOffset(c.postScript)),
                                devmode.end());
    DWORD result = 77;
    std::u16string name = kSamplePrinterName;
    const int loads = plugin->modelLoads();
    EXPECT_EQ(plugin->DeviceCapabilities(nullptr, printer_, name.data(), c.capability, nullptr,
                                         reinterpret_cast<DEVMODEW*>(devmode.data()),
                                         c.sectionInside ? static_cast<PVOID>(section) : elsewhere.data(), 0,
                                         &result),
              c.hr)
        << c.what;
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(plugin->modelLoads() - loads, c.modelLoads) << c.what;
    // Refused before the capabilities handler is made.
    if (c.hr != S_OK) {
      EXPECT_EQ(plugin->capabilitiesHandler(), nullptr) << c.what;
    }
  }
}

TEST_F(OemUiTest, PrinterInitializationWritesTheUserEntryPath) {
  InstallSample();
  for (bool postScript : {false, true}) {
    SCOPED_TRACE(postScript ? "PostScript" : "Unidrv");
    ResetCoreDriverKindForTesting();
    if (plugin_) plugin_->Release();
    plugin_ = nullptr;
    core_.reset();
    IOemUI* plugin = Published(postScript);
    std::u16string name = kSamplePrinterName;
    std::u16string tableName = kFontSubTableValue;
    DeletePrinterDataW(printer_, tableName.data());
    EXPECT_EQ(plugin->PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0), S_OK);
    // The default font-substitution table is the Unidrv core's only: Arial,
    // which both of the sample's device fonts print, goes to the later one.
    BYTE table[256] = {};
    DWORD tableType = 0;
    DWORD tableBytes = 0;
    const DWORD found =
        GetPrinterDataW(printer_, tableName.data(), &tableType, table, sizeof table, &tableBytes);
    if (postScript) {
      EXPECT_NE(found, static_cast<DWORD>(ERROR_SUCCESS));
    } else {
      ASSERT_EQ(found, static_cast<DWORD>(ERROR_SUCCESS));
      EXPECT_EQ(tableType, static_cast<DWORD>(REG_BINARY));
      constexpr char16_t kExpected[] = u"Arial\0Times\0\0";
      const std::u16string expected(kExpected, std::size(kExpected) - 1);
      ASSERT_EQ(tableBytes, expected.size() * 2);
      EXPECT_EQ(std::memcmp(table, expected.data(), tableBytes), 0);
    }

    std::u16string id;
    ASSERT_TRUE(Kppf::GetOrCreatePrinterId(printer_, &id));
    ASSERT_FALSE(id.empty());
    WCHAR value[260] = {};
    DWORD type = 0;
    DWORD needed = 0;
    std::u16string valueName = u"UserEntrySubPath";
    ASSERT_EQ(GetPrinterDataW(printer_, valueName.data(), &type, reinterpret_cast<LPBYTE>(value), sizeof value,
                              &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::u16string(value), u"Software\\Kesto Palvane\\KP Sample\\" + id);
  }
}

TEST_F(OemUiTest, PrinterEventsOtherThanTheThreeAreNotImplemented) {
  InstallSample();
  IOemUI* plugin = Published(false);
  std::u16string name = kSamplePrinterName;
  std::u16string missing = u"No Such Printer";
  const struct {
    const char* what;
    PWSTR printer;
    INT event;
    HRESULT hr;
  } kCases[] = {
      {"delete", name.data(), PRINTER_EVENT_DELETE, S_OK},
      {"delete connection", name.data(), PRINTER_EVENT_DELETE_CONNECTION, S_OK},
      {"delete, no such printer", missing.data(), PRINTER_EVENT_DELETE, S_OK},
      {"initialize, no such printer", missing.data(), PRINTER_EVENT_INITIALIZE, S_OK},
      {"initialize, no name", nullptr, PRINTER_EVENT_INITIALIZE, S_OK},
      {"add connection", name.data(), PRINTER_EVENT_ADD_CONNECTION, E_NOTIMPL},
      {"cache refresh", name.data(), PRINTER_EVENT_CACHE_REFRESH, E_NOTIMPL},
  };
  for (const auto& c : kCases) EXPECT_EQ(plugin->PrinterEvent(c.printer, c.event, 0, 0), c.hr) << c.what;
  // An initialisation of a missing printer loaded nothing.
  EXPECT_EQ(plugin->modelLoads(), 0);
}

TEST_F(OemUiTest, DocumentEventsGoToTheDispatcherWithTheCoreKindAndHelper) {
  for (bool postScript : {false, true}) {
    SCOPED_TRACE(postScript ? "PostScript" : "Unidrv");
    ResetCoreDriverKindForTesting();
    if (plugin_) plugin_->Release();
    plugin_ = nullptr;
    core_.reset();
    IOemUI* plugin = Published(postScript);
    // The filter the dispatcher answers is the core driver's.
    std::vector<BYTE> buffer(DocEventFilterSize(14));
    auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(buffer.data());
    filter->cbSize = static_cast<UINT>(buffer.size());
    filter->cElementsAllocated = 14;
    INT result = 42;
    EXPECT_EQ(plugin->DocumentEvent(printer_, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                    static_cast<ULONG>(buffer.size()), filter, &result),
              S_OK);
    EXPECT_EQ(result, DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(filter->cElementsReturned, postScript ? 8u : 11u);

    // No result pointer: nothing is dispatched, no job object made.
    DOCEVENT_CREATEDCPRE pre{};
    EXPECT_EQ(plugin->DocumentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, 0, nullptr,
                                    nullptr),
              S_OK);
    EXPECT_EQ(sheetui::FindDocEventHandler(printer_), nullptr);
    EXPECT_EQ(plugin->DocumentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, 0, nullptr,
                                    &result),
              S_OK);
    EXPECT_EQ(result, DOCUMENTEVENT_SUCCESS);
    const sheetui::CDocEvent* handler = sheetui::FindDocEventHandler(printer_);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->kind(), postScript ? 1 : 3);
    EXPECT_EQ(handler->coreHelper(), plugin->coreHelper());
    EXPECT_EQ(plugin->DocumentEvent(printer_, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr, &result),
              S_OK);
    EXPECT_EQ(result, DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(sheetui::FindDocEventHandler(printer_), nullptr);
  }
}

TEST_F(OemUiTest, MethodsLeftToTheCoreDriver) {
  IOemUI* plugin = Plugin();
  for (DWORD mode : {0u, 1u, 2u, 0xFFFFFFFFu}) EXPECT_EQ(plugin->HideStandardUI(mode), S_OK) << mode;
  EXPECT_EQ(plugin->DevQueryPrintEx(nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->UpgradePrinter(1, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->DriverEvent(1, 1, nullptr, 0), E_NOTIMPL);
  EXPECT_EQ(plugin->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->FontInstallerDlgProc(nullptr, 0, 0, 0), E_NOTIMPL);
  EXPECT_EQ(plugin->UpdateExternalFonts(nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->QueryJobAttributes(nullptr, nullptr, 1, nullptr), E_NOTIMPL);  // not PostScript
}

// The three features the copy count depends on, as plug-in features with
// the defaults of one case.
std::string CollateFeatures(const char* collate, const char* deviceCollate, const char* electronicSort) {
  std::string text;
  const struct {
    const char* name;
    const char* value;
    const char* first;
    const char* second;
  } kFeatures[] = {
      {"Collate", collate, "Off", "On"},
      {"DeviceCollate", deviceCollate, "False", "True"},
      {"ElectronicSort", electronicSort, "Off", "On"},
  };
  for (const auto& f : kFeatures) {
    if (!f.value) continue;
    text += std::string("*Feature: ") + f.name + "\n{\n    *OEMDataType: PRINTERDATA\n    *InputType: PickOne\n" +
            "    *DefaultOption: " + f.value + "\n    *Option: " + f.first + "\n    {\n        *Value: 0\n    }\n" +
            "    *Option: " + f.second + "\n    {\n        *Value: 1\n    }\n}\n";
  }
  return text;
}

struct CollateCase {
  const char* what;
  const char* collate;
  const char* deviceCollate;
  const char* electronicSort;
  HRESULT hr;
  DWORD copies;
};

class QueryJobAttributesTest : public OemUiTest, public ::testing::WithParamInterface<CollateCase> {};

TEST_P(QueryJobAttributesTest, DriverCopiesFollowTheCollateSettings) {
  const CollateCase& c = GetParam();
  InstallSample(CollateFeatures(c.collate, c.deviceCollate, c.electronicSort));
  IOemUI* plugin = Published(true);
  std::vector<BYTE> job = NewDevmode(true, 0);
  ATTRIBUTE_INFO attributes{};
  attributes.dwJobNumberOfCopies = 3;
  attributes.dwDrvNumberOfCopies = 3;
  EXPECT_EQ(plugin->QueryJobAttributes(printer_, reinterpret_cast<DEVMODEW*>(job.data()), 1,
                                       reinterpret_cast<LPBYTE>(&attributes)),
            c.hr);
  EXPECT_EQ(attributes.dwDrvNumberOfCopies, c.copies);
  EXPECT_EQ(attributes.dwJobNumberOfCopies, 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Collate, QueryJobAttributesTest,
    ::testing::Values(CollateCase{"collate off", "Off", "False", "Off", S_OK, 3},
                      CollateCase{"on, device collates, sorting on", "On", "True", "On", S_OK, 3},
                      CollateCase{"on, no device collate", "On", "False", "On", S_OK, 1},
                      CollateCase{"on, sorting off", "On", "True", "Off", S_OK, 1},
                      CollateCase{"on, no electronic sort feature", "On", "False", nullptr, S_OK, 3},
                      // Without a feature of its own, the core driver's "Collate"
                      // ("True") counts as on.
                      CollateCase{"the core driver's collate", nullptr, "False", "On", S_OK, 1}),
    [](const ::testing::TestParamInfo<CollateCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// The printer's stored DEVMODE comes from outside: its core part's length
// (the WORD at byte 114 of the driver-extra area) and the section's size
// are bounded by dmSize + dmDriverExtra.
struct StoredDevmodeCase {
  const char* what;
  WORD coreLength;    // 0: the core part's own
  DWORD sectionSize;  // 0: the section's own
  DWORD copies;
  int loads;
};

class StoredDevmodeTest : public OemUiTest, public ::testing::WithParamInterface<StoredDevmodeCase> {};

TEST_P(StoredDevmodeTest, QueryJobAttributesReadsNothingPastIt) {
  const StoredDevmodeCase& c = GetParam();
  InstallSample(CollateFeatures("On", "False", "On"));
  IOemUI* plugin = Published(true);
  std::vector<BYTE> stored = DefaultDevmode(true);
  auto* dm = reinterpret_cast<DEVMODEW*>(stored.data());
  if (c.coreLength) std::memcpy(stored.data() + dm->dmSize + 114, &c.coreLength, sizeof c.coreLength);
  if (c.sectionSize) std::memcpy(stored.data() + SectionOffset(true), &c.sectionSize, sizeof c.sectionSize);
  ASSERT_TRUE(sys_->spooler().EditPrinter(kSamplePrinterName,
                                          [&](compat::SpoolerPrinter& printer) { printer.devMode = stored; }));

  std::vector<BYTE> job = NewDevmode(true, 0);
  ATTRIBUTE_INFO attributes{};
  attributes.dwDrvNumberOfCopies = 3;
  const int loads = plugin->modelLoads();
  EXPECT_EQ(plugin->QueryJobAttributes(printer_, reinterpret_cast<DEVMODEW*>(job.data()), 1,
                                       reinterpret_cast<LPBYTE>(&attributes)),
            S_OK);
  EXPECT_EQ(attributes.dwDrvNumberOfCopies, c.copies);
  EXPECT_EQ(plugin->modelLoads() - loads, c.loads);
}

INSTANTIATE_TEST_SUITE_P(Bounds, StoredDevmodeTest,
                         ::testing::Values(StoredDevmodeCase{"sound", 0, 0, 1, 1},
                                           StoredDevmodeCase{"core_part_past_the_end", 0xFFFF, 0, 3, 0},
                                           StoredDevmodeCase{"section_past_the_end", 0, 0x7FFFFFFF, 3, 0}),
                         [](const ::testing::TestParamInfo<StoredDevmodeCase>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
}  // namespace sheetui
