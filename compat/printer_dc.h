// Printer device contexts: a DC of a printer of the stand-in spooler, made
// by CreateDCW("WINSPOOL", printer, ...) or CreateICW, on which an
// application starts documents and pages and sends escapes. GDI hands each
// call to the printer's driver, which the host (or a test) registers per
// driver name (compat/testing/printer_dc.h): its user-interface part gets
// the document events (compat/winddiui.h) around each call, its render part
// (one device per DC, the driver's PDEV) the document, the pages and the
// escapes.
//
// Each DC opens a printer handle of its own (OpenPrinterW), which every event
// of the DC carries and which the device writes the job to; DeleteDC closes
// it. At creation the driver is asked once which events it wants
// (DOCUMENTEVENT_QUERYFILTER); from then on the DC delivers only the listed
// codes, or every code when the driver answers the query with anything but
// DOCUMENTEVENT_SUCCESS.
//
// The calls and their events, in order:
//   CreateDCW   QUERYFILTER, CREATEDCPRE (no DC yet; a FAILURE answer fails
//               the call), the device made, CREATEDCPOST
//   ResetDCW    RESETDCPRE, the device reset with the new DEVMODE,
//               RESETDCPOST
//   StartDocW   STARTDOC (FAILURE fails the call), the spool job made on the
//               DC's printer handle, the device's document started,
//               STARTDOCPOST with the job id (FAILURE aborts the document)
//   StartPage   STARTPAGE (FAILURE fails the call), the page started
//   EndPage     ENDPAGE, the page sent
//   EndDoc      ENDDOC, an open page ended, the document ended, ENDDOCPOST
//   AbortDoc    ABORTDOC, the document ended as cancelled, its job deleted
//   ExtEscape   ESCAPE, the device's answer
//   DeleteDC    an open document aborted, DELETEDC, the device and the
//               printer handle closed
//
// In the 32-bit print host (compat/testing/printer_dc.h) the DC spools a
// metafile: the device answers escapes at once but renders nothing; the
// document (its pages, drawings and escapes) is kept in memory with its
// spool job and played back through the driver's render part when the
// spooler despools it.
#pragma once

#include "compat/devmode.h"
#include "compat/win_types.h"

// StartDocW's record: 40 bytes on this 64-bit build.
struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;   // null: an empty name
  LPCWSTR lpszOutput;    // must be null: no output file
  LPCWSTR lpszDatatype;  // the spool job's data type; null: "RAW", or the metafile's in the 32-bit host
  DWORD fwType;
};
static_assert(sizeof(DOCINFOW) == 40);

// The failure of StartDocW, StartPage, EndPage, EndDoc and AbortDoc.
constexpr int SP_ERROR = -1;

extern "C" {
// A DC of the printer `device` (a printer name of the spooler) with
// `devmode` (dmSize + dmDriverExtra bytes are taken; null: the printer's
// default DEVMODE). `driver` is "WINSPOOL" or null; `output` must be null.
// Null on failure: ERROR_INVALID_PARAMETER for another driver or an output,
// ERROR_INVALID_PRINTER_NAME for a null device or an unknown printer,
// ERROR_CANCELLED when the driver refuses the DC (its CREATEDCPRE answer or
// its device).
KP_API HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* devmode);
// The same as an information context: no document can be started on it.
KP_API HDC CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* devmode);
// Gives the DC a new DEVMODE; the DC itself, or null when `dc` is no printer
// DC, `devmode` is null, a page is open or the device refuses it.
KP_API HDC ResetDCW(HDC dc, const DEVMODEW* devmode);
// The spool job's id (above 0), or SP_ERROR: for a DC that is no printer
// DC, an information context or one with a document open, a null record, an
// output file, a refused event, or a document the spooler or the device
// refuses (the last error tells).
KP_API int StartDocW(HDC dc, const DOCINFOW* info);
// 1, or SP_ERROR without a document (or with a page open for StartPage,
// without one for EndPage) or when the driver refuses.
KP_API int StartPage(HDC dc);
KP_API int EndPage(HDC dc);
// 1, or SP_ERROR without a document.
KP_API int EndDoc(HDC dc);
KP_API int AbortDoc(HDC dc);
// The device's answer to escape `escape` with `inputSize` bytes at `input`
// and room for `outputSize` bytes at `output`; 0 for a DC that is no
// printer DC, a printer without a device, or a negative size.
KP_API int ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);
}
