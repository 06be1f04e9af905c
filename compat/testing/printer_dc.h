// The drivers behind the printer DCs of one System (System::printerDcs(),
// compat/printer_dc.h): the host and tests register a driver per driver
// name, draw the application's pages, switch the 32-bit print host on and
// despool what it kept.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compat/win_types.h"

namespace compat {

struct PrinterDcCall;

// The render part of a printer driver for one DC (its PDEV), or for the
// playback of one kept document. Every call comes from the thread of the
// DC's caller.
class KP_API PrinterDcDevice {
 public:
  virtual ~PrinterDcDevice();
  // The document starts: its spool job `jobId` is open on the printer
  // handle the device was made for, which the device writes the job's bytes
  // to (WritePrinter). False refuses the document.
  virtual bool StartDoc(const std::u16string& document, DWORD jobId) = 0;
  virtual bool StartPage() = 0;
  // The page ends and is sent.
  virtual bool SendPage() = 0;
  virtual bool EndDoc(bool aborted) = 0;
  virtual ULONG Escape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) = 0;
  // A new DEVMODE for the DC (dmSize + dmDriverExtra bytes); false refuses
  // it.
  virtual bool Reset(const std::vector<BYTE>& devmode) = 0;
  // GetDeviceCaps of the DC; 0 for an index it does not answer.
  virtual int DeviceCaps(int index);
  // A GDI call the application made on the DC while a page is open
  // (compat/testing/gdi.h), after GDI answered it: state changes and
  // drawings alike, so the device can follow the DC's state. False tells a
  // drawing the device could not take. The default takes nothing and
  // answers true.
  virtual bool GdiCall(const PrinterDcCall& call);
};

// A printer driver, as GDI and the spooler reach it for printer DCs.
class KP_API PrinterDcDriver {
 public:
  virtual ~PrinterDcDriver();
  // DrvDocumentEvent of the driver's user-interface part (`dc` is null for
  // QUERYFILTER and CREATEDCPRE).
  virtual int DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inputSize, PVOID input, ULONG outputSize,
                            PVOID output) = 0;
  // The render part for a DC (`information`: an information context) of
  // the printer whose handle `printer` is (open as long as the device
  // lives), with `devmode` (dmSize + dmDriverExtra bytes; empty when the DC
  // has none). Null refuses the DC.
  virtual std::unique_ptr<PrinterDcDevice> EnableDevice(HANDLE printer, const std::vector<BYTE>& devmode,
                                                        bool information) = 0;
};

// What the application draws on the open page of a DC: run on the DC's
// device. False tells a failed drawing.
using PrinterDcDrawing = std::function<bool(PrinterDcDevice& device)>;

// One kept document of the 32-bit print host played back by Despool.
struct DespooledDocument {
  DWORD jobId = 0;
  DWORD priority = 0;  // the job's priority when it was played
  std::u16string document;
  // Every step went through: the device's document, pages, drawings and
  // escapes answered as they did when they were kept.
  bool played = false;
};

class KP_API PrinterDcs {
 public:
  PrinterDcs();
  ~PrinterDcs();
  PrinterDcs(const PrinterDcs&) = delete;
  PrinterDcs& operator=(const PrinterDcs&) = delete;

  // The driver of the printers whose driver is `driverName` (compared
  // without case). A printer without a registered driver gets DCs without
  // events and without a device: documents go to its spool job empty and
  // every escape answers 0.
  void RegisterDriver(std::u16string_view driverName, std::shared_ptr<PrinterDcDriver> driver);
  void UnregisterDriver(std::u16string_view driverName);
  std::shared_ptr<PrinterDcDriver> FindDriver(std::u16string_view driverName) const;

  // The process is the system's print host of 32-bit applications: the
  // command line (System::commandLine) names "splwow64.exe" while this is
  // on, and DCs made from then on spool metafiles (compat/printer_dc.h):
  // their documents are kept in memory, with the pages, the drawings and
  // the escapes sent while the document was open, until Despool. Turning it
  // off restores the command line.
  void SetPrintHost32(bool on);
  bool printHost32() const;

  // The number of elements QUERYFILTER offers the driver (14 unless set); a
  // driver that needs more is asked again once with that many.
  UINT filterElements() const;
  void setFilterElements(UINT elements);

  // Draws on the open page of the printer DC `dc`: at once on its device,
  // or kept with the page in the 32-bit print host. False when `dc` is no
  // printer DC with a page open, has no device, or the drawing fails.
  bool Draw(HDC dc, PrinterDcDrawing drawing);

  // The spooler despools the documents kept for `printerName`: each whose
  // document has ended, the highest job priority first and jobs of equal
  // priority in queue order, in a process that is not the 32-bit print host
  // (the command line names the spooler meanwhile). Each is played through
  // the render part of the printer's driver on a printer handle of its
  // own, into its spool job (the job's bytes are then the device's), and
  // forgotten; its kept escape inputs are wiped. A document whose job is
  // gone is dropped unplayed.
  std::vector<DespooledDocument> Despool(std::u16string_view printerName);
  // Documents kept and not despooled yet (ended or not).
  size_t KeptDocuments() const;

  // The state behind the functions of compat/printer_dc.h.
  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

}  // namespace compat
