// Test support: ready-made device-data pairs and the framing that puts a
// pair into one fuzz input.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "render/testing/device_data_writer.h"

namespace render::testing {

// A pair in one input: the .ddd's byte length (32-bit little-endian), the
// .ddd, then the .cdd (the rest).
std::string JoinDeviceDataPair(const std::string& ddd, const std::string& cdd);
std::string JoinDeviceDataPair(const DeviceDataWriter& writer);

// Small pairs with a name each, the fuzz seeds of the device-data reader:
//   empty             no property and no record;
//   every_kind_XXXX   one record of every kind (3 to 25, the links of kinds
//                     5 and 10 resolved), properties 27, 28 and 35, a string
//                     reference, at format version 0x2000, 0x0500, 0x0400,
//                     0x0200 and 0x01FF;
//   cdd_records       papers and a tray in the .cdd, their sizes in the .ddd,
//                     two records with one id and a bare index entry past
//                     the end of the .cdd.
std::vector<std::pair<std::string, DeviceDataWriter>> SmallDeviceDataPairs();

}  // namespace render::testing
