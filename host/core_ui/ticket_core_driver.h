// The PrintTicket half of the stand-in Unidrv core driver: it runs a UI
// plug-in's PrintTicket provider the way the core driver does, one step
// per call, so that a test (or `kphost ticket`) can look between the steps:
//
//   Load            the plug-in file from the driver directory (the loader
//                   runs its DllMain), DllGetClassObject and DllCanUnloadNow
//   CreateProvider  DllGetClassObject(CLSID_OEMPTPROVIDER, IClassFactory),
//                   then CreateInstance(IPrintOemPrintTicketProvider)
//   Versions        GetSupportedVersions (the driver needs version 1)
//   Bind            BindPrinter(version 1)
//   Publish         PublishPrintTicketHelperInterface with the core helper
//   QueryNamespace  QueryDeviceDefaultNamespace
//   FinishTicket    ConvertDevModeToPrintTicket on a PrintTicket
//   FinishCapabilities  CompletePrintCapabilities on a PrintCapabilities
//   Teardown        Release, DllCanUnloadNow, FreeLibrary
//
// The provider's namespace texts are read as the core driver reads them:
// up to the first NUL, whatever length the BSTR counts (the provider counts
// the URI's terminator in it).
//
// Each step appends what it did and what the plug-in answered to Steps().
#pragma once

#include <string>
#include <vector>

#include "compat/msxml.h"
#include "compat/print_oem_ui.h"
#include "host/core_ui/plugin_module.h"
#include "host/standin/core_helper.h"

namespace kphost {

// The "name" attributes of the root's psf:Feature children (written as
// they are), in order; empty when there are none or they cannot be read.
std::vector<std::u16string> RootFeatureNames(IXMLDOMDocument2* document);

class TicketCoreDriver {
 public:
  // `printer` names a printer of the current System (opened here for the
  // provider's printer handle); `helper` must outlive the driver.
  TicketCoreDriver(std::u16string printer, StandInCoreHelperUni& helper);
  ~TicketCoreDriver();  // tears down what is still up
  TicketCoreDriver(const TicketCoreDriver&) = delete;
  TicketCoreDriver& operator=(const TicketCoreDriver&) = delete;

  // Loads `fileName` from the driver directory of the current System. False
  // when it cannot be loaded or lacks DllGetClassObject or DllCanUnloadNow.
  bool Load(const std::u16string& fileName);
  HRESULT CreateProvider();
  // S_OK when the provider serves version 1.
  HRESULT Versions();
  // S_OK when the provider bound with at least one namespace; the first is
  // in boundNamespace().
  HRESULT Bind();
  HRESULT Publish();
  HRESULT QueryNamespace();
  const std::u16string& boundNamespace() const { return bound_; }
  const std::u16string& deviceNamespace() const { return device_; }
  // The provider's part of the documents; the step also names the root
  // features it took out.
  HRESULT FinishTicket(IXMLDOMDocument2* ticket, std::vector<BYTE>& devmode);
  HRESULT FinishCapabilities(IXMLDOMDocument2* capabilities);
  void Teardown();

  IPrintOemPrintTicketProvider* provider() const { return provider_; }
  HANDLE printerHandle() const { return printer_; }
  const std::vector<std::string>& Steps() const { return steps_; }

 private:
  void Step(std::string text) { steps_.push_back(std::move(text)); }
  // "removed: A, B" (or "removed nothing") for the root features `before`
  // had that `document` no longer has.
  static std::string Removed(const std::vector<std::u16string>& before, IXMLDOMDocument2* document);

  std::u16string printerName_;
  HANDLE printer_ = nullptr;
  StandInCoreHelperUni& helper_;
  PluginModule module_;
  IPrintOemPrintTicketProvider* provider_ = nullptr;
  std::u16string bound_;
  std::u16string device_;
  std::vector<std::string> steps_;
};

}  // namespace kphost
