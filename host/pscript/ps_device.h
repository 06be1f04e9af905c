// The stand-in PostScript core driver's render part of a printer DC: a
// PostScriptCoreDriver with the sheet and resolution of the DC's DEVMODE
// (the PostScript core's PageSize option with its PaperDimension and
// ImageableArea, dmPrintQuality, dmOrientation), which writes the job into
// the DC's spool job when the document ends. Below the core it also stands
// in for what answers the user-interface plug-in's query for the DC's
// DEVMODE under this core (KQDm with selector 4): the DC's DEVMODE.
#pragma once

#include <string>
#include <vector>

#include "compat/testing/printer_dc.h"
#include "host/pscript/ps_core_driver.h"
#include "host/standin/core_tables.h"

namespace kphost {

// The sheet of `devmode` (dmSize + dmDriverExtra bytes of a DEVMODE of the
// PostScript core with the features `tables`): its PageSize option's size
// and imageable area, dmPrintQuality (600 when it has none) and
// dmOrientation. False, with the reason in `error`, for a DEVMODE the core
// does not take or a paper without both attributes.
bool PostScriptPaperOf(const std::vector<BYTE>& devmode, const CoreTables& tables, PostScriptPaper& paper,
                       std::string& error);

class PostScriptDevice : public compat::PrinterDcDevice {
 public:
  // `printer` is the DC's printer handle (the job's bytes go there);
  // `devmode` the DC's DEVMODE (dmSize + dmDriverExtra bytes, or empty).
  PostScriptDevice(HANDLE printer, PostScriptPaper paper, std::vector<BYTE> devmode = {});

  PostScriptCoreDriver& driver() { return driver_; }
  // The spool job the last document went to (0 before one started).
  DWORD jobId() const { return jobId_; }

  bool StartDoc(const std::u16string& document, DWORD jobId) override;
  bool StartPage() override;
  bool SendPage() override;
  // Writes the job with WritePrinter; false when that fails.
  bool EndDoc(bool aborted) override;
  // KQDo to the core; KQDm with 8 bytes of input, selector 4 first: the
  // DEVMODE's size, and the DEVMODE in `output` when it has room for it (0
  // without a DEVMODE); anything else 0.
  ULONG Escape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override;
  // A DEVMODE for the DC: kept for KQDm; the sheet, resolution and
  // orientation stay those the DC was made with.
  bool Reset(const std::vector<BYTE>& devmode) override;

 private:
  HANDLE printer_;
  PostScriptCoreDriver driver_;
  std::vector<BYTE> devmode_;
  DWORD jobId_ = 0;
};

}  // namespace kphost
