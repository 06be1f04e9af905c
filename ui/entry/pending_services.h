// A small stand-in, in the plug-in itself, for a service the plug-in
// object calls that is not built yet: the document-event dispatcher. It
// has the interface its callers use and does the least that keeps the
// caller's contract: it handles no escape and answers 0 (not supported).
// It counts its calls, so that the plug-in object's use of it can be seen.
#pragma once

#include <cstdint>

#include "compat/print_oem_ui.h"
#include "compat/win_types.h"

namespace sheetui {

// The document-event dispatcher: the answer for escape `escape` of a DC of
// the printer. `coreKind` is 1 under the PostScript core, 3 under Unidrv
// (its own code space, not the process-wide core-driver kind).
INT DispatchDocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                          IUnknown* coreHelper, INT coreKind);

// The last call the dispatcher had, and the number of calls.
struct DocumentEventCall {
  INT escape = 0;
  INT coreKind = 0;
  IUnknown* coreHelper = nullptr;
  int calls = 0;
};
DocumentEventCall LastDocumentEvent();

}  // namespace sheetui
