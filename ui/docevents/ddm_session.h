// The settings-by-id escape session of one printer DC: what an application
// holding the settings mutex sends with escape 0x1200. Sessions are not
// made yet: every request is declined, so the DC's ESCAPE events answer 0.
#pragma once

#include <memory>

#include "compat/print_core.h"
#include "compat/win_types.h"

namespace sheetui {

class CDdmSession {
 public:
  virtual ~CDdmSession() = default;
  // A session for the request `data` of escape `escape`; null when none is
  // made (always, for now).
  static std::unique_ptr<CDdmSession> Create(HANDLE printer, IPrintCoreHelper* helper, int escape, const void* data);
  // Handles a request of the session; true on success.
  virtual bool HandleEscape(IPrintCoreHelper* helper, int escape, const void* data, bool postScript);
};

}  // namespace sheetui
