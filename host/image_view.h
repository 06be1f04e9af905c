// The images of a read PCL XL job as `kphost show` and `kphost print
// --show` list them after the operators:
//
//   image 1 at 0000012a: 256x128 eRGB 8-bit direct, 3 blocks
//     block 0+120: delta row, 5321 bytes
//
// The colour space is the one in force at its BeginImage; an image the
// reader cannot collect is listed with what is wrong.
#pragma once

#include <ostream>

#include "host/pclxl_reader/pclxl_reader.h"

namespace kphost {

void ListImages(const pclxl::Job& job, std::ostream& out);

}  // namespace kphost
