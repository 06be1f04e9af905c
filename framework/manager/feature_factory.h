// The feature factory: one feature object per `*Feature:` entry of the
// plug-in's description. About thirty keywords get a class of their own;
// every other keyword becomes a plain CFeature_PlugIn.
#pragma once

#include <vector>

#include "framework/model/device_description_plugin.h"

namespace Kppf {

class CDeviceModelMgr;

// For each feature node, in the given (description) order: reads the
// feature keyword from the node, picks the class and the NeedOptionUpdate
// flag of the first row of the name table that equals the keyword exactly
// (case-sensitive; "PaperSize" and "TrueTypeFont" depend on whether the
// manager's core-driver model is the Unidrv one), constructs the object and
// registers it with `manager.RegisterFeature(keyword, object)`. Every
// keyword that matched a row is also recorded with
// `manager.AddSpecialFeatureName(keyword)`; a keyword that matched no row
// becomes a plain CFeature_PlugIn with NeedOptionUpdate false and is not
// recorded. Nodes without a keyword, and objects that cannot be allocated,
// are skipped. The keyword strings belong to the manager's description and
// must outlive the features. Always answers true.
bool CreatePlugInFeatures(CDeviceModelMgr& manager, const std::vector<DescriptionNodeRef>& nodes);

}  // namespace Kppf
