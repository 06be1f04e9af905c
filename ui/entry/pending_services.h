// Small stand-ins, in the plug-in itself, for two services the plug-in
// object calls that are not built yet: the font-substitution table and the
// document-event dispatcher. Each has the interface its callers use and
// does the least that keeps the caller's contract:
//   - the font-substitution table stores nothing;
//   - the dispatcher handles no escape: it answers 0 (not supported).
// Each counts its calls, so that the plug-in object's use of them can be
// seen.
#pragma once

#include <cstdint>
#include <memory>

#include "compat/print_oem_ui.h"
#include "compat/win_types.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// The printer's font-substitution table (Unidrv core).
class CFontSubstitute {
 public:
  // Null when it cannot be made.
  static std::unique_ptr<CFontSubstitute> Create(HANDLE printer, Kppf::IDataMgr* dataMgr);
  virtual ~CFontSubstitute() = default;
  // Builds and stores the default table: nothing is stored yet, false.
  bool BuildDefaultTable();
  // How many default tables were asked for in this process.
  static int BuildCount();

 private:
  CFontSubstitute() = default;
};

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
