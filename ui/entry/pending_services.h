// A small stand-in, in the plug-in itself, for a service the plug-in object
// calls that is not built yet: the font-substitution table. It has the
// interface its callers use and does the least that keeps the caller's
// contract: it stores nothing. It counts its calls, so that the plug-in
// object's use of it can be seen.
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

}  // namespace sheetui
