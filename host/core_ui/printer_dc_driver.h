// The stand-in Unidrv core driver behind the printer DCs of the current
// System (compat/printer_dc.h), as GDI and the spooler reach a printer
// driver: its user-interface half, a UiCoreDriver whose UI plug-in is
// loaded and published, gets every document event (DrvDocumentEvent hands
// it to the plug-in's DocumentEvent); each DC gets a render half of its own,
// a UnidrvCoreDriver that loads the render plug-in, builds its PDEV with the
// DC's DEVMODE on the DC's printer handle and renders the document into the
// spool job GDI opened (the kept documents of the 32-bit print host alike,
// when they are despooled).
//
// What went through is kept for a caller to show: the events with their
// answers, the escapes each render half answered, the job-data blocks
// (KQDj) they were sent and, per render half, its steps, its job and the
// routes of its drawing calls. The blocks hold the job's secrets: they are
// wiped when the driver goes, and a caller shows them only through a dump
// that masks the secrets.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/printer_dc.h"
#include "host/core_ui/ui_core_driver.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"
#include "host/unidrv/core_driver.h"

namespace kphost {

class PrinterDcCoreDriver;

// The render half of one printer DC, or of one kept document played at
// despool.
class PrinterDcRenderDevice : public compat::PrinterDcDevice {
 public:
  PrinterDcRenderDevice(PrinterDcCoreDriver& owner, size_t index, const CoreTables& tables);
  ~PrinterDcRenderDevice() override;

  // Loads the render plug-in `fileName` and brings its PDEV up on `printer`
  // with `devmode`. False, with the step that failed in `failed`, when a
  // step fails.
  bool Bring(const std::u16string& fileName, HANDLE printer, const std::vector<BYTE>& devmode, std::string& failed);

  bool StartDoc(const std::u16string& document, DWORD jobId) override;
  bool StartPage() override;
  bool SendPage() override;
  bool EndDoc(bool aborted) override;
  ULONG Escape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override;
  bool Reset(const std::vector<BYTE>& devmode) override;
  int DeviceCaps(int index) override;

  UnidrvCoreDriver& driver() { return driver_; }
  StandInCoreHelperUni& helper() { return helper_; }

 private:
  PrinterDcCoreDriver& owner_;
  size_t index_;
  StandInCoreHelperUni helper_;
  UnidrvCoreDriver driver_;
  bool open_ = false;
};

class PrinterDcCoreDriver : public compat::PrinterDcDriver {
 public:
  // One document event, in the order they came.
  struct Event {
    HDC dc = nullptr;  // null for QUERYFILTER and CREATEDCPRE
    int event = 0;
    int answer = 0;
    bool pluginAnswered = true;  // false: the plug-in's DocumentEvent failed (the answer is 0)
  };
  // One escape a render half answered.
  struct Escape {
    size_t device = 0;  // index into devices()
    ULONG code = 0;
    ULONG inputSize = 0;
    ULONG outputSize = 0;
    ULONG answer = 0;
  };
  // One render half, made for a DC or for a despooled document.
  struct Device {
    bool information = false;  // an information context's
    bool despool = false;      // made after the 32-bit print host ended, by Despool
    bool up = false;           // its PDEV was brought up
    std::string failed;        // the step that failed, when one did
    DWORD jobId = 0;           // the document it rendered (0: none)
    std::u16string document;
    int hooked = 0, engine = 0;  // its drawing calls' routes
    std::vector<std::string> steps;  // its core driver's, once it is gone
  };

  // `ui` (its plug-in published; it outlives this driver) gets the events;
  // `tables` make each render half's core helper, which `prepareHelper`
  // (when given) finishes (the printer's forms and name); `renderFile` is the
  // render plug-in's file in the driver directory.
  PrinterDcCoreDriver(UiCoreDriver& ui, CoreTables tables, std::u16string renderFile,
                      std::function<void(StandInCoreHelperUni&)> prepareHelper = {});
  ~PrinterDcCoreDriver() override;  // wipes the kept job-data blocks

  int DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inputSize, PVOID input, ULONG outputSize,
                    PVOID output) override;
  std::unique_ptr<compat::PrinterDcDevice> EnableDevice(HANDLE printer, const std::vector<BYTE>& devmode,
                                                        bool information) override;

  // Render halves made from now on count as despool's.
  void SetDespooling(bool on) { despooling_ = on; }

  const std::vector<Event>& events() const { return events_; }
  const std::vector<Escape>& escapes() const { return escapes_; }
  const std::vector<Device>& devices() const { return devices_; }
  // The KQDj inputs, in order, and the device each went to.
  struct Block {
    size_t device = 0;
    std::vector<BYTE> bytes;
  };
  const std::vector<Block>& jobDataBlocks() const { return blocks_; }

 private:
  friend class PrinterDcRenderDevice;

  UiCoreDriver& ui_;
  CoreTables tables_;
  std::u16string renderFile_;
  std::function<void(StandInCoreHelperUni&)> prepareHelper_;
  bool despooling_ = false;
  std::vector<Event> events_;
  std::vector<Escape> escapes_;
  std::vector<Device> devices_;
  std::vector<Block> blocks_;
};

// "CREATEDCPRE", "STARTDOCPOST", ... for a document-event code; "event N"
// for another.
std::string DocumentEventName(int event);
// "KQDj", "KQDm", ... for the private escapes of the job data, else the
// code in hexadecimal.
std::string PrivateEscapeName(ULONG code);

}  // namespace kphost
