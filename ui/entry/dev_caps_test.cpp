#include "ui/entry/dev_caps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "framework/model/per_printer_key.h"
#include "framework/testing/description_helpers.h"
#include "ui/entry/dev_caps_cache.h"
#include "ui/entry/dev_caps_lists.h"
#include "ui/testing/oem_ui_fixture.h"
#include "ui/testing/scripted_caps_model.h"

namespace sheetui {
namespace {

using testing::kSamplePrinterName;
using testing::OemUiTest;
using testing::ScriptedCapsModel;

// What the bins read beyond the sample model: the driver choosing the tray
// by the paper, and a rule hiding Tray2.
constexpr char kCapsModel[] = R"(*Feature: PaperTraySelectionMethod
{
    *OEMDataType: TEMPORARY
    *DefaultOption: Driver
    *Option: Driver
    {
    }
    *Option: Application
    {
    }
}
*Feature: DefaultSource
{
    *OEMDataType: TEMPORARY
    *DefaultOption: FormSource
    *Option: FormSource
    {
        *rcNameID: RESDLL.StringRes.2040
    }
}
*ConstraintsArray: HideTray2
{
    *Constraint: LIST(InputBin.LIST(Tray2),HIDE,NONE)
}
)";

// A local time of the virtual clock (UTC and local time agree).
void SetClock(compat::System& system, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME time{};
  time.wYear = 2024;
  time.wMonth = 5;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  FILETIME file{};
  ASSERT_TRUE(SystemTimeToFileTime(&time, &file));
  system.clock().SetVirtual((static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime);
}

// The plug-in object answering DeviceCapabilities with the sample
// installed, its per-printer key made (as the first saved settings make
// it), on the virtual clock at 10:15:20.
class DevCapsTest : public OemUiTest {
 protected:
  // The sample (with `extra`) is installed by the first call; every call
  // starts without capability entries.
  void Start(bool postScript, const std::string& extra = kCapsModel, bool printerKey = true) {
    if (!printer_) InstallSample(extra);
    ASSERT_TRUE(Kppf::GetPerPrinterKeyPath(printer_, key_));
    if (printerKey) {
      ASSERT_TRUE(Kppf::EnsurePerPrinterKey(printer_, key_));
    }
    sys_->registry().DeleteKey(HKEY_CURRENT_USER, key_ + u"\\Capabilities");
    SetClock(*sys_, 14, 10, 15, 20);
    postScript_ = postScript;
    Restart();
  }
  // A new plug-in object (as the next application's query would get).
  void Restart() {
    if (plugin_) plugin_->Release();
    plugin_ = nullptr;
    core_.reset();
    ResetCoreDriverKindForTesting();
    Published(postScript_);
    devmode_ = DefaultDevmode(postScript_);
  }

  // DeviceCapabilities with the default DEVMODE (or `devmode`); `loads`
  // gets the model loads it made.
  HRESULT Ask(WORD capability, void* output, DWORD* result, std::vector<BYTE>* devmode = nullptr,
              int* loads = nullptr) {
    std::vector<BYTE>& dm = devmode ? *devmode : devmode_;
    std::u16string name = kSamplePrinterName;
    const int before = plugin_->modelLoads();
    const HRESULT hr = plugin_->DeviceCapabilities(nullptr, printer_, name.data(), capability, output,
                                                   reinterpret_cast<DEVMODEW*>(dm.data()),
                                                   dm.data() + SectionOffset(postScript_), 0, result);
    if (loads) *loads = plugin_->modelLoads() - before;
    return hr;
  }
  // The count, then the list into a buffer of that many entries.
  std::vector<BYTE> List(WORD capability, size_t elementBytes, HRESULT expected = kDevCapsFullReplacement,
                         std::vector<BYTE>* devmode = nullptr) {
    DWORD count = 0;
    EXPECT_EQ(Ask(capability, nullptr, &count, devmode), expected);
    std::vector<BYTE> output(count * elementBytes);
    DWORD again = 0;
    EXPECT_EQ(Ask(capability, output.data(), &again, devmode), expected);
    EXPECT_EQ(again, count);
    return output;
  }

  std::u16string EntryPath(const std::u16string& entry) const { return key_ + u"\\Capabilities\\" + entry; }
  std::optional<compat::TreeValue> Value(const std::u16string& entry, const std::u16string& name) {
    return sys_->registry().GetValue(HKEY_CURRENT_USER, EntryPath(entry), name);
  }
  std::vector<std::u16string> Names(const std::u16string& entry) {
    return sys_->registry().ValueNames(HKEY_CURRENT_USER, EntryPath(entry));
  }
  SYSTEMTIME UpdateTime(const std::u16string& entry) {
    SYSTEMTIME time{};
    const auto value = Value(entry, u"UpdateTime");
    EXPECT_TRUE(value && value->type == REG_BINARY && value->data.size() == sizeof time);
    if (value && value->data.size() == sizeof time) std::memcpy(&time, value->data.data(), sizeof time);
    return time;
  }

  bool postScript_ = false;
  std::u16string key_;
  std::vector<BYTE> devmode_;
};

template <class T>
std::vector<T> Entries(const std::vector<BYTE>& output) {
  std::vector<T> entries(output.size() / sizeof(T));
  if (!entries.empty()) std::memcpy(entries.data(), output.data(), entries.size() * sizeof(T));
  return entries;
}

// ---- The capability table, per index under both cores

TEST_F(DevCapsTest, EachIndexIsAnsweredByOneObjectOfItsGroup) {
  constexpr HRESULT kNo = E_NOTIMPL;
  constexpr HRESULT kFull = kDevCapsFullReplacement;
  const struct {
    WORD capability;
    HRESULT unidrv;      // the status the index is answered with, or kNo
    HRESULT postScript;
    int group;           // indices of a group share one object
  } kTable[] = {
      {DC_PAPERS, kFull, kFull, 1},        {DC_PAPERSIZE, kFull, kFull, 1},     {DC_MINEXTENT, S_OK, kNo, 2},
      {DC_MAXEXTENT, S_OK, kNo, 2},        {DC_BINS, kFull, kNo, 3},            {DC_DUPLEX, S_OK, S_OK, 4},
      {DC_BINNAMES, kFull, kNo, 3},        {DC_ENUMRESOLUTIONS, kFull, kNo, 5}, {DC_TRUETYPE, S_OK, kNo, 6},
      {DC_PAPERNAMES, kFull, kFull, 1},    {DC_ORIENTATION, S_OK, kNo, 7},      {DC_COLLATE, S_OK, S_OK, 8},
      {DC_STAPLE, S_OK, S_OK, 9},          {DC_COLORDEVICE, S_OK, kNo, 10},     {DC_NUP, kFull, kNo, 11},
      {1, kNo, kNo, 0},                    {8, kNo, kNo, 0},                    {14, kNo, kNo, 0},
      {18, kNo, kNo, 0},                   {31, kNo, kNo, 0},                   {34, kNo, kNo, 0},
      {0, kNo, kNo, 0},
  };
  for (bool postScript : {false, true}) {
    SCOPED_TRACE(postScript ? "PostScript" : "Unidrv");
    Start(postScript);
    std::map<int, const CDevCaps*> groups;
    size_t made = 0;
    for (const auto& row : kTable) {
      SCOPED_TRACE(row.capability);
      const HRESULT status = postScript ? row.postScript : row.unidrv;
      DWORD result = 0xABCD;
      const HRESULT hr = Ask(row.capability, nullptr, &result);
      CDevCaps_Handler* handler = plugin_->capabilitiesHandler();
      if (status == kNo) {
        // Refused before anything is made.
        EXPECT_EQ(hr, E_NOTIMPL);
        EXPECT_EQ(result, 0xABCDu);
        EXPECT_EQ(handler ? handler->capabilities().size() : 0u, made);
        continue;
      }
      ASSERT_NE(handler, nullptr);
      CDevCaps* caps = handler->findCapability(row.capability);
      ASSERT_NE(caps, nullptr);
      EXPECT_EQ(caps->getStatus(), status);
      EXPECT_EQ(hr, status);
      if (!groups.count(row.group)) {
        groups[row.group] = caps;
        ++made;
      }
      EXPECT_EQ(groups[row.group], caps) << "a second object for the group";
      EXPECT_EQ(handler->capabilities().size(), made);
    }
    // The objects stay until the plug-in object goes.
    const CDevCaps* papers = plugin_->capabilitiesHandler()->findCapability(DC_PAPERS);
    DWORD result = 0;
    Ask(DC_PAPERNAMES, nullptr, &result);
    EXPECT_EQ(plugin_->capabilitiesHandler()->findCapability(DC_PAPERS), papers);
    // The PostScript flag chose the paper class when the object was made.
    EXPECT_EQ(dynamic_cast<const CDevCap_PaperCaps_PS*>(papers) != nullptr, postScript);
    EXPECT_EQ(dynamic_cast<const CDevCap_CollateCaps_PS*>(plugin_->capabilitiesHandler()->findCapability(DC_COLLATE)) !=
                  nullptr,
              postScript);
  }
}

// ---- Single values

TEST_F(DevCapsTest, SingleValuesOfTheSampleAndWhatLoadsTheModel) {
  const struct {
    bool postScript;
    WORD capability;
    DWORD result;
    int loads;  // the answers without a cache need no model
    bool entry;  // an entry "Result" + "UpdateTime" is written
  } kCases[] = {
      {false, DC_DUPLEX, 1, 1, true},       {false, DC_STAPLE, 0, 1, true},
      {false, DC_COLORDEVICE, 1, 1, false}, {false, DC_TRUETYPE, 7, 0, false},
      {false, DC_ORIENTATION, 90, 0, false}, {false, DC_COLLATE, 1, 0, false},
      {false, DC_NUP, 1, 0, false},         {true, DC_DUPLEX, 1, 1, true},
      {true, DC_STAPLE, 0, 1, true},        {true, DC_COLLATE, 0, 1, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.postScript ? "PostScript " : "Unidrv ") + std::to_string(c.capability));
    Start(c.postScript);
    DWORD result = 0xABCD;
    int loads = -1;
    const HRESULT status = c.capability == DC_NUP ? kDevCapsFullReplacement : S_OK;
    EXPECT_EQ(Ask(c.capability, nullptr, &result, nullptr, &loads), status);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(loads, c.loads);
    const std::u16string entry = c.capability == DC_DUPLEX ? u"DC_DUPLEX" : u"DC_STAPLE";
    EXPECT_EQ(sys_->registry().SubKeyNames(HKEY_CURRENT_USER, key_ + u"\\Capabilities"),
              c.entry ? std::vector<std::u16string>{entry} : std::vector<std::u16string>{});
    if (c.entry) {
      const auto value = Value(entry, u"Result");
      ASSERT_TRUE(value);
      EXPECT_EQ(value->type, static_cast<DWORD>(REG_DWORD));
      EXPECT_EQ(value->data, (std::vector<BYTE>{static_cast<BYTE>(c.result), 0, 0, 0}));
      EXPECT_EQ(Names(entry), (std::vector<std::u16string>{u"Result", u"UpdateTime"}));
      // Asked again within the validity: from the cache, no model loaded.
      Restart();
      result = 0;
      EXPECT_EQ(Ask(c.capability, nullptr, &result, nullptr, &loads), S_OK);
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(loads, 0);
    }
  }
}

TEST_F(DevCapsTest, TheOneNupEntryGoesToTheBuffer) {
  Start(false);
  DWORD count = 0;
  EXPECT_EQ(Ask(DC_NUP, nullptr, &count), kDevCapsFullReplacement);
  ASSERT_EQ(count, 1u);
  DWORD entries[2] = {0, 0xCDCDCDCD};
  EXPECT_EQ(Ask(DC_NUP, entries, &count), kDevCapsFullReplacement);
  EXPECT_EQ(entries[0], 1u);
  EXPECT_EQ(entries[1], 0xCDCDCDCDu);
}

// A model without "Finisher" or "pfsst_ImagerType": no answer, and nothing
// stored for a later query to trust.
TEST_F(DevCapsTest, StapleAndColorWithoutTheirModelItemFailAndStoreNothing) {
  InstallSample("", {"Finisher", "pfsst_ImagerType"});
  Start(false, "");
  for (WORD capability : {DC_STAPLE, DC_COLORDEVICE}) {
    SCOPED_TRACE(capability);
    DWORD result = 0xABCD;
    EXPECT_EQ(Ask(capability, nullptr, &result), E_NOTIMPL);
    EXPECT_EQ(result, 0xABCDu);
  }
  EXPECT_FALSE(sys_->registry().KeyExists(HKEY_CURRENT_USER, EntryPath(u"DC_STAPLE")));
  EXPECT_TRUE(sys_->registry().SubKeyNames(HKEY_CURRENT_USER, key_ + u"\\Capabilities").empty());
}

TEST(DevCapsValues, SingleValuesByTheModel) {
  compat::testing::TestSystem sys;
  const struct {
    WORD capability;
    const char* item;
    const char* value;  // null: the item cannot be read
    bool answered;
    DWORD result;
  } kCases[] = {
      {DC_DUPLEX, "DuplexOption", "True", true, 1},   {DC_DUPLEX, "DuplexOption", "False", true, 0},
      {DC_DUPLEX, "DuplexOption", "true", true, 0},   {DC_DUPLEX, "DuplexOption", nullptr, false, 77},
      {DC_STAPLE, "Finisher", "None", true, 0},       {DC_STAPLE, "Finisher", "FinisherA", true, 1},
      {DC_STAPLE, "Finisher", nullptr, false, 77},    {DC_COLORDEVICE, "pfsst_ImagerType", "Mono", true, 0},
      {DC_COLORDEVICE, "pfsst_ImagerType", "Laser", true, 1},
      {DC_COLORDEVICE, "pfsst_ImagerType", nullptr, false, 77},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.item) + "=" + (c.value ? c.value : "(none)"));
    ScriptedCapsModel model;
    if (c.value) model.current[c.item] = c.value;
    CDevCaps_Handler handler(&model, false, nullptr);
    DWORD result = 77;
    // Before the model is loaded only a cache entry answers, and there is
    // none (the printer has no key): nothing is computed.
    EXPECT_FALSE(handler.getCapability(kCapabilityFromCache, c.capability, nullptr, 77, &result));
    EXPECT_EQ(result, 77u);
    EXPECT_EQ(handler.getCapability(kCapabilityComputed, c.capability, nullptr, 77, &result), c.answered);
    EXPECT_EQ(result, c.result);
  }
}

TEST(DevCapsValues, PostScriptCollateRule) {
  compat::testing::TestSystem sys;
  const auto description = Kppf::testing::MakeDescription(
      sys, "*ConstraintMacro: CM_InstalledMemory_NotEnough_forCollate\n{\n*Return: LIST(64MB,128MB)\n}\n");
  const struct {
    const char* what;
    const char* spooling;  // "%MetafileSpooling"; null: unreadable
    const char* hardDisk;
    const char* ramDisk;
    const char* memory;
    const char* jobType;
    const char* sort;  // "ElectronicSort"
    DWORD result;
  } kCases[] = {
      {"metafile spooling", "True", "False", "False", "64MB", "Normal", "Off", 1},
      {"nothing readable", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
      {"enough memory", "False", "False", "False", "256MB", "Normal", "On", 1},
      {"little memory, a hard disk", "False", "True", "False", "64MB", "Normal", "On", 1},
      {"little memory, no disk", "False", "False", "False", "64MB", "Normal", "On", 0},
      {"little memory, RAM disk, secure", "False", "False", "True", "128MB", "SecurePrint", "On", 1},
      {"little memory, RAM disk, sample", "False", "False", "True", "64MB", "SamplePrint", "On", 1},
      {"little memory, RAM disk, normal", "False", "False", "True", "64MB", "Normal", "On", 0},
      {"little memory, RAM disk unknown", "False", "False", nullptr, "64MB", "Normal", "On", 1},
      {"little memory, hard disk unknown", "False", nullptr, "False", "64MB", "Normal", "On", 1},
      {"no electronic sort", "False", "True", "True", "256MB", "Normal", "Off", 0},
      {"sort unreadable", "False", "True", "True", "256MB", "Normal", nullptr, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ScriptedCapsModel model;
    model.description = description.get();
    const std::pair<const char*, const char*> items[] = {
        {"%MetafileSpooling", c.spooling}, {"HardDisk", c.hardDisk}, {"RamDisk", c.ramDisk},
        {"InstalledMemory", c.memory},     {"JobType", c.jobType},   {"ElectronicSort", c.sort}};
    for (const auto& [item, value] : items) {
      if (value) model.current[item] = value;
    }
    CDevCaps_Handler handler(&model, true, nullptr);
    DWORD result = 77;
    // Never answered before the model is loaded.
    EXPECT_FALSE(handler.getCapability(kCapabilityFromCache, DC_COLLATE, nullptr, 77, &result));
    EXPECT_EQ(result, 77u);
    EXPECT_TRUE(handler.getCapability(kCapabilityComputed, DC_COLLATE, nullptr, 77, &result));
    EXPECT_EQ(result, c.result);
  }
}

// ---- The count, then the list

TEST_F(DevCapsTest, TheCountWritesTheResultAndTheListEverything) {
  Start(false);
  const struct {
    WORD capability;
    const char16_t* entry;
    size_t elementBytes;
  } kLists[] = {
      {DC_PAPERS, u"DC_PAPERS", 2},   {DC_PAPERSIZE, u"DC_PAPERSIZE", 8},
      {DC_PAPERNAMES, u"DC_PAPERNAMES", 128}, {DC_BINS, u"DC_BINS", 2},
      {DC_BINNAMES, u"DC_BINNAMES", 48}, {DC_ENUMRESOLUTIONS, u"DC_ENUMRESOLUTIONS", 8},
  };
  for (const auto& l : kLists) {
    SCOPED_TRACE(compat::Utf16ToUtf8(l.entry));
    // The count alone: "Result", nothing more.
    DWORD count = 0;
    ASSERT_EQ(Ask(l.capability, nullptr, &count), kDevCapsFullReplacement);
    EXPECT_GT(count, 0u);
    EXPECT_EQ(Names(l.entry), (std::vector<std::u16string>{u"Result"}));
    // With the buffer: "Data" of count x element bytes, "Result" and the
    // 16-byte "UpdateTime".
    std::vector<BYTE> output(count * l.elementBytes);
    DWORD again = 0;
    ASSERT_EQ(Ask(l.capability, output.data(), &again), kDevCapsFullReplacement);
    EXPECT_EQ(again, count);
    const auto data = Value(l.entry, u"Data");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(data->data, output);
    EXPECT_EQ(Value(l.entry, u"Result")->data.size(), 4u);
    const SYSTEMTIME time = UpdateTime(l.entry);
    EXPECT_EQ(time.wHour, 10);
    EXPECT_EQ(time.wMinute, 15);
    EXPECT_EQ(time.wSecond, 20);
  }
  // The extents are single values: "Result" and "UpdateTime".
  DWORD extent = 0;
  EXPECT_EQ(Ask(DC_MAXEXTENT, nullptr, &extent), S_OK);
  EXPECT_EQ(extent, 4200u * 65536 + 2970);  // A3
  EXPECT_EQ(Ask(DC_MINEXTENT, nullptr, &extent), S_OK);
  EXPECT_EQ(extent, 2794u * 65536 + 2100);  // A4's width, Letter's length
  EXPECT_EQ(Names(u"DC_MINEXTENT"), (std::vector<std::u16string>{u"Result", u"UpdateTime"}));
}

// The sample's lists as an application gets them under Unidrv: its papers
// and its custom size (200 by 300 mm), its trays by their DEVMODE numbers
// and its resolutions.
TEST_F(DevCapsTest, TheSamplesListsUnderUnidrv) {
  Start(false);
  EXPECT_EQ(Entries<uint16_t>(List(DC_PAPERS, 2)), (std::vector<uint16_t>{9, 1, 8, 256}));
  EXPECT_EQ(Entries<int32_t>(List(DC_PAPERSIZE, 8)),
            (std::vector<int32_t>{2100, 2970, 2159, 2794, 2970, 4200, 2000, 3000}));
  // Tray2 is hidden; the driver picks the tray by the paper first.
  EXPECT_EQ(Entries<uint16_t>(List(DC_BINS, 2)), (std::vector<uint16_t>{15, 7, 257, 4}));
  const std::vector<BYTE> names = List(DC_BINNAMES, 48);
  ASSERT_EQ(names.size(), 4u * 48);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(names.data() + 48 * 2)), u"Tray 1");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(names.data() + 48 * 3)), u"Multi-Purpose Tray");
  EXPECT_EQ(Entries<int32_t>(List(DC_ENUMRESOLUTIONS, 8)), (std::vector<int32_t>{600, 600, 1200, 1200}));
}

// The same under PostScript: the papers the PPD maps, the PPD's custom page
// size (the current custom size) and the custom size of the default paper's
// dimension; the PostScript lists name the papers by their forms.
TEST_F(DevCapsTest, TheSamplesPapersUnderPostScript) {
  Start(true);
  EXPECT_EQ(Entries<uint16_t>(List(DC_PAPERS, 2)), (std::vector<uint16_t>{9, 1, 8, 0x7FFF, 256}));
  EXPECT_EQ(Entries<int32_t>(List(DC_PAPERSIZE, 8)),
            (std::vector<int32_t>{2100, 2970, 2159, 2794, 2970, 4200, 2000, 3000, 2159, 2794}));
  const std::vector<BYTE> names = List(DC_PAPERNAMES, 128);
  ASSERT_EQ(names.size(), 5u * 128);
  std::vector<std::u16string> listed;
  for (size_t i = 0; i < 5; ++i) listed.emplace_back(reinterpret_cast<const char16_t*>(names.data() + 128 * i));
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"A4", u"Letter", u"A3", u"PostScript Custom Page Size",
                                                  u"Custom Size"}));
}

// A list query without a buffer counts; one with a buffer fills exactly
// the counted entries.
TEST_F(DevCapsTest, AListIntoABufferOfTheCountedSize) {
  Start(false);
  DWORD count = 0;
  ASSERT_EQ(Ask(DC_PAPERNAMES, nullptr, &count), kDevCapsFullReplacement);
  ASSERT_EQ(count, 4u);
  std::vector<BYTE> output(count * 128 + 32, 0xCD);
  ASSERT_EQ(Ask(DC_PAPERNAMES, output.data(), &count), kDevCapsFullReplacement);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(output.data())), u"A4");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(output.data() + 256)), u"A3");
  for (size_t i = count * 128; i < output.size(); ++i) EXPECT_EQ(output[i], 0xCD) << i;
  // The same again from the cache, into a fresh buffer.
  Restart();
  std::vector<BYTE> cached(count * 128 + 32, 0xCD);
  int loads = -1;
  ASSERT_EQ(Ask(DC_PAPERNAMES, cached.data(), &count, nullptr, &loads), kDevCapsFullReplacement);
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(cached, output);
}

// ---- Validity on the virtual clock

TEST_F(DevCapsTest, AnEntryServesForTenSecondsOfTheSameHour) {
  const struct {
    const char* what;
    WORD day, hour, minute, second;  // stored at
    WORD nowDay, nowHour, nowMinute, nowSecond;
    bool cached;
  } kCases[] = {
      {"8 seconds later", 14, 10, 15, 20, 14, 10, 15, 28, true},
      {"10 seconds later", 14, 10, 15, 20, 14, 10, 15, 30, true},
      {"11 seconds later", 14, 10, 15, 20, 14, 10, 15, 31, false},
      {"across the minute", 14, 10, 15, 55, 14, 10, 16, 3, true},
      {"across the hour", 14, 10, 59, 58, 14, 11, 0, 3, false},
      {"the clock set back", 14, 10, 15, 40, 14, 10, 15, 35, false},
      {"the next day", 14, 10, 15, 20, 15, 10, 15, 22, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Start(false);
    SetClock(*sys_, c.day, c.hour, c.minute, c.second);
    const std::vector<BYTE> first = List(DC_PAPERS, 2);
    SetClock(*sys_, c.nowDay, c.nowHour, c.nowMinute, c.nowSecond);
    Restart();
    std::vector<BYTE> again(first.size());
    DWORD count = 0;
    int loads = -1;
    ASSERT_EQ(Ask(DC_PAPERS, again.data(), &count, nullptr, &loads), kDevCapsFullReplacement);
    EXPECT_EQ(again, first);
    EXPECT_EQ(loads, c.cached ? 0 : 1);
    // A computed answer moves "UpdateTime"; a cached one leaves it.
    const SYSTEMTIME time = UpdateTime(u"DC_PAPERS");
    EXPECT_EQ(time.wSecond, c.cached ? c.second : c.nowSecond);
    EXPECT_EQ(time.wHour, c.cached ? c.hour : c.nowHour);
  }
}

// A count query does not refresh "UpdateTime": a list stored at 10:15:20
// is counted from the cache at 10:15:28, and at 10:15:31 it is stale
// however often it was counted; the count computed then leaves the time.
TEST_F(DevCapsTest, ACountQueryLeavesTheTimeAsItWas) {
  Start(false);
  List(DC_BINS, 2);
  const struct {
    WORD second;
    int loads;
  } kCounts[] = {{28, 0}, {31, 1}, {31, 1}};
  for (const auto& c : kCounts) {
    SCOPED_TRACE(c.second);
    SetClock(*sys_, 14, 10, 15, c.second);
    Restart();
    DWORD count = 0;
    int loads = -1;
    ASSERT_EQ(Ask(DC_BINS, nullptr, &count, nullptr, &loads), kDevCapsFullReplacement);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(loads, c.loads);
    EXPECT_EQ(UpdateTime(u"DC_BINS").wSecond, 20);
  }
}

// The cache answers whatever was computed last for the printer, whichever
// DEVMODE the query brings: only the short validity guards it.
TEST_F(DevCapsTest, ACachedAnswerIgnoresTheDevmodeGiven) {
  Start(false);
  std::vector<BYTE> legal = devmode_;
  reinterpret_cast<DEVMODEW*>(legal.data())->dmPaperSize = 5;  // Legal, spooler form 5
  EXPECT_EQ(Entries<uint16_t>(List(DC_PAPERS, 2, kDevCapsFullReplacement, &legal)),
            (std::vector<uint16_t>{9, 1, 8, 256, 5}));
  Restart();
  EXPECT_EQ(Entries<uint16_t>(List(DC_PAPERS, 2)), (std::vector<uint16_t>{9, 1, 8, 256, 5}));
  SetClock(*sys_, 14, 10, 15, 31);
  Restart();
  EXPECT_EQ(Entries<uint16_t>(List(DC_PAPERS, 2)), (std::vector<uint16_t>{9, 1, 8, 256}));
}

// ---- Whose entries

TEST_F(DevCapsTest, WithoutThePrintersKeyNothingIsCached) {
  Start(false, kCapsModel, false);
  ASSERT_FALSE(sys_->registry().KeyExists(HKEY_CURRENT_USER, key_));
  List(DC_PAPERS, 2);
  EXPECT_FALSE(sys_->registry().KeyExists(HKEY_CURRENT_USER, key_));
  Restart();
  int loads = -1;
  DWORD count = 0;
  EXPECT_EQ(Ask(DC_PAPERS, nullptr, &count, nullptr, &loads), kDevCapsFullReplacement);
  EXPECT_EQ(loads, 1);
}

TEST_F(DevCapsTest, EntriesArePerPrinterAndPerUser) {
  Start(false);
  List(DC_PAPERS, 2);
  // A second printer of the same driver: its own key, no entry of the
  // first printer's.
  compat::SpoolerPrinter other;
  other.name = u"KP Sample 2";
  other.driverName = testing::kSampleDriverName;
  other.attributes = PRINTER_ATTRIBUTE_LOCAL;
  ASSERT_TRUE(sys_->spooler().AddPrinter(other));
  std::u16string otherName = other.name;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE second = nullptr;
  ASSERT_TRUE(OpenPrinterW(otherName.data(), &second, &defaults));
  std::u16string secondKey;
  ASSERT_TRUE(Kppf::GetPerPrinterKeyPath(second, secondKey));
  EXPECT_NE(secondKey, key_);
  ASSERT_TRUE(Kppf::EnsurePerPrinterKey(second, secondKey));
  CDevCapsCache cache(second);
  DWORD result = 0;
  EXPECT_FALSE(cache.isValid(u"DC_PAPERS"));
  EXPECT_FALSE(cache.read(u"DC_PAPERS", nullptr, nullptr, &result));
  ClosePrinter(second);
  // Another user of the same printer sees nothing of the first user's.
  const std::u16string firstUser = sys_->userName();
  sys_->setUserName(u"other");
  ASSERT_TRUE(Kppf::EnsurePerPrinterKey(printer_, key_));
  CDevCapsCache own(printer_);
  EXPECT_FALSE(own.isValid(u"DC_PAPERS"));
  sys_->setUserName(firstUser);
  EXPECT_TRUE(own.isValid(u"DC_PAPERS"));
}

// ---- Damaged entries

// An entry another program left in any shape: never read past what the
// caller's buffer holds, and a miss (computed again and stored afresh).
TEST_F(DevCapsTest, ADamagedEntryIsAMiss) {
  // A value of the entry: the sound one, none, or these bytes of a type.
  struct Planted {
    enum { kSound, kMissing, kGiven } kind = kSound;
    DWORD type = 0;
    std::vector<BYTE> bytes;
  };
  const Planted sound;
  const Planted missing{Planted::kMissing, 0, {}};
  const auto given = [](DWORD type, std::vector<BYTE> bytes) { return Planted{Planted::kGiven, type, bytes}; };
  const struct {
    const char* what;
    Planted data, result, time;
  } kCases[] = {
      {"Data longer than the count", given(REG_BINARY, std::vector<BYTE>(64, 0xEE)), sound, sound},
      {"Data shorter than the count", given(REG_BINARY, {9, 0}), sound, sound},
      {"Data of another type", given(REG_SZ, {9, 0, 1, 0, 8, 0}), sound, sound},
      {"Data missing", missing, sound, sound},
      {"Result of 8 bytes", sound, given(REG_DWORD, {4, 0, 0, 0, 0, 0, 0, 0}), sound},
      {"Result as binary", sound, given(REG_BINARY, {4, 0, 0, 0}), sound},
      {"Result too large to count", sound, given(REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}), sound},
      {"Result missing", sound, missing, sound},
      {"UpdateTime of 15 bytes", sound, sound, given(REG_BINARY, std::vector<BYTE>(15, 0))},
      {"UpdateTime of 17 bytes", sound, sound, given(REG_BINARY, std::vector<BYTE>(17, 0))},
      {"UpdateTime as text", sound, sound, given(REG_SZ, std::vector<BYTE>(16, 0))},
      {"UpdateTime missing", sound, sound, missing},
  };
  Start(false);
  const std::vector<BYTE> papers = List(DC_PAPERS, 2);
  ASSERT_EQ(papers, (std::vector<BYTE>{9, 0, 1, 0, 8, 0, 0, 1}));
  const auto storedTime = Value(u"DC_PAPERS", u"UpdateTime");
  ASSERT_TRUE(storedTime);
  auto& registry = sys_->registry();
  const std::u16string path = EntryPath(u"DC_PAPERS");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    registry.DeleteKey(HKEY_CURRENT_USER, path);
    const auto plant = [&](const char16_t* name, const Planted& value, DWORD type, std::vector<BYTE> bytes) {
      if (value.kind == Planted::kMissing) return;
      if (value.kind == Planted::kGiven) {
        type = value.type;
        bytes = value.bytes;
      }
      ASSERT_TRUE(registry.SetValue(HKEY_CURRENT_USER, path, name, type, bytes));
    };
    plant(u"Data", c.data, REG_BINARY, papers);
    plant(u"Result", c.result, REG_DWORD, {4, 0, 0, 0});
    plant(u"UpdateTime", c.time, REG_BINARY, storedTime->data);
    Restart();
    std::vector<BYTE> output(papers.size() + 16, 0xCD);
    DWORD count = 0;
    int loads = -1;
    ASSERT_EQ(Ask(DC_PAPERS, output.data(), &count, nullptr, &loads), kDevCapsFullReplacement);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::vector<BYTE>(output.begin(), output.begin() + papers.size()), papers);
    for (size_t i = papers.size(); i < output.size(); ++i) EXPECT_EQ(output[i], 0xCD) << i;
    // Stored afresh.
    EXPECT_EQ(Value(u"DC_PAPERS", u"Data")->data, papers);
    EXPECT_EQ(Value(u"DC_PAPERS", u"UpdateTime")->data, storedTime->data);
  }
  // The sound entry, planted the same way, is read.
  registry.DeleteKey(HKEY_CURRENT_USER, path);
  ASSERT_TRUE(registry.SetValue(HKEY_CURRENT_USER, path, u"Data", REG_BINARY, papers));
  ASSERT_TRUE(registry.SetDword(HKEY_CURRENT_USER, path, u"Result", 4));
  ASSERT_TRUE(registry.SetValue(HKEY_CURRENT_USER, path, u"UpdateTime", REG_BINARY, storedTime->data));
  Restart();
  std::vector<BYTE> output(papers.size());
  DWORD count = 0;
  int loads = -1;
  ASSERT_EQ(Ask(DC_PAPERS, output.data(), &count, nullptr, &loads), kDevCapsFullReplacement);
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(output, papers);
}

}  // namespace
}  // namespace sheetui
