// The two flavours of the job object of a printer DC (ui/docevents/doc_event.h):
// CDocEventPS under the PostScript core driver, CDocEventPCLQWL under the
// Unidrv core driver. Each knows where its core driver's private part of a
// DEVMODE tells its size, and with which selector the render plug-in hands
// out its DEVMODE image. Their page steps apply a pending ResetDC and set
// the document up. The Unidrv flavour has the job-time watermark, header
// and footer drawn on the application's DC at each page end and on an
// extra page at document end, in brackets of private escapes the render
// plug-in answers (ui/docevents/unidrv_page_output.h), and adds its items
// to the job data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/docevents/doc_event.h"
#include "ui/docevents/unidrv_page_output.h"

namespace sheetui {

// The block of the PostScript watermark escape (KQDo), always 65,548
// bytes, little-endian: int32 continuation (0 in a piece's first block, 1
// in its later ones), then a PSINJECTDATA (DataBytes 0x10000, the
// injection point, the page number), then 65,536 bytes holding up to
// 65,535 bytes of the piece's text, the rest zero.
inline constexpr ULONG kEscPostScriptWatermark = 0x4B51446F;  // "KQDo"
inline constexpr uint32_t kPSWatermarkChunkSize = 65548;
inline constexpr uint32_t kPSWatermarkChunkData = 65536;
inline constexpr uint32_t kPSWatermarkChunkText = 65535;

class CDocEventPS : public CDocEvent {
 public:
  CDocEventPS(HANDLE printer, int kind) : CDocEvent(printer, kind) {}
  ~CDocEventPS() override;

  // The PostScript private part's size is the WORD at its offset 114, read
  // when dmDriverExtra is at least 117 (else 0).
  void FindPluginDevmode() override;
  DWORD GetCorePrivateSize(const DEVMODEW* devmode) override;
  int32_t GetDevmodeSelector() override;
  // A pending ResetDC re-reads the DEVMODE, the document is set up, the
  // page's watermark code goes to the core driver, the page is counted; 1.
  int OnStartPage(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override;

  // The watermark code of the current page: the end of its set-up (102),
  // on the first page the object handles the end of the document set-up
  // (17), and before its showpage (105). Nothing without a selected
  // watermark, or when the paper's "ImageableArea" cannot be read.
  void SendPostScriptWatermark();
  // One piece in as many blocks as its text needs (one block for an empty
  // text); escape results are not looked at.
  void SendWatermarkPiece(uint16_t point, const std::string& text, uint16_t page);
  // The imageable area of the held DEVMODE's paper: the fourth, second,
  // third and first value of its "ImageableArea" (left, top, right, bottom
  // in micrometres). False when the paper or the attribute cannot be read.
  virtual bool GetImageableArea(int32_t area[4]);

  int pageCount() const { return pages_; }

 private:
  uint16_t pages_ = 0;
  std::unique_ptr<BYTE[]> chunk_;
};

class CDocEventPCLQWL : public CDocEvent {
 public:
  CDocEventPCLQWL(HANDLE printer, int kind) : CDocEvent(printer, kind) {}
  ~CDocEventPCLQWL() override;

  // The Unidrv private part's size is the WORD at its offset 8, read when
  // dmDriverExtra is at least 11 (else 0).
  void FindPluginDevmode() override;
  DWORD GetCorePrivateSize(const DEVMODEW* devmode) override;
  int32_t GetDevmodeSelector() override;

  // The base's reset; then, once the job started, the header/footer record
  // goes to the render plug-in again: -1 when it is refused.
  int OnResetDCPost(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override;
  // The base's start, then the document name (its first 260 characters)
  // and the render plug-in's page marks; the base's answer.
  int OnStartDoc(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override;
  // The stored and attribute blocks read back, the base's job start; in the
  // 32-bit print host without the render plug-in's confirmation, a job with
  // a watermark or a header or footer is refused with message 111.
  int OnStartDocPost(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override;
  // The base's page end (a pending ResetDC), the document set-up, then the
  // page output at page end; its answer.
  int OnEndPage(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override;
  // The page output at document end once a document started; else 1.
  int OnEndDoc(ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) override;
  // Items 4098, 8193, 8195, 8196 (the header/footer record), the Sealmark
  // step's, 8200 (page marks) and 8201 (the attribute block), sent; -1
  // when the Sealmark step refused the job (the block still goes), else 1.
  int BuildAndSendJobData() override;

  // What is drawn now (`argument`: kPageOutputPageEnd or
  // kPageOutputDocumentEnd); 1, or -1 when drawing failed or there is no DC.
  int RunPageOutput(int32_t argument);

  const HeaderFooterContext* headerFooter() const { return headerFooter_.get(); }
  const BYTE* pageMarks() const { return pageMarks_; }
  const std::vector<BYTE>& storedBlock() const { return storedBlock_; }
  const std::vector<BYTE>& attributeBlock() const { return attributeBlock_; }

 private:
  HeaderFooterContext& Context();
  bool OpenExtraPage();
  void CloseExtraPage();
  int RunWatermark(const PageOutputState& state);
  // The two-phase read of `code`: the size, then that many bytes, taken
  // when the size is what `accepts` allows; false leaves `block` as it was.
  bool ReadBlock(ULONG code, std::vector<BYTE>& block, bool (*accepts)(int32_t size));
  void ShowRefusalMessage();

  std::unique_ptr<HeaderFooterContext> headerFooter_;
  BYTE pageMarks_[kPageMarksSize] = {};
  std::vector<BYTE> storedBlock_;
  std::vector<BYTE> attributeBlock_;
};

// The core private part's size WORD of `devmode` at `offset`, when
// dmDriverExtra is at least `least`; else 0.
DWORD CorePrivateSizeWord(const DEVMODEW* devmode, size_t offset, DWORD least);

}  // namespace sheetui
