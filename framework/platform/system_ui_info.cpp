#include "framework/platform/system_ui_info.h"

#include "framework/platform/spooler_info.h"

namespace Kppf {

bool CSystemUIInfo::GetHelpFile(std::u16string& path) const {
  path = GetDependentFileByExtension(m_printer, u".chm");
  return !path.empty();
}

}  // namespace Kppf
