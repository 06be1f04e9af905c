// Where the user interface runs: the printer it works on and the driver's
// help file.
#pragma once

#include <string>

#include "compat/windows.h"

namespace Kppf {

class CSystemUIInfo {
 public:
  // `printer` is not owned.
  explicit CSystemUIInfo(HANDLE printer) : m_printer(printer) {}
  virtual ~CSystemUIInfo() = default;

  HANDLE GetPrinter() const { return m_printer; }

  // The driver's dependent file with the extension ".chm"; false when the
  // driver has none.
  virtual bool GetHelpFile(std::u16string& path) const;

 private:
  HANDLE m_printer;
};

}  // namespace Kppf
