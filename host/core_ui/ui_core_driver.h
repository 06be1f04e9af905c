// The user-interface half of the stand-in core drivers (Unidrv and
// PostScript alike): it runs a UI plug-in the way the core drivers do, one
// step per call, so that a test (or `kphost sheet`) can look between the
// steps:
//
//   Load          the plug-in file from the driver directory (the loader
//                 runs its DllMain), DllGetClassObject and DllCanUnloadNow
//   CreatePlugin  DllGetClassObject(CLSID_OEMUI, IClassFactory), then
//                 CreateInstance(IPrintOemUI2)
//   QueryInfo     GetInfo: signature, version, requested helpers
//   Publish       PublishDriverInterface with the core driver's object, as
//                 often as the plug-in accepts it (at most three times): its
//                 QueryInterface answers the core helper of this core driver
//                 and its core UI (RecordingCoreUI)
//   InitializePrinter  PrinterEvent(PRINTER_EVENT_INITIALIZE) for the
//                 printer, as the spooler has the core driver pass it on
//                 once when the printer is installed
//   BuildDevmode  DevMode(OEMDM_SIZE) and DevMode(OEMDM_DEFAULT) into a
//                 DEVMODE of the core helper with room for the section after
//                 the core's part (the input is the core helper's default
//                 DEVMODE without one)
//   BeginSheet    the printing-preferences sheet (DocumentPropertySheets)
//                 or the printer-properties sheet (DevicePropertySheets):
//                 INIT with the sheet parameters and a new common sheet
//                 (compat/testing/common_sheet.h) whose callback takes the
//                 plug-in's pages, then GET_INFO_HEADER
//   RunSheet      the common sheet shown with those pages (the scripted
//                 user's step for it queued by the caller)
//   EndSheet      SET_RESULT with the sheet's result (CPSUI_OK when it was
//                 applied, CPSUI_CANCEL when not), then DESTROY
//   Teardown      Release, DllCanUnloadNow, FreeLibrary (the loader runs
//                 DllMain for the detach)
//
// While a printing-preferences sheet is open the core helper works on the
// DEVMODE BuildDevmode built (it is the DEVMODE the sheet edits).
//
// Each step appends what it did and what the plug-in answered to Steps().
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compat/print_oem_ui.h"
#include "compat/testing/common_sheet.h"
#include "host/core_ui/core_ui_objects.h"
#include "host/core_ui/plugin_module.h"
#include "host/standin/core_helper.h"

namespace kphost {

class UiCoreDriver {
 public:
  // `printer` names a printer of the current System (opened here for the
  // calls' printer handle). The helper is the Unidrv or the PostScript one
  // (it must outlive the driver); the driver makes its own core UI.
  UiCoreDriver(std::u16string printer, StandInCoreHelperUni& helper);
  UiCoreDriver(std::u16string printer, StandInCoreHelperPS& helper);
  ~UiCoreDriver();  // tears down what is still up
  UiCoreDriver(const UiCoreDriver&) = delete;
  UiCoreDriver& operator=(const UiCoreDriver&) = delete;

  bool postScript() const { return ps_ != nullptr; }

  // Loads `fileName` from the driver directory of the current System. False
  // when it cannot be loaded or lacks DllGetClassObject or DllCanUnloadNow.
  bool Load(const std::u16string& fileName);
  HRESULT CreatePlugin();
  // The three GetInfo answers; S_OK when all three were given.
  HRESULT QueryInfo();
  DWORD signature() const { return signature_; }
  DWORD version() const { return version_; }
  DWORD requestedHelpers() const { return helpers_; }
  // S_OK when the plug-in took the first object; the answers of every call
  // in publishAnswers().
  HRESULT Publish();
  const std::vector<HRESULT>& publishAnswers() const { return publishAnswers_; }

  // The plug-in's answer; E_FAIL without a plug-in.
  HRESULT InitializePrinter();

  // Load, CreatePlugin, QueryInfo, Publish and InitializePrinter in turn,
  // then BuildDevmode when `withDevmode`: null when every step succeeded,
  // else what the first failing step did ("loading the user-interface
  // plug-in", ...), for a command's error line.
  const char* Prepare(const std::u16string& fileName, bool withDevmode);

  HRESULT BuildDevmode();
  const std::vector<BYTE>& devmode() const { return devmode_; }
  // The DEVMODE itself, for a caller that plays an application changing it
  // before the sheet opens (its size stays).
  std::vector<BYTE>& devmode() { return devmode_; }
  DWORD sectionSize() const { return sectionSize_; }
  // Where the plug-in's section starts in a DEVMODE of this core driver.
  size_t SectionOffset() const;

  // An application hands `application` (a DEVMODE of this core driver of
  // the size of devmode(), its settings changed) to the printer: the core
  // driver merges it into devmode() (its own part), then the plug-in
  // (DevMode OEMDM_MERGE with `application` in and devmode() out). The
  // plug-in's answer; E_FAIL without a plug-in, a DEVMODE or a DEVMODE of
  // that size, or when the core driver refuses it. A step.
  HRESULT MergeDevmode(const std::vector<BYTE>& application);

  // DeviceCapabilities(`capability`) of the plug-in for the printer, with
  // the DEVMODE BuildDevmode built and its section, as the core driver
  // passes an application's query on (`output` null for a count, `old` the
  // core driver's own answer). The plug-in's answer; E_FAIL without a
  // plug-in or a DEVMODE. Not a step.
  HRESULT DeviceCapabilities(WORD capability, void* output, DWORD old, DWORD* result);

  // INIT of the sheet (`device`: the printer-properties sheet) with
  // OEMUIPSPARAM {the printer and its name, the core driver's object as
  // poemuiobj, the flags DM_USER_DEFAULT (document) or 0 (device, and with
  // `application` a document sheet an application opened for its own
  // document), and for a document sheet the DEVMODE of BuildDevmode and
  // its section}, then GET_INFO_HEADER. The INIT answer; E_FAIL without a
  // plug-in or (for a document sheet) a DEVMODE.
  HRESULT BeginSheet(bool device, bool application = false);
  // Runs the common sheet of BeginSheet with `caption`: CPSUI_OK,
  // CPSUI_CANCEL, or -1 when it could not run (no page can be shown, the
  // script ran out).
  LONG_PTR RunSheet(const std::u16string& caption);
  // SET_RESULT (SETRESULT_INFO with `result`; -1 counts as CPSUI_CANCEL),
  // then DESTROY. The SET_RESULT answer.
  HRESULT EndSheet(LONG_PTR result);
  // The common sheet of the last BeginSheet; null before.
  compat::testing::CommonSheetHost* sheetHost() const { return sheetHost_.get(); }
  const OEMUIPSPARAM& sheetParams() const { return sheetParams_; }

  // Release of the plug-in object, then a new one of the loaded module
  // (CreatePlugin, QueryInfo, Publish), as the core driver makes one for
  // each sheet it opens; the DEVMODE stays. The first failing step's
  // answer (S_OK when all worked).
  HRESULT RenewPlugin();
  // Release, DllCanUnloadNow and FreeLibrary of what is up.
  void Teardown();
  // DllCanUnloadNow's answer when Teardown unloaded the plug-in; none while
  // it was never asked (nothing loaded, or a module without it).
  std::optional<HRESULT> canUnloadAfterRelease() const { return canUnload_; }

  IPrintOemUI2* plugin() const { return plugin_; }
  HANDLE printerHandle() const { return printer_; }
  RecordingCoreUI& coreUI() { return coreUI_; }
  CoreDriverObject& coreObject() { return *core_; }
  const std::vector<std::string>& Steps() const { return steps_; }

 private:
  UiCoreDriver(std::u16string printer, IPrintCoreHelper* helper, StandInCoreHelperUni* uni,
               StandInCoreHelperPS* ps);
  std::vector<BYTE> NewDevmode(size_t extra) const;
  void Step(std::string_view text) { steps_.emplace_back(text); }

  std::u16string printerName_;
  HANDLE printer_ = nullptr;
  StandInCoreHelperUni* uni_;
  StandInCoreHelperPS* ps_;
  RecordingCoreUI coreUI_;
  std::unique_ptr<CoreDriverObject> core_;
  PluginModule module_;
  IPrintOemUI2* plugin_ = nullptr;
  DWORD signature_ = 0;
  DWORD version_ = 0;
  DWORD helpers_ = 0;
  std::vector<HRESULT> publishAnswers_;
  std::vector<BYTE> devmode_;
  DWORD sectionSize_ = 0;
  std::optional<HRESULT> canUnload_;
  std::unique_ptr<compat::testing::CommonSheetHost> sheetHost_;
  OEMUIPSPARAM sheetParams_{};
  bool deviceSheet_ = false;
  std::vector<std::string> steps_;
};

}  // namespace kphost
