/*
 * Hands out the monitor's own job record behind the hand-off's interface.
 */
#include "ui/docevents/doc_monitor_record.h"

namespace sheetui {

std::unique_ptr<IDocumentMonitorJob> MakeDocumentMonitorRecord() { return std::make_unique<CDocumentMonitorRecord>(); }

}  // namespace sheetui
