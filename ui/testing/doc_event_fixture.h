// Test fixture of the document events on printer DCs: the sample model and
// the UI plug-in object of OemUiTest, registered as the user-interface part
// of the sample driver's printer DCs (compat/testing/printer_dc.h), whose
// render part is a stand-in render plug-in. The stand-in answers the UI
// plug-in's private escapes as the render plug-in does: it marks the
// document at KQDl, tells at KQDm whether it renders the document and hands
// out the DEVMODE it was made with (or one a test gives), and records every
// escape, each KQDj block and each KQDn file name.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compat/printer_dc.h"
#include "compat/testing/printer_dc.h"
#include "compat/testing/source_tree.h"
#include "compat/winddiui.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/description_cache.h"
#include "framework/settings/plugin_devmode_section.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/doc_event_dispatch.h"
#include "ui/docevents/render_send_data.h"
#include "ui/testing/oem_ui_fixture.h"

namespace sheetui::testing {

// One escape a stand-in device was sent.
struct SentEscape {
  ULONG code = 0;
  std::vector<BYTE> input;
};

// What the stand-in render devices saw and how they answer.
struct FakeRender {
  struct Device {
    HANDLE printer = nullptr;
    std::vector<BYTE> devmode;  // the DEVMODE it was made with
    bool enabled = false;       // KQDl came
    bool started = false;       // its document started (it renders)
    DWORD jobId = 0;
    std::vector<SentEscape> escapes;
    std::vector<std::vector<BYTE>> jobData;   // KQDj blocks
    std::vector<std::u16string> jobDataFiles;  // KQDn names
  };
  std::vector<Device> devices;

  // Answers of a test.
  bool answersState = true;                   // KQDm is answered at all
  std::optional<std::vector<BYTE>> image;     // the DEVMODE image handed out (else the device's)
  std::optional<int> imageSize;               // the size answered for it (else the image's)
  std::vector<BYTE> featureOptions;           // selector 5
  std::optional<int32_t> jobDataState;        // selector 2 (else 2 while marked and not started)
  // Answers the escapes the cases above do not (unset, or no value: 0).
  std::function<std::optional<ULONG>(ULONG code, ULONG inputSize, const BYTE* input, ULONG outputSize,
                                     void* output)>
      answerOther;

  // The pseudo codes with which a device's escapes list its pages' starts
  // and ends in their place.
  static constexpr ULONG kStartPageMark = 0xFFFF0001;
  static constexpr ULONG kEndPageMark = 0xFFFF0002;
  // Told of each page start ("StartPage") and page sent ("EndPage").
  std::function<void(const char* step)> onPageStep;

  ULONG Answer(size_t device, ULONG code, ULONG inputSize, const void* input, ULONG outputSize, void* output) {
    Device& d = devices[device];
    const auto* in = static_cast<const BYTE*>(input);
    d.escapes.push_back({code, std::vector<BYTE>(in, in + inputSize)});
    const auto fail = static_cast<ULONG>(-1);
    switch (code) {
      case kEscEnableJobData:
        if (inputSize < 8 || ReadInt(in) != 1) return fail;
        d.enabled = true;
        return 1;
      case kEscJobData:
        d.jobData.emplace_back(in, in + inputSize);
        return 1;
      case kEscOpenJobDataFile: {
        std::u16string name;
        for (ULONG i = 0; i + 1 < inputSize; i += 2) {
          const char16_t c = static_cast<char16_t>(in[i] | in[i + 1] << 8);
          if (!c) break;
          name.push_back(c);
        }
        d.jobDataFiles.push_back(name);
        return 1;
      }
      case kEscQueryRenderState: {
        if (!answersState) return 0;
        if (inputSize != 8) return fail;
        const int32_t selector = ReadInt(in);
        if (selector == kRenderStateJobDataEnabled || selector == kRenderStateDocumentStarted) {
          const int32_t value = selector == kRenderStateDocumentStarted ? (d.started ? 1 : 0)
                                : jobDataState                         ? *jobDataState
                                                                       : (d.enabled && !d.started ? 2 : 0);
          if (outputSize >= 8) {
            std::memset(output, 0, 8);
            std::memcpy(output, &value, 4);
          }
          return 8;
        }
        const std::vector<BYTE>* bytes = nullptr;
        if (selector == kRenderStateUnidrvDevmode || selector == kRenderStatePsDevmode)
          bytes = image ? &*image : &d.devmode;
        else if (selector == kRenderStateFeatureOptions)
          bytes = &featureOptions;
        if (!bytes) return fail;
        const int size = imageSize && bytes != &featureOptions ? *imageSize : static_cast<int>(bytes->size());
        if (output && outputSize >= static_cast<ULONG>(size))
          std::memcpy(output, bytes->data(), std::min<size_t>(bytes->size(), static_cast<size_t>(size)));
        return static_cast<ULONG>(size);
      }
      default:
        if (answerOther)
          if (const std::optional<ULONG> answer = answerOther(code, inputSize, in, outputSize, output)) return *answer;
        return 0;
    }
  }
  static int32_t ReadInt(const BYTE* at) {
    int32_t v = 0;
    std::memcpy(&v, at, 4);
    return v;
  }
  // The codes sent to a device, in order.
  std::vector<ULONG> Codes(size_t device) const {
    std::vector<ULONG> codes;
    for (const SentEscape& e : devices[device].escapes) codes.push_back(e.code);
    return codes;
  }
};

// Whether any file below `root` holds `secret`, in ANSI or in UTF-16; the
// first such file in `where`.
inline bool AnyFileHolds(const std::filesystem::path& root, const std::string& secret, std::string& where) {
  std::string wide;
  for (const char c : secret) {
    wide.push_back(c);
    wide.push_back('\0');
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = compat::testing::ReadFileBytes(entry.path());
    if (bytes.find(secret) != std::string::npos || bytes.find(wide) != std::string::npos) {
      where = entry.path().string();
      return true;
    }
  }
  return false;
}

class FakeRenderDevice : public compat::PrinterDcDevice {
 public:
  FakeRenderDevice(FakeRender& render, size_t index) : render_(render), index_(index) {}
  bool StartDoc(const std::u16string&, DWORD jobId) override {
    render_.devices[index_].started = true;
    render_.devices[index_].jobId = jobId;
    return true;
  }
  bool StartPage() override {
    render_.devices[index_].escapes.push_back({FakeRender::kStartPageMark, {}});
    if (render_.onPageStep) render_.onPageStep("StartPage");
    return true;
  }
  bool SendPage() override {
    render_.devices[index_].escapes.push_back({FakeRender::kEndPageMark, {}});
    if (render_.onPageStep) render_.onPageStep("EndPage");
    return true;
  }
  bool EndDoc(bool) override { return true; }
  ULONG Escape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override {
    return render_.Answer(index_, code, inputSize, input, outputSize, output);
  }
  bool Reset(const std::vector<BYTE>& devmode) override {
    render_.devices[index_].devmode = devmode;
    return true;
  }

 private:
  FakeRender& render_;
  size_t index_;
};

// The sample driver's printer DCs: document events to the plug-in object,
// the render part the stand-in.
class DocEventPrinterDriver : public compat::PrinterDcDriver {
 public:
  struct Event {
    int event;
    int answer;
  };
  DocEventPrinterDriver(IOemUI* plugin, FakeRender& render) : plugin_(plugin), render_(render) {}

  int DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inputSize, PVOID input, ULONG outputSize,
                    PVOID output) override {
    if (beforeEvent) beforeEvent(printer, event);
    INT answer = 0;
    EXPECT_EQ(plugin_->DocumentEvent(printer, dc, event, inputSize, input, outputSize, output, &answer), S_OK);
    events.push_back({event, answer});
    if (event == DOCUMENTEVENT_CREATEDCPRE) printers.push_back(printer);
    return answer;
  }
  std::unique_ptr<compat::PrinterDcDevice> EnableDevice(HANDLE printer, const std::vector<BYTE>& devmode,
                                                        bool) override {
    render_.devices.push_back({});
    render_.devices.back().printer = printer;
    render_.devices.back().devmode = devmode;
    return std::make_unique<FakeRenderDevice>(render_, render_.devices.size() - 1);
  }

  std::vector<Event> events;
  std::vector<HANDLE> printers;  // of each DC, in the order they were made
  // Run before each event reaches the plug-in object (a test changes the
  // job object's settings there, as a user would before the job starts).
  std::function<void(HANDLE printer, int event)> beforeEvent;

 private:
  IOemUI* plugin_;
  FakeRender& render_;
};

class DocEventTest : public OemUiTest {
 protected:
  ~DocEventTest() override {
    sys_->printerDcs().UnregisterDriver(kSampleDriverName);
    driver_.reset();
  }

  // The sample installed (with `extraDescription`; the sample holds the job
  // type, the secure-print settings and the mark of the driver's own jobs
  // that the document events read), the plug-in published
  // to the Unidrv or PostScript core, its default DEVMODE made and the
  // printer DCs' driver registered.
  void Prepare(bool postScript = false, const std::string& extraDescription = "",
               const std::vector<std::string>& withoutFeatures = {}) {
    InstallSample(extraDescription, withoutFeatures);
    plugin_ui_ = Published(postScript);
    devmode_ = DefaultDevmode(postScript);
    driver_ = std::make_shared<DocEventPrinterDriver>(plugin_ui_, render_);
    sys_->printerDcs().RegisterDriver(kSampleDriverName, driver_);
  }

  HDC Create(const std::vector<BYTE>* devmode = nullptr) {
    const std::vector<BYTE>& dm = devmode ? *devmode : devmode_;
    return CreateDCW(reinterpret_cast<LPCWSTR>(u"WINSPOOL"), reinterpret_cast<LPCWSTR>(kSamplePrinterName), nullptr,
                     dm.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dm.data()));
  }
  static int StartDocument(HDC dc, const char16_t* name = u"report") {
    DOCINFOW info{sizeof(DOCINFOW), reinterpret_cast<LPCWSTR>(name), nullptr, nullptr, 0};
    return StartDocW(dc, &info);
  }
  // A document of `pages` empty pages on a new DC, the DC deleted; its job.
  int PrintDocument(int pages = 1) {
    const HDC dc = Create();
    EXPECT_NE(dc, nullptr);
    const int job = StartDocument(dc);
    for (int i = 0; i < pages; ++i) {
      StartPage(dc);
      EndPage(dc);
    }
    EndDoc(dc);
    DeleteDC(dc);
    return job;
  }
  // A one-page document on a new DC made with `devmode`, the DC deleted:
  // the StartDocW answer and the last error it left (the page and the end of
  // the document only when it started).
  struct StartedDocument {
    int job = 0;
    DWORD lastError = 0;
  };
  StartedDocument PrintOnePage(const std::vector<BYTE>& devmode) {
    const HDC dc = Create(&devmode);
    EXPECT_NE(dc, nullptr);
    StartedDocument started;
    SetLastError(0);
    started.job = StartDocument(dc);
    started.lastError = GetLastError();
    if (started.job > 0) {
      StartPage(dc);
      EndPage(dc);
      EndDoc(dc);
    }
    DeleteDC(dc);
    return started;
  }

  // The settings type and the storage kind of the job-time prompts'
  // answers (kept for the user, outside the DEVMODE).
  static constexpr int32_t kSettingsTypeJobPrompt = 4;
  static constexpr int32_t kStorageKindPopup = 4;

  // The sample's default DEVMODE with `settings` chosen as the printing
  // preferences leave them; the settings a job-time prompt asks for are
  // saved for the user as the prompt keeps them.
  std::vector<BYTE> DevmodeWith(const std::vector<std::pair<std::string, std::string>>& settings) {
    std::vector<BYTE> devmode = devmode_;
    Kppf::CDeviceModelMgr model;
    model.SetDeviceDescription(Kppf::CDXDSingleton::Instance().GetDescription(printer_));
    model.SetPrinter(printer_);
    model.SetCoreHelperUni(&Uni());
    model.SetPublicDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()));
    model.SetPrivateDevmode(reinterpret_cast<Kppf::PluginDevmodeHeader*>(devmode.data() + SectionOffset(false)));
    EXPECT_EQ(model.Initialize(true), S_OK);
    bool prompted = false;
    for (const auto& [feature, option] : settings) {
      EXPECT_EQ(model.SetCurrentOption(feature, option), S_OK) << feature;
      int32_t kind = 0;
      if (model.GetStorageKind(kind, feature) && kind == kStorageKindPopup) prompted = true;
    }
    if (prompted) EXPECT_TRUE(model.SaveSettings(printer_, kSettingsTypeJobPrompt));
    return devmode;
  }

  // `feature` as a new settings model of the printer reads it from the
  // sample's default DEVMODE and the user's and printer's kept settings.
  std::string KeptOption(const std::string& feature) {
    std::vector<BYTE> devmode = devmode_;
    Kppf::CDeviceModelMgr model;
    model.SetDeviceDescription(Kppf::CDXDSingleton::Instance().GetDescription(printer_));
    model.SetPrinter(printer_);
    model.SetCoreHelperUni(&Uni());
    model.SetPublicDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()));
    model.SetPrivateDevmode(reinterpret_cast<Kppf::PluginDevmodeHeader*>(devmode.data() + SectionOffset(false)));
    EXPECT_EQ(model.Initialize(true), S_OK);
    model.LoadSettings(printer_, kSettingsTypeJobPrompt, true);
    std::string option;
    EXPECT_EQ(model.GetCurrentOption(feature, option), S_OK) << feature;
    return option;
  }

  // The job object of the DC made last.
  CDocEvent* LastHandler() {
    return driver_->printers.empty() ? nullptr : FindDocEventHandler(driver_->printers.back());
  }

  FakeRender render_;
  std::shared_ptr<DocEventPrinterDriver> driver_;
  IOemUI* plugin_ui_ = nullptr;
  std::vector<BYTE> devmode_;
};

}  // namespace sheetui::testing
