// The DEVMODE dumps of the debug log (platform/debug_log.h): the public
// DEVMODE's fields, its dmFields bits, and a few settings of the private
// section, each as dump lines (WriteDumpLine) on a log stream. Texts are
// narrow UTF-8.
#pragma once

#include <ostream>

#include "compat/devmode.h"

namespace Kppf {

class CDeviceModel;
class IDeviceModelMgr;

// "<PublicDevmode>" and one dump line per field of the public DEVMODE (names
// UTF-8, numbers decimal with the field's own signedness). Only fields that
// lie inside dmSize are read and written. A null DEVMODE writes the line
// "lpDevmode = NULL".
void DumpPublicDevmode(std::ostream& log, const DEVMODEW* devmode);
// "<dmFields>" and one dump line per known dmFields bit (29 rows, labels as
// the log has always spelt them) with "ON" or "OFF". A null DEVMODE writes
// "lpDevmode = NULL".
void DumpDevmodeFields(std::ostream& log, const DEVMODEW* devmode);

// "<PrivateDevmode>" and a dump line with the current option of
// "OutputBin", "OutputMethod", "OutputColor" and "BypassPaperType", in this
// order; "BypassPaperType" is left out when the "DefaultOption" attribute of
// "PDLKind" reads "PS". A feature whose option cannot be read gives the line
// "Failed to get the setting of <name>". A feature whose "*Security:" is
// "Encrypt", or whose keyword names a password or PIN, shows "***".
// Through a device model (GetOption, GetFeatureAttribute) or a device-model
// manager (GetCurrentOptionA, GetFeatureAttributeA).
void DumpPrivateDevmodeFromDevice(std::ostream& log, CDeviceModel& model);
void DumpPrivateDevmodeFromModelMgr(std::ostream& log, IDeviceModelMgr& manager);

}  // namespace Kppf
