// Test support: the scrambled text form of a value computed apart from the
// project's scrambler, by Python's own XOR and base64.
#pragma once

#include <string>

#include "framework/platform/value_scrambler.h"

namespace Kppf::testing {

// XOR of `plain` (at most 120 bytes) with the repeating `key`, then base64;
// empty when python3 cannot be run.
std::string PythonScramble(const std::string& plain, const ScrambleKey& key);

}  // namespace Kppf::testing
