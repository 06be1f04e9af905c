/*
 * Reads a number from a device description and reduces it to a family id.
 */
#include "framework/model/model_family.h"

#include <string>

#include "framework/model/dxd_access.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

uint16_t GetModelFamilyId(CDeviceDescription_PlugIn* description) {
  if (!description) return 0;
  CDXDAccess access(description);
  DescriptionNodeRef node;
  if (!access.FindChild(nullptr, "*ModelID:", 0, node)) return 0;
  std::string text;
  if (!access.GetNodeText(node, text)) return 0;
  // The mask already drops everything above bit 15, so the final cast loses nothing more.
  return static_cast<uint16_t>(static_cast<uint32_t>(ParseIntAutoBase(text)) & 0xFFF0);
}

}  // namespace Kppf
