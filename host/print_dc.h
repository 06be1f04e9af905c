// kphost print's printer driver, as GDI reaches it for the sample printer's
// DCs (compat/testing/printer_dc.h): its user-interface part is the loaded
// user-interface plug-in, which gets every document event the DC delivers
// (DrvDocumentEvent through IPrintOemUI2::DocumentEvent); its render part
// is, for each DC and for each document the spooler despools, a stand-in
// Unidrv core driver over the render plug-in with a PDEV of the DC's
// DEVMODE, which renders the document into the DC's spool job.
//
// The driver keeps what passed (PrintDcLog): the events with their
// answers, the private escapes of the job data that reached a render part
// with the items of each job-data block (passwords as "***"), and the
// steps and drawing routes of every render part.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compat/print_oem_ui.h"
#include "compat/testing/printer_dc.h"
#include "host/pscript/ps_device.h"
#include "host/standin/core_tables.h"
#include "host/unidrv/core_driver.h"

namespace kphost {

struct PrintDcLog {
  // "DOCUMENTEVENT_STARTDOC: 1" ..., the private escapes ("KQDl: 1"), the
  // items of their job-data blocks ("  item 4098 ...") and the render
  // parts made ("render part 2 for a DC" / "... for the despool of job 3"),
  // in the order they came.
  std::vector<std::string> lines;
  // The events delivered, with the user-interface plug-in's answer.
  struct Event {
    int event = 0;
    int answer = 0;
  };
  std::vector<Event> events;
  // The steps of every render part, each line prefixed with its number.
  std::vector<std::string> steps;
  // The drawing routes of the render parts that printed a document.
  std::vector<DrawingRoute> routes;
  // The render part that failed to come up (its last step), if any.
  std::string refused;
  // The data of job-data item 8195 (a fax job's cover sheet) of the last
  // job-data block handed over by escape that carried one.
  std::vector<BYTE> coverSheet;
};

// DOCUMENTEVENT_STARTDOC ... for an event code; "event N" for another.
std::string DocumentEventName(int event);

// A render part of one DC, or of one despooled document.
class HostRenderDevice : public compat::PrinterDcDevice {
 public:
  // Brings the render plug-in `renderFile` up on the DC's printer handle
  // `printer` with `devmode`; ready() tells whether every step went
  // through.
  HostRenderDevice(HANDLE printer, const std::vector<BYTE>& devmode, const CoreTables& tables,
                   const std::u16string& renderFile, int number, PrintDcLog& log);
  ~HostRenderDevice() override;
  bool ready() const { return ready_; }
  UnidrvCoreDriver& driver() { return *driver_; }

  bool StartDoc(const std::u16string& document, DWORD jobId) override;
  bool StartPage() override;
  bool SendPage() override;
  bool EndDoc(bool aborted) override;
  ULONG Escape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override;
  bool Reset(const std::vector<BYTE>& devmode) override;
  // The drawings among the DC's GDI calls go to the core driver's drawing
  // calls (host/unidrv/printer_dc_drawing.h).
  bool GdiCall(const compat::PrinterDcCall& call) override;

 private:
  void Flush();

  PrintDcLog& log_;
  int number_;
  std::unique_ptr<StandInCoreHelperUni> helper_;
  std::unique_ptr<UnidrvCoreDriver> driver_;
  size_t shownSteps_ = 0;
  bool ready_ = false;
  bool printed_ = false;
};

// The render part of a DC under the stand-in PostScript core, which lists
// the private escapes that reach it (with their answers) in the log.
class HostPostScriptDevice : public PostScriptDevice {
 public:
  HostPostScriptDevice(HANDLE printer, PostScriptPaper paper, std::vector<BYTE> devmode, int number, PrintDcLog& log);
  ULONG Escape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override;

 private:
  PrintDcLog& log_;
  int number_;
};

class HostPrintDriver : public compat::PrinterDcDriver {
 public:
  // `ui` is the user-interface plug-in's object (it must outlive the
  // driver); `tables` the core driver's features; `renderFile` the render
  // plug-in's file in the driver directory.
  HostPrintDriver(IPrintOemUI2* ui, const CoreTables& tables, std::u16string renderFile, PrintDcLog& log);
  // The driver under the stand-in PostScript core (its features `tables`):
  // the render part of each DC is a HostPostScriptDevice.
  HostPrintDriver(IPrintOemUI2* ui, const CoreTables& tables, PrintDcLog& log);

  int DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inputSize, PVOID input, ULONG outputSize,
                    PVOID output) override;
  std::unique_ptr<compat::PrinterDcDevice> EnableDevice(HANDLE printer, const std::vector<BYTE>& devmode,
                                                        bool information) override;

 private:
  IPrintOemUI2* ui_;
  const CoreTables& tables_;
  std::u16string renderFile_;
  PrintDcLog& log_;
  int devices_ = 0;
  bool postScript_ = false;
};

// What a private escape of the job data says, as --show lists it: "KQDl",
// "KQDj", "KQDm", "KQDn" with the escape's particulars (and "KQDo", the
// PostScript core's watermark block, with its point, page, continuation
// and text length), then the items of
// a job-data block (job information with its entries, feature/option
// pairs, other items by id and size); passwords and passcodes as "***".
// The Unidrv job object's escapes of the job-time watermark, header and
// footer too: "0x5001 page end" or "document end" with its answer and,
// when it was answered, the answer record's due flags; the watermark
// brackets "0x5003 begin"/"end", the extra page's "0x5044 start"/"end",
// the header/footer record 0x5007 and the reads 0x5028, 0x502E and 0x5034
// with their answers (`output` is the escape's output of `outputSize`
// bytes, after the escape). Empty for any other escape.
std::vector<std::string> PrivateEscapeLines(ULONG code, ULONG inputSize, const void* input, ULONG answer,
                                            ULONG outputSize = 0, const void* output = nullptr);

// The items of a job-data block as PrivateEscapeLines lists them (each
// line indented by two spaces).
std::vector<std::string> JobDataBlockLines(const BYTE* block, size_t size);

// The data of item `id` of the job-data block `block`; false when the block
// is no job-data block or holds no such item whole.
bool FindJobDataItem(const BYTE* block, size_t size, uint32_t id, std::vector<BYTE>& data);

}  // namespace kphost
