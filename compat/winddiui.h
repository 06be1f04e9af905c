// The document events that GDI hands a printer driver's user-interface part
// (DrvDocumentEvent) around the calls of a printer DC (compat/printer_dc.h),
// and the records that come with them.
//
// Which record each event carries (pvIn / pvOut, the sizes in cbIn / cbOut):
//   QUERYFILTER   out: a DOCEVENT_FILTER the driver fills with the events it
//                 wants (asked once per printer DC, before CREATEDCPRE)
//   CREATEDCPRE   in: DOCEVENT_CREATEDCPRE; out: a PDEVMODEW the driver may
//                 set to a DEVMODE of its own for the new DC
//   CREATEDCPOST  in: the PDEVMODEW the DC was made with
//   RESETDCPRE    in: the PDEVMODEW of ResetDC; out: a PDEVMODEW as above
//   RESETDCPOST   in: the PDEVMODEW the DC was reset with
//   STARTDOC      in: the DOCINFOW of StartDoc
//   STARTDOCPOST  in: the DWORD id of the document's spool job
//   ESCAPE        in: DOCEVENT_ESCAPE of ExtEscape
//   STARTPAGE, ENDPAGE, ENDDOC, ENDDOCPOST, ABORTDOC, DELETEDC: nothing
#pragma once

#include "compat/devmode.h"
#include "compat/win_types.h"

// Event codes.
constexpr int DOCUMENTEVENT_FIRST = 1;
constexpr int DOCUMENTEVENT_CREATEDCPRE = 1;
constexpr int DOCUMENTEVENT_CREATEDCPOST = 2;
constexpr int DOCUMENTEVENT_RESETDCPRE = 3;
constexpr int DOCUMENTEVENT_RESETDCPOST = 4;
constexpr int DOCUMENTEVENT_STARTDOC = 5;
constexpr int DOCUMENTEVENT_STARTDOCPRE = 5;
constexpr int DOCUMENTEVENT_STARTPAGE = 6;
constexpr int DOCUMENTEVENT_ENDPAGE = 7;
constexpr int DOCUMENTEVENT_ENDDOC = 8;
constexpr int DOCUMENTEVENT_ENDDOCPRE = 8;
constexpr int DOCUMENTEVENT_ABORTDOC = 9;
constexpr int DOCUMENTEVENT_DELETEDC = 10;
constexpr int DOCUMENTEVENT_ESCAPE = 11;
constexpr int DOCUMENTEVENT_ENDDOCPOST = 12;
constexpr int DOCUMENTEVENT_STARTDOCPOST = 13;
constexpr int DOCUMENTEVENT_QUERYFILTER = 14;
constexpr int DOCUMENTEVENT_LAST = 15;

// Answers of DrvDocumentEvent. A STARTDOC, STARTDOCPOST, STARTPAGE or
// CREATEDCPRE answered with FAILURE fails the GDI call.
constexpr int DOCUMENTEVENT_SUCCESS = 1;
constexpr int DOCUMENTEVENT_UNSUPPORTED = 0;
constexpr int DOCUMENTEVENT_FAILURE = -1;

// The QUERYFILTER record: the caller sets cbSize and cElementsAllocated; the
// driver writes at most cElementsAllocated codes into aDocEventCall, the
// number written into cElementsReturned and the number it would have
// written into cElementsNeeded.
struct DOCEVENT_FILTER {
  UINT cbSize;
  UINT cElementsAllocated;
  UINT cElementsNeeded;
  UINT cElementsReturned;
  DWORD aDocEventCall[1];  // cElementsAllocated elements
};
static_assert(sizeof(DOCEVENT_FILTER) == 20);
// The size of a filter record of `elements` elements.
constexpr size_t DocEventFilterSize(size_t elements) {
  return offsetof(DOCEVENT_FILTER, aDocEventCall) + elements * sizeof(DWORD);
}

struct DOCEVENT_CREATEDCPRE {
  PWSTR pszDriver;
  PWSTR pszDevice;
  PDEVMODEW pdm;  // the DEVMODE of CreateDC, null for none
  BOOL bIC;       // an information context (CreateIC)
};
static_assert(sizeof(DOCEVENT_CREATEDCPRE) == 32);

struct DOCEVENT_ESCAPE {
  int iEscape;
  int cjInput;
  PVOID pvInData;
};
static_assert(sizeof(DOCEVENT_ESCAPE) == 16);

// DrvDocumentEvent of a driver's user-interface part.
using PFN_DrvDocumentEvent = int (*)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                     PVOID pvOut);

// The PostScript driver's injection record: the bytes that follow it are
// placed into the PostScript stream at InjectionPoint of page PageNumber.
struct PSINJECTDATA {
  DWORD DataBytes;
  WORD InjectionPoint;
  WORD PageNumber;
};
static_assert(sizeof(PSINJECTDATA) == 8);

// Injection points of PSINJECTDATA.
constexpr WORD PSINJECT_ENDSETUP = 17;
constexpr WORD PSINJECT_ENDPAGESETUP = 102;
constexpr WORD PSINJECT_SHOWPAGE = 105;
