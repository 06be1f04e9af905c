#include "render/entry/model_queries.h"

#include <string>

#include "framework/platform/preconfig_info.h"

namespace render {

bool GetSpecifiedMargins(Kppf::IDeviceModelMgr*, PrintMarginRecord*) {
  // The margin features of the model are read with the paper queries,
  // which are not here yet: no print margins are specified.
  return false;
}

bool IsOutputColorPreconfigured(HANDLE printer) {
  if (!printer) return false;
  Kppf::CPreConfigInfo preconfig(printer);
  std::string option;
  return preconfig.GetEnforcedOption("OutputColor", option);
}

}  // namespace render
