// kp-fuzz-link: sheetui_core kphost_standin
// Any answers of the device through one device auto-configuration of the
// user-interface plug-in over the sample model, in modes 1 to 3: on the
// library's route the answers the stand-in device-configuration library is
// scripted with (call and read codes, booleans and integers, texts of any
// length, the tray count and 552-byte tray records), on the printer data's
// route any bytes as the language monitor's "LM_" values (the tray table
// included). Nothing may be read or written outside the buffers
// (AddressSanitizer), every walk over the trays must end, and a text read
// back must end inside its field.
//
// The input: a first byte (bits 0-1 the mode, 2 the route, 3 the platform
// "Selvane", 4 the trimmer that reads the creep, 5 GetResult instead of
// Execute), then records: an operation byte, a name byte, a code byte and a
// length byte, then that many bytes (cut at the end of the input).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "compat/module.h"
#include "compat/spooler.h"
#include "compat/testing/message_box.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "framework/constraints/cst_handler.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/device_config_library.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/text_conv.h"
#include "fuzz/fuzz_support.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"
#include "ui/dialogs/layout_handler.h"
#include "ui/entry/adc_information_control.h"
#include "ui/entry/data_mgr.h"

#ifndef KP_DEVCONFIG_FAKE_PATH
#error "KP_DEVCONFIG_FAKE_PATH names the device-configuration library's stand-in (fuzz/CMakeLists.txt)"
#endif

namespace {

using kpfuzz::Check;

const std::filesystem::path kSample = [] {
  if (const char* dir = std::getenv("KP_SOURCE_DIR")) return std::filesystem::path(dir) / "data" / "sample";
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "sample";
}();

// Every feature a rule maps, the mailboxes, and the features the rules and
// the trays read, added to the sample.
constexpr char kExtraDescription[] = R"(
*DriverADCDLL: KPZADC.DLL
*Feature: InstallableOptionList
{
    *Option: ROMVersion
    {
    }
    *Option: EnvelopeTraySetting
    {
    }
    *Option: EnvelopeFuser
    {
    }
    *Option: SmallSizeFeederSetting
    {
    }
    *Option: SeparatorsCoversTray
    {
    }
    *Option: TrayComposition
    {
    }
    *Option: OffsetCatchTray
    {
    }
    *Option: HCFTray
    {
    }
    *Option: SideOutputTray
    {
    }
    *Option: Finisher
    {
    }
    *Option: HolePunchingSettings
    {
    }
    *Option: BookletTray
    {
    }
    *Option: TriFoldOutputTray
    {
    }
    *Option: TrimmerSquareFold
    {
    }
    *Option: CoilPunch
    {
    }
    *Option: MaxBookletNumber
    {
    }
    *Option: InnerOutputTray
    {
    }
    *Option: MailboxTray
    {
    }
    *Option: PermissionMailbox1
    {
    }
    *Option: PermissionMailbox3
    {
    }
    *Option: PermissionMailbox10
    {
    }
    *Option: FaxModule
    {
    }
    *Option: FaxKit2
    {
    }
    *Option: PhonebookExpansion
    {
    }
    *Option: Stacker
    {
    }
    *Option: CancelGlossLimitation
    {
    }
    *Option: RegionalPaperSetting
    {
    }
    *Option: SwitchPaperSize
    {
    }
    *Option: SpeedModeSetting
    {
    }
    *Option: MinDigitPasscode
    {
    }
    *Option: SelectAccountingID
    {
    }
    *Option: NormalPaperCreepSize
    {
    }
    *Option: ThickPaperCreepSize
    {
    }
}
*Feature: ROMVersion
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Rom1
    *Option: Rom1
    {
        *Orrin_ROMLimit: "1.0.0"
    }
    *Option: Rom2
    {
        *Orrin_ROMLimit: "2.5.10"
    }
    *Option: Rom3
    {
    }
}
*Feature: Finisher
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: None
    *Option: None
    {
    }
    *Option: CFinisher
    {
    }
    *Option: DFinisher
    {
    }
    *Option: DFinisherFold
    {
    }
}
*Feature: TrayComposition
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: 1Tray
    *Option: 1Tray
    {
    }
    *Option: 3Tray
    {
    }
    *Option: 4TrayHC
    {
    }
}
*Feature: pfsst_DevicePF
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Other
    *Option: Other
    {
    }
    *Option: Selvane
    {
    }
}
*Feature: TrimmerSquareFold
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: False
    *Option: False
    {
    }
    *Option: True
    {
    }
}
*Feature: NormalPaperCreepSize
{
    *OEMDataType: TEMPORARY
    *DataType: STR(8)
    *InputType: Text
    *DefaultOption: "0"
}
*Feature: PaperType
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Plain
    *Option: Plain
    {
    }
    *Option: Photo
    {
        *OrrinName: "glossyPhoto"
    }
}
*Feature: PaperColor
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: White
    *Option: White
    {
    }
    *Option: Sky
    {
        *OrrinName: "skyBlue"
    }
}
*Feature: Custom_PaperType02_CustomName
{
    *OEMDataType: TEMPORARY
    *DataType: STR(64)
    *InputType: Text
    *DefaultOption: ""
}
*Feature: PaperSize_Tray1
{
    *OEMDataType: TEMPORARY
    *DataType: STR(64)
    *InputType: Text
    *DefaultOption: ""
}
)";

// Names the records choose from: the keys the rules read and a few more.
constexpr const char* kKeys[] = {
    "_KPZADC_NetworkAddress", "_KPZADC_CommunityName", "HardDisk", "RamDisk", "DuplexModule", "MemorySizeInMByte",
    "FinisherInterposer", "OutTraySide", "FinisherBooklet", "FinisherFolder", "TrimmerSquareFold", "GBCPuncher",
    "OutTrayCenter2", "OutTrayMailBox", "FAXUnit", "OutTrayHCS", "EnvelopeTraySetting", "UseEnvelopeAsPaperType",
    "SmallTraySetting", "FinisherBookletImpression", "FAXType", "FAXMaxSpeedDial", "PrintLimitedOffCoating1",
    "PaperSizeGroupSetting", "PaperSize8KSetting", "SpeedModeSetting", "MinPasswordLength", "UserPromptSetting",
    "MonopolyMailboxBin", "OffsetCatch", "Finisher", "InTrayHCF", "InTrayHCF2", "InTrayHCFA3", "InTrayHCFA3_2",
    "InTrayHCF3_1", "FinisherType", "FinisherPunchHole2", "FinisherPunchHole3", "FinisherPunchHole4",
    "FinisherPunchHole2_4", "FinisherPunchHole2_3", "InTrayEx1", "InTrayEx2", "InTrayEx2HCF", "InTrayEx3",
    "InTrayEx3HCF", "PrinterRomVersionMajor", "PrinterRomVersionMinor", "PrinterRomVersionRevision",
    "TrimmingShiftValueStationaryPaper", "TrimmingShiftValueThickPaper", "InputTray", "SysName",
};
constexpr const char* kCalls[] = {"OpenDevice", "CloseDevice", "SelectDevice", "SetAttribute:_KPZADC_LangId",
                                  "SetAttribute:_KPZADC_Mode", "SetAttribute:_KPZADC_EWSTryAddress",
                                  "SetAttribute:_KPZADC_CommunityName"};

// Mostly the answers that count as success.
LONG Code(uint8_t choice, const std::vector<BYTE>& data) {
  switch (choice % 8) {
    case 0:
    case 1:
    case 2: return 0;
    case 3: return 8;
    case 4: return 1;
    default: {
      LONG v = static_cast<LONG>(choice);
      if (data.size() >= 4) std::memcpy(&v, data.data(), 4);
      return v;
    }
  }
}

LONG Int(const std::vector<BYTE>& data) {
  LONG v = 0;
  if (!data.empty()) std::memcpy(&v, data.data(), std::min<size_t>(data.size(), 4));
  return v;
}

struct Run {
  compat::System* system = nullptr;
  HANDLE printer = nullptr;
  HMODULE library = nullptr;
  std::unique_ptr<Kppf::CDeviceDescription_PlugIn_bin> description;
  std::unique_ptr<kphost::StandInCoreHelperUni> uni;
  DEVMODEW devmode{};
  std::unique_ptr<Kppf::CDeviceModelMgr> manager;
  std::unique_ptr<Kppf::ICstHandler> constraints;
  std::unique_ptr<Kppf::CResourceHandler> resources;
  std::unique_ptr<sheetui::CLayoutHandler> layout;
  sheetui::CDataMgr dataMgr;
  std::unique_ptr<Kppf::SettingsSnapshot> settings;
  template <class F>
  F* Entry(const char* name) {
    auto* f = compat::ProcAs<F>(GetProcAddress(library, name));
    Check(f != nullptr);
    return f;
  }
};

Run& Setup() {
  static Run* run = [] {
    compat::System& s = kpfuzz::RunSystem("adc-answers");
    kpfuzz::InstallSamplePrinter(s, kSample);
    auto* r = new Run;
    r->system = &s;
    // Every message is answered.
    s.messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK});
    const std::u16string dir = s.driverDirectory() + u"\\";
    const std::u16string main = dir + u"KPSAMPLE.dxd";
    std::ifstream in(s.MapPath(main), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Check(!text.empty() && kpfuzz::WriteFile(main, text + kExtraDescription));
    std::filesystem::copy_file(KP_DEVCONFIG_FAKE_PATH, s.MapPath(dir + u"KPZADC.DLL"),
                               std::filesystem::copy_options::overwrite_existing);
    // A reference of the run's own: the stand-in keeps its script while the
    // plug-in loads and frees it around each call.
    r->library = LoadLibraryW(u"KPZADC.DLL");
    Check(r->library != nullptr);

    std::u16string name = u"KP Sample";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    Check(OpenPrinterW(name.data(), &r->printer, &defaults) == TRUE);
    Kppf::CDxdTree tree(main);
    Kppf::DeviceDescriptionBinary binary;
    Check(binary.Build(tree));
    r->description = std::make_unique<Kppf::CDeviceDescription_PlugIn_bin>(std::move(binary));
    r->description->SetBaseDirectory(main);
    kphost::CoreTables tables;
    std::string error;
    Check(kphost::LoadCoreTables(kSample / "KPSAMPLE_UNIDRV.features", tables, error));
    r->uni = std::make_unique<kphost::StandInCoreHelperUni>(tables);
    r->devmode.dmSize = sizeof(DEVMODEW);
    r->manager = std::make_unique<Kppf::CDeviceModelMgr>();
    r->manager->SetDeviceDescription(r->description.get());
    r->manager->SetPublicDevmode(&r->devmode);
    r->manager->SetPrinter(r->printer);
    r->manager->SetCoreHelperUni(r->uni.get());
    Check(r->manager->Initialize(true) == S_OK);
    r->constraints = Kppf::CCstHandler::Create(r->description.get(), r->manager.get());
    r->resources = std::make_unique<Kppf::CResourceHandler>(dir);
    r->layout = std::make_unique<sheetui::CLayoutHandler>();
    Check(r->layout->Initialize(r->description.get(), r->manager.get()));
    r->dataMgr.SetDeviceModelMgr(r->manager.get());
    r->dataMgr.SetConstraintHandler(r->constraints.get());
    r->dataMgr.SetLayoutHandler(r->layout.get());
    r->dataMgr.SetResourceHandler(r->resources.get());
    r->settings = r->dataMgr.BackupSettings();
    return r;
  }();
  return *run;
}

void SetRoute(Run& r, bool local) {
  Check(r.system->spooler().EditPrinter(u"KP Sample", [&](compat::SpoolerPrinter& p) {
    p.portName = local ? u"USB001" : u"IP_127.0.0.1";
    p.attributes &= ~PRINTER_ATTRIBUTE_ENABLE_BIDI;
    if (local) p.attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
  }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Run& r = Setup();
  r.Entry<void()>("AdcFakeReset")();
  const uint8_t flags = data[0];
  const int mode = 1 + (flags & 3) % 3;
  const bool local = (flags & 4) != 0;
  SetRoute(r, local);
  r.dataMgr.SetCurrentOption("pfsst_DevicePF", (flags & 8) ? "Selvane" : "Other");
  r.dataMgr.SetCurrentOption("TrimmerSquareFold", (flags & 16) ? "True" : "False");

  // The stand-in answers 1 for a tray it was not given once any tray is:
  // a walk never runs into the unscripted answers for every index.
  std::vector<BYTE> none(sizeof(Kppf::TrayInfoRecord), 0);
  r.Entry<void(WORD, LONG, const BYTE*)>("AdcFakeSetTray")(0xFFFF, 1, none.data());

  std::vector<std::u16string> published;
  size_t pos = 1;
  while (pos + 4 <= size) {
    const uint8_t op = data[pos], pick = data[pos + 1], codeChoice = data[pos + 2];
    const size_t length = std::min<size_t>(data[pos + 3], size - pos - 4);
    const std::vector<BYTE> bytes(data + pos + 4, data + pos + 4 + length);
    pos += 4 + length;
    const char* key = kKeys[pick % std::size(kKeys)];
    const LONG code = Code(codeChoice, bytes);
    switch (op % 6) {
      case 0:
        r.Entry<void(const char*, LONG)>("AdcFakeSetCall")(kCalls[pick % std::size(kCalls)],
                                                           pick % 2 ? code : Int(bytes));
        break;
      case 1: r.Entry<void(const char*, LONG, LONG)>("AdcFakeAddValue")(key, code, Int(bytes)); break;
      case 2:
        r.Entry<void(const char*, LONG, const char*, DWORD)>("AdcFakeSetString")(
            key, code, reinterpret_cast<const char*>(bytes.data()), static_cast<DWORD>(bytes.size()));
        break;
      case 3: {
        // Now and then a count beyond the 16-bit tray index.
        const DWORD count = bytes.size() >= 4 ? static_cast<DWORD>(Int(bytes)) : pick;
        r.Entry<void(LONG, DWORD)>("AdcFakeSetTrayCount")(code, count);
        break;
      }
      case 4: {
        std::vector<BYTE> record(sizeof(Kppf::TrayInfoRecord), 0);
        // The bytes of the input go to the record's fields: the id and
        // size first, then the two names (unterminated when they fill it).
        for (size_t i = 0; i < bytes.size(); ++i) {
          const size_t at = i < 16 ? i : 424 + (i - 16) % 128;
          record[at] = bytes[i];
        }
        r.Entry<void(WORD, LONG, const BYTE*)>("AdcFakeSetTray")(pick % 8, code, record.data());
        break;
      }
      default: {
        const std::u16string name = Kppf::Utf8ToWide(std::string("LM_") + key);
        std::vector<BYTE> copy = bytes;
        SetPrinterDataW(r.printer, const_cast<LPWSTR>(name.c_str()), REG_BINARY, copy.empty() ? nullptr : copy.data(),
                        static_cast<DWORD>(copy.size()));
        published.push_back(name);
        break;
      }
    }
  }

  sheetui::CADCInfomationControl control(nullptr, &r.dataMgr);
  std::string text;
  const int result = (flags & 32) ? control.GetResult(text) : control.Execute(mode, text);
  (void)result;
  // An address read back ends inside its 256-byte field (each byte at most
  // three bytes of UTF-8).
  if (mode == 2) Check(text.size() <= 3 * sheetui::CADCInfomationControl::kAddressField);
  Check(control.NetworkAddress().size() <= 3 * sheetui::CADCInfomationControl::kAddressField);
  Check(control.CommunityName().size() <= 3 * sheetui::CADCInfomationControl::kCommunityField);

  for (const std::u16string& name : published) DeletePrinterDataW(r.printer, const_cast<LPWSTR>(name.c_str()));
  r.system->messageBoxes().Clear();
  r.dataMgr.RestoreSettings(*r.settings);
  return 0;
}
