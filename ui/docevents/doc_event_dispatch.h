// The document-event dispatcher: the core drivers hand every document event
// of a printer DC, with the printer handle they opened for the DC, to the
// plug-in object (IOemUI::DocumentEvent), which hands it on here. The
// dispatcher answers which events the plug-in wants, keeps one job object
// (ui/docevents/doc_event.h) per printer handle in a process-wide map from
// CREATEDCPRE (when no DC exists yet) to DELETEDC, and routes every event of
// the handle to it. Each living job object holds one load reference of the
// plug-in's own module.
//
// The event filter: codes 1 (CREATEDCPRE) and 10 (DELETEDC) always; under
// the PostScript core (kind 1) 2, 4, 5, 6, 13 and 14, under the Unidrv core
// (kind 3) 2 to 8, 13 and 14; and 11 (ESCAPE, the settings-by-id escape of
// applications) only while a mutex "Local\Mutex for DDM IF" (PostScript) or
// "Local\Mutex for UniDrv DDM IF" (Unidrv) exists. Another kind lists 1 and
// 10 only and makes no job object.
#pragma once

#include "compat/print_core.h"
#include "compat/win_types.h"

namespace sheetui {

class CDocEvent;

// The answer to event `event` of the DC of `printer`: 1 (success), 0 (not
// supported) or -1 (failure), or what the job object answers.
INT DispatchDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG inputSize, PVOID input, ULONG outputSize,
                          PVOID output, IPrintCoreHelper* helper, INT kind);

// A new job object for `printer` (CDocEventPS for kind 1, CDocEventPCLQWL
// for kind 3), registered in place of any earlier one of the handle; null
// for another kind. It takes a load reference of the plug-in's module when
// the module's path can be read.
CDocEvent* CreateDocEventHandler(HANDLE printer, INT kind);
// Removes and deletes the job object of `printer` and gives back its module
// reference; false when there is none. The caller holds the registry lock.
bool DeleteDocEventHandler(HANDLE printer);

// The lock of the registry (recursive).
void LockDocEventRegistry();
void UnlockDocEventRegistry();

// The job object of `printer`, or null; and the number registered.
CDocEvent* FindDocEventHandler(HANDLE printer);
size_t DocEventHandlerCount();

// The probe mutexes' names.
inline constexpr char kPostScriptProbeMutex[] = "Local\\Mutex for DDM IF";
inline constexpr char kUnidrvProbeMutex[] = "Local\\Mutex for UniDrv DDM IF";

}  // namespace sheetui
