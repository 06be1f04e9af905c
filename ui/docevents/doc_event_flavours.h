// The two flavours of the job object of a printer DC (ui/docevents/doc_event.h):
// CDocEventPS under the PostScript core driver, CDocEventPCLQWL under the
// Unidrv core driver. Each knows where its core driver's private part of a
// DEVMODE tells its size, and with which selector the render plug-in hands
// out its DEVMODE image. Their page steps apply a pending ResetDC and set
// the document up; the job-time watermark, header and footer and the page
// output of these steps are not drawn yet.
#pragma once

#include "ui/docevents/doc_event.h"

namespace sheetui {

class CDocEventPS : public CDocEvent {
 public:
  CDocEventPS(HANDLE printer, int kind) : CDocEvent(printer, kind) {}

  // The PostScript private part's size is the WORD at its offset 114, read
  // when dmDriverExtra is at least 117 (else 0).
  void FindPluginDevmode() override;
  DWORD GetCorePrivateSize(const DEVMODEW* devmode) override;
  int32_t GetDevmodeSelector() override;
  // A pending ResetDC re-reads the DEVMODE, the document is set up, the
  // page counted; 1.
  int OnStartPage(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override;

  int pageCount() const { return pages_; }

 private:
  int pages_ = 0;
};

class CDocEventPCLQWL : public CDocEvent {
 public:
  CDocEventPCLQWL(HANDLE printer, int kind) : CDocEvent(printer, kind) {}

  // The Unidrv private part's size is the WORD at its offset 8, read when
  // dmDriverExtra is at least 11 (else 0).
  void FindPluginDevmode() override;
  DWORD GetCorePrivateSize(const DEVMODEW* devmode) override;
  int32_t GetDevmodeSelector() override;
  // The base's page end (a pending ResetDC), then the document set-up; 1.
  int OnEndPage(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override;
};

// The core private part's size WORD of `devmode` at `offset`, when
// dmDriverExtra is at least `least`; else 0.
DWORD CorePrivateSizeWord(const DEVMODEW* devmode, size_t offset, DWORD least);

}  // namespace sheetui
